// The memory of an element's properties: one arena per element, sized
// from what the element's class needed before.

#include "uElement.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <typeindex>
#include <unordered_map>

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

} // namespace

TPropertyArena::~TPropertyArena()
{
    while (FBlocks) {
        TBlock *next = FBlocks->next;
        ::operator delete(FBlocks);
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
    auto *block = static_cast<TBlock *>(::operator new(Rounded(sizeof(TBlock)) + bytes));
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
