#pragma once

// The clock seam: the program's one reading of the time and its one kind of
// timer that a test must not wait for.
//
// Every rule that reads "now" or "today" (the 5-day update checks, the
// reminders, the current calendar year, the month before today) asks
// Clock().Now() or Clock().Today() instead of QDateTime::currentDateTime();
// a model function that reads today when given no date is called with
// Clock().Today(). A delay that a person waits for (the splash closing after
// 6 seconds) runs on a TClockTimer instead of a QTimer.
//
// A test installs a TManualClock for its scope: the time then stands still
// until the test moves it, and moving it fires every clock timer that falls
// due on the way, synchronously and in deadline order.
//
//     TManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
//     ...                       // start something that waits 6 seconds
//     clock.Advance(6000);      // it happens now; no test ever sleeps

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <vector>

class TClock
{
public:
    virtual ~TClock() = default;
    virtual QDateTime Now() const;
    QDate Today() const { return Now().date(); }
};

// The installed clock: the system clock unless a TManualClock lives.
TClock &Clock();

// A one-shot timer measured on the installed clock: on the system clock a
// QTimer, under a TManualClock a deadline the test reaches with Advance().
class TClockTimer : public QObject
{
    Q_OBJECT

public:
    explicit TClockTimer(QObject *parent = nullptr);
    ~TClockTimer() override;

    void setInterval(int milliseconds) { m_interval = milliseconds; }
    int interval() const { return m_interval; }
    // (Re)starts the countdown from now.
    void start();
    void stop();
    bool isActive() const;

Q_SIGNALS:
    void timeout();

private:
    friend class TManualClock;
    void fire();

    QTimer m_timer;
    int m_interval = 0;
    class TManualClock *m_manual = nullptr; // set while waiting on a manual clock
    QDateTime m_deadline;
};

// A clock for tests; installs itself while it lives (they do not nest
// across threads: the user interface has one thread).
class TManualClock : public TClock
{
public:
    explicit TManualClock(const QDateTime &start = QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    ~TManualClock() override;
    TManualClock(const TManualClock &) = delete;
    TManualClock &operator=(const TManualClock &) = delete;

    QDateTime Now() const override { return m_now; }
    // Moves the time to `when`, firing the timers due by then (none when
    // the time goes back).
    void Set(const QDateTime &when);
    void Advance(qint64 milliseconds) { Set(m_now.addMSecs(milliseconds)); }
    // Timers waiting on this clock.
    int PendingTimers() const { return int(m_timers.size()); }

private:
    friend class TClockTimer;
    void Add(TClockTimer *timer) { m_timers.push_back(timer); }
    void Remove(TClockTimer *timer);

    QDateTime m_now;
    std::vector<TClockTimer *> m_timers;
    TClock *m_previous = nullptr;
};
