// The conversion plants: allocation between product and co-products, the
// conservative factor and accuracy, electricity defaults and their check,
// the country a plant inherits, its defaults, link rules, the fuel-type
// guard, methane losses, manure credit, totals, hints and report values.

#include "ConversionTestSupport.h"
#include "uvykChemical.h"
#include "uvykCoproduct.h"
#include "uvykFuelperbiofuel.h"

#include <QLocale>

#include <cmath>

namespace {

// Item indices of the fixture's lists.
enum TFeedstock { fsRapeseed = 0, fsWetManure, fsUco };
// Indices into the conversion product list, turned into GUIDs by Guid("ConvProduct", index); the
// order must match the fixture's list, since pBiomethane gives yield 0.6 in the defaults test and
// pETBE's product energy 36 MJ/kg in the yield conversion test.
enum TProduct { pBiodiesel = 0, pBiomethane, pCrudeOil, pETBE };

// Adds a C default locale to the shared conversion fixture, so field and hint texts such as
// "91.3%" or "1.2" come out with a '.' decimal point whatever the machine's locale.
class ConversionPlant : public ConversionTest
{
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // Set after the base SetUp, so it holds for every test of this fixture before any plant is
        // made.
        QLocale::setDefault(QLocale::c());
    }

    // Makes a plant of the given type under the fixture's month with no owner; each caller deletes
    // it or wraps it in a unique_ptr.
    template <class Plant>
    Plant *NewPlant()
    {
        return CreateElement<Plant>(month);
    }

    // A plant of one of the four plant kinds.
    TElemConversion *NewPlantOfKind(TKind kind)
    {
        // Any kind other than the first three plant kinds falls through to the BioETBE plant, so
        // callers must pass only plant kinds.
        switch (kind) {
        case TKind::Conversion1:
            return NewPlant<TElemConversion1>();
        case TKind::Conversion2:
            return NewPlant<TElemConversion2>();
        case TKind::Conversion3:
            return NewPlant<TElemConversion3>();
        default:
            return NewPlant<TElemConversionETBE>();
        }
    }

    // One co-product row; yield multiplies both its market value and its energy content. A row
    // with a non-zero credit is treated by the plant as a credit, not as a share of the allocation
    // (see the allocation cases).
    static void AddCoproduct(TElemConversion *plant, double yield, double mv, double credit, double energy)
    {
        auto *row = plant->Coproducts->AddRow<TvykCoproduct>();
        row->CoproductYield->SetAsFloat(yield);
        row->CoproductMV->SetAsFloat(mv);
        row->CoproductCredit->SetAsFloat(credit);
        row->CoproductEnergyContent->SetAsFloat(energy);
    }

    // Electricity 10, chemicals 10, fuels 5 and co-product credits −5 per
    // tonne, all shares with the product (factor 1), conservative factor 1.5
    // and carbon capture 3.
    void SetCommonInputs(TElemConversion *plant)
    {
        // Crude oil is the product here, so the product brings no energy and the single credit row
        // leaves the allocation factor at 1, matching the "credits only" allocation case.
        plant->ConvProduct->SetAsText(Guid("ConvProduct", pCrudeOil));
        plant->ElectricityEF->SetAsFloat(0.1);
        // Electricity 0.1 × 100 = 10.
        plant->ElectricityUsed->SetAsFloat(100);
        auto *chemical = plant->Chemicals->AddRow<TvykChemical>();
        chemical->ChemicalEF->SetAsFloat(2);
        // Chemicals 2 × 5 = 10.
        chemical->ChemicalUsed->SetAsFloat(5);
        auto *fuel = plant->Fuelperbiofuels->AddRow<TvykFuelperbiofuel>();
        fuel->FuelEF->SetAsFloat(0.05);
        // Fuel 0.05 × 100 = 5.
        fuel->FuelUseMJperbiofuel->SetAsFloat(100);
        // Credit −50 × yield 0.1 = −5, so the shared terms sum to 10 + 10 + 5 − 5 = 20.
        AddCoproduct(plant, 0.1, 0, -50, 0);
        plant->ConvConservativeFactor->SetAsFloat(1.5);
        // Not all actual, so the conservative factor 1.5 applies: 20 × 1.5 = 30, less capture 3
        // gives 27 for plants 1 and 2.
        plant->AllReportedDataActual->SetAsBoolean(false);
        plant->CarbonCapture->SetAsFloat(3);
    }
};

// --- allocation ------------------------------------------------------------

TEST_F(ConversionPlant, AllocationSharesByMarketValueAndEnergy)
{
    // One co-product row as passed to AddCoproduct.
    struct TRow
    {
        double yield, mv, credit, energy;
    };
    const struct
    {
        const char *name;
        int product;
        double productMV;
        std::vector<TRow> rows;
        // Expected allocation factor, kept as long double so the 1e-12 check does not lose
        // precision in the expected value.
        long double factor;
        // Whether the plant must flag its allocation as incomplete; the product property then both
        // validates with a message and reports IsIncomplete.
        bool incomplete;
    } cases[] = {
        {"no co-products", pBiodiesel, 0, {}, 1.0L, false},
        {"product without energy, co-product with", pCrudeOil, 0, {{0.2, 0, 0, 10}}, 0.0L, false},
        {"product without energy, credits only", pCrudeOil, 0, {{0.2, 50, -100, 10}}, 1.0L, false},
        {"value and energy shares multiply",
         pBiodiesel,
         100,
         {{0.2, 50, 0, 10}},
         (100.0L / 110.0L) * 37.0L / 39.0L,
         false},
        {"a credit row takes no energy share",
         pBiodiesel,
         0,
         {{0.5, 0, -10, 20}, {0.1, 0, 0, 16}},
         37.0L / 38.6L,
         false},
        // Negative energy or value cancelling the product's out: no infinity.
        {"energy denominator zero", pBiodiesel, 0, {{0.5, 0, 0, -74}}, 1.0L, true},
        {"value denominator zero", pBiodiesel, 10, {{0.2, -50, 0, 0}}, 1.0L, true},
    };
    // Each case gets a fresh plant, deleted at the end of the loop, so rows never pile up across
    // cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *plant = NewPlant<TElemConversion1>();
        plant->ConvProduct->SetAsText(Guid("ConvProduct", c.product));
        plant->ProductMV->SetAsFloat(c.productMV);
        for (const TRow &r : c.rows)
            AddCoproduct(plant, r.yield, r.mv, r.credit, r.energy);
        // Worked case "value and energy shares multiply": value 100 / (100 + 0.2 × 50) = 100/110,
        // energy 37 / (37 + 0.2 × 10) = 37/39, factor their product. In "energy denominator zero",
        // 37 + 0.5 × −74 = 0, and the factor falls back to 1 with the incomplete flag instead of
        // dividing by zero.
        const TExtended factor = plant->AllocationFactor();
        // Guards the fallback: a zero denominator must never reach the result as infinity or NaN.
        EXPECT_TRUE(std::isfinite(double(factor)));
        EXPECT_NEAR(double(factor), double(c.factor), 1e-12);
        EXPECT_EQ(plant->AllocationIncomplete(), c.incomplete);
        QString message;
        // Validate returns true when it has a message to show, which here is exactly when the
        // allocation is incomplete.
        EXPECT_EQ(plant->ConvProduct->Validate(message), c.incomplete) << message.toStdString();
        EXPECT_EQ(plant->ConvProduct->IsIncomplete(), c.incomplete);
        delete plant;
    }
}

// --- conservative factor, key data and accuracy -----------------------------

TEST_F(ConversionPlant, ConservativeFactorAppliesWhileDataAreNotAllActual)
{
    // Each case sets the methodology by version, whether all data are actual, the factor entered
    // and whether a key input was changed.
    const struct
    {
        const char *name;
        bool oldMethodology;
        bool allActual;
        double factor;
        bool userKeyData;
        double expected;
    } cases[] = {
        {"not all actual", false, false, 1.2, false, 1.2},
        {"all actual", false, true, 1.2, false, 1.0},
        {"no factor", false, false, 0, false, 1.0},
        // Old methodologies ask the key data instead of the user's answer.
        {"old, key data default", true, true, 1.2, false, 1.2},
        {"old, key data entered", true, false, 1.2, true, 1.0},
    };
    // Switching month->version changes which methodology the plant reads; old methodologies judge
    // "actual" from the key data (PlantYield here), not from the AllReportedDataActual answer.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        month->version = c.oldMethodology ? old : current;
        auto *plant = NewPlant<TElemConversion1>();
        plant->AllReportedDataActual->SetAsBoolean(c.allActual);
        plant->ConvConservativeFactor->SetAsFloat(c.factor);
        if (c.userKeyData)
            plant->PlantYield->SetAsFloat(0.41);
        EXPECT_NEAR(double(plant->ConservativeFactor()), c.expected, 1e-12);
        delete plant;
    }
}

// Under the old methodology, changing a key input marks key data as non-default, which lets the
// module's own accuracy level count; non-key inputs leave the level at 0.
TEST_F(ConversionPlant, KeyDataAreDefaultUntilAKeyInputChanges)
{
    // Each plant and one of its inputs: whether changing it counts.
    const struct
    {
        TKind kind;
        const char *input;
        bool counts;
    } cases[] = {
        {TKind::Conversion1, "ElectricityUsed", true}, {TKind::Conversion1, "PlantYield", true},
        {TKind::Conversion1, "Chemicals", true},       {TKind::Conversion1, "Losses", false},
        {TKind::Conversion2, "CreditAWM", true},       {TKind::Conversion2, "Coproducts", true},
        {TKind::Conversion3, "Chemicals", false},      {TKind::Conversion3, "Fuelperbiofuels", true},
        {TKind::ConversionETBE, "EthanolInput", true}, {TKind::ConversionETBE, "PlantYield", false},
        {TKind::ConversionETBE, "ETBECredit", false},
    };
    // Set once before the loop and restored at the end of each case, since the case body switches
    // to the current version part way.
    month->version = old;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.input);
        // Owned by a unique_ptr so each case's plant goes when the iteration ends.
        std::unique_ptr<TElemConversion> plant(NewPlantOfKind(c.kind));
        EXPECT_TRUE(plant->KeyDataDefault());
        // Table inputs are marked non-default as a whole; scalar inputs are changed by entering
        // 1.5. The name must exist as one or the other, or FindProperty's result is dereferenced.
        if (TVYKArray *table = plant->FindArray(QLatin1String(c.input)))
            table->SetIsDefault(false);
        else
            plant->FindProperty(QLatin1String(c.input))->SetAsFloat(1.5);
        EXPECT_EQ(plant->KeyDataDefault(), !c.counts);
        EXPECT_EQ(plant->AccuracyLevel(), 0) << "below methodology 2 default data have level 0";
        plant->ModuleAccuracyLevel->SetAsInteger(3);
        // The module accuracy level 3 shows only if the changed input counts as key data;
        // otherwise the plant stays on default data at level 0.
        EXPECT_EQ(plant->AccuracyLevel(), c.counts ? 3 : 0);

        // From methodology 3 on the key data always count as default.
        month->version = current;
        // Under the current methodology the same plant, already changed, reads as default again,
        // and its level comes from DefaultAccuracyLevel instead.
        EXPECT_TRUE(plant->KeyDataDefault());
        plant->DefaultAccuracyLevel->SetAsInteger(2);
        EXPECT_EQ(plant->AccuracyLevel(), 2);
        // Back to old so the next case starts from the state the loop expects.
        month->version = old;
    }
}

// --- electricity and country -------------------------------------------------

TEST_F(ConversionPlant, ElectricityFactorFollowsTheInheritedCountry)
{
    // The chain's country defaults to Country index 2, whose grid factor in the fixture is 0.02.
    auto *chain = NewChain(fBiodiesel);
    auto *plant = NewPlant<TElemConversion1>();
    Link({chain, plant});
    month->ApplyDefaults(false);

    // With no country of its own, the plant takes the chain's, and its own property holds that
    // country while still marked default.
    EXPECT_EQ(plant->CountryGuid(), Guid("Country", 2));
    EXPECT_EQ(plant->CountryOrigin->AsText(), Guid("Country", 2));
    EXPECT_TRUE(plant->CountryOrigin->IsDefault());
    EXPECT_DOUBLE_EQ(plant->ElectricityEF->AsFloat(), 0.02);

    // The chain's country moves the plant's along until the user picks one.
    chain->CountryOrigin->SetAsText(Guid("Country", 1));
    month->ApplyDefaults(false);
    // Country index 1 gives 0.15 once defaults are applied again; the plant follows because its
    // country is still default.
    EXPECT_DOUBLE_EQ(plant->ElectricityEF->AsFloat(), 0.15);
    // Entering a country makes it the user's: later chain changes and ApplyDefaults no longer move
    // it, so the factor stays 0.02.
    plant->CountryOrigin->SetAsText(Guid("Country", 2));
    chain->CountryOrigin->SetAsText(Guid("Country", 1));
    month->ApplyDefaults(false);
    EXPECT_EQ(plant->CountryGuid(), Guid("Country", 2));
    EXPECT_DOUBLE_EQ(plant->ElectricityEF->AsFloat(), 0.02);
}

// The lookup order for a plant linked to no chain: the project's country comes before the plant's
// default, and a country the user entered beats both.
TEST_F(ConversionPlant, ALoosePlantTakesTheProjectsCountryElseItsOwn)
{
    auto *plant = NewPlant<TElemConversion1>();
    // Without chain, project or any valid value of its own, the country is empty rather than a
    // guessed one.
    EXPECT_EQ(plant->CountryGuid(), QString()) << "no chain, no project, nothing valid of its own";
    plant->CountryOrigin->SetDefaultValue(Guid("Country", 1));
    EXPECT_EQ(plant->CountryGuid(), Guid("Country", 1));

    std::unique_ptr<moduletest::TestProject> project(CreateElement<moduletest::TestProject>(nullptr));
    project->country->SetAsText(QStringLiteral("project country"));
    // The project takes ownership of the fixture's year through release, putting the plant's month
    // under a project with a country.
    project->AddChild(year.release());
    EXPECT_EQ(plant->CountryGuid(), QStringLiteral("project country"));
    plant->CountryOrigin->SetAsText(Guid("Country", 2));
    // An explicitly set country wins over the project's.
    EXPECT_EQ(plant->CountryGuid(), Guid("Country", 2));
}

// Country index 0 has no grid factor, so ElectricityEF defaults to 0; the plant warns about it for
// biodiesel but not for the two hydrogen fuels, in either chain type.
TEST_F(ConversionPlant, MissingElectricityFactorWarnsExceptForRfnboHydrogen)
{
    const struct
    {
        int fuel;
        bool gasChain;
        bool warns;
    } cases[] = {
        {fBiodiesel, false, true},
        {fLiquidH2, false, false},
        {fCompressedH2, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fuel);
        // A gas chain type is needed for compressed hydrogen; both types share the TElemFuelChain
        // base used below.
        TElemFuelChain *chain =
            c.gasChain ? static_cast<TElemFuelChain *>(NewChain<TElemFuelChain2>(c.fuel)) : NewChain(c.fuel);
        chain->CountryOrigin->SetAsText(Guid("Country", 0)); // no grid factor
        auto *stage = NewStage(TKind::FeedstockTrans);
        auto *plant = NewPlant<TElemConversion1>();
        Link({chain, stage, plant});
        month->ApplyDefaults(false);
        // ASSERT, since the warning under test exists only when the defaulted factor is 0.
        ASSERT_EQ(plant->ElectricityEF->AsFloat(), 0.0);
        QString message;
        EXPECT_EQ(plant->ElectricityEF->Validate(message), c.warns);
        EXPECT_EQ(message, c.warns ? QStringLiteral("Please include the electricity emissions factor") : QString());
        plant->ElectricityEF->SetAsFloat(0.3);
        // Any non-zero factor clears the warning, whatever the fuel.
        EXPECT_FALSE(plant->ElectricityEF->Validate(message));
        // Deleted from the downstream end first, so each module goes before the one it is linked
        // from.
        delete plant;
        delete stage;
        delete chain;
    }
}

// Entering actual data in one input makes a related input incomplete until it is entered too: fuel
// per biofuel asks for electricity used, and the plant yield asks for the co-products.
TEST_F(ConversionPlant, ActualDataAskForTheirRelatedActualData)
{
    auto *one = NewPlant<TElemConversion1>();
    auto *etbe = NewPlant<TElemConversionETBE>();
    EXPECT_FALSE(one->ElectricityUsed->IsIncomplete());
    one->Fuelperbiofuels->SetIsDefault(false);
    // Incomplete because Fuelperbiofuels is no longer default while ElectricityUsed still is.
    EXPECT_TRUE(one->ElectricityUsed->IsIncomplete());
    EXPECT_EQ(one->ElectricityUsed->Warning(),
              QStringLiteral("Please also provide actual data for \"Fuel per biofuels\""));
    one->ElectricityUsed->SetAsFloat(150);
    // Entering the electricity answers the request.
    EXPECT_FALSE(one->ElectricityUsed->IsIncomplete());

    // The yield and the co-products go together; for BioETBE the ethanol used.
    one->PlantYield->SetAsFloat(0.5);
    EXPECT_TRUE(one->Coproducts->IsIncomplete());
    EXPECT_EQ(one->Coproducts->IncompleteMessage(),
              QStringLiteral("please also provide actual data for \"Plant yield\""));
    etbe->Coproducts->SetIsDefault(false);
    // For the BioETBE plant, actual co-products ask for the ethanol used instead of the plant
    // yield.
    EXPECT_TRUE(etbe->EthanolInput->IsIncomplete());
    EXPECT_FALSE(etbe->PlantYield->IsIncomplete());
}

// --- defaults ----------------------------------------------------------------

TEST_F(ConversionPlant, DefaultsFollowTheChainAndThePlantsProduct)
{
    // Defaults are keyed by the chain (fuel and country) and by the plant's own product.
    auto *chain = NewChain(fBiodiesel);
    auto *plant = NewPlant<TElemConversion1>();
    Link({chain, plant});
    month->ApplyDefaults(false);

    // With no product chosen, the plant takes the chain's fuel as its product.
    EXPECT_EQ(plant->ConvProduct->ItemText(), QStringLiteral("Biodiesel"));
    EXPECT_DOUBLE_EQ(plant->PlantYield->AsFloat(), 0.4);
    EXPECT_DOUBLE_EQ(plant->ElectricityUsed->AsFloat(), 200);
    ASSERT_EQ(plant->Chemicals->Count(), 1);
    ASSERT_EQ(plant->Coproducts->Count(), 1);
    ASSERT_EQ(plant->Fuelperbiofuels->Count(), 1);

    // By hand: chemicals 1.98 × 10 = 19.8, fuel 0.0672 × 1000 = 67.2,
    // electricity 0.02 × 200 = 4; glycerine to feed, yield 0.1: value term
    // 0.05 and energy term 1.6; biodiesel 37 MJ/kg; not all actual: 1.2.
    const long double af = (1.0L / 1.05L) * (37.0L / 38.6L);
    // (1/1.05) × (37/38.6) ≈ 0.9524 × 0.9585 ≈ 0.913, shown below as "91.3%".
    EXPECT_NEAR(double(plant->AllocationFactor()), double(af), 1e-12);
    // (19.8 + 67.2 + 4) = 91, times the allocation factor, times 1.2 for data not all actual.
    EXPECT_NEAR(double(plant->ModuleTotal()), double(af * (19.8L + 67.2L + 4.0L) * 1.2L), 1e-9);
    EXPECT_EQ(plant->FieldText(QStringLiteral("CoproductAllocationFactor"), false), QStringLiteral("91.3%"));
    EXPECT_EQ(plant->FieldText(QStringLiteral("conservativefactor"), false), QStringLiteral("1.2"));
    EXPECT_EQ(plant->FieldText(QStringLiteral("EmissionsChemicals"), false), QStringLiteral("19.8"));
    EXPECT_EQ(plant->FieldText(QStringLiteral("EmissionsFuelperbiofuels"), false), QStringLiteral("67.2"));
    EXPECT_EQ(plant->FieldText(QStringLiteral("EmissionsElectricity"), false), QStringLiteral("4"));
    // The glycerine row carries no credit, so the credit field reads 0.
    EXPECT_EQ(plant->FieldText(QStringLiteral("CoproductCredit"), false), QStringLiteral("0"));

    // The product keys the plant's own defaults.
    plant->ConvProduct->SetAsText(Guid("ConvProduct", pBiomethane));
    month->ApplyDefaults(false);
    // Changing the product and applying defaults again replaces the yield from 0.4 to the
    // biomethane line's 0.6.
    EXPECT_DOUBLE_EQ(plant->PlantYield->AsFloat(), 0.6);
}

// --- links -------------------------------------------------------------------

TEST_F(ConversionPlant, EachPlantDecidesWhatMayFollowIt)
{
    // Every kind a plant might be offered as its next module; each case lists which of them it
    // accepts.
    const TKind kinds[] = {TKind::CropProduction1,  TKind::FeedstockTrans, TKind::LiquidFuelTrans,
                           TKind::GaseousFuelTrans, TKind::Conversion1,    TKind::Conversion2,
                           TKind::Conversion3,      TKind::ConversionETBE, TKind::BlendingDepot,
                           TKind::Generic};
    const struct
    {
        TKind plant;
        std::vector<TKind> allowed;
    } cases[] = {
        {TKind::Conversion1, {TKind::FeedstockTrans, TKind::LiquidFuelTrans, TKind::Conversion1, TKind::Generic}},
        {TKind::Conversion2, {TKind::LiquidFuelTrans, TKind::Generic}},
        {TKind::Conversion3, {TKind::GaseousFuelTrans, TKind::Conversion1, TKind::Conversion3, TKind::Generic}},
        {TKind::ConversionETBE, {TKind::LiquidFuelTrans, TKind::Generic}},
    };
    // Each target is a fresh, unlinked stage, so only the kind decides.
    for (const auto &c : cases) {
        std::unique_ptr<TElemConversion> plant(NewPlantOfKind(c.plant));
        for (TKind kind : kinds) {
            std::unique_ptr<ConvTestStage> target(NewStage(kind));
            const bool allowed = std::find(c.allowed.begin(), c.allowed.end(), kind) != c.allowed.end();
            // Kinds print through the stream operator of TKind used with gtest messages.
            EXPECT_EQ(plant->CanLinkTo(target.get()), allowed) << c.plant << " -> " << kind;
        }
        // The base rule comes first: a target with an upstream module is taken.
        std::unique_ptr<ConvTestStage> taken(NewStage(TKind::Generic));
        std::unique_ptr<ConvTestStage> other(NewStage(TKind::Generic));
        // Once the target has an upstream module, it may not be linked again, whatever plant asks.
        ASSERT_TRUE(other->LinkTo(taken.get()));
        EXPECT_FALSE(plant->CanLinkTo(taken.get())) << c.plant;
    }
}

// The gaseous plant may be followed by a filling station only when no chain names a fuel: with no
// chain at all, or a chain whose fuel type is cleared.
TEST_F(ConversionPlant, AGaseousPlantEndsInAFillingStationOnlyWithoutAChainFuel)
{
    const struct
    {
        const char *name;
        bool withChain;
        bool emptyFuel;
        bool allowed;
    } cases[] = {
        {"no chain", false, false, true},
        {"chain without fuel type", true, true, true},
        {"chain with a fuel type", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TElemFuelChain2> chain;
        std::unique_ptr<ConvTestStage> stage(NewStage(TKind::CropProduction1));
        std::unique_ptr<TElemConversion3> plant(NewPlant<TElemConversion3>());
        if (c.withChain) {
            chain.reset(NewChain<TElemFuelChain2>(fBiomethaneGas));
            if (c.emptyFuel)
                chain->FuelTypeProduced->SetAsText(QString());
            Link({chain.get(), stage.get(), plant.get()});
        }
        std::unique_ptr<TElemFillingStation> station(CreateElement<TElemFillingStation>(month));
        EXPECT_EQ(plant->CanLinkTo(station.get()), c.allowed);
        // A refusal names the condition, not the plant's usual followers.
        EXPECT_EQ(plant->FollowRule(station.get()),
                  c.allowed ? QString()
                            : QStringLiteral("a filling station follows a gaseous renewable fuel plant only in a chain "
                                             "that names no fuel"));
    }
}

// --- fuel type guard and methane losses ----------------------------------------

TEST_F(ConversionPlant, PlantsTotalZeroForAFuelTheirVersionDoesNotCode)
{
    // Plants 1 and 2 total 0 when their chain's fuel is not coded in the version: a fuel without
    // code, a GUID the version lacks, or none. A plant with no chain is not checked.
    const struct
    {
        const char *name;
        bool withChain;
        QString fuelGuid;
        bool computes;
    } cases[] = {
        {"coded fuel", true, Guid("FuelTypeProduced", fBiodiesel), true},
        {"fuel without code", true, Guid("FuelTypeProduced", fUncoded), false},
        {"fuel of another version", true, QStringLiteral("F0000000-0000-0000-0000-0000000000FF"), false},
        {"no fuel type", true, QString(), false},
        {"no chain", false, QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TElemFuelChain1> chain;
        std::unique_ptr<ConvTestStage> stage(NewStage(TKind::FeedstockTrans));
        std::unique_ptr<TElemConversion1> one(NewPlant<TElemConversion1>());
        std::unique_ptr<TElemConversion2> two(NewPlant<TElemConversion2>());
        std::unique_ptr<TElemConversionETBE> etbe(NewPlant<TElemConversionETBE>());
        // Plant 2 reaches the chain only through plant 1 and the stage, so the check follows the
        // chain upstream.
        if (c.withChain) {
            chain.reset(NewChain(fBiodiesel));
            chain->FuelTypeProduced->SetAsText(c.fuelGuid);
            Link({chain.get(), one.get()});
            Link({one.get(), stage.get(), two.get()});
        }
        for (TElemConversion *plant : std::initializer_list<TElemConversion *>{one.get(), two.get(), etbe.get()})
            SetCommonInputs(plant);
        // 27 is the SetCommonInputs total: 20 × 1.5 − 3.
        EXPECT_NEAR(double(one->ModuleTotal()), c.computes ? 27.0 : 0.0, 1e-9);
        EXPECT_NEAR(double(two->ModuleTotal()), c.computes ? 27.0 : 0.0, 1e-9);
        // The BioETBE plant takes capture in thousandths: 30 − 3/1000.
        EXPECT_NEAR(double(etbe->ModuleTotal()), 30 - 0.003, 1e-9) << "the BioETBE plant has no such check";
    }
}

// Losses × EF is per MJ; the current methodology converts it per tonne by a heating value of 50
// MJ/kg and × 1000, while old rules keep the raw product.
TEST_F(ConversionPlant, MethaneLossesScaleWithTheMethodology)
{
    const struct
    {
        const char *name;
        int fuel;
        bool oldMethodology;
        double plant1, plant3;
    } cases[] = {
        // 0.002 × 25, then × 50 MJ/kg (chain for plant 1, product for plant 3) × 1000.
        {"liquid biomethane", fBiomethaneLiquid, false, 2500, 2500},
        {"liquid biomethane, old rules", fBiomethaneLiquid, true, 0.05, 0.05},
        {"other fuels lose none in plant 1", fLiquidH2, false, 0, 2500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Switching the version switches the methodology for everything made after.
        month->version = c.oldMethodology ? old : current;
        std::unique_ptr<TElemFuelChain1> chain(NewChain(c.fuel));
        std::unique_ptr<TElemConversion1> one(NewPlant<TElemConversion1>());
        std::unique_ptr<TElemConversion3> three(NewPlant<TElemConversion3>());
        Link({chain.get(), one.get()});
        // Plant 3 takes its heating value from its own product; plant 1 from the chain's fuel.
        three->ConvProduct->SetAsText(Guid("ConvProduct", pBiomethane));
        for (TElemConversion *plant : std::initializer_list<TElemConversion *>{one.get(), three.get()}) {
            plant->FindProperty(QStringLiteral("Losses"))->SetAsFloat(0.002);
            plant->FindProperty(QStringLiteral("LossesEF"))->SetAsFloat(25);
        }
        // 0.002 × 25 = 0.05; × 50 × 1000 = 2500 for liquid biomethane. Plant 1 counts losses only
        // for that fuel, so liquid hydrogen gives 0 there while plant 3 still gives 2500.
        EXPECT_NEAR(double(one->MethaneLosses()), c.plant1, 1e-9);
        EXPECT_NEAR(double(three->MethaneLosses()), c.plant3, 1e-9);
        // The report field shows the loss to three significant figures, the same formatting as the
        // test's expected text.
        EXPECT_EQ(three->FieldText(QStringLiteral("EmissionsLosses"), false),
                  FormatSignificant(3, QStringLiteral("0"), c.plant3));
    }
}

// --- totals ----------------------------------------------------------------------

TEST_F(ConversionPlant, EachPlantFormsItsTotalFromTheSharedTerms)
{
    // Shared terms: 10 + 10 + 5 − 5 = 20, factor 1, conservative 1.5, capture 3.
    auto *liquid = NewChain(fBiodiesel);
    // Plant 2 is linked behind plant 1 via a feedstock transport, and plant 3 sits in a gas chain
    // behind a crop, so each reaches a chain with a coded fuel and no zero-total guard applies.
    auto *stage = NewStage(TKind::FeedstockTrans);
    auto *one = NewPlant<TElemConversion1>();
    auto *two = NewPlant<TElemConversion2>();
    Link({liquid, one});
    Link({one, stage, two});
    auto *gas = NewChain<TElemFuelChain2>(fBiomethaneGas, fsRapeseed);
    auto *crop = NewStage(TKind::CropProduction1);
    auto *three = NewPlant<TElemConversion3>();
    Link({gas, crop, three});
    auto *etbe = NewPlant<TElemConversionETBE>();
    for (TElemConversion *plant : std::initializer_list<TElemConversion *>{one, two, three, etbe})
        SetCommonInputs(plant);

    // Plant 1: 20 × 1.5 − 3 = 27.
    EXPECT_NEAR(double(one->ModuleTotal()), 20 * 1.5 - 3, 1e-9);
    two->CreditAWM->SetAsFloat(-4);
    // Plant 2 adds its CreditAWM to the shared terms before the conservative factor: (20 − 4) ×
    // 1.5 − 3 = 21.
    EXPECT_NEAR(double(two->ModuleTotal()), (20 - 4) * 1.5 - 3, 1e-9);
    EXPECT_NEAR(double(three->ModuleTotal()), 20 * 1.5 - 3, 1e-9);
    etbe->ETBECredit->SetAsFloat(-6);
    etbe->ETBEDebit->SetAsFloat(2);
    // ETBE credit −6 and debit 2 join the shared terms: 20 − 6 + 2 = 16, × 1.5 = 24, less 3/1000.
    EXPECT_NEAR(double(etbe->ModuleTotal()), (20 - 4) * 1.5 - 0.003, 1e-9) << "capture counts in thousandths";

    // Below methodology 2 the gaseous plant works per kg of gas: × 50 MJ/kg
    // × 1000, and its user data make the conservative factor 1.
    month->version = old;
    // Under the old methodology the same inputs count as user data, so the factor is 1 and the sum
    // converts per kg: 20 × 50 × 1000 − 3 = 999997.
    EXPECT_NEAR(double(three->ModuleTotal()), 20 * 50.0 * 1000 - 3, 1e-6);
}

// Worked value: 0.01 × 0.1 / 0.5 × 12 × 1000 = 24. The credit needs wet manure, a biomethane fuel,
// a year from 2023 on and a non-zero yield; a zero yield gives 0 rather than a division by zero.
TEST_F(ConversionPlant, ManureCreditOnlyForWetManureBiomethaneFromPeriodSix)
{
    const struct
    {
        const char *name;
        const char *year;
        int feedstock;
        int fuel;
        double yield;
        double credit;
    } cases[] = {
        // 0.01 × 0.1 / 0.5 × 12 × 1000
        {"wet manure, 2023", "2023", fsWetManure, fBiomethaneGas, 0.5, 24},
        {"liquid biomethane", "2023", fsWetManure, fBiomethaneLiquid, 0.5, 24},
        {"period 5", "2020", fsWetManure, fBiomethaneGas, 0.5, 0},
        {"other feedstock", "2023", fsRapeseed, fBiomethaneGas, 0.5, 0},
        {"other fuel", "2023", fsWetManure, fCompressedH2, 0.5, 0},
        {"no yield", "2023", fsWetManure, fBiomethaneGas, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The year's caption picks the period; each case sets it before building its chain.
        year->CaptionProp()->SetAsText(QLatin1String(c.year));
        std::unique_ptr<TElemFuelChain2> chain(NewChain<TElemFuelChain2>(c.fuel, c.feedstock));
        std::unique_ptr<ConvTestStage> crop(NewStage(TKind::CropProduction1));
        std::unique_ptr<TElemConversion3> first(NewPlant<TElemConversion3>());
        std::unique_ptr<TElemConversion3> second(NewPlant<TElemConversion3>());
        // Two gaseous plants in a row: only the first one downstream of the crop counts the
        // manure.
        Link({chain.get(), crop.get(), first.get(), second.get()});
        for (TElemConversion3 *plant : {first.get(), second.get()}) {
            plant->PlantYield->SetAsFloat(c.yield);
            plant->ManureCreditProp->SetAsFloat(0.01);
        }
        EXPECT_NEAR(double(first->ManureCredit()), c.credit, 1e-9);
        EXPECT_EQ(second->ManureCredit(), 0.0L) << "the manure counts at the first gaseous plant only";
        // Nothing else is entered on the plant, so its total is the credit alone, counted
        // negative.
        EXPECT_NEAR(double(first->ModuleTotal()), -c.credit, 1e-9);
    }
}

TEST_F(ConversionPlant, ManureCreditDefaultComesFromTheDatabaseUnlessDataAreActual)
{
    // With a wet-manure gas chain the defaults give credit 0.01 and yield 0.5, which give the 24
    // traced in the test above.
    auto *chain = NewChain<TElemFuelChain2>(fBiomethaneGas, fsWetManure);
    auto *crop = NewStage(TKind::CropProduction1);
    auto *plant = NewPlant<TElemConversion3>();
    auto *loose = NewPlant<TElemConversion3>();
    Link({chain, crop, plant});
    month->ApplyDefaults(false);
    EXPECT_DOUBLE_EQ(plant->ManureCreditProp->AsFloat(), 0.01);
    EXPECT_DOUBLE_EQ(plant->PlantYield->AsFloat(), 0.5);
    EXPECT_NEAR(double(plant->ManureCredit()), 24, 1e-9);
    // A plant with no chain gets no default credit.
    EXPECT_EQ(loose->ManureCreditProp->AsFloat(), 0.0) << "no chain, no credit";

    // Once all data are declared actual, the default credit stops applying and reads 0 until the
    // user enters one.
    plant->AllReportedDataActual->SetAsBoolean(true);
    EXPECT_EQ(plant->ManureCreditProp->AsFloat(), 0.0);
    plant->ManureCreditProp->SetAsFloat(0.02);
    EXPECT_DOUBLE_EQ(plant->ManureCreditProp->AsFloat(), 0.02) << "an entered credit stays";
}

// ConversionFactor reads energy per mass from the chain's fuel (50), the plant-yield energy from
// the plant's product (36 for ETBE), and returns the given per-litre value (7) unchanged; a plant
// with no chain gets 1.
TEST_F(ConversionPlant, GaseousPlantConvertsItsYieldByChainAndProduct)
{
    auto *chain = NewChain<TElemFuelChain2>(fBiomethaneGas);
    auto *crop = NewStage(TKind::CropProduction1);
    auto *plant = NewPlant<TElemConversion3>();
    auto *loose = NewPlant<TElemConversion3>();
    Link({chain, crop, plant});
    plant->ConvProduct->SetAsText(Guid("ConvProduct", pETBE));
    EXPECT_DOUBLE_EQ(plant->ConversionFactor(TFactorKind::EnergyPerMass, 7), 50.0);
    EXPECT_DOUBLE_EQ(plant->ConversionFactor(TFactorKind::PlantYieldEnergyPerMass, 7), 36.0);
    EXPECT_DOUBLE_EQ(plant->ConversionFactor(TFactorKind::EnergyPerLitre, 7), 7.0);
    EXPECT_DOUBLE_EQ(loose->ConversionFactor(TFactorKind::EnergyPerMass, 7), 1.0)
        << "without a chain the heating value is 1";
    // The product field shows the chain's fuel name here, even though the product property was set
    // to ETBE.
    EXPECT_EQ(plant->FieldText(QStringLiteral("ConvProduct"), false), QStringLiteral("Biomethane"));
}

TEST_F(ConversionPlant, EthanolInputCarriesUpstreamEmissionsIntoTheETBE)
{
    // The upstream transport totals 100 per unit of its own output.
    auto *upstream = NewStage(TKind::LiquidFuelTrans, 100);
    auto *etbe = NewPlant<TElemConversionETBE>();
    Link({upstream, etbe});
    etbe->EthanolInput->SetAsFloat(0.4);
    // The ETBE plant's yield is fixed at 1, so the upstream contribution scales only by the
    // ethanol input: 100 × 0.4 = 40.
    EXPECT_EQ(etbe->Yield(), 1.0L);
    EXPECT_NEAR(double(etbe->InputShare()), 0.4, 1e-12);
    EXPECT_NEAR(double(upstream->Contribution()), 40, 1e-9);
    EXPECT_EQ(etbe->FieldText(QStringLiteral("EthanolAllocationFactor"), false), QStringLiteral("0.4"));

    auto *one = NewPlant<TElemConversion1>();
    // Both plants get all-actual data (factor 1) and capture 500, with no other inputs.
    for (TElemConversion *plant : std::initializer_list<TElemConversion *>{one, etbe}) {
        plant->AllReportedDataActual->SetAsBoolean(true);
        plant->CarbonCapture->SetAsFloat(500);
    }
    // BioETBE counts capture in thousandths, 500/1000; plant 1 subtracts it as given.
    EXPECT_NEAR(double(etbe->ModuleTotal()), -0.5, 1e-12);
    EXPECT_NEAR(double(one->ModuleTotal()), -500, 1e-12);
}

// --- hints -------------------------------------------------------------------

TEST_F(ConversionPlant, HintsNameWhatEachPlantIsAbout)
{
    // Liquid hydrogen triggers the onsite-electricity note checked at the end.
    auto *chain = NewChain(fLiquidH2);
    auto *one = NewPlant<TElemConversion1>();
    Link({chain, one});
    month->ApplyDefaults(false);
    one->CaptionProp()->SetAsText(QStringLiteral("Crusher"));
    one->DescriptionProp()->SetAsText(QStringLiteral("north site"));
    one->PlantYield->SetAsFloat(0.5);
    // Built from the property's own text and unit, so the expected header follows whatever number
    // format and unit name the plant uses.
    const QString yieldLine = QStringLiteral("Plant yield: <b>") + one->PlantYield->AsText() + QLatin1Char(' ') +
                              one->PlantYield->Unit()->BaseUnitName() + QStringLiteral("</b><br>");
    // The header lists title, caption, country, product, yield and the description in italics, in
    // that order.
    EXPECT_EQ(one->HintHeader(), QStringLiteral("<b>Renewable fuel plant or oil seed crush/mill</b><br>Crusher<br><br>"
                                                "Conversion country of origin: <b>France</b><br>"
                                                "Product produced by this module: <b>Biodiesel</b><br>") +
                                     yieldLine + QStringLiteral("<i>north site</i><br>"));

    auto *three = NewPlant<TElemConversion3>();
    // The gaseous plant shows its yield but no product line; the BioETBE plant shows product and
    // bioethanol used but no yield.
    EXPECT_FALSE(three->HintHeader().contains(QStringLiteral("Product produced")));
    EXPECT_TRUE(three->HintHeader().contains(QStringLiteral("Plant yield: <b>")));
    auto *etbe = NewPlant<TElemConversionETBE>();
    EXPECT_TRUE(etbe->HintHeader().contains(QStringLiteral("Product produced by this module: <b>")));
    EXPECT_TRUE(etbe->HintHeader().contains(QStringLiteral("Bioethanol used: <b>")));
    EXPECT_FALSE(etbe->HintHeader().contains(QStringLiteral("Plant yield")));

    // The results hint holds module total, contribution and cumulative total; the contribution
    // label has two spaces before the value.
    EXPECT_TRUE(one->ResultsHint().startsWith(QStringLiteral("Total for this module: <b>")));
    EXPECT_TRUE(one->ResultsHint().contains(QStringLiteral("Contribution of this module to fuel chain:  <b>")));
    EXPECT_TRUE(one->ResultsHint().contains(QStringLiteral("Total emissions up to this module: <b>")));

    // Liquid hydrogen: the electricity is taken as renewable and onsite.
    const QString onsite = QStringLiteral("Assume renewable electricity used for liquefaction as occuring onsite");
    EXPECT_TRUE(one->ElectricityEF->Hint().endsWith(QStringLiteral("<br>") + onsite));
    // Changing the chain's fuel drops the note at once, without applying defaults again.
    chain->FuelTypeProduced->SetAsText(Guid("FuelTypeProduced", fBiodiesel));
    EXPECT_FALSE(one->ElectricityEF->Hint().contains(onsite));
}

} // namespace
