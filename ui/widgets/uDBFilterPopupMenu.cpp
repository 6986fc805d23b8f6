/*
 * A context menu for a grid whose model is a TMemTableFilterProxy. Right-clicking a cell or a
 * column title selects that column's field and the current record. The menu items add conditions
 * to the proxy's filter text, restore the filter found when the grid was attached, or sort the
 * table on the field. setDbgrid connects the grid parts and records the original filter.
 * PreparePopup runs before each showing to pick m_selectedField and enable items, and Click lets
 * the matching handler veto the action, then calls OnAfterFilter either way.
 */
#include "uDBFilterPopupMenu.h"

#include "MemTable.h"
#include "MemTableFilterProxy.h"
#include "Pictures.h"
#include "Prompter.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

struct TItemDesign
{
    const char *caption;
    int picture; // in imBtns(), -1 none
};

// The entries are in TItem order, because index i is cast to TItem and stored in m_items[i].
constexpr std::array<TItemDesign, TDBFilterPopupMenu::ItemCount> ItemDesigns{{
    {"Filter By Selection", int(TButtonImage::Filter)},
    {"Filter Excluding Selection", -1},
    {"Filter For ...", -1},
    {"Remove Filter/Sort", int(TButtonImage::RemoveFilter)},
    {"Sort Ascending", int(TButtonImage::SortAscending)},
    {"Sort descending", int(TButtonImage::SortDescending)},
}};

// The grid and its column and row titles.
std::array<QAbstractItemView *, 3> GridParts(QTableView *grid)
{
    // The row titles are included so a click there also opens the menu, though with no column only
    // Remove Filter/Sort is enabled.
    return {grid, grid->horizontalHeader(), grid->verticalHeader()};
}

} // namespace

TDBFilterPopupMenu::TDBFilterPopupMenu(QObject *parent) : QObject(parent), m_menu(new QMenu)
{
    m_menu->setObjectName(QStringLiteral("FilterPopup"));
    for (int i = 0; i < ItemCount; ++i) {
        // The separator goes between the filter items and the sort items.
        if (i == piSortAsc)
            m_menu->addSeparator();
        QAction *action = m_menu->addAction(QString::fromLatin1(ItemDesigns[i].caption));
        if (ItemDesigns[i].picture >= 0)
            action->setIcon(imBtns().Icon(ItemDesigns[i].picture));
        // The loop captures i by value, so each action reports its own item.
        connect(action, &QAction::triggered, this, [this, i] { Click(TItem(i)); });
        m_items[i] = action;
    }
}

// The menu is a window of its own, not a child of the grid.
TDBFilterPopupMenu::~TDBFilterPopupMenu()
{
    delete m_menu;
}

QString TDBFilterPopupMenu::Caption(int index) const
{
    return index >= 0 && index < ItemCount ? m_items[index]->text() : QString();
}

void TDBFilterPopupMenu::SetCaption(int index, const QString &caption)
{
    if (index >= 0 && index < ItemCount)
        m_items[index]->setText(caption);
}

TMemTableFilterProxy *TDBFilterPopupMenu::Dataset() const
{
    return m_grid ? qobject_cast<TMemTableFilterProxy *>(m_grid->model()) : nullptr;
}

void TDBFilterPopupMenu::setDbgrid(QTableView *grid)
{
    // This drops every connection from the old grid's parts to this object, so they no longer open
    // the menu.
    if (m_grid)
        for (QAbstractItemView *part : GridParts(m_grid))
            disconnect(part, &QWidget::customContextMenuRequested, this, nullptr);
    m_grid = grid;
    if (!grid)
        return;
    // Each scroll area reports points of its viewport.
    for (QAbstractItemView *part : GridParts(grid)) {
        part->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(part, &QWidget::customContextMenuRequested, this,
                [this, source = part->viewport()](const QPoint &pos) { Popup(source, pos); });
    }
    FollowGridSort();
    if (TMemTableFilterProxy *rows = Dataset()) {
        // These values are remembered so that FilterRemove can restore them.
        m_originalFilter = rows->Filter();
        m_originalFiltered = rows->Filtered();
    }
}

// A sort the grid made by a title click also selects its first field.
void TDBFilterPopupMenu::FollowGridSort()
{
    TMemTableFilterProxy *rows = Dataset();
    if (!rows)
        return;
    // The rows may outlive the menu.
    rows->OnUserSort = [menu = QPointer(this), rows, previous = rows->OnUserSort](const QString &sortText) {
        const bool sorted = previous ? previous(sortText) : rows->DefaultSort(sortText);
        const QStringList fields = SortTextFields(sortText);
        // The field is selected only when the sort succeeded and the table knows its first field,
        // and the name is taken as the table stores it.
        if (menu && sorted && !fields.isEmpty() && rows->Table())
            if (const int f = rows->Table()->fieldIndex(fields.first()); f >= 0)
                menu->m_selectedField = rows->Table()->field(f).name;
        return sorted;
    };
}

void TDBFilterPopupMenu::SelectField(QString field)
{
    // The handler sees the new field before m_selectedField changes to it.
    if (OnFieldSelected)
        OnFieldSelected(this, field);
    m_selectedField = field;
}

void TDBFilterPopupMenu::PreparePopup(QWidget *part, const QPoint &pos)
{
    // The field is cleared first, so a click off the columns leaves none and RunAction refuses
    // every item except Remove.
    m_selectedField.clear();
    const TMemTableFilterProxy *rows = Dataset();
    if (!rows || !rows->IsOpen()) {
        for (QAction *item : m_items)
            item->setEnabled(false);
        return;
    }
    QHeaderView *titles = m_grid->horizontalHeader();
    int column = -1;
    if (part == m_grid->viewport())
        column = m_grid->columnAt(pos.x());
    else if (part == titles || part == titles->viewport())
        column = titles->logicalIndexAt(pos);
    const bool onData = column >= 0;
    if (onData) {
        // The value acted on is that of the current record: the row clicked.
        if (part == m_grid->viewport())
            if (const int row = m_grid->rowAt(pos.y()); row >= 0)
                m_grid->setCurrentIndex(m_grid->model()->index(row, column));
        SelectField(rows->FieldOfColumn(column));
    }
    for (int i = 0; i < ItemCount; ++i)
        m_items[i]->setEnabled(onData || i == piFilterRemove);
}

void TDBFilterPopupMenu::Popup(QWidget *part, const QPoint &pos)
{
    PreparePopup(part, pos);
    m_menu->popup(part->mapToGlobal(pos));
}

void TDBFilterPopupMenu::Click(TItem item)
{
    static const std::array<TNotifyPopupFilterEvent TDBFilterPopupMenu::*, ItemCount> before{
        &TDBFilterPopupMenu::OnFilterBySelection, &TDBFilterPopupMenu::OnFilterByExcludingSelection,
        &TDBFilterPopupMenu::OnFilterFor,         &TDBFilterPopupMenu::OnFilterRemove,
        &TDBFilterPopupMenu::OnSortAsc,           &TDBFilterPopupMenu::OnSortDesc};
    const TNotifyPopupFilterEvent &ask = this->*before[item];
    // The action runs when there is no handler or the handler answers true, but OnAfterFilter is
    // called in both cases.
    if (!ask || ask(this, m_selectedField))
        RunAction(item);
    if (OnAfterFilter)
        OnAfterFilter(this, m_selectedField);
}

bool TDBFilterPopupMenu::RunAction(TItem item)
{
    if (!Dataset() || (item != piFilterRemove && m_selectedField.isEmpty()))
        return false;
    switch (item) {
    case piFilterBySelection:
        return FilterBySelection(false);
    case piFilterByExcludingSelection:
        return FilterBySelection(true);
    case piFilterFor:
        return FilterFor();
    case piFilterRemove:
        return FilterRemove();
    case piSortAsc:
        return Sort(true);
    case piSortDesc:
        return Sort(false);
    }
    return false;
}

int TDBFilterPopupMenu::CurrentTableRow() const
{
    const TMemTableFilterProxy *rows = Dataset();
    // With no current index, grid row 0 is used; TableRow gives -1 when the grid is empty.
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    return rows->TableRow(row);
}

QString TDBFilterPopupMenu::CurrentValueCondition(bool excluding) const
{
    const TMemTable *table = Dataset()->Table();
    const int row = CurrentTableRow();
    const int field = table->fieldIndex(m_selectedField);
    // No row, an unknown field or a null cell all produce a test against null.
    const bool null = row < 0 || field < 0 || table->isNull(row, field);
    const QString f = m_selectedField;
    if (excluding)
        return null ? QStringLiteral("([%1]<> null)").arg(f)
                    : QStringLiteral("([%1] <> %2)").arg(f, QuotedFilterText(table->text(row, field)));
    return null ? QStringLiteral("(%1= null)").arg(f)
                : QStringLiteral("(%1 = %2)").arg(f, QuotedFilterText(table->text(row, field)));
}

void TDBFilterPopupMenu::AddCondition(const QString &condition)
{
    TMemTableFilterProxy *rows = Dataset();
    const QString filter = rows->Filter();
    // Conditions are joined with " and ". If SetFilter raises EFilterError, the old filter stays,
    // SetFiltered is not reached, and the error leaves Click.
    rows->SetFilter(filter.isEmpty() ? condition : filter + QStringLiteral(" and ") + condition);
    rows->SetFiltered(true);
}

bool TDBFilterPopupMenu::FilterBySelection(bool excluding)
{
    AddCondition(CurrentValueCondition(excluding));
    return true;
}

bool TDBFilterPopupMenu::FilterFor()
{
    const std::optional<QString> pattern =
        Prompter().TextInput({.caption = InputQueryCaption, .label = InputQueryPrompt, .text = QString()});
    // A cancelled prompt adds nothing.
    if (!pattern)
        return false;
    // The typed text is quoted as is, so any "%" or "_" in it acts as a wildcard.
    AddCondition(QStringLiteral("(%1 like %2)").arg(m_selectedField, QuotedFilterText(*pattern)));
    return true;
}

bool TDBFilterPopupMenu::FilterRemove()
{
    TMemTableFilterProxy *rows = Dataset();
    rows->SetFiltered(m_originalFiltered);
    // The filter text and its on/off state found by setDbgrid are put back.
    rows->SetFilter(m_originalFilter);
    return true;
}

bool TDBFilterPopupMenu::Sort(bool ascending)
{
    TMemTable *table = Dataset()->Table();
    if (!table || table->fieldIndex(m_selectedField) < 0)
        return false;
    m_sortField = m_selectedField;
    m_sortAscending = ascending;
    // ":D" marks the field as descending for the table's sort.
    table->sort(ascending ? m_selectedField : m_selectedField + QStringLiteral(":D"));
    return true;
}
