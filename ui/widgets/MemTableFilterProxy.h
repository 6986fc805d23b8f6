#pragma once

// The dataset side of a memory-table grid: between the grid and the table's
// model it keeps a filter text that chooses the rows shown, and passes the
// grid's title-click sort on to the table itself.
//
//   grid -> TMemTableFilterProxy -> TMemTableModel -> TMemTable
//
// A filter text is conditions joined by "and", each optionally in
// parentheses; a field is a name or a name in brackets; a value is a quoted
// text (apostrophes doubled), a number or null:
//
//   (Country = 'France') and ([Fuel] <> 'O''Brien') and (Name like 'bio%') and (Detail= null)
//   Id=3
//
// "=" and "<>" compare the cell's text exactly (as numbers in numeric
// fields); a null cell reads as empty text except against null.
// "like" takes "%" for any run of characters and "_" for one, ignoring case.

#include "TessalyError.h"

#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>
#include <vector>

class TMemTable;
class TMemTableModel;

// A filter text that cannot be read; the position counts from 0.
class EFilterError : public ETessaly
{
public:
    EFilterError(const QString &message, int position) : ETessaly(message), Position(position) {}
    int Position;
};

class TMemTableFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // "[field] ASC" or "[field] DESC", several joined by ";". The handler
    // sorts the table and answers whether it did.
    using TUserSortEvent = std::function<bool(const QString &sortText)>;

    enum class TOperator { Equal, NotEqual, Like };
    // One condition of a filter text.
    struct TCondition
    {
        QString field;
        TOperator op = TOperator::Equal;
        bool null = false; // against null rather than a value
        QString value;
    };

    explicit TMemTableFilterProxy(QObject *parent = nullptr);

    // Shows the model (not owned); nullptr shows nothing.
    void SetTableModel(TMemTableModel *model);
    TMemTableModel *TableModel() const;
    TMemTable *Table() const;
    // A table with fields: a closed dataset has none.
    bool IsOpen() const;

    QString Filter() const { return m_filter; }
    // A text that cannot be read raises EFilterError and keeps the filter
    // in force; so does a field the open table lacks.
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    // The table row behind a grid row; -1 outside.
    int TableRow(int row) const;
    // Name of the table field shown in the column; empty outside.
    QString FieldOfColumn(int column) const;
    // The grid column of the field; -1 when it is not shown.
    int ColumnOfField(const QString &field) const;

    // The grid's title click: its sort text goes to OnUserSort, or to
    // DefaultSort without one.
    TUserSortEvent OnUserSort;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Row titles are blank, as a record indicator; a cell's tip is its text,
    // which a narrow column cuts short.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Sorts the table on the fields of the sort text, descending ones with
    // ":D"; false for an empty or unknown field list.
    bool DefaultSort(const QString &sortText);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool Accepts(const TMemTable &table, int row, const TCondition &condition) const;

    QString m_filter;
    bool m_filtered = false;
    std::vector<TCondition> m_conditions;
    std::vector<QRegularExpression> m_patterns; // one per condition; only "like" ones are set
};

// The conditions of a filter text, in order; raises EFilterError.
std::vector<TMemTableFilterProxy::TCondition> ParseFilter(const QString &filter);
// The text quoted for a filter: in apostrophes, each apostrophe doubled.
QString QuotedFilterText(const QString &text);
// The field names of a sort text, in order.
QStringList SortTextFields(const QString &sortText);
