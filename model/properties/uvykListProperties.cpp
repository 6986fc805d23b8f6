#include "uvykListProperties.h"

#include "uHelpers.h"
#include "uSharedText_p.h"
#include "uKeptAnswers.h"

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
    // The pick list and the first item may be others now.
    NoteChange();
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

namespace {

// Where a list's item lies, kept for one state in a reading (the inline
// TVYKList::ItemRow reads it), and kept past it while no value list changed
// (see ItemRowAfterChange), checked again against the list.
constexpr TKeptKind kListRows{"where a list property's item lies", TChanges::All(), TKeptKind::sInReading};
constexpr TKeptKind kListRowsAfterChange{"where a list property's item lay before a change", TChange::Defaults};

} // namespace

// What tells whether a row found before a change of the model may be
// checked again: the state of the value lists last seen, and the state up to
// which rows are looked for anew.
struct TKeptRowMaps
{
    // A kept row is checked again when its word, less the row and the list,
    // is above this: it was found by its GUID as spelt, after the state up to
    // which rows are looked for anew (the value lists changed then).
    static inline constinit std::atomic<quint64> s_checkAbove{TVYKList::kCheckable | TVYKList::kInReading};
    // The value lists' state last seen (see kListRowsAfterChange).
    static inline constinit std::atomic<quint64> s_listsSeen{0};
    // Notes a change of the value lists, seen at the model's state `changes`.
    static void NoteListsChange(quint64 changes)
    {
        if (s_listsSeen.load(std::memory_order_relaxed) != kListRowsAfterChange.Now())
            NoteListsChanged(changes);
    }
    static void NoteListsChanged(quint64 changes)
    {
        const std::lock_guard<std::mutex> lock(Guard());
        s_listsSeen.store(kListRowsAfterChange.Now(), std::memory_order_relaxed);
        const quint64 above = TVYKList::kCheckable | changes << 1 | TVYKList::kInReading;
        if (s_checkAbove.load(std::memory_order_relaxed) < above)
            s_checkAbove.store(above, std::memory_order_relaxed);
    }
    // The model's state, a reading open or not.
    static quint64 ModelState()
    {
        const TDefaultsReading reading;
        return kListRows.Now();
    }

private:
    static std::mutex &Guard()
    {
        static auto *guard = new std::mutex;
        return *guard;
    }
};

inline void TVYKList::KeepRowFor(quint64 at, quint64 serial) const
{
    if constexpr (!kKeepAnswers) {
        FRow &= kHasFilter;
        return;
    }
    // Working out a default for the value may have changed something: the
    // row then holds for no state.
    const quint64 inReading = kListRows.MayKeep(serial) ? kInReading : 0;
    FRow = at <= kAtMask >> 1 ? (FRow & ~kHeldMask) | at << 1 | inReading : FRow & kHasFilter;
}

inline void TVYKList::KeepRow(TDefMap *map, int index, bool checkable, quint64 at, quint64 serial) const
{
    const quint32 number = map ? map->Number() : 0;
    if (index >= kIndexLimit || (map && !number)) {
        FRow &= kHasFilter;
        return;
    }
    FRow = quint64(index) << kIndexShift | quint64(number) << kMapShift | (checkable ? kCheckable : 0) |
           (FRow & kHasFilter);
    KeepRowFor(at, serial);
}

TDefMap *TVYKList::ItemRowAfterChange(int &index, quint64 serial) const
{
    const quint64 changes = serial ? serial : TKeptRowMaps::ModelState();
    TDefVersion *version = OwnerDefaultsVersion();
    // Read in place: nothing below reads a default or changes the property.
    QString spare;
    // TextRef, the held text read in place.
    const QString &guid = !version ? spare : IsDefault() ? DefaultTextRef(spare) : TSharedText::TStore::Text(Held());
    // The row found before a change of the model: the value lists are the
    // same and the version's list of the name still holds the same GUID there.
    // The lists' state is asked again after HasGuidAt, which may parse the lines anew.
    const quint64 lists = kListRowsAfterChange.Now();
    const quint64 row = FRow;
    if (lists != TKeptRowMaps::s_listsSeen.load(std::memory_order_relaxed)) {
        TKeptRowMaps::NoteListsChanged(changes);
    } else if (kKeepAnswers && (row & kCheckGate) > TKeptRowMaps::s_checkAbove.load(std::memory_order_relaxed)) {
        TDefMap *map = TDefMap::ByNumber(quint32(row >> kMapShift) & kMapMask);
        const int place = int(qint64(row) >> kIndexShift);
        if (map && !guid.isEmpty() && version->Maps == map->Owner && map->HasGuidAt(place, guid) &&
            kListRowsAfterChange.Now() == lists && map->IsNamed(MapName())) {
            index = place;
            KeepRowFor(changes, serial);
            return map;
        }
    }
    TDefMap *map = FindItemRow(version, guid, index);
    // Only a row found by the GUID as spelt is known again by it.
    const bool checkable = map && map->HasGuidAt(index, guid);
    // A list parsed anew while looking: the row is not checked again.
    TKeptRowMaps::NoteListsChange(changes);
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
    if (!IsDefault() && !force)
        return;
    SetHeld(QString());
    SetDefaultValue(QString());
    SetIsDefault(true);
    SetProvenance(referenceIndex, detail, magnitude);
    bool ok = false;
    const int index = text.toInt(&ok, 10);
    version = VersionOr(version);
    if (ok && version)
        SetDefaultValue(version->ItemGuidByIndex(MapName(), index));
    NotifyDependents();
}
