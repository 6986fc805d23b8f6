#pragma once

// Private storage layout of the elements: where their properties lie in their memory.
// Not to be included outside the model's own units.

#include "uElement.h"

#include <cstdint>
#include <vector>

// Where an element's properties lie in its memory, as places added to the
// address ListBase answers. The elements of a class make the same
// properties in the same places: they share one list (FShared), and an
// element that differs lists its own (FOwn).
struct TVYKElement::TPropertyList
{
    // The listed properties, in the order they were made, with the
    // case-blind keys of their names: a search reads these few words
    // rather than every property object.
    std::vector<uintptr_t> listed;
    std::vector<quint32> keys;
    std::vector<uintptr_t> unlisted;
    // The description of each property, listed or not, in the order
    // made: the next element of the class expects the same.
    std::vector<quint32> descriptions;
    // Every listed name has a key of its own (and none is 0): a name
    // found is the first of it. Worked out once, when a list is shared.
    bool namesDiffer = false;

    bool operator==(const TPropertyList &) const = default;
};
