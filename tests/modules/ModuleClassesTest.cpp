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

// Whatever a module's class refuses to have after it, it says the rule in
// words that go on in a sentence ("Link refused: <rule>, so ..."); what it
// lets follow gets no words.
TEST(ModuleClasses, EveryRefusalOfAClassSaysItsRule)
{
    const TClassRegistry saved = TClassRegistry::Global();
    RegisterAllElementClasses();
    std::vector<const TElementClass *> modules;
    for (const TElementClass &c : TClassRegistry::Global().ElementClasses())
        if (c.IsRegistered() && int(c.Kind) >= int(TKind::FuelChain1) &&
            TClassRegistry::Global().ModuleImageIndex(c.Kind) >= 0)
            modules.push_back(&c);
    ASSERT_EQ(modules.size(), 15u);

    int refusals = 0;
    for (const TElementClass *upstream : modules) {
        const std::unique_ptr<TElement> from(upstream->CreateElement(nullptr, dmNone));
        for (const TElementClass *downstream : modules) {
            SCOPED_TRACE((upstream->TypeName + QStringLiteral(" -> ") + downstream->TypeName).toStdString());
            const std::unique_ptr<TElement> to(downstream->CreateElement(nullptr, dmNone));
            const QString rule = from->FollowRule(to.get());
            EXPECT_EQ(from->CanLinkTo(to.get()), rule.isEmpty()) << rule.toStdString();
            if (rule.isEmpty())
                continue;
            ++refusals;
            EXPECT_TRUE(rule.front().isLower() && !rule.endsWith(u'.')) << rule.toStdString();
        }
    }
    EXPECT_GT(refusals, 0);
    const std::unique_ptr<TElement> station(
        TClassRegistry::Global().ElementClassByTag(QStringLiteral("FillingStation"))->CreateElement(nullptr, dmNone));
    const std::unique_ptr<TElement> generic(
        TClassRegistry::Global().ElementClassByTag(QStringLiteral("Generic"))->CreateElement(nullptr, dmNone));
    EXPECT_EQ(station->FollowRule(generic.get()), QStringLiteral("a filling station ends a chain"));
    TClassRegistry::Global() = saved;
}

} // namespace
