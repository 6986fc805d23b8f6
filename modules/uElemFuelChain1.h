/*
 * Specialises the fuel-chain head for liquids: it overrides property creation, the rule on which
 * module may follow it and the carbon intensity, and it is built only through CreateElement.
 */
#pragma once

// The liquid fuel chain: quantities in volume.

#include "uElemFuelChain.h"

class TElemFuelChain1 : public TElemFuelChain
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("FuelChain1"); }
    QString ModuleTitle() const override { return QStringLiteral("Fuel chain Liquid"); }
    TKind Kind() const override { return TKind::FuelChain1; }
    QString FollowRule(TElement *target) override;
    TExtended CarbonIntensity() override;

protected:
    TElemFuelChain1() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
