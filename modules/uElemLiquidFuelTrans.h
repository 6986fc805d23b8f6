#pragma once

// Transport of liquid fuel; a chain of liquid hydrogen also loses some of it
// on the way.

#include "uElemTransport.h"

class TElemLiquidFuelTrans : public TElemTransport
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("LiquidFuelTrans"); }
    QString ModuleTitle() const override { return QStringLiteral("Liquid fuel transport"); }
    TElementFactory ElementClass() const override;
    TKind Kind() const override { return TKind::LiquidFuelTrans; }
    QString FollowRule(TElement *target) override;
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;

    // kg CO2e per tonne from the hydrogen lost; 0 unless the chain makes
    // liquid hydrogen.
    TExtended HydrogenLeakage();

    TVYKfloatWithUnit *H2emissions = nullptr;
    TVYKfloatWithUnit *Losses = nullptr;

protected:
    TElemLiquidFuelTrans() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
