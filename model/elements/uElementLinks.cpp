// The links that join modules into supply chains, the searches along
// them and the answers the upward walks keep.

#include "uElement.h"

#include "uElementInternal.h"
#include "uKeptAnswers.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Where an element stands in its chain: the fuel chain and the fuel type's
// source above it, how many of its kind come before it. Kept on each
// element, for the links as they stand; a chain's answers are worked out
// again in one walk down it.
constexpr TKeptKind kLinkAnswers{"an element's place in its chain", TChange::Link};

// The link trees as a union-find over the elements: a parent pointing at the
// top above it. A link made only hangs a tree below another, which a parent
// pointing at the old top still finds: only a link ended makes them stale.
constexpr TKeptKind kLinkParents{"the top an element's chain hangs from", TChange::LinkEnded};

} // namespace

using namespace elementinternal;

// ---------------------------------------------------------------------------
// Links and searches

// The one place links change: each change tells the change notice.
void TElement::TLinks::Append(TElement *element)
{
    Q_ASSERT(element && !(reinterpret_cast<uintptr_t>(element) & 1));
    TChangeNotice::Raise(TChange::Link);
    if (!m_one) {
        m_one = element;
        return;
    }
    THead *head = IsBlock() ? Head() : nullptr;
    const quint32 size = head ? head->size : 1;
    if (!head || size == head->capacity) {
        // Two below are common, more are rare.
        const quint32 capacity = size < 2 ? 2 : size * 2;
        auto *grown = static_cast<THead *>(::operator new(sizeof(THead) + capacity * sizeof(TElement *)));
        grown->size = size;
        grown->capacity = capacity;
        if (head) {
            std::copy_n(ItemsOf(head), size, ItemsOf(grown));
            ::operator delete(head);
        } else {
            ItemsOf(grown)[0] = m_one;
        }
        head = grown;
        m_one = reinterpret_cast<TElement *>(reinterpret_cast<uintptr_t>(head) | 1);
    }
    ItemsOf(head)[head->size++] = element;
}

void TElement::TLinks::Remove(const TElement *element)
{
    TChangeNotice::Raise({TChange::Link, TChange::LinkEnded});
    if (!IsBlock()) {
        if (m_one == element)
            m_one = nullptr;
        return;
    }
    THead *head = Head();
    TElement **items = ItemsOf(head);
    head->size = quint32(std::remove(items, items + head->size, element) - items);
    if (head->size > 1)
        return;
    m_one = head->size ? items[0] : nullptr;
    ::operator delete(head);
}

void TElement::TLinks::Clear()
{
    if (m_one)
        TChangeNotice::Raise({TChange::Link, TChange::LinkEnded});
    if (IsBlock())
        ::operator delete(Head());
    m_one = nullptr;
}

bool TElement::CanLinkTo(TElement *target)
{
    if (!target || target == this || FDownstream.View().contains(target))
        return false;
    // Modules link; what holds them never does (a module linked to its own
    // month would walk into itself).
    if (IsContainer() || target->IsContainer())
        return false;
    if (!target->FUpstream.IsEmpty())
        return false;
    return !target->Reaches(this) && FollowRule(target).isEmpty();
}

QString TElement::FollowRule(TElement *target)
{
    Q_UNUSED(target);
    return {};
}

QString TElement::LinkRefusal(TElement *target, const std::function<QString(const TElement *)> &nameOf)
{
    const QString from = nameOf(this);
    const QString to = nameOf(target);
    if (target == this)
        return QStringLiteral("a module cannot follow itself.");
    if (FDownstream.View().contains(target))
        return QStringLiteral("%1 already follows %2.").arg(to, from);
    if (const TElement *before = target->FirstUpstream())
        return QStringLiteral("%1 already follows %2, and a module follows one module only.").arg(to, nameOf(before));
    if (target->Reaches(this))
        return QStringLiteral("%1 comes before %2 in the chain: the link would close a loop.").arg(to, from);
    // The rule comes first, so that a narrow status bar still shows it.
    const QString rule =
        ksFuelChains.Contains(target->Kind()) ? QStringLiteral("a fuel chain starts a chain") : FollowRule(target);
    const QString refused = QStringLiteral("%1 cannot follow %2.").arg(to, from);
    return rule.isEmpty() ? refused : rule + QStringLiteral(", so ") + refused;
}

QString TElement::FollowedOnlyBy(const TElement *target, TKindSet kinds, const QString &rule)
{
    return kinds.Contains(target->Kind()) ? QString() : rule;
}

bool TElement::LinkTo(TElement *target)
{
    // Checked here as well as in CanLinkTo, which classes override: every
    // walk relies on one element upstream at most and on no loop.
    if (!target || target == this || IsContainer() || target->IsContainer() || FDownstream.View().contains(target) ||
        !target->FUpstream.IsEmpty() || target->Reaches(this) || !CanLinkTo(target))
        return false;
    FDownstream.Append(target);
    target->FUpstream.Append(this);
    target->FLinkParent = this;
    target->FLinkParentGeneration = kLinkParents.Now();
    return true;
}

void TElement::UnlinkFrom(TElement *target)
{
    if (!target)
        return;
    FDownstream.Remove(target);
    target->FUpstream.Remove(this);
}

TElement *TElement::LinkTop() const
{
    const quint64 generation = kLinkParents.Now();
    auto parentOf = [generation](const TElement *e) {
        if (generation == 0)
            return e->FirstUpstream();
        if (e->FLinkParentGeneration != generation) {
            e->FLinkParent = e->FirstUpstream();
            e->FLinkParentGeneration = generation;
        }
        return e->FLinkParent;
    };
    const TElement *top = this;
    while (TElement *parent = parentOf(top))
        top = parent;
    if (generation == 0)
        return const_cast<TElement *>(top);
    // Every element passed on the way points at the top from now on.
    for (const TElement *e = this; e != top;) {
        const TElement *next = e->FLinkParent;
        e->FLinkParent = const_cast<TElement *>(top);
        e = next;
    }
    return const_cast<TElement *>(top);
}

void TElement::KeepLinkAnswers()
{
    const quint64 stamp = kLinkAnswers.Now();
    if (stamp == 0 || FLinkStamp != stamp) [[unlikely]]
        WorkOutLinkAnswers(stamp);
}

void TElement::WorkOutLinkAnswers(quint64 stamp)
{
    // An answer of the current state was worked out from those above it,
    // which hold as well: up to the first such, then down again. Stamps
    // start at 1, so an element never worked out is never current; with
    // nothing kept (stamp 0) every element up to the top is worked out.
    QVarLengthArray<TElement *, 16> stale;
    for (TElement *e = this; e && (stamp == 0 || e->FLinkStamp != stamp); e = e->FirstUpstream())
        stale.append(e);
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        TElement *e = *it;
        const TElement *up = e->FirstUpstream();
        TElement *fuelChain = up ? up->FLinkFuelChain : nullptr;
        TElement *fuelTypeSource = up ? up->FLinkFuelTypeSource : nullptr;
        const TKind kind = e->Kind();
        if (ksFuelChains.Contains(kind))
            fuelChain = e;
        if (e->OwnFuelTypeProducedProperty())
            fuelTypeSource = e;
        // One more than the nearest of the kind above, whose answer holds.
        // Each element is passed once per kind below it, so a chain is still
        // worked out in linear time.
        const TElement *same = up;
        while (same && same->Kind() != kind)
            same = same->FirstUpstream();
        e->FLinkOccurrence = same ? same->FLinkOccurrence + 1 : 1;
        e->FLinkFuelChain = fuelChain;
        e->FLinkFuelTypeSource = fuelTypeSource;
        e->FLinkStamp = stamp;
    }
}

int TElement::KindCountFromTop(TKindSet kinds)
{
    // Defaults ask for their own kind, which is remembered; other sets are
    // counted along the way up.
    static_assert(TClassRegistry::KindCount <= 32, "a kind set holds each kind");
    if (kinds == TKindSet{Kind()}) {
        KeepLinkAnswers();
        return FLinkOccurrence;
    }
    int count = 0;
    for (const TElement *e = this; e; e = e->FirstUpstream())
        if (kinds.Contains(e->Kind()))
            ++count;
    return count;
}

bool TElement::Reaches(const TElement *target) const
{
    if (!target)
        return false;
    // With one element upstream at most, the way down from here to the
    // target is the way up from the target.
    if (FUpstream.IsEmpty())
        return target->LinkTop() == this;
    if (target->LinkTop() != LinkTop())
        return false;
    for (const TElement *e = target; e; e = e->FirstUpstream())
        if (e == this)
            return true;
    return false;
}

TElement *TElement::FindUpstream(TKindSet kinds, bool includeSelf)
{
    TElement *start = includeSelf ? this : FirstUpstream();
    if (!start)
        return nullptr;
    if (kinds == ksFuelChains) {
        start->KeepLinkAnswers();
        return start->FLinkFuelChain;
    }
    for (TElement *e = start; e; e = e->FirstUpstream())
        if (kinds.Contains(e->Kind()))
            return e;
    return nullptr;
}

TElement *TElement::FuelChain()
{
    return FindUpstream(ksFuelChains, false);
}

TElement *TElement::FindKind(TKind kind, bool downstream, bool includeSelf, bool upstream)
{
    // Depth first, elements below before those above, each looked at once.
    QSet<const TElement *> visited;
    std::vector<std::pair<TElement *, bool>> pending{{this, includeSelf}};
    while (!pending.empty()) {
        const auto [e, self] = pending.back();
        pending.pop_back();
        if (visited.contains(e))
            continue;
        visited.insert(e);
        if (self && e->Kind() == kind)
            return e;
        if (upstream) {
            const TLinkView above = e->Upstream();
            for (auto it = above.crbegin(); it != above.crend(); ++it)
                pending.emplace_back(*it, true);
        }
        if (downstream) {
            const TLinkView below = e->Downstream();
            for (auto it = below.crbegin(); it != below.crend(); ++it)
                pending.emplace_back(*it, true);
        }
    }
    return nullptr;
}

template <class IsNew>
void TElement::WalkDownstream(QList<TElement *> &list, IsNew isNew)
{
    const TLinkView below = Downstream();
    QVarLengthArray<TElement *, 32> pending(below.crbegin(), below.crend());
    while (!pending.isEmpty()) {
        TElement *e = pending.last();
        pending.removeLast();
        if (!isNew(e))
            continue;
        list.append(e);
        const TLinkView next = e->Downstream();
        for (auto it = next.crbegin(); it != next.crend(); ++it)
            pending.append(*it);
    }
}

void TElement::CollectDownstream(QList<TElement *> &list, bool clear)
{
    if (clear)
        list.clear();
    // A chain has a handful of modules: the list itself tells what was seen
    // until it grows long, then a set does, so any graph is walked linearly.
    constexpr qsizetype kListLimit = 32;
    QSet<const TElement *> seen;
    bool bySet = false;
    WalkDownstream(list, [&](const TElement *e) {
        if (!bySet && list.size() > kListLimit) {
            seen = QSet<const TElement *>(list.cbegin(), list.cend());
            bySet = true;
        }
        if (!bySet)
            return !list.contains(e);
        if (seen.contains(e))
            return false;
        seen.insert(e);
        return true;
    });
}

void TElement::CollectDownstream(QList<TElement *> &list, QSet<const TElement *> &seen)
{
    WalkDownstream(list, [&seen](const TElement *e) {
        if (seen.contains(e))
            return false;
        seen.insert(e);
        return true;
    });
}

void TElement::CollectChain(QList<TElement *> &list, bool clear)
{
    if (clear)
        list.clear();
    TElement *head = FindUpstream(ksFuelChains, true);
    if (!head)
        head = this;
    if (!list.contains(head))
        list.append(head);
    head->CollectDownstream(list, false);
}

TVYKList *TElement::FuelTypeProducedProperty()
{
    KeepLinkAnswers();
    TElement *source = FLinkFuelTypeSource;
    return source ? source->OwnFuelTypeProducedProperty() : nullptr;
}
