/*
 * Gaseous fuel transport. It registers a stored transport-fuel figure and the energy intensity
 * ahead of the common transport set, and it limits which modules may follow. It judges its key
 * data as default by the transport rule that also treats methodologies before 2011 as default.
 */
#include "uElemGaseousFuelTrans.h"

using namespace Qt::StringLiterals;

void TElemGaseousFuelTrans::CreateProperties()
{
    TransportFuelUsed = AddFloatWithUnit({.name = u"TransportFuelUsed"_s,
                                          .caption = u"Transport fuel used"_s,
                                          .unitSpec = u"0:(Fuel)"_s,
                                          .unit = UnitOf<TVYKUnitEnergyPerVolume>});
    // Creating EnergyIntensity here, before CreateTransportSet, makes that method skip its own
    // creation and keeps this property order.
    CreateEnergyIntensity();
    CreateTransportSet();
}

TElementFactory TElemGaseousFuelTrans::ElementClass() const
{
    return &ElementFactory<TElemGaseousFuelTrans>;
}

QString TElemGaseousFuelTrans::FollowRule(TElement *target)
{
    return FollowedOnlyBy(
        target,
        {TKind::GaseousFuelTrans, TKind::Conversion3, TKind::BlendingDepot, TKind::FillingStation, TKind::Generic},
        QStringLiteral("gaseous fuel transport is followed only by gaseous fuel transport, a "
                       "gaseous renewable fuel plant, a depot, a filling station or a generic "
                       "module"));
}

bool TElemGaseousFuelTrans::KeyDataDefault()
{
    return TransportKeyDataDefault(true);
}
