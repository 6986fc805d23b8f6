#include "uElemFuelChain1.h"

void TElemFuelChain1::CreateProperties()
{
    CreateChainProperties(true);
}

bool TElemFuelChain1::CanLinkTo(TElement *target)
{
    if (!TElemFuelChain::CanLinkTo(target))
        return false;
    if (!FuelTypeProducedProperty())
        return true;
    // The gaseous renewable fuel plant only for liquid hydrogen.
    TKindSet allowed{TKind::CropProduction1, TKind::CropProduction2, TKind::FeedstockTrans, TKind::Conversion1,
                     TKind::Generic};
    if (LiquidChainAllowsGasPlant(FuelTypeText()))
        allowed |= {TKind::Conversion3};
    return allowed.Contains(target->Kind());
}

TExtended TElemFuelChain1::CarbonIntensity()
{
    const TDefaultsReading reading;
    TExtended ci = PlainCarbonIntensity();
    if (IsLiquidChainPowertrainFuel(FuelTypeText()))
        ci *= HydrogenPowertrainFactor;
    return ci;
}
