#pragma once

// The gaseous renewable fuel plant (biogas and biomethane): methane losses,
// a credit for wet manure kept from open storage, and a yield shown in MJ
// of gas per tonne of input.

#include "uElemConversion.h"

class TElemConversion3 : public TElemConversion
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Conversion3"); }
    QString ModuleTitle() const override { return QStringLiteral("Gaseous renewable fuel plant"); }
    double ConversionFactor(TFactorKind kind, double aDefault) const override;
    QString FieldText(const QString &name, bool display) override;
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    TKind Kind() const override { return TKind::Conversion3; }
    QString FollowRule(TElement *target) override;
    TExtended Yield() override;
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;
    TExtended ManureCredit() override;

    TExtended MethaneLosses();

    TVYKfloatWithUnit *Losses = nullptr;
    TVYKfloatWithUnit *LossesEF = nullptr;
    TVYKfloatWithUnit *ManureCreditProp = nullptr;

protected:
    TElemConversion3() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);

private:
    QVariant ManureCreditDefault();
};
