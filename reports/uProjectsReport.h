#pragma once

// The projects report: one or more project files over a range of reporting
// periods. This is its logic: the bounds of the report (the listed
// projects' whole range, or a period the person chose), each project's
// status, the file name it proposes, and the four tables the printed report
// reads (project information, summary, detail and non-default data). The
// printed layout is in reports/layouts and the wizard in ui/.
//
//   TProjectsReport report;
//   report.Projects().AddProjectFile("/data/a.ruq");
//   report.SetPeriod({.Specific = true, .FromYear = 2015, .ToYear = 2015});
//   report.Build();                       // fills Files(), Summary() ...
//   TProjectsReportTexts texts = report.Texts();

#include "MemTable.h"
#include "uCalendar.h"
#include "uReportProjectList.h"
#include "uVYKSharedTypes.h"

#include <QString>

#include <climits>
#include <set>

struct TFedMonths;

// The period the person chose; a period number of -1 leaves that end open.
struct TProjectsReportPeriod
{
    bool Specific = false;
    int FromYear = 0;
    int FromPeriod = -1;
    int ToYear = 0;
    int ToPeriod = -1;
};

// From and to year (whole years) and period numbers. Unset while no listed
// project has months: the from year is then the largest integer.
struct TProjectsReportBounds
{
    int FromYear = INT_MAX;
    int FromPeriod = -1;
    int ToYear = -1;
    int ToPeriod = -1;

    bool IsSet() const { return FromYear != INT_MAX; }
    bool operator==(const TProjectsReportBounds &) const = default;
};

// The texts the printed report shows besides its tables.
struct TProjectsReportTexts
{
    QString CompanyName;
    QString CompanyAddress;
    QString PeriodCovered;
    // Empty unless the figures add consignments of both schemes together.
    QString SchemesNote;
    QString Defaults; // the defaults database's last modification
    QString AppVersion;
    bool Bioliquid = false;
};

// What the project information says besides the project's own values.
inline const QString SNothingInPeriod =
    QStringLiteral("Nothing: the project has no month in the period of this report");
inline const QString SNoConsignments =
    QStringLiteral("Nothing: its months in the period of this report hold no fuel chains");
inline const QString SUnsavedChanges =
    QStringLiteral("This report shows the project as it is open, with changes not yet saved to the file.");
inline const QString SNoMonthCovered = QStringLiteral("none: no listed project has a month in the chosen period");
inline const QString SSchemesMixed =
    QStringLiteral("The listed projects are of both schemes, UK and Irish: the totals of this report add their "
                   "consignments together.");

// The statuses of a listed project.
inline const QString SProjectOk = QStringLiteral("ok");
inline const QString SProjectNoChains = QStringLiteral("project has no fuel chains defined");
inline const QString SProjectOutsidePeriod = QStringLiteral("project is not defined in the selected period");

// The project's address lines: address, CR LF, zip and city, and ", country"
// when a country is given.
QString ProjectCompanyAddress(const TElemProject &project);

class TProjectsReport
{
public:
    TProjectsReport();
    ~TProjectsReport();
    TProjectsReport(const TProjectsReport &) = delete;
    TProjectsReport &operator=(const TProjectsReport &) = delete;

    TReportProjectList &Projects() { return m_projects; }
    const TReportProjectList &Projects() const { return m_projects; }

    // Changes the period and refreshes every status.
    void SetPeriod(const TProjectsReportPeriod &period);
    const TProjectsReportPeriod &Period() const { return m_period; }

    // The chosen period, or the union of the listed projects' ranges: the
    // smallest first year with its first period (the smaller on a tie of
    // whole years) to the largest last year with its last period (the
    // larger on a tie).
    TProjectsReportBounds GetReportBounds() const;
    // "ok", or why the project gives nothing for the period.
    QString ProjectStatus(const TElemProject &project) const;

    // "<folder of the first file>projects report <from> - <to>", without
    // extension; empty while nothing is listed.
    QString SuggestBaseName() const;

    // Fills the project information (one row per listed project with
    // months) and, from the months inside the bounds, the summary, detail
    // and data tables. A chain whose carbon intensity is not a result is
    // left out of them and listed in WithoutResult. Each project's row says
    // its scheme, what it gives the report (or that it gives nothing) and,
    // for the open project, whether the report shows changes not yet saved.
    void Build();
    // The chains of the last Build without a result; the report is not
    // printed while there is one.
    const TChainsWithoutResult &WithoutResult() const { return m_withoutResult; }
    TMemTable &Files() { return m_files; }
    TMemTable &Summary() { return m_summary; }
    TMemTable &Detailed() { return m_detailed; }
    TMemTable &Data() { return m_data; }

    // The covered range of the last Build: from the first to the last month
    // the report took of the listed projects; without a chosen period, their
    // whole range. False when it took none.
    bool CoveredRange(double &firstYear, int &firstPeriod, double &lastYear, int &lastPeriod) const;
    // The header and footer texts of the last Build.
    TProjectsReportTexts Texts() const;

private:
    // Widens the covered range to the months a project gave.
    void Cover(const TFedMonths &fed);
    // The first listed project that loaded; nullptr when none did.
    const TElemProject *FirstProject() const;

    TReportProjectList m_projects;
    TProjectsReportPeriod m_period;
    TMemTable m_files;
    TMemTable m_summary;
    TMemTable m_detailed;
    TMemTable m_data;
    TProjectReport m_record;
    TChainsWithoutResult m_withoutResult;
    double m_firstYear = 1e9;
    int m_firstPeriod = 0;
    double m_lastYear = 0;
    int m_lastPeriod = 0;
    // A project with months was listed; the schemes of those that gave figures.
    bool m_anyMonths = false;
    std::set<TSchemeType> m_schemes;
};
