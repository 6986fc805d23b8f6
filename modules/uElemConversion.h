#pragma once

// The base of the four conversion plants: the plant's country, its
// electricity, the tables of chemicals, fuels and co-products, the
// allocation of emissions between product and co-products, the conservative
// factor of default data, carbon capture, accuracy, hints and report values.
// Each plant forms its own total from the terms given here.

#include "uElement.h"
#include "uvykListProperties.h"

class TElemConversion : public TElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    bool CheckElectricityFactor(const TVYKProperty *factor, QString &message) const override;
    QString ElementType() const override { return QStringLiteral("Conversion"); }
    QString ModuleTitle() const override { return QString(); }
    QString FieldText(const QString &name, bool display) override;
    QString EditorFormClass() const override { return QStringLiteral("TfmConversion"); }
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    int AccuracyLevel() override;
    TKind Kind() const override { return TKind::Conversion; }
    bool OwnCountryGuid(QString &guid) override;
    QString CountryFromUpstream(const QString &upstreamGuid) override;
    QString HintHeader() const override;
    QString ResultsHint() override;
    TExtended AllocationFactor() override;
    // The credit for manure taken off the biogas path; 0 but in the gaseous plant.
    virtual TExtended ManureCredit() { return 0; }

    // --- terms, kg CO2e per tonne of output ---
    TExtended ElectricityEmissions();
    TExtended ChemicalEmissions();
    TExtended FuelEmissions();
    TExtended CoproductCredits();
    // Applied to default data; 1 for actual data.
    TExtended ConservativeFactor();
    // MJ/kg of the plant's product.
    TExtended ProductEnergyContent();
    // Whether AllocationFactor met a zero denominator and fell back on 1.
    bool AllocationIncomplete();

    TVYKBoolean *AllReportedDataActual = nullptr;
    TVYKfloat *CarbonCapture = nullptr;
    TVYKArray *Chemicals = nullptr;
    TVYKfloat *ConvConservativeFactor = nullptr;
    TvykConvProduct *ConvProduct = nullptr;
    TVYKArray *Coproducts = nullptr;
    TvykCountry *CountryOrigin = nullptr;
    TVYKInteger *DefaultAccuracyLevel = nullptr;
    TVYKfloatWithUnit *ElectricityEF = nullptr;
    TVYKfloatWithUnit *ElectricityUsed = nullptr;
    TVYKArray *Fuelperbiofuels = nullptr;
    TVYKString *IntroductionText = nullptr;
    TVYKInteger *ModuleAccuracyLevel = nullptr;
    TVYKfloatWithUnit *PlantYield = nullptr;
    TVYKfloat *ProductMV = nullptr;
    // Named apart from the element's WarnIfAllDefault operation.
    TVYKBoolean *WarnIfAllDefaultProp = nullptr;

protected:
    TElemConversion() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);

    // The shared set in its order; plants that register their own yield
    // first leave it out.
    void CreatePlantProperties(bool withPlantYield);
    // The common step of every plant after creation: the yield property
    // asks for actual co-product data and the other way round.
    void RelateYieldToCoproducts(TVYKProperty *yield);
    // The plant's own step of inherited defaults: its product keys its defaults.
    bool ApplyPlantInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter);
    // A PlantYield of the plants' usual unit (tonnes of output per tonne of input).
    TVYKfloatWithUnit *NewPlantYield();
    // Methane losses and their factor, of the plants that make biomethane.
    void CreateLossesProperties(TVYKfloatWithUnit *&losses, TVYKfloatWithUnit *&lossesEF);

    // --- chain facts for the plants ---
    QString ChainFuelTypeText();
    // FuelLHVPerKg of the fuel chain upstream; 1 without one.
    TExtended ChainLHVPerKg();
    // False when a fuel chain upstream makes a fuel the plant's defaults
    // version does not know (or knows without a code): the plant then totals 0.
    bool FuelTypeKnown();
    int Methodology();
    // Whether every property and table named still shows its defaults.
    static bool AllShowDefaults(std::initializer_list<const TVYKProperty *> properties,
                                std::initializer_list<const TVYKArray *> tables);

private:
    TExtended AllocationFactorOf(bool &incomplete);
    TExtended ComputeAllocationFactor(bool &incomplete);

    // The factor as worked out in the reading of that serial number (0: none).
    quint64 m_allocationReading = 0;
    TExtended m_allocation = 1;
    bool m_allocationIncomplete = false;
};

// Registers the conversion classes and their row classes with the class registry.
void RegisterConversionClasses();
