/*
 * Holds the defaults database as a tree that loads from and saves to XML. TDefDefaults owns
 * TDefVersions, and each TDefVersion owns value lists (TDefMaps), lookup tables (TDefLookups),
 * per-module defaults (TDefModules, then TDefValues, then TDefProperty) and chain templates
 * (TDefChains). Each leaf keeps its raw text lines and parses them on demand into a TTable or
 * TParsed, which it obtains by passing the lines and column names to a cache member. It keeps
 * answers it has already worked out, such as pick orders, numbers and matched lines, inside that
 * parsed object. Items are addressed by GUID or by index in a value list. Lookups, module defaults
 * and templates key their lines by comma-separated indices, with ';' between alternatives and '*'
 * or -1 matching anything.
 */
#include "uDefaults.h"

#include "SimpleXml.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <unordered_map>

namespace {

// The escape character handed to UnescapeText and EscapeText for value-list text and fields,
// lookup values, cell values and details, and the References text.
const QChar kEscape = QLatin1Char('\\');
// Stored multi-line texts keep their line breaks and commas as they are.
const QString kTextKeep = QStringLiteral("\r\n,");
const QString kTextExtra = QStringLiteral("<>");
// Separates the details of the cells within one row of a whole-table default, while '|' separates
// rows (see DecodeDefault).
const QChar kBrokenBar = QChar(0x00A6);

// A whole decimal number, sign allowed, nothing else (no blanks).
bool StrictInt(QStringView text, int &value)
{
    // Empty text, a lone sign, any blank and any non-digit all fail, and value is left untouched
    // whenever the result is false.
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // The running value may reach one past int's maximum so that "-2147483648" passes;
        // anything larger stops at once, before the 64-bit value could overflow, however many
        // digits follow.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    // Catches "2147483648" and "+2147483648", which pass the loop's bound but do not fit in int
    // once the sign is applied.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

// IntOr("12", -1) is 12, but IntOr(" 12", -1) is -1 because StrictInt takes no blanks;
// TrimmedIntOr runs the text through TrimBlanks first and so gives 12.
int IntOr(const QString &text, int def)
{
    int v;
    return StrictInt(text, v) ? v : def;
}

int TrimmedIntOr(const QString &text, int def)
{
    return IntOr(TrimBlanks(text), def);
}

// Lines of a text split at CR LF, CR or LF; a trailing line break adds no line.
TAString SplitLines(const QString &text)
{
    // Examples: "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b"; an empty text gives
    // no lines at all.
    TAString lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // A CR directly followed by LF is one break, so the LF is skipped here rather than
            // producing an extra empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString JoinLines(const TAString &lines)
{
    // Joins with LF only, so lines read with CR LF or CR breaks are written back with LF.
    return lines.join(QLatin1Char('\n'));
}

// Key and value of a "key=value" line; without "=" the whole line is the key.
QString KeyOf(const QString &line)
{
    // The text is split at the first '=', so a value may itself contain '='. For example, "g=a=b"
    // has key "g" and value "a=b".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString ValueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without '=' has an empty value, the same as "key=".
    return eq < 0 ? QString() : line.mid(eq + 1);
}

TAString SplitAttr(const TSimpleXmlElem *elem, const QString &name)
{
    TAString items;
    SplitText(elem->Attribute(name), QLatin1Char(','), items);
    return items;
}

template <class T>
bool IdentPredicate(const TBaseElem *child, const QString &text)
{
    // Both the type and the ident must match, so a child of another type with the same ident is
    // passed over.
    return dynamic_cast<const T *>(child) && SameTextIgnoringAsciiCase(child->Ident, text);
}

// Finds a child by name ignoring case; a missing one is added with `newIdent`.
// `names` remembers where a name was found; a child renamed since is sought afresh.
template <class T, class NewIdent>
T *ChildByIdent(TBaseElemList *list, const TChildNames &names, const QString &name, NewIdent newIdent)
{
    // A remembered position is only a hint. It is checked with IdentPredicate, and on a miss the
    // list is searched linearly and the new position is remembered.
    int i = names.Find(list->Children, name);
    if (i < 0 || !IdentPredicate<T>(list->Item(i), name)) {
        i = list->FindIndex(&IdentPredicate<T>, name);
        if (i >= 0)
            names.Remember(list->Children, name, i);
    }
    if (i >= 0)
        return static_cast<T *>(list->Item(i));
    // A missing child is created rather than reported, so callers such as MapByIdent use the
    // result directly. Its ident comes from newIdent and may differ from name, as with
    // MakeIdentifier in PropByName and ModuleByName.
    auto *child = static_cast<T *>(list->AddNew());
    child->Ident = newIdent();
    return child;
}

// The platform's comma text: items separated by commas or blanks; an item
// may be double-quoted (doubled quotes inside) to hold either.
TAString ParseCommaText(const QString &text)
{
    // Example: the text a, "b c", gives "a", "b c" and a final empty item, because a comma
    // followed only by blanks still opens one more item.
    TAString items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        // Every character whose code is at or below the space counts as a blank, control
        // characters included.
        while (i < n && text.at(i).unicode() <= u' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // Inside quotes, a doubled quote stands for one quote character and does not
                    // end the item.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An unquoted item ends at a blank or a comma, so "a b" gives two items, just as "a,b"
            // does.
            while (i < n && text.at(i).unicode() > u' ' && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        items.append(item);
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            if (i >= n)
                items.append(QString());
        }
    }
    return items;
}

QString MakeCommaText(const TAString &items)
{
    TAString parts;
    for (const QString &item : items) {
        // Empty items are quoted so that ParseCommaText reads them back as items; the items a, "b
        // c" and x"y are written as a,"b c","x""y".
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= u' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(item);
        }
    }
    return parts.join(QLatin1Char(','));
}

void SetLinesText(TSimpleXmlElem *elem, const TAString &lines)
{
    // Lines are joined without escaping; only value lists and References escape their text. An
    // empty list writes no text at all.
    if (!lines.isEmpty())
        elem->SetText(JoinLines(lines));
}

// Pick lists sort on one fixed locale, so that the first entry (which
// becomes a default) is the same on every machine.
const QCollator &PickCollator()
{
    // Built once on the first call and shared by every later sort.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedKingdom));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

int IndexOfPickText(const TPickItems &items, const QString &text)
{
    // The first match wins and ASCII case is ignored, so "OTHER" counts as "Other".
    for (int i = 0; i < items.size(); ++i)
        if (SameTextIgnoringAsciiCase(items.at(i).Text, text))
            return i;
    return -1;
}

// The first of "-", "Unknown" and "U/K" (in that priority) present in the list.
int UnknownEntry(const TPickItems &items)
{
    for (const char *word : {"-", "Unknown", "U/K"}) {
        const int i = IndexOfPickText(items, QLatin1String(word));
        if (i >= 0)
            return i;
    }
    return -1;
}

// "Other" goes last and the unknown entry first in a sorted pick list.
void MoveSpecialPickItems(TPickItems &items)
{
    const int other = IndexOfPickText(items, QStringLiteral("Other"));
    // "Other" is moved first, and the unknown entry is looked up afterwards because that move can
    // shift its position. Example: Barley, Other, Unknown, Wheat becomes Barley, Unknown, Wheat,
    // Other, and then Unknown, Barley, Wheat, Other.
    if (other >= 0 && other != items.size() - 1)
        items.move(other, items.size() - 1);
    const int unknown = UnknownEntry(items);
    // An unknown entry that is already first needs no move.
    if (unknown > 0)
        items.move(unknown, 0);
}

void ArrangePickList(TPickItems &items)
{
    const QCollator &collator = PickCollator();
    // The stable sort keeps items that collate equal in the order they had before.
    std::stable_sort(items.begin(), items.end(), [&collator](const TPickItem &a, const TPickItem &b) {
        return collator.compare(a.Text, b.Text) < 0;
    });
    MoveSpecialPickItems(items);
}

// The key under which a text is found ignoring case: two texts compare equal
// ignoring case exactly when their keys are equal.
QString CaseKey(const QString &text)
{
    // Each ASCII letter is lowered directly. Every other code unit goes through Unicode case
    // folding, and a surrogate pair is folded as one code point and written back as a pair. The
    // key is written in place over a copy of the text.
    QString key = text;
    char16_t *d = reinterpret_cast<char16_t *>(key.data());
    const qsizetype n = key.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                d[i] = char16_t(c + 32);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, d[i + 1]));
            d[i] = QChar::highSurrogate(folded);
            d[i + 1] = QChar::lowSurrogate(folded);
            ++i;
        } else {
            d[i] = QChar::toCaseFolded(c);
        }
    }
    return key;
}

// How an item's text places it in a pick list.
enum : quint8 { kPickPlain = 0, kPickOther = 1, kPickDash = 2, kPickUnknown = 3, kPickUK = 4 };

// Computed once for each sorted position in Order, so FirstPickIndex can test roles without
// comparing texts on every call.
quint8 PickRole(const QString &text)
{
    if (SameTextIgnoringAsciiCase(text, QStringLiteral("Other")))
        return kPickOther;
    if (SameTextIgnoringAsciiCase(text, QStringLiteral("-")))
        return kPickDash;
    if (SameTextIgnoringAsciiCase(text, QStringLiteral("Unknown")))
        return kPickUnknown;
    if (SameTextIgnoringAsciiCase(text, QStringLiteral("U/K")))
        return kPickUK;
    return kPickPlain;
}

bool ContainsIndex(const TPickItems &items, int index)
{
    // A linear scan over the pick items' Index values, not their texts.
    return std::any_of(items.begin(), items.end(), [index](const TPickItem &e) { return e.Index == index; });
}

} // namespace

// ---------------------------------------------------------------------------
// Value lists

TDefMap::TDefMap(TBaseElem *owner) : TBaseElem(owner)
{
}

bool TDefMap::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    // The sub-columns become columns 1 and up in ColumnIndex, after the Item column 0.
    SubCols = SplitAttr(elem, QStringLiteral("subcols"));
    // The whole text is escaped once more on top of the field escapes.
    Lines = SplitLines(UnescapeText(elem->Text(), kEscape));
    return true;
}

TSimpleXmlElem *TDefMap::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!SubCols.isEmpty())
        elem->SetAttribute(QStringLiteral("subcols"), SubCols.join(QLatin1Char(',')));
    // Saving escapes the joined text as a whole, the reverse of the UnescapeText applied in
    // LoadFromXML.
    if (!Lines.isEmpty())
        elem->SetText(EscapeText(JoinLines(Lines), kEscape, kTextKeep, kTextExtra));
    return elem;
}

void TDefMap::Clear()
{
    TBaseElem::Clear();
    Lines.clear();
    Ident.clear();
    SubCols.clear();
}

// A value list's lines split once: GUIDs, unescaped fields, a GUID index and
// the pick order of each column asked for.
struct TDefMap::TTable
{
    // One column's items in collator order, the pick role at each sorted position, and the first
    // item chosen for the list both with and without a filter.
    struct TPickOrder
    {
        QList<int> Indices; // item indices, sorted by text
        // Roles[i] belongs to the sorted position i, which is item Indices[i], not to item i.
        QList<quint8> Roles;
        int First = -2;                    // the first item of the unfiltered list; -2 until known
        QHash<QString, int> FirstByFilter; // the first item of a filtered list, by filter key
    };

    // One entry per line, including lines without '=', whose whole text is the GUID.
    TAString Guids;
    QList<TAString> Fields;                    // empty for a line without fields
    QHash<QString, int> ByGuid;                // by CaseKey
    QHash<QString, int> ByExact;               // each spelling met, to the index ByGuid gives it
    std::map<int, TPickOrder> Orders;          // stays in place while a filter asks for another column
    std::map<int, QList<TItemNumber>> Numbers; // by column, each item's number
    // Each column name asked for, as spelt, to its numbers; null for no such column.
    QHash<QString, const QList<TItemNumber> *> NumbersByName;

    // Builds the numbers of a column on the first call and keeps them in Numbers.
    const QList<TItemNumber> &ColumnNumbers(int column);

    // Column -1 reads the GUID and columns 0 and up read fields. Any other column, or one past the
    // line's fields, yields a static empty string that outlives the call. With fields "Wheat" and
    // "2", column 2 gives "".
    const QString &Text(int index, int column) const
    {
        static const QString none;
        if (column == -1)
            return Guids.at(index);
        const TAString &fields = Fields.at(index);
        return column >= 0 && column < fields.size() ? fields.at(column) : none;
    }
    TPickOrder &Order(int column);
};

TDefMap::TTable::TPickOrder &TDefMap::TTable::Order(int column)
{
    // Orders is a std::map, so a reference returned earlier stays valid while other columns are
    // added.
    auto it = Orders.find(column);
    if (it != Orders.end())
        return it->second;
    TPickOrder order;
    const int n = int(Guids.size());
    order.Indices.resize(n);
    // Sorting starts from line order, so with the stable sort, items with equal texts keep their
    // line order.
    for (int i = 0; i < n; ++i)
        order.Indices[i] = i;
    const QCollator &collator = PickCollator();
    std::stable_sort(order.Indices.begin(), order.Indices.end(), [this, column, &collator](int a, int b) {
        return collator.compare(Text(a, column), Text(b, column)) < 0;
    });
    order.Roles.resize(n);
    for (int i = 0; i < n; ++i)
        order.Roles[i] = PickRole(Text(order.Indices.at(i), column));
    return Orders.emplace(column, std::move(order)).first->second;
}

const QList<TItemNumber> &TDefMap::TTable::ColumnNumbers(int column)
{
    auto it = Numbers.find(column);
    if (it != Numbers.end())
        return it->second;
    // One TItemNumber per line, by line index.
    QList<TItemNumber> numbers(Guids.size());
    for (int i = 0; i < numbers.size(); ++i) {
        const QString &text = Text(i, column);
        TItemNumber &n = numbers[i];
        // Value and BlankValue differ only in the trimming applied first, trimmed() or TrimBlanks.
        // Both fall back to 0 when the text is not a number.
        n.Value = StrToFloatDefInv(text.trimmed(), 0);
        const QString blankTrimmed = TrimBlanks(text);
        n.BlankValue = StrToFloatDefInv(blankTrimmed, 0);
        // toInt reports success in IsInteger, and Integer is forced to 0 when it fails.
        n.Integer = blankTrimmed.toInt(&n.IsInteger, 10);
        if (!n.IsInteger)
            n.Integer = 0;
    }
    return Numbers.emplace(column, std::move(numbers)).first->second;
}

const std::shared_ptr<TDefMap::TTable> &TDefMap::Table() const
{
    // m_table.Get receives Lines and SubCols. The builder itself ignores the sub-columns, since
    // fields are split whatever their names.
    return m_table.Get(Lines, SubCols, [](const TAString &lines, const TAString &) {
        TTable table;
        const int n = int(lines.size());
        table.Guids.reserve(n);
        table.Fields.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString &line = lines.at(i);
            const QString guid = KeyOf(line);
            table.Guids.append(guid);
            // The first of equal GUIDs is the one found.
            const QString key = CaseKey(guid);
            const int first = table.ByGuid.value(key, i);
            if (first == i)
                table.ByGuid.insert(key, i);
            if (!table.ByExact.contains(guid))
                table.ByExact.insert(guid, first);
            const QString value = ValueOf(line);
            TAString fields;
            if (!value.isEmpty()) {
                // The value's first character is dropped before splitting at '|'. For example,
                // "g=|Wheat|2" gives the fields "Wheat" and "2", while "g=" gives none.
                fields = value.mid(1).split(QLatin1Char('|'));
                for (QString &field : fields)
                    field = UnescapeText(field, kEscape);
            }
            table.Fields.append(fields);
        }
        return table;
    });
}

QString TDefMap::ItemText(int index, int column) const
{
    // A bad index or a column below -1 gives an empty text without building the table.
    if (index < 0 || index >= Lines.size() || column < -1)
        return {};
    return Table()->Text(index, column);
}

QString TDefMap::ItemGuid(int index) const
{
    return index >= 0 && index < Lines.size() ? Table()->Guids.at(index) : QString();
}

QString TDefMap::ItemColumnText(int index, const QString &columnName) const
{
    // ColumnIndex answers -2 for an unknown name, which is read as an empty text.
    const int column = ColumnIndex(columnName);
    return column == -2 ? QString() : ItemText(index, column);
}

QString TDefMap::ItemColumnTextDef(int index, const QString &columnName, const QString &def) const
{
    const int column = ColumnIndex(columnName);
    // def covers only an unknown column name; a bad index still gives an empty text.
    return column == -2 ? def : ItemText(index, column);
}

QString TDefMap::ItemColumnTextByGuid(const QString &guid, const QString &columnName, const QString &def) const
{
    const int column = ColumnIndex(columnName);
    if (column == -2)
        return def;
    const int index = IndexOfGuid(guid);
    // Here def also covers a GUID that is not in the list.
    return index < 0 ? def : ItemText(index, column);
}

int TDefMap::IndexOfGuid(const QString &guid) const
{
    // An empty list answers -1 without building a table.
    if (Lines.isEmpty())
        return -1;
    // The shared pointer is copied so the table stays alive for the lookup.
    const std::shared_ptr<TTable> table = Table();
    const auto exact = table->ByExact.constFind(guid);
    // An exact spelling is tried first, which spares building a CaseKey in the common case.
    return exact != table->ByExact.constEnd() ? *exact : table->ByGuid.value(CaseKey(guid), -1);
}

TItemNumber TDefMap::ItemColumnNumberByGuid(const QString &guid, const QString &columnName) const
{
    // An unknown GUID gives index -1, which ItemColumnNumber turns into a default TItemNumber.
    return ItemColumnNumber(IndexOfGuid(guid), columnName);
}

TItemNumber TDefMap::ItemColumnNumber(int index, const QString &columnName) const
{
    if (index < 0 || index >= Lines.size())
        return {};
    // The arithmetic asks by name on every read: the name is looked up once
    // per table, which lives as long as the lines and columns it was made of.
    TTable &table = *Table();
    auto known = table.NumbersByName.constFind(columnName);
    if (known == table.NumbersByName.constEnd()) {
        const int column = ColumnIndex(columnName);
        // An unknown name is stored as null so it is not resolved again. Known names point into
        // Numbers, a std::map whose elements keep their addresses as other columns are added.
        known = table.NumbersByName.insert(columnName, column == -2 ? nullptr : &table.ColumnNumbers(column));
    }
    return *known ? (*known)->at(index) : TItemNumber();
}

int TDefMap::IndexOfItemText(const QString &text) const
{
    // The wanted text has its blanks trimmed but is compared with the untrimmed Item column, and
    // an empty or all-blank text finds nothing.
    const QString wanted = TrimBlanks(text);
    if (wanted.isEmpty())
        return -1;
    const std::shared_ptr<TTable> table = Table();
    for (int i = 0; i < Lines.size(); ++i)
        if (SameTextIgnoringAsciiCase(table->Text(i, 0), wanted))
            return i;
    return -1;
}

int TDefMap::IndexOfColumnText(const QString &columnName, const QString &text) const
{
    // The text is not trimmed here, so an empty text finds the first item whose column is empty.
    const int column = ColumnIndex(columnName);
    if (column == -2)
        return -1;
    const std::shared_ptr<TTable> table = Table();
    for (int i = 0; i < Lines.size(); ++i)
        if (SameTextIgnoringAsciiCase(table->Text(i, column), text))
            return i;
    return -1;
}

int TDefMap::FillPickList(int column, const TPickFilter &filter, TPickItems *target)
{
    if (!target)
        return 0;
    // The target is always cleared, even when the filter then keeps nothing.
    target->clear();
    if (column < -1)
        column = -2; // no such column: every text is empty
    // The filter may read this list; the table stays alive while it does.
    const std::shared_ptr<TTable> table = Table();
    const TTable::TPickOrder &order = table->Order(column);
    for (int index : order.Indices) {
        const QString &text = table->Text(index, column);
        // The filter receives the map, the item index and the column text; with no filter every
        // item is kept.
        if (!filter || filter(this, index, text))
            target->append({text, index});
    }
    // Sorting a part of the items keeps the order they have among all of them.
    MoveSpecialPickItems(*target);
    // Returns the number of items kept, which is 0 when nothing matched.
    return target->size();
}

int TDefMap::FirstPickIndex(int column, const TPickFilter &filter, const QString &filterKey)
{
    if (column < -1)
        column = -2;
    const std::shared_ptr<TTable> table = Table();
    TTable::TPickOrder &order = table->Order(column);
    // An unfiltered call is answered from order.First after the first time; -2 marks that it is
    // not yet known.
    if (!filter && order.First != -2)
        return order.First;
    // A filtered call without a key is worked out afresh each time and never cached, because
    // different filters would otherwise share one answer.
    const bool keep = filter && !filterKey.isEmpty();
    if (keep) {
        const auto kept = order.FirstByFilter.constFind(filterKey);
        if (kept != order.FirstByFilter.constEnd())
            return *kept;
    }
    // As the pick list has it: the unknown entry ("-" before "Unknown" before
    // "U/K") first, else the first item unless it is "Other" with more after it.
    int first = -1, second = -1, dash = -1, unknown = -1, uk = -1;
    const qsizetype n = order.Indices.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int index = order.Indices.at(i);
        if (filter && !filter(this, index, table->Text(index, column)))
            continue;
        const quint8 role = order.Roles.at(i);
        if (first < 0)
            first = int(i);
        else if (second < 0)
            second = int(i);
        // Only the first dash, "Unknown" and "U/K" item is kept, in collator order among the kept
        // items.
        if (role == kPickDash && dash < 0)
            dash = index;
        else if (role == kPickUnknown && unknown < 0)
            unknown = index;
        else if (role == kPickUK && uk < 0)
            uk = index;
    }
    int result = -1;
    if (dash >= 0)
        result = dash;
    else if (unknown >= 0)
        result = unknown;
    else if (uk >= 0)
        result = uk;
    else if (first >= 0)
        result = order.Indices.at(order.Roles.at(first) == kPickOther && second >= 0 ? second : first);
    // A result of -1, meaning nothing was kept, is cached like any other.
    if (!filter)
        order.First = result;
    else if (keep)
        order.FirstByFilter.insert(filterKey, result);
    return result;
}

int TDefMap::ColumnIndex(const QString &name) const
{
    // With SubCols "Energy" and "Density": "GUID" gives -1, "item" gives 0, "Density" gives 2, and
    // a name in neither gives -2.
    if (SameTextIgnoringAsciiCase(name, QStringLiteral("GUID")))
        return -1;
    if (SameTextIgnoringAsciiCase(name, QStringLiteral("Item")))
        return 0;
    const int k = IndexOfText(SubCols, name, -1);
    return k >= 0 ? k + 1 : -2;
}

QString TDefMaps::GetItemKey(int index) const
{
    const TBaseElem *child = Item(index);
    // A missing child gives an empty key.
    return child ? child->Ident : QString();
}

TDefMap *TDefMaps::Map(int i) const
{
    return dynamic_cast<TDefMap *>(Item(i));
}

TDefMap *TDefMaps::MapByIdent(const QString &name)
{
    // A new map takes the name exactly as asked for its ident.
    return ChildByIdent<TDefMap>(this, m_names, name, [&name] { return name; });
}

int TDefMaps::MapIndexOfGuid(const QString &name, const QString &guid)
{
    // An unknown map name adds an empty map, whose IndexOfGuid answers -1.
    return MapByIdent(name)->IndexOfGuid(guid);
}

bool IsUnknownItemText(const QString &text)
{
    // The same three words, ignoring ASCII case, that UnknownEntry looks for in pick lists.
    return SameTextIgnoringAsciiCase(text, QStringLiteral("-")) ||
           SameTextIgnoringAsciiCase(text, QStringLiteral("Unknown")) ||
           SameTextIgnoringAsciiCase(text, QStringLiteral("U/K"));
}

void ReplaceUnknownItem(TPickItems *list, const QString &text)
{
    // Only the highest-priority unknown entry is relabelled and it keeps its Index; an empty text
    // leaves the list as it is.
    if (!list || text.isEmpty())
        return;
    const int i = UnknownEntry(*list);
    if (i >= 0)
        (*list)[i].Text = text;
}

// ---------------------------------------------------------------------------
// Lookup tables

TDefLookup::TDefLookup(TBaseElem *owner) : TBaseElem(owner)
{
}

bool TDefLookup::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    FilterLists = SplitAttr(elem, QStringLiteral("FilterLists"));
    // Unlike a value list, the text is split without being unescaped as a whole; only the parts of
    // each value are unescaped later.
    Lines = SplitLines(elem->Text());
    // Tables built by TableFor derive from the old lines, so they are dropped when new lines are
    // loaded.
    m_tables.clear();
    return true;
}

TSimpleXmlElem *TDefLookup::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!FilterLists.isEmpty())
        elem->SetAttribute(QStringLiteral("FilterLists"), FilterLists.join(QLatin1Char(',')));
    SetLinesText(elem, Lines);
    return elem;
}

void TDefLookup::Clear()
{
    TBaseElem::Clear();
    Ident.clear();
    FilterLists.clear();
    Lines.clear();
    m_tables.clear();
}

namespace {

// For example, "1.5|3|note" gives Value "1.5", Reference 3 and Detail "note". In "x|abc", the
// reference "abc" is not an integer and gives -1. Everything after the second bar is the detail,
// bars included.
TDefCell ParseLookupValue(const QString &value)
{
    TDefCell cell;
    const qsizetype bar1 = value.indexOf(QLatin1Char('|'));
    cell.Value = UnescapeText(bar1 < 0 ? value : value.left(bar1), kEscape);
    if (bar1 < 0)
        return cell;
    const qsizetype bar2 = value.indexOf(QLatin1Char('|'), bar1 + 1);
    cell.Reference = TrimmedIntOr(bar2 < 0 ? value.mid(bar1 + 1) : value.mid(bar1 + 1, bar2 - bar1 - 1), -1);
    if (bar2 >= 0)
        cell.Detail = UnescapeText(value.mid(bar2 + 1), kEscape);
    return cell;
}

} // namespace

// A lookup table's lines split once.
struct TDefLookup::TParsed
{
    TAString Keys;
    QList<TDefCell> Values;
    QHash<QString, int> LineOfAlternative; // each alternative of a key, to the first line that has it
    // Each line's result as a number, read when first asked for.
    enum : quint8 { kNotRead, kNumber, kNoNumber };
    QList<quint8> NumberRead;
    QList<double> Numbers;
};

std::shared_ptr<TDefLookup::TParsed> TDefLookup::Parsed() const
{
    return m_parsed.Get(Lines, FilterLists, [](const TAString &lines, const TAString &) {
        TParsed parsed;
        // Both lists are sized to the line count before parsing, so TryFloatByGuids can index them
        // by line.
        parsed.NumberRead.fill(TParsed::kNotRead, lines.size());
        parsed.Numbers.fill(0, lines.size());
        for (const QString &line : lines) {
            parsed.Keys.append(KeyOf(line));
            parsed.Values.append(ParseLookupValue(ValueOf(line)));
            const int i = int(parsed.Keys.size() - 1);
            // Alternatives are split at ';' only and stored exactly as spelt; LineOfGuids then
            // matches them as whole texts.
            for (const QStringView alternative : QStringView(parsed.Keys.constLast()).split(QLatin1Char(';'))) {
                const QString text = alternative.toString();
                if (!parsed.LineOfAlternative.contains(text))
                    parsed.LineOfAlternative.insert(text, i);
            }
        }
        return parsed;
    });
}

QString TDefLookup::LineKey(int i) const
{
    return i >= 0 && i < Lines.size() ? Parsed()->Keys.at(i) : QString();
}

TDefCell TDefLookup::LineValue(int i) const
{
    return i >= 0 && i < Lines.size() ? Parsed()->Values.at(i) : TDefCell();
}

int TDefLookup::IndexOfValue(const QString &text) const
{
    // Only the Value part is compared, ignoring ASCII case; the reference and detail are not.
    const std::shared_ptr<TParsed> parsed = Parsed();
    for (int i = 0; i < Lines.size(); ++i)
        if (SameTextIgnoringAsciiCase(parsed->Values.at(i).Value, text))
            return i;
    return -1;
}

QString TDefLookup::LineIndexText(int i, const QString &filterList) const
{
    // k is the position of filterList in FilterLists, and the line's whole key is split at ','.
    const int k = IndexOfText(FilterLists, filterList, -1);
    if (k < 0 || i < 0 || i >= Lines.size())
        return {};
    const TAString fields = LineKey(i).split(QLatin1Char(','));
    return k < fields.size() ? fields.at(k) : QString();
}

int TDefLookup::LineOfGuids(TDefMaps *maps, const TAString &names, const TAString &guids) const
{
    const int n = FilterLists.size();
    // names and guids must each hold exactly one entry per filter list, in any order.
    if (!maps || n == 0 || names.size() != n || guids.size() != n)
        return -1;
    // Asked for each co-product and region of every chain: no heap for the
    // usual few names.
    QVarLengthArray<int, 8> indices(n);
    QVarLengthArray<bool, 8> filled(n);
    std::fill(indices.begin(), indices.end(), 0);
    std::fill(filled.begin(), filled.end(), false);
    for (int j = 0; j < n; ++j) {
        const int k = IndexOfText(FilterLists, names.at(j), -1);
        // A name that is not a filter list, or the same list named twice, fails the whole lookup.
        if (k < 0 || filled[k])
            return -1;
        filled[k] = true;
        // Indices land in FilterLists order whatever order the names came in. With FilterLists
        // Country and Crop, names Crop and Country and item indices 4 and 7, the wanted text is
        // "7,4".
        indices[k] = maps->MapIndexOfGuid(names.at(j), guids.at(j));
    }
    // The wanted alternative, "i,j,...".
    QVarLengthArray<QChar, 64> wanted;
    for (int index : std::as_const(indices)) {
        // A GUID not found in its list makes the whole lookup fail.
        if (index < 0)
            return -1;
        char digits[16];
        // Sixteen characters hold any int in decimal, sign included.
        const auto written = std::to_chars(digits, digits + sizeof digits, index);
        if (!wanted.isEmpty())
            wanted.append(QLatin1Char(','));
        for (const char *c = digits; c != written.ptr; ++c)
            wanted.append(QLatin1Char(*c));
    }
    const std::shared_ptr<TParsed> parsed = Parsed();
    // fromRawData wraps the stack buffer without copying it, and the buffer lives until the lookup
    // ends.
    const auto line = parsed->LineOfAlternative.constFind(QString::fromRawData(wanted.constData(), wanted.size()));
    return line != parsed->LineOfAlternative.constEnd() ? *line : -1;
}

QString TDefLookup::ValueByGuids(TDefMaps *maps, const TAString &names, const TAString &guids) const
{
    const int line = LineOfGuids(maps, names, guids);
    return line >= 0 ? Parsed()->Values.at(line).Value : QString();
}

bool TDefLookup::TryFloatByGuids(TDefMaps *maps, const TAString &names, const TAString &guids, double &value) const
{
    const int line = LineOfGuids(maps, names, guids);
    if (line < 0)
        return false;
    // The arithmetic reads the same lines for every chain: each is read once.
    const std::shared_ptr<TParsed> parsed = Parsed();
    // The per-line number state lives in the shared parsed object, so it can be updated from this
    // const method. kNoNumber remembers a failed parse so that a bad text is not parsed again.
    quint8 &read = parsed->NumberRead[line];
    if (read == TParsed::kNotRead) {
        double number = 0;
        const bool ok = TryStrToFloatInv(TrimBlanks(parsed->Values.at(line).Value), number);
        read = ok ? TParsed::kNumber : TParsed::kNoNumber;
        parsed->Numbers[line] = number;
    }
    if (read == TParsed::kNoNumber)
        return false;
    value = parsed->Numbers.at(line);
    return true;
}

TAAInteger TDefLookup::BuildTable(TDefMaps *maps, const QString &resultList, const TAString &queryNames) const
{
    TAAInteger table;
    // Without a result list, each row's result is the line index itself.
    TDefMap *results = !resultList.isEmpty() && maps ? maps->MapByIdent(resultList) : nullptr;
    const int n = FilterLists.size();
    // Query names must match the filter lists in number, and every filter list must appear among
    // them, or the table is empty.
    if (n == 0 || queryNames.size() != n)
        return table;
    TAInteger columns(n);
    for (int k = 0; k < n; ++k) {
        const int q = IndexOfText(queryNames, FilterLists.at(k), -1);
        if (q < 0)
            return table;
        // columns maps a filter-list position to a column of the row. With FilterLists Country and
        // Crop and query names Crop and Country, columns is 2 and 1, so the row follows the query
        // order after the result in column 0.
        columns[k] = q + 1;
    }
    for (int i = 0; i < Lines.size(); ++i) {
        // Lines whose value is not an item of the result list are left out.
        const int result = results ? results->IndexOfItemText(LineValue(i).Value) : i;
        if (result < 0)
            continue;
        const TAString alternatives = LineKey(i).split(QLatin1Char(';'));
        for (const QString &alternative : alternatives) {
            TAInteger row(n + 1, -1);
            row[0] = result;
            const TAString fields = alternative.split(QLatin1Char(','));
            for (int k = 0; k < n; ++k)
                row[columns.at(k)] = k < fields.size() ? IntOr(fields.at(k), -1) : -1;
            table.append(row);
        }
    }
    return table;
}

const TAAInteger &TDefLookup::TableFor(TDefMaps *maps, const QString &resultList, const TAString &queryNames) const
{
    // Names are lowered so that calls differing only in case share a table. The 0x1F separator
    // keeps "ab" plus "c" apart from "a" plus "bc".
    QString key = resultList.toLower();
    for (const QString &name : queryNames)
        key += QChar(0x1F) + name.toLower();
    auto it = m_tables.find(key);
    if (it == m_tables.end())
        it = m_tables.insert(key, BuildTable(maps, resultList, queryNames));
    return it.value();
}

namespace {

bool MatchRow(const TAInteger &row, const TAInteger &wanted)
{
    // The row carries the result in front of the wanted values, so it must be exactly one longer.
    if (row.size() != wanted.size() + 1)
        return false;
    for (int k = 0; k < wanted.size(); ++k) {
        const int w = wanted.at(k);
        const int v = row.at(k + 1);
        // -1 on either side matches anything. For example, row 7, 2, -1 matches wanted 2, 5.
        if (w != -1 && v != -1 && w != v)
            return false;
    }
    return true;
}

} // namespace

// Returns the first matching row and its result index; with no match both are -1.
int TDefLookup::Find(TDefMaps *maps, const QString &resultList, const TAString &queryNames, const TAInteger &wanted,
                     int &resultIndex) const
{
    const TAAInteger &table = TableFor(maps, resultList, queryNames);
    for (int r = 0; r < table.size(); ++r) {
        if (MatchRow(table.at(r), wanted)) {
            resultIndex = table.at(r).at(0);
            return r;
        }
    }
    resultIndex = -1;
    return -1;
}

// Like Find, but the row must also have the given result index.
int TDefLookup::FindRow(TDefMaps *maps, const QString &resultList, const TAString &queryNames, int resultIndex,
                        const TAInteger &wanted) const
{
    const TAAInteger &table = TableFor(maps, resultList, queryNames);
    for (int r = 0; r < table.size(); ++r)
        if (table.at(r).at(0) == resultIndex && MatchRow(table.at(r), wanted))
            return r;
    return -1;
}

void TDefLookup::MatchingResults(TDefMaps *maps, const QString &resultList, const TAString &queryNames,
                                 const TAInteger &wanted, TAInteger &results) const
{
    // Distinct result indices in table order; the contains test is a linear scan.
    results.clear();
    const TAAInteger &table = TableFor(maps, resultList, queryNames);
    for (const TAInteger &row : table)
        if (MatchRow(row, wanted) && !results.contains(row.at(0)))
            results.append(row.at(0));
}

QString TDefLookups::GetItemKey(int index) const
{
    const TBaseElem *child = Item(index);
    return child ? child->Ident : QString();
}

TDefLookup *TDefLookups::Lookup(int i) const
{
    return dynamic_cast<TDefLookup *>(Item(i));
}

TDefLookup *TDefLookups::LookupByIdent(const QString &name)
{
    return ChildByIdent<TDefLookup>(this, m_names, name, [&name] { return name; });
}

// ---------------------------------------------------------------------------
// Module defaults

namespace {

// The wanted key: country, fuel type, feedstock, then the conversion product
// and the process type only as far as they are known.
TAString WantedKey(const TFilterIndices &indices)
{
    // With indices 2, -1, 5, -1, -1 the key is 2, *, 5. With 2, 1, 5, -1, 3 it is 2, 1, 5, *, 3.
    auto field = [](int i) { return i < 0 ? QStringLiteral("*") : QString::number(i); };
    TAString key{field(indices[0]), field(indices[1]), field(indices[2])};
    // The conversion product is written as '*' when only the process type is known, so the process
    // type stays in the fifth place.
    if (indices[3] >= 0 || indices[4] >= 0)
        key.append(field(indices[3]));
    if (indices[4] >= 0)
        key.append(field(indices[4]));
    return key;
}

bool MatchAlternative(const TAString &wanted, const TAString &fields)
{
    const QString star = QStringLiteral("*");
    for (int k = 0; k < wanted.size(); ++k) {
        // An alternative with fewer fields matches on those it has. For example, "2,*" matches the
        // wanted key 2, 1, 5.
        if (k >= fields.size())
            return true;
        const QString &a = fields.at(k);
        const QString &w = wanted.at(k);
        if (a != star && w != star && a != w)
            return false;
    }
    return true;
}

} // namespace

TDefProperty::TDefProperty(TBaseElem *owner) : TBaseElem(owner)
{
}

bool TDefProperty::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    // With columns the value is a table of rows and cells; without them it is a single cell, or
    // one cell per row.
    Cols = SplitAttr(elem, QStringLiteral("cols"));
    Lines = SplitLines(elem->Text());
    return true;
}

TSimpleXmlElem *TDefProperty::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!Cols.isEmpty())
        elem->SetAttribute(QStringLiteral("cols"), Cols.join(QLatin1Char(',')));
    SetLinesText(elem, Lines);
    return elem;
}

void TDefProperty::Clear()
{
    TBaseElem::Clear();
    Ident.clear();
    Cols.clear();
    Lines.clear();
}

namespace {

// Hashes a few small integers (filter indices, cell positions).
struct TIntsHash
{
    // Hashes every element in order, so positions matter: (1,2) and (2,1) hash apart unless they
    // collide.
    template <size_t N>
    size_t operator()(const std::array<int, N> &ints) const noexcept
    {
        return qHashRange(ints.begin(), ints.end());
    }
};

} // namespace

// A value entry's lines split once, and the answers already given: the
// line for a key and the default of a cell or a whole table.
struct TDefProperty::TParsed
{
    struct TLine
    {
        QString Key;
        QString Value;
        // Each alternative from the key split at ';', then split into fields at ','.
        QList<TAString> Alternatives; // the key's alternatives, split into fields
    };
    QList<TLine> Lines;
    // Also records -1 for a key with no line, so a miss is not searched again.
    std::unordered_map<TFilterIndices, int, TIntsHash> LineOfKey;
    std::unordered_map<std::array<int, 3>, TDefaultTexts, TIntsHash> Defaults; // (line, column, row)
};

std::shared_ptr<TDefProperty::TParsed> TDefProperty::Parsed() const
{
    // The builder ignores Cols; only DefaultFor and DecodeDefault read them.
    return m_parsed.Get(Lines, Cols, [](const TAString &lines, const TAString &) {
        TParsed parsed;
        for (const QString &line : lines) {
            TParsed::TLine &l = parsed.Lines.emplaceBack();
            l.Key = KeyOf(line);
            l.Value = ValueOf(line);
            for (const QString &alternative : l.Key.split(QLatin1Char(';')))
                l.Alternatives.append(alternative.split(QLatin1Char(',')));
        }
        return parsed;
    });
}

QString TDefProperty::LineKey(int i) const
{
    return i >= 0 && i < Lines.size() ? Parsed()->Lines.at(i).Key : QString();
}

TDefCell TDefProperty::LineCells(int i) const
{
    if (i < 0 || i >= Lines.size())
        return {};
    const QString &value = Parsed()->Lines.at(i).Value;
    // With Cols the value is a whole table and is returned raw; otherwise it is decoded as a
    // single cell.
    if (!Cols.isEmpty()) {
        TDefCell raw;
        raw.Value = value;
        return raw;
    }
    return DecodeCell(value);
}

int TDefProperty::FindLine(const TFilterIndices &indices) const
{
    const std::shared_ptr<TParsed> parsed = Parsed();
    const auto known = parsed->LineOfKey.find(indices);
    if (known != parsed->LineOfKey.end())
        return known->second;
    const TAString wanted = WantedKey(indices);
    int found = -1;
    // Lines are tried in order and the first line with any matching alternative wins.
    for (int i = 0; i < parsed->Lines.size() && found < 0; ++i)
        for (const TAString &alternative : parsed->Lines.at(i).Alternatives)
            if (MatchAlternative(wanted, alternative)) {
                found = i;
                break;
            }
    parsed->LineOfKey.emplace(indices, found);
    return found;
}

TDefaultTexts TDefProperty::DefaultFor(const QString &columnName, const TFilterIndices &indices, int row) const
{
    TDefaultTexts out;
    int column = 0;
    // A negative row asks for the whole table. For a single row with Cols, the column name must be
    // one of them; without Cols the name is ignored and column 0 is used; an empty name with Cols
    // gives nothing.
    if (row >= 0) {
        if (!columnName.isEmpty()) {
            if (!Cols.isEmpty()) {
                column = IndexOfText(Cols, columnName, -1);
                if (column < 0)
                    return out;
            }
        } else if (!Cols.isEmpty()) {
            return out;
        }
    }
    const int line = FindLine(indices);
    if (line < 0)
        return out;
    const std::shared_ptr<TParsed> parsed = Parsed();
    // A whole-table request is cached under column 0 and row -1, so it cannot collide with any
    // cell.
    const std::array<int, 3> key{line, row >= 0 ? column : 0, row < 0 ? -1 : row};
    const auto known = parsed->Defaults.find(key);
    if (known != parsed->Defaults.end())
        return known->second;
    out = DecodeDefault(parsed->Lines.at(line).Value, row, column);
    parsed->Defaults.emplace(key, out);
    return out;
}

TDefaultTexts TDefProperty::DecodeDefault(const QString &value, int row, int column) const
{
    TDefaultTexts out;

    // Single cell: rows are split at ';' and, with Cols, cells at ','. A row or column out of
    // range decodes an empty cell.
    if (row >= 0) {
        QString cell;
        const TAString rows = value.split(QLatin1Char(';'));
        if (row < rows.size()) {
            if (!Cols.isEmpty()) {
                const TAString cells = rows.at(row).split(QLatin1Char(','));
                if (column < cells.size())
                    cell = cells.at(column);
            } else {
                cell = rows.at(row);
            }
        }
        const TDefCell decoded = DecodeCell(cell);
        out.Value = decoded.Value;
        out.Magnitude = decoded.Magnitude;
        // The reference is returned as text, so -1 reads as "-1".
        out.Reference = QString::number(decoded.Reference);
        out.Detail = decoded.Detail;
        return out;
    }

    QString values, magnitudes, references, details;
    bool firstRow = true;
    for (const QString &rowText : value.split(QLatin1Char(';'))) {
        // Empty rows are skipped, so a trailing ';' adds no row.
        if (rowText.isEmpty())
            continue;
        if (!firstRow) {
            values += QLatin1Char(';');
            magnitudes += QLatin1Char(';');
            references += QLatin1Char(';');
            // Between rows, details are separated by '|' and everything else by ';'. Within a row,
            // details use the broken bar and everything else uses ','.
            details += QLatin1Char('|');
        }
        firstRow = false;
        bool firstCell = true;
        for (const QString &cellText : rowText.split(QLatin1Char(','))) {
            if (!firstCell) {
                values += QLatin1Char(',');
                magnitudes += QLatin1Char(',');
                references += QLatin1Char(',');
                details += kBrokenBar;
            }
            firstCell = false;
            const TDefCell decoded = DecodeCell(cellText);
            values += decoded.Value;
            magnitudes += decoded.Magnitude;
            references += QString::number(decoded.Reference);
            details += decoded.Detail;
        }
    }
    // The column names go in front of the values. With Cols a and b and plain cells "1,2;3,4",
    // Value is "a,b|1,2;3,4", which SplitTableDefault reads back.
    out.Value = Cols.join(QLatin1Char(',')) + QLatin1Char('|') + values;
    out.Magnitude = magnitudes;
    out.Reference = references;
    out.Detail = details;
    return out;
}

TDefCell DecodeCell(const QString &cell)
{
    TDefCell out;
    const TAString fields = cell.split(QLatin1Char('|'));
    // split always yields at least one field, so field 0 exists even for an empty cell, which
    // gives empty texts.
    out.Value = UnescapeText(fields.at(0), kEscape);
    if (fields.size() > 1 && !fields.at(1).isEmpty())
        out.Magnitude = fields.at(1).left(1);
    if (fields.size() > 2)
        out.Reference = TrimmedIntOr(fields.at(2), -1);
    if (fields.size() > 3)
        out.Detail = UnescapeText(fields.at(3), kEscape);
    return out;
}

TAAString SplitMatrix(const QString &text, QChar rowDelimiter, QChar cellDelimiter)
{
    TAAString matrix;
    // An empty text gives no rows, rather than one row holding one empty cell.
    if (text.isEmpty())
        return matrix;
    for (const QString &row : text.split(rowDelimiter))
        matrix.append(row.split(cellDelimiter));
    return matrix;
}

TAAString SplitTableDefault(const QString &text, TAString *columns)
{
    // Reads back a whole-table Value from DecodeDefault. For example, "a,b|1,2;3" gives columns a
    // and b and the rows 1, 2 and 3, "".
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    TAString names;
    SplitText(bar < 0 ? text : text.left(bar), QLatin1Char(','), names);
    if (columns)
        columns->append(names);
    TAAString rows = SplitMatrix(bar < 0 ? QString() : text.mid(bar + 1), QLatin1Char(';'), QLatin1Char(','));
    for (TAString &row : rows)
        row.resize(names.size());
    return rows;
}

bool TDefValues::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElemList::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    return true;
}

TSimpleXmlElem *TDefValues::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElemList::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    return elem;
}

TDefProperty *TDefValues::Prop(int i) const
{
    return dynamic_cast<TDefProperty *>(Item(i));
}

TDefProperty *TDefValues::PropByName(const QString &name)
{
    // A new entry's ident comes from MakeIdentifier of the name, so it may differ from the name
    // asked for.
    return ChildByIdent<TDefProperty>(this, m_names, name, [&name] { return MakeIdentifier(name, true); });
}

bool TDefModule::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElemList::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    return true;
}

TSimpleXmlElem *TDefModule::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElemList::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    return elem;
}

TDefValues *TDefModule::Values(int i) const
{
    return dynamic_cast<TDefValues *>(Item(i));
}

TDefValues *TDefModule::ValuesByNumber(int number, bool create)
{
    // Asked for every module a chain's computability looks at: the number's
    // text is compared where it stands, without making a string of it.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    // The view points into the stack buffer, which lives until the function returns. Digits have
    // no case, so an exact comparison is enough.
    const QLatin1StringView ident(digits, written.ptr);
    for (int i = 0; i < Count(); ++i) {
        TDefValues *values = Values(i);
        if (values && values->Ident == ident)
            return values;
    }
    // Without create, a missing number gives null.
    if (!create)
        return nullptr;
    auto *values = static_cast<TDefValues *>(AddNew());
    // Assigning the view copies the digits into Ident.
    values->Ident = ident;
    return values;
}

TDefModule *TDefModules::Module(int i) const
{
    return dynamic_cast<TDefModule *>(Item(i));
}

TDefModule *TDefModules::ModuleByName(const QString &name)
{
    return ChildByIdent<TDefModule>(this, m_names, name, [&name] { return MakeIdentifier(name, true); });
}

// ---------------------------------------------------------------------------
// Chain templates

namespace {

// Module type names of a template value, and its RED09 flag.
TAString DecodeTemplate(const QString &value, const TAString &modules, bool &red09)
{
    // For modules A, B, C, the value "0:2,0,9" gives red09 false and the names C, A, because 9 is
    // out of range and skipped.
    QString list = value;
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // The flag is true only for exactly "1" after trimming blanks; "01" reads as false.
        red09 = TrimBlanks(value.left(colon)) == QLatin1String("1");
        list = value.mid(colon + 1);
    } else {
        // A value without a colon counts as RED09.
        red09 = true;
    }
    TAString names;
    for (const QString &field : list.split(QLatin1Char(','))) {
        int index;
        if (StrictInt(TrimBlanks(field), index) && index >= 0 && index < modules.size())
            names.append(modules.at(index));
    }
    return names;
}

std::array<int, 4> TemplateKey(const QString &line, bool trim)
{
    // Fields that are missing or not integers stay -1, which MatchTemplate treats as any item.
    std::array<int, 4> key{-1, -1, -1, -1};
    const TAString fields = KeyOf(line).split(QLatin1Char(','));
    for (int k = 0; k < 4 && k < fields.size(); ++k)
        key[k] = IntOr(trim ? TrimBlanks(fields.at(k)) : fields.at(k), -1);
    return key;
}

bool MatchTemplate(const std::array<int, 4> &key, const std::array<int, 4> &wanted)
{
    for (int k = 0; k < 4; ++k)
        if (key[k] != -1 && wanted[k] != -1 && key[k] != wanted[k])
            return false;
    return true;
}

} // namespace

TDefChains::TDefChains(TBaseElem *owner) : TBaseElem(owner)
{
}

bool TDefChains::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Lines = SplitLines(elem->Text());
    // Module type names are kept as comma text, so a name holding blanks or commas is quoted.
    Modules = ParseCommaText(elem->Attribute(QStringLiteral("modules")));
    return true;
}

TSimpleXmlElem *TDefChains::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    // The module list is written only with lines, so templates without lines lose their module
    // list on save.
    if (!Lines.isEmpty()) {
        elem->SetText(JoinLines(Lines));
        elem->SetAttribute(QStringLiteral("modules"), MakeCommaText(Modules));
    }
    return elem;
}

void TDefChains::Clear()
{
    TBaseElem::Clear();
    Modules.clear();
    Lines.clear();
}

int TDefChains::FillFilterItems(int column, const std::array<int, 4> &wanted, bool red09Only, TDefMap *valueList,
                                TPickItems *target, TPickItems *moduleTarget) const
{
    if (!target)
        return 0;
    target->clear();
    if (moduleTarget)
        moduleTarget->clear();
    if (column < 0 || column > 3)
        return 0;
    std::array<int, 4> w = wanted;
    // The column being filled is freed from the wanted key, so every value it takes among
    // otherwise matching lines is offered.
    w[column] = -1;
    for (const QString &line : Lines) {
        const std::array<int, 4> key = TemplateKey(line, true);
        if (!MatchTemplate(key, w))
            continue;
        bool red09;
        const TAString names = DecodeTemplate(ValueOf(line), Modules, red09);
        if (red09Only && !red09)
            continue;
        const int index = key[column];
        // The text comes from the list's Item column. A wildcard -1 or a missing list gives an
        // empty text.
        const QString text = index >= 0 && valueList ? valueList->ItemText(index, 0) : QString();
        if (moduleTarget) {
            // With a module target, every matching line is appended to both lists, duplicates
            // included, so the two lists stay aligned item for item.
            target->append({text, index});
            moduleTarget->append({names.join(QLatin1Char(',')), index});
        } else if (!ContainsIndex(*target, index)) {
            target->append({text, index});
        }
    }
    return target->size();
}

int TDefChains::FillFilterItemsForModules(int column, const std::array<int, 4> &wanted, TDefMap *valueList,
                                          const QString &modules, TPickItems *target) const
{
    if (!target)
        return 0;
    target->clear();
    if (column < 0 || column > 3)
        return 0;
    std::array<int, 4> w = wanted;
    w[column] = -1;
    for (const QString &line : Lines) {
        const std::array<int, 4> key = TemplateKey(line, true);
        if (!MatchTemplate(key, w))
            continue;
        bool red09;
        // The line's module names, joined with commas, must equal modules ignoring ASCII case.
        if (!SameTextIgnoringAsciiCase(DecodeTemplate(ValueOf(line), Modules, red09).join(QLatin1Char(',')), modules))
            continue;
        const int index = key[column];
        if (index == -1) {
            // A template for any item offers the whole list.
            for (int i = 0; valueList && i < valueList->Count(); ++i)
                if (!ContainsIndex(*target, i))
                    target->append({valueList->ItemText(i, 0), i});
            // The scan stops after the first wildcard line, since the whole list has been offered.
            break;
        }
        if (!ContainsIndex(*target, index))
            target->append({valueList ? valueList->ItemText(index, 0) : QString(), index});
    }
    return target->size();
}

int TDefChains::ChainInfos(const std::array<int, 4> &wanted, TAChainInfo &infos) const
{
    infos.clear();
    for (int i = 0; i < Lines.size(); ++i) {
        const std::array<int, 4> key = TemplateKey(Lines.at(i), true);
        if (!MatchTemplate(key, wanted))
            continue;
        TChainInfo info;
        const TAString names = DecodeTemplate(ValueOf(Lines.at(i)), Modules, info.RED09);
        // Lines whose value names no valid module are skipped.
        if (names.isEmpty())
            continue;
        info.Modules = names.join(QLatin1Char(','));
        // Module lists are compared exactly, and the first line with a given list wins.
        if (std::any_of(infos.begin(), infos.end(), [&info](const TChainInfo &e) { return e.Modules == info.Modules; }))
            continue;
        info.LineIndex = i;
        info.Key = key;
        infos.append(info);
    }
    return infos.size();
}

QString TDefChains::ModulesText(int lineIndex, bool &red09, const QString &separator) const
{
    red09 = false;
    if (lineIndex < 0 || lineIndex >= Lines.size())
        return {};
    return DecodeTemplate(ValueOf(Lines.at(lineIndex)), Modules, red09).join(separator);
}

QString TDefChains::ChainTemplate(int lineIndex, const QString &separator, std::array<int, 4> &key, bool &red09) const
{
    // A bad index leaves the key at all zeros, not -1, and red09 false.
    key = {0, 0, 0, 0};
    red09 = false;
    if (lineIndex < 0 || lineIndex >= Lines.size())
        return {};
    // The key is read without trimming, unlike the matching methods, so a blank next to a number
    // reads as -1 here.
    key = TemplateKey(Lines.at(lineIndex), false);
    return DecodeTemplate(ValueOf(Lines.at(lineIndex)), Modules, red09).join(separator);
}

// ---------------------------------------------------------------------------
// Versions

double StampToDate(const QString &stamp)
{
    // A stamp is year, month, day, hour, minute and second as 4, 2, 2, 2, 2 and 2 digits;
    // characters after the first 14 are ignored, and a shorter stamp gives 0.
    if (stamp.size() < 14)
        return 0;
    static const int widths[6] = {4, 2, 2, 2, 2, 2};
    int parts[6];
    int pos = 0;
    for (int k = 0; k < 6; ++k) {
        if (!StrictInt(stamp.mid(pos, widths[k]), parts[k]))
            return 0;
        pos += widths[k];
    }
    // Qt has dates before year 1; the stamps' calendar starts there.
    if (parts[0] < 1)
        return 0;
    // An impossible month, day or time gives 0 rather than an adjusted date.
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid())
        return 0;
    // A naive wall-clock value: no time zone, so no daylight-saving gaps.
    return DateTimeToDouble(QDateTime(date, time, Qt::UTC));
}

// The version creates and owns its four parts; the destructor deletes them.
TDefVersion::TDefVersion(TBaseElem *owner)
    : TBaseElem(owner), Maps(new TDefMaps(this)), Lookups(new TDefLookups(this)), Modules(new TDefModules(this)),
      Chains(new TDefChains(this))
{
}

TDefVersion::~TDefVersion()
{
    delete Chains;
    delete Modules;
    delete Lookups;
    delete Maps;
}

void TDefVersion::Clear()
{
    TBaseElem::Clear();
    Ident.clear();
    // The same minimum as LoadFromXML assumes when the attributes are absent.
    MinAppVersionMajor = 1;
    MinAppVersionMinor = 0;
    References.clear();
    Maps->Clear();
    Lookups->Clear();
    Modules->Clear();
    Chains->Clear();
}

bool TDefVersion::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    const TSimpleXmlElem *refs = elem->FindChild(QStringLiteral("References"));
    // References are unescaped as a whole and then split into lines, the reverse of SaveToXML.
    References = refs ? SplitLines(UnescapeText(refs->Text(), kEscape)) : TAString();
    Maps->LoadFromXML(elem->FindChild(QStringLiteral("maps")));
    Lookups->LoadFromXML(elem->FindChild(QStringLiteral("lookups")));
    Modules->LoadFromXML(elem->FindChild(QStringLiteral("modules")));
    Chains->LoadFromXML(elem->FindChild(QStringLiteral("chains")));
    MinAppVersionMajor = XmlReadInt(elem, QString(), QStringLiteral("MinAppVersionMajor"), 1);
    MinAppVersionMinor = XmlReadInt(elem, QString(), QStringLiteral("MinAppVersionMinor"), 0);
    return true;
}

TSimpleXmlElem *TDefVersion::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    // The minimum program version is always written, even at the defaults.
    elem->SetIntAttribute(QStringLiteral("MinAppVersionMajor"), MinAppVersionMajor);
    elem->SetIntAttribute(QStringLiteral("MinAppVersionMinor"), MinAppVersionMinor);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!References.isEmpty())
        elem->AddChild(QStringLiteral("References"))
            ->SetText(EscapeText(JoinLines(References), kEscape, kTextKeep, kTextExtra));
    if (Maps->Count() > 0)
        Maps->SaveToXML(elem);
    if (Lookups->Count() > 0)
        Lookups->SaveToXML(elem);
    // Chains are saved only when they have lines, and they are written before modules.
    if (!Chains->Lines.isEmpty())
        Chains->SaveToXML(elem);
    if (Modules->Count() > 0)
        Modules->SaveToXML(elem);
    return elem;
}

double TDefVersion::VersionDate() const
{
    return StampToDate(Ident);
}

double TDefVersion::ListLastModification() const
{
    // The list's modification stamp, or 0 when the owner is not a TDefVersions.
    const auto *versions = dynamic_cast<const TDefVersions *>(Owner);
    return versions ? versions->LastModificationDate() : 0;
}

int TDefVersion::Methodology() const
{
    // Every rounding of every module asks: read the name in place.
    const QStringView ident(Ident);
    int year = 0;
    if (!StrictInt(ident.left(4), year))
        year = 0;
    int code = year * 10;
    // The year alone gives the code, such as 2009 giving 20090. A year of 2011 with month 12 and
    // day 15 or later gives 20115 instead of 20110.
    if (code == 20110 && ident.mid(4, 2) == u"12") {
        int day = 0;
        if (StrictInt(ident.mid(6, 2), day) && day >= 15)
            code = 20115;
    }
    return MethodologyOfCode(code);
}

int TDefVersion::MethodologyOfCode(int code)
{
    // For example, 20090 gives 0, 20115 gives 3, 20125 gives 3 and 20210 gives 5.
    if (code < 20100)
        return 0;
    if (code < 20110)
        return 1;
    if (code < 20115)
        return 2;
    if (code < 20130)
        return 3;
    if (code < 20210)
        return 4;
    if (code < 20230)
        return 5;
    return 6;
}

QString TDefVersion::ReferenceText(int index) const
{
    return index >= 0 && index < References.size() ? References.at(index) : QString();
}

int TDefVersion::FillPickList(const QString &mapName, int column, const TPickFilter &filter, TPickItems *target)
{
    if (!target)
        return 0;
    // An unknown map name adds an empty map, which fills nothing.
    return Maps->MapByIdent(mapName)->FillPickList(column, filter, target);
}

int TDefVersion::FillPickListByIndices(const QString &mapName, int column, const TAInteger &indices, TPickItems *target)
{
    if (!target)
        return 0;
    target->clear();
    if (indices.isEmpty())
        return 0;
    TDefMap *map = Maps->MapByIdent(mapName);
    // Items come in map order and only those listed in indices; they are then sorted, with
    // specials placed by ArrangePickList. Indices outside the map are ignored.
    for (int i = 0; i < map->Count(); ++i)
        if (indices.contains(i))
            target->append({map->ItemText(i, column), i});
    ArrangePickList(*target);
    return target->size();
}

QString TDefVersion::FirstPickItemGuid(const QString &mapName, int column, const TPickFilter &filter,
                                       const QString &filterKey)
{
    TDefMap *map = Maps->MapByIdent(mapName);
    // With nothing to pick, the index is -1 and the GUID is empty.
    return map->ItemGuid(map->FirstPickIndex(column, filter, filterKey));
}

QString TDefVersion::ItemGuidByIndex(const QString &mapName, int index)
{
    return Maps->MapByIdent(mapName)->ItemGuid(index);
}

int TDefVersion::ItemIndexOfGuid(const QString &mapName, const QString &guid)
{
    // An empty GUID answers -1 without touching the maps.
    if (guid.isEmpty())
        return -1;
    return Maps->MapByIdent(mapName)->IndexOfGuid(guid);
}

QString TDefVersion::ItemTextByGuid(const QString &mapName, const QString &guid, int column)
{
    if (guid.isEmpty())
        return {};
    TDefMap *map = Maps->MapByIdent(mapName);
    const int index = map->IndexOfGuid(guid);
    return index < 0 ? QString() : map->ItemText(index, column);
}

TDefValues *TDefVersion::ModuleValues(const QString &moduleName, int occurrence, int fallback)
{
    TDefModule *module = Modules->ModuleByName(moduleName);
    // An occurrence outside 1 to the module's count uses fallback. For example, a module with 3
    // entries asked for occurrence 5 looks up the fallback. Nothing is created, so the result may
    // be null.
    const int number = occurrence >= 1 && occurrence <= module->Count() ? occurrence : fallback;
    return module->ValuesByNumber(number, false);
}

bool TDefVersion::FilterIndices(const TFilterGUID &filter, TFilterIndices &indices)
{
    // Every index starts at -1, which matches anything, so an empty GUID leaves its place
    // unconstrained.
    indices.fill(-1);
    const std::pair<const QString *, const char *> keys[5] = {
        {&filter.Country, "Country"},
        {&filter.FuelTypeProduced, "FuelTypeProduced"},
        {&filter.FeedstockType, "FeedstockType"},
        {&filter.ConvProduct, "convproduct"},
        {&filter.ProcessType, "processType"},
    };
    for (int k = 0; k < 5; ++k) {
        const QString &guid = *keys[k].first;
        if (guid.isEmpty())
            continue;
        const int index = Maps->MapIndexOfGuid(QLatin1String(keys[k].second), guid);
        // An unknown GUID fails at once, leaving the earlier places filled.
        if (index < 0)
            return false;
        indices[k] = index;
    }
    return true;
}

bool TDefVersions::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElemList::LoadFromXML(elem))
        return false;
    Lastmodification = elem->Attribute(QStringLiteral("Lastmodification"));
    DefaultsURL = elem->Attribute(QStringLiteral("DefaultsURL"));
    UpgradeURL = elem->Attribute(QStringLiteral("UpgradeURL"));
    return true;
}

void TDefVersions::Clear()
{
    TBaseElemList::Clear();
    // A reload that finds no "versions" element must not keep the old addresses.
    Lastmodification.clear();
    DefaultsURL.clear();
    UpgradeURL.clear();
}

TSimpleXmlElem *TDefVersions::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElemList::SaveToXML(parent);
    // Each save stamps the current local time, whatever was loaded; StampToDate reads the same
    // 14-digit form.
    elem->SetAttribute(QStringLiteral("Lastmodification"),
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    if (!UpgradeURL.isEmpty())
        elem->SetAttribute(QStringLiteral("UpgradeURL"), UpgradeURL);
    if (!DefaultsURL.isEmpty())
        elem->SetAttribute(QStringLiteral("DefaultsURL"), DefaultsURL);
    return elem;
}

int TDefVersions::CompareItems(int i, int j) const
{
    // The arguments are swapped, so the comparison orders idents descending, ignoring ASCII case.
    return CompareTextIgnoringAsciiCase(Item(j)->Ident, Item(i)->Ident);
}

TDefVersion *TDefVersions::Version(int i) const
{
    return dynamic_cast<TDefVersion *>(Item(i));
}

TDefVersion *TDefVersions::FindByIdent(const QString &ident) const
{
    if (Count() == 0)
        return nullptr;
    // An empty ident picks the first version.
    if (ident.isEmpty())
        return Version(0);
    for (int i = 0; i < Count(); ++i)
        if (SameTextIgnoringAsciiCase(Item(i)->Ident, ident))
            return Version(i);
    return nullptr;
}

TDefVersion *TDefVersions::FindByDate(double date) const
{
    if (Count() == 0)
        return nullptr;
    // A date that is not positive, NaN included, picks the first version.
    if (!(date > 0))
        return Version(0);
    // Returns the first version before the last one whose stamp is not later than date; otherwise
    // the last version.
    for (int i = 0; i < Count() - 1; ++i) {
        TDefVersion *version = Version(i);
        if (version && version->VersionDate() <= date)
            return version;
    }
    return Version(Count() - 1);
}

double TDefVersions::LastModificationDate() const
{
    // A missing or malformed stamp gives 0.
    return StampToDate(Lastmodification);
}

// ---------------------------------------------------------------------------
// Root

TDefDefaults::TDefDefaults(const QString &fileName) : TBaseProject(fileName), Versions(new TDefVersions(this))
{
}

TDefDefaults::~TDefDefaults()
{
    delete Versions;
}

void TDefDefaults::Clear()
{
    TBaseProject::Clear();
    Versions->Clear();
}

bool TDefDefaults::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseProject::LoadFromXML(elem))
        return false;
    Versions->LoadFromXML(elem->FindChild(QStringLiteral("versions")));
    return true;
}

TSimpleXmlElem *TDefDefaults::SaveToXML(TSimpleXmlElem *parent)
{
    // The root's content goes directly under the document root.
    Versions->SaveToXML(parent);
    // No element of its own is written; the versions element goes under parent, which is returned.
    return parent;
}

bool TDefDefaults::NeedsNewerProgram(int major, int minor) const
{
    // 64-bit, so that absurd limits cannot wrap round and pass.
    const qint64 program = qint64(major) * 1000 + minor;
    for (int i = 0; i < Versions->Count(); ++i) {
        const TDefVersion *version = Versions->Version(i);
        if (version && qint64(version->MinAppVersionMajor) * 1000 + version->MinAppVersionMinor > program)
            return true;
    }
    return false;
}

bool TDefDefaults::IsNewerThan(const TDefDefaults *other) const
{
    if (!other)
        return true;
    // Only a strictly later stamp is newer, and a missing other counts as older.
    return other->Versions->LastModificationDate() < Versions->LastModificationDate();
}
