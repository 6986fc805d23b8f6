#include "uElemGaseousFuelTrans.h"

void TElemGaseousFuelTrans::CreateProperties()
{
    TransportFuelUsed = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("0:(Fuel)"),
                                                          &MakeUnit<TVYKUnitEnergyPerVolume>,
                                                          QStringLiteral("Transport fuel used"),
                                                          QStringLiteral("TransportFuelUsed")));
    CreateEnergyIntensity();
    CreateTransportSet();
}

TElementFactory TElemGaseousFuelTrans::ElementClass() const
{
    return &ElementFactory<TElemGaseousFuelTrans>;
}

bool TElemGaseousFuelTrans::CanLinkTo(TElement *target)
{
    // Gaseous fuel transport, gaseous renewable fuel plant, depot, filling
    // station, generic module.
    return CanLinkToKinds(target, KindBit(14) | KindBit(18) | KindBit(21) | KindBit(22) | KindBit(23));
}

bool TElemGaseousFuelTrans::KeyDataDefault()
{
    return TransportKeyDataDefault(true);
}
