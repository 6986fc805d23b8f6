/*
 * Builds a fixed table of element classes and table-row classes and lets each class fill in its
 * factories later. The constructor makes one entry per kind from ExpectedElements, with the vector
 * index equal to the kind. It also makes one entry per name in ExpectedRows. The Register calls
 * only fill in factories on entries that already exist, so the set of type names never grows.
 * Lookups by tag see only entries that have a factory. Global returns one function-local static
 * instance.
 */
#include "uClassRegistry.h"

#include "TessalyError.h"

namespace {

// One row of the compile-time table: a type name plus the diagram and tree picture indices, where
// -1 means no picture.
struct ExpectedElement
{
    const char *typeName;
    int moduleImage;
    int treeImage;
};

// Index = kind. Abstract bases keep their type names but have no pictures.
constexpr ExpectedElement ExpectedElements[TClassRegistry::KindCount] = {
    {"", -1, -1}, // the element base itself
    {"Project", 0, 0},
    {"Year", 1, 1},
    {"Month", 2, 2},
    {"FuelChain", -1, -1},
    {"FuelChain1", 0, 3},
    {"FuelChain2", 1, 3},
    {"CropProduction", -1, -1},
    {"CropProduction1", 2, -1},
    {"CropProduction2", 3, -1},
    {"DryingStorage", 4, -1},
    {"Transport", -1, -1},
    {"FeedstockTrans", 5, -1},
    {"LiquidFuelTrans", 6, -1},
    {"GaseousFuelTrans", 7, -1},
    {"Conversion", -1, -1},
    {"Conversion1", 8, -1},
    {"Conversion2", 9, -1},
    {"Conversion3", 10, -1},
    {"ConversionETBE", 11, -1},
    {"Depots", -1, -1},
    {"BlendingDepot", 12, -1},
    {"FillingStation", 13, -1},
    {"Generic", 14, -1},
};

// Searched in this order, before the element classes.
constexpr const char *ExpectedRows[] = {
    "Chemical", "CoProduct", "Fertiliser", "Fuelperhectare", "Fuelperbiofuel",
    "Fuelpertfeedstock", "Residue", "TransportFuel", "OtherInput",
};

// Finds an entry whether or not it is registered. An empty name finds nothing, so the nameless
// base entry at kind 0 can never receive a factory; registering it throws.
template <typename List>
TElementClass *FindExpected(List &list, const QString &typeName)
{
    if (typeName.isEmpty())
        return nullptr;
    for (TElementClass &c : list)
        if (c.TypeName.compare(typeName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Unlike FindExpected, this skips entries without a factory, so an expected but unregistered class
// is reported as not found.
template <typename List>
const TElementClass *FindRegistered(const List &list, const QString &tag)
{
    if (tag.isEmpty())
        return nullptr;
    for (const TElementClass &c : list)
        if (c.IsRegistered() && c.TypeName.compare(tag, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

TClassRegistry::TClassRegistry()
{
    // The loop runs exactly KindCount times over an array sized by KindCount, so m_elements[kind]
    // is the entry for that kind.
    m_elements.reserve(KindCount);
    for (int kind = 0; kind < KindCount; ++kind) {
        const ExpectedElement &e = ExpectedElements[kind];
        TElementClass c;
        c.TypeName = QString::fromLatin1(e.typeName);
        c.Kind = kind;
        c.ModuleImageIndex = e.moduleImage;
        c.TreeImageIndex = e.treeImage;
        m_elements.push_back(c);
    }
    for (const char *name : ExpectedRows) {
        TElementClass c;
        c.TypeName = QString::fromLatin1(name);
        m_rows.push_back(c);
    }
}

TClassRegistry &TClassRegistry::Global()
{
    static TClassRegistry registry;
    return registry;
}

void TClassRegistry::RegisterElementClass(const QString &typeName, TElementFactory factory)
{
    // Both an unknown name and a null factory raise ETessaly. On success the earlier factory is
    // overwritten.
    TElementClass *c = FindExpected(m_elements, typeName);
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
    // Rows are searched first, so a tag that names both a row class and an element class resolves
    // to the row.
    if (const TElementClass *row = FindRegistered(m_rows, tag))
        return row;
    return ElementClassByTag(tag);
}

int TClassRegistry::ModuleImageIndex(int kind) const
{
    // A kind out of range gives -1, the same answer as a class that has no picture.
    return kind >= 0 && kind < KindCount ? m_elements[kind].ModuleImageIndex : -1;
}

int TClassRegistry::TreeImageIndex(int kind) const
{
    return kind >= 0 && kind < KindCount ? m_elements[kind].TreeImageIndex : -1;
}
