/*
 * Specialises the fuel-chain head for gas: it overrides property creation, the follow rule and the
 * carbon intensity, and the base class's IsGasChain tests for this kind.
 */
#pragma once

// The gaseous fuel chain.

#include "uElemFuelChain.h"

class TElemFuelChain2 : public TElemFuelChain
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("FuelChain2"); }
    QString ModuleTitle() const override { return QStringLiteral("Fuel chain Gas"); }
    TKind Kind() const override { return TKind::FuelChain2; }
    QString FollowRule(TElement *target) override;
    TExtended CarbonIntensity() override;

protected:
    TElemFuelChain2() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
