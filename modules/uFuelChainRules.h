#pragma once

// The fixed rules of a fuel chain that need no element: the eight periods
// of minimum-saving rules, the table of required savings, the fuel-type
// texts that switch the hydrogen rules and the small code tests of the
// compliance results.

#include "uCalendar.h"
#include "uClassRegistry.h"

#include <QDate>
#include <QString>

#include <array>

class TVYKElement;

// Extended-precision results, as the chain arithmetic gives them.
using TChainFloat = long double;

// --- periods of the minimum-saving rules -----------------------------------

inline constexpr int PeriodCount = 8;

struct TPeriodBounds
{
    QDate First;
    QDate Last;
};

// First and last day (both inclusive) of period i; an invalid pair outside 0..7.
TPeriodBounds PeriodBounds(int index);

// The period of a reporting month from its first and last day. UK months
// take the period that holds their first day, so a month that crosses a
// boundary keeps the rule in force when it began; Irish months take the
// first period whose last day is on or after their last day. Anything else
// (another scheme, dates outside every period) is period 0.
int PeriodIndexOfDates(QDate start, QDate end, TSchemeType schemeType);

// --- required GHG savings ---------------------------------------------------

inline constexpr int PlantCodeCount = 7;

// Fraction of saving required for a scheme (0 UK, anything else Irish), a
// period 0..7 and a plant-in-operation code 0..6. Code 0 (no date chosen)
// requires everything. A period or plant code outside the table counts as
// code 0: without a known plant date nothing can be certified.
double RequiredSaving(TSchemeType schemeType, int periodIndex, int plantCode);

// The plant code a chain of a period counts with: the code itself when the
// editor offers it in that period for the scheme, else 0 (no date chosen).
// A code the period does not know can still arrive through an import.
int PlantCodeOfPeriod(int schemeType, int periodIndex, int plantCode);

// The plant codes the monthly CSV tells apart in a period: the UK file
// answers "Yes" for the code of the plant age threshold in force and "No"
// for any other; the code of a plant that began after the threshold is the
// one a "No" stands for. Both 0 in period 0, which has no threshold.
int PlantThresholdCode(int periodIndex);
int PlantAfterThresholdCode(int periodIndex);

// The saving required from period 6 on for the compressed and liquid
// hydrogen fuels; a negative value when the fuel has no such rule then.
double HydrogenRequiredSaving(const QString &fuelTypeText, int periodIndex);

// comparator × (1 − required saving).
TChainFloat MaximumCarbonIntensityOf(TChainFloat comparator, double requiredSaving);

// --- hydrogen fuel-type texts -----------------------------------------------

// The powertrain efficiency factor of hydrogen fuel cell vehicles.
inline constexpr TChainFloat HydrogenPowertrainFactor = 0.4L;

// The fuel-type text for which a liquid chain's carbon intensity carries the
// powertrain factor (exact text, case counts).
bool IsLiquidChainPowertrainFuel(const QString &fuelTypeText);
// The same for a gaseous chain (exact text, case counts).
bool IsGasChainPowertrainFuel(const QString &fuelTypeText);
// Liquid chain: may a gaseous renewable fuel plant follow (case ignored)?
bool LiquidChainAllowsGasPlant(const QString &fuelTypeText);
// Gaseous chain: the same question.
bool GasChainAllowsGasPlant(const QString &fuelTypeText);

// The fuel-type item whose results hint shows the powertrain factor.
inline constexpr const char *PowertrainHintFuelGuid = "6431970E-35A6-4F45-AE42-09192C141CCF";

// --- codes of the compliance results -----------------------------------------

// Voluntary-scheme codes that stand for no scheme ("W/NAR", "None", "n/a", case ignored).
bool IsNotApplicableCode(const QString &code);
// "-", "Unknown" or "U/K", case ignored: the item stands for an unknown answer.
bool IsUnknownCode(const QString &code);
// A NUTS2 region code offered for a country's NUTS2 code: it starts with the
// country code, or it is "U/K"; nothing is offered without a country code.
bool NUTS2RegionMatchesCountry(const QString &countryCode, const QString &regionCode);
// A region code that says the region is not known: empty or "U/K".
bool IsUnknownRegionCode(const QString &regionCode);

// --- what the chain reads around it --------------------------------------

// The scheme and company type of the element's project (of the open project
// for an element outside one; UK and a renewable fuel supplier without a
// data module).
TSchemeType SchemeInForce(const TVYKElement &element);
TCompanyType CompanyInForce(const TVYKElement &element);
// A defaults column read as a whole number; `def` when it is none.
int ColumnInteger(const QString &text, int def);

// --- fuel-type bits ---------------------------------------------------------

// "FuelTypeType": bit value 1 liquid fuel, bit value 2 other fuel (density and
// heating value entered by the user); negative = not a fuel type at all.
inline constexpr int ftLiquid = 1;
inline constexpr int ftOther = 2;

// Whether a fuel of these bits may head a chain of the kind (liquid or
// gaseous) for the company type.
bool FuelTypeAllowedFor(int fuelTypeBits, TKind chainKind, TCompanyType companyType);
