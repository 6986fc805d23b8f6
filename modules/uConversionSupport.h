#pragma once

// What the conversion plants and the depots read from their chain: the fuel
// chain above them, its fuel type, and the country they inherit.

#include "uElement.h"
#include "uvykListProperties.h"

class TElemFuelChain;

namespace plant {

// 3 significant digits, "0" for zero: the format of most report values.
QString Sig3(TExtended value);

// Item text of the chain's fuel type; empty when nothing upstream holds one.
QString ChainFuelTypeText(TElement *element);

// The fuel chain upstream, as its own class; nullptr without one.
TElemFuelChain *ChainOf(TElement *element);

// The country of a plant or depot: the user's valid choice, else the module
// upstream, else the project's country; outside a project its own valid
// default.
QString CountryGuidOf(TElement *element, TvykCountry *country);

// The electricity factor of a plant or depot: by default the grid factor of
// its country, which it follows; checked by the module.
void WireElectricityFactor(TElement *module, TvykCountry *country, TVYKfloatWithUnit *factor);

// The results hint of a plant or depot; depots spell their last line their own way.
QString ResultsHintOf(TElement *element, bool depot);

} // namespace plant
