#pragma once

// List properties: a choice from a value list of the defaults database. Only
// the item's GUID is held; its text and data are read from the value list of
// the defaults version in force, so a project follows whichever version
// applies to its month.

#include "uvykProperties.h"

class TVYKList : public TVYKString
{
public:
    TVYKList(IVYKPropertyOwner *owner, const TListSpec &spec);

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
        if (serial && FRowAt == serial) {
            index = FRowIndex;
            return FRowMap;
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

    // Kept apart like a property's handlers: few lists filter.
    TPropertyHandler<bool(TDefMap *map, int index, const QString &text)> OnFilter;

protected:
    TDefVersion *VersionOr(TDefVersion *version) const;
    TDefMap *Map(TDefVersion *version) const;

private:
    // ItemRow's answer no longer kept for `serial`: the row found before,
    // when it still holds, else the row looked for.
    TDefMap *ItemRowAfterChange(int &index, quint64 serial) const;
    TDefMap *FindItemRow(TDefVersion *version, const QString &guid, int &index) const;

    // Where ItemRow last found the item. It holds for the model's state
    // FRowAt names (see TDefaultsReading::Serial()); past that, while no
    // value list changed (FRowEpoch, 0 for never) and the owner's version
    // and the GUID at the row are still the same.
    mutable TDefMap *FRowMap = nullptr;
    mutable quint64 FRowAt = 0;
    mutable int FRowIndex = -1;
    mutable quint32 FRowEpoch = 0;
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
