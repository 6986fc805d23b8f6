#pragma once

// The registry of element and table-row classes by type name (the XML tag
// and the key in the defaults database). The table of expected classes is
// fixed here; each class fills in its factory when its unit registers it,
// and only registered classes are found by tag.
//
// Registration is an explicit call from the unit's own register function:
// static registrars in a static library are dropped by the linker when
// nothing else references their object file.

#include <QString>

#include <initializer_list>
#include <vector>

class TElement;
class TVYKElement;
class TArrayElement;

// The kinds of element, one per class of the registry's table. The numbers
// are the registry's indices; abstract bases have a kind of their own.
enum class TKind : int {
    Element = 0, // the element base itself
    Project = 1,
    Year = 2,
    Month = 3,
    FuelChain = 4,
    FuelChain1 = 5, // liquid fuel chain
    FuelChain2 = 6, // gaseous fuel chain
    CropProduction = 7,
    CropProduction1 = 8,
    CropProduction2 = 9, // sugar cane
    DryingStorage = 10,
    Transport = 11,
    FeedstockTrans = 12,
    LiquidFuelTrans = 13,
    GaseousFuelTrans = 14,
    Conversion = 15,
    Conversion1 = 16, // renewable fuel plant
    Conversion2 = 17, // plant of waste oils
    Conversion3 = 18, // gaseous fuel plant
    ConversionETBE = 19,
    Depots = 20,
    BlendingDepot = 21,
    FillingStation = 22,
    Generic = 23,
};

// A set of kinds, tested by membership.
class TKindSet
{
public:
    constexpr TKindSet() = default;
    constexpr TKindSet(std::initializer_list<TKind> kinds)
    {
        for (TKind kind : kinds)
            FBits |= Bit(kind);
    }
    constexpr bool Contains(TKind kind) const { return (FBits & Bit(kind)) != 0; }
    constexpr bool operator==(const TKindSet &) const = default;
    constexpr TKindSet operator|(TKindSet other) const { return FromBits(FBits | other.FBits); }
    constexpr TKindSet &operator|=(TKindSet other)
    {
        FBits |= other.FBits;
        return *this;
    }

private:
    static constexpr quint32 Bit(TKind kind)
    {
        const int k = int(kind);
        return k >= 0 && k < 32 ? quint32(1) << k : 0;
    }
    static constexpr TKindSet FromBits(quint32 bits)
    {
        TKindSet set;
        set.FBits = bits;
        return set;
    }
    quint32 FBits = 0;
};

// The two fuel-chain kinds that are made: liquid and gas.
inline constexpr TKindSet ksFuelChains{TKind::FuelChain1, TKind::FuelChain2};

// Defaults modes of creation: none (reading, copying), forced, not forced.
enum TDefaultsMode : int { dmNone = 0, dmForce = 1, dmKeepUser = 2 };

// The virtual constructors: an element under an owner (nullptr for a
// project) with a defaults mode, and a table row under its module.
using TElementFactory = TElement *(*)(TElement *owner, TDefaultsMode defaultsMode);
using TRowFactory = TArrayElement *(*)(TVYKElement *owner);

// A class reference: one row of the registry.
struct TElementClass
{
    QString TypeName;
    bool Row = false; // a table-row class, which has no kind
    TKind Kind = TKind::Element;
    int ModuleImageIndex = -1; // diagram picture, -1 none
    int TreeImageIndex = -1;   // project tree picture, -1 none
    TElementFactory CreateElement = nullptr;
    TRowFactory CreateRow = nullptr;

    bool IsRow() const { return Row; }
    bool IsRegistered() const { return CreateElement != nullptr || CreateRow != nullptr; }
};

class TClassRegistry
{
public:
    static constexpr int KindCount = int(TKind::Generic) + 1;

    // The expected classes, none registered yet.
    TClassRegistry();

    // The registry the data module serves.
    static TClassRegistry &Global();

    // Fill in the factory of an expected class; an unexpected type name is a
    // programming error and raises ETessaly. Registering again replaces.
    void RegisterElementClass(const QString &typeName, TElementFactory factory);
    void RegisterRowClass(const QString &typeName, TRowFactory factory);

    // Registered element class whose type name equals the tag (case ignored).
    const TElementClass *ElementClassByTag(const QString &tag) const;
    // Registered row class by tag first, then element class.
    const TElementClass *ClassByTag(const QString &tag) const;

    int ModuleImageIndex(TKind kind) const;
    int TreeImageIndex(TKind kind) const;

    // In kind order (index = kind), and the row classes in search order.
    const std::vector<TElementClass> &ElementClasses() const { return m_elements; }
    const std::vector<TElementClass> &RowClasses() const { return m_rows; }

private:
    std::vector<TElementClass> m_elements;
    std::vector<TElementClass> m_rows;
};
