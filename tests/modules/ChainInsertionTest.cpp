// A chain put into a month from a list of module type names: placement,
// rows, links and the fuel chain's key.

#include "DataModuleTestSupport.h"
#include "TestSupport.h"
#include "uChainInsertion.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// An element's type and drawn position; the defaulted == and PrintTo let gtest compare lists of
// them and print them readably on failure.
struct Placed
{
    QString type;
    int x, y;
    bool operator==(const Placed &) const = default;
};

void PrintTo(const Placed &p, std::ostream *os)
{
    *os << p.type.toStdString() << "@(" << p.x << ", " << p.y << ")";
}

class ChainInsertion : public moduletest::DataModuleTest<>
{
protected:
    // Loads the "fuelchains" fixture data for the data module.
    ChainInsertion() : DataModuleTest(testsupport::fixturePath(QStringLiteral("fuelchains"))) {}

    // Builds the year and month that every test inserts into; the ASSERT stops the test when the
    // data module has no defaults.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ASSERT_NE(dm->Defaults(), nullptr);
        auto *year = CreateElement<TElemYear>(project.get());
        year->SetYearCode(20150);
        month = CreateElement<TElemMonth>(year);
        month->CaptionProp()->SetAsText(QStringLiteral("0"));
    }
    // Reads each element's type and integer X and Y positions, in list order.
    static QList<Placed> Placement(const QList<TElement *> &elements)
    {
        QList<Placed> placed;
        for (TElement *e : elements)
            placed << Placed{e->ElementType(), e->XPosProp()->AsInteger(), e->YPosProp()->AsInteger()};
        return placed;
    }
    // Wraps InsertChainElements with a callback that records each refused pair as "previous >
    // element", so tests can check the refusals.
    TInsertedChain Insert(const QStringList &names, const TChainKey &key = {})
    {
        return InsertChainElements(month, names, key, [this](TElement *previous, TElement *element) {
            refusals << previous->ElementType() + QStringLiteral(" > ") + element->ElementType();
        });
    }

    TElemMonth *month = nullptr;
    QStringList refusals;
};

} // namespace

// Rows are 90 apart and columns 105 apart, starting at 15. One unknown name moves BlendingDepot
// down a row to 105; the two names after it move FillingStation two rows further, to 285.
TEST_F(ChainInsertion, UnknownNamesStartANewRowAndBreakTheChain)
{
    // "Conversion" names a kind of module, not one that is drawn.
    const TInsertedChain chain =
        Insert({"FuelChain1", "Conversion1", "NoSuchModule", "BlendingDepot", "Conversion", "Year", "FillingStation"});
    ASSERT_EQ(chain.Elements.size(), 4);
    EXPECT_EQ(Placement(chain.Elements), (QList<Placed>{{"FuelChain1", 15, 15},
                                                        {"Conversion1", 120, 15},
                                                        {"BlendingDepot", 15, 105},
                                                        {"FillingStation", 15, 285}}));
    // Only FuelChain1 and Conversion1 sit next to each other in one row, so theirs is the only
    // link.
    ASSERT_EQ(chain.Links.size(), 1);
    EXPECT_EQ(chain.Links[0], qMakePair(chain.Elements[0], chain.Elements[1]));
    EXPECT_TRUE(chain.Elements[1]->Downstream().isEmpty()) << "the depot is not linked to the plant";
    EXPECT_TRUE(refusals.isEmpty());
    // Only the four placed modules become children of the month.
    EXPECT_EQ(month->ChildCount(), 4);
}

TEST_F(ChainInsertion, AModuleThatCannotFollowStartsARowAndIsTold)
{
    // FillingStation cannot follow Conversion1, so it starts the next row without an upstream link
    // and the callback reports the pair once.
    const TInsertedChain chain = Insert({"FuelChain1", "Conversion1", "FillingStation"});
    EXPECT_EQ(Placement(chain.Elements),
              (QList<Placed>{{"FuelChain1", 15, 15}, {"Conversion1", 120, 15}, {"FillingStation", 15, 105}}));
    EXPECT_EQ(refusals, QStringList({"Conversion1 > FillingStation"}));
    EXPECT_EQ(chain.Links.size(), 1);
    EXPECT_TRUE(chain.Elements[2]->Upstream().isEmpty());
}

// The new chain starts at the leftmost X, 45, one row below the lowest module: 300 + 90 = 390.
TEST_F(ChainInsertion, ASecondChainStartsBelowTheLowestModule)
{
    auto *lone = CreateElement<TElemFuelChain1>(month, dmForce);
    lone->XPosProp()->SetAsInteger(45);
    lone->YPosProp()->SetAsInteger(300);
    auto *other = CreateElement<TElemFuelChain1>(month, dmForce);
    other->XPosProp()->SetAsInteger(200);
    other->YPosProp()->SetAsInteger(30);
    const TInsertedChain chain = Insert({"FuelChain1", "Conversion1"});
    EXPECT_EQ(Placement(chain.Elements), (QList<Placed>{{"FuelChain1", 45, 390}, {"Conversion1", 150, 390}}));
    // An empty list inserts nothing.
    EXPECT_TRUE(Insert({}).Elements.isEmpty());
}

// The asserts make sure index 1 is a real choice in both maps; key fields left open keep the
// module's own default values.
TEST_F(ChainInsertion, TheFuelChainTakesTheKeyAndKeepsItsOwnWhereTheKeyIsOpen)
{
    TDefVersion *version = month->DefaultsVersion();
    ASSERT_GT(version->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"))->Count(), 1);
    ASSERT_GT(version->Maps->MapByIdent(QStringLiteral("FeedstockType"))->Count(), 1);
    const TInsertedChain chain = Insert({"FuelChain1"}, {.FuelType = 1, .Feedstock = 1});
    auto *head = dynamic_cast<TElemFuelChain *>(chain.Elements.value(0));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->FuelTypeProduced->ItemIndex(), 1);
    EXPECT_EQ(head->FeedstockType->ItemIndex(), 1);
    EXPECT_TRUE(head->CountryOrigin->IsDefault()) << "an open key stores no value";
    EXPECT_TRUE(head->ProcessType->IsDefault());
}
