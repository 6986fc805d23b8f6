// Whole chains of real modules on the conversion fixture data, each worked
// out by hand: every module's total and contribution, the chain total, its
// carbon intensity and its saving.

#include "ConversionTestSupport.h"
#include "GoldenRapeseedChain.h"
#include "uElemCropProduction1.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "uvykChemical.h"
#include "uvykCoproduct.h"
#include "uvykFertiliser.h"
#include "uvykFuelperbiofuel.h"
#include "uvykFuelperhectare.h"
#include "uvykTransportFuel.h"

#include <QLocale>

#include <cmath>
#include <functional>

namespace {

class GoldenChain : public ConversionTest
{
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        RegisterTransportClasses();
        RegisterGenericClasses();
        RegisterCropProductionClasses();
        RegisterDryingStorageClasses();
        QLocale::setDefault(QLocale::c());
    }

    // One diesel row: 0.0876 kg CO2e/MJ × `megajoules` per tonne.
    static void DieselRow(TElemTransport *transport, double megajoules)
    {
        auto *row = transport->TransportFuels->AddRow<TvykTransportFuel>();
        row->FuelEF->SetAsFloat(0.0876);
        row->FuelUsed->SetAsFloat(megajoules);
    }

    struct TExpected
    {
        TElement *module;
        long double total, contribution;
    };

    // Checks each module and the chain; comparator 94 g/MJ, biodiesel 37 MJ/kg.
    static void CheckChain(TElemFuelChain *chain, std::initializer_list<TExpected> modules, long double lhv = 37)
    {
        long double chainTotal = 0;
        for (const TExpected &e : modules) {
            SCOPED_TRACE(e.module->ElementType().toStdString());
            EXPECT_NEAR(double(e.module->ModuleTotal()), double(e.total), 1e-9);
            EXPECT_NEAR(double(e.module->Contribution()), double(e.contribution), 1e-9);
            chainTotal += e.contribution;
        }
        EXPECT_NEAR(double(chain->ChainTotal()), double(chainTotal), 1e-9);
        ASSERT_TRUE(chain->IsComputable()) << chain->NotComputableReason().toStdString();
        const long double ci = chainTotal / lhv;
        EXPECT_NEAR(double(chain->CarbonIntensity()), double(ci), 1e-9);
        EXPECT_NEAR(double(chain->GHGSaving()), double((94 - ci) / 94), 1e-9);
    }
};

// Rapeseed grown with diesel and a fertiliser -> drying and storage ->
// feedstock transport -> renewable fuel plant with its co-product -> liquid
// fuel transport -> blending depot -> filling station (its inputs and
// figures in GoldenRapeseedChain.h, which the report tests share).
TEST_F(GoldenChain, RapeseedThroughEveryStageToTheFillingStation)
{
    const golden::TChain c = golden::BuildChain(month);
    ASSERT_NE(c.chain, nullptr);
    // The N2O row left to its default: 0.34 × 120 × 6.163 kg/ha.
    ASSERT_NEAR(c.crop->FindProperty(QStringLiteral("N2OEmissionsRate"))->AsFloat(), 251.4504, 1e-9);
    using golden::Contributions;
    CheckChain(c.chain, {
                            {c.crop, golden::CropTotal, Contributions[0]},
                            {c.drying, 0.4L, Contributions[1]},
                            {c.feedstock, 43.8L, Contributions[2]},
                            {c.plant, golden::PlantTotal, Contributions[3]},
                            {c.liquid, 26.28L, Contributions[4]},
                            {c.depot, 5, Contributions[5]},
                            {c.station, 0.6L, Contributions[6]},
                        });
    EXPECT_NEAR(double(c.chain->CarbonIntensity()), double(golden::CarbonIntensity), 1e-9);
    EXPECT_NEAR(double(c.chain->GHGSaving()), double(golden::Saving), 1e-9);
}

// Used cooking oil -> feedstock transport -> UCO plant -> liquid fuel
// transport -> filling station.
TEST_F(GoldenChain, UsedCookingOilToTheFillingStation)
{
    auto *chain = NewChain(0, 2); // biodiesel from used cooking oil, France
    auto *feedstock = CreateElement<TElemFeedstockTrans>(month);
    auto *plant = CreateElement<TElemConversion2>(month);
    auto *liquid = CreateElement<TElemLiquidFuelTrans>(month);
    auto *station = CreateElement<TElemFillingStation>(month);
    Link({chain, feedstock, plant, liquid, station});
    month->ApplyDefaults(false);

    // Feedstock transport: 0.0876 × 500 = 43.8 per tonne of oil.
    DieselRow(feedstock, 500);
    feedstock->Efficiency->SetAsFloat(0.98);
    // Plant: 0.9 t of biodiesel per t of oil; methanol 1.98 × 110 = 217.8,
    // natural gas 0.0672 × 2000 = 134.4, electricity 0.02 (France) × 100 = 2,
    // no waste credit: 354.2. Glycerine to feed, 0.1 t/t: value share
    // 1 / (1 + 0.05), energy share 37 / (37 + 1.6); actual data: factor 1.
    plant->PlantYield->SetAsFloat(0.9);
    plant->ElectricityUsed->SetAsFloat(100);
    plant->ConvProduct->SetAsText(Guid("ConvProduct", 0));
    plant->AllReportedDataActual->SetAsBoolean(true);
    auto *methanol = plant->Chemicals->AddRow<TvykChemical>();
    methanol->ChemicalType->SetAsText(Guid("ChemicalType", 0));
    methanol->ChemicalUsed->SetAsFloat(110);
    auto *gas = plant->Fuelperbiofuels->AddRow<TvykFuelperbiofuel>();
    gas->FuelType->SetAsText(Guid("Fueltype", 0));
    gas->FuelUseMJperbiofuel->SetAsFloat(2000);
    auto *glycerine = plant->Coproducts->AddRow<TvykCoproduct>();
    glycerine->CoproductType->SetAsText(Guid("CoproductType", 0));
    glycerine->CoproductUse->SetAsText(Guid("CoproductUse", 0));
    glycerine->CoproductYield->SetAsFloat(0.1);
    // Liquid transport: 0.0876 × 300 = 26.28, 1 % lost on the way.
    DieselRow(liquid, 300);
    liquid->Efficiency->SetAsFloat(0.99);
    // Station: the database's 30 MJ × 0.02 = 0.6, no hydrogen.

    const long double af = (1.0L / 1.05L) * (37.0L / 38.6L);
    const long double plantTotal = 354.2L * af;
    CheckChain(chain, {
                          // carried through the plant's allocation and both yields after it
                          {feedstock, 43.8L, 43.8L * af / (0.9L * 0.99L)},
                          {plant, plantTotal, plantTotal / 0.99L},
                          {liquid, 26.28L, 26.28L},
                          {station, 0.6L, 0.6L},
                      });
}

// Wet manure -> feedstock transport -> gaseous plant with its manure credit
// -> gaseous fuel transport -> filling station compressing the gas.
TEST_F(GoldenChain, WetManureBiomethaneWithItsManureCredit)
{
    auto *chain = NewChain<TElemFuelChain2>(2, 1); // gaseous biomethane from wet manure, 2023
    auto *feedstock = CreateElement<TElemFeedstockTrans>(month);
    auto *plant = CreateElement<TElemConversion3>(month);
    auto *gas = CreateElement<TElemGaseousFuelTrans>(month);
    auto *station = CreateElement<TElemFillingStation>(month);
    Link({chain, feedstock, plant, gas, station});
    month->ApplyDefaults(false);

    // Feedstock transport: 0.0876 × 100 = 8.76 per tonne of manure.
    DieselRow(feedstock, 100);
    feedstock->Efficiency->SetAsFloat(1);
    // Plant (the database's yield 0.5): electricity 0.02 × 500 = 10, natural
    // gas 0.0672 × 1000 = 67.2, losses 0.0001 × 25 × 50 MJ/kg × 1000 = 125;
    // no co-products. Manure credit 0.01 × 0.1 / 0.5 × 12 × 1000 = 24.
    ASSERT_DOUBLE_EQ(plant->PlantYield->AsFloat(), 0.5);
    plant->ConvProduct->SetAsText(Guid("ConvProduct", 1));
    plant->AllReportedDataActual->SetAsBoolean(true);
    plant->ManureCreditProp->SetAsFloat(0.01);
    plant->ElectricityUsed->SetAsFloat(500);
    plant->Losses->SetAsFloat(0.0001);
    plant->LossesEF->SetAsFloat(25);
    auto *naturalGas = plant->Fuelperbiofuels->AddRow<TvykFuelperbiofuel>();
    naturalGas->FuelType->SetAsText(Guid("Fueltype", 0));
    naturalGas->FuelUseMJperbiofuel->SetAsFloat(1000);
    // Gaseous transport: 0.0876 × 200 = 17.52. Station: 30 × 0.02 = 0.6.
    DieselRow(gas, 200);
    gas->Efficiency->SetAsFloat(1);

    ASSERT_NEAR(double(plant->ManureCredit()), 24, 1e-9);
    CheckChain(chain,
               {
                   {feedstock, 8.76L, 8.76L / 0.5L},
                   {plant, 10 + 67.2L + 125 - 24, 10 + 67.2L + 125 - 24},
                   {gas, 17.52L, 17.52L},
                   {station, 0.6L, 0.6L},
               },
               50);
}

// Two generic modules standing for everything up to the fuel, then a
// blending depot and a filling station.
TEST_F(GoldenChain, GenericModulesToTheFillingStation)
{
    auto *chain = NewChain(0);
    auto *first = CreateElement<TElemGeneric>(month);
    auto *second = CreateElement<TElemGeneric>(month);
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    auto *station = CreateElement<TElemFillingStation>(month);
    Link({chain, first, second, depot, station});
    month->ApplyDefaults(false);

    // Each generic module's total is its share of the emissions it is given.
    first->TotalEmissions->SetAsFloat(200);
    first->ShareOfEmissions->SetAsFloat(0.8);
    first->Efficiency->SetAsFloat(0.5);
    second->TotalEmissions->SetAsFloat(100);
    second->ShareOfEmissions->SetAsFloat(0.9);
    second->Efficiency->SetAsFloat(0.95);
    // Depot: 1 × 12.125 rounds to 12.13; station 30 × 0.02 = 0.6.
    depot->ElectricityEF->SetAsFloat(1);
    depot->ElectricityUsed->SetAsFloat(12.125);

    CheckChain(chain, {
                          // the second module's share and efficiency carry the first
                          {first, 160, 160 * 0.9L / 0.95L},
                          {second, 90, 90},
                          {depot, 12.13L, 12.13L},
                          {station, 0.6L, 0.6L},
                      });
}

// A value entered in a unit other than its base unit gives the chain figure
// of the same quantity entered in the base unit: the unit table checks each
// factor, this that the modules compute with what the user meant.
TEST_F(GoldenChain, AValueEnteredInAnotherUnitGivesTheChainFigureOfItsBaseValue)
{
    using TPick = std::function<TVYKfloatWithUnit *(const golden::TChain &)>;
    const struct
    {
        const char *name;
        TPick property;
        int unit;       // the unit it is entered in
        double entered; // in that unit
        double base;    // the same quantity in the base unit
    } cases[] = {
        {"transport distance in miles", [](const golden::TChain &c) { return c.feedstock->Distance; }, 1, 100,
         160.9344},
        {"energy intensity in MJ per tonne-mile", [](const golden::TChain &c) { return c.feedstock->EnergyIntensity; },
         1, 0.8, 0.8 / 1.609344},
        {"plant electricity in kWh per tonne", [](const golden::TChain &c) { return c.plant->ElectricityUsed; }, 2, 50,
         180},
        {"crop fuel in kJ per hectare",
         [](const golden::TChain &c) {
             TVYKArray *rows = c.crop->Fuelperhectares();
             return dynamic_cast<TvykFuelperhectare *>(rows->Row(rows->Count() - 1))->FuelUseMJperha;
         },
         1, 2500000, 2500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A chain of its own, its feedstock carried by the default fuel use
        // of its diesel row: distance times energy intensity.
        const golden::TChain chain = golden::BuildChain(month);
        ASSERT_NE(chain.chain, nullptr);
        auto *diesel = dynamic_cast<TvykTransportFuel *>(chain.feedstock->TransportFuels->Row(0));
        ASSERT_NE(diesel, nullptr);
        diesel->FuelUsed->ResetToDefault();
        chain.feedstock->Distance->SetAsFloat(500);
        chain.feedstock->EnergyIntensity->SetAsFloat(0.5);
        TVYKfloatWithUnit *property = c.property(chain);
        const auto carbonIntensity = [&] {
            EXPECT_TRUE(chain.chain->IsComputable()) << chain.chain->NotComputableReason().toStdString();
            return double(chain.chain->CarbonIntensity());
        };

        property->SetAsFloat(2 * c.base);
        const double twice = carbonIntensity();
        property->SetAsFloat(c.base);
        const double inBase = carbonIntensity();
        ASSERT_GT(std::abs(twice - inBase), 0.01) << "the value enters the chain figure";

        property->SetDisplayUnit(c.unit);
        property->SetDisplayValue(c.entered);
        EXPECT_NEAR(carbonIntensity(), inBase, 1e-9 * inBase);
    }
}

} // namespace
