#pragma once

// A context menu for a memory-table grid that filters and sorts the grid's
// rows by the value under the mouse: filter by the selected value, filter
// excluding it, filter by a typed pattern, remove everything it added, and
// sort ascending or descending by the column.
//
//   auto *menu = new TDBFilterPopupMenu(form);
//   menu->setDbgrid(grLookup);   // the grid's model is a TMemTableFilterProxy
//
// The filters it writes are the proxy's filter texts, conditions joined by
// " and ": "(Country = 'France')", "(Country= null)", "([Country] <> 'France')",
// "([Country]<> null)", "(Name like 'bio%')".

#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;
class TMemTableFilterProxy;

class TDBFilterPopupMenu : public QObject
{
    Q_OBJECT

public:
    // The six items, in menu order (a separator stands before the sorts).
    enum TItem {
        piFilterBySelection,
        piFilterByExcludingSelection,
        piFilterFor,
        piFilterRemove,
        piSortAsc,
        piSortDesc
    };
    static constexpr int ItemCount = 6;

    // Told of every field the menu selects; may replace it.
    using TNotifyFieldSelectedEvent = std::function<void(TDBFilterPopupMenu *sender, QString &field)>;
    // Asked before an action; the action runs when it answers true.
    using TNotifyPopupFilterEvent = std::function<bool(TDBFilterPopupMenu *sender, const QString &field)>;

    explicit TDBFilterPopupMenu(QObject *parent = nullptr);
    ~TDBFilterPopupMenu() override;

    // Captions of the items by TItem.
    QString Caption(int index) const;
    void SetCaption(int index, const QString &caption);
    void setCaptionSortDesc(const QString &c) { SetCaption(piSortDesc, c); }

    // The grid served. Assigning it makes the menu the grid's context menu,
    // follows the grid's own title-click sorts and remembers the filter the
    // rows have now, which "Remove Filter/Sort" restores.
    QTableView *dbgrid() const { return m_grid; }
    void setDbgrid(QTableView *grid);
    // The grid's rows; nullptr without a grid or when its model is not one.
    TMemTableFilterProxy *Dataset() const;

    // The "Filter For ..." prompt.
    QString InputQueryCaption = QStringLiteral("Filter");
    QString InputQueryPrompt = QStringLiteral("Please set your filter");

    TNotifyFieldSelectedEvent OnFieldSelected;
    TNotifyPopupFilterEvent OnFilterBySelection;
    TNotifyPopupFilterEvent OnFilterByExcludingSelection;
    TNotifyPopupFilterEvent OnFilterFor;
    TNotifyPopupFilterEvent OnFilterRemove;
    TNotifyPopupFilterEvent OnSortAsc;
    TNotifyPopupFilterEvent OnSortDesc;
    // After every action, whether it ran or not; its answer is ignored.
    TNotifyPopupFilterEvent OnAfterFilter;

    QString SelectedField() const { return m_selectedField; }
    QString SortField() const { return m_sortField; }
    bool SortAscending() const { return m_sortAscending; }

    // The inner menu ("FilterPopup") and its items.
    QMenu *Menu() const { return m_menu; }
    QAction *Item(TItem item) const { return m_items[item]; }

    // Prepares the items for a menu opened at `pos` of a part of the grid
    // (its viewport, column titles or row titles): a data column selects its
    // field and enables every item; the row titles or no column enable only
    // "Remove Filter/Sort"; without open rows nothing is enabled.
    void PreparePopup(QWidget *part, const QPoint &pos);
    // Prepares and shows the menu there.
    void Popup(QWidget *part, const QPoint &pos);

    // An item as if clicked: its "before" event, the action when allowed,
    // then OnAfterFilter.
    void Click(TItem item);

private:
    void SelectField(QString field);
    bool RunAction(TItem item);
    bool FilterBySelection(bool excluding);
    bool FilterFor();
    bool FilterRemove();
    bool Sort(bool ascending);
    void AddCondition(const QString &condition);
    // The selected field's value in the current record, as filter text.
    QString CurrentValueCondition(bool excluding) const;
    int CurrentTableRow() const;
    void FollowGridSort();

    QMenu *m_menu;
    std::array<QAction *, ItemCount> m_items{};
    QPointer<QTableView> m_grid;
    QString m_selectedField;
    QString m_sortField;
    bool m_sortAscending = true;
    QString m_originalFilter;
    bool m_originalFiltered = false;
};
