#pragma once

// List properties: a choice from a value list of the defaults database. Only
// the item's GUID is held; its text and data are read from the value list of
// the defaults version in force, so a project follows whichever version
// applies to its month.

#include "uvykProperties.h"

#include <atomic>
#include <cstddef>

class TVYKList : public TVYKString
{
public:
    TVYKList(IVYKPropertyOwner *owner, const TListSpec &spec);
    ~TVYKList() override;

    QString DefaultAsText() const override;
    void SetDefaultFromTable(const QString &text, bool force, int referenceIndex, const QString &detail,
                             const QString &magnitude, TDefVersion *version = nullptr) override;
    QString DisplayText(bool storedName = false) const override;
    bool SetFromXMLText(QStringView text) override;

    // Name of the value list: the class name less its "Tvyk".
    virtual QString MapName() const = 0;

    // Where a version is asked for, nullptr means the owner's.
    QString ItemText() const;
    QString ColumnText(TDefVersion *version, const QString &columnName) const;
    bool IsUnknown() const;
    int ItemIndex() const;
    int ItemIndexIn(TDefVersion *version) const;
    // The value list of the owner's version and the row of the item in it
    // (-1 for none); nullptr without a version or a value. Inline: the
    // arithmetic asks again and again under one state of the model.
    TDefMap *ItemRow(int &index) const
    {
        const quint64 serial = TDefaultsReading::Serial();
        // No reading (0) and a state too large to keep never match.
        if ((FRow & kHeldMask) == (serial << 1 | kInReading)) {
            index = int(qint64(FRow) >> kIndexShift);
            return TDefMap::ByNumber(quint32(FRow >> kMapShift) & kMapMask);
        }
        return ItemRowAfterChange(index, serial);
    }
    int IndexOfGuid(const QString &guid, TDefVersion *version = nullptr) const;
    QString ItemGuidOfIndex(int index, TDefVersion *version = nullptr) const;
    void SelectItemIndex(int index);
    QString ValidGuid() const;
    // "-" also finds a "U/K" item.
    int IndexOfItemText(TDefVersion *version, const QString &columnName, const QString &text) const;
    // Without a filter, OnFilter filters.
    void FillPickList(TPickItems &strings, TDefVersion *version, const TPickFilter &filter = {}, int column = 0) const;
    void FillPickListByIndices(TPickItems &strings, TDefVersion *version, int column, const QList<int> &indices) const;
    // The first item of the list OnFilter leaves. `filterKey` names all that
    // OnFilter reads besides the list: the answer is kept per key (none kept
    // without a key).
    QString DefaultItemGuid(TDefVersion *version, int column = 0, const QString &filterKey = QString()) const;
    void SelectFirstItem(TDefVersion *version = nullptr);

    // The list's own filter of its pick list; an empty one filters none.
    // Kept apart: few lists filter.
    void SetOnFilter(TPickFilter filter);
    bool HasOnFilter() const { return FRow & kHasFilter; }

protected:
    TDefVersion *VersionOr(TDefVersion *version) const;
    TDefMap *Map(TDefVersion *version) const;

private:
    // The list's own filter; an empty one without.
    const TPickFilter &OnFilter() const;
    // ItemRow's answer no longer kept for `serial`: the row found before,
    // when it still holds, else the row looked for.
    TDefMap *ItemRowAfterChange(int &index, quint64 serial) const;
    TDefMap *FindItemRow(TDefVersion *version, const QString &guid, int &index) const;
    // Keeps where the item was found, looked for from the model's state `at`
    // in the reading of `serial` (0 for none).
    void KeepRow(TDefMap *map, int index, bool checkable, quint64 at, quint64 serial) const;
    // The row kept now, as found from `at` in the reading of `serial`.
    void KeepRowFor(quint64 at, quint64 serial) const;

    // Where ItemRow last found the item, in one word: there are as many lists
    // as a project has chains times their modules. Its fields, from the low
    // bits: whether it was found in a reading; the model's state it was
    // looked for from (see TDefaultsReading::Serial(); 0 for none); whether
    // it was found by its GUID as spelt; whether the list has a filter (kept
    // whatever else the word is set to); the value list by its number (see
    // TDefMap::Number(); 0 for none); the row (-1 for none). The row holds
    // for the state it was found in a reading of. Past that, it holds while
    // no value list changed since (a change of the defaults), it was found by
    // its GUID as spelt, and the owner's version and the GUID at the row are
    // still the same. A state or a row too large for its field is not kept:
    // the item is then looked for each time.
    static constexpr quint64 kInReading = 1;
    static constexpr int kAtBits = 37;
    static constexpr quint64 kAtMask = ((quint64(1) << kAtBits) - 1) << 1;
    static constexpr quint64 kHeldMask = kAtMask | kInReading;
    // Just above the state: the two are compared as one (see TKeptRowMaps).
    static constexpr quint64 kCheckable = quint64(1) << (kAtBits + 1);
    static constexpr quint64 kCheckGate = kCheckable | kAtMask;
    static constexpr quint64 kHasFilter = quint64(1) << (kAtBits + 2);
    static constexpr int kMapShift = kAtBits + 3;
    static constexpr int kMapBits = 12;
    static_assert(TDefMap::kNumbers == 1u << kMapBits);
    static constexpr quint64 kMapMask = (quint64(1) << kMapBits) - 1;
    // The row in the top bits, so that -1 (none) reads back as it is.
    static constexpr int kIndexShift = kMapShift + kMapBits;
    static constexpr int kIndexLimit = 1 << (63 - kIndexShift);
    mutable quint64 FRow = 0;

    friend struct TKeptRowMaps;
};

// Each list class differs only in its name, which names its value list.
#define TESSALY_LIST_PROPERTY(ListName)                                                                                \
    class Tvyk##ListName final : public TVYKList                                                                       \
    {                                                                                                                  \
    public:                                                                                                            \
        using TVYKList::TVYKList;                                                                                      \
        QString MapName() const override { return QStringLiteral(#ListName); }                                         \
    };

TESSALY_LIST_PROPERTY(Country)
TESSALY_LIST_PROPERTY(ChemicalType)
TESSALY_LIST_PROPERTY(ConvProduct)
TESSALY_LIST_PROPERTY(CoproductType)
TESSALY_LIST_PROPERTY(CoproductUse)
TESSALY_LIST_PROPERTY(FeedstockType)
TESSALY_LIST_PROPERTY(FertType)
TESSALY_LIST_PROPERTY(Fueltype)
TESSALY_LIST_PROPERTY(FuelTypeProduced)
TESSALY_LIST_PROPERTY(LandUse301105)
TESSALY_LIST_PROPERTY(Mode)
TESSALY_LIST_PROPERTY(ResidueUse)
TESSALY_LIST_PROPERTY(Standard)
TESSALY_LIST_PROPERTY(OtherType)
TESSALY_LIST_PROPERTY(NUTS2Region)
TESSALY_LIST_PROPERTY(ProcessType)
TESSALY_LIST_PROPERTY(R09LUClimateRegion)
TESSALY_LIST_PROPERTY(R09LUContinent)
TESSALY_LIST_PROPERTY(R09LUCropInput)
TESSALY_LIST_PROPERTY(R09LUCropManagement)
TESSALY_LIST_PROPERTY(R09LUDomain)
TESSALY_LIST_PROPERTY(R09LUEcologicalZone)
TESSALY_LIST_PROPERTY(R09LULandUse)
TESSALY_LIST_PROPERTY(R09LULandUseType)
TESSALY_LIST_PROPERTY(R09LUSoilType)
TESSALY_LIST_PROPERTY(GHGdataType)
TESSALY_LIST_PROPERTY(PlantInOp)
TESSALY_LIST_PROPERTY(H2Compression)
TESSALY_LIST_PROPERTY(EndUse)

#undef TESSALY_LIST_PROPERTY
