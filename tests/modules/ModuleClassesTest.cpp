#include "uClassRegistry.h"
#include "uElement.h"
#include "uModuleClasses.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A project file names every class by its tag: after start-up registration
// each concrete class must be creatable from its tag, and the object made
// must answer that tag and the kind the registry files it under.
TEST(ModuleClasses, EveryConcreteClassIsCreatableFromItsTag)
{
    const TClassRegistry saved = TClassRegistry::Global();
    RegisterAllElementClasses();
    const TClassRegistry &registry = TClassRegistry::Global();

    int concrete = 0;
    for (const TElementClass &c : registry.ElementClasses()) {
        if (c.TypeName.isEmpty() || (registry.ModuleImageIndex(c.Kind) < 0 && registry.TreeImageIndex(c.Kind) < 0))
            continue; // the element base and the abstract kinds
        SCOPED_TRACE(c.TypeName.toStdString());
        const TElementClass *found = registry.ClassByTag(c.TypeName.toLower());
        ASSERT_NE(found, nullptr);
        ASSERT_NE(found->CreateElement, nullptr);
        std::unique_ptr<TElement> element(found->CreateElement(nullptr, dmNone));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->ElementType(), c.TypeName);
        EXPECT_EQ(element->Kind(), c.Kind);
        ++concrete;
    }
    EXPECT_EQ(concrete, 18);

    for (const TElementClass &c : registry.RowClasses()) {
        SCOPED_TRACE(c.TypeName.toStdString());
        const TElementClass *found = registry.ClassByTag(c.TypeName);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsRow());
        EXPECT_NE(found->CreateRow, nullptr);
    }
    EXPECT_EQ(registry.RowClasses().size(), 9u);
    EXPECT_EQ(registry.ClassByTag(QStringLiteral("NoSuchModule")), nullptr);

    TClassRegistry::Global() = saved;
}

} // namespace
