// The fuel-chain diagram of the main window: the page tsDesign with the
// module tool bar, the zoom selector, the small panel of link and import
// buttons, the diagram itself and the two information labels below it; the
// rebuild from the shown month and the model operations that follow what
// the user does in the diagram (add, link, move, edit, delete).
//
// The diagram holds no element: each block refers to its element, which
// tells the block when it is freed (the block is then dropped), and the
// shown month is watched the same way, so no block outlives its element
// and no position is written into a freed one.

#include "ufmMain.h"

#include "DiagramBlock.h"
#include "DiagramSideLine.h"
#include "DiagramView.h"
#include "Pictures.h"
#include "Prompter.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uHelpers.h"
#include "uSimplePageControl.h"
#include "udmMarlo.h"
#include "uvykListProperties.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

// Shown when the module to edit has no fuel-chain module upstream of it.
const QString LinkFirstText =
    QStringLiteral("To edit this module, please link it first to a chain containing a fuel chain module!");
const QString DeleteQuestion = QStringLiteral("Do you really want to delete all the selected elements?");
// Rich-text heading placed before the element's results hint in the right-hand label.
const QString ResultsHeading = QStringLiteral("<b>Intermediate results:</b><br><br>");

// The module tool buttons by tag from 1: design hint (start-up puts the
// module titles in their place) and whether the button shows.
struct TModuleButton
{
    const char *hint;
    bool visible;
    // When true, a separator follows this button on the tool bar.
    bool separatorAfter;
};
// A row's index is its tag minus 1, and that index also picks the button's icon. Conversion 2 and
// Conversion ETBE are hidden.
constexpr std::array<TModuleButton, 15> ModuleButtons = {{
    {"Fuel chain Liquid", true, false},
    {"Fuel chain Gas", true, true},
    {"Crop production Cereal", true, false},
    {"Crop production Sugar", true, true},
    {"Drying and storage", true, true},
    {"Transport Feedstock", true, false},
    {"Transport Liquid", true, false},
    {"Transport Gas", true, true},
    {"Conversion 1", true, false},
    {"Conversion 2", false, false},
    {"Conversion 3", true, false},
    {"Conversion ETBE", false, true},
    {"Biofuel Blending Depot", true, false},
    {"Fuel handling", true, false},
    {"Generic module", true, true},
}};

constexpr int ModuleButtonIconSize = 32;

// A text such as "150%" gives 150. A text with no number gives 0, which the callers skip.
int ZoomPercent(const QString &text)
{
    return QString(text).remove(u'%').toInt();
}

// Writing a position marks the element modified: a position is the user's.
void WritePosition(TElement *element, const QPointF &topLeft, bool onlyWhenDiffering)
{
    // Both coordinates are rounded to the nearest integer, halves away from zero: 10.5 and 20.4
    // are stored as 11 and 20.
    const int x = int(std::lround(topLeft.x()));
    const int y = int(std::lround(topLeft.y()));
    // With onlyWhenDiffering, an unchanged position leaves the element unmodified.
    if (onlyWhenDiffering && element->XPosProp()->AsInteger() == x && element->YPosProp()->AsInteger() == y)
        return;
    element->XPosProp()->SetAsInteger(x);
    element->YPosProp()->SetAsInteger(y);
    element->SetModified();
}

} // namespace

// ---------------------------------------------------------------------------
// The shown month's watch

TfmMain::TShownMonthWatch::~TShownMonthWatch()
{
    // The watch detaches only while it is still the shown month's block, so a block attached to
    // the month since then is left alone.
    if (m_window.m_shownMonth && m_window.m_shownMonth->Block() == this)
        m_window.m_shownMonth->DetachBlock();
}

void TfmMain::TShownMonthWatch::ElementDestroyed(TElement *element)
{
    // The watch is told about freed elements, and every element except the shown month is ignored
    // here.
    if (element != m_window.m_shownMonth)
        return;
    // The month's modules went before it, each taking its block along.
    m_window.m_shownMonth = nullptr;
    // The view's items are dropped without writing any position, since their elements are already
    // gone.
    m_window.atDesign->RemoveAll();
}

// ---------------------------------------------------------------------------
// Creation

void TfmMain::CreateDesignPage()
{
    // From top to bottom the page holds the module tool bar, the tool panel, the diagram, which
    // takes the spare height, and the information labels.
    auto *layout = new QVBoxLayout(tsDesign);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    CreateModuleToolBar(tsDesign);
    layout->addWidget(tbModules);

    // The small panel above the diagram.
    auto *panel = new QFrame(tsDesign);
    // WatchDiagramPanel looks the panel up by this name.
    panel->setObjectName(QStringLiteral("paDiagramTools"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(2);
    // Each button is auto-raised, shows its text beside a 16-pixel icon and is appended to the
    // panel's row.
    auto button = [&](const char *name) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        panelLayout->addWidget(b);
        return b;
    };
    QToolButton *cancelInsert = button("tbCancelInsert");
    cancelInsert->setIcon(QIcon(QStringLiteral(":/icons/tango/16/edit-undo.png")));
    cancelInsert->setText(QStringLiteral("Cancel insert"));
    cancelInsert->setToolTip(QStringLiteral("Cancel inserting a module"));
    QToolButton *link = button("tbLink");
    link->setIcon(ImgListMenu().Icon(int(TMenuImage::Link)));
    link->setText(QStringLiteral("Link"));
    link->setToolTip(QStringLiteral("Link the 2 selected modules, or draw a link"));
    // These two buttons take the import actions as default actions, so they follow the actions'
    // enabled state and text.
    button("tbImportFromModel")->setDefaultAction(acBlockImportFromModel);
    button("tbImportFromCSV")->setDefaultAction(acBlockImportFromCSV);
    panelLayout->addStretch(1);
    layout->addWidget(panel);

    atDesign = new TDiagramView(tsDesign);
    atDesign->setObjectName(QStringLiteral("atDesign"));
    atDesign->SetContextMenu(pmDiagram);
    // Each key press goes to DiagramKey first, and true means it was consumed.
    atDesign->KeyHook = [this](QKeyEvent *event) { return DiagramKey(event); };
    layout->addWidget(atDesign, 1);

    // The block under the mouse.
    auto *info = new QWidget(tsDesign);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(4, 2, 4, 2);
    // Each label is rich text at least six lines high. Its width hint is ignored, so long texts
    // wrap instead of widening the page, and the two labels share the row equally.
    auto label = [&](QLabel *&member, const char *name) {
        member = new QLabel(info);
        member->setObjectName(QLatin1String(name));
        member->setTextFormat(Qt::RichText);
        member->setWordWrap(true);
        member->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        member->setMinimumHeight(member->fontMetrics().lineSpacing() * 6);
        member->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        infoLayout->addWidget(member, 1);
    };
    label(laModuleInfo, "laModuleInfo");
    label(laIntermediateResults, "laIntermediateResults");
    layout->addWidget(info);

    // Stops the view's insert mode and unchecks every module button.
    connect(cancelInsert, &QToolButton::clicked, this, [this] {
        atDesign->CancelBlockInsert();
        InsertModeEnded();
    });
    connect(link, &QToolButton::clicked, this, [this] { LinkButtonClick(); });
    connect(atDesign, &TDiagramView::BlockInsertRequested, this, &TfmMain::BlockInserted);
    connect(atDesign, &TDiagramView::InsertModeEnded, this, &TfmMain::InsertModeEnded);
    connect(atDesign, &TDiagramView::LinkDrawn, this, &TfmMain::LinkDrawn);
    connect(atDesign, &TDiagramView::BlocksMoved, this, &TfmMain::BlocksMoved);
    // A double click on an unselected block makes it the only selection. The block is then edited
    // if the edit action is enabled.
    connect(atDesign, &TDiagramView::BlockDoubleClicked, this, [this](TDiagramBlock *block) {
        if (!block->isSelected()) {
            atDesign->ClearSelection();
            block->setSelected(true);
        }
        if (acBlockEdit->isEnabled())
            acBlockEdit->trigger();
    });
    connect(atDesign, &TDiagramView::BlockEntered, this, &TfmMain::ShowBlockInfo);
    connect(atDesign, &TDiagramView::BlockLeft, this, [this] { ShowBlockInfo(nullptr); });
    // Focus in the diagram turns the Edit menu and its two tool buttons to the module actions.
    connect(atDesign, &TDiagramView::FocusEntered, this, [this] { SwitchEditActions(true); });
    // Selection changes made while busy, during rebuilds, pastes and deletions, do not update the
    // window state.
    connect(atDesign, &TDiagramView::SelectionChanged, this, [this] {
        if (!Busy())
            UpdateUIState();
    });

    // The handlers are set here, so these actions can be enabled only once the design page exists.
    SetHandler(acBlockEdit, [this] { BlockEditClick(); });
    SetHandler(acBlockDelete, [this] { BlockDeleteClick(); });
    // Select all acts only while the diagram page is shown.
    SetHandler(acBlockSelectAll, [this] {
        if (pcMain->ActivePage() == tsDesign)
            atDesign->SelectAll();
    });
    SetHandler(acBlockEditLink2Blocks, [this] { LinkTwoSelectedClick(); });
}

void TfmMain::CreateModuleToolBar(QWidget *parent)
{
    tbModules = new QToolBar(parent);
    tbModules->setObjectName(QStringLiteral("tbModules"));
    tbModules->setIconSize(QSize(ModuleButtonIconSize, ModuleButtonIconSize));
    auto *group = new QActionGroup(tbModules);
    // At most one module button is checked, and none is allowed too.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Tags run from 1 to 15. Each button keeps its tag as data, which StartBlockInsert compares
    // against, and takes its icon from index tag - 1.
    for (int tag = 1; tag <= int(ModuleButtons.size()); ++tag) {
        const TModuleButton &row = ModuleButtons[std::size_t(tag - 1)];
        QAction *action = tbModules->addAction(ImgListModules_75().Icon(tag - 1), QLatin1String(row.hint));
        action->setObjectName(QStringLiteral("tbModule%1").arg(tag));
        action->setData(tag);
        action->setCheckable(true);
        action->setVisible(row.visible);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, tag] { StartBlockInsert(tag); });
        if (row.separatorAfter)
            tbModules->addSeparator();
    }
    QAction *zoom =
        tbModules->addAction(QIcon(QStringLiteral(":/icons/tango/32/edit-find.png")), QStringLiteral("Zoom"));
    zoom->setObjectName(QStringLiteral("tbZoom"));
    zoom->setToolTip(QStringLiteral("Next zoom"));
    cbZoom = new QComboBox(tbModules);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    tbModules->addWidget(cbZoom);
    // Steps to the next zoom entry and wraps around: with 4 entries, index 3 goes to 0.
    connect(zoom, &QAction::triggered, this, [this] {
        if (cbZoom->count() > 0)
            cbZoom->setCurrentIndex((cbZoom->currentIndex() + 1) % cbZoom->count());
    });
    // A text with no positive percentage leaves the zoom as it is.
    connect(cbZoom, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (ZoomPercent(text) > 0)
            atDesign->SetZoom(ZoomPercent(text));
    });
}

// ---------------------------------------------------------------------------
// Rebuild

void TfmMain::ShowMonthDiagram(TElemMonth *month)
{
    // Coming from another page clears the labels. It also resets the link flag, so the first drawn
    // link is asked about.
    if (pcMain->ActivePage() != tsDesign) {
        pcMain->SetActivePage(tsDesign);
        ShowBlockInfo(nullptr);
        m_acceptLinks = true;
    }
    // The month already shown is not rebuilt; only the labels are filled again for the block under
    // the mouse.
    if (month && month == m_shownMonth) {
        // Whatever changed, the labels tell the module as it now is.
        ShowBlockInfo(m_infoBlock);
        return;
    }
    if (!month)
        return;
    TBusyRestoring busy(*this);
    // Positions the user moved in the previous month are written, and its watch detached, before
    // the new month's blocks are made.
    ForgetShownMonth();
    m_shownMonth = month;
    // The watch becomes the month's block, which is how the month's destruction reaches
    // ElementDestroyed.
    month->UpdateBlockIcon(&m_shownMonthWatch, false);
    // All blocks come first and the links after, because AddLineBetween needs both ends' blocks in
    // the view.
    for (int i = 0; i < month->ChildCount(); ++i)
        AddBlockForElement(month->ChildElement(i));
    for (int i = 0; i < month->ChildCount(); ++i) {
        TElement *child = month->ChildElement(i);
        for (TElement *down : child->Downstream())
            AddLineBetween(child, down);
    }
    atDesign->FitSceneRect();
}

void TfmMain::ClearDiagram()
{
    TBusyRestoring busy(*this);
    const QList<TDiagramBlock *> blocks = atDesign->Blocks();
    // Goes from the last block to the first and skips blocks without an element.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        TElement *element = (*it)->Element();
        if (!element)
            continue;
        // Only a move of the user writes: viewing a month changes nothing.
        if ((*it)->UserMoved())
            WritePosition(element, (*it)->pos(), true);
        // Detaches only when the element still points to this block, so a block the element took
        // on elsewhere stays attached.
        if (element->Block() == *it)
            element->DetachBlock();
    }
    // All blocks are detached before the view drops them, so no element is left referring to a
    // removed block.
    atDesign->RemoveAll();
    ShowBlockInfo(nullptr);
}

void TfmMain::ForgetShownMonth()
{
    ClearDiagram();
    if (m_shownMonth && m_shownMonth->Block() == &m_shownMonthWatch)
        m_shownMonth->DetachBlock();
    m_shownMonth = nullptr;
}

void TfmMain::ResetDiagramState()
{
    // Starts the diagram afresh: a pending insert is cancelled, the module buttons are unchecked
    // and the month is forgotten.
    if (m_pendingModuleClass)
        atDesign->CancelBlockInsert();
    InsertModeEnded();
    ForgetShownMonth();
}

void TfmMain::RebuildDiagram(const QList<TElement *> &select)
{
    // The month is taken first because ForgetShownMonth clears m_shownMonth.
    TElemMonth *month = m_shownMonth;
    TBusyRestoring busy(*this);
    ForgetShownMonth();
    ShowMonthDiagram(month);
    for (TElement *element : select)
        SelectBlockOfElement(element);
    // Lines at a selected block are selected too.
    SelectLinesOfSelectedBlocks();
    if (!select.isEmpty())
        ScrollBlockIntoView(select.first());
}

TDiagramBlock *TfmMain::AddBlockForElement(TElement *element)
{
    if (!element)
        return nullptr;
    // The block is first put at a free place, then moved to the element's stored x and y. A stored
    // -1 keeps the free coordinate: x -1 and y 80 give the free x and 80.
    const QPointF free = atDesign->FreePosition();
    TDiagramBlock *block = atDesign->NewBlock();
    block->PlaceAt(free);
    // SetupBlock takes top before left, so Y is passed before X.
    SetupBlock(block, element->YPosProp()->AsInteger(), element->XPosProp()->AsInteger(), element->CaptionText(),
               element);
    return block;
}

TDiagramSideLine *TfmMain::AddLineBetween(TElement *upstream, TElement *downstream)
{
    // A line is drawn only for a link the model holds.
    if (!upstream || !downstream || !upstream->Downstream().contains(downstream))
        return nullptr;
    // A block counts only if it is the element's block and lies in this view.
    auto blockOf = [this](TElement *element) -> TDiagramBlock * {
        auto *block = dynamic_cast<TDiagramBlock *>(element->Block());
        return block && atDesign->Blocks().contains(block) ? block : nullptr;
    };
    TDiagramBlock *start = blockOf(upstream);
    TDiagramBlock *end = blockOf(downstream);
    if (!start || !end)
        return nullptr;
    TDiagramSideLine *line = atDesign->NewLine(start, end);
    SetupLine(line);
    return line;
}

void TfmMain::SetupBlock(TDiagramBlock *block, int top, int left, const QString &text, TElement *element)
{
    QPointF at = block->pos();
    // -1 stands for no stored coordinate and keeps the block's current one.
    if (left != -1)
        at.setX(left);
    if (top != -1)
        at.setY(top);
    block->PlaceAt(at);
    // A caption of blanks or nothing shows as "-"; any other text is shown untrimmed.
    block->SetText(TrimBlanks(text).isEmpty() ? QStringLiteral("-") : text);
    block->SetElement(element);
}

void TfmMain::SetupLine(TDiagramSideLine *line)
{
    line->Follow();
}

// ---------------------------------------------------------------------------
// Selection

TDiagramBlock *TfmMain::SelectBlockOfElement(TElement *element)
{
    // Answers nullptr when the element's block is not in this view.
    auto *block = element ? dynamic_cast<TDiagramBlock *>(element->Block()) : nullptr;
    if (!block || !atDesign->Blocks().contains(block))
        return nullptr;
    block->setSelected(true);
    return block;
}

void TfmMain::SelectLinesOfSelectedBlocks()
{
    // A line is selected when either of its ends is selected.
    for (TDiagramSideLine *line : atDesign->Lines())
        if ((line->StartBlock() && line->StartBlock()->isSelected()) ||
            (line->EndBlock() && line->EndBlock()->isSelected()))
            line->setSelected(true);
}

void TfmMain::ClearDiagramSelection()
{
    atDesign->ClearSelection();
}

void TfmMain::ScrollBlockIntoView(TElement *element)
{
    auto *block = element ? dynamic_cast<TDiagramBlock *>(element->Block()) : nullptr;
    if (block && atDesign->Blocks().contains(block))
        atDesign->ensureVisible(block);
}

QList<TElement *> TfmMain::SelectedModules() const
{
    QList<TElement *> modules;
    // Blocks without an element are skipped.
    for (const TDiagramBlock *block : atDesign->SelectedBlocks())
        if (block->Element())
            modules << block->Element();
    return modules;
}

QList<QPair<TElement *, TElement *>> TfmMain::SelectedLinks() const
{
    QList<QPair<TElement *, TElement *>> links;
    // Links are given as upstream and downstream pairs, and only when both ends have elements.
    for (const TDiagramSideLine *line : atDesign->SelectedLines())
        if (line->StartBlock() && line->EndBlock() && line->StartBlock()->Element() && line->EndBlock()->Element())
            links.append(qMakePair(line->StartBlock()->Element(), line->EndBlock()->Element()));
    return links;
}

TDiagramFacts TfmMain::DiagramFacts() const
{
    TDiagramFacts facts;
    facts.SelectedModules = int(atDesign->SelectedBlocks().size());
    // Selected lines count as a selection even with no block selected; HasContent is true with any
    // block or line.
    facts.AnythingSelected = facts.SelectedModules > 0 || !atDesign->SelectedLines().isEmpty();
    facts.HasContent = !atDesign->Blocks().isEmpty() || !atDesign->Lines().isEmpty();
    return facts;
}

void TfmMain::RefreshChainIcons(TElement *element)
{
    if (!element)
        return;
    QList<TElement *> chain;
    // Refreshes the icons of the whole chain the element belongs to, skipping members without a
    // block.
    element->CollectChain(chain, true);
    for (TElement *member : std::as_const(chain))
        if (member->Block())
            member->UpdateBlockIcon(nullptr, true);
}

// ---------------------------------------------------------------------------
// Adding a module

void TfmMain::StartBlockInsert(int tag)
{
    // A pending insert in the view is cancelled before a new one starts.
    if (m_pendingModuleClass)
        atDesign->CancelBlockInsert();
    // A tag without a module class leaves every button unchecked and starts no insert.
    m_pendingModuleClass = ModuleClassOfTag(tag);
    for (QAction *button : tbModules->actions())
        if (button->isCheckable())
            button->setChecked(m_pendingModuleClass && button->data().toInt() == tag);
    if (m_pendingModuleClass)
        atDesign->StartBlockInsert();
}

void TfmMain::InsertModeEnded()
{
    m_pendingModuleClass = nullptr;
    // The check on tbModules covers calls made before the tool bar exists.
    if (tbModules)
        for (QAction *button : tbModules->actions())
            button->setChecked(false);
}

void TfmMain::BlockInserted(const QPointF &topLeft)
{
    // While busy, without a pending class or without a shown month, the drop is ignored.
    if (Busy() || !m_pendingModuleClass || !m_shownMonth)
        return;
    const TElementClass *moduleClass = m_pendingModuleClass;
    // The pending class is cleared before creation, so one press of a button inserts one module.
    m_pendingModuleClass = nullptr;
    TElement *element = moduleClass->CreateElement(m_shownMonth, dmForce);
    element->SetModified();
    TDiagramBlock *block = atDesign->NewBlock();
    block->PlaceAt(topLeft);
    // -1 and -1 keep the dropped place, and the empty text shows as "-".
    SetupBlock(block, -1, -1, QString(), element);
    // The position is written at once, marking the new element modified with where it was dropped.
    WritePosition(element, block->pos(), false);
    SwitchEditActions(true);
    UpdateUIState();
}

// ---------------------------------------------------------------------------
// Linking

namespace {

// How a module is named in a message: its caption and its kind.
QString ModuleName(const TElement *element)
{
    const QString caption = TrimBlanks(element->CaptionText());
    const QString title = element->ModuleTitle();
    // Caption "Mill A" with title "Conversion 1" gives "Mill A" (Conversion 1); an empty caption,
    // or one equal to the title, gives just "Conversion 1".
    return caption.isEmpty() || caption == title ? QStringLiteral("\"%1\"").arg(title)
                                                 : QStringLiteral("\"%1\" (%2)").arg(caption, title);
}

// Why the model refuses the link from `upstream` to `downstream`.
QString LinkRefusalText(TElement *upstream, TElement *downstream)
{
    const auto name = [](const TElement *e) { return ModuleName(e); };
    // The model's LinkRefusal forms the reason and names each module through ModuleName.
    return QStringLiteral("Link refused: ") + upstream->LinkRefusal(downstream, name);
}

} // namespace

void TfmMain::ShowStatusMessage(const QString &text)
{
    statusBar()->showMessage(text);
}

void TfmMain::ShowLinkRefusal(TElement *upstream, TElement *downstream)
{
    // The text is kept so that ClearLinkRefusal clears the status bar only while it still shows
    // this text.
    m_linkRefusal = LinkRefusalText(upstream, downstream);
    statusBar()->showMessage(m_linkRefusal);
}

void TfmMain::ClearLinkRefusal()
{
    // A message shown since then is left alone.
    if (!m_linkRefusal.isEmpty() && statusBar()->currentMessage() == m_linkRefusal)
        statusBar()->clearMessage();
    m_linkRefusal.clear();
}

bool TfmMain::LinkQuestion(TDiagramBlock *start, TDiagramBlock *end)
{
    // While m_acceptLinks is false the answer is no, once.
    if (!m_acceptLinks) {
        m_acceptLinks = true; // a refusal holds for one question
        return false;
    }
    // Otherwise the answer is yes only if both blocks have elements and the model allows the link.
    return start->Element() && end->Element() && start->Element()->CanLinkTo(end->Element());
}

void TfmMain::LinkDrawn(TDiagramBlock *start, TDiagramBlock *end)
{
    if (Busy())
        return;
    TElement *upstream = start->Element();
    TElement *downstream = end->Element();
    // A link the model refuses leaves no line, and says why; the refusal is
    // the answer about that line, so the next line is asked about afresh.
    if (!end->HasEndPoint() || !LinkQuestion(start, end) || !upstream->LinkTo(downstream)) {
        // The refusal is shown only when both blocks have elements.
        if (upstream && downstream)
            ShowLinkRefusal(upstream, downstream);
        return;
    }
    m_acceptLinks = true;
    SetupLine(atDesign->NewLine(start, end));
    LinkMade(upstream, downstream);
}

void TfmMain::LinkMade(TElement *upstream, TElement *downstream)
{
    // The month that owns the downstream module takes its defaults anew once the link is made.
    if (TElement *month = downstream->Owner())
        month->ApplyDefaults(false);
    upstream->SetModified();
    downstream->SetModified();
    RefreshChainIcons(upstream);
    UpdateUIState();
}

void TfmMain::LinkTwoSelectedClick()
{
    const QList<TDiagramBlock *> blocks = atDesign->SelectedBlocks();
    // Acts only when exactly two blocks are selected and both have elements.
    if (blocks.size() != 2 || !blocks[0]->Element() || !blocks[1]->Element())
        return;
    TDiagramBlock *first = blocks[0];
    TDiagramBlock *second = blocks[1];
    // First to second is tried, then second to first, and the line is drawn in the direction that
    // succeeded.
    if (!first->Element()->LinkTo(second->Element())) {
        // Selected downstream first: the arrow still points downstream.
        if (!second->Element()->LinkTo(first->Element())) {
            ShowLinkRefusal(first->Element(), second->Element());
            return;
        }
        std::swap(first, second);
    }
    SetupLine(atDesign->NewLine(first, second));
    LinkMade(first->Element(), second->Element());
}

void TfmMain::LinkButtonClick()
{
    // With two modules selected the button links them through the action; otherwise it starts
    // drawing a link and gives the diagram focus.
    if (DiagramFacts().SelectedModules == 2) {
        if (acBlockEditLink2Blocks->isEnabled())
            acBlockEditLink2Blocks->trigger();
        return;
    }
    atDesign->StartLinkDraw();
    atDesign->setFocus();
}

// ---------------------------------------------------------------------------
// Moving, editing, deleting

void TfmMain::BlocksMoved(const QList<TDiagramBlock *> &blocks)
{
    // Moves made while busy are not written.
    if (Busy())
        return;
    for (TDiagramBlock *block : blocks)
        if (TElement *element = block->Element()) {
            // Each moved block's element takes the new position and is marked modified.
            WritePosition(element, block->pos(), false);
        }
    UpdateUIState();
}

void TfmMain::BlockEditClick()
{
    // Edit acts only on the design page, and only on the first selected block.
    if (pcMain->ActivePage() != tsDesign)
        return;
    const QList<TDiagramBlock *> blocks = atDesign->SelectedBlocks();
    if (blocks.isEmpty() || !blocks.first()->Element())
        return;
    // The QPointer turns null if the block is freed while the editor is open.
    const QPointer<TDiagramBlock> block = blocks.first();
    TElement *element = block->Element();
    if (!element->FindUpstream(ksFuelChains, true)) {
        Prompter().Message(TMsgKind::Warning, LinkFirstText, mbOK);
        return;
    }
    element->ShowEditor();
    UpdateUIState();
    // The editor may have taken the element away.
    if (!block || block->Element() != element)
        return;
    // The block's caption and its chain's icons are refreshed after editing.
    block->SetText(element->CaptionText());
    RefreshChainIcons(element);
}

void TfmMain::BlockDeleteClick()
{
    // Asks yes or no, and only when something is selected on the design page.
    if (pcMain->ActivePage() != tsDesign || !DiagramFacts().AnythingSelected)
        return;
    if (Prompter().Message(TMsgKind::Warning, DeleteQuestion, mbYes | mbNo) != mbYes)
        return;
    DeleteSelectedModules();
    UpdateUIState();
}

void TfmMain::DeleteSelectedModules()
{
    TBusyRestoring busy(*this);
    const QList<TDiagramBlock *> blocks = atDesign->SelectedBlocks();
    QList<TDiagramSideLine *> lines = atDesign->SelectedLines();
    // Lines at the selected blocks join the selected lines, each once, so no module goes while a
    // line still ends at it.
    for (const TDiagramBlock *block : blocks)
        for (TDiagramSideLine *line : atDesign->LinesAt(block))
            if (!lines.contains(line))
                lines << line;
    for (TDiagramSideLine *line : std::as_const(lines)) {
        TElement *upstream = line->StartBlock() ? line->StartBlock()->Element() : nullptr;
        TElement *downstream = line->EndBlock() ? line->EndBlock()->Element() : nullptr;
        // The model is unlinked only when both ends have elements; the line is removed either way.
        if (upstream && downstream) {
            upstream->UnlinkFrom(downstream);
            upstream->SetModified();
            downstream->SetModified();
        }
        atDesign->RemoveLine(line);
    }
    QList<TElement *> doomed;
    // Blocks with an element are queued for deletion; blocks without one are removed directly.
    for (TDiagramBlock *block : blocks) {
        if (block->Element())
            doomed << block->Element();
        else
            atDesign->RemoveBlock(block);
    }
    // Each block goes with its element.
    for (TElement *element : std::as_const(doomed))
        delete element;
    // After the deletion the remaining modules take the project's defaults again, and the project
    // is marked modified.
    ReapplyProjectDefaults();
    if (TElemProject *project = dmMarlo()->Project())
        project->SetModified();
    // What stayed may warn differently now that its links are gone.
    for (TDiagramBlock *block : atDesign->Blocks())
        if (TElement *element = block->Element())
            element->UpdateBlockIcon(nullptr, true);
}

// ---------------------------------------------------------------------------
// Keys, labels

bool TfmMain::DiagramKey(QKeyEvent *event)
{
    // A key runs its action only when that action is enabled, but it is consumed either way.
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
    // Any other key goes on to the view.
    default:
        return false;
    }
}

void TfmMain::ShowBlockInfo(TDiagramBlock *block)
{
    // The block is remembered so ShowMonthDiagram can refresh the labels for it; nullptr, or a
    // block without an element, clears both labels.
    m_infoBlock = block;
    TElement *element = block ? block->Element() : nullptr;
    laModuleInfo->setText(element ? QStringLiteral("Module: ") + element->HintHeader() : QString());
    laIntermediateResults->setText(element ? ResultsHeading + element->ResultsHint() : QString());
}
