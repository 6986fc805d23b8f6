// The About box (kept, closing on its clock timer, a click or a press in any
// window), the link dialog (the n-th link opens the n-th address) and the
// developer's trace window (only in developer mode).

#include "Clock.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "ufmAbout.h"
#include "ufmLinkDialog.h"
#include "ufmTrace.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Members are built in declaration order, and that order matters: ui takes its path from dir, and
// the fixture takes a pointer to ui.
class SmallDialogs : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TUserInterface ui{dir.filePath(QStringLiteral("Tessaly.conf"))};
    uitest::DataModuleFixture fixture{&ui};
    ScriptedPrompter prompts;
};

TEST_F(SmallDialogs, AboutClosesOnItsClockTimerOnlyWhenGivenSeconds)
{
    // Time on this clock moves only through Advance, so whether the About timer fires depends only
    // on the milliseconds advanced.
    TManualClock clock;
    // One second means 1000 ms: 999 ms is not enough and exactly 1000 closes the box; 0 seconds
    // means no timer at all, even after a year (31,536,000,000 ms, hence the 64-bit LL).
    const struct
    {
        int seconds;
        qint64 waited; // ms of clock time moved while shown
        bool closesByItself;
    } cases[] = {{1, 999, false}, {1, 1000, true}, {6, 6000, true}, {0, 365LL * 24 * 3600 * 1000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        prompts.ExpectDialog(QStringLiteral("fmAbout"), [&](QDialog &d) {
            EXPECT_EQ(d.size(), QSize(675, 434));
            EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("laPrgVer"))->text(),
                      QStringLiteral("Tessaly %1").arg(fixture.dm().VersionText()));
            clock.Advance(c.waited);
            // If the timer did not close the box, a click on the version label must; either way
            // ShowAbout then reports Accepted.
            EXPECT_EQ(d.isVisible(), !c.closesByItself);
            if (d.isVisible())
                QTest::mouseClick(d.findChild<QLabel *>(QStringLiteral("laPrgVer")), Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << "a click closes it";
            return d.result();
        });
        EXPECT_EQ(ui.ShowAbout(c.seconds), int(QDialog::Accepted));
        // Checked after each case, so a timer left running by one case would show up here and not
        // leak into the next.
        EXPECT_EQ(clock.PendingTimers(), 0) << "the timer stops when the box closes";
    }
}

TEST_F(SmallDialogs, AboutIsKeptAndClosesOnAPressInAnyWindow)
{
    QWidget mainWindow;
    mainWindow.resize(200, 100);
    mainWindow.show();
    prompts.ExpectDialog(QStringLiteral("fmAbout"), [&](QDialog &d) {
        uitest::Screenshot(&d, QStringLiteral("about"));
        // A press in a different top-level window is enough to close the shown box.
        QTest::mousePress(&mainWindow, Qt::LeftButton);
        // -1 reports the box as still open; otherwise its own result is passed on.
        return d.isVisible() ? -1 : d.result();
    });
    EXPECT_EQ(ui.ShowAbout(0), int(QDialog::Accepted));
    // The box outlives ShowAbout and is reused; its pointer is kept to compare with the next
    // showing.
    TfmAbout *about = ui.About();
    ASSERT_NE(about, nullptr);

    // Kept: the same box again; once hidden, presses elsewhere are its business no more.
    prompts.ExpectDialog(QStringLiteral("fmAbout"), [&](QDialog &d) {
        EXPECT_EQ(&d, about);
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    ui.ShowAbout(0);
    EXPECT_EQ(ui.About(), about);
    QTest::mousePress(&mainWindow, Qt::LeftButton); // nothing to close, nothing shown
}

TEST_F(SmallDialogs, LinkDialogOpensTheAddressOfItsLink)
{
    const QString address = QStringLiteral("https://example.org/default-chains");
    prompts.ExpectDialog(QStringLiteral("fmLinkDialog"), [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Warning"));
        auto *message = d.findChild<QLabel *>(QStringLiteral("laMessage"));
        // The "\r\n" in the source text becomes "<br>", "<2024>" is escaped, and the first link
        // gets href "0".
        EXPECT_EQ(message->text(), QStringLiteral("This chain is not a RED 2009 default chain.<br>Read "
                                                  "<a href=\"0\">the guidance &lt;2024&gt;</a> before using it."));
        uitest::Screenshot(&d, QStringLiteral("link-dialog"));
        // Link "0" must open exactly this address; it is scripted before the signal is emitted
        // because the opening happens during the emit.
        prompts.ExpectOpenExternally(address);
        Q_EMIT message->linkActivated(QStringLiteral("0"));
        Q_EMIT message->linkActivated(QStringLiteral("1")); // no such address: nothing
        return Click(d, "bbOk");
    });
    TfmLinkDialog::ShowMessageWithLink(
        QStringLiteral(
            "This chain is not a RED 2009 default chain.\r\nRead <LINK>the guidance <2024></LINK> before using it."),
        address);
    EXPECT_TRUE(prompts.Done());

    // Links are numbered from 0 in the order they appear, and a "<LINK>" with no closing tag runs
    // to the end of the text.
    const struct
    {
        const char *message;
        const char *html;
    } cases[] = {
        {"no link", "no link"},
        {"<LINK>a</LINK> and <LINK>b</LINK>", "<a href=\"0\">a</a> and <a href=\"1\">b</a>"},
        {"open <LINK>to the end", "open <a href=\"0\">to the end</a>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LinkMessageHtml(QLatin1String(c.message)), QLatin1String(c.html));
}

TEST_F(SmallDialogs, TraceOnlyInDeveloperMode)
{
    // Traced both through the data module and through the user interface, and neither creates a
    // window.
    fixture.dm().Trace(QStringLiteral("not shown"));
    ui.Trace(QStringLiteral("not shown either"));
    EXPECT_EQ(ui.TraceWindow(), nullptr) << "outside developer mode nothing is created";

    // An empty file of this name in the fixture's folder is enough to switch developer mode on, as
    // the next assertion shows.
    testsupport::writeAll(fixture.FilePath(QStringLiteral("tessaly.dpr")), "");
    ASSERT_TRUE(fixture.dm().IsDeveloperMode());
    fixture.dm().Trace(QStringLiteral("LoadDefaults(0)"));
    fixture.dm().Trace(QStringLiteral("NewProject"));
    TfmTrace *trace = ui.TraceWindow();
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(trace->isVisible());
    EXPECT_FALSE(trace->isModal());
    // Lines traced before the window existed are all shown, joined by "\n" with no trailing
    // newline.
    EXPECT_EQ(trace->Text(), QStringLiteral("LoadDefaults(0)\nNewProject"));
    uitest::Screenshot(trace, QStringLiteral("trace"));

    // Close only hides the window; the next trace shows the same window again.
    trace->findChild<QPushButton *>(QStringLiteral("bbClose"))->click();
    EXPECT_FALSE(trace->isVisible());
    fixture.dm().Trace(QStringLiteral("again"));
    EXPECT_EQ(ui.TraceWindow(), trace) << "kept";
    EXPECT_TRUE(trace->isVisible());
    trace->findChild<QPushButton *>(QStringLiteral("bbClear"))->click();
    EXPECT_EQ(trace->Text(), QString());
    // Hidden at the end so the window is not left on screen when the fixture goes away.
    trace->hide();
}

} // namespace
