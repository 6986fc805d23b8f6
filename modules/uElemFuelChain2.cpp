/*
 * Gas fuel chain behaviour. Its properties are registered without volume quantities, and its first
 * module is limited to the listed kinds. The plain carbon intensity is scaled by the hydrogen
 * powertrain factor when the gas-chain rule accepts the fuel type.
 */
#include "uElemFuelChain2.h"

void TElemFuelChain2::CreateProperties()
{
    CreateChainProperties(false);
}

QString TElemFuelChain2::FollowRule(TElement *target)
{
    if (!FuelTypeProducedProperty())
        return {};
    if (target->Kind() == TKind::Conversion3 && !GasChainAllowsGasPlant(FuelTypeText()))
        return QStringLiteral("a gaseous renewable fuel plant starts a gas fuel chain only for compressed hydrogen "
                              "and the RFNBO H2 gases");
    // Unlike the liquid chain, Conversion1 is missing from this list, and a Conversion3 that
    // passed the check above must still be in it.
    return FollowedOnlyBy(
        target,
        {TKind::CropProduction1, TKind::CropProduction2, TKind::FeedstockTrans, TKind::Conversion3, TKind::Generic},
        QStringLiteral("a gas fuel chain starts only with crop or sugarcane production, feedstock "
                       "transport or a generic module"));
}

TExtended TElemFuelChain2::CarbonIntensity()
{
    const TDefaultsReading reading;
    TExtended ci = PlainCarbonIntensity();
    if (IsGasChainPowertrainFuel(FuelTypeText()))
        ci *= HydrogenPowertrainFactor;
    return ci;
}
