#include "uElemGaseousFuelTrans.h"

using namespace Qt::StringLiterals;

void TElemGaseousFuelTrans::CreateProperties()
{
    TransportFuelUsed = AddFloatWithUnit({.name = u"TransportFuelUsed"_s,
                                          .caption = u"Transport fuel used"_s,
                                          .unitSpec = u"0:(Fuel)"_s,
                                          .unit = UnitOf<TVYKUnitEnergyPerVolume>});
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
