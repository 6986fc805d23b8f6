// Lookup tables: a result for a combination of value-list items, by their
// GUIDs or by a table of item indices.

#include "uDefaults.h"

#include "uDefaultsInternal.h"
#include "uKeptAnswers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>

using namespace defaultsinternal;

// ---------------------------------------------------------------------------
// Lookup tables

TDefLookup::TDefLookup(TBaseElem *owner) : TBaseElem(owner)
{
}

namespace {

// A line's value reads "text|reference|detail". Text and detail are unescaped with the backslash;
// the reference is a trimmed whole number, or -1 when it is not one. For example "1.5|3|note"
// gives Value "1.5", Reference 3 and Detail "note"; "1.5" alone fills only Value.
TDefCell ParseLookupValue(const QString &value)
{
    TDefCell cell;
    const qsizetype bar1 = value.indexOf(QLatin1Char('|'));
    cell.Value = UnescapeText(bar1 < 0 ? value : value.left(bar1), kEscape);
    if (bar1 < 0)
        return cell;
    // Only the second bar is sought, so the detail keeps any further bars.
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
    // Both are sized to the line count when parsed; TryFloatByGuids fills them later through the
    // shared parse.
    QList<quint8> NumberRead;
    QList<double> Numbers;
    // Where each list of names asked for stands in the filter lists (which
    // the parse was made with), for the few lists the arithmetic asks with.
    // The kept copy holds the names in place: the same place is the same
    // names. A place of -1 stands for names that match no line.
    struct TNamesPlaces
    {
        TAString Names;
        QVarLengthArray<int, 4> Places;
    };
    // Holds at most four entries: PlacesOf drops the oldest before adding when the inline storage
    // is full.
    QVarLengthArray<TNamesPlaces, 4> PlacesOfNames;
    const TNamesPlaces &PlacesOf(const TAString &names, const TAString &filterLists);
};

const TDefLookup::TParsed::TNamesPlaces &TDefLookup::TParsed::PlacesOf(const TAString &names,
                                                                       const TAString &filterLists)
{
    // A known list is matched by SamePlace, the same names held in the same place, not by
    // comparing texts.
    for (const TNamesPlaces &known : std::as_const(PlacesOfNames))
        if (SamePlace(known.Names, names))
            return known;
    TNamesPlaces found{names, {}};
    const qsizetype n = filterLists.size();
    QVarLengthArray<bool, 8> filled(n, false);
    // Each name takes the column of its filter list, so names may come in any order. A name that
    // is no filter list, or that repeats one already placed, gets -1. With filter lists {A,B},
    // names {B,A} give {1,0} and {A,A} give {0,-1}.
    for (const QString &name : names) {
        const int k = IndexOfText(filterLists, name, -1);
        const bool fits = k >= 0 && !filled[k];
        if (fits)
            filled[k] = true;
        found.Places.append(fits ? k : -1);
    }
    if (PlacesOfNames.size() == PlacesOfNames.capacity())
        PlacesOfNames.remove(0);
    PlacesOfNames.append(std::move(found));
    // The reference stays valid until a later call adds to the array or trims it.
    return PlacesOfNames.last();
}

std::shared_ptr<TDefLookup::TParsed> TDefLookup::Parsed() const
{
    return m_parsed.Get(Lines, FilterLists, [](const TAString &lines, const TAString &) {
        TParsed parsed;
        parsed.NumberRead.fill(TParsed::kNotRead, lines.size());
        parsed.Numbers.fill(0, lines.size());
        for (const QString &line : lines) {
            parsed.Keys.append(KeyOf(line));
            parsed.Values.append(ParseLookupValue(ValueOf(line)));
            const int i = int(parsed.Keys.size() - 1);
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

// Returns the first line whose unescaped value equals text ignoring ASCII case, or -1.
int TDefLookup::IndexOfValue(const QString &text) const
{
    const std::shared_ptr<TParsed> parsed = Parsed();
    for (int i = 0; i < Lines.size(); ++i)
        if (SameTextIgnoringAsciiCase(parsed->Values.at(i).Value, text))
            return i;
    return -1;
}

QString TDefLookup::LineIndexText(int i, const QString &filterList) const
{
    // The raw key is split on commas, and the field at the filter list's column is returned; an
    // unknown filter list or line gives an empty text.
    const int k = IndexOfText(FilterLists, filterList, -1);
    if (k < 0 || i < 0 || i >= Lines.size())
        return {};
    const TAString fields = LineKey(i).split(QLatin1Char(','));
    return k < fields.size() ? fields.at(k) : QString();
}

int TDefLookup::LineOfGuids(TDefMaps *maps, const TAString &names, std::span<const QString> guids) const
{
    // names and guids must each hold one entry per filter list. Each GUID becomes an item index in
    // the value list it names; the indices are laid out in filter-list order and written as
    // "i,j,..." to be found among the key alternatives. For example filter lists {Country, Fuel},
    // names {Fuel, Country} and GUIDs resolving to 7 and 2 give "2,7".
    const int n = FilterLists.size();
    if (!maps || n == 0 || names.size() != n || qsizetype(guids.size()) != n)
        return -1;
    const std::shared_ptr<TParsed> parsed = Parsed();
    const TParsed::TNamesPlaces &places = parsed->PlacesOf(names, FilterLists);
    // Asked for each co-product and region of every chain: no heap for the
    // usual few names.
    QVarLengthArray<int, 8> indices(n);
    for (int j = 0; j < n; ++j) {
        const int k = places.Places.at(j);
        // A -1 here means the name is not a filter list or repeats one.
        if (k < 0)
            return -1;
        // No line has an item that is not there.
        const int index = maps->MapIndexOfGuid(names.at(j), guids[j]);
        if (index < 0)
            return -1;
        indices[k] = index;
    }
    // The wanted alternative, "i,j,...".
    QVarLengthArray<QChar, 64> wanted;
    for (int index : std::as_const(indices)) {
        char digits[16];
        // to_chars writes decimal digits with no terminator; sixteen chars hold any int.
        const auto written = std::to_chars(digits, digits + sizeof digits, index);
        if (!wanted.isEmpty())
            wanted.append(QLatin1Char(','));
        for (const char *c = digits; c != written.ptr; ++c)
            wanted.append(QLatin1Char(*c));
    }
    // Only an alternative spelled exactly this way matches: no blanks and no wildcards.
    // fromRawData wraps wanted without copying, and wanted outlives the look-up.
    const auto line = parsed->LineOfAlternative.constFind(QString::fromRawData(wanted.constData(), wanted.size()));
    return line != parsed->LineOfAlternative.constEnd() ? *line : -1;
}

QString TDefLookup::ValueByGuids(TDefMaps *maps, const TAString &names, const TAString &guids) const
{
    const int line = LineOfGuids(maps, names, {guids.constData(), size_t(guids.size())});
    return line >= 0 ? Parsed()->Values.at(line).Value : QString();
}

bool TDefLookup::TryFloatByGuids(TDefMaps *maps, const TAString &names, const TAString &guids, double &value) const
{
    return TryFloatByGuids(maps, names, {guids.constData(), size_t(guids.size())}, value);
}

bool TDefLookup::TryFloatByGuids(TDefMaps *maps, const TAString &names, std::span<const QString> guids,
                                 double &value) const
{
    const int line = LineOfGuids(maps, names, guids);
    if (line < 0)
        return false;
    // The arithmetic reads the same lines for every chain: each is read once.
    const std::shared_ptr<TParsed> parsed = Parsed();
    // The mark lives in the shared parse, so every later caller gets the stored answer; value is
    // left untouched whenever false is returned.
    quint8 &read = parsed->NumberRead[line];
    if (read == TParsed::kNotRead) {
        double number = 0;
        const bool ok = TryStrToFloatInv(TrimBlanks(parsed->Values.at(line).Value), number);
        // A text that is not a number is marked too, so it is not parsed again.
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
    // Each row is {result, then one index per query name in queryNames' order}, one row per key
    // alternative of each line. The result is the item index of the line's value in the result
    // list, or the line number when there is no result list or no maps. For example filter lists
    // {A,B}, query names {B,A} and a line "3,5=x" with x at item 2 give row {2,5,3}.
    TAAInteger table;
    TDefMap *results = !resultList.isEmpty() && maps ? maps->MapByIdent(resultList) : nullptr;
    const int n = FilterLists.size();
    if (n == 0 || queryNames.size() != n)
        return table;
    TAInteger columns(n);
    for (int k = 0; k < n; ++k) {
        // Every filter list must be among the query names, or the table is empty; columns[k] is
        // the row position of filter list k.
        const int q = IndexOfText(queryNames, FilterLists.at(k), -1);
        if (q < 0)
            return table;
        columns[k] = q + 1;
    }
    for (int i = 0; i < Lines.size(); ++i) {
        const int result = results ? results->IndexOfItemText(LineValue(i).Value) : i;
        // A line whose value is not an item of the result list gives no rows.
        if (result < 0)
            continue;
        const TAString alternatives = LineKey(i).split(QLatin1Char(';'));
        for (const QString &alternative : alternatives) {
            TAInteger row(n + 1, -1);
            row[0] = result;
            const TAString fields = alternative.split(QLatin1Char(','));
            // A missing or non-numeric field becomes -1, which MatchRow takes as any item.
            for (int k = 0; k < n; ++k)
                row[columns.at(k)] = k < fields.size() ? IntOr(fields.at(k), -1) : -1;
            table.append(row);
        }
    }
    return table;
}

namespace {

// A look-up's index tables: its lines' items as indices of the value lists
// they name, which a list read anew may move.
constexpr TKeptKind kLookupTables{"a look-up's index table", TChange::Defaults};

} // namespace

const TAAInteger &TDefLookup::TableFor(TDefMaps *maps, const QString &resultList, const TAString &queryNames) const
{
    // Nothing kept: the one built below lives until the next question.
    if (const quint64 now = kLookupTables.Now(); now == 0 || now != m_tablesAt) {
        m_tables.clear();
        m_tablesAt = now;
    }
    // The key is the result list and the query names, lowercased, each name after a 0x1F, so
    // {"ab","c"} and {"a","bc"} give different keys.
    QString key = resultList.toLower();
    for (const QString &name : queryNames)
        key += QChar(0x1F) + name.toLower();
    auto it = m_tables.find(key);
    if (it == m_tables.end())
        it = m_tables.insert(key, BuildTable(maps, resultList, queryNames));
    // The reference must not be held past the next TableFor call, which can clear or grow the
    // hash.
    return it.value();
}

namespace {

bool MatchRow(const TAInteger &row, const TAInteger &wanted)
{
    // A row holds the result, then one index per wanted entry. A -1 on either side matches, so row
    // {2,5,-1} fits wanted {5,9}.
    if (row.size() != wanted.size() + 1)
        return false;
    for (int k = 0; k < wanted.size(); ++k) {
        const int w = wanted.at(k);
        const int v = row.at(k + 1);
        if (w != -1 && v != -1 && w != v)
            return false;
    }
    return true;
}

} // namespace

int TDefLookup::Find(TDefMaps *maps, const QString &resultList, const TAString &queryNames, const TAInteger &wanted,
                     int &resultIndex) const
{
    // The first matching row wins: its number is returned and its result stored; both are -1 when
    // none matches.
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

int TDefLookup::FindRow(TDefMaps *maps, const QString &resultList, const TAString &queryNames, int resultIndex,
                        const TAInteger &wanted) const
{
    // Returns the first row that has this result and matches wanted, or -1.
    const TAAInteger &table = TableFor(maps, resultList, queryNames);
    for (int r = 0; r < table.size(); ++r)
        if (table.at(r).at(0) == resultIndex && MatchRow(table.at(r), wanted))
            return r;
    return -1;
}

void TDefLookup::MatchingResults(TDefMaps *maps, const QString &resultList, const TAString &queryNames,
                                 const TAInteger &wanted, TAInteger &results) const
{
    results.clear();
    // Collects each matching result once, in table order.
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
    // A name remembered by m_placed skips the search; a name no lookup has is added as a new
    // lookup, named as given.
    if (TBaseElem *known = m_placed.Find(this, name))
        return static_cast<TDefLookup *>(known);
    TDefLookup *lookup = ChildByIdent<TDefLookup>(this, m_names, name, [&name] { return name; });
    m_placed.Remember(this, name, lookup);
    return lookup;
}
