/*
 * Presents a TVYKArray as a flat Qt table. The column layout is taken once, at construction, from
 * a row's SetupGridColumns. Each cell reads its text, boldness, colour and alignment from its row
 * and column. The table is changed by its owner; the owner then calls Reload, CellsChanged or
 * RowAppended to tell views, while DeleteRow both deletes the row and announces it.
 */
#include "ArrayTableModel.h"

#include "uvykProperties.h"

#include <QColor>
#include <QFont>

#include <memory>

TGridColumns GridColumnsOf(const TVYKArray &table)
{
    TGridColumns columns;
    // The first row sets the columns. With no rows, a throwaway row from RowClass is used; with
    // neither, there are no columns.
    if (table.Count() > 0) {
        table.Row(0)->SetupGridColumns(columns);
    } else if (table.RowClass()) {
        // The columns are the class's; a row of no module answers for it.
        const std::unique_ptr<TArrayElement> row(table.RowClass()(nullptr));
        row->SetupGridColumns(columns);
    }
    return columns;
}

// The columns are fixed here; Reload does not recompute them.
TArrayTableModel::TArrayTableModel(TVYKArray *table, QObject *parent)
    : QAbstractTableModel(parent), FTable(table), FColumns(GridColumnsOf(*table))
{
}

TArrayElement *TArrayTableModel::RowAt(int row) const
{
    // Out-of-range rows answer nullptr, the guard that data and flags rely on.
    return row >= 0 && row < FTable->Count() ? FTable->Row(row) : nullptr;
}

void TArrayTableModel::Reload()
{
    // The table has already changed; an empty reset makes every view re-read it.
    beginResetModel();
    endResetModel();
}

void TArrayTableModel::CellsChanged()
{
    // Covers every cell; it is skipped on an empty grid, where index(-1, ...) would be invalid.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TArrayTableModel::RowAppended()
{
    // The table already holds the row: announce it as inserted.
    const int row = FTable->Count() - 1;
    // Must follow the append, once per appended row, since Count() - 1 is taken as the new row.
    beginInsertRows({}, row, row);
    endInsertRows();
}

bool TArrayTableModel::DeleteRow(int row)
{
    if (!RowAt(row))
        return false;
    beginRemoveRows({}, row, row);
    // Views are told before the row goes; the answer is the table's own.
    const bool deleted = FTable->Delete(row);
    endRemoveRows();
    return deleted;
}

int TArrayTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FTable->Count();
}

int TArrayTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TArrayTableModel::data(const QModelIndex &index, int role) const
{
    const TArrayElement *row = RowAt(index.row());
    if (!row || index.column() < 0 || index.column() >= columnCount())
        return {};
    const TGridColumn &column = FColumns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return row->CellText(index.column());
    case Qt::FontRole: {
        // A user value is bold; a default or an accepted default is not.
        const TVYKProperty *property = row->ColumnProperty(index.column());
        if (!property)
            return {};
        QFont font;
        // For example, a property that is still default, or whose default was accepted, is drawn
        // in the normal weight.
        font.setBold(!property->IsDefault() && !property->DefaultAccepted());
        return font;
    }
    case Qt::BackgroundRole:
        // Only columns marked TotalGrey get a background; the others keep the view's.
        if (column.Colour == TColumnColour::TotalGrey)
            return QColor::fromRgb(TotalGrey);
        return {};
    case Qt::TextAlignmentRole:
        return column.Alignment == TColumnAlignment::Right ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TArrayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TGridColumn &column = FColumns[size_t(section)];
    if (role == Qt::DisplayRole)
        return column.Caption;
    if (role == Qt::TextAlignmentRole)
        return column.Alignment == TColumnAlignment::Right ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TArrayTableModel::flags(const QModelIndex &index) const
{
    const TArrayElement *row = RowAt(index.row());
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell is editable only when its row names an editor for that column.
    if (row->ColumnEditorKind(index.column()) != TColumnEditorKind::None)
        flags |= Qt::ItemIsEditable;
    return flags;
}
