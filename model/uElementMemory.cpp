// The memory of an element's properties: one arena per element, sized
// from what the element's class needed before.

#include "uElement.h"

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
// they listed and the bytes of their memory.
struct TPropertyShape
{
    size_t count = 0;
    size_t bytes = 0;
};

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

TPropertyShape KnownShape(const std::type_info &type)
{
    const std::lock_guard<std::mutex> lock(ShapeGuard());
    const auto known = Shapes().find(std::type_index(type));
    return known == Shapes().end() ? TPropertyShape() : known->second;
}

} // namespace

// ---------------------------------------------------------------------------
// TPropertyArena

struct TPropertyArena::TBlock
{
    TBlock *next;
    quint32 size;
    quint32 used;
    bool sealed;

    std::byte *Data() { return reinterpret_cast<std::byte *>(this) + Rounded(sizeof(TBlock)); }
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
    static size_t PoolRounded(size_t bytes) { return (bytes + 15) & ~size_t(15); }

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

void TPropertyArena::Reserve(size_t bytes)
{
    bytes = Rounded(bytes);
    if (bytes == 0 || (FBlocks && FBlocks->size - FBlocks->used >= bytes))
        return;
    if (bytes > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    auto *block = static_cast<TBlock *>(BlockPool().Take(Rounded(sizeof(TBlock)) + bytes));
    *block = TBlock{FBlocks, quint32(bytes), 0, false};
    FBlocks = block;
}

void *TPropertyArena::Allocate(size_t bytes)
{
    bytes = Rounded(bytes);
    if (!FBlocks || FBlocks->size - FBlocks->used < bytes)
        Reserve(std::max(bytes, kFirstBlockBytes));
    void *at = FBlocks->Data() + FBlocks->used;
    FBlocks->used += bytes;
    return at;
}

void *TPropertyArena::AllocateBeside(size_t bytes)
{
    if (FBlocks && FBlocks->sealed && FBlocks->size - FBlocks->used < Rounded(bytes))
        return nullptr;
    return Allocate(bytes);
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
    for (TVYKProperty *p : FProperties)
        p->~TVYKProperty();
    FProperties.clear();
    for (TVYKProperty *p : FUnlisted)
        p->~TVYKProperty();
    FUnlisted.clear();
    FArrays.clear();
    FUnnamedArrays.clear();
}

void TVYKElement::ConstructElement(TVYKElement *owner)
{
    FOwner = owner;
    const TPropertyShape shape = KnownShape(typeid(*this));
    FProperties.reserve(shape.count);
    FNameKeys.reserve(shape.count);
    FArena.Reserve(shape.bytes);
    CreateProperties();
    AfterCreate();
}

void TVYKElement::NoteShape()
{
    FArena.Seal();
    const std::lock_guard<std::mutex> lock(ShapeGuard());
    TPropertyShape &shape = Shapes()[std::type_index(typeid(*this))];
    // Elements of a class may declare more or fewer: size for the most.
    shape.count = std::max(shape.count, FProperties.size());
    shape.bytes = std::max(shape.bytes, FArena.Used());
}

void *TVYKElement::PropertyMemory(const TVYKProperty *property, size_t bytes)
{
    // Only the element's own properties: their parts must not outlive its memory.
    return FArena.Holds(property) ? FArena.AllocateBeside(bytes) : nullptr;
}
