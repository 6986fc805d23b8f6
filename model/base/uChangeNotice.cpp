#include "uChangeNotice.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <utility>
#include <vector>

struct TChangeNotice::TListeners
{
    struct TEntry
    {
        quint64 id;
        TListener listener;
    };
    std::vector<TEntry> entries;
    // Raised since the listeners were last told.
    TChanges pending;
    // A delivery is on its way to this thread's event loop.
    bool posted = false;
    // Lives on the listening thread, as long as the thread: deliveries are
    // posted to it.
    QObject context;
};

TChangeNotice::TListeners &TChangeNotice::ThreadListeners()
{
    // Made once per thread that listens and kept while it runs, so that
    // the context is never freed under a delivery.
    thread_local TListeners home;
    return home;
}

namespace {

std::atomic<quint64> g_nextListening{1};

} // namespace

TChangeNotice::TListening TChangeNotice::Listen(TListener listener)
{
    t_listeners = &ThreadListeners();
    const quint64 id = g_nextListening.fetch_add(1, std::memory_order_relaxed);
    t_listeners->entries.push_back({id, std::move(listener)});
    return TListening(id);
}

TChangeNotice::TListening::TListening(TListening &&other) noexcept : m_id(std::exchange(other.m_id, 0))
{
}

TChangeNotice::TListening &TChangeNotice::TListening::operator=(TListening &&other) noexcept
{
    if (this != &other) {
        TListening ended(std::exchange(m_id, std::exchange(other.m_id, 0)));
    }
    return *this;
}

TChangeNotice::TListening::~TListening()
{
    TListeners *listeners = t_listeners;
    if (!m_id || !listeners)
        return;
    auto &entries = listeners->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [this](const auto &e) { return e.id == m_id; }),
                  entries.end());
    // Raising costs nothing more once no one listens.
    if (entries.empty()) {
        t_listeners = nullptr;
        listeners->pending = TChanges();
    }
}

void TChangeNotice::NoteForListeners(TChanges changes)
{
    TListeners *listeners = t_listeners;
    listeners->pending |= changes;
    if (listeners->posted || !QCoreApplication::instance())
        return;
    listeners->posted = true;
    QMetaObject::invokeMethod(
        &listeners->context,
        [] {
            ThreadListeners().posted = false;
            Deliver();
        },
        Qt::QueuedConnection);
}

void TChangeNotice::Deliver()
{
    TListeners *listeners = t_listeners;
    if (!listeners)
        return;
    const TChanges changes = std::exchange(listeners->pending, TChanges());
    if (changes.IsEmpty())
        return;
    // A listener may stop listening, or start another, while it is told:
    // each of those listening now is told once, unless it stopped meanwhile.
    std::vector<quint64> ids;
    ids.reserve(listeners->entries.size());
    for (const auto &entry : listeners->entries)
        ids.push_back(entry.id);
    for (const quint64 id : ids) {
        listeners = t_listeners;
        if (!listeners)
            return;
        const auto at = std::find_if(listeners->entries.begin(), listeners->entries.end(),
                                     [id](const auto &e) { return e.id == id; });
        if (at == listeners->entries.end())
            continue;
        // A copy: the listener may end its own listening.
        const TListener listener = at->listener;
        listener(changes);
    }
}

TDefaultsReading::TDefaultsReading() : m_outermost(s_reading == nullptr)
{
    if (m_outermost)
        s_reading = this;
}

TDefaultsReading::~TDefaultsReading()
{
    if (m_outermost)
        s_reading = nullptr;
}
