#pragma once

// Private storage layout of the properties: how their bytes are packed and read.
// Not to be included outside the model's own units (a test of that storage says why it does).

#include "uvykProperties.h"

#include "uKeptPlaces.h"

#include <QVariant>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// The head of a piece of memory an owner makes its properties in. A
// property made there finds its owner here, a short way back from its own
// place, rather than holding a pointer of its own.
struct TPropertyHome
{
    IVYKPropertyOwner *owner = nullptr;
};

// The kept descriptions, by the numbers properties hold: a property holds
// three bytes beside its flags rather than a pointer of its own.
struct TKeptDescriptions
{
    static constexpr quint32 kIndexBits = 24;
    static constexpr quint32 kChunkBits = 10;
    // In chunks, which never move once made.
    static const TPropertyDescription **s_chunks[1u << (kIndexBits - kChunkBits)];

    static const TPropertyDescription &At(quint32 index)
    {
        return *s_chunks[index >> kChunkBits][index & ((1u << kChunkBits) - 1)];
    }

    // What TPropertyDescription::Expect sets, for the next Shared on this thread.
    static inline constinit thread_local quint32 s_expected = TPropertyDescription::kNoneExpected;
    static void Expect(quint32 index) { s_expected = index; }
};

// Whether `value` holds a T, asked without a call: a type's interface is
// one for the program, and another one only sends the caller the long way.
template <class T>
bool HoldsExactly(const QVariant &value)
{
    return value.data_ptr().typeInterface() == QMetaType::fromType<T>().iface();
}

// The handlers hung on properties, each kind kept once for the program. A
// handler mostly remembers one word, its element: held as its distance from
// the property's owner (or from the property, when it is another property
// of the element), the same handler of every element of a class is one
// kind, and a property holds two bytes for it rather than a callable.
class THandlerKinds
{
public:
    // What the remembered word is measured from.
    enum TBase : quint8 { bAbsolute, bOwner, bProperty };
    struct TKind
    {
        // The handler's call: R (*)(quintptr word, A... args).
        void (*call)();
        intptr_t distance;
        TBase base;
    };
    static constexpr quint16 kNone = 0;
    // Held whole apart from the kinds: it remembers more than a word, or
    // every number is taken.
    static constexpr quint16 kApart = 0xffff;

    // The number of the kind; kApart once every number is taken.
    static quint16 Number(void (*call)(), TBase base, intptr_t distance);
    static const TKind &At(quint16 number) { return s_kinds[number]; }
    // How many kinds there are: few, whatever the number of elements.
    static size_t Count();

private:
    // Never moved: read without a lock. Only the pages of the kinds made are touched.
    static TKind s_kinds[1u << 16];
};

// The handlers hung on a property, by the numbers of their kinds, and what
// the default handler last answered with the state of the model that answer
// holds for (0: none). Most answer a number, held in a word; another answer
// in a variant of its own, made once and kept.
class THandlersPart
{
public:
    THandlersPart() = default;
    ~THandlersPart() { DropOther(); }
    THandlersPart(const THandlersPart &) = delete;
    THandlersPart &operator=(const THandlersPart &) = delete;
    THandlersPart(THandlersPart &&other) noexcept { Take(other); }
    THandlersPart &operator=(THandlersPart &&other) noexcept
    {
        if (this != &other) {
            DropOther();
            Take(other);
        }
        return *this;
    }

    // Kept answers hold for states below this; a later one is not kept.
    static constexpr quint64 kKeptAtEnd = quint64(1) << 56;

    quint16 Handler(int which) const { return m_handlers[which]; }
    void SetHandler(int which, quint16 number) { m_handlers[which] = number; }
    bool HasApart() const;

    // State 0 names none (nothing may be kept), which nothing is kept for.
    bool KeptFor(quint64 state) const { return state != 0 && m_keptAt == state; }
    // The kept number, when the answer was a double and holds for `state`.
    bool KeptDouble(quint64 state, double &value) const
    {
        if (!KeptFor(state) || m_kind != kDouble)
            return false;
        value = m_kept.d;
        return true;
    }
    bool KeptInt(quint64 state, int &value) const
    {
        if (!KeptFor(state) || m_kind != kInt)
            return false;
        value = m_kept.i;
        return true;
    }
    // The kept answer, in `spare` when it is held in a word.
    const QVariant &Kept(QVariant &spare) const;
    // Keeps `answer` for `state`, and answers it where it is held now: in
    // `answer` still, or in a variant of its own (`answer` is then left
    // with any value).
    const QVariant &Keep(quint64 state, QVariant &answer)
    {
        // What most handlers answer, kept without a call.
        if (m_kind != kOther && HoldsExactly<double>(answer)) {
            m_keptAt = state;
            m_kind = kDouble;
            m_kept.d = answer.data_ptr().get<double>();
            return answer;
        }
        return KeepAnyOther(state, answer);
    }

private:
    enum TKind : quint8 { kInvalid, kDouble, kInt, kBool, kOther };
    const QVariant &KeepAnyOther(quint64 state, QVariant &answer);
    void DropOther()
    {
        if (m_kind == kOther)
            delete m_kept.other;
        m_kind = kInvalid;
    }
    void Take(THandlersPart &other)
    {
        std::memcpy(m_handlers, other.m_handlers, sizeof m_handlers);
        m_keptAt = other.m_keptAt;
        m_kind = other.m_kind;
        m_kept = other.m_kept;
        other.m_kind = kInvalid;
        other.m_keptAt = 0;
    }

    // Four numbers, the state and the kind, and the answer: three words.
    quint16 m_handlers[TPropertyHandlers::kWhichCount] = {};
    quint64 m_keptAt : 56 = 0;
    quint64 m_kind : 8 = kInvalid;
    union
    {
        double d;
        int i;
        bool b;
        QVariant *other;
    } m_kept{};
};

// How a property's bytes are read and written. A property holds:
// - FMore: the handlers, the seldom used parts or both (see
//   THandlersWithSeldom), in the owner's memory when it had room (see
//   IVYKPropertyOwner::PropertyMemory), else on the heap; with neither, the
//   dependents' list (a TDependentsNode), the rare part (see kRareAlone) or
//   nullptr;
// - its description's number and its flags in one word;
// - FHomeDistance: how many steps of kHomeStep back from the property its
//   home lies (see TPropertyHome), 0 when it has none and its owner is kept
//   apart;
// - FReferenceIndex: where its default came from, kReferenceApart when the
//   number is too large to be held here and is kept apart.
struct TVYKProperty::TLayout
{
    static_assert(TKeptDescriptions::kIndexBits == kDescriptionIndexBits);
    static constexpr uintptr_t kHomeStep = 8;
    static constexpr qint16 kReferenceApart = 0x7fff;

    static IVYKPropertyOwner *Owner(const TVYKProperty &p)
    {
        if (p.FHomeDistance == 0)
            return OwnerApart(p);
        return reinterpret_cast<const TPropertyHome *>(reinterpret_cast<uintptr_t>(&p) -
                                                       uintptr_t(p.FHomeDistance) * kHomeStep)
            ->owner;
    }
    // The owner of a property made outside its owner's memory, kept apart.
    static IVYKPropertyOwner *OwnerApart(const TVYKProperty &p);
    static int ReferenceIndex(const TVYKProperty &p)
    {
        return p.FReferenceIndex != kReferenceApart ? p.FReferenceIndex : ReferenceApart(p);
    }
    static int ReferenceApart(const TVYKProperty &p);
    static void SetReferenceIndex(TVYKProperty &p, int referenceIndex);
    static const TPropertyDescription &Description(const TVYKProperty &p)
    {
        return TKeptDescriptions::At(p.FDescriptionIndex);
    }

    // The dependents as their distances from the property, in a list held
    // once for every property with dependents at the same distances: the
    // same property of each element of a class. Only the source knows it.
    struct TDependentsNode;
    // The tables a property relates to, named by their places among the
    // owner's tables: held once for the same property of every element of
    // a class.
    struct TTablesNode
    {
        std::vector<int> dependentArrays;
        std::vector<std::pair<QString, int>> related;
        bool operator==(const TTablesNode &) const = default;
    };
    // What fewer properties have: where the default came from, the tables
    // they relate to and the kept default text. It comes from a few texts of
    // the defaults database and the class's tables, so it is one of few: held
    // once for every property alike, and goes when none holds it.
    struct TRareNode;

    // Let go of a hold on a list of dependents or a rare part.
    static void ReleaseNode(const TDependentsNode *node);
    static void ReleaseNode(const TRareNode *node);
    // A hold on a list of dependents or a rare part, both kept in a store of their own.
    template <class N>
    class THeld
    {
    public:
        THeld() = default;
        ~THeld() { ReleaseNode(m_node); }
        THeld(const THeld &) = delete;
        THeld &operator=(const THeld &) = delete;
        THeld(THeld &&other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
        THeld &operator=(THeld &&other) noexcept
        {
            if (this != &other) {
                ReleaseNode(m_node);
                m_node = std::exchange(other.m_node, nullptr);
            }
            return *this;
        }
        const N *Node() const { return m_node; }
        // Holds `node`, a hold the caller passes on, in place of the one
        // held so far, which the caller has already let go.
        void Hold(const N *node) { m_node = node; }

    private:
        const N *m_node = nullptr;
    };
    using TDependentsRef = THeld<TDependentsNode>;
    using TRareRef = THeld<TRareNode>;
    // What few properties have: kept apart, so that the others pay one
    // pointer. Most of these have dependents or a rare part and nothing
    // else, and hold it in FMore without a part.
    struct TSeldomUsed
    {
        TDependentsRef dependents;
        TRareRef rare;
    };
    // A property with handlers and seldom used parts holds both in one block.
    struct THandlersWithSeldom
    {
        THandlersPart handlers;
        TSeldomUsed seldom;
    };
    // What FMore holds: the handlers, the seldom used parts or both.
    struct TPartsShape
    {
        bool handlers;
        bool seldom;
    };
    static TPartsShape PartsShape(const TVYKProperty &p) { return {p.FHasHandlers, p.FHasSeldom}; }
    // FMore of a property without parts holds a rare part alone with this bit set.
    static constexpr quintptr kRareAlone = 1;
    static bool HoldsRareAlone(const TVYKProperty &p)
    {
        return !p.FHasHandlers && !p.FHasSeldom && (quintptr(p.FMore) & kRareAlone) != 0;
    }
    // The dependents' list, wherever it is held; nullptr for none.
    static const TDependentsNode *DependentsNode(const TVYKProperty &p)
    {
        if (!p.FHasHandlers && !p.FHasSeldom)
            return quintptr(p.FMore) & kRareAlone ? nullptr : static_cast<const TDependentsNode *>(p.FMore);
        return p.FHasSeldom ? SeldomPart(p)->dependents.Node() : nullptr;
    }
    // The rare part, wherever it is held; nullptr for none.
    static const TRareNode *Rare(const TVYKProperty &p)
    {
        if (p.FHasSeldom)
            return SeldomPart(p)->rare.Node();
        return HoldsRareAlone(p) ? reinterpret_cast<const TRareNode *>(quintptr(p.FMore) & ~kRareAlone) : nullptr;
    }
    // The parts within `parts`, a block of `shape`; nullptr for a part it lacks.
    static THandlersPart *HandlersPartIn(void *parts, TPartsShape shape)
    {
        if (!shape.handlers)
            return nullptr;
        return shape.seldom ? &static_cast<THandlersWithSeldom *>(parts)->handlers
                            : static_cast<THandlersPart *>(parts);
    }
    static TSeldomUsed *SeldomPartIn(void *parts, TPartsShape shape)
    {
        if (!shape.seldom)
            return nullptr;
        return shape.handlers ? &static_cast<THandlersWithSeldom *>(parts)->seldom : static_cast<TSeldomUsed *>(parts);
    }
    static THandlersPart *HandlersPart(const TVYKProperty &p) { return HandlersPartIn(p.FMore, PartsShape(p)); }
    static TSeldomUsed *SeldomPart(const TVYKProperty &p) { return SeldomPartIn(p.FMore, PartsShape(p)); }
    // Gives the property the parts of `shape`, keeping those it has.
    static void Reshape(TVYKProperty &p, TPartsShape shape);
    // Ends the parts the property has.
    static void EndParts(TVYKProperty &p);
    static TSeldomUsed &SeldomUsed(TVYKProperty &p);
    static THandlersPart &MadeHandlersPart(TVYKProperty &p);
    static const TTablesNode *TablesNode(const TVYKProperty &p);
    // Holds the kept rare part equal to `changed` in place of the one held,
    // none when `changed` holds nothing.
    static void ChangeRare(TVYKProperty &p, const TRareNode &changed);

    static bool HasHandler(const TVYKProperty &p, TPropertyHandlers::TWhich which)
    {
        return p.FHasHandlers && HandlersPart(p)->Handler(which) != THandlerKinds::kNone;
    }
    static bool HasDefaultHandler(const TVYKProperty &p) { return HasHandler(p, TPropertyHandlers::wGetDefault); }
    // The call of the handler `which` and the word it is called with.
    static void (*HandlerCall(const TVYKProperty &p, TPropertyHandlers::TWhich which, quintptr &word))()
    {
        const quint16 number = HandlersPart(p)->Handler(which);
        if (number == THandlerKinds::kApart)
            return ApartHandlerCall(p, which, word);
        const THandlerKinds::TKind &kind = THandlerKinds::At(number);
        word = quintptr(kind.distance);
        if (kind.base == THandlerKinds::bOwner)
            word += quintptr(static_cast<void *>(Owner(p)));
        else if (kind.base == THandlerKinds::bProperty)
            word += quintptr(static_cast<const void *>(&p));
        return kind.call;
    }
    static void (*ApartHandlerCall(const TVYKProperty &p, TPropertyHandlers::TWhich which, quintptr &word))();
    // Calls the handler `which`, hung on the property (see THandlerKinds).
    template <class Event, class... A>
    static auto CallHandler(const TVYKProperty &p, TPropertyHandlers::TWhich which, A &&...args)
    {
        quintptr word = 0;
        const auto call = reinterpret_cast<typename THandlerCall<Event>::TCall>(HandlerCall(p, which, word));
        return call(word, std::forward<A>(args)...);
    }
    // Ends the handlers of the property kept apart from the kinds.
    static void DropApartHandlers(const TVYKProperty &p);
    // What the default handler answered, read without a variant: false
    // unless it answered a whole number that still holds.
    static bool KeptDefaultInt(const TVYKProperty &p, int &value)
    {
        return p.FHasHandlers && HandlersPart(p)->KeptInt(TChangeNotice::State(), value);
    }
};

// The numbers kept as defaults: rooms that never move, each counted by its
// holders and reused once none is left. Place 0 is +0.0 and is never given
// back. A held place keeps its number, so reading one takes no lock.
// Hand-made: a place is 4 bytes, where a pointer to a shared number is 8.
struct TKeptDefault::TStore
{
    struct TRoom
    {
        double value;
        std::atomic<quint32> holders;
    };
    static constexpr quint32 kChunkSize = 4096;
    static constexpr quint32 kChunks = 1024;
    using TRooms = TKeptRooms<TRoom, kChunkSize, kChunks>;
    static TRooms s_rooms;

    static double Value(const TKeptDefault &kept) { return s_rooms[kept.FPlace].value; }
    static quint32 PlaceOf(double value);
    static void Hold(quint32 place)
    {
        if (place)
            s_rooms[place].holders.fetch_add(1, std::memory_order_relaxed);
    }
    static void LetGo(quint32 place)
    {
        if (place && s_rooms[place].holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            GiveBack(place);
    }
    static void GiveBack(quint32 place);
};
