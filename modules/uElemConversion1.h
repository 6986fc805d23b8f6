#pragma once

// The renewable fuel plant, also an oil seed crush or mill: the plant most
// chains pass through, with methane losses for liquefied biomethane.

#include "uElemConversion.h"

class TElemConversion1 : public TElemConversion
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Conversion1"); }
    QString ModuleTitle() const override { return QStringLiteral("Renewable fuel plant or oil seed crush/mill"); }
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    TKind Kind() const override { return TKind::Conversion1; }
    QString FollowRule(TElement *target) override;
    TExtended Yield() override;
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;

    TExtended MethaneLosses();

    TVYKfloatWithUnit *Losses = nullptr;
    TVYKfloatWithUnit *LossesEF = nullptr;

protected:
    TElemConversion1() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
