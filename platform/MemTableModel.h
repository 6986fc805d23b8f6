#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TMemTable;

// Read-only item model over a memory table for grids. Its columns are the
// table's visible fields, so hiding a field hides its grid column. The table
// is not owned; the model follows its changes.
class TMemTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TMemTableModel(TMemTable *table = nullptr, QObject *parent = nullptr);

    void setTable(TMemTable *table);
    TMemTable *table() const { return m_table; }
    int fieldOfColumn(int column) const; // table field shown in a column, -1 outside

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the table itself by the column's field (typed, case-sensitive).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void rebuildColumns();

    QPointer<TMemTable> m_table;
    QList<int> m_columns;
};
