// The element tree: making and freeing elements, their owners and
// children, and the modified marks.

#include "uElement.h"

#include "uElementInternal.h"
#include "uHelpers.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

using namespace Qt::StringLiterals;

using namespace elementinternal;

// ---------------------------------------------------------------------------
// TElement: life

void TElement::ConstructElement(TElement *owner, TDefaultsMode defaultsMode)
{
    // A UID made here would only be replaced by the file's.
    const bool uidFromFile = std::exchange(t_uidFromFile, false);
    TVYKElement::ConstructElement(owner);
    const int commonAt = PropertyCount();
    const TVYKProperty *common[] = {
        AddString({.name = u"Caption"_s, .caption = u"Caption"_s}),
        AddString({.name = u"Description"_s, .caption = u"Description"_s}),
        AddInteger({.name = u"xPos"_s, .caption = u"X position"_s, .defaultValue = -1}),
        AddInteger({.name = u"yPos"_s, .caption = u"Y position"_s, .defaultValue = -1}),
        AddString({.name = u"linkedto"_s}),
    };
    // Named, so listed in the order made: found again by their place.
    if (commonAt + 1 > std::numeric_limits<quint16>::max())
        throw std::bad_alloc();
    // The guard throws when the stored value would not fit a quint16; for example, if the base
    // class added 3 properties, commonAt is 3 and FCommonAt becomes 4.
    FCommonAt = quint16(commonAt + 1);
    for (int i = 0; i < int(std::size(common)); ++i)
        Q_ASSERT(Property(commonAt + i) == common[i]);
    NoteShape();
    // The five common properties are marked not reportable only after NoteShape has been called.
    for (int i = 0; i < int(std::size(common)); ++i)
        Property(commonAt + i)->SetReportable(false);

    // The new element starts with no owner and unmodified; AddChild then sets FOwner, and the
    // owner is marked modified so that its IsModifiedDeep reports true.
    FOwner = nullptr;
    FModified = false;
    if (owner) {
        owner->AddChild(this);
        owner->FModified = true;
    }
    // t_uidFromFile was read and reset at the top, so a flag set by LoadChildren affects only this
    // one construction.
    if (!uidFromFile)
        FUID = NewGuidText();
    AfterInit();
    // Only dmForce and dmKeepUser apply defaults; any other mode, such as the dmNone passed by
    // LoadChildren, applies none.
    if (defaultsMode == dmForce)
        ApplyDefaults(true);
    else if (defaultsMode == dmKeepUser)
        ApplyDefaults(false);
    AfterConstruct();
}

TElement::~TElement()
{
    // Children first: each one unlinks and detaches itself. The tree changes
    // even without children: the element's address may come back as another.
    if (TChildList::TList *children = FChildren.Changing()) {
        while (!children->empty()) {
            // The child is popped before it is destroyed, and its FOwner is cleared, so its
            // destructor skips RemoveChild on this list while the list is being emptied.
            std::unique_ptr<TElement> child = std::move(children->back());
            children->pop_back();
            child->FOwner = nullptr;
            child.reset();
        }
    }
    // Each link is removed from both ends, so no other element keeps a pointer to this one.
    for (TElement *up : Upstream())
        up->FDownstream.Remove(this);
    for (TElement *down : Downstream())
        down->FUpstream.Remove(this);
    FUpstream.Clear();
    FDownstream.Clear();
    if (FShown) {
        // The editor pointer is cleared before the delete.
        IElementEditor *form = FShown->EditorForm;
        FShown->EditorForm = nullptr;
        delete form;
        if (FShown->Block) {
            FShown->Block->ElementDestroyed(this);
            FShown->Block = nullptr;
        }
    }
    // Owner() is non-null only when this element is deleted directly rather than by its owner's
    // destructor, which clears FOwner first; free is false because the destruction is already
    // under way.
    if (Owner())
        Owner()->RemoveChild(this, false);
}

// A linear search; a child not found changes nothing. With free false, the child lives on,
// unowned.
void TElement::RemoveChild(TElement *child, bool free)
{
    TChildList::TList *children = FChildren.Changing();
    if (!children)
        return;
    for (auto it = children->begin(); it != children->end(); ++it) {
        if (it->get() != child)
            continue;
        // The pointer is released before the erase, so erasing the unique_ptr does not delete the
        // child.
        TElement *taken = it->release();
        children->erase(it);
        taken->FOwner = nullptr;
        if (free)
            delete taken;
        return;
    }
}

void TElement::AddChild(TElement *element)
{
    // A null element, or one already owned here, is left as it is.
    if (!element || element->Owner() == this)
        return;
    // An element cannot own one of its own owners.
    for (const TElement *e = this; e; e = e->Owner())
        if (e == element)
            return;
    // The old owner gives the element up without freeing it, and this element takes ownership.
    if (element->Owner())
        element->Owner()->RemoveChild(element, false);
    element->FOwner = this;
    FChildren.Made().emplace_back(element);
}

std::unique_ptr<TElement> TElement::Detach()
{
    // A root has no owner to take it from, so nullptr is returned.
    if (!Owner())
        return nullptr; // already the caller's
    Owner()->RemoveChild(this, false);
    return std::unique_ptr<TElement>(this);
}

TElement *TElement::ChildElement(int i) const
{
    const TChildList::TList *children = FChildren.List();
    return children ? ItemAt(*children, i) : nullptr;
}

int TElement::IndexOfChild(const TElement *element) const
{
    const TChildList::TList *children = FChildren.List();
    return children ? IndexIn(*children, element) : -1;
}

TElement *TElement::Root()
{
    TElement *e = this;
    while (e->Owner())
        e = e->Owner();
    return e;
}

TVYKArray *TElement::AddArray(const QString &name, const QString &caption, TRowFactory rowClass)
{
    return AddArrayObject(name, this, rowClass, caption);
}

void TElement::SortChildren()
{
    // With fewer than two children there is nothing to order.
    if (FChildren.size() < 2)
        return;
    TChildList::TList &children = *FChildren.Changing();
    // Sort positions by CompareChildren, then put the children in that order.
    std::vector<int> order(children.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Indices are sorted, not the children, so CompareChildren always sees the original positions.
    // Ties keep their order, and because the base version returns 0 the order stays unchanged.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return CompareChildren(a, b) < 0; });
    TChildList::TList sorted;
    sorted.reserve(children.size());
    for (int i : order)
        sorted.push_back(std::move(children[size_t(i)]));
    children = std::move(sorted);
}

int TElement::CompareChildren(int i, int j) const
{
    Q_UNUSED(i);
    Q_UNUSED(j);
    return 0;
}

namespace {

// Counts the element and all its descendants; for an element with two leaf children the count is
// 3.
int CountWithChildren(const TElement &element)
{
    int count = 1;
    for (int i = 0; i < element.ChildCount(); ++i)
        count += CountWithChildren(*element.ChildElement(i));
    return count;
}

void AddUidsWithChildren(TElement &element, TUidMap &map)
{
    // TUidMap::Add skips empty UIDs and keeps the first element filed under a UID.
    map.Add(element.UID(), &element);
    for (int i = 0; i < element.ChildCount(); ++i)
        AddUidsWithChildren(*element.ChildElement(i), map);
}

} // namespace

void TElement::CollectUids(TUidMap &map)
{
    // Room for the whole tree first: a map grown as it fills hashes every
    // UID again at each doubling.
    map.Reserve(map.Count() + CountWithChildren(*this));
    AddUidsWithChildren(*this, map);
}

bool TElement::IsModifiedDeep() const
{
    // The search is depth-first and stops at the first modified element found.
    if (FModified)
        return true;
    for (const auto &c : FChildren)
        if (c->IsModifiedDeep())
            return true;
    return false;
}

void TElement::SetModified()
{
    // Marks only this element, whereas ClearModified clears the whole subtree.
    FModified = true;
}

void TElement::ClearModified()
{
    FModified = false;
    for (const auto &c : FChildren)
        c->ClearModified();
}
