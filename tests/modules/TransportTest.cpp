/*
 * Tests the three transport modules (feedstock, liquid fuel and gaseous fuel) and their fuel rows.
 * The rows derive fuel type, fuel used and emission factor from the module's mode, distance and
 * energy intensity, and the tests follow those values as inputs change. They also cover hydrogen
 * leakage in liquid fuel transport, totals that must match after a fuel change and a reopen,
 * key-data defaults for each methodology, which modules may link downstream, hint texts, titles
 * and property order. Each test builds a fuel chain or a bare element under the fixture's month,
 * then reads results through the module's public methods.
 */
#include "ModuleTestSupport.h"

#include "uvykTransportFuel.h"

namespace moduletest {

namespace {

// Reaches row i of the module's fuel table as a fuel row; the dynamic_cast gives null for a row of
// any other type.
TvykTransportFuel *FuelRow(TElemTransport *transport, int i)
{
    return dynamic_cast<TvykTransportFuel *>(transport->TransportFuels->Row(i));
}

} // namespace

class TransportTest : public ModuleTest
{
};

// Distance 500 km at 0.5 MJ/t-km by truck: diesel, 250 MJ/t, 21.85 kg CO2e/t
// (shown to 3 digits, ties to even).
TEST_F(TransportTest, RowTakesModeFuelAndDistanceTimesIntensity)
{
    // A new biodiesel chain's feedstock transport starts with exactly one row, holding the truck
    // values worked out in the comment above.
    auto *transport = Below<TElemFeedstockTrans>(NewChain(biodiesel));
    ASSERT_EQ(transport->TransportFuels->Count(), 1);
    TvykTransportFuel *row = FuelRow(transport, 0);
    EXPECT_EQ(row->FuelType->AsText(), Guid("Fueltype", diesel));
    // Fuel used is distance times intensity: 500 km × 0.5 MJ/t-km = 250 MJ/t.
    EXPECT_DOUBLE_EQ(row->FuelUsed->AsFloat(), 250);
    EXPECT_DOUBLE_EQ(row->FuelEF->AsFloat(), 0.0874);
    // Row emissions are fuel used times factor: 250 × 0.0874 = 21.85.
    EXPECT_NEAR(double(row->Emissions()), 21.85, 1e-12);
    // With a single row, the module total is that row's emissions.
    EXPECT_NEAR(double(transport->ModuleTotal()), 21.85, 1e-12);
    // The display text keeps three significant digits, and the tie at 21.85 goes to the even
    // digit, giving 21.8 rather than 21.9.
    EXPECT_EQ(row->FieldText(QStringLiteral("emissions"), true), QStringLiteral("21.8"));
    EXPECT_EQ(transport->FieldText(QStringLiteral("EmissionsTransportFuel"), true), QStringLiteral("21.8"));
}

// The row's defaults follow the module's mode and distance as they change.
TEST_F(TransportTest, RowDefaultsFollowModeAndDistance)
{
    struct Case
    {
        int mode;
        double distance; // < 0: the default of 500 km
        int fuel;
        double fuelUsed;
        double fuelEF;
    };
    // Each fuel used equals the distance times the mode's intensity. The truck gives 500 × 0.5 =
    // 250 and 100 × 0.5 = 50. The ship, barge and pipeline rows imply 0.2, 0.25 and 0.3 MJ/t-km.
    const Case cases[] = {
        {truck, -1, diesel, 250, 0.0874}, {ship, -1, hfo, 100, 0.087},
        {barge, -1, lng, 125, 0.07}, // no fuel type named: item 5
        {truck, 100, diesel, 50, 0.0874}, {pipeline, 10, naturalGas, 3, 0.0616},
    };
    auto *transport = Below<TElemFeedstockTrans>(NewChain(biodiesel));
    TvykTransportFuel *row = FuelRow(transport, 0);
    // All cases run in turn on one module and one row, so each case also checks that nothing from
    // the previous mode is left behind.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        transport->Mode->SetAsText(Guid("Mode", c.mode));
        // ResetToDefault brings the distance back to 500 km, so the first three cases use the
        // default distance.
        if (c.distance < 0)
            transport->Distance->ResetToDefault();
        else
            transport->Distance->SetAsFloat(c.distance);
        EXPECT_EQ(row->FuelType->AsText(), Guid("Fueltype", c.fuel));
        EXPECT_DOUBLE_EQ(row->FuelUsed->AsFloat(), c.fuelUsed);
        EXPECT_DOUBLE_EQ(row->FuelEF->AsFloat(), c.fuelEF);
    }
    // What the user typed stays.
    row->FuelUsed->SetAsFloat(40);
    // By default, 900 km would give the truck 450 MJ/t, but the value typed into the row must win
    // over it.
    transport->Distance->SetAsFloat(900);
    EXPECT_DOUBLE_EQ(row->FuelUsed->AsFloat(), 40);
}

TEST_F(TransportTest, RowWithoutOwnerHasNoDefaults)
{
    // A row with no owning module has no mode, distance or intensity to take defaults from.
    std::unique_ptr<TvykTransportFuel> row(CreateRow<TvykTransportFuel>(nullptr));
    EXPECT_FALSE(row->ModeFuelType().has_value());
    EXPECT_EQ(row->DistanceTimesIntensity(), 0);
    EXPECT_EQ(row->FuelUsed->AsFloat(), 0);
    EXPECT_EQ(row->FuelEF->AsFloat(), 0);
    // Without an owner, an energy-per-litre factor comes back as 0, while a density factor comes
    // back as the 7 passed in.
    EXPECT_EQ(row->ConversionFactor(TFactorKind::EnergyPerLitre, 7), 0);
    EXPECT_EQ(row->ConversionFactor(TFactorKind::Density, 7), 7);
}

TEST_F(TransportTest, LiquidHydrogenLeakage)
{
    struct Case
    {
        const char *name;
        int fuel; // < 0: not linked to a chain
        double h2emissions;
        double leakage;
    };
    // LHV 120 MJ/kg × EF 0.01 kg/MJ × share lost × 1000.
    const Case cases[] = {
        {"liquid hydrogen", liquidHydrogen, 0.02, 24},
        {"nothing lost", liquidHydrogen, 0, 0},
        {"compressed hydrogen", compressedHydrogen, 0.02, 0},
        {"biodiesel", biodiesel, 0.02, 0},
        {"no chain", -1, 0.02, 0},
    };
    // The module total must always equal row emissions plus leakage, including the cases where the
    // leakage is 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TElemLiquidFuelTrans *transport = nullptr;
        // A negative fuel builds the module straight under the month, with no chain; ApplyDefaults
        // then fills its defaults.
        if (c.fuel >= 0) {
            transport = Below<TElemLiquidFuelTrans>(NewChain(c.fuel));
        } else {
            transport = CreateElement<TElemLiquidFuelTrans>(month.get());
            month->ApplyDefaults(false);
        }
        transport->H2emissions->SetAsFloat(c.h2emissions);
        // Only liquid hydrogen with a nonzero share lost leaks: 120 × 0.01 × 0.02 × 1000 = 24.
        EXPECT_NEAR(double(transport->HydrogenLeakage()), c.leakage, 1e-9);
        EXPECT_NEAR(double(transport->ModuleTotal()),
                    double(transport->TransportFuelEmissions() + transport->HydrogenLeakage()), 1e-12);
    }
}

TEST_F(TransportTest, LiquidTransportTotalAddsLeakageToRows)
{
    // For this chain the row gets 200 × 0.5 = 100 MJ/t of diesel, and 100 × 0.0874 = 8.74.
    auto *transport = Below<TElemLiquidFuelTrans>(NewChain(liquidHydrogen));
    // 200 km × 0.5 MJ/t-km of diesel, and the default share lost of 0.02.
    EXPECT_NEAR(double(transport->TransportFuelEmissions()), 8.74, 1e-12);
    // The total adds the default leakage of 24 to the row emissions, giving 32.74.
    EXPECT_NEAR(double(transport->ModuleTotal()), 8.74 + 24, 1e-9);
}

// Hydrogen gas in a gaseous fuel transport keeps the fuels of the default
// table; distance × intensity applies only to the mode's own fuel.
TEST_F(TransportTest, HydrogenGasRowsKeepTableFuels)
{
    struct Case
    {
        const char *name;
        int fuel;
        bool gaseous;
        int fuels[2];
        double fuelUsed[2];
    };
    // Hydrogen in a gaseous transport keeps a second, electricity row at 5. Biodiesel in a gaseous
    // transport gets natural gas at 30 in both rows. A feedstock transport checks only its single
    // diesel row, since -1 ends the loop.
    const Case cases[] = {
        {"compressed hydrogen, gaseous", compressedHydrogen, true, {naturalGas, electricity}, {30, 5}},
        {"biohydrogen, gaseous", biohydrogen, true, {naturalGas, electricity}, {30, 5}},
        {"biodiesel, gaseous", biodiesel, true, {naturalGas, naturalGas}, {30, 30}},
        {"compressed hydrogen, feedstock", compressedHydrogen, false, {diesel, -1}, {250, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestFuelChain *chain = NewChain(c.fuel);
        TElemTransport *transport = c.gaseous ? static_cast<TElemTransport *>(Below<TElemGaseousFuelTrans>(chain))
                                              : Below<TElemFeedstockTrans>(chain);
        for (int i = 0; i < 2 && c.fuels[i] >= 0; ++i) {
            // The assertion stops a case before FuelRow is called past the table's end.
            ASSERT_LT(i, transport->TransportFuels->Count());
            EXPECT_EQ(FuelRow(transport, i)->FuelType->AsText(), Guid("Fueltype", c.fuels[i])) << i;
            EXPECT_DOUBLE_EQ(FuelRow(transport, i)->FuelUsed->AsFloat(), c.fuelUsed[i]) << i;
        }
    }
}

// Outside a fuel chain a row has no mode fuel: it keeps the fuel it holds,
// and distance × intensity only while that is the mode's fuel. Linked to a
// chain, it takes the mode's fuel and energy.
TEST_F(TransportTest, RowOutsideAChainTakesTheModeOnlyForTheModesFuel)
{
    // The module is built with no chain, so its mode, distance and intensity are set by hand.
    auto *transport = CreateElement<TElemFeedstockTrans>(month.get());
    transport->Mode->SetAsText(Guid("Mode", truck));
    transport->Distance->SetAsFloat(500);
    transport->EnergyIntensity->SetAsFloat(0.5);
    auto *row = transport->TransportFuels->AddRow<TvykTransportFuel>();
    // A row added to such a module starts with no fuel type and no fuel used.
    EXPECT_EQ(row->FuelType->AsText(), QString());
    EXPECT_EQ(row->FuelUsed->AsFloat(), 0);

    // HFO is not the truck's fuel, so distance × intensity is not applied and fuel used stays 0.
    row->FuelType->SetDefaultValue(Guid("Fueltype", hfo));
    EXPECT_EQ(row->FuelUsed->AsFloat(), 0) << "not the truck's fuel";
    row->FuelType->SetDefaultValue(Guid("Fueltype", diesel));
    // Diesel is the truck's fuel, so fuel used becomes 500 × 0.5 = 250.
    EXPECT_DOUBLE_EQ(row->FuelUsed->AsFloat(), 250);

    row->FuelType->SetDefaultValue(Guid("Fueltype", hfo));
    // Once the module is linked to a chain, the row's HFO is replaced by the mode's diesel, and
    // the energy follows.
    ASSERT_TRUE(NewChain(biodiesel)->LinkTo(transport));
    EXPECT_EQ(row->FuelType->AsText(), Guid("Fueltype", diesel));
    EXPECT_DOUBLE_EQ(row->FuelUsed->AsFloat(), 250);
}

// A chain switched to compressed hydrogen computes, at once and after the
// file is reopened, what a chain made that way computes; and back again.
TEST_F(TransportTest, FuelTypeChangeGivesSameTotalAfterReopen)
{
    // The test runs twice: once with the default table and once with a table the user has edited,
    // which must not change the totals.
    for (bool userTable : {false, true}) {
        SCOPED_TRACE(userTable ? "table edited" : "default table");
        month.reset(CreateElement<TestMonth>(nullptr));
        month->version = current;
        TestFuelChain *chain = NewChain(biodiesel);
        auto *transport = Below<TElemGaseousFuelTrans>(chain);
        if (userTable) {
            // Editing a cell of the second row and clearing the default flag makes the table count
            // as user data.
            FuelRow(transport, 1)->ApplyCellEditor(QStringLiteral("power"), 1);
            transport->TransportFuels->SetIsDefault(false);
        }
        // Two rows of natural gas at 100 km × 0.3 MJ/t-km × 0.0616.
        EXPECT_NEAR(double(transport->ModuleTotal()), 3.70, 1e-9);

        const struct
        {
            int fuel;
            double total;
        } steps[] = {{compressedHydrogen, 1.85 + 0.5}, {biodiesel, 3.70}};
        // The fuel switches to compressed hydrogen and then back to biodiesel. Each step is
        // checked live, after chain defaults are reapplied, and after a save and reopen.
        for (const auto &step : steps) {
            chain->fuelType->SetAsText(Guid("FuelTypeProduced", step.fuel));
            EXPECT_NEAR(double(transport->ModuleTotal()), step.total, 1e-9) << "running";
            transport->ApplyChainDefaults(false, nullptr);
            EXPECT_NEAR(double(transport->ModuleTotal()), step.total, 1e-9) << "defaults applied";

            std::unique_ptr<TestMonth> reopened = Reopen(month.get());
            auto *again = Find<TElemGaseousFuelTrans>(reopened.get());
            ASSERT_NE(again, nullptr);
            // The reopened module must keep its single upstream link and both fuel rows.
            ASSERT_EQ(again->Upstream().size(), 1);
            EXPECT_EQ(again->TransportFuels->Count(), 2);
            EXPECT_NEAR(double(again->ModuleTotal()), step.total, 1e-9) << "reopened";
        }
    }
}

TEST_F(TransportTest, KeyDataByMethodology)
{
    // Versions are looked up by their ident strings, and the assertions below pin which
    // methodology each one uses.
    TDefVersion *v0 = defaults.Versions->FindByIdent(QStringLiteral("20090415000000"));
    TDefVersion *v2 = defaults.Versions->FindByIdent(QStringLiteral("20110415000000"));
    ASSERT_EQ(v0->Methodology(), 0);
    ASSERT_EQ(v2->Methodology(), 2);
    ASSERT_EQ(current->Methodology(), 4);

    // Each edit changes one input of every module; none leaves all three modules untouched.
    enum Edit { none, distance, intensity, mode, efficiency, table };
    struct Case
    {
        TDefVersion *version;
        Edit edit;
        bool feedstock; // feedstock and liquid fuel transport
        bool gaseous;
    };
    // Under methodology 0, editing distance, intensity or mode clears key-data defaults for
    // feedstock and liquid transport, but not for gaseous transport. Under methodology 2, editing
    // distance, efficiency or the table clears them for all three modules. The current methodology
    // keeps them after distance and table edits.
    const Case cases[] = {
        {v0, none, true, true},    {v0, distance, false, true},     {v0, intensity, false, true},
        {v0, mode, false, true},   {v0, efficiency, true, true},    {v0, table, true, true},
        {v2, none, true, true},    {v2, distance, false, false},    {v2, efficiency, false, false},
        {v2, table, false, false}, {current, distance, true, true}, {current, table, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version->Methodology() << " edit " << c.edit);
        month.reset(CreateElement<TestMonth>(nullptr));
        month->version = c.version;
        TElemTransport *modules[] = {CreateElement<TElemFeedstockTrans>(month.get()),
                                     CreateElement<TElemLiquidFuelTrans>(month.get()),
                                     CreateElement<TElemGaseousFuelTrans>(month.get())};
        for (TElemTransport *m : modules) {
            // Accuracy level 3 is set first so that the check below can tell whether key-data
            // defaults override it.
            m->ModuleAccuracyLevel->SetAsInteger(3);
            switch (c.edit) {
            // clang-format off
            case distance: m->Distance->SetAsFloat(12); break;
            case intensity: m->EnergyIntensity->SetAsFloat(0.4); break;
            case mode: m->Mode->SetAsText(c.version->ItemGuidByIndex(QStringLiteral("Mode"), 0)); break;
            case efficiency: m->Efficiency->SetAsFloat(0.99); break;
            case table: m->TransportFuels->SetIsDefault(false); break;
            case none: break;
            }
        }
        // Feedstock and liquid fuel transport share one expectation; gaseous transport has its
        // own.
        const bool expected[] = {c.feedstock, c.feedstock, c.gaseous};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(modules[i]->KeyDataDefault(), expected[i]) << modules[i]->ElementType().toStdString();
            // While key data count as default, AccuracyLevel reads 0 whatever was set; otherwise
            // it reads the 3 set above.
            EXPECT_EQ(modules[i]->AccuracyLevel(), expected[i] ? 0 : 3);
        }
    }
}

TEST_F(TransportTest, WhichModulesMayFollow)
{
    struct Case
    {
        // A factory pointer lets one table of cases build each transport type under the month.
        TElemTransport *(*make)(TElement *owner);
        std::initializer_list<TKind> kinds;
        // clang-format on
    };
    const Case cases[] = {
        {[](TElement *o) -> TElemTransport * { return CreateElement<TElemFeedstockTrans>(o); },
         {TKind::DryingStorage, TKind::FeedstockTrans, TKind::Conversion1, TKind::Conversion2, TKind::Conversion3,
          TKind::BlendingDepot, TKind::Generic}},
        {[](TElement *o) -> TElemTransport * { return CreateElement<TElemLiquidFuelTrans>(o); },
         {TKind::LiquidFuelTrans, TKind::Conversion1, TKind::ConversionETBE, TKind::BlendingDepot,
          TKind::FillingStation, TKind::Generic}},
        {[](TElement *o) -> TElemTransport * { return CreateElement<TElemGaseousFuelTrans>(o); },
         {TKind::GaseousFuelTrans, TKind::Conversion3, TKind::BlendingDepot, TKind::FillingStation, TKind::Generic}},
    };
    for (const Case &c : cases) {
        TElemTransport *transport = c.make(month.get());
        SCOPED_TRACE(transport->ElementType().toStdString());
        // Every kind is tried against a fresh target, and a link is expected only when that kind
        // appears in the case's list.
        for (TKind kind : EveryKind()) {
            auto *target = CreateElement<TestKindModule>(month.get());
            target->kind = kind;
            const bool allowed = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
            EXPECT_EQ(transport->CanLinkTo(target), allowed) << kind;
        }
        // The base rule still holds: no second element upstream.
        auto *taken = CreateElement<TestKindModule>(month.get());
        taken->kind = TKind::Generic;
        auto *other = CreateElement<TestKindModule>(month.get());
        // Another element now links to the target, so the target already has something upstream.
        ASSERT_TRUE(other->LinkTo(taken));
        EXPECT_FALSE(transport->CanLinkTo(taken));
    }
}

TEST_F(TransportTest, HintsAndTitles)
{
    // The chain is built with France as the origin, which the hint header reports.
    auto *transport = Below<TElemFeedstockTrans>(NewChain(biodiesel, franceCountry));
    transport->CaptionProp()->SetAsText(QStringLiteral("To the mill"));
    transport->DescriptionProp()->SetAsText(QStringLiteral("by road"));
    // The header lists the title, caption, country, distance and mode, then the description in
    // italics.
    EXPECT_EQ(transport->HintHeader(), QStringLiteral("<b>Feedstock transport</b><br>To the mill<br><br>"
                                                      "Transport country of origin: <b>France</b><br>"
                                                      "Distance transported: <b>500 km</b><br>"
                                                      "Transport mode: <b>Truck</b><br><i>by road</i><br>"));
    // With fuel used set to 1000, emissions are 1000 × 0.0874 = 87.4. Since this is the chain's
    // only module, it accounts for 100 % of it.
    transport->TransportFuels->Row(0)->FindProperty(QStringLiteral("FuelUsed"))->SetAsFloat(1000);
    // 87.4 kg CO2e/t, the chain's only contribution.
    EXPECT_EQ(transport->ResultsHint(),
              QStringLiteral("Total for this module: <b>87.4</b> kg(CO2e)/t(output) <br>"
                             "Contribution of this module to fuel chain: <b>87.4</b> kg(CO2e)/t(biofuel) <br>"
                             "Percentage contribution to chain: <b>100</b> % <br>"
                             "Total emissions up to this module: <b>87.4</b> kg(CO2e)/t(output) <br>"));

    struct Title
    {
        TElemTransport *module;
        const char *type;
        const char *title;
        TKind kind;
    };
    const Title titles[] = {
        {CreateElement<TElemFeedstockTrans>(month.get()), "FeedstockTrans", "Feedstock transport",
         TKind::FeedstockTrans},
        {CreateElement<TElemLiquidFuelTrans>(month.get()), "LiquidFuelTrans", "Liquid fuel transport",
         TKind::LiquidFuelTrans},
        {CreateElement<TElemGaseousFuelTrans>(month.get()), "GaseousFuelTrans", "Gaseous fuel transport",
         TKind::GaseousFuelTrans},
    };
    for (const Title &t : titles) {
        EXPECT_EQ(t.module->ElementType(), QLatin1String(t.type));
        EXPECT_EQ(t.module->ModuleTitle(), QLatin1String(t.title));
        EXPECT_EQ(t.module->Kind(), t.kind);
        EXPECT_EQ(t.module->EditorFormClass(), QStringLiteral("TfmTransport"));
        // The global registry must map each element tag to the same kind as the instance reports.
        EXPECT_EQ(TClassRegistry::Global().ElementClassByTag(QLatin1String(t.type))->Kind, t.kind);
    }
}

TEST_F(TransportTest, PropertySetsInRegistrationOrder)
{
    // Joins the element's property names in index order, so that order itself is compared.
    auto names = [](TElement *e) {
        QStringList list;
        for (int i = 0; i < e->PropertyCount(); ++i)
            list << e->Property(i)->Name();
        return list.join(QLatin1Char(','));
    };
    // All three modules end with the same shared properties.
    const QString tail = QStringLiteral(
        "IntroductionText,Mode,ModuleAccuracyLevel,WarnIfAllDefault,Caption,Description,xPos,yPos,linkedto");
    EXPECT_EQ(names(CreateElement<TElemFeedstockTrans>(month.get())),
              QStringLiteral("CountryOrigin,Distance,Efficiency,EnergyIntensity,") + tail);
    // Liquid transport puts H2emissions and Losses in front of the feedstock list.
    EXPECT_EQ(names(CreateElement<TElemLiquidFuelTrans>(month.get())),
              QStringLiteral("H2emissions,Losses,CountryOrigin,Distance,Efficiency,EnergyIntensity,") + tail);
    // Gaseous transport starts with TransportFuelUsed and moves EnergyIntensity ahead of
    // CountryOrigin.
    EXPECT_EQ(names(CreateElement<TElemGaseousFuelTrans>(month.get())),
              QStringLiteral("TransportFuelUsed,EnergyIntensity,CountryOrigin,Distance,Efficiency,") + tail);
}

} // namespace moduletest
