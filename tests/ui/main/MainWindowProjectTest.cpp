// The main window's project commands: the title, Save and Save as with the
// name they propose, opening through the recent-files list (which a failed
// open leaves alone), and closing a modified project.

#include "MainWindowSupport.h"
#include "RecentFiles.h"
#include "ScriptedPrompter.h"
#include "SettingsFileSupport.h"
#include "uElemProject.h"
#include "uvykListProperties.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace {

// The question the window asks before it drops a modified project; each test answers it with
// mbCancel, mbNo or mbYes and checks what follows from that answer.
const QString SaveQuestion = QStringLiteral("Do you want to save your project?");
// Matched with ExpectMessageContaining, so the failure message only has to include this text.
const QString SaveFailed = QStringLiteral("An error occured during the save operation. Please re-try");

// MoveToHead puts an entry first without listing it twice, Add keeps a listed entry where it is,
// and the list keeps at most ten entries.
TEST(RecentFiles, OpeningMovesToTheHeadAddingLeavesInPlace)
{
    TRecentFiles recent;
    // Traced: A gives {A}, B gives {B, A}, and A again moves to the front, giving {A, B}.
    for (const char *name : {"A", "B", "A"})
        recent.MoveToHead(QLatin1String(name));
    EXPECT_EQ(recent.Items(), QStringList({"A", "B"}));
    recent.Add(QStringLiteral("B")); // as Save as does: listed already, so it stays
    EXPECT_EQ(recent.Items(), QStringList({"A", "B"}));

    // Eleven names added at the head: file11 ends up first, file2 last, and file1 falls off the
    // end.
    TRecentFiles eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.MoveToHead(QStringLiteral("file%1").arg(i));
    ASSERT_EQ(eleven.Items().size(), 10);
    EXPECT_EQ(eleven.First(), QStringLiteral("file11"));
    EXPECT_EQ(eleven.Items().last(), QStringLiteral("file2"));

    // Kept in the settings and read back, a damaged count bounded.
    QTemporaryDir dir;
    // A settings file in a temporary folder, so the round trip never touches the program's own
    // settings.
    TSettingsStore settings(dir.filePath(QStringLiteral("Tessaly.conf")));
    eleven.Save(settings, QStringLiteral("forms\\TfmMain\\MRU\\"));
    TRecentFiles read;
    read.Load(settings, QStringLiteral("forms\\TfmMain\\MRU\\"));
    EXPECT_EQ(read.Items(), eleven.Items());
    // A count larger than the stored entries is written by hand; Load still yields only the ten
    // saved names.
    settings.WriteString(QStringLiteral("forms\\TfmMain\\MRU\\Count"), QStringLiteral("99"));
    read.Load(settings, QStringLiteral("forms\\TfmMain\\MRU\\"));
    EXPECT_EQ(read.Items().size(), 10);
}

// Each test starts the program quietly and keeps its main window; the prompter in each test
// answers the dialogs and messages.
class MainWindowProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.QuietStart();
        window = &program.Start();
    }
    TdmMarlo &dm() { return *program.dm; }
    TElemProject &project() { return *program.dm->Project(); }
    // A saved project named `caption`; a new empty project is open afterwards.
    QString SavedProject(const QString &name, const QString &caption)
    {
        // Starting a new project first means the caption set next belongs only to this file.
        dm().NewProject(false);
        project().CaptionProp()->SetAsText(caption);
        const QString file = program.FilePath(name);
        dm().SaveProject(file);
        // A fresh project is open again, so a later open of this file visibly changes the caption.
        dm().NewProject(false);
        return file;
    }
    // The captions of the recent-files menu, each shaped like "&1 " followed by the path.
    QStringList RecentMenu() const
    {
        QStringList texts;
        for (const QAction *a : window->findChild<QMenu *>(QStringLiteral("meFileOpenRecent"))->actions())
            texts << a->text();
        return texts;
    }

    MainWindowProgram program;
    TfmMain *window = nullptr;
};

// The title names the version and the scheme; after Save as it also ends in " - " and the file.
TEST_F(MainWindowProject, TitleNamesVersionSchemeAndFile)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessaly 1.0 (build 100) - UK version"));
    const QString file = program.FilePath(QStringLiteral("fuels.ruq"));
    ScriptedPrompter prompts;
    prompts.ExpectSaveFile(file);
    window->Action(QStringLiteral("ac__FileSaveAs"))->trigger();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessaly 1.0 (build 100) - UK version - ") + file);
    EXPECT_EQ(window->RecentFiles().Items(), QStringList({file}));

    // The scheme change shows in the title only after UpdateUIState refreshes the window.
    dm().SetSchemeType(stIrish);
    window->UpdateUIState();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessaly 1.0 (build 100) - Irish version - ") + file);
}

// Cases for the proposed name: the caption is trimmed, the fuel type follows after a space, and a
// blank caption falls back to "New Tessaly project.ruq" even when a fuel type is given.
TEST_F(MainWindowProject, SaveAsProposesNameAndFuelType)
{
    const struct
    {
        const char *caption;
        bool fuelType;
        const char *proposal;
    } cases[] = {
        {"Acme", true, "Acme Biodiesel.ruq"},
        {" \tAcme", true, "Acme Biodiesel.ruq"},
        {"Acme", false, "Acme.ruq"},
        {"Acme \t", false, "Acme.ruq"},
        {"  \t ", true, "New Tessaly project.ruq"},
        {"", false, "New Tessaly project.ruq"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(
            ProposedProjectFileName(QLatin1String(c.caption), c.fuelType ? QStringLiteral("Biodiesel") : QString()),
            QLatin1String(c.proposal));
    }

    // The window proposes it for a project never saved, the file once saved.
    project().CaptionProp()->SetAsText(QStringLiteral("Acme"));
    ASSERT_EQ(project().FuelTypeProducedProp()->ItemText(), QStringLiteral("Biodiesel"));
    ScriptedPrompter prompts;
    // The record keeps what the dialog was offered, so the proposal can be checked even though the
    // save was cancelled.
    prompts.ExpectSaveFile(QString()); // cancelled: nothing saved
    window->Action(QStringLiteral("ac__FileSaveAs"))->trigger();
    ASSERT_EQ(prompts.Records().size(), 1);
    EXPECT_EQ(prompts.Records()[0].fileName, QStringLiteral("Acme Biodiesel.ruq"));
    EXPECT_EQ(prompts.Records()[0].filter, ProjectFileFilter);
    EXPECT_TRUE(dm().FileName().isEmpty());

    // Without a fuel type the proposal is the caption alone, "Acme.ruq".
    project().FuelTypeProducedProp()->SetAsText(QString());
    const QString saved = program.FilePath(QStringLiteral("acme.ruq"));
    prompts.ExpectSaveFile(saved);
    window->Action(QStringLiteral("ac__FileSaveAs"))->trigger();
    EXPECT_EQ(prompts.Records()[1].fileName, QStringLiteral("Acme.ruq"));
    EXPECT_TRUE(QFileInfo::exists(saved));
    // A successful save clears the modified state, so Save is disabled until the next change.
    EXPECT_FALSE(project().IsModifiedDeep());
    EXPECT_FALSE(window->Action(QStringLiteral("ac__FileSave"))->isEnabled());

    // Save writes to the project's file without asking; Save as proposes it.
    project().CaptionProp()->SetAsText(QStringLiteral("Acme two"));
    // Save must be enabled before it is triggered, so the project is marked modified and the
    // window's state refreshed first.
    project().SetModified();
    window->UpdateUIState();
    window->Action(QStringLiteral("ac__FileSave"))->trigger();
    EXPECT_FALSE(project().IsModifiedDeep());
    EXPECT_TRUE(testsupport::readAll(saved).contains("Acme two"));
    prompts.ExpectSaveFile(QString());
    window->Action(QStringLiteral("ac__FileSaveAs"))->trigger();
    // Once the project has a file, Save as proposes that full path rather than a name built from
    // the caption.
    EXPECT_EQ(prompts.Records().last().fileName, saved);
    EXPECT_TRUE(prompts.Done());
}

// A "Save as" that cannot write its file tells why and changes neither the
// project's file nor the recent list; Save then writes to the old file.
TEST_F(MainWindowProject, FailedSaveAsKeepsTheProjectsFileAndTheRecentList)
{
    const QString saved = program.FilePath(QStringLiteral("saved.ruq"));
    ScriptedPrompter prompts;
    prompts.ExpectSaveFile(saved);
    window->Action(QStringLiteral("ac__FileSaveAs"))->trigger();
    ASSERT_EQ(dm().FileName(), saved);

    project().CaptionProp()->SetAsText(QStringLiteral("Typed by the user"));
    project().SetModified();
    const QString title = window->windowTitle();
    // Two targets the test expects to fail: a file in a folder that does not exist, and a name of
    // 300 characters.
    for (const QString &target :
         {program.FilePath(QStringLiteral("gone/project.ruq")), program.FilePath(QString(300, u'n'))}) {
        SCOPED_TRACE(target.toStdString());
        prompts.ExpectSaveFile(target);
        prompts.ExpectMessageContaining(SaveFailed);
        window->Action(QStringLiteral("ac__FileSaveAs"))->trigger();
        EXPECT_TRUE(prompts.Done());
        // After each failure the file, the single recent entry, the title and the modified flag
        // are all unchanged.
        EXPECT_EQ(dm().FileName(), saved);
        EXPECT_EQ(window->RecentFiles().Items(), QStringList({saved}));
        EXPECT_EQ(RecentMenu().size(), 1);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(project().IsModifiedDeep());
    }
    // Save still writes to the file from the first Save as.
    window->Action(QStringLiteral("ac__FileSave"))->trigger();
    EXPECT_TRUE(testsupport::readAll(saved).contains("Typed by the user"));
    EXPECT_TRUE(prompts.Done());
}

TEST_F(MainWindowProject, OpenMovesTheFileToTheHeadUnlessItFails)
{
    const QString a = SavedProject(QStringLiteral("a.ruq"), QStringLiteral("Project A"));
    const QString b = SavedProject(QStringLiteral("b.ruq"), QStringLiteral("Project B"));
    const QString c = SavedProject(QStringLiteral("c.ruq"), QStringLiteral("Project C"));
    const QString broken = program.FilePath(QStringLiteral("broken.ruq"));
    // A file whose content is no project, used for the failed open.
    testsupport::writeAll(broken, "this is no project");

    ScriptedPrompter prompts;
    // The project is unmodified here, so no save question is asked; reopening a moves it back
    // ahead of b.
    window->OpenProjectFile(a);
    window->OpenProjectFile(b);
    window->OpenProjectFile(a);
    EXPECT_EQ(window->RecentFiles().Items(), QStringList({a, b}));
    EXPECT_EQ(RecentMenu(), QStringList({QStringLiteral("&1 ") + a, QStringLiteral("&2 ") + b}));
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("Project A"));

    // Kept at the save question: the project stays, the file still heads the list.
    project().CaptionProp()->SetAsText(QStringLiteral("Typed by the user"));
    project().SetModified();
    // Cancelled at the save question: the project is kept, yet c already heads the recent list, as
    // the check below shows.
    prompts.ExpectMessage(SaveQuestion, mbCancel);
    window->OpenProjectFile(c);
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("Typed by the user"));
    EXPECT_EQ(window->RecentFiles().Items(), QStringList({c, a, b}));

    // A file that cannot be opened: the reason, the project stays, the list too.
    prompts.ExpectMessage(SaveQuestion, mbNo).ExpectMessageContaining(QStringLiteral("could not be opened"));
    window->OpenProjectFile(broken);
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("Typed by the user"));
    EXPECT_EQ(window->RecentFiles().Items(), QStringList({c, a, b}));
    EXPECT_FALSE(window->Busy());

    // The recent-files menu opens its entry the same way.
    prompts.ExpectMessage(SaveQuestion, mbNo);
    // With the list at {c, a, b}, the third menu entry is b; opening it moves b to the head,
    // giving {b, c, a}.
    window->findChild<QMenu *>(QStringLiteral("meFileOpenRecent"))->actions().at(2)->trigger();
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("Project B"));
    EXPECT_EQ(window->RecentFiles().Items(), QStringList({b, c, a}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessaly 1.0 (build 100) - UK version - ") + b);

    // The Open action asks for the file.
    prompts.ExpectOpenFile(c);
    window->Action(QStringLiteral("ac__FileOpen"))->trigger();
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("Project C"));
    EXPECT_TRUE(prompts.Done());
}

// Cancel at the save question keeps the typed caption; No replaces the project with a new one
// whose caption is "My project name".
TEST_F(MainWindowProject, NewProjectAsksToSaveAndCancelKeepsTheProject)
{
    project().CaptionProp()->SetAsText(QStringLiteral("Typed by the user"));
    project().SetModified();
    ScriptedPrompter prompts;
    prompts.ExpectMessage(SaveQuestion, mbCancel);
    window->Action(QStringLiteral("ac__FileNew"))->trigger();
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("Typed by the user"));
    prompts.ExpectMessage(SaveQuestion, mbNo);
    window->Action(QStringLiteral("ac__FileNew"))->trigger();
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("My project name"));
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(prompts.Done());
}

TEST_F(MainWindowProject, ClosingAModifiedProjectCanBeRefused)
{
    // The project's file lies in a folder that is gone: every save fails.
    const QString folder = program.FilePath(QStringLiteral("gone"));
    // The project is saved into a folder that is then removed, so a later save to that file fails.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(dm().SaveProject(folder + QStringLiteral("/project.ruq")));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ScriptedPrompter prompts;
    project().CaptionProp()->SetAsText(QStringLiteral("Typed by the user"));
    project().SetModified();

    const struct
    {
        const char *name;
        int answer;
        bool closes;
    } cases[] = {{"Cancel", mbCancel, false}, {"Yes, and the save fails", mbYes, false}, {"No", mbNo, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.ExpectMessage(SaveQuestion, c.answer);
        if (c.answer == mbYes)
            prompts.ExpectMessageContaining(SaveFailed);
        window->Action(QStringLiteral("ac__FileQuit"))->trigger();
        EXPECT_TRUE(prompts.Done());
        EXPECT_EQ(window->isVisible(), !c.closes);
        // The counter reads 1 only after the closing case and stays 0 while the window remains
        // open.
        EXPECT_EQ(program.checks->cancels, c.closes ? 1 : 0);
        if (!c.closes) {
            ASSERT_NE(dm().Project(), nullptr);
            EXPECT_TRUE(project().IsModifiedDeep());
            EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("Typed by the user"));
        }
    }
    // Once the window has closed, the data module holds no project.
    EXPECT_EQ(dm().Project(), nullptr);
    // Closing writes the window's layout to the settings, among it the object inspector panel's
    // width.
    EXPECT_TRUE(testsupport::settingsLeaves(program.SettingsFile())
                    .contains(QStringLiteral("forms/TfmMain/paObjectInspector.Width")));
}

// The manual is looked for beside the program: while it is missing a message names its path, and
// once a file exists there it is opened externally.
TEST_F(MainWindowProject, HelpOpensTheManualBesideTheProgramOrSaysItIsMissing)
{
    const QString manual = program.FilePath(QStringLiteral("UserManual_Tessaly.pdf"));
    ScriptedPrompter prompts;
    prompts.ExpectMessage(QStringLiteral("The file \"%1\" was not found.").arg(manual));
    window->Action(QStringLiteral("ac__HelpSearch"))->trigger();
    testsupport::writeAll(manual, "%PDF-1.4");
    prompts.ExpectOpenExternally(manual);
    window->Action(QStringLiteral("ac__HelpSearch"))->trigger();
    EXPECT_TRUE(prompts.Done());
    // The first record is the missing-file message, which is shown as a warning.
    EXPECT_EQ(prompts.Records()[0].messageKind, TMsgKind::Warning);
}

} // namespace
