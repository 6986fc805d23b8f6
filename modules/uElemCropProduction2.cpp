#include "uElemCropProduction2.h"

#include "uHelpers.h"

void TElemCropProduction2::CreateProperties()
{
    // AreaBurnt is a fraction of the area; reports show it as a percentage.
    FAreaBurnt = AddProperty(new TVYKfloat(this, 3, QStringLiteral("%30"),
                                           QStringLiteral("Area of cane burnt during harvest (percent)"),
                                           QStringLiteral("AreaBurnt")));
    FBurningEF = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%0"), QStringLiteral("2:(CO2e)?(residue)"),
                                                   &MakeUnit<TVYKUnitMassPerMass>,
                                                   QStringLiteral("Emissions factor for burnt cane"),
                                                   QStringLiteral("BurningEF")));
    FTrashYield = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%30"), QStringLiteral("2:(Trash)?(cane)"),
                                                    &MakeUnit<TVYKUnitMassPerMass>, QStringLiteral("Trash yield"),
                                                    QStringLiteral("TrashYield")));
    CreateCommonProperties();
}

TElementFactory TElemCropProduction2::ElementClass() const
{
    return &ElementFactory<TElemCropProduction2>;
}

bool TElemCropProduction2::CanLinkTo(TElement *target)
{
    if (!TElemCropProduction::CanLinkTo(target))
        return false;
    const int kind = target->Kind();
    return kind == 12 || kind == 23;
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
