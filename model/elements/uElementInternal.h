#pragma once

// What the units of the element share and nothing else needs.

#include <QStringView>

#include <cstddef>

namespace elementinternal {

// Item i of an owning list (of unique_ptr); nullptr outside the range.
template <class Items>
auto ItemAt(const Items &items, int i) -> decltype(items[0].get())
{
    return i >= 0 && size_t(i) < items.size() ? items[size_t(i)].get() : nullptr;
}

template <class Items, class T>
int IndexIn(const Items &items, const T *item)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item)
            return int(i);
    return -1;
}

// Set just before a load makes an element whose UID the file gives; the
// element takes it at once, so that nothing it makes in turn sees it.
inline thread_local bool t_uidFromFile = false;

// Whether a file's tag names a class of element that can be made
// (uElementXml.cpp).
bool IsElementTag(QStringView tag);

} // namespace elementinternal
