// The year overview wizard as the person meets it: opened for a year,
// answered from a script that presses its buttons; the workbook it saves and
// the printed report's preview, where Find and the PDF export are used.

#include "MemTableModel.h"
#include "ReportPreview.h"
#include "ReportWizardTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UnwritableFolder.h"
#include "UserInterface.h"
#include "ufmReportAnnual.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace testsupport;

namespace {

// Fixture for the year overview wizard: builds extra project files for chosen years and opens the
// wizard through RunWizard, with the script's return value taken as the wizard's result.
class YearOverviewWizard : public uitest::ReportWizardTest
{
protected:
    // A project file with one chain in a month of that year.
    QString ProjectFile(const QString &name, int yearCode, const char *feedstock, double ci)
    {
        // The project starts as a fossil supplier and gets a single chain in period 3 of the given
        // year, with the feedstock and carbon intensity passed in.
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
        project->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
        Chain(Month(project.get(), yearCode, 3), "p", ci, feedstock);
        // The file is saved and then the project is freed at scope end, so the wizard can only see
        // it by loading the file.
        project->SaveToFile(File(name));
        return File(name);
    }

    void Run(int yearCode, const std::function<int(TfmReportAnnual &)> &script)
    {
        // ShowYearOverview opens the wizard for the year code; the script runs on the instance
        // named "fmReportAnnual".
        RunWizard<TfmReportAnnual>(
            QStringLiteral("fmReportAnnual"), [&] { ShowYearOverview(yearCode); }, script);
    }
};

// Returns the grid's horizontal header titles in column order, as the model reports them.
QStringList Titles(QTableView *grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Returns one row's cells as display text; the column count comes from the same model, so no cell
// is missed.
QStringList Row(QTableView *grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->index(row, c).data().toString();
    return out;
}

TEST_F(YearOverviewWizard, PreviewWorkbookAndPrintedReportOfTwoProjects)
{
    // 2015: Wheat 1000 l at 20 and 1000 l at 30 g/MJ, used cooking oil 3000 l at 10.
    TElemMonth *month = Month(open(), 20150, 3);
    // Chain with no feedstock or quantity given; together with the 1000 l Wheat chain in other.ruq
    // it makes the 2015 totals in the comment above.
    Chain(month, "a", 20);
    Chain(month, "b", 10, "Used cooking oil", 3000);
    dm().SaveProject(File(QStringLiteral("open.ruq")));
    const QString other = ProjectFile(QStringLiteral("other.ruq"), 20150, "Wheat", 30);
    // later.ruq has only a 2016 chain, so its carbon intensity of 99 must not reach the 2015
    // tables.
    const QString later = ProjectFile(QStringLiteral("later.ruq"), 20160, "Wheat", 99);
    const QString workbook = File(QStringLiteral("overview.xls"));
    const QString pdf = File(QStringLiteral("Year overview 2015.pdf"));

    Run(20150, [&](TfmReportAnnual &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Year overview"));
        EXPECT_EQ(w.currentPage()->title(), QStringLiteral("Year overview (1/3)"));
        EXPECT_EQ(w.currentPage()->subTitle(), QStringLiteral("Select projects and period for this report"));
        EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("cbYears"))->currentData().toInt(), 20150);
        // The two queued file answers are used by the two Add clicks that follow, in this order.
        prompts.ExpectOpenFile(other).ExpectOpenFile(later);
        Click(w, "bbAdd");
        Click(w, "bbAdd");
        // A project without the year is "ok" too; it adds nothing.
        EXPECT_EQ(uitest::ListedStatuses(w), (QStringList{"ok", "ok", "ok"}));
        uitest::Screenshot(&w, QStringLiteral("year-overview-1-projects"));

        Click(w, "bbNext");
        EXPECT_EQ(w.currentPage()->title(), QStringLiteral("Year overview (2/3)"));
        auto *fuels = w.findChild<QTableView *>(QStringLiteral("gr1"));
        auto *feedstocks = w.findChild<QTableView *>(QStringLiteral("grTable2"));
        // Methodology index 4: voluntary schemes instead of standards and levels.
        EXPECT_EQ(Titles(fuels),
                  (QStringList{"Fuel", "Feedstock", "% fuel by feedstock", "% data reported",
                               "% meeting a voluntary scheme", "Carbon intensity (per MJ)", "GHG saving (%)"}));
        EXPECT_EQ(Titles(feedstocks),
                  (QStringList{"Feedstock", "% of total fuel for feedstock", "Origin", "voluntary sch.",
                               "Land use on 01 Jan 2008", "Carbon intensity (per MJ)", "GHG saving (%)"}));
        // One fuel with two feedstocks: two rows.
        EXPECT_EQ(fuels->model()->rowCount(), 2);
        // Wheat share: 1000 l + 1000 l = 2000 l of the 5000 l total, so 40 percent; the used
        // cooking oil row gets 3000 of 5000, 60 percent.
        EXPECT_EQ(Row(fuels, 0).mid(0, 3), (QStringList{"Biodiesel", "Wheat", "40"}));
        // Column 5 is the carbon intensity, weighted by volume: (1000·20 + 1000·30) / 2000 = 25.
        EXPECT_EQ(Row(fuels, 0).value(5), QStringLiteral("25"));
        EXPECT_EQ(Row(fuels, 1).mid(0, 3), (QStringList{"Biodiesel", "Used cooking oil", "60"}));
        uitest::Screenshot(&w, QStringLiteral("year-overview-2-preview"));

        Click(w, "bbNext");
        EXPECT_EQ(w.currentPage()->title(), QStringLiteral("Year overview (3/3)"));
        // The base name sits in the folder of the saved open project and carries the year, with no
        // extension.
        EXPECT_EQ(w.Overview().SuggestBaseName(), File(QStringLiteral("Year overview 2015")));
        uitest::Screenshot(&w, QStringLiteral("year-overview-3-results"));

        // The workbook, opened afterwards; the wizard stays.
        prompts.ExpectSaveFile(workbook).ExpectOpenExternally(workbook);
        Click(w, "bbExport");
        // The record one before last is the save dialog; the last one is the external open that
        // came after it.
        EXPECT_EQ(prompts.Records().at(prompts.Records().size() - 2).filter,
                  QStringLiteral("Excel files (*.xls);;Excel XML files (*.xml);;All files (*)"));
        // Exporting does not close the wizard, so the print step below still runs on the same
        // results page.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.ExportFileName(), workbook);

        // The printed report: Find, then its PDF, opened afterwards; closing
        // the preview comes back to the wizard.
        prompts.ExpectDialog(QStringLiteral("ReportPreview"), [&](QDialog &d) {
            auto &preview = static_cast<TReportPreviewDialog &>(d);
            // Two pages are expected here, and Find for "general information" must move to page 2,
            // where table 2 starts.
            EXPECT_EQ(preview.pageCount(), 2);
            EXPECT_EQ(preview.layout().subject, QStringLiteral("Year overview 2015"));
            EXPECT_EQ(preview.layout().pdfFileName, pdf);
            // The text queued here is the search string asked for when actFind is triggered.
            prompts.ExpectTextInput(QStringLiteral("general information"));
            preview.findChild<QAction *>(QStringLiteral("actFind"))->trigger();
            EXPECT_EQ(preview.currentPage(), 2) << "table 2 starts the second page";
            uitest::Screenshot(&d, QStringLiteral("year-overview-preview"));
            // The PDF export inside the preview asks for a save path and then opens the file, just
            // as the workbook export did.
            prompts.ExpectSaveFile(pdf).ExpectOpenExternally(pdf);
            preview.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
            return int(QDialog::Accepted);
        });
        Click(w, "bbPrint");
        EXPECT_TRUE(w.isVisible());
        // After the preview closes the wizard is still on the results page, so Finish is clicked
        // from there.
        EXPECT_EQ(w.currentId(), int(TfmReportAnnual::paResults));
        return Click(w, "bbFinish");
    });

    // The workbook: UTF-16 with its byte-order mark, the fuel once, both feedstocks.
    const QByteArray bytes = readAll(workbook);
    // FF FE is the UTF-16 little-endian byte-order mark; it is skipped before decoding on the next
    // line.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString xml = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    // Biodiesel appears once even though it has two feedstock rows.
    EXPECT_EQ(xml.count(QStringLiteral(">Biodiesel<")), 1);
    // Wheat is counted twice, once in the fuel table and once in the feedstock table.
    EXPECT_EQ(xml.count(QStringLiteral(">Wheat<")), 2) << "in both tables";
    EXPECT_TRUE(xml.contains(QStringLiteral(">Weighted average (all fuels)<")));
    // The PDF written from the preview must begin with a PDF 1.6 header.
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF-1.6"));
    EXPECT_FALSE(open()->IsModifiedDeep()) << "a report changes nothing in the project";
}

TEST_F(YearOverviewWizard, TheYearAsked)
{
    // Each case gives a year code to ask for, whether to switch to a comma decimal locale, the
    // year the combo must select and the base name expected.
    const struct
    {
        const char *name;
        int asked;
        bool comma;
        int selected;
        const char *baseName;
    } cases[] = {
        {"half year", 20115, false, 20115, "Year overview 2011.5"},
        {"comma locale", 20115, true, 20115, "Year overview 2011,5"},
        {"not in the list", 19990, false, 20080, "Year overview 2008"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The German locale is set before the wizard opens, so both the combo and the suggested
        // name are formatted with it.
        if (c.comma)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Run(c.asked, [&](TfmReportAnnual &w) {
            auto *years = w.findChild<QComboBox *>(QStringLiteral("cbYears"));
            EXPECT_EQ(years->currentData().toInt(), c.selected);
            // The open project has not been saved: no folder.
            EXPECT_EQ(w.Overview().SuggestBaseName(), QString::fromUtf8(c.baseName));
            // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a
            // user's choice would; the overview updates only on that.
            years->setCurrentIndex(years->findData(20150));
            Q_EMIT years->activated(years->currentIndex());
            EXPECT_EQ(w.Overview().YearCode(), 20150);
            EXPECT_EQ(w.Overview().SuggestBaseName(), QStringLiteral("Year overview 2015"));
            return int(QDialog::Rejected);
        });
        // The English locale is restored after every case, so a later case or test does not
        // inherit the comma separator.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
}

TEST_F(YearOverviewWizard, AWorkbookThatCannotBeWrittenIsToldAndTheWizardStays)
{
    // At least one chain with a result is needed, or the earlier pages would stop before export.
    Chain(Month(open(), 20150, 3), "a", 20);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const UnwritableFolder locked(File(QStringLiteral("locked")));
    // Where the platform or user rights cannot make a folder unwritable, the test is skipped
    // instead of failing.
    if (!locked.Active())
        GTEST_SKIP() << "no way to make a folder unwritable here";
    const QString workbook = File(QStringLiteral("locked/overview.xls"));
    Run(20150, [&](TfmReportAnnual &w) {
        Click(w, "bbNext");
        Click(w, "bbNext");
        // The save answer points into the locked folder; the message that follows must name the
        // workbook file.
        prompts.ExpectSaveFile(workbook).ExpectMessageContaining(QStringLiteral("overview.xls"));
        Click(w, "bbExport");
        // The write failure is reported as an error, and the wizard stays on the results page.
        EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Error);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.currentId(), int(TfmReportAnnual::paResults));
        return int(QDialog::Rejected);
    });
    // A failed write leaves no partial workbook behind.
    EXPECT_FALSE(QFile::exists(workbook));
}

// One chain of the year with a carbon intensity and one without: the tables
// count the first alone and say that one is left out; the last page lists
// the other with what it lacks, and neither the workbook nor the print is
// made while it is there.
TEST_F(YearOverviewWizard, AChainWithoutResultIsListedAndNothingIsExportedOrPrinted)
{
    TElemMonth *month = Month(open(), 20150, 3);
    Chain(month, "a", 20);
    // This chain has no carbon intensity; its NotComputableReason is the reason text expected on
    // the last page.
    TElemFuelChain *draft = IncompleteChain(month, "draft");
    dm().SaveProject(File(QStringLiteral("open.ruq")));
    const QString workbook = File(QStringLiteral("overview.xls"));
    Run(20150, [&](TfmReportAnnual &w) {
        Click(w, "bbNext");
        auto *fuels = w.findChild<QTableView *>(QStringLiteral("gr1"));
        // Only the chain with a result is counted, so Wheat is 100 percent at carbon intensity 20.
        EXPECT_EQ(fuels->model()->rowCount(), 1);
        EXPECT_EQ(Row(fuels, 0).mid(0, 3), (QStringList{"Biodiesel", "Wheat", "100"}));
        EXPECT_EQ(Row(fuels, 0).value(5), QStringLiteral("20"));
        auto *note = w.findChild<QLabel *>(QStringLiteral("laNothingToReport"));
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().startsWith(QStringLiteral("1 fuel chain has no carbon intensity.")))
            << note->text().toStdString();

        Click(w, "bbNext");
        // A row has the file name, the year, the period label (taken from the overview itself),
        // the batch name and the reason.
        EXPECT_EQ(uitest::ListedWithoutResult(w),
                  (QList<QStringList>{{"open.ruq", "2015", w.Overview().WithoutResult().value(0).Month, "draft",
                                       draft->NotComputableReason()}}));
        uitest::Screenshot(&w, QStringLiteral("year-overview-3-without-result"));
        // Both Export and Print are refused while a chain lacks a result, each with a message
        // naming the count.
        prompts.ExpectMessageContaining(QStringLiteral("1 fuel chain has no carbon intensity."));
        Click(w, "bbExport");
        prompts.ExpectMessageContaining(QStringLiteral("1 fuel chain has no carbon intensity."));
        Click(w, "bbPrint");
        EXPECT_TRUE(w.isVisible());
        return Click(w, "bbFinish");
    });
    EXPECT_FALSE(QFile::exists(workbook));
}

// A newcomer's first year: one chain whose quantity was left at 0 l. The
// preview says why its tables are empty, and the print has its titles, the
// reason and the disclaimer on its two pages.
TEST_F(YearOverviewWizard, AYearWithNothingToShowSaysWhyOnScreenAndOnPaper)
{
    // A quantity of 0 l makes the chain count for nothing, so the year has nothing to report even
    // though it has a chain.
    Chain(Month(open(), 20150, 3), "first try", 20, "Wheat", 0);
    const QString why = QStringLiteral("No fuel chain of 2015 has a quantity: there is nothing to report.");
    Run(20150, [&](TfmReportAnnual &w) {
        Click(w, "bbNext");
        // With no quantity there are no table rows, and the note label gives the reason instead.
        EXPECT_EQ(w.findChild<QTableView *>(QStringLiteral("gr1"))->model()->rowCount(), 0);
        auto *note = w.findChild<QLabel *>(QStringLiteral("laNothingToReport"));
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), why);
        uitest::Screenshot(&w, QStringLiteral("year-overview-2-nothing-to-show"));
        Click(w, "bbNext");
        prompts.ExpectDialog(QStringLiteral("ReportPreview"), [&](QDialog &d) {
            auto &preview = static_cast<TReportPreviewDialog &>(d);
            EXPECT_EQ(preview.pageCount(), 2);
            // Each of these texts, including the reason shown on screen, must be found in the
            // printed layout with the result 1.
            for (const QString &text :
                 {QStringLiteral("Year overview 2015"), QStringLiteral("Feedstock"), QStringLiteral("Disclaimer"), why})
                EXPECT_EQ(preview.layout().findText(text), 1) << text.toStdString();
            EXPECT_EQ(preview.layout().findText(QStringLiteral("Feedstock origin")), 2);
            uitest::Screenshot(&d, QStringLiteral("year-overview-preview-nothing-to-show"));
            // Rejecting the preview must still return to the wizard's results page.
            return int(QDialog::Rejected);
        });
        Click(w, "bbPrint");
        EXPECT_TRUE(w.isVisible()) << "closing the preview comes back to the wizard";
        EXPECT_EQ(w.currentId(), int(TfmReportAnnual::paResults));
        return Click(w, "bbFinish");
    });
}

} // namespace
