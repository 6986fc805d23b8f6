/*
 * A square scene item that shows an element's picture with its caption on a light plate, plus one
 * or two link points on its edges. Dragging snaps the block to the diagram grid, while PlaceAt
 * sets an exact position. Moves, hover enter and leave, and the loss of the element are reported
 * through the Moved, Entered, Left and Dropped signals. The block and its element point at each
 * other, so each side clears the link when the other goes.
 */
#include "DiagramBlock.h"

#include "DiagramSideLine.h"
#include "Pictures.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionGraphicsItem>

#include <cmath>

QPointF SnapToGrid(const QPointF &point)
{
    // Rounds each coordinate to the nearest multiple of kDiagramGridStep; with a step of 10, (14,
    // 26) becomes (10, 30).
    auto snap = [](qreal v) { return std::round(v / kDiagramGridStep) * kDiagramGridStep; };
    return {snap(point.x()), snap(point.y())};
}

TDiagramBlock::TDiagramBlock(const QString &name) : m_name(name), m_text(QStringLiteral("-"))
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setZValue(1); // lines are painted below the blocks
}

TDiagramBlock::~TDiagramBlock()
{
    // Detaches only when the element still names this block, so the element's link to a different
    // block is left alone.
    if (m_element && m_element->Block() == this)
        m_element->DetachBlock();
}

void TDiagramBlock::SetElement(TElement *element)
{
    m_element = element;
    if (element)
        element->UpdateBlockIcon(this, false);
}

void TDiagramBlock::SetText(const QString &text)
{
    m_text = text;
    update();
}

bool TDiagramBlock::HasEndPoint() const
{
    // A block without an element has an end point; one whose element kind is in ksFuelChains has
    // none.
    return !m_element || !ksFuelChains.Contains(m_element->Kind());
}

QPointF TDiagramBlock::StartPoint() const
{
    // The start point is the middle of the right edge and the end point the middle of the left
    // edge, both in scene coordinates.
    return mapToScene(QPointF(Size, Size / 2.0));
}

QPointF TDiagramBlock::EndPoint() const
{
    return mapToScene(QPointF(0, Size / 2.0));
}

int TDiagramBlock::LinkPointAt(const QPointF &scenePoint, qreal reach) const
{
    // Compares squared distances, so no square root is needed; the start point is tested first and
    // wins when both lie within reach.
    auto near = [&](const QPointF &point) {
        const QPointF d = scenePoint - point;
        return d.x() * d.x() + d.y() * d.y() <= reach * reach;
    };
    if (near(StartPoint()))
        return 0;
    if (HasEndPoint() && near(EndPoint()))
        return 1;
    return -1;
}

void TDiagramBlock::PlaceAt(const QPointF &topLeft)
{
    // While m_placing is set, itemChange passes the position through unsnapped.
    m_placing = true;
    setPos(topLeft);
    m_placing = false;
}

QRectF TDiagramBlock::boundingRect() const
{
    // Three pixels on each side cover the link rings of radius 2.5 centred on the edges and the
    // dashed selection rectangle 1.5 outside.
    return QRectF(0, 0, Size, Size).adjusted(-3, -3, 3, 3);
}

void TDiagramBlock::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    const QRectF area(0, 0, Size, Size);
    if (!m_picture.isNull())
        painter->drawImage(area, m_picture);

    QFont font = painter->font();
    font.setBold(true);
    font.setPointSize(7);
    painter->setFont(font);
    // The clip is undone by restore before the rings are drawn, since they reach outside the
    // square.
    painter->save();
    painter->setClipRect(area);
    // The caption lies in the middle of the picture: on a light label of its
    // own size it reads as dark text on white whatever the picture draws
    // beneath it, down to the smaller zooms.
    const QRectF textArea = area.adjusted(4, 0, -4, 0);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const QRectF lines = painter->boundingRect(textArea, flags, m_text);
    // The text bounds grown by 3 and 1 pixels, cut to one pixel inside the square.
    const QRectF plate = lines.adjusted(-3, -1, 3, 1) & area.adjusted(1, 1, -1, -1);
    // A thin rim sets the label off from light parts of the picture.
    painter->setPen(QPen(QColor(0, 0, 0, 90), 0.6));
    painter->setBrush(QColor(255, 255, 255, 240));
    painter->drawRoundedRect(plate, 3, 3);
    painter->setPen(Qt::black);
    painter->drawText(textArea, flags, m_text);
    painter->restore();

    // The link points: small rings on the edges.
    painter->setPen(QPen(TDiagramSideLine::LineColour, 1));
    painter->setBrush(Qt::white);
    painter->drawEllipse(QPointF(Size, Size / 2.0), 2.5, 2.5);
    if (HasEndPoint())
        painter->drawEllipse(QPointF(0, Size / 2.0), 2.5, 2.5);

    if (isSelected()) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QGuiApplication::palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter->drawRect(area.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

void TDiagramBlock::SetPicture(int moduleImageIndex, bool warning)
{
    m_picture = ModulePicture(moduleImageIndex, warning);
    update();
}

void TDiagramBlock::ElementDestroyed(TElement *element)
{
    if (element != m_element)
        return;
    m_element = nullptr;
    // The pointer is cleared before Dropped, so a receiver that deletes the block leaves the
    // destructor nothing to detach.
    Q_EMIT Dropped(this);
}

QVariant TDiagramBlock::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Needs ItemSendsGeometryChanges from the constructor; the returned point replaces the
    // requested position.
    if (change == ItemPositionChange && !m_placing)
        return SnapToGrid(value.toPointF());
    if (change == ItemPositionHasChanged)
        Q_EMIT Moved(this);
    return QGraphicsObject::itemChange(change, value);
}

void TDiagramBlock::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    Q_EMIT Entered(this);
    QGraphicsObject::hoverEnterEvent(event);
}

void TDiagramBlock::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    Q_EMIT Left(this);
    QGraphicsObject::hoverLeaveEvent(event);
}
