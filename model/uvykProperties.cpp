#include "uvykProperties.h"

#include "uvykPropertiesInternal.h"
#include "SimpleXml.h"
#include "TessalyError.h"
#include "uHelpers.h"
#include "uKeptAnswers.h"
#include "udmMarlo.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace propertiesinternal;

namespace {

// A default an OnGetDefault handler worked out, kept on the property: every
// read after it (a chain's total, its computability, every chain of a
// report, a form's controls) takes it while nothing changed.
constexpr TKeptKind kHandlerDefaults{"a default worked out by a property's handler", TChanges::All()};

// An answer is kept only when working it out (from the state `before`)
// changed nothing, and for a state the kept part can hold.
bool MayKeepHandlerAnswer(quint64 before)
{
    return kHandlerDefaults.MayKeep(before) && before < THandlersPart::kKeptAtEnd;
}

// The accepted-default mark, as the first character of a stored value.
const QChar kAcceptedMark(0x00A2);

// Escape sets of a stored property value. The mark itself is escaped so that
// a user's text holding it can never be taken for the mark when read back.
const QString kKeepSet = QStringLiteral("',;");
const QString kExtraSet = QStringLiteral("\"<>") + kAcceptedMark;

// A value of more than this many characters goes into a child of "prop".
constexpr int kMaxAttributeLength = 50;

const QString kBr = QStringLiteral("<br>");

QLocale userLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// Raised before anything changes, so a bad entry leaves the property as it was.
int decimalIntOrRaise(const QString &text)
{
    int value = 0;
    if (!tryDecimalInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// Variants and locale numbers

bool TryLocaleTextToFloat(const QString &text, double &value)
{
    bool ok = false;
    const double v = userLocale().toDouble(text.trimmed(), &ok);
    // The locale also reads "inf" and "nan"; neither is a value we can store.
    ok = ok && std::isfinite(v);
    if (ok)
        value = v;
    return ok;
}

int VariantToInteger(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toInt();
    case QMetaType::Double:
    case QMetaType::Float:
        return roundEven(value.toDouble());
    default:
        break;
    }
    const QString text = value.toString();
    int i = 0;
    if (tryDecimalInt(text.trimmed(), i))
        return i;
    double d = 0;
    if (TryLocaleTextToFloat(text, d))
        return roundEven(d);
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

double VariantToFloat(const QVariant &value)
{
    // What default handlers answer: read in place.
    if (HoldsExactly<double>(value))
        return *static_cast<const double *>(value.constData());
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    const QString text = value.toString();
    double d = 0;
    if (TryLocaleTextToFloat(text, d))
        return d;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

bool VariantToBoolean(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0;
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (TryLocaleTextToFloat(text, d))
        return d != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// ---------------------------------------------------------------------------
// TVYKProperty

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
    constexpr quint32 chunkSize = 1u << TPropertyDescription::kChunkBits;
    if (index >= (1u << TPropertyDescription::kIndexBits))
        throw std::length_error("too many property descriptions");
    TPropertyDescription added = description;
    added.nameKey = PropertyNameKey(added.name);
    added.index = index;
    const TPropertyDescription **&chunk = TPropertyDescription::s_chunks[index / chunkSize];
    if (!chunk)
        chunk = new const TPropertyDescription *[chunkSize]();
    // Elements never move.
    const TPropertyDescription *made = &*kept->insert(std::move(added)).first;
    chunk[index % chunkSize] = made;
    return made;
}

} // namespace

const TPropertyDescription **TPropertyDescription::s_chunks[1u << (kIndexBits - kChunkBits)] = {};

const TPropertyDescription *TPropertyDescription::Shared(const TPropertyDescription &description)
{
    // Every element made asks again for the descriptions of its class: this
    // thread remembers them by where their texts lie, which spares hashing
    // the texts and the lock. A place is only a hint: what it finds must
    // equal the description asked for, or the kept set answers. The one
    // expected, when the caller knows it, spares even the search.
    if (const quint32 expected = std::exchange(s_expected, kNoneExpected); expected != kNoneExpected) {
        const TPropertyDescription &known = At(expected);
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
        FHomeDistance = StepsAfter<quint16>(this, home, kHomeStep);
        if (FHomeDistance != 0)
            return;
    }
    ownersApart().Put(this, owner);
}

IVYKPropertyOwner *TVYKProperty::OwnerApart() const
{
    return ownersApart().Find(this, nullptr);
}

void TVYKProperty::SetReferenceIndex(int referenceIndex)
{
    if (referenceIndex == ReferenceIndex())
        return;
    NoteChange();
    const bool apart = referenceIndex < -1 || referenceIndex >= kReferenceApart;
    if (apart)
        referencesApart().Put(this, referenceIndex);
    else if (FReferenceIndex == kReferenceApart)
        referencesApart().Drop(this);
    FReferenceIndex = apart ? kReferenceApart : qint16(referenceIndex);
}

int TVYKProperty::ReferenceApart() const
{
    return referencesApart().Find(this, -1);
}

namespace {

// Makes a T in the owner's memory when it has room (`inOwner` says so), else on the heap.
template <class T>
T *MakeBeside(const TVYKProperty *property, bool &inOwner)
{
    IVYKPropertyOwner *owner = property->Owner();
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
struct TVYKProperty::TDependentsNode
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
    using TNode = TVYKProperty::TDependentsNode;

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
// when it goes, under the store's lock.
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

struct TVYKProperty::TTablesNode
{
    std::vector<int> dependentArrays;
    std::vector<std::pair<QString, int>> related;
    bool operator==(const TTablesNode &) const = default;
};

namespace {

struct TTablesHash
{
    size_t operator()(const TVYKProperty::TTablesNode &node) const noexcept
    {
        size_t seed = qHashRange(node.dependentArrays.begin(), node.dependentArrays.end());
        for (const auto &[message, index] : node.related)
            seed = qHashMulti(seed, message, index);
        return seed;
    }
};

using TTablesStore = TCountedStore<TVYKProperty::TTablesNode, TTablesHash>;

TTablesStore &tablesStore()
{
    // Never destroyed: properties may outlive every static.
    static auto *store = new TTablesStore;
    return *store;
}

} // namespace

// ---------------------------------------------------------------------------
// Where a default came from, the tables and the kept default text

struct TVYKProperty::TRareNode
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
    size_t operator()(const TVYKProperty::TRareNode &node) const noexcept
    {
        // Empty texts hash alike whether null or not, as they compare.
        return qHashMulti(0, node.detail, node.magnitude, node.lastDefaultText, quintptr(node.tables));
    }
};

// A kept node holds its tables.
struct TRareHooks
{
    static void Kept(const TVYKProperty::TRareNode &node)
    {
        if (node.tables)
            tablesStore().Retain(node.tables);
    }
    static void Gone(const TVYKProperty::TRareNode &node) { tablesStore().Release(node.tables); }
};

using TRareStore = TCountedStore<TVYKProperty::TRareNode, TRareHash, TRareHooks>;

TRareStore &rareStore()
{
    // Never destroyed: properties may outlive every static.
    static auto *store = new TRareStore;
    return *store;
}

} // namespace

void TVYKProperty::ReleaseNode(const TRareNode *node)
{
    rareStore().Release(node);
}

void TVYKProperty::ReleaseNode(const TDependentsNode *node)
{
    dependentsStore().Release(node);
}

template <class F>
void TVYKProperty::WithPartsType(TPartsShape shape, F &&f)
{
    if (shape.handlers)
        return shape.seldom ? f(static_cast<THandlersWithSeldom *>(nullptr)) : f(static_cast<THandlersPart *>(nullptr));
    if (shape.seldom)
        f(static_cast<TSeldomUsed *>(nullptr));
}

void TVYKProperty::Reshape(TPartsShape shape)
{
    const TPartsShape was = PartsShape();
    // Dependents or a rare part held without a part go into the seldom part.
    const bool bare = !was.handlers && !was.seldom;
    const TDependentsNode *alone = bare ? DependentsNode() : nullptr;
    const TRareNode *rareAlone = bare ? Rare() : nullptr;
    if (alone || rareAlone)
        shape.seldom = true;
    void *made = nullptr;
    bool inOwner = false;
    WithPartsType(shape, [&](auto *type) { made = MakeBeside<std::remove_pointer_t<decltype(type)>>(this, inOwner); });
    if (THandlersPart *from = HandlersPartIn(FMore, was))
        *HandlersPartIn(made, shape) = std::move(*from);
    if (TSeldomUsed *from = SeldomPartIn(FMore, was))
        *SeldomPartIn(made, shape) = std::move(*from);
    if (alone || rareAlone) {
        SeldomPartIn(made, shape)->dependents.Hold(alone);
        SeldomPartIn(made, shape)->rare.Hold(rareAlone);
        FMore = nullptr;
    }
    EndParts();
    FMore = made;
    FMoreInOwner = inOwner;
    FHasHandlers = shape.handlers;
    FHasSeldom = shape.seldom;
}

void TVYKProperty::EndParts()
{
    if (HoldsRareAlone())
        ReleaseNode(Rare());
    else if (!FHasHandlers && !FHasSeldom)
        ReleaseNode(static_cast<const TDependentsNode *>(FMore));
    WithPartsType(PartsShape(), [this](auto *type) { EndBeside(static_cast<decltype(type)>(FMore), FMoreInOwner); });
    FMore = nullptr;
}

TPropertyHandlers TVYKProperty::Handlers()
{
    // The caller may set another default handler: what the last one answered
    // no longer holds, nor what was worked out from it, which the notice tells.
    NoteChange();
    return TPropertyHandlers(this);
}

THandlersPart &TVYKProperty::MadeHandlersPart()
{
    if (!FHasHandlers)
        Reshape({true, FHasSeldom});
    return *HandlersPart();
}

namespace {

// A handler kept whole apart from the kinds, by its property and which it is.
struct TApartHandler
{
    void (*call)();
    quintptr word;
    void (*end)(quintptr word); // nullptr: the word is the callable
};

class THandlersApart
{
public:
    static quintptr Key(const TVYKProperty *property, int which) { return quintptr(property) * 4 + quintptr(which); }
    // Puts `handler` in the place of the one the property had there.
    void Put(quintptr key, TApartHandler handler)
    {
        TApartHandler was{};
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            TApartHandler &place = m_handlers[key];
            was = place;
            place = handler;
        }
        End(was);
    }
    TApartHandler Find(quintptr key) const
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        const auto found = m_handlers.find(key);
        return found != m_handlers.end() ? found->second : TApartHandler{};
    }
    void Drop(quintptr key)
    {
        TApartHandler was{};
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            const auto found = m_handlers.find(key);
            if (found == m_handlers.end())
                return;
            was = found->second;
            m_handlers.erase(found);
        }
        End(was);
    }

private:
    static void End(const TApartHandler &handler)
    {
        if (handler.end)
            handler.end(handler.word);
    }

    mutable std::mutex m_guard;
    std::unordered_map<quintptr, TApartHandler> m_handlers;
};

THandlersApart &handlersApart()
{
    // Never destroyed: properties may outlive every static.
    static auto *apart = new THandlersApart;
    return *apart;
}

// A word this close to the owner is measured from it: the element itself,
// or one of its bases.
constexpr intptr_t kNearBytes = 64 * 1024;

} // namespace

THandlerKinds::TKind THandlerKinds::s_kinds[1u << 16] = {};

namespace {

std::mutex &kindsGuard()
{
    static auto *guard = new std::mutex;
    return *guard;
}

struct TKindKey
{
    void (*call)();
    intptr_t distance;
    THandlerKinds::TBase base;
    bool operator==(const TKindKey &) const = default;
};

struct TKindKeyHash
{
    size_t operator()(const TKindKey &key) const noexcept
    {
        return size_t(quintptr(key.call) * 0x9E3779B97F4A7C15ull) ^ size_t(key.distance) ^ size_t(key.base);
    }
};

// The number of each kind made; never freed: properties anywhere in the program hold the numbers.
std::unordered_map<TKindKey, quint16, TKindKeyHash> &kindNumbers()
{
    static auto *numbers = new std::unordered_map<TKindKey, quint16, TKindKeyHash>;
    return *numbers;
}

} // namespace

size_t THandlerKinds::Count()
{
    const std::lock_guard<std::mutex> lock(kindsGuard());
    return kindNumbers().size();
}

quint16 THandlerKinds::Number(void (*call)(), TBase base, intptr_t distance)
{
    const TKindKey key{call, distance, base};
    // Every element made hangs the handlers of its class again: this thread
    // remembers the last kind hung by its call.
    thread_local std::unordered_map<void (*)(), quint16> recent;
    if (const auto known = recent.find(call); known != recent.end()) {
        const TKind &kind = At(known->second);
        if (kind.distance == distance && kind.base == base)
            return known->second;
    }
    auto *kinds = &kindNumbers();
    const std::lock_guard<std::mutex> lock(kindsGuard());
    quint16 number = kApart;
    if (const auto known = kinds->find(key); known != kinds->end()) {
        number = known->second;
    } else if (kinds->size() + 1 < kApart) {
        number = quint16(kinds->size() + 1);
        s_kinds[number] = TKind{call, distance, base};
        kinds->emplace(key, number);
    }
    if (number != kApart) {
        if (recent.size() >= 256)
            recent.clear();
        recent[call] = number;
    }
    return number;
}

void TVYKProperty::HangNone(TPropertyHandlers::TWhich which)
{
    THandlersPart &part = MadeHandlersPart();
    if (part.Handler(which) == THandlerKinds::kApart)
        handlersApart().Drop(THandlersApart::Key(this, which));
    part.SetHandler(which, THandlerKinds::kNone);
}

void TVYKProperty::HangInWord(TPropertyHandlers::TWhich which, void (*call)(), quintptr word, bool remembersWord)
{
    THandlerKinds::TBase base = THandlerKinds::bAbsolute;
    intptr_t distance = remembersWord ? intptr_t(word) : 0;
    IVYKPropertyOwner *owner = Owner();
    const intptr_t fromOwner = intptr_t(word - quintptr(static_cast<void *>(owner)));
    // Another property of the element lies in the element's memory, as
    // this one does, at the same distance on every element of its class.
    const TPropertyHome *home = remembersWord && owner ? owner->HomeOf(this) : nullptr;
    if (home && owner->HomeOf(reinterpret_cast<const TVYKProperty *>(word)) == home) {
        base = THandlerKinds::bProperty;
        distance = intptr_t(word - quintptr(static_cast<const void *>(this)));
    } else if (remembersWord && owner && fromOwner > -kNearBytes && fromOwner < kNearBytes) {
        base = THandlerKinds::bOwner;
        distance = fromOwner;
    }
    THandlersPart &part = MadeHandlersPart();
    const quint16 number = THandlerKinds::Number(call, base, distance);
    if (number != THandlerKinds::kApart) {
        HangNone(which);
        part.SetHandler(which, number);
        return;
    }
    handlersApart().Put(THandlersApart::Key(this, which), TApartHandler{call, word, nullptr});
    part.SetHandler(which, THandlerKinds::kApart);
}

void TVYKProperty::HangHeld(TPropertyHandlers::TWhich which, void (*call)(), quintptr word, void (*end)(quintptr word))
{
    THandlersPart &part = MadeHandlersPart();
    handlersApart().Put(THandlersApart::Key(this, which), TApartHandler{call, word, end});
    part.SetHandler(which, THandlerKinds::kApart);
}

void (*TVYKProperty::ApartHandlerCall(TPropertyHandlers::TWhich which, quintptr &word) const)()
{
    const TApartHandler handler = handlersApart().Find(THandlersApart::Key(this, which));
    word = handler.word;
    return handler.call;
}

bool THandlersPart::HasApart() const
{
    return std::find(std::begin(m_handlers), std::end(m_handlers), THandlerKinds::kApart) != std::end(m_handlers);
}

const QVariant &THandlersPart::Kept(QVariant &spare) const
{
    switch (m_kind) {
    case kDouble:
        spare = QVariant(m_kept.d);
        return spare;
    case kInt:
        spare = QVariant(m_kept.i);
        return spare;
    case kBool:
        spare = QVariant(m_kept.b);
        return spare;
    case kOther:
        return *m_kept.other;
    default:
        break;
    }
    spare = QVariant();
    return spare;
}

const QVariant &THandlersPart::KeepAnyOther(quint64 state, QVariant &answer)
{
    TKind kind = kOther;
    if (HoldsExactly<double>(answer))
        kind = kDouble;
    else if (!answer.data_ptr().typeInterface())
        kind = kInvalid;
    else if (HoldsExactly<int>(answer))
        kind = kInt;
    else if (HoldsExactly<bool>(answer))
        kind = kBool;
    if (kind == kOther) {
        if (m_kind != kOther) {
            m_kept.other = new QVariant;
            m_kind = kOther;
        }
        m_kept.other->swap(answer);
        m_keptAt = state;
        return *m_kept.other;
    }
    DropOther();
    m_kind = kind;
    if (kind == kDouble)
        m_kept.d = *static_cast<const double *>(answer.constData());
    else if (kind == kInt)
        m_kept.i = *static_cast<const int *>(answer.constData());
    else if (kind == kBool)
        m_kept.b = *static_cast<const bool *>(answer.constData());
    m_keptAt = state;
    return answer;
}

TVYKProperty::TSeldomUsed &TVYKProperty::SeldomUsed()
{
    if (!FHasSeldom)
        Reshape({PartsShape().handlers, true});
    return *SeldomPart();
}

const TVYKProperty::TTablesNode *TVYKProperty::TablesNode() const
{
    const TRareNode *rare = Rare();
    return rare ? rare->tables : nullptr;
}

void TVYKProperty::ChangeRare(const TRareNode &changed)
{
    const TRareNode *was = Rare();
    if (was ? *was == changed : changed.Empty())
        return;
    NoteChange();
    // Alone in FMore while nothing else is there, else in the seldom part, made first.
    TRareRef *held = FHasHandlers || FHasSeldom || (FMore && !HoldsRareAlone()) ? &SeldomUsed().rare : nullptr;
    const TRareNode *node = changed.Empty() ? nullptr : rareStore().Hold(changed, was);
    if (!node)
        rareStore().Release(was);
    if (held)
        held->Hold(node);
    else
        FMore = node ? reinterpret_cast<void *>(reinterpret_cast<quintptr>(node) | kRareAlone) : nullptr;
}

namespace {
const QString kNoText;
} // namespace

const QString &TVYKProperty::LastDefaultText() const
{
    return Rare() ? Rare()->lastDefaultText : kNoText;
}

const QString &TVYKProperty::Magnitude() const
{
    return Rare() ? Rare()->magnitude : kNoText;
}

const QString &TVYKProperty::DefaultDetail() const
{
    return Rare() ? Rare()->detail : kNoText;
}

QList<TVYKProperty *> TVYKProperty::Dependents() const
{
    QList<TVYKProperty *> dependents;
    if (const TDependentsNode *node = DependentsNode()) {
        dependents.reserve(qsizetype(node->distances.size()));
        for (const qptrdiff distance : node->distances)
            dependents.append(propertyAt(this, distance));
    }
    return dependents;
}

QList<IVYKPropertyTable *> TVYKProperty::DependentArrays() const
{
    QList<IVYKPropertyTable *> tables;
    if (const TTablesNode *node = TablesNode()) {
        tables.reserve(qsizetype(node->dependentArrays.size()));
        for (const int index : node->dependentArrays)
            tables.append(Owner()->OwnedTable(index));
    }
    return tables;
}

QList<QPair<QString, IVYKPropertyTable *>> TVYKProperty::Related() const
{
    QList<QPair<QString, IVYKPropertyTable *>> tables;
    if (const TTablesNode *node = TablesNode()) {
        tables.reserve(qsizetype(node->related.size()));
        for (const auto &[message, index] : node->related)
            tables.append({message, Owner()->OwnedTable(index)});
    }
    return tables;
}

void TVYKProperty::AddTables(const std::function<bool(TTablesNode &)> &change)
{
    TTablesNode changed = TablesNode() ? *TablesNode() : TTablesNode();
    if (!change(changed))
        return;
    TRareNode rare = Rare() ? *Rare() : TRareNode();
    rare.tables = tablesStore().Hold(changed);
    // The rare part kept holds its own tables: this hold is only to make it.
    try {
        ChangeRare(rare);
    } catch (...) {
        tablesStore().Release(rare.tables);
        throw;
    }
    tablesStore().Release(rare.tables);
}

void TVYKProperty::SetProvenance(int referenceIndex, const QString &detail, const QString &magnitude)
{
    SetReferenceIndex(referenceIndex);
    const TRareNode *was = Rare();
    // Given again as it is (each pass of the defaults): nothing to look up.
    if (was ? was->detail == detail && was->magnitude == magnitude : detail.isEmpty() && magnitude.isEmpty())
        return;
    TRareNode rare = was ? *was : TRareNode();
    rare.detail = detail;
    rare.magnitude = magnitude;
    ChangeRare(rare);
}

void TVYKProperty::SetLastDefaultText(const QString &text)
{
    if (!FKeepsLastDefaultText)
        return;
    const TRareNode *was = Rare();
    if (was ? was->lastDefaultText == text : text.isEmpty())
        return;
    TRareNode rare = was ? *was : TRareNode();
    rare.lastDefaultText = text;
    ChangeRare(rare);
}

TVYKProperty::~TVYKProperty()
{
    if (FHasHandlers && HandlersPart()->HasApart())
        for (int which = 0; which < TPropertyHandlers::kWhichCount; ++which)
            handlersApart().Drop(THandlersApart::Key(this, which));
    EndParts();
    if (FHomeDistance == 0)
        ownersApart().Drop(this);
    if (FReferenceIndex == kReferenceApart)
        referencesApart().Drop(this);
}

bool TVYKProperty::SetFromXMLText(QStringView text)
{
    // SetAsText already tells the dependents.
    SetAsText(UnescapeText(text, QLatin1Char('\\')));
    return true;
}

QVariant TVYKProperty::GetDefaultValue() const
{
    QVariant spare;
    const QVariant &value = DefaultValueRef(spare);
    return &value == &spare ? std::move(spare) : value;
}

const QVariant &TVYKProperty::DefaultValueRef(QVariant &spare) const
{
    if (!HasDefaultHandler()) {
        spare = GetStoredDefault();
        return spare;
    }
    const quint64 before = kHandlerDefaults.Now();
    if (HandlersPart()->KeptFor(before))
        return HandlersPart()->Kept(spare);
    // The handler may read other defaults (and hang handlers): keep the
    // answer only once it is known, and only when working it out changed nothing.
    QVariant answer = CallHandler<TGetDefaultEvent>(TPropertyHandlers::wGetDefault, const_cast<TVYKProperty *>(this));
    spare.swap(answer);
    // The handler may have hung handlers: its part is found again.
    if (MayKeepHandlerAnswer(before))
        return HandlersPart()->Keep(before, spare);
    return spare;
}

double TVYKProperty::DefaultHandlerNumber() const
{
    const quint64 before = kHandlerDefaults.Now();
    double value = 0;
    if (HandlersPart()->KeptDouble(before, value))
        return value;
    if (HandlersPart()->KeptFor(before)) {
        QVariant spare;
        return VariantToFloat(HandlersPart()->Kept(spare));
    }
    // As DefaultValueRef, with no variant but the answer.
    QVariant answer = CallHandler<TGetDefaultEvent>(TPropertyHandlers::wGetDefault, const_cast<TVYKProperty *>(this));
    const bool number = HoldsExactly<double>(answer);
    if (number)
        value = answer.data_ptr().get<double>();
    if (MayKeepHandlerAnswer(before)) {
        const QVariant &kept = HandlersPart()->Keep(before, answer);
        return number ? value : VariantToFloat(kept);
    }
    return number ? value : VariantToFloat(answer);
}

IVYKOwnerElement *TVYKProperty::OwnerElement() const
{
    IVYKPropertyOwner *owner = Owner();
    return owner ? owner->OwnerElement() : nullptr;
}

void TVYKProperty::NotifyOwnerModified()
{
    if (IVYKPropertyOwner *owner = Owner())
        owner->SetModified();
}

TDefVersion *TVYKProperty::OwnerDefaultsVersion() const
{
    IVYKOwnerElement *element = OwnerElement();
    return element ? element->DefaultsVersion() : nullptr;
}

TDefValues *TVYKProperty::OwnerModuleDefaults() const
{
    IVYKOwnerElement *element = OwnerElement();
    return element ? element->ModuleDefaultValues(nullptr) : nullptr;
}

TDefProperty *TVYKProperty::DefaultsEntry() const
{
    TDefValues *values = OwnerModuleDefaults();
    return values ? values->PropByName(Name()) : nullptr;
}

bool TVYKProperty::DefaultFromDatabase(QString &text) const
{
    text.clear();
    IVYKOwnerElement *element = OwnerElement();
    TDefVersion *version = OwnerDefaultsVersion();
    TDefProperty *entry = version ? DefaultsEntry() : nullptr;
    if (!element || !entry)
        return false;
    TFilterGUID filter;
    element->GetFilterGuid(filter);
    TFilterIndices indices;
    if (!version->FilterIndices(filter, indices))
        return false;
    text = entry->DefaultFor(Name(), indices, 0).Value;
    return true;
}

void TVYKProperty::AddDependent(TVYKProperty *property)
{
    if (!property || property == this || property->Owner() != Owner())
        return;
    const qptrdiff distance = distanceTo(this, property);
    const TDependentsNode *node = DependentsNode();
    if (node && std::find(node->distances.begin(), node->distances.end(), distance) != node->distances.end())
        return;
    // A property with parts holds its dependents in the seldom one, made first.
    TDependentsRef *held = FHasHandlers || FHasSeldom || HoldsRareAlone() ? &SeldomUsed().dependents : nullptr;
    // The store takes over the property's hold on `node`.
    const TDependentsNode *longer = dependentsStore().With(node, distance);
    if (held)
        held->Hold(longer);
    else
        FMore = const_cast<TDependentsNode *>(longer);
}

void TVYKProperty::AddDependentArray(IVYKPropertyTable *table)
{
    if (!table || table->TableOwner() != Owner())
        return;
    const int index = Owner()->OwnedTableIndex(table);
    if (index < 0)
        return;
    AddTables([index](TTablesNode &tables) {
        if (std::find(tables.dependentArrays.begin(), tables.dependentArrays.end(), index) !=
            tables.dependentArrays.end())
            return false;
        tables.dependentArrays.push_back(index);
        return true;
    });
}

void TVYKProperty::AddRelatedArray(IVYKPropertyTable *table, const QString &message)
{
    if (!table || table->TableOwner() != Owner())
        return;
    const int index = Owner()->OwnedTableIndex(table);
    if (index < 0)
        return;
    const std::pair<QString, int> entry(message, index);
    bool added = false;
    AddTables([&](TTablesNode &tables) {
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
    if (const TDependentsNode *node = DependentsNode())
        for (const qptrdiff distance : node->distances)
            propertyAt(this, distance)->RefreshDefault();
}

double TVYKProperty::OwnerConversionFactor(TFactorKind kind, double aDefault) const
{
    IVYKPropertyOwner *owner = Owner();
    return owner ? owner->ConversionFactor(kind, aDefault) : aDefault;
}

bool TVYKProperty::HasActualData() const
{
    const TTablesNode *node = TablesNode();
    if (!node || node->related.empty())
        return false;
    if (!FIsDefault)
        return true;
    for (const auto &related : node->related)
        if (!Owner()->OwnedTable(related.second)->TableIsDefault())
            return true;
    return false;
}

bool TVYKProperty::NeedsActualData() const
{
    const TTablesNode *node = TablesNode();
    if (!node || node->related.empty())
        return false;
    if (HasHandler(TPropertyHandlers::wIsIncomplete))
        return CallHandler<TIsIncompleteEvent>(TPropertyHandlers::wIsIncomplete, const_cast<TVYKProperty *>(this));
    return FIsDefault && HasActualData();
}

bool TVYKProperty::Validate(QString &message) const
{
    message.clear();
    if (HasHandler(TPropertyHandlers::wValidate))
        return CallHandler<TValidateEvent>(TPropertyHandlers::wValidate, const_cast<TVYKProperty *>(this), message);
    return false;
}

bool TVYKProperty::IsIncomplete() const
{
    QString message;
    if (Validate(message))
        return true;
    return NeedsActualData();
}

QString TVYKProperty::BaseWarning() const
{
    if (NeedsActualData()) {
        QStringList messages;
        for (const auto &related : TablesNode()->related)
            messages << related.first;
        return QStringLiteral("Please also provide actual data for \"") + messages.join(QStringLiteral(", ")) +
               QLatin1Char('"');
    }
    QString message;
    Validate(message);
    return message;
}

QString TVYKProperty::Warning() const
{
    return BaseWarning();
}

QString TVYKProperty::DisplayText(bool) const
{
    return AsText();
}

QString TVYKProperty::MagnitudeText() const
{
    const QString &magnitude = Magnitude();
    if (magnitude.startsWith(QLatin1Char('C'), Qt::CaseInsensitive))
        return QStringLiteral("Conservative");
    if (magnitude.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        return QStringLiteral("Typical");
    return magnitude;
}

QString TVYKProperty::FormatHintPart(int part, const QString &text) const
{
    QString result = text;
    if (HasHandler(TPropertyHandlers::wFormatHint))
        CallHandler<TFormatHintEvent>(TPropertyHandlers::wFormatHint, const_cast<TVYKProperty *>(this), part, result);
    return result;
}

QString TVYKProperty::BuildHint(const QString &rangePart) const
{
    // The hint is shown as HTML: texts from the defaults database are escaped,
    // only our own line breaks stay markup.
    QString hint =
        FormatHintPart(hpDefaultValue, kBr + QStringLiteral("default value: ") + DefaultAsText().toHtmlEscaped());
    hint += FormatHintPart(hpMagnitude, Magnitude().isEmpty()
                                            ? QString()
                                            : QStringLiteral(", magnitude: ") + MagnitudeText().toHtmlEscaped());
    hint += FormatHintPart(hpRange, rangePart);
    QString reference;
    if (const int referenceIndex = ReferenceIndex(); referenceIndex != -1) {
        if (TDefVersion *version = OwnerDefaultsVersion()) {
            const QString line = version->ReferenceText(referenceIndex);
            if (!line.isEmpty())
                reference = kBr + QStringLiteral("reference: ") + line.toHtmlEscaped();
        }
    }
    hint += FormatHintPart(hpReference, reference);
    hint += FormatHintPart(hpDetail, DefaultDetail().isEmpty()
                                         ? QString()
                                         : kBr + QStringLiteral("default detail: ") + DefaultDetail().toHtmlEscaped());
    return FormatHintPart(hpWhole, hint.mid(kBr.size()));
}

QString TVYKProperty::Hint() const
{
    return BuildHint(QString());
}

void TVYKProperty::Assign(const TVYKProperty &other)
{
    if (&other == this || typeid(other) != typeid(*this))
        return;
    if (other.Name() != Name()) {
        TPropertyDescription renamed = Description();
        renamed.name = other.Name();
        FDescriptionIndex = TPropertyDescription::Shared(renamed)->index;
        NoteChange();
    }
    SetValue(other.GetValue());
    SetDefaultValue(other.GetDefaultValue());
    SetIsDefault(other.FIsDefault);
    SetDefaultAccepted(other.FDefaultAccepted);
    NotifyDependents();
}

bool TVYKProperty::ResetWith(const std::function<void()> &clearHeld)
{
    const bool heldUserValue = !FIsDefault;
    SetIsDefault(true);
    SetDefaultAccepted(false);
    if (clearHeld)
        clearHeld();
    if (heldUserValue)
        NotifyOwnerModified();
    NotifyDependents();
    return heldUserValue;
}

bool TVYKProperty::ResetToDefault()
{
    return ResetWith(nullptr);
}

bool TVYKProperty::ApplyNewDefaultFromString(const QString &, bool, int referenceIndex, const QString &detail,
                                             const QString &magnitude, bool found)
{
    SetDefaultFound(found);
    SetProvenance(referenceIndex, detail, magnitude);
    SetLastDefaultText(QString());
    return false;
}

void TVYKProperty::SetDefaultFromTable(const QString &text, bool force, int referenceIndex, const QString &detail,
                                       const QString &magnitude, TDefVersion *)
{
    if (!FIsDefault && !force)
        return;
    SetProvenance(referenceIndex, detail, magnitude);
    SetIsDefault(true);
    SetDefaultValueAsString(text);
    NotifyDependents();
}

bool TVYKProperty::LoadXMLText(QStringView text)
{
    FIsDefault = text.isEmpty();
    // Only a leading mark counts; a mark inside a user's text is stored escaped.
    if (!FIsDefault)
        FDefaultAccepted = text.startsWith(kAcceptedMark);
    NoteChange();
    if (FIsDefault)
        return true;
    return SetFromXMLText(FDefaultAccepted ? text.sliced(1) : text);
}

void TVYKProperty::AcceptDefault()
{
    if (FIsDefault || FDefaultAccepted) {
        SetValue(GetDefaultValue());
        SetDefaultAccepted(true);
    }
}

bool TVYKProperty::SaveToXML(TSimpleXmlElem *node) const
{
    if (!node)
        return false;
    if (FIsDefault && !AlwaysStore())
        return true;
    QString text = EscapeText(XMLText(), QLatin1Char('\\'), kKeepSet, kExtraSet);
    if (AlwaysStore() && text.isEmpty())
        return true;
    if (FDefaultAccepted && !FIsDefault)
        text.prepend(kAcceptedMark);
    if (text.size() <= kMaxAttributeLength) {
        node->SetAttribute(Name(), text);
    } else {
        TSimpleXmlElem *prop = node->FindChild(QStringLiteral("prop"));
        if (!prop)
            prop = node->AddChild(QStringLiteral("prop"));
        prop->AddChild(Name())->SetText(text);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Members shared by the value properties

namespace {

template <class V>
V FromVariant(const QVariant &value);
template <>
QString FromVariant<QString>(const QVariant &value)
{
    return value.toString();
}
template <>
int FromVariant<int>(const QVariant &value)
{
    return VariantToInteger(value);
}
template <>
bool FromVariant<bool>(const QVariant &value)
{
    return VariantToBoolean(value);
}
template <>
double FromVariant<double>(const QVariant &value)
{
    return VariantToFloat(value);
}

} // namespace

namespace {

// Place 0 lies here from the start: a float made without a default reads
// +0.0 before any number is kept.
constinit TKeptDefault::TRoom g_firstKeptDefaults[TKeptDefault::kChunkSize]{};

struct TKeptDefaults
{
    std::mutex guard;
    // By the bits of the number: -0.0 and +0.0 are two defaults.
    std::unordered_map<quint64, quint32> places;
    TPlaceBook<TKeptDefault::TRooms> book{1};
};

TKeptDefaults &keptDefaults()
{
    // Never destroyed: floats may outlive every static.
    static auto *kept = new TKeptDefaults;
    return *kept;
}

} // namespace

constinit TKeptDefault::TRooms TKeptDefault::s_rooms{{g_firstKeptDefaults}};

quint32 TKeptDefault::PlaceOf(double value)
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

void TKeptDefault::GiveBack(quint32 place)
{
    TKeptDefaults &kept = keptDefaults();
    const std::lock_guard<std::mutex> lock(kept.guard);
    // Its number may be kept anew at another place already.
    const auto known = kept.places.find(std::bit_cast<quint64>(s_rooms[place].value));
    if (known != kept.places.end() && known->second == place)
        kept.places.erase(known);
    kept.book.Give(place);
}

quint32 TKeptDefault::HeldCount()
{
    TKeptDefaults &kept = keptDefaults();
    const std::lock_guard<std::mutex> lock(kept.guard);
    return kept.book.Held();
}

template <class V>
TVYKValueProperty<V>::TVYKValueProperty(IVYKPropertyOwner *owner, const QString &caption, const QString &name,
                                        V defaultValue)
    : TVYKProperty(owner, caption, name), FDefault(std::move(defaultValue))
{
}

template <class V>
TVYKValueProperty<V>::TVYKValueProperty(IVYKPropertyOwner *owner, const TPropertyDescription *description,
                                        V defaultValue)
    : TVYKProperty(owner, description), FDefault(std::move(defaultValue))
{
}

template <class V>
void TVYKValueProperty<V>::SetDefaultValue(const QVariant &value)
{
    SetStoredDefault(FromVariant<V>(value));
    NotifyDependents();
}

template <class V>
bool TVYKValueProperty<V>::ResetToDefault()
{
    return ResetWith([this] { SetHeld(V()); });
}

template <class V>
void TVYKValueProperty<V>::AdoptDefault()
{
    if (IsDefault()) {
        SetHeld(FDefault);
        SetIsDefault(false);
    }
}

template <class V>
void TVYKValueProperty<V>::RefreshDefault()
{
    SetStoredDefault(FromVariant<V>(GetDefaultValue()));
}

template <class V>
QVariant TVYKValueProperty<V>::GetStoredDefault() const
{
    return QVariant(static_cast<const V &>(FDefault));
}

template <class V>
bool TVYKValueProperty<V>::ApplyNewValueDefault(V value, bool force, int referenceIndex, const QString &detail,
                                                const QString &magnitude, bool found)
{
    const bool heldUserValue = !IsDefault();
    SetDefaultFound(found);
    SetProvenance(referenceIndex, detail, magnitude);
    // A defaults pass does this for every property of every element: the
    // value and the default are written together, told once.
    FDefault = std::move(value);
    // A user value survives a new default unless forced.
    if (force || IsDefault()) {
        FValue = V();
        SetIsDefault(true);
    }
    NoteChange();
    // The dependents are told once, when the value they read is in place:
    // a defaults pass does this for every property of every element.
    NotifyDependents();
    return heldUserValue;
}

template <class V>
QString TVYKWholeNumberProperty<V>::AsText() const
{
    return QString::number(this->AsInteger());
}

template <class V>
double TVYKWholeNumberProperty<V>::AsFloat() const
{
    return this->AsInteger();
}

template <class V>
void TVYKWholeNumberProperty<V>::SetAsText(const QString &text)
{
    this->SetAsInteger(decimalIntOrRaise(text));
}

template <class V>
void TVYKWholeNumberProperty<V>::SetAsFloat(double value)
{
    this->SetAsInteger(truncToInt(value));
}

template class TVYKValueProperty<QString>;
template class TVYKValueProperty<int>;
template class TVYKValueProperty<bool>;
template class TVYKValueProperty<double>;
template class TVYKWholeNumberProperty<int>;
template class TVYKWholeNumberProperty<bool>;
