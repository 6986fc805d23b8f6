#pragma once

#include "uCalendar.h"
#include "uChangeNotice.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// The conversion factors an element or row supplies to the units of its
// properties.
enum class TFactorKind {
    Density = 0,                 // tonnes per m³ of the fuel
    EnergyPerMass = 1,           // MJ per kg of the chain's gas
    EnergyPerLitre = 2,          // MJ per litre of the fuel used
    PlantYieldEnergyPerMass = 3, // MJ per kg of a plant's product
};

// What a unit made alone needs of its owner (a float property answers the
// same for the unit made inside it, see TVYKUnitOwnerRef); a unit without an
// owner uses the defaults of each factor.
class IVYKUnitOwner
{
public:
    virtual ~IVYKUnitOwner() = default;

    // The property's name, already set when the unit is created.
    virtual QString UnitOwnerName() const = 0;
    // The element's conversion factor of that kind; aDefault when the
    // property has no element.
    virtual double OwnerConversionFactor(TFactorKind kind, double aDefault) const = 0;
    // The reporting scheme in force (the data module's SchemeType).
    virtual TSchemeType UnitOwnerSchemeType() const = 0;
};

class TVYKfloatWithUnit;

// Whom a unit answers to: the float property it is made inside, or an owner
// given apart; neither when it has none. The property answers without a
// table of functions of its own: it pays no pointer for its unit's sake.
class TVYKUnitOwnerRef
{
public:
    TVYKUnitOwnerRef() = default;
    TVYKUnitOwnerRef(std::nullptr_t) {}
    TVYKUnitOwnerRef(IVYKUnitOwner *apart) : FApart(apart) {}
    TVYKUnitOwnerRef(const TVYKfloatWithUnit *property) : FProperty(property) {}
    explicit operator bool() const { return FApart || FProperty; }
    bool operator==(const TVYKUnitOwnerRef &) const = default;
    const TVYKfloatWithUnit *Property() const { return FProperty; }

    // The owner's name, already set when the unit is created.
    QString Name() const;
    // The element's conversion factor of that kind; aDefault without an owner
    // or when the owner has no element.
    double ConversionFactor(TFactorKind kind, double aDefault) const;
    // The reporting scheme in force (the data module's SchemeType).
    TSchemeType SchemeType() const;

private:
    IVYKUnitOwner *FApart = nullptr;
    const TVYKfloatWithUnit *FProperty = nullptr;
};

// The display unit of a float value. Values are always held in the unit
// BaseIndex; unit 0 of each family is the pivot every conversion goes through.
// A unit carries no table of virtual functions: its list of unit names tells
// its family, and the family's functions are kept beside that list.
class TVYKUnit
{
public:
    TVYKUnit(TVYKUnitOwnerRef owner, const QString &spec);
    ~TVYKUnit();
    TVYKUnit(const TVYKUnit &) = delete;
    TVYKUnit &operator=(const TVYKUnit &) = delete;
    // Deleting a unit ends it as the family it was made as.
    static void *operator new(size_t bytes);
    static void *operator new(size_t, void *at) noexcept { return at; }
    static void operator delete(TVYKUnit *unit, std::destroying_delete_t);
    static void operator delete(void *memory);
    // Ends a unit made in place (see MakeUnitIn) as the family it was made as.
    static void Destroy(TVYKUnit *unit);

    // The value given in unit `index`, converted to unit 0, and back.
    double ToPivot(int index, double value) const;
    double FromPivot(int index, double value) const;
    // Appends the family's unit name templates in unit-index order.
    void FillUnitNames(QStringList &list) const;

    // What a family does: its functions, called on a unit of that family.
    struct TFamily
    {
        double (*toPivot)(const TVYKUnit &unit, int index, double value);
        double (*fromPivot)(const TVYKUnit &unit, int index, double value);
        void (*fillUnitNames)(const TVYKUnit &unit, QStringList &list);
        void (*destroy)(TVYKUnit &unit);
    };

    // Conversion between unit `index` and the base unit; -1 means CurrentIndex.
    double ToBase(int index, double value) const;
    double FromBase(int index, double value) const;

    // Empty while the base unit is shown, else "|" and the stored current unit name.
    QString StoredSuffix() const;
    // Takes "value|unit": selects the unit when its stored name is known and
    // returns the value part.
    QString SetFromStored(const QString &text);
    // The same for a view; answers a part of it.
    QStringView SetFromStored(QStringView text);

    QString CurrentUnitName(bool stored = false) const;
    QString UnitName(int index, bool stored = false) const;
    QString BaseUnitName() const;

    int BaseIndex() const;
    int InitialIndex() const;
    int CurrentIndex() const { return FCurrentIndex; }
    // The index is kept in 8 bits: one beyond them, which no family has, is
    // kept as another no family has. The unit shown is part of its
    // property's value: a change tells the change notice.
    void SetCurrentIndex(int index)
    {
        FCurrentIndex = index >= -128 && index <= 127 ? index : -128;
        TChangeNotice::Raise(TChange::Value);
    }
    int UnitCount() const { return int(UnitNames().size()); }
    const QStringList &Qualifiers() const;
    const QStringList &UnitNames() const;
    TVYKUnitOwnerRef Owner() const
    {
        if (!FInside)
            return OwnerApart();
        return reinterpret_cast<const TVYKfloatWithUnit *>(reinterpret_cast<uintptr_t>(this) - kOwnerOffset);
    }

    // A unit spec as read: the part every unit given the same spec shares.
    struct TSpec;
    // Unit texts kept now, each for the units that hold it; for tests.
    static qsizetype KeptTextCount();

    // Combo helpers, written against the QComboBox calls so that the model
    // needs no widget header: clear/addItem/count/itemData/setCurrentIndex/
    // setEnabled/currentIndex.
    template <class Combo>
    void FillUnitList(Combo &combo) const
    {
        combo.clear();
        for (int i = 0; i < UnitCount(); ++i)
            combo.addItem(UnitName(i, false), QVariant(i));
    }

    // Selects the current unit (else the base unit, else the first item).
    // A combo with one item or none is disabled; it is never enabled here.
    template <class Combo>
    void SelectInCombo(Combo &combo) const
    {
        const int n = combo.count();
        if (n >= 2) {
            int row = findRow(combo, FCurrentIndex);
            if (row < 0)
                row = findRow(combo, BaseIndex());
            combo.setCurrentIndex(row < 0 ? 0 : row);
        } else {
            if (n == 1)
                combo.setCurrentIndex(0);
            combo.setEnabled(false);
        }
    }

    template <class Combo>
    static int UnitIndexOfCombo(const Combo &combo)
    {
        const int row = combo.currentIndex();
        if (row < 0)
            return -1;
        bool ok = false;
        const int index = combo.itemData(row).toInt(&ok);
        return ok ? index : -1;
    }

protected:
    // Owner factor of `kind`, or aDefault when the unit has no owner.
    double ownerFactor(TFactorKind kind, double aDefault) const;
    // Subclasses call this in their constructor with their family's names,
    // which must outlive every unit: a list kept for the program's life.
    // A list belongs to one family, whose functions it is kept with.
    void useNames(const QStringList &names, const TFamily &family);

private:
    template <class Combo>
    static int findRow(const Combo &combo, int unitIndex)
    {
        for (int row = 0; row < combo.count(); ++row) {
            bool ok = false;
            if (combo.itemData(row).toInt(&ok) == unitIndex && ok)
                return row;
        }
        return -1;
    }

    const TSpec &Spec() const;
    const TFamily &Family() const;
    // The owner of a unit made far from it, kept apart.
    TVYKUnitOwnerRef OwnerApart() const;

    // All in 4 bytes, so that a float property keeps its unit in room its
    // number leaves over: the current index (a family has a few units), the
    // number of the unit text as read among those held, and that of the
    // family's name list among the few kept (see useNames).
    int FCurrentIndex : 8 = 0;
    unsigned FSpec : 16 = 0;
    unsigned FNames : 7 = 0;
    // Set when the float property that owns the unit lies kOwnerOffset bytes
    // before it, as a property makes its unit inside itself. Clear when it
    // lies elsewhere or the owner is no property (kept apart), or there is none.
    unsigned FInside : 1 = 0;

public:
    // Where a float property makes its unit: in the last 4 bytes of its 40.
    static constexpr uintptr_t kOwnerOffset = 36;
};

// The class of a unit: the unit's virtual constructor.
using TVYKUnitClass = std::unique_ptr<TVYKUnit> (*)(TVYKUnitOwnerRef owner, const QString &spec);

template <class U>
std::unique_ptr<TVYKUnit> MakeUnit(TVYKUnitOwnerRef owner, const QString &spec)
{
    return std::make_unique<U>(owner, spec);
}

// Room for a unit of any family: they differ only in their functions, so a
// property keeps its unit inside itself rather than in an allocation of its own.
struct alignas(TVYKUnit) TVYKUnitSpace
{
    std::byte bytes[sizeof(TVYKUnit)];
};

// The class of a unit as a float property is given it: makes the unit in
// `space`. Use UnitOf<TVYKUnitMass> and so on.
using TVYKUnitMaker = TVYKUnit *(*)(TVYKUnitSpace &space, TVYKUnitOwnerRef owner, const QString &spec);

template <class U>
TVYKUnit *MakeUnitIn(TVYKUnitSpace &space, TVYKUnitOwnerRef owner, const QString &spec)
{
    static_assert(sizeof(U) == sizeof(TVYKUnit) && alignof(U) == alignof(TVYKUnit));
    return new (space.bytes) U(owner, spec);
}

template <class U>
inline constexpr TVYKUnitMaker UnitOf = &MakeUnitIn<U>;

#define TESSALY_UNIT_FAMILY(Name)                                                                                      \
    class Name final : public TVYKUnit                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(TVYKUnitOwnerRef owner, const QString &spec);                                                             \
        double ToPivot(int index, double value) const;                                                                 \
        double FromPivot(int index, double value) const;                                                               \
        void FillUnitNames(QStringList &list) const;                                                                   \
    };

TESSALY_UNIT_FAMILY(TVYKUnitDistance)
// Adds "Nm³" as unit 3 for the fuel quantities of a project under the Irish scheme.
TESSALY_UNIT_FAMILY(TVYKUnitMass)
TESSALY_UNIT_FAMILY(TVYKUnitMassPerArea)
TESSALY_UNIT_FAMILY(TVYKUnitMassPerMass)
TESSALY_UNIT_FAMILY(TVYKUnitMassPerMassForCoproducts)
TESSALY_UNIT_FAMILY(TVYKUnitMassPerMassForCoproducts2)
TESSALY_UNIT_FAMILY(TVYKUnitGazMassPerMass)
TESSALY_UNIT_FAMILY(TVYKUnitEnergyPerDistance)
TESSALY_UNIT_FAMILY(TVYKUnitFuelPerArea)
TESSALY_UNIT_FAMILY(TVYKUnitEnergyPerEnergy)
TESSALY_UNIT_FAMILY(TVYKUnitEnergyPerMass)
TESSALY_UNIT_FAMILY(TVYKUnitEnergyPerVolume)
TESSALY_UNIT_FAMILY(TVYKUnitMassPerVolume)
TESSALY_UNIT_FAMILY(TVYKUnitMassPerEnergy)
TESSALY_UNIT_FAMILY(TVYKUnitMassPerBiofuel)
TESSALY_UNIT_FAMILY(TVYKUnitEnergyPerBiofuel)
TESSALY_UNIT_FAMILY(TVYKUnitVolumeOfFuelProduced)
TESSALY_UNIT_FAMILY(TVYKUnitMoneyPerMass)

#undef TESSALY_UNIT_FAMILY
