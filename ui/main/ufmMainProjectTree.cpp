// The project tree of the main window: the project, its years and their
// months, one node per element; its keys, its pop-up menu and the element
// actions that work on its selection (edit, delete, new month, print).

#include "ufmMain.h"

#include "Pictures.h"
#include "Prompter.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uSimplePageControl.h"
#include "udmMarlo.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The role under which each node keeps its element pointer; Qt::UserRole and above are left free
// for the program's own data.
constexpr int ElementRole = Qt::UserRole + 1;

TElement *ElementOf(const QStandardItem *item)
{
    // Gives back the pointer NewNode stored. A null item gives null, and so does a node without
    // the role, since an empty QVariant converts to a null pointer.
    return item ? static_cast<TElement *>(item->data(ElementRole).value<void *>()) : nullptr;
}

QStandardItem *NewNode(TElement *element)
{
    // The node is read-only and owned by the model once appended, but the element it points to is
    // not: clearing the model leaves the elements alone.
    auto *item = new QStandardItem(imElementsSmall().Icon(element->TreeImageIndex()), element->CaptionText());
    item->setData(QVariant::fromValue(static_cast<void *>(element)), ElementRole);
    item->setEditable(false);
    return item;
}

// The element is the open project, one of its years or one of their months.
bool InOpenProject(const TElement *element)
{
    // With no data module or no project open, nothing counts as part of it.
    const TdmMarlo *dm = dmMarlo();
    const TElemProject *project = dm ? dm->Project() : nullptr;
    if (!project || !element)
        return false;
    if (element == project)
        return true;
    // Only the project, its years and each year's direct children match. Any other pointer, such
    // as one from a project no longer open, gives false.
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
    // A parent is visited before its rows, so the visits follow the order the tree shows.
    for (int i = 0; i < parent->rowCount(); ++i) {
        QStandardItem *item = parent->child(i);
        visit(item);
        ForEachNode(item, visit);
    }
}

} // namespace

void TfmMain::CreateProjectTree()
{
    m_treeModel = new QStandardItemModel(this);
    vtProject = new QTreeView(paObjectInspector);
    vtProject->setObjectName(QStringLiteral("vtProject"));
    vtProject->setModel(m_treeModel);
    vtProject->setHeaderHidden(true);
    vtProject->setIconSize(imElementsSmall().Size());
    vtProject->setSelectionMode(QAbstractItemView::SingleSelection);
    vtProject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtProject->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both are filtered because mouse presses reach the viewport, while keys and focus reach the
    // view itself.
    vtProject->installEventFilter(this);
    vtProject->viewport()->installEventFilter(this);
    static_cast<QVBoxLayout *>(paObjectInspector->layout())->addWidget(vtProject, 1);

    connect(vtProject->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // The UI state is not worked out again for each change the model makes while the window is
        // busy.
        if (!Busy())
            UpdateUIState();
    });
    connect(vtProject, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmProjectTree->popup(vtProject->viewport()->mapToGlobal(at)); });
}

TElement *TfmMain::SelectedElement() const
{
    if (!vtProject)
        return nullptr;
    // With no current index the first selected one serves; single selection allows at most one.
    QModelIndex index = vtProject->currentIndex();
    if (!index.isValid()) {
        const QModelIndexList selected = vtProject->selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            index = selected.first();
    }
    TElement *element = ElementOf(m_treeModel->itemFromIndex(index));
    // Callers get null for any node outside the open project, so they need not check the element
    // themselves.
    return InOpenProject(element) ? element : nullptr;
}

void TfmMain::RefreshProjectTree(TElement *select)
{
    {
        // The guard ends at the inner brace, before the node to select is chosen, so that
        // selection change is not made while it is held.
        TBusyRestoring busy(*this);
        m_treeModel->clear();
        if (TElemProject *project = dmMarlo() ? dmMarlo()->Project() : nullptr) {
            m_treeModel->appendRow(NewNode(project));
            // Years are top-level rows beside the project node, not its children: a project with
            // two years gives three rows.
            for (int y = 0; y < project->ChildCount(); ++y) {
                TElement *year = project->ChildElement(y);
                QStandardItem *yearNode = NewNode(year);
                for (int m = 0; m < year->ChildCount(); ++m)
                    yearNode->appendRow(NewNode(year->ChildElement(m)));
                m_treeModel->appendRow(yearNode);
                // The year is expanded only after it is appended, since its index is invalid until
                // it is in the model.
                vtProject->setExpanded(yearNode->index(), true);
            }
        }
    }
    if (select)
        SelectElementNode(select);
}

void TfmMain::SelectElementNode(TElement *element)
{
    QStandardItem *found = nullptr;
    ForEachNode(m_treeModel->invisibleRootItem(), [&](QStandardItem *item) {
        // The first match wins. When nothing matches, the selection is left as it was.
        if (!found && ElementOf(item) == element)
            found = item;
    });
    if (!found)
        return;
    // ClearAndSelect makes the node current and the only one selected, which fires currentChanged
    // and so UpdateUIState.
    vtProject->selectionModel()->setCurrentIndex(found->index(), QItemSelectionModel::ClearAndSelect);
    vtProject->scrollTo(found->index());
}

void TfmMain::RefreshTreeCaptions()
{
    ForEachNode(m_treeModel->invisibleRootItem(), [](QStandardItem *item) {
        // Only texts change here; added or removed elements need RefreshProjectTree.
        if (const TElement *element = ElementOf(item); InOpenProject(element))
            item->setText(element->CaptionText());
    });
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (vtProject && (watched == vtProject || watched == vtProject->viewport())) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            // The event still goes on to the tree; the edit actions are only switched before it
            // gets there.
            SwitchEditActions(false);
            break;
        case QEvent::KeyPress:
            // Returning true eats the key, so the view's own handling of it never runs.
            if (watched == vtProject && ProjectTreeKey(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfmMain::ProjectTreeKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    auto run = [](QAction *action) {
        // A disabled action is skipped, yet the key still counts as handled.
        if (action->isEnabled())
            action->trigger();
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        run(acElemEdit);
        return true;
    case Qt::Key_Insert:
        // On a year, Insert adds a month. Elsewhere (the project, a month or nothing) it adds a
        // year.
        run(dynamic_cast<TElemYear *>(SelectedElement()) ? acFileNewMonth : acFileNewYear);
        return true;
    case Qt::Key_Delete:
        run(acElemDelete);
        return true;
    // Without Ctrl the letters C, V and X are still eaten, as A always is, so the view never acts
    // on them.
    case Qt::Key_C:
        if (ctrl)
            run(acElemCopy);
        return true;
    case Qt::Key_V:
        if (ctrl)
            run(acElemPaste);
        return true;
    case Qt::Key_X:
        if (ctrl)
            run(acElemCut);
        return true;
    case Qt::Key_A:
        return true;
    default:
        return false;
    }
}

void TfmMain::ElementEditClick()
{
    TElement *selected = SelectedElement();
    // The project page also opens when nothing is selected.
    if (auto *year = dynamic_cast<TElemYear *>(selected))
        ShowYearPage(year);
    else if (auto *month = dynamic_cast<TElemMonth *>(selected))
        ShowMonthPage(month->Year(), month);
    else
        ShowProjectPage();
}

void TfmMain::ElementDeleteClick()
{
    TElement *selected = SelectedElement();
    // The project itself is never deleted here.
    if (!selected || selected == dmMarlo()->Project())
        return;
    const QString question =
        QStringLiteral("Do you really want to delete \"%1\" and all its sub-items?").arg(selected->CaptionText());
    if (Prompter().Message(TMsgKind::Warning, question, mbYes | mbNo) != mbYes)
        return;
    // The owner is taken first: after the delete, selected must not be touched.
    TElement *owner = selected->Owner();
    {
        TBusyClearing busy(*this);
        // The diagram may show the month, or a month of the year.
        ForgetShownMonth();
        delete selected;
        // As adding an element does, taking one away changes its owner.
        owner->SetModified();
        // The model still holds the deleted pointer until it is rebuilt; the owner then becomes
        // the selection.
        RefreshProjectTree(owner);
    }
    UpdateUIState();
}

void TfmMain::FileNewMonthClick()
{
    TElement *selected = SelectedElement();
    // A month's own year takes the new month; for the project or nothing, no page is shown.
    if (auto *month = dynamic_cast<TElemMonth *>(selected))
        selected = month->Year();
    if (auto *year = dynamic_cast<TElemYear *>(selected))
        ShowMonthPage(year, nullptr);
}
