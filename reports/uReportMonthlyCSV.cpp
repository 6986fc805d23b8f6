/*
 * Builds the monthly CSV return for one month of one or more projects. The column definitions, the
 * column sets for each scheme, methodology and company type, and the CSV quoting serve a
 * TMonthlyCSVReport, which holds the listed projects and one memory table of rows. BuildRows
 * empties the table and walks each loaded project's fuel chains for the month. The first chain
 * fixes the methodology and layout and shows its columns, and AddChainRow turns each chain into a
 * row through RowValues. FileContents and WriteFile read what the last BuildRows left, so
 * BuildRows must run first; they refuse while a chain lacks a result and encode the lines as
 * Windows-1252 with CR LF endings.
 */
#include "uReportMonthlyCSV.h"

#include "TessalyError.h"
#include "WholeFile.h"
#include "Windows1252.h"
#include "uCalendar.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemProject.h"
#include "uFuelChainRules.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "udmMarlo.h"

#include <QFileInfo>

#include <array>
#include <cmath>

// ---------------------------------------------------------------------------
// Columns

namespace {

// One memory-table field. CSVFields holds one of these per TMonthlyCSVField, so a field's number
// is its index in the array.
struct TCSVFieldDef
{
    const char *Name;
    TMemFieldType Type;
    // Passed to addField; the float and integer fields give 0.
    int Width;
};

// In enumeration order.
constexpr std::array<TCSVFieldDef, MonthlyCSVFieldCount> CSVFields = {{
    {"AdmConsigmntNo", TMemFieldType::String, 255},
    {"InternalBatch", TMemFieldType::String, 255},
    {"FuelTypeProducedCode", TMemFieldType::String, 20},
    {"QuantityFuel", TMemFieldType::Float, 0},
    {"FeedstockTypeCode", TMemFieldType::String, 20},
    {"ProcessTypeCode", TMemFieldType::String, 20},
    {"CountryOriginCode", TMemFieldType::String, 20},
    {"NUTS2CompliantCode", TMemFieldType::String, 15},
    {"StandardCode", TMemFieldType::String, 20},
    {"EnvLevel", TMemFieldType::String, 20},
    {"SocialLevel", TMemFieldType::String, 20},
    {"VoluntaryScheme1", TMemFieldType::String, 20},
    {"VoluntaryScheme2", TMemFieldType::String, 20},
    {"VoluntaryScheme3", TMemFieldType::String, 20},
    {"LandUseCode", TMemFieldType::String, 20},
    {"CarbonIntensity", TMemFieldType::Float, 0},
    {"AccuracyLevel", TMemFieldType::Integer, 0},
    {"GHGdataType", TMemFieldType::String, 50},
    {"PlantInOperation", TMemFieldType::String, 50},
    {"EquivalenceTrading", TMemFieldType::String, 5},
    {"SoilCarbonAccumulation", TMemFieldType::String, 10},
    {"GHGReady", TMemFieldType::String, 5},
    {"Biodiversity", TMemFieldType::String, 5},
    {"Cstock", TMemFieldType::String, 5},
    {"REDready", TMemFieldType::String, 5},
    {"DefaultWarning", TMemFieldType::String, 20},
    {"CountryPurchaseCode", TMemFieldType::String, 20},
    {"RestoredDegradedLand", TMemFieldType::String, 20},
    {"SupportConsignment", TMemFieldType::String, 20},
    {"SupportConsignmentInfo", TMemFieldType::String, 255},
    {"CertificateNr", TMemFieldType::String, 20},
    {"SupplierName", TMemFieldType::String, 20},
    {"RFNBOelec", TMemFieldType::String, 10},
}};

// Hidden until the first chain fixes the columns.
constexpr TMonthlyCSVField HiddenBeforeRows[] = {
    mcsvFAdmConsigmntNo,     mcsvFGHGdataType,
    mcsvFVoluntaryScheme1,   mcsvFVoluntaryScheme2,
    mcsvFVoluntaryScheme3,   mcsvFSoilCarbonAccumulation,
    mcsvFStandardCode,       mcsvFEnvLevel,
    mcsvFSocialLevel,        mcsvFLandUseCode,
    mcsvFAccuracyLevel,      mcsvFProcessTypeCode,
    mcsvFNUTS2CompliantCode, mcsvFPlantInOperation,
    mcsvFEquivalenceTrading, mcsvFGHGReady,
    mcsvFBiodiversityReady,  mcsvFCstockReady,
    mcsvFREDready,           mcsvFCountryPurchaseCode,
    mscvFDefaultWarning,
};

// Bits first to last inclusive. Range(20, 24) sets the five bits 20, 21, 22, 23 and 24; a first
// larger than last gives an empty set.
TMonthlyCSVColumns Range(int first, int last)
{
    TMonthlyCSVColumns set;
    for (int i = first; i <= last; ++i)
        set.set(std::size_t(i));
    return set;
}

} // namespace

// Sets one bit per listed field; a field listed twice sets the same bit again.
TMonthlyCSVColumns MakeColumnSet(std::initializer_list<TMonthlyCSVField> members)
{
    TMonthlyCSVColumns set;
    for (TMonthlyCSVField f : members)
        set.set(std::size_t(f));
    return set;
}

// Bit numbers follow CSVFields: 0–7 run from AdmConsigmntNo to NUTS2CompliantCode, 8–10 are
// standard, environmental and social level, 11–13 the voluntary schemes, 15 CarbonIntensity, 16
// AccuracyLevel, 17 GHGdataType, 18 PlantInOperation, 19 EquivalenceTrading and 20–32
// SoilCarbonAccumulation to RFNBOelec. The Irish set therefore holds every column except 8–10, 16
// and 19.
TMonthlyCSVColumns MonthlyCSVColumnSet(TSchemeType scheme, int methodology, TCompanyType companyType)
{
    TMonthlyCSVColumns set;
    if (scheme == stIrish) {
        set = Range(0, 7) | Range(11, 15) | MakeColumnSet({mcsvFGHGdataType, mcsvFPlantInOperation}) | Range(20, 32);
    } else if (methodology < mtRedReady2011) {
        // Before mtRedReady2011 there is no consignment number, NUTS2, process type or readiness
        // column.
        set = MakeColumnSet({mcsvFInternalBatch, mcsvFFuelTypeProducedCode, mcsvFQuantityFuel, mcsvFFeedstockTypeCode,
                             mcsvFCountryOriginCode, mcsvFStandardCode, mcsvFEnvLevel, mcsvFSocialLevel,
                             mcsvFLandUseCode, mcsvFCarbonIntensity, mcsvFAccuracyLevel});
    } else if (methodology == mtRedReady2011) {
        // mtRedReady2011 shows the levels 8–10 and the two yes/no plant answers, but no voluntary
        // schemes and no soil carbon.
        set = Range(1, 10) | Range(14, 16) | MakeColumnSet({mcsvFPlantInOperation, mcsvFEquivalenceTrading}) |
              Range(21, 24);
    } else {
        // Later UK methodologies match the Irish set up to SoilCarbonAccumulation and the four
        // readiness columns (20–24), without the Irish-only columns from 25 on.
        set = Range(0, 7) | Range(11, 15) | MakeColumnSet({mcsvFGHGdataType, mcsvFPlantInOperation}) | Range(20, 24);
    }
    // A bioliquids generator keeps only the columns that its scheme's set and this mask share. For
    // later UK sets, 26–29 are not in the set, so only 0–7 and CarbonIntensity stay.
    if (companyType == ctBioliquidsGenerator)
        set &= Range(0, 7) | MakeColumnSet({mcsvFCarbonIntensity}) | Range(26, 29);
    return set;
}

// Irish files always take the Irish titles. UK files take the UK titles from mtRedCompliant on and
// the early titles before it.
const TMonthlyCSVTitles &MonthlyCSVTitlesInForce(TSchemeType scheme, int methodology)
{
    if (scheme == stIrish)
        return MonthlyCSVTitlesIrish;
    return methodology >= mtRedCompliant ? MonthlyCSVTitlesUK : MonthlyCSVTitlesEarly;
}

// std::array::at throws std::out_of_range for a field number outside the array.
QString CSVFieldOf(TMonthlyCSVField field)
{
    return QString::fromLatin1(CSVFields.at(std::size_t(field)).Name);
}

// Adds all MonthlyCSVFieldCount fields whatever the scheme; ApplyColumnSet later decides which
// ones show.
void CreateMonthlyCSVFields(TMemTable &table)
{
    table.clearFields();
    for (const TCSVFieldDef &f : CSVFields)
        table.addField(QString::fromLatin1(f.Name), f.Type, f.Width);
}

// Every field is shown exactly when it is in the column set, and is relabelled with the title in
// force, so the table's headings match the file's header.
void ApplyColumnSet(TMemTable &table, TSchemeType scheme, int methodology, TCompanyType companyType)
{
    const TMonthlyCSVColumns set = MonthlyCSVColumnSet(scheme, methodology, companyType);
    const TMonthlyCSVTitles &titles = MonthlyCSVTitlesInForce(scheme, methodology);
    for (int i = 0; i < MonthlyCSVFieldCount; ++i) {
        const QString name = CSVFieldOf(TMonthlyCSVField(i));
        table.setFieldVisible(name, set.test(std::size_t(i)));
        table.setFieldLabel(name, MonthlyCSVTitle(titles, TMonthlyCSVField(i)));
    }
}

// Only files from mtRedReady2011 on start with a line of column titles.
bool MonthlyCSVHasHeader(int methodology)
{
    return methodology >= mtRedReady2011;
}

// Quotes a value only when it holds a comma, a double quote, CR or LF, and doubles each quote
// inside. For example a"b,c becomes "a""b,c", while abc stays as it is.
QString CSVQuoteField(const QString &value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool needs = false;
    for (QChar c : value) {
        if (special.contains(c)) {
            needs = true;
            break;
        }
    }
    if (!needs)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Titles of the columns in the set, in field order, each quoted as needed and joined by commas.
QString BuildHeaderLine(const TMonthlyCSVColumns &columns, const TMonthlyCSVTitles &titles)
{
    QStringList parts;
    for (int i = 0; i < MonthlyCSVFieldCount; ++i)
        if (columns.test(std::size_t(i)))
            parts << CSVQuoteField(MonthlyCSVTitle(titles, TMonthlyCSVField(i)));
    return parts.join(QLatin1Char(','));
}

// Writes the columns in the set, in field order. A null float or integer becomes 0, and any other
// value is written as quoted text. FileContents refuses a table with a null carbon intensity, so
// that 0 never reaches a written file.
QString BuildDataLine(const TMemTable &table, int row, const TMonthlyCSVColumns &columns)
{
    QStringList parts;
    for (int i = 0; i < MonthlyCSVFieldCount; ++i) {
        if (!columns.test(std::size_t(i)))
            continue;
        // Throws when the table lacks a field of that name, which cannot happen once
        // CreateMonthlyCSVFields has run.
        const int field = table.fieldIndexOrThrow(CSVFieldOf(TMonthlyCSVField(i)));
        const QVariant v = table.value(row, field);
        switch (table.field(field).type) {
        case TMemFieldType::Float:
            parts << FloatToStrInv(v.isValid() ? v.toDouble() : 0.0);
            break;
        case TMemFieldType::Integer:
            parts << QString::number(v.isValid() ? v.toLongLong() : 0);
            break;
        default:
            parts << CSVQuoteField(v.toString());
            break;
        }
    }
    return parts.join(QLatin1Char(','));
}

// RowValues leaves CarbonIntensity null only when the chain's result is not computable, so a null
// value marks such a row.
bool CSVRowWithoutResult(const TMemTable &table, int row)
{
    return !table.value(row, CSVFieldOf(mcsvFCarbonIntensity)).isValid();
}

// Names are compared without case. The four readiness columns pass only on "Yes" and
// DefaultWarning passes only on "No", both case-insensitive; every other column has no state.
TCSVCellState CSVCellState(const TMemTable &table, int row, int field)
{
    const QString name = table.field(field).name;
    const QString text = table.text(row, field);
    auto is = [&](const char *wanted) { return text.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0; };
    for (TMonthlyCSVField f : {mcsvFGHGReady, mcsvFBiodiversityReady, mcsvFCstockReady, mcsvFREDready})
        if (name.compare(CSVFieldOf(f), Qt::CaseInsensitive) == 0)
            return is("Yes") ? TCSVCellState::Pass : TCSVCellState::Fail;
    if (name.compare(CSVFieldOf(mscvFDefaultWarning), Qt::CaseInsensitive) == 0)
        return is("No") ? TCSVCellState::Pass : TCSVCellState::Fail;
    return TCSVCellState::None;
}

// ---------------------------------------------------------------------------
// Row values

namespace {

QString YesNo(bool flag)
{
    return flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The answer in force. The held value reads "-" while a default shows, and
// the chain imposes n/a on the soil carbon of RFNBO fuels from 2018.
QString AnswerText(const TvykYesNoUnkNA *property)
{
    const int code = property->AsInteger();
    // A code outside UnknownNoYesNATexts falls back to its first entry.
    return QString::fromLatin1(UnknownNoYesNATexts[code >= 0 && code < int(UnknownNoYesNATexts.size()) ? code : 0]);
}

// The text of the "code" column for the property's item under the chain's defaults version.
QString Code(const TVYKList *property, TDefVersion *version)
{
    return property->ColumnText(version, QStringLiteral("code"));
}

// For Irish fuels that have an end use, the code is looked up by the pair of the fuel's and the
// end use's item indices in the EndUseCode lookup, and the Detail of the found line is used.
// Without a version, or when no line matches, the fuel's own code is used.
QString FuelTypeCode(TElemFuelChain *chain, TDefVersion *version, TSchemeType scheme)
{
    if (scheme == stIrish && version) {
        const QString fuel = chain->FuelTypeProduced->ItemText();
        if (FuelTypeHasEndUse(fuel)) {
            const TDefLookup *lookup = version->Lookups->LookupByIdent(QStringLiteral("EndUseCode"));
            const TAInteger wanted{chain->FuelTypeProduced->ItemIndexIn(version), chain->EndUse->ItemIndexIn(version)};
            int line = -1;
            if (lookup->Find(version->Maps, QString(), {QStringLiteral("FuelTypeProduced"), QStringLiteral("EndUse")},
                             wanted, line) >= 0 &&
                line >= 0)
                return lookup->LineValue(line).Detail;
        }
    }
    return Code(chain->FuelTypeProduced, version);
}

// Names the chain in error messages by its trimmed batch number.
QString ChainName(TElemFuelChain *chain)
{
    const QString batch = TrimBlanks(chain->InternalBatch->AsText());
    return batch.isEmpty() ? QStringLiteral("a fuel chain without batch number")
                           : QStringLiteral("the fuel chain of batch \"%1\"").arg(batch);
}

// Gas is reported in cubic metres: kg / 1000 / (t/m3).
double FuelQuantity(TElemFuelChain *chain, TDefVersion *version)
{
    const double quantity = chain->FuelQuantity->AsFloat();
    const QString type = chain->FuelTypeProduced->ColumnText(version, QStringLiteral("FuelTypeType"));
    // Only a fuel type whose FuelTypeType column reads "0" is converted; every other quantity is
    // written as held.
    if (type.compare(QLatin1String("0"), Qt::CaseInsensitive) != 0)
        return quantity;
    const QString text = chain->FuelTypeProduced->ColumnText(version, QStringLiteral("FuelProdTonnesPerm3"));
    double density = 0;
    if (!TryStrToFloatInv(text, density))
        throw EConvertError(QStringLiteral("The density of the fuel type \"%1\" (%2) is not a number: '%3'.")
                                .arg(chain->FuelTypeProduced->ItemText(), ChainName(chain), text));
    // A zero or non-finite density is refused before the division. For example, 5000 kg at 0.0008
    // t/m3 gives 5000 / 1000 / 0.0008 = 6250 m3.
    if (density == 0 || !std::isfinite(density))
        throw EConvertError(QStringLiteral("The density of the fuel type \"%1\" (%2) is zero.")
                                .arg(chain->FuelTypeProduced->ItemText(), ChainName(chain)));
    return quantity / 1000.0 / density;
}

// Irish files turn the plant codes 4, 5 and 6 into text; any other code, or one that is not a
// number, gives "-". UK files answer Yes or No, but only from obligation year 10 on.
QString PlantInOperation(TElemFuelChain *chain, TDefVersion *version, TSchemeType scheme)
{
    const QString code = Code(chain->PlantInOp, version);
    if (scheme == stIrish) {
        bool ok = false;
        const int n = code.trimmed().toInt(&ok);
        switch (ok ? n : 0) {
        case 4:
            return QStringLiteral("before 2015");
        case 5:
            return QStringLiteral("between 2015 and 2021");
        case 6:
            return QStringLiteral("after 2021");
        default:
            return QStringLiteral("-");
        }
    }
    auto compared = [&]() {
        const int period = chain->PeriodIndex();
        // Period indexes above 7 use the threshold of index 7, so index 9 is compared with
        // PlantThresholdCode(7).
        const int wanted = PlantThresholdCode(period < 8 ? period : 7);
        return YesNo(code.compare(QString::number(wanted), Qt::CaseInsensitive) == 0);
    };
    const int year = chain->ObligationYear();
    if (year >= 11)
        return compared();
    // In year 10 a code of "0" gives "-" instead of No.
    if (year == 10)
        return code == QLatin1String("0") ? QStringLiteral("-") : compared();
    return QStringLiteral("-");
}

// The values of one chain's row, in field order; columns not filled at the
// methodology index stay null.
QVariantList RowValues(TElemFuelChain *chain, int methodology, TSchemeType scheme)
{
    // Starts from one null value per field, so any column this methodology does not fill stays
    // null, and the value list matches the table's field order.
    TDefVersion *version = chain->DefaultsVersion();
    QVariantList v;
    for (int i = 0; i < MonthlyCSVFieldCount; ++i)
        v.append(QVariant());
    auto put = [&](TMonthlyCSVField f, const QVariant &value) { v[int(f)] = value; };

    TREDResults red;
    chain->GetREDResults(methodology, red);

    put(mcsvFInternalBatch, TrimBlanks(chain->InternalBatch->AsText()));
    put(mcsvFFuelTypeProducedCode, FuelTypeCode(chain, version, scheme));
    put(mcsvFQuantityFuel, FuelQuantity(chain, version));
    put(mcsvFFeedstockTypeCode, Code(chain->FeedstockType, version));
    put(mcsvFCountryOriginCode, Code(chain->CountryOrigin, version));
    put(mcsvFCountryPurchaseCode, Code(chain->CountryPurchase, version));
    put(mcsvFLandUseCode, Code(chain->LandUse301105, version));
    // Standard and the two levels are filled only where voluntary schemes are not reported.
    if (!VoluntarySchemesReported(methodology)) {
        put(mcsvFStandardCode, Code(chain->Standard, version));
        put(mcsvFEnvLevel, chain->EnvLevelText());
        put(mcsvFSocialLevel, chain->SocialLevelText());
    }
    // A chain without a result has no number here, never a 0 g/MJ.
    if (red.Computable)
        put(mcsvFCarbonIntensity, double(RoundHalfAway(red.ChainCI, 1)));
    // The accuracy level is put even when the result is not computable.
    put(mcsvFAccuracyLevel, red.Accuracy);

    if (methodology >= mtRedReady2011) {
        put(mcsvFProcessTypeCode, Code(chain->ProcessType, version));
        // Irish files always write "N/A". UK files write "W/NAR" when the result has a by-product,
        // else "EUNA" when the origin country's EUnion column reads "1", else "N/A".
        QString nuts = QStringLiteral("N/A");
        if (scheme != stIrish) {
            if (red.ByProduct != 0)
                nuts = QStringLiteral("W/NAR");
            else if (chain->CountryOrigin->ColumnText(version, QStringLiteral("EUnion")) == QLatin1String("1"))
                nuts = QStringLiteral("EUNA");
        }
        put(mcsvFNUTS2CompliantCode, nuts);
        put(mcsvFGHGReady, YesNo(red.GHGReady));
        put(mcsvFBiodiversityReady, YesNo(red.Biodiversity));
        put(mcsvFCstockReady, YesNo(red.CarbonStock));
        put(mcsvFREDready, YesNo(red.REDReady));
        put(mscvFDefaultWarning, YesNo(chain->DefaultCIWithoutNUTS2()));
        // The RFNBO electricity answer is given only for RFNBO fuels; other fuels write "n/a".
        put(mscvFRFNBOelec, chain->IsRFNBO(version) ? AnswerText(chain->ElectricityRFNBO) : QStringLiteral("n/a"));
    }
    // Only exactly mtRedReady2011 takes these two answers from the chain's yes/no properties.
    if (methodology == mtRedReady2011) {
        put(mcsvFPlantInOperation, YesNo(chain->PlantInOperationOn080123->AsBoolean()));
        put(mcsvFEquivalenceTrading, YesNo(chain->EquivalenceTrading->AsBoolean()));
    }
    if (VoluntarySchemesReported(methodology)) {
        put(mcsvFAdmConsigmntNo, chain->AdmConsigmntNo->AsText());
        put(mcsvFPlantInOperation, PlantInOperation(chain, version, scheme));
        put(mcsvFVoluntaryScheme1, Code(chain->VoluntaryScheme1, version));
        put(mcsvFVoluntaryScheme2, Code(chain->VoluntaryScheme2, version));
        put(mcsvFVoluntaryScheme3, Code(chain->VoluntaryScheme3, version));
        put(mcsvFGHGdataType, Code(chain->GHGdataType, version));
        put(mcsvFSoilCarbonAccumulation, AnswerText(chain->SoilCarbonAccumulation));
        // Only the Irish layout shows these five columns.
        if (scheme == stIrish) {
            put(mscvFRestoredDegradedLand, AnswerText(chain->RestoredDegradedLand));
            put(mcsvFSupportConsignment, AnswerText(chain->SupportConsignment));
            put(mcsvFSupportConsignmentInfo, chain->SupportConsignmentInfo->AsText());
            put(mcsvCertificateNr, chain->CertificateNr->AsText());
            put(mcsvSupplierName, chain->SupplierName->AsText());
        }
    }
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// The report

const char *const MonthlyCSVWarningIrish =
    "Note that you have not supplied information on 'voluntary scheme' or 'soil carbon accumulation'\u2019 for some "
    "of all of your consignments.  Although this is not required for applications for Vantor Certs, it is a legal "
    "requirement for this additional sustainability information to be provided annually.  If you do not verify "
    "this information and included it in your monthly independent verification report, then it will need to be "
    "included in the Annual Information Report and verified in an Annual Independent Verification Assessment "
    "report.\r\n\r\nPlease click on \"Cancel\" if you wish to go back and complete this information or "
    "\"Finished\" if you still want to create your monthly csv report.";

// Returned by MissingInformationWarning for UK projects; the text above is returned for Irish
// ones.
const char *const MonthlyCSVWarningUK =
    "Note that you have not supplied information on 'voluntary scheme' or 'soil carbon accumulation' for some or "
    "all of your administrative consignments. Although this is not required for applications of VRCs it is a legal "
    "requirement for this additional sustainability information to be verified by 12 August following the "
    "obligation period. If you do not verify as part of your application for VRCs then you will need to verify "
    "this information and supply a verifier's statement covering these consignments by 12 August.\r\n\r\nPlease "
    "click on \"Cancel\" if you wish to go back and complete this information or \"Finished\" if you still want "
    "to create your monthly csv report.";

// The project list calls MonthStatus for each project's status. The fields are created once here;
// BuildRows only empties the rows.
TMonthlyCSVReport::TMonthlyCSVReport(int yearCode, int periodNumber)
    : m_yearCode(yearCode), m_period(periodNumber),
      m_projects([this](const TElemProject &project) { return MonthStatus(project); })
{
    CreateMonthlyCSVFields(m_table);
}

TMonthlyCSVReport::~TMonthlyCSVReport() = default;

// Statuses depend on the month, so they are worked out again for every listed project.
void TMonthlyCSVReport::SetMonth(int yearCode, int periodNumber)
{
    m_yearCode = yearCode;
    m_period = periodNumber;
    RefreshStatuses();
}

bool TMonthlyCSVReport::AddProjectFile(const QString &fileName, TElemProject *project)
{
    return m_projects.AddProjectFile(fileName, project);
}

void TMonthlyCSVReport::RemoveProject(int index)
{
    m_projects.RemoveProject(index);
}

void TMonthlyCSVReport::RefreshStatuses()
{
    m_projects.RefreshStatuses();
}

// "ok" when the project's month holds fuel chains, else the project's own message.
QString TMonthlyCSVReport::MonthStatus(const TElemProject &project) const
{
    QString message;
    return project.CheckMonthHasFuelChains(m_yearCode, m_period, message) ? QStringLiteral("ok") : message;
}

// Year codes are tenths of years, so 20150 gives year 2015.0. The label follows the first
// project's calendar, or the data module's when the first entry has no project. Without a data
// module the label is empty and the name ends in "MonthlyReport .csv".
QString TMonthlyCSVReport::SuggestFileName() const
{
    if (m_projects.IsEmpty())
        return QString();
    const TProjectEntry &first = m_projects.Entry(0);
    TdmMarlo *dm = dmMarlo();
    // The month's own dates, under the first project's calendar for the year
    // (its company's months end with the April years).
    const TCompanyContext company =
        first.Project ? CompanyContextOf(first.Project) : (dm ? dm->CompanyContext() : std::nullopt);
    const double year = m_yearCode / 10.0;
    QString label = dm ? PeriodLabel(m_period, PeriodTypeOfYear(year, company), year, company) : QString();
    // Trailing dots are dropped so the label does not run into ".csv" as "..csv".
    while (label.endsWith(QLatin1Char('.')))
        label.chop(1);
    return m_projects.FirstFolder() + QStringLiteral("MonthlyReport ") + label + QStringLiteral(".csv");
}

// Uses the layout fixed by the last BuildRows; before any chain it follows the data module's
// settings.
TMonthlyCSVColumns TMonthlyCSVReport::Columns() const
{
    return MonthlyCSVColumnSet(Scheme(), m_methodology, CompanyType());
}

// The layout taken from the first chain comes first, then the data module, and stUK when neither
// is present.
TSchemeType TMonthlyCSVReport::Scheme() const
{
    if (m_layout)
        return m_layout->Scheme;
    const TdmMarlo *dm = dmMarlo();
    return dm ? dm->SchemeType() : stUK;
}

TCompanyType TMonthlyCSVReport::CompanyType() const
{
    if (m_layout)
        return m_layout->Company;
    const TdmMarlo *dm = dmMarlo();
    return dm ? dm->CompanyType() : ctRenewableSupplier;
}

// Controls stay disabled while the rows are rebuilt, and the guard re-enables them on every exit,
// including an exception from AddChainRow. Such an exception leaves the rows added so far in the
// table.
TMonthlyCSVReport::TBuildResult TMonthlyCSVReport::BuildRows()
{
    TBuildResult result;
    m_table.disableControls();
    struct TEnable
    {
        TMemTable &t;
        ~TEnable() { t.enableControls(); }
    } enable{m_table};

    m_table.clear();
    m_layout.reset();
    m_missingInformation = false;
    m_withoutResult.clear();
    // Until a chain fixes the layout these columns stay hidden, so a month without chains shows
    // none of them.
    for (TMonthlyCSVField f : HiddenBeforeRows)
        m_table.setFieldVisible(CSVFieldOf(f), false);

    for (int i = 0; i < m_projects.Count(); ++i) {
        const TProjectEntry *entry = &m_projects.Entry(i);
        // Entries without a project are skipped; only those whose load failed are reported as not
        // loaded.
        if (!entry->Project) {
            if (entry->LoadFailed)
                result.NotLoaded << entry->FileName;
            continue;
        }
        QList<TElement *> chains;
        entry->Project->CollectMonthFuelChains(m_yearCode, m_period, chains);
        for (int position = 0; position < chains.size(); ++position) {
            // Elements that are not fuel chains are skipped but still count in position, so
            // position is the element's place in the month's list.
            auto *chain = dynamic_cast<TElemFuelChain *>(chains[position]);
            if (!chain)
                continue;
            // The first chain of any listed project fixes the layout, so a
            // first project without chains does not leave a stale one.
            if (!result.HasChains) {
                result.HasChains = true;
                TDefVersion *version = chain->DefaultsVersion();
                m_methodology = version ? version->Methodology() : 0;
                m_layout = TLayout{SchemeOf(chain), CompanyTypeOf(chain)};
                ApplyColumnSet(m_table, Scheme(), m_methodology, CompanyType());
            }
            AddChainRow(chain, *entry, position + 1);
        }
    }
    return result;
}

static void CheckFormulaCells(const QVariantList &values, const TMonthlyCSVColumns &columns,
                              const TMonthlyCSVTitles &titles, const QString &project, TElemFuelChain *chain);

// A project is named by its file name, or by its caption when it has no file. The formula check
// runs before the row is appended, so a refused chain never enters the table.
void TMonthlyCSVReport::AddChainRow(TElemFuelChain *chain, const TProjectEntry &entry, int position)
{
    const TSchemeType scheme = Scheme();
    const QVariantList values = RowValues(chain, m_methodology, scheme);
    const QString project =
        entry.FileName.isEmpty() ? entry.Project->CaptionProp()->AsText() : QFileInfo(entry.FileName).fileName();
    CheckFormulaCells(values, Columns(), MonthlyCSVTitlesInForce(scheme, m_methodology), project, chain);
    const int row = m_table.appendRow(values);
    if (CSVRowWithoutResult(m_table, row)) {
        TChainWithoutResult missing;
        missing.Project = ReportProjectLabel(entry);
        // The year is shown in whole years from the tenths code, as in 2015 for 20150.
        missing.Year = FloatToStr(m_yearCode / 10.0L);
        // Labelled as the month's own dates run (they change with the year).
        const TCompanyContext company = CompanyContextOf(chain);
        missing.Month = PeriodLabel(m_period, PeriodTypeOfYear(m_yearCode / 10.0, company), m_yearCode / 10.0, company);
        missing.Chain = ChainLabel(chain, position);
        missing.Reason = chain->NotComputableReason();
        m_withoutResult << missing;
    }
    // Only methodologies with readiness columns are checked. The flag stays set once any row has
    // all three voluntary schemes at "-" or soil carbon at "-", until the next BuildRows clears
    // it.
    if (m_methodology >= mtRedReady2011 && !m_missingInformation) {
        auto text = [&](TMonthlyCSVField f) { return m_table.text(row, CSVFieldOf(f)); };
        const QString dash = QStringLiteral("-");
        m_missingInformation = (text(mcsvFVoluntaryScheme1) == dash && text(mcsvFVoluntaryScheme2) == dash &&
                                text(mcsvFVoluntaryScheme3) == dash) ||
                               text(mcsvFSoilCarbonAccumulation) == dash;
    }
}

// Empty when nothing is missing, or when a data module exists and the company is a bioliquids
// generator. The Irish text is used only when a data module exists and the scheme is Irish.
QString TMonthlyCSVReport::MissingInformationWarning() const
{
    if (!m_missingInformation || (dmMarlo() && CompanyType() == ctBioliquidsGenerator))
        return QString();
    const bool irish = dmMarlo() && Scheme() == stIrish;
    return QString::fromUtf8(irish ? MonthlyCSVWarningIrish : MonthlyCSVWarningUK);
}

// A spreadsheet opening the file runs a cell that starts like a formula,
// quoted or not. Codes and numbers may start with "-" ("-0.3", a lone "-"),
// so only the texts the user types are refused, naming where to change them.
static void CheckFormulaCells(const QVariantList &values, const TMonthlyCSVColumns &columns,
                              const TMonthlyCSVTitles &titles, const QString &project, TElemFuelChain *chain)
{
    // Only the five columns the user types are checked, and only when they are shown and not
    // empty. The first tab, carriage return, "=", "+", "-" or "@" at a value's start throws an
    // EConvertError.
    for (const TMonthlyCSVField field :
         {mcsvFAdmConsigmntNo, mcsvFInternalBatch, mcsvFSupportConsignmentInfo, mcsvCertificateNr, mcsvSupplierName}) {
        const QString text = values.value(int(field)).toString();
        if (!columns.test(std::size_t(field)) || text.isEmpty())
            continue;
        const QChar first = text.front();
        QString start;
        if (first == u'\t')
            start = QStringLiteral("a tab");
        else if (first == u'\r')
            start = QStringLiteral("a carriage return");
        else if (QStringView(u"=+-@").contains(first))
            start = u'"' + first + u'"';
        else
            continue;
        // The chain is named by its caption, or by its batch number when the caption is blank.
        const QString caption = chain->CaptionText().trimmed();
        throw EConvertError(
            QStringLiteral("The %1 \"%2\" of %3 in the project \"%4\" starts with %5: a spreadsheet "
                           "opening the file would run it as a formula. Change it so that it starts "
                           "otherwise.")
                .arg(MonthlyCSVTitle(titles, field), text,
                     caption.isEmpty() ? ChainName(chain) : QStringLiteral("the fuel chain \"%1\"").arg(caption),
                     project, start));
    }
}

// The administrator reads the file as Windows-1252: a character it lacks
// would arrive as "?", so the user is told which value to change instead.
static void CheckWindows1252(const TMemTable &table, const TMonthlyCSVColumns &columns, const TMonthlyCSVTitles &titles)
{
    // Every shown cell of every row is checked, and the first character with no Windows-1252 byte
    // throws. Rows are counted from 1 in the message.
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int i = 0; i < MonthlyCSVFieldCount; ++i) {
            if (!columns.test(std::size_t(i)))
                continue;
            const QString text = table.text(row, CSVFieldOf(TMonthlyCSVField(i)));
            for (char32_t c : text.toUcs4()) {
                if (CharToWindows1252Byte(c) >= 0)
                    continue;
                QString title = MonthlyCSVTitle(titles, TMonthlyCSVField(i));
                throw EConvertError(QStringLiteral("The value \"%1\" of the column \"%2\" in row %3 holds the "
                                                   "character \"%4\", which a Windows-1252 file cannot hold.")
                                        .arg(text, title, QString::number(row + 1), QString::fromUcs4(&c, 1)));
            }
        }
    }
}

// The checks run in order: first any chain without a result, then the encoding, then the optional
// header line. Every line, the last included, ends in CR LF.
QByteArray TMonthlyCSVReport::FileContents() const
{
    // A line without its carbon intensity is no line of a return.
    if (!m_withoutResult.isEmpty())
        throw ETessaly(QStringLiteral("The file is not written: ") + ChainsWithoutResultText(m_withoutResult.size()));
    const TSchemeType scheme = Scheme();
    const TMonthlyCSVColumns columns = Columns();
    CheckWindows1252(m_table, columns, MonthlyCSVTitlesInForce(scheme, m_methodology));
    QString text;
    const QString eol = QStringLiteral("\r\n");
    if (MonthlyCSVHasHeader(m_methodology))
        text += BuildHeaderLine(columns, MonthlyCSVTitlesInForce(scheme, m_methodology)) + eol;
    for (int row = 0; row < m_table.rowCount(); ++row)
        text += BuildDataLine(m_table, row, columns) + eol;
    return StringToWindows1252(text);
}

void TMonthlyCSVReport::WriteFile(const QString &fileName) const
{
    // WriteWholeFile returns an empty reason on success. When FileContents throws, WriteWholeFile
    // is never called and no file is created.
    const QString reason = WriteWholeFile(fileName, FileContents());
    if (!reason.isEmpty())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}
