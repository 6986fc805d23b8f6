// The clock seam: a test's clock stands still until the test moves it, and
// moving it fires the clock's timers in deadline order, also those a handler
// starts on the way.

#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

const QDateTime Start(QDate(2024, 5, 1), QTime(12, 0));

TEST(Clock, ManualClockFiresTimersInOrderAndRestoresTheSystemClock)
{
    {
        // While the manual clock exists, Clock() reports its fixed time; once it is destroyed, the
        // check at the end expects real time again.
        TManualClock clock(Start);
        EXPECT_EQ(Clock().Now(), Start);
        EXPECT_EQ(Clock().Today(), QDate(2024, 5, 1));

        QStringList fired;
        // Four timers: a late one, an early one, one started by the early handler, and one stopped
        // before it can fire.
        TClockTimer late, early, chained, stopped;
        late.setInterval(6000);
        early.setInterval(1000);
        chained.setInterval(500);
        stopped.setInterval(10);
        QObject::connect(&late, &TClockTimer::timeout,
                         [&] { fired << QStringLiteral("late@%1").arg(Start.msecsTo(Clock().Now())); });
        QObject::connect(&chained, &TClockTimer::timeout,
                         [&] { fired << QStringLiteral("chained@%1").arg(Start.msecsTo(Clock().Now())); });
        QObject::connect(&early, &TClockTimer::timeout, [&] {
            fired << QStringLiteral("early@%1").arg(Start.msecsTo(Clock().Now()));
            chained.start(); // due at 1500
        });
        QObject::connect(&stopped, &TClockTimer::timeout, [&] { fired << QStringLiteral("stopped"); });
        late.start();
        early.start();
        stopped.start();
        // A stopped timer is not pending, so only late and early count.
        stopped.stop();
        EXPECT_EQ(clock.PendingTimers(), 2);

        // 999 ms falls 1 ms short of the early deadline, so nothing fires.
        clock.Advance(999);
        EXPECT_TRUE(fired.isEmpty());
        // One large step fires every due timer in deadline order, including chained, which was
        // started at 1000 and is due at 1500.
        clock.Advance(100000);
        EXPECT_EQ(fired, (QStringList{QStringLiteral("early@1000"), QStringLiteral("chained@1500"),
                                      QStringLiteral("late@6000")}));
        // The clock ends at 999 + 100000 ms, not at the last deadline.
        EXPECT_EQ(Clock().Now(), Start.addMSecs(100999));
        EXPECT_FALSE(late.isActive());
        EXPECT_EQ(clock.PendingTimers(), 0);

        // A timer left waiting when the clock goes never fires.
        late.start();
    }
    // Back on the system clock, Now must be within 5 seconds of the real time.
    EXPECT_LT(qAbs(Clock().Now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(Clock, SystemClockTimerRunsOnTheEventLoop)
{
    TClockTimer timer;
    timer.setInterval(1);
    bool fired = false;
    QObject::connect(&timer, &TClockTimer::timeout, [&] { fired = true; });
    timer.start();
    EXPECT_TRUE(timer.isActive());
    QElapsedTimer waited;
    waited.start();
    // Pumps the event loop for up to 5 seconds until the timer fires.
    while (!fired && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(fired);
    // After firing once the timer is inactive, which also holds for the manual clock above.
    EXPECT_FALSE(timer.isActive());
}

} // namespace
