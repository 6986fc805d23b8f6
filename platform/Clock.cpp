/*
 * Keeps one installed clock, the system clock unless a TManualClock is alive; each manual clock
 * remembers the clock before it and restores it when destroyed. A TClockTimer picks at start
 * either a QTimer or a deadline kept on the manual clock, which Set fires in order.
 */
#include "Clock.h"

#include <algorithm>

namespace {

TClock g_systemClock;
TClock *g_clock = &g_systemClock;

} // namespace

QDateTime TClock::Now() const
{
    return QDateTime::currentDateTime();
}

TClock &Clock()
{
    return *g_clock;
}

// ---------------------------------------------------------------------------

TClockTimer::TClockTimer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TClockTimer::fire);
}

TClockTimer::~TClockTimer()
{
    stop();
}

void TClockTimer::start()
{
    stop();
    if (auto *manual = dynamic_cast<TManualClock *>(&Clock())) {
        m_manual = manual;
        m_deadline = manual->Now().addMSecs(m_interval);
        manual->Add(this);
    } else {
        m_timer.start(m_interval);
    }
}

void TClockTimer::stop()
{
    m_timer.stop();
    if (m_manual)
        m_manual->Remove(this);
    m_manual = nullptr;
}

bool TClockTimer::isActive() const
{
    return m_manual || m_timer.isActive();
}

void TClockTimer::fire()
{
    // Stopping first takes the timer off the manual clock's list, so Set's loop moves on and a
    // handler may start the timer again.
    stop();
    Q_EMIT timeout();
}

// ---------------------------------------------------------------------------

TManualClock::TManualClock(const QDateTime &start) : m_now(start), m_previous(g_clock)
{
    g_clock = this;
}

TManualClock::~TManualClock()
{
    // Timers still waiting simply never fire.
    while (!m_timers.empty())
        m_timers.back()->stop();
    g_clock = m_previous;
}

void TManualClock::Remove(TClockTimer *timer)
{
    std::erase(m_timers, timer);
}

void TManualClock::Set(const QDateTime &when)
{
    // A handler may start or stop timers: look for the next one each time.
    for (;;) {
        auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                     [](auto *a, auto *b) { return a->m_deadline < b->m_deadline; });
        if (next == m_timers.end() || (*next)->m_deadline > when)
            break;
        TClockTimer *timer = *next;
        // Handlers see the time of their own deadline; equal deadlines fire in start order,
        // because min_element returns the first of them.
        m_now = std::max(m_now, timer->m_deadline);
        timer->fire();
    }
    m_now = when;
}
