/*
 * Builds and draws a diagram link. Follow rebuilds the path with ConnectorPath, from the start
 * block's link point to the end block's link point, or to the open point while there is no end
 * block. shape and boundingRect add the arrow head and a wider pick band to that path. paint
 * strokes the path and fills the arrow in the pen colour, or in the palette highlight colour while
 * the line is selected.
 */
#include "DiagramSideLine.h"

#include "DiagramBlock.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// The arrow is 10 long and 10 wide, and the path stops where the arrow's base begins.
constexpr qreal ArrowLength = 10;
constexpr qreal ArrowHalfWidth = 5;
// How far a connector runs out of a block before it turns.
constexpr qreal Lead = 15;
// Lines are easier to pick than they are wide.
constexpr qreal PickWidth = 8;

} // namespace

const QColor TDiagramSideLine::LineColour(112, 122, 104);

TDiagramSideLine::TDiagramSideLine(TDiagramBlock *start, TDiagramBlock *end, const QString &name)
    : m_start(start), m_end(end), m_name(name)
{
    setFlag(ItemIsSelectable);
    QPen pen(LineColour, LineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    setPen(pen);
    setZValue(0); // below the blocks
    Follow();
}

void TDiagramSideLine::SetOpenEnd(const QPointF &scenePoint)
{
    m_openEnd = scenePoint;
    Follow();
}

QPointF TDiagramSideLine::EndPoint() const
{
    // A line with no end block, which is the line being drawn, ends at the open point that
    // SetOpenEnd last set.
    return m_end ? m_end->EndPoint() : m_openEnd;
}

void TDiagramSideLine::Follow()
{
    // The QPointer turns null once the start block is deleted; the line then keeps its last path.
    if (!m_start)
        return;
    // boundingRect also depends on the arrow at EndPoint, so the scene is told before the geometry
    // changes.
    prepareGeometryChange();
    setPath(ConnectorPath(m_start->StartPoint(), EndPoint()));
}

QPainterPath TDiagramSideLine::ConnectorPath(const QPointF &from, const QPointF &to)
{
    const QPointF base(to.x() - ArrowLength, to.y());
    QPainterPath path(from);
    // Room for two leads, or ends less than a pixel apart in height, gives three legs. From
    // (100,50) to (200,80), the base is (190,80) and the middle is 145, so the path is (145,50),
    // (145,80), (190,80).
    if (base.x() - from.x() >= 2 * Lead || std::abs(to.y() - from.y()) < 1) {
        // Whole pixels keep the vertical run crisp.
        const qreal middle = std::round((from.x() + base.x()) / 2);
        path.lineTo(middle, from.y());
        path.lineTo(middle, base.y());
        path.lineTo(base);
        return path;
    }
    // Otherwise the path detours. From (100,50) to (110,120), the base is (100,120), out is 115,
    // in is 85 and between is 85, so the path runs to (115,50), (115,85), (85,85), (85,120),
    // (100,120).
    const qreal out = from.x() + Lead;
    const qreal in = base.x() - Lead;
    const qreal between = std::round((from.y() + to.y()) / 2);
    path.lineTo(out, from.y());
    path.lineTo(out, between);
    path.lineTo(in, between);
    path.lineTo(in, base.y());
    path.lineTo(base);
    return path;
}

QPolygonF TDiagramSideLine::ArrowHead(const QPointF &tip)
{
    return QPolygonF({tip, QPointF(tip.x() - ArrowLength, tip.y() - ArrowHalfWidth),
                      QPointF(tip.x() - ArrowLength, tip.y() + ArrowHalfWidth)});
}

QPainterPath TDiagramSideLine::shape() const
{
    // With an 8-pixel band, clicks and rubber bands within about 4 pixels of the thin line still
    // hit it. The arrow is added so clicking the arrow also picks the line.
    QPainterPathStroker stroker;
    stroker.setWidth(PickWidth);
    QPainterPath shape = stroker.createStroke(path());
    shape.addPolygon(ArrowHead(EndPoint()));
    return shape;
}

QRectF TDiagramSideLine::boundingRect() const
{
    // The PickWidth margin covers both the pen and the pick band around the path and the arrow.
    return path()
        .boundingRect()
        .united(ArrowHead(EndPoint()).boundingRect())
        .adjusted(-PickWidth, -PickWidth, PickWidth, PickWidth);
}

void TDiagramSideLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    QPen line = pen();
    if (isSelected())
        line.setColor(QGuiApplication::palette().color(QPalette::Highlight));
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path());
    painter->setPen(Qt::NoPen);
    // The arrow has no outline and is filled with the line's current colour, so it turns
    // highlighted along with the line.
    painter->setBrush(line.color());
    painter->drawPolygon(ArrowHead(EndPoint()));
}
