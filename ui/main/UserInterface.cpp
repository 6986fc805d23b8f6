/*
 * Implements the model's interface to the user. Messages and file prompts go through Prompter, and
 * settings go through a TSettingsStore. The trace window and the About box are created on first
 * use and then kept. Main-window requests go to the host through ToHost, which does nothing while
 * no host is set. The file also holds the module-report naming and printing helpers.
 */
#include "UserInterface.h"

#include "Application.h"
#include "DialogSupport.h"
#include "FormRoutines.h"
#include "ModuleReportLayout.h"
#include "Prompter.h"
#include "ReportPreview.h"
#include "uElement.h"
#include "uHelpers.h"
#include "udmMarlo.h"

#include <QDir>
#include <QFileInfo>
#include "ufmAbout.h"
#include "ufmDefaults.h"
#include "ufmReportAnnual.h"
#include "ufmReportMonthlyCSV.h"
#include "ufmGetPassword.h"
#include "ufmSchemeSelect.h"
#include "ufmTrace.h"

TUserInterface::TUserInterface(const QString &settingsFile)
    : m_settings(settingsFile, [](const QString &message) { Prompter().Message(TMsgKind::Warning, message, mbOK); })
{
}

TUserInterface::~TUserInterface() = default;

bool TUserInterface::AskPassword(QString &password, const TPasswordTry &attempt)
{
    return AskProjectPassword(password, attempt);
}

int TUserInterface::ShowMessage(TMsgKind kind, const QString &text, int buttons)
{
    return Prompter().Message(kind, text, buttons);
}

void TUserInterface::Trace(const QString &line)
{
    // With no data module or with tracing off, no window is created.
    if (!dmMarlo() || !dmMarlo()->IsTraceEnabled())
        return;
    // Created on the first traced line and kept, so lines accumulate across calls.
    if (!m_trace)
        m_trace = std::make_unique<TfmTrace>();
    m_trace->AppendLine(line);
}

QString TUserInterface::ReadSetting(const QString &key, const QString &defaultValue)
{
    return m_settings.ReadString(key, defaultValue);
}

void TUserInterface::WriteSetting(const QString &key, const QString &value)
{
    m_settings.WriteString(key, value);
}

void TUserInterface::FlushSettings()
{
    m_settings.Flush();
}

// The main window's part: nothing until it exists.
void TUserInterface::ExecuteSaveAction()
{
    ToHost(&IMainWindowHost::ExecuteSaveAction);
}
void TUserInterface::RebuildProjectTree()
{
    ToHost(&IMainWindowHost::RebuildProjectTree);
}
void TUserInterface::ShowProjectPage()
{
    ToHost(&IMainWindowHost::ShowProjectPage);
}
void TUserInterface::CloseMainWindow()
{
    ToHost(&IMainWindowHost::CloseMainWindow);
}
void TUserInterface::SetLastDefaultsCheck(const QDateTime &when)
{
    ToHost(&IMainWindowHost::SetLastDefaultsCheck, when);
}
void TUserInterface::SetLastUpgradeCheck(const QDateTime &when)
{
    ToHost(&IMainWindowHost::SetLastUpgradeCheck, when);
}

QString TUserInterface::AskOpenProjectFile()
{
    return Prompter().OpenFile(
        {.caption = QStringLiteral("Open"), .filter = ProjectFileFilter, .defaultSuffix = ProjectFileSuffix});
}

int TUserInterface::ShowAbout(int seconds)
{
    // Created once and reused; each call runs it modally again with the given seconds.
    if (!m_about)
        m_about = std::make_unique<TfmAbout>();
    return m_about->ShowModal(seconds);
}

void TUserInterface::ShellOpen(const QString &fileOrUrl)
{
    ::ShellOpen(fileOrUrl);
}

void TUserInterface::SelectScheme()
{
    // m_host is passed as it stands, nullptr included.
    ShowSchemeSelect(m_settings, m_host);
}

bool TUserInterface::RunDefaultsWizard()
{
    // false without a host.
    return m_host && m_host->RunDefaultsWizard();
}

TUpgradeWizardResult TUserInterface::RunUpgradeWizard(const TUpgradeWizardSetup &setup)
{
    // A default-constructed result without a host.
    return m_host ? m_host->RunUpgradeWizard(setup) : TUpgradeWizardResult();
}

void TUserInterface::ShowYearOverview(int yearCode)
{
    ::ShowYearOverview(yearCode);
}

QString ModuleReportFileName(const QString &projectFile, const QList<TElement *> &modules)
{
    QString name = QStringLiteral("module report");
    // Only a single non-null module adds its name: project "/p/x.prj" with a module captioned
    // "Boiler/2" gives "/p/module report Boiler-2.pdf".
    if (modules.size() == 1 && modules.first()) {
        QString module = TrimBlanks(modules.first()->CaptionText());
        if (module.isEmpty())
            module = modules.first()->ModuleTitle();
        // A caption is no path.
        module.replace(u'/', u'-').replace(u'\\', u'-');
        if (!module.isEmpty())
            name += u' ' + module;
    }
    // With no project file, the name has no folder.
    const QString folder = projectFile.isEmpty() ? QString() : QFileInfo(projectFile).absolutePath() + u'/';
    return folder + name + QStringLiteral(".pdf");
}

void TUserInterface::ShowModulesReport(const QList<TElement *> &modules, bool simpleFuelChain)
{
    TModuleReportLayout layout(modules);
    layout.Report().setVariable(QStringLiteral("SimpleFuelChain"), simpleFuelChain);
    layout.Report().pdfFileName = ModuleReportFileName(dmMarlo() ? dmMarlo()->FileName() : QString(), modules);
    try {
        // A failing preview is reported to the user instead of propagating.
        TReportPreviewDialog::showReport(layout.Report(), DialogOwner());
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void PrintModuleReport(TElement *module)
{
    // Does nothing unless both the data module and the module exist.
    if (TdmMarlo *dm = dmMarlo(); dm && module) {
        dm->AddReportModule(module, false);
        dm->PrintModulesReport(true);
    }
}

void TUserInterface::ReportMonthlyCSV(int yearCode, int periodNumber)
{
    // With no host, the report proceeds without the reminder.
    if (m_host && !m_host->ReminderAllowsReport())
        return;
    const QString written = ::ShowMonthlyCSVReport(yearCode, periodNumber);
    // Only a non-empty returned path gets a status message, shown with native separators.
    if (!written.isEmpty())
        ToHost(&IMainWindowHost::ShowStatusMessage,
               QStringLiteral("Monthly CSV report written to %1").arg(QDir::toNativeSeparators(written)));
}

void TUserInterface::ReportYearOverview(int yearCode)
{
    // As for the CSV report, a missing host lets the overview through.
    if (!m_host || m_host->ReminderAllowsReport())
        ShowYearOverview(yearCode);
}

void TUserInterface::ShowDefaults(bool showItemIndices)
{
    // Nothing is shown while no data module exists.
    if (TdmMarlo *dm = dmMarlo())
        OpenDefaultsViewer(dm->Defaults(), QString(), showItemIndices);
}
