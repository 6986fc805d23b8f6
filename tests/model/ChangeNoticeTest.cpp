// The change notice as a page of the program follows it: told once per turn
// of the event loop of what kinds of change were raised, at once on asking,
// and never after it stopped listening.

#include "uChangeNotice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Each delivery a listener was told, in order.
struct TTold
{
    std::vector<TChanges> deliveries;
    TChangeNotice::TListening listening =
        TChangeNotice::Listen([this](TChanges changes) { deliveries.push_back(changes); });
};

} // namespace

TEST(ChangeNotice, ManyChangesAreToldOnceOnTheNextTurnOrAtOnceOnAsking)
{
    TChangeNotice::Deliver();
    TTold told;
    for (int i = 0; i < 1000; ++i)
        TChangeNotice::Raise(TChange::Value);
    TChangeNotice::Raise(TChange::Row);
    EXPECT_TRUE(told.deliveries.empty()) << "not in the middle of what changes the model";
    QCoreApplication::processEvents();
    ASSERT_EQ(told.deliveries.size(), 1u);
    EXPECT_EQ(told.deliveries[0], (TChanges{TChange::Value, TChange::Row}));

    TChangeNotice::Raise({TChange::Link, TChange::LinkEnded});
    TChangeNotice::Deliver();
    ASSERT_EQ(told.deliveries.size(), 2u);
    EXPECT_EQ(told.deliveries[1], (TChanges{TChange::Link, TChange::LinkEnded}));
    QCoreApplication::processEvents();
    TChangeNotice::Deliver();
    EXPECT_EQ(told.deliveries.size(), 2u) << "nothing raised since: nothing told";
}

TEST(ChangeNotice, ListeningEndsWithItsHandleAndGoesOnWhenMoved)
{
    TChangeNotice::Deliver();
    std::optional<TTold> stopped(std::in_place);
    int movedTold = 0;
    TChangeNotice::TListening moved = TChangeNotice::Listen([&movedTold](TChanges) { ++movedTold; });
    const TChangeNotice::TListening movedAgain = std::move(moved);
    EXPECT_FALSE(moved.IsListening());
    // One listener ends others' listening, and its own, while told: one
    // told before it in that delivery, and one whose turn has not come.
    std::optional<TChangeNotice::TListening> ending;
    std::optional<TChangeNotice::TListening> stoppedBeforeItsTurn;
    int endingTold = 0;
    int stoppedBeforeItsTurnTold = 0;
    ending = TChangeNotice::Listen([&](TChanges) {
        ++endingTold;
        stopped.reset();
        stoppedBeforeItsTurn.reset();
        ending.reset();
    });
    stoppedBeforeItsTurn = TChangeNotice::Listen([&](TChanges) { ++stoppedBeforeItsTurnTold; });
    TChangeNotice::Raise(TChange::Scheme);
    TChangeNotice::Deliver();
    EXPECT_EQ(movedTold, 1);
    EXPECT_FALSE(ending.has_value());
    EXPECT_EQ(stoppedBeforeItsTurnTold, 0) << "ended before its turn in the delivery";
    TChangeNotice::Raise(TChange::Defaults);
    TChangeNotice::Deliver();
    EXPECT_EQ(movedTold, 2);
    EXPECT_EQ(endingTold, 1);
    EXPECT_EQ(stoppedBeforeItsTurnTold, 0);
}

TEST(ChangeNotice, AListenerThatChangesTheModelIsToldOfItOnTheNextTurn)
{
    TChangeNotice::Deliver();
    std::vector<TChanges> told;
    const TChangeNotice::TListening listening = TChangeNotice::Listen([&told](TChanges changes) {
        told.push_back(changes);
        if (told.size() == 1)
            TChangeNotice::Raise(TChange::Element);
    });
    TChangeNotice::Raise(TChange::Value);
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1u);
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], TChanges(TChange::Element));
}
