#pragma once

// Transport modules: the emissions of moving one tonne of feedstock or fuel
// to the next step of a chain, from a table of transport fuel rows. The
// module's efficiency is its yield; its country follows the step before it.

#include "uElement.h"
#include "uvykListProperties.h"

class TElemTransport : public TElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Transport"); }
    QString ModuleTitle() const override { return QString(); }
    QString FieldText(const QString &name, bool display) override;
    QString EditorFormClass() const override { return QStringLiteral("TfmTransport"); }
    TElementFactory ElementClass() const override;
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    int AccuracyLevel() override;
    TKind Kind() const override { return TKind::Transport; }
    bool OwnCountryGuid(QString &guid) override;
    QString CountryFromUpstream(const QString &upstreamGuid) override;
    QString HintHeader() const override;
    QString ResultsHint() override;
    TExtended Yield() override;
    TExtended ModuleTotal() override;
    bool EntersFigures(const TVYKProperty *property) override;
    const TVYKProperty *DefaultWithoutFigure(QString &source) override;

    // Sum of the rows' emissions, kg CO2e per tonne of output.
    virtual TExtended TransportFuelEmissions();

    // Properties, in registration order of the transport set.
    TvykCountry *CountryOrigin = nullptr;
    TVYKfloatWithUnit *Distance = nullptr;
    TVYKfloatWithUnit *Efficiency = nullptr;
    TVYKfloatWithUnit *EnergyIntensity = nullptr;
    TVYKString *IntroductionText = nullptr;
    TvykMode *Mode = nullptr;
    TVYKInteger *ModuleAccuracyLevel = nullptr;
    TVYKArray *TransportFuels = nullptr;
    TVYKBoolean *WarnIfAllDefault = nullptr;

protected:
    TElemTransport() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);

    void CreateEnergyIntensity();
    // The transport set; EnergyIntensity only when not made before.
    void CreateTransportSet();
    // Key data of the feedstock and liquid fuel transports before the
    // RED-compliant methodology; `defaultBefore2011` answers true before the
    // 2011 one.
    bool TransportKeyDataDefault(bool defaultBefore2011);

private:
    // Whether a row's fuel use is still distance × energy intensity.
    bool RowsUseDistance();
};

void RegisterTransportClasses();
