/*
 * Table-driven tests of the free rule functions that fuel chains and forms share. These cover the
 * period index for given dates and scheme, required saving per scheme, period and plant code, and
 * the hydrogen savings and maximum intensity. They also cover fuel-text classification, compliance
 * and region codes, fuel types allowed per chain kind and company, and the manure credit. No
 * fixture or project is needed: each row passes plain values and compares the returned answer.
 */
#include "uFuelChainRules.h"

#include "KindTestSupport.h"
#include "uCalendar.h"

#include <gtest/gtest.h>

namespace {

// The same row shape serves both period tests: a date range, a scheme and the index expected.
struct PeriodCase
{
    const char *name;
    QDate start;
    QDate end;
    TSchemeType scheme;
    int expected;
};

TEST(FuelChainRules, PeriodIndexAtEveryBoundary)
{
    // UK rows turn on the start date, Irish rows on the end date. Dates past 2099, a scheme with
    // no table (TSchemeType(7)) and null dates all give 0.
    const PeriodCase cases[] = {
        {"UK last month of period 0", QDate(2010, 11, 5), QDate(2010, 12, 4), stUK, 0},
        {"UK first month of period 1", QDate(2010, 12, 5), QDate(2011, 1, 4), stUK, 1},
        {"UK last day of period 1", QDate(2013, 3, 31), QDate(2013, 3, 31), stUK, 1},
        {"UK first day of period 2", QDate(2013, 4, 1), QDate(2013, 4, 30), stUK, 2},
        {"UK period 3", QDate(2017, 1, 1), QDate(2017, 1, 31), stUK, 3},
        {"UK period 4", QDate(2018, 1, 1), QDate(2018, 1, 31), stUK, 4},
        {"UK period 5 starts on 15 April 2018", QDate(2018, 4, 15), QDate(2018, 5, 14), stUK, 5},
        {"UK period 6", QDate(2022, 1, 1), QDate(2022, 1, 31), stUK, 6},
        {"UK period 7", QDate(2023, 1, 1), QDate(2023, 1, 31), stUK, 7},
        {"UK last day of period 7", QDate(2099, 12, 31), QDate(2099, 12, 31), stUK, 7},
        {"UK beyond every period", QDate(2100, 1, 1), QDate(2100, 1, 31), stUK, 0},
        {"Irish uses the last day", QDate(2017, 12, 15), QDate(2018, 1, 14), stIrish, 4},
        {"Irish April 2018 ends in period 5", QDate(2018, 4, 1), QDate(2018, 4, 30), stIrish, 5},
        {"Irish 2022", QDate(2022, 6, 1), QDate(2022, 6, 30), stIrish, 6},
        {"another scheme", QDate(2022, 6, 1), QDate(2022, 6, 30), TSchemeType(7), 0},
        {"no dates", QDate(), QDate(), stUK, 0},
    };
    for (const PeriodCase &c : cases)
        EXPECT_EQ(PeriodIndexOfDates(c.start, c.end, c.scheme), c.expected) << c.name;
}

// A UK month that crosses a boundary keeps the period it started in: it must
// never lose its minimum saving by falling back to period 0.
TEST(FuelChainRules, UkMonthAcrossABoundaryTakesThePeriodOfItsStart)
{
    // Each range crosses a period boundary. The UK answer is the period of the start date, e.g. 15
    // Dec 2017 gives 3, not the 4 of January 2018.
    const PeriodCase cases[] = {
        {"15 Dec 2017 - 14 Jan 2018", QDate(2017, 12, 15), QDate(2018, 1, 14), stUK, 3},
        {"15 Mar 2013 - 14 Apr 2013", QDate(2013, 3, 15), QDate(2013, 4, 14), stUK, 1},
        {"15 Nov 2010 - 14 Dec 2010", QDate(2010, 11, 15), QDate(2010, 12, 14), stUK, 0},
        {"1 Apr 2018 - 30 Apr 2018", QDate(2018, 4, 1), QDate(2018, 4, 30), stUK, 4},
        {"15 Dec 2021 - 14 Jan 2022", QDate(2021, 12, 15), QDate(2022, 1, 14), stUK, 5},
        {"15 Dec 2022 - 14 Jan 2023", QDate(2022, 12, 15), QDate(2023, 1, 14), stUK, 6},
    };
    for (const PeriodCase &c : cases) {
        const int p = PeriodIndexOfDates(c.start, c.end, c.scheme);
        EXPECT_EQ(p, c.expected) << c.name;
        // From period 3 on, plant code 5 must demand a positive saving in the period returned, so
        // a crossing month is never left without one.
        if (c.expected >= 3) {
            EXPECT_GT(RequiredSaving(stUK, p, 5), 0.0) << c.name;
        }
    }
}

struct SavingCase
{
    TSchemeType scheme;
    int period;
    int plant;
    double expected;
};

TEST(FuelChainRules, RequiredSavingsPerSchemePeriodAndPlant)
{
    // Code 0 returns 1.0 in every period, a saving no chain can reach. Period 0 with code 6 asks
    // for 0.0. Codes 7 and −1, and period 8, fall back to the code-0 answer.
    const SavingCase cases[] = {
        // Code 0 (no plant date) always asks for everything.
        // clang-format off
        {stUK, 0, 0, 1.0}, {stIrish, 7, 0, 1.0}, {stUK, 5, 0, 1.0},
        {stUK, 0, 6, 0.0}, {stUK, 1, 2, 0.35}, {stUK, 1, 1, 0.0}, {stIrish, 2, 1, 0.35},
        {stUK, 3, 4, 0.35}, {stUK, 3, 5, 0.6}, {stUK, 4, 3, 0.6}, {stIrish, 4, 4, 0.5},
        {stUK, 5, 3, 0.0}, {stUK, 5, 4, 0.5}, {stIrish, 5, 6, 0.6},
        // The schemes part from period 6 on.
        {stUK, 6, 4, 0.55}, {stIrish, 6, 4, 0.5}, {stUK, 6, 6, 0.65}, {stIrish, 6, 6, 0.6},
        {stUK, 7, 6, 0.65}, {stIrish, 7, 5, 0.6}, {stIrish, 7, 6, 0.65},
        // Codes outside the table are treated as "no date chosen".
        {stUK, 5, 7, 1.0}, {stUK, 5, -1, 1.0}, {stUK, 8, 5, 1.0},
        // clang-format on
    };
    // EXPECT_DOUBLE_EQ allows only a few units of rounding, so the table values must match exactly
    // as written.
    for (const SavingCase &c : cases)
        EXPECT_DOUBLE_EQ(RequiredSaving(c.scheme, c.period, c.plant), c.expected)
            << "scheme " << c.scheme << " period " << c.period << " plant " << c.plant;
}

TEST(FuelChainRules, HydrogenRequiredSavingFromPeriodSixIgnoresCase)
{
    // From period 6 compressed or liquid RFNBO hydrogen takes 0.65, then 0.70 in period 7, and
    // upper or lower case does not matter. Earlier periods and the bare "Hydrogen - RFNBO" text
    // give a negative value, in which case the ordinary table applies.
    EXPECT_DOUBLE_EQ(HydrogenRequiredSaving(QStringLiteral("compressed hydrogen - rfnbo"), 6), 0.65);
    EXPECT_DOUBLE_EQ(HydrogenRequiredSaving(QStringLiteral("Liquid Hydrogen - RFNBO"), 7), 0.70);
    EXPECT_LT(HydrogenRequiredSaving(QStringLiteral("Compressed hydrogen - RFNBO"), 5), 0);
    EXPECT_LT(HydrogenRequiredSaving(QStringLiteral("Hydrogen - RFNBO"), 7), 0);
    // The maximum is comparator × (1 − saving): 94 × (1 − 0.65) = 32.9.
    EXPECT_DOUBLE_EQ(double(MaximumCarbonIntensityOf(94.0L, 0.65)), 94.0 * 0.35);
}

TEST(FuelChainRules, HydrogenTextsKeepTheirOwnComparison)
{
    struct Case
    {
        const char *text;
        bool liquidFactor, gasFactor, liquidGasPlant, gasGasPlant;
    };
    // These four checks are case-sensitive: the lower-case spellings lose the powertrain factor.
    // Empty text still allows a gas plant on both chain kinds, while only the hydrogen gas texts
    // allow one on a gaseous chain.
    const Case cases[] = {
        {"Hydrogen - RFNBO", true, false, false, false},
        {"hydrogen - rfnbo", false, false, false, false},
        {"Liquid Hydrogen - RFNBO", false, true, true, false},
        {"liquid hydrogen - rfnbo", false, false, true, false},
        {"Compressed hydrogen - RFNBO", false, false, false, true},
        {"RFNBO H2 - Intermediary", false, false, false, true},
        {"rfnbo h2 - road (gas)", false, false, false, true},
        {"", false, false, true, true},
        {"Biodiesel", false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(IsLiquidChainPowertrainFuel(t), c.liquidFactor) << c.text;
        EXPECT_EQ(IsGasChainPowertrainFuel(t), c.gasFactor) << c.text;
        EXPECT_EQ(LiquidChainAllowsGasPlant(t), c.liquidGasPlant) << c.text;
        EXPECT_EQ(GasChainAllowsGasPlant(t), c.gasGasPlant) << c.text;
    }
}

TEST(FuelChainRules, CodesOfTheComplianceResults)
{
    // "-" counts as unknown but not as not-applicable. Empty text is neither.
    for (const char *code : {"W/NAR", "none", "N/A"})
        EXPECT_TRUE(IsNotApplicableCode(QString::fromLatin1(code))) << code;
    for (const char *code : {"", "ISCC", "-"})
        EXPECT_FALSE(IsNotApplicableCode(QString::fromLatin1(code))) << code;
    for (const char *code : {"-", "unknown", "u/k"})
        EXPECT_TRUE(IsUnknownCode(QString::fromLatin1(code))) << code;
    EXPECT_FALSE(IsUnknownCode(QString()));

    // Region codes are trimmed and compared to the country without regard to case. "U/K" matches
    // any given country but not an empty one, and an empty region counts as unknown.
    EXPECT_TRUE(NUTS2RegionMatchesCountry(QStringLiteral("ES"), QStringLiteral("es11")));
    EXPECT_TRUE(NUTS2RegionMatchesCountry(QStringLiteral(" ES "), QStringLiteral(" U/K ")));
    EXPECT_FALSE(NUTS2RegionMatchesCountry(QStringLiteral("ES"), QStringLiteral("FR10")));
    EXPECT_FALSE(NUTS2RegionMatchesCountry(QString(), QStringLiteral("U/K")));
    EXPECT_TRUE(IsUnknownRegionCode(QStringLiteral(" u/k")));
    EXPECT_TRUE(IsUnknownRegionCode(QString()));
    EXPECT_FALSE(IsUnknownRegionCode(QStringLiteral("ES11")));
}

TEST(FuelChainRules, FuelTypeAllowedPerChainAndCompany)
{
    struct Case
    {
        int bits;
        TKind kind;
        TCompanyType company;
        bool expected;
    };
    // −1 is never allowed. Renewable suppliers take liquid bits only on the first chain kind and
    // bit 0 only on the second. Liquid plus other is refused for them but allowed for bioliquids
    // generators, who are refused the second chain kind in both rows.
    const Case cases[] = {
        {-1, TKind::FuelChain1, ctRenewableSupplier, false},
        {ftLiquid, TKind::FuelChain1, ctRenewableSupplier, true},
        {ftLiquid, TKind::FuelChain2, ctRenewableSupplier, false},
        {0, TKind::FuelChain2, ctRenewableSupplier, true},
        {0, TKind::FuelChain1, ctRenewableSupplier, false},
        {ftLiquid | ftOther, TKind::FuelChain1, ctRenewableSupplier, false},
        {ftOther, TKind::FuelChain2, ctIrishSupplier, false},
        {ftLiquid | ftOther, TKind::FuelChain1, ctBioliquidsGenerator, true},
        {ftLiquid, TKind::FuelChain2, ctBioliquidsGenerator, false},
        {0, TKind::FuelChain2, ctBioliquidsGenerator, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FuelTypeAllowedFor(c.bits, c.kind, c.company), c.expected)
            << "bits " << c.bits << " kind " << c.kind << " company " << c.company;
}

} // namespace

// The rules the modules and the forms share: each keeps the case rule the
// place that asks it always had, so a unifying edit cannot slip through.
TEST(FuelChainRules, SharedFuelTypeRulesKeepTheirCase)
{
    struct Case
    {
        const char *text;
        bool rfnboHydrogen, hydrogenGas, biomethane, namesRFNBO, endUse;
    };
    // Mixed-case rows pin each function's rule. "COMPRESSED HYDROGEN - rfnbo" counts as RFNBO
    // hydrogen and as hydrogen gas, yet fails NamesRFNBO. Biomethane and end-use texts match in
    // lower case.
    const Case cases[] = {
        {"Liquid Hydrogen - RFNBO", true, false, false, true, false},
        {"COMPRESSED HYDROGEN - rfnbo", true, true, false, false, false},
        {"Hydrogen - RFNBO", false, false, false, true, false},
        {"biohydrogen", false, true, false, false, false},
        {"Biomethane (Liquid)", false, false, true, false, false},
        {"biomethane (gaseous)", false, false, true, false, false},
        {"chvo (renewable portion)", false, false, false, false, true},
        {"Bio-Gasoil", false, false, false, false, true},
        {"", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(IsRFNBOHydrogen(t), c.rfnboHydrogen) << c.text;
        EXPECT_EQ(IsHydrogenGas(t), c.hydrogenGas) << c.text;
        EXPECT_EQ(IsBiomethane(t), c.biomethane) << c.text;
        EXPECT_EQ(NamesRFNBO(t), c.namesRFNBO) << c.text;
        EXPECT_EQ(FuelTypeHasEndUse(t), c.endUse) << c.text;
    }
    // The TTextCase argument alone decides whether the lower-case spelling matches the listed
    // text.
    EXPECT_TRUE(FuelTypeIs(QStringLiteral("Biomethane (liquid)"), FuelTypeTexts::BiomethaneLiquid, TTextCase::Counts));
    EXPECT_FALSE(FuelTypeIs(QStringLiteral("biomethane (liquid)"), FuelTypeTexts::BiomethaneLiquid, TTextCase::Counts));
    EXPECT_TRUE(FuelTypeIs(QStringLiteral("biomethane (liquid)"), FuelTypeTexts::BiomethaneLiquid, TTextCase::Ignored));
}

TEST(FuelChainRules, ManureCreditFromPeriodSixForWetManureBiomethane)
{
    struct Case
    {
        int period;
        const char *feedstock, *fuel;
        bool credit;
    };
    // The credit needs period 6 or later and exactly "Wet manure". The biomethane fuel text
    // matches in any case, but other fuels such as bioethanol get no credit.
    const Case cases[] = {
        {6, "Wet manure", "Biomethane (gaseous)", true},  {7, "Wet manure", "BIOMETHANE (LIQUID)", true},
        {5, "Wet manure", "Biomethane (gaseous)", false}, {6, "wet manure", "Biomethane (gaseous)", false},
        {6, "Wet manure", "Bioethanol", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ManureCreditChain(c.period, QString::fromLatin1(c.feedstock), QString::fromLatin1(c.fuel)), c.credit)
            << c.period << " " << c.feedstock << " " << c.fuel;
}
