#pragma once

// The biofuel plant for used cooking oil and tallow, which may earn a
// credit for the waste management it replaces.

#include "uElemConversion.h"

class TElemConversion2 : public TElemConversion
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Conversion2"); }
    QString ModuleTitle() const override { return QStringLiteral("Biofuel plant (UCO & tallow only)"); }
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    TKind Kind() const override { return TKind::Conversion2; }
    QString FollowRule(TElement *target) override;
    TExtended Yield() override;
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;

    TVYKfloatWithUnit *CreditAWM = nullptr;

protected:
    TElemConversion2() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
