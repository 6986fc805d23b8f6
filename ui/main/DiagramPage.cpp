/*
 * Builds the fuel-chain diagram page and turns what the user does in the diagram into model calls.
 * CreateControls lays out the module tool bar, the link and import panel, the TDiagramView and two
 * info labels, and wires the view's signals to the page's slots. ShowMonth fills the view with one
 * block per child of a month and one line per downstream link. Refresh runs on every change
 * notice: it compares the view with the month and either rebuilds it, keeping the selection, or
 * only updates captions, icons and labels. While the page rebuilds or deletes, it holds m_busy
 * through a TBusy::TRestoring guard, and the view's handlers return early while m_busy.IsSet().
 */
#include "DiagramPage.h"

#include "DiagramBlock.h"
#include "DiagramSideLine.h"
#include "DiagramView.h"
#include "Pictures.h"
#include "Prompter.h"
#include "uClassRegistry.h"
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
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// EditSelected shows this when the selected element has no fuel-chain module upstream.
const QString LinkFirstText =
    QStringLiteral("To edit this module, please link it first to a chain containing a fuel chain module!");
const QString DeleteQuestion = QStringLiteral("Do you really want to delete all the selected elements?");
const QString ResultsHeading = QStringLiteral("<b>Intermediate results:</b><br><br>");

// The module tool buttons by tag from 1: design hint (start-up puts the
// module titles in their place) and whether the button shows.
struct TModuleButton
{
    // Becomes the action's text, and so its tool tip until SetModuleToolHints sets the tool tip to
    // the module title.
    const char *hint;
    // A hidden button keeps its place, so the tags of the buttons after it do not shift.
    bool visible;
    // A separator after this button groups the buttons of one kind.
    bool separatorAfter;
};
// Row tag-1 must match ModuleTypeOfTag[tag-1] and icon tag-1 of ImgListModules_75. For example,
// tag 10 is "Conversion 2": hidden, class "Conversion2", icon 9.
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

// The module buttons' icons are this many pixels wide and high.
constexpr int ModuleButtonIconSize = 32;

// The module classes of the tool buttons, by tag from 1.
constexpr std::array<const char *, 15> ModuleTypeOfTag = {
    "FuelChain1",     "FuelChain2",      "CropProduction1",  "CropProduction2", "DryingStorage",
    "FeedstockTrans", "LiquidFuelTrans", "GaseousFuelTrans", "Conversion1",     "Conversion2",
    "Conversion3",    "ConversionETBE",  "BlendingDepot",    "FillingStation",  "Generic"};

// A block's caption: the element's, "-" when that is blank.
QString BlockText(const QString &caption)
{
    // A caption that is not blank comes back untrimmed, so " A " stays " A " while "  " becomes
    // "-". This is why Refresh compares a block's text against both forms.
    return TrimBlanks(caption).isEmpty() ? QStringLiteral("-") : caption;
}

int ZoomPercent(const QString &text)
{
    // "80%" gives 80. Text without digits gives 0, because toInt fails, and the zoom handler skips
    // any value of 0 or less.
    return QString(text).remove(u'%').toInt();
}

// Writing a position marks the element modified: a position is the user's.
void WritePosition(TElement *element, const QPointF &topLeft, bool onlyWhenDiffering)
{
    // Rounds to the nearest integer, halves away from zero: 12.5 gives 13 and -0.5 gives -1.
    const int x = int(std::lround(topLeft.x()));
    const int y = int(std::lround(topLeft.y()));
    // Clear passes true, so a block put back where it was leaves the element unmodified.
    // BlocksMoved and BlockInserted pass false and always write.
    if (onlyWhenDiffering && element->XPosProp()->AsInteger() == x && element->YPosProp()->AsInteger() == y)
        return;
    element->XPosProp()->SetAsInteger(x);
    element->YPosProp()->SetAsInteger(y);
    element->SetModified();
}

} // namespace

const TElementClass *ModuleClassOfTag(int tag)
{
    // Only tags 1 to 15 index the table: 0 or 16 give nullptr before the registry is asked.
    if (tag < 1 || tag > int(ModuleTypeOfTag.size()))
        return nullptr;
    return TClassRegistry::Global().ElementClassByTag(QLatin1String(ModuleTypeOfTag[std::size_t(tag - 1)]));
}

// ---------------------------------------------------------------------------
// The shown month's watch

TDiagramPage::TShownMonthWatch::~TShownMonthWatch()
{
    // Detaches only while the month's block slot still holds this watch, so a month that was given
    // another block is left alone.
    if (m_page.m_shownMonth && m_page.m_shownMonth->Block() == this)
        m_page.m_shownMonth->DetachBlock();
}

void TDiagramPage::TShownMonthWatch::ElementDestroyed(TElement *element)
{
    // Any element whose block slot holds the watch reports here; only the shown month is acted on.
    if (element != m_page.m_shownMonth)
        return;
    // The month's modules went before it, each taking its block along.
    m_page.m_shownMonth = nullptr;
    // RemoveAll rather than Clear: Clear would write positions into elements and detach their
    // blocks, and here the month itself is being freed.
    m_page.atDesign->RemoveAll();
}

// ---------------------------------------------------------------------------
// Creation

TDiagramPage::TDiagramPage(TSimpleSheet *sheet, TBusy &busy, QStatusBar *statusBar, QAction *importFromModel,
                           QAction *importFromCSV)
    : QObject(sheet), m_sheet(sheet), m_busy(busy), m_statusBar(statusBar)
{
    // The controls must exist before the change listener starts, because Refresh works on atDesign
    // and the labels.
    CreateControls(importFromModel, importFromCSV);
    // Any change may move a block's caption, warning or figures.
    m_following = TChangeNotice::Listen([this](TChanges) { Refresh(); });
}

// Destroying m_shownMonthWatch takes it out of the shown month's block slot, so the month no
// longer refers to the page.
TDiagramPage::~TDiagramPage() = default;

void TDiagramPage::CreateControls(QAction *importFromModel, QAction *importFromCSV)
{
    // From top to bottom: module tool bar, tool panel, diagram (the only one with stretch 1) and
    // the info labels.
    auto *layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    CreateModuleToolBar();
    layout->addWidget(tbModules);

    // The small panel above the diagram.
    auto *panel = new QFrame(m_sheet);
    m_toolPanel = panel;
    panel->setObjectName(QStringLiteral("paDiagramTools"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(2);
    // Each button this helper makes is added to the panel in the order of the calls.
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
    // With a default action, the button takes the action's icon, text and enabled state and
    // triggers the action.
    button("tbImportFromModel")->setDefaultAction(importFromModel);
    button("tbImportFromCSV")->setDefaultAction(importFromCSV);
    panelLayout->addStretch(1);
    layout->addWidget(panel);

    atDesign = new TDiagramView(m_sheet);
    atDesign->setObjectName(QStringLiteral("atDesign"));
    layout->addWidget(atDesign, 1);

    // The block under the mouse.
    auto *info = new QWidget(m_sheet);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(4, 2, 4, 2);
    // Each label is at least six lines high. The Ignored horizontal policy lets long rich text
    // wrap instead of widening the window, and stretch 1 makes the two labels share the width
    // equally.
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

    // The view stops inserting, and the page unchecks the module buttons and drops the pending
    // class.
    connect(cancelInsert, &QToolButton::clicked, this, [this] {
        atDesign->CancelBlockInsert();
        InsertModeEnded();
    });
    // With exactly two modules selected, the page asks whoever listens to LinkRequested to link
    // them; otherwise the next line drawn is a link.
    connect(link, &QToolButton::clicked, this, [this] {
        if (Facts().SelectedModules == 2) {
            Q_EMIT LinkRequested();
            return;
        }
        StartLinkDraw();
    });
    connect(atDesign, &TDiagramView::BlockInsertRequested, this, &TDiagramPage::BlockInserted);
    connect(atDesign, &TDiagramView::InsertModeEnded, this, &TDiagramPage::InsertModeEnded);
    connect(atDesign, &TDiagramView::LinkDrawn, this, &TDiagramPage::LinkDrawn);
    connect(atDesign, &TDiagramView::BlocksMoved, this, &TDiagramPage::BlocksMoved);
    // A double-click on an unselected block makes it the only selection. A block already in a
    // multi-selection keeps that selection.
    connect(atDesign, &TDiagramView::BlockDoubleClicked, this, [this](TDiagramBlock *block) {
        if (!block->isSelected()) {
            atDesign->ClearSelection();
            block->setSelected(true);
        }
        Q_EMIT EditRequested();
    });
    connect(atDesign, &TDiagramView::BlockEntered, this, &TDiagramPage::ShowBlockInfo);
    connect(atDesign, &TDiagramView::BlockLeft, this, [this] { ShowBlockInfo(nullptr); });
    connect(atDesign, &TDiagramView::FocusEntered, this, &TDiagramPage::Entered);
    // Selection changes made by the page's own rebuilds happen while m_busy is set and do not emit
    // Changed.
    connect(atDesign, &TDiagramView::SelectionChanged, this, [this] {
        if (!m_busy.IsSet())
            Q_EMIT Changed();
    });
}

void TDiagramPage::SetContextMenu(QMenu *menu)
{
    atDesign->SetContextMenu(menu);
}

void TDiagramPage::SetKeyHook(std::function<bool(QKeyEvent *)> hook)
{
    atDesign->KeyHook = std::move(hook);
}

void TDiagramPage::CreateModuleToolBar()
{
    tbModules = new QToolBar(m_sheet);
    tbModules->setObjectName(QStringLiteral("tbModules"));
    tbModules->setIconSize(QSize(ModuleButtonIconSize, ModuleButtonIconSize));
    // Sits under tbModules, so the group is freed with the tool bar.
    auto *group = new QActionGroup(tbModules);
    // ExclusiveOptional allows at most one checked module button, and clicking the checked one
    // unchecks it.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int tag = 1; tag <= int(ModuleButtons.size()); ++tag) {
        const TModuleButton &row = ModuleButtons[std::size_t(tag - 1)];
        // The icon index is tag-1, matching the row of ModuleButtons.
        QAction *action = tbModules->addAction(ImgListModules_75().Icon(tag - 1), QLatin1String(row.hint));
        action->setObjectName(QStringLiteral("tbModule%1").arg(tag));
        // The tag in the data is read back by StartBlockInsert's check loop and by
        // SetModuleToolHints.
        action->setData(tag);
        action->setCheckable(true);
        action->setVisible(row.visible);
        group->addAction(action);
        // The tag is captured by value, so each action starts an insert of its own module class.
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
    // Steps to the next zoom and wraps around: with five entries, index 3 goes to 4, then to 0.
    connect(zoom, &QAction::triggered, this, [this] {
        if (cbZoom->count() > 0)
            cbZoom->setCurrentIndex((cbZoom->currentIndex() + 1) % cbZoom->count());
    });
    // Text that gives no positive percent leaves the zoom as it was.
    connect(cbZoom, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (ZoomPercent(text) > 0)
            atDesign->SetZoom(ZoomPercent(text));
    });
}

// ---------------------------------------------------------------------------
// Rebuild

bool TDiagramPage::IsShown() const
{
    // The page counts as shown only while its sheet is the active page of its page control.
    return m_sheet->PageControl()->ActivePage() == m_sheet;
}

TElemMonth *TDiagramPage::MonthOnScreen() const
{
    // Imports fill a month only while the user can see it.
    return IsShown() ? m_shownMonth : nullptr;
}

void TDiagramPage::ShowMonth(TElemMonth *month)
{
    // Coming to the page drops the old labels and lets the next drawn link be asked about afresh.
    if (!IsShown()) {
        m_sheet->PageControl()->SetActivePage(m_sheet);
        ShowBlockInfo(nullptr);
        m_acceptLinks = true;
    }
    // The same month is not rebuilt; only the labels of the block under the mouse are redone.
    if (month && month == m_shownMonth) {
        // Whatever changed, the labels tell the module as it now is.
        ShowBlockInfo(m_infoBlock);
        return;
    }
    if (!month)
        return;
    // Holds m_busy while blocks and lines are made, so the view's signals meanwhile do not reach
    // the model.
    TBusy::TRestoring busy(m_busy);
    ForgetShownMonth();
    m_shownMonth = month;
    // Puts the watch in the month's block slot, so ElementDestroyed hears when the month is freed.
    month->UpdateBlockIcon(&m_shownMonthWatch, false);
    // All blocks come first, so that each line below finds both of its end blocks.
    for (int i = 0; i < month->ChildCount(); ++i)
        AddBlockForElement(month->ChildElement(i));
    // AddLineBetween gives nullptr for a link with an end that has no block here, so such links
    // draw nothing.
    for (int i = 0; i < month->ChildCount(); ++i) {
        TElement *child = month->ChildElement(i);
        for (TElement *down : child->Downstream())
            AddLineBetween(child, down);
    }
    // Sizes the scene to the blocks just placed.
    atDesign->FitSceneRect();
}

// Checks the counts, then that each child's block is in the view, then that the lines are exactly
// the links between shown blocks. For example, three children with three blocks, one of them
// belonging to another element, gives false.
bool TDiagramPage::ShowsMonthAsItIs() const
{
    const QList<TDiagramBlock *> blocks = atDesign->Blocks();
    if (blocks.size() != m_shownMonth->ChildCount())
        return false;
    const QSet<const TDiagramBlock *> shown(blocks.cbegin(), blocks.cend());
    QSet<QPair<const TElement *, const TElement *>> links;
    for (int i = 0; i < m_shownMonth->ChildCount(); ++i) {
        const TElement *child = m_shownMonth->ChildElement(i);
        // A child whose block slot holds something other than a shown diagram block means the view
        // is out of date.
        if (!shown.contains(dynamic_cast<const TDiagramBlock *>(child->Block())))
            return false;
        for (const TElement *down : child->Downstream())
            if (shown.contains(dynamic_cast<const TDiagramBlock *>(down->Block())))
                links.insert({child, down});
    }
    const QList<TDiagramSideLine *> lines = atDesign->Lines();
    // The links form a set, so a pair listed twice counts once. Equal sizes plus membership of
    // each line then mean the same pairs.
    if (lines.size() != links.size())
        return false;
    for (const TDiagramSideLine *line : lines) {
        const TElement *from = line->StartBlock() ? line->StartBlock()->Element() : nullptr;
        const TElement *to = line->EndBlock() ? line->EndBlock()->Element() : nullptr;
        // A line with a missing end block gives a pair containing nullptr, which is never a link,
        // so the view is rebuilt.
        if (!links.contains(qMakePair(from, to)))
            return false;
    }
    return true;
}

void TDiagramPage::Refresh()
{
    // Nothing is shown, so there is nothing to follow.
    if (!m_shownMonth)
        return;
    if (!ShowsMonthAsItIs()) {
        // Kept here because ForgetShownMonth sets m_shownMonth to nullptr.
        TElemMonth *month = m_shownMonth;
        TBusy::TRestoring busy(m_busy);
        // Read before Clear removes the blocks that carry the selection.
        const QList<TElement *> selected = SelectedModules();
        // Forgetting first stops ShowMonth from taking its same-month early return, so the diagram
        // is really rebuilt.
        ForgetShownMonth();
        ShowMonth(month);
        for (TElement *element : selected)
            SelectBlockOfElement(element);
        // Lines touching a reselected block are selected again, as in SelectModules.
        SelectLinesOfSelectedBlocks();
        return;
    }
    for (TDiagramBlock *block : atDesign->Blocks())
        if (TElement *element = block->Element()) {
            // A caption changed since the block was drawn shows as it now is.
            const QString caption = element->CaptionText();
            // The text is left alone while it equals either form of the caption. A blank caption
            // shown as "-" stays; a caption changed from "A" to "B" makes the block show "B".
            if (block->Text() != BlockText(caption) && block->Text() != caption)
                block->SetText(caption);
            element->UpdateBlockIcon(nullptr, true);
        }
    // m_infoBlock is a QPointer, so a block that is gone gives nullptr and the labels empty.
    ShowBlockInfo(m_infoBlock);
}

void TDiagramPage::Clear()
{
    // Holds m_busy while blocks go, so the view's signals are ignored.
    TBusy::TRestoring busy(m_busy);
    const QList<TDiagramBlock *> blocks = atDesign->Blocks();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        TElement *element = (*it)->Element();
        if (!element)
            continue;
        // Only a move of the user writes: viewing a month changes nothing.
        if ((*it)->UserMoved())
            WritePosition(element, (*it)->pos(), true);
        // Detaches only when the element still points at this block, so a block the element has
        // already replaced is not unhooked from it.
        if (element->Block() == *it)
            element->DetachBlock();
    }
    // The blocks go only after the elements have let go of them, so no element is left pointing at
    // a removed block.
    atDesign->RemoveAll();
    ShowBlockInfo(nullptr);
}

void TDiagramPage::ForgetShownMonth()
{
    Clear();
    // The watch leaves the slot only if it is still there; any other block the month holds stays.
    if (m_shownMonth && m_shownMonth->Block() == &m_shownMonthWatch)
        m_shownMonth->DetachBlock();
    m_shownMonth = nullptr;
}

void TDiagramPage::ResetState()
{
    // The view is told to cancel only when an insert is pending; InsertModeEnded then unchecks the
    // buttons either way.
    if (m_pendingModuleClass)
        atDesign->CancelBlockInsert();
    InsertModeEnded();
    ForgetShownMonth();
}

TDiagramBlock *TDiagramPage::AddBlockForElement(TElement *element)
{
    if (!element)
        return nullptr;
    // Each block first takes a free spot. SetupBlock then moves it to each stored coordinate that
    // is not -1: XPos -1 and YPos 40 keep the free x and use y 40.
    const QPointF free = atDesign->FreePosition();
    TDiagramBlock *block = atDesign->NewBlock();
    block->PlaceAt(free);
    SetupBlock(block, element->YPosProp()->AsInteger(), element->XPosProp()->AsInteger(), element->CaptionText(),
               element);
    return block;
}

TDiagramSideLine *TDiagramPage::AddLineBetween(TElement *upstream, TElement *downstream)
{
    // Only links the model already has get a line.
    if (!upstream || !downstream || !upstream->Downstream().contains(downstream))
        return nullptr;
    auto blockOf = [this](TElement *element) -> TDiagramBlock * {
        auto *block = dynamic_cast<TDiagramBlock *>(element->Block());
        // A block belonging to another view, or already removed from this one, counts as none.
        return block && atDesign->Blocks().contains(block) ? block : nullptr;
    };
    TDiagramBlock *start = blockOf(upstream);
    TDiagramBlock *end = blockOf(downstream);
    if (!start || !end)
        return nullptr;
    TDiagramSideLine *line = atDesign->NewLine(start, end);
    line->Follow();
    return line;
}

// -1 as a coordinate keeps the block's current one.
void TDiagramPage::SetupBlock(TDiagramBlock *block, int top, int left, const QString &text, TElement *element)
{
    QPointF at = block->pos();
    if (left != -1)
        at.setX(left);
    if (top != -1)
        at.setY(top);
    block->PlaceAt(at);
    block->SetText(BlockText(text));
    block->SetElement(element);
}

// ---------------------------------------------------------------------------
// Selection

void TDiagramPage::SelectModules(const QList<TElement *> &select)
{
    // Holds m_busy so that selecting many blocks does not emit Changed for each one.
    TBusy::TRestoring busy(m_busy);
    atDesign->ClearSelection();
    for (TElement *element : select)
        SelectBlockOfElement(element);
    SelectLinesOfSelectedBlocks();
    // Only the first element's block is scrolled into view.
    if (!select.isEmpty())
        ScrollBlockIntoView(select.first());
}

TDiagramBlock *TDiagramPage::SelectBlockOfElement(TElement *element)
{
    // Elements with no block, or whose block is not in this view, select nothing and give nullptr.
    auto *block = element ? dynamic_cast<TDiagramBlock *>(element->Block()) : nullptr;
    if (!block || !atDesign->Blocks().contains(block))
        return nullptr;
    block->setSelected(true);
    return block;
}

void TDiagramPage::SelectLinesOfSelectedBlocks()
{
    // A line is selected when either of its ends is selected, so lines leaving the selection are
    // selected too.
    for (TDiagramSideLine *line : atDesign->Lines())
        if ((line->StartBlock() && line->StartBlock()->isSelected()) ||
            (line->EndBlock() && line->EndBlock()->isSelected()))
            line->setSelected(true);
}

void TDiagramPage::ClearSelection()
{
    atDesign->ClearSelection();
}

void TDiagramPage::SelectAll()
{
    // Nothing is selected while another page shows.
    if (IsShown())
        atDesign->SelectAll();
}

void TDiagramPage::ScrollBlockIntoView(TElement *element)
{
    auto *block = element ? dynamic_cast<TDiagramBlock *>(element->Block()) : nullptr;
    if (block && atDesign->Blocks().contains(block))
        atDesign->ensureVisible(block);
}

QList<TElement *> TDiagramPage::SelectedModules() const
{
    QList<TElement *> modules;
    for (const TDiagramBlock *block : atDesign->SelectedBlocks())
        if (block->Element())
            modules << block->Element();
    return modules;
}

QList<QPair<TElement *, TElement *>> TDiagramPage::SelectedLinks() const
{
    QList<QPair<TElement *, TElement *>> links;
    // Lines missing an end block or an element are left out.
    for (const TDiagramSideLine *line : atDesign->SelectedLines())
        if (line->StartBlock() && line->EndBlock() && line->StartBlock()->Element() && line->EndBlock()->Element())
            links.append(qMakePair(line->StartBlock()->Element(), line->EndBlock()->Element()));
    return links;
}

void TDiagramPage::UnselectLinksLeaving(const QList<TElement *> &modules)
{
    // With modules {A, B}, a selected line A to B stays selected, while A to C and lines without
    // elements at both ends are unselected.
    for (TDiagramSideLine *line : atDesign->SelectedLines()) {
        TElement *from = line->StartBlock() ? line->StartBlock()->Element() : nullptr;
        TElement *to = line->EndBlock() ? line->EndBlock()->Element() : nullptr;
        if (!from || !to || !modules.contains(from) || !modules.contains(to))
            line->setSelected(false);
    }
}

TDiagramFacts TDiagramPage::Facts() const
{
    TDiagramFacts facts;
    // Counts every selected block, including blocks without an element.
    facts.SelectedModules = int(atDesign->SelectedBlocks().size());
    facts.AnythingSelected = facts.SelectedModules > 0 || !atDesign->SelectedLines().isEmpty();
    // HasContent is true when the view holds anything, even a selected nothing.
    facts.HasContent = !atDesign->Blocks().isEmpty() || !atDesign->Lines().isEmpty();
    return facts;
}

// ---------------------------------------------------------------------------
// Adding a module

void TDiagramPage::StartBlockInsert(int tag)
{
    // Switching module type cancels the insert already under way before starting the new one.
    if (m_pendingModuleClass)
        atDesign->CancelBlockInsert();
    // An unknown tag gives nullptr: every button ends unchecked and no insert starts.
    m_pendingModuleClass = ModuleClassOfTag(tag);
    for (QAction *button : tbModules->actions())
        if (button->isCheckable())
            button->setChecked(m_pendingModuleClass && button->data().toInt() == tag);
    if (m_pendingModuleClass)
        atDesign->StartBlockInsert();
}

void TDiagramPage::InsertModeEnded()
{
    m_pendingModuleClass = nullptr;
    // Unchecks every action of the tool bar, the zoom one included.
    if (tbModules)
        for (QAction *button : tbModules->actions())
            button->setChecked(false);
}

void TDiagramPage::BlockInserted(const QPointF &topLeft)
{
    // Ignored during the page's own rebuilds, without a pending class or with no month to add to.
    if (m_busy.IsSet() || !m_pendingModuleClass || !m_shownMonth)
        return;
    const TElementClass *moduleClass = m_pendingModuleClass;
    // Cleared before the element is made, so one click adds exactly one module.
    m_pendingModuleClass = nullptr;
    TElement *element = moduleClass->CreateElement(m_shownMonth, dmForce);
    element->SetModified();
    TDiagramBlock *block = atDesign->NewBlock();
    block->PlaceAt(topLeft);
    // -1 for both coordinates keeps topLeft; the empty text shows "-" until Refresh sets the
    // caption.
    SetupBlock(block, -1, -1, QString(), element);
    // Written even if equal (false), since the new module has no position of its own yet.
    WritePosition(element, block->pos(), false);
    Q_EMIT Entered();
    Q_EMIT Changed();
}

// ---------------------------------------------------------------------------
// Linking

namespace {

// How a module is named in a message: its caption and its kind.
QString ModuleName(const TElement *element)
{
    // Caption "Mill" with title "T" gives "Mill" (T) in quotes; a blank caption, or one equal to
    // the title, gives just the title in quotes.
    const QString caption = TrimBlanks(element->CaptionText());
    const QString title = element->ModuleTitle();
    return caption.isEmpty() || caption == title ? QStringLiteral("\"%1\"").arg(title)
                                                 : QStringLiteral("\"%1\" (%2)").arg(caption, title);
}

// Why the model refuses the link from `upstream` to `downstream`.
QString LinkRefusalText(TElement *upstream, TElement *downstream)
{
    const auto name = [](const TElement *e) { return ModuleName(e); };
    // The model writes the reason and names the modules through this callback.
    return QStringLiteral("Link refused: ") + upstream->LinkRefusal(downstream, name);
}

} // namespace

void TDiagramPage::ShowLinkRefusal(TElement *upstream, TElement *downstream)
{
    // Remembered so that ClearLinkRefusal removes only this message, not a later one.
    m_linkRefusal = LinkRefusalText(upstream, downstream);
    m_statusBar->showMessage(m_linkRefusal);
}

void TDiagramPage::ClearLinkRefusal()
{
    // A status message that has since replaced the refusal is left showing.
    if (!m_linkRefusal.isEmpty() && m_statusBar->currentMessage() == m_linkRefusal)
        m_statusBar->clearMessage();
    m_linkRefusal.clear();
}

bool TDiagramPage::LinkQuestion(TDiagramBlock *start, TDiagramBlock *end)
{
    if (!m_acceptLinks) {
        m_acceptLinks = true; // a refusal holds for one question
        return false;
    }
    // Ends without elements are never linked.
    return start->Element() && end->Element() && start->Element()->CanLinkTo(end->Element());
}

void TDiagramPage::LinkDrawn(TDiagramBlock *start, TDiagramBlock *end)
{
    // Ignores lines that arrive while the page is rebuilding.
    if (m_busy.IsSet())
        return;
    TElement *upstream = start->Element();
    TElement *downstream = end->Element();
    // A link the model refuses leaves no line, and says why; the refusal is
    // the answer about that line, so the next line is asked about afresh.
    if (!end->HasEndPoint() || !LinkQuestion(start, end) || !upstream->LinkTo(downstream)) {
        // Lines with an end that carries no element are dropped without a message.
        if (upstream && downstream)
            ShowLinkRefusal(upstream, downstream);
        return;
    }
    // A link made resets the one-shot refusal as well.
    m_acceptLinks = true;
    atDesign->NewLine(start, end)->Follow();
    LinkMade(upstream, downstream);
}

void TDiagramPage::LinkMade(TElement *upstream, TElement *downstream)
{
    // The month holding the downstream module applies its defaults again after the link.
    if (TElement *month = downstream->Owner())
        month->ApplyDefaults(false);
    upstream->SetModified();
    downstream->SetModified();
    Q_EMIT Changed();
}

void TDiagramPage::LinkTwoSelected()
{
    const QList<TDiagramBlock *> blocks = atDesign->SelectedBlocks();
    if (blocks.size() != 2 || !blocks[0]->Element() || !blocks[1]->Element())
        return;
    TDiagramBlock *first = blocks[0];
    TDiagramBlock *second = blocks[1];
    // First tries first to second. If the model refuses and accepts second to first, the swap
    // makes the line start at the upstream block. With both refused, the refusal names first to
    // second.
    if (!first->Element()->LinkTo(second->Element())) {
        // Selected downstream first: the arrow still points downstream.
        if (!second->Element()->LinkTo(first->Element())) {
            ShowLinkRefusal(first->Element(), second->Element());
            return;
        }
        std::swap(first, second);
    }
    atDesign->NewLine(first, second)->Follow();
    LinkMade(first->Element(), second->Element());
}

void TDiagramPage::StartLinkDraw()
{
    // Focus goes to the view so that its keys reach the drawing.
    atDesign->StartLinkDraw();
    atDesign->setFocus();
}

// ---------------------------------------------------------------------------
// Moving, editing, deleting

void TDiagramPage::BlocksMoved(const QList<TDiagramBlock *> &blocks)
{
    // A move during the page's own rebuild writes nothing.
    if (m_busy.IsSet())
        return;
    for (TDiagramBlock *block : blocks)
        if (TElement *element = block->Element())
            WritePosition(element, block->pos(), false);
    Q_EMIT Changed();
}

void TDiagramPage::EditSelected()
{
    if (!IsShown())
        return;
    const QList<TDiagramBlock *> blocks = atDesign->SelectedBlocks();
    if (blocks.isEmpty() || !blocks.first()->Element())
        return;
    // A QPointer, because the editor may free the block with its element; the pointer then becomes
    // null.
    const QPointer<TDiagramBlock> block = blocks.first();
    TElement *element = block->Element();
    // Only modules that have a fuel-chain module upstream can be edited.
    if (!element->FindUpstream(ksFuelChains, true)) {
        Prompter().Message(TMsgKind::Warning, LinkFirstText, mbOK);
        return;
    }
    element->ShowEditor();
    Q_EMIT Changed();
    // The editor may have taken the element away.
    if (!block || block->Element() != element)
        return;
    Refresh();
}

void TDiagramPage::DeleteSelected()
{
    // Nothing is asked when nothing is selected or the page is hidden.
    if (!IsShown() || !Facts().AnythingSelected)
        return;
    if (Prompter().Message(TMsgKind::Warning, DeleteQuestion, mbYes | mbNo) != mbYes)
        return;
    DeleteSelectedModules();
    Q_EMIT Changed();
}

void TDiagramPage::DeleteSelectedModules()
{
    // Holds m_busy so the view's signals during removal do not reach the model.
    TBusy::TRestoring busy(m_busy);
    const QList<TDiagramBlock *> blocks = atDesign->SelectedBlocks();
    QList<TDiagramSideLine *> lines = atDesign->SelectedLines();
    // Lines at the selected blocks are added to the selected lines, each once.
    for (const TDiagramBlock *block : blocks)
        for (TDiagramSideLine *line : atDesign->LinesAt(block))
            if (!lines.contains(line))
                lines << line;
    // Lines go first, while both end blocks still exist and their elements can be read for
    // unlinking.
    for (TDiagramSideLine *line : std::as_const(lines)) {
        TElement *upstream = line->StartBlock() ? line->StartBlock()->Element() : nullptr;
        TElement *downstream = line->EndBlock() ? line->EndBlock()->Element() : nullptr;
        if (upstream && downstream) {
            upstream->UnlinkFrom(downstream);
            upstream->SetModified();
            downstream->SetModified();
        }
        atDesign->RemoveLine(line);
    }
    QList<TElement *> doomed;
    // A block without an element is removed here; the others leave with their element.
    for (TDiagramBlock *block : blocks) {
        if (block->Element())
            doomed << block->Element();
        else
            atDesign->RemoveBlock(block);
    }
    // Each block goes with its element.
    for (TElement *element : std::as_const(doomed))
        delete element;
    // After deletion the whole project applies its defaults again and is marked modified.
    if (TElemProject *project = dmMarlo()->Project()) {
        project->ApplyDefaults(false);
        project->SetModified();
    }
}

// ---------------------------------------------------------------------------
// The tool bar, the labels

void TDiagramPage::ShowBlockInfo(TDiagramBlock *block)
{
    // Remembered so that Refresh and ShowMonth can redo the labels for the same block.
    m_infoBlock = block;
    TElement *element = block ? block->Element() : nullptr;
    laModuleInfo->setText(element ? QStringLiteral("Module: ") + element->HintHeader() : QString());
    laIntermediateResults->setText(element ? ResultsHeading + element->ResultsHint() : QString());
}

void TDiagramPage::FillZoomSelector()
{
    // Clearing and refilling selects "25%" first; setCurrentIndex(3) then leaves the zoom at 80%.
    cbZoom->clear();
    cbZoom->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("80%"),
                      QStringLiteral("100%")});
    cbZoom->setCurrentIndex(3);
}

void TDiagramPage::SetModuleToolHints()
{
    for (QAction *button : tbModules->actions()) {
        // Actions without an int tag, such as the zoom action, give 0 and are skipped.
        const TElementClass *moduleClass = ModuleClassOfTag(button->data().toInt());
        if (!moduleClass)
            continue;
        // A module with no owner is made only to read its title, and the unique_ptr frees it at
        // once.
        const std::unique_ptr<TElement> module(moduleClass->CreateElement(nullptr, dmNone));
        button->setToolTip(module->ModuleTitle());
    }
}
