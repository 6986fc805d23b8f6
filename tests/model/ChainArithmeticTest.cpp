// The arithmetic that carries each module's result to its chain.

#include "ElementTestClasses.h"

#include "FakePropertyOwner.h"

namespace {

// MulPresent treats a zero factor as missing and returns the other one, so 2 and 0 give 2, 2 and 3
// give 6, and only two zeros give 0.
TEST(MulPresent, ZeroCountsAsAbsent)
{
    const struct
    {
        TExtended a, b, expected;
    } cases[] = {{0, 0, 0}, {0, 3, 3}, {2, 0, 2}, {2, 3, 6}, {-2, 0, -2}};
    for (const auto &c : cases)
        EXPECT_EQ(TElement::MulPresent(c.a, c.b), c.expected) << double(c.a) << " " << double(c.b);
}

class ChainArithmetic : public ElementDefaultsTest
{
protected:
    // fuel chain -> a -> b -> c, each a module with settable results.
    void SetUp() override
    {
        // The base SetUp must run first because it creates month, which every element here is
        // created under.
        ElementDefaultsTest::SetUp();
        chain = CreateElement<TestFuelChain>(month.get());
        a = CreateElement<TestGeneric>(month.get());
        b = CreateElement<TestGeneric>(month.get());
        c = CreateElement<TestGeneric>(month.get());
        // If any link is refused, the test stops here rather than running on a broken chain.
        ASSERT_TRUE(chain->LinkTo(a));
        ASSERT_TRUE(a->LinkTo(b));
        ASSERT_TRUE(b->LinkTo(c));
    }

    TestFuelChain *chain = nullptr;
    TestGeneric *a = nullptr;
    TestGeneric *b = nullptr;
    TestGeneric *c = nullptr;
};

// Downstream values multiply, through MulPresent, the factors of the modules below, not the
// module's own. a's yield is b's 0.5 times c's 0.25, which is 0.125, while c's zero factors drop
// out of every product. c has nothing below it, so its products are 1.
TEST_F(ChainArithmetic, DownstreamProductsSkipAbsentFactors)
{
    b->allocation = 0.8L;
    b->inputShare = 0.5L;
    b->yield = 0.5L;
    c->allocation = 0; // absent: counts as 1
    c->inputShare = 0;
    c->yield = 0.25L;

    EXPECT_EQ(a->DownstreamAllocation(), 0.8L);
    EXPECT_EQ(a->DownstreamInputShare(), 0.5L);
    EXPECT_EQ(a->DownstreamYield(), 0.125L);
    EXPECT_EQ(b->DownstreamYield(), 0.25L);
    EXPECT_EQ(c->DownstreamAllocation(), 1.0L) << "end of the chain";
    EXPECT_EQ(c->DownstreamYield(), 1.0L);
}

// ChainTotal sums the contributions, 16 + 20 + 5 = 41, and ContributionShare divides a module's
// contribution by that sum. b's contribution is its bare total because c's factors are absent.
TEST_F(ChainArithmetic, ContributionsTotalShareAndCumulativeTotal)
{
    // Methodology 4: nothing is rounded.
    a->total = 10;
    b->total = 20;
    b->allocation = 0.8L;
    b->yield = 0.5L;
    c->total = 5;

    EXPECT_EQ(a->Contribution(), 16.0L) << "10 x 0.8 / 0.5";
    EXPECT_EQ(b->Contribution(), 20.0L);
    EXPECT_EQ(c->Contribution(), 5.0L);
    EXPECT_EQ(chain->ChainTotal(), 41.0L);
    EXPECT_NEAR(double(a->ContributionShare()), 16.0 / 41.0, 1e-15);
    EXPECT_NEAR(double(c->ContributionShare()), 5.0 / 41.0, 1e-15);

    // CumulativeTotal adds the totals from the chain's top down to this module, each passed
    // through the factors of the modules in between, so at c it equals ChainTotal.
    EXPECT_EQ(a->CumulativeTotal(), 10.0L);
    EXPECT_EQ(b->CumulativeTotal(), 36.0L) << "20 + 10 / 0.5 x 0.8";
    EXPECT_EQ(c->CumulativeTotal(), 41.0L) << "the end of the chain carries the whole chain";

    // A yield of 0 skips the division; the combined factor still applies.
    b->yield = 0;
    EXPECT_EQ(b->CumulativeTotal(), 28.0L) << "20 + 10 x 0.8";
}

// The second link below a forms a branch that is ignored: the total stays 10 + 20, and branch's
// 0.1 does not reach a's allocation.
TEST_F(ChainArithmetic, OnlyTheFirstDownstreamBranchCounts)
{
    a->total = 10;
    b->total = 20;
    TestGeneric *branch = CreateElement<TestGeneric>(month.get());
    branch->total = 1000;
    branch->allocation = 0.1L;
    ASSERT_TRUE(a->LinkTo(branch));
    EXPECT_EQ(chain->ChainTotal(), 30.0L);
    EXPECT_EQ(a->DownstreamAllocation(), 1.0L);
}

// A head with nothing linked gives total 0 and share 0, with no division by zero.
TEST_F(ChainArithmetic, ChainWithoutModulesHasNoTotalAndNoShares)
{
    TestFuelChain *alone = CreateElement<TestFuelChain>(month.get());
    EXPECT_EQ(alone->ChainTotal(), 0.0L);
    EXPECT_EQ(alone->ContributionShare(), 0.0L);

    // Modules outside any chain have no share either.
    TestGeneric *loose = CreateElement<TestGeneric>(month.get());
    loose->total = 50;
    EXPECT_EQ(loose->ContributionShare(), 0.0L);
    // A loose module still has its own contribution, with no factors applied, but no share.
    EXPECT_EQ(loose->Contribution(), 50.0L);
}

// With the old version or no version, Contribution rounds to a whole number with ties to even
// (12.5 to 12, 13.5 to 14, -2.5 to -2); the current version returns 12.5 unchanged.
TEST_F(ChainArithmetic, WholeNumbersTiesToEvenBelowMethodologyTwo)
{
    const struct
    {
        bool oldVersion;
        bool noVersion;
        TExtended total, expected;
    } cases[] = {
        {true, false, 12.5L, 12}, {true, false, 13.5L, 14}, {true, false, -2.5L, -2},     {true, false, 12.4L, 12},
        {true, false, 12.6L, 13}, {false, true, 13.5L, 14}, {false, false, 12.5L, 12.5L},
    };
    for (const auto &tc : cases) {
        // c has no version of its own, so it rounds by the month's version; old and current come
        // from the base fixture.
        month->version = tc.noVersion ? nullptr : tc.oldVersion ? old : current;
        c->total = tc.total;
        EXPECT_EQ(c->Contribution(), tc.expected) << double(tc.total) << " old=" << tc.oldVersion;
    }
}

// Each module's contribution is rounded before the sum (10 + 20 + 6 = 36), and b's cumulative sum
// is rounded as well.
TEST_F(ChainArithmetic, OlderMethodologyRoundsEveryTermOfTheChain)
{
    month->version = old;
    a->total = 10.5L; // 10
    b->total = 20.5L; // 20
    c->total = 5.5L;  // 6
    EXPECT_EQ(chain->ChainTotal(), 36.0L) << "the unrounded sum would be 36.5";
    EXPECT_EQ(a->CumulativeTotal(), 10.0L);
    EXPECT_EQ(b->CumulativeTotal(), 30.0L) << "20.5 + 10 = 30.5, ties to even";
}

// A module that answers a version of its own, as one in another month would.
class PinnedGeneric : public TestGeneric
{
public:
    // Overriding DefaultsVersion lets a single module round by a version other than its month's.
    TDefVersion *DefaultsVersion() override { return version; }
    TDefVersion *version = nullptr;
};

TEST_F(ChainArithmetic, EachModuleRoundsAsItsOwnVersionHasIt)
{
    TestFuelChain *head = CreateElement<TestFuelChain>(month.get());
    PinnedGeneric *modules[3] = {CreateElement<PinnedGeneric>(month.get()), CreateElement<PinnedGeneric>(month.get()),
                                 CreateElement<PinnedGeneric>(month.get())};
    ASSERT_TRUE(head->LinkTo(modules[0]));
    ASSERT_TRUE(modules[0]->LinkTo(modules[1]));
    ASSERT_TRUE(modules[1]->LinkTo(modules[2]));
    const TExtended totals[3] = {0.25L, 0.5L, 1.5L};
    for (int i = 0; i < 3; ++i)
        modules[i]->total = totals[i];
    // c: the current version, which rounds nothing; o: the old one, which
    // rounds each sum to a whole number, ties to even; n: none, which rounds.
    const struct
    {
        const char *versions; // the chain's, then each module's from the top
        TExtended expected;
    } cases[] = {
        {"cccc", 2.25L}, {"occc", 2}, {"cocc", 2}, {"ccoc", 2.25L}, {"ccco", 2.75L}, {"ccnc", 2.25L}, {"oooo", 2},
    };
    // For example, with ccco the last module rounds 1.5 to 2, giving 0.25 + 0.5 + 2 = 2.75, and
    // with occc the chain rounds the sum 2.25 to 2.
    for (const auto &c : cases) {
        const auto versionOf = [&](char code) { return code == 'c' ? current : code == 'o' ? old : nullptr; };
        month->version = versionOf(c.versions[0]);
        for (int i = 0; i < 3; ++i)
            modules[i]->version = versionOf(c.versions[i + 1]);
        // Called after each swap of versions so that ChainTotal is computed with the row's
        // versions.
        TChangeNotice::RaiseAll();
        EXPECT_EQ(head->ChainTotal(), c.expected) << c.versions;
    }
}

TEST_F(ChainArithmetic, ResultsHintAndReportFields)
{
    // Under the C locale numbers print without grouping or local separators. In the hint, a's
    // contribution equals its total because b and c have no factors, and its share is 10 of 10 +
    // 30, which is 25 percent.
    LocaleGuard locale(QLocale::c());
    a->total = 10;
    b->total = 30;
    a->CaptionProp()->SetAsText(QStringLiteral("Wheat field"));
    a->DescriptionProp()->SetAsText(QStringLiteral("north"));
    EXPECT_EQ(a->ResultsHint(),
              QStringLiteral("Total for this module: <b>10</b> kg(CO2e)/t(crop) <br>"
                             "Contribution of this module to fuel chain: <b>10</b> kg(CO2e)/t(biofuel) <br>"
                             "Percentage contribution to chain: <b>25</b> % <br>"
                             "Total emissions up to this module: <b>10</b> kg(CO2e)/t(output) <br>"));
    // c has no total set, so its hint shows --- while its contribution field still prints 0.
    EXPECT_EQ(c->ResultsHint().left(36), QStringLiteral("Total for this module: <b>---</b> kg"));
    EXPECT_EQ(a->HintHeader(), QStringLiteral("<b>Generic module</b><br>Wheat field<br><br><i>north</i><br>"));

    EXPECT_EQ(a->FieldText(QStringLiteral("TotalModule"), false), QStringLiteral("10"));
    EXPECT_EQ(c->FieldText(QStringLiteral("TotalContribution"), false), QStringLiteral("0"));
    EXPECT_EQ(a->FieldText(QStringLiteral("metodology"), false), QStringLiteral("4"));
    EXPECT_EQ(a->FieldText(QStringLiteral("elementtype"), false), QStringLiteral("Generic"));
    EXPECT_EQ(a->FieldText(QStringLiteral("moduletitle"), false), QStringLiteral("Generic module"));
    EXPECT_EQ(a->FieldText(QStringLiteral("caption"), false), QStringLiteral("Wheat field"));
    // A field name that is not known gives an empty string.
    EXPECT_EQ(a->FieldText(QStringLiteral("no such field"), false), QString());
}

} // namespace
