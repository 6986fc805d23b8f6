/*
 * Liquid fuel transport. It registers hydrogen-emission and methane-loss figures ahead of the
 * common transport set, and it limits which modules may follow. Its module total is the rows'
 * transport-fuel emissions plus a hydrogen leakage term, which only a liquid-hydrogen chain gets.
 * Its key data count as default by the transport rule, without the blanket default before 2011.
 */
#include "uElemLiquidFuelTrans.h"

#include "uFuelChainRules.h"
#include "uModuleSupport.h"

using namespace Qt::StringLiterals;

void TElemLiquidFuelTrans::CreateProperties()
{
    H2emissions = AddFloatWithUnit({.name = u"H2emissions"_s,
                                    .caption = u"Hydrogen emissions"_s,
                                    .unitSpec = u"0.0:(H2)?(biofuel)"_s,
                                    .unit = UnitOf<TVYKUnitEnergyPerEnergy>});
    Losses = AddFloatWithUnit({.name = u"Losses"_s,
                               .caption = u"Methane losses"_s,
                               .tolerance = u"%50"_s,
                               .unitSpec = u"0.1:(CO2e)?(biofuel)"_s,
                               .unit = UnitOf<TVYKUnitMassPerEnergy>});
    CreateTransportSet();
}

TElementFactory TElemLiquidFuelTrans::ElementClass() const
{
    return &ElementFactory<TElemLiquidFuelTrans>;
}

QString TElemLiquidFuelTrans::FollowRule(TElement *target)
{
    return FollowedOnlyBy(target,
                          {TKind::LiquidFuelTrans, TKind::Conversion1, TKind::ConversionETBE, TKind::BlendingDepot,
                           TKind::FillingStation, TKind::Generic},
                          QStringLiteral("liquid fuel transport is followed only by liquid fuel transport, a "
                                         "renewable fuel or bioETBE plant, a depot, a filling station or a generic "
                                         "module"));
}

TExtended TElemLiquidFuelTrans::HydrogenLeakage()
{
    TVYKList *fuel = FuelTypeProducedProperty();
    const QString liquidHydrogen = QString::fromLatin1(FuelTypeTexts::LiquidHydrogenRFNBO);
    // With no produced fuel type, or one that is not liquid hydrogen, leakage contributes nothing.
    if (!fuel || !IsLiquidHydrogen(fuel->ItemText()))
        return 0;
    // The emission factor comes from the generic hydrogen fuel row, while the heating value comes
    // from the liquid-hydrogen RFNBO fuel type; both are read as cell text and converted to
    // numbers.
    const TExtended ef =
        InvariantNumber(MapCellText(QStringLiteral("Fueltype"), QStringLiteral("Hydrogen"), QStringLiteral("FuelEF")));
    const TExtended lhv = InvariantNumber(
        MapCellText(QStringLiteral("FuelTypeProduced"), liquidHydrogen, QStringLiteral("FuelLHVperkg")));
    // MJ per kg of hydrogen × kg CO2e per MJ × share lost, per tonne.
    return lhv * (ef * H2emissions->AsFloat()) * 1000;
}

TExtended TElemLiquidFuelTrans::ModuleTotal()
{
    return TransportFuelEmissions() + HydrogenLeakage();
}

bool TElemLiquidFuelTrans::KeyDataDefault()
{
    // Passing false means that before 2011 the module is default only when distance, intensity and
    // mode are all default.
    return TransportKeyDataDefault(false);
}
