#pragma once

// Records through which the project hands figures to the reports: the year
// overview (fuel types and feedstocks of one year or month) and the
// multi-project report (summary, consignment details, non-default data).
// The feeders accumulate fuel chains into the records; the fillers turn the
// records into rows of memory tables that grids and printed reports read.
// Also the columns of the monthly consignment CSV with their three title
// tables.

#include <QList>
#include <QString>

#include <array>
#include <vector>

class TElement;
class TMemTable;

using TExtended = long double;

// ---------------------------------------------------------------------------
// Year overview

struct TAnnualReport1Line
{
    QString Feedstock;
    TExtended Quantity = 0;
    TExtended ReportedQuantity = 0; // Σ quantity × data-reported share
    TExtended EnvQuantity = 0;      // Σ quantity of chains with an environmental level above 0
    TExtended SocialQuantity = 0;   // the same for the social level
    TExtended SchemeQuantity = 0;   // Σ quantity of chains that meet a voluntary scheme
    TExtended CIQuantity = 0;       // Σ quantity × carbon intensity
    TExtended SavingQuantity = 0;   // Σ quantity × GHG saving
};

struct TFuelTypeVolume
{
    QString Name;
    TExtended Quantity = 0;
    std::vector<TAnnualReport1Line> Lines;
};
using TAnnualReport1 = std::vector<TFuelTypeVolume>;

struct TAnnualReport2Line
{
    QString Country;
    QString Standard;
    QString LandUse;
    QString EnvLevelText;
    QString SocialLevelText;
    QString SchemeText;
    TExtended Quantity = 0;
    TExtended CIQuantity = 0;
    TExtended SavingQuantity = 0;
};

struct TFeedStockVolume
{
    QString Name;
    TExtended Quantity = 0;
    std::vector<TAnnualReport2Line> Lines;
};
using TAnnualReport2 = std::vector<TFeedStockVolume>;

// A fuel chain whose carbon intensity is not a result: the reports leave it
// out of their figures and name it instead, with what is missing.
struct TChainWithoutResult
{
    QString Project; // the file; filled by the report that lists the projects
    QString Year;
    QString Month;
    QString Chain;
    QString Reason;
    bool operator==(const TChainWithoutResult &) const = default;
};
using TChainsWithoutResult = QList<TChainWithoutResult>;

// How a report names a fuel chain: its batch, else its name, else its place
// among the chains of its month (counted from 1).
QString ChainLabel(const TElement *chain, int position);
// "1 fuel chain has no carbon intensity." or "3 fuel chains have ...".
QString ChainsWithoutResultText(qsizetype count);

struct TAnnualReport
{
    TAnnualReport1 FuelTypes;
    TAnnualReport2 Feedstocks;
    TExtended Total = 0; // quantity of all chains added
    TChainsWithoutResult WithoutResult;
};

void ClearAnnualReport(TAnnualReport &report);
// Adds one fuel chain. Names are matched without case; the first spelling
// met is the one kept. `meetsScheme` is 0 or 1.
void AddAnnualReportChain(TAnnualReport &report, const QString &fuelType, const QString &country, TExtended ghgSaving,
                          TExtended carbonIntensity, TExtended quantity, TExtended dataReportedShare, int meetsScheme,
                          int socialLevel, int envLevel, const QString &landUse, const QString &standard,
                          const QString &feedstock);
// Fills each table given (nullptr skips it), then clears the record, also
// when filling fails.
void FillAnnualReportTables(TMemTable *fuelTable, TMemTable *feedstockTable, TAnnualReport &report);
void FillAnnualFuelTable(TMemTable &table, const TAnnualReport &report);
void FillAnnualFeedstockTable(TMemTable &table, const TAnnualReport &report);

// ---------------------------------------------------------------------------
// Multi-project report

struct TSummaryByFuelFeedAndOrigin
{
    QString Origin; // country
    TExtended Quantity = 0;
    TExtended OutputQuantity = 0;
    TExtended EnvQuantity = 0;
    TExtended SocialQuantity = 0;
    TExtended SchemeQuantity = 0;
    TExtended CIQuantity = 0;
    TExtended AccuracyQuantity = 0; // Σ quantity × accuracy level
};
using TASummaryByFuelFeedAndOrigin = std::vector<TSummaryByFuelFeedAndOrigin>;

struct TSummaryByFuelAndFeedStock
{
    QString Feedstock;
    TExtended Quantity = 0;
    TASummaryByFuelFeedAndOrigin Origins;
};
using TASummaryByFuelAndFeedStock = std::vector<TSummaryByFuelAndFeedStock>;

struct TSummaryByFuel
{
    QString FuelType;
    TExtended Quantity = 0;       // Σ "FuelQuantity"
    TExtended OutputQuantity = 0; // Σ "FuelQuantityOutput"
    TASummaryByFuelAndFeedStock Feedstocks;
};
using TProjectSummary = std::vector<TSummaryByFuel>;

struct TProjectDetail
{
    int YearCode = 0;
    int Period = 0;
    quint8 PeriodType = 0;
    QString Batch;
    TExtended Quantity = 0;
    TExtended OutputQuantity = 0;
    bool IsGas = false;
    QString FuelType;
    QString Feedstock;
    QString Country;
    QString StandardCode;
    QString EnvLevelText;
    QString SocialLevelText;
    QString MeetsScheme; // "yes" / "no"
    QString LandUse;
    TExtended CarbonIntensity = 0;
    TExtended GHGSaving = 0;
    int AccuracyLevel = 0;
};
using TProjectDetails = std::vector<TProjectDetail>;

struct TProjectDatasNondefault
{
    QString TableName;
    int Row = 0;
    bool EmptyTable = false;
    QString FieldName;
    QString Unit;
    QString Value;
};
using TProjectDatasNondefaults = std::vector<TProjectDatasNondefault>;

struct TProjectData
{
    int YearCode = 0;
    int Period = 0;
    quint8 PeriodType = 0;
    QString Batch;
    int ModuleOrder = 0;
    TElement *Module = nullptr; // not owned
    QString ModuleTitle;
    QString Caption;
    QString Description;
    TProjectDatasNondefaults Values;
};
using TProjectDatas = std::vector<TProjectData>;

struct TProjectReport
{
    TProjectSummary Summary;
    TProjectDetails Details;
    TProjectDatas Datas;
    TChainsWithoutResult WithoutResult;
};

void ClearProjectReport(TProjectReport &report);
// Adds one chain batch to the summary and appends its detail. The share and
// the defaults version are not kept.
void AddProjectDetail(TProjectReport &report, int yearCode, int period, TExtended ghgSaving, TExtended carbonIntensity,
                      bool isGas, TExtended outputQuantity, TExtended quantity, TExtended dataReportedShare,
                      int accuracyLevel, int meetsScheme, int socialLevel, int envLevel, const QString &landUse,
                      const QString &standardCode, const QString &feedstock, const QString &country,
                      const QString &fuelType, const QString &versionIdent, const QString &batch, quint8 periodType);
// Appends one non-default value. With rowIndex −1 the entry of the module
// element is found (or appended) and its heading is set; with an index that
// entry is used as it is. Answers the entry's index for the next values.
int AddProjectDataRow(TProjectDatas &datas, int yearCode, int period, int rowIndex, bool emptyTable, int rowNumber,
                      const QString &tableName, const QString &value, const QString &unit, const QString &fieldName,
                      const QString &description, const QString &caption, const QString &moduleTitle, TElement *module,
                      int moduleOrder, const QString &batch, quint8 periodType);
// Fills the three tables, then clears the record, also when filling fails.
void FillProjectReportTables(TMemTable &summaryTable, TMemTable &detailTable, TMemTable &dataTable,
                             TProjectReport &report);
void FillSummaryTable(TMemTable &table, const TProjectSummary &summary);
void FillDetailTable(TMemTable &table, const TProjectDetails &details);
void FillDataTable(TMemTable &table, const TProjectDatas &datas);

// The year and period of a report row as one sortable number: 20150 and 3
// give 201503; the half year 20115 counts as 2011.
int ReportYearMonth(int yearCode, int period);

// ---------------------------------------------------------------------------
// Results of a fuel chain. The chain classes and their arithmetic live in
// the modules layer, which installs the reader when it registers them.

struct TChainReportFigures
{
    TExtended CarbonIntensity = 0; // g CO2e/MJ
    TExtended GHGSaving = 0;       // a fraction
    TExtended DataReportedShare = 0;
    bool MeetsVoluntaryScheme = false;
    // False when the carbon intensity is not a result; the two numbers are
    // then no figures and NotComputable says what is missing.
    bool Computable = true;
    QString NotComputable;
};
using TChainFiguresReader = TChainReportFigures (*)(TElement *fuelChain);
void SetChainFiguresReader(TChainFiguresReader reader);
// Raises ETessaly when no reader is installed: a report without the chains'
// results would be wrong, not empty.
TChainReportFigures ChainReportFigures(TElement *fuelChain);

// ---------------------------------------------------------------------------
// Columns of the monthly consignment CSV, always in this order. The names
// beginning with "mscv" are spelled so on purpose: files and code use them.

enum TMonthlyCSVField {
    mcsvFAdmConsigmntNo,
    mcsvFInternalBatch,
    mcsvFFuelTypeProducedCode,
    mcsvFQuantityFuel,
    mcsvFFeedstockTypeCode,
    mcsvFProcessTypeCode,
    mcsvFCountryOriginCode,
    mcsvFNUTS2CompliantCode,
    mcsvFStandardCode,
    mcsvFEnvLevel,
    mcsvFSocialLevel,
    mcsvFVoluntaryScheme1,
    mcsvFVoluntaryScheme2,
    mcsvFVoluntaryScheme3,
    mcsvFLandUseCode,
    mcsvFCarbonIntensity,
    mcsvFAccuracyLevel,
    mcsvFGHGdataType,
    mcsvFPlantInOperation,
    mcsvFEquivalenceTrading,
    mcsvFSoilCarbonAccumulation,
    mcsvFGHGReady,
    mcsvFBiodiversityReady,
    mcsvFCstockReady,
    mcsvFREDready,
    mscvFDefaultWarning,
    mcsvFCountryPurchaseCode,
    mscvFRestoredDegradedLand,
    mcsvFSupportConsignment,
    mcsvFSupportConsignmentInfo,
    mcsvCertificateNr,
    mcsvSupplierName,
    mscvFRFNBOelec,
};
inline constexpr int MonthlyCSVFieldCount = 33;

// Titles in UTF-8; an empty title: the layout has no such column.
using TMonthlyCSVTitles = std::array<const char *, MonthlyCSVFieldCount>;

// UK scheme, methodology index 0 to 2.
inline constexpr TMonthlyCSVTitles MonthlyCSVTitlesEarly = {
    "",
    "Internal batch no.",
    "Fuel type",
    "Quantity of fuel (liquid=litres / gas=Nm³)",
    "Biofuel feedstock",
    "Biofuel production process",
    "Country",
    "NUTS 2 compliant region",
    "Standard",
    "Env. level",
    "Social level",
    "",
    "",
    "",
    "Land-use on 1 Jan 2008",
    "Carbon intensity g CO2e/MJ",
    "Accuracy level",
    "",
    "Plant in operation at relevant plant age threshold??",
    "Equivalence trading?",
    "",
    "RED-ready - GHG",
    "RED-ready - Biodiversity",
    "RED-ready - C-stock",
    "Overall RED-ready",
    "Fuel chain default value warning issued?",
    "Place of purchase",
    "Restored degraded land bonus claimed",
    "Support provided for consignment",
    "Type of support system",
    "",
    "",
    "",
};

// UK scheme, methodology index 3 and above.
inline constexpr TMonthlyCSVTitles MonthlyCSVTitlesUK = {
    "Administrative consignment no.",
    "Internal reference no.",
    "Fuel type",
    "Quantity of fuel (liquid=litres / gas=Nm³)",
    "Biofuel feedstock",
    "Biofuel production process",
    "Country of origin",
    "NUTS 2 compliant region",
    "",
    "",
    "",
    "Voluntary Scheme 1",
    "Voluntary Scheme 2",
    "Voluntary Scheme 3",
    "Land-use on 1 Jan 2008",
    "Carbon intensity g CO2e/MJ",
    "",
    "Type of GHG data",
    "Plant in operation at relevant plant age threshold?",
    "",
    "Soil carbon accumulation",
    "RED GHG",
    "RED Biodiversity",
    "RED C-stock",
    "RED compliant [indicative]",
    "Fuel chain default value warning issued?",
    "Place of purchase",
    "Restored degraded land bonus claimed",
    "Support provided for consignment",
    "Type of support system",
    "",
    "",
    "",
};

// Irish scheme.
inline constexpr TMonthlyCSVTitles MonthlyCSVTitlesIrish = {
    "Administrative consignment no.",
    "Internal reference no.",
    "Fuel type",
    "Quantity of fuel (liquid=litres / gas=Nm³)",
    "Biofuel feedstock",
    "Biofuel production process",
    "Country of origin",
    "NUTS 2 compliant region",
    "",
    "",
    "",
    "Voluntary Scheme 1",
    "Voluntary Scheme 2",
    "Voluntary Scheme 3",
    "Land-use on 1 Jan 2008",
    "Carbon intensity g CO2e/MJ",
    "",
    "Type of GHG data",
    "Plant in operation",
    "",
    "Soil carbon accumulation",
    "RED GHG",
    "RED Biodiversity",
    "RED C-stock",
    "RED compliant [indicative]",
    "Fuel chain default value warning issued?",
    "Place of purchase",
    "Restored degraded land bonus claimed",
    "Support provided for consignment",
    "Type of support system",
    "Certificate number",
    "Supplier name",
    "RFNBO electricity and GHG",
};

// The title of a column in a table, as text.
QString MonthlyCSVTitle(const TMonthlyCSVTitles &titles, TMonthlyCSVField field);
