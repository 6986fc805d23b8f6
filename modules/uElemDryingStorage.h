#pragma once

// Drying and storage of feedstock between the farm and the next step: fuels
// burnt per tonne of feedstock and electricity. The efficiency is the
// module's yield; the country follows the step before it and sets the
// electricity factor.

#include "uElement.h"
#include "uvykListProperties.h"

class TElemDryingStorage : public TElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("DryingStorage"); }
    QString ModuleTitle() const override { return QStringLiteral("Drying and storage"); }
    QString FieldText(const QString &name, bool display) override;
    QString EditorFormClass() const override { return QStringLiteral("TfmDryingStorage"); }
    TElementFactory ElementClass() const override;
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    int AccuracyLevel() override;
    TKind Kind() const override { return TKind::DryingStorage; }
    QString FollowRule(TElement *target) override;
    bool OwnCountryGuid(QString &guid) override;
    QString CountryFromUpstream(const QString &upstreamGuid) override;
    QString HintHeader() const override;
    TExtended Yield() override;
    // Rounded half away from zero to 2 decimals.
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;

    TExtended FuelEmissions();
    TExtended ElectricityEmissions();

    TvykCountry *CountryOrigin = nullptr;
    TVYKfloatWithUnit *Efficiency = nullptr;
    TVYKfloatWithUnit *ElectricityEF = nullptr;
    TVYKfloatWithUnit *ElectricityUsed = nullptr;
    TVYKArray *Fuelpertfeedstocks = nullptr;
    TVYKString *IntroductionText = nullptr;
    TVYKInteger *ModuleAccuracyLevel = nullptr;
    TVYKfloat *MoistureRemoved = nullptr; // shown and stored only
    TVYKBoolean *WarnIfAllDefault = nullptr;

protected:
    TElemDryingStorage() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};

void RegisterDryingStorageClasses();
