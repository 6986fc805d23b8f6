/*
 * Checks the class registry: the global table's element classes, one per kind in kind order, its
 * row classes in a fixed order, and the image indexes of each kind. Registration and tag lookup
 * are tried on fresh registries, leaving the global one untouched. Lookup finds only classes that
 * have creators registered, ignores letter case, and keeps row tags out of element lookups, while
 * wrong registrations raise.
 */
#include "uClassRegistry.h"

#include "KindTestSupport.h"
#include "TessalyError.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// clang-format off
TElement *FakeElement(TElement *, TDefaultsMode) { return nullptr; }
// Creators that return null; tests only compare stored function addresses with these.
TArrayElement *FakeRow(TVYKElement *) { return nullptr; }

} // namespace

TEST(ClassRegistry, ExpectedClassesInKindOrder)
{
    const TClassRegistry &global = TClassRegistry::Global();
    // The element table is indexed by kind: entry n has kind n, and none of its entries is a row.
    ASSERT_EQ(global.ElementClasses().size(), 24u);
    for (int kind = 0; kind < TClassRegistry::KindCount; ++kind) {
        EXPECT_EQ(global.ElementClasses()[kind].Kind, TKind(kind));
        EXPECT_FALSE(global.ElementClasses()[kind].IsRow());
    }

    // Row classes come in this exact order.
    const QStringList rows = {"Chemical", "CoProduct", "Fertiliser", "Fuelperhectare", "Fuelperbiofuel",
                              "Fuelpertfeedstock", "Residue", "TransportFuel", "OtherInput"};
    ASSERT_EQ(global.RowClasses().size(), size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(global.RowClasses()[i].TypeName, rows[i]);

    struct Case
    {
        TKind kind;
        const char *typeName;
        int moduleImage;
        int treeImage;
        // clang-format on
    };
    // -1 means no image; a kind can have a module image without a tree image, and FuelChain1 and
    // FuelChain2 share tree image 3.
    const Case cases[] = {
        {TKind::Element, "", -1, -1},
        {TKind::Project, "Project", 0, 0},
        {TKind::Month, "Month", 2, 2},
        {TKind::FuelChain, "FuelChain", -1, -1},
        {TKind::FuelChain1, "FuelChain1", 0, 3},
        {TKind::FuelChain2, "FuelChain2", 1, 3},
        {TKind::CropProduction2, "CropProduction2", 3, -1},
        {TKind::GaseousFuelTrans, "GaseousFuelTrans", 7, -1},
        {TKind::ConversionETBE, "ConversionETBE", 11, -1},
        {TKind::Depots, "Depots", -1, -1},
        {TKind::Generic, "Generic", 14, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(global.ElementClasses()[size_t(c.kind)].TypeName, QString::fromLatin1(c.typeName));
        EXPECT_EQ(global.ModuleImageIndex(c.kind), c.moduleImage) << c.kind;
        EXPECT_EQ(global.TreeImageIndex(c.kind), c.treeImage) << c.kind;
    }
    // Kinds outside the table, above or below it, give -1 rather than failing.
    EXPECT_EQ(global.ModuleImageIndex(TKind(TClassRegistry::KindCount)), -1);
    EXPECT_EQ(global.TreeImageIndex(TKind(-1)), -1);
}

TEST(ClassRegistry, RegisteredTagsResolve)
{
    // A fresh registry lists the expected classes but has no creators yet.
    TClassRegistry registry;
    // Nothing registered yet: even expected tags find nothing.
    EXPECT_EQ(registry.ClassByTag("FuelChain1"), nullptr);

    // The entry with an empty type name is skipped, since an empty name is refused.
    for (const TElementClass &c : registry.ElementClasses())
        if (!c.TypeName.isEmpty())
            registry.RegisterElementClass(c.TypeName, FakeElement);
    for (const TElementClass &c : registry.RowClasses())
        registry.RegisterRowClass(c.TypeName, FakeRow);

    for (const TElementClass &c : registry.ElementClasses()) {
        if (c.TypeName.isEmpty())
            continue;
        // Lookups ignore letter case: lower and upper case forms reach the same entry.
        const TElementClass *found = registry.ClassByTag(c.TypeName.toLower());
        ASSERT_NE(found, nullptr) << c.TypeName.toStdString();
        EXPECT_EQ(found->Kind, c.Kind);
        EXPECT_EQ(registry.ElementClassByTag(c.TypeName), found);
        EXPECT_EQ(registry.ElementClassByTag(c.TypeName.toUpper()), found);
    }
    for (const TElementClass &c : registry.RowClasses()) {
        const TElementClass *found = registry.ClassByTag(c.TypeName);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsRow());
        EXPECT_EQ(found->TypeName, c.TypeName);
        EXPECT_EQ(found->CreateRow, &FakeRow);
        // Row tags are not element classes.
        EXPECT_EQ(registry.ElementClassByTag(c.TypeName), nullptr);
    }
    EXPECT_EQ(registry.ClassByTag("FuelChain1")->CreateElement, &FakeElement);

    // Near misses, such as a plural of a row tag or a FuelChain number beyond those listed, find
    // nothing.
    for (const char *unknown : {"", "unknown", "FuelChain3", "Fertilisers"}) {
        EXPECT_EQ(registry.ClassByTag(unknown), nullptr) << unknown;
        EXPECT_EQ(registry.ElementClassByTag(unknown), nullptr) << unknown;
    }
}

TEST(ClassRegistry, UnexpectedRegistrationIsRefused)
{
    TClassRegistry registry;
    // Registering raises for a row tag as an element, an element tag as a row, an empty tag or a
    // null creator.
    EXPECT_THROW(registry.RegisterElementClass("Fertiliser", FakeElement), ETessaly);
    EXPECT_THROW(registry.RegisterRowClass("FuelChain1", FakeRow), ETessaly);
    EXPECT_THROW(registry.RegisterElementClass("", FakeElement), ETessaly);
    EXPECT_THROW(registry.RegisterElementClass("Year", nullptr), ETessaly);
    // A refused registration leaves the tag unresolved.
    EXPECT_EQ(registry.ClassByTag("Year"), nullptr);
}
