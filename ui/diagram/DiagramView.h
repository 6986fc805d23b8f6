#pragma once

// The fuel-chain diagram control: a graphics view on its own scene of
// blocks (TDiagramBlock) and the lines between them (TDiagramSideLine).
// Grey grid dots every 15 pixels; moves snap to them; rubber-band and
// multiple selection; the wheel scrolls vertically and never zooms; zoom by
// transform; automatic scrolling while dragging near an edge; arrows move
// the selection and the page keys page; lines lie below the blocks.
//
// The view knows nothing of the model. It reports what the user did and
// leaves the rest to its owner (the main window):
// - a click in insert mode: BlockInsertRequested (insert mode then ends);
// - a line drawn from link point 0 of one block onto another block:
//   LinkDrawn (the temporary line is gone by then: the owner adds the line
//   it accepts, and says why it refuses one);
// - blocks moved by mouse or keys: BlocksMoved;
// - double click on a block, hover over one, focus, selection changes.
// KeyHook sees every key first; a key it consumes goes no further.

#include <QGraphicsView>
#include <QList>
#include <QPointer>

#include <functional>

class QMenu;
class QTimer;
class TDiagramBlock;
class TDiagramSideLine;

class TDiagramView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit TDiagramView(QWidget *parent = nullptr);
    ~TDiagramView() override;

    // --- contents ---
    // A new block ("M" + 8 hex digits), not placed yet.
    TDiagramBlock *NewBlock();
    // A line between two blocks ("L" + 8 hex digits).
    TDiagramSideLine *NewLine(TDiagramBlock *start, TDiagramBlock *end);
    void RemoveLine(TDiagramSideLine *line);
    // The block with every line at it.
    void RemoveBlock(TDiagramBlock *block);
    // Everything, last first.
    void RemoveAll();
    const QList<TDiagramBlock *> &Blocks() const { return m_blocks; }
    const QList<TDiagramSideLine *> &Lines() const { return m_lines; }
    QList<TDiagramSideLine *> LinesAt(const TDiagramBlock *block) const;
    // Where the view puts a block whose element has no position: at the
    // left, below what the diagram holds.
    QPointF FreePosition() const;
    // The scrollable area: every block, the origin and room beyond.
    void FitSceneRect();

    // --- selection, in the order the user selected ---
    QList<TDiagramBlock *> SelectedBlocks() const;
    QList<TDiagramSideLine *> SelectedLines() const;
    void SelectAll();
    void ClearSelection();

    // --- modes ---
    void StartBlockInsert();
    void CancelBlockInsert();
    bool InBlockInsert() const { return m_mode == TMode::InsertBlock; }
    // The next drag from a block draws a line.
    void StartLinkDraw();
    bool InLinkDraw() const { return m_mode == TMode::DrawLink; }

    // --- zoom ---
    void SetZoom(int percent);
    int Zoom() const { return m_zoom; }

    void SetContextMenu(QMenu *menu) { m_contextMenu = menu; }
    std::function<bool(QKeyEvent *)> KeyHook;

Q_SIGNALS:
    void BlockInsertRequested(const QPointF &topLeft);
    void LinkDrawn(TDiagramBlock *start, TDiagramBlock *end);
    void BlocksMoved(const QList<TDiagramBlock *> &blocks);
    void BlockDoubleClicked(TDiagramBlock *block);
    void BlockEntered(TDiagramBlock *block);
    void BlockLeft(TDiagramBlock *block);
    void FocusEntered();
    // Only for what the user did: a block dropped with its element tells nothing.
    void SelectionChanged();
    void InsertModeEnded();

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class TMode { Select, InsertBlock, DrawLink };

    TDiagramBlock *BlockAt(const QPoint &viewPoint) const;
    void SceneSelectionChanged();
    void BlockMoved(TDiagramBlock *block);
    void BlockDropped(TDiagramBlock *block);
    void SetMode(TMode mode);
    void UpdateCursor(const QPoint &viewPoint);
    void AutoScroll();
    void MoveSelection(int dx, int dy);
    QList<TDiagramBlock *> MovedSinceRecorded();

    QGraphicsScene *m_scene;
    QList<TDiagramBlock *> m_blocks;
    QList<TDiagramSideLine *> m_lines;
    QList<QGraphicsItem *> m_selectionOrder;
    QList<QPair<QPointer<TDiagramBlock>, QPointF>> m_recorded; // selected blocks at a press
    TDiagramSideLine *m_drawing = nullptr;                     // the line that follows the mouse
    QPointer<TDiagramBlock> m_drawFrom;
    TMode m_mode = TMode::Select;
    int m_zoom = 100;
    quint32 m_nextNumber = 1;
    int m_quiet = 0; // removals by the program report no selection change
    QMenu *m_contextMenu = nullptr;
    QTimer *m_scrollTimer;
    QPoint m_lastMouse;
};
