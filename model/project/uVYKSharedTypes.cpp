/*
 * Turns the report records filled by the month, year and project feeders into rows of memory
 * tables. AddAnnualReportChain and AddProjectDetail fold each fuel chain into nested per-name
 * entries that keep quantity-weighted sums. AddProjectDataRow files the chain modules' non-default
 * values under one entry per module element. The Fill functions then divide those sums by their
 * quantities to give percentages and averages rounded to one decimal, and write rows through
 * TTableFill. The FillAnnualReportTables and FillProjectReportTables wrappers clear the record
 * afterwards, so the record must be filled again before the next fill.
 */
#include "uVYKSharedTypes.h"

#include "MemTable.h"
#include "uCalendar.h"
#include "uDefaults.h"
#include "uHelpers.h"
#include "uModelHost.h"

#include <QHash>

#include <initializer_list>

namespace {

// The entry whose key equals `name` without case, appended when missing.
template <class T, class Key>
T &EntryOf(std::vector<T> &entries, Key key, const QString &name)
{
    // The search is linear. A later "biodiesel" adds to an entry first named "Biodiesel", and the
    // first spelling is the one shown.
    for (T &entry : entries)
        if (SameTextIgnoringCase(entry.*key, name))
            return entry;
    T &entry = entries.emplace_back();
    entry.*key = name;
    return entry;
}

// Report percentages and averages: half away from zero, one decimal.
double R(TExtended x)
{
    // Half away from zero, so 2.25 gives 2.3 and -2.25 gives -2.3.
    return double(RoundHalfAway(x, 1));
}

double Percent(TExtended part, TExtended whole)
{
    // The whole must not be 0. Every caller here checks its whole first. For example, 1 out of 3
    // gives 33.3.
    return R(part / whole * 100);
}

// One wanted column: its name and its memory-table type.
struct TFieldSpec
{
    const char *name;
    TMemFieldType type;
};

// Gives the table the report's fields unless it has fields of these names
// already (whoever made them may have set sizes, labels and visibility),
// empties it and holds its views until the rows are in.
class TTableFill
{
public:
    TTableFill(TMemTable &table, std::initializer_list<TFieldSpec> fields) : m_table(table)
    {
        // A table with the same field count and the same names in the same order, compared without
        // case, keeps its fields. Any difference rebuilds them all.
        bool same = table.fieldCount() == int(fields.size());
        int i = 0;
        for (const TFieldSpec &f : fields) {
            if (!same)
                break;
            same = SameTextIgnoringCase(table.field(i).name, QLatin1String(f.name));
            ++i;
        }
        // The views are held before the fields or rows change, and are released only by the
        // destructor, even when an Append throws.
        table.disableControls();
        if (same) {
            // Keeping the fields removes the rows only, so sizes, labels and visibility set by the
            // table's owner survive.
            table.clear();
        } else {
            // The fields are rebuilt with the types given, which drops any settings made on the
            // old fields.
            table.clearFields();
            for (const TFieldSpec &f : fields)
                table.addField(QLatin1String(f.name), f.type);
        }
    }
    ~TTableFill() { m_table.enableControls(); }
    TTableFill(const TTableFill &) = delete;
    TTableFill &operator=(const TTableFill &) = delete;

    void Append(const QVariantList &values) { m_table.appendRow(values); }

private:
    TMemTable &m_table;
};

constexpr TMemFieldType ftText = TMemFieldType::String;
constexpr TMemFieldType ftMemo = TMemFieldType::Memo;
constexpr TMemFieldType ftInt = TMemFieldType::Integer;
constexpr TMemFieldType ftFloat = TMemFieldType::Float;
constexpr TMemFieldType ftBool = TMemFieldType::Boolean;

// Clears a record when it leaves scope, whether the fill worked or not.
template <class Record, void (*ClearFn)(Record &)>
struct TClearOnExit
{
    // The record is held by reference, so it must outlive this guard. ClearFn runs during stack
    // unwinding as well.
    Record &record;
    ~TClearOnExit() { ClearFn(record); }
};

QString ReportPeriodLabel(int period, int periodType, int yearCode)
{
    // Without a model host, the label is built with no company context.
    const TCompanyContext company = ModelHost() ? ModelHost()->CompanyContext() : std::nullopt;
    return PeriodLabel(period, periodType, yearCode / 10.0, company);
}

} // namespace

// ---------------------------------------------------------------------------
// Year overview

void ClearAnnualReport(TAnnualReport &report)
{
    report.FuelTypes.clear();
    report.Feedstocks.clear();
    report.Total = 0;
    report.WithoutResult.clear();
}

void AddAnnualReportChain(TAnnualReport &report, const QString &fuelType, const QString &country, TExtended ghgSaving,
                          TExtended carbonIntensity, TExtended quantity, TExtended dataReportedShare, int meetsScheme,
                          int socialLevel, int envLevel, const QString &landUse, const QString &standard,
                          const QString &feedstock)
{
    // Each sum is weighted by this quantity, so the fillers can later divide by the summed
    // quantity to get weighted averages.
    const TExtended q = quantity;
    report.Total += q;

    TFuelTypeVolume &fuel = EntryOf(report.FuelTypes, &TFuelTypeVolume::Name, fuelType);
    fuel.Quantity += q;
    TAnnualReport1Line &line = EntryOf(fuel.Lines, &TAnnualReport1Line::Feedstock, feedstock);
    line.Quantity += q;
    line.ReportedQuantity += q * dataReportedShare;
    // Only a level above 0 counts as meeting the standard. A level of 0 or below adds nothing to
    // these sums.
    if (envLevel > 0)
        line.EnvQuantity += q;
    if (socialLevel > 0)
        line.SocialQuantity += q;
    if (meetsScheme != 0)
        line.SchemeQuantity += q;
    line.CIQuantity += q * carbonIntensity;
    line.SavingQuantity += q * ghgSaving;

    TFeedStockVolume &stock = EntryOf(report.Feedstocks, &TFeedStockVolume::Name, feedstock);
    stock.Quantity += q;
    // The levels are grouped by their display texts, not by their numbers, so two levels that give
    // the same text share one line.
    const QString envText = VoluntarySchemeName(envLevel, 0);
    const QString socialText = VoluntarySchemeName(socialLevel, 0);
    const QString schemeText = YesNoText(meetsScheme);
    TAnnualReport2Line *match = nullptr;
    for (TAnnualReport2Line &l : stock.Lines) {
        // A feedstock line is one combination of these six texts, each compared without case. Any
        // difference opens a new line.
        if (SameTextIgnoringCase(l.Country, country) && SameTextIgnoringCase(l.Standard, standard) &&
            SameTextIgnoringCase(l.LandUse, landUse) && SameTextIgnoringCase(l.EnvLevelText, envText) &&
            SameTextIgnoringCase(l.SocialLevelText, socialText) && SameTextIgnoringCase(l.SchemeText, schemeText)) {
            match = &l;
            break;
        }
    }
    if (!match) {
        match = &stock.Lines.emplace_back();
        match->Country = country;
        match->Standard = standard;
        match->LandUse = landUse;
        match->EnvLevelText = envText;
        match->SocialLevelText = socialText;
        match->SchemeText = schemeText;
    }
    match->Quantity += q;
    match->CIQuantity += q * carbonIntensity;
    match->SavingQuantity += q * ghgSaving;
}

void FillAnnualFuelTable(TMemTable &table, const TAnnualReport &report)
{
    TTableFill fill(table, {{"FuelType", ftText},
                            {"FeedstockType", ftText},
                            {"QtyPercent", ftFloat},
                            {"DataReportedPercent", ftFloat},
                            {"MeetingStandardsPercent", ftFloat},
                            {"MeetingSocStdPercent", ftFloat},
                            {"MeetingVScPercent", ftFloat},
                            {"AvgCarbonIntensity", ftFloat},
                            {"AvgGHGSaving", ftFloat},
                            {"OverallVolumePercentage", ftFloat}});
    // The grand total sums every fuel type, including those that are skipped below for a quantity
    // of 0 or less.
    TExtended grand = 0;
    for (const TFuelTypeVolume &fuel : report.FuelTypes)
        grand += fuel.Quantity;
    for (const TFuelTypeVolume &fuel : report.FuelTypes) {
        if (!(fuel.Quantity > 0))
            continue;
        for (const TAnnualReport1Line &line : fuel.Lines) {
            const TExtended q = line.Quantity;
            if (q == 0)
                continue;
            // A weight for the template, kept as a plain fraction.
            const double share = grand != 0 ? double(q / grand) : 0.0;
            // The average carbon intensity is the quantity-weighted mean. Chains of 100 at 30 and
            // 300 at 10 give 6000 / 400 = 15.0. The saving is stored as a fraction and comes out
            // as a percentage.
            fill.Append({fuel.Name, line.Feedstock, Percent(q, fuel.Quantity), Percent(line.ReportedQuantity, q),
                         Percent(line.EnvQuantity, q), Percent(line.SocialQuantity, q), Percent(line.SchemeQuantity, q),
                         R(line.CIQuantity / q), Percent(line.SavingQuantity, q), share});
        }
    }
}

void FillAnnualFeedstockTable(TMemTable &table, const TAnnualReport &report)
{
    TTableFill fill(table, {{"FeedstockType", ftText},
                            {"QtyPercent", ftFloat},
                            {"Country", ftText},
                            {"Standard", ftText},
                            {"EnvLevel", ftText},
                            {"SocLevel", ftText},
                            {"VScLevel", ftText},
                            {"LandUse", ftText},
                            {"CarbonIntensity", ftFloat},
                            {"GHGSaving", ftFloat}});
    // Only feedstocks with a positive total give rows. Lines with quantity 0 are skipped, so no
    // division by 0 can happen.
    for (const TFeedStockVolume &stock : report.Feedstocks) {
        if (!(stock.Quantity > 0))
            continue;
        for (const TAnnualReport2Line &line : stock.Lines) {
            const TExtended q = line.Quantity;
            if (q == 0)
                continue;
            // QtyPercent here is the line's share of its feedstock, not of the year.
            fill.Append({stock.Name, Percent(q, stock.Quantity), line.Country, line.Standard, line.EnvLevelText,
                         line.SocialLevelText, line.SchemeText, line.LandUse, R(line.CIQuantity / q),
                         Percent(line.SavingQuantity, q)});
        }
    }
}

void FillAnnualReportTables(TMemTable *fuelTable, TMemTable *feedstockTable, TAnnualReport &report)
{
    // The record is cleared after filling, also when a fill throws, so a record can feed tables
    // only once.
    TClearOnExit<TAnnualReport, ClearAnnualReport> clear{report};
    if (fuelTable)
        FillAnnualFuelTable(*fuelTable, report);
    if (feedstockTable)
        FillAnnualFeedstockTable(*feedstockTable, report);
}

// ---------------------------------------------------------------------------
// Multi-project report

void ClearProjectReport(TProjectReport &report)
{
    report.Summary.clear();
    report.Details.clear();
    report.Datas.clear();
    report.WithoutResult.clear();
}

void AddProjectDetail(TProjectReport &report, int yearCode, int period, TExtended ghgSaving, TExtended carbonIntensity,
                      bool isGas, TExtended outputQuantity, TExtended quantity, TExtended dataReportedShare,
                      int accuracyLevel, int meetsScheme, int socialLevel, int envLevel, const QString &landUse,
                      const QString &standardCode, const QString &feedstock, const QString &country,
                      const QString &fuelType, const QString &versionIdent, const QString &batch, quint8 periodType)
{
    // These two arguments are accepted but not stored.
    Q_UNUSED(dataReportedShare);
    Q_UNUSED(versionIdent);
    const TExtended q = quantity;

    TSummaryByFuel &fuel = EntryOf(report.Summary, &TSummaryByFuel::FuelType, fuelType);
    fuel.Quantity += q;
    fuel.OutputQuantity += outputQuantity;
    TSummaryByFuelAndFeedStock &stock = EntryOf(fuel.Feedstocks, &TSummaryByFuelAndFeedStock::Feedstock, feedstock);
    stock.Quantity += q;
    TSummaryByFuelFeedAndOrigin &origin = EntryOf(stock.Origins, &TSummaryByFuelFeedAndOrigin::Origin, country);
    origin.Quantity += q;
    origin.OutputQuantity += outputQuantity;
    // As in the year overview, a level of 1 or more counts as meeting the standard.
    if (envLevel >= 1)
        origin.EnvQuantity += q;
    if (socialLevel >= 1)
        origin.SocialQuantity += q;
    // meetsScheme is used as a multiplier, so it adds the full quantity only when it is 1.
    origin.SchemeQuantity += meetsScheme * q;
    origin.CIQuantity += carbonIntensity * q;
    origin.AccuracyQuantity += accuracyLevel * q;

    // Each call appends exactly one detail row, even for a batch label that was already seen.
    TProjectDetail &d = report.Details.emplace_back();
    d.YearCode = yearCode;
    d.Period = period;
    d.PeriodType = periodType;
    d.Batch = batch;
    d.Quantity = q;
    d.OutputQuantity = outputQuantity;
    d.IsGas = isGas;
    d.FuelType = fuelType;
    d.Feedstock = feedstock;
    d.Country = country;
    d.StandardCode = standardCode;
    d.EnvLevelText = VoluntarySchemeName(envLevel, 0);
    d.SocialLevelText = VoluntarySchemeName(socialLevel, 0);
    d.MeetsScheme = YesNoText(meetsScheme);
    d.LandUse = landUse;
    d.CarbonIntensity = carbonIntensity;
    d.GHGSaving = ghgSaving;
    d.AccuracyLevel = accuracyLevel;
}

int AddProjectDataRow(TProjectDatas &datas, int yearCode, int period, int rowIndex, bool emptyTable, int rowNumber,
                      const QString &tableName, const QString &value, const QString &unit, const QString &fieldName,
                      const QString &description, const QString &caption, const QString &moduleTitle, TElement *module,
                      int moduleOrder, const QString &batch, quint8 periodType)
{
    // Any index outside the list, including -1, starts a new lookup. Only a valid index skips the
    // search and leaves the heading as it is.
    if (rowIndex < 0 || rowIndex >= int(datas.size())) {
        rowIndex = -1;
        // The entry is matched by module pointer across the whole list, not only within the
        // current month.
        for (int i = 0; i < int(datas.size()); ++i)
            if (datas[i].Module == module) {
                rowIndex = i;
                break;
            }
        if (rowIndex < 0) {
            datas.emplace_back();
            rowIndex = int(datas.size()) - 1;
        }
        // The heading of a found entry is overwritten with this call's year, period, batch and
        // titles.
        TProjectData &d = datas[rowIndex];
        d.YearCode = yearCode;
        d.Period = period;
        d.PeriodType = periodType;
        d.Batch = batch;
        d.ModuleOrder = moduleOrder;
        d.Module = module;
        d.ModuleTitle = moduleTitle;
        d.Caption = caption;
        d.Description = description;
    }
    // Values are appended in the order the rows arrive. Sorting happens only when the table is
    // filled.
    TProjectDatasNondefault &v = datas[rowIndex].Values.emplace_back();
    v.TableName = tableName;
    v.Row = rowNumber;
    v.EmptyTable = emptyTable;
    v.FieldName = fieldName;
    v.Unit = unit;
    v.Value = value;
    return rowIndex;
}

int ReportYearMonth(int yearCode, int period)
{
    // 20150 and 3 give 201503. A half-year code such as 20115 is truncated to 2011, giving 201103.
    return (yearCode / 10) * 100 + period;
}

void FillSummaryTable(TMemTable &table, const TProjectSummary &summary)
{
    TTableFill fill(table, {{"FuelType", ftText},
                            {"FeedStock", ftText},
                            {"Country", ftText},
                            {"volume", ftFloat},
                            {"VantorVolume", ftFloat},
                            {"VolumePercent", ftFloat},
                            {"VantorVolumePercent", ftFloat},
                            {"MeetingEnv", ftFloat},
                            {"MeetingSoc", ftFloat},
                            {"MeetingVSc", ftFloat},
                            {"AvgAccuracyLevel", ftFloat},
                            {"AvgCarbonI", ftFloat}});
    for (const TSummaryByFuel &fuel : summary) {
        if (!(fuel.Quantity > 0))
            continue;
        for (const TSummaryByFuelAndFeedStock &stock : fuel.Feedstocks) {
            if (!(stock.Quantity > 0))
                continue;
            for (const TSummaryByFuelFeedAndOrigin &o : stock.Origins) {
                const TExtended q = o.Quantity;
                if (!(q > 0))
                    continue;
                // A fuel whose output quantity sums to 0 or less shows 0 here, instead of a
                // division by 0.
                const double outputPercent =
                    fuel.OutputQuantity > 0 ? Percent(o.OutputQuantity, fuel.OutputQuantity) : 0.0;
                // The volume columns show the raw sums. The accuracy level and carbon intensity
                // are quantity-weighted averages over this origin.
                fill.Append({fuel.FuelType, stock.Feedstock, o.Origin, double(q), double(o.OutputQuantity),
                             Percent(q, fuel.Quantity), outputPercent, Percent(o.EnvQuantity, q),
                             Percent(o.SocialQuantity, q), Percent(o.SchemeQuantity, q), R(o.AccuracyQuantity / q),
                             R(o.CIQuantity / q)});
            }
        }
    }
}

void FillDetailTable(TMemTable &table, const TProjectDetails &details)
{
    {
        // The fill lives in its own block, so its destructor re-enables the views before the sort
        // below runs.
        TTableFill fill(table, {{"FuelType", ftText},
                                {"yearmonth", ftInt},
                                {"Period", ftText},
                                {"batch", ftText},
                                {"qty", ftFloat},
                                {"VantorQty", ftFloat},
                                {"Unit", ftText},
                                {"Feedstock", ftText},
                                {"Origin", ftText},
                                {"Standard", ftText},
                                {"EnvLevel", ftText},
                                {"SocLevel", ftText},
                                {"VScLevel", ftText},
                                {"LandUse", ftText},
                                {"Carbon", ftFloat},
                                {"GHGSaving", ftFloat},
                                {"AccuracyLevel", ftInt},
                                {"method", ftInt}});
        for (const TProjectDetail &d : details) {
            fill.Append({d.FuelType, ReportYearMonth(d.YearCode, d.Period),
                         ReportPeriodLabel(d.Period, d.PeriodType, d.YearCode), d.Batch, double(d.Quantity),
                         double(d.OutputQuantity), d.IsGas ? QStringLiteral("kg") : QStringLiteral("litres"),
                         d.Feedstock, d.Country, d.StandardCode, d.EnvLevelText, d.SocialLevelText, d.MeetsScheme,
                         d.LandUse, double(d.CarbonIntensity), double(d.GHGSaving * 100), d.AccuracyLevel,
                         TDefVersion::MethodologyOfCode(d.YearCode)});
        }
    }
    // Rows are appended in feed order and put in order by fuel type, year-month and batch only
    // here.
    table.sort(QStringLiteral("FuelType;Yearmonth;batch"));
}

void FillDataTable(TMemTable &table, const TProjectDatas &datas)
{
    {
        TTableFill fill(table, {{"yearmonth", ftInt},
                                {"period", ftText},
                                {"batch", ftText},
                                {"ModuleOrder", ftInt},
                                {"ModuleId", ftInt},
                                {"ModuleTitle", ftText},
                                {"module", ftText},
                                {"moduledetail", ftMemo},
                                {"arrayname", ftText},
                                {"arrayrow", ftInt},
                                {"EmptyArray", ftBool},
                                {"fieldname", ftText},
                                {"unit", ftText},
                                {"value", ftText}});
        // Numbered by first appearance, so one element keeps one number.
        QHash<const TElement *, int> ids;
        for (const TProjectData &d : datas) {
            auto it = ids.constFind(d.Module);
            if (it == ids.constEnd())
                it = ids.insert(d.Module, int(ids.size()) + 1);
            const int moduleId = it.value();
            // An empty caption gives an empty title instead of bare parentheses.
            const QString title = d.Caption.isEmpty() ? QString() : u'(' + d.Caption + u')';
            // A missing description is stored as a null value. A present one starts on a new line
            // after a CR LF.
            const QVariant detail =
                d.Description.isEmpty() ? QVariant() : QVariant(QStringLiteral("\r\n") + d.Description);
            for (const TProjectDatasNondefault &v : d.Values) {
                fill.Append({ReportYearMonth(d.YearCode, d.Period),
                             ReportPeriodLabel(d.Period, d.PeriodType, d.YearCode), d.Batch, d.ModuleOrder, moduleId,
                             title, d.ModuleTitle, detail, v.TableName, v.Row, v.EmptyTable, v.FieldName, v.Unit,
                             v.Value});
            }
        }
    }
    // The sort orders rows by period, batch and module order, then by array, row and field name.
    table.sort(QStringLiteral("Yearmonth;batch;moduleOrder;arrayname;arrayRow;fieldname"));
}

void FillProjectReportTables(TMemTable &summaryTable, TMemTable &detailTable, TMemTable &dataTable,
                             TProjectReport &report)
{
    // All three tables are filled before the record is cleared. A throw in any fill still clears
    // it.
    TClearOnExit<TProjectReport, ClearProjectReport> clear{report};
    FillSummaryTable(summaryTable, report.Summary);
    FillDetailTable(detailTable, report.Details);
    FillDataTable(dataTable, report.Datas);
}

QString MonthlyCSVTitle(const TMonthlyCSVTitles &titles, TMonthlyCSVField field)
{
    const int i = int(field);
    // An index outside the enum range answers empty. An empty title means the layout has no such
    // column.
    return i >= 0 && i < MonthlyCSVFieldCount ? QString::fromUtf8(titles[i]) : QString();
}
