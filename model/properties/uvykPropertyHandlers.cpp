// The handlers an element hangs on its properties: each kind kept once for
// the program, and the default a handler last worked out kept on the
// property while nothing changed.

#include "uvykProperties_p.h"

#include "uKeptAnswers.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

using L = TVYKProperty::TLayout;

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

} // namespace

TPropertyHandlers TVYKProperty::Handlers()
{
    // The caller may set another default handler: what the last one answered
    // no longer holds, nor what was worked out from it, which the notice tells.
    NoteChange();
    return TPropertyHandlers(this);
}

THandlersPart &L::MadeHandlersPart(TVYKProperty &p)
{
    if (!p.FHasHandlers)
        Reshape(p, {true, p.FHasSeldom});
    return *HandlersPart(p);
}

bool TVYKProperty::HasDefaultHandler() const
{
    return L::HasDefaultHandler(*this);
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
    THandlersPart &part = L::MadeHandlersPart(*this);
    if (part.Handler(which) == THandlerKinds::kApart)
        handlersApart().Drop(THandlersApart::Key(this, which));
    part.SetHandler(which, THandlerKinds::kNone);
}

void TVYKProperty::HangInWord(TPropertyHandlers::TWhich which, void (*call)(), quintptr word, bool remembersWord)
{
    THandlerKinds::TBase base = THandlerKinds::bAbsolute;
    intptr_t distance = remembersWord ? intptr_t(word) : 0;
    IVYKPropertyOwner *owner = L::Owner(*this);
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
    THandlersPart &part = L::MadeHandlersPart(*this);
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
    THandlersPart &part = L::MadeHandlersPart(*this);
    handlersApart().Put(THandlersApart::Key(this, which), TApartHandler{call, word, end});
    part.SetHandler(which, THandlerKinds::kApart);
}

void (*L::ApartHandlerCall(const TVYKProperty &p, TPropertyHandlers::TWhich which, quintptr &word))()
{
    const TApartHandler handler = handlersApart().Find(THandlersApart::Key(&p, which));
    word = handler.word;
    return handler.call;
}

void L::DropApartHandlers(const TVYKProperty &p)
{
    if (p.FHasHandlers && HandlersPart(p)->HasApart())
        for (int which = 0; which < TPropertyHandlers::kWhichCount; ++which)
            handlersApart().Drop(THandlersApart::Key(&p, which));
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

QVariant TVYKProperty::GetDefaultValue() const
{
    QVariant spare;
    const QVariant &value = DefaultValueRef(spare);
    return &value == &spare ? std::move(spare) : value;
}

const QVariant &TVYKProperty::DefaultValueRef(QVariant &spare) const
{
    if (!L::HasDefaultHandler(*this)) {
        spare = GetStoredDefault();
        return spare;
    }
    const quint64 before = kHandlerDefaults.Now();
    if (L::HandlersPart(*this)->KeptFor(before))
        return L::HandlersPart(*this)->Kept(spare);
    // The handler may read other defaults (and hang handlers): keep the
    // answer only once it is known, and only when working it out changed nothing.
    QVariant answer =
        L::CallHandler<TGetDefaultEvent>(*this, TPropertyHandlers::wGetDefault, const_cast<TVYKProperty *>(this));
    spare.swap(answer);
    // The handler may have hung handlers: its part is found again.
    if (MayKeepHandlerAnswer(before))
        return L::HandlersPart(*this)->Keep(before, spare);
    return spare;
}

double TVYKProperty::DefaultHandlerNumber() const
{
    const quint64 before = kHandlerDefaults.Now();
    double value = 0;
    if (L::HandlersPart(*this)->KeptDouble(before, value))
        return value;
    if (L::HandlersPart(*this)->KeptFor(before)) {
        QVariant spare;
        return VariantToFloat(L::HandlersPart(*this)->Kept(spare));
    }
    // As DefaultValueRef, with no variant but the answer.
    QVariant answer =
        L::CallHandler<TGetDefaultEvent>(*this, TPropertyHandlers::wGetDefault, const_cast<TVYKProperty *>(this));
    const bool number = HoldsExactly<double>(answer);
    if (number)
        value = answer.data_ptr().get<double>();
    if (MayKeepHandlerAnswer(before)) {
        const QVariant &kept = L::HandlersPart(*this)->Keep(before, answer);
        return number ? value : VariantToFloat(kept);
    }
    return number ? value : VariantToFloat(answer);
}
