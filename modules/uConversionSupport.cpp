/*
 * Helpers shared by conversion plants and depots. They cover number formatting, the fuel chain and
 * fuel type found upstream, the country they inherit, the electricity factor tied to that country,
 * and the results hint.
 */
#include "uConversionSupport.h"

#include "uElemFuelChain.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uHelpers.h"
#include "uModuleSupport.h"

namespace plant {

QString Sig3(TExtended value)
{
    return FormatSignificant(3, QStringLiteral("0"), value);
}

QString ChainFuelTypeText(TElement *element)
{
    const TVYKList *fuelType = element ? element->FuelTypeProducedProperty() : nullptr;
    return fuelType ? fuelType->ItemText() : QString();
}

TElemFuelChain *ChainOf(TElement *element)
{
    // The upstream fuel chain goes through CastDown with TElemFuelChain and its two subclasses; a
    // null element gives nullptr.
    return element ? CastDown<TElemFuelChain, TElemFuelChain1, TElemFuelChain2>(element->FuelChain()) : nullptr;
}

QString CountryFromUpstreamOf(TElement *element, const TvykCountry *country, const QString &upstreamGuid)
{
    const QString guid = UpstreamOrProjectCountryGuid(element, upstreamGuid);
    if (!guid.isEmpty())
        return guid;
    const TElement *root = element->Root();
    // Under a project root other than the element itself, an empty upstream or project guid stays
    // empty. Only a module outside a project falls back to its own text, and only if that text is
    // a guid in the country list.
    if (root && root != element && root->Kind() == TKind::Project)
        return guid;
    const QString own = country->AsText();
    return country->IndexOfGuid(own) >= 0 ? own : QString();
}

void WireElectricityFactor(TElement *module, TvykCountry *country, TVYKfloatWithUnit *factor)
{
    // The default is read from the country's ElectricityEF column, which is why the factor is
    // registered as the country's dependent below.
    factor->Handlers().OnGetDefault = [country](TVYKProperty *) -> QVariant {
        return ItemColumnNumber(country, QStringLiteral("ElectricityEF"));
    };
    factor->Handlers().OnValidate = [module](TVYKProperty *p, QString &message) {
        return module->CheckElectricityFactor(p, message);
    };
    country->AddDependent(factor);
}

QString ResultsHintOf(TElement *element, bool depot)
{
    QString hint = OutputResultsHint(element, QStringLiteral("Contribution of this module to fuel chain:  <b>"));
    // Depots swap the total line for their own spelling of it; plants keep the hint as
    // OutputResultsHint builds it.
    if (depot)
        hint.replace(QStringLiteral("Total emissions up to this module: <b>"),
                     QStringLiteral("Total emmissions up to this module: <b>"));
    return hint;
}

} // namespace plant
