#pragma once

// The main window's fuel-chain diagram page (tsDesign): the module tool bar
// with the zoom selector, the small panel of link and import buttons, the
// diagram of the shown month and the two labels of the block under the
// mouse. It follows the shown month through Refresh(); what the user does
// in the diagram (add, link, move, edit, delete) goes to the model here.
//
// The diagram holds no element: each block refers to its element, which
// tells the block when it is freed (the block is then dropped), and the
// shown month is watched the same way, so no block outlives its element
// and no position is written into a freed one.

#include "MainBusy.h"
#include "MainWindowState.h"
#include "uChangeNotice.h"
#include "uElement.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QPointF>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class TDiagramBlock;
class TDiagramSideLine;
class TDiagramView;
class TElemMonth;
class TSimpleSheet;
struct TElementClass;

// The module class a tool button of that tag creates: 1 liquid fuel chain
// ... 15 generic module; nullptr for other tags or a class not registered.
const TElementClass *ModuleClassOfTag(int tag);

class TDiagramPage : public QObject
{
    Q_OBJECT

public:
    // Fills `sheet`; the panel's import buttons run the two actions, and a
    // refused link is told in the status bar.
    TDiagramPage(TSimpleSheet *sheet, TBusy &busy, QStatusBar *statusBar, QAction *importFromModel,
                 QAction *importFromCSV);
    ~TDiagramPage() override;

    // --- the shown month ---
    // Shows the page; rebuilds the diagram when the month is not the one
    // shown (Busy restored afterwards).
    void ShowMonth(TElemMonth *month);
    TElemMonth *ShownMonth() const { return m_shownMonth; }
    // The month the imports fill: the shown one, while the page shows.
    TElemMonth *MonthOnScreen() const;
    bool IsShown() const;
    // The diagram follows the shown month: where the month's modules or
    // links are not the blocks and lines, the diagram is made anew (the
    // moved blocks' positions written first) with the same modules
    // selected; otherwise each block's picture, a caption changed since the
    // block was drawn, and the labels of the block under the mouse show the
    // elements as they now are.
    void Refresh();
    // Empties the diagram and forgets the shown month, so that showing the
    // month again rebuilds it. Also happens by itself when the month is freed.
    void ForgetShownMonth();
    // No pending module class, no month shown.
    void ResetState();
    const TElementClass *PendingModuleClass() const { return m_pendingModuleClass; }

    // --- selection ---
    // Only the blocks of the elements selected, with every line at one of
    // them; the first scrolled into view.
    void SelectModules(const QList<TElement *> &select);
    TDiagramBlock *SelectBlockOfElement(TElement *element);
    void SelectLinesOfSelectedBlocks();
    void ClearSelection();
    // Every block and line, while the page shows.
    void SelectAll();
    // The elements of the selected blocks, in the order they were selected.
    QList<TElement *> SelectedModules() const;
    // The selected lines whose two ends carry elements, as (upstream,
    // downstream), in the order they were selected.
    QList<QPair<TElement *, TElement *>> SelectedLinks() const;
    // Unselects every selected line that does not run between two of the modules.
    void UnselectLinksLeaving(const QList<TElement *> &modules);
    TDiagramFacts Facts() const;

    // --- commands ---
    // The editor of the one selected module (a warning while it is in no chain).
    void EditSelected();
    // The question, then DeleteSelectedModules.
    void DeleteSelected();
    // The selected lines, their links, the selected modules and their
    // elements go; the project's defaults are applied again. No question.
    void DeleteSelectedModules();
    // Links the two selected modules, the first upstream if the model lets it.
    void LinkTwoSelected();
    // Drawing a line follows: the next line drawn links its two modules.
    void StartLinkDraw();
    void FillZoomSelector();
    // The module buttons' hints: the titles of the modules they add.
    void SetModuleToolHints();
    // Something was done since a link was refused: its message goes.
    void ClearLinkRefusal();

    void SetContextMenu(QMenu *menu);
    // Asked first of every key pressed in the diagram; true consumes the key.
    void SetKeyHook(std::function<bool(QKeyEvent *)> hook);
    // The panel above the diagram, for a watch of its own.
    QWidget *ToolPanel() const { return m_toolPanel; }

Q_SIGNALS:
    // The model or the selection changed here: the window state follows.
    void Changed();
    // The diagram got the focus, or a module was added: the Edit menu turns to its modules.
    void Entered();
    // A block was double-clicked (it is selected now): edit it.
    void EditRequested();
    // The link button with two modules selected: link them.
    void LinkRequested();

private:
    // Learns when the shown month is freed: it sits in the month's block
    // slot, which a month leaves empty otherwise.
    class TShownMonthWatch final : public IDiagramBlock
    {
    public:
        explicit TShownMonthWatch(TDiagramPage &page) : m_page(page) {}
        ~TShownMonthWatch();
        TShownMonthWatch(const TShownMonthWatch &) = delete;
        TShownMonthWatch &operator=(const TShownMonthWatch &) = delete;
        void SetPicture(int, bool) override {}
        void ElementDestroyed(TElement *element) override;

    private:
        TDiagramPage &m_page;
    };

    void CreateControls(QAction *importFromModel, QAction *importFromCSV);
    void CreateModuleToolBar();
    // Whether the blocks and lines are the shown month's modules and links.
    bool ShowsMonthAsItIs() const;
    // Writes back the positions of the blocks the user moved, then empties
    // the diagram; ShownMonth stays.
    void Clear();
    TDiagramBlock *AddBlockForElement(TElement *element);
    TDiagramSideLine *AddLineBetween(TElement *upstream, TElement *downstream);
    // -1 keeps the block's own coordinate; an empty text shows "-".
    void SetupBlock(TDiagramBlock *block, int top, int left, const QString &text, TElement *element);
    void ScrollBlockIntoView(TElement *element);
    void StartBlockInsert(int tag);
    void InsertModeEnded();
    void BlockInserted(const QPointF &topLeft);
    // A drawn line: the question, then the model link; false when refused.
    bool LinkQuestion(TDiagramBlock *start, TDiagramBlock *end);
    // Tells in the status bar why the model refuses the link, until an
    // action succeeds.
    void ShowLinkRefusal(TElement *upstream, TElement *downstream);
    void LinkDrawn(TDiagramBlock *start, TDiagramBlock *end);
    // Both ends modified, the end's month applied again, the diagram refreshed.
    void LinkMade(TElement *upstream, TElement *downstream);
    void BlocksMoved(const QList<TDiagramBlock *> &blocks);
    void ShowBlockInfo(TDiagramBlock *block);

    TSimpleSheet *m_sheet;
    TBusy &m_busy;
    QStatusBar *m_statusBar;
    TChangeNotice::TListening m_following;
    QToolBar *tbModules = nullptr;
    QComboBox *cbZoom = nullptr;
    QWidget *m_toolPanel = nullptr;
    TDiagramView *atDesign = nullptr;
    QLabel *laModuleInfo = nullptr;
    QLabel *laIntermediateResults = nullptr;
    // The block the labels describe, while the mouse rests on it.
    QPointer<TDiagramBlock> m_infoBlock;
    TElemMonth *m_shownMonth = nullptr;
    const TElementClass *m_pendingModuleClass = nullptr;
    bool m_acceptLinks = true;
    QString m_linkRefusal; // shown in the status bar; empty when none
    TShownMonthWatch m_shownMonthWatch{*this};
};
