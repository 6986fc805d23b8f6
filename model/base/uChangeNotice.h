#pragma once

// The model's one change notice. Every change of what a figure, a default or
// a page of the program is worked out from raises it, from one place per
// kind of change:
//   Value     a property's value, default, flags or provenance
//             (TVYKProperty::NoteChange, which every writer of them calls);
//   Row       a table's rows or its default table (TTableRows, TVYKArray);
//   Element   an element made, freed, moved to another owner or reordered
//             (TElement's children);
//   Link      a link made or ended (TElement::TLinks);
//   LinkEnded a link ended, raised with Link: a link made only hangs a
//             chain below another, which some answers keep;
//   Defaults  the defaults database in force replaced, or a value list of a
//             database made, read, cleared, freed or its lines parsed anew;
//   Scheme    the scheme in force, or the project that sets it.
//
// What follows it:
// - Kept answers (uKeptAnswers.h): each says which kinds of change it
//   follows and holds only while none of them was raised; no one forgets
//   them by hand. Raising costs an increment, so a million values read from
//   a file cost no more than they did.
// - Listeners (the user interface): told of the kinds raised, once per turn
//   of the event loop of the thread that listens, however many changes were
//   raised in it (an open of a large project is one notice), or at once by
//   Deliver().
//
//   TChangeNotice::TListening listening = TChangeNotice::Listen([this](TChanges changes) {
//       if (changes.Contains(TChange::Link))
//           RedrawLinks();
//   });
//
// Only the thread that owns a model changes it. A database read on another
// thread raises there too: it is in no one's use until it is handed over,
// and the hand-over raises the notice on the thread that takes it.

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>

enum class TChange : quint8 { Value, Row, Element, Link, LinkEnded, Defaults, Scheme };

// A set of kinds of change.
class TChanges
{
public:
    constexpr TChanges() = default;
    constexpr TChanges(TChange change) : FBits(Bit(change)) {}
    constexpr TChanges(std::initializer_list<TChange> changes)
    {
        for (TChange change : changes)
            FBits |= Bit(change);
    }
    static constexpr TChanges All()
    {
        return {TChange::Value,     TChange::Row,      TChange::Element, TChange::Link,
                TChange::LinkEnded, TChange::Defaults, TChange::Scheme};
    }
    constexpr bool Contains(TChange change) const { return (FBits & Bit(change)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool operator==(const TChanges &) const = default;
    constexpr TChanges operator|(TChanges other) const
    {
        TChanges both;
        both.FBits = quint8(FBits | other.FBits);
        return both;
    }
    constexpr TChanges &operator|=(TChanges other)
    {
        FBits |= other.FBits;
        return *this;
    }

private:
    static constexpr quint8 Bit(TChange change) { return quint8(1u << int(change)); }
    quint8 FBits = 0;
};

class TChangeNotice
{
public:
    static constexpr int kKinds = int(TChange::Scheme) + 1;

    // Raises the notice for one change. Called by the model's funnels only
    // (see the list above); everything that changes the model passes one.
    static void Raise(TChange change)
    {
        // Only one thread changes a model in use: plain increments suffice.
        // A value changes by the million, and whatever follows values
        // follows every change (see StateOf): its count is the state.
        Bump(s_state);
        if (change != TChange::Value)
            Bump(s_counts[int(change)]);
        if (t_listeners) [[unlikely]]
            NoteForListeners(change);
    }
    // One change of several kinds at once.
    static void Raise(TChanges changes)
    {
        Bump(s_state);
        for (int k = 1; k < kKinds; ++k)
            if (changes.Contains(TChange(k)))
                Bump(s_counts[k]);
        if (t_listeners) [[unlikely]]
            NoteForListeners(changes);
    }

    // Raises every kind at once. Never for the model, whose funnels raise
    // what changed: for a test or a bench whose own stand-ins change what
    // the model answers behind its back, or that starts a round with
    // nothing kept.
    static void RaiseAll() { Raise(TChanges::All()); }

    // What a listener is told: every kind raised since it was last told.
    using TListener = std::function<void(TChanges changes)>;
    // Listens while it lives; moved, it goes on listening.
    class TListening
    {
    public:
        TListening() = default;
        TListening(TListening &&other) noexcept;
        TListening &operator=(TListening &&other) noexcept;
        TListening(const TListening &) = delete;
        TListening &operator=(const TListening &) = delete;
        ~TListening();
        bool IsListening() const { return m_id != 0; }

    private:
        friend class TChangeNotice;
        explicit TListening(quint64 id) : m_id(id) {}
        quint64 m_id = 0;
    };
    // Tells `listener`, on this thread, of the changes raised on it from now
    // on: on the next turn of this thread's event loop, or at Deliver().
    [[nodiscard]] static TListening Listen(TListener listener);
    // Tells this thread's listeners now of what was raised since they were
    // last told; nothing when nothing was. A listener that changes the model
    // is told of that change on the next turn.
    static void Deliver();

private:
    // Kept answers read the numbers through their kind (uKeptAnswers.h); the
    // few read on every value inline know them from their own kept places.
    friend class TKeptKind;
    friend class TDefaultsReading;
    friend class TVYKProperty;

    // The number of the model's state: it moves on with every change and
    // never comes back. Never 0.
    static quint64 State() { return s_state.load(std::memory_order_relaxed); }
    // A number that moves on with every change of the kinds given and with
    // no other, but for values: what follows them follows every change.
    // Never 0.
    static quint64 StateOf(TChanges changes)
    {
        if (changes.Contains(TChange::Value))
            return State();
        quint64 sum = 1;
        for (int k = 1; k < kKinds; ++k)
            if (changes.Contains(TChange(k)))
                sum += s_counts[k].load(std::memory_order_relaxed);
        return sum;
    }

    struct TListeners;
    static TListeners &ThreadListeners();
    static void Bump(std::atomic<quint64> &counter)
    {
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    static void NoteForListeners(TChanges changes);

    static inline constinit std::atomic<quint64> s_state{1};
    static inline constinit std::atomic<quint64> s_counts[kKinds]{};
    // This thread's listeners; nullptr while none listens.
    static inline constinit thread_local TListeners *t_listeners = nullptr;
};

// While one is open on a thread, answers that hold only while nothing changes
// may be kept (see uKeptAnswers.h): a chain's total, where a list's item
// lies, whether a chain is computable. Readings nest: the outermost keeps them.
class TDefaultsReading
{
public:
    TDefaultsReading();
    ~TDefaultsReading();
    TDefaultsReading(const TDefaultsReading &) = delete;
    TDefaultsReading &operator=(const TDefaultsReading &) = delete;

private:
    friend class TKeptKind;
    friend class TVYKList;
    // The model's state while a reading is open, else 0: answers kept under
    // one number hold while it stays the same. Inline: asked on every read
    // of a kept answer.
    static quint64 Serial() { return s_reading ? TChangeNotice::State() : 0; }
    static bool IsOpen() { return s_reading != nullptr; }

    static inline constinit thread_local const TDefaultsReading *s_reading = nullptr;
    bool m_outermost;
};
