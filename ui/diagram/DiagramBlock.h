#pragma once

// A module of the fuel-chain diagram: 75 x 75, transparent, not resizable;
// the module picture (with the warning drawn over it while its element
// warns) and the caption in bold 7 points, centred, word-wrapped and
// clipped. Link point 0, in the middle of the right edge, starts lines;
// link point 1, in the middle of the left edge, ends them, except on a fuel
// chain, which only starts lines.
//
// The block refers to its element without owning it; the element tells it
// when it is destroyed (ElementDestroyed), and the block then asks to be
// dropped (Dropped) and never touches the element again.

#include "uElement.h"

#include <QGraphicsObject>
#include <QImage>

class TDiagramBlock : public QGraphicsObject, public IDiagramBlock
{
    Q_OBJECT

public:
    enum { Type = UserType + 1 };
    static constexpr int Size = kModuleImageWidth;

    explicit TDiagramBlock(const QString &name);
    ~TDiagramBlock() override;

    int type() const override { return Type; }
    const QString &Name() const { return m_name; }
    TElement *Element() const { return m_element; }
    // Ties the block to the element (the element learns of it through
    // UpdateBlockIcon, which sets the picture).
    void SetElement(TElement *element);
    // As shown; "-" stands for no caption only where the diagram puts it.
    const QString &Text() const { return m_text; }
    void SetText(const QString &text);

    bool HasEndPoint() const;
    // Link points in scene coordinates.
    QPointF StartPoint() const;
    QPointF EndPoint() const;
    // 0 or 1 when the scene point lies within `reach` of that link point, else -1.
    int LinkPointAt(const QPointF &scenePoint, qreal reach) const;

    // Puts the block there without snapping: a position read from the
    // element, not a move of the user.
    void PlaceAt(const QPointF &topLeft);
    // The user moved it since it was placed.
    bool UserMoved() const { return m_userMoved; }
    void SetUserMoved() { m_userMoved = true; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // IDiagramBlock
    void SetPicture(int moduleImageIndex, bool warning) override;
    void ElementDestroyed(TElement *element) override;

Q_SIGNALS:
    void Entered(TDiagramBlock *block);
    void Left(TDiagramBlock *block);
    void Moved(TDiagramBlock *block);
    // The element is gone: the diagram drops the block.
    void Dropped(TDiagramBlock *block);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    QString m_name;
    TElement *m_element = nullptr;
    QString m_text;
    QImage m_picture;
    bool m_placing = false;
    bool m_userMoved = false;
};

// The grid every move snaps to, 15 pixels.
constexpr int kDiagramGridStep = 15;
QPointF SnapToGrid(const QPointF &point);
