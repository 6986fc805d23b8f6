
// How a property's bytes are held: its description by number, its owner by
// distance, and the parts few properties have (dependents, related tables,
// provenance, handlers) kept once for every property alike in counted
// stores; the numbers kept as defaults.

#include "uvykProperties_p.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using L = TVYKProperty::TLayout;

// ---------------------------------------------------------------------------
// Descriptions

namespace {

struct TDescriptionHash
{
    size_t operator()(const TPropertyDescription &d) const noexcept
    {
        return qHashMulti(0, d.name, d.caption, d.digits, d.hasTolerance, d.tolerance);
    }
};

// Where the texts of a description lie: declarations name their properties
// with literals, whose characters stay where they are for the program's life.
struct TDescriptionPlace
{
    const QChar *name;
    const QChar *caption;
    qsizetype nameSize;
    qsizetype captionSize;
    int digits;
    double tolerance;

    bool operator==(const TDescriptionPlace &) const = default;
};

struct TDescriptionPlaceHash
{
    size_t operator()(const TDescriptionPlace &p) const noexcept
    {
        // The places alone tell declarations apart; the rest is compared.
        const auto bits = [](const void *at) { return quintptr(at); };
        return size_t((bits(p.name) * 0x9E3779B97F4A7C15ull) ^ (bits(p.caption) >> 4));
    }
};

const TPropertyDescription *KeptDescription(const TPropertyDescription &description)
{
    // Never freed: properties anywhere in the program point into it, up to its exit.
    static std::mutex *guard = new std::mutex;
    static auto *kept = new std::unordered_set<TPropertyDescription, TDescriptionHash>;
    const std::lock_guard<std::mutex> lock(*guard);
    if (const auto known = kept->find(description); known != kept->end())
        return &*known;
    const quint32 index = quint32(kept->size());
    constexpr quint32 chunkSize = 1u << TKeptDescriptions::kChunkBits;
    if (index >= (1u << TKeptDescriptions::kIndexBits))
        throw std::length_error("too many property descriptions");
    TPropertyDescription added = description;
    added.nameKey = PropertyNameKey(added.name);
    added.index = index;
    const TPropertyDescription **&chunk = TKeptDescriptions::s_chunks[index / chunkSize];
    if (!chunk)
        chunk = new const TPropertyDescription *[chunkSize]();
    // Elements never move.
    const TPropertyDescription *made = &*kept->insert(std::move(added)).first;
    chunk[index % chunkSize] = made;
    return made;
}

} // namespace

const TPropertyDescription **TKeptDescriptions::s_chunks[1u << (kIndexBits - kChunkBits)] = {};

void TPropertyDescription::Expect(quint32 index)
{
    TKeptDescriptions::Expect(index);
}

const TPropertyDescription *TPropertyDescription::Shared(const TPropertyDescription &description)
{
    // Every element made asks again for the descriptions of its class: this
    // thread remembers them by where their texts lie, which spares hashing
    // the texts and the lock. A place is only a hint: what it finds must
    // equal the description asked for, or the kept set answers. The one
    // expected, when the caller knows it, spares even the search.
    if (const quint32 expected = std::exchange(TKeptDescriptions::s_expected, kNoneExpected);
        expected != kNoneExpected) {
        const TPropertyDescription &known = TKeptDescriptions::At(expected);
        if (known == description)
            return &known;
    }
    thread_local std::unordered_map<TDescriptionPlace, const TPropertyDescription *, TDescriptionPlaceHash> byPlace;
    const TDescriptionPlace place{
        description.name.constData(), description.caption.constData(),
        description.name.size(),      description.caption.size(),
        description.digits,           description.hasTolerance ? description.tolerance : -1.0};
    const auto known = byPlace.find(place);
    if (known != byPlace.end() && *known->second == description)
        return known->second;
    const TPropertyDescription *shared = KeptDescription(description);
    // Texts made at run time lie somewhere new each time: the hints stay few.
    if (byPlace.size() >= 4096)
        byPlace.clear();
    byPlace[place] = shared;
    return shared;
}

const TPropertyDescription &TVYKProperty::Description() const
{
    return L::Description(*this);
}

const QString &TVYKProperty::Name() const
{
    return L::Description(*this).name;
}

const QString &TVYKProperty::Caption() const
{
    return L::Description(*this).caption;
}

// ---------------------------------------------------------------------------
// Owner and reference number

TVYKProperty::TVYKProperty(IVYKPropertyOwner *owner, const QString &caption, const QString &name)
    : TVYKProperty(owner, TPropertyDescription::Shared({.name = name, .caption = caption}))
{
}

namespace {

// The owners of properties made outside their owners' memory: a few, made
// one by one (tests, a value worked on alone).
TKeptApart<TVYKProperty, IVYKPropertyOwner *> &ownersApart()
{
    static auto *apart = new TKeptApart<TVYKProperty, IVYKPropertyOwner *>;
    return *apart;
}

// Reference numbers too large to be held beside the flags, which a defaults
// database never has.
TKeptApart<TVYKProperty, int> &referencesApart()
{
    static auto *apart = new TKeptApart<TVYKProperty, int>;
    return *apart;
}

} // namespace

TVYKProperty::TVYKProperty(IVYKPropertyOwner *owner, const TPropertyDescription *description)
    : FDescriptionIndex(description->index)
{
    static_assert(sizeof(void *) != 8 || sizeof(TVYKProperty) == 24, "a property's flags share a word");
    static_assert(sizeof(void *) != 8 || sizeof(THandlersPart) == 24, "a property's handlers fill three words");
    static_assert(std::is_standard_layout_v<TPropertyHome>);
    if (!owner)
        return;
    if (const TPropertyHome *home = owner->HomeOf(this); home && home->owner == owner) {
        FHomeDistance = StepsAfter<quint16>(this, home, L::kHomeStep);
        if (FHomeDistance != 0)
            return;
    }
    ownersApart().Put(this, owner);
}

IVYKPropertyOwner *TVYKProperty::Owner() const
{
    return L::Owner(*this);
}

IVYKPropertyOwner *L::OwnerApart(const TVYKProperty &p)
{
    return ownersApart().Find(&p, nullptr);
}

int TVYKProperty::ReferenceIndex() const
{
    return L::ReferenceIndex(*this);
}

void L::SetReferenceIndex(TVYKProperty &p, int referenceIndex)
{
    if (referenceIndex == ReferenceIndex(p))
        return;
    NoteChange();
    const bool apart = referenceIndex < -1 || referenceIndex >= kReferenceApart;
    if (apart)
        referencesApart().Put(&p, referenceIndex);
    else if (p.FReferenceIndex == kReferenceApart)
        referencesApart().Drop(&p);
    p.FReferenceIndex = apart ? kReferenceApart : qint16(referenceIndex);
}

int L::ReferenceApart(const TVYKProperty &p)
{
    return referencesApart().Find(&p, -1);
}

namespace {

// Makes a T in the owner's memory when it has room (`inOwner` says so), else on the heap.
template <class T>
T *MakeBeside(const TVYKProperty *property, bool &inOwner)
{
    IVYKPropertyOwner *owner = L::Owner(*property);
    void *at = owner ? owner->PropertyMemory(property, sizeof(T)) : nullptr;
    inOwner = at != nullptr;
    return at ? new (at) T() : new T();
}

// Ends a part made by MakeBeside; the owner's memory goes with the owner.
template <class T>
void EndBeside(T *part, bool inOwner)
{
    if (inOwner)
        part->~T();
    else
        delete part;
}

} // namespace

// ---------------------------------------------------------------------------
// Dependents

// A list of dependents' distances from their property, made by adding one to
// its parent list. A property made at the same place of each element of a
// class gets the same dependents at the same distances, so some thousand
// lists serve every property of the project.
struct L::TDependentsNode
{
    const TDependentsNode *parent = nullptr;
    std::vector<qptrdiff> distances;
    // Properties holding this list, and lists made from it: it goes when both are none.
    quint64 holders = 0;
    quint64 children = 0;
};

namespace {

class TDependentsStore
{
public:
    using TNode = L::TDependentsNode;

    // The list of `node` (nullptr: none) with `distance` added, held once
    // more; `node` is held once less.
    const TNode *With(const TNode *node, qptrdiff distance)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        auto [at, made] = m_nodes.try_emplace(TKey{node, distance}, nullptr);
        if (made) {
            try {
                auto child = std::make_unique<TNode>();
                child->parent = node;
                if (node) {
                    child->distances.reserve(node->distances.size() + 1);
                    child->distances.assign(node->distances.begin(), node->distances.end());
                }
                child->distances.push_back(distance);
                at->second = child.release();
            } catch (...) {
                m_nodes.erase(at);
                throw;
            }
            if (node)
                ++Writable(node)->children;
        }
        ++at->second->holders;
        Drop(node);
        return at->second;
    }

    void Release(const TNode *node)
    {
        if (!node)
            return;
        const std::lock_guard<std::mutex> lock(m_guard);
        Drop(node);
    }

private:
    struct TKey
    {
        const TNode *parent;
        qptrdiff distance;
        bool operator==(const TKey &) const = default;
    };
    struct TKeyHash
    {
        size_t operator()(const TKey &key) const
        {
            return std::hash<const void *>()(key.parent) ^ (size_t(key.distance) * 0x9E3779B97F4A7C15ull);
        }
    };

    static TNode *Writable(const TNode *node) { return const_cast<TNode *>(node); }

    // One holder less; a list neither held nor grown from goes, and with it
    // what its parent is held for.
    void Drop(const TNode *node)
    {
        if (!node)
            return;
        TNode *at = Writable(node);
        --at->holders;
        while (at && at->holders == 0 && at->children == 0) {
            TNode *parent = Writable(at->parent);
            m_nodes.erase(TKey{parent, at->distances.back()});
            delete at;
            if (parent)
                --parent->children;
            at = parent;
        }
    }

    std::mutex m_guard;
    std::unordered_map<TKey, TNode *, TKeyHash> m_nodes;
};

TDependentsStore &dependentsStore()
{
    // Never destroyed: properties may outlive every static.
    static auto *store = new TDependentsStore;
    return *store;
}

qptrdiff distanceTo(const TVYKProperty *from, const TVYKProperty *to)
{
    return qptrdiff(reinterpret_cast<quintptr>(to) - reinterpret_cast<quintptr>(from));
}

TVYKProperty *propertyAt(const TVYKProperty *from, qptrdiff distance)
{
    return reinterpret_cast<TVYKProperty *>(reinterpret_cast<quintptr>(from) + quintptr(distance));
}

} // namespace

namespace {

// Values held once for all that hold an equal one, counted; the last hold
// let go takes the value. `Hooks` is told when a value is first kept and
// when it goes, under the store's lock. Hand-made: QSharedData shares a
// copy, not every equal value, which is what keeps these few.
struct TNoHooks
{
    template <class Node>
    static void Kept(const Node &)
    {
    }
    template <class Node>
    static void Gone(const Node &)
    {
    }
};

template <class Node, class Hash, class Hooks = TNoHooks>
class TCountedStore
{
public:
    // The kept value equal to `node` held once more, and `was` held once less.
    const Node *Hold(const Node &node, const Node *was = nullptr)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        const auto [at, made] = m_nodes.try_emplace(node, 0);
        if (made) {
            try {
                Hooks::Kept(at->first);
            } catch (...) {
                m_nodes.erase(at);
                throw;
            }
        }
        ++at->second;
        Drop(was);
        return &at->first;
    }

    // One more hold on a value already held.
    void Retain(const Node *node)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        ++m_nodes.find(*node)->second;
    }

    void Release(const Node *node)
    {
        if (!node)
            return;
        const std::lock_guard<std::mutex> lock(m_guard);
        Drop(node);
    }

private:
    void Drop(const Node *node)
    {
        if (!node)
            return;
        const auto at = m_nodes.find(*node);
        if (--at->second != 0)
            return;
        Hooks::Gone(at->first);
        m_nodes.erase(at);
    }

    std::mutex m_guard;
    // Elements never move: properties point to them.
    std::unordered_map<Node, quint64, Hash> m_nodes;
};

} // namespace

// ---------------------------------------------------------------------------
// Tables related to

namespace {

struct TTablesHash
{
    size_t operator()(const L::TTablesNode &node) const noexcept
    {
        size_t seed = qHashRange(node.dependentArrays.begin(), node.dependentArrays.end());
        for (const auto &[message, index] : node.related)
            seed = qHashMulti(seed, message, index);
        return seed;
    }
};

using TTablesStore = TCountedStore<L::TTablesNode, TTablesHash>;

TTablesStore &tablesStore()
{
    // Never destroyed: properties may outlive every static.
    static auto *store = new TTablesStore;
    return *store;
}

} // namespace

// ---------------------------------------------------------------------------
// Where a default came from, the tables and the kept default text

struct L::TRareNode
{
    QString detail;
    QString magnitude;
    QString lastDefaultText;
    // Held in the store of such lists while the node is kept; nullptr for none.
    const TTablesNode *tables = nullptr;

    bool Empty() const { return detail.isEmpty() && magnitude.isEmpty() && lastDefaultText.isEmpty() && !tables; }
    // A null and an empty text are alike: every reader asks only whether one is empty.
    bool operator==(const TRareNode &other) const
    {
        return tables == other.tables && detail == other.detail && magnitude == other.magnitude &&
               lastDefaultText == other.lastDefaultText;
    }
};

namespace {

struct TRareHash
{
    size_t operator()(const L::TRareNode &node) const noexcept
    {
        // Empty texts hash alike whether null or not, as they compare.
        return qHashMulti(0, node.detail, node.magnitude, node.lastDefaultText, quintptr(node.tables));
    }
};

// A kept node holds its tables.
struct TRareHooks
{
    static void Kept(const L::TRareNode &node)
    {
        if (node.tables)
            tablesStore().Retain(node.tables);
    }
    static void Gone(const L::TRareNode &node) { tablesStore().Release(node.tables); }
};

using TRareStore = TCountedStore<L::TRareNode, TRareHash, TRareHooks>;

TRareStore &rareStore()
{
    // Never destroyed: properties may outlive every static.
    static auto *store = new TRareStore;
    return *store;
}

} // namespace

void L::ReleaseNode(const TRareNode *node)
{
    rareStore().Release(node);
}

void L::ReleaseNode(const TDependentsNode *node)
{
    dependentsStore().Release(node);
}

namespace {

// Calls f with a null pointer of the type of the parts of `shape`; not at
// all for a shape of no parts.
template <class F>
void WithPartsType(L::TPartsShape shape, F &&f)
{
    if (shape.handlers)
        return shape.seldom ? f(static_cast<L::THandlersWithSeldom *>(nullptr))
                            : f(static_cast<THandlersPart *>(nullptr));
    if (shape.seldom)
        f(static_cast<L::TSeldomUsed *>(nullptr));
}

} // namespace

void L::Reshape(TVYKProperty &p, TPartsShape shape)
{
    const TPartsShape was = PartsShape(p);
    // Dependents or a rare part held without a part go into the seldom part.
    const bool bare = !was.handlers && !was.seldom;
    const TDependentsNode *alone = bare ? DependentsNode(p) : nullptr;
    const TRareNode *rareAlone = bare ? Rare(p) : nullptr;
    if (alone || rareAlone)
        shape.seldom = true;
    void *made = nullptr;
    bool inOwner = false;
    WithPartsType(shape, [&](auto *type) { made = MakeBeside<std::remove_pointer_t<decltype(type)>>(&p, inOwner); });
    if (THandlersPart *from = HandlersPartIn(p.FMore, was))
        *HandlersPartIn(made, shape) = std::move(*from);
    if (TSeldomUsed *from = SeldomPartIn(p.FMore, was))
        *SeldomPartIn(made, shape) = std::move(*from);
    if (alone || rareAlone) {
        SeldomPartIn(made, shape)->dependents.Hold(alone);
        SeldomPartIn(made, shape)->rare.Hold(rareAlone);
        p.FMore = nullptr;
    }
    EndParts(p);
    p.FMore = made;
    p.FMoreInOwner = inOwner;
    p.FHasHandlers = shape.handlers;
    p.FHasSeldom = shape.seldom;
}

void L::EndParts(TVYKProperty &p)
{
    if (HoldsRareAlone(p))
        ReleaseNode(Rare(p));
    else if (!p.FHasHandlers && !p.FHasSeldom)
        ReleaseNode(static_cast<const TDependentsNode *>(p.FMore));
    WithPartsType(PartsShape(p), [&p](auto *type) { EndBeside(static_cast<decltype(type)>(p.FMore), p.FMoreInOwner); });
    p.FMore = nullptr;
}

L::TSeldomUsed &L::SeldomUsed(TVYKProperty &p)
{
    if (!p.FHasSeldom)
        Reshape(p, {PartsShape(p).handlers, true});
    return *SeldomPart(p);
}

const L::TTablesNode *L::TablesNode(const TVYKProperty &p)
{
    const TRareNode *rare = Rare(p);
    return rare ? rare->tables : nullptr;
}

void L::ChangeRare(TVYKProperty &p, const TRareNode &changed)
{
    const TRareNode *was = Rare(p);
    if (was ? *was == changed : changed.Empty())
        return;
    NoteChange();
    // Alone in FMore while nothing else is there, else in the seldom part, made first.
    TRareRef *held = p.FHasHandlers || p.FHasSeldom || (p.FMore && !HoldsRareAlone(p)) ? &SeldomUsed(p).rare : nullptr;
    const TRareNode *node = changed.Empty() ? nullptr : rareStore().Hold(changed, was);
    if (!node)
        rareStore().Release(was);
    if (held)
        held->Hold(node);
    else
        p.FMore = node ? reinterpret_cast<void *>(reinterpret_cast<quintptr>(node) | kRareAlone) : nullptr;
}

namespace {
const QString kNoText;
} // namespace

const QString &TVYKProperty::LastDefaultText() const
{
    return L::Rare(*this) ? L::Rare(*this)->lastDefaultText : kNoText;
}

const QString &TVYKProperty::Magnitude() const
{
    return L::Rare(*this) ? L::Rare(*this)->magnitude : kNoText;
}

const QString &TVYKProperty::DefaultDetail() const
{
    return L::Rare(*this) ? L::Rare(*this)->detail : kNoText;
}

QList<TVYKProperty *> TVYKProperty::Dependents() const
{
    QList<TVYKProperty *> dependents;
    if (const L::TDependentsNode *node = L::DependentsNode(*this)) {
        dependents.reserve(qsizetype(node->distances.size()));
        for (const qptrdiff distance : node->distances)
            dependents.append(propertyAt(this, distance));
    }
    return dependents;
}

QList<IVYKPropertyTable *> TVYKProperty::DependentArrays() const
{
    QList<IVYKPropertyTable *> tables;
    if (const L::TTablesNode *node = L::TablesNode(*this)) {
        tables.reserve(qsizetype(node->dependentArrays.size()));
        for (const int index : node->dependentArrays)
            tables.append(L::Owner(*this)->OwnedTable(index));
    }
    return tables;
}

QList<QPair<QString, IVYKPropertyTable *>> TVYKProperty::Related() const
{
    QList<QPair<QString, IVYKPropertyTable *>> tables;
    if (const L::TTablesNode *node = L::TablesNode(*this)) {
        tables.reserve(qsizetype(node->related.size()));
        for (const auto &[message, index] : node->related)
            tables.append({message, L::Owner(*this)->OwnedTable(index)});
    }
    return tables;
}

namespace {

// Runs `change` on a copy of the property's tables and holds the copy in
// their place, unless `change` answers false (the table was there).
template <class Change>
void addTables(TVYKProperty &p, Change change)
{
    L::TTablesNode changed = L::TablesNode(p) ? *L::TablesNode(p) : L::TTablesNode();
    if (!change(changed))
        return;
    L::TRareNode rare = L::Rare(p) ? *L::Rare(p) : L::TRareNode();
    rare.tables = tablesStore().Hold(changed);
    // The rare part kept holds its own tables: this hold is only to make it.
    try {
        L::ChangeRare(p, rare);
    } catch (...) {
        tablesStore().Release(rare.tables);
        throw;
    }
    tablesStore().Release(rare.tables);
}

} // namespace

void TVYKProperty::SetProvenance(int referenceIndex, const QString &detail, const QString &magnitude)
{
    L::SetReferenceIndex(*this, referenceIndex);
    const L::TRareNode *was = L::Rare(*this);
    // Given again as it is (each pass of the defaults): nothing to look up.
    if (was ? was->detail == detail && was->magnitude == magnitude : detail.isEmpty() && magnitude.isEmpty())
        return;
    L::TRareNode rare = was ? *was : L::TRareNode();
    rare.detail = detail;
    rare.magnitude = magnitude;
    L::ChangeRare(*this, rare);
}

void TVYKProperty::SetLastDefaultText(const QString &text)
{
    if (!FKeepsLastDefaultText)
        return;
    const L::TRareNode *was = L::Rare(*this);
    if (was ? was->lastDefaultText == text : text.isEmpty())
        return;
    L::TRareNode rare = was ? *was : L::TRareNode();
    rare.lastDefaultText = text;
    L::ChangeRare(*this, rare);
}

TVYKProperty::~TVYKProperty()
{
    L::DropApartHandlers(*this);
    L::EndParts(*this);
    if (FHomeDistance == 0)
        ownersApart().Drop(this);
    if (FReferenceIndex == L::kReferenceApart)
        referencesApart().Drop(this);
}

void TVYKProperty::AddDependent(TVYKProperty *property)
{
    if (!property || property == this || L::Owner(*property) != L::Owner(*this))
        return;
    const qptrdiff distance = distanceTo(this, property);
    const L::TDependentsNode *node = L::DependentsNode(*this);
    if (node && std::find(node->distances.begin(), node->distances.end(), distance) != node->distances.end())
        return;
    // A property with parts holds its dependents in the seldom one, made first.
    L::TDependentsRef *held =
        FHasHandlers || FHasSeldom || L::HoldsRareAlone(*this) ? &L::SeldomUsed(*this).dependents : nullptr;
    // The store takes over the property's hold on `node`.
    const L::TDependentsNode *longer = dependentsStore().With(node, distance);
    if (held)
        held->Hold(longer);
    else
        FMore = const_cast<L::TDependentsNode *>(longer);
}

void TVYKProperty::AddDependentArray(IVYKPropertyTable *table)
{
    if (!table || table->TableOwner() != L::Owner(*this))
        return;
    const int index = L::Owner(*this)->OwnedTableIndex(table);
    if (index < 0)
        return;
    addTables(*this, [index](L::TTablesNode &tables) {
        if (std::find(tables.dependentArrays.begin(), tables.dependentArrays.end(), index) !=
            tables.dependentArrays.end())
            return false;
        tables.dependentArrays.push_back(index);
        return true;
    });
}

void TVYKProperty::AddRelatedArray(IVYKPropertyTable *table, const QString &message)
{
    if (!table || table->TableOwner() != L::Owner(*this))
        return;
    const int index = L::Owner(*this)->OwnedTableIndex(table);
    if (index < 0)
        return;
    const std::pair<QString, int> entry(message, index);
    bool added = false;
    addTables(*this, [&](L::TTablesNode &tables) {
        if (std::find(tables.related.begin(), tables.related.end(), entry) != tables.related.end())
            return false;
        tables.related.push_back(entry);
        return added = true;
    });
    if (added)
        table->AddRelatedProperty(Caption(), this);
}

void TVYKProperty::NotifyDependents()
{
    // One level only: RefreshDefault never notifies further.
    if (const L::TDependentsNode *node = L::DependentsNode(*this))
        for (const qptrdiff distance : node->distances)
            propertyAt(this, distance)->RefreshDefault();
}

// ---------------------------------------------------------------------------
// The numbers kept as defaults

namespace {

// Place 0 lies here from the start: a float made without a default reads
// +0.0 before any number is kept.
constinit TKeptDefault::TStore::TRoom g_firstKeptDefaults[TKeptDefault::TStore::kChunkSize]{};

struct TKeptDefaults
{
    std::mutex guard;
    // By the bits of the number: -0.0 and +0.0 are two defaults.
    std::unordered_map<quint64, quint32> places;
    TPlaceBook<TKeptDefault::TStore::TRooms> book{1};
};

TKeptDefaults &keptDefaults()
{
    // Never destroyed: floats may outlive every static.
    static auto *kept = new TKeptDefaults;
    return *kept;
}

} // namespace

constinit TKeptDefault::TStore::TRooms TKeptDefault::TStore::s_rooms{{g_firstKeptDefaults}};

quint32 TKeptDefault::TStore::PlaceOf(double value)
{
    const auto bits = std::bit_cast<quint64>(value);
    if (bits == 0)
        return 0;
    // A thread makes many properties with the same default in a row. The
    // place it kept may have been given back since, and taken for another
    // number: only held, and holding this number, is it still this one's.
    thread_local quint64 lastBits = 0;
    thread_local quint32 lastPlace = 0;
    if (bits == lastBits && HoldIfHeld(s_rooms[lastPlace].holders)) {
        if (std::bit_cast<quint64>(s_rooms[lastPlace].value) == bits)
            return lastPlace;
        LetGo(lastPlace);
    }
    TKeptDefaults &kept = keptDefaults();
    const std::lock_guard<std::mutex> lock(kept.guard);
    quint32 place = 0;
    if (const auto known = kept.places.find(bits); known != kept.places.end()) {
        if (HoldIfHeld(s_rooms[known->second].holders))
            place = known->second;
        else
            kept.places.erase(known);
    }
    if (!place) {
        place = kept.book.Take(s_rooms, "too many distinct defaults");
        TRoom &room = s_rooms[place];
        room.value = value;
        room.holders.store(1, std::memory_order_release);
        kept.places.emplace(bits, place);
    }
    lastBits = bits;
    lastPlace = place;
    return place;
}

void TKeptDefault::TStore::GiveBack(quint32 place)
{
    TKeptDefaults &kept = keptDefaults();
    const std::lock_guard<std::mutex> lock(kept.guard);
    // Its number may be kept anew at another place already.
    const auto known = kept.places.find(std::bit_cast<quint64>(s_rooms[place].value));
    if (known != kept.places.end() && known->second == place)
        kept.places.erase(known);
    kept.book.Give(place);
}

TKeptDefault::TKeptDefault(double value) : FPlace(TStore::PlaceOf(value))
{
}

TKeptDefault::TKeptDefault(const TKeptDefault &other) : FPlace(other.FPlace)
{
    TStore::Hold(FPlace);
}

TKeptDefault::~TKeptDefault()
{
    TStore::LetGo(FPlace);
}

TKeptDefault &TKeptDefault::operator=(const TKeptDefault &other)
{
    TStore::Hold(other.FPlace);
    TStore::LetGo(std::exchange(FPlace, other.FPlace));
    return *this;
}

TKeptDefault &TKeptDefault::operator=(double value)
{
    // A default worked out again is mostly the one held: then no lock.
    if (std::bit_cast<quint64>(value) != std::bit_cast<quint64>(TStore::Value(*this)))
        *this = TKeptDefault(value);
    return *this;
}

TKeptDefault::operator double() const
{
    return TStore::Value(*this);
}

quint32 TKeptDefault::HeldCount()
{
    TKeptDefaults &kept = keptDefaults();
    const std::lock_guard<std::mutex> lock(kept.guard);
    return kept.book.Held();
}
