/*
 * Presents a TMemTable to Qt views. m_columns maps each view column to the index of a visible
 * field and is rebuilt on every resetDone. The table's aboutToReset/resetDone become
 * beginResetModel/endResetModel, and valueChanged becomes dataChanged for that field's column. The
 * table is held by QPointer, and the table's destruction empties the model's columns inside a
 * reset.
 */
#include "MemTableModel.h"

#include "MemTable.h"

#include <QDateTime>
#include <QLocale>

TMemTableModel::TMemTableModel(TMemTable *table, QObject *parent) : QAbstractTableModel(parent)
{
    setTable(table);
}

void TMemTableModel::setTable(TMemTable *table)
{
    // The whole switch sits in one model reset. The old table's connections are cut first, so its
    // signals stop reaching this model.
    beginResetModel();
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (m_table) {
        connect(m_table, &TMemTable::aboutToReset, this, [this] { beginResetModel(); });
        connect(m_table, &TMemTable::resetDone, this, [this] {
            rebuildColumns();
            endResetModel();
        });
        connect(m_table, &TMemTable::valueChanged, this, [this](int row, int field) {
            // A hidden field has no column, so its change is dropped. With fields 0..2 and field 1
            // hidden, m_columns is [0, 2] and field 2 is column 1.
            const int column = int(m_columns.indexOf(field));
            if (column >= 0)
                Q_EMIT dataChanged(index(row, column), index(row, column));
        });
        // Views must stop asking for cells of a table that is going away, so the columns are
        // emptied inside a reset.
        connect(m_table, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_columns.clear();
            endResetModel();
        });
    }
    rebuildColumns();
    endResetModel();
}

void TMemTableModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_table)
        return;
    // Hiding a field goes through a table reset, which reruns this, so the column disappears.
    for (int i = 0; i < m_table->fieldCount(); ++i)
        if (m_table->field(i).visible)
            m_columns.append(i);
}

int TMemTableModel::fieldOfColumn(int column) const
{
    // -1 tells data, headerData and sort that the column shows no field.
    return column >= 0 && column < m_columns.size() ? m_columns[column] : -1;
}

int TMemTableModel::rowCount(const QModelIndex &parent) const
{
    // While the table is being refilled with controls disabled the view must
    // not look at rows that are changing under it.
    if (parent.isValid() || !m_table || m_table->controlsDisabled())
        return 0;
    return m_table->rowCount();
}

int TMemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TMemTableModel::data(const QModelIndex &index, int role) const
{
    const int field = fieldOfColumn(index.column());
    // This checks against the model's own rowCount, which is 0 while controls are disabled, so no
    // cell is read during a refill.
    if (!m_table || field < 0 || index.row() < 0 || index.row() >= rowCount())
        return {};
    const TMemFieldType type = m_table->field(field).type;
    const bool numeric = type == TMemFieldType::Integer || type == TMemFieldType::Float;
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = m_table->value(index.row(), field);
        if (!v.isValid())
            return QString();
        switch (type) {
        case TMemFieldType::Float:
            // Unlike TMemTable::text, numbers and dates follow the user's locale here, including
            // group separators where that locale uses them. Strings and booleans still come from
            // text().
            return QLocale().toString(v.toDouble(), 'g', 15);
        case TMemFieldType::Integer:
            return QLocale().toString(v.toLongLong());
        case TMemFieldType::DateTime:
            return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
        default:
            return m_table->text(index.row(), field);
        }
    }
    case Qt::EditRole:
        // Editors receive the typed value, not the display text.
        return m_table->value(index.row(), field);
    case Qt::TextAlignmentRole:
        return numeric ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int field = fieldOfColumn(section);
    return field >= 0 ? QVariant(m_table->field(field).label()) : QVariant();
}

void TMemTableModel::sort(int column, Qt::SortOrder order)
{
    const int field = fieldOfColumn(column);
    if (!m_table || field < 0)
        return;
    // The sort string is "Name" or "Name:D", never with C, so text fields compare
    // case-sensitively.
    m_table->sort(m_table->field(field).name + (order == Qt::DescendingOrder ? QStringLiteral(":D") : QString()));
}
