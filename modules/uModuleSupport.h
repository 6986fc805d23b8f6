#pragma once

// Pieces shared by the process modules of this layer: hint lines, the
// results hint on "per tonne of output", country inheritance along a chain,
// numbers read from value-list columns and the fuel-row grid.

#include "uElement.h"
#include "uvykListProperties.h"

#include <typeinfo>

// The object as class T (nullptr when it is none). The classes it is most
// often are told by its type at once: a dynamic_cast walks the whole tree
// of an element's bases, and the arithmetic asks on every read.
template <class T, class... Likely, class From>
T *CastDown(From *from)
{
    if (!from)
        return nullptr;
    const std::type_info &type = typeid(*from);
    T *found = nullptr;
    (void)((type == typeid(Likely) && (found = static_cast<Likely *>(from), true)) || ...);
    return found ? found : dynamic_cast<T *>(from);
}

// Methodology index of the element's defaults version; 0 without one.
int MethodologyOf(TElement *element);

// A number from the defaults data ("." decimal); 0 when empty or no number.
double InvariantNumber(const QString &text);

// caption + ": <b>" + value + "</b><br>", one line of a hint header.
QString HintLine(const QString &caption, const QString &value);
// A float's line: its text and the name of its base unit.
QString HintLineWithBaseUnit(const TVYKfloatWithUnit *property);

// The results hint of a module whose total is per tonne of its output.
// `contributionCaption` is the caption of the second line up to its "<b>".
QString OutputResultsHint(TElement *element, const QString &contributionCaption);

// The country of a module that holds one: a valid user choice answers
// itself, else the element upstream, else the root project's country.
// The first is the module's own answer, the second how it takes the one
// from upstream.
bool OwnUserCountryGuid(const TvykCountry *country, QString &guid);
QString UpstreamOrProjectCountryGuid(TElement *element, const QString &upstreamGuid);
// Offers that country to the property as its new default.
bool ApplyInheritedCountry(TElement *element, TvykCountry *country, bool force);

// The value of a list column as a number, read from the property's item.
double ItemColumnNumber(const TVYKList *list, const QString &columnName);
// The same column's numbers as the defaults parsed them, all 0 without an item.
TItemNumber ItemColumnNumbers(const TVYKList *list, const QString &columnName);
// The text of a list column for the property's item, as ColumnText gives it
// in the owner's version, through the row the property keeps.
QString ItemColumnText(const TVYKList *list, const QString &columnName);

// Properties that modules and rows of several classes declare alike.
// The electricity emissions factor of a module that uses electricity.
TFloatWithUnitSpec ElectricityEFSpec();
// The emissions factor and the type of the fuel of a fuel row.
TFloatWithUnitSpec FuelEFSpec();
TListSpec FuelTypeSpec();
