// Values kept per object address: answers for one state of the model, and
// what the few objects made outside their owner's memory keep apart.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// Answers kept per object for the change named by a serial number (see
// TDefaultsReading::Serial()): a new serial forgets them all. A computation
// keeps a hundred thousand of them and asks for each many times: an
// open-addressing table of address and answer number, kept at its size from
// one change to the next, asks memory once per look-up.
template <class Key, class Value>
class TKeptByAddress
{
public:
    // The answer kept for `key` under `serial`; nullptr when there is none.
    const Value *Find(const Key *key, quint64 serial)
    {
        Sync(serial);
        if (m_values.empty())
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return &m_values[m_slots[i].value];
            if (!m_slots[i].key)
                return nullptr;
        }
    }
    // Keeps `answer` for `key`, known to have none under `serial`.
    void Keep(const Key *key, Value answer, quint64 serial)
    {
        Sync(serial);
        if (2 * (m_values.size() + 1) > m_slots.size())
            Grow();
        size_t i = Home(key);
        while (m_slots[i].key)
            i = (i + 1) & m_mask;
        m_slots[i] = {key, m_values.size()};
        m_values.push_back(std::move(answer));
    }

private:
    struct TSlot
    {
        const Key *key = nullptr;
        size_t value = 0;
    };

    void Sync(quint64 serial)
    {
        if (m_serial == serial)
            return;
        m_serial = serial;
        if (m_values.empty())
            return;
        std::fill(m_slots.begin(), m_slots.end(), TSlot());
        m_values.clear();
    }
    size_t Home(const Key *key) const
    {
        return size_t((quint64(quintptr(key)) >> 4) * 0x9E3779B97F4A7C15ULL >> 32) & m_mask;
    }
    void Grow()
    {
        std::vector<TSlot> old = std::exchange(m_slots, std::vector<TSlot>(std::max<size_t>(1024, 2 * m_slots.size())));
        m_mask = m_slots.size() - 1;
        for (const TSlot &slot : old) {
            if (!slot.key)
                continue;
            size_t i = Home(slot.key);
            while (m_slots[i].key)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    quint64 m_serial = 0;
    std::vector<TSlot> m_slots;
    std::vector<Value> m_values;
    size_t m_mask = 0;
};

// A few answers kept by the places of their keys' texts, in pairs of slots
// a hash of those places picks: a new answer takes the first slot of its
// pair and moves the one there to the second, so two keys of one pair stay
// side by side. Each entry tells whether it still holds.
template <class Entry, size_t Slots>
class TKeptPairs
{
    static_assert(Slots >= 2 && (Slots & (Slots - 1)) == 0, "a power of two");

public:
    // Mixes where one more of a key's parts lies into `hash`.
    static quint64 Mix(quint64 hash, const void *at) { return (hash ^ quint64(quintptr(at))) * 0x9E3779B97F4A7C15ULL; }
    static size_t PairOf(quint64 hash) { return size_t(hash >> 40) & (Slots - 2); }

    // The entry of the pair that `holds` accepts; nullptr when neither does.
    template <class Holds>
    const Entry *Find(size_t pair, Holds holds) const
    {
        for (size_t slot = pair; slot < pair + 2; ++slot)
            if (holds(m_slots[slot]))
                return &m_slots[slot];
        return nullptr;
    }
    void Keep(size_t pair, Entry entry)
    {
        std::swap(m_slots[pair], m_slots[pair + 1]);
        m_slots[pair] = std::move(entry);
    }

private:
    std::array<Entry, Slots> m_slots;
};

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
