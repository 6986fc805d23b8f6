#pragma once

// What the units of the defaults database share and nothing else needs:
// reading numbers and "key=value" lines, and finding children by name.

#include "uDefaults.h"

#include <limits>

namespace defaultsinternal {

inline const QChar kEscape = QLatin1Char('\\');

// What may give an item of any value list another row or end a list: a list
// made, read, cleared or freed, or its lines, changed in place, parsed anew;
// and a look-up read or cleared, whose tables name such rows. The one place
// the value lists and look-ups tell the change notice.
void ValueListsChanged();

// The first of the places a text's place is sought in, in a table of
// `slots` (a power of two) remembered places; the next few follow it.
// `salt` tells apart answers kept for one text and different numbers.
inline size_t HomeOfPlace(const QChar *at, size_t slots, quint32 salt = 0)
{
    return size_t(((quint64(quintptr(at)) + salt) * 0x9E3779B97F4A7C15ull) >> 40) & (slots - 1);
}

constexpr size_t kPlaceProbes = 4;

// A whole decimal number, sign allowed, nothing else (no blanks).
inline bool StrictInt(QStringView text, int &value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

inline int IntOr(const QString &text, int def)
{
    int v;
    return StrictInt(text, v) ? v : def;
}

inline int TrimmedIntOr(const QString &text, int def)
{
    return IntOr(TrimBlanks(text), def);
}

// Key and value of a "key=value" line; without "=" the whole line is the key.
inline QString KeyOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

inline QString ValueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

template <class T>
bool IdentPredicate(const TBaseElem *child, const QString &text)
{
    return dynamic_cast<const T *>(child) && SameTextIgnoringAsciiCase(child->Ident, text);
}

// Finds a child by name ignoring case; a missing one is added with `newIdent`.
// `names` remembers where a name was found; a child renamed since is sought afresh.
template <class T, class NewIdent>
T *ChildByIdent(TBaseElemList *list, const TChildNames &names, const QString &name, NewIdent newIdent)
{
    int i = names.Find(list->Children, name);
    if (i < 0 || !IdentPredicate<T>(list->Item(i), name)) {
        i = list->FindIndex(&IdentPredicate<T>, name);
        if (i >= 0)
            names.Remember(list->Children, name, i);
    }
    if (i >= 0)
        return static_cast<T *>(list->Item(i));
    auto *child = static_cast<T *>(list->AddNew());
    child->Ident = newIdent();
    return child;
}

} // namespace defaultsinternal
