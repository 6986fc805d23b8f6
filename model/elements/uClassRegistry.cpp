/*
 * Holds a fixed table of element classes, one per kind and indexed by it, and a list of table-row
 * classes. Each entry is known by its type name but has no factory until its unit calls
 * RegisterElementClass or RegisterRowClass. Registration looks the name up among the expected
 * entries and stores the factory there. Lookups by tag consider only entries that have a factory.
 * Global returns one registry, built on its first use.
 */
#include "uClassRegistry.h"

#include "TessalyError.h"
#include "uHelpers.h"

namespace {

// One row of the compiled-in element table; an image index of -1 means no picture.
struct ExpectedElement
{
    TKind kind;
    const char *typeName;
    int moduleImage;
    int treeImage;
};

// In kind order. Abstract bases keep their type names but have no
// pictures; the element base has no type name.
constexpr ExpectedElement ExpectedElements[TClassRegistry::KindCount] = {
    {TKind::Element, "", -1, -1},
    {TKind::Project, "Project", 0, 0},
    {TKind::Year, "Year", 1, 1},
    {TKind::Month, "Month", 2, 2},
    {TKind::FuelChain, "FuelChain", -1, -1},
    {TKind::FuelChain1, "FuelChain1", 0, 3},
    {TKind::FuelChain2, "FuelChain2", 1, 3},
    {TKind::CropProduction, "CropProduction", -1, -1},
    {TKind::CropProduction1, "CropProduction1", 2, -1},
    {TKind::CropProduction2, "CropProduction2", 3, -1},
    {TKind::DryingStorage, "DryingStorage", 4, -1},
    {TKind::Transport, "Transport", -1, -1},
    {TKind::FeedstockTrans, "FeedstockTrans", 5, -1},
    {TKind::LiquidFuelTrans, "LiquidFuelTrans", 6, -1},
    {TKind::GaseousFuelTrans, "GaseousFuelTrans", 7, -1},
    {TKind::Conversion, "Conversion", -1, -1},
    {TKind::Conversion1, "Conversion1", 8, -1},
    {TKind::Conversion2, "Conversion2", 9, -1},
    {TKind::Conversion3, "Conversion3", 10, -1},
    {TKind::ConversionETBE, "ConversionETBE", 11, -1},
    {TKind::Depots, "Depots", -1, -1},
    {TKind::BlendingDepot, "BlendingDepot", 12, -1},
    {TKind::FillingStation, "FillingStation", 13, -1},
    {TKind::Generic, "Generic", 14, -1},
};

constexpr bool InKindOrder()
{
    for (int i = 0; i < TClassRegistry::KindCount; ++i)
        if (int(ExpectedElements[i].kind) != i)
            return false;
    return true;
}
// ModuleImageIndex and TreeImageIndex index m_elements directly by kind, which holds only while
// every entry's kind equals its position; a reordered table fails to compile.
static_assert(InKindOrder(), "the registry's index is the kind");

// Searched in this order, before the element classes.
constexpr const char *ExpectedRows[] = {
    "Chemical",          "CoProduct", "Fertiliser",    "Fuelperhectare", "Fuelperbiofuel",
    "Fuelpertfeedstock", "Residue",   "TransportFuel", "OtherInput",
};

template <typename List>
TElementClass *FindExpected(List &list, const QString &typeName)
{
    // An empty name matches nothing, so the element base, whose type name is empty, can never be
    // given a factory.
    if (typeName.isEmpty())
        return nullptr;
    // Case is ignored, and the first match in the list wins.
    for (TElementClass &c : list)
        if (c.TypeName.compare(typeName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Whether a tag of a file may name the class: type names are ASCII, so a
// tag of another length, or whose first letter is ASCII and another letter
// than the name's in any case, cannot. Most tags are told apart so, without
// comparing the whole names.
bool MayName(const QString &tag, const TElementClass &c)
{
    if (tag.size() != c.TypeName.size() || !c.IsRegistered())
        return false;
    const char16_t t = tag.front().unicode();
    // For the class Year, the tag "YEAR" passes on length 4 and on 'Y' and 'y' being equal once
    // 0x20 is set, so it goes on to the full comparison; "Xear" is turned away at its first
    // letter. A first letter of 128 or above goes on to the full comparison in every case.
    return t >= 128 || (t | 0x20) == (c.TypeName.front().unicode() | 0x20);
}

template <typename List>
const TElementClass *FindRegistered(const List &list, const QString &tag)
{
    // Rejecting an empty tag first keeps MayName's front() off empty strings: an equal length then
    // means a non-empty type name too.
    if (tag.isEmpty())
        return nullptr;
    for (const TElementClass &c : list)
        if (MayName(tag, c) && SameTextIgnoringCase(c.TypeName, tag))
            return &c;
    return nullptr;
}

} // namespace

TClassRegistry::TClassRegistry()
{
    m_elements.reserve(KindCount);
    for (const ExpectedElement &e : ExpectedElements) {
        TElementClass c;
        c.TypeName = QString::fromLatin1(e.typeName);
        c.Kind = e.kind;
        c.ModuleImageIndex = e.moduleImage;
        c.TreeImageIndex = e.treeImage;
        m_elements.push_back(c);
    }
    for (const char *name : ExpectedRows) {
        TElementClass c;
        c.TypeName = QString::fromLatin1(name);
        // Row classes keep the default kind Element; the Row flag, not the kind, tells them apart.
        c.Row = true;
        m_rows.push_back(c);
    }
}

TClassRegistry &TClassRegistry::Global()
{
    // A function-local static, built once on the first call.
    static TClassRegistry registry;
    return registry;
}

void TClassRegistry::RegisterElementClass(const QString &typeName, TElementFactory factory)
{
    TElementClass *c = FindExpected(m_elements, typeName);
    // A null factory is refused as well, because IsRegistered treats a null factory as not
    // registered.
    if (!c || !factory)
        throw ETessaly(QStringLiteral("Cannot register element class \"%1\"").arg(typeName));
    c->CreateElement = factory;
}

void TClassRegistry::RegisterRowClass(const QString &typeName, TRowFactory factory)
{
    TElementClass *c = FindExpected(m_rows, typeName);
    if (!c || !factory)
        throw ETessaly(QStringLiteral("Cannot register row class \"%1\"").arg(typeName));
    c->CreateRow = factory;
}

const TElementClass *TClassRegistry::ElementClassByTag(const QString &tag) const
{
    return FindRegistered(m_elements, tag);
}

const TElementClass *TClassRegistry::ClassByTag(const QString &tag) const
{
    // Row classes are tried before element classes, so a tag found in both resolves to the row
    // class.
    if (const TElementClass *row = FindRegistered(m_rows, tag))
        return row;
    return ElementClassByTag(tag);
}

int TClassRegistry::ModuleImageIndex(TKind kind) const
{
    const int k = int(kind);
    // A kind outside the table gives -1, the same value as a class without a picture.
    return k >= 0 && k < KindCount ? m_elements[k].ModuleImageIndex : -1;
}

int TClassRegistry::TreeImageIndex(TKind kind) const
{
    const int k = int(kind);
    return k >= 0 && k < KindCount ? m_elements[k].TreeImageIndex : -1;
}
