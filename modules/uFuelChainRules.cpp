/*
 * Fixed rules of a fuel chain that need no element: the dates of the eight saving periods, the UK
 * and Irish tables of required savings, which plant-in-operation codes each period offers, and
 * tests of fuel-type texts, GUIDs and result codes. A caller usually finds a month's period with
 * PeriodIndexOfDates, turns the chosen plant code into one the period offers with
 * PlantCodeOfPeriod, looks up RequiredSaving, and passes that to MaximumCarbonIntensityOf. The
 * fuel-type tests all go through FuelTypeIs, so each one decides on its own whether case counts.
 */
#include "uFuelChainRules.h"

#include <algorithm>

#include "uCalendar.h"
#include "uElemProject.h"
#include "uHelpers.h"

using namespace Qt::StringLiterals;

namespace {

const char *const PowertrainHintFuelGuid = "6431970E-35A6-4F45-AE42-09192C141CCF";
const char *const CompressedHydrogenChainFuelGuid = "6EE545B0-559B-42C1-A826-E6E9BD67C54B";

// Hydrotreated vegetable oil, whole or the renewable part of a co-processed oil.
bool IsHVO(const QString &fuelTypeText)
{
    return FuelTypeIs(fuelTypeText, FuelTypeTexts::BiodieselHVO, TTextCase::Ignored) ||
           FuelTypeIs(fuelTypeText, FuelTypeTexts::CHVO, TTextCase::Ignored);
}

struct TPeriodDays
{
    int y1, m1, d1, y2, m2, d2;
};

// Periods run back to back with no gaps, each first day being the day after the previous last day.
// Period 0 starts far in the past and period 7 runs far into the future, so any realistic date
// falls in exactly one period.
constexpr std::array<TPeriodDays, PeriodCount> Periods = {{
    {1000, 1, 1, 2010, 12, 4},
    {2010, 12, 5, 2013, 3, 31},
    {2013, 4, 1, 2016, 12, 31},
    {2017, 1, 1, 2017, 12, 31},
    {2018, 1, 1, 2018, 4, 14},
    {2018, 4, 15, 2021, 12, 31},
    {2022, 1, 1, 2022, 12, 31},
    {2023, 1, 1, 2099, 12, 31},
}};

// [scheme row][period][plant code]
using TSavingRow = std::array<double, PlantCodeCount>;
using TSchemeSavings = std::array<TSavingRow, PeriodCount>;

// Rows are periods 0..7 and columns are plant codes 0..6. Column 0 is always 1.0, so a chain with
// no plant date must save everything. A zero elsewhere marks a code the period does not offer.
constexpr TSchemeSavings UkSavings = {{
    {1.0, 0, 0, 0, 0, 0, 0},
    {1.0, 0, 0.35, 0, 0, 0, 0},
    {1.0, 0.35, 0.35, 0, 0, 0, 0},
    {1.0, 0.5, 0.5, 0.5, 0.35, 0.6, 0.6},
    {1.0, 0.5, 0.5, 0.6, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.55, 0.65, 0.65},
    {1.0, 0, 0, 0, 0.55, 0.65, 0.65},
}};

// This table matches the UK one up to period 5. From period 6 it keeps codes 4 and 5 at 0.5 and
// 0.6 instead of rising to 0.55 and 0.65, and only code 6 in period 7 reaches 0.65.
constexpr TSchemeSavings IrishSavings = {{
    {1.0, 0, 0, 0, 0, 0, 0},
    {1.0, 0, 0.35, 0, 0, 0, 0},
    {1.0, 0.35, 0.35, 0, 0, 0, 0},
    {1.0, 0.5, 0.5, 0.5, 0.35, 0.6, 0.6},
    {1.0, 0.5, 0.5, 0.6, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.65},
}};

} // namespace

TPeriodBounds PeriodBounds(int index)
{
    // An index outside 0..7 returns default-constructed dates, which are invalid.
    if (index < 0 || index >= PeriodCount)
        return {};
    const TPeriodDays &p = Periods[size_t(index)];
    return {QDate(p.y1, p.m1, p.d1), QDate(p.y2, p.m2, p.d2)};
}

// Example: the month 2018-04-01..2018-04-30. Under UK rules its first day lies in period 4
// (2018-01-01..2018-04-14), so the result is 4. Under Irish rules its last day is after
// 2018-04-14, so the loop moves on to period 5.
int PeriodIndexOfDates(QDate start, QDate end, TSchemeType schemeType)
{
    // An invalid date gives period 0, just as an unmatched date does.
    if (!start.isValid() || !end.isValid())
        return 0;
    for (int i = 0; i < PeriodCount; ++i) {
        const TPeriodBounds b = PeriodBounds(i);
        // The Irish test only checks the last day of each period. Because the periods are
        // ascending, the first match is the earliest period that ends on or after the month's end.
        if (schemeType == stIrish) {
            if (end <= b.Last)
                return i;
        } else if (schemeType == stUK) {
            if (start >= b.First && start <= b.Last)
                return i;
        } else {
            // A scheme that is neither UK nor Irish stops at the first iteration.
            return 0;
        }
    }
    return 0;
}

double RequiredSaving(TSchemeType schemeType, int periodIndex, int plantCode)
{
    // The plant code is reset first, while periodIndex is still the caller's value. A bad period
    // therefore also forces code 0, which makes the result 1.0.
    if (periodIndex < 0 || periodIndex >= PeriodCount || plantCode < 0 || plantCode >= PlantCodeCount)
        plantCode = 0;
    if (periodIndex < 0 || periodIndex >= PeriodCount)
        periodIndex = 0;
    // Any scheme other than stUK reads the Irish table. Example: UK, period 3, code 2 gives 0.5.
    const TSchemeSavings &table = schemeType == stUK ? UkSavings : IrishSavings;
    return table[size_t(periodIndex)][size_t(plantCode)];
}

int PlantCodeOfPeriod(TSchemeType schemeType, int periodIndex, int plantCode)
{
    // [period] -> the codes offered, UK and Irish
    static constexpr std::array<std::array<std::initializer_list<int>, 2>, PeriodCount> offered = {{
        {{{0}, {0}}},
        {{{0, 1, 2}, {0, 1, 2}}},
        {{{0, 1, 2}, {0, 1, 2}}},
        {{{0, 1, 2, 3}, {0, 4, 5}}},
        {{{0, 1, 2, 3}, {0, 4, 5}}},
        {{{0, 4, 5}, {0, 4, 5}}},
        {{{0, 4, 5}, {0, 4, 5}}},
        {{{0, 4, 5}, {0, 4, 5, 6}}},
    }};
    if (periodIndex < 0 || periodIndex >= PeriodCount)
        return 0;
    // Any non-UK scheme uses the second list. Example: a UK-only code 3 in Irish period 3 is not
    // among {0, 4, 5}, so the result is 0.
    for (int code : offered[size_t(periodIndex)][schemeType == stUK ? 0 : 1])
        if (code == plantCode)
            return plantCode;
    return 0;
}

double HydrogenRequiredSaving(const QString &fuelTypeText, int periodIndex)
{
    // Periods before 6 have no hydrogen rule. Period 6 requires 0.65 and every later index
    // requires 0.70.
    if (periodIndex < 6)
        return -1;
    if (!IsRFNBOHydrogen(fuelTypeText))
        return -1;
    return periodIndex == 6 ? 0.65 : 0.70;
}

TChainFloat MaximumCarbonIntensityOf(TChainFloat comparator, double requiredSaving)
{
    // The arithmetic is done in extended precision. Example: comparator 94 with saving 0.6 gives
    // 94 × 0.4 = 37.6.
    return comparator * (1.0L - TChainFloat(requiredSaving));
}

bool FuelTypeIs(const QString &fuelTypeText, const char *name, TTextCase textCase)
{
    // With Counts the text must equal the name exactly. Otherwise SameTextIgnoringCase decides.
    return textCase == TTextCase::Counts ? fuelTypeText == QLatin1String(name)
                                         : SameTextIgnoringCase(fuelTypeText, name);
}

bool IsRFNBOHydrogen(const QString &fuelTypeText)
{
    return IsCompressedHydrogen(fuelTypeText) || IsLiquidHydrogen(fuelTypeText);
}

bool IsLiquidHydrogen(const QString &fuelTypeText)
{
    return FuelTypeIs(fuelTypeText, FuelTypeTexts::LiquidHydrogenRFNBO, TTextCase::Ignored);
}

bool IsCompressedHydrogen(const QString &fuelTypeText)
{
    return FuelTypeIs(fuelTypeText, FuelTypeTexts::CompressedHydrogenRFNBO, TTextCase::Ignored);
}

bool IsHydrogenGas(const QString &fuelTypeText)
{
    return FuelTypeIs(fuelTypeText, FuelTypeTexts::Biohydrogen, TTextCase::Ignored) ||
           IsCompressedHydrogen(fuelTypeText);
}

bool IsBiomethane(const QString &fuelTypeText)
{
    return FuelTypeIs(fuelTypeText, FuelTypeTexts::BiomethaneLiquid, TTextCase::Ignored) ||
           FuelTypeIs(fuelTypeText, FuelTypeTexts::BiomethaneGaseous, TTextCase::Ignored);
}

bool NamesRFNBO(const QString &fuelTypeText)
{
    // This is a case-sensitive substring test, so "Hydrogen - rfnbo" does not count.
    return fuelTypeText.contains(QLatin1String("RFNBO"));
}

bool FuelTypeHasEndUse(const QString &fuelTypeText)
{
    return IsHVO(fuelTypeText) || FuelTypeIs(fuelTypeText, FuelTypeTexts::BioGasoil, TTextCase::Ignored);
}

bool IsLiquidChainPowertrainFuel(const QString &fuelTypeText)
{
    return FuelTypeIs(fuelTypeText, FuelTypeTexts::HydrogenRFNBO, TTextCase::Counts);
}

bool IsGasChainPowertrainFuel(const QString &fuelTypeText)
{
    return FuelTypeIs(fuelTypeText, FuelTypeTexts::LiquidHydrogenRFNBO, TTextCase::Counts);
}

bool LiquidChainAllowsGasPlant(const QString &fuelTypeText)
{
    // An empty text, meaning no fuel type has been chosen yet, allows the gas plant.
    return fuelTypeText.isEmpty() || IsLiquidHydrogen(fuelTypeText);
}

bool GasChainAllowsGasPlant(const QString &fuelTypeText)
{
    return fuelTypeText.isEmpty() || IsCompressedHydrogen(fuelTypeText) ||
           FuelTypeIs(fuelTypeText, FuelTypeTexts::H2Intermediary, TTextCase::Ignored) ||
           FuelTypeIs(fuelTypeText, FuelTypeTexts::H2RoadGas, TTextCase::Ignored);
}

bool IsPowertrainHintFuel(const QString &fuelTypeGuid)
{
    return SameTextIgnoringCase(fuelTypeGuid, PowertrainHintFuelGuid);
}

bool IsCompressedHydrogenChainFuel(const QString &fuelTypeGuid)
{
    return SameTextIgnoringCase(fuelTypeGuid, CompressedHydrogenChainFuelGuid);
}

bool ManureCreditChain(int periodIndex, const QString &feedstockText, const QString &fuelTypeText)
{
    // Only the feedstock text is compared with case counting. The biomethane test ignores case.
    return periodIndex >= 6 && feedstockText == QLatin1String(WetManureText) && IsBiomethane(fuelTypeText);
}

bool PlantInOpAllowed(TSchemeType scheme, int periodIndex, int code)
{
    // The code must both be at most 7 and survive PlantCodeOfPeriod unchanged. Code 0 passes in
    // every period because every list holds it.
    return code <= 7 && PlantCodeOfPeriod(scheme, periodIndex, code) == code;
}

QString PlantInOpRenamed(TSchemeType scheme, int periodIndex, const QString &itemText)
{
    // The empty string returned for every other case tells the caller to keep the item's own text.
    if (scheme == stIrish && periodIndex == 7 && SameTextIgnoringCase(itemText, "After 05/10/2015"))
        return QStringLiteral("Between 6/10/2015 and 31/12/2020");
    return {};
}

bool EndUseAllowed(const QString &fuelTypeText, int code)
{
    // Code 2 is allowed for both HVO and bio-gasoil, code 0 only for HVO, and code 1 only for
    // bio-gasoil. Any other code or fuel is refused.
    if ((code == 0 || code == 2) && IsHVO(fuelTypeText))
        return true;
    return (code == 1 || code == 2) && FuelTypeIs(fuelTypeText, FuelTypeTexts::BioGasoil, TTextCase::Ignored);
}

bool FeedstockAllowed(const QString &fuelTypeText, const QString &feedstockCode)
{
    // Fuels whose text does not name RFNBO accept every feedstock. The "ELEC" comparison ignores
    // case.
    return !NamesRFNBO(fuelTypeText) || SameTextIgnoringCase(feedstockCode, "ELEC");
}

bool IsNotApplicableCode(const QString &code)
{
    return SameTextIgnoringCase(code, "W/NAR") || SameTextIgnoringCase(code, "None") ||
           SameTextIgnoringCase(code, "n/a");
}

bool IsUnknownCode(const QString &code)
{
    return SameTextIgnoringCase(code, "-"_L1) || SameTextIgnoringCase(code, "Unknown"_L1) ||
           SameTextIgnoringCase(code, "U/K"_L1);
}

bool NUTS2RegionMatchesCountry(const QString &countryCode, const QString &regionCode)
{
    // Both codes are trimmed before comparing. With an empty country every region is refused, even
    // "U/K".
    const QString c = TrimBlanks(countryCode);
    const QString r = TrimBlanks(regionCode);
    if (c.isEmpty())
        return false;
    // The prefix test ignores case, so country "UK" matches region "ukc1". The "U/K" fallback,
    // however, must match exactly.
    return r.left(c.size()).compare(c, Qt::CaseInsensitive) == 0 || r == QLatin1String("U/K");
}

bool IsUnknownRegionCode(const QString &regionCode)
{
    const QString r = TrimBlanks(regionCode);
    return r.isEmpty() || SameTextIgnoringCase(r, "U/K");
}

bool FuelTypeAllowedFor(int fuelTypeBits, TKind chainKind, TCompanyType companyType)
{
    if (fuelTypeBits < 0)
        return false;
    // A negative value is not a fuel type at all and was already refused.
    const bool liquid = (fuelTypeBits & ftLiquid) != 0;
    // A bioliquids generator is checked before the ftOther test. For it, bits 3 on FuelChain1 are
    // allowed, while any other company type refuses every fuel with ftOther set.
    if (companyType == ctBioliquidsGenerator)
        return chainKind == TKind::FuelChain1 && liquid;
    if ((fuelTypeBits & ftOther) != 0)
        return false;
    return (chainKind == TKind::FuelChain1 && liquid) || (chainKind == TKind::FuelChain2 && !liquid);
}

TSchemeType SchemeInForce(const TVYKElement &element)
{
    return SchemeOf(&element);
}

TCompanyType CompanyInForce(const TVYKElement &element)
{
    return CompanyTypeOf(&element);
}

int ColumnInteger(const QString &text, int def)
{
    bool ok = false;
    // The text is trimmed and read in base 10. For example "  12 " gives 12, but "1.5" or an empty
    // text gives def.
    const int value = TrimBlanks(text).toInt(&ok, 10);
    return ok ? value : def;
}

int PlantThresholdCode(int periodIndex)
{
    static constexpr int codes[PeriodCount] = {0, 1, 1, 2, 2, 4, 4, 4};
    // The index is clamped, so -3 reads period 0 (code 0) and 9 reads period 7 (code 4).
    return codes[std::clamp(periodIndex, 0, PeriodCount - 1)];
}
