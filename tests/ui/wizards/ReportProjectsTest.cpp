// The projects report wizard as the person meets it, answered from a
// script: the projects and the period, the reports to print, the preview
// and its PDF; started from the main window's action. And the module
// report a module form's Print button shows.

#include "MainWindowSupport.h"
#include "ReportPreview.h"
#include "ReportWizardTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uElemBlendingDepot.h"
#include "ufmReportProjects.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace testsupport;

namespace {

// Fixture for the projects report wizard: Run passes the dialog's object name, the call that shows
// the wizard and the test's script to RunWizard from the base fixture, so each test only writes
// what it does inside the wizard.
class ProjectsReportWizard : public uitest::ReportWizardTest
{
protected:
    void Run(const std::function<int(TfmReportProjects &)> &script)
    {
        RunWizard<TfmReportProjects>(
            QStringLiteral("fmReportProjects"), [] { ShowProjectsReport(); }, script);
    }
};

// Looks a child widget up by its object name and records a non-fatal failure carrying that name
// when none is found, so a renamed widget shows up by name in the test output.
template <class W>
W *Find(QWizard &w, const char *name)
{
    W *widget = w.findChild<W *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Two projects: the open one with chains a1 and a2, saved to open.ruq, and a fossil supplier's
// with b1 to b3, saved to other.ruq. The second is added through the Add button, then the period
// is narrowed to 2015 and the report is printed to a PDF.
TEST_F(ProjectsReportWizard, TwoProjectsAPeriodAndThePrintedReport)
{
    Chain(Month(open(), 20120, 4), "a1", 20);
    Chain(Month(open(), 20140, 11), "a2", 20);
    dm().SaveProject(File(QStringLiteral("open.ruq")));
    // This project is built with a null parent, owned only by the unique_ptr, and reaches the
    // wizard only through its file.
    std::unique_ptr<TElemProject> other(CreateElement<TElemProject>(nullptr));
    other->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
    Chain(Month(other.get(), 20130, 2), "b1", 30);
    Chain(Month(other.get(), 20150, 5), "b2", 30);
    Chain(Month(other.get(), 20160, 7), "b3", 30);
    other->SaveToFile(File(QStringLiteral("other.ruq")));
    // The PDF path the preview must propose, derived from the base name suggested for the narrowed
    // 2015 - 2015 period.
    const QString pdf = File(QStringLiteral("projects report 2015 - 2015.pdf"));

    Run([&](TfmReportProjects &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Projects report"));
        EXPECT_EQ(w.currentPage()->title(), QStringLiteral("Projects report (1/2)"));
        EXPECT_EQ(w.currentPage()->subTitle(), QStringLiteral("Select projects and period for this report"));
        auto *specific = Find<QCheckBox>(w, "ckSpecificPeriod");
        auto *fromYear = Find<QSpinBox>(w, "seFromYear");
        auto *toYear = Find<QSpinBox>(w, "seToYear");
        auto *fromMonth = Find<QComboBox>(w, "cbFromMonth");
        // Until the specific period is ticked, the period follows the listed projects and its
        // widgets are disabled.
        EXPECT_FALSE(specific->isChecked());
        EXPECT_FALSE(fromYear->isEnabled() || toYear->isEnabled() || fromMonth->isEnabled());
        EXPECT_EQ(fromYear->minimum(), 2000);
        EXPECT_EQ(toYear->maximum(), 3000);

        // The scripted prompter answers the open-file prompt that Add shows with the second
        // project's file.
        prompts.ExpectOpenFile(File(QStringLiteral("other.ruq")));
        Click(w, "bbAdd");
        EXPECT_EQ(uitest::ListedStatuses(w), (QStringList{"ok", "ok"}));
        // The listed projects' range: 2012 (April) to 2016 (July).
        EXPECT_EQ(fromYear->value(), 2012);
        EXPECT_EQ(toYear->value(), 2016);
        EXPECT_EQ(fromMonth->currentData().toInt(), 4);
        EXPECT_EQ(Find<QComboBox>(w, "cbToMonth")->currentData().toInt(), 7);
        EXPECT_EQ(w.Report().SuggestBaseName(), File(QStringLiteral("projects report 2012 - 2016")));
        uitest::Screenshot(&w, QStringLiteral("projects-report-1-projects"));

        // setCurrentIndex alone does not emit QComboBox::activated, which Qt sends only for a
        // user's choice, so the test emits it by hand for each month combo to reach the wizard's
        // handlers.
        specific->click();
        EXPECT_TRUE(fromYear->isEnabled() && toYear->isEnabled() && fromMonth->isEnabled());
        fromYear->setValue(2015);
        toYear->setValue(2015);
        fromMonth->setCurrentIndex(0);
        Q_EMIT fromMonth->activated(0);
        auto *toMonth = Find<QComboBox>(w, "cbToMonth");
        toMonth->setCurrentIndex(toMonth->count() - 1);
        Q_EMIT toMonth->activated(toMonth->count() - 1);
        // In 2015 the open project has no month left, so its status changes, while the added
        // project still has one and stays "ok".
        EXPECT_EQ(uitest::ListedStatuses(w), (QStringList{"project is not defined in the selected period", "ok"}));
        EXPECT_EQ(w.Report().SuggestBaseName(), File(QStringLiteral("projects report 2015 - 2015")));
        uitest::Screenshot(&w, QStringLiteral("projects-report-1-period"));

        Click(w, "bbNext");
        EXPECT_EQ(w.currentPage()->title(), QStringLiteral("Projects report (2/2)"));
        EXPECT_EQ(w.currentPage()->subTitle(), QStringLiteral("Export or print the results"));
        // The results page keeps both project files listed even though only one has data in the
        // period.
        EXPECT_EQ(w.Report().Files().rowCount(), 2);
        EXPECT_EQ(w.Report().Detailed().rowCount(), 1) << "only May 2015";
        EXPECT_EQ(w.ReportType(), 7);
        uitest::Screenshot(&w, QStringLiteral("projects-report-2-results"));

        // Print shows the preview through the prompter; inside it, exporting the PDF is expected
        // to ask for a save path and then open the file, both answered with the expected path.
        prompts.ExpectDialog(QStringLiteral("ReportPreview"), [&](QDialog &d) {
            auto &preview = static_cast<TReportPreviewDialog &>(d);
            EXPECT_EQ(preview.layout().pdfFileName, pdf);
            EXPECT_EQ(preview.layout().subject, QStringLiteral("projects report 2015 - 2015"));
            EXPECT_EQ(preview.pageCount(), 4) << "projects, summary, detail, data";
            uitest::Screenshot(&d, QStringLiteral("projects-report-preview"));
            prompts.ExpectSaveFile(pdf).ExpectOpenExternally(pdf);
            preview.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
            return int(QDialog::Accepted);
        });
        // The value Click returns becomes the script's answer to the wizard.
        return Click(w, "bbPrint");
    });
    // The exported file must start with a PDF header, and printing must leave the open project
    // unmodified.
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF-1.6"));
    EXPECT_FALSE(open()->IsModifiedDeep()) << "a report changes nothing in the project";
}

// For a bioliquids generator the detailed report checkbox is hidden, and the report type starts
// without its share.
TEST_F(ProjectsReportWizard, ABioliquidsGeneratorHasNoDetailAndNoReportNoPrint)
{
    open()->CompanyTypeProp()->SetAsInteger(ctBioliquidsGenerator);
    Chain(Month(open(), 20150, 3), "a", 20);
    Run([&](TfmReportProjects &w) {
        Click(w, "bbNext");
        auto *detailed = Find<QCheckBox>(w, "ckDetailedReport");
        auto *print = Find<QPushButton>(w, "bbPrint");
        EXPECT_TRUE(detailed->isHidden());
        EXPECT_EQ(w.ReportType(), 1 + 4);
        EXPECT_TRUE(print->isEnabled());
        uitest::Screenshot(&w, QStringLiteral("projects-report-2-bioliquid"));
        // Unticking summary and data leaves only the hidden detailed box ticked, which counts for
        // nothing, so the report type is 0 and Print is disabled.
        Find<QCheckBox>(w, "ckSummaryReport")->click();
        Find<QCheckBox>(w, "ckDataReport")->click();
        // Only the (hidden) detailed report is left: nothing to print.
        EXPECT_TRUE(detailed->isChecked());
        EXPECT_EQ(w.ReportType(), 0);
        EXPECT_FALSE(print->isEnabled());
        // Emitting clicked reaches the slot even on a disabled button, so this checks that the
        // handler itself refuses and leaves the wizard open.
        Q_EMIT print->clicked();
        EXPECT_TRUE(w.isVisible());
        return int(QDialog::Rejected);
    });
}

// Goes through the real main window: its report action must exist and be enabled, and triggering
// it must show the dialog named fmReportProjects, which the script cancels.
TEST(ProjectsReportCommand, TheMainWindowsActionOpensTheWizard)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    ScriptedPrompter prompts;
    auto *action = window.findChild<QAction *>(QStringLiteral("ac__ReportProjects"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    prompts.ExpectDialog(QStringLiteral("fmReportProjects"), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Projects report"));
        return int(QDialog::Rejected);
    });
    action->trigger();
    EXPECT_TRUE(prompts.Done());
}

// A chain without a carbon intensity: the last page lists it with what it
// lacks, and the report is not printed while it is there.
TEST_F(ProjectsReportWizard, AChainWithoutResultIsListedAndThePrintRefuses)
{
    TElemMonth *month = Month(open(), 20150, 3);
    Chain(month, "a", 20);
    TElemFuelChain *draft = IncompleteChain(month, "draft");
    dm().SaveProject(File(QStringLiteral("open.ruq")));
    Run([&](TfmReportProjects &w) {
        Click(w, "bbNext");
        // The expected row takes the month text from the report itself; only its start is checked,
        // on the next line.
        EXPECT_EQ(uitest::ListedWithoutResult(w),
                  (QList<QStringList>{{"open.ruq", "2015", w.Report().WithoutResult().value(0).Month, "draft",
                                       draft->NotComputableReason()}}));
        EXPECT_TRUE(w.Report().WithoutResult().value(0).Month.startsWith(QStringLiteral("15 Jul 2015")));
        uitest::Screenshot(&w, QStringLiteral("projects-report-2-without-result"));
        // Print is refused with a message about the chain without a result, and the wizard stays
        // open until Finish.
        prompts.ExpectMessageContaining(QStringLiteral("1 fuel chain has no carbon intensity."));
        Click(w, "bbPrint");
        EXPECT_TRUE(w.isVisible());
        return Click(w, "bbFinish");
    });
}

// A blending depot module captioned "Harbour depot" in a month of the open project; printing it
// must show a one-page preview holding that caption.
TEST_F(ProjectsReportWizard, APrintedModuleShowsInThePreview)
{
    TElemMonth *month = Month(open(), 20150, 3);
    Chain(month, "a", 20);
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    depot->CaptionProp()->SetAsText(QStringLiteral("Harbour depot"));
    prompts.ExpectDialog(QStringLiteral("ReportPreview"), [&](QDialog &d) {
        auto &preview = static_cast<TReportPreviewDialog &>(d);
        EXPECT_EQ(preview.pageCount(), 1);
        EXPECT_TRUE(preview.layout().pages.at(0).texts().contains(QStringLiteral("Harbour depot")));
        uitest::Screenshot(&d, QStringLiteral("module-report-preview"));
        return int(QDialog::Rejected);
    });
    PrintModuleReport(depot);
    EXPECT_TRUE(prompts.Done());
    // Once the print is over, the data module no longer holds a list of modules to report.
    EXPECT_EQ(dm().ReportModules(), nullptr) << "the list goes with the print";
}

} // namespace
