#include "uvykListProperties.h"

#include "uHelpers.h"

TVYKList::TVYKList(IVYKPropertyOwner *owner, const TListSpec &spec)
    : TVYKString(owner, {.name = spec.name, .caption = spec.caption})
{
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

TDefMap *TVYKList::ItemRowAfterChange(int &index, quint64 serial) const
{
    TDefVersion *version = OwnerDefaultsVersion();
    // Read in place: nothing below reads a default or changes the property.
    QString spare;
    const QString &guid = version ? TextRef(spare) : spare;
    TDefMap *map = nullptr;
    // The row found before a change of the model: the value lists are the
    // same and the version's list of the name still holds the same GUID there.
    // The epoch is asked again after HasGuidAt, which may parse the lines anew.
    const quint32 epoch = TDefMap::RowsEpoch();
    if (FRowEpoch == epoch && !guid.isEmpty() && version->Maps == FRowMap->Owner &&
        FRowMap->HasGuidAt(FRowIndex, guid) && TDefMap::RowsEpoch() == epoch && FRowMap->IsNamed(MapName())) {
        map = FRowMap;
        index = FRowIndex;
    } else {
        map = FindItemRow(version, guid, index);
    }
    // Working out a default for the value may have changed something.
    if (serial && TDefaultsReading::Serial() == serial)
        FRowAt = serial;
    return map;
}

// Apart from the check above, which every change of the model runs for
// every list the arithmetic reads.
[[gnu::noinline]] TDefMap *TVYKList::FindItemRow(TDefVersion *version, const QString &guid, int &index) const
{
    TDefMap *map = guid.isEmpty() ? nullptr : Map(version);
    index = map ? map->IndexOfGuid(guid) : -1;
    // Only a row found by the GUID as spelt is known again by it.
    FRowEpoch = map && map->HasGuidAt(index, guid) ? TDefMap::RowsEpoch() : 0;
    FRowMap = map;
    FRowIndex = index;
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
        v->FillPickList(MapName(), column, filter ? filter : OnFilter.Function(), &strings);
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
    return v ? v->FirstPickItemGuid(MapName(), column, OnFilter.Function(), filterKey) : QString();
}

void TVYKList::SelectFirstItem(TDefVersion *version)
{
    version = VersionOr(version);
    if (!version)
        return;
    TPickItems items;
    FillPickList(items, version, OnFilter.Function(), 0);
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
