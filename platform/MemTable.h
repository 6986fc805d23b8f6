#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

// Type of a memory-table field. Text fields cut longer values to their size;
// a memo is text without a limit.
enum class TMemFieldType { String, Memo, Integer, Float, Boolean, DateTime };

struct TMemField
{
    QString name;
    TMemFieldType type = TMemFieldType::String;
    int size = 0;         // characters kept by a String field; 0 keeps all
    QString displayLabel; // column title; empty shows the name
    bool visible = true;

    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
};

// A small in-memory table: named, typed fields and rows of values. Grids,
// previews and reports read it; a sort reorders the rows in place.
//
// Field names are matched without case everywhere, because callers spell the
// same field differently ("yearmonth", "Yearmonth"). A cell that was never set
// is null (an invalid QVariant).
class TMemTable : public QObject
{
    Q_OBJECT

public:
    explicit TMemTable(QObject *parent = nullptr);

    // Structure. Changing the fields drops every row.
    int addField(const QString &name, TMemFieldType type, int size = 0, const QString &label = {});
    void clearFields();
    int fieldCount() const { return int(m_fields.size()); }
    const TMemField &field(int index) const { return m_fields.at(index); }
    int fieldIndex(const QString &name) const; // -1 when there is no such field
    int fieldIndexOrThrow(const QString &name) const;
    void setFieldVisible(const QString &name, bool visible);
    void setFieldLabel(const QString &name, const QString &label);

    // Rows.
    int rowCount() const { return int(m_rows.size()); }
    void clear();                              // empties the table, keeps the fields
    int append();                              // a row of nulls; answers its index
    int appendRow(const QVariantList &values); // values in field order; missing ones stay null
    void setValue(int row, int field, const QVariant &value);
    void setValue(int row, const QString &field, const QVariant &value);
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const;
    bool isNull(int row, int field) const { return !value(row, field).isValid(); }
    // Invariant text of a cell: numbers with ".", booleans "True"/"False", null "".
    QString text(int row, int field) const;
    QString text(int row, const QString &field) const;

    // Sorts the rows by a list of fields separated by ";". Each name may carry
    // options after ":": "C" compares text without case, "D" sorts descending
    // ("Name:DC"). The sort is stable; nulls come first in ascending order.
    void sort(const QString &fieldList);

    // While controls are disabled, changes are collected and views hear of
    // them once, when the outermost enableControls() runs.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

Q_SIGNALS:
    void aboutToReset();
    void resetDone();
    void valueChanged(int row, int field);

private:
    QVariant convert(int field, const QVariant &value) const;
    void beginReset();
    void endReset();
    void checkCell(int row, int field) const;

    std::vector<TMemField> m_fields;
    std::vector<QVariantList> m_rows;
    int m_disabled = 0;
};
