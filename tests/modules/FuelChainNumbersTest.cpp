// Carbon intensity, GHG saving, period and maximum carbon intensity of fuel
// chains in a small project over the hand-made defaults.

#include "FuelChainTestSupport.h"

namespace {

using Numbers = FuelChainTest;

// Each test builds a fuel chain through the fixture's helpers: Liquid, Gas or NewChain, with Pick
// for list fields and AddModule for contributions. It then checks one number the chain derives:
// carbon intensity, GHG saving, period index, maximum carbon intensity, or density and heating
// value. The shared `open` settings and PlaceMonth fix the scheme, the company and the month a
// chain reads its defaults from, so tests set them before creating or querying a chain. Chains
// made inside a loop are deleted at the end of each pass, so every case starts from a fresh chain.
TEST_F(Numbers, CarbonIntensityFromModuleTotalsAndHeatingValues)
{
    // Each row picks the chain kind, the fuel text, the total spread over the modules, an entered
    // heating value and the intensity expected from them.
    struct Case
    {
        const char *name;
        bool gas;
        const char *fuel;
        TExtended total;
        double otherFuelLHV; // MJ/t, for an other fuel
        double expected;     // g CO2e/MJ
    };
    // Expected intensity is total over heating value in MJ/kg, then times 0.4 for a
    // powertrain-factor fuel. Biodiesel is 3000 / 37 ≈ 81.08. Other liquid is 2000 / (40000 /
    // 1000) = 50. Hydrogen is 1200 / 120 = 10, and 10 × 0.4 = 4 where the factor applies.
    const Case cases[] = {
        {"liquid biodiesel", false, "Biodiesel", 3000, 0, 3000.0 / 37},
        {"gaseous biomethane", true, "Biomethane", 2500, 0, 50},
        {"liquid other fuel uses the entered heating value", false, "Other liquid", 2000, 40000, 50},
        {"liquid hydrogen text on a liquid chain carries the factor", false, "Hydrogen - RFNBO", 1200, 0, 4},
        {"liquid hydrogen on a gaseous chain carries the factor", true, "Liquid Hydrogen - RFNBO", 1200, 0, 4},
        {"compressed hydrogen carries no factor", true, "Compressed hydrogen - RFNBO", 1200, 0, 10},
    };
    for (const Case &c : cases) {
        // The two helpers return different chain types, so the gaseous one is cast to the common
        // base for the ternary.
        TElemFuelChain *chain = c.gas ? static_cast<TElemFuelChain *>(Gas(c.fuel)) : Liquid(c.fuel);
        // Every row sets the entered heating value, but listed fuels give 0 and their expected
        // values follow the defaults' heating value instead.
        chain->OtherFuelLHV->SetAsFloat(c.otherFuelLHV);
        // Two modules: the chain adds their contributions.
        TestModule *first = AddModule(chain, c.total / 4);
        // The second module is attached to the first with its own kind. The chain must still sum
        // both: 3000 / 4 + 3000 × 3 / 4 = 3000 for biodiesel.
        AddModule(first, c.total * 3 / 4, TKind::FeedstockTrans);
        EXPECT_NEAR(double(chain->CarbonIntensity()), c.expected, 1e-9) << c.name;
        EXPECT_TRUE(chain->IsComputable()) << c.name;
        delete chain;
    }
}

TEST_F(Numbers, ChainWithoutModulesAnswersItsDefaultCarbonIntensity)
{
    struct Case
    {
        const char *name;
        bool gas;
        const char *fuel;
        double expected;
    };
    // With no modules, the chain's stand-alone total is read directly as g/MJ. The liquid hydrogen
    // text is scaled by 0.4 only on a liquid chain: 33.3 × 0.4 = 13.32.
    const Case cases[] = {
        {"liquid", false, "Biodiesel", 33.3},
        // No heating value is needed without modules.
        {"liquid without heating value", false, "Mystery oil", 33.3},
        {"liquid hydrogen text on a liquid chain", false, "Hydrogen - RFNBO", 33.3 * 0.4},
        {"the liquid chain's text on a gaseous chain", true, "Hydrogen - RFNBO", 33.3},
        {"gaseous", true, "Biomethane", 33.3},
    };
    for (const Case &c : cases) {
        TElemFuelChain *chain = c.gas ? static_cast<TElemFuelChain *>(Gas(c.fuel)) : Liquid(c.fuel);
        // The same 33.3 is used in every row, so any difference in the result comes from the fuel
        // text and the chain kind alone.
        chain->TotalContributionMJWhenAlone->SetAsFloat(33.3);
        EXPECT_TRUE(chain->HasNoModules());
        EXPECT_NEAR(double(chain->CarbonIntensity()), c.expected, 1e-9) << c.name;
        EXPECT_TRUE(chain->IsComputable()) << c.name;
        delete chain;
    }
}

TEST_F(Numbers, SavingAgainstTheComparatorOfEachCompanyType)
{
    struct Case
    {
        TCompanyType company;
        double comparator;
    };
    // Saving is (comparator − intensity) / comparator. For the bioliquids generator that is (91 −
    // 47) / 91 ≈ 0.4835; the other types use 94, giving 0.5.
    const Case cases[] = {
        {ctRenewableSupplier, 94}, {ctFossilSupplier, 94}, {ctBioliquidsGenerator, 91}, {ctIrishSupplier, 94}};
    TElemFuelChain1 *chain = Liquid();
    chain->TotalContributionMJWhenAlone->SetAsFloat(47);
    // One chain serves every row; only open.company changes, so the comparator must be looked up
    // again on each call.
    for (const Case &c : cases) {
        open.company = c.company;
        EXPECT_NEAR(double(chain->FossilComparator()), c.comparator, 1e-12) << c.company;
        EXPECT_NEAR(double(chain->GHGSaving()), (c.comparator - 47) / c.comparator, 1e-12) << c.company;
    }
}

// The powertrain factor is already in the carbon intensity of a hydrogen
// chain; the saving must not reduce it a second time.
TEST_F(Numbers, HydrogenSavingUsesTheCarbonIntensityAsReported)
{
    TElemFuelChain1 *chain = Liquid("Hydrogen - RFNBO");
    AddModule(chain, 3000); // 3000 / 120 = 25, with the factor 10
    // ASSERT stops the test here, since the saving checks below assume an intensity of exactly 10.
    ASSERT_NEAR(double(chain->CarbonIntensity()), 10, 1e-12);
    EXPECT_NEAR(double(chain->GHGSaving()), (94.0 - 10) / 94, 1e-12);
    // Applying the factor a second time would give (94 − 4) / 94 ≈ 0.957 against the correct ≈
    // 0.894. The 0.05 margin separates the two.
    EXPECT_GT(std::fabs(double(chain->GHGSaving()) - (94.0 - 4) / 94), 0.05);

    // This item's hint shows the intensity with and without the factor.
    const QString hint = chain->ResultsHint();
    // indexOf gives −1 when the text is absent; the two checks below require the plain line to
    // exist and the factored line to follow it.
    const int plain = hint.indexOf(QStringLiteral("Carbon intensity: <b>25"));
    const int withFactor = hint.indexOf(QStringLiteral("Carbon intensity (inc. powertrain efficiency factor): <b>10"));
    EXPECT_GE(plain, 0) << hint.toStdString();
    EXPECT_GT(withFactor, plain) << hint.toStdString();
}

TEST_F(Numbers, PeriodIndexOfTheOwningMonth)
{
    struct Case
    {
        const char *name;
        TSchemeType scheme;
        TCompanyType company;
        const char *year;
        int period;
        int expected;
    };
    // year and period place the fixture's month; the name gives the dates that placement stands
    // for. The same dates give 3 for UK and 4 for Irish, because the schemes read different ends
    // of the month.
    const Case cases[] = {
        {"UK 15 Apr 2015 - 14 May 2015", stUK, ctFossilSupplier, "2015", 0, 2},
        // Crosses 1 January 2018: keeps the period it began in, not period 0.
        {"UK 15 Dec 2017 - 14 Jan 2018", stUK, ctFossilSupplier, "2017", 8, 3},
        {"UK 15 Dec 2010 - 14 Jan 2011", stUK, ctFossilSupplier, "2010", 8, 1},
        {"UK June 2019", stUK, ctFossilSupplier, "2019", 6, 5},
        {"UK June 2022", stUK, ctFossilSupplier, "2022", 6, 6},
        {"UK January 2023", stUK, ctFossilSupplier, "2023", 1, 7},
        {"Irish 15 Dec 2017 - 14 Jan 2018 ends in period 4", stIrish, ctFossilSupplier, "2017", 8, 4},
        {"Irish May 2017", stIrish, ctIrishSupplier, "2017", 5, 3},
    };
    // One chain is created before the loop, so PeriodIndex must follow the month that PlaceMonth
    // sets on each pass rather than a value fixed at creation.
    TElemFuelChain1 *chain = Liquid();
    for (const Case &c : cases) {
        open.scheme = c.scheme;
        open.company = c.company;
        PlaceMonth(QString::fromLatin1(c.year), c.period);
        EXPECT_EQ(chain->PeriodIndex(), c.expected) << c.name;
    }
    // Outside a month (a clipboard document, a browsed file) there is no period.
    std::unique_ptr<TElemFuelChain1> alone(CreateElement<TElemFuelChain1>(nullptr, dmNone));
    EXPECT_EQ(alone->PeriodIndex(), 0);
}

TEST_F(Numbers, MaximumCarbonIntensityBeforeAndAfter2022)
{
    struct Case
    {
        const char *name;
        TSchemeType scheme;
        TCompanyType company;
        const char *fuel;
        const char *plant;
        const char *year;
        int period;
        double expected;
    };
    // Before period 6 the comparator is this transport value, 83.8 / 0.65 ≈ 128.92. Each
    // expectation is comparator × (1 − required saving): code 2 in period 2 gives 128.92 × 0.65 =
    // 83.8, code 5 in period 5 gives 128.92 × 0.4 ≈ 51.57.
    const double transport = 83.8 / 0.65; // "BiofuelCIMax" / 0.65 before 2022
    // A zero expectation means the required saving is 1.0, so no intensity can meet it. Compressed
    // hydrogen from period 6 takes its own saving of 0.65, then 0.70.
    const Case cases[] = {
        {"period 2, plant code 5 is not offered: no date", stUK, ctFossilSupplier, "Biodiesel", "After October 2015",
         "2015", 0, 0},
        {"period 2, plant code 2", stUK, ctFossilSupplier, "Biodiesel", "Started after 23 January 2008", "2015", 0,
         transport * 0.65},
        // The table maps code 1 in period 5 to no saving at all; the editor does not
        // offer it then, and a code an import brings counts as no date.
        {"period 5, plant code 1 is not offered: no date", stUK, ctFossilSupplier, "Biodiesel",
         "In operation on 23 January 2008", "2019", 6, 0},
        {"Irish period 3, plant code 1 is not offered: no date", stIrish, ctIrishSupplier, "Biodiesel",
         "In operation on 23 January 2008", "2017", 8, 0},
        {"period 5, plant code 5", stUK, ctFossilSupplier, "Biodiesel", "After October 2015", "2019", 6,
         transport * 0.4},
        {"period 6 uses the fossil comparator", stUK, ctFossilSupplier, "Biodiesel", "After October 2015", "2022", 6,
         94 * 0.35},
        {"period 6 for bioliquids still uses the fossil comparator", stUK, ctBioliquidsGenerator, "Biodiesel",
         "After October 2015", "2022", 6, 94 * 0.35},
        {"Irish period 7, code 5", stIrish, ctIrishSupplier, "Biodiesel", "After October 2015", "2023", 1, 94 * 0.4},
        {"Irish period 7, code 6", stIrish, ctIrishSupplier, "Biodiesel", "After 2020", "2023", 1, 94 * 0.35},
        {"no plant date: nothing can meet it", stUK, ctFossilSupplier, "Biodiesel", "No date selected", "2022", 6, 0},
        {"compressed hydrogen, period 6", stUK, ctFossilSupplier, "Compressed hydrogen - RFNBO",
         "Started after 23 January 2008", "2022", 6, 94 * 0.35},
        {"compressed hydrogen, period 7", stUK, ctFossilSupplier, "Compressed hydrogen - RFNBO",
         "Started after 23 January 2008", "2023", 1, 94 * 0.30},
        {"compressed hydrogen, period 5 follows the table", stUK, ctFossilSupplier, "Compressed hydrogen - RFNBO",
         "After October 2015", "2019", 6, transport * 0.4},
    };
    for (const Case &c : cases) {
        open.scheme = c.scheme;
        open.company = c.company;
        PlaceMonth(QString::fromLatin1(c.year), c.period);
        // The chain is created after PlaceMonth, so it is made inside the month just placed.
        TElemFuelChain2 *chain = NewChain<TElemFuelChain2>();
        Pick(chain->FuelTypeProduced, c.fuel);
        Pick(chain->PlantInOp, c.plant);
        EXPECT_NEAR(double(chain->MaximumCarbonIntensity()), c.expected, 1e-9) << c.name;
        delete chain;
    }
}

// A chain that lacks what its numbers need shows no number at all, meets no
// GHG rule and says what is missing.
TEST_F(Numbers, ChainThatCannotBeComputedSaysWhy)
{
    struct Case
    {
        const char *name;
        bool gas;
        const char *fuel; // nullptr: a fuel type the month's defaults do not know
        const char *missing;
        bool intensityKnown; // only the saving lacks its comparator
    };
    // A row with intensityKnown set lacks only a comparator: its intensity may be a number, but
    // its saving must still be 0.
    const Case cases[] = {
        {"fuel type unknown to the defaults", false, nullptr, "not in the background data", false},
        {"liquid fuel without heating value", false, "Mystery oil", "no lower heating value", false},
        {"other fuel whose heating value was not entered", false, "Other liquid", "no lower heating value was entered",
         false},
        {"gaseous fuel without heating value", true, "Biogas without LHV", "no lower heating value", false},
        {"fuel without comparator", false, "Comparatorless oil", "no fossil fuel comparator", true},
    };
    for (const Case &c : cases) {
        // The gas flag selects the second chain kind; both are handled through the common base
        // type afterwards.
        TElemFuelChain *chain =
            c.gas ? static_cast<TElemFuelChain *>(NewChain<TElemFuelChain2>()) : NewChain<TElemFuelChain1>();
        if (c.fuel)
            Pick(chain->FuelTypeProduced, c.fuel);
        else
            chain->FuelTypeProduced->SetAsText(QStringLiteral("5A0C06A4-6B53-4A3D-9E0B-1D2B1A7C0F10"));
        Pick(chain->PlantInOp, "In operation on 23 January 2008");
        // The plant is set as in operation on that date and the flag is set as well, so
        // grandfathering cannot be what blocks readiness below.
        chain->PlantInOperationOn080123->SetAsBoolean(true);
        // A real module total exists, so a wrong code path would have a number to report as g/MJ.
        AddModule(chain, 2500);

        const QString reason = chain->NotComputableReason();
        EXPECT_TRUE(reason.contains(QLatin1String(c.missing))) << c.name << ": " << reason.toStdString();
        // Never the chain total passed off as g/MJ, never a 100 % saving.
        if (!c.intensityKnown) {
            EXPECT_EQ(double(chain->CarbonIntensity()), 0.0) << c.name;
        }
        EXPECT_EQ(double(chain->GHGSaving()), 0.0) << c.name;
        // The second argument requests display text; a chain that cannot be computed shows "---"
        // rather than its total.
        EXPECT_EQ(chain->FieldText(QStringLiteral("TotalContributionMJ"), true), QStringLiteral("---")) << c.name;
        EXPECT_EQ(chain->FieldText(QStringLiteral("NotComputableReason"), true), reason) << c.name;
        EXPECT_TRUE(chain->ResultsHint().contains(reason)) << c.name;

        QString warning;
        // Validate still returns true, yet it fills the warning with exactly the same reason the
        // chain reports.
        EXPECT_TRUE(chain->FuelTypeProduced->Validate(warning)) << c.name;
        EXPECT_EQ(warning, reason) << c.name;

        // Not even the grandfathered plant makes it GHG-ready.
        for (int methodology : {2, 3}) {
            // Both methodology values must mark the results as not computable and carry the same
            // reason text.
            TREDResults results;
            chain->GetREDResults(methodology, results);
            EXPECT_FALSE(results.Computable) << c.name;
            EXPECT_EQ(results.NotComputable, reason) << c.name;
            EXPECT_FALSE(results.GHGReady) << c.name << " methodology " << methodology;
            EXPECT_FALSE(results.REDReady) << c.name;
        }
        delete chain;
    }
}

} // namespace

namespace {

TEST_F(Numbers, DensityAndHeatingValueOfListedAndOtherFuels)
{
    TElemFuelChain1 *listed = Liquid("Biodiesel");
    // For a listed fuel the density comes from the defaults (0.89) whatever default is passed. The
    // energy-per-mass kind returns the passed 7 unchanged.
    EXPECT_NEAR(listed->ConversionFactor(TFactorKind::Density, 7), 0.89, 1e-12);
    EXPECT_EQ(listed->ConversionFactor(TFactorKind::EnergyPerMass, 7), 7);
    EXPECT_NEAR(double(listed->FuelLHVPerKg()), 37, 1e-12);
    EXPECT_FALSE(listed->IsOtherFuel());

    // An other fuel takes what the user entered (kg/m3 and MJ/t).
    TElemFuelChain1 *other = Liquid("Other liquid");
    // The entered values are kg/m3 and MJ/t. The chain divides both by 1000: 850 becomes 0.85 and
    // 42000 becomes 42 MJ/kg.
    other->OtherFuelDensity->SetAsFloat(850);
    other->OtherFuelLHV->SetAsFloat(42000);
    EXPECT_TRUE(other->IsOtherFuel());
    // The display text of OtherFuel is "1" once the fuel type is the other entry.
    EXPECT_EQ(other->FieldText(QStringLiteral("OtherFuel"), true), QStringLiteral("1"));
    EXPECT_NEAR(other->ConversionFactor(TFactorKind::Density, 7), 0.85, 1e-12);
    EXPECT_NEAR(double(other->FuelLHVPerKg()), 42, 1e-12);
}

} // namespace
