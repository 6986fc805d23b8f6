#pragma once

// The memory of an element's properties; uElement.h includes it.

#include <cstddef>
#include <cstdint>

class IVYKPropertyOwner;
struct TPropertyHome;

// Memory for the properties of one element, freed with the element once
// they are destroyed: a property costs its size and no allocation of its
// own. One block sized from what the element's class needed before; more
// blocks only while a class is first met or an element outgrows its class.
// Hand-made rather than a std::pmr resource: a property finds its owner at
// the head of the block it lies in, which a resource does not show.
class TPropertyArena
{
public:
    TPropertyArena() = default;
    ~TPropertyArena();
    TPropertyArena(const TPropertyArena &) = delete;
    TPropertyArena &operator=(const TPropertyArena &) = delete;

    // Room for `bytes` before another block is needed. Each block's head
    // names `owner`, the element whose properties it holds.
    void Reserve(size_t bytes, IVYKPropertyOwner *owner);
    // `bytes` aligned for any property.
    void *Allocate(size_t bytes, IVYKPropertyOwner *owner);
    // After Seal, `bytes` only when the block in use has room for them,
    // else nullptr; before, as Allocate.
    void *AllocateBeside(size_t bytes, IVYKPropertyOwner *owner);
    // Ends the making of an element's properties: what the class needed is known.
    void Seal();
    // Whether `at` lies in memory handed out here.
    bool Holds(const void *at) const;
    // The head of the block `at` lies in; nullptr when none here holds it.
    const TPropertyHome *HomeOf(const void *at) const;
    // The bytes handed out so far.
    size_t Used() const;
    // Where the first block's memory starts (0 before there is one), and
    // whether `at` lies in that block's memory handed out so far.
    uintptr_t Base() const;
    bool InFirst(const void *at) const;

    // Properties hold pointers, doubles and strings: no more is needed, and
    // the heap's 16 would add 8 bytes to most of them.
    static constexpr size_t kAlign = 8;
    static size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

private:
    struct TBlock;
    const TBlock *FirstBlock() const;
    TBlock *FBlocks = nullptr;
};
