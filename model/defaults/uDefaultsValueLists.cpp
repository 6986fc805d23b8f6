// Value lists: their items by GUID, text and column, and the pick lists
// made of them, in the order every machine shows.

#include "uDefaults.h"

#include "uDefaultsInternal.h"
#include "uChangeNotice.h"
#include "uKeptAnswers.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

using namespace defaultsinternal;

namespace {

// Pick lists sort on one fixed locale, so that the first entry (which
// becomes a default) is the same on every machine.
const QCollator &PickCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedKingdom));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

int IndexOfPickText(const TPickItems &items, const QString &text)
{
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
    if (other >= 0 && other != items.size() - 1)
        items.move(other, items.size() - 1);
    const int unknown = UnknownEntry(items);
    if (unknown > 0)
        items.move(unknown, 0);
}

void ArrangePickList(TPickItems &items)
{
    const QCollator &collator = PickCollator();
    std::stable_sort(items.begin(), items.end(), [&collator](const TPickItem &a, const TPickItem &b) {
        return collator.compare(a.Text, b.Text) < 0;
    });
    MoveSpecialPickItems(items);
}

// The key under which a text is found ignoring case: two texts compare equal
// ignoring case exactly when their keys are equal.
QString CaseKey(const QString &text)
{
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

} // namespace

// ---------------------------------------------------------------------------
// Value lists

void defaultsinternal::ValueListsChanged()
{
    TChangeNotice::Raise(TChange::Defaults);
}

TDefMap::TDefMap(TBaseElem *owner) : TBaseElem(owner)
{
    // Another list of the same name may now be found first.
    ValueListsChanged();
}

namespace {

// The numbers of the lists (see TDefMap::Number): taken and given back under
// the lock, read without it.
struct TListNumbers
{
    std::mutex guard;
    std::vector<quint32> freed;
    quint32 next = 1;
};

TListNumbers &listNumbers()
{
    // Never destroyed: lists may outlive every static.
    static auto *numbers = new TListNumbers;
    return *numbers;
}

} // namespace

TDefMap::~TDefMap()
{
    // A row kept with the number is no longer taken for one of this list
    // once the lists changed, which the notice below tells: the number may
    // name another list from then on.
    if (m_number) {
        TListNumbers &numbers = listNumbers();
        const std::lock_guard<std::mutex> lock(numbers.guard);
        s_byNumber[m_number].store(nullptr, std::memory_order_relaxed);
        numbers.freed.push_back(m_number);
    }
    ValueListsChanged();
}

quint32 TDefMap::TakeNumber() const
{
    TListNumbers &numbers = listNumbers();
    const std::lock_guard<std::mutex> lock(numbers.guard);
    if (!numbers.freed.empty()) {
        m_number = numbers.freed.back();
        numbers.freed.pop_back();
    } else if (numbers.next < kNumbers) {
        m_number = numbers.next++;
    } else {
        return 0;
    }
    s_byNumber[m_number].store(const_cast<TDefMap *>(this), std::memory_order_relaxed);
    return m_number;
}

namespace {

// Item indices by where their GUID's text lies: every list property asks,
// and a probe of a few slots costs less than a general hash.
class TGuidPlaces
{
public:
    void Reserve(qsizetype count)
    {
        size_t size = 16;
        while (size < size_t(count) * 2)
            size *= 2;
        m_slots.assign(size, TSlot());
        m_mask = size - 1;
    }
    // A place met again takes the new index.
    void Insert(const QChar *at, int index)
    {
        size_t i = HomeOfPlace(at, m_mask + 1);
        while (m_slots[i].at && m_slots[i].at != at)
            i = (i + 1) & m_mask;
        m_slots[i] = {at, index};
    }
    // -1 when no GUID lies there.
    int Find(const QChar *at) const
    {
        if (m_slots.empty() || !at)
            return -1;
        for (size_t i = HomeOfPlace(at, m_mask + 1);; i = (i + 1) & m_mask) {
            if (m_slots[i].at == at)
                return m_slots[i].index;
            if (!m_slots[i].at)
                return -1;
        }
    }

private:
    struct TSlot
    {
        const QChar *at = nullptr;
        int index = -1;
    };
    std::vector<TSlot> m_slots;
    size_t m_mask = 0;
};

// The entry of `placed` kept for where `name`'s text lies; nullptr when none
// is, `free` then naming the slot a new one takes (its home when every slot
// in reach is taken).
template <class TPlaced, size_t Slots>
TPlaced *FindPlaced(std::array<TPlaced, Slots> &placed, const QString &name, size_t &free)
{
    constexpr size_t mask = Slots - 1;
    free = HomeOfPlace(name.constData(), Slots);
    for (size_t probe = 0, slot = free; probe < kPlaceProbes; ++probe, slot = (slot + 1) & mask) {
        if (placed[slot].name.isNull()) {
            free = slot;
            return nullptr;
        }
        if (SamePlace(placed[slot].name, name))
            return &placed[slot];
    }
    return nullptr;
}

} // namespace

// A value list's lines split once: GUIDs, unescaped fields, a GUID index and
// the pick order of each column asked for.
struct TDefMap::TTable
{
    struct TPickOrder
    {
        QList<int> Indices; // item indices, sorted by text
        QList<quint8> Roles;
        int First = -2;                    // the first item of the unfiltered list; -2 until known
        QHash<QString, int> FirstByFilter; // the first item of a filtered list, by filter key
        quint64 FirstByFilterAt = 0;       // the number of kFilteredFirstItems they hold for
    };

    TAString Guids;
    QList<TAString> Fields;      // empty for a line without fields
    QHash<QString, int> ByGuid;  // by CaseKey
    QHash<QString, int> ByExact; // each spelling met, to the index ByGuid gives it
    // Where each GUID's text lies, to the index ByExact gives it: a list
    // property holds the list's own text of its item, found so without
    // hashing the text.
    TGuidPlaces ByPlace;
    // What an empty GUID finds: a list property without a value asks often.
    int EmptyGuidIndex = -1;
    // Per item, the last text elsewhere found to spell its GUID the same: the
    // list properties of a project mostly hold one text of each item, which
    // is then known again by where it lies. The copy keeps it there.
    std::vector<QString> SpeltAlso;
    // GUID texts that lie elsewhere (another version's list, a project's
    // value), by where they lie once hashed. A slot keeps the characters it
    // was asked with, never the text: a project's texts go with it, and a text
    // made or changed in the same place is told apart by its characters.
    struct TForeignPlace
    {
        static constexpr qsizetype kLongest = 38; // a GUID in braces
        const QChar *at = nullptr;
        int size = 0;
        int index = -1;
        std::array<char16_t, kLongest> text{};
    };
    std::array<TForeignPlace, 64> ForeignPlaces;
    std::map<int, TPickOrder> Orders;          // stays in place while a filter asks for another column
    std::map<int, QList<TItemNumber>> Numbers; // by column, each item's number
    // Each column name asked for, as spelt, to its numbers; null for no such column.
    QHash<QString, const QList<TItemNumber> *> NumbersByName;
    // The same by where the name's text lies, for the few names asked over
    // and over; the copy keeps the text there.
    struct TPlacedColumn
    {
        QString name;
        const QList<TItemNumber> *numbers = nullptr;
    };
    std::array<TPlacedColumn, 32> NumbersByPlace;
    // Each column's number (as ColumnIndex gives it) by where its name's text
    // lies, kept the same way: a chain reads an item's code by name.
    struct TPlacedIndex
    {
        QString name;
        int column = -2;
    };
    std::array<TPlacedIndex, 16> ColumnsByPlace;

    const QList<TItemNumber> &ColumnNumbers(int column);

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
    auto it = Orders.find(column);
    if (it != Orders.end())
        return it->second;
    TPickOrder order;
    const int n = int(Guids.size());
    order.Indices.resize(n);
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
    QList<TItemNumber> numbers(Guids.size());
    for (int i = 0; i < numbers.size(); ++i) {
        const QString &text = Text(i, column);
        TItemNumber &n = numbers[i];
        n.Value = StrToFloatDefInv(text.trimmed(), 0);
        const QString blankTrimmed = TrimBlanks(text);
        n.BlankValue = StrToFloatDefInv(blankTrimmed, 0);
        n.Integer = blankTrimmed.toInt(&n.IsInteger, 10);
        if (!n.IsInteger)
            n.Integer = 0;
    }
    return Numbers.emplace(column, std::move(numbers)).first->second;
}

const std::shared_ptr<TDefMap::TTable> &TDefMap::Parse() const
{
    // Lines parsed before and changed in place since: rows found in them
    // may lie elsewhere now. A first parse changes no answer.
    const bool again = m_table.Parsed() != nullptr;
    return m_table.Get(Lines, SubCols, [again](const TAString &lines, const TAString &) {
        if (again)
            ValueListsChanged();
        TTable table;
        const int n = int(lines.size());
        table.Guids.reserve(n);
        table.SpeltAlso.resize(size_t(n));
        table.Fields.reserve(n);
        table.ByPlace.Reserve(n);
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
            if (!guid.isEmpty())
                table.ByPlace.Insert(table.Guids.constLast().constData(), table.ByExact.value(guid));
            const QString value = ValueOf(line);
            TAString fields;
            if (!value.isEmpty()) {
                fields = value.mid(1).split(QLatin1Char('|'));
                for (QString &field : fields)
                    field = UnescapeText(field, kEscape);
            }
            table.Fields.append(fields);
        }
        table.EmptyGuidIndex = table.ByExact.value(QString(), table.ByGuid.value(CaseKey(QString()), -1));
        return table;
    });
}

QString TDefMap::ItemText(int index, int column) const
{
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
    // No row reads as an empty text in any column, as ItemText has it.
    if (index < 0 || index >= Lines.size())
        return {};
    // Table() spelt out: one more call of it here and the compiler stops inlining it everywhere.
    TTable &table = m_table.Holds(Lines, SubCols) ? *m_table.Parsed() : *Parse();
    size_t free = 0;
    int column = -2;
    if (const TTable::TPlacedIndex *placed = FindPlaced(table.ColumnsByPlace, columnName, free)) {
        column = placed->column;
    } else {
        column = ColumnIndex(columnName);
        if (!columnName.isNull())
            table.ColumnsByPlace[free] = {columnName, column};
    }
    return column == -2 ? QString() : table.Text(index, column);
}

QString TDefMap::ItemColumnTextByGuid(const QString &guid, const QString &columnName, const QString &def) const
{
    const int column = ColumnIndex(columnName);
    if (column == -2)
        return def;
    const int index = IndexOfGuid(guid);
    return index < 0 ? def : ItemText(index, column);
}

int TDefMap::IndexOfGuid(const QString &guid) const
{
    if (Lines.isEmpty())
        return -1;
    const std::shared_ptr<TTable> &table = Table();
    if (guid.isEmpty())
        return table->EmptyGuidIndex;
    // The list's own text: the same characters in the same place.
    if (const int placed = table->ByPlace.Find(guid.constData());
        placed >= 0 && table->Guids.at(placed).size() == guid.size())
        return placed;
    using TForeignPlace = TTable::TForeignPlace;
    const qsizetype size = guid.size();
    const auto *characters = reinterpret_cast<const char16_t *>(guid.constData());
    const bool placeable = size <= TForeignPlace::kLongest;
    constexpr size_t mask = std::tuple_size_v<decltype(table->ForeignPlaces)> - 1;
    const size_t home = HomeOfPlace(guid.constData(), mask + 1);
    size_t free = home;
    for (size_t probe = 0, slot = home; placeable && probe < kPlaceProbes; ++probe, slot = (slot + 1) & mask) {
        const TForeignPlace &foreign = table->ForeignPlaces[slot];
        if (!foreign.at) {
            free = slot;
            break;
        }
        if (foreign.at == guid.constData() && foreign.size == size &&
            std::equal(characters, characters + size, foreign.text.begin()))
            return foreign.index;
    }
    const auto exact = table->ByExact.constFind(guid);
    const int index = exact != table->ByExact.constEnd() ? *exact : table->ByGuid.value(CaseKey(guid), -1);
    if (placeable) {
        TForeignPlace &placed = table->ForeignPlaces[free];
        placed.at = guid.constData();
        placed.size = int(size);
        placed.index = index;
        std::copy(characters, characters + size, placed.text.begin());
    }
    return index;
}

bool TDefMap::HasGuidAt(int index, const QString &guid) const
{
    if (index < 0 || index >= Lines.size())
        return false;
    TTable &table = *Table();
    const QString &own = table.Guids.at(index);
    if (own.size() != guid.size())
        return false;
    QString &also = table.SpeltAlso[size_t(index)];
    if (own.constData() == guid.constData() || also.constData() == guid.constData())
        return true;
    if (!SameCharacters(own, guid))
        return false;
    // Only a text that owns its characters stays as it is where it lies.
    if (guid.data_ptr().isMutable())
        also = guid;
    return true;
}

[[gnu::noinline]] bool TDefMap::IsNamedAfterAll(const QString &name) const
{
    if (!SameCharacters(Ident, name))
        return false;
    m_namedAs = name;
    m_namedIdent = Ident;
    return true;
}

TItemNumber TDefMap::ItemColumnNumberByGuid(const QString &guid, const QString &columnName) const
{
    return ItemColumnNumber(IndexOfGuid(guid), columnName);
}

namespace {

// A column's numbers by its name, kept in `table` by name and by where the
// name lies (in the slot `free`). Apart from the read by place, which
// every read of a number runs.
[[gnu::noinline]] const QList<TItemNumber> *NumbersByName(const TDefMap &map, TDefMap::TTable &table,
                                                          const QString &columnName, size_t free)
{
    auto known = table.NumbersByName.constFind(columnName);
    if (known == table.NumbersByName.constEnd()) {
        const int column = map.ColumnIndex(columnName);
        known = table.NumbersByName.insert(columnName, column == -2 ? nullptr : &table.ColumnNumbers(column));
    }
    if (!columnName.isNull())
        table.NumbersByPlace[free] = {columnName, *known};
    return *known;
}

} // namespace

TItemNumber TDefMap::ItemColumnNumber(int index, const QString &columnName) const
{
    if (index < 0 || index >= Lines.size())
        return {};
    // The arithmetic asks by name on every read: the name is looked up once
    // per table, which lives as long as the lines and columns it was made of.
    TTable &table = *Table();
    size_t free = 0;
    const TTable::TPlacedColumn *placed = FindPlaced(table.NumbersByPlace, columnName, free);
    const QList<TItemNumber> *numbers = placed ? placed->numbers : NumbersByName(*this, table, columnName, free);
    return numbers ? numbers->at(index) : TItemNumber();
}

int TDefMap::IndexOfItemText(const QString &text) const
{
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
    target->clear();
    if (column < -1)
        column = -2; // no such column: every text is empty
    // The filter may read this list; the table stays alive while it does.
    const std::shared_ptr<TTable> table = Table();
    const TTable::TPickOrder &order = table->Order(column);
    for (int index : order.Indices) {
        const QString &text = table->Text(index, column);
        if (!filter || filter(this, index, text))
            target->append({text, index});
    }
    // Sorting a part of the items keeps the order they have among all of them.
    MoveSpecialPickItems(*target);
    return target->size();
}

namespace {

// The first item of a filtered pick list, by the key that names what the
// filter reads besides the list: other lists among it.
constexpr TKeptKind kFilteredFirstItems{"the first item of a filtered pick list", TChange::Defaults};

} // namespace

int TDefMap::FirstPickIndex(int column, const TPickFilter &filter, const QString &filterKey)
{
    if (column < -1)
        column = -2;
    const std::shared_ptr<TTable> table = Table();
    TTable::TPickOrder &order = table->Order(column);
    if (!filter && order.First != -2)
        return order.First;
    const quint64 keptAt = filter && !filterKey.isEmpty() ? kFilteredFirstItems.Now() : 0;
    if (keptAt) {
        if (order.FirstByFilterAt != keptAt) {
            order.FirstByFilter.clear();
            order.FirstByFilterAt = keptAt;
        }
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
    if (!filter)
        order.First = result;
    else if (kFilteredFirstItems.MayKeep(keptAt))
        order.FirstByFilter.insert(filterKey, result);
    return result;
}

int TDefMap::ColumnIndex(const QString &name) const
{
    if (SameTextIgnoringAsciiCase(name, QStringLiteral("GUID")))
        return -1;
    if (SameTextIgnoringAsciiCase(name, QStringLiteral("Item")))
        return 0;
    const int k = IndexOfText(SubCols, name, -1);
    return k >= 0 ? k + 1 : -2;
}

size_t TPlacedChildren::SlotOf(const QString &name)
{
    return HomeOfPlace(name.constData(), std::tuple_size_v<decltype(m_placed)>);
}

TBaseElem *TPlacedChildren::Find(const TBaseElemList *list, const QString &name) const
{
    constexpr size_t mask = std::tuple_size_v<decltype(m_placed)> - 1;
    for (size_t probe = 0, slot = SlotOf(name); probe < kPlaceProbes; ++probe, slot = (slot + 1) & mask) {
        const TPlaced &placed = m_placed[slot];
        if (!placed.child)
            return nullptr;
        if (!SamePlace(placed.name, name))
            continue;
        // The child must still be there, under the same name: children are
        // added, removed and renamed by reading and editing the database.
        if (list->Item(placed.index) == placed.child && SamePlace(placed.child->Ident, placed.ident))
            return placed.child;
        return nullptr;
    }
    return nullptr;
}

void TPlacedChildren::Remember(const TBaseElemList *list, const QString &name, TBaseElem *child)
{
    if (name.isEmpty() || !child)
        return;
    constexpr size_t mask = std::tuple_size_v<decltype(m_placed)> - 1;
    const size_t home = SlotOf(name);
    // With every slot in reach taken, each turn gives up another one: two
    // names of one home then stay side by side instead of pushing each other
    // out at every ask, and names no longer asked for make room in time.
    size_t slot = (home + m_nextVictim) & mask;
    m_nextVictim = (m_nextVictim + 1) % kPlaceProbes;
    for (size_t probe = 0, at = home; probe < kPlaceProbes; ++probe, at = (at + 1) & mask)
        if (!m_placed[at].child || m_placed[at].name.constData() == name.constData()) {
            slot = at;
            break;
        }
    m_placed[slot] = {name, child->Ident, int(list->Children.indexOf(child)), child};
}

QString TDefMaps::GetItemKey(int index) const
{
    const TBaseElem *child = Item(index);
    return child ? child->Ident : QString();
}

TDefMap *TDefMaps::Map(int i) const
{
    return dynamic_cast<TDefMap *>(Item(i));
}

TDefMap *TDefMaps::MapByIdent(const QString &name)
{
    if (TBaseElem *known = m_placed.Find(this, name))
        return static_cast<TDefMap *>(known);
    TDefMap *map = ChildByIdent<TDefMap>(this, m_names, name, [&name] { return name; });
    m_placed.Remember(this, name, map);
    return map;
}

int TDefMaps::MapIndexOfGuid(const QString &name, const QString &guid)
{
    return MapByIdent(name)->IndexOfGuid(guid);
}

bool IsUnknownItemText(const QString &text)
{
    return SameTextIgnoringAsciiCase(text, QStringLiteral("-")) ||
           SameTextIgnoringAsciiCase(text, QStringLiteral("Unknown")) ||
           SameTextIgnoringAsciiCase(text, QStringLiteral("U/K"));
}

void ReplaceUnknownItem(TPickItems *list, const QString &text)
{
    if (!list || text.isEmpty())
        return;
    const int i = UnknownEntry(*list);
    if (i >= 0)
        (*list)[i].Text = text;
}

// ---------------------------------------------------------------------------
// Value-list shortcuts of a version

int TDefVersion::FillPickList(const QString &mapName, int column, const TPickFilter &filter, TPickItems *target)
{
    if (!target)
        return 0;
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
    return map->ItemGuid(map->FirstPickIndex(column, filter, filterKey));
}

QString TDefVersion::ItemGuidByIndex(const QString &mapName, int index)
{
    return Maps->MapByIdent(mapName)->ItemGuid(index);
}

int TDefVersion::ItemIndexOfGuid(const QString &mapName, const QString &guid)
{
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
