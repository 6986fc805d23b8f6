#include "uvykListProperties.h"

#include "uHelpers.h"

#include <QHash>

#include <iterator>
#include <mutex>
#include <unordered_map>

namespace {

// The filters of the few lists that have one, by list: a member would cost
// every list a word.
struct TListFilters
{
    std::mutex guard;
    // A node stays where it is until erased: a filter is read in place.
    std::unordered_map<const TVYKList *, TPickFilter> byList;
};

TListFilters &ListFilters()
{
    // Never ended: lists may outlive the statics.
    static auto *filters = new TListFilters;
    return *filters;
}

} // namespace

TVYKList::TVYKList(IVYKPropertyOwner *owner, const TListSpec &spec)
    : TVYKString(owner, {.name = spec.name, .caption = spec.caption})
{
    static_assert(sizeof(void *) != 8 || (sizeof(TVYKString) == 32 && sizeof(TVYKList) == 40),
                  "a text and its default are held in 4 bytes each");
}

TVYKList::~TVYKList()
{
    if (HasOnFilter())
        SetOnFilter({});
}

void TVYKList::SetOnFilter(TPickFilter filter)
{
    // The filter replaced ends after the lock: what it holds may end a list.
    TPickFilter replaced;
    const bool has = bool(filter);
    TListFilters &filters = ListFilters();
    const std::lock_guard<std::mutex> lock(filters.guard);
    if (const auto it = filters.byList.find(this); it != filters.byList.end()) {
        replaced = std::move(it->second);
        filters.byList.erase(it);
    }
    if (has)
        filters.byList.emplace(this, std::move(filter));
    FRow = has ? FRow | kHasFilter : FRow & ~kHasFilter;
}

const TPickFilter &TVYKList::OnFilter() const
{
    static const TPickFilter none;
    if (!HasOnFilter())
        return none;
    TListFilters &filters = ListFilters();
    const std::lock_guard<std::mutex> lock(filters.guard);
    return filters.byList.at(this);
}

TDefVersion *TVYKList::VersionOr(TDefVersion *version) const
{
    return version ? version : OwnerDefaultsVersion();
}

TDefMap *TVYKList::Map(TDefVersion *version) const
{
    return version ? version->Maps->MapByIdent(MapName()) : nullptr;
}

bool TVYKList::SetFromXMLText(QStringView text)
{
    QString guid = UnescapeText(text, QLatin1Char('\\'));
    // A file names the same few items over and over: hold the value list's
    // own text of the item, shared, rather than a copy per property.
    if (TDefMap *map = Map(VersionOr(nullptr))) {
        const QString known = map->ItemGuid(map->IndexOfGuid(guid));
        if (known == guid)
            guid = known;
    }
    SetAsText(guid);
    return true;
}

// The value lists rows were found in, numbered: numbers are given under the
// lock, read without it.
struct TKeptRowMaps
{
    // The number of `map` (0 for none), numbering all anew (a change of the
    // model) when every number is taken.
    static quint32 Number(TDefMap *map)
    {
        if (!map)
            return 0;
        // A number names the list it was given to until all are given anew.
        const quint32 hint = s_hints[(quintptr(map) >> 4) % kHints].load(std::memory_order_relaxed);
        return TVYKList::s_keptMaps[hint].load(std::memory_order_relaxed) == map ? hint : NumberAfterAll(map);
    }
    // A kept row is checked again when its word, less the row and the list,
    // is above this: it was found by its GUID as spelt, after the state up to
    // which rows are looked for anew (the value lists changed then, or their
    // numbers were given anew).
    static inline constinit std::atomic<quint64> s_checkAbove{TVYKList::kCheckable | TVYKList::kInReading};
    // The value lists' rows epoch last seen.
    static inline constinit std::atomic<quint32> s_epochSeen{0};
    // Notes a change of the value lists, seen at the model's state `changes`.
    static void NoteRowsEpoch(quint64 changes)
    {
        if (s_epochSeen.load(std::memory_order_relaxed) != TDefMap::RowsEpoch())
            NoteRowsEpochChanged(changes);
    }
    static void NoteRowsEpochChanged(quint64 changes);

private:
    static quint32 NumberAfterAll(TDefMap *map);
    static void LookAnewUpTo(quint64 changes)
    {
        const quint64 above = TVYKList::kCheckable | changes << 1 | TVYKList::kInReading;
        if (s_checkAbove.load(std::memory_order_relaxed) < above)
            s_checkAbove.store(above, std::memory_order_relaxed);
    }
    static std::mutex &Guard()
    {
        static auto *guard = new std::mutex;
        return *guard;
    }
    // The last number given for a list, by where the list lies: most finds
    // are in the few lists of one version.
    static constexpr quint32 kHints = 64;
    static inline std::atomic<quint32> s_hints[kHints]{};
    static inline QHash<TDefMap *, quint32> *s_numbers = nullptr;
    static inline quint32 s_next = 1;
};

namespace {

// The model's state, a reading open or not.
quint64 ModelState()
{
    const TDefaultsReading reading;
    return TDefaultsReading::Serial();
}

} // namespace

void TKeptRowMaps::NoteRowsEpochChanged(quint64 changes)
{
    const std::lock_guard<std::mutex> lock(Guard());
    s_epochSeen.store(TDefMap::RowsEpoch(), std::memory_order_relaxed);
    LookAnewUpTo(changes);
}

quint32 TKeptRowMaps::NumberAfterAll(TDefMap *map)
{
    const std::lock_guard<std::mutex> lock(Guard());
    if (!s_numbers)
        s_numbers = new QHash<TDefMap *, quint32>;
    quint32 number = s_numbers->value(map);
    if (!number) {
        if (s_next == std::size(TVYKList::s_keptMaps)) {
            // A row kept before names its list by an old number: the change
            // ends every row kept for this state, and none found before is
            // checked again.
            s_numbers->clear();
            s_next = 1;
            for (std::atomic<TDefMap *> &kept : TVYKList::s_keptMaps)
                kept.store(nullptr, std::memory_order_relaxed);
            TDefaultsReading::ForgetAll();
            LookAnewUpTo(ModelState());
        }
        number = s_next++;
        TVYKList::s_keptMaps[number].store(map, std::memory_order_relaxed);
        s_numbers->insert(map, number);
    }
    s_hints[(quintptr(map) >> 4) % kHints].store(number, std::memory_order_relaxed);
    return number;
}

inline void TVYKList::KeepRowFor(quint64 at, quint64 serial) const
{
    // Working out a default for the value may have changed something: the
    // row then holds for no state.
    const quint64 inReading = serial && TDefaultsReading::Serial() == serial ? kInReading : 0;
    FRow = at <= kAtMask >> 1 ? (FRow & ~kHeldMask) | at << 1 | inReading : FRow & kHasFilter;
}

inline void TVYKList::KeepRow(TDefMap *map, int index, bool checkable, quint64 at, quint64 serial) const
{
    if (index >= kIndexLimit) {
        FRow &= kHasFilter;
        return;
    }
    FRow = quint64(index) << kIndexShift | quint64(TKeptRowMaps::Number(map)) << kMapShift |
           (checkable ? kCheckable : 0) | (FRow & kHasFilter);
    KeepRowFor(at, serial);
}

TDefMap *TVYKList::ItemRowAfterChange(int &index, quint64 serial) const
{
    const quint64 changes = serial ? serial : ModelState();
    TDefVersion *version = OwnerDefaultsVersion();
    // Read in place: nothing below reads a default or changes the property.
    QString spare;
    const QString &guid = version ? TextRef(spare) : spare;
    // The row found before a change of the model: the value lists are the
    // same and the version's list of the name still holds the same GUID there.
    // The epoch is asked again after HasGuidAt, which may parse the lines anew.
    const quint32 epoch = TDefMap::RowsEpoch();
    const quint64 row = FRow;
    if (epoch != TKeptRowMaps::s_epochSeen.load(std::memory_order_relaxed)) {
        TKeptRowMaps::NoteRowsEpochChanged(changes);
    } else if ((row & kCheckGate) > TKeptRowMaps::s_checkAbove.load(std::memory_order_relaxed)) {
        TDefMap *map = s_keptMaps[(row >> kMapShift) & kMapMask].load(std::memory_order_relaxed);
        const int place = int(qint64(row) >> kIndexShift);
        if (!guid.isEmpty() && version->Maps == map->Owner && map->HasGuidAt(place, guid) &&
            TDefMap::RowsEpoch() == epoch && map->IsNamed(MapName())) {
            index = place;
            KeepRowFor(changes, serial);
            return map;
        }
    }
    TDefMap *map = FindItemRow(version, guid, index);
    // Only a row found by the GUID as spelt is known again by it.
    const bool checkable = map && map->HasGuidAt(index, guid);
    // A list parsed anew while looking: the row is not checked again.
    TKeptRowMaps::NoteRowsEpoch(changes);
    KeepRow(map, index, checkable, changes, serial);
    return map;
}

// Apart from the check above, which every change of the model runs for
// every list the arithmetic reads.
[[gnu::noinline]] TDefMap *TVYKList::FindItemRow(TDefVersion *version, const QString &guid, int &index) const
{
    TDefMap *map = guid.isEmpty() ? nullptr : Map(version);
    index = map ? map->IndexOfGuid(guid) : -1;
    return map;
}

QString TVYKList::ItemText() const
{
    int index = -1;
    TDefMap *map = ItemRow(index);
    return map && index >= 0 ? map->ItemText(index, 0) : QString();
}

QString TVYKList::ColumnText(TDefVersion *version, const QString &columnName) const
{
    TDefMap *map = Map(VersionOr(version));
    const QString guid = AsText();
    if (!map || guid.isEmpty())
        return QString();
    return map->ItemColumnTextByGuid(guid, columnName, QString());
}

QString TVYKList::DefaultAsText() const
{
    TDefVersion *version = OwnerDefaultsVersion();
    const QString guid = GetDefaultValue().toString();
    if (!version || guid.isEmpty())
        return QString();
    return version->ItemTextByGuid(MapName(), guid, 0);
}

QString TVYKList::DisplayText(bool) const
{
    return IsUnknown() ? QStringLiteral("-") : ItemText();
}

bool TVYKList::IsUnknown() const
{
    return IsUnknownItemText(ItemText());
}

int TVYKList::ItemIndex() const
{
    int index = -1;
    return ItemRow(index) ? index : -1;
}

int TVYKList::ItemIndexIn(TDefVersion *version) const
{
    return IndexOfGuid(AsText(), version);
}

int TVYKList::IndexOfGuid(const QString &guid, TDefVersion *version) const
{
    version = VersionOr(version);
    if (!version || guid.isEmpty())
        return -1;
    return version->ItemIndexOfGuid(MapName(), guid);
}

QString TVYKList::ItemGuidOfIndex(int index, TDefVersion *version) const
{
    version = VersionOr(version);
    return version ? version->ItemGuidByIndex(MapName(), index) : QString();
}

void TVYKList::SelectItemIndex(int index)
{
    SetAsText(ItemGuidOfIndex(index, nullptr));
}

QString TVYKList::ValidGuid() const
{
    return ItemIndex() >= 0 ? AsText() : QString();
}

int TVYKList::IndexOfItemText(TDefVersion *version, const QString &columnName, const QString &text) const
{
    TDefMap *map = Map(VersionOr(version));
    if (!map)
        return -1;
    int index = map->IndexOfColumnText(columnName, text);
    // Files write an unknown item as "-"; the lists spell it "U/K".
    if (index < 0 && text == QLatin1String("-"))
        index = map->IndexOfColumnText(columnName, QStringLiteral("U/K"));
    return index;
}

void TVYKList::FillPickList(TPickItems &strings, TDefVersion *version, const TPickFilter &filter, int column) const
{
    strings.clear();
    if (TDefVersion *v = VersionOr(version))
        v->FillPickList(MapName(), column, filter ? filter : OnFilter(), &strings);
}

void TVYKList::FillPickListByIndices(TPickItems &strings, TDefVersion *version, int column,
                                     const QList<int> &indices) const
{
    strings.clear();
    if (TDefVersion *v = VersionOr(version))
        v->FillPickListByIndices(MapName(), column, indices, &strings);
}

QString TVYKList::DefaultItemGuid(TDefVersion *version, int column, const QString &filterKey) const
{
    TDefVersion *v = VersionOr(version);
    return v ? v->FirstPickItemGuid(MapName(), column, OnFilter(), filterKey) : QString();
}

void TVYKList::SelectFirstItem(TDefVersion *version)
{
    version = VersionOr(version);
    if (!version)
        return;
    TPickItems items;
    FillPickList(items, version, OnFilter(), 0);
    // The index belongs to the version the list was built from.
    if (!items.isEmpty())
        SetAsText(version->ItemGuidByIndex(MapName(), items.first().Index));
}

void TVYKList::SetDefaultFromTable(const QString &text, bool force, int referenceIndex, const QString &detail,
                                   const QString &magnitude, TDefVersion *version)
{
    if (!FIsDefault && !force)
        return;
    FValue.clear();
    SetDefaultValue(QString());
    FIsDefault = true;
    SetProvenance(referenceIndex, detail, magnitude);
    bool ok = false;
    const int index = text.toInt(&ok, 10);
    version = VersionOr(version);
    if (ok && version)
        SetDefaultValue(version->ItemGuidByIndex(MapName(), index));
    NotifyDependents();
}
