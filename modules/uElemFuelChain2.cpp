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
    // The gaseous renewable fuel plant only for the hydrogen gases.
    TKindSet allowed{TKind::CropProduction1, TKind::CropProduction2, TKind::FeedstockTrans, TKind::Generic};
    if (GasChainAllowsGasPlant(FuelTypeText()))
        allowed |= {TKind::Conversion3};
    return allowed.Contains(target->Kind());
}

TExtended TElemFuelChain2::CarbonIntensity()
{
    const TDefaultsReading reading;
    TExtended ci = PlainCarbonIntensity();
    if (IsGasChainPowertrainFuel(FuelTypeText()))
        ci *= HydrogenPowertrainFactor;
    return ci;
}
