#pragma once

// A link of the fuel-chain diagram: an orthogonal connector from link point
// 0 of its upstream block (the middle of the right edge) to link point 1 of
// its downstream block (the middle of the left edge), with a solid arrow at
// the end. While the user drags a new link the end is open and follows the
// mouse. The line keeps guarded references to its blocks, never owns them.

#include <QGraphicsPathItem>
#include <QPointer>

class TDiagramBlock;

class TDiagramSideLine : public QGraphicsPathItem
{
public:
    enum { Type = UserType + 2 };
    static const QColor LineColour; // red 112, green 122, blue 104
    static constexpr int LineWidth = 2;

    TDiagramSideLine(TDiagramBlock *start, TDiagramBlock *end, const QString &name);

    int type() const override { return Type; }
    const QString &Name() const { return m_name; }
    TDiagramBlock *StartBlock() const { return m_start; }
    TDiagramBlock *EndBlock() const { return m_end; }
    // The end while it is open (a line being drawn).
    void SetOpenEnd(const QPointF &scenePoint);
    // The path again from where the blocks stand now.
    void Follow();

    // From a start point to an end point: right, vertical, right, ending
    // where the arrow head begins; when the end lies left of the start the
    // connector steps round: right, down or up half way, left, vertical,
    // right.
    static QPainterPath ConnectorPath(const QPointF &from, const QPointF &to);
    // The arrow head whose tip is `tip`, pointing right.
    static QPolygonF ArrowHead(const QPointF &tip);

    QPainterPath shape() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPointF EndPoint() const;

    QPointer<TDiagramBlock> m_start;
    QPointer<TDiagramBlock> m_end;
    QPointF m_openEnd;
    QString m_name;
};
