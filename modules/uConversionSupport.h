#pragma once

// What the conversion plants, the depots and their rows share: numbers read
// from the defaults data, the chain's fuel type, the country a module
// inherits along its chain, hint lines and the grid of the chemical and
// fuel rows.

#include "uElement.h"
#include "uvykListProperties.h"

class TElemFuelChain;

namespace plant {

// Methodology index of the element's defaults version; 0 without one.
int Methodology(TElement *element);

// A number of the defaults data ("." decimal); 0 when empty or no number.
TExtended DataNumber(const QString &text);

// The number in a column of the list property's item; 0 without one.
TExtended ItemNumber(const TVYKList *list, const char *columnName);

bool SameText(const QString &a, const char *b);

// Item text of the chain's fuel type; empty when nothing upstream holds one.
QString ChainFuelTypeText(TElement *element);

// The fuel chain upstream, as its own class; nullptr without one.
TElemFuelChain *ChainOf(TElement *element);

// The country of a module that holds one: the user's valid choice, else the
// module upstream, else the project's country, else its own valid default.
QString InheritedCountryGuid(TElement *element, TvykCountry *country);
// Offers CountryGuid to the country as its new default.
bool ApplyInheritedCountry(TElement *element, TvykCountry *country, bool force);

// caption + ": <b>" + value + "</b><br>".
QString HintLine(const QString &caption, const QString &value);
// A float's line: its value and the name of its stored unit.
QString HintLineWithUnit(const TVYKfloatWithUnit *property);

// The results hint of a plant or depot; `lastCaption` starts its last line.
QString ModuleResultsHint(TElement *element, const QString &lastCaption);

// 3 significant digits, "0" for zero: the format of most report values.
QString Sig3(TExtended value);

// The grid of a row that multiplies a use by an emission factor:
// type, description, use and factor with their units, and the emissions.
enum TUseRowColumn { ucType = 0, ucDescription, ucUse, ucUseUnit, ucFactor, ucFactorUnit, ucTotal, ucCount };

struct TUseRowProperties
{
    TVYKList *Type;
    TVYKString *Description;
    TVYKfloatWithUnit *Use;
    TVYKfloatWithUnit *Factor;
};

void SetupUseRowColumns(TGridColumns &grid);
TColumnEditorKind UseRowEditorKind(int column);
TVYKProperty *UseRowProperty(const TUseRowProperties &row, int column);
TCellEditorSpec UseRowEditorSpec(const TUseRowProperties &row, int column, int factorDecimals);
QString UseRowCellText(const TUseRowProperties &row, int column, TExtended emissions);
// Stores an edit; the type column selects the item at the index given and
// then accepts the defaults of `accepted`. False for a column without editor.
bool ApplyUseRowEdit(const TUseRowProperties &row, const QVariant &value, int column,
                     std::initializer_list<TVYKProperty *> accepted);

} // namespace plant
