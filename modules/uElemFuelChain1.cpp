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
    // crop, sugarcane, feedstock transport, renewable fuel plant, generic;
    // the gaseous renewable fuel plant only for liquid hydrogen.
    TKindSet allowed = KindBit(8) | KindBit(9) | KindBit(12) | KindBit(16) | KindBit(23);
    if (LiquidChainAllowsGasPlant(FuelTypeText()))
        allowed |= KindBit(18);
    return (allowed & KindBit(target->Kind())) != 0;
}

TExtended TElemFuelChain1::CarbonIntensity()
{
    TExtended ci = PlainCarbonIntensity();
    if (IsLiquidChainPowertrainFuel(FuelTypeText()))
        ci *= HydrogenPowertrainFactor;
    return ci;
}
