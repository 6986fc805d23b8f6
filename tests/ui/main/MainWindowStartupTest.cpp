// The main window's start-up: the refusals without usable defaults data, the
// first start with its splash and scheme chooser and what the settings file
// keeps of it, the reopen rule, the form storage, Busy, and the file type
// registered at every start.

#include "Clock.h"
#include "MainWindowSupport.h"
#include "ScriptedPrompter.h"
#include "SettingsFileSupport.h"
#include "SimpleXml.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "uDefaults.h"
#include "uElemProject.h"
#include "ufmAbout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

const QString NoDefaults = QStringLiteral("The background data file was not found or invalid, this is a required "
                                          "file for this program.\r\n\r\nYou should then reinstall this software.");
const QString NeedsNewer =
    QStringLiteral("The background data file you are using requires a newer version of this software.\r\n\r\nYou "
                   "should then reinstall a newer version of this software.");

bool AnyWindowVisible()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// The splash: six seconds on the clock seam, then it closes itself.
ScriptedPrompter::TDialogScript Splash(TManualClock &clock)
{
    return [&clock](QDialog &d) {
        auto &about = static_cast<TfmAbout &>(d);
        EXPECT_EQ(about.CloseTimer()->interval(), 6000);
        EXPECT_TRUE(about.CloseTimer()->isActive());
        clock.Advance(6000);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    };
}

TEST(MainWindowStartup, RefusesWithoutUsableDefaultsData)
{
    const struct
    {
        const char *name;
        QString ukDefaults; // fixture copied as defaults.xml; empty: none
        QString readError;  // part of the data module's read error, shown first
        QString refusal;
    } cases[] = {
        {"missing", {}, {}, NoDefaults},
        {"malformed", QStringLiteral("datamodule/broken.xml"), QStringLiteral("defaults.xml"), NoDefaults},
        {"needs a newer program", QStringLiteral("lifecycle/needs-newer-program.xml"), {}, NeedsNewer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowProgram program(c.ukDefaults, {});
        program.QuietStart();
        ScriptedPrompter prompts;
        if (!c.readError.isEmpty())
            prompts.ExpectMessageContaining(c.readError);
        prompts.ExpectMessage(c.refusal);
        // The exit status of the program body, as main() answers it.
        EXPECT_EQ(
            RunTessaly(program.SettingsFile(), program.Locations(), {.Checks = std::make_unique<FakeUpdateChecks>()}),
            1);
        EXPECT_TRUE(prompts.Done());
        EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Error);
        // Nothing of the start-up ran: no build recorded, no project made.
        EXPECT_FALSE(
            testsupport::settingsLeaves(program.SettingsFile()).contains(QStringLiteral("autourlChecks/PrevBuild")));
    }
}

// A scheme in the settings that this program does not know (a later
// program's, or a damaged file's) is no choice: the program starts with the
// default scheme's data, and the chooser asks, or, when it is not shown at
// start-up, a note says so. The setting stays until the user chooses.
TEST(MainWindowStartup, AnUnknownSchemeInTheSettingsIsNoChoice)
{
    const struct
    {
        const char *name;
        bool chooser;       // shown at start-up
        const char *stored; // "scheme\type" afterwards
    } cases[] = {
        {"the chooser asks", true, "1"},
        {"a note tells", false, "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowProgram program(QStringLiteral("datamodule/uk-2022.xml"), QStringLiteral("datamodule/irish.xml"));
        program.QuietStart();
        program.WriteSetting(QStringLiteral("scheme\\ShowSelectSchemeAtStartup"),
                             c.chooser ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        program.WriteSetting(QStringLiteral("scheme\\type"), QStringLiteral("2"));
        ScriptedPrompter prompts;
        if (c.chooser)
            prompts.ExpectDialog(QStringLiteral("fmSchemeSelect"), [](QDialog &d) {
                EXPECT_TRUE(d.findChild<QRadioButton *>(QStringLiteral("rgSchemeChoice_0"))->isChecked());
                d.findChild<QRadioButton *>(QStringLiteral("rgSchemeChoice_1"))->click();
                return Click(d, "bbOk");
            });
        else
            prompts.ExpectMessageContaining(QStringLiteral("The settings name a reporting scheme (2) that this version "
                                                           "of the program does not know: the UK scheme is used."));
        TfmMain &window = program.Start();
        EXPECT_TRUE(prompts.Done());
        EXPECT_TRUE(window.isVisible());
        ASSERT_NE(program.dm->Project(), nullptr);
        EXPECT_EQ(program.dm->SchemeType(), c.chooser ? stIrish : stUK);
        ASSERT_NE(program.dm->Defaults(), nullptr);
        EXPECT_EQ(program.dm->Defaults()->Versions->Lastmodification,
                  c.chooser ? QStringLiteral("20230105093000") : QStringLiteral("20220301120000"));
        EXPECT_EQ(testsupport::settingsLeaves(program.SettingsFile()).value(QStringLiteral("scheme/type")),
                  QLatin1String(c.stored));
    }
}

TEST(MainWindowStartup, RefusedWindowNeverAppears)
{
    MainWindowProgram program({}, {});
    program.QuietStart();
    ScriptedPrompter prompts;
    prompts.ExpectMessage(NoDefaults);
    TfmMain &window = program.Start();
    EXPECT_TRUE(window.StartupRefused());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(AnyWindowVisible());
    EXPECT_EQ(program.dm->Project(), nullptr);
}

TEST(MainWindowStartup, FirstStartShowsSplashAndChooserThenRemembersTheChoice)
{
    TManualClock clock(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
    MainWindowProgram program;
    {
        ScriptedPrompter prompts;
        prompts.ExpectDialog(QStringLiteral("fmAbout"), Splash(clock))
            .ExpectDialog(QStringLiteral("fmSchemeSelect"), [](QDialog &d) {
                d.findChild<QRadioButton *>(QStringLiteral("rgSchemeChoice_1"))->click();
                d.findChild<QCheckBox *>(QStringLiteral("ckShowSchemeSelect"))->setChecked(false);
                return Click(d, "bbOk");
            });
        TfmMain &window = program.Start();
        EXPECT_TRUE(prompts.Done());
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.Busy());
        EXPECT_EQ(program.dm->SchemeType(), stIrish);
        ASSERT_NE(program.dm->Project(), nullptr);
        EXPECT_EQ(program.dm->Project()->CompanyType(), ctIrishSupplier);
        EXPECT_FALSE(program.dm->Project()->IsModifiedDeep());
        EXPECT_EQ(window.CurrentBuild(), QStringLiteral("1.0:100"));
        QCoreApplication::processEvents(); // the chooser was shown: no splash is posted
        EXPECT_TRUE(prompts.Done());

        const QMap<QString, QString> leaves = testsupport::settingsLeaves(program.SettingsFile());
        EXPECT_EQ(leaves.value(QStringLiteral("scheme/type")), QStringLiteral("1"));
        EXPECT_EQ(leaves.value(QStringLiteral("scheme/ShowSelectSchemeAtStartup")), QStringLiteral("FALSE"));
        EXPECT_EQ(leaves.value(QStringLiteral("autourlChecks/PrevBuild")), QStringLiteral("1.0:100"));
        program.Stop();
    }

    // The next start: no chooser; the splash comes once the event loop runs.
    ScriptedPrompter prompts;
    TfmMain &window = program.Start();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(program.dm->SchemeType(), stIrish);
    EXPECT_FALSE(window.Busy());
    prompts.ExpectDialog(QStringLiteral("fmAbout"), Splash(clock));
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.Done());
}

TEST(MainWindowStartup, ReopensTheLastProjectWhenItStillExists)
{
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "the file exists" : "the file is gone");
        TManualClock clock;
        MainWindowProgram program;
        const QString last = program.FilePath(QStringLiteral("last.ruq"));
        const QString older = program.FilePath(QStringLiteral("older.ruq"));
        if (exists) {
            TdmMarlo dm(nullptr, program.Locations());
            dm.NewProject(false);
            dm.Project()->CaptionProp()->SetAsText(QStringLiteral("Last project"));
            dm.SaveProject(last);
        }
        program.WriteSetting(QStringLiteral("forms\\TfmMain\\meOptionsAutoOpenLastProject.Checked"),
                             QStringLiteral("TRUE"));
        program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Count"), QStringLiteral("2"));
        program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Item0"), last);
        program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Item1"), older);

        // Neither the chooser nor the splash before it (both on by default).
        ScriptedPrompter prompts;
        TfmMain &window = program.Start();
        EXPECT_TRUE(prompts.Done());
        EXPECT_FALSE(window.Busy());
        EXPECT_EQ(program.dm->Project()->CaptionProp()->AsText(),
                  exists ? QStringLiteral("Last project") : QStringLiteral("My project name"));
        EXPECT_EQ(program.dm->FileName(), exists ? last : QString());
        EXPECT_EQ(window.RecentFiles().Items(), QStringList({last, older}));
        prompts.ExpectDialog(QStringLiteral("fmAbout"), Splash(clock));
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts.Done());
    }
}

// A file named on the command line (the desktop's "Open with") opens as
// File > Open would: the password prompt, the error that names a file that
// cannot be opened, the recent-files list. The file's scheme is its own, so
// neither the scheme chooser nor the splash before it asks first. The
// program body reads the file while it builds the window; the open then
// comes out as the window's own would.
TEST(MainWindowStartup, OpensTheFileOfTheCommandLine)
{
    const struct
    {
        const char *name;
        const char *file; // in the program folder; "protected.ruq" has the password "right"
        const char *told; // part of the message when it cannot be opened ("%1": the file); null: it opens
    } cases[] = {
        {"plain", "plain.ruq", nullptr},
        {"protected", "protected.ruq", nullptr},
        {"missing", "gone.ruq", "The project \"%1\" could not be opened."},
        {"larger than any project", "huge.ruq", "The file \"%1\" is too large to be a document of this program"},
        {"a named pipe", "pipe.ruq", "Cannot open file \"%1\": it is a named pipe, not a regular file."},
    };
    for (const bool programBody : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (programBody ? ", by the program body" : ", by the window"));
            TManualClock clock;
            MainWindowProgram program;
            const QString older = program.FilePath(QStringLiteral("older.ruq"));
            for (const char *saved : {"plain.ruq", "protected.ruq"}) {
                TdmMarlo dm(nullptr, program.Locations());
                dm.NewProject(false);
                dm.Project()->CaptionProp()->SetAsText(QStringLiteral("From the desktop"));
                if (QLatin1String(saved) == QLatin1String("protected.ruq"))
                    dm.Project()->SetPassword(QStringLiteral("right"));
                dm.SaveProject(program.FilePath(QLatin1String(saved)));
            }
            testsupport::writeAll(program.FilePath(QStringLiteral("huge.ruq")), "<vyk>");
            ASSERT_TRUE(QFile::resize(program.FilePath(QStringLiteral("huge.ruq")), MaxDocumentSize + 1));
            ASSERT_EQ(::mkfifo(QFile::encodeName(program.FilePath(QStringLiteral("pipe.ruq"))).constData(), 0600), 0);
            program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Count"), QStringLiteral("1"));
            program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Item0"), older);
            const QString file = program.FilePath(QLatin1String(c.file));

            ScriptedPrompter prompts;
            if (QLatin1String(c.file) == QLatin1String("protected.ruq"))
                prompts.ExpectDialog(QStringLiteral("fmGetPassword"), [](QDialog &d) {
                    Type(d, "edPass", QStringLiteral("right"));
                    return Click(d, "bbOk");
                });
            const bool opens = c.told == nullptr;
            if (!opens)
                prompts.ExpectMessageContaining(QString::fromUtf8(c.told).arg(file));

            // What the window shows once the start-up is over.
            struct
            {
                bool busy = true;
                QString fileName, caption, title;
                QStringList recent;
            } shown;
            const auto look = [&shown] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (const auto *window = qobject_cast<TfmMain *>(w); window && window->isVisible())
                        shown = {window->Busy(), dmMarlo()->FileName(), dmMarlo()->Project()->CaptionProp()->AsText(),
                                 window->windowTitle(), window->RecentFiles().Items()};
            };
            if (programBody) {
                program.QuietStart();
                QTimer::singleShot(0, [&look] {
                    look();
                    QCoreApplication::quit();
                });
                EXPECT_EQ(RunTessaly(program.SettingsFile(), program.Locations(),
                                     {.Checks = std::make_unique<FakeUpdateChecks>(), .OpenFile = file}),
                          0);
            } else {
                program.Create();
                program.window->SetStartupFile(file);
                program.window->show();
                look();
            }
            EXPECT_TRUE(prompts.Done());
            EXPECT_FALSE(shown.busy);
            EXPECT_EQ(shown.fileName, opens ? file : QString());
            EXPECT_EQ(shown.caption, opens ? QStringLiteral("From the desktop") : QStringLiteral("My project name"));
            EXPECT_EQ(shown.recent, opens ? QStringList({file, older}) : QStringList({older}));
            EXPECT_TRUE(shown.title.endsWith(opens ? file : QStringLiteral("UK version"))) << shown.title.toStdString();
            if (!programBody) {
                // The splash the start-up option asks for comes once the loop runs.
                prompts.ExpectDialog(QStringLiteral("fmAbout"), Splash(clock));
                QCoreApplication::processEvents();
                EXPECT_TRUE(prompts.Done());
            }
        }
}

// A start that reopens the last project marks it in the settings file
// first and clears the mark once it has come back. A mark found at a start
// (that reopen crashed or was killed) skips the reopen and says why, until
// the user opens a project.
TEST(MainWindowStartup, AReopenThatNeverCameBackIsNotTriedAgain)
{
    const QString markKey = QStringLiteral("startup/Reopening");
    MainWindowProgram program;
    const QString last = program.FilePath(QStringLiteral("last.ruq"));
    const QString other = program.FilePath(QStringLiteral("other.ruq"));
    {
        TdmMarlo dm(nullptr, program.Locations());
        dm.NewProject(false);
        dm.Project()->CaptionProp()->SetAsText(QStringLiteral("Other"));
        ASSERT_TRUE(dm.SaveProject(other));
        dm.Project()->SetPassword(QStringLiteral("pw"));
        ASSERT_TRUE(dm.SaveProject(last));
    }
    program.QuietStart();
    program.WriteSetting(QStringLiteral("forms\\TfmMain\\meOptionsAutoOpenLastProject.Checked"),
                         QStringLiteral("TRUE"));
    program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Count"), QStringLiteral("1"));
    program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Item0"), last);

    // While the file is read (its password asked), the mark is on the disk.
    QString markWhileOpening;
    {
        ScriptedPrompter prompts;
        prompts.ExpectDialog(QStringLiteral("fmGetPassword"), [&](QDialog &) {
            markWhileOpening = testsupport::settingsLeaves(program.SettingsFile()).value(markKey);
            return int(QDialog::Rejected);
        });
        program.Start();
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts.Done());
    }
    EXPECT_EQ(markWhileOpening, last);
    EXPECT_EQ(testsupport::settingsLeaves(program.SettingsFile()).value(markKey), QString());
    program.Stop();

    // As a start that never came back leaves it: the next two starts do
    // not reopen and say why.
    program.WriteSetting(QStringLiteral("startup\\Reopening"), last);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ScriptedPrompter prompts;
        prompts.ExpectMessage(QStringLiteral("The last project \"%1\" was not reopened: the program stopped while it "
                                             "reopened it at an earlier start. You can open it from the File menu.")
                                  .arg(last));
        TfmMain &window = program.Start();
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts.Done());
        EXPECT_EQ(program.dm->FileName(), QString());
        EXPECT_EQ(window.RecentFiles().Items(), QStringList({last}));
        EXPECT_EQ(testsupport::settingsLeaves(program.SettingsFile()).value(markKey), last);
        if (start == 1) {
            // The user opens a project: the mark goes.
            prompts.ExpectOpenFile(other);
            window.Action(QStringLiteral("ac__FileOpen"))->trigger();
            EXPECT_TRUE(prompts.Done());
            EXPECT_EQ(program.dm->FileName(), other);
            EXPECT_EQ(testsupport::settingsLeaves(program.SettingsFile()).value(markKey), QString());
        }
        program.Stop();
    }
}

// A last project whose module links to its own month crashed every start
// that reopened it: the link is dropped and told, at this start and the next.
TEST(MainWindowStartup, ReopensAProjectWithAModuleLinkedToItsMonth)
{
    MainWindowProgram program;
    const QString last = program.FilePath(QStringLiteral("last.ruq"));
    testsupport::writeAll(last, "<vyk appversion=\"1\" xmlversion=\"4\" date=\"x\"><Project UID=\"P\" scheme=\"0\" "
                                "CompanyType=\"1\"><Year UID=\"Y\" Caption=\"2019\"><Month UID=\"M\" Caption=\"1\">"
                                "<Generic UID=\"C\" linkedto=\"M\"/></Month></Year></Project></vyk>");
    program.QuietStart();
    program.WriteSetting(QStringLiteral("forms\\TfmMain\\meOptionsAutoOpenLastProject.Checked"),
                         QStringLiteral("TRUE"));
    program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Count"), QStringLiteral("1"));
    program.WriteSetting(QStringLiteral("forms\\TfmMain\\MRU\\Item0"), last);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ScriptedPrompter prompts;
        prompts.ExpectMessageContaining(QStringLiteral("Generic (UID \"C\"): the link to Month"));
        TfmMain &window = program.Start();
        window.ShowProjectPage();
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts.Done());
        EXPECT_EQ(program.dm->FileName(), last);
        EXPECT_EQ(testsupport::settingsLeaves(program.SettingsFile()).value(QStringLiteral("startup/Reopening")),
                  QString());
        program.Stop();
    }
}

TEST(MainWindowStartup, FormStorageComesBackAtTheNextStart)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    // The design's 180 pixels, wider where the font needs it for a month's caption.
    EXPECT_GE(window.findChild<QWidget *>(QStringLiteral("paObjectInspector"))->width(), 180);
    // The design's size, or larger where the project page asks for more.
    EXPECT_GE(window.width(), 973);
    EXPECT_GE(window.height(), 681);
    auto *reopen = window.findChild<QAction *>(QStringLiteral("meOptionsAutoOpenLastProject"));
    auto *splash = window.findChild<QAction *>(QStringLiteral("meOptionShowsplashscreenOnStart"));
    EXPECT_FALSE(reopen->isChecked());
    EXPECT_FALSE(splash->isChecked()); // as QuietStart stored it
    reopen->trigger();                 // the options toggle themselves
    auto *splitter = window.findChild<QSplitter *>(QStringLiteral("spMain"));
    splitter->setSizes({240, splitter->width() - 240});
    window.close();
    EXPECT_FALSE(window.isVisible());

    const QMap<QString, QString> leaves = testsupport::settingsLeaves(program.SettingsFile());
    EXPECT_EQ(leaves.value(QStringLiteral("forms/TfmMain/paObjectInspector.Width")), QStringLiteral("240"));
    EXPECT_EQ(leaves.value(QStringLiteral("forms/TfmMain/meOptionsAutoOpenLastProject.Checked")),
              QStringLiteral("TRUE"));
    EXPECT_EQ(leaves.value(QStringLiteral("forms/TfmMain/meOptionShowsplashscreenOnStart.Checked")),
              QStringLiteral("FALSE"));
    EXPECT_EQ(leaves.value(QStringLiteral("forms/TfmMain/MRU/Count")), QStringLiteral("0"));
    EXPECT_EQ(program.checks->cancels, 1) << "the update checks stop at close";
    program.Stop();

    TfmMain &again = program.Start();
    EXPECT_EQ(again.findChild<QWidget *>(QStringLiteral("paObjectInspector"))->width(), 240);
    EXPECT_TRUE(again.findChild<QAction *>(QStringLiteral("meOptionsAutoOpenLastProject"))->isChecked());
}

// The design's window size was drawn for narrower fonts. With a wider font
// the window opens large enough to show the project page whole (no scroll
// bar), within the screen's available area; the design's size stays the least.
TEST(MainWindowStartup, OpensShowingTheProjectPageWhole)
{
    const QFont font = QApplication::font();
    const struct
    {
        const char *name;
        int pointSize;
    } cases[] = {
        {"the tests' font", font.pointSize()},
        {"a wider font", font.pointSize() + 3},
        {"a font too wide for the screen", font.pointSize() * 3},
    };
    int previous = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFont wider = font;
        wider.setPointSize(c.pointSize);
        QApplication::setFont(wider);
        MainWindowProgram program;
        program.QuietStart();
        TfmMain &window = program.Start();
        const QRect available = window.screen()->availableGeometry();
        const auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("sbProject"));
        ASSERT_TRUE(scroll->isVisible());
        EXPECT_GT(window.width(), previous) << "a wider font, a wider window";
        previous = window.width();
        EXPECT_GE(window.width(), 973);
        EXPECT_GE(window.height(), 681);
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().x() << ", " << window.frameGeometry().y() << ": " << window.width() << " x "
            << window.height();
        QCoreApplication::processEvents(); // the scroll area's own layout
        const QSize needed = scroll->widget()->sizeHint();
        if (needed.width() <= available.width() && needed.height() <= available.height()) {
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            EXPECT_GE(scroll->viewport()->width(), needed.width());
        } else {
            EXPECT_EQ(window.frameGeometry().width(), available.width()) << "as wide as the screen allows";
        }
        if (c.pointSize != font.pointSize() && needed.width() <= available.width())
            uitest::Screenshot(&window, QStringLiteral("main-window-wider-font"));
        program.Stop();
    }
    QApplication::setFont(font);
}

TEST(MainWindowStartup, BusyFromCreationUntilTheProjectPageShows)
{
    MainWindowProgram program;
    program.QuietStart();
    program.Create();
    TfmMain &window = *program.window;
    EXPECT_TRUE(window.Busy());
    {
        // An operation that restores what it found leaves Busy set...
        TBusy::TRestoring restoring(window.BusyFlag());
    }
    EXPECT_TRUE(window.Busy());
    window.show();
    EXPECT_FALSE(window.Busy()) << "the first project page clears it";
    {
        TBusy::TRestoring restoring(window.BusyFlag());
        EXPECT_TRUE(window.Busy());
        {
            TBusy::TRestoring nested(window.BusyFlag());
        }
        EXPECT_TRUE(window.Busy()) << "a nested restoring guard leaves it to the outer one";
    }
    EXPECT_FALSE(window.Busy());
    window.StartNewProject(false);
    EXPECT_FALSE(window.Busy());
}

TEST(MainWindowStartup, RegistersTheFileTypeAndRewritesNothingAfterwards)
{
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString desktop = data.filePath(QStringLiteral("applications/verdalis.desktop"));
    const QString mime = data.filePath(QStringLiteral("mime/packages/verdalis.xml"));
    {
        TfmMain first(data.filePath(QStringLiteral("Tessaly.conf")));
    }
    ASSERT_TRUE(QFileInfo::exists(desktop));
    ASSERT_TRUE(QFileInfo::exists(mime));
    const QString program = QCoreApplication::applicationFilePath();
    const QString entry = QString::fromUtf8(testsupport::readAll(desktop));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"") + program + QStringLiteral("\" %f\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Verdalis\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nComment=Verdalis files\n")));
    // The icon names a picture the desktop finds by name, not the executable.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=tessaly\n"))) << entry.toStdString();
    const QString icon = data.filePath(QStringLiteral("icons/hicolor/scalable/apps/tessaly.svg"));
    EXPECT_TRUE(testsupport::readAll(icon).startsWith("<svg"));
    EXPECT_TRUE(testsupport::readAll(mime).contains("pattern=\"*.ruq\""));

    const QDateTime desktopTime = QFileInfo(desktop).lastModified();
    const QDateTime mimeTime = QFileInfo(mime).lastModified();
    const QDateTime iconTime = QFileInfo(icon).lastModified();
    QTest::qWait(20); // a rewrite would show in the file times
    {
        TfmMain second(data.filePath(QStringLiteral("Tessaly.conf")));
    }
    EXPECT_EQ(QFileInfo(desktop).lastModified(), desktopTime);
    EXPECT_EQ(QFileInfo(mime).lastModified(), mimeTime);
    EXPECT_EQ(QFileInfo(icon).lastModified(), iconTime);
    qputenv("XDG_DATA_HOME", saved);
}

} // namespace
