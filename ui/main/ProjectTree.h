#pragma once

// The project tree of the main window (vtProject): the open project, its
// years and their months, one node per element, years expanded. It follows
// the project through Refresh(); what its selection, its keys and its menu
// do is the window's (the actions).

#include "MainBusy.h"
#include "uChangeNotice.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QWidget;
class TElement;

class TProjectTree : public QObject
{
    Q_OBJECT

public:
    // The view is made inside `panel`; whoever lays the panel out places it.
    TProjectTree(TBusy &busy, QWidget *panel);

    QTreeView *View() const { return vtProject; }

    // The nodes follow the open project: where its years and months are the
    // nodes' elements, only the captions are written again; otherwise the
    // tree is made anew, its years expanded, the element selected before
    // still selected when it is still in the project. Tells nothing of the
    // selection it keeps.
    void Refresh();
    // Selects and focuses the node that carries the element, and tells of
    // it (Changed) even when it was selected already; nullptr: no node is
    // selected, and nothing is told.
    void Select(TElement *element);
    // The element of the focused node, else of the first selected one;
    // nullptr when none, or when the node's element is no longer in the
    // open project.
    TElement *SelectedElement() const;

    // The menu the tree shows on a right click.
    void SetContextMenu(QMenu *menu) { m_contextMenu = menu; }
    // Asked first of every key pressed in the tree; true consumes the key.
    std::function<bool(QKeyEvent *)> KeyHook;

Q_SIGNALS:
    // The person moved the selection, or Select chose a node, while the
    // window is not Busy: the window state follows.
    void Changed();
    // The tree got the focus or a click: the Edit menu turns to its elements.
    void Entered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the nodes carry the project, its years and their months, in order.
    bool ShowsProjectAsItIs() const;
    void Rebuild();

    TBusy &m_busy;
    QTreeView *vtProject;
    QStandardItemModel *m_model;
    QMenu *m_contextMenu = nullptr;
    bool m_quiet = false; // the tree changes its own selection
    TChangeNotice::TListening m_following;
};
