/*
 * Implements the diagram control. It creates and removes blocks and lines on its own scene, naming
 * each from one running counter, and keeps the selection in the order the user picked it. It
 * switches between select, insert and link-draw modes and turns mouse, key and wheel input into
 * signals for its owner. A left press either asks for an insert, starts a temporary line that
 * follows the mouse until release, or goes to the scene's own handling; in that last case the
 * selected blocks' positions are recorded so the release can report which of them moved. A timer
 * scrolls the view while a button is held near an edge.
 */
#include "DiagramView.h"

#include "DiagramBlock.h"
#include "DiagramSideLine.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// In view pixels, whatever the zoom.
constexpr int LinkPointReach = 7;
// Within 20 view pixels of an edge, the view scrolls 15 pixels every 40 ms while a button is held.
constexpr int AutoScrollMargin = 20;
constexpr int AutoScrollStep = 15;
constexpr int AutoScrollInterval = 40; // ms
// Pixels a wheel line scrolls while the scroll bar names no step.
constexpr int WheelLine = 20;
// Room right of and below the blocks, for moving them further.
constexpr qreal SceneMargin = 150;
const QColor GridDotColour(160, 160, 160);

// Keeps the list order and matches on type(), which is UserType + 1 for blocks and UserType + 2
// for lines.
template <class T>
QList<T *> OfType(const QList<QGraphicsItem *> &items)
{
    QList<T *> found;
    for (QGraphicsItem *item : items)
        if (item->type() == T::Type)
            found << static_cast<T *>(item);
    return found;
}

QString ItemName(QChar letter, quint32 number)
{
    // The number is written as 8 zero-padded upper-case hex digits: 'M' and 26 give "M0000001A".
    return letter + QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TDiagramView::TDiagramView(QWidget *parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_scrollTimer(new QTimer(this))
{
    setScene(m_scene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setDragMode(RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(NoAnchor);
    setResizeAnchor(NoAnchor);
    setFocusPolicy(Qt::StrongFocus);
    // With mouse tracking, moves without a button still reach mouseMoveEvent, which sets the hover
    // cursor.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TDiagramView::SceneSelectionChanged);
    m_scrollTimer->setInterval(AutoScrollInterval);
    connect(m_scrollTimer, &QTimer::timeout, this, &TDiagramView::AutoScroll);
    FitSceneRect();
}

TDiagramView::~TDiagramView()
{
    // The items go with the scene; nothing may call back into this view then.
    m_scene->disconnect(this);
    for (TDiagramBlock *block : std::as_const(m_blocks))
        block->disconnect(this);
    m_blocks.clear();
    m_lines.clear();
    m_selectionOrder.clear();
    m_drawing = nullptr;
    // The scene owns its items, the temporary line included, so deleting it deletes every block
    // and line while this view is still whole.
    delete m_scene;
}

// ---------------------------------------------------------------------------
// Contents

TDiagramBlock *TDiagramView::NewBlock()
{
    // Blocks and lines share one counter, so a block M00000003 followed by a line gives L00000004.
    auto *block = new TDiagramBlock(ItemName(u'M', m_nextNumber++));
    m_scene->addItem(block);
    m_blocks << block;
    // Entered and Left are passed on as the view's own signals; Moved keeps the lines attached,
    // and Dropped removes the block.
    connect(block, &TDiagramBlock::Entered, this, &TDiagramView::BlockEntered);
    connect(block, &TDiagramBlock::Left, this, &TDiagramView::BlockLeft);
    connect(block, &TDiagramBlock::Moved, this, &TDiagramView::BlockMoved);
    connect(block, &TDiagramBlock::Dropped, this, &TDiagramView::BlockDropped);
    return block;
}

TDiagramSideLine *TDiagramView::NewLine(TDiagramBlock *start, TDiagramBlock *end)
{
    auto *line = new TDiagramSideLine(start, end, ItemName(u'L', m_nextNumber++));
    m_scene->addItem(line);
    m_lines << line;
    return line;
}

void TDiagramView::RemoveLine(TDiagramSideLine *line)
{
    // m_quiet stops a selection change caused by this removal from being reported. The line leaves
    // both lists before it is deleted, so neither list keeps a dangling pointer.
    ++m_quiet;
    m_lines.removeAll(line);
    m_selectionOrder.removeAll(line);
    m_scene->removeItem(line);
    delete line;
    --m_quiet;
}

void TDiagramView::RemoveBlock(TDiagramBlock *block)
{
    // The lines go first, so no line is left pointing at the deleted block.
    for (TDiagramSideLine *line : LinesAt(block))
        RemoveLine(line);
    ++m_quiet;
    m_blocks.removeAll(block);
    m_selectionOrder.removeAll(block);
    // After the disconnect, nothing the block emits while being deleted reaches BlockMoved or
    // BlockDropped.
    block->disconnect(this);
    m_scene->removeItem(block);
    delete block;
    --m_quiet;
}

void TDiagramView::RemoveAll()
{
    // The temporary line is in neither list, so it is removed on its own.
    if (m_drawing) {
        m_scene->removeItem(m_drawing);
        delete m_drawing;
        m_drawing = nullptr;
    }
    while (!m_lines.isEmpty())
        RemoveLine(m_lines.last());
    while (!m_blocks.isEmpty())
        RemoveBlock(m_blocks.last());
    // The recorded positions belong to blocks that are gone now.
    m_recorded.clear();
}

QList<TDiagramSideLine *> TDiagramView::LinesAt(const TDiagramBlock *block) const
{
    QList<TDiagramSideLine *> at;
    for (TDiagramSideLine *line : m_lines)
        if (line->StartBlock() == block || line->EndBlock() == block)
            at << line;
    return at;
}

QPointF TDiagramView::FreePosition() const
{
    qreal bottom = -1;
    for (const TDiagramBlock *block : m_blocks)
        bottom = std::max(bottom, block->pos().y() + TDiagramBlock::Size);
    // With no blocks, y is 15. With the lowest block at y 30, bottom is 105 and y is 120. Half a
    // step is added before SnapToGrid.
    const qreal y = bottom < 0 ? kDiagramGridStep : bottom + kDiagramGridStep;
    return SnapToGrid(QPointF(kDiagramGridStep, y + kDiagramGridStep / 2.0));
}

void TDiagramView::BlockMoved(TDiagramBlock *block)
{
    for (TDiagramSideLine *line : m_lines)
        if (line->StartBlock() == block || line->EndBlock() == block)
            line->Follow();
}

void TDiagramView::BlockDropped(TDiagramBlock *block)
{
    RemoveBlock(block);
}

void TDiagramView::FitSceneRect()
{
    // Even an empty scene gets the rect 0, 0, 151, 151: the origin pixel plus the margin.
    QRectF rect = m_scene->itemsBoundingRect().united(QRectF(0, 0, 1, 1));
    rect.adjust(0, 0, SceneMargin, SceneMargin);
    setSceneRect(rect);
}

// ---------------------------------------------------------------------------
// Selection

void TDiagramView::SceneSelectionChanged()
{
    // Items still selected keep their old places, and newly selected ones follow in scene order.
    // The temporary line is never taken. For example, A, B becomes B, C when the user drops A and
    // adds C.
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    const QSet<QGraphicsItem *> now(selected.begin(), selected.end());
    QList<QGraphicsItem *> order;
    for (QGraphicsItem *item : std::as_const(m_selectionOrder))
        if (now.contains(item))
            order << item;
    const QSet<QGraphicsItem *> kept(order.begin(), order.end());
    for (QGraphicsItem *item : selected)
        if (!kept.contains(item) && item != m_drawing)
            order << item;
    m_selectionOrder = order;
    if (!m_quiet)
        Q_EMIT SelectionChanged();
}

QList<TDiagramBlock *> TDiagramView::SelectedBlocks() const
{
    return OfType<TDiagramBlock>(m_selectionOrder);
}

QList<TDiagramSideLine *> TDiagramView::SelectedLines() const
{
    return OfType<TDiagramSideLine>(m_selectionOrder);
}

void TDiagramView::SelectAll()
{
    // Changes reported during the loop are silenced, and a single SelectionChanged follows it.
    ++m_quiet;
    for (TDiagramBlock *block : std::as_const(m_blocks))
        block->setSelected(true);
    for (TDiagramSideLine *line : std::as_const(m_lines))
        line->setSelected(true);
    --m_quiet;
    Q_EMIT SelectionChanged();
}

void TDiagramView::ClearSelection()
{
    // Goes through the scene, so SceneSelectionChanged emits the signal when anything was
    // selected.
    m_scene->clearSelection();
}

// ---------------------------------------------------------------------------
// Modes and zoom

void TDiagramView::SetMode(TMode mode)
{
    m_mode = mode;
    // Only select mode keeps the rubber band; the other modes show a cross cursor.
    setDragMode(mode == TMode::Select ? RubberBandDrag : NoDrag);
    viewport()->setCursor(mode == TMode::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TDiagramView::StartBlockInsert()
{
    SetMode(TMode::InsertBlock);
}

void TDiagramView::CancelBlockInsert()
{
    if (m_mode == TMode::InsertBlock)
        SetMode(TMode::Select);
}

void TDiagramView::StartLinkDraw()
{
    SetMode(TMode::DrawLink);
}

void TDiagramView::SetZoom(int percent)
{
    // A value of 500 becomes 400, which is a 4x scale, and 5 becomes 10.
    m_zoom = std::clamp(percent, 10, 400);
    setTransform(QTransform::fromScale(m_zoom / 100.0, m_zoom / 100.0));
}

// ---------------------------------------------------------------------------
// Painting

void TDiagramView::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, Qt::white);
    // Dots closer than 5 pixels on screen would grey the whole page: then
    // only every second (third, ...) one is drawn.
    const qreal onScreen = kDiagramGridStep * m_zoom / 100.0;
    // At zoom 100 dots are 15 apart; at zoom 25 they are 30 apart (15 × ceil(5 / 3.75)); at zoom
    // 10 they are 60 apart.
    const int step = kDiagramGridStep * std::max(1, int(std::ceil(5 / onScreen)));
    // Flooring to a multiple of the step keeps dots on the same scene points whatever part of the
    // view is repainted.
    const int left = int(std::floor(rect.left() / step)) * step;
    const int top = int(std::floor(rect.top() / step)) * step;
    QVector<QPointF> dots;
    for (int y = top; y <= rect.bottom(); y += step)
        for (int x = left; x <= rect.right(); x += step)
            dots << QPointF(x, y);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A cosmetic pen without antialiasing draws each dot as one screen pixel at any zoom.
    painter->setPen(QPen(GridDotColour, 0));
    painter->drawPoints(dots.constData(), int(dots.size()));
    painter->restore();
}

// ---------------------------------------------------------------------------
// Mouse and keys

TDiagramBlock *TDiagramView::BlockAt(const QPoint &viewPoint) const
{
    const QPointF at = mapToScene(viewPoint);
    // Converts 7 view pixels into scene units: 3.5 at zoom 200, 14 at zoom 50.
    const qreal reach = LinkPointReach * 100.0 / m_zoom;
    const QRect around(viewPoint - QPoint(LinkPointReach, LinkPointReach),
                       QSize(2 * LinkPointReach + 1, 2 * LinkPointReach + 1));
    const QList<TDiagramBlock *> near = OfType<TDiagramBlock>(items(around));
    // A hit on a block's body wins first. Link points lie on the block edges, so the second pass
    // catches presses just outside a block.
    for (TDiagramBlock *block : near)
        if (block->sceneBoundingRect().contains(at))
            return block;
    for (TDiagramBlock *block : near)
        if (block->LinkPointAt(at, reach) >= 0)
            return block;
    return nullptr;
}

void TDiagramView::UpdateCursor(const QPoint &viewPoint)
{
    if (m_mode != TMode::Select)
        return;
    const TDiagramBlock *block = BlockAt(viewPoint);
    const bool onPoint = block && block->LinkPointAt(mapToScene(viewPoint), LinkPointReach * 100.0 / m_zoom) >= 0;
    viewport()->setCursor(onPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TDiagramView::mousePressEvent(QMouseEvent *event)
{
    m_lastMouse = event->pos();
    if (event->button() == Qt::LeftButton) {
        const QPointF at = mapToScene(event->pos());
        // The mode goes back to select before the signals, so the owner sees the diagram out of
        // insert mode.
        if (m_mode == TMode::InsertBlock) {
            // One block per tool button: the diagram never stays inserting.
            SetMode(TMode::Select);
            Q_EMIT BlockInsertRequested(SnapToGrid(at));
            Q_EMIT InsertModeEnded();
            FitSceneRect();
            return;
        }
        TDiagramBlock *block = BlockAt(event->pos());
        const bool drawing = m_mode == TMode::DrawLink;
        // Link-draw mode therefore lasts for one press: on a block it starts a line from there,
        // anywhere else it just ends. In select mode only link point 0 starts a line.
        SetMode(TMode::Select);
        if (block && (drawing || block->LinkPointAt(at, LinkPointReach * 100.0 / m_zoom) == 0)) {
            m_drawFrom = block;
            m_drawing = new TDiagramSideLine(block, nullptr, QString());
            // The temporary line is neither selectable nor listed in m_lines, so it stays out of
            // the selection and out of RemoveLine.
            m_drawing->setFlag(QGraphicsItem::ItemIsSelectable, false);
            m_scene->addItem(m_drawing);
            m_drawing->SetOpenEnd(at);
            m_scrollTimer->start();
            return;
        }
    }
    // The base class first handles selection and the start of a drag. The positions recorded
    // afterwards therefore include a block this press has just selected.
    QGraphicsView::mousePressEvent(event);
    m_recorded.clear();
    for (TDiagramBlock *block : SelectedBlocks())
        m_recorded.append({block, block->pos()});
    if (event->button() == Qt::LeftButton)
        m_scrollTimer->start();
}

void TDiagramView::mouseMoveEvent(QMouseEvent *event)
{
    m_lastMouse = event->pos();
    // While drawing, the base class gets no moves, so no rubber band or item drag runs.
    if (m_drawing) {
        m_drawing->SetOpenEnd(mapToScene(event->pos()));
        return;
    }
    UpdateCursor(event->pos());
    QGraphicsView::mouseMoveEvent(event);
}

void TDiagramView::mouseReleaseEvent(QMouseEvent *event)
{
    m_scrollTimer->stop();
    if (m_drawing) {
        // The drawn line is never kept: a line the owner accepts is a new one.
        m_scene->removeItem(m_drawing);
        delete m_drawing;
        m_drawing = nullptr;
        const QPointer<TDiagramBlock> start = m_drawFrom;
        // QPointer copies are used because the owner's handling of LinkDrawn may delete blocks.
        // Releasing on the start block itself emits nothing.
        const QPointer<TDiagramBlock> end = BlockAt(event->pos());
        m_drawFrom = nullptr;
        // Also onto a block without an end point: the owner tells why no
        // line ends there.
        if (start && end && start != end)
            Q_EMIT LinkDrawn(start, end);
        return;
    }
    // The base class ends the item drag first, so positions are compared only after it has done
    // so.
    QGraphicsView::mouseReleaseEvent(event);
    const QList<TDiagramBlock *> moved = MovedSinceRecorded();
    m_recorded.clear();
    if (!moved.isEmpty()) {
        for (TDiagramBlock *block : moved)
            block->SetUserMoved();
        FitSceneRect();
        Q_EMIT BlocksMoved(moved);
    }
}

QList<TDiagramBlock *> TDiagramView::MovedSinceRecorded()
{
    QList<TDiagramBlock *> moved;
    for (const auto &[block, pos] : std::as_const(m_recorded))
        if (block && block->pos() != pos)
            moved << block;
    return moved;
}

void TDiagramView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (TDiagramBlock *block = BlockAt(event->pos()); block && event->button() == Qt::LeftButton) {
        Q_EMIT BlockDoubleClicked(block);
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void TDiagramView::AutoScroll()
{
    // This also stops the timer if the button was released without the release reaching this view.
    if (QApplication::mouseButtons() == Qt::NoButton) {
        m_scrollTimer->stop();
        return;
    }
    const QRect area = viewport()->rect();
    int dx = 0;
    int dy = 0;
    // For a viewport 400 wide, right() is 399, so x above 379 gives dx = 15.
    if (m_lastMouse.x() < area.left() + AutoScrollMargin)
        dx = -AutoScrollStep;
    else if (m_lastMouse.x() > area.right() - AutoScrollMargin)
        dx = AutoScrollStep;
    if (m_lastMouse.y() < area.top() + AutoScrollMargin)
        dy = -AutoScrollStep;
    else if (m_lastMouse.y() > area.bottom() - AutoScrollMargin)
        dy = AutoScrollStep;
    if (dx == 0 && dy == 0)
        return;
    // Blocks may go beyond what the diagram held: the scene grows with the scroll.
    const QRectF visible = mapToScene(area).boundingRect();
    const qreal scale = 100.0 / m_zoom;
    // The step is converted to scene units (30 at zoom 50) and the scene rect grows by the view
    // shifted that far, so the scroll bar has room to move.
    setSceneRect(sceneRect().united(visible.translated(dx * scale, dy * scale)));
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    if (m_drawing)
        m_drawing->SetOpenEnd(mapToScene(m_lastMouse));
}

void TDiagramView::MoveSelection(int dx, int dy)
{
    const QList<TDiagramBlock *> blocks = SelectedBlocks();
    if (blocks.isEmpty())
        return;
    for (TDiagramBlock *block : blocks) {
        // Each step is one grid step of 15, and the whole selection moves by the same amount.
        block->moveBy(dx, dy);
        block->SetUserMoved();
    }
    FitSceneRect();
    // Scrolls to the first block in selection order.
    ensureVisible(blocks.first());
    Q_EMIT BlocksMoved(blocks);
}

void TDiagramView::keyPressEvent(QKeyEvent *event)
{
    if (KeyHook && KeyHook(event))
        return;
    const int step = kDiagramGridStep;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape leaves insert mode with InsertModeEnded, and leaves draw mode silently. Otherwise
        // it clears the selection.
        if (m_mode == TMode::InsertBlock) {
            SetMode(TMode::Select);
            Q_EMIT InsertModeEnded();
        } else if (m_mode == TMode::DrawLink) {
            SetMode(TMode::Select);
        } else {
            ClearSelection();
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With no block selected, the arrow keys fall through to the base class.
        if (!SelectedBlocks().isEmpty()) {
            const int dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
            const int dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
            MoveSelection(dx, dy);
            return;
        }
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

void TDiagramView::wheelEvent(QWheelEvent *event)
{
    // Vertical only, whatever the modifiers: the wheel never zooms.
    const QPoint angle = event->angleDelta();
    // A purely horizontal wheel still scrolls vertically.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    QScrollBar *bar = verticalScrollBar();
    const int line = bar->singleStep() > 0 ? bar->singleStep() : WheelLine;
    // One notch (delta 120) with a step of 20 and 3 lines per notch scrolls 60 pixels up.
    bar->setValue(bar->value() - delta * line * QApplication::wheelScrollLines() / 120);
    event->accept();
}

void TDiagramView::focusInEvent(QFocusEvent *event)
{
    QGraphicsView::focusInEvent(event);
    Q_EMIT FocusEntered();
}

void TDiagramView::contextMenuEvent(QContextMenuEvent *event)
{
    // With no menu set, right clicks show nothing.
    if (!m_contextMenu)
        return;
    // A right click on a block that is not selected works on that block.
    if (TDiagramBlock *block = BlockAt(event->pos()); block && !block->isSelected()) {
        ClearSelection();
        block->setSelected(true);
    }
    m_contextMenu->popup(event->globalPos());
}
