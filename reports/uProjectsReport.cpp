/*
 * Collects a list of projects into four in-memory tables: one row per project file, plus summary,
 * detail and data tables filled from a shared report record. Build clears the record and asks each
 * project with reported months to feed it for the report bounds, which are the chosen period or
 * the span of all projects. It labels the project's entries without a result, widens the covered
 * range from the months fed and writes the file row; FillProjectReportTables then turns the record
 * into the other three tables. The list's status texts come from ProjectStatus, which compares
 * each project's range with the chosen period, and SetPeriod refreshes them. Texts reads company,
 * covered period and version notes from the first project and from the state Build left.
 */
#include "uProjectsReport.h"

#include "uCalendar.h"
#include "uDefaults.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "udmMarlo.h"

#include <QFileInfo>

#include <cmath>

namespace {

// One column of an in-memory table. Size is the text length for string fields and 0 for every
// other type listed here.
struct TFieldDef
{
    const char *Name;
    TMemFieldType Type;
    int Size;
};

constexpr TMemFieldType Text = TMemFieldType::String;
constexpr TMemFieldType Memo = TMemFieldType::Memo;
constexpr TMemFieldType Int = TMemFieldType::Integer;
constexpr TMemFieldType Float = TMemFieldType::Float;

// The file table's columns, in the order Build's appendRow supplies its 17 values. Adding or
// moving a field here needs the same change there.
const TFieldDef FileFields[] = {
    {"filename", Text, 512},
    {"title", Text, 250},
    {"Company", Text, 100},
    {"Address", Memo, 0},
    {"Zip", Text, 15},
    {"City", Text, 50},
    {"Country", Text, 50},
    {"Contact", Text, 100},
    {"Email", Text, 100},
    {"Phone", Text, 50},
    {"description", Memo, 0},
    {"period", Text, 50},
    {"lastmodification", TMemFieldType::DateTime, 0},
    {"creation", TMemFieldType::DateTime, 0},
    // What the report says of the project besides its own values.
    {"included", Text, 250},
    {"unsaved", Text, 250},
    {"scheme", Text, 10},
};

// In the order the report feeders write them; they keep these fields.
const TFieldDef SummaryFields[] = {
    {"FuelType", Text, 50},
    {"FeedStock", Text, 50},
    {"Country", Text, 50},
    {"volume", Float, 0},
    {"VantorVolume", Float, 0},
    {"VolumePercent", Float, 0},
    {"VantorVolumePercent", Float, 0},
    {"MeetingEnv", Float, 0},
    {"MeetingSoc", Float, 0},
    {"MeetingVSc", Float, 0},
    {"AvgAccuracyLevel", Float, 0},
    {"AvgCarbonI", Float, 0},
};

// Columns of m_detailed, whose rows FillProjectReportTables writes.
const TFieldDef DetailFields[] = {
    {"FuelType", Text, 50},    {"yearmonth", Int, 0},   {"Period", Text, 80},   {"batch", Text, 80},
    {"qty", Float, 0},         {"VantorQty", Float, 0}, {"Unit", Text, 10},     {"Feedstock", Text, 50},
    {"Origin", Text, 50},      {"Standard", Text, 50},  {"EnvLevel", Text, 10}, {"SocLevel", Text, 10},
    {"VScLevel", Text, 4},     {"LandUse", Text, 50},   {"Carbon", Float, 0},   {"GHGSaving", Float, 0},
    {"AccuracyLevel", Int, 0}, {"method", Int, 0},
};

// Columns of m_data, also filled by FillProjectReportTables.
const TFieldDef DataFields[] = {
    {"yearmonth", Int, 0},
    {"period", Text, 50},
    {"batch", Text, 50},
    {"ModuleOrder", Int, 0},
    {"ModuleId", Int, 0},
    {"ModuleTitle", Text, 250},
    {"module", Text, 50},
    {"moduledetail", Memo, 0},
    {"arrayname", Text, 50},
    {"arrayrow", Int, 0},
    {"EmptyArray", TMemFieldType::Boolean, 0},
    {"fieldname", Text, 80},
    {"unit", Text, 50},
    {"value", Text, 50},
};

// Existing fields are cleared first, so a second call rebuilds the structure instead of adding
// duplicates. The count comes from the array's size, not from a number kept by hand.
template <std::size_t N>
void CreateFields(TMemTable &table, const TFieldDef (&fields)[N])
{
    table.clearFields();
    for (const TFieldDef &f : fields)
        table.addField(QLatin1String(f.Name), f.Type, f.Size);
}

QString Prop(const TElemProject &project, const char *name)
{
    // A property the project lacks gives an empty text rather than failing.
    const TVYKProperty *p = project.FindProperty(QLatin1String(name));
    return p ? p->AsText() : QString();
}

// A day count as a date and time; null for a project that never had one.
QVariant DateOf(const TVYKfloat *day)
{
    // A zero, negative or NaN day count gives a null value; the negated test also catches NaN.
    if (!day || !(day->AsFloat() > 0))
        return QVariant();
    return DoubleToDateTime(day->AsFloat());
}

// Under the project's own calendar.
QString RangeLabel(const TElemProject &project, int firstP, int lastP, int periodType, double firstYear,
                   double lastYear)
{
    return PeriodRangeLabel(firstP, lastP, periodType, firstYear, lastYear, CompanyContextOf(&project));
}

} // namespace

QString ProjectCompanyAddress(const TElemProject &project)
{
    // Street lines come first, then zip and city on their own line after CR LF, then ", country"
    // only when a country is set. For example: "1 Road\r\nAB1 2CD Town, UK". Zip and city are
    // joined by a space even when either is empty.
    QString address = Prop(project, "CompanyAddress") + QStringLiteral("\r\n") + Prop(project, "CompanyZip") + u' ' +
                      Prop(project, "CompanyCity");
    const QString country = Prop(project, "CompanyCountry");
    if (!country.isEmpty())
        address += QStringLiteral(", ") + country;
    return address;
}

// The project list asks this report for each project's status text, so statuses follow m_period.
// All four tables get their columns once here.
TProjectsReport::TProjectsReport() : m_projects([this](const TElemProject &project) { return ProjectStatus(project); })
{
    CreateFields(m_files, FileFields);
    CreateFields(m_summary, SummaryFields);
    CreateFields(m_detailed, DetailFields);
    CreateFields(m_data, DataFields);
}

TProjectsReport::~TProjectsReport() = default;

void TProjectsReport::SetPeriod(const TProjectsReportPeriod &period)
{
    m_period = period;
    // Statuses depend on the period, so they are recomputed each time it changes.
    m_projects.RefreshStatuses();
}

TProjectsReportBounds TProjectsReport::GetReportBounds() const
{
    TProjectsReportBounds b;
    // A chosen period is used exactly as given, open ends (-1) included.
    if (m_period.Specific) {
        b = {m_period.FromYear, m_period.FromPeriod, m_period.ToYear, m_period.ToPeriod};
        return b;
    }
    // Otherwise the bounds start from their default values and widen to each project's reported
    // range, comparing the year first and then the period.
    for (int i = 0; i < m_projects.Count(); ++i) {
        const TElemProject *project = m_projects.Entry(i).Project;
        double first = 0, last = 0;
        int firstP = 0, lastP = 0;
        if (!project || !project->ReportedRange(first, firstP, last, lastP))
            continue;
        // Whole years: 2011 and 2011.5 are one year here.
        const int from = int(std::trunc(first));
        const int to = int(std::trunc(last));
        if (from < b.FromYear || (from == b.FromYear && firstP < b.FromPeriod)) {
            b.FromYear = from;
            b.FromPeriod = firstP;
        }
        if (to > b.ToYear || (to == b.ToYear && lastP > b.ToPeriod)) {
            b.ToYear = to;
            b.ToPeriod = lastP;
        }
    }
    return b;
}

QString TProjectsReport::ProjectStatus(const TElemProject &project) const
{
    double first = 0, last = 0;
    int firstP = 0, lastP = 0;
    // A project with nothing reported gets SProjectNoChains whatever the period.
    if (!project.ReportedRange(first, firstP, last, lastP))
        return SProjectNoChains;
    if (m_period.Specific) {
        // An open end (-1) reaches to the start or the end of its year.
        const double from = m_period.FromYear + (m_period.FromPeriod < 0 ? 0 : m_period.FromPeriod) / 100.0;
        const double to = m_period.ToYear + (m_period.ToPeriod < 0 ? 99 : m_period.ToPeriod) / 100.0;
        // Positions compare as year + period / 100. For example, with FromYear 2021 and FromPeriod
        // -1, from is 2021.00; a project ending in 2020 period 12 gives 2020.12 and lies outside.
        // This ordering holds only for periods below 100.
        if (std::trunc(last) + lastP / 100.0 < from || std::trunc(first) + firstP / 100.0 > to)
            return SProjectOutsidePeriod;
    }
    return SProjectOk;
}

QString TProjectsReport::SuggestBaseName() const
{
    if (m_projects.IsEmpty())
        return QString();
    // The name uses m_period's years even when no specific period is chosen, for example "projects
    // report 2020 - 2021".
    return m_projects.FirstFolder() +
           QStringLiteral("projects report %1 - %2").arg(m_period.FromYear).arg(m_period.ToYear);
}

void TProjectsReport::Build()
{
    ClearProjectReport(m_record);
    const TProjectsReportBounds bounds = GetReportBounds();
    // The covered range is reset to a first year far above any real year and a last year of 0,
    // which CoveredRange reads as nothing covered.
    m_firstYear = 1e9;
    m_firstPeriod = 0;
    m_lastYear = 0;
    m_lastPeriod = 0;
    // Controls stay disabled while the file table is refilled. The guard's destructor re-enables
    // them even if a project throws.
    m_files.disableControls();
    struct TResume
    {
        TMemTable &table;
        ~TResume() { table.enableControls(); }
    } resume{m_files};
    m_files.clear();

    m_anyMonths = false;
    m_schemes.clear();
    int counter = 0;
    for (int i = 0; i < m_projects.Count(); ++i) {
        const TReportProjectEntry &entry = m_projects.Entry(i);
        TElemProject *project = entry.Project;
        double first = 0, last = 0;
        int firstP = 0, lastP = 0;
        if (!project || !project->ReportedRange(first, firstP, last, lastP))
            continue;
        m_anyMonths = true;
        // Sizes are taken before feeding, so only the entries this project adds are labelled and
        // counted.
        const qsizetype known = m_record.WithoutResult.size();
        const qsizetype consignments = m_record.Details.size();
        TFedMonths fed;
        const bool any = project->FeedProjectReport(m_record, bounds.FromYear, bounds.FromPeriod, bounds.ToYear,
                                                    bounds.ToPeriod, counter, &fed);
        for (qsizetype k = known; k < m_record.WithoutResult.size(); ++k)
            m_record.WithoutResult[k].Project = ReportProjectLabel(entry);
        const qsizetype given = m_record.Details.size() - consignments;
        // Only projects that fed months widen the covered range.
        if (any)
            Cover(fed);
        // Only projects that gave consignments count toward the mixed-schemes note.
        if (given > 0)
            m_schemes.insert(project->Scheme());

        // What the project gives the report, in its own calendar.
        QString included = SNothingInPeriod;
        if (any) {
            const QString months =
                RangeLabel(*project, fed.FirstNumber, fed.LastNumber, ptAutomatic, fed.FirstYear, fed.LastYear);
            // For example, one consignment gives "From <months> (1 consignment)". Months fed
            // without consignments give SNoConsignments.
            included = given > 0 ? QStringLiteral("From %1 (%2 %3)")
                                       .arg(months)
                                       .arg(given)
                                       .arg(given == 1 ? QStringLiteral("consignment") : QStringLiteral("consignments"))
                                 : SNoConsignments;
        }
        // The open project is reported as it stands, which the file may not.
        const bool unsaved = !entry.Owned && project->IsModifiedDeep();
        // Any scheme other than Irish is written with the UK scheme's name.
        m_files.appendRow(
            {QFileInfo(entry.FileName).fileName(), project->CaptionProp()->AsText(), Prop(*project, "CompanyName"),
             Prop(*project, "CompanyAddress"), Prop(*project, "CompanyZip"), Prop(*project, "CompanyCity"),
             Prop(*project, "CompanyCountry"), Prop(*project, "CompanyContact"), Prop(*project, "CompanyEmail"),
             Prop(*project, "CompanyPhone"), project->DescriptionProp()->AsText(),
             QStringLiteral("From ") + RangeLabel(*project, firstP, lastP, ptAutomatic, first, last),
             DateOf(project->LastModificationDateProp()), DateOf(project->CreationDateProp()), included,
             unsaved ? SUnsavedChanges : QString(),
             QString::fromLatin1(SchemeData[project->Scheme() == stIrish ? stIrish : stUK].Name)});
    }
    // Filling clears the record.
    m_withoutResult = m_record.WithoutResult;
    FillProjectReportTables(m_summary, m_detailed, m_data, m_record);
}

// Keeps the earliest first month and the latest last month across calls, comparing the year, then
// the period number. Build resets the range before its loop.
void TProjectsReport::Cover(const TFedMonths &fed)
{
    if (fed.FirstYear < m_firstYear || (fed.FirstYear == m_firstYear && fed.FirstNumber < m_firstPeriod)) {
        m_firstYear = fed.FirstYear;
        m_firstPeriod = fed.FirstNumber;
    }
    if (fed.LastYear > m_lastYear || (fed.LastYear == m_lastYear && fed.LastNumber > m_lastPeriod)) {
        m_lastYear = fed.LastYear;
        m_lastPeriod = fed.LastNumber;
    }
}

bool TProjectsReport::CoveredRange(double &firstYear, int &firstPeriod, double &lastYear, int &lastPeriod) const
{
    // m_lastYear stays 0 until Cover runs, so 0 means that no project fed a month.
    if (m_lastYear == 0)
        return false;
    firstYear = m_firstYear;
    firstPeriod = m_firstPeriod;
    lastYear = m_lastYear;
    lastPeriod = m_lastPeriod;
    return true;
}

const TElemProject *TProjectsReport::FirstProject() const
{
    // Entries without a loaded project are skipped. The project found supplies the report's
    // company and calendar in Texts.
    for (int i = 0; i < m_projects.Count(); ++i)
        if (const TElemProject *p = m_projects.Entry(i).Project)
            return p;
    return nullptr;
}

TProjectsReportTexts TProjectsReport::Texts() const
{
    TProjectsReportTexts t;
    const TdmMarlo *dm = dmMarlo();
    const TElemProject *first = FirstProject();
    if (first) {
        t.CompanyName = Prop(*first, "CompanyName");
        t.CompanyAddress = ProjectCompanyAddress(*first);
        double firstYear = 0, lastYear = 0;
        int firstP = 0, lastP = 0;
        // The covered period is labelled in the first project's own period type, while file rows
        // use ptAutomatic. When months were reported but none fed the report, SNoMonthCovered is
        // shown instead.
        if (CoveredRange(firstYear, firstP, lastYear, lastP))
            t.PeriodCovered =
                QStringLiteral("From ") + RangeLabel(*first, firstP, lastP, first->PeriodType(), firstYear, lastYear);
        else if (m_anyMonths)
            t.PeriodCovered = SNoMonthCovered;
    }
    // More than one scheme among projects that gave consignments adds the mixed-schemes note.
    if (m_schemes.size() > 1)
        t.SchemesNote = SSchemesMixed;
    // The first project speaks for the report, as for its company.
    if (dm) {
        // Without any project, the application's own defaults and company type are used.
        if (const TDefDefaults *defaults = first ? first->Defaults() : dm->Defaults())
            t.Defaults = defaults->Versions->Lastmodification;
        t.AppVersion = dm->VersionText();
        t.Bioliquid = (first ? first->CompanyType() : dm->CompanyType()) == ctBioliquidsGenerator;
    }
    return t;
}
