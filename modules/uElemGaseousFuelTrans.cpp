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
    return CanLinkToKinds(target, {TKind::GaseousFuelTrans, TKind::Conversion3, TKind::BlendingDepot,
                                   TKind::FillingStation, TKind::Generic});
}

bool TElemGaseousFuelTrans::KeyDataDefault()
{
    return TransportKeyDataDefault(true);
}
