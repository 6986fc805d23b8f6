#include "ModuleTestSupport.h"

namespace moduletest {

class CountryInheritanceTest : public ModuleTest
{
};

// The country of each module follows the step before it: the chain's, a
// drying site chosen by the user, the module's own choice, or the project's.
TEST_F(CountryInheritanceTest, CountryFollowsTheChain)
{
    TestFuelChain *chain = NewChain(biodiesel, franceCountry);
    auto *drying = Below<TElemDryingStorage>(chain);
    auto *first = Below<TElemFeedstockTrans>(drying);
    auto *second = Below<TElemFeedstockTrans>(first);
    const QString france = Guid("Country", franceCountry);
    const QString brazil = Guid("Country", brazilCountry);
    const QString uk = Guid("Country", ukCountry);

    for (TElement *module : std::initializer_list<TElement *>{drying, first, second}) {
        EXPECT_EQ(module->CountryGuid(), france);
        EXPECT_EQ(module->FindProperty(QStringLiteral("CountryOrigin"))->AsText(), france);
    }
    EXPECT_DOUBLE_EQ(drying->ElectricityEF->AsFloat(), 0.02);

    // The user's choice at the drying site carries down the chain.
    drying->CountryOrigin->SetAsText(brazil);
    month->ApplyDefaults(false);
    EXPECT_EQ(first->CountryOrigin->AsText(), brazil);
    EXPECT_EQ(second->CountryOrigin->AsText(), brazil);
    EXPECT_EQ(second->CountryGuid(), brazil);

    // A transport's own choice holds for itself and what follows.
    first->CountryOrigin->SetAsText(uk);
    month->ApplyDefaults(false);
    EXPECT_EQ(second->CountryOrigin->AsText(), uk);
    EXPECT_EQ(drying->CountryOrigin->AsText(), brazil);

    // A choice that is no item of the list counts as none.
    first->CountryOrigin->SetAsText(QStringLiteral("not-a-country"));
    EXPECT_EQ(first->CountryGuid(), brazil);
}

// A reading keeps each default it works out, yet a change made while it is
// open shows at once, in the element changed and below it.
TEST_F(CountryInheritanceTest, KeptDefaultsFollowTheCountry)
{
    TestFuelChain *chain = NewChain(biodiesel, franceCountry);
    auto *drying = Below<TElemDryingStorage>(chain);
    const TDefaultsReading reading;
    EXPECT_DOUBLE_EQ(drying->ElectricityEF->AsFloat(), 0.02);

    chain->country->SetAsText(Guid("Country", ukCountry));
    month->ApplyDefaults(false);
    EXPECT_DOUBLE_EQ(drying->ElectricityEF->AsFloat(), 0.1234);

    drying->CountryOrigin->SetAsText(Guid("Country", franceCountry));
    EXPECT_DOUBLE_EQ(drying->ElectricityEF->AsFloat(), 0.02);
}

// Without a country upstream, the project's country applies.
TEST_F(CountryInheritanceTest, ProjectCountryWhenChainHasNone)
{
    std::unique_ptr<TestProject> project(CreateElement<TestProject>(nullptr));
    project->country->SetAsText(Guid("Country", ukCountry));
    auto *projectMonth = CreateElement<TestMonth>(project.get());
    projectMonth->version = current;
    TestFuelChain *chain = NewChain(biodiesel, ukCountry, projectMonth);
    chain->country->SetAsText(QString());
    auto *drying = Below<TElemDryingStorage>(chain);
    auto *transport = Below<TElemGaseousFuelTrans>(CreateElement<TestKindModule>(projectMonth));

    EXPECT_EQ(drying->CountryGuid(), Guid("Country", ukCountry));
    EXPECT_EQ(drying->CountryOrigin->AsText(), Guid("Country", ukCountry));
    EXPECT_DOUBLE_EQ(drying->ElectricityEF->AsFloat(), 0.1234);
    EXPECT_EQ(transport->CountryGuid(), Guid("Country", ukCountry));

    // Outside a project there is nothing to fall back on.
    auto *alone = CreateElement<TElemFeedstockTrans>(month.get());
    EXPECT_EQ(alone->CountryGuid(), QString());
}

} // namespace moduletest
