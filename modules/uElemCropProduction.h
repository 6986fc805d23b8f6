#pragma once

// Crop and sugarcane production: the emissions of growing and harvesting
// one tonne of feedstock (kg CO2e per tonne of crop), from the cultivation
// inputs, from regional values of the chain's NUTS2 region or from regional
// averages, plus the annual emissions of a change in land use since 2008.

#include "uElemFuelChain.h"
#include "uElement.h"
#include "uvykListProperties.h"

class TvykFertiliser;

// Item indices of the fixed land-use and climate-region categories; -1 absent.
struct TLandUseIndices
{
    int L0 = -1, L1 = -1, L2 = -1, L3 = -1, L4 = -1, L5 = -1;
    int C0 = -1, C1 = -1;
};

// The choices of one side (reference or actual) of the land-use calculation,
// as item indices; -1 when nothing valid is chosen or the choice is not needed.
struct TLandUseChoiceIndices
{
    int LandUse = -1;
    int Continent = -1;
    int EcologicalZone = -1;
    int Domain = -1;
    int ClimateRegion = -1;
    int SoilType = -1;
    int CropInput = -1;
    int CropManagement = -1;
    int LandUseType = -1;
};

// How the cultivation emissions are obtained; the numbers are those stored
// in NUTS2CultImpactCalcType.
enum class TCultImpactCalcType { ByGHGcalc = 0, ByLookup = 1, ByAverages = 2 };

// How a change in land use is counted; the numbers are those stored in
// R09LUCalcType.
enum class TLandUseCalcType { NoChange = 0, Actual = 1, RED09Calc = 2 };

// Which further choices a land use needs.
struct TLandUseNeedFlags
{
    bool Domain = false;
    bool EcologicalZone = false;
    bool CropManagementAndInput = false;
    bool Continent = false;
    bool LandUseType = false;
};

class TElemCropProduction : public TElement
{
public:
    // --- TElement ---
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("CropProduction"); }
    QString ModuleTitle() const override { return QString(); }
    QString FieldText(const QString &name, bool display) override;
    QString EditorFormClass() const override { return QStringLiteral("TfmCrop"); }
    TElementFactory ElementClass() const override;
    TKind Kind() const override { return TKind::CropProduction; }
    int AccuracyLevel() override;
    bool ShowsWarning() override;
    QString HintHeader() const override;
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;
    bool EntersFigures(const TVYKProperty *property) override;

    // --- per-tonne terms, kg CO2e per tonne of crop ---
    virtual TExtended FuelEmissions();
    virtual TExtended OtherInputEmissions();
    virtual TExtended FertiliserEmissions();
    virtual TExtended PesticideEmissions();
    virtual TExtended N2OEmissions();
    virtual TExtended LandUseChangeEmissions();

    // --- which cultivation values are used ---
    // As stored; always ByGHGcalc before the 2011 methodology.
    TCultImpactCalcType CultImpactCalcType();
    TExtended CropYieldInUse();
    TExtended CultImpactInUse();
    bool ChainNUTS2Values(TExtended &impact, TExtended &yield);
    bool NUTS2NotApplicable();
    bool CultivationValues(TExtended &impact, TExtended &yield);
    bool NUTS2Values(TExtended &impact, TExtended &yield);
    QString CropYieldText();
    QString CultImpactText();

    // --- default suppliers and rules ---
    double N2ODefaultRate();
    double LandUseChangeImpactDefault();
    bool FertiliserDataIncomplete();
    void CropYieldHintPart(TVYKProperty *property, int part, QString &text);

    // --- land-use change ---
    // As stored; always Actual (the module's value) before the 2011 methodology.
    TLandUseCalcType LandUseCalcType();
    // kg CO2e per ha and year; false when the carbon stocks cannot be computed.
    bool LandUseChangeValue(TExtended &value);
    TExtended LandUseChangePerTonne(TExtended yield);
    void LandUseChangeText(QString &text);
    bool AnnualLandUseChange(TExtended &value);
    // kg CO2e per ha; the reference stays set when the actual side fails.
    bool CarbonStocks(TExtended &reference, TExtended &actual);
    bool LandUseChoices(bool actual, TLandUseChoiceIndices &choices);
    static bool LandUseCategoryIndices(TDefMaps *maps, TLandUseIndices &indices);
    // Answers the land-use type flag.
    static bool LandUseNeeds(const TLandUseIndices &indices, int landUse, int climateRegion, TLandUseNeedFlags &needs);
    bool VegetationCarbon(int landUse, int domain, int ecologicalZone, int continent, int climateRegion, double &value);
    bool SoilCarbon(int climateRegion, int soilType, double &value);
    bool StockFactors(int landUse, int landUseType, int cropManagement, int cropInput, int climateRegion, double &f1,
                      double &f2, double &f3);
    int LandUseNeedMask(bool actual);

    // --- the chain above ---
    // The fuel chain above, the module itself included in the search.
    TElemFuelChain *UpstreamChain() { return dynamic_cast<TElemFuelChain *>(FindUpstream(ksFuelChains, true)); }
    TVYKList *FeedstockProperty();
    QString FeedstockGuid();

    // --- properties ---
    TVYKfloatWithUnit *CropYieldProp() const { return FCropYield; }
    TVYKArray *Fertilisers() const { return FFertilisers; }
    TVYKArray *Fuelperhectares() const { return FFuelperhectares; }
    TVYKArray *OtherInputs() const { return FOtherInputs; }

protected:
    TElemCropProduction() = default;
    // The common property set, in registration order.
    void CreateCommonProperties();
    // The base total: the six terms in order.
    TExtended CalculatedTotal();
    // The methodology index of the module's version; -1 without version.
    int Methodology();
    // A value in the unit of a property, with its unit name.
    static QString InUnit(const TVYKfloatWithUnit *property, TExtended value);

    TVYKfloatWithUnit *FCropYield = nullptr;
    TVYKArray *FFertilisers = nullptr;
    TVYKArray *FFuelperhectares = nullptr;
    TVYKString *FIntroductionText = nullptr;
    TVYKfloatWithUnit *FLandUseChangeImpact = nullptr;
    TVYKInteger *FModuleAccuracyLevel = nullptr;
    TVYKfloatWithUnit *FN2OEmissionsRate = nullptr;
    TVYKfloatWithUnit *FNUTS2CropYield = nullptr;
    TVYKfloatWithUnit *FNUTS2CultImpact = nullptr;
    TVYKInteger *FNUTS2CultImpactCalcType = nullptr;
    TVYKArray *FOtherInputs = nullptr;
    TVYKfloatWithUnit *FPesticide = nullptr;
    TVYKfloatWithUnit *FPesticideEF = nullptr;
    TVYKInteger *FR09LUCalcType = nullptr;
    TvykR09LUClimateRegion *FR09LUClimateRegion = nullptr;
    TvykR09LUContinent *FR09LUContinentAct = nullptr;
    TvykR09LUContinent *FR09LUContinentRef = nullptr;
    TvykR09LUCropInput *FR09LUCropInputAct = nullptr;
    TvykR09LUCropInput *FR09LUCropInputRef = nullptr;
    TvykR09LUCropManagement *FR09LUCropManagementAct = nullptr;
    TvykR09LUCropManagement *FR09LUCropManagementRef = nullptr;
    TvykR09LUDomain *FR09LUDomain = nullptr;
    TvykR09LUEcologicalZone *FR09LUEcologicalZoneAct = nullptr;
    TvykR09LUEcologicalZone *FR09LUEcologicalZoneRef = nullptr;
    TvykR09LULandUse *FR09LULandUseAct = nullptr;
    TvykR09LULandUse *FR09LULandUseRef = nullptr;
    TvykR09LULandUseType *FR09LULandUseTypeAct = nullptr;
    TvykR09LULandUseType *FR09LULandUseTypeRef = nullptr;
    TvykR09LUSoilType *FR09LUSoilType = nullptr;
    TVYKfloatWithUnit *FRegionalAverageCropYield = nullptr;
    TVYKfloatWithUnit *FRegionalAverageCultImpact = nullptr;
    TVYKBoolean *FWarnIfAllDefault = nullptr;
    TVYKfloatWithUnit *FYieldMoistureContent = nullptr;

    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};

// Registers the crop modules and their four row classes.
void RegisterCropProductionClasses();
