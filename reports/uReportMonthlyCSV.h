#pragma once

// The monthly consignment CSV: one line per fuel chain of one reporting
// month, gathered from one or more projects, in the column layout the scheme
// administrator expects for the methodology in force. This is the report's
// logic; the wizard shows it and passes the user's choices in.

#include "MemTable.h"
#include "uCalendar.h"
#include "uReportProjectList.h"
#include "uVYKSharedTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <bitset>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TElemFuelChain;
class TElemProject;

// ---------------------------------------------------------------------------
// Columns

using TMonthlyCSVColumns = std::bitset<MonthlyCSVFieldCount>;

TMonthlyCSVColumns MakeColumnSet(std::initializer_list<TMonthlyCSVField> members);
// The columns of a file: by the scheme, the report's methodology index and
// the company type (bioliquid generators report fewer columns).
TMonthlyCSVColumns MonthlyCSVColumnSet(TSchemeType scheme, int methodology, TCompanyType companyType);
const TMonthlyCSVTitles &MonthlyCSVTitlesInForce(TSchemeType scheme, int methodology);

// The preview table's field of a column.
QString CSVFieldOf(TMonthlyCSVField field);
// Makes the table's fields, one per column in enumeration order.
void CreateMonthlyCSVFields(TMemTable &table);
// Shows the fields of the set in force, hides the others and titles every
// field from the title table in force.
void ApplyColumnSet(TMemTable &table, TSchemeType scheme, int methodology, TCompanyType companyType);

// Files hold no header before the 2011 methodology.
bool MonthlyCSVHasHeader(int methodology);

// A field as written: unchanged, or in double quotes (inner quotes doubled)
// when it holds a comma, a double quote or a line break.
QString CSVQuoteField(const QString &value);
// The titles of the set's columns in enumeration order, joined by ",".
QString BuildHeaderLine(const TMonthlyCSVColumns &columns, const TMonthlyCSVTitles &titles);
// One row of the table: texts as they stand, the integer in decimal, floats
// in invariant general form; an empty number gives "0".
QString BuildDataLine(const TMemTable &table, int row, const TMonthlyCSVColumns &columns);

// A row whose chain has no carbon intensity: the number is left out.
bool CSVRowWithoutResult(const TMemTable &table, int row);

// Pass/fail of the compliance cells, which the preview colours.
enum class TCSVCellState { None, Pass, Fail };
struct TCSVRgb
{
    int Red, Green, Blue;
};
inline constexpr TCSVRgb CSVPassColour{131, 205, 40};
inline constexpr TCSVRgb CSVFailColour{234, 55, 55};
TCSVCellState CSVCellState(const TMemTable &table, int row, int field);

// ---------------------------------------------------------------------------
// The report

class TMonthlyCSVReport
{
public:
    // One listed file: its project, status and ownership (see
    // TReportProjectList).
    using TProjectEntry = TReportProjectEntry;

    // What building the rows found besides the rows.
    struct TBuildResult
    {
        // False when no listed project has a fuel chain in the month: there
        // is nothing to report and the table is empty.
        bool HasChains = false;
        // Listed files that could not be loaded and so gave no rows.
        QStringList NotLoaded;
    };

    TMonthlyCSVReport(int yearCode, int periodNumber);
    ~TMonthlyCSVReport();
    TMonthlyCSVReport(const TMonthlyCSVReport &) = delete;
    TMonthlyCSVReport &operator=(const TMonthlyCSVReport &) = delete;

    int YearCode() const { return m_yearCode; }
    int PeriodNumber() const { return m_period; }
    // Changes the month and refreshes every status.
    void SetMonth(int yearCode, int periodNumber);

    // Lists a project file. With a project (the open one) it is listed as it
    // is; otherwise the file is loaded, and a failure is kept in the entry's
    // status. False when a file of that name (case ignored) is listed.
    bool AddProjectFile(const QString &fileName, TElemProject *project = nullptr);
    void RemoveProject(int index);
    int ProjectCount() const { return m_projects.Count(); }
    const TProjectEntry &Project(int index) const { return m_projects.Entry(index); }
    void RefreshStatuses();
    // The list itself, for the wizard's list panel. Its status rule is the
    // month's: "ok", "selected month not found" or "no fuel chains defined
    // for this month".
    TReportProjectList &Projects() { return m_projects; }

    // "MonthlyReport <period label>.csv" in the folder of the first listed
    // file; empty while nothing is listed.
    QString SuggestFileName() const;

    // Rebuilds the table from the chains of the month, project by project in
    // list order. The first chain found fixes the methodology index and the
    // columns. A chain whose carbon intensity is not a result gets its row
    // without that number and is listed in WithoutResult. Raises when a row
    // cannot be made (a fuel without density), or when a text the user typed
    // would be read as a formula by a spreadsheet (it starts with "=", "+",
    // "-", "@", a tab or a carriage return); the rows built until then
    // stay.
    TBuildResult BuildRows();
    // The chains of the last build whose carbon intensity is not a result.
    // No file is written while there is one.
    const TChainsWithoutResult &WithoutResult() const { return m_withoutResult; }
    TMemTable &Table() { return m_table; }
    const TMemTable &Table() const { return m_table; }
    int Methodology() const { return m_methodology; }
    TMonthlyCSVColumns Columns() const;
    // The scheme and company type of the layout: those of the project of the
    // first chain of the last build (of the open project before one).
    TSchemeType Scheme() const;
    TCompanyType CompanyType() const;

    // Voluntary schemes or soil carbon left unanswered in some row.
    bool MissingInformation() const { return m_missingInformation; }
    // The note the last page shows, or empty when none is due.
    QString MissingInformationWarning() const;

    // Writes the header (from index 2) and one line per table row in the
    // table's current order, CR LF ended, in Windows-1252. The previous file
    // stays until the new one is complete. Raises EInOutError, or as
    // FileContents does.
    void WriteFile(const QString &fileName) const;
    // The file's bytes as WriteFile writes them. A value with a character
    // that Windows-1252 lacks raises EConvertError naming it; a chain without
    // a result raises ETessaly.
    QByteArray FileContents() const;

private:
    QString MonthStatus(const TElemProject &project) const;
    void AddChainRow(TElemFuelChain *chain, const TProjectEntry &entry, int position);

    int m_yearCode;
    int m_period;
    int m_methodology = 0;
    // What the first chain of the last build fixed; none before a build found one.
    struct TLayout
    {
        TSchemeType Scheme;
        TCompanyType Company;
    };
    std::optional<TLayout> m_layout;
    bool m_missingInformation = false;
    TChainsWithoutResult m_withoutResult;
    TReportProjectList m_projects;
    TMemTable m_table;
};

// The texts of the missing-information note.
extern const char *const MonthlyCSVWarningIrish;
extern const char *const MonthlyCSVWarningUK;
