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
#include "ufmAncestor.h"
#include "ufmReportProjects.h"
#include "uvykListProperties.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int ObjectInspectorWidth = 180;
// The window's client area at creation, and its least size: the design's
// least size of the whole window less the frame of the system it was drawn on.
constexpr QSize CreationSize(973, 681);
constexpr QSize LeastSize(830 - 8, 714 - 34);

const QString ProtectedText = QStringLiteral("The project is protected");
const QString UnprotectedText = QStringLiteral("The project is unprotected");
const QString UpdateDefaultsCaption = QStringLiteral("Check for &background data updates");
const QString NewProjectFileName = QStringLiteral("New Tessaly project.ruq");

// The module classes of the tool buttons, by tag from 1.
constexpr std::array<const char *, 15> ModuleTypeOfTag = {
    "FuelChain1",     "FuelChain2",      "CropProduction1",  "CropProduction2", "DryingStorage",
    "FeedstockTrans", "LiquidFuelTrans", "GaseousFuelTrans", "Conversion1",     "Conversion2",
    "Conversion3",    "ConversionETBE",  "BlendingDepot",    "FillingStation",  "Generic"};

// The diagram's actions: enabled on the diagram page only, by its selection.
void SetDiagramActionStates(QHash<QString, bool> &enabled, bool onDiagram, const TDiagramFacts &d, int clipboardKind)
{
    auto set = [&](const char *name, bool value) { enabled.insert(QLatin1String(name), onDiagram && value); };
    set("ac__BlockEdit", d.SelectedModules == 1);
    set("ac__BlockCut", d.SelectedModules >= 1);
    set("ac__BlockCopy", d.SelectedModules >= 1);
    set("ac__BlockPaste", clipboardKind == 1 || clipboardKind == 3);
    set("ac__BlockSelectAll", d.HasContent);
    set("ac__BlockDelete", d.AnythingSelected);
    set("ac__BlockEditLink2Blocks", d.SelectedModules == 2);
}

TMainPage PageOfKind(TKind kind)
{
    switch (kind) {
    case TKind::Project:
        return TMainPage::Project;
    case TKind::Year:
        return TMainPage::DataSheetResults;
    case TKind::Month:
        return TMainPage::Design;
    default:
        return TMainPage::Keep;
    }
}

// The caption bar of a panel: one line, elided when the panel is narrow.
class TCaptionBar : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect().adjusted(margin(), 0, -margin(), 0);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Pure rules

TUIState ComputeUIState(const TUIFacts &f)
{
    TUIState s;
    const bool selected = f.SelectedKind.has_value();
    const TKind k = f.SelectedKind.value_or(TKind::Element);
    const int clip = f.ClipboardKind;

    s.PasswordText = f.HasProject && f.HasPassword ? ProtectedText : UnprotectedText;
    s.CountryPink = !f.CountrySelected;
    s.FuelTypePink = !f.FuelTypeSelected;
    s.CanAddYear = f.HasProject && f.CountrySelected && f.FuelTypeSelected && f.CompanyType >= 0;
    s.CsvImportVisible = s.ReportAnnualVisible = f.CompanyType != ctBioliquidsGenerator;

    auto set = [&](const char *name, bool value) { s.Enabled.insert(QLatin1String(name), value); };
    const bool monthMayBeAdded = s.CanAddYear && selected && k != TKind::Project;
    for (const char *always :
         {"ac__FileNew", "ac__FileOpen", "ac__FileQuit", "ac__BlockImportFromFile", "ac__BlockImportFromModel",
          "ac__BlockImportFromCSV", "ac__ReportProjects", "ac__OptionsDefaultValues", "ac__SelectScheme",
          "ac__HelpSearch", "ac__HelpUpdateDefaults", "ac__HelpUpgrade", "ac__HelpAbout"})
        set(always, true);
    for (const char *never : {"ac__ElemSelectAll", "ac__ReportDetailed", "ac__ReportData", "ac__HelpIndex"})
        set(never, false);
    set("ac__FileNewYear", s.CanAddYear);
    set("ac__FileNewYearFromFile", s.CanAddYear);
    set("ac__FileNewMonth", monthMayBeAdded);
    set("ac__FileNewMonthFromFile", monthMayBeAdded);
    set("ac__FileSave", f.HasProject && f.Modified);
    set("ac__FileSaveAs", f.HasProject);
    set("ac__FilePrint", k == TKind::Year || k == TKind::Month);
    set("ac__ElemEdit", selected && k != TKind::Project);
    set("ac__ElemCut", selected && k != TKind::Project && k != TKind::Year);
    set("ac__ElemCopy", selected && k != TKind::Project);
    set("ac__ElemPaste", (clip == 2 && (k == TKind::Project || k == TKind::Year)) ||
                             (clip == 3 && (k == TKind::Year || k == TKind::Month)));
    set("ac__ElemDelete", selected && k != TKind::Project);
    set("ac__ReportMonthlyCSV", k == TKind::Month);
    set("ac__ReportAnnual", k == TKind::Year || k == TKind::Month);

    s.UpdateDefaultsCaption = UpdateDefaultsCaption + (f.SchemeType == stIrish ? QStringLiteral(" for Irish version...")
                                                                               : QStringLiteral(" for UK version..."));
    s.VersionLabel = QStringLiteral("ver ") + f.VersionText;
    s.DefaultsLabel = f.HasDefaults ? f.DefaultsLastmodification : QStringLiteral("No background data");
    if (f.HasProject) {
        s.PanelCaption = f.ProjectCaption + QStringLiteral(": ") + f.FuelTypeText;
        if (f.LastModification != 0)
            s.LastModificationLabel = DateTimeText(DoubleToDateTime(f.LastModification));
    }
    s.NewProjectGroupVisible = !f.HasProject || !f.HasYear;

    s.Page = selected ? PageOfKind(k) : TMainPage::Keep;
    const TMainPage shown = s.Page == TMainPage::Keep ? f.Page : s.Page;
    SetDiagramActionStates(s.Enabled, shown == TMainPage::Design, f.Diagram, clip);

    s.UKCompanyTypesVisible = f.SchemeType != stIrish;
    s.IrishCompanyTypeVisible = f.SchemeType == stIrish;
    return s;
}

const TElementClass *ModuleClassOfTag(int tag)
{
    if (tag < 1 || tag > int(ModuleTypeOfTag.size()))
        return nullptr;
    return TClassRegistry::Global().ElementClassByTag(QLatin1String(ModuleTypeOfTag[std::size_t(tag - 1)]));
}

QString ProposedProjectFileName(const QString &projectName, const QString &fuelTypeText)
{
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
    m_ui.SetHost(this);

    CreateActions();
    CreateClientArea();
    CreateMenus();
    CreateToolBar();
    CreatePopupMenus();
    CreateProjectTree();
    CreateProjectPage();
    CreateYearMonthPage();
    CreateYearOverviewPage();
    CreateDesignPage();
    statusBar()->setObjectName(QStringLiteral("sbMain"));
    ConnectActionHandlers();
    SwitchEditActions(false);
    ResetDiagramState();
    RecentFilesChanged();

    // Reading the clipboard is a round trip to its owner on X11: the kind
    // is read once per change, not at every window-state update.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { m_clipboardKind = ClipboardKind(); });
    m_clipboardKind = ClipboardKind();

    RegisterProjectFileType();

    resize(CreationSize);
    setMinimumSize(LeastSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TfmMain::~TfmMain()
{
    m_updateChecks->CancelAll();
    m_ui.SetHost(nullptr);
}

void TfmMain::SetUpdateChecks(std::unique_ptr<UpdateChecks> checks)
{
    m_updateChecks->CancelAll();
    m_updateChecks = checks ? std::move(checks) : std::make_unique<NoUpdateChecks>();
    UpdateUIState();
}

void TfmMain::CreateActions()
{
    // One row per action: member, design name, caption, menu picture,
    // short-cut, hint.
    struct TActionRow
    {
        QAction *TfmMain::*member;
        const char *name;
        const char *caption;
        TMenuImage image;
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
    for (const TActionRow &row : rows) {
        auto *action = new QAction(QString::fromLatin1(row.caption), this);
        action->setObjectName(QLatin1String(row.name));
        action->setIcon(ImgListMenu().Icon(int(row.image)));
        if (row.shortcut != QKeyCombination())
            action->setShortcut(QKeySequence(row.shortcut));
        if (row.hint) {
            action->setToolTip(QLatin1String(row.hint));
            action->setStatusTip(QLatin1String(row.hint));
        }
        action->setEnabled(false); // until it has a handler and the state allows it
        this->*row.member = action;
        m_actions.insert(action->objectName(), action);
    }
    acHelpUpdateDefaults->setText(UpdateDefaultsCaption + QStringLiteral(" for UK version..."));
    for (QAction *hidden : {acElemSelectAll, acReportDetailed, acReportData})
        hidden->setVisible(false);

    // The two start-up options toggle themselves and are read at start-up only.
    meOptionsAutoOpenLastProject =
        new QAction(QStringLiteral("Automaticaly reopen last project on program start"), this);
    meOptionsAutoOpenLastProject->setObjectName(QStringLiteral("meOptionsAutoOpenLastProject"));
    meOptionsAutoOpenLastProject->setCheckable(true);
    meOptionShowsplashscreenOnStart = new QAction(QStringLiteral("Show splash screen when application starts."), this);
    meOptionShowsplashscreenOnStart->setObjectName(QStringLiteral("meOptionShowsplashscreenOnStart"));
    meOptionShowsplashscreenOnStart->setCheckable(true);
    meOptionShowsplashscreenOnStart->setChecked(true);
}

void TfmMain::SetHandler(QAction *action, std::function<void()> handler)
{
    m_handled.insert(action);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] {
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
        if (const auto *month = dynamic_cast<const TElemMonth *>(SelectedElement()))
            if (const TElemYear *year = month->Year())
                m_ui.ReportMonthlyCSV(year->YearCode(), month->Number());
    });
    SetHandler(acReportAnnual, [this] {
        const TElement *selected = SelectedElement();
        if (const auto *month = dynamic_cast<const TElemMonth *>(selected))
            selected = month->Year();
        if (const auto *year = dynamic_cast<const TElemYear *>(selected))
            m_ui.ReportYearOverview(year->YearCode());
    });
    // The tree and its pages.
    SetHandler(acElemEdit, [this] { ElementEditClick(); });
    SetHandler(acElemDelete, [this] { ElementDeleteClick(); });
    SetHandler(acFileNewYear, [this] { ShowYearPage(nullptr); });
    SetHandler(acFileNewMonth, [this] { FileNewMonthClick(); });
    SetHandler(acFilePrint, [this] {
        const TElement *selected = SelectedElement();
        if (dynamic_cast<const TElemYear *>(selected))
            acReportAnnual->trigger();
        else if (dynamic_cast<const TElemMonth *>(selected))
            acReportMonthlyCSV->trigger();
    });
    SetHandler(acReportProjects, [] { ShowProjectsReport(); });
    // The clipboard and the imports.
    SetHandler(acElemCopy, [this] { ElementCopyClick(); });
    SetHandler(acElemCut, [this] { ElementCutClick(); });
    SetHandler(acElemPaste, [this] { ElementPasteClick(); });
    SetHandler(acFileNewYearFromFile, [this] { NewYearFromFileClick(); });
    SetHandler(acFileNewMonthFromFile, [this] { NewMonthFromFileClick(); });
    SetHandler(acBlockImportFromModel, [this] { ImportFromModelClick(); });
    SetHandler(acBlockImportFromFile, [this] { ImportFromFileClick(); });
    SetHandler(acBlockImportFromCSV, [this] { ImportFromCSVClick(); });
    SetHandler(acBlockCopy, [this] { CopySelectedModules(); });
    SetHandler(acBlockCut, [this] { BlockCutClick(); });
    SetHandler(acBlockPaste, [this] { BlockPasteClick(); });
    WatchDiagramPanel();
    // The others join with their units: the diagram (the module actions)
    // and the clipboard and imports (cut, copy, paste, the imports).
}

void TfmMain::CreateClientArea()
{
    spMain = new QSplitter(Qt::Horizontal, this);
    spMain->setObjectName(QStringLiteral("spMain"));
    spMain->setChildrenCollapsible(false);

    paObjectInspector = new QFrame(spMain);
    paObjectInspector->setObjectName(QStringLiteral("paObjectInspector"));
    paObjectInspector->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(paObjectInspector);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    laObjectInspectorCaption = new TCaptionBar(paObjectInspector);
    laObjectInspectorCaption->setObjectName(QStringLiteral("laObjectInspectorCaption"));
    laObjectInspectorCaption->setAutoFillBackground(true);
    laObjectInspectorCaption->setBackgroundRole(QPalette::Highlight);
    laObjectInspectorCaption->setForegroundRole(QPalette::HighlightedText);
    laObjectInspectorCaption->setMargin(4);
    QFont bold = laObjectInspectorCaption->font();
    bold.setBold(true);
    laObjectInspectorCaption->setFont(bold);
    panelLayout->addWidget(laObjectInspectorCaption);
    // The project tree comes below the caption (CreateProjectTree).

    pcMain = new TSimplePageControl(spMain);
    pcMain->setObjectName(QStringLiteral("pcMain"));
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
    spMain->setStretchFactor(0, 0);
    spMain->setStretchFactor(1, 1);
    spMain->setSizes({ObjectInspectorWidth, CreationSize.width() - ObjectInspectorWidth});
    setCentralWidget(spMain);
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
    tbMain->setIconSize(imgListTools().Size());
    tbMain->addActions({acFileNew, acFileOpen, acFileSave, acFilePrint});
    tbMain->addSeparator();
    tbMain->addActions({acFileNewYear, acFileNewMonth});
    tbMain->addSeparator();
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
    QFile picture(QStringLiteral(":/icons/tessaly.svg"));
    const QString icon =
        picture.open(QIODevice::ReadOnly) && InstallAppIcon(QStringLiteral("tessaly"), picture.readAll(), false)
            ? QStringLiteral("tessaly")
            : QString();
    RegisterFileType(QStringLiteral("ruq"), QStringLiteral("Verdalis"), program, icon, QString(), false);
}

QAction *TfmMain::Action(const QString &designName) const
{
    return m_actions.value(designName);
}

// ---------------------------------------------------------------------------
// Window state

TUIFacts TfmMain::GatherUIFacts() const
{
    TUIFacts f;
    const TdmMarlo *dm = dmMarlo();
    if (!dm)
        return f;
    if (const TElemProject *project = dm->Project()) {
        f.HasProject = true;
        f.Modified = project->IsModifiedDeep();
        f.HasPassword = !project->Password().isEmpty();
        f.HasYear = project->ChildCount() > 0;
        f.CountrySelected = project->CountryOriginProp()->ItemIndex() >= 0;
        f.FuelTypeSelected = project->FuelTypeProducedProp()->ItemIndex() >= 0;
        f.CompanyType = project->CompanyTypeProp()->AsInteger();
        f.ProjectCaption = project->CaptionProp()->AsText();
        f.FuelTypeText = project->FuelTypeProducedProp()->ItemText();
        f.LastModification = project->LastModificationDateProp()->AsFloat();
    }
    f.SchemeType = dm->SchemeType();
    if (const TElement *selected = SelectedElement())
        f.SelectedKind = selected->Kind();
    f.ClipboardKind = m_clipboardKind;
    const TSimpleSheet *active = pcMain->ActivePage();
    f.Page = active == tsEditYearMonth      ? TMainPage::EditYearMonth
             : active == tsDesign           ? TMainPage::Design
             : active == tsDataSheetResults ? TMainPage::DataSheetResults
                                            : TMainPage::Project;
    f.Diagram = DiagramFacts();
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
    ClearLinkRefusal();
    ApplyUIState(ComputeUIState(GatherUIFacts()));
}

void TfmMain::ApplyUIState(const TUIState &state)
{
    ApplyProjectPageState(state);
    acBlockImportFromCSV->setVisible(state.CsvImportVisible);
    acReportAnnual->setVisible(state.ReportAnnualVisible);
    FillYearsCombo();

    // An action without a handler stays disabled; so does an update wizard
    // the online updates do not offer.
    const bool defaultsWizard = Checks().OffersWizard(TUpdateWizard::Defaults);
    const bool upgradeWizard = Checks().OffersWizard(TUpdateWizard::Upgrade);
    auto apply = [&](const QHash<QString, bool> &enabled) {
        for (auto it = enabled.begin(); it != enabled.end(); ++it) {
            QAction *action = m_actions.value(it.key());
            if (!action)
                continue;
            const bool available = m_handled.contains(action) && (action != acHelpUpdateDefaults || defaultsWizard) &&
                                   (action != acHelpUpgrade || upgradeWizard);
            action->setEnabled(it.value() && available);
        }
    };
    apply(state.Enabled);
    acHelpUpdateDefaults->setText(state.UpdateDefaultsCaption);
    laObjectInspectorCaption->setText(state.PanelCaption);
    laObjectInspectorCaption->setToolTip(state.PanelCaption);

    const TSimpleSheet *before = pcMain->ActivePage();
    switch (state.Page) {
    case TMainPage::Project:
        pcMain->SetActivePage(tsProject);
        break;
    case TMainPage::DataSheetResults:
        ShowYearOverviewPage();
        break;
    case TMainPage::Design:
        ShowMonthDiagram(dynamic_cast<TElemMonth *>(SelectedElement()));
        break;
    case TMainPage::EditYearMonth:
    case TMainPage::Keep:
        break;
    }
    if (before == tsDesign && pcMain->ActivePage() != tsDesign) {
        SwitchEditActions(false);
        ForgetShownMonth();
    }

    // The diagram was rebuilt above: its actions follow what it shows now.
    QHash<QString, bool> diagram;
    SetDiagramActionStates(diagram, pcMain->ActivePage() == tsDesign, DiagramFacts(), m_clipboardKind);
    apply(diagram);
    UpdateTitle();
}

void TfmMain::UpdateTitle()
{
    const TdmMarlo *dm = dmMarlo();
    if (!dm)
        return;
    const int scheme = dm->SchemeType();
    QString title = dm->ProductName() + u' ' + dm->VersionText() + QStringLiteral(" - ");
    if (scheme >= 0 && scheme < int(SchemeData.size()))
        title += QLatin1String(SchemeData[std::size_t(scheme)].Name);
    title += QStringLiteral(" version");
    if (!dm->FileName().isEmpty())
        title += QStringLiteral(" - ") + QDir::toNativeSeparators(dm->FileName());
    setWindowTitle(title);
}

void TfmMain::SwitchEditActions(bool diagram)
{
    m_editModules = diagram;
    const std::array<QAction *, 6> set =
        diagram ? std::array{acBlockEdit, acBlockCut, acBlockCopy, acBlockPaste, acBlockSelectAll, acBlockDelete}
                : std::array{acElemEdit, acElemCut, acElemCopy, acElemPaste, acElemSelectAll, acElemDelete};
    meEdit->clear();
    meEdit->addAction(set[0]);
    meEdit->addSeparator();
    meEdit->addActions({set[1], set[2], set[3]});
    meEdit->addSeparator();
    meEdit->addAction(set[4]);
    meEdit->addSeparator()->setVisible(set[4]->isVisible());
    meEdit->addAction(set[5]);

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
    ShowProjectPage();
    StartNewProject(true);
}

void TfmMain::StartNewProject(bool ask)
{
    {
        TBusyClearing busy(*this);
        ResetDiagramState();
        dmMarlo()->NewProject(ask);
    }
    ShowProjectPage();
}

void TfmMain::FileOpenClick()
{
    const QString fileName = m_ui.AskOpenProjectFile();
    if (!fileName.isEmpty())
        OpenProjectFile(fileName);
}

void TfmMain::OpenProjectFile(const QString &fileName, const TOpenInput &input)
{
    {
        TBusyClearing busy(*this);
        // The name heads the list also when the user kept the open project at
        // the save question; a file that could not be opened leaves the list.
        if (dmMarlo()->OpenProject(fileName, input) != TdmMarlo::TOpenResult::Failed) {
            m_recent.MoveToHead(fileName);
            RecentFilesChanged();
        }
        ResetDiagramState();
    }
    ShowProjectPage();
    // The start-up's own reopen is forgotten once the start is over.
    if (isVisible())
        ForgetReopening();
}

void TfmMain::ExecuteSaveAction()
{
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
    if (!dm.Project())
        return;
    if (dm.FileName().isEmpty()) {
        FileSaveAsClick();
        return;
    }
    dm.SaveProject(dm.FileName());
    UpdateUIState();
}

void TfmMain::FileSaveAsClick()
{
    TdmMarlo &dm = *dmMarlo();
    const TElemProject *project = dm.Project();
    if (!project)
        return;
    QString proposal = dm.FileName();
    if (proposal.isEmpty())
        proposal =
            ProposedProjectFileName(project->CaptionProp()->AsText(), project->FuelTypeProducedProp()->ItemText());
    const QString fileName = Prompter().SaveFile({.caption = QStringLiteral("Save as"),
                                                  .fileName = proposal,
                                                  .filter = ProjectFileFilter,
                                                  .defaultSuffix = ProjectFileSuffix});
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
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        const QString file = files[i];
        QAction *entry = meFileOpenRecent->addAction(number + u' ' + QDir::toNativeSeparators(file));
        connect(entry, &QAction::triggered, this, [this, file] {
            if (dmMarlo())
                OpenProjectFile(file);
        });
    }
    meFileOpenRecent->setEnabled(!files.isEmpty());
}

void TfmMain::RebuildProjectTree()
{
    RefreshProjectTree(nullptr);
}

void TfmMain::ShowProjectPage()
{
    pcMain->SetActivePage(tsProject);
    {
        TBusyClearing busy(*this);
        FillProjectPage();
    }
    UpdateUIState();
}

void TfmMain::CloseMainWindow()
{
    close();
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
    if (dm && !dm->CloseProject(true)) {
        event->ignore();
        return;
    }
    ResetDiagramState();
    if (m_shown && !m_startupRefused)
        SaveFormStorage();
    Checks().CancelAll();
    event->accept();
}
