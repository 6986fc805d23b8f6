// The reporting-scheme chooser over a data module with a fake main window:
// which answers switch the scheme (a new empty project, "scheme\type"
// written), which keep the chooser open with nothing changed (a save that
// failed or was cancelled among them), and what the settings file holds as
// another program reads it.

#include "ScriptedPrompter.h"
#include "SettingsFileSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uElemProject.h"
#include "ufmSchemeSelect.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// Expected word for word, "\r\n" included, as the question a modified project gets; every case
// with modified set to true and a differing scheme scripts this one.
const QString SchemeSaveQuestion =
    QStringLiteral("Changing the reporting scheme will close your current project.\r\n\r\nDo you want to save it "
                   "before continuing?");
// The question for an unmodified project when a different scheme is picked; it has no save step,
// so Yes switches and No keeps the chooser open.
const QString ContinueQuestion =
    QStringLiteral("Changing the reporting scheme will close your current project, do you want to continue?");

// The main window as the chooser sees it.
class FakeMainWindow : public IMainWindowHost
{
public:
    explicit FakeMainWindow(TdmMarlo &dm) : m_dm(dm) {}
    QString saveAsFile; // empty: the Save-as dialog is cancelled
    // Counts UpdateUIState calls; the test expects exactly one when the chooser closes and none
    // while it stays open.
    int stateUpdates = 0;

    // No case here sets saveAsFile, so this saves nothing and the project stays modified and
    // unnamed, as a cancelled Save-as dialog leaves it.
    void ExecuteSaveAsAction() override
    {
        if (!saveAsFile.isEmpty())
            m_dm.SaveProject(saveAsFile);
    }
    // Forwarded to the real data module, so a switch yields an actual new project whose caption,
    // modified state and file name the test then checks.
    void StartNewProject(bool ask) override { m_dm.NewProject(ask); }
    void UpdateUIState() override { ++stateUpdates; }

private:
    // Held by reference: the fake must not outlive the data module it was given.
    TdmMarlo &m_dm;
};

// How the project stands on disk before the chooser opens. None and SaveAsCancelled set up the
// same never-saved project and differ only in the answers their cases script; Works saves to
// saved.ruq; Fails leaves a file name whose folder no longer exists.
enum class Save { None, Works, Fails, SaveAsCancelled };

// Cases are aggregate-initialised by position, so the field order below is the column order of
// Cases; escape and showAtStartup may be left off and take their defaults.
struct Case
{
    // Also the gtest parameter name, so it may hold only letters, digits and underscores.
    const char *name;
    // Whether the user has edited the project; this decides which of the two questions is asked.
    bool modified;
    Save save;
    int chosen;                           // scheme picked in the chooser
    QList<QPair<QString, int>> questions; // asked in order, with the answer
    bool switches;                        // a new project under the chosen scheme
    bool closes;                          // the chooser closes
    bool escape = false;                  // confirmed with Escape instead of "&Ok"
    bool showAtStartup = true;            // the check box when confirmed
};

// gtest calls this to print a parameter in failure output, so a failing case shows its name rather
// than raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class SchemeSelect : public ::testing::TestWithParam<Case>
{
};

TEST_P(SchemeSelect, AnswersDecideWhetherTheSchemeChanges)
{
    const Case &c = GetParam();
    // Each case gets its own settings file in a folder that is removed when the test ends.
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("Tessaly.conf"));
    TUserInterface ui(conf);
    uitest::DataModuleFixture fixture(&ui);
    TdmMarlo &dm = fixture.dm();
    FakeMainWindow host(dm);
    // The host must be set before SelectScheme; without one, Ok does nothing, as the last test
    // shows.
    ui.SetHost(&host);
    // Every case starts from a fresh UK project, so picking stIrish is always a change and picking
    // stUK never is.
    ASSERT_TRUE(dm.NewProject(false));
    ASSERT_EQ(dm.SchemeType(), stUK);
    QFile::remove(conf); // only what the chooser writes is looked at

    // Matched by containment after a Yes to the save question; its wording must stay identical to
    // the application's message.
    const QString saveFailed = QStringLiteral("An error occured during the save operation. Please re-try");
    ScriptedPrompter prompts;
    // Kept to prove that, without a switch, the very same project object is still loaded
    // afterwards.
    TElemProject *before = dm.Project();
    // Only the Works case writes this file; the last check confirms no other path creates it.
    const QString saved = fixture.FilePath(QStringLiteral("saved.ruq"));
    switch (c.save) {
    case Save::Works:
        dm.SaveProject(saved);
        break;
    case Save::Fails: {
        // The project's file lies in a folder that is gone.
        const QString folder = fixture.FilePath(QStringLiteral("gone"));
        // Saving once into the folder gives the project that file name; removing the folder
        // afterwards means a later plain save to that name cannot be written.
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(dm.SaveProject(folder + QStringLiteral("/project.ruq")));
        ASSERT_TRUE(QDir(folder).removeRecursively());
        break;
    }
    case Save::SaveAsCancelled:
    case Save::None:
        break;
    }
    // Done after any save, so under Works the project has a file name and still has unsaved edits;
    // the caption makes a replacement by the default "My project name" visible.
    if (c.modified) {
        before->CaptionProp()->SetAsText(QStringLiteral("Typed by the user"));
        before->SetModified();
    }
    ASSERT_TRUE(prompts.Done());
    // The callback runs while the chooser is shown, and its return value becomes the dialog's
    // result.
    prompts.ExpectDialog(QStringLiteral("fmSchemeSelect"), [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select reporting scheme"));
        // Radio n stands for scheme value n: case 0 is UK here, and the chosen index is later
        // compared directly with SchemeType() and with "scheme/type".
        auto *uk = d.findChild<QRadioButton *>(QStringLiteral("rgSchemeChoice_0"));
        EXPECT_TRUE(uk->isChecked()) << "the scheme in force is selected";
        EXPECT_EQ(uk->text(), QStringLiteral("UK - Vantor or Renewables Obligation"));
        auto *check = d.findChild<QCheckBox *>(QStringLiteral("ckShowSchemeSelect"));
        EXPECT_TRUE(check->isChecked()) << "shown at start-up by default";
        d.findChild<QRadioButton *>(QStringLiteral("rgSchemeChoice_%1").arg(c.chosen))->click();
        check->setChecked(c.showAtStartup);
        // Queued after picking and before Ok, because the questions come up while Ok is being
        // handled and must be answered in this order.
        for (const auto &[question, answer] : c.questions)
            prompts.ExpectMessage(question, answer);
        if (c.save == Save::Fails)
            prompts.ExpectMessageContaining(saveFailed);
        // Click and PressKey give the dialog's result once it closes and -1 while it stays open;
        // in EscapeConfirms, Escape is expected to accept like Ok.
        const int result = c.escape ? PressKey(d, Qt::Key_Escape) : Click(d, "bbOk");
        EXPECT_EQ(result, c.closes ? int(QDialog::Accepted) : -1);
        return result;
    });
    ui.SelectScheme();
    EXPECT_TRUE(prompts.Done());

    // When nothing was written the file does not exist, and an empty map makes every "contains"
    // check false.
    const QMap<QString, QString> leaves =
        QFile::exists(conf) ? testsupport::settingsLeaves(conf) : QMap<QString, QString>();
    // A switch leaves a fresh default project: default caption, unmodified, with no file name, and
    // the scheme stored as its number.
    if (c.switches) {
        EXPECT_EQ(dm.SchemeType(), c.chosen);
        EXPECT_EQ(dm.Project()->CaptionProp()->AsText(), QStringLiteral("My project name"));
        EXPECT_FALSE(dm.Project()->IsModifiedDeep());
        EXPECT_TRUE(dm.FileName().isEmpty());
        EXPECT_EQ(leaves.value(QStringLiteral("scheme/type")), QString::number(c.chosen));
    } else {
        EXPECT_EQ(dm.SchemeType(), stUK);
        EXPECT_EQ(dm.Project(), before);
        EXPECT_EQ(before->IsModifiedDeep(), c.modified) << "nothing the user typed is lost";
        EXPECT_FALSE(leaves.contains(QStringLiteral("scheme/type")));
    }
    // The check box is stored as the strings "TRUE" or "FALSE", and only when the chooser actually
    // closed; NoSwitchesWithoutSaving, for example, clears it and expects "FALSE".
    if (c.closes) {
        EXPECT_EQ(leaves.value(QStringLiteral("scheme/ShowSelectSchemeAtStartup")),
                  c.showAtStartup ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        EXPECT_EQ(host.stateUpdates, 1);
    } else {
        EXPECT_FALSE(leaves.contains(QStringLiteral("scheme/ShowSelectSchemeAtStartup")));
        EXPECT_EQ(host.stateUpdates, 0);
    }
    EXPECT_EQ(QFile::exists(saved), c.save == Save::Works);
}

// For example, NoSwitchesWithoutSaving answers No to the save question, so the edits are dropped
// and the scheme switches, while SameSchemeStoresOnlyTheCheckBox asks nothing and stores only the
// box.
const Case Cases[] = {
    {"CancelKeepsTheChooserOpen", true, Save::None, stIrish, {{SchemeSaveQuestion, mbCancel}}, false, false},
    {"FailingSaveKeepsTheChooserOpen", true, Save::Fails, stIrish, {{SchemeSaveQuestion, mbYes}}, false, false},
    {"CancelledSaveAsKeepsTheChooserOpen",
     true,
     Save::SaveAsCancelled,
     stIrish,
     {{SchemeSaveQuestion, mbYes}},
     false,
     false},
    {"GoodSaveSwitches", true, Save::Works, stIrish, {{SchemeSaveQuestion, mbYes}}, true, true},
    {"NoSwitchesWithoutSaving", true, Save::None, stIrish, {{SchemeSaveQuestion, mbNo}}, true, true, false, false},
    {"UnmodifiedAsksToContinue", false, Save::None, stIrish, {{ContinueQuestion, mbYes}}, true, true},
    {"UnmodifiedAndNoKeepsTheChooserOpen", false, Save::None, stIrish, {{ContinueQuestion, mbNo}}, false, false},
    {"SameSchemeStoresOnlyTheCheckBox", true, Save::None, stUK, {}, false, true, false, false},
    {"EscapeConfirms", false, Save::None, stUK, {}, false, true, true},
    {"EscapeConfirmsAChange", false, Save::None, stIrish, {{ContinueQuestion, mbYes}}, true, true, true},
};
// Each case runs as Answers/SchemeSelect.AnswersDecideWhetherTheSchemeChanges/ followed by its
// name.
INSTANTIATE_TEST_SUITE_P(Answers, SchemeSelect, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SchemeSelectAlone, WithoutAMainWindowOkDoesNothingAndWithoutAProjectLoadsTheDefaults)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("Tessaly.conf"));
    TUserInterface ui(conf);
    uitest::DataModuleFixture fixture(&ui);
    TdmMarlo &dm = fixture.dm();
    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmSchemeSelect"), [](QDialog &d) {
        // With no host, Ok leaves the dialog open, so the callback rejects it itself; no settings
        // file is written.
        EXPECT_EQ(Click(d, "bbOk"), -1) << "no main window yet";
        return int(QDialog::Rejected);
    });
    ui.SelectScheme();
    EXPECT_FALSE(QFile::exists(conf));

    // A bare IMainWindowHost can be instantiated, so its hooks have default bodies; this one
    // records nothing.
    IMainWindowHost host;
    ui.SetHost(&host);
    ASSERT_EQ(dm.Project(), nullptr);
    TChanges told;
    // The subscription lasts as long as listening is in scope; told collects every change flag
    // passed in.
    const TChangeNotice::TListening listening = TChangeNotice::Listen([&told](TChanges changes) { told |= changes; });
    prompts.ExpectDialog(QStringLiteral("fmSchemeSelect"), [](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rgSchemeChoice_1"))->click();
        uitest::Screenshot(&d, QStringLiteral("scheme-select"));
        return Click(d, "bbOk");
    });
    ui.SelectScheme();
    EXPECT_EQ(dm.SchemeType(), stIrish);
    // told is read only after Deliver has handed the queued notices to the listener.
    TChangeNotice::Deliver();
    EXPECT_TRUE(told.Contains(TChange::Defaults)) << "the Irish defaults were loaded";
    EXPECT_NE(dm.Defaults(), nullptr);
    const auto leaves = testsupport::settingsLeaves(conf);
    // Picking radio 1 stores the Irish scheme as "1", and the box left untouched stores "TRUE".
    EXPECT_EQ(leaves.value(QStringLiteral("scheme/type")), QStringLiteral("1"));
    EXPECT_EQ(leaves.value(QStringLiteral("scheme/ShowSelectSchemeAtStartup")), QStringLiteral("TRUE"));
}

} // namespace
