#pragma once

// Private storage layout: the rooms that kept numbers and texts live in.
// Not to be included outside the model's own units.

// Storage the properties share: rooms in chunks that never move, each found
// by a 4-byte place (a holder keeps the place instead of a pointer, and
// reading a room takes no lock), and values kept apart per object. What is
// kept here is held data, not answers worked out from the model: nothing
// here goes stale with a change.

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

template <class T, quint32 ChunkSize, quint32 Chunks>
struct TKeptRooms
{
    static constexpr quint32 kChunkSize = ChunkSize;
    static constexpr quint32 kPlaces = ChunkSize * Chunks;

    // Only a room of a place handed out, or of one lying in a chunk given
    // from the start, is read.
    T &operator[](quint32 place) const { return chunks[place / ChunkSize][place % ChunkSize]; }

    T *chunks[Chunks];
};

// Which places of the rooms are taken. Its owner guards it with a lock; a
// place given back is taken again before a new one, so the rooms grow only
// with what is held at once.
template <class Rooms>
class TPlaceBook
{
public:
    // The places below `reserved` are never handed out.
    explicit TPlaceBook(quint32 reserved) : m_reserved(reserved), m_next(reserved) {}

    // A place of `rooms` not held; its room is as the last holder left it.
    // Throws std::length_error(`full`) when every place is held.
    quint32 Take(Rooms &rooms, const char *full)
    {
        if (!m_freed.empty()) {
            const quint32 place = m_freed.back();
            m_freed.pop_back();
            return place;
        }
        if (m_next == Rooms::kPlaces)
            throw std::length_error(full);
        auto *&chunk = rooms.chunks[m_next / Rooms::kChunkSize];
        if (!chunk)
            chunk = new std::remove_reference_t<decltype(*chunk)>[Rooms::kChunkSize]();
        return m_next++;
    }
    void Give(quint32 place) { m_freed.push_back(place); }
    // Places held now, the reserved ones left out.
    quint32 Held() const { return m_next - m_reserved - quint32(m_freed.size()); }

private:
    const quint32 m_reserved;
    quint32 m_next;
    std::vector<quint32> m_freed;
};

// One holder more unless the last one has let go: the place is then on its
// way back and must not be taken from under that holder. Whether it held.
inline bool HoldIfHeld(std::atomic<quint32> &holders)
{
    quint32 now = holders.load(std::memory_order_relaxed);
    while (now > 0 &&
           !holders.compare_exchange_weak(now, now + 1, std::memory_order_acquire, std::memory_order_relaxed))
        ;
    return now > 0;
}

// What an object that finds its owner from its own place (StepsAfter) keeps
// here when it was made elsewhere: a value per object, under a lock. Made
// once and never destroyed, since such objects may outlive every static.
template <class Object, class Value>
class TKeptApart
{
public:
    void Put(const Object *object, Value value)
    {
        const std::lock_guard<std::mutex> lock(FGuard);
        FValues[object] = value;
    }
    Value Find(const Object *object, Value missing) const
    {
        const std::lock_guard<std::mutex> lock(FGuard);
        const auto found = FValues.find(object);
        return found != FValues.end() ? found->second : missing;
    }
    void Drop(const Object *object)
    {
        const std::lock_guard<std::mutex> lock(FGuard);
        FValues.erase(object);
    }

private:
    mutable std::mutex FGuard;
    std::unordered_map<const Object *, Value> FValues;
};
