#pragma once

// Kept answers: what the model and the modules work out once and keep to be
// asked again (a default worked out by a handler, where a list's item lies,
// a chain's total, the items a chain's key names ...). Each kind declares a
// TKeptKind: its name and the kinds of change it follows (uChangeNotice.h).
// An answer is kept with the number Now() gave before it was worked out, and
// holds while that number stays; no one forgets one by hand. Its numbers are
// the only way to know whether anything changed, and they honour the build
// option TESSALY_KEPT_ANSWERS: built without, every kind keeps nothing and
// every answer is worked out anew, which the tests compare with a normal
// build. What is not an answer stays outside: held data shared by its
// holders (uKeptPlaces.h, uSharedText.h) and a parsed form of the defaults
// database checked against the lines it was parsed from.
//
// Only the model's and the modules' own sources include this header, each
// by a line of its own: the build gives the option to the units with that
// line (cmake/Tessaly.cmake) and builds them twice for the check, and no
// header shows it to a user of the libraries.

#ifndef TESSALY_KEPT_ANSWERS
#error "include uKeptAnswers.h from a unit of the model or the modules, by a line of its own"
#endif

#include "uChangeNotice.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

inline constexpr bool kKeepAnswers = TESSALY_KEPT_ANSWERS != 0;

// One kind of kept answer and what it follows.
class TKeptKind
{
public:
    enum TScope : quint8 {
        // Held whenever none of the changes followed was raised since.
        sAlways,
        // Kept only while a reading is open (TDefaultsReading), and held for
        // that reading's state alone: answers many reads of one computation share.
        sInReading
    };
    constexpr TKeptKind(const char *name, TChanges follows, TScope scope = sAlways)
        : m_name(name), m_follows(follows), m_scope(scope)
    {
    }

    // The number an answer worked out now is kept with; 0 when none may be
    // kept (the option is off, or no reading is open for one kept in readings).
    quint64 Now() const
    {
        if constexpr (!kKeepAnswers)
            return 0;
        if (m_scope == sInReading && !TDefaultsReading::IsOpen())
            return 0;
        return TChangeNotice::StateOf(m_follows);
    }
    // Whether an answer kept with `at` still holds.
    bool Holds(quint64 at) const { return at != 0 && at == Now(); }
    // Whether an answer worked out after Now() answered `before` may be kept
    // with it: working it out changed nothing.
    bool MayKeep(quint64 before) const { return Holds(before); }
    const char *Name() const { return m_name; }

private:
    const char *m_name;
    TChanges m_follows;
    TScope m_scope;
};

// Answers kept per object address under one number of a kind (see
// TKeptKind::Now(); 0 keeps nothing): a new number forgets them all. A
// computation keeps a hundred thousand of them and asks for each many times:
// an open-addressing table of address and answer number, kept at its size
// from one change to the next, asks memory once per look-up.
template <class Key, class Value>
class TKeptByAddress
{
public:
    // The answer kept for `key` under `serial`; nullptr when there is none.
    const Value *Find(const Key *key, quint64 serial)
    {
        Sync(serial);
        if (serial == 0 || m_values.empty())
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
        if (serial == 0)
            return;
        if (2 * (m_values.size() + 1) > m_slots.size())
            Grow();
        size_t i = Home(key);
        while (m_slots[i].key)
            i = (i + 1) & m_mask;
        m_slots[i] = {key, m_values.size()};
        m_values.push_back(std::move(answer));
    }

private:
    struct TAddressSlot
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
        std::fill(m_slots.begin(), m_slots.end(), TAddressSlot());
        m_values.clear();
    }
    size_t Home(const Key *key) const
    {
        return size_t((quint64(quintptr(key)) >> 4) * 0x9E3779B97F4A7C15ULL >> 32) & m_mask;
    }
    void Grow()
    {
        std::vector<TAddressSlot> old =
            std::exchange(m_slots, std::vector<TAddressSlot>(std::max<size_t>(1024, 2 * m_slots.size())));
        m_mask = m_slots.size() - 1;
        for (const TAddressSlot &slot : old) {
            if (!slot.key)
                continue;
            size_t i = Home(slot.key);
            while (m_slots[i].key)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    quint64 m_serial = 0;
    std::vector<TAddressSlot> m_slots;
    std::vector<Value> m_values;
    size_t m_mask = 0;
};

// A few answers kept by the places of their keys' texts, in pairs of slots
// a hash of those places picks: a new answer takes the first slot of its
// pair and moves the one there to the second, so two keys of one pair stay
// side by side. Each entry tells whether it still holds, with the number of
// its kind it was kept with; none is kept without the option.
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
        if constexpr (!kKeepAnswers)
            return;
        std::swap(m_slots[pair], m_slots[pair + 1]);
        m_slots[pair] = std::move(entry);
    }

private:
    std::array<Entry, Slots> m_slots;
};
