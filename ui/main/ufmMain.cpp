/*
 * Builds the application's main window, wires its parts to it, and keeps every action, page and
 * caption in step with the open project. The constructor creates, in order, the actions from a
 * table, the splitter with the tree panel and the four-sheet page control, the menus, the toolbar,
 * the popup menus and then the parts. The parts are the project tree, the project, year/month,
 * year-overview and diagram pages, and the clipboard. Popup menus must exist before the parts,
 * which take them as context menus. Each part's change signal leads to UpdateUIState, which
 * gathers facts into a TUIFacts, turns them into a TUIState with ComputeUIState and applies it.
 * Every action handler runs only while dmMarlo() returns a data module.
 */
#include "ufmMain.h"

#include "DesktopIntegration.h"
#include "Pictures.h"
#include "Prompter.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uSimplePageControl.h"
#include "udmMarlo.h"
#include "ufmProjectbrowser.h"
#include "ufmReportProjects.h"
#include "uvykListProperties.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTreeView>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <initializer_list>
#include <utility>

namespace {

// Initial splitter width, in pixels, of the left panel that holds the caption and the project
// tree; the page control gets the rest of CreationSize's width.
constexpr int ObjectInspectorWidth = 180;
// The window's client area at creation, and its least size: the design's
// least size of the whole window less the frame of the system it was drawn on.
constexpr QSize CreationSize(973, 681);
constexpr QSize LeastSize(830 - 8, 714 - 34);

// File name proposed by Save As when the project caption is blank.
const QString NewProjectFileName = QStringLiteral("New Tessaly project.ruq");

// The caption bar of a panel: one line, elided when the panel is narrow.
class TCaptionBar : public QLabel
{
public:
    using QLabel::QLabel;
    // A width of 0 in both hints lets the splitter shrink the panel below the caption's text
    // width; paintEvent then elides the text instead of widening the panel.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    // Draws only the text; the highlight background comes from autoFillBackground, set in
    // CreateClientArea.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The margin is taken off left and right only, so the elided text keeps the label's
        // horizontal padding and stays vertically centred.
        const QRect area = contentsRect().adjusted(margin(), 0, -margin(), 0);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// Runs a function on every double click on the widget it watches.
class TDoubleClickWatch : public QObject
{
public:
    // The filter is made with a parent, so it is deleted with that object; WatchDiagramPanel
    // parents it to the watched panel.
    TDoubleClickWatch(QObject *parent, std::function<void()> run) : QObject(parent), m_run(std::move(run)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_run();
        // Always false, so the watched widget still receives every event, double clicks included.
        return false;
    }

private:
    std::function<void()> m_run;
};

} // namespace

// ---------------------------------------------------------------------------
// Pure rules

QString ProposedProjectFileName(const QString &projectName, const QString &fuelTypeText)
{
    // A caption that TrimBlanks leaves empty yields the fixed default name. Otherwise the caption,
    // a blank and the fuel text are trimmed together and get ".ruq". For example, "Plant" and
    // "Wood" give "Plant Wood.ruq".
    if (TrimBlanks(projectName).isEmpty())
        return NewProjectFileName;
    return TrimBlanks(projectName + u' ' + fuelTypeText) + QStringLiteral(".ruq");
}

// ---------------------------------------------------------------------------
// Creation

TfmMain::TfmMain(const QString &settingsFile, QWidget *parent)
    : QMainWindow(parent), m_ui(settingsFile), m_updateChecks(std::make_unique<NoUpdateChecks>())
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Tessaly"));
    // The UI helper gets this window as its host; the destructor withdraws it again.
    m_ui.SetHost(this);

    // Actions come first, because the menus, toolbar, popup menus and handlers all refer to the
    // action members.
    CreateActions();
    CreateClientArea();
    CreateMenus();
    CreateToolBar();
    CreatePopupMenus();
    // Parts come after CreatePopupMenus, since the tree and diagram take pmProjectTree and
    // pmDiagram. They also come after CreateClientArea, whose panel layout and sheets they are
    // placed in.
    CreateParts();
    ConnectActionHandlers();
    // Starts with the element actions in the Edit menu. The toolbar already holds acElemEdit and
    // acElemDelete, so only the menu changes here.
    SwitchEditActions(false);
    m_diagram->ResetState();
    RecentFilesChanged();
    RegisterProjectFileType();

    // Sets the client area to its design size, then centres the window on the primary screen's
    // available area.
    resize(CreationSize);
    setMinimumSize(LeastSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TfmMain::~TfmMain()
{
    // Pending update checks are cancelled before the host is withdrawn, so none reports back to a
    // window being torn down.
    m_updateChecks->CancelAll();
    m_ui.SetHost(nullptr);
    // The parts go with their widgets, after this window's members: they
    // tell it nothing more.
    for (QObject *part : std::initializer_list<QObject *>{m_tree, m_projectPage, m_yearMonthPage, m_yearOverviewPage,
                                                          m_diagram, m_clipboard})
        part->disconnect(this);
}

// Swaps the update-check source.
void TfmMain::SetUpdateChecks(std::unique_ptr<UpdateChecks> checks)
{
    m_updateChecks->CancelAll();
    // A null argument is replaced by NoUpdateChecks, so m_updateChecks is never null; the old
    // checks are cancelled first. UpdateUIState follows because the offered wizards decide whether
    // two Help actions are enabled.
    m_updateChecks = checks ? std::move(checks) : std::make_unique<NoUpdateChecks>();
    UpdateUIState();
}

void TfmMain::CreateActions()
{
    // One row per action: member, design name, caption, menu picture,
    // short-cut, hint.
    struct TActionRow
    {
        // Pointer to the TfmMain member that receives the new action, assigned through
        // this->*member in the loop below.
        QAction *TfmMain::*member;
        const char *name;
        const char *caption;
        TMenuImage image;
        // An empty key combination means no short-cut; the loop skips setShortcut for it.
        QKeyCombination shortcut = {};
        const char *hint = nullptr;
    };
    using M = TMenuImage;
    const TActionRow rows[] = {
        {&TfmMain::acFileNew, "ac__FileNew", "&New", M::New, Qt::CTRL | Qt::Key_N, "Start a new project"},
        {&TfmMain::acFileOpen, "ac__FileOpen", "&Open...", M::Open, Qt::CTRL | Qt::Key_O, "Open existing project"},
        {&TfmMain::acFileNewYear,
         "ac__FileNewYear",
         "New year...",
         M::NewYear,
         {},
         "Create a new Year in the current project"},
        {&TfmMain::acFileNewYearFromFile, "ac__FileNewYearFromFile", "From file...", M::Import},
        {&TfmMain::acFileNewMonth, "ac__FileNewMonth", "New month...", M::NewMonth, {}, "New Month"},
        {&TfmMain::acFileNewMonthFromFile, "ac__FileNewMonthFromFile", "From file...", M::Import},
        {&TfmMain::acFileSave, "ac__FileSave", "&Save", M::Save, Qt::CTRL | Qt::Key_S, "Save current project"},
        {&TfmMain::acFileSaveAs, "ac__FileSaveAs", "S&ave as...", M::SaveAs},
        {&TfmMain::acFilePrint, "ac__FilePrint", "&Print", M::Print, {}, "Print"},
        {&TfmMain::acFileQuit, "ac__FileQuit", "&Quit", M::Quit, Qt::CTRL | Qt::Key_Q},
        {&TfmMain::acElemEdit, "ac__ElemEdit", "&Edit selected element", M::Edit},
        {&TfmMain::acElemCut, "ac__ElemCut", "Cu&t selected elements", M::Cut},
        {&TfmMain::acElemCopy, "ac__ElemCopy", "&Copy selected elements", M::Copy},
        {&TfmMain::acElemPaste, "ac__ElemPaste", "&Paste copied elements", M::Paste},
        {&TfmMain::acElemSelectAll, "ac__ElemSelectAll", "Select &All elements", M::SelectAll},
        {&TfmMain::acElemDelete, "ac__ElemDelete", "&Delete selected elements", M::Delete},
        {&TfmMain::acBlockEdit, "ac__BlockEdit", "&Edit selected module", M::Edit},
        {&TfmMain::acBlockCut, "ac__BlockCut", "Cu&t selected modules", M::Cut},
        {&TfmMain::acBlockCopy, "ac__BlockCopy", "&Copy selected modules", M::Copy},
        {&TfmMain::acBlockPaste, "ac__BlockPaste", "&Paste copied modules", M::Paste},
        {&TfmMain::acBlockSelectAll, "ac__BlockSelectAll", "Select &All modules", M::SelectAll},
        {&TfmMain::acBlockDelete, "ac__BlockDelete", "&Delete selected modules", M::Delete},
        {&TfmMain::acBlockEditLink2Blocks, "ac__BlockEditLink2Blocks", "&Link the 2 selected modules", M::Link},
        {&TfmMain::acBlockImportFromFile, "ac__BlockImportFromFile", "Import from file...", M::Import},
        {&TfmMain::acBlockImportFromModel, "ac__BlockImportFromModel", "import default fuel chain...", M::Import},
        {&TfmMain::acBlockImportFromCSV, "ac__BlockImportFromCSV", "import fuel chain from CSV...", M::Import},
        {&TfmMain::acReportProjects, "ac__ReportProjects", "&Projects report", M::ReportTable},
        {&TfmMain::acReportDetailed, "ac__ReportDetailed", "De&tailed report", M::ReportTable},
        {&TfmMain::acReportData, "ac__ReportData", "&Data report", M::ReportTable},
        {&TfmMain::acReportMonthlyCSV, "ac__ReportMonthlyCSV", "&Monthly CSV report", M::ReportMonthlyCSV},
        {&TfmMain::acReportAnnual, "ac__ReportAnnual", "&Year overview", M::ReportTable},
        {&TfmMain::acOptionsDefaultValues,
         "ac__OptionsDefaultValues",
         "Default and constant &values for current chain...",
         M::DefaultValues,
         {},
         "Default values"},
        {&TfmMain::acSelectScheme, "ac__SelectScheme", "Select reporting Scheme", M::SelectScheme},
        {&TfmMain::acHelpIndex, "ac__HelpIndex", "&Index", M::Help},
        {&TfmMain::acHelpSearch, "ac__HelpSearch", "&Search help on...", M::Help},
        {&TfmMain::acHelpUpdateDefaults, "ac__HelpUpdateDefaults", "", M::UpdateDefaults}, // caption: the state
        {&TfmMain::acHelpUpgrade, "ac__HelpUpgrade", "&Check for software updates...", M::Upgrade},
        {&TfmMain::acHelpAbout, "ac__HelpAbout", "&About Tessaly...", M::About},
    };
    // Each row becomes one action owned by this window, registered under its design name in
    // m_actions. That table is used by Action() and by ApplyUIState's name-keyed enable lists.
    for (const TActionRow &row : rows) {
        auto *action = new QAction(QString::fromLatin1(row.caption), this);
        action->setObjectName(QLatin1String(row.name));
        // The menu image enum is used as the index into the shared menu image list.
        action->setIcon(ImgListMenu().Icon(int(row.image)));
        if (row.shortcut != QKeyCombination())
            action->setShortcut(QKeySequence(row.shortcut));
        if (row.hint) {
            // A hint is shown both as tooltip and as status-bar tip; rows without one get neither.
            action->setToolTip(QLatin1String(row.hint));
            action->setStatusTip(QLatin1String(row.hint));
        }
        // Actions start disabled; ApplyUIState enables an action only when it has a handler in
        // m_handled and the computed state allows it.
        action->setEnabled(false); // until it has a handler and the state allows it
        this->*row.member = action;
        m_actions.insert(action->objectName(), action);
    }
    // The row's caption is empty because the text is state-dependent; it starts with the stUK
    // caption, and ApplyUIState later sets state.UpdateDefaultsCaption.
    acHelpUpdateDefaults->setText(UpdateDefaultsCaption(stUK));
    // These three stay in their menus but hidden. Hiding acElemSelectAll also hides its Edit-menu
    // separator in SwitchEditActions.
    for (QAction *hidden : {acElemSelectAll, acReportDetailed, acReportData})
        hidden->setVisible(false);

    // The two start-up options toggle themselves and are read at start-up only.
    meOptionsAutoOpenLastProject =
        new QAction(QStringLiteral("Automaticaly reopen last project on program start"), this);
    // These two are not in m_actions, so ApplyUIState never enables or disables them.
    meOptionsAutoOpenLastProject->setObjectName(QStringLiteral("meOptionsAutoOpenLastProject"));
    meOptionsAutoOpenLastProject->setCheckable(true);
    meOptionShowsplashscreenOnStart = new QAction(QStringLiteral("Show splash screen when application starts."), this);
    meOptionShowsplashscreenOnStart->setObjectName(QStringLiteral("meOptionShowsplashscreenOnStart"));
    meOptionShowsplashscreenOnStart->setCheckable(true);
    meOptionShowsplashscreenOnStart->setChecked(true);
}

// Registers the action as handled and runs the handler on each trigger.
void TfmMain::SetHandler(QAction *action, std::function<void()> handler)
{
    // Only actions passed here can be enabled by ApplyUIState. Since acHelpIndex, acElemSelectAll,
    // acReportDetailed and acReportData are never passed here, they stay disabled.
    m_handled.insert(action);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] {
        // Without a data module the trigger is dropped, so handlers may dereference dmMarlo()
        // freely.
        if (dmMarlo())
            handler();
    });
}

void TfmMain::ConnectActionHandlers()
{
    SetHandler(acFileNew, [this] { FileNewClick(); });
    SetHandler(acFileOpen, [this] { FileOpenClick(); });
    SetHandler(acFileSave, [this] { FileSaveClick(); });
    SetHandler(acFileSaveAs, [this] { FileSaveAsClick(); });
    SetHandler(acFileQuit, [this] { close(); });
    SetHandler(acSelectScheme, [] { dmMarlo()->SelectScheme(); });
    SetHandler(acOptionsDefaultValues, [] { dmMarlo()->ShowDefaults(); });
    SetHandler(acHelpSearch, [] { dmMarlo()->ShowUserManual(); });
    SetHandler(acHelpUpdateDefaults, [this] {
        dmMarlo()->RunDefaultsWizard();
        UpdateUIState();
    });
    SetHandler(acHelpUpgrade, [] { dmMarlo()->RunUpgradeWizard(); });
    SetHandler(acHelpAbout, [] { dmMarlo()->ShowAbout(0); });
    // The reports of the selected month, or of the selected year (or the
    // selected month's year), after the update reminder.
    SetHandler(acReportMonthlyCSV, [this] {
        if (const auto *month = dynamic_cast<const TElemMonth *>(m_tree->SelectedElement()))
            if (const TElemYear *year = month->Year())
                m_ui.ReportMonthlyCSV(year->YearCode(), month->Number());
    });
    // A selected month is replaced by its year, so the overview runs for a year or for the
    // selected month's year; other selections do nothing.
    SetHandler(acReportAnnual, [this] {
        const TElement *selected = m_tree->SelectedElement();
        if (const auto *month = dynamic_cast<const TElemMonth *>(selected))
            selected = month->Year();
        if (const auto *year = dynamic_cast<const TElemYear *>(selected))
            m_ui.ReportYearOverview(year->YearCode());
    });
    SetHandler(acReportProjects, [] { ShowProjectsReport(); });
    // The tree and its pages.
    SetHandler(acElemEdit, [this] { ElementEditClick(); });
    SetHandler(acElemDelete, [this] { ElementDeleteClick(); });
    SetHandler(acFileNewYear, [this] { m_yearMonthPage->ShowYear(nullptr); });
    SetHandler(acFileNewMonth, [this] { FileNewMonthClick(); });
    // Printing goes through the report action for the selected kind: a year runs the annual
    // overview, a month the monthly CSV report, anything else nothing.
    SetHandler(acFilePrint, [this] {
        const TElement *selected = m_tree->SelectedElement();
        if (dynamic_cast<const TElemYear *>(selected))
            acReportAnnual->trigger();
        else if (dynamic_cast<const TElemMonth *>(selected))
            acReportMonthlyCSV->trigger();
    });
    SetHandler(acFileNewYearFromFile, [this] { NewYearFromFileClick(); });
    SetHandler(acFileNewMonthFromFile, [this] { NewMonthFromFileClick(); });
    // The diagram.
    SetHandler(acBlockEdit, [this] { m_diagram->EditSelected(); });
    SetHandler(acBlockDelete, [this] { m_diagram->DeleteSelected(); });
    SetHandler(acBlockSelectAll, [this] { m_diagram->SelectAll(); });
    SetHandler(acBlockEditLink2Blocks, [this] { m_diagram->LinkTwoSelected(); });
    // The clipboard and the imports.
    SetHandler(acElemCopy, [this] { m_clipboard->CopyElement(); });
    SetHandler(acElemCut, [this] { m_clipboard->CutElement(); });
    SetHandler(acElemPaste, [this] { m_clipboard->PasteElement(); });
    SetHandler(acBlockCopy, [this] { m_clipboard->CopyModules(); });
    SetHandler(acBlockCut, [this] { m_clipboard->CutModules(); });
    SetHandler(acBlockPaste, [this] { m_clipboard->PasteModules(); });
    SetHandler(acBlockImportFromModel, [this] { m_clipboard->ImportDefaultChain(); });
    SetHandler(acBlockImportFromFile, [this] { m_clipboard->ImportChainsFromFile(); });
    SetHandler(acBlockImportFromCSV, [this] { m_clipboard->ImportFromCSV(); });
    // The diagram's tool panel gets its double-click watch here, after the clipboard part exists.
    WatchDiagramPanel();
}

void TfmMain::CreateClientArea()
{
    spMain = new QSplitter(Qt::Horizontal, this);
    spMain->setObjectName(QStringLiteral("spMain"));
    // Neither pane can be collapsed to zero by dragging the splitter.
    spMain->setChildrenCollapsible(false);

    paObjectInspector = new QFrame(spMain);
    paObjectInspector->setObjectName(QStringLiteral("paObjectInspector"));
    paObjectInspector->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(paObjectInspector);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    laObjectInspectorCaption = new TCaptionBar(paObjectInspector);
    laObjectInspectorCaption->setObjectName(QStringLiteral("laObjectInspectorCaption"));
    // The caption bar paints only text, so the highlight background comes from auto-fill with the
    // Highlight role.
    laObjectInspectorCaption->setAutoFillBackground(true);
    laObjectInspectorCaption->setBackgroundRole(QPalette::Highlight);
    laObjectInspectorCaption->setForegroundRole(QPalette::HighlightedText);
    laObjectInspectorCaption->setMargin(4);
    QFont bold = laObjectInspectorCaption->font();
    bold.setBold(true);
    laObjectInspectorCaption->setFont(bold);
    panelLayout->addWidget(laObjectInspectorCaption);
    // The project tree comes below the caption (CreateParts).

    pcMain = new TSimplePageControl(spMain);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // Creates one sheet in the page control and stores it in the given member.
    auto sheet = [this](TSimpleSheet *&member, const char *name) {
        member = new TSimpleSheet(pcMain);
        member->setObjectName(QLatin1String(name));
    };
    sheet(tsProject, "tsProject");
    sheet(tsEditYearMonth, "tsEditYearMonth");
    sheet(tsDesign, "tsDesign");
    sheet(tsDataSheetResults, "tsDataSheetResults");
    pcMain->SetActivePage(tsProject);

    spMain->addWidget(paObjectInspector);
    spMain->addWidget(pcMain);
    // Only the page control takes extra width when the window grows; the panel keeps its size. At
    // creation the sizes are 180 and 973 - 180 = 793.
    spMain->setStretchFactor(0, 0);
    spMain->setStretchFactor(1, 1);
    spMain->setSizes({ObjectInspectorWidth, CreationSize.width() - ObjectInspectorWidth});
    setCentralWidget(spMain);
}

void TfmMain::CreateParts()
{
    statusBar()->setObjectName(QStringLiteral("sbMain"));

    // The tree's view goes below the caption, with stretch 1 to fill the panel's height.
    m_tree = new TProjectTree(m_busy, paObjectInspector);
    // The static_cast relies on CreateClientArea having given paObjectInspector a QVBoxLayout.
    static_cast<QVBoxLayout *>(paObjectInspector->layout())->addWidget(m_tree->View(), 1);
    m_tree->SetContextMenu(pmProjectTree);
    // Keys pressed in the tree first go to ProjectTreeKey; a true result means the key was used.
    m_tree->KeyHook = [this](QKeyEvent *event) { return ProjectTreeKey(event); };
    connect(m_tree, &TProjectTree::Changed, this, &TfmMain::UpdateUIState);
    // Entering the tree puts the element actions into the Edit menu and toolbar; the diagram's
    // Entered does the opposite.
    connect(m_tree, &TProjectTree::Entered, this, [this] { SwitchEditActions(false); });

    m_projectPage = new TProjectPage(tsProject, this, m_busy, m_ui, acFileNewYear);
    connect(m_projectPage, &TProjectPage::Changed, this, &TfmMain::UpdateUIState);

    // The page reads the tree's selection through this function each time it needs it, instead of
    // holding a copy.
    m_yearMonthPage = new TYearMonthPage(tsEditYearMonth, m_busy, [this] { return m_tree->SelectedElement(); });
    // The placed element is passed to RefreshProjectTree, which rebuilds the tree and selects it.
    connect(m_yearMonthPage, &TYearMonthPage::Placed, this, &TfmMain::RefreshProjectTree);
    connect(m_yearMonthPage, &TYearMonthPage::Changed, this, &TfmMain::UpdateUIState);
    // Cancelling the year/month page returns to the project page.
    connect(m_yearMonthPage, &TYearMonthPage::Cancelled, this, &TfmMain::ShowProjectPage);

    m_yearOverviewPage = new TYearOverviewPage(tsDataSheetResults);
    connect(m_yearOverviewPage, &TYearOverviewPage::PrintRequested, this, &TfmMain::PrintYearOverview);

    // The diagram shows messages in the window's status bar and receives the two chain-import
    // actions.
    m_diagram = new TDiagramPage(tsDesign, m_busy, statusBar(), acBlockImportFromModel, acBlockImportFromCSV);
    m_diagram->SetContextMenu(pmDiagram);
    m_diagram->SetKeyHook([this](QKeyEvent *event) { return DiagramKey(event); });
    connect(m_diagram, &TDiagramPage::Changed, this, &TfmMain::UpdateUIState);
    connect(m_diagram, &TDiagramPage::Entered, this, [this] { SwitchEditActions(true); });
    // Requests from inside the diagram run only through enabled actions, the same gate as the
    // menus and keys.
    auto runEnabled = [](QAction *action) {
        if (action->isEnabled())
            action->trigger();
    };
    connect(m_diagram, &TDiagramPage::EditRequested, this, [=, this] { runEnabled(acBlockEdit); });
    connect(m_diagram, &TDiagramPage::LinkRequested, this, [=, this] { runEnabled(acBlockEditLink2Blocks); });

    // Built last, because it works on both the tree and the diagram, which it takes by reference.
    m_clipboard = new TMainClipboard(m_busy, *m_tree, *m_diagram, this);
    connect(m_clipboard, &TMainClipboard::Changed, this, &TfmMain::UpdateUIState);
}

void TfmMain::CreateMenus()
{
    auto menu = [this](QMenu *&member, const char *name, const QString &caption) {
        member = menuBar()->addMenu(caption);
        member->setObjectName(QLatin1String(name));
    };
    menuBar()->setObjectName(QStringLiteral("mmMain"));
    menu(meFile, "meFile", QStringLiteral("&File"));
    meFile->addAction(acFileNew);
    meFile->addAction(acFileOpen);
    // The recent-files submenu starts empty; RecentFilesChanged fills it and disables it when the
    // list is empty.
    meFileOpenRecent = meFile->addMenu(QStringLiteral("Open recent project"));
    meFileOpenRecent->setObjectName(QStringLiteral("meFileOpenRecent"));
    meFile->addSeparator();
    meFile->addAction(acFileNewYear);
    meFile->addAction(acFileNewMonth);
    meFile->addSeparator();
    meFile->addAction(acFileSave);
    meFile->addAction(acFileSaveAs);
    meFile->addSeparator();
    meFile->addAction(acFileQuit);

    menu(meEdit, "meEdit", QStringLiteral("&Edit")); // filled by SwitchEditActions

    menu(meReports, "meReports", QStringLiteral("&Reports"));
    meReports->addActions({acReportProjects, acReportDetailed, acReportData});
    meReports->addSeparator();
    meReports->addActions({acReportMonthlyCSV, acReportAnnual});

    menu(meOptions, "meOptions", QStringLiteral("&Options"));
    // Both start-up checkboxes sit between the defaults and scheme actions.
    meOptions->addActions(
        {acOptionsDefaultValues, meOptionsAutoOpenLastProject, meOptionShowsplashscreenOnStart, acSelectScheme});

    menu(meHelp, "meHelp", QStringLiteral("&Help"));
    meHelp->addActions({acHelpIndex, acHelpSearch});
    meHelp->addSeparator();
    meHelp->addActions({acHelpUpdateDefaults, acHelpUpgrade});
    meHelp->addSeparator();
    meHelp->addAction(acHelpAbout);
}

void TfmMain::CreateToolBar()
{
    tbMain = addToolBar(QStringLiteral("Main"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    // The toolbar icon size comes from the tools image list.
    tbMain->setIconSize(imgListTools().Size());
    tbMain->addActions({acFileNew, acFileOpen, acFileSave, acFilePrint});
    tbMain->addSeparator();
    tbMain->addActions({acFileNewYear, acFileNewMonth});
    tbMain->addSeparator();
    // These two members track which actions fill the edit and delete slots of the toolbar, so
    // SwitchEditActions can swap element and module actions in place.
    m_toolEdit = acElemEdit;
    m_toolDelete = acElemDelete;
    tbMain->addActions({m_toolEdit, m_toolDelete});
    tbMain->addSeparator();
    tbMain->addAction(acOptionsDefaultValues);
}

void TfmMain::CreatePopupMenus()
{
    pmProjectTree = new QMenu(this);
    pmProjectTree->setObjectName(QStringLiteral("pmProjectTree"));
    // Year and month creation each get a submenu offering direct entry or import from a file.
    QMenu *newYear = pmProjectTree->addMenu(ImgListMenu().Icon(int(TMenuImage::NewYear)), QStringLiteral("New year"));
    newYear->addActions({acFileNewYear, acFileNewYearFromFile});
    QMenu *newMonth =
        pmProjectTree->addMenu(ImgListMenu().Icon(int(TMenuImage::NewMonth)), QStringLiteral("New month"));
    newMonth->addActions({acFileNewMonth, acFileNewMonthFromFile});
    pmProjectTree->addSeparator();
    pmProjectTree->addAction(acElemEdit);
    pmProjectTree->addSeparator();
    pmProjectTree->addActions({acElemCut, acElemCopy, acElemPaste});
    pmProjectTree->addSeparator();
    pmProjectTree->addAction(acElemDelete);
    pmProjectTree->addSeparator();
    pmProjectTree->addAction(acReportMonthlyCSV);

    // The diagram's popup menu holds only module actions plus the three chain imports.
    pmDiagram = new QMenu(this);
    pmDiagram->setObjectName(QStringLiteral("pmDiagram"));
    pmDiagram->addAction(acBlockEdit);
    pmDiagram->addSeparator();
    pmDiagram->addActions({acBlockCut, acBlockCopy, acBlockPaste});
    pmDiagram->addSeparator();
    pmDiagram->addAction(acBlockDelete);
    pmDiagram->addSeparator();
    pmDiagram->addAction(acBlockEditLink2Blocks);
    pmDiagram->addSeparator();
    pmDiagram->addActions({acBlockImportFromFile, acBlockImportFromModel, acBlockImportFromCSV});
}

void TfmMain::RegisterProjectFileType()
{
    // The desktop passes the project file on the command line, which opens
    // it. The entry names the program's picture, installed beside the
    // desktop's other application icons (an executable is no picture).
    const QString program = QCoreApplication::applicationFilePath();
    // The program's picture is read from the resource. If the resource cannot be read or the icon
    // cannot be installed, the icon name is empty.
    QFile picture(QStringLiteral(":/icons/tessaly.svg"));
    const QString icon =
        picture.open(QIODevice::ReadOnly) && InstallAppIcon(QStringLiteral("tessaly"), picture.readAll(), false)
            ? QStringLiteral("tessaly")
            : QString();
    // Registers the "ruq" extension for this executable with the icon name found above.
    RegisterFileType(QStringLiteral("ruq"), QStringLiteral("Verdalis"), program, icon, QString(), false);
}

QAction *TfmMain::Action(const QString &designName) const
{
    // Returns null for an unknown design name, which QHash::value gives by default.
    return m_actions.value(designName);
}

// ---------------------------------------------------------------------------
// Window state

TUIFacts TfmMain::GatherUIFacts() const
{
    TUIFacts f;
    const TdmMarlo *dm = dmMarlo();
    // Without a data module every fact keeps its default value.
    if (!dm)
        return f;
    if (const TElemProject *project = dm->Project()) {
        f.HasProject = true;
        f.Modified = project->IsModifiedDeep();
        f.HasPassword = !project->Password().isEmpty();
        // The project counts as having a year as soon as it has any child.
        f.HasYear = project->ChildCount() > 0;
        // An ItemIndex of 0 or more means an entry of the list property is chosen; a negative
        // index means none.
        f.CountrySelected = project->CountryOriginProp()->ItemIndex() >= 0;
        f.FuelTypeSelected = project->FuelTypeProducedProp()->ItemIndex() >= 0;
        f.CompanyType = project->CompanyTypeProp()->AsInteger();
        f.ProjectCaption = project->CaptionProp()->AsText();
        f.FuelTypeText = project->FuelTypeProducedProp()->ItemText();
        f.LastModification = project->LastModificationDateProp()->AsFloat();
    }
    f.SchemeType = dm->SchemeType();
    if (const TElement *selected = m_tree->SelectedElement())
        f.SelectedKind = selected->Kind();
    f.ClipboardKind = m_clipboard->Kind();
    const TSimpleSheet *active = pcMain->ActivePage();
    // Any sheet other than the three named ones, including tsProject, maps to TMainPage::Project.
    f.Page = active == tsEditYearMonth      ? TMainPage::EditYearMonth
             : active == tsDesign           ? TMainPage::Design
             : active == tsDataSheetResults ? TMainPage::DataSheetResults
                                            : TMainPage::Project;
    f.Diagram = m_diagram->Facts();
    f.VersionText = dm->VersionText();
    if (const TDefDefaults *defaults = dm->Defaults()) {
        f.HasDefaults = true;
        f.DefaultsLastmodification = defaults->Versions->Lastmodification;
    }
    return f;
}

void TfmMain::UpdateUIState()
{
    if (!dmMarlo())
        return;
    // Something has been done since a link was refused.
    m_diagram->ClearLinkRefusal();
    // Facts are gathered, turned into a state, then applied; ComputeUIState sees only the facts,
    // not the widgets.
    ApplyUIState(ComputeUIState(GatherUIFacts()));
}

void TfmMain::ApplyUIState(const TUIState &state)
{
    // The project page takes the state first, before actions and pages change.
    m_projectPage->ApplyState(state);
    acBlockImportFromCSV->setVisible(state.CsvImportVisible);
    acReportAnnual->setVisible(state.ReportAnnualVisible);

    // An action without a handler stays disabled; so does an update wizard
    // the online updates do not offer.
    const bool defaultsWizard = Checks().OffersWizard(TUpdateWizard::Defaults);
    const bool upgradeWizard = Checks().OffersWizard(TUpdateWizard::Upgrade);
    auto apply = [&](const QHash<QString, bool> &enabled) {
        for (auto it = enabled.begin(); it != enabled.end(); ++it) {
            QAction *action = m_actions.value(it.key());
            if (!action)
                continue;
            // An action becomes enabled only if the state wants it, it has a handler, and, for the
            // two Help wizard actions, the update checks offer that wizard. For example,
            // acHelpUpgrade stays disabled when Upgrade is not offered, whatever state.Enabled
            // says. Names not in m_actions are skipped.
            const bool available = m_handled.contains(action) && (action != acHelpUpdateDefaults || defaultsWizard) &&
                                   (action != acHelpUpgrade || upgradeWizard);
            action->setEnabled(it.value() && available);
        }
    };
    apply(state.Enabled);
    acHelpUpdateDefaults->setText(state.UpdateDefaultsCaption);
    laObjectInspectorCaption->setText(state.PanelCaption);
    laObjectInspectorCaption->setToolTip(state.PanelCaption);

    // The page before the switch tells below whether the diagram was left.
    const TSimpleSheet *before = pcMain->ActivePage();
    switch (state.Page) {
    case TMainPage::Project:
        pcMain->SetActivePage(tsProject);
        break;
    case TMainPage::DataSheetResults:
        // Showing the results sheet passes the selected year, or null if the selection is not a
        // year.
        m_yearOverviewPage->Show(dynamic_cast<TElemYear *>(m_tree->SelectedElement()));
        break;
    case TMainPage::Design:
        m_diagram->ShowMonth(dynamic_cast<TElemMonth *>(m_tree->SelectedElement()));
        break;
    case TMainPage::EditYearMonth:
    // Keep and EditYearMonth leave the page control on its current sheet.
    case TMainPage::Keep:
        break;
    }
    // On leaving the diagram, the Edit menu and toolbar go back to element actions and the diagram
    // forgets its month.
    if (before == tsDesign && pcMain->ActivePage() != tsDesign) {
        SwitchEditActions(false);
        m_diagram->ForgetShownMonth();
    }

    // The diagram was rebuilt above: its actions follow what it shows now.
    QHash<QString, bool> diagram;
    // The module actions are computed after the page switch because they depend on whether the
    // diagram is now active. This second pass overrides any entry that state.Enabled also set.
    SetDiagramActionStates(diagram, pcMain->ActivePage() == tsDesign, m_diagram->Facts(), m_clipboard->Kind());
    apply(diagram);
    UpdateTitle();
}

void TfmMain::UpdateTitle()
{
    const TdmMarlo *dm = dmMarlo();
    if (!dm)
        return;
    // Builds the title as product, version, " - ", the scheme's name, " version", then " - " and
    // the file name in native separators when a file is set.
    const int scheme = dm->SchemeType();
    QString title = dm->ProductName() + u' ' + dm->VersionText() + QStringLiteral(" - ");
    // A scheme index outside SchemeData, such as -1, leaves the name out and keeps the rest.
    if (scheme >= 0 && scheme < int(SchemeData.size()))
        title += QLatin1String(SchemeData[std::size_t(scheme)].Name);
    title += QStringLiteral(" version");
    if (!dm->FileName().isEmpty())
        title += QStringLiteral(" - ") + QDir::toNativeSeparators(dm->FileName());
    setWindowTitle(title);
}

void TfmMain::SwitchEditActions(bool diagram)
{
    // Remembers whether the module actions are the ones in effect.
    m_editModules = diagram;
    // Both sets use the same slots: edit, cut, copy, paste, select all, delete.
    const std::array<QAction *, 6> set =
        diagram ? std::array{acBlockEdit, acBlockCut, acBlockCopy, acBlockPaste, acBlockSelectAll, acBlockDelete}
                : std::array{acElemEdit, acElemCut, acElemCopy, acElemPaste, acElemSelectAll, acElemDelete};
    // The Edit menu is rebuilt from scratch each time, with separators in fixed places.
    meEdit->clear();
    meEdit->addAction(set[0]);
    meEdit->addSeparator();
    meEdit->addActions({set[1], set[2], set[3]});
    meEdit->addSeparator();
    meEdit->addAction(set[4]);
    // The separator before delete is shown only if select-all is shown. With acElemSelectAll
    // hidden, element mode gets no doubled separator.
    meEdit->addSeparator()->setVisible(set[4]->isVisible());
    meEdit->addAction(set[5]);

    // Inserts the wanted action before the shown one, then removes the shown one, so the slot
    // keeps its toolbar position; the same action is left alone.
    auto replace = [this](QAction *&shown, QAction *wanted) {
        if (shown == wanted)
            return;
        tbMain->insertAction(shown, wanted);
        tbMain->removeAction(shown);
        shown = wanted;
    };
    replace(m_toolEdit, set[0]);
    replace(m_toolDelete, set[5]);
}

// ---------------------------------------------------------------------------
// Projects

void TfmMain::FileNewClick()
{
    // The project page is shown before the new project starts, and StartNewProject shows it again
    // afterwards.
    ShowProjectPage();
    StartNewProject(true);
}

void TfmMain::StartNewProject(bool ask)
{
    {
        // The busy guard lives only for the reset and the new project; ShowProjectPage takes its
        // own guard afterwards.
        TBusy::TClearing busy(m_busy);
        // The diagram is reset before the data module replaces the project.
        m_diagram->ResetState();
        dmMarlo()->NewProject(ask);
    }
    ShowProjectPage();
}

void TfmMain::FileOpenClick()
{
    // An empty name means the user chose no file.
    const QString fileName = m_ui.AskOpenProjectFile();
    if (!fileName.isEmpty())
        OpenProjectFile(fileName);
}

void TfmMain::OpenProjectFile(const QString &fileName, const TOpenInput &input)
{
    {
        TBusy::TClearing busy(m_busy);
        // The name heads the list also when the user kept the open project at
        // the save question; a file that could not be opened leaves the list.
        if (dmMarlo()->OpenProject(fileName, input) != TdmMarlo::TOpenResult::Failed) {
            m_recent.MoveToHead(fileName);
            RecentFilesChanged();
        }
        // The diagram is reset whether or not opening succeeded.
        m_diagram->ResetState();
    }
    ShowProjectPage();
    // The start-up's own reopen is forgotten once the start is over.
    if (isVisible())
        ForgetReopening();
}

void TfmMain::ExecuteSaveAction()
{
    // Save entry points that do nothing without a data module.
    if (dmMarlo())
        FileSaveClick();
}

void TfmMain::ExecuteSaveAsAction()
{
    if (dmMarlo())
        FileSaveAsClick();
}

void TfmMain::FileSaveClick()
{
    TdmMarlo &dm = *dmMarlo();
    // Without a project there is nothing to save.
    if (!dm.Project())
        return;
    // A project never saved has no file name yet, so Save becomes Save As.
    if (dm.FileName().isEmpty()) {
        FileSaveAsClick();
        return;
    }
    // The save result is not looked at here; the state is refreshed either way.
    dm.SaveProject(dm.FileName());
    UpdateUIState();
}

void TfmMain::FileSaveAsClick()
{
    TdmMarlo &dm = *dmMarlo();
    const TElemProject *project = dm.Project();
    if (!project)
        return;
    // The current file name is proposed first; only an unsaved project gets a name built from its
    // caption and fuel type.
    QString proposal = dm.FileName();
    if (proposal.isEmpty())
        proposal =
            ProposedProjectFileName(project->CaptionProp()->AsText(), project->FuelTypeProducedProp()->ItemText());
    const QString fileName = Prompter().SaveFile({.caption = QStringLiteral("Save as"),
                                                  .fileName = proposal,
                                                  .filter = ProjectFileFilter,
                                                  .defaultSuffix = ProjectFileSuffix});
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    // A file that could not be written is neither the project's nor a recent one.
    if (dm.SaveProject(fileName)) {
        m_recent.Add(fileName);
        RecentFilesChanged();
    }
    UpdateUIState();
}

void TfmMain::RecentFilesChanged()
{
    meFileOpenRecent->clear();
    const QStringList &files = m_recent.Items();
    for (int i = 0; i < files.size(); ++i) {
        // The first nine entries get mnemonics &1 to &9. The tenth and any later ones get "1&0";
        // for example, i = 0 gives "&1" and i = 9 gives "1&0".
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        // The path is copied into the lambda, so each entry reopens its own file even after the
        // list changes.
        const QString file = files[i];
        QAction *entry = meFileOpenRecent->addAction(number + u' ' + QDir::toNativeSeparators(file));
        connect(entry, &QAction::triggered, this, [this, file] {
            // A recent entry opens nothing without a data module.
            if (dmMarlo())
                OpenProjectFile(file);
        });
    }
    meFileOpenRecent->setEnabled(!files.isEmpty());
}

void TfmMain::RebuildProjectTree()
{
    // Rebuilds the tree with no element to select.
    RefreshProjectTree(nullptr);
}

void TfmMain::RefreshProjectTree(TElement *select)
{
    // The tree is rebuilt before selecting, so the element passed in must be in the refreshed
    // tree.
    m_tree->Refresh();
    m_tree->Select(select);
}

void TfmMain::ShowProjectPage()
{
    // The sheet changes first; selecting and refreshing happen under the busy guard.
    pcMain->SetActivePage(tsProject);
    {
        TBusy::TClearing busy(m_busy);
        // Without a project the tree selection and the project page are left as they are.
        if (TElemProject *project = dmMarlo()->Project()) {
            m_tree->Select(project);
            m_projectPage->Refresh();
        }
    }
    // The state is applied after the guard ends.
    UpdateUIState();
}

void TfmMain::CloseMainWindow()
{
    close();
}

void TfmMain::ShowStatusMessage(const QString &text)
{
    statusBar()->showMessage(text);
}

bool TfmMain::RunDefaultsWizard()
{
    return Checks().RunDefaultsWizard();
}

TUpgradeWizardResult TfmMain::RunUpgradeWizard(const TUpgradeWizardSetup &setup)
{
    return Checks().RunUpgradeWizard(setup);
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    TdmMarlo *dm = dmMarlo();
    // The data module may refuse to close the project, and then the window stays open.
    if (dm && !dm->CloseProject(true)) {
        event->ignore();
        return;
    }
    m_diagram->ResetState();
    // Window settings are stored only after the window was shown and the start-up was not refused.
    if (m_shown && !m_startupRefused)
        SaveFormStorage();
    // Pending update checks are cancelled before the window accepts closing.
    Checks().CancelAll();
    event->accept();
}

// ---------------------------------------------------------------------------
// The tree's element actions

void TfmMain::ElementEditClick()
{
    TElement *selected = m_tree->SelectedElement();
    // A year or a month opens the year/month page for it; any other selection, the project
    // included, shows the project page.
    if (auto *year = dynamic_cast<TElemYear *>(selected))
        m_yearMonthPage->ShowYear(year);
    else if (auto *month = dynamic_cast<TElemMonth *>(selected))
        m_yearMonthPage->ShowMonth(month->Year(), month);
    else
        ShowProjectPage();
}

void TfmMain::ElementDeleteClick()
{
    TElement *selected = m_tree->SelectedElement();
    // Nothing selected, or the project itself, cannot be deleted.
    if (!selected || selected == dmMarlo()->Project())
        return;
    const QString question =
        QStringLiteral("Do you really want to delete \"%1\" and all its sub-items?").arg(selected->CaptionText());
    // Any answer other than Yes keeps the element.
    if (Prompter().Message(TMsgKind::Warning, question, mbYes | mbNo) != mbYes)
        return;
    // The owner is read before the delete, because the selected element is gone afterwards.
    TElement *owner = selected->Owner();
    {
        TBusy::TClearing busy(m_busy);
        // The diagram may show the month, or a month of the year.
        m_diagram->ForgetShownMonth();
        delete selected;
        // As adding an element does, taking one away changes its owner.
        owner->SetModified();
        // After deletion the owner becomes the tree's selection.
        RefreshProjectTree(owner);
    }
    UpdateUIState();
}

void TfmMain::FileNewMonthClick()
{
    TElement *selected = m_tree->SelectedElement();
    // A selected month stands for its year; a new month is started only when a year results.
    if (auto *month = dynamic_cast<TElemMonth *>(selected))
        selected = month->Year();
    if (auto *year = dynamic_cast<TElemYear *>(selected))
        m_yearMonthPage->ShowMonth(year, nullptr);
}

void TfmMain::NewYearFromFileClick()
{
    // The year is only shown if the browse returned one; the state is refreshed either way.
    if (TElemYear *year = BrowseYearFromFile()) {
        RefreshProjectTree(year);
        m_yearMonthPage->ShowYear(year);
    }
    UpdateUIState();
}

void TfmMain::NewMonthFromFileClick()
{
    TElement *selected = m_tree->SelectedElement();
    if (auto *month = dynamic_cast<TElemMonth *>(selected))
        selected = month->Year();
    // A month stands for its year; without a year there is nowhere to import a month into.
    auto *year = dynamic_cast<TElemYear *>(selected);
    if (!year)
        return;
    if (TElemMonth *month = BrowseMonthFromFile(year)) {
        RefreshProjectTree(month);
        m_yearMonthPage->ShowMonth(month->Year(), month);
    }
    UpdateUIState();
}

void TfmMain::PrintYearOverview()
{
    // The overview prints only when the tree selection is a year.
    if (const auto *year = dynamic_cast<const TElemYear *>(m_tree->SelectedElement()))
        m_ui.ReportYearOverview(year->YearCode());
}

// ---------------------------------------------------------------------------
// Keys

bool TfmMain::ProjectTreeKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Every key runs its action only when the action is enabled.
    auto run = [](QAction *action) {
        if (action->isEnabled())
            action->trigger();
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        run(acElemEdit);
        return true;
    case Qt::Key_Insert:
        // Insert adds a month when a year is selected, and a year otherwise.
        run(dynamic_cast<TElemYear *>(m_tree->SelectedElement()) ? acFileNewMonth : acFileNewYear);
        return true;
    case Qt::Key_Delete:
        run(acElemDelete);
        return true;
    case Qt::Key_C:
        if (ctrl)
            run(acElemCopy);
        // C, V and X are consumed even without Ctrl; with Ctrl they copy, paste and cut.
        return true;
    case Qt::Key_V:
        if (ctrl)
            run(acElemPaste);
        return true;
    case Qt::Key_X:
        if (ctrl)
            run(acElemCut);
        return true;
    case Qt::Key_A:
        // A is consumed and runs nothing.
        return true;
    default:
        return false;
    }
}

bool TfmMain::DiagramKey(QKeyEvent *event)
{
    // The key counts as handled whether or not the action was enabled.
    auto run = [](QAction *action) {
        if (action->isEnabled())
            action->trigger();
        return true;
    };
    // No modifier is looked at: X cuts as Ctrl+X does.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return run(acBlockEdit);
    case Qt::Key_Delete:
        return run(acBlockDelete);
    case Qt::Key_A:
        return run(acBlockSelectAll);
    case Qt::Key_C:
        return run(acBlockCopy);
    case Qt::Key_V:
        return run(acBlockPaste);
    case Qt::Key_X:
        return run(acBlockCut);
    default:
        return false;
    }
}

void TfmMain::WatchDiagramPanel()
{
    // The watch is parented to the tool panel, so it lives as long as the panel. A double click on
    // the panel inserts every default chain through the clipboard part.
    QWidget *panel = m_diagram->ToolPanel();
    panel->installEventFilter(new TDoubleClickWatch(panel, [this] { m_clipboard->InsertEveryDefaultChain(); }));
}
