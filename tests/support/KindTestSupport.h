#pragma once

// Element kinds in tests: they print by their type names in messages and
// failures, and EveryKind lists the kinds a link rule may be asked about.

#include "uClassRegistry.h"

#include <ostream>
#include <vector>

inline std::ostream &operator<<(std::ostream &os, TKind kind)
{
    const std::vector<TElementClass> &classes = TClassRegistry::Global().ElementClasses();
    const int k = int(kind);
    if (k > 0 && k < int(classes.size()))
        return os << classes[size_t(k)].TypeName.toStdString();
    return os << "kind " << k;
}

// Every kind but the element base, in kind order.
inline std::vector<TKind> EveryKind()
{
    std::vector<TKind> kinds;
    for (int k = int(TKind::Project); k < TClassRegistry::KindCount; ++k)
        kinds.push_back(TKind(k));
    return kinds;
}
