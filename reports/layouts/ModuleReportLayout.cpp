/*
 * Builds the module report: each module of a list starts on a new page with its title, caption and
 * description, followed by the bands that fit its type. A static table of band specs describes
 * every possible band: a heading, labelled value lines, and either a data table with column titles
 * and footer lines or the carbon-stock grid. The layout's constructor creates all of these bands
 * once, as children of a master band over the modules. Before each module prints, the master band
 * moves TModuleReportData's cursor to that module and hides every child that ModuleReportBands
 * does not choose for it. All values are read at print time by text callbacks through the cursor,
 * so the cursor must be set before the children draw. The free functions expose the spec table by
 * band name: its fields, its table and the list of all bands.
 */
#include "ModuleReportLayout.h"

#include "ReportEngine.h"
#include "ReportLayoutSupport.h"
#include "uElemFuelChain.h"
#include "uElemProject.h"
#include "uElement.h"
#include "uFuelChainRules.h"
#include "uMethodology.h"

#include <QHash>

using namespace reportlayout;

namespace {

constexpr double kSide = 15;      // mm left and right
constexpr double kTopBottom = 10; // mm
// 180 mm, a 210 mm page width less both side margins; every column set below adds up to it.
constexpr double kWidth = 210 - 2 * kSide;
constexpr double kLine = 5;
// Values start at 85 mm and take the remaining 95 mm.
constexpr double kLabel = 85; // the labels' column
// A heading's text sits 2 mm below the band top and is 6 mm high.
constexpr double kHeading = 8;

TReportFont ModuleTitleFont()
{
    return TReportFont::pixels(16, true);
}

TReportFont ModuleHead1Font()
{
    return TReportFont::pixels(13, true);
}

// A value line: its label (or, starting with "@", the field holding the
// label), the field and what follows the value.
struct TLine
{
    // For example, "@LandUse301105Text" prints the text of the field LandUse301105Text, followed
    // by a colon, as the label.
    const char *Label;
    const char *Field;
    // Appended only when the value is not empty (see ValueText).
    const char *Suffix = "";
};

// A table column: title, unit line, the field (and a second one joined on
// the next line) and the width.
struct TColumn
{
    const char *Title;
    const char *Unit;
    const char *Field;
    // Null for a single field; when both fields have text, they are joined with CRLF.
    const char *Field2;
    // In millimetres. For example, the fertiliser columns are 50 + 35 + 30 + 35 + 30 = 180.
    double Width;
};

// The land-use item lines of the carbon-stock band: the reference and
// actual fields and the item's id in the need masks.
struct TLandUseItem
{
    const char *Label;
    const char *Reference;
    const char *Actual;
    // Bit Id-1 of the need mask decides whether the item applies; 0 (carbon stock) is always
    // shown. Soil type, climate region and domain use the same field in both columns.
    int Id;
};

const TLandUseItem kLandUseItems[] = {
    {"Land use", "R09LULandUseRef", "R09LULandUseAct", 1},
    {"Land-use type", "R09LULandUseTypeRef", "R09LULandUseTypeAct", 2},
    {"Management practice", "R09LUCropManagementRef", "R09LUCropManagementAct", 3},
    {"Input to land", "R09LUCropInputRef", "R09LUCropInputAct", 4},
    {"Soil type", "R09LUSoilType", "R09LUSoilType", 5},
    {"Climate region", "R09LUClimateRegion", "R09LUClimateRegion", 6},
    {"Domain", "R09LUDomain", "R09LUDomain", 7},
    {"Ecological zone", "R09LUEcologicalZoneRef", "R09LUEcologicalZoneAct", 8},
    {"Continent", "R09LUContinentRef", "R09LUContinentAct", 9},
    {"Carbon stock", "CarbonStockRef", "CarbonStockAct", 0},
};

// The leading space keeps the unit apart from the number.
const char *const kTotalUnit = " kg(CO2e)/t output";

} // namespace

// A band of the report: a heading, value lines, and either a table with
// lines below it or the carbon-stock grid.
struct TModuleBandSpec
{
    // The key that ModuleReportBands returns and FindBand looks up. It is also the child band's
    // name and the prefix of its objects' names, so it must be unique.
    const char *Name;
    // Null means no heading: the band's lines start at its top, with no heading height.
    const char *Heading;
    std::vector<TLine> Lines;
    // The module's array name without the "ds" prefix, which AddBand adds and CurrentReportArray
    // strips.
    const char *Table = nullptr;
    std::vector<TColumn> Columns = {};
    std::vector<TLine> Footer = {};
    // When set, Lines is not drawn; the band draws the kLandUseItems grid instead.
    bool CarbonStock = false;
};

namespace {

using TBandSpec = TModuleBandSpec;

// The four-column fuel table shared by several bands; 60 + 40 + 40 + 40 = 180 mm. Only the
// quantity field and its unit differ.
const std::vector<TColumn> FuelColumns(const char *useField, const char *useUnit)
{
    return {{"Fuel", "type and description", "FuelType", "RowDesc", 60},
            {"Fuel used", useUnit, useField, nullptr, 40},
            {"Emission factor", "kg CO2e per MJ", "FuelEF", nullptr, 40},
            {"Emissions", "kg CO2e per t output", "Emissions", nullptr, 40}};
}

// Every band, in print order. A module prints those ModuleReportBands chooses.
const std::vector<TBandSpec> &Bands()
{
    // Built once on first use and never changed, so the pointers that FindBand returns stay valid.
    // The constructor adds bands in this order, which makes it the print order.
    static const std::vector<TBandSpec> bands = {
        // Fuel chain, short.
        {"FuelChainSimple",
         "Fuel chain",
         {{"@LandUse301105Text", "LandUse301105"},
          {"Internal batch number:", "InternalBatch"},
          {"Biofuel type:", "FuelTypeProduced"},
          {"Feedstock country of origin:", "CountryOrigin"},
          {"Feedstock type:", "FeedstockType"}}},
        {"FuelChainSimpleProcess", nullptr, {{"Production process:", "ProcessType"}}},
        // Fuel chain, full.
        {"FuelChain",
         "Fuel chain",
         {{"Internal batch number:", "InternalBatch"},
          {"Biofuel type:", "FuelTypeProduced"},
          {"Administrative consignment number:", "AdmConsigmntNo"}}},
        {"FuelChainOtherFuel",
         nullptr,
         {{"Lower heating value of the fuel:", "OtherFuelLHV"}, {"Density of the fuel:", "OtherFuelDensity"}}},
        {"FuelChainOrigin",
         "Origin and quantity",
         {{"Feedstock country of origin:", "CountryOrigin"},
          {"Feedstock type:", "FeedstockType"},
          {"@LandUse301105Text", "LandUse301105"},
          {"Quantity of fuel:", "FuelQuantity"}}},
        {"FuelChainVantor", nullptr, {{"Quantity recorded in the Vantor operating system:", "FuelQuantityOutput"}}},
        {"FuelChainDefault", nullptr, {{"Fuel chain default value:", "TotalContributionMJWhenAlone"}}},
        {"FuelChainProcess", nullptr, {{"Production process:", "ProcessType"}}},
        {"FuelChainNUTS2",
         nullptr,
         {{"NUTS 2 region:", "NUTS2Region"}, {"Cultivated in a NUTS 2 compliant region:", "NUTS2CompliantCode"}}},
        {"FuelChainStandards",
         "Sustainability",
         {{"Standard:", "Standard"}, {"Social level:", "SocialLevel"}, {"Environmental level:", "EnvLevel"}}},
        // The other information prints what the form asked at the chain's
        // methodology: the 2008 check box, later the plant's date.
        {"FuelChainOther2008",
         "Other information",
         {{"Plant in operation on 23 January 2008:", "PlantInOperationOn080123"},
          {"Equivalence trading:", "EquivalenceTrading"}}},
        {"FuelChainSchemes",
         "Sustainability",
         {{"Voluntary scheme 1:", "VoluntaryScheme1"},
          {"Voluntary scheme 2:", "VoluntaryScheme2"},
          {"Voluntary scheme 3:", "VoluntaryScheme3"}}},
        {"FuelChainOtherSchemes",
         "Other information",
         {{"Plant was in operation:", "PlantInOp"},
          {"Soil carbon accumulation:", "SoilCarbonAccumulation"},
          {"Type of GHG data:", "GHGdataType"}}},
        // Closes every fuel chain.
        {"FuelChainTotal", nullptr, {{"Fuel chain carbon intensity:", "TotalContributionMJ", " grams CO2e / MJ"}}},
        // Closes a chain whose carbon intensity is not a result, in its place.
        {"FuelChainNoResult",
         nullptr,
         {{"Fuel chain carbon intensity:", "TotalContributionMJ"},
          {"Why it cannot be computed:", "NotComputableReason"}}},
        // Crop production.
        {"Crop", "Crop yield", {{"Crop yield:", "calcCropYield"}, {"Crop yield used:", "CropYieldText"}}},
        {"CropCarbonStock", "Carbon stock", {}, nullptr, {}, {}, true},
        {"CropLandUse",
         "Land-use change",
         {{"Land-use change:", "LandUseChangeImpactText"},
          {"Land-use change impact:", "calcLandUseChangeImpact"},
          {"Emissions from land-use change:", "EmissionsLandUseChangeImpact", kTotalUnit}}},
        {"CropFarming",
         "Farming",
         {{"N2O emission rate:", "N2OEmissionsRate"}, {"N2O emissions:", "EmissionsN2O", kTotalUnit}}},
        {"CropFertilisers",
         "Fertilisers",
         {},
         "Fertilisers",
         {{"Fertiliser", "type and description", "FertType", "RowDesc", 50},
          {"Application rate", "mass of nutrient per area", "FertRate", nullptr, 35},
          {"N content", "% of the fertiliser", "FertNcontent", nullptr, 30},
          {"Emission factor", "kg CO2e per kg nutrient", "FertEF", nullptr, 35},
          {"Emissions", "kg CO2e per t output", "Emissions", nullptr, 30}},
         {{"Emissions from fertilisers:", "EmissionsFertilisers", kTotalUnit},
          {"Pesticides used:", "Pesticide"},
          {"Pesticide emission factor:", "PesticideEF"},
          {"Emissions from pesticides:", "EmissionsPesticide", kTotalUnit}}},
        {"CropOtherInputs",
         "Other inputs",
         {},
         "OtherInputs",
         {{"Input", "type and description", "OtherType", "RowDesc", 60},
          {"Quantity used", "per ha", "OtherUsed", nullptr, 40},
          {"Emission factor", "kg CO2e per unit", "EmissionFactor", nullptr, 40},
          {"Emissions", "kg CO2e per t output", "Emissions", nullptr, 40}},
         {{"Emissions from other inputs:", "EmissionsOtherInputs", kTotalUnit}}},
        {"CropFuelPerHectare",
         "Fuel used per hectare",
         {},
         "Fuelperhectares",
         FuelColumns("FuelUseMJperha", "MJ per ha"),
         {{"Emissions from fuel use:", "EmissionsFuelperhectare", kTotalUnit}}},
        {"CropResidues",
         "Residues",
         {},
         "Residues",
         {{"Residue", "use and description", "ResidueUse", "RowDesc", 50},
          {"Residue yield", "t per t crop", "ResidueYield", nullptr, 30},
          {"Market value", "per t residue", "ResidueMV", nullptr, 30},
          {"Credit", "kg CO2e per t residue", "ResidueCredit", nullptr, 35},
          {"Emissions", "kg CO2e per t output", "Emissions", nullptr, 35}},
         {{"Residue allocation factor:", "ResidueAllocationFactor"},
          {"Emissions from residues:", "EmissionsResidues", kTotalUnit}}},
        {"CropBurning",
         "Sugar cane burning",
         {{"Area burnt:", "AreaBurnt"},
          {"Burning emission factor:", "BurningEF"},
          {"Trash yield:", "TrashYield"},
          {"Emissions from burning:", "EmissionsBurning", kTotalUnit}}},
        {"CropCultivation",
         "Emissions from cultivation",
         {{"Cultivation:", "CultImpactText"}, {"NUTS 2 value:", "NUTS2CultImpact"}}},
        // Transport.
        {"Transport",
         "Transport",
         {{"Country of origin:", "CountryOrigin"},
          {"Mode:", "Mode"},
          {"Distance:", "Distance"},
          {"Energy intensity:", "EnergyIntensity"},
          {"Efficiency:", "Efficiency"}}},
        {"TransportFuels",
         "Transport fuels",
         {},
         "TransportFuels",
         FuelColumns("FuelUsed", "MJ per t"),
         {{"Emissions from transport fuel:", "EmissionsTransportFuel", kTotalUnit}}},
        // Drying and storage.
        {"Drying",
         "Drying and storage",
         {{"Country:", "CountryOrigin"},
          {"Electricity used:", "ElectricityUsed"},
          {"Electricity emission factor:", "ElectricityEF"},
          {"Emissions from electricity:", "EmissionsElectricity", kTotalUnit},
          {"Efficiency:", "Efficiency"},
          {"Moisture removed:", "MoistureRemoved"}}},
        {"DryingFuels",
         "Fuel used per tonne of feedstock:",
         {},
         "Fuelpertfeedstocks",
         FuelColumns("FuelUseMJpertfeedstock", "MJ per t feedstock"),
         {{"Emissions from fuel use:", "EmissionsFuelpertfeedstocks", kTotalUnit}}},
        // Conversion plants.
        {"Conversion", "Conversion", {{"Country:", "CountryOrigin"}, {"Product:", "ConvProduct"}}},
        {"ConversionYield", nullptr, {{"Plant yield:", "PlantYield"}}},
        {"ConversionEthanol", nullptr, {{"Bioethanol used:", "EthanolInput"}}},
        {"ConversionElectricity",
         nullptr,
         {{"Electricity used:", "ElectricityUsed"},
          {"Electricity emission factor:", "ElectricityEF"},
          {"Emissions from electricity:", "EmissionsElectricity", kTotalUnit},
          {"Conservative factor:", "ConservativeFactor"}}},
        {"ConversionFuels",
         "Fuel used per tonne of output:",
         {},
         "Fuelperbiofuels",
         FuelColumns("FuelUseMJperbiofuel", "MJ per t or MJ output"),
         {{"Emissions from fuel use:", "EmissionsFuelperbiofuels", kTotalUnit}}},
        {"ConversionChemicals",
         "Chemicals",
         {},
         "Chemicals",
         {{"Chemical", "type and description", "ChemicalType", "RowDesc", 60},
          {"Quantity used", "kg per t output", "ChemicalUsed", nullptr, 40},
          {"Emission factor", "kg CO2e per kg", "ChemicalEF", nullptr, 40},
          {"Emissions", "kg CO2e per t output", "Emissions", nullptr, 40}},
         {{"Emissions from chemicals:", "EmissionsChemicals", kTotalUnit}}},
        {"ConversionCoproducts",
         "Co-products",
         {},
         "Coproducts",
         {{"Co-product", "type and description", "CoproductType", "RowDesc", 38},
          {"Use", "of the co-product", "CoproductUse", nullptr, 22},
          {"Yield", "t per t output", "CoproductYield", nullptr, 20},
          {"Market value", "per t", "CoproductMV", nullptr, 20},
          {"Energy content", "MJ per kg", "CoproductEC", nullptr, 20},
          {"Value", "share of output value", "CoproductValue", nullptr, 20},
          {"Credit factor", "kg CO2e per t", "CoproductCredit", nullptr, 20},
          {"Credit", "kg CO2e per t output", "Credit", nullptr, 20}},
         {{"Credit for co-products:", "CoproductCredit", kTotalUnit},
          {"Allocation factor:", "CoproductAllocationFactor"}}},
        {"ConversionAWM", nullptr, {{"Credit for alternative waste management:", "CreditAWM", kTotalUnit}}},
        {"ConversionLosses",
         nullptr,
         {{"Methane losses:", "Losses"},
          {"Emission factor of the losses:", "LossesEF"},
          {"Emissions from losses:", "EmissionsLosses", kTotalUnit}}},
        {"ConversionETBE",
         nullptr,
         {{"Methanol credit:", "ETBECredit", kTotalUnit},
          {"Isobutene debit:", "ETBEDebit", kTotalUnit},
          {"Ethanol allocation factor:", "EthanolAllocationFactor"}}},
        // Depots.
        {"Depot",
         "Depot",
         {{"Country:", "CountryOrigin"},
          {"Electricity used:", "ElectricityUsed"},
          {"Electricity emission factor:", "ElectricityEF"},
          {"Emissions from electricity:", "EmissionsElectricity", kTotalUnit}}},
        {"DepotFuels",
         "Fuel used per tonne of output:",
         {},
         "Fuelperbiofuels",
         FuelColumns("FuelUseMJperbiofuel", "MJ per t output"),
         {{"Emissions from fuel use:", "EmissionsFuelperbiofuels", kTotalUnit}}},
        // Generic.
        {"Generic",
         "Generic module",
         {{"Efficiency:", "Efficiency"}, {"Share allocated to the output product:", "ShareOfEmissions"}}},
        // The closing summary of conversion plant 1 and the depots.
        {"ModuleSummary",
         nullptr,
         {{"Total for this module:", "TotalModule", kTotalUnit},
          {"Contribution of this module to fuel chain:", "TotalContribution", " kg(CO2e)/t biofuel"}}},
    };
    return bands;
}

const TBandSpec *FindBand(const QString &name)
{
    // A linear, case-sensitive match on Name; an unknown name gives nullptr.
    for (const TBandSpec &b : Bands())
        if (name == QLatin1String(b.Name))
            return &b;
    return nullptr;
}

int Number(const TModuleFieldReader &module, const char *field)
{
    // A field that is empty or not an integer reads as strToIntDef's default.
    return strToIntDef(module(QLatin1String(field)));
}

} // namespace

QString AddCRLFInMiddle(const QString &first, const QString &second)
{
    // For example, "a" and "b" give "a\r\nb", while "a" and "" give "a" with no line break.
    if (!first.isEmpty() && !second.isEmpty())
        return first + QStringLiteral("\r\n") + second;
    return first + second;
}

int strToIntDef(const QString &text, int defaultValue)
{
    bool ok = false;
    // Trimmed, so " 12 " reads 12; "1.5" or "" fail and give defaultValue.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

QString getLUC(const TModuleFieldReader &module, const QString &text, bool actual, int id)
{
    // Items with Id 0 or less, such as carbon stock, always show their text.
    if (id <= 0)
        return text;
    int mask = 0;
    // The mask is read only for LandUseCalcType 2. Otherwise it stays 0, and every item with an Id
    // prints "Not applicable".
    if (Number(module, "LandUseCalcType") == 2)
        mask = Number(module, actual ? "LandUseNeedAct" : "LandUseNeedRef");
    // For example, a mask of 5 (binary 101) shows id 1 and id 3 (bits 0 and 2) and marks id 2 "Not
    // applicable".
    return (mask & (1 << (id - 1))) ? text : QStringLiteral("Not applicable");
}

QStringList ModuleReportBands(const TModuleFieldReader &module, bool simpleFuelChain)
{
    // Lowercased, so "FuelChain1" and "fuelchain1" choose the same bands.
    const QString type = module(QStringLiteral("ElementType")).toLower();
    const int method = Number(module, "metodology");
    QStringList b;
    if (type == QLatin1String("fuelchain1") || type == QLatin1String("fuelchain2")) {
        // A chain without a result prints no number, and says why.
        const QString total = module(QStringLiteral("NotComputableReason")).isEmpty()
                                  ? QStringLiteral("FuelChainTotal")
                                  : QStringLiteral("FuelChainNoResult");
        // The short form: summary lines, the process where the methodology chooses one, then the
        // result.
        if (simpleFuelChain) {
            b << QStringLiteral("FuelChainSimple");
            if (ProcessTypeChosen(method))
                b << QStringLiteral("FuelChainSimpleProcess");
            b << total;
            return b;
        }
        b << QStringLiteral("FuelChain");
        if (Number(module, "OtherFuel") != 0)
            b << QStringLiteral("FuelChainOtherFuel");
        b << QStringLiteral("FuelChainOrigin");
        const int company = Number(module, "CompanyType");
        if (company == 0 || company == 1)
            b << QStringLiteral("FuelChainVantor");
        b << QStringLiteral("FuelChainDefault");
        if (ProcessTypeChosen(method)) {
            b << QStringLiteral("FuelChainProcess");
            if (Number(module, "NUTS2Compliancy") != 0)
                b << QStringLiteral("FuelChainNUTS2");
        }
        // Methodologies that are neither mtRedReady2011 nor report voluntary schemes get neither
        // sustainability band.
        if (method == mtRedReady2011)
            b << QStringLiteral("FuelChainStandards") << QStringLiteral("FuelChainOther2008");
        else if (VoluntarySchemesReported(method))
            b << QStringLiteral("FuelChainSchemes") << QStringLiteral("FuelChainOtherSchemes");
        // The chain's result closes it at every methodology, as it closes the short form.
        b << total;
    } else if (type == QLatin1String("cropproduction1") || type == QLatin1String("cropproduction2")) {
        b << QStringLiteral("Crop");
        if (Number(module, "LandUseCalcType") == 2)
            b << QStringLiteral("CropCarbonStock");
        b << QStringLiteral("CropLandUse");
        // Only type 0 itemises cultivation; any other value prints the single CropCultivation
        // band.
        if (Number(module, "CultImpactCalcType") == 0) {
            b << QStringLiteral("CropFarming") << QStringLiteral("CropFertilisers") << QStringLiteral("CropOtherInputs")
              << QStringLiteral("CropFuelPerHectare");
            // The last detail band depends on the crop module: residues for cropproduction1,
            // sugar-cane burning for cropproduction2.
            b << (type == QLatin1String("cropproduction1") ? QStringLiteral("CropResidues")
                                                           : QStringLiteral("CropBurning"));
        } else {
            b << QStringLiteral("CropCultivation");
        }
    } else if (type == QLatin1String("liquidfueltrans") || type == QLatin1String("gaseousfueltrans") ||
               type == QLatin1String("feedstocktrans")) {
        b << QStringLiteral("Transport") << QStringLiteral("TransportFuels");
    } else if (type == QLatin1String("dryingstorage")) {
        b << QStringLiteral("Drying") << QStringLiteral("DryingFuels");
    } else if (type.startsWith(QLatin1String("conversion")) &&
               QStringList({"conversion1", "conversion2", "conversion3", "conversionetbe"}).contains(type)) {
        const bool etbe = type == QLatin1String("conversionetbe");
        b << QStringLiteral("Conversion")
          << (etbe ? QStringLiteral("ConversionEthanol") : QStringLiteral("ConversionYield"))
          << QStringLiteral("ConversionElectricity") << QStringLiteral("ConversionFuels")
          << QStringLiteral("ConversionChemicals") << QStringLiteral("ConversionCoproducts");
        // Each plant kind ends differently; only conversion1 closes with the module summary.
        if (type == QLatin1String("conversion1"))
            b << QStringLiteral("ModuleSummary");
        else if (type == QLatin1String("conversion2"))
            b << QStringLiteral("ConversionAWM");
        else if (type == QLatin1String("conversion3"))
            b << QStringLiteral("ConversionLosses");
        else
            b << QStringLiteral("ConversionETBE");
    } else if (type == QLatin1String("blendingdepot") || type == QLatin1String("fillingstation")) {
        b << QStringLiteral("Depot") << QStringLiteral("DepotFuels") << QStringLiteral("ModuleSummary");
    } else if (type == QLatin1String("generic")) {
        b << QStringLiteral("Generic");
    }
    // An unknown type gives an empty list, which hides every child band, so only the module's
    // title block prints.
    return b;
}

QStringList ModuleReportBandFields(const QString &band)
{
    // Collects every field the band reads, in order: label fields named by "@", line fields,
    // column fields, footer fields and, for the carbon-stock grid, each item's two fields.
    // Duplicates are removed; an unknown band gives an empty list.
    QStringList fields;
    const TBandSpec *spec = FindBand(band);
    if (!spec)
        return fields;
    auto lines = [&](const std::vector<TLine> &list) {
        for (const TLine &l : list) {
            // The "@" is skipped: "@LandUse301105Text" adds LandUse301105Text.
            if (l.Label[0] == '@')
                fields << QLatin1String(l.Label + 1);
            fields << QLatin1String(l.Field);
        }
    };
    lines(spec->Lines);
    for (const TColumn &c : spec->Columns) {
        fields << QLatin1String(c.Field);
        if (c.Field2)
            fields << QLatin1String(c.Field2);
    }
    lines(spec->Footer);
    if (spec->CarbonStock)
        for (const TLandUseItem &item : kLandUseItems)
            fields << QLatin1String(item.Reference) << QLatin1String(item.Actual);
    // Removes the repeats, such as the soil type's field, which fills both grid columns.
    fields.removeDuplicates();
    return fields;
}

QString ModuleReportBandTable(const QString &band)
{
    const TBandSpec *spec = FindBand(band);
    // Empty for a band without a table, or one with an unknown name.
    return spec && spec->Table ? QLatin1String(spec->Table) : QString();
}

QStringList ModuleReportAllBands()
{
    QStringList names;
    for (const TBandSpec &b : Bands())
        names << QLatin1String(b.Name);
    return names;
}

// ---------------------------------------------------------------------------
// The data sets

TElement *TModuleReportData::CurrentModule() const
{
    // A cursor outside the module list gives nullptr, and every value then reads as empty.
    return m_cursor >= 0 && m_cursor < m_modules.size() ? m_modules.at(m_cursor) : nullptr;
}

QString TModuleReportData::ModuleValue(const QString &field) const
{
    TElement *module = CurrentModule();
    if (!module)
        return QString();
    const QString text = module->FieldText(field, false);
    // The plant's date as the form offered it: one item has another caption
    // in the Irish scheme's last period.
    if (field == u"PlantInOp")
        if (auto *chain = dynamic_cast<TElemFuelChain *>(module))
            if (const QString shown = PlantInOpRenamed(SchemeOf(chain), chain->PeriodIndex(), text); !shown.isEmpty())
                return shown;
    return text;
}

bool TModuleReportData::CurrentReportArray(const QString &dataSetName, TVYKArray *&table) const
{
    table = nullptr;
    const TElement *module = CurrentModule();
    if (!module)
        return false;
    // Strips the "ds" prefix: "dsFertilisers" looks for the array "Fertilisers". The match ignores
    // case, and the first array with that name wins.
    const QString name = dataSetName.mid(2);
    for (int i = 0; i < module->ArrayCount(); ++i)
        if (module->ArrayName(i).compare(name, Qt::CaseInsensitive) == 0) {
            table = module->Array(i);
            // A matching name whose array pointer is null still counts as not found.
            return table != nullptr;
        }
    return false;
}

int TModuleReportData::TableRowCount(const QString &dataSetName) const
{
    TVYKArray *table = nullptr;
    if (!CurrentReportArray(dataSetName, table))
        return 0;
    // An empty table counts as one row. That row reads empty, because TableValue returns nothing
    // for a row at or past Count.
    return std::max(table->Count(), 1);
}

QString TModuleReportData::TableValue(const QString &dataSetName, int row, const QString &field) const
{
    TVYKArray *table = nullptr;
    if (!CurrentReportArray(dataSetName, table) || row >= table->Count())
        return QString();
    return table->CellText(row, field, true);
}

// ---------------------------------------------------------------------------
// The layout

namespace {

// A value line's texts, as plain text.
std::function<QString(const TReportContext &)> ValueText(const TModuleReportData &data, const TLine &line)
{
    const QString field = QLatin1String(line.Field);
    const QString suffix = QLatin1String(line.Suffix);
    // Holds data by reference, so the data set must outlive the report. An empty value prints
    // nothing rather than a lone unit.
    return [&data, field, suffix](const TReportContext &) {
        const QString value = data.ModuleValue(field);
        return value.isEmpty() ? value : value + suffix;
    };
}

void AddLines(TReportBand &band, const TModuleReportData &data, const std::vector<TLine> &lines, double top,
              const QString &prefix)
{
    double y = top;
    int i = 0;
    for (const TLine &line : lines) {
        const QString name = prefix + QString::number(++i);
        TReportObject &label =
            band.addText(name + QStringLiteral("Label"), QRectF(0, y, kLabel, kLine), QString(), TextFont());
        if (line.Label[0] == '@') {
            const QString field = QLatin1String(line.Label + 1);
            // The label is read again for each module, and a colon is appended.
            label.textFn = [&data, field](const TReportContext &) { return data.ModuleValue(field) + u':'; };
        } else {
            label.text = QLatin1String(line.Label);
            // A fixed label is printed as given, with expressions turned off.
            label.expressions = false;
        }
        label.stretching();
        TReportObject &value = band.addText(name, QRectF(kLabel, y, kWidth - kLabel, kLine), QString(), TextFont());
        value.textFn = ValueText(data, line);
        value.stretching();
        y += kLine;
    }
}

} // namespace

void TModuleReportLayout::AddBand(TReportBand &master, const TModuleBandSpec &spec)
{
    const QString name = QLatin1String(spec.Name);
    const double headingHeight = spec.Heading ? kHeading : 0;
    auto heading = [&](TReportBand &band) {
        if (!spec.Heading)
            return;
        // The heading sits in the band's first kHeading millimetres, which the lines or titles
        // below start after.
        TReportObject &o = band.addText(name + QStringLiteral("Heading"), QRectF(0, 2, kWidth, kHeading - 2),
                                        QLatin1String(spec.Heading), ModuleHead1Font());
        o.expressions = false;
        // ConversionFuels is shared by every conversion plant, so its heading is chosen when it
        // prints. The element type is compared with "Conversion3" ignoring case.
        if (name == QLatin1String("ConversionFuels")) {
            // The gaseous plant's fuel is per MJ of output.
            o.textFn = [this](const TReportContext &) {
                return m_data.ModuleValue(QStringLiteral("ElementType"))
                                   .compare(QLatin1String("Conversion3"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("Fuel used per MJ of output:")
                           : QStringLiteral("Fuel used per tonne of output:");
            };
        }
    };

    if (!spec.Table) {
        // For example, the carbon-stock grid has 10 items plus a title row: 8 + 11 × 5 + 1 = 64
        // mm. FuelChainSimple has 5 lines under a heading: 8 + 25 + 1 = 34 mm.
        const double rows = spec.CarbonStock ? double(std::size(kLandUseItems) + 1) : double(spec.Lines.size());
        TReportBand &band = master.addChild(name, headingHeight + rows * kLine + 1);
        heading(band);
        if (!spec.CarbonStock) {
            AddLines(band, m_data, spec.Lines, headingHeight, name);
            return;
        }
        // The land use of January 2008 and the actual one, item by item.
        TTableColumns columns({60, 60, 60});
        const double top = headingHeight;
        columns.Add(band, name + QStringLiteral("Item"), 0, top, kLine, {}, true);
        columns.Add(band, name + QStringLiteral("Reference"), 1, top, kLine, QStringLiteral("January 2008"), true);
        columns.Add(band, name + QStringLiteral("Actual"), 2, top, kLine, QStringLiteral("Actual"), true);
        double y = top + kLine;
        for (const TLandUseItem &item : kLandUseItems) {
            const QString itemName = name + QLatin1String(item.Reference);
            columns.Add(band, itemName + QStringLiteral("Label"), 0, y, kLine, QLatin1String(item.Label));
            // Each item gets a reference cell in column 1 and an actual cell in column 2.
            for (const bool actual : {false, true}) {
                const QString field = QLatin1String(actual ? item.Actual : item.Reference);
                const int id = item.Id;
                columns
                    .Add(band, itemName + (actual ? QStringLiteral("Act") : QStringLiteral("Ref")), actual ? 2 : 1, y,
                         kLine)
                    .textFn = [this, field, actual, id](const TReportContext &) {
                    // Reads the module under the cursor at print time, so getLUC sees that
                    // module's calculation type and need masks.
                    const TModuleFieldReader reader = [this](const QString &f) { return m_data.ModuleValue(f); };
                    return getLUC(reader, m_data.ModuleValue(field), actual, id);
                };
            }
            y += kLine;
        }
        // Runs once every grid cell is added, as for the tables below.
        columns.Place();
        return;
    }

    // A table: its heading and column titles, one line per row (one empty
    // line for an empty table), then its totals.
    const QString dataSet = QStringLiteral("ds") + QLatin1String(spec.Table);
    // Row counts and cells are read through m_data, so each module's table shows that module's
    // array.
    auto source = std::make_unique<TCallbackSource>(
        [this, dataSet] { return m_data.TableRowCount(dataSet); },
        [this, dataSet](int row, const QString &field) { return QVariant(m_data.TableValue(dataSet, row, field)); });
    TReportBand &rows = master.addData(name, source.get(), dataSet, kLine);
    // The band keeps only the raw pointer. Moving the unique_ptr into m_tables keeps the source
    // alive for the layout's lifetime, and the pointer stays valid because the object itself does
    // not move.
    m_tables.push_back(std::move(source));
    std::vector<double> widths;
    for (const TColumn &c : spec.Columns)
        widths.push_back(c.Width);
    TTableColumns columns(widths);
    constexpr double kTitles = 10;
    // The heading, if any, goes above 10 mm of two-line column titles.
    TReportBand &header = rows.addHeader(name + QStringLiteral("Header"), headingHeight + kTitles);
    heading(header);
    for (size_t i = 0; i < spec.Columns.size(); ++i) {
        const TColumn &c = spec.Columns[i];
        TReportObject &title =
            columns.Add(header, name + QStringLiteral("Title%1").arg(i + 1), int(i), headingHeight, kTitles,
                        QLatin1String(c.Title) + QStringLiteral("\r\n") + QLatin1String(c.Unit), true);
        title.align(Qt::AlignHCenter | Qt::AlignVCenter).stretching(TStretch::ToBand);
        const QString field = QLatin1String(c.Field);
        const QString field2 = c.Field2 ? QLatin1String(c.Field2) : QString();
        // For example, "CropFertilisersFertType" in the rows band.
        TReportObject &cell = columns.Add(rows, name + QLatin1String(c.Field), int(i), 0, kLine);
        cell.stretching();
        // The first column holds type and description and stays left-aligned; the value columns
        // are right-aligned.
        if (i > 0)
            cell.align(Qt::AlignRight | Qt::AlignTop);
        cell.textFn = [field, field2](const TReportContext &ctx) {
            const QString first = ctx.field(field).toString();
            // The second field joins with a line break only when both fields have text.
            return field2.isEmpty() ? first : AddCRLFInMiddle(first, ctx.field(field2).toString());
        };
    }
    columns.Place();
    FitBandToTitles(header, headingHeight + kTitles);
    if (!spec.Footer.empty()) {
        // Totals start 1 mm below the rows, one kLine each; for example, two lines make a 1 + 2 ×
        // 5 = 11 mm footer.
        TReportBand &footer = rows.addFooter(name + QStringLiteral("Footer"), 1 + double(spec.Footer.size()) * kLine);
        // Named by band and index, for example "CropFertilisersTotal1", so they do not clash with
        // the rows band's names.
        AddLines(footer, m_data, spec.Footer, 1, name + QStringLiteral("Total"));
    }
}

TModuleReportLayout::TModuleReportLayout(QList<TElement *> modules)
    : m_data(std::move(modules)), m_modules([this] { return m_data.ModuleCount(); },
                                            [this](int row, const QString &field) {
                                                // Each read first moves the cursor to the requested
                                                // row, so master-band fields such as the title read
                                                // that module.
                                                m_data.SetCursor(row);
                                                return QVariant(m_data.ModuleValue(field));
                                            })
{
    m_report.title = QStringLiteral("Module report");
    // False prints the full fuel-chain bands. beforePrint reads this variable for each module.
    m_report.setVariable(QStringLiteral("SimpleFuelChain"), false);
    TReportPage &page = m_report.addPage(QStringLiteral("Page1"), QPageLayout::Portrait,
                                         QMarginsF(kSide, kTopBottom, kSide, kTopBottom));
    TReportBand &master = page.addData(QStringLiteral("MasterData1"), &m_modules, QStringLiteral("dsModules"), 0);
    // Each module begins on a new page.
    master.startNewPage = true;
    TReportObject &title =
        master.addText(QStringLiteral("ModuleTitle"), QRectF(0, 0, kWidth, 9), QString(), ModuleTitleFont());
    // A framed 9 mm box, padded 2 mm on each side, with the text vertically centred.
    title.framed().stretching().textFn = FieldText(QStringLiteral("ModuleTitle"));
    title.padX = 2;
    title.align(Qt::AlignLeft | Qt::AlignVCenter);
    // Caption and Description take room only when they have text.
    master.addText(QStringLiteral("Caption"), QRectF(0, 11, kWidth, 0), QString(), BoldFont()).stretching().textFn =
        FieldText(QStringLiteral("Caption"));
    master.addText(QStringLiteral("Description"), QRectF(0, 11, kWidth, 0), QString(), TextFont()).stretching().textFn =
        FieldText(QStringLiteral("Description"));
    // Covers the 9 mm title plus the gap before the caption, which starts at 11 mm.
    master.height = 12;

    // Every band is created once here; each module then only changes which bands are visible.
    for (const TModuleBandSpec &spec : Bands())
        AddBand(master, spec);

    // Before each module: the bands of its kind, in their order.
    master.beforePrint = [this](TReportContext &ctx, TReportBand &band) {
        // The cursor is set first, so the reader below and the children's callbacks all read this
        // module.
        m_data.SetCursor(ctx.row());
        const TModuleFieldReader reader = [this](const QString &f) { return m_data.ModuleValue(f); };
        // For example, a cropproduction2 module with LandUseCalcType 2 and CultImpactCalcType 0
        // shows Crop, CropCarbonStock, CropLandUse, CropFarming, CropFertilisers, CropOtherInputs,
        // CropFuelPerHectare and CropBurning.
        const QStringList chosen = ModuleReportBands(reader, ctx.variable(QStringLiteral("SimpleFuelChain")).toBool());
        // Child bands carry their spec's Name, so the names in the chosen list select them
        // directly.
        for (const auto &child : band.children)
            child->visible = chosen.contains(child->name);
    };
}

TModuleReportLayout::~TModuleReportLayout() = default;
