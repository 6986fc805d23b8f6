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
// How the rest of the window joins it. The tree, the pages, the diagram, the
// clipboard and the reports are members of this class defined in units
// beside this one (ufmMainProjectTree, ufmMainPages, ufmMainDiagram,
// ufmMainClipboard, ...):
// - Widgets: the left panel paObjectInspector (its layout takes the tree
//   vtProject), the pages tsProject, tsEditYearMonth, tsDesign and
//   tsDataSheetResults of pcMain (each an empty TSimpleSheet with no layout),
//   the two pop-up menus pmProjectTree and pmDiagram, and the optional
//   module tool bar tbModules (actions whose data() is the module tag) and
//   zoom selector cbZoom, which start-up fills when they exist.
// - Actions: created once here, each with its design name as objectName
//   ("ac__FileSave"; the member drops the "__": acFileSave). An action is
//   enabled only once it has a handler (SetHandler, in ConnectActionHandlers)
//   and the window state allows it.
// - Window state: UpdateUIState() = ApplyUIState(ComputeUIState(GatherUIFacts())).
//   ComputeUIState is a pure function of TUIFacts; a new rule goes there with
//   its fact, and ApplyUIState puts it on the widgets.
// - Busy: the change, selection and link handlers do nothing while it is
//   set. An operation holds a TBusyClearing (Busy is clear afterwards) or,
//   for the pastes and the diagram rebuild, a TBusyRestoring (Busy is as it
//   was found), never both kinds for one operation.
// - The members marked "stand-in" below are defined in ufmMainStandIns.cpp
//   until their unit defines them; a unit then deletes the stand-in.
// - The project page's binding engine (a TfmAncestor the window owns) comes
//   with the project page, as a member beside tsProject.
// - Online updates go through UpdateChecks, editors of modules through the
//   editor factory: the program body hands both to RunTessaly (TProgramParts).

#include "RecentFiles.h"
#include "UpdateChecks.h"
#include "UserInterface.h"
#include "uChainInsertion.h"
#include "uElementTransfer.h"
#include "uElement.h"
#include "udmMarlo.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ImageButton;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolBar;
class QTreeView;
class TElement;
class TElemMonth;
class TElemProject;
class TElemYear;
class TDiagramBlock;
class TDiagramSideLine;
class TDiagramView;
class TfmAncestor;
class TMemTable;
class TSimplePageControl;
class TSimpleSheet;
struct TElementClass;

// The pages of pcMain; Keep leaves the page as it is.
enum class TMainPage { Keep, Project, EditYearMonth, Design, DataSheetResults };

// What the diagram tells of its selection.
struct TDiagramFacts
{
    int SelectedModules = 0;
    bool AnythingSelected = false; // modules or lines
    bool HasContent = false;       // any module or line
};

// Everything the window state is computed from.
struct TUIFacts
{
    bool HasProject = false;
    bool Modified = false; // the project or any element in it
    bool HasPassword = false;
    bool HasYear = false;
    bool CountrySelected = false;  // the default country holds an item of its list
    bool FuelTypeSelected = false; // the default fuel type likewise
    int CompanyType = -1;          // as stored; -1 (or any number outside 0..3) is none
    TSchemeType SchemeType = stUK;
    std::optional<TKind> SelectedKind; // of the selected tree element; none when nothing is selected
    int ClipboardKind = 0;             // 0 none, 1 modules, 2 a year, 3 a month
    TMainPage Page = TMainPage::Project;
    TDiagramFacts Diagram;
    bool UpdateWizards = false; // the online updates offer their wizards
    // For the labels and captions.
    QString VersionText;
    QString ProjectCaption;
    QString FuelTypeText;
    double LastModification = 0; // days since 1899-12-30; 0 none
    bool HasDefaults = false;
    QString DefaultsLastmodification;
};

// The window state the facts call for.
struct TUIState
{
    QString PasswordText;
    bool CountryPink = false;
    bool FuelTypePink = false;
    bool CanAddYear = false;
    bool CsvImportVisible = true;
    bool ReportAnnualVisible = true;
    QHash<QString, bool> Enabled; // by action design name
    QString UpdateDefaultsCaption;
    QString PanelCaption;
    QString VersionLabel;
    QString LastModificationLabel;
    QString DefaultsLabel;
    bool NewProjectGroupVisible = false;
    TMainPage Page = TMainPage::Keep;
    bool UKCompanyTypesVisible = true;
    bool IrishCompanyTypeVisible = false;
};

TUIState ComputeUIState(const TUIFacts &facts);

// Whether the year-overview page shows the field of either table, by the
// year's methodology index and the company type.
bool YearOverviewFieldShown(const QString &field, int methodology, int companyType);

// The module class a tool button of that tag creates: 1 liquid fuel chain
// ... 15 generic module; nullptr for other tags or a class not registered.
const TElementClass *ModuleClassOfTag(int tag);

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

    // --- Busy ---
    bool Busy() const { return m_busy; }
    // Sets Busy for its scope and clears it at the end.
    class TBusyClearing
    {
    public:
        explicit TBusyClearing(TfmMain &window) : m_window(window) { m_window.m_busy = true; }
        ~TBusyClearing() { m_window.m_busy = false; }
        TBusyClearing(const TBusyClearing &) = delete;
        TBusyClearing &operator=(const TBusyClearing &) = delete;

    private:
        TfmMain &m_window;
    };
    // Sets Busy for its scope and restores the value it found.
    class TBusyRestoring
    {
    public:
        explicit TBusyRestoring(TfmMain &window) : m_window(window), m_was(window.m_busy) { m_window.m_busy = true; }
        ~TBusyRestoring() { m_window.m_busy = m_was; }
        TBusyRestoring(const TBusyRestoring &) = delete;
        TBusyRestoring &operator=(const TBusyRestoring &) = delete;

    private:
        TfmMain &m_window;
        bool m_was;
    };

    // --- the update checks ---
    double LastDefaultsCheck() const { return m_lastDefaultsCheck; }
    double LastUpgradeCheck() const { return m_lastUpgradeCheck; }
    const QString &PreviousBuild() const { return m_previousBuild; }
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

    // --- the project tree (ufmMainProjectTree.cpp) ---
    // The element of the focused tree node, else of the first selected one;
    // nullptr when none, or when the node's element is no longer in the
    // open project.
    TElement *SelectedElement() const;
    // Rebuilds the tree and selects the element's node (nothing for nullptr).
    void RefreshProjectTree(TElement *select);
    // Selects and focuses the node that carries the element.
    void SelectElementNode(TElement *element);

    // --- the pages (ufmMainPages.cpp) ---
    // Fills the project page from the project (binding and values).
    void FillProjectPage();
    // Step 1, 2, 8, 9 and 12 of the window state on the project page's controls.
    void ApplyProjectPageState(const TUIState &state);
    // Refills the year page's period combo when the company type changed
    // since the last fill.
    void FillYearsCombo();
    void FillMonthsCombo();
    int YearsComboFrame() const;
    void FitYearsComboToTitle();
    // The year/month page: mode 0 new year, 1 edit year, 2 new month, 3 edit
    // month; a missing year makes it 0, a missing month turns 3 into 2.
    void ShowYearMonthPage(TElemYear *year, TElemMonth *month, int mode);
    void ShowYearPage(TElemYear *year);
    // A missing year is the project's last one; nothing without a year.
    void ShowMonthPage(TElemYear *year, TElemMonth *month);
    int YearMonthPageMode() const { return m_yearMonthPageMode; }
    void ShowYearOverviewPage();
    // The update reminder, then the year overview report of the selected year.
    void PrintYearOverview();
    // Defaults applied again to the whole project, keeping the user's values.
    void ReapplyProjectDefaults();

    // --- the diagram (ufmMainDiagram.cpp) ---
    // Shows the diagram page; rebuilds the diagram when the month is not the
    // one shown (Busy restored afterwards).
    void ShowMonthDiagram(TElemMonth *month);
    TElemMonth *ShownMonth() const { return m_shownMonth; }
    const TElementClass *PendingModuleClass() const { return m_pendingModuleClass; }
    // No pending module class, no month shown.
    void ResetDiagramState();
    // Writes back the positions of the blocks the user moved, then empties
    // the diagram; ShownMonth stays.
    void ClearDiagram();
    // Empties the diagram and forgets ShownMonth, so that showing the month
    // again rebuilds it. Also happens by itself when the shown month is
    // freed.
    void ForgetShownMonth();
    // Forgets ShownMonth, rebuilds the diagram of that month and selects the
    // blocks of the elements and every line at a selected block; the first
    // of them is scrolled into view.
    void RebuildDiagram(const QList<TElement *> &select);
    TDiagramBlock *AddBlockForElement(TElement *element);
    TDiagramSideLine *AddLineBetween(TElement *upstream, TElement *downstream);
    // -1 keeps the block's own coordinate; an empty text shows "-".
    void SetupBlock(TDiagramBlock *block, int top, int left, const QString &text, TElement *element);
    void SetupLine(TDiagramSideLine *line);
    TDiagramBlock *SelectBlockOfElement(TElement *element);
    void SelectLinesOfSelectedBlocks();
    void ClearDiagramSelection();
    void ScrollBlockIntoView(TElement *element);
    // The elements of the selected blocks, in the order they were selected.
    QList<TElement *> SelectedModules() const;
    // The selected lines whose two ends carry elements, as (upstream,
    // downstream), in the order they were selected.
    QList<QPair<TElement *, TElement *>> SelectedLinks() const;
    // The block pictures of the element's chain again, warnings as they are now.
    void RefreshChainIcons(TElement *element);
    void StartBlockInsert(int tag);
    // The selected lines, their links, the selected modules and their
    // elements go; the project's defaults are applied again. No question.
    void DeleteSelectedModules();
    TDiagramFacts DiagramFacts() const;

    // --- the clipboard and the chain imports (ufmMainClipboard.cpp) ---
    // The clipboard's document and kind; ClipboardKind: 0 none, 1 modules,
    // 2 year, 3 month.
    TClipboardContent ReadClipboard() const;
    int ClipboardKind() const;
    // The chain of module type names into the shown month (a warning for
    // each module that cannot follow the one before); the first element
    // made, and every element made appended to `inserted`.
    TElement *InsertChain(const QStringList &names, const TChainKey &key, QList<TElement *> *inserted = nullptr);
    // Developer mode: every default chain of the shown month's version.
    void InsertEveryDefaultChain();
    // Puts the diagram's selected modules on the clipboard, with the links
    // among them.
    void CopySelectedModules();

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
    void SetModuleToolHints();
    void ReadCheckDates();
    void FillZoomSelector();
    void StartUpdateChecks();
    void ShowSplash();
    void ProcessPendingDefaults();
    void ProcessPendingUpgrades();

    // --- action handlers ---
    void FileNewClick();
    void FileOpenClick();
    void FileSaveClick();
    void FileSaveAsClick();

    // --- the tree (ufmMainProjectTree.cpp) ---
    void CreateProjectTree();
    // The node's text again from its element, for every node.
    void RefreshTreeCaptions();
    // The tree's key table; true when the key is consumed.
    bool ProjectTreeKey(QKeyEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ElementDeleteClick();
    void ElementEditClick();
    void FileNewMonthClick();

    // --- the clipboard and the chain imports (ufmMainClipboard.cpp) ---
    void PutOnClipboard(const QString &text);
    void ElementCopyClick();
    void ElementCutClick();
    void ElementPasteClick();
    void NewYearFromFileClick();
    void NewMonthFromFileClick();
    // The month the imports fill: the one the diagram shows.
    TElemMonth *ImportTargetMonth() const;
    // The diagram of the month again, the elements selected.
    void RedrawMonth(TElemMonth *month, const QList<TElement *> &select);
    // The default chain's carbon intensity stored in its fuel chain, or the
    // reason it cannot be computed shown.
    void StoreDefaultChainIntensity(TElement *first);
    void ImportFromModelClick();
    void ImportFromFileClick();
    void ImportFromCSVClick();
    void BlockCutClick();
    void BlockPasteClick();
    // Developer mode: a double click on the panel above the diagram inserts
    // every default chain.
    void WatchDiagramPanel();

    // --- the diagram (ufmMainDiagram.cpp) ---
    void CreateDesignPage();
    void CreateModuleToolBar(QWidget *parent);
    // The diagram's key table; true when the key is consumed.
    bool DiagramKey(QKeyEvent *event);
    void BlockEditClick();
    void BlockDeleteClick();
    void LinkTwoSelectedClick();
    void LinkButtonClick();
    void BlockInserted(const QPointF &topLeft);
    // A drawn line: the question, then the model link; false when refused.
    bool LinkQuestion(TDiagramBlock *start, TDiagramBlock *end);
    // Tells in the status bar why the model refuses the link, until an
    // action succeeds (UpdateUIState).
    void ShowLinkRefusal(TElement *upstream, TElement *downstream);
    void ClearLinkRefusal();
    void LinkDrawn(TDiagramBlock *start, TDiagramBlock *end);
    // Both ends modified, the end's month applied again, pictures redrawn.
    void LinkMade(TElement *upstream, TElement *downstream);
    void BlocksMoved(const QList<TDiagramBlock *> &blocks);
    void ShowBlockInfo(TDiagramBlock *block);
    void InsertModeEnded();

    // --- the pages (ufmMainPages.cpp) ---
    void CreateProjectPage();
    void CreateYearMonthPage();
    void CreateYearOverviewPage();
    void ProjectNameChanged();
    void ProjectControlChanged(QWidget *control);
    void CompanyTypeChecked(int companyType);
    void SaveCompanyDataClick();
    void LoadCompanyDataClick();
    void ProtectProjectClick();
    void YearsComboChanged();
    void CreateYearMonthClick();
    void OkYearMonthClick();
    // False, after a warning naming it, when a year other than `except`
    // has the code, or a month of the year other than `except` the number.
    bool YearCodeIsFree(int yearCode, const TElemYear *except);
    bool MonthNumberIsFree(const TElemYear *year, int number, const TElemMonth *except);

    TUserInterface m_ui;
    std::unique_ptr<UpdateChecks> m_updateChecks;
    TRecentFiles m_recent;
    bool m_busy = true;
    bool m_shown = false;
    bool m_startupRefused = false;
    QString m_startupFile;
    std::function<QByteArray()> m_startupBytes;
    bool m_editModules = false;
    int m_clipboardKind = 0; // kept up to date by the clipboard's change signal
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

    // --- controls ---
    QSplitter *spMain = nullptr;
    QFrame *paObjectInspector = nullptr;
    QLabel *laObjectInspectorCaption = nullptr;
    TSimplePageControl *pcMain = nullptr;
    TSimpleSheet *tsProject = nullptr;
    TSimpleSheet *tsEditYearMonth = nullptr;
    TSimpleSheet *tsDesign = nullptr;
    TSimpleSheet *tsDataSheetResults = nullptr;

    // --- the project tree ---
    QTreeView *vtProject = nullptr;
    QStandardItemModel *m_treeModel = nullptr;

    // --- the project page ---
    std::unique_ptr<TfmAncestor> m_projectBinding;
    QLineEdit *edProjectName = nullptr;
    QComboBox *cbFuelTypeProduced = nullptr;
    QComboBox *cbCountryOrigin = nullptr;
    QList<QWidget *> m_companyFields;           // the eight company edits, in key order
    QList<QRadioButton *> m_companyTypeButtons; // by company type 0..3
    QLabel *laProgramVersion = nullptr;
    QLabel *laDefaultsVersion = nullptr;
    QLabel *laLastModification = nullptr;
    QLabel *laPasswordState = nullptr;
    ImageButton *bbSaveCompanyData = nullptr;
    QGroupBox *gbNewProject = nullptr;

    // --- the year/month page ---
    int m_yearMonthPageMode = 255;
    int m_yearsComboCompanyType = -1; // company type and scheme of the last fill
    int m_yearsComboScheme = -1;
    int m_periodToPreselect = -1;
    QComboBox *cbYears = nullptr;
    QLineEdit *edYearDescription = nullptr;
    QGroupBox *gbMonth = nullptr;
    QComboBox *cbMonths = nullptr;
    ImageButton *bbCreate = nullptr;
    ImageButton *bbOk = nullptr;

    // --- the year-overview page ---
    TMemTable *taAnnualReport1 = nullptr;
    TMemTable *taAnnualReport2 = nullptr;
    QTableView *grAnnualReport1 = nullptr;
    QTableView *grAnnualReport2 = nullptr;
    QLabel *laYearOverviewNote = nullptr; // the chains the tables leave out
    QWidget *paYearOverviewButtons = nullptr;
    QToolBar *tbMain = nullptr;
    QToolBar *tbModules = nullptr; // the diagram's module buttons
    QComboBox *cbZoom = nullptr;   // the diagram's zoom selector

    // --- the diagram page ---
    // Learns when the shown month is freed: it sits in the month's block
    // slot, which a month leaves empty otherwise.
    class TShownMonthWatch final : public IDiagramBlock
    {
    public:
        explicit TShownMonthWatch(TfmMain &window) : m_window(window) {}
        ~TShownMonthWatch();
        TShownMonthWatch(const TShownMonthWatch &) = delete;
        TShownMonthWatch &operator=(const TShownMonthWatch &) = delete;
        void SetPicture(int, bool) override {}
        void ElementDestroyed(TElement *element) override;

    private:
        TfmMain &m_window;
    };
    TDiagramView *atDesign = nullptr;
    QLabel *laModuleInfo = nullptr;
    QLabel *laIntermediateResults = nullptr;
    // The block the labels describe, while the mouse rests on it.
    QPointer<TDiagramBlock> m_infoBlock;
    TElemMonth *m_shownMonth = nullptr;
    const TElementClass *m_pendingModuleClass = nullptr;
    bool m_acceptLinks = true;
    QString m_linkRefusal; // shown in the status bar; empty when none
    TShownMonthWatch m_shownMonthWatch{*this};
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
