#pragma once

// One module table as a Qt item model: a row per table row, the columns its
// row class sets up (captions, widths, alignment, the grey total column).
// Cells show the row's CellText; a cell whose property holds a user value
// is bold; a cell is editable exactly when the row class gives its column an
// editor. The model reads the table on every request, so a repaint shows
// what the table holds; Reload() tells the view that rows came or went.

#include "uElement.h"

#include <QAbstractTableModel>
#include <QColor>

class TArrayTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The background of a row class's total column.
    static constexpr QRgb TotalGrey = qRgb(231, 231, 231);

    TArrayTableModel(TVYKArray *table, QObject *parent = nullptr);

    TVYKArray *Table() const { return FTable; }
    const TGridColumns &Columns() const { return FColumns; }
    // The table row of a model row; nullptr out of range.
    TArrayElement *RowAt(int row) const;
    // The rows anew (a view forgets its editor and current cell).
    void Reload();
    // Every cell repaints (values changed, the rows stayed).
    void CellsChanged();
    // A row appended to the table shows.
    void RowAppended();
    // The row is deleted from the table and the view.
    bool DeleteRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    TVYKArray *FTable;
    TGridColumns FColumns;
};

// The columns a table's row class sets up (a row is made for the asking
// when the table has none).
TGridColumns GridColumnsOf(const TVYKArray &table);
