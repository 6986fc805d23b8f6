/*
 * Builds the UCO and tallow plant. Its waste management credit and yield are created before the
 * shared set. The credit joins the summed terms before allocation and the conservative factor are
 * applied.
 */
#include "uElemConversion2.h"

using namespace Qt::StringLiterals;

void TElemConversion2::CreateProperties()
{
    CreditAWM = AddFloatWithUnit({.name = u"CreditAWM"_s,
                                  .caption = u"Credit for alternative waste management"_s,
                                  .unitSpec = u"0:(CO2e)"_s,
                                  .unit = UnitOf<TVYKUnitMassPerBiofuel>});
    PlantYield = NewPlantYield();
    CreatePlantProperties(false);
}

void TElemConversion2::AfterCreate()
{
    TElemConversion::AfterCreate();
    RelateYieldToCoproducts(PlantYield);
}

bool TElemConversion2::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    return ApplyPlantInheritedDefaults(version, force, filter);
}

QString TElemConversion2::FollowRule(TElement *target)
{
    return FollowedOnlyBy(
        target, {TKind::LiquidFuelTrans, TKind::Generic},
        QStringLiteral("a UCO & tallow plant is followed only by liquid fuel transport or a generic module"));
}

TExtended TElemConversion2::Yield()
{
    return PlantYield->AsFloat();
}

TExtended TElemConversion2::ModuleTotal()
{
    // An unknown fuel type makes the whole plant 0, carbon capture included.
    if (!FuelTypeKnown())
        return 0;
    // Allocation multiplies the whole sum, CreditAWM included, and carbon capture stays outside
    // both factors.
    return (ChemicalEmissions() + FuelEmissions() + ElectricityEmissions() + CoproductCredits() +
            TExtended(CreditAWM->AsFloat())) *
               AllocationFactor() * ConservativeFactor() -
           TExtended(CarbonCapture->AsFloat());
}

bool TElemConversion2::KeyDataDefault()
{
    if (KeyDataAlwaysDefault(Methodology()))
        return true;
    // CreditAWM counts among the key data, so editing it means the plant no longer shows defaults.
    return AllShowDefaults({ElectricityUsed, PlantYield, CreditAWM}, {Chemicals, Coproducts, Fuelperbiofuels});
}
