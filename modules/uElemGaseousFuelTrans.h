/*
 * Declares gaseous fuel transport, a TElemTransport that adds a transport-fuel-used figure and its
 * own property order, follow rule and key-data test. Like the other modules, it is built only
 * through CreateElement, the friend factory.
 */
#pragma once

// Transport of gaseous fuel by pipeline or truck.

#include "uElemTransport.h"

class TElemGaseousFuelTrans : public TElemTransport
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("GaseousFuelTrans"); }
    QString ModuleTitle() const override { return QStringLiteral("Gaseous fuel transport"); }
    TElementFactory ElementClass() const override;
    TKind Kind() const override { return TKind::GaseousFuelTrans; }
    QString FollowRule(TElement *target) override;
    bool KeyDataDefault() override;

    // Shown and stored only.
    TVYKfloatWithUnit *TransportFuelUsed = nullptr;

protected:
    TElemGaseousFuelTrans() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
