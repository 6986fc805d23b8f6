/*
 * Liquid fuel chain behaviour. Its properties are registered with quantities counted in volume,
 * and only the listed kinds may be its first module. Its carbon intensity is the plain intensity,
 * scaled by the hydrogen powertrain factor when the liquid-chain rule accepts the fuel type.
 */
#include "uElemFuelChain1.h"

void TElemFuelChain1::CreateProperties()
{
    CreateChainProperties(true);
}

QString TElemFuelChain1::FollowRule(TElement *target)
{
    // Without a produced fuel type property there is nothing to judge against, so no objection is
    // returned for any first module.
    if (!FuelTypeProducedProperty())
        return {};
    if (target->Kind() == TKind::Conversion3 && !LiquidChainAllowsGasPlant(FuelTypeText()))
        return QStringLiteral("a gaseous renewable fuel plant starts a liquid fuel chain only for liquid hydrogen");
    return FollowedOnlyBy(target,
                          {TKind::CropProduction1, TKind::CropProduction2, TKind::FeedstockTrans, TKind::Conversion1,
                           TKind::Conversion3, TKind::Generic},
                          QStringLiteral("a liquid fuel chain starts only with crop or sugarcane production, "
                                         "feedstock transport, a renewable fuel plant or a generic module"));
}

TExtended TElemFuelChain1::CarbonIntensity()
{
    const TDefaultsReading reading;
    TExtended ci = PlainCarbonIntensity();
    // E.g. a plain intensity of 30 g CO2e/MJ is multiplied by HydrogenPowertrainFactor only for a
    // fuel type the rule accepts; a chain that cannot be computed stays 0 either way.
    if (IsLiquidChainPowertrainFuel(FuelTypeText()))
        ci *= HydrogenPowertrainFactor;
    return ci;
}
