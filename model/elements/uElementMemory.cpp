// The memory of an element's properties: one arena per element, sized
// from what the element's class needed before.

#include "uElement.h"

#include "uElement_p.h"
#include "uvykProperties_p.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

namespace {

// What the elements of one class needed for their properties: how many
// they listed, the bytes of their memory and the lists of their properties'
// places they share (kept for the program's life: elements point to them).
struct TPropertyShape
{
    size_t count = 0;
    size_t bytes = 0;
    // The tables they made, named or not.
    size_t tables = 0;
    std::vector<const TVYKElement::TPropertyList *> lists;
    // The one the last element made shared: the next most likely follows it.
    const TVYKElement::TPropertyList *last = nullptr;
};

// A class whose elements differ more than this lets each keep its own list.
constexpr size_t kMostSharedLists = 8;

// Whether no two of the keys are alike and none is 0 (a name not ASCII).
bool NamesDiffer(std::vector<quint32> keys)
{
    std::sort(keys.begin(), keys.end());
    return (keys.empty() || keys.front() != 0) && std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

std::mutex &ShapeGuard()
{
    static std::mutex *guard = new std::mutex;
    return *guard;
}

std::unordered_map<std::type_index, TPropertyShape> &Shapes()
{
    static auto *shapes = new std::unordered_map<std::type_index, TPropertyShape>;
    return *shapes;
}

} // namespace

// ---------------------------------------------------------------------------
// TPropertyArena

struct TPropertyArena::TBlock
{
    TPropertyHome home;
    TBlock *next;
    quint32 size;
    // Three words in all: a head for each of tens of thousands of elements.
    quint32 used : 31;
    quint32 sealed : 1;

    std::byte *Data() { return reinterpret_cast<std::byte *>(this) + Rounded(sizeof(TBlock)); }
    const std::byte *Data() const { return reinterpret_cast<const std::byte *>(this) + Rounded(sizeof(TBlock)); }
};

namespace {

// The block made while a class's needs are still unknown.
constexpr size_t kFirstBlockBytes = 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the sanitizer sees every block on its own
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Where the blocks come from. Opening a project makes tens of thousands of
// elements, each with a block of a few kilobytes: taken one by one from the
// heap, they cost a search of its free lists each and a page fault every
// page or two. Here they are cut from large slabs the kernel may back with
// huge pages, and a freed block waits, by its size, for the next element of
// that size (the blocks of one class are all of one size).
class TBlockPool
{
public:
    void *Take(size_t bytes)
    {
        if (!kPooled || bytes > kLargestPooled)
            return ::operator new(bytes);
        bytes = PoolRounded(bytes);
        const std::lock_guard<std::mutex> lock(m_guard);
        std::vector<void *> &free = m_free[bytes];
        if (!free.empty()) {
            void *at = free.back();
            free.pop_back();
            return at;
        }
        if (m_left < bytes)
            NewSlab();
        void *at = m_next;
        m_next += bytes;
        m_left -= bytes;
        return at;
    }

    void Give(void *at, size_t bytes)
    {
        if (!kPooled || bytes > kLargestPooled) {
            ::operator delete(at);
            return;
        }
        const std::lock_guard<std::mutex> lock(m_guard);
        m_free[PoolRounded(bytes)].push_back(at);
    }

private:
    static constexpr size_t kSlabBytes = size_t(2) << 20;
    static constexpr size_t kLargestPooled = 64 * 1024;
    // Blocks hold properties, aligned to 8 (see TPropertyArena::kAlign).
    static size_t PoolRounded(size_t bytes) { return TPropertyArena::Rounded(bytes); }

    void NewSlab()
    {
        // Twice the size, so that a slab aligned to its size can be cut out of it.
        void *mapped = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        auto *start = static_cast<std::byte *>(mapped);
        auto *aligned =
            reinterpret_cast<std::byte *>((reinterpret_cast<uintptr_t>(start) + kSlabBytes - 1) & ~(kSlabBytes - 1));
        if (aligned > start)
            munmap(start, size_t(aligned - start));
        if (std::byte *tail = aligned + kSlabBytes; tail < start + 2 * kSlabBytes)
            munmap(tail, size_t(start + 2 * kSlabBytes - tail));
        madvise(aligned, kSlabBytes, MADV_HUGEPAGE);
        // What was left of the slab before is lost: less than a block.
        m_next = aligned;
        m_left = kSlabBytes;
    }

    std::mutex m_guard;
    std::unordered_map<size_t, std::vector<void *>> m_free;
    std::byte *m_next = nullptr;
    size_t m_left = 0;
};

TBlockPool &BlockPool()
{
    // Never destroyed: elements may outlive every static.
    static auto *pool = new TBlockPool;
    return *pool;
}

} // namespace

TPropertyArena::~TPropertyArena()
{
    while (FBlocks) {
        TBlock *next = FBlocks->next;
        BlockPool().Give(FBlocks, Rounded(sizeof(TBlock)) + FBlocks->size);
        FBlocks = next;
    }
}

void TPropertyArena::Reserve(size_t bytes, IVYKPropertyOwner *owner)
{
    static_assert(sizeof(void *) != 8 || sizeof(TBlock) == 24);
    bytes = Rounded(bytes);
    if (bytes == 0 || (FBlocks && FBlocks->size - FBlocks->used >= bytes))
        return;
    if (bytes > std::numeric_limits<qint32>::max())
        throw std::bad_alloc();
    auto *block = new (BlockPool().Take(Rounded(sizeof(TBlock)) + bytes))
        TBlock{TPropertyHome{owner}, FBlocks, quint32(bytes), 0, false};
    FBlocks = block;
}

void *TPropertyArena::Allocate(size_t bytes, IVYKPropertyOwner *owner)
{
    bytes = Rounded(bytes);
    if (!FBlocks || FBlocks->size - FBlocks->used < bytes)
        Reserve(std::max(bytes, kFirstBlockBytes), owner);
    void *at = FBlocks->Data() + FBlocks->used;
    FBlocks->used += bytes;
    return at;
}

void *TPropertyArena::AllocateBeside(size_t bytes, IVYKPropertyOwner *owner)
{
    if (FBlocks && FBlocks->sealed && FBlocks->size - FBlocks->used < Rounded(bytes))
        return nullptr;
    return Allocate(bytes, owner);
}

void TPropertyArena::Seal()
{
    if (FBlocks)
        FBlocks->sealed = true;
}

bool TPropertyArena::Holds(const void *at) const
{
    const auto *byte = static_cast<const std::byte *>(at);
    for (TBlock *block = FBlocks; block; block = block->next)
        if (byte >= block->Data() && byte < block->Data() + block->used)
            return true;
    return false;
}

const TPropertyHome *TPropertyArena::HomeOf(const void *at) const
{
    const auto *byte = static_cast<const std::byte *>(at);
    for (const TBlock *block = FBlocks; block; block = block->next)
        if (byte >= block->Data() && byte < block->Data() + block->used)
            return &block->home;
    return nullptr;
}

const TPropertyArena::TBlock *TPropertyArena::FirstBlock() const
{
    // The newest block leads the chain.
    const TBlock *first = FBlocks;
    while (first && first->next)
        first = first->next;
    return first;
}

uintptr_t TPropertyArena::Base() const
{
    const TBlock *first = FirstBlock();
    return first ? reinterpret_cast<uintptr_t>(first->Data()) : 0;
}

bool TPropertyArena::InFirst(const void *at) const
{
    const TBlock *first = FirstBlock();
    if (!first)
        return false;
    const auto *byte = static_cast<const std::byte *>(at);
    const std::byte *data = first->Data();
    return byte >= data && byte < data + first->used;
}

size_t TPropertyArena::Used() const
{
    size_t used = 0;
    for (const TBlock *block = FBlocks; block; block = block->next)
        used += block->used;
    return used;
}

// ---------------------------------------------------------------------------
// TVYKElement: its properties' memory

TVYKElement::~TVYKElement()
{
    // Properties first, in the order they were made, then the tables with
    // their rows; the arena's memory goes last.
    const TPropertyList &list = List();
    const uintptr_t base = ListBase();
    for (size_t i = 0; i < FListedCount; ++i)
        reinterpret_cast<TVYKProperty *>(base + list.listed[i])->~TVYKProperty();
    for (size_t i = 0; i < FUnlistedCount; ++i)
        reinterpret_cast<TVYKProperty *>(base + list.unlisted[i])->~TVYKProperty();
    FListedCount = FUnlistedCount = 0;
    FTables.clear();
}

void TVYKElement::ConstructElement(TVYKElement *owner)
{
    FOwner = owner;
    TPropertyShape shape;
    {
        const std::lock_guard<std::mutex> lock(ShapeGuard());
        if (const auto known = Shapes().find(std::type_index(typeid(*this))); known != Shapes().end()) {
            shape.count = known->second.count;
            shape.bytes = known->second.bytes;
            shape.tables = known->second.tables;
            // Most likely what this element makes too: it is followed
            // while it holds, and given up at the first difference.
            FShared = known->second.last;
        }
    }
    if (!FShared) {
        FOwn.reset(new TPropertyList());
        FOwn->listed.reserve(shape.count);
        FOwn->keys.reserve(shape.count);
    }
    FArena.Reserve(shape.bytes, this);
    FTables.Reserve(shape.tables);
    CreateProperties();
    AfterCreate();
}

void TVYKElement::NoteShape()
{
    FArena.Seal();
    const std::lock_guard<std::mutex> lock(ShapeGuard());
    TPropertyShape &shape = Shapes()[std::type_index(typeid(*this))];
    // Elements of a class may declare more or fewer: size for the most.
    shape.count = std::max<size_t>(shape.count, FListedCount);
    shape.bytes = std::max(shape.bytes, FArena.Used());
    shape.tables = std::max(shape.tables, FTables.AllCount());
    if (FShared && FListedCount == FShared->listed.size() && FUnlistedCount == FShared->unlisted.size()) {
        shape.last = FShared;
        return;
    }
    if (FShared)
        OwnList();
    // Places in the first block only: another block lies anywhere.
    TPropertyList places = *FOwn;
    const uintptr_t base = FArena.Base();
    for (std::vector<uintptr_t> *list : {&places.listed, &places.unlisted})
        for (uintptr_t &at : *list) {
            if (!FArena.InFirst(reinterpret_cast<const void *>(at)))
                return;
            at -= base;
        }
    places.namesDiffer = NamesDiffer(places.keys);
    const TPropertyList *shared = nullptr;
    for (const TPropertyList *known : shape.lists)
        if (*known == places)
            shared = known;
    if (!shared) {
        if (shape.lists.size() >= kMostSharedLists)
            return;
        shared = new TPropertyList(std::move(places));
        shape.lists.push_back(shared);
    }
    FShared = shared;
    FOwn.reset();
    shape.last = shared;
}

const TVYKElement::TPropertyList &TVYKElement::List() const
{
    static const TPropertyList none;
    return FShared ? *FShared : FOwn ? *FOwn : none;
}

uintptr_t TVYKElement::ListBase() const
{
    return FShared ? FArena.Base() : 0;
}

void TVYKElement::TListDeleter::operator()(TPropertyList *list) const
{
    delete list;
}

TVYKProperty *TVYKElement::ListedAt(size_t i) const
{
    return reinterpret_cast<TVYKProperty *>(ListBase() + List().listed[i]);
}

void TVYKElement::OwnList()
{
    std::unique_ptr<TPropertyList, TListDeleter> own(new TPropertyList());
    if (FShared) {
        const uintptr_t base = FArena.Base();
        own->listed.reserve(FShared->listed.size());
        own->keys.reserve(FShared->listed.size());
        for (size_t i = 0; i < FListedCount; ++i) {
            own->listed.push_back(base + FShared->listed[i]);
            own->keys.push_back(FShared->keys[i]);
        }
        for (size_t i = 0; i < FUnlistedCount; ++i)
            own->unlisted.push_back(base + FShared->unlisted[i]);
        own->descriptions.assign(FShared->descriptions.begin(),
                                 FShared->descriptions.begin() + ptrdiff_t(FListedCount + FUnlistedCount));
    }
    FOwn = std::move(own);
    FShared = nullptr;
}

void TVYKElement::ExpectNextDescription() const
{
    const size_t made = size_t(FListedCount) + FUnlistedCount;
    if (FShared && made < FShared->descriptions.size())
        TKeptDescriptions::Expect(FShared->descriptions[made]);
}

void TVYKElement::ListProperty(TVYKProperty *property)
{
    const TPropertyDescription &described = TVYKProperty::TLayout::Description(*property);
    const bool listed = !described.name.isEmpty();
    const quint32 key = described.nameKey;
    const quint32 description = described.index;
    if (FShared) {
        // Still as the shared list has it?
        const uintptr_t at = reinterpret_cast<uintptr_t>(property) - FArena.Base();
        const size_t made = size_t(FListedCount) + FUnlistedCount;
        if (made < FShared->descriptions.size() && FShared->descriptions[made] == description) {
            if (listed) {
                if (FListedCount < FShared->listed.size() && FShared->listed[FListedCount] == at &&
                    FShared->keys[FListedCount] == key && FArena.InFirst(property)) {
                    ++FListedCount;
                    return;
                }
            } else if (FUnlistedCount < FShared->unlisted.size() && FShared->unlisted[FUnlistedCount] == at &&
                       FArena.InFirst(property)) {
                ++FUnlistedCount;
                return;
            }
        }
        OwnList();
    }
    if (!FOwn)
        FOwn.reset(new TPropertyList());
    FOwn->descriptions.push_back(description);
    try {
        if (listed) {
            FOwn->keys.push_back(key);
            try {
                FOwn->listed.push_back(reinterpret_cast<uintptr_t>(property));
            } catch (...) {
                FOwn->keys.pop_back();
                throw;
            }
        } else {
            FOwn->unlisted.push_back(reinterpret_cast<uintptr_t>(property));
        }
    } catch (...) {
        FOwn->descriptions.pop_back();
        throw;
    }
    if (listed)
        ++FListedCount;
    else
        ++FUnlistedCount;
}
void *TVYKElement::PropertyMemory(const TVYKProperty *property, size_t bytes)
{
    // Only the element's own properties: their parts must not outlive its memory.
    return FArena.Holds(property) ? FArena.AllocateBeside(bytes, this) : nullptr;
}

const TPropertyHome *TVYKElement::HomeOf(const TVYKProperty *property) const
{
    return FArena.HomeOf(property);
}
