/*
 * Keeps a table's fields and rows in two vectors and sends every structural change through
 * beginReset/endReset, which emit aboutToReset and resetDone unless controls are disabled. Each
 * value is passed through convert, so a cell holds either null or a value of its field's type;
 * anything else throws EConvertError. Name lookups ignore case, and fieldIndexOrThrow turns an
 * unknown name into an ETessaly. disableControls and enableControls nest through a counter: the
 * first disable emits aboutToReset, the last enable emits resetDone, and no signal goes out
 * between them.
 */
#include "MemTable.h"

#include "TessalyError.h"

#include <QDateTime>

#include <algorithm>

TMemTable::TMemTable(QObject *parent) : QObject(parent)
{
}

int TMemTable::addField(const QString &name, TMemFieldType type, int size, const QString &label)
{
    if (name.trimmed().isEmpty())
        throw ETessaly(QStringLiteral("A memory table field needs a name"));
    if (fieldIndex(name) >= 0)
        throw ETessaly(QStringLiteral("Duplicate field name '%1'").arg(name));
    // Rows are dropped rather than widened, so every row keeps exactly fieldCount() values. A
    // negative size is stored as 0, which keeps all characters.
    beginReset();
    m_rows.clear();
    m_fields.push_back(TMemField{name, type, std::max(0, size), label, true});
    endReset();
    return fieldCount() - 1;
}

void TMemTable::clearFields()
{
    beginReset();
    m_rows.clear();
    m_fields.clear();
    endReset();
}

int TMemTable::fieldIndex(const QString &name) const
{
    // Linear search where the first match wins; addField refuses duplicates, so at most one field
    // can match.
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TMemTable::fieldIndexOrThrow(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw ETessaly(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

void TMemTable::setFieldVisible(const QString &name, bool visible)
{
    const int i = fieldIndexOrThrow(name);
    // An unchanged flag returns before the reset, so views are not rebuilt for nothing.
    if (m_fields[i].visible == visible)
        return;
    beginReset();
    m_fields[i].visible = visible;
    endReset();
}

void TMemTable::setFieldLabel(const QString &name, const QString &label)
{
    const int i = fieldIndexOrThrow(name);
    beginReset();
    m_fields[i].displayLabel = label;
    endReset();
}

void TMemTable::clear()
{
    beginReset();
    m_rows.clear();
    endReset();
}

int TMemTable::append()
{
    beginReset();
    // Holds fieldCount() invalid QVariants, and those read as null.
    m_rows.emplace_back(QVariantList(fieldCount()));
    endReset();
    return rowCount() - 1;
}

int TMemTable::appendRow(const QVariantList &values)
{
    // Extra values throw; missing ones leave the trailing cells null. For example, a 3-field table
    // given 2 values gets the row [v0, v1, null].
    if (values.size() > fieldCount())
        throw ETessaly(QStringLiteral("%1 values for a table of %2 fields").arg(values.size()).arg(fieldCount()));
    QVariantList row(fieldCount());
    for (int i = 0; i < values.size(); ++i)
        row[i] = convert(i, values[i]); // converts before anything is added
    beginReset();
    m_rows.push_back(std::move(row));
    endReset();
    return rowCount() - 1;
}

void TMemTable::checkCell(int row, int field) const
{
    // Any negative or too-large index throws, so value and setValue never read or write outside
    // the vectors.
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        throw ETessaly(QStringLiteral("No cell at row %1, field %2").arg(row).arg(field));
}

void TMemTable::setValue(int row, int field, const QVariant &value)
{
    checkCell(row, field);
    // Only valueChanged is emitted, not a reset. While controls are disabled the change is
    // announced by the final resetDone instead.
    m_rows[row][field] = convert(field, value);
    if (!controlsDisabled())
        Q_EMIT valueChanged(row, field);
}

void TMemTable::setValue(int row, const QString &field, const QVariant &value)
{
    setValue(row, fieldIndexOrThrow(field), value);
}

QVariant TMemTable::value(int row, int field) const
{
    checkCell(row, field);
    return m_rows[row][field];
}

QVariant TMemTable::value(int row, const QString &field) const
{
    return value(row, fieldIndexOrThrow(field));
}

QString TMemTable::text(int row, int field) const
{
    // QString::number ignores the locale and keeps 15 significant digits, so 0.1 gives "0.1" and
    // 1234.5 gives "1234.5". Integers and text fall through to toString.
    const QVariant v = value(row, field);
    if (!v.isValid())
        return {};
    switch (m_fields[field].type) {
    case TMemFieldType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case TMemFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TMemFieldType::DateTime:
        return v.toDateTime().toString(Qt::ISODate);
    default:
        return v.toString();
    }
}

QString TMemTable::text(int row, const QString &field) const
{
    return text(row, fieldIndexOrThrow(field));
}

QVariant TMemTable::convert(int field, const QVariant &value) const
{
    // An invalid or null variant clears the cell instead of being converted.
    if (!value.isValid() || value.isNull())
        return {};
    const TMemField &f = m_fields.at(field);
    auto refuse = [&]() {
        return EConvertError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), f.name));
    };
    switch (f.type) {
    case TMemFieldType::String: {
        QString s = value.toString();
        // With size 5, "Tessaly" is stored as "Tessa". Memo fields never cut.
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return s;
    }
    case TMemFieldType::Memo:
        return value.toString();
    case TMemFieldType::Integer: {
        bool ok = false;
        // Strings are trimmed and parsed without the locale, so " 42 " gives 42 and "4.5" is
        // refused. Other types use QVariant's own conversion.
        const qlonglong n =
            value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            throw refuse();
        return n;
    }
    case TMemFieldType::Float: {
        bool ok = false;
        // String input needs "." as the decimal mark; text that does not parse throws.
        const double d =
            value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            throw refuse();
        return d;
    }
    case TMemFieldType::Boolean:
        // Text must be "true"/"false" in any case, or "1"/"0"; "yes" throws. Other types use
        // QVariant::toBool.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
                return true;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
                return false;
            throw refuse();
        }
        return value.toBool();
    case TMemFieldType::DateTime: {
        // Strings must parse as Qt::ISODate; anything else gives an invalid QDateTime and is
        // refused.
        const QDateTime dt = value.typeId() == QMetaType::QString
                                 ? QDateTime::fromString(value.toString().trimmed(), Qt::ISODate)
                                 : value.toDateTime();
        if (!dt.isValid())
            throw refuse();
        return dt;
    }
    }
    // Reached only for a type value outside the listed cases; it stores null.
    return {};
}

namespace {

// One entry of a parsed sort list: the field's index, its type, and whether the C and D options
// were given.
struct SortKey
{
    int field = 0;
    TMemFieldType type = TMemFieldType::String;
    bool ignoreCase = false;
    bool descending = false;
};

int compareValues(const QVariant &a, const QVariant &b, const SortKey &key)
{
    // A null counts as smaller than any value, and two nulls are equal. With a null and a 5: 0 - 1
    // = -1, so the null comes first; the D option negates this and puts nulls last.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (key.type) {
    case TMemFieldType::String:
    case TMemFieldType::Memo:
        return QString::compare(a.toString(), b.toString(), key.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    case TMemFieldType::Integer: {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TMemFieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TMemFieldType::Boolean:
        // false sorts before true.
        return int(a.toBool()) - int(b.toBool());
    case TMemFieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

void TMemTable::sort(const QString &fieldList)
{
    // Parse everything first, so a bad list leaves the order untouched.
    std::vector<SortKey> keys;
    // "Name:DC" yields the field Name with descending and case-insensitive set. Empty parts are
    // skipped, and an unknown field or option letter throws before any row moves.
    for (const QString &part : fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        const int colon = item.indexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? item : item.left(colon)).trimmed();
        SortKey key;
        key.field = fieldIndexOrThrow(name);
        key.type = m_fields[key.field].type;
        if (colon >= 0) {
            for (QChar c : item.mid(colon + 1).trimmed()) {
                if (c.toUpper() == QLatin1Char('C'))
                    key.ignoreCase = true;
                else if (c.toUpper() == QLatin1Char('D'))
                    key.descending = true;
                else
                    throw ETessaly(QStringLiteral("Unknown sort option '%1' in '%2'").arg(c).arg(item));
            }
        }
        keys.push_back(key);
    }
    // With no keys or fewer than two rows nothing can change, so no reset signals are sent.
    if (keys.empty() || m_rows.size() < 2)
        return;
    beginReset();
    // stable_sort keeps equal rows in their previous order. Keys are tried in list order, and the
    // first non-zero comparison decides.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QVariantList &a, const QVariantList &b) {
        for (const SortKey &key : keys) {
            int c = compareValues(a[key.field], b[key.field], key);
            if (key.descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    endReset();
}

void TMemTable::disableControls()
{
    // Only the outermost call announces the reset; nested calls just count.
    if (m_disabled++ == 0)
        Q_EMIT aboutToReset();
}

void TMemTable::enableControls()
{
    // An enable without a matching disable is ignored, so the counter never goes below zero.
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0)
        Q_EMIT resetDone();
}

void TMemTable::beginReset()
{
    // While disabled, the pair emitted by disableControls/enableControls covers every change, so
    // none is announced on its own.
    if (!controlsDisabled())
        Q_EMIT aboutToReset();
}

void TMemTable::endReset()
{
    if (!controlsDisabled())
        Q_EMIT resetDone();
}
