// The main window's side of the online updates, with a fake UpdateChecks and
// the clock seam: which checks start, what their answers do (now or at the
// next activation), the check dates in the settings, and the reminder
// before a report.

#include "Clock.h"
#include "MainWindowSupport.h"
#include "ScriptedPrompter.h"
#include "SettingsFileSupport.h"
#include "uDefaults.h"
#include "uHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QTest>

namespace {

// The address the fake UpdateChecks reports for a defaults check; started checks and answers are
// matched against it, so it must equal what the window builds from the uk-2022 defaults.
const QString DefaultsURL = QStringLiteral("http://127.0.0.1:8000/defaults.xml");
const QString UpgradesURL = QStringLiteral("http://127.0.0.1:8000/upgrades/Verdalis-upgrades.xml");
// ScriptedPrompter compares this question whole, so its line breaks must stay exactly as written.
const QString DefaultsNeedNewer =
    QStringLiteral("A more recent version of the background data has been downloded, but it requires a newer "
                   "version of this software.\r\n\r\nWould you like to check for a newer version of this software?");
const QString NewUpgrade = QStringLiteral(
    "A new version of this software is available for download.\r\nWould you like to download and apply this upgrade ?");

// Counts back from Today in fractional days, so DaysBefore(4.9) lies just under five days before
// Today and DaysBefore(5.01) just over five.
double DaysBefore(double days)
{
    return DateTimeToDouble(Today) - days;
}
// Day value 0, which the tests read back as never checked: LastDefaultsCheck and LastUpgradeCheck
// return 0 after it.
QDateTime Never()
{
    return DoubleToDateTime(0);
}
// Fifteen significant digits in the 'g' form; the test expects this to be the exact text stored in
// the settings, as DateText(now) is compared with the "autourlChecks/defaults" leaf.
QString DateText(double days)
{
    return QString::number(days, 'g', 15);
}

// A program over the UK defaults of 2022, which name both addresses.
class MainWindowUpdates : public ::testing::Test
{
protected:
    // The fixture's program names both the uk-2022 and the Irish defaults; QuietStart runs before
    // every test body, and each test then starts or creates the window itself.
    MainWindowUpdates() : program(QStringLiteral("datamodule/uk-2022.xml"), QStringLiteral("datamodule/irish.xml"))
    {
        program.QuietStart();
    }
    // Answers need an active window, since one that arrives while the window is inactive is held
    // until the next activation, as AnswerDuringADialogWaitsForTheNextActivation shows.
    TfmMain &StartActive()
    {
        TfmMain &window = program.Start();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }
    // Leaves reads keys with '/' separators, while WriteSetting takes '\\' in the same keys.
    QMap<QString, QString> Leaves() const { return testsupport::settingsLeaves(program.SettingsFile()); }
    QByteArray Fixture(const char *name) const
    {
        return testsupport::readAll(testsupport::fixturePath(QLatin1String(name)));
    }

    // Declared before program, so the clock fixed at Today is constructed first and destroyed
    // last.
    TManualClock clock{Today};
    MainWindowProgram program;
};

TEST_F(MainWindowUpdates, ChecksStartWhenOldOrForANewBuild)
{
    const struct
    {
        const char *name;
        QString defaultsCheck, upgradeCheck, previousBuild; // settings; empty: absent
        bool defaults, upgrades;
    } cases[] = {
        {"never checked", {}, {}, {}, true, true},
        {"both recent", DateText(DaysBefore(2)), DateText(DaysBefore(4.9)), "1.0:100", false, false},
        {"recent, new build", DateText(DaysBefore(2)), DateText(DaysBefore(2)), "0.9:99", true, false},
        {"old defaults check", DateText(DaysBefore(5.01)), DateText(DaysBefore(1)), "1.0:100", true, false},
        {"old upgrade check", DateText(DaysBefore(1)), DateText(DaysBefore(5.01)), "1.0:100", false, true},
        {"unreadable dates", QStringLiteral("yesterday"), QStringLiteral("x"), "1.0:100", true, true},
    };
    // Each case builds its own program, so settings written for one case never reach the next; the
    // fixture's program is not used here.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowProgram run(QStringLiteral("datamodule/uk-2022.xml"));
        run.QuietStart();
        // Settings are written after QuietStart and before Start, so Start sees them when it picks
        // which checks to run.
        if (!c.defaultsCheck.isEmpty())
            run.WriteSetting(QStringLiteral("autourlChecks\\defaults"), c.defaultsCheck);
        if (!c.upgradeCheck.isEmpty())
            run.WriteSetting(QStringLiteral("autourlChecks\\upgrades"), c.upgradeCheck);
        if (!c.previousBuild.isEmpty())
            run.WriteSetting(QStringLiteral("autourlChecks\\PrevBuild"), c.previousBuild);
        run.Start();
        // EXPECT_EQ on a QStringList checks order too: the defaults address first, then the
        // upgrades address.
        QStringList expected;
        if (c.defaults)
            expected << DefaultsURL;
        if (c.upgrades)
            expected << UpgradesURL;
        EXPECT_EQ(run.checks->Urls(), expected);
        // started[0] is the defaults check whenever one starts, because that check is listed
        // first.
        if (c.defaults) {
            // If-Modified-Since: the database's last change and five seconds.
            const double stamp = DateTimeToDouble(QDateTime(QDate(2022, 3, 1), QTime(12, 0, 5)));
            EXPECT_NEAR(run.checks->started[0].ifModifiedSince, stamp, 1e-9);
            EXPECT_EQ(run.checks->started[0].kind, TCheckKind::Defaults) << "taken only signed";
        }
        if (c.upgrades) {
            // An upgrades check carries no modification stamp, 0, and is the last started whether
            // or not a defaults check came before it.
            EXPECT_EQ(run.checks->started.last().ifModifiedSince, 0);
            EXPECT_EQ(run.checks->started.last().kind, TCheckKind::UpgradesList);
        }
        // In every case, including "recent, new build" whose stored build was "0.9:99", Start
        // leaves "1.0:100" as the stored build.
        EXPECT_EQ(testsupport::settingsLeaves(run.SettingsFile()).value(QStringLiteral("autourlChecks/PrevBuild")),
                  QStringLiteral("1.0:100"));
    }

    // Defaults without addresses: nothing starts.
    MainWindowProgram quiet;
    // A program built with no defaults path, whose defaults name no addresses.
    quiet.QuietStart();
    quiet.Start();
    EXPECT_TRUE(quiet.checks->started.isEmpty());
}

TEST_F(MainWindowUpdates, DefaultsAnswersRecordTheCheckOrWait)
{
    TfmMain &window = StartActive();
    ScriptedPrompter prompts;
    const double now = DateTimeToDouble(Today);

    // Not modified since: the check is recorded, nothing is asked.
    program.checks->Answer(DefaultsURL, 304);
    // A 304 sets the last defaults check to Today both in the window and in the settings file.
    EXPECT_DOUBLE_EQ(window.LastDefaultsCheck(), now);
    EXPECT_EQ(Leaves().value(QStringLiteral("autourlChecks/defaults")), DateText(now));

    // Other answers record nothing.
    for (const int status : {404, 500, -111, 0}) {
        window.SetDefaultsCheckDate(Never());
        program.checks->Answer(DefaultsURL, status);
        EXPECT_EQ(window.LastDefaultsCheck(), 0) << status;
    }

    // The same file again (0): recorded, nothing asked.
    program.checks->Answer(DefaultsURL, 200, Fixture("datamodule/uk-2022.xml"));
    // The same uk-2022 file that is installed counts as a successful check with no question; Done
    // confirms nothing was asked or left expected.
    EXPECT_DOUBLE_EQ(window.LastDefaultsCheck(), now);
    EXPECT_TRUE(prompts.Done());
}

TEST_F(MainWindowUpdates, NewerDefaultsAreOfferedAndInstalledOnYes)
{
    TfmMain &window = StartActive();
    ScriptedPrompter prompts;
    // Its Lastmodification, 20230301120000, is later than the installed 20220301120000, so it is
    // offered.
    const QByteArray newer = Fixture("datamodule/uk-2023.xml");

    // No: nothing installed, nothing recorded; the offer comes again next time.
    window.SetDefaultsCheckDate(Never());
    // Declining leaves the date at 0 and the installed version unchanged, so the same answer given
    // again right after is offered again.
    prompts.ExpectMessage(NewDefaults, mbNo);
    program.checks->Answer(DefaultsURL, 200, newer);
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(window.LastDefaultsCheck(), 0);
    EXPECT_EQ(program.dm->Defaults()->Versions->Lastmodification, QStringLiteral("20220301120000"));

    prompts.ExpectMessage(NewDefaults, mbYes);
    program.checks->Answer(DefaultsURL, 200, newer);
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(program.dm->Defaults()->Versions->Lastmodification, QStringLiteral("20230301120000"));
    // On Yes the downloaded bytes are written unchanged as the UK scheme's user defaults file.
    EXPECT_EQ(testsupport::readAll(program.dm->UserDefaultsFile(stUK)), newer);
    EXPECT_DOUBLE_EQ(window.LastDefaultsCheck(), DateTimeToDouble(Today));
}

TEST_F(MainWindowUpdates, DefaultsForANewerProgramPointToTheUpgrade)
{
    // The window is created and shown by hand so the fake's wizards flag is set before it is
    // shown.
    program.Create();
    program.checks->wizards = true; // the Help wizard exists
    TfmMain &window = *program.window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ScriptedPrompter prompts;
    const QByteArray needsNewer = Fixture("lifecycle/needs-newer-program.xml");
    // Both answers are tried in turn with the date reset each time; only Yes opens the upgrade
    // wizard, so the counter reads 0 after No and 1 after Yes.
    for (const int answer : {mbNo, mbYes}) {
        SCOPED_TRACE(answer);
        window.SetDefaultsCheckDate(Never());
        prompts.ExpectMessage(DefaultsNeedNewer, answer);
        program.checks->Answer(DefaultsURL, 200, needsNewer);
        EXPECT_TRUE(prompts.Done());
        EXPECT_DOUBLE_EQ(window.LastDefaultsCheck(), DateTimeToDouble(Today)) << "recorded either way";
        EXPECT_EQ(program.checks->upgradeWizards, answer == mbYes ? 1 : 0);
    }
    // Neither answer installs the file: the 2022 version stays in force.
    EXPECT_EQ(program.dm->Defaults()->Versions->Lastmodification, QStringLiteral("20220301120000"));
    // An unreadable download: nothing at all.
    window.SetDefaultsCheckDate(Never());
    // A body that is not a defaults file leaves the date at 0 and asks nothing, as prompts expects
    // no message.
    program.checks->Answer(DefaultsURL, 200, "<html>Service unavailable</html>");
    EXPECT_EQ(window.LastDefaultsCheck(), 0);
}

TEST_F(MainWindowUpdates, AnswerDuringADialogWaitsForTheNextActivation)
{
    TfmMain &window = StartActive();
    ScriptedPrompter prompts;
    // The callback runs while the modal About dialog is active, so an answer delivered inside it
    // finds the main window inactive.
    prompts.ExpectDialog(QStringLiteral("fmAbout"), [&](QDialog &d) {
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_FALSE(window.isActiveWindow());
        program.checks->Answer(DefaultsURL, 200, Fixture("datamodule/uk-2023.xml"));
        // Only the dialog itself has been recorded at this point.
        EXPECT_EQ(prompts.Records().size(), 1) << "no question over the dialog";
        // Queued inside the callback because the question is expected only once the dialog has
        // closed and the window is active again.
        prompts.ExpectMessage(NewDefaults, mbNo); // once the window is active again
        return int(QDialog::Accepted);
    });
    window.Action(QStringLiteral("ac__HelpAbout"))->trigger();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    // Lets the activation reach the window, so the held answer is handled before Done is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(window.LastDefaultsCheck(), 0) << "declined";
}

// A defaults file is fetched and signed for the scheme in force when the
// check began; when the other scheme is in force by the time it would be
// offered, it is dropped, never installed as that scheme's defaults.
TEST_F(MainWindowUpdates, ADefaultsFileWaitingWhileTheSchemeChangesIsDropped)
{
    TfmMain &window = StartActive();
    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmAbout"), [&](QDialog &d) {
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        program.checks->Answer(DefaultsURL, 200, Fixture("datamodule/uk-2023.xml"));
        // What the scheme chooser does once the user has chosen.
        program.dm->SetSchemeType(stIrish);
        // Starting a new project after the switch puts the Irish scheme in force before the held
        // UK file would be offered.
        window.StartNewProject(false);
        return int(QDialog::Accepted);
    });
    window.Action(QStringLiteral("ac__HelpAbout"))->trigger();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.Done()) << "nothing offered under the Irish scheme";
    EXPECT_EQ(program.dm->SchemeType(), stIrish);
    // The Irish defaults' version, 20230105093000, is in force, so the held UK file was not
    // installed over them.
    EXPECT_EQ(program.dm->Defaults()->Versions->Lastmodification, QStringLiteral("20230105093000"));
    EXPECT_FALSE(QFileInfo::exists(program.dm->UserDefaultsFile(stIrish)));
    EXPECT_FALSE(QFileInfo::exists(program.dm->UserDefaultsFile(stUK)));
    EXPECT_EQ(window.LastDefaultsCheck(), 0) << "the next start-up checks again";
}

TEST_F(MainWindowUpdates, UpgradesListAnswers)
{
    program.Create();
    program.checks->wizards = true;
    TfmMain &window = *program.window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ScriptedPrompter prompts;
    const struct
    {
        const char *name;
        int status;
        // Goes to the fake's upgradeAnswer: 0 and 1 are the answers checked for meaning, 7 stands
        // for any other value.
        int listAnswer;
        bool unreadable;
        int question; // 0: none asked
        bool recorded;
        int wizards;
    } cases[] = {
        {"no upgrade", 200, 0, false, 0, true, 0},
        {"upgrade declined", 200, 1, false, mbNo, false, 0},
        {"upgrade accepted", 200, 1, false, mbYes, true, 1},
        {"unreadable list", 200, 0, true, 0, false, 0},
        {"other answer of the test", 200, 7, false, 0, false, 0},
        {"not found", 404, 0, false, 0, false, 0},
        {"not modified", 304, 0, false, 0, false, 0},
    };
    // Each case resets the date, the wizard count and the fake's answers, so the cases stay
    // independent though they share one window.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.SetUpgradeCheckDate(Never());
        program.checks->upgradeWizards = 0;
        program.checks->upgradeAnswer = c.listAnswer;
        program.checks->listUnreadable = c.unreadable;
        if (c.question)
            prompts.ExpectMessage(NewUpgrade, c.question);
        // The body is the same for every case; what the window sees comes from upgradeAnswer and
        // listUnreadable set on the fake.
        program.checks->Answer(UpgradesURL, c.status, "<upgrades/>");
        EXPECT_TRUE(prompts.Done());
        // Only "no upgrade" and "upgrade accepted" record Today; declining, an unreadable list,
        // another answer, 404 and 304 all leave 0.
        EXPECT_EQ(window.LastUpgradeCheck(), c.recorded ? DateTimeToDouble(Today) : 0.0);
        EXPECT_EQ(program.checks->upgradeWizards, c.wizards);
    }
    // Two questions in all, from the declined and accepted cases, and the first was asked as a
    // confirmation.
    EXPECT_EQ(prompts.Records().size(), 2);
    EXPECT_EQ(prompts.Records()[0].messageKind, TMsgKind::Confirmation);
}

TEST_F(MainWindowUpdates, ReminderBeforeAReport)
{
    const struct
    {
        const char *name;
        double upgradeDays, defaultsDays; // since the last check; -1: never
        bool upgradesURL, defaultsURL;
        QString question; // empty: none
        int yes;          // what Yes answers
    } cases[] = {
        {"5.5 days round to 6", 5.5, 0, true, true,
         "You have not checked for a new version of the software for 6 days.", 1},
        {"4.5 days round to 4", 4.5, 4.5, true, true, {}, 0},
        {"6.5 days round to 6", 1, 6.5, true, true,
         "You have not checked for a new version of the defaults file for 6 days.", 2},
        {"5.5 days of defaults round to 6", 1, 5.5, true, true,
         "You have not checked for a new version of the defaults file for 6 days.", 2},
        {"never checked for upgrades", -1, 1, true, true, "You have not checked for a newer version of the software.",
         1},
        {"never checked for defaults", 1, -1, true, true, "You never check for a newer version of the defaults file.",
         2},
        {"both old: only the program", 10, 10, true, true,
         "You have not checked for a new version of the software for 10 days.", 1},
        {"no upgrades address", 10, 10, false, true,
         "You have not checked for a new version of the defaults file for 10 days.", 2},
        {"no addresses", -1, -1, false, false, {}, 0},
    };
    const double now = DateTimeToDouble(Today);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A negative count stands for never checked and becomes day value 0, the same as Never().
        auto since = [&](double days) { return days < 0 ? 0.0 : now - days; };
        // Called directly, apart from the window; YesAnswer is 1 for the software question and 2
        // for the defaults question.
        const TReminderQuestion q =
            ReminderQuestion(now, since(c.upgradeDays), since(c.defaultsDays), c.upgradesURL, c.defaultsURL);
        if (c.question.isEmpty()) {
            EXPECT_TRUE(q.Text.isEmpty());
            EXPECT_EQ(q.YesAnswer, 0);
        } else {
            // Every question ends with the same suffix, after a blank line.
            EXPECT_EQ(q.Text, c.question + QStringLiteral("\r\n\r\nWould you like to check for it now?"));
            EXPECT_EQ(q.YesAnswer, c.yes);
        }
    }

    // The window asks it as a warning: Yes answers 1 or 2, No 0; a report
    // runs only on 0, else the chosen Help wizard.
    program.Create();
    program.checks->wizards = true;
    TfmMain &window = *program.window;
    window.show();
    ScriptedPrompter prompts;
    // Both checks are eight days old, so by the "both old" rule the software question comes first.
    window.SetUpgradeCheckDate(Today.addDays(-8));
    window.SetDefaultsCheckDate(Today.addDays(-8));
    const QString upgradeQuestion = QStringLiteral("You have not checked for a new version of the software for 8 "
                                                   "days.\r\n\r\nWould you like to check for it now?");
    prompts.ExpectMessage(upgradeQuestion, mbYes);
    // UpdateReminder returns the question's YesAnswer on Yes and 0 on No.
    EXPECT_EQ(window.UpdateReminder(), 1);
    prompts.ExpectMessage(upgradeQuestion, mbNo);
    EXPECT_EQ(window.UpdateReminder(), 0);
    EXPECT_EQ(prompts.Records()[0].messageKind, TMsgKind::Warning);
    // With the upgrade check current, the defaults question is asked instead, and Yes gives 2.
    window.SetUpgradeCheckDate(Today);
    prompts.ExpectMessageContaining(QStringLiteral("defaults file for 8 days."), mbYes);
    EXPECT_EQ(window.UpdateReminder(), 2);
    prompts.ExpectMessageContaining(QStringLiteral("defaults file for 8 days."), mbYes);
    // Yes here opens the defaults wizard, counted on the fake, and the report is not allowed.
    EXPECT_FALSE(window.ReminderAllowsReport());
    EXPECT_EQ(program.checks->defaultsWizards, 1);
    window.SetDefaultsCheckDate(Today);
    // With both checks current no question is asked and the report may run; Done confirms no
    // expectation is left unmet.
    EXPECT_TRUE(window.ReminderAllowsReport());
    EXPECT_TRUE(prompts.Done());
}

} // namespace
