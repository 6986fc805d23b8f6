#include "uElemFuelChain2.h"

void TElemFuelChain2::CreateProperties()
{
    CreateChainProperties(false);
}

bool TElemFuelChain2::CanLinkTo(TElement *target)
{
    if (!TElemFuelChain::CanLinkTo(target))
        return false;
    if (!FuelTypeProducedProperty())
        return true;
    // crop, sugarcane, feedstock transport, generic; the gaseous renewable
    // fuel plant only for the hydrogen gases.
    TKindSet allowed = KindBit(8) | KindBit(9) | KindBit(12) | KindBit(23);
    if (GasChainAllowsGasPlant(FuelTypeText()))
        allowed |= KindBit(18);
    return (allowed & KindBit(target->Kind())) != 0;
}

TExtended TElemFuelChain2::CarbonIntensity()
{
    TExtended ci = PlainCarbonIntensity();
    if (IsGasChainPowertrainFuel(FuelTypeText()))
        ci *= HydrogenPowertrainFactor;
    return ci;
}
