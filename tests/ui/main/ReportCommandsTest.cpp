// How the report wizards are started: the main window's report commands
// ask its update reminder first; the data module opens the year overview
// directly (its year-overview page and its own callers).

#include "ReportProjectBuilders.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "UserInterface.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The main window's reminder: the person either goes on to the report or
// checks for updates instead.
class ReminderHost : public IMainWindowHost
{
public:
    // What ReminderAllowsReport answers; false stands for the person choosing to check for updates
    // instead of going on to the report.
    bool goOn = true;
    // Counts the reminder calls; each case resets it and expects exactly one.
    int reminders = 0;
    // Every ShowStatusMessage text in order; the CSV test compares the whole list, so any extra
    // message fails it.
    QStringList statusMessages;
    void ShowStatusMessage(const QString &text) override { statusMessages.append(text); }
    bool ReminderAllowsReport() override
    {
        ++reminders;
        return goOn;
    }
};

TEST(ReportCommands, TheUpdateReminderComesFirstAndMayStopTheReport)
{
    QTemporaryDir dir;
    TUserInterface ui(dir.filePath(QStringLiteral("Tessaly.conf")));
    uitest::DataModuleFixture fixture(&ui);
    ASSERT_TRUE(fixture.dm().NewProject(false));
    ReminderHost host;
    ui.SetHost(&host);
    ScriptedPrompter prompts;
    const auto reject = [](QDialog &) { return int(QDialog::Rejected); };

    // Each wizard twice: once with the reminder letting it through, once with the reminder
    // stopping it.
    const struct
    {
        const char *wizard;
        bool goOn;
    } cases[] = {{"fmReportMonthlyCSV", true},
                 {"fmReportMonthlyCSV", false},
                 {"fmReportAnnual", true},
                 {"fmReportAnnual", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.wizard) + (c.goOn ? " shown" : " stopped"));
        host.goOn = c.goOn;
        host.reminders = 0;
        // A wizard is scripted only when the reminder lets the report go on; with goOn false
        // nothing is expected, so the case checks that the reminder was still asked once.
        if (c.goOn)
            prompts.ExpectDialog(QLatin1String(c.wizard), reject);
        // The annual wizard is reached through ReportYearOverview with a year code only; the
        // monthly one also takes the month, here 3.
        if (QLatin1String(c.wizard) == QLatin1String("fmReportAnnual"))
            ui.ReportYearOverview(20150);
        else
            ui.ReportMonthlyCSV(20150, 3);
        EXPECT_EQ(host.reminders, 1);
        EXPECT_TRUE(prompts.Done());
    }

    // The data module's way: no reminder.
    host.reminders = 0;
    // The data module's own entry goes straight to the wizard: the handler checks its title and
    // the reminder count must stay 0.
    prompts.ExpectDialog(QStringLiteral("fmReportAnnual"), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Year overview"));
        return int(QDialog::Rejected);
    });
    fixture.dm().ShowYearOverview(20150);
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(host.reminders, 0);
}

// The wizard closes once it has written its file: the status bar says
// where. A cancelled wizard writes nothing and says nothing.
TEST(ReportCommands, TheStatusBarNamesTheMonthlyCSVFileWritten)
{
    QTemporaryDir dir;
    TUserInterface ui(dir.filePath(QStringLiteral("Tessaly.conf")));
    uitest::DataModuleFixture fixture(&ui, QStringLiteral("csvreport"));
    ASSERT_TRUE(fixture.dm().NewProject(false));
    // A fossil supplier project with one chain in March 2015 gives the monthly report something to
    // write.
    fixture.dm().Project()->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
    testsupport::Chain(testsupport::Month(fixture.dm().Project(), 20150, 3), "batch-1", 20);
    ReminderHost host;
    ui.SetHost(&host);
    const QString file = dir.filePath(QStringLiteral("March.csv"));
    // The cancelled pass runs first, so the file cannot exist yet; after the finished pass its
    // existence shows that Finish wrote it.
    for (const bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "finished" : "cancelled");
        // A fresh prompter each pass, so Done() judges only that pass's dialog.
        ScriptedPrompter prompts;
        prompts.ExpectDialog(QStringLiteral("fmReportMonthlyCSV"), [&](QDialog &d) {
            // Two Next clicks reach the page that holds edFileName.
            Click(d, "bbNext");
            Click(d, "bbNext");
            d.findChild<QLineEdit *>(QStringLiteral("edFileName"))->setText(file);
            // Only the finished pass clicks bbFinish and returns what that click gives; the
            // cancelled pass rejects without clicking.
            return finish ? Click(d, "bbFinish") : int(QDialog::Rejected);
        });
        ui.ReportMonthlyCSV(20150, 3);
        EXPECT_TRUE(prompts.Done());
        EXPECT_EQ(QFileInfo::exists(file), finish);
        // statusMessages is never reset; the cancelled pass adds none, so after the finished pass
        // the list holds exactly the one message.
        EXPECT_EQ(host.statusMessages,
                  finish ? QStringList{QStringLiteral("Monthly CSV report written to ") + file} : QStringList());
    }
}

// The module report's PDF export proposes a name, as the other reports do:
// beside the project file, after the module.
TEST(ReportCommands, TheModuleReportProposesAFileName)
{
    QTemporaryDir dir;
    TUserInterface ui(dir.filePath(QStringLiteral("Tessaly.conf")));
    uitest::DataModuleFixture fixture(&ui, QStringLiteral("csvreport"));
    ASSERT_TRUE(fixture.dm().NewProject(false));
    TElemFuelChain1 *chain = testsupport::Chain(testsupport::Month(fixture.dm().Project(), 20150, 3), "b-1", 20);
    const QString project = dir.filePath(QStringLiteral("fuels.ruq"));
    // Saved so that the proposed names can lie beside a real project path.
    fixture.dm().SaveProject(project);
    // Kept for the case with an empty caption, where the name falls back to the module's title.
    const QString title = chain->ModuleTitle();
    const struct
    {
        const char *name;
        QString projectFile;
        QString caption;
        QString proposed;
    } cases[] = {
        {"beside the project", project, QStringLiteral("North mill"),
         dir.filePath(QStringLiteral("module report North mill.pdf"))},
        {"no caption: the module's title", project, QString(),
         dir.filePath(QStringLiteral("module report ") + title + QStringLiteral(".pdf"))},
        {"a caption is no path", project, QStringLiteral("A/B mill"),
         dir.filePath(QStringLiteral("module report A-B mill.pdf"))},
        {"a project never saved", QString(), QStringLiteral("North mill"),
         QStringLiteral("module report North mill.pdf")},
    };
    // Each case sets the chain's caption first; a "/" in the caption becomes "-", and an unsaved
    // project gives a bare name with no folder.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chain->CaptionProp()->SetAsText(c.caption);
        EXPECT_EQ(ModuleReportFileName(c.projectFile, {chain}), c.proposed);
    }
    // With two modules no module name is added: just "module report.pdf" beside the project.
    EXPECT_EQ(ModuleReportFileName(project, {chain, chain}), dir.filePath(QStringLiteral("module report.pdf")));

    // What the preview's export asks with.
    chain->CaptionProp()->SetAsText(QStringLiteral("North mill"));
    ScriptedPrompter prompts;
    // The save-file answer is scripted before the export action fires, so the prompt that the
    // export raises finds it.
    prompts.ExpectDialog(QStringLiteral("ReportPreview"), [&](QDialog &preview) {
        prompts.ExpectSaveFile(QString());
        preview.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
        return int(QDialog::Rejected);
    });
    ui.ShowModulesReport({chain}, false);
    EXPECT_TRUE(prompts.Done());
    // The second record is the save-file prompt that the export raised, and its fileName is the
    // name the preview proposed.
    ASSERT_GE(prompts.Records().size(), 2);
    EXPECT_EQ(prompts.Records()[1].fileName, dir.filePath(QStringLiteral("module report North mill.pdf")));
}

} // namespace
