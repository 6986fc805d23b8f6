// Land-use change of the crop modules: none, the module's own value, or the
// annual loss of carbon stock between the land's use in January 2008 and
// its actual use, each stock read from the defaults version's lookups.

#include "uElemCropProduction.h"
#include "uElemProject.h"
#include "uHelpers.h"

namespace {

// CO2 per C, and the years a change of stock is spread over.
constexpr double kCO2PerCarbon = 3.664;
// The change between the two stocks is divided by this, so AnnualLandUseChange gives a yearly
// figure.
constexpr double kLandUseYears = 20.0;

// The stock lookups take "not chosen" as a wish for an entry that stands
// for any item, never as a wildcard of their own.
int Unchosen(int index)
{
    // Maps -1 to -2 and passes every chosen index unchanged.
    return index == -1 ? -2 : index;
}

bool Is(int index, int category)
{
    // A negative index never matches, even a category whose item was not found, so a missing
    // category switches no need on.
    return index >= 0 && index == category;
}

bool HasRow(TDefVersion *version, const char *lookup, const char *resultList, const TAString &queryNames, int result,
            const TAInteger &wanted)
{
    // True when the lookup holds a row allowing the result item for the wanted query items.
    return version->Lookups->LookupByIdent(QLatin1String(lookup))
               ->FindRow(version->Maps, QLatin1String(resultList), queryNames, result, wanted) >= 0;
}

// The found line's result text as a number.
bool FoundNumber(TDefVersion *version, const char *lookup, const TAString &queryNames, const TAInteger &wanted,
                 double &value)
{
    TDefLookup *table = version->Lookups->LookupByIdent(QLatin1String(lookup));
    int line = -1;
    // A failed find and a find without a line both count as no number.
    if (table->Find(version->Maps, QString(), queryNames, wanted, line) < 0 || line < 0)
        return false;
    return TryStrToFloatInv(table->LineValue(line).Value.trimmed(), value);
}

} // namespace

TLandUseCalcType TElemCropProduction::LandUseCalcType()
{
    // Methodologies without computed land-use change always use the module's own value; only the
    // others read the chosen type from FR09LUCalcType.
    return !LandUseChangeComputed(Methodology()) ? TLandUseCalcType::Actual
                                                 : TLandUseCalcType(FR09LUCalcType->AsInteger());
}

bool TElemCropProduction::LandUseChangeValue(TExtended &value)
{
    switch (LandUseCalcType()) {
    case TLandUseCalcType::NoChange:
        value = 0;
        return true;
    case TLandUseCalcType::RED09Calc:
        return AnnualLandUseChange(value);
    default:
        // Covers Actual and any other type not listed: the module's own land-use change impact.
        value = FLandUseChangeImpact->AsFloat();
        return true;
    }
}

TExtended TElemCropProduction::LandUseChangePerTonne(TExtended yield)
{
    // A zero yield gives 0 instead of dividing.
    if (yield == 0)
        return 0;
    TExtended value = 0;
    // The success flag is ignored. A failed stock calculation still divides the 0 that
    // AnnualLandUseChange leaves in value.
    LandUseChangeValue(value);
    return value / yield;
}

void TElemCropProduction::LandUseChangeText(QString &text)
{
    switch (LandUseCalcType()) {
    case TLandUseCalcType::NoChange:
        text = QStringLiteral("No change in land use or land carbon stock");
        break;
    case TLandUseCalcType::RED09Calc:
        text = QStringLiteral("Default methodology to calculate emissions from land use change");
        break;
    default:
        text = QStringLiteral("Emissions from land use");
        break;
    }
}

bool TElemCropProduction::AnnualLandUseChange(TExtended &value)
{
    TExtended reference = 0, actual = 0;
    if (!CarbonStocks(reference, actual)) {
        value = 0;
        return false;
    }
    // Reference stock 183200 and actual stock 146560 give (183200 - 146560) / 20 = 1832 per year;
    // a loss of stock is a positive value.
    value = (reference - actual) / kLandUseYears;
    return true;
}

bool TElemCropProduction::LandUseCategoryIndices(TDefMaps *maps, TLandUseIndices &indices)
{
    // Indices are reset first, so a failure returns cleared categories.
    indices = TLandUseIndices{};
    if (!maps)
        return false;
    TDefMap *landUses = maps->MapByIdent(QStringLiteral("R09LULandUse"));
    TDefMap *climates = maps->MapByIdent(QStringLiteral("R09LUClimateRegion"));
    if (!landUses || !climates)
        return false;
    // Each fixed item is located by its guid in the defaults' maps. An item the map lacks gets
    // whatever IndexOfGuid returns, and Is never matches a negative index.
    indices.L0 = landUses->IndexOfGuid(QStringLiteral("7D8C22ED-3CAE-4042-BEF8-938BBC6485A0"));
    indices.L1 = landUses->IndexOfGuid(QStringLiteral("979D6FD9-C9B7-4CC5-BACC-9B6BC0FB3E87"));
    indices.L2 = landUses->IndexOfGuid(QStringLiteral("3D347289-E494-4B31-AFB5-4AB9ACAB930F"));
    indices.L3 = landUses->IndexOfGuid(QStringLiteral("E55A5679-33CF-4BD6-8B55-13403D281070"));
    indices.L4 = landUses->IndexOfGuid(QStringLiteral("2CCF3758-925A-4800-AE55-4B7F219D477C"));
    indices.L5 = landUses->IndexOfGuid(QStringLiteral("CE943211-E010-449A-9CBE-1DC5A1BD18F4"));
    indices.C0 = climates->IndexOfGuid(QStringLiteral("EDA7CC2C-FE63-451E-84CF-ED661BBC9B6F"));
    indices.C1 = climates->IndexOfGuid(QStringLiteral("DC6C8BCB-D944-448C-9555-85F140164748"));
    return true;
}

bool TElemCropProduction::LandUseNeeds(const TLandUseIndices &x, int landUse, int climateRegion,
                                       TLandUseNeedFlags &needs)
{
    const int a = landUse;
    // L1, L2 and L3 decide most needs. Ecological zone is asked only for them, and crop management
    // and input for every other land use, including none chosen.
    const bool grassOrForest = Is(a, x.L1) || Is(a, x.L2) || Is(a, x.L3);
    needs.Domain = Is(a, x.L0);
    needs.EcologicalZone = grassOrForest;
    needs.CropManagementAndInput = !grassOrForest;
    // Continent is needed for any of L0 to L5, that is, for every recognised land use.
    needs.Continent = Is(a, x.L0) || grassOrForest || Is(a, x.L4) || Is(a, x.L5);
    // Land-use type is asked only for L1 to L3 in climate region C0 or C1; this flag is also the
    // return value.
    needs.LandUseType = grassOrForest && (Is(climateRegion, x.C0) || Is(climateRegion, x.C1));
    return needs.LandUseType;
}

bool TElemCropProduction::LandUseChoices(bool actual, TLandUseChoiceIndices &c)
{
    // The choices are reset first, so any early return leaves them at their defaults.
    c = TLandUseChoiceIndices{};
    TDefVersion *version = DefaultsVersion();
    TElemFuelChain *chain = UpstreamChain();
    if (!version || !LandUseChangeComputed(version->Methodology()) || !chain)
        return false;
    // The chain's declared land use and feedstock are read in this version's item indices, the
    // same indices the lookups use.
    const int declaredLandUse = chain->LandUse301105->ItemIndexIn(version);
    const int feedstock = chain->FeedstockType->ItemIndexIn(version);
    TLandUseIndices categories;
    if (!LandUseCategoryIndices(version->Maps, categories))
        return false;

    c.ClimateRegion = FR09LUClimateRegion->ItemIndexIn(version);
    c.SoilType = FR09LUSoilType->ItemIndexIn(version);

    // The actual land use must be one the chain's feedstock allows. The reference land use must
    // fit the chain's declared land use.
    if (actual) {
        c.LandUse = FR09LULandUseAct->ItemIndexIn(version);
        if (!HasRow(version, "Feedsk2R09LU", "R09LULandUse", {QStringLiteral("FeedstockType")}, c.LandUse, {feedstock}))
            return false;
    } else {
        c.LandUse = FR09LULandUseRef->ItemIndexIn(version);
        // Company type 2 declares no land use of its own to check against.
        if (CompanyTypeOf(this) != ctBioliquidsGenerator &&
            !HasRow(version, "LU3011052R09LU", "R09LULandUse", {QStringLiteral("LandUse301105")}, c.LandUse,
                    {declaredLandUse}))
            return false;
    }

    TLandUseNeedFlags needs;
    LandUseNeeds(categories, c.LandUse, c.ClimateRegion, needs);
    // Only the choices the land use needs are read; the rest keep their reset values, which
    // LandUseNeedMask treats as unset when negative.
    if (needs.CropManagementAndInput) {
        c.CropManagement = (actual ? FR09LUCropManagementAct : FR09LUCropManagementRef)->ItemIndexIn(version);
        c.CropInput = (actual ? FR09LUCropInputAct : FR09LUCropInputRef)->ItemIndexIn(version);
    }
    if (needs.LandUseType)
        c.LandUseType = (actual ? FR09LULandUseTypeAct : FR09LULandUseTypeRef)->ItemIndexIn(version);
    if (needs.EcologicalZone)
        c.EcologicalZone = (actual ? FR09LUEcologicalZoneAct : FR09LUEcologicalZoneRef)->ItemIndexIn(version);
    if (needs.Continent)
        c.Continent = (actual ? FR09LUContinentAct : FR09LUContinentRef)->ItemIndexIn(version);
    if (needs.Domain)
        c.Domain = FR09LUDomain->ItemIndexIn(version);

    // Consistency is checked down the dependency order. Crop management must suit the land use,
    // and crop input must suit the crop management.
    if (needs.CropManagementAndInput) {
        if (!HasRow(version, "R09LU2R09CropManagement", "R09LUCropManagement", {QStringLiteral("R09LULandUse")},
                    c.CropManagement, {c.LandUse}))
            return false;
        if (!HasRow(version, "R09CropManagement2R09CropInput", "R09LUCropInput",
                    {QStringLiteral("R09LUCropManagement")}, c.CropInput, {c.CropManagement}))
            return false;
    }
    if (needs.EcologicalZone && !HasRow(version, "R09LU2R09EcoZone", "R09LUEcologicalZone",
                                        {QStringLiteral("R09LULandUse")}, c.EcologicalZone, {c.LandUse}))
        return false;
    if (!needs.Continent)
        return true;
    // The continent must suit the land use, domain and ecological zone together, even when the
    // domain or zone was not needed and kept its reset value.
    return HasRow(
        version, "R09LU2R09Continent", "R09LUContinent",
        {QStringLiteral("R09LULandUse"), QStringLiteral("R09LUDomain"), QStringLiteral("R09LUEcologicalZone")},
        c.Continent, {c.LandUse, c.Domain, c.EcologicalZone});
}

bool TElemCropProduction::VegetationCarbon(int landUse, int domain, int ecologicalZone, int continent,
                                           int climateRegion, double &value)
{
    // Zero on every failure path.
    value = 0;
    TDefVersion *version = DefaultsVersion();
    if (!version || !LandUseChangeComputed(version->Methodology()))
        return false;
    // The climate region goes as it is: -1 here matches any entry.
    return FoundNumber(
        version, "CVEG",
        {QStringLiteral("R09LULandUse"), QStringLiteral("R09LUDomain"), QStringLiteral("R09LUEcologicalZone"),
         QStringLiteral("R09LUContinent"), QStringLiteral("R09LUClimateRegion")},
        {Unchosen(landUse), Unchosen(domain), Unchosen(ecologicalZone), Unchosen(continent), climateRegion}, value);
}

bool TElemCropProduction::SoilCarbon(int climateRegion, int soilType, double &value)
{
    value = 0;
    TDefVersion *version = DefaultsVersion();
    if (!version || !LandUseChangeComputed(version->Methodology()))
        return false;
    return FoundNumber(version, "SOCST", {QStringLiteral("R09LUClimateRegion"), QStringLiteral("R09LUSoilType")},
                       {Unchosen(climateRegion), Unchosen(soilType)}, value);
}

bool TElemCropProduction::StockFactors(int landUse, int landUseType, int cropManagement, int cropInput,
                                       int climateRegion, double &f1, double &f2, double &f3)
{
    // Each factor defaults to 1.0, so it leaves the soil stock unchanged when missing.
    f1 = f2 = f3 = 1.0;
    TDefVersion *version = DefaultsVersion();
    if (!version || !LandUseChangeComputed(version->Methodology()))
        return false;
    TDefLookup *table = version->Lookups->LookupByIdent(QStringLiteral("FluFmgFI"));
    int line = -1;
    if (table->Find(version->Maps, QString(),
                    {QStringLiteral("R09LULandUse"), QStringLiteral("R09LULandUseType"),
                     QStringLiteral("R09LUCropManagement"), QStringLiteral("R09LUCropInput"),
                     QStringLiteral("R09LUClimateRegion")},
                    {Unchosen(landUse), Unchosen(landUseType), Unchosen(cropManagement), Unchosen(cropInput),
                     Unchosen(climateRegion)},
                    line) < 0 ||
        line < 0)
        return false;
    // The line holds up to three numbers split by ';'. Missing or unreadable fields stay 1.0, so
    // "0.8;1.1" gives f1 = 0.8, f2 = 1.1 and f3 = 1.0.
    const QStringList fields = table->LineValue(line).Value.split(QLatin1Char(';'));
    double *factors[] = {&f1, &f2, &f3};
    for (int i = 0; i < 3; ++i)
        *factors[i] = i < fields.size() ? StrToFloatDefInv(fields.at(i).trimmed(), 1.0) : 1.0;
    return true;
}

bool TElemCropProduction::CarbonStocks(TExtended &reference, TExtended &actual)
{
    reference = 0;
    actual = 0;
    // The reference use is worked out first, then the actual use. A failure in the actual pass
    // returns false with reference already filled.
    for (const bool isActual : {false, true}) {
        TLandUseChoiceIndices c;
        double vegetation = 0, soil = 0, f1 = 1, f2 = 1, f3 = 1;
        if (!LandUseChoices(isActual, c) ||
            !VegetationCarbon(c.LandUse, c.Domain, c.EcologicalZone, c.Continent, c.ClimateRegion, vegetation) ||
            !SoilCarbon(c.ClimateRegion, c.SoilType, soil) ||
            !StockFactors(c.LandUse, c.LandUseType, c.CropManagement, c.CropInput, c.ClimateRegion, f1, f2, f3))
            return false;
        // Soil carbon scaled by the three factors, plus vegetation carbon, converted to CO2 and
        // multiplied by 1000. Soil 50 with factors 0.8, 1 and 1, plus vegetation 10, gives (40 +
        // 10) * 3.664 * 1000 = 183200.
        const TExtended stock = (TExtended(soil) * f1 * f2 * f3 + vegetation) * kCO2PerCarbon * 1000;
        (isActual ? actual : reference) = stock;
    }
    return true;
}

int TElemCropProduction::LandUseNeedMask(bool actual)
{
    TLandUseChoiceIndices c;
    // The result is ignored; a failed call leaves the reset choices, so only their defaults set
    // bits.
    LandUseChoices(actual, c);
    // Highest bit first: continent (256) down to land use (1).
    const int order[] = {c.Continent, c.EcologicalZone, c.Domain,      c.ClimateRegion, c.SoilType,
                         c.CropInput, c.CropManagement, c.LandUseType, c.LandUse};
    int mask = 0;
    // Each index shifts in one bit, 1 when it is zero or more. With only the land use and climate
    // region chosen, the mask is 32 + 1 = 33.
    for (const int index : order)
        mask = (mask << 1) | (index >= 0 ? 1 : 0);
    return mask;
}
