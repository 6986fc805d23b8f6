/*
 * Keeps a Qt tree view in step with the open project. Row 0 of the model is the project, and each
 * of the following top-level rows is one of its years, with that year's months as children. Every
 * node stores its element as a raw pointer under a custom role. A change-notice listener calls
 * Refresh on value, element or scheme changes. Refresh either rewrites captions in place or
 * rebuilds the model and reselects the element that was selected before. m_quiet keeps Changed
 * silent while the tree moves its own selection. An event filter on the view and its viewport
 * reports focus and clicks, and offers keys to KeyHook.
 */
#include "ProjectTree.h"

#include "Pictures.h"
#include "uElemProject.h"
#include "udmMarlo.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// The role under which each node keeps its element pointer.
constexpr int ElementRole = Qt::UserRole + 1;

TElement *ElementOf(const QStandardItem *item)
{
    // A null item, as itemFromIndex gives for an invalid index, yields nullptr without a lookup.
    return item ? static_cast<TElement *>(item->data(ElementRole).value<void *>()) : nullptr;
}

QStandardItem *NewNode(TElement *element)
{
    auto *item = new QStandardItem(imElementsSmall().Icon(element->TreeImageIndex()), element->CaptionText());
    // The pointer is stored unowned, so a node can outlive its element; this is why
    // SelectedElement checks membership before handing one out.
    item->setData(QVariant::fromValue(static_cast<void *>(element)), ElementRole);
    item->setEditable(false);
    return item;
}

TElemProject *OpenProject()
{
    // nullptr while no data module exists.
    return dmMarlo() ? dmMarlo()->Project() : nullptr;
}

// The element is the open project, one of its years or one of their months.
bool InOpenProject(const TElement *element)
{
    const TElemProject *project = OpenProject();
    if (!project || !element)
        return false;
    if (element == project)
        return true;
    // Only two levels are searched: the project's children, which are its years, and their
    // children, which are its months.
    for (int y = 0; y < project->ChildCount(); ++y) {
        const TElement *year = project->ChildElement(y);
        if (year == element || year->IndexOfChild(element) >= 0)
            return true;
    }
    return false;
}

// Every node of the model, depth first.
template <class F>
void ForEachNode(QStandardItem *parent, const F &visit)
{
    // Pre-order: a node is visited before its children, top row first.
    for (int i = 0; i < parent->rowCount(); ++i) {
        QStandardItem *item = parent->child(i);
        visit(item);
        ForEachNode(item, visit);
    }
}

} // namespace

TProjectTree::TProjectTree(TBusy &busy, QWidget *panel)
    : QObject(panel), m_busy(busy), vtProject(new QTreeView(panel)), m_model(new QStandardItemModel(this))
{
    // Captions are property values; years and months come and go as elements.
    m_following = TChangeNotice::Listen([this](TChanges changes) {
        // Other change kinds leave the tree as it is.
        if (changes.Contains(TChange::Value) || changes.Contains(TChange::Element) || changes.Contains(TChange::Scheme))
            Refresh();
    });
    vtProject->setObjectName(QStringLiteral("vtProject"));
    vtProject->setModel(m_model);
    vtProject->setHeaderHidden(true);
    vtProject->setIconSize(imElementsSmall().Size());
    vtProject->setSelectionMode(QAbstractItemView::SingleSelection);
    vtProject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtProject->setContextMenuPolicy(Qt::CustomContextMenu);
    // Keys and focus arrive at the view itself, while mouse presses arrive at its viewport, so
    // both are filtered.
    vtProject->installEventFilter(this);
    vtProject->viewport()->installEventFilter(this);

    connect(vtProject->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Moves made by Refresh or Select (m_quiet) or made while busy do not signal.
        if (!m_quiet && !m_busy.IsSet())
            Q_EMIT Changed();
    });
    connect(vtProject, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // With no menu set, a right click does nothing; the point is relative to the viewport,
        // hence the mapping from it.
        if (m_contextMenu)
            m_contextMenu->popup(vtProject->viewport()->mapToGlobal(at));
    });
}

TElement *TProjectTree::SelectedElement() const
{
    QModelIndex index = vtProject->currentIndex();
    if (!index.isValid()) {
        const QModelIndexList selected = vtProject->selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            index = selected.first();
    }
    // The pointer is only compared against the live project, never dereferenced, before it is
    // returned.
    TElement *element = ElementOf(m_model->itemFromIndex(index));
    return InOpenProject(element) ? element : nullptr;
}

bool TProjectTree::ShowsProjectAsItIs() const
{
    TElemProject *project = OpenProject();
    // With no project, only an empty model matches.
    if (!project)
        return m_model->rowCount() == 0;
    // One row for the project plus one per year: three years give four top-level rows, and row 0
    // must carry the project.
    if (m_model->rowCount() != project->ChildCount() + 1 || ElementOf(m_model->item(0)) != project)
        return false;
    for (int y = 0; y < project->ChildCount(); ++y) {
        const TElement *year = project->ChildElement(y);
        const QStandardItem *yearNode = m_model->item(y + 1);
        if (ElementOf(yearNode) != year || yearNode->rowCount() != year->ChildCount())
            return false;
        for (int m = 0; m < year->ChildCount(); ++m)
            if (ElementOf(yearNode->child(m)) != year->ChildElement(m))
                return false;
    }
    return true;
}

void TProjectTree::Refresh()
{
    // setText leaves the current index alone, so no currentChanged fires on this path.
    if (ShowsProjectAsItIs()) {
        ForEachNode(m_model->invisibleRootItem(),
                    [](QStandardItem *item) { item->setText(ElementOf(item)->CaptionText()); });
        return;
    }
    // Taken before Rebuild, because clear() drops the nodes together with their selection.
    TElement *selected = SelectedElement();
    // Select runs with m_quiet true here, so its final check stays silent; the rollback restores
    // the previous value on return.
    const QScopedValueRollback quiet(m_quiet, true);
    Rebuild();
    if (selected)
        Select(selected);
}

void TProjectTree::Rebuild()
{
    m_model->clear();
    TElemProject *project = OpenProject();
    if (!project)
        return;
    m_model->appendRow(NewNode(project));
    for (int y = 0; y < project->ChildCount(); ++y) {
        TElement *year = project->ChildElement(y);
        QStandardItem *yearNode = NewNode(year);
        for (int m = 0; m < year->ChildCount(); ++m)
            yearNode->appendRow(NewNode(year->ChildElement(m)));
        m_model->appendRow(yearNode);
        // Expanded only after appendRow, because the node has a model index only once it is in the
        // model.
        vtProject->setExpanded(yearNode->index(), true);
    }
}

void TProjectTree::Select(TElement *element)
{
    QStandardItem *found = nullptr;
    // nullptr skips the search, so the selection is cleared.
    if (element)
        ForEachNode(m_model->invisibleRootItem(), [&](QStandardItem *item) {
            // !found keeps the first match in pre-order, and the walk still visits the rest.
            if (!found && ElementOf(item) == element)
                found = item;
        });
    {
        const QScopedValueRollback quiet(m_quiet, true);
        if (!found) {
            vtProject->selectionModel()->clear();
            return;
        }
        // This fires currentChanged, which m_quiet silences; the single Changed comes below, and
        // it comes even when the node was already current.
        vtProject->selectionModel()->setCurrentIndex(found->index(), QItemSelectionModel::ClearAndSelect);
        vtProject->scrollTo(found->index());
    }
    // Outside the inner scope, m_quiet has its caller's value: true when called from Refresh.
    if (!m_quiet && !m_busy.IsSet())
        Q_EMIT Changed();
}

bool TProjectTree::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other watched object pass through untouched.
    if (watched == vtProject || watched == vtProject->viewport()) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            // Not consumed: the view still handles the focus or the click.
            Q_EMIT Entered();
            break;
        case QEvent::KeyPress:
            // Only key presses on the view itself reach the hook; true stops the view from seeing
            // the key.
            if (watched == vtProject && KeyHook && KeyHook(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
