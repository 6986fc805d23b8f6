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
    return !m_element || !ksFuelChains.Contains(m_element->Kind());
}

QPointF TDiagramBlock::StartPoint() const
{
    return mapToScene(QPointF(Size, Size / 2.0));
}

QPointF TDiagramBlock::EndPoint() const
{
    return mapToScene(QPointF(0, Size / 2.0));
}

int TDiagramBlock::LinkPointAt(const QPointF &scenePoint, qreal reach) const
{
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
    m_placing = true;
    setPos(topLeft);
    m_placing = false;
}

QRectF TDiagramBlock::boundingRect() const
{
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
    painter->save();
    painter->setClipRect(area);
    // The caption lies over the picture: a white rim keeps it readable on
    // any colour.
    const QRectF textArea = area.adjusted(2, 0, -2, 0);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    painter->setPen(Qt::white);
    for (const QPointF offset : {QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0), QPointF(1, 0),
                                 QPointF(-1, 1), QPointF(0, 1), QPointF(1, 1)})
        painter->drawText(textArea.translated(offset), flags, m_text);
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
    Q_EMIT Dropped(this);
}

QVariant TDiagramBlock::itemChange(GraphicsItemChange change, const QVariant &value)
{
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
