#pragma once

// The base of the depots near the end of a chain: the country, the
// electricity used and its emission factor, and the fuels used per tonne.

#include "uElement.h"
#include "uvykListProperties.h"

// The country item "unknown", which a depot replaces by the chain's country
// when the defaults give it nothing better.
inline constexpr const char *UnknownCountryGuid = "D5D7B0CD-C954-4683-9C06-AB139AAF311D";

class TElemDepots : public TElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Depots"); }
    QString ModuleTitle() const override { return QString(); }
    QString FieldText(const QString &name, bool display) override;
    QString EditorFormClass() const override { return QStringLiteral("TfmDepots"); }
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    bool ApplyFinalDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    int AccuracyLevel() override;
    TKind Kind() const override { return TKind::Depots; }
    bool OwnCountryGuid(QString &guid) override;
    QString CountryFromUpstream(const QString &upstreamGuid) override;
    QString HintHeader() const override;
    QString ResultsHint() override;
    // kg CO2e per tonne, rounded half away from zero to 2 decimals.
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;

    TExtended ElectricityEmissions();
    TExtended FuelEmissions();

    TvykCountry *CountryOrigin = nullptr;
    TVYKfloatWithUnit *ElectricityEF = nullptr;
    TVYKfloatWithUnit *ElectricityUsed = nullptr;
    TVYKArray *Fuelperbiofuels = nullptr;
    TVYKString *IntroductionText = nullptr;
    TVYKInteger *ModuleAccuracyLevel = nullptr;
    // Named apart from the element's WarnIfAllDefault operation.
    TVYKBoolean *WarnIfAllDefaultProp = nullptr;

protected:
    TElemDepots() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);

    // The shared set, in its order.
    void CreateDepotProperties();
    // The depot's own emissions before rounding.
    virtual TExtended UnroundedTotal();
};

// Registers the depot classes with the class registry.
void RegisterDepotClasses();
