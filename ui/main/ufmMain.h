#pragma once

// TfmMain, the program's one main window and the owner of the user's
// settings. The program body creates it first, then the data module with the
// window's TUserInterface (the module reads the settings while it is made),
// then shows it: the first show runs the start-up sequence, which may refuse
// to start (StartupRefused(): the window never appears, exit status 1).
//
//   TfmMain window;                 // Tessaly.conf in the user's config folder
//   TdmMarlo dm(&window.Ui());
//   window.SetUpdateChecks(...);    // the online updates, else NoUpdateChecks
//   window.show();
//   return window.StartupRefused() ? 1 : app.exec();
//
// RunTessaly below is exactly that.
//
// How the window is made. It keeps the actions, the menus and the window
// state, and wires its parts, each a class in a unit beside this one that
// owns its widgets and follows the model through its Refresh():
// - the project tree (TProjectTree, in the left panel paObjectInspector);
// - the pages of pcMain, each a TSimpleSheet: the project page
//   (TProjectPage, tsProject), the year/month page (TYearMonthPage,
//   tsEditYearMonth), the diagram page (TDiagramPage, tsDesign) and the
//   year-overview page (TYearOverviewPage, tsDataSheetResults);
// - the clipboard and the chain imports (TMainClipboard).
// A part tells the window through its Changed() signal that the window
// state is to follow; the window runs the part's commands from its actions.
// - Actions: created once here, each with its design name as objectName
//   ("ac__FileSave"; the member drops the "__": acFileSave). An action is
//   enabled only once it has a handler (SetHandler, in ConnectActionHandlers)
//   and the window state allows it.
// - Window state: UpdateUIState() = ApplyUIState(ComputeUIState(GatherUIFacts())).
//   ComputeUIState is a pure function of TUIFacts (MainWindowState.h); a new
//   rule goes there with its fact, and ApplyUIState puts it on the widgets.
// - Busy (MainBusy.h): the change, selection and link handlers of the window
//   and its parts do nothing while it is set.
// - Online updates go through UpdateChecks, editors of modules through the
//   editor factory: the program body hands both to RunTessaly (TProgramParts).

#include "DiagramPage.h"
#include "MainBusy.h"
#include "MainClipboard.h"
#include "MainWindowState.h"
#include "ProjectPage.h"
#include "ProjectTree.h"
#include "RecentFiles.h"
#include "UpdateChecks.h"
#include "UserInterface.h"
#include "YearMonthPage.h"
#include "YearOverviewPage.h"
#include "udmMarlo.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class TElement;
class TSimplePageControl;
class TSimpleSheet;

// What Save as proposes for a project never saved: its name and the default
// fuel type joined by a blank, blanks and tabs trimmed, + ".ruq"; without a
// name "New Tessaly project.ruq".
QString ProposedProjectFileName(const QString &projectName, const QString &fuelTypeText);

// The update reminder before a report: the question to ask and what Yes
// answers (1 check for an upgrade, 2 for defaults), or an empty text and 0.
struct TReminderQuestion
{
    QString Text;
    int YesAnswer = 0;
};
TReminderQuestion ReminderQuestion(double now, double lastUpgradeCheck, double lastDefaultsCheck, bool hasUpgradesURL,
                                   bool hasDefaultsURL);

// What the program body plugs in: the online updates (without them,
// NoUpdateChecks) and the factory of the modules' editor forms (without it,
// no module opens an editor).
struct TProgramParts
{
    std::unique_ptr<UpdateChecks> Checks = nullptr;
    TEditorFactory EditorFactory = nullptr;
    // A project file to open once the window is up (the command line's).
    QString OpenFile = {};
};

// The program body once the application object exists and the element
// classes are registered: the main window on the settings file, then the
// data module of the program at `locations`, the start-up and the event
// loop. Answers the exit status, 1 when the start-up refused to run.
int RunTessaly(const QString &settingsFile, const TdmMarlo::TLocations &locations, TProgramParts parts = {});

class TfmMain : public QMainWindow, public IMainWindowHost
{
    Q_OBJECT

public:
    explicit TfmMain(const QString &settingsFile = TSettingsStore::DefaultFileName(), QWidget *parent = nullptr);
    ~TfmMain() override;

    TUserInterface &Ui() { return m_ui; }
    UpdateChecks &Checks() const { return *m_updateChecks; }
    void SetUpdateChecks(std::unique_ptr<UpdateChecks> checks);

    // The start-up refused to run (no usable defaults data): the window was
    // never shown and the program ends with exit status 1.
    bool StartupRefused() const { return m_startupRefused; }
    // A project file to open at start-up in place of the last project (the
    // command line's); its scheme is the file's, so no scheme chooser asks.
    // `bytes`, when given, answers the file's bytes read beforehand (raising
    // as reading the file does).
    void SetStartupFile(const QString &fileName, std::function<QByteArray()> bytes = nullptr)
    {
        m_startupFile = fileName;
        m_startupBytes = std::move(bytes);
    }

    bool Busy() const { return m_busy.IsSet(); }
    TBusy &BusyFlag() { return m_busy; }

    // --- the parts ---
    TProjectTree &ProjectTree() const { return *m_tree; }
    TProjectPage &ProjectPage() const { return *m_projectPage; }
    TYearMonthPage &YearMonthPage() const { return *m_yearMonthPage; }
    TYearOverviewPage &YearOverviewPage() const { return *m_yearOverviewPage; }
    TDiagramPage &Diagram() const { return *m_diagram; }
    TMainClipboard &Clipboard() const { return *m_clipboard; }

    // --- the update checks ---
    double LastDefaultsCheck() const { return m_lastDefaultsCheck; }
    double LastUpgradeCheck() const { return m_lastUpgradeCheck; }
    const QString &CurrentBuild() const { return m_currentBuild; }
    // Remember the time and write it to the settings at once.
    void SetDefaultsCheckDate(const QDateTime &when);
    void SetUpgradeCheckDate(const QDateTime &when);
    // Completions of the start-up checks (main thread).
    void DefaultsCheckDone(TthBackgroundDownload *download, const QByteArray &resultText, const QString &statusText,
                           int statusCode, bool resultIsFile);
    void UpgradesCheckDone(TthBackgroundDownload *download, const QByteArray &resultText, const QString &statusText,
                           int statusCode, bool resultIsFile);
    // Processes a waiting defaults file, then a waiting upgrades list.
    void ActivationStep();
    // 0 go on, 1 check for an upgrade, 2 check for defaults (asking first).
    int UpdateReminder();
    // Before a report: the reminder; true when the report may run, else the
    // chosen Help action has been run instead.
    bool ReminderAllowsReport() override;
    void ShowStatusMessage(const QString &text) override;

    // --- window state ---
    TUIFacts GatherUIFacts() const;
    void UpdateUIState() override;
    void ApplyUIState(const TUIState &state);
    void UpdateTitle();
    // The Edit menu and its two tool buttons take the module actions (the
    // diagram has the focus) or the element actions.
    void SwitchEditActions(bool diagram);
    bool EditActionsAreModules() const { return m_editModules; }
    // The action of this design name; nullptr for none.
    QAction *Action(const QString &designName) const;

    // --- projects ---
    void OpenProjectFile(const QString &fileName, const TOpenInput &input = {});
    void StartNewProject(bool ask) override;
    const TRecentFiles &RecentFiles() const { return m_recent; }
    // The tree anew from the project, the element's node selected (no node
    // for nullptr).
    void RefreshProjectTree(TElement *select);

    // --- what the rest of the user interface asks of the window ---
    void ExecuteSaveAction() override;
    void ExecuteSaveAsAction() override;
    void RebuildProjectTree() override;
    void ShowProjectPage() override;
    void CloseMainWindow() override;
    void SetLastDefaultsCheck(const QDateTime &when) override { SetDefaultsCheckDate(when); }
    void SetLastUpgradeCheck(const QDateTime &when) override { SetUpgradeCheckDate(when); }
    bool RunDefaultsWizard() override;
    TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &setup) override;

protected:
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // --- creation ---
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePopupMenus();
    void CreateClientArea();
    void CreateParts();
    void ConnectActionHandlers();
    // The action runs the handler and may be enabled from now on.
    void SetHandler(QAction *action, std::function<void()> handler);
    void RegisterProjectFileType();

    // --- form storage (forms\TfmMain\) ---
    void RestoreFormStorage();
    void SaveFormStorage();
    void RecentFilesChanged();

    // --- start-up ---
    // Steps 1 and 2: false when the start-up is refused.
    bool DefaultsUsable();
    void RunStartup();
    // Grows the window where its project page does not show whole.
    void FitProjectPage();
    // The mark of a start-up reopen that has not come back yet: set before
    // the last project is reopened, gone once the start is over or the user
    // opened a project; found at a start, the reopen is skipped.
    void ForgetReopening();
    void ReadCheckDates();
    void StartUpdateChecks();
    void ShowSplash();
    void ProcessPendingDefaults();
    void ProcessPendingUpgrades();

    // --- action handlers ---
    void FileNewClick();
    void FileOpenClick();
    void FileSaveClick();
    void FileSaveAsClick();
    void ElementDeleteClick();
    void ElementEditClick();
    void FileNewMonthClick();
    void NewYearFromFileClick();
    void NewMonthFromFileClick();
    // The update reminder, then the year overview report of the selected year.
    void PrintYearOverview();
    // The key tables of the tree and the diagram; true when the key is consumed.
    bool ProjectTreeKey(QKeyEvent *event);
    bool DiagramKey(QKeyEvent *event);
    // Developer mode: a double click on the panel above the diagram inserts
    // every default chain.
    void WatchDiagramPanel();

    TUserInterface m_ui;
    std::unique_ptr<UpdateChecks> m_updateChecks;
    TRecentFiles m_recent;
    TBusy m_busy;
    bool m_shown = false;
    bool m_startupRefused = false;
    QString m_startupFile;
    std::function<QByteArray()> m_startupBytes;
    bool m_editModules = false;
    double m_lastDefaultsCheck = 0;
    double m_lastUpgradeCheck = 0;
    QString m_previousBuild;
    QString m_currentBuild;
    QByteArray m_pendingDefaultsText;
    // The scheme the defaults check fetches for; its file is dropped once
    // another scheme is in force.
    TSchemeType m_defaultsCheckScheme = stUK;
    QByteArray m_pendingUpgradesText;
    QHash<QString, QAction *> m_actions; // by design name
    QSet<QAction *> m_handled;

    // --- the parts (each owned by the widget it fills) ---
    TProjectTree *m_tree = nullptr;
    TProjectPage *m_projectPage = nullptr;
    TYearMonthPage *m_yearMonthPage = nullptr;
    TYearOverviewPage *m_yearOverviewPage = nullptr;
    TDiagramPage *m_diagram = nullptr;
    TMainClipboard *m_clipboard = nullptr;

    // --- controls ---
    QSplitter *spMain = nullptr;
    QFrame *paObjectInspector = nullptr;
    QLabel *laObjectInspectorCaption = nullptr;
    TSimplePageControl *pcMain = nullptr;
    TSimpleSheet *tsProject = nullptr;
    TSimpleSheet *tsEditYearMonth = nullptr;
    TSimpleSheet *tsDesign = nullptr;
    TSimpleSheet *tsDataSheetResults = nullptr;
    QToolBar *tbMain = nullptr;
    QMenu *meFile = nullptr;
    QMenu *meFileOpenRecent = nullptr;
    QMenu *meEdit = nullptr;
    QMenu *meReports = nullptr;
    QMenu *meOptions = nullptr;
    QMenu *meHelp = nullptr;
    QMenu *pmProjectTree = nullptr;
    QMenu *pmDiagram = nullptr;
    QAction *meOptionsAutoOpenLastProject = nullptr;
    QAction *meOptionShowsplashscreenOnStart = nullptr;
    QAction *m_toolEdit = nullptr;   // the tool bar's Edit and Delete buttons,
    QAction *m_toolDelete = nullptr; // which follow the Edit menu

    // --- actions ---
    QAction *acFileNew = nullptr;
    QAction *acFileOpen = nullptr;
    QAction *acFileNewYear = nullptr;
    QAction *acFileNewYearFromFile = nullptr;
    QAction *acFileNewMonth = nullptr;
    QAction *acFileNewMonthFromFile = nullptr;
    QAction *acFileSave = nullptr;
    QAction *acFileSaveAs = nullptr;
    QAction *acFilePrint = nullptr;
    QAction *acFileQuit = nullptr;
    QAction *acElemEdit = nullptr;
    QAction *acElemCut = nullptr;
    QAction *acElemCopy = nullptr;
    QAction *acElemPaste = nullptr;
    QAction *acElemSelectAll = nullptr;
    QAction *acElemDelete = nullptr;
    QAction *acBlockEdit = nullptr;
    QAction *acBlockCut = nullptr;
    QAction *acBlockCopy = nullptr;
    QAction *acBlockPaste = nullptr;
    QAction *acBlockSelectAll = nullptr;
    QAction *acBlockDelete = nullptr;
    QAction *acBlockEditLink2Blocks = nullptr;
    QAction *acBlockImportFromFile = nullptr;
    QAction *acBlockImportFromModel = nullptr;
    QAction *acBlockImportFromCSV = nullptr;
    QAction *acReportProjects = nullptr;
    QAction *acReportDetailed = nullptr;
    QAction *acReportData = nullptr;
    QAction *acReportMonthlyCSV = nullptr;
    QAction *acReportAnnual = nullptr;
    QAction *acOptionsDefaultValues = nullptr;
    QAction *acSelectScheme = nullptr;
    QAction *acHelpIndex = nullptr;
    QAction *acHelpSearch = nullptr;
    QAction *acHelpUpdateDefaults = nullptr;
    QAction *acHelpUpgrade = nullptr;
    QAction *acHelpAbout = nullptr;
};
