#pragma once

// What the units of the properties share and nothing else needs: whole
// numbers read from text and taken from doubles.

#include <QString>

#include <cmath>
#include <limits>

namespace propertiesinternal {

inline bool tryDecimalInt(QStringView text, int &value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

// A whole number held in a double as int. Casting "not a number" or a value
// beyond int is undefined: the first counts as nothing, the others stick to
// the int limits.
inline int wholeToInt(double whole)
{
    if (std::isnan(whole))
        return 0;
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

// Ties to even, as the variant and rounding routines of the platform do.
inline int roundEven(double value)
{
    return wholeToInt(std::nearbyint(value));
}

inline int truncToInt(double value)
{
    return wholeToInt(std::trunc(value));
}

} // namespace propertiesinternal
