#pragma once

// TUserInterface is the program's IUserInterface, the model's way to the
// person: prompts and messages go through the prompt seam, settings to the
// settings store, trace lines to the trace window, and the calls meant for
// the main window to the host the main window sets once it exists (until
// then the base class answers). Later windows add their members here.
//
//   TUserInterface ui;                 // settings in the user's config folder
//   TdmMarlo dm(&ui);
//   ui.SetHost(&mainWindow);

#include "MainWindowHost.h"
#include "SettingsStore.h"
#include "uUserInterface.h"

#include <memory>

class TfmAbout;
class TfmTrace;

// What a module form's Print button does: the module report of that one
// module in the report preview.
void PrintModuleReport(TElement *module);
// The name the module report's PDF export proposes: beside the project file
// (a bare name without one), after the module when there is one.
QString ModuleReportFileName(const QString &projectFile, const QList<TElement *> &modules);

class TUserInterface : public IUserInterface
{
public:
    explicit TUserInterface(const QString &settingsFile = TSettingsStore::DefaultFileName());
    ~TUserInterface() override;

    TSettingsStore &Settings() { return m_settings; }
    // The main window; nullptr before it exists.
    IMainWindowHost *Host() const { return m_host; }
    void SetHost(IMainWindowHost *host) { m_host = host; }

    // The kept windows; nullptr until first used.
    TfmAbout *About() const { return m_about.get(); }
    TfmTrace *TraceWindow() const { return m_trace.get(); }

    // --- IUserInterface ---
    bool AskPassword(QString &password, const TPasswordTry &attempt) override;
    int ShowMessage(TMsgKind kind, const QString &text, int buttons) override;
    // Developer mode only: shows the trace window and appends the line.
    void Trace(const QString &line) override;

    QString ReadSetting(const QString &key, const QString &defaultValue) override;
    void WriteSetting(const QString &key, const QString &value) override;
    void FlushSettings() override;

    void ExecuteSaveAction() override;
    void RebuildProjectTree() override;
    void ShowProjectPage() override;
    void CloseMainWindow() override;
    void SetLastDefaultsCheck(const QDateTime &when) override;
    void SetLastUpgradeCheck(const QDateTime &when) override;

    QString AskOpenProjectFile() override;
    int ShowAbout(int seconds) override;
    void ShellOpen(const QString &fileOrUrl) override;
    void SelectScheme() override;
    bool RunDefaultsWizard() override;
    TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &setup) override;
    // The year overview wizard, as the data module asks for it.
    void ShowYearOverview(int yearCode) override;
    // The module report of the data module's list, in the report preview.
    void ShowModulesReport(const QList<TElement *> &modules, bool simpleFuelChain) override;
    // The defaults viewer on the data module's database, newest version first.
    void ShowDefaults(bool showItemIndices) override;

    // The main window's report commands: the update reminder, then the
    // monthly CSV report of a month, or the year overview of a year.
    void ReportMonthlyCSV(int yearCode, int periodNumber);
    void ReportYearOverview(int yearCode);

private:
    template <class... Args>
    void ToHost(void (IMainWindowHost::*call)(Args...), const std::remove_cvref_t<Args> &...args)
    {
        if (m_host)
            (m_host->*call)(args...);
    }

    TSettingsStore m_settings;
    IMainWindowHost *m_host = nullptr;
    std::unique_ptr<TfmAbout> m_about;
    std::unique_ptr<TfmTrace> m_trace;
};
