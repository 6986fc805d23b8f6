#pragma once

// The fixed rules of a fuel chain that need no element: the eight periods
// of minimum-saving rules, the table of required savings, the fuel-type
// texts that switch rules in the modules, forms and reports, the fuel
// chain's pick lists and the small code tests of the compliance results.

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
int PlantCodeOfPeriod(TSchemeType schemeType, int periodIndex, int plantCode);

// The plant code the UK monthly CSV answers "Yes" for in a period: the code
// of the plant age threshold in force ("No" for any other). 0 in period 0,
// which has no threshold.
int PlantThresholdCode(int periodIndex);

// The saving required from period 6 on for the RFNBO hydrogen fuels; a
// negative value when the fuel has no such rule then.
double HydrogenRequiredSaving(const QString &fuelTypeText, int periodIndex);

// comparator × (1 − required saving).
TChainFloat MaximumCarbonIntensityOf(TChainFloat comparator, double requiredSaving);

// --- fuel-type texts ---------------------------------------------------------

// Item texts of the "FuelTypeProduced" value list that switch rules. Whether
// case counts belongs to each rule; the rules below say it, and the rest of
// the program asks them instead of comparing texts.
namespace FuelTypeTexts {
inline constexpr const char *HydrogenRFNBO = "Hydrogen - RFNBO";
inline constexpr const char *LiquidHydrogenRFNBO = "Liquid Hydrogen - RFNBO";
inline constexpr const char *CompressedHydrogenRFNBO = "Compressed hydrogen - RFNBO";
inline constexpr const char *H2Intermediary = "RFNBO H2 - Intermediary";
inline constexpr const char *H2RoadGas = "RFNBO H2 - Road (Gas)";
inline constexpr const char *Biohydrogen = "Biohydrogen";
inline constexpr const char *BiomethaneLiquid = "Biomethane (liquid)";
inline constexpr const char *BiomethaneGaseous = "Biomethane (gaseous)";
inline constexpr const char *PyrolysisOil = "Pyrolysis oil (biogenic)";
inline constexpr const char *BiodieselHVO = "Biodiesel HVO";
inline constexpr const char *CHVO = "CHVO (renewable portion)";
inline constexpr const char *BioGasoil = "Bio-gasoil";
} // namespace FuelTypeTexts

// The feedstock item whose manure earns the credit of a biomethane plant.
inline constexpr const char *WetManureText = "Wet manure";

enum class TTextCase { Counts, Ignored };

// The one comparison of a fuel-type text with one of the names above.
bool FuelTypeIs(const QString &fuelTypeText, const char *name, TTextCase textCase);

// Liquid or compressed RFNBO hydrogen (case ignored): the fuels with a
// required saving of their own, hydrogen leakage at the filling station and
// electricity of their own at the plant.
bool IsRFNBOHydrogen(const QString &fuelTypeText);
bool IsLiquidHydrogen(const QString &fuelTypeText);     // case ignored
bool IsCompressedHydrogen(const QString &fuelTypeText); // case ignored
// Hydrogen carried as a gas: biohydrogen or compressed RFNBO hydrogen (case ignored).
bool IsHydrogenGas(const QString &fuelTypeText);
// Liquid or gaseous biomethane (case ignored).
bool IsBiomethane(const QString &fuelTypeText);
// A fuel type whose text names RFNBO (case counts): its feedstock is
// electricity and its process is narrowed by the default chains.
bool NamesRFNBO(const QString &fuelTypeText);
// The Irish fuel types reported with an end use (case ignored).
bool FuelTypeHasEndUse(const QString &fuelTypeText);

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

// The fuel-type item whose results show the powertrain factor (GUID, case
// ignored).
bool IsPowertrainHintFuel(const QString &fuelTypeGuid);
// The fuel-type item whose second gaseous transport compresses the hydrogen
// (GUID, case ignored).
bool IsCompressedHydrogenChainFuel(const QString &fuelTypeGuid);

// A chain of the period, feedstock and fuel type whose biomethane plant
// earns the manure credit: from period 6, wet manure (case counts), biomethane.
bool ManureCreditChain(int periodIndex, const QString &feedstockText, const QString &fuelTypeText);

// --- pick lists of the fuel chain --------------------------------------------

// A plant-in-operation code offered in the regulatory period (0..7) for the scheme.
bool PlantInOpAllowed(TSchemeType scheme, int periodIndex, int code);
// The caption a plant-in-operation item is offered with when it is not its
// own text: in period 7 the Irish scheme bounds "After 05/10/2015" (case
// ignored) by the end of 2020. Empty for every other item.
QString PlantInOpRenamed(TSchemeType scheme, int periodIndex, const QString &itemText);
// An end-use code offered for the fuel type's text.
bool EndUseAllowed(const QString &fuelTypeText, int code);
// A feedstock offered for the fuel type's text: an RFNBO fuel takes only electricity.
bool FeedstockAllowed(const QString &fuelTypeText, const QString &feedstockCode);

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
