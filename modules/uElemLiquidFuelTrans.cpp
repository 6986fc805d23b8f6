#include "uElemLiquidFuelTrans.h"

#include "uModuleSupport.h"

void TElemLiquidFuelTrans::CreateProperties()
{
    H2emissions = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("0.0:(H2)?(biofuel)"),
                                                    &MakeUnit<TVYKUnitEnergyPerEnergy>,
                                                    QStringLiteral("Hydrogen emissions"), QStringLiteral("H2emissions")));
    Losses = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%50"), QStringLiteral("0.1:(CO2e)?(biofuel)"),
                                               &MakeUnit<TVYKUnitMassPerEnergy>, QStringLiteral("Methane losses"),
                                               QStringLiteral("Losses")));
    CreateTransportSet();
}

TElementFactory TElemLiquidFuelTrans::ElementClass() const
{
    return &ElementFactory<TElemLiquidFuelTrans>;
}

bool TElemLiquidFuelTrans::CanLinkTo(TElement *target)
{
    return CanLinkToKinds(target, {TKind::LiquidFuelTrans, TKind::Conversion1, TKind::ConversionETBE,
                                   TKind::BlendingDepot, TKind::FillingStation, TKind::Generic});
}

TExtended TElemLiquidFuelTrans::HydrogenLeakage()
{
    TVYKList *fuel = FuelTypeProducedProperty();
    const QString liquidHydrogen = QStringLiteral("Liquid Hydrogen - RFNBO");
    if (!fuel || fuel->ItemText().compare(liquidHydrogen, Qt::CaseInsensitive) != 0)
        return 0;
    const TExtended ef = InvariantNumber(MapCellText(QStringLiteral("Fueltype"), QStringLiteral("Hydrogen"),
                                                     QStringLiteral("FuelEF")));
    const TExtended lhv = InvariantNumber(MapCellText(QStringLiteral("FuelTypeProduced"), liquidHydrogen,
                                                      QStringLiteral("FuelLHVperkg")));
    // MJ per kg of hydrogen × kg CO2e per MJ × share lost, per tonne.
    return lhv * (ef * H2emissions->AsFloat()) * 1000;
}

TExtended TElemLiquidFuelTrans::ModuleTotal()
{
    return TransportFuelEmissions() + HydrogenLeakage();
}

bool TElemLiquidFuelTrans::KeyDataDefault()
{
    return TransportKeyDataDefault(false);
}
