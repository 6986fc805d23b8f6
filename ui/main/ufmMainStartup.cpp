// The main window's start-up sequence, its form storage, and the update
// checks: the two background checks, what happens to their results, the
// check dates and the reminder before a report.

#include "ufmMain.h"

#include "Application.h"
#include "Clock.h"
#include "Prompter.h"
#include "uDefaults.h"
#include "uElement.h"
#include "uHelpers.h"
#include "uSimplePageControl.h"
#include "udmMarlo.h"
#include "XmlStream.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <future>
#include <system_error>
#include <utility>

namespace {

const QString SchemeKey = QStringLiteral("scheme\\type");
const QString ShowSchemeSelectKey = QStringLiteral("scheme\\ShowSelectSchemeAtStartup");
const QString DefaultsCheckKey = QStringLiteral("autourlChecks\\defaults");
const QString UpgradeCheckKey = QStringLiteral("autourlChecks\\upgrades");
const QString PreviousBuildKey = QStringLiteral("autourlChecks\\PrevBuild");
const QString ReopeningKey = QStringLiteral("startup\\Reopening");

// The tree panel's width when none is stored: 180 pixels, or wider where the
// font needs it for a month's caption ("Sep 15 (2015) to Oct 14") to show
// whole under its year. No room is kept for a vertical scroll bar: the page
// beside the tree needs its width at the window's first size.
int DefaultTreePanelWidth(const QTreeView *tree, const QFrame *panel)
{
    const QFontMetrics metrics(tree->font());
    const QLocale locale;
    int caption = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDate start(2015, month, 15);
        const QString text = locale.toString(start, QStringLiteral("MMM dd (yyyy)")) + QStringLiteral(" to ") +
                             locale.toString(start.addDays(29), QStringLiteral("MMM dd"));
        caption = std::max(caption, metrics.horizontalAdvance(text));
    }
    const QStyle *style = tree->style();
    // The item's text and icon margins, as the item delegate lays them out.
    const int margins = 4 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    const int item = 2 * tree->indentation() + tree->iconSize().width() + margins + caption;
    const int chrome = 2 * tree->frameWidth() + 2 * panel->frameWidth() + panel->layout()->contentsMargins().left() +
                       panel->layout()->contentsMargins().right();
    return std::max(180, item + chrome);
}

const QString NoDefaultsText =
    QStringLiteral("The background data file was not found or invalid, this is a required file for this "
                   "program.\r\n\r\nYou should then reinstall this software.");
const QString DefaultsNeedNewerProgramText =
    QStringLiteral("The background data file you are using requires a newer version of this software.\r\n\r\nYou "
                   "should then reinstall a newer version of this software.");
const QString DownloadNeedsNewerProgramText =
    QStringLiteral("A more recent version of the background data has been downloded, but it requires a newer "
                   "version of this software.\r\n\r\nWould you like to check for a newer version of this software?");
const QString NewDefaultsText =
    QStringLiteral("A new set of background data has been downloaded.\r\n\r\nDo you want to save and use them?");
const QString NewUpgradeText = QStringLiteral(
    "A new version of this software is available for download.\r\nWould you like to download and apply this upgrade ?");
const QString CheckNowText = QStringLiteral("\r\n\r\nWould you like to check for it now?");

constexpr double SplashSeconds = 6;
constexpr double CheckIntervalDays = 5.0;
constexpr double IfModifiedSinceMargin = 5.0 / 86400.0; // five seconds, in days

// Whole days from `since` to `now`, halves to even.
qint64 DaysSince(double now, double since)
{
    return qint64(std::nearbyint(now - since));
}

double Now()
{
    return DateTimeToDouble(Clock().Now());
}

// Where the form storage keeps the window's values.
QString FormStoragePath()
{
    return QStringLiteral("forms\\%1\\").arg(QLatin1String(TfmMain::staticMetaObject.className()));
}

} // namespace

TReminderQuestion ReminderQuestion(double now, double lastUpgradeCheck, double lastDefaultsCheck, bool hasUpgradesURL,
                                   bool hasDefaultsURL)
{
    if (hasUpgradesURL) {
        const qint64 days = DaysSince(now, lastUpgradeCheck);
        if (days > 5) {
            const QString text =
                lastUpgradeCheck == 0
                    ? QStringLiteral("You have not checked for a newer version of the software.")
                    : QStringLiteral("You have not checked for a new version of the software for %1 days.").arg(days);
            return {text + CheckNowText, 1};
        }
    }
    if (hasDefaultsURL) {
        const qint64 days = DaysSince(now, lastDefaultsCheck);
        if (days >= 6) {
            const QString text =
                lastDefaultsCheck == 0
                    ? QStringLiteral("You never check for a newer version of the defaults file.")
                    : QStringLiteral("You have not checked for a new version of the defaults file for %1 days.")
                          .arg(days);
            return {text + CheckNowText, 2};
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Start-up

int RunTessaly(const QString &settingsFile, const TdmMarlo::TLocations &locations, TProgramParts parts)
{
    // The file to open is read on a second thread while the window and the
    // data module are made. That thread touches nothing but its own file
    // object and the bytes it answers, which the future hands over. Only a
    // plain file: the open refuses what is not (a pipe, a device) and says why.
    const QString startupFile = parts.OpenFile.isEmpty() ? QString() : QFileInfo(parts.OpenFile).absoluteFilePath();
    std::shared_future<QByteArray> startupBytes;
    if (!startupFile.isEmpty() && QFileInfo(startupFile).isFile()) {
        try {
            startupBytes = std::async(std::launch::async, [startupFile] { return ReadXmlFile(startupFile); }).share();
        } catch (const std::system_error &) {
            // No thread to spare: the open reads the file itself.
        }
    }

    // The defaults database of the settings' scheme is read on another
    // thread as well; the data module takes it when its scheme is that one.
    // That read touches nothing but its own objects and files (and the
    // reader's constant tables, made before the thread starts).
    const int storedScheme = TSettingsStore(settingsFile, [](const QString &) {
                                 // The window's own settings tell the user.
                             }).ReadInteger(SchemeKey, stUK);
    TDefaultsReadAhead defaultsAhead;
    defaultsAhead.Scheme = KnownSchemeType(storedScheme).value_or(stUK);
    try {
        auto read = std::make_shared<std::future<std::unique_ptr<TDefDefaults>>>(
            std::async(std::launch::async, [locations, scheme = defaultsAhead.Scheme] {
                return TdmMarlo::ReadSchemeDefaults(locations, scheme);
            }));
        defaultsAhead.Take = [read] { return read->get(); };
    } catch (const std::system_error &) {
        // No thread to spare: the data module reads them itself.
    }

    TfmMain window(settingsFile);
    TdmMarlo dm(&window.Ui(), locations, std::move(defaultsAhead));
    if (parts.Checks)
        window.SetUpdateChecks(std::move(parts.Checks));
    if (parts.EditorFactory)
        SetEditorFactory(parts.EditorFactory);
    if (!startupFile.isEmpty()) {
        // The window holds the only handle, given up when the bytes are
        // taken: they go as soon as the open has read them.
        std::function<QByteArray()> bytes;
        if (startupBytes.valid())
            bytes = [read = std::move(startupBytes)]() mutable { return std::exchange(read, {}).get(); };
        window.SetStartupFile(startupFile, std::move(bytes));
    }
    try {
        window.show();
    } catch (const std::exception &e) {
        ShowException(e);
        return 1;
    }
    if (window.StartupRefused())
        return 1;
    // A window closed during the start-up (an upgrade began) leaves no loop to run.
    return window.isVisible() ? QApplication::exec() : 0;
}

void TfmMain::setVisible(bool visible)
{
    if (!visible || m_shown) {
        QMainWindow::setVisible(visible);
        return;
    }
    // The first show: the stored values, then the start-up sequence, whose
    // splash and scheme chooser come before the window itself.
    m_shown = true;
    RestoreFormStorage();
    if (!dmMarlo() || !DefaultsUsable()) {
        m_startupRefused = true;
        return;
    }
    RunStartup();
    QMainWindow::setVisible(true);
    FitProjectPage();
}

void TfmMain::FitProjectPage()
{
    // The design's size was drawn for narrower fonts: where the project page
    // needs more room, the window grows to show it whole, within the
    // screen's available area. It never opens smaller than the design's size.
    const auto *scroll = tsProject->findChild<QScrollArea *>(QStringLiteral("sbProject"));
    const QScreen *screen = this->screen();
    if (!scroll || !scroll->widget() || !screen)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QWidget *content = scroll->widget();
    // The size the page asks for: at its least size some texts are cut.
    const QSize least = content->sizeHint().expandedTo(content->minimumSize());
    const QSize shown = scroll->maximumViewportSize(); // without scroll bars
    const QSize wanted =
        size() + QSize(std::max(0, least.width() - shown.width()), std::max(0, least.height() - shown.height()));
    if (wanted == size())
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(wanted.boundedTo((available.size() - frame).expandedTo(size())));
    const QSize outer = frameGeometry().size();
    move(available.x() + (available.width() - outer.width()) / 2,
         available.y() + (available.height() - outer.height()) / 2);
}

bool TfmMain::DefaultsUsable()
{
    const TdmMarlo &dm = *dmMarlo();
    if (!dm.Defaults()) {
        Prompter().Message(TMsgKind::Error, NoDefaultsText, mbOK);
        return false;
    }
    if (dm.Defaults()->NeedsNewerProgram(dm.VersionMajor(), dm.VersionMinor())) {
        Prompter().Message(TMsgKind::Error, DefaultsNeedNewerProgramText, mbOK);
        return false;
    }
    return true;
}

void TfmMain::RunStartup()
{
    TdmMarlo &dm = *dmMarlo();
    TSettingsStore &settings = m_ui.Settings();
    m_diagram->SetModuleToolHints();
    ReadCheckDates();

    // A start that reopened the last project and did not come back from it
    // (the program crashed or was killed) left its file here: this start
    // does not try again. A file named on the command line comes first.
    const QString stuck = settings.ReadString(ReopeningKey);
    const bool wanted = m_startupFile.isEmpty() && meOptionsAutoOpenLastProject->isChecked() && !m_recent.IsEmpty();
    const bool reopenLast = wanted && stuck.isEmpty();
    if (wanted && !reopenLast)
        Prompter().Message(TMsgKind::Warning,
                           QStringLiteral("The last project \"%1\" was not reopened: the program stopped while it "
                                          "reopened it at an earlier start. You can open it from the File menu.")
                               .arg(QDir::toNativeSeparators(stuck)),
                           mbOK);
    const bool reopen = !m_startupFile.isEmpty() || reopenLast;
    // A stored scheme this program does not know (a later program's) is no
    // choice: the chooser asks, or the default scheme serves. The setting
    // stays until the user chooses.
    const int storedScheme = settings.ReadInteger(SchemeKey, stUK);
    const std::optional<TSchemeType> knownScheme = KnownSchemeType(storedScheme);
    bool chooserShown = false;
    if (!reopen) {
        if (knownScheme)
            dm.SetSchemeType(*knownScheme);
        if (settings.ReadBoolean(ShowSchemeSelectKey, true)) {
            if (meOptionShowsplashscreenOnStart->isChecked())
                ShowSplash();
            dm.SelectScheme();
            chooserShown = true;
        }
    }
    if (!knownScheme && !chooserShown)
        Prompter().Message(TMsgKind::Warning,
                           QStringLiteral("The settings name a reporting scheme (%1) that this version of the "
                                          "program does not know: the %2 scheme is used. You can choose the scheme "
                                          "with Options > Select reporting Scheme.")
                               .arg(storedScheme)
                               .arg(QLatin1String(SchemeData[dm.SettingsSchemeType()].Name)),
                           mbOK);

    m_diagram->FillZoomSelector();
    RestoreFormStorage();
    // The design's printer query (a page layout for a diagram nothing
    // prints) is left out: start-up never waits on the print system.
    // A file named on the command line is opened as File > Open would, also
    // when it cannot be (the user is told why). There is a project in every
    // case: a new one when no file is opened, or when it cannot be (the open
    // makes it then). The defaults the data module read a moment ago serve
    // the open; they are not read again.
    const TOpenInput input{.Bytes = std::exchange(m_startupBytes, nullptr), .KeepHeldDefaults = true};
    if (!m_startupFile.isEmpty()) {
        OpenProjectFile(m_startupFile, input);
    } else if (reopenLast && QFileInfo(m_recent.First()).isFile()) {
        settings.WriteString(ReopeningKey, m_recent.First()); // on the disk at once
        OpenProjectFile(m_recent.First(), {.KeepHeldDefaults = true});
        // Once the window has shown the reopened project, the start came back.
        QMetaObject::invokeMethod(this, &TfmMain::ForgetReopening, Qt::QueuedConnection);
    } else {
        dm.NewProject(false);
    }
    ShowProjectPage();

    StartUpdateChecks();
    if (meOptionShowsplashscreenOnStart->isChecked() && !chooserShown)
        QMetaObject::invokeMethod(this, &TfmMain::ShowSplash, Qt::QueuedConnection);
    UpdateUIState();
}

void TfmMain::ForgetReopening()
{
    TSettingsStore &settings = m_ui.Settings();
    if (!settings.ReadString(ReopeningKey).isEmpty())
        settings.WriteString(ReopeningKey, QString());
}

void TfmMain::ShowSplash()
{
    if (TdmMarlo *dm = dmMarlo())
        dm->ShowAbout(int(SplashSeconds));
}

void TfmMain::ReadCheckDates()
{
    const TdmMarlo &dm = *dmMarlo();
    TSettingsStore &settings = m_ui.Settings();
    m_lastDefaultsCheck = settings.ReadDateTime(DefaultsCheckKey, 0);
    m_lastUpgradeCheck = settings.ReadDateTime(UpgradeCheckKey, 0);
    m_previousBuild = TrimBlanks(settings.ReadString(PreviousBuildKey));
    m_currentBuild = QStringLiteral("%1.%2:%3").arg(dm.VersionMajor()).arg(dm.VersionMinor()).arg(dm.VersionBuild());
    if (m_previousBuild != m_currentBuild)
        settings.WriteString(PreviousBuildKey, m_currentBuild);
}

// ---------------------------------------------------------------------------
// Form storage

void TfmMain::RestoreFormStorage()
{
    const TSettingsStore &settings = m_ui.Settings();
    const QString path = FormStoragePath();
    const int width = settings.ReadInteger(path + QStringLiteral("paObjectInspector.Width"),
                                           DefaultTreePanelWidth(m_tree->View(), paObjectInspector));
    const QList<int> sizes = spMain->sizes();
    spMain->setSizes({width, qMax(1, sizes.value(0) + sizes.value(1) - width)});
    meOptionsAutoOpenLastProject->setChecked(
        settings.ReadBoolean(path + QStringLiteral("meOptionsAutoOpenLastProject.Checked"), false));
    meOptionShowsplashscreenOnStart->setChecked(
        settings.ReadBoolean(path + QStringLiteral("meOptionShowsplashscreenOnStart.Checked"), true));
    m_recent.Load(settings, path + QStringLiteral("MRU\\"));
    RecentFilesChanged();
}

void TfmMain::SaveFormStorage()
{
    TSettingsStore &settings = m_ui.Settings();
    const QString path = FormStoragePath();
    settings.WriteInteger(path + QStringLiteral("paObjectInspector.Width"), paObjectInspector->width());
    settings.WriteBoolean(path + QStringLiteral("meOptionsAutoOpenLastProject.Checked"),
                          meOptionsAutoOpenLastProject->isChecked());
    settings.WriteBoolean(path + QStringLiteral("meOptionShowsplashscreenOnStart.Checked"),
                          meOptionShowsplashscreenOnStart->isChecked());
    m_recent.Save(settings, path + QStringLiteral("MRU\\"));
}

// ---------------------------------------------------------------------------
// Update checks

void TfmMain::StartUpdateChecks()
{
    const TdmMarlo &dm = *dmMarlo();
    const double now = Now();
    QString url;
    double lastModification = 0;
    dm.DefaultsSource(url, lastModification);
    if (lastModification > 0)
        lastModification += IfModifiedSinceMargin;
    m_defaultsCheckScheme = dm.SchemeType();
    if (!url.isEmpty() && (now - m_lastDefaultsCheck > CheckIntervalDays || m_currentBuild != m_previousBuild))
        Checks().StartCheck(TCheckKind::Defaults, url, lastModification, this,
                            [this](TthBackgroundDownload *download, const QByteArray &text, const QString &status,
                                   int code, bool isFile) { DefaultsCheckDone(download, text, status, code, isFile); });
    const QString upgrades = dm.UpgradesURL();
    if (!upgrades.isEmpty() && now - m_lastUpgradeCheck > CheckIntervalDays)
        Checks().StartCheck(TCheckKind::UpgradesList, upgrades, 0, this,
                            [this](TthBackgroundDownload *download, const QByteArray &text, const QString &status,
                                   int code, bool isFile) { UpgradesCheckDone(download, text, status, code, isFile); });
}

void TfmMain::SetDefaultsCheckDate(const QDateTime &when)
{
    m_lastDefaultsCheck = DateTimeToDouble(when);
    m_ui.Settings().WriteDateTime(DefaultsCheckKey, m_lastDefaultsCheck);
}

void TfmMain::SetUpgradeCheckDate(const QDateTime &when)
{
    m_lastUpgradeCheck = DateTimeToDouble(when);
    m_ui.Settings().WriteDateTime(UpgradeCheckKey, m_lastUpgradeCheck);
}

// Any other status leaves the check to the next start-up.
void TfmMain::DefaultsCheckDone(TthBackgroundDownload *, const QByteArray &resultText, const QString &, int statusCode,
                                bool)
{
    if (statusCode == 200) {
        m_pendingDefaultsText = resultText;
        if (isActiveWindow())
            ActivationStep();
    } else if (statusCode == 304) {
        SetDefaultsCheckDate(Clock().Now());
    }
}

void TfmMain::UpgradesCheckDone(TthBackgroundDownload *, const QByteArray &resultText, const QString &, int statusCode,
                                bool)
{
    if (statusCode != 200)
        return;
    m_pendingUpgradesText = resultText;
    if (isActiveWindow())
        ActivationStep();
}

void TfmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A result is offered only over this window, never over a dialog of the
    // program or another application.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ActivationStep();
}

void TfmMain::ActivationStep()
{
    if (!dmMarlo())
        return;
    if (!m_pendingDefaultsText.isEmpty())
        ProcessPendingDefaults();
    if (!m_pendingUpgradesText.isEmpty())
        ProcessPendingUpgrades();
}

void TfmMain::ProcessPendingDefaults()
{
    const QByteArray text = std::exchange(m_pendingDefaultsText, {});
    TdmMarlo &dm = *dmMarlo();
    // Signed for, and to be installed as, the defaults of the scheme in
    // force when the check began: under another scheme it is dropped, and
    // the next start-up checks that scheme's own.
    if (dm.SchemeType() != m_defaultsCheckScheme)
        return;
    using enum TdmMarlo::TDownloadCheck;
    switch (dm.CheckDownloadedDefaults(text)) {
    case NeedsNewerProgram:
        SetDefaultsCheckDate(Clock().Now());
        if (Prompter().Message(TMsgKind::Warning, DownloadNeedsNewerProgramText, mbYes | mbNo) == mbYes)
            acHelpUpgrade->trigger();
        break;
    case NotNewer:
        SetDefaultsCheckDate(Clock().Now());
        break;
    case Newer:
        // Declined, or not installed, the offer comes again at the next start-up.
        if (Prompter().Message(TMsgKind::Warning, NewDefaultsText, mbYes | mbNo) != mbYes)
            break;
        try {
            dm.InstallDefaults(text);
        } catch (const std::exception &e) {
            ShowException(e);
            break;
        }
        SetDefaultsCheckDate(Clock().Now());
        UpdateUIState();
        break;
    case Unreadable:
        break;
    }
}

void TfmMain::ProcessPendingUpgrades()
{
    const QByteArray text = std::exchange(m_pendingUpgradesText, {});
    const TdmMarlo &dm = *dmMarlo();
    int answer = -1;
    try {
        answer = Checks().CheckUpgradeAvailable(text, dm.VersionMajor(), dm.VersionMinor(), dm.VersionBuild());
    } catch (const std::exception &) {
        return; // an unreadable list is tried again at the next start-up
    }
    if (answer == 0) {
        SetUpgradeCheckDate(Clock().Now());
    } else if (answer == 1 && Prompter().Message(TMsgKind::Confirmation, NewUpgradeText, mbYes | mbNo) == mbYes) {
        SetUpgradeCheckDate(Clock().Now());
        acHelpUpgrade->trigger();
    }
}

int TfmMain::UpdateReminder()
{
    const TdmMarlo &dm = *dmMarlo();
    QString defaultsURL;
    double lastModification = 0;
    dm.DefaultsSource(defaultsURL, lastModification);
    const TReminderQuestion question = ReminderQuestion(Now(), m_lastUpgradeCheck, m_lastDefaultsCheck,
                                                        !dm.UpgradesURL().isEmpty(), !defaultsURL.isEmpty());
    if (question.Text.isEmpty())
        return 0;
    return Prompter().Message(TMsgKind::Warning, question.Text, mbYes | mbNo) == mbYes ? question.YesAnswer : 0;
}

bool TfmMain::ReminderAllowsReport()
{
    switch (UpdateReminder()) {
    case 1:
        acHelpUpgrade->trigger();
        return false;
    case 2:
        acHelpUpdateDefaults->trigger();
        return false;
    default:
        return true;
    }
}
