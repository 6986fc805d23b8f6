#pragma once

// The BioETBE plant: ethanol and isobutene make ETBE. Only the ethanol
// part is renewable, so the modules upstream count per tonne of ethanol
// in each tonne of ETBE.

#include "uElemConversion.h"

class TElemConversionETBE : public TElemConversion
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("ConversionETBE"); }
    QString ModuleTitle() const override { return QStringLiteral("BioETBE plant"); }
    QString FieldText(const QString &name, bool display) override;
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    TKind Kind() const override { return TKind::ConversionETBE; }
    QString FollowRule(TElement *target) override;
    TExtended InputShare() override;
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;

    TVYKfloatWithUnit *ETBECredit = nullptr;
    TVYKfloatWithUnit *ETBEDebit = nullptr;
    TVYKfloatWithUnit *EthanolInput = nullptr;

protected:
    TElemConversionETBE() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
