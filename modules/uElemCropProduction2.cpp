#include "uElemCropProduction2.h"

#include "uHelpers.h"

using namespace Qt::StringLiterals;

void TElemCropProduction2::CreateProperties()
{
    // AreaBurnt is a fraction of the area; reports show it as a percentage.
    FAreaBurnt = AddFloat(
        {.name = u"AreaBurnt"_s, .caption = u"Area of cane burnt during harvest (percent)"_s, .tolerance = u"%30"_s});
    FBurningEF = AddFloatWithUnit({.name = u"BurningEF"_s,
                                   .caption = u"Emissions factor for burnt cane"_s,
                                   .tolerance = u"%0"_s,
                                   .unitSpec = u"2:(CO2e)?(residue)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerMass>});
    FTrashYield = AddFloatWithUnit({.name = u"TrashYield"_s,
                                    .caption = u"Trash yield"_s,
                                    .tolerance = u"%30"_s,
                                    .unitSpec = u"2:(Trash)?(cane)"_s,
                                    .unit = UnitOf<TVYKUnitMassPerMass>});
    CreateCommonProperties();
}

TElementFactory TElemCropProduction2::ElementClass() const
{
    return &ElementFactory<TElemCropProduction2>;
}

QString TElemCropProduction2::FollowRule(TElement *target)
{
    return FollowedOnlyBy(
        target, {TKind::FeedstockTrans, TKind::Generic},
        QStringLiteral("sugarcane production is followed only by feedstock transport or a generic module"));
}

TExtended TElemCropProduction2::CaneBurningEmissions()
{
    // Both factors are held per tonne (kg CO2e per t of trash, kg of trash per
    // t of cane): their product is per tonne squared, so a thousandth of it is
    // kg CO2e per tonne of cane like the other terms of the total.
    return TExtended(FAreaBurnt->AsFloat()) * FBurningEF->AsFloat() * FTrashYield->AsFloat() / 1000;
}

TExtended TElemCropProduction2::ModuleTotal()
{
    TExtended impact = 0, yield = 0;
    if (NUTS2Values(impact, yield))
        return LandUseChangePerTonne(yield) + impact;
    return CalculatedTotal() + CaneBurningEmissions();
}

QString TElemCropProduction2::FieldText(const QString &name, bool display)
{
    if (name.compare(QStringLiteral("AreaBurnt"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(FAreaBurnt->Digits(), QStringLiteral("0"), TExtended(FAreaBurnt->AsFloat()) * 100) +
               QStringLiteral(" %");
    if (name.compare(QStringLiteral("EmissionsBurning"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), CaneBurningEmissions());
    return TElemCropProduction::FieldText(name, display);
}
