// The monthly CSV report wizard as the person meets it: opened for a month,
// answered from a script that presses its buttons, its file read back by
// Python's csv module (Windows-1252). Fuel chains without modules carry the
// carbon intensity they are given; the defaults are the small CSV fixture.

#include "MemTableModel.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ReportWizardTestSupport.h"
#include "UnwritableFolder.h"
#include "UserInterface.h"
#include "ufmReportMonthlyCSV.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

namespace {

// April 2015 onwards: methodology index 4. Period 3 exists for every company type.
constexpr int kReportYear = 20150;
// Period 3 exists for every company type, so tests that change the company type keep using it.
constexpr int kReportPeriod = 3;

// Fixture for the monthly CSV wizard: Month defaults to the report's year and period, OtherProject
// writes a second project file, and Run opens the wizard with the script's return value as its
// result.
class MonthlyCSVWizard : public uitest::ReportWizardTest
{
protected:
    // Hides testsupport::Month inside the fixture so a call with only the project gives
    // kReportYear and kReportPeriod.
    static TElemMonth *Month(TElemProject *project, int yearCode = kReportYear, int period = kReportPeriod)
    {
        return testsupport::Month(project, yearCode, period);
    }

    // Another project file with two chains in the month.
    QString OtherProject()
    {
        // The second project is a fossil supplier with chains at carbon intensities 50 and 30;
        // these values are what the descending sort check orders later.
        std::unique_ptr<TElemProject> other(CreateElement<TElemProject>(nullptr));
        other->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
        TElemMonth *month = Month(other.get());
        Chain(month, "other-1", 50);
        Chain(month, "other-2", 30);
        // The project is saved to the temporary folder and freed at scope end, so the wizard reads
        // it only from the file.
        other->SaveToFile(File("other.ruq"));
        return File("other.ruq");
    }

    // Opens the wizard for the month; the script acts on it and answers its result.
    void Run(const std::function<int(TfmReportMonthlyCSV &)> &script, int yearCode = kReportYear,
             int period = kReportPeriod)
    {
        // ShowMonthlyCSVReport opens the wizard for the year code and period; the script drives
        // the instance named "fmReportMonthlyCSV".
        RunWizard<TfmReportMonthlyCSV>(
            QStringLiteral("fmReportMonthlyCSV"), [&] { ShowMonthlyCSVReport(yearCode, period); }, script);
    }
};

// The list's rows as "file|status".
QStringList Listed(QWizard &w)
{
    // Reads the first page's file list as "file|status" rows, the same shape the panel test uses.
    QStringList rows;
    auto *list = w.findChild<QTreeWidget *>(QStringLiteral("lvFiles"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
    return rows;
}

QTableView *Grid(QWizard &w)
{
    // The preview grid of the second page; its model is a proxy, which is what lets the header
    // clicks sort it.
    return w.findChild<QTableView *>(QStringLiteral("grCSV"));
}

const TMemTableModel *TableModel(QTableView *grid)
{
    // Unwraps the grid's proxy to the TMemTableModel beneath it; the cast assumes the grid model
    // is always such a proxy.
    return static_cast<const TMemTableModel *>(static_cast<QAbstractProxyModel *>(grid->model())->sourceModel());
}

// Finds a column by its field name instead of its header title, so checks keep working when titles
// change; -1 means the field is not shown.
int ColumnOf(QTableView *grid, const char *field)
{
    const TMemTableModel *model = TableModel(grid);
    // The column index is found in the source model and then used on the proxy, so this relies on
    // the proxy keeping the source's column order.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->table()->field(model->fieldOfColumn(c)).name == QLatin1String(field))
            return c;
    return -1;
}

// A column of the grid as shown.
QStringList Shown(QTableView *grid, const char *field)
{
    // Reads the field's cells as display text through the proxy, in the order currently shown, so
    // a sort changes the result.
    QStringList cells;
    const int column = ColumnOf(grid, field);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        cells << grid->model()->index(r, column).data().toString();
    return cells;
}

// Clicks a column title as a person does, until the column sorts descending.
void SortDescending(QTableView *grid, const char *field)
{
    // ASSERT_GE returns from this function only, and the caller goes on; the EXPECTs at the end
    // then record the failed sort.
    const int column = ColumnOf(grid, field);
    ASSERT_GE(column, 0) << field;
    QHeaderView *header = grid->horizontalHeader();
    // One click may sort ascending and a second descending; the loop stops as soon as the
    // indicator shows descending on this column, so at most two clicks are made.
    for (int click = 0; click < 2 && !(header->sortIndicatorSection() == column &&
                                       header->sortIndicatorOrder() == Qt::DescendingOrder);
         ++click) {
        // Scrolling first brings the header section into view, so the click point computed from
        // its viewport position lands on it.
        grid->scrollTo(grid->model()->index(0, column));
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        // The click goes to the header's viewport at the middle of the section, so it travels the
        // same signal path as a mouse click.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(header->sortIndicatorSection(), column);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Selects the item whose data equals object, then emits activated by hand, because setCurrentIndex
// alone does not emit it and the wizard reacts only to activated.
void Choose(QWizard &w, const char *combo, int object)
{
    auto *c = w.findChild<QComboBox *>(QLatin1String(combo));
    const int index = c->findData(object);
    // A value missing from the combo stops this helper before setCurrentIndex(-1) could clear the
    // selection.
    ASSERT_GE(index, 0) << combo << " " << object;
    c->setCurrentIndex(index);
    Q_EMIT c->activated(index);
}

QString FileNameEdit(QWizard &w)
{
    // The file name edit on the last page; SetFileName replaces its text without going through the
    // browse dialog.
    return w.findChild<QLineEdit *>(QStringLiteral("edFileName"))->text();
}
void SetFileName(QWizard &w, const QString &file)
{
    w.findChild<QLineEdit *>(QStringLiteral("edFileName"))->setText(file);
}

TEST_F(MonthlyCSVWizard, TwoProjectsGiveRowsInListOrderAndTheFileFollowsTheGridsSort)
{
    // pythonCsvRows reads the written file with Python's csv module, so the test cannot run
    // without python3.
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    TElemMonth *month = Month(open());
    Chain(month, "open-1", 10);
    // Carbon intensity 90 gives no GHG saving, which makes at least one compliance cell something
    // other than "Yes" and so red.
    Chain(month, "open-2", 90); // no GHG saving: not RED ready
    dm().SaveProject(File("open.ruq"));
    const QString other = OtherProject();
    const QString label = dm().PeriodLabel(kReportPeriod, open()->PeriodType(), 2015);

    Run([&](TfmReportMonthlyCSV &w) {
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSelectProject));
        EXPECT_EQ(w.currentPage()->title(), QStringLiteral("Monthly CSV report (1/3)"));
        EXPECT_EQ(w.currentPage()->subTitle(), QStringLiteral("Select projects, year and month to export"));
        EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("cbYears"))->currentData().toInt(), kReportYear);
        EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("cbMonths"))->currentData().toInt(), kReportPeriod);
        EXPECT_EQ(Listed(w), QStringList{File("open.ruq") + QStringLiteral("|ok")});
        // The default file name sits in the folder of the saved open project: "MonthlyReport ",
        // the period label and ".csv".
        EXPECT_EQ(FileNameEdit(w), File("MonthlyReport ") + label + QStringLiteral(".csv"));

        // The second answer is the same path in upper case; the list below must still hold
        // other.ruq only once.
        prompts.ExpectOpenFile(other).ExpectOpenFile(other.toUpper());
        Click(w, "bbAdd");
        Click(w, "bbAdd"); // the same file again is listed once
        EXPECT_EQ(Listed(w), (QStringList{File("open.ruq") + QStringLiteral("|ok"), other + QStringLiteral("|ok")}));
        EXPECT_EQ(prompts.Records().last().filter, ProjectFileFilter);
        uitest::Screenshot(&w, QStringLiteral("monthly-csv-1-projects"));

        Click(w, "bbNext");
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paPreview));
        EXPECT_EQ(w.currentPage()->title(), QStringLiteral("Monthly CSV report (2/3)"));
        QTableView *grid = Grid(w);
        // Rows follow the list order, so the open project's chains come before those of other.ruq.
        EXPECT_EQ(Shown(grid, "InternalBatch"), (QStringList{"open-1", "open-2", "other-1", "other-2"}));
        EXPECT_EQ(grid->model()->headerData(ColumnOf(grid, "InternalBatch"), Qt::Horizontal).toString(),
                  QStringLiteral("Internal reference no."));
        // AccuracyLevel is not shown for this reporting period; the period's comment above ties it
        // to methodology index 4.
        EXPECT_EQ(ColumnOf(grid, "AccuracyLevel"), -1) << "not a column from methodology index 3 on";

        // Compliance cells: "Yes" green, anything else red; both occur here.
        QSet<QString> colours;
        // Four compliance fields over all four rows: each cell's background must be green when its
        // text is "Yes" and red otherwise.
        for (const char *field : {"GHGReady", "Biodiversity", "Cstock", "REDready"}) {
            const int column = ColumnOf(grid, field);
            for (int r = 0; r < 4; ++r) {
                const QModelIndex cell = grid->model()->index(r, column);
                const QColor expected =
                    cell.data().toString() == QLatin1String("Yes") ? QColor(131, 205, 40) : QColor(234, 55, 55);
                EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), expected) << field << " row " << r;
                colours << expected.name();
            }
        }
        // Both colours have to occur, so the check above ran on both branches.
        EXPECT_EQ(colours.size(), 2);
        // Columns other than the compliance ones get no background role at all.
        EXPECT_FALSE(grid->model()->index(0, ColumnOf(grid, "InternalBatch")).data(Qt::BackgroundRole).isValid());

        SortDescending(grid, "CarbonIntensity");
        // Sorted by carbon intensity descending: 90, 50, 30, 10 gives open-2, other-1, other-2,
        // open-1.
        EXPECT_EQ(Shown(grid, "InternalBatch"), (QStringList{"open-2", "other-1", "other-2", "open-1"}));
        // Scrolls to the compliance columns only so the screenshot shows them.
        grid->scrollTo(grid->model()->index(0, ColumnOf(grid, "REDready")));
        uitest::Screenshot(&w, QStringLiteral("monthly-csv-2-preview"));

        Click(w, "bbNext");
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSave));
        EXPECT_EQ(w.currentPage()->subTitle(), QStringLiteral("Select file name to create"));
        // No warning group here, since these chains carry their voluntary schemes.
        EXPECT_FALSE(w.findChild<QGroupBox *>(QStringLiteral("gbWarning"))->isVisible());
        // Whoever opens the file learns how to read it.
        const QLabel *encoding = w.findChild<QLabel *>(QStringLiteral("laEncoding"));
        EXPECT_TRUE(encoding && encoding->isVisible());
        const QString note = encoding ? encoding->text() : QString();
        EXPECT_TRUE(note.contains(QStringLiteral("Windows-1252")) && note.contains(QStringLiteral("not UTF-8")))
            << note.toStdString();
        // The name is set straight into the edit, so Finish writes out.csv without a browse or
        // overwrite prompt.
        SetFileName(w, File("out.csv"));
        uitest::Screenshot(&w, QStringLiteral("monthly-csv-3-file-name"));
        return Click(w, "bbFinish");
    });

    // Five rows: the header and the four chains.
    const QList<QStringList> rows = pythonCsvRows(File("out.csv"), QStringLiteral("cp1252"));
    ASSERT_EQ(rows.size(), 5);
    // The header has 20 columns for this methodology.
    EXPECT_EQ(rows[0].size(), 20);
    QStringList batches, intensities;
    for (const QStringList &row : rows.mid(1)) {
        // Column 1 holds the internal batch reference; the carbon intensity column is looked up by
        // its header title.
        batches << row.value(1);
        intensities << row.value(rows[0].indexOf(QStringLiteral("Carbon intensity g CO2e/MJ")));
    }
    // The file keeps the order the grid shows after the sort, not the list order.
    EXPECT_EQ(batches, (QStringList{"open-2", "other-1", "other-2", "open-1"}));
    EXPECT_EQ(intensities, (QStringList{"90", "50", "30", "10"}));
    // Neither sorting nor writing the CSV marks the open project modified.
    EXPECT_FALSE(open()->IsModifiedDeep()) << "a report changes nothing in the project";
}

TEST_F(MonthlyCSVWizard, FinishAsksBeforeReplacingAFileAndNoKeepsTheLastPage)
{
    Chain(Month(open()), "only", 20);
    const QString file = File("out.csv");
    // An existing file with other contents, so overwriting or keeping it can be told apart
    // afterwards.
    writeAll(file, "older file");
    // The question text, with its CRLF line breaks, must match exactly, since ExpectMessage
    // compares the whole text.
    const QString question =
        QStringLiteral("the file \"out.csv\" already exists.\r\n\r\nWould you like to overwrite it ?");
    Run([&](TfmReportMonthlyCSV &w) {
        Click(w, "bbNext");
        Click(w, "bbNext");
        // The browse dialog leaves the overwrite question to Finish.
        prompts.ExpectSaveFile(file);
        // The browse dialog does not ask about replacing the file; that question is left to
        // Finish.
        Click(w, "bbBrowse");
        EXPECT_EQ(FileNameEdit(w), file);
        EXPECT_FALSE(prompts.Records().last().confirmOverwrite);
        EXPECT_EQ(prompts.Records().last().filter, QStringLiteral("CSV files (*.csv);;All files (*)"));

        prompts.ExpectMessage(question, mbNo);
        // Answering No makes Finish return -1 and keeps the wizard on the save page with the old
        // file untouched.
        EXPECT_EQ(Click(w, "bbFinish"), -1);
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSave));
        EXPECT_EQ(readAll(file), QByteArray("older file"));
        // The overwrite question is asked as a warning.
        EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Warning);

        prompts.ExpectMessage(question, mbYes);
        // Answering Yes replaces the file; the new content starts its data row with the batch
        // "only".
        return Click(w, "bbFinish");
    });
    EXPECT_TRUE(readAll(file).contains("only,"));
}

// A chain without a carbon intensity: its preview cell shows "---" in red,
// the last page lists it with what it lacks, and Finish writes nothing
// while it is there.
TEST_F(MonthlyCSVWizard, AChainWithoutResultIsMarkedListedAndFinishRefuses)
{
    TElemMonth *month = Month(open());
    Chain(month, "good", 20);
    // A chain without a carbon intensity; its NotComputableReason must appear on the last page.
    TElemFuelChain *draft = IncompleteChain(month, "draft");
    dm().SaveProject(File("open.ruq"));
    const QString file = File("out.csv");
    Run([&](TfmReportMonthlyCSV &w) {
        Click(w, "bbNext");
        QTableView *grid = Grid(w);
        EXPECT_EQ(Shown(grid, "InternalBatch"), (QStringList{"good", "draft"}));
        // The missing value is shown as "---" and its cell is red, while a computed value has no
        // background.
        EXPECT_EQ(Shown(grid, "CarbonIntensity"), (QStringList{"20", "---"}));
        const int ci = ColumnOf(grid, "CarbonIntensity");
        EXPECT_EQ(grid->model()->index(1, ci).data(Qt::BackgroundRole).value<QColor>(), QColor(234, 55, 55));
        EXPECT_FALSE(grid->model()->index(0, ci).data(Qt::BackgroundRole).isValid());
        // The preview page already carries a note about chains without a result.
        EXPECT_TRUE(w.findChild<QLabel *>(QStringLiteral("laWithoutResultNote"))->isVisible());
        uitest::Screenshot(&w, QStringLiteral("monthly-csv-2-without-result"));

        Click(w, "bbNext");
        EXPECT_TRUE(w.findChild<QGroupBox *>(QStringLiteral("gbWithoutResult"))->isVisible());
        EXPECT_EQ(uitest::ListedWithoutResult(w),
                  (QList<QStringList>{
                      {"open.ruq", "2015",
                       PeriodLabel(kReportPeriod, PeriodTypeOfYear(2015, ctFossilSupplier), 2015, ctFossilSupplier),
                       "draft", draft->NotComputableReason()}}));
        EXPECT_TRUE(
            w.findChild<QLabel *>(QStringLiteral("laWithoutResult"))
                ->text()
                .startsWith(QStringLiteral("1 fuel chain has no carbon intensity. The CSV file is not written")));
        uitest::Screenshot(&w, QStringLiteral("monthly-csv-3-without-result"));

        SetFileName(w, file);
        prompts.ExpectMessageContaining(QStringLiteral("1 fuel chain has no carbon intensity."));
        // Finish refuses with a warning, returns -1 and leaves the wizard on the save page.
        EXPECT_EQ(Click(w, "bbFinish"), -1);
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSave));
        EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Warning);
        // Cancel closes the wizard without a file ever being written.
        return Click(w, "bbCancel");
    });
    EXPECT_FALSE(QFileInfo::exists(file));
}

// The warning group of the last page: voluntary schemes all "-" at
// methodology 3 and later, unless the company reports bioliquids.
TEST_F(MonthlyCSVWizard, MissingVoluntarySchemesWarnUnlessTheCompanyReportsBioliquids)
{
    const struct
    {
        const char *name;
        int company;
        bool schemesGiven;
        bool warned;
    } cases[] = {
        {"schemes missing", ctRenewableSupplier, false, true},
        {"bioliquids", ctBioliquidsGenerator, false, false},
        {"schemes given", ctRenewableSupplier, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case, so chains and the company type of an earlier case do not
        // carry over.
        ASSERT_TRUE(dm().NewProject(false));
        open()->CompanyTypeProp()->SetAsInteger(c.company);
        TElemFuelChain1 *chain = Chain(Month(open()), "m", 20);
        if (!c.schemesGiven) {
            // Picking "-" in all three voluntary scheme fields is the missing-scheme state the
            // warning looks for.
            for (TVYKList *scheme : {chain->VoluntaryScheme1, chain->VoluntaryScheme2, chain->VoluntaryScheme3})
                Pick(scheme, "-");
        }
        Run([&](TfmReportMonthlyCSV &w) {
            Click(w, "bbNext");
            Click(w, "bbNext");
            EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSave));
            // The warning shows only for the renewable supplier without schemes; bioliquids
            // generators and chains with schemes given get none.
            EXPECT_EQ(w.findChild<QGroupBox *>(QStringLiteral("gbWarning"))->isVisible(), c.warned);
            if (c.warned) {
                EXPECT_TRUE(w.findChild<QLabel *>(QStringLiteral("laWarning"))
                                ->text()
                                .startsWith(QStringLiteral("Note that you have not supplied information on 'voluntary "
                                                           "scheme' or 'soil carbon accumulation' for some or all")));
                uitest::Screenshot(&w, QStringLiteral("monthly-csv-3-warning"));
            }
            return int(QDialog::Rejected);
        });
    }
}

// What keeps Next on the first page, and a listed file that cannot be read.
TEST_F(MonthlyCSVWizard, BadInputKeepsTheFirstPageOrAddsNothing)
{
    const QString broken = File("broken.ruq");
    // Malformed XML, so loading fails and its row shows "not loaded: " followed by the error.
    writeAll(broken, "<vyk><not closed");
    // The month exists but is still empty, so the open project's status reports no fuel chains.
    TElemMonth *month = Month(open());
    Run([&](TfmReportMonthlyCSV &w) {
        prompts.ExpectOpenFile(broken);
        Click(w, "bbAdd");
        const QStringList listed = Listed(w);
        EXPECT_EQ(listed.size(), 2);
        // The unsaved open project is shown by its caption plus " (not saved)".
        EXPECT_EQ(listed.value(0), open()->CaptionProp()->AsText() + QStringLiteral(" (not saved)") +
                                       QStringLiteral("|no fuel chains defined for this month"));
        EXPECT_TRUE(listed.value(1).startsWith(broken + QStringLiteral("|not loaded: ")))
            << listed.value(1).toStdString();

        // With no chains in any listed project, Next shows this message, returns -1 and keeps the
        // first page.
        prompts.ExpectMessage(QStringLiteral("There is nothing to report: none of the listed projects has a fuel "
                                             "chain in the selected month."));
        EXPECT_EQ(Click(w, "bbNext"), -1);
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSelectProject));

        // Chains are added while the wizard is open; the next Next builds the report from the
        // current state.
        Chain(month, "good", 20);
        TElemFuelChain1 *bad = Chain(month, "bad", 20);
        // A fuel type without a density cannot be computed; the error names the batch so the user
        // can find it.
        Pick(bad->FuelTypeProduced, "Gas without density");
        prompts.ExpectMessageContaining(QStringLiteral("(the fuel chain of batch \"bad\")"));
        Click(w, "bbNext");
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSelectProject));
        EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Error);

        // With the broken chain deleted, Next moves on to the next check instead of this error.
        delete bad;
        // A batch number a spreadsheet would run: the user is told where it is.
        TElemFuelChain1 *formula = Chain(month, "=HYPERLINK(\"http://example.org\")", 20);
        formula->CaptionProp()->SetAsText(QStringLiteral("Imported chain"));
        prompts.ExpectMessageContaining(QStringLiteral("\"=HYPERLINK(\"http://example.org\")\" of the fuel chain "
                                                       "\"Imported chain\" in the project \"") +
                                        open()->CaptionProp()->AsText() + QStringLiteral("\" starts with \"=\""));
        Click(w, "bbNext");
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSelectProject));
        delete formula;
        // With only "good" left Next reaches the preview, and broken.ruq adds no rows to it.
        Click(w, "bbNext");
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paPreview));
        EXPECT_EQ(Shown(Grid(w), "InternalBatch"), QStringList{"good"}) << "the unreadable file adds no rows";

        // Without a project listed there is no Next.
        Click(w, "bbBack");
        auto *list = w.findChild<QTreeWidget *>(QStringLiteral("lvFiles"));
        // Selecting all rows and removing them empties the list, which disables Next.
        list->selectAll();
        Click(w, "bbRemove");
        EXPECT_TRUE(Listed(w).isEmpty());
        EXPECT_FALSE(w.findChild<QAbstractButton *>(QStringLiteral("bbNext"))->isEnabled());
        return int(QDialog::Rejected);
    });
}

TEST_F(MonthlyCSVWizard, ChangingTheYearKeepsThePeriodAndRefreshesStatusAndName)
{
    Chain(Month(open()), "only", 20);
    dm().SaveProject(File("open.ruq"));
    Run([&](TfmReportMonthlyCSV &w) {
        auto *months = w.findChild<QComboBox *>(QStringLiteral("cbMonths"));
        // Choose emits activated, which updates the statuses and the file name.
        Choose(w, "cbYears", 20160);
        EXPECT_EQ(months->currentData().toInt(), kReportPeriod);
        // The open project's chain is in 2015 only, so in 2016 its status says the month was not
        // found.
        EXPECT_EQ(Listed(w), QStringList{File("open.ruq") + QStringLiteral("|selected month not found")});
        EXPECT_EQ(FileNameEdit(w), File("MonthlyReport ") +
                                       dm().PeriodLabel(kReportPeriod, open()->PeriodType(), 2016) +
                                       QStringLiteral(".csv"));
        // 2018 is the short transition year: its periods are numbered from 0 to 8.
        Choose(w, "cbYears", 20180);
        // Period 3 lies within 2018's range of 0 to 8, so the period stays.
        EXPECT_EQ(months->currentData().toInt(), kReportPeriod);
        // Period 5 chosen in 2018 is kept when going back to 2015, since it exists there too.
        Choose(w, "cbMonths", 5);
        Choose(w, "cbYears", kReportYear);
        EXPECT_EQ(months->currentData().toInt(), 5);
        Choose(w, "cbMonths", kReportPeriod);
        // Back to 2015 and period 3, the open project is "ok" again.
        EXPECT_EQ(Listed(w), QStringList{File("open.ruq") + QStringLiteral("|ok")});
        return int(QDialog::Rejected);
    });
}

TEST_F(MonthlyCSVWizard, IrishCertificateNumberReachesTheFileCutToTwentyCharacters)
{
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    // With the Irish scheme type a new project is an Irish supplier.
    dm().SetSchemeType(stIrish);
    ASSERT_TRUE(dm().NewProject(false));
    ASSERT_EQ(open()->CompanyType(), ctIrishSupplier);
    const QString certificate = QStringLiteral("IE-2016-0001-ABCDEFGHIJKLMNOPQ");
    // 30 characters, so cutting to 20 drops the last ten.
    ASSERT_EQ(certificate.size(), 30);
    TElemFuelChain1 *chain = Chain(Month(open(), 20160), "irish", 20);
    chain->CertificateNr->SetAsText(certificate);
    // Clears the modified flag left by building the project, so the final check sees only what the
    // wizard did.
    open()->ClearModified();
    Run(
        [&](TfmReportMonthlyCSV &w) {
            Click(w, "bbNext");
            EXPECT_EQ(Shown(Grid(w), "CertificateNr"), QStringList{certificate.left(20)});
            Click(w, "bbNext");
            SetFileName(w, File("irish.csv"));
            return Click(w, "bbFinish");
        },
        20160);
    const QList<QStringList> rows = pythonCsvRows(File("irish.csv"), QStringLiteral("cp1252"));
    ASSERT_EQ(rows.size(), 2);
    const int column = rows[0].indexOf(QStringLiteral("Certificate number"));
    ASSERT_GE(column, 0);
    // The file holds the first 20 characters, the same as the grid shows.
    EXPECT_EQ(rows[1].value(column), certificate.left(20));
    // Only the report is cut; the project keeps the full 30-character number.
    EXPECT_EQ(chain->CertificateNr->AsText(), certificate) << "the project keeps it whole";
    EXPECT_FALSE(open()->IsModifiedDeep());
}

TEST_F(MonthlyCSVWizard, AFileThatCannotBeWrittenIsToldAndTheLastPageStays)
{
    Chain(Month(open()), "only", 20);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    // An UnwritableFolder that cannot take effect on this system makes the test skip.
    const UnwritableFolder locked(File("locked"));
    if (!locked.Active())
        GTEST_SKIP() << "no way to make a folder unwritable here";
    Run([&](TfmReportMonthlyCSV &w) {
        Click(w, "bbNext");
        Click(w, "bbNext");
        SetFileName(w, File("locked/out.csv"));
        // The message begins with "Cannot create file" and the full path, and is reported as an
        // error.
        prompts.ExpectMessageContaining(QStringLiteral("Cannot create file \"") + File("locked/out.csv"));
        // Finish returns -1 and the wizard stays on the save page, so a new name can be tried.
        EXPECT_EQ(Click(w, "bbFinish"), -1);
        EXPECT_EQ(w.currentId(), int(TfmReportMonthlyCSV::paSave));
        EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Error);
        uitest::Screenshot(&w, QStringLiteral("monthly-csv-3-file"));
        return int(QDialog::Rejected);
    });
    // No file is left in the locked folder.
    EXPECT_FALSE(QFile::exists(File("locked/out.csv")));
}

} // namespace
