#pragma once

// The fuel-chain module: the head of every supply chain drawn in a month.
// It holds the consignment and its sustainability answers, turns the chain
// total into a carbon intensity and a GHG saving, and answers whether the
// consignment meets the sustainability criteria.
//
// A chain whose numbers cannot be computed (fuel type unknown to the month's
// defaults, no heating value, no comparator) says so: its carbon intensity
// and saving read 0 as numbers, but IsComputable is false, the hint and the
// report values show no number, and it never meets the GHG criterion.

#include "uElement.h"
#include "uFuelChainRules.h"
#include "uvykListProperties.h"

#include <QDate>

// The compliance record of a fuel chain; the caller owns it and fills it
// through GetREDResults.
struct TREDResults
{
    bool GHGReady = false;
    bool Biodiversity = false;
    bool CarbonStock = false;
    bool REDReady = false;
    TExtended ChainCI = 0; // g CO2e/MJ
    TExtended MaxCI = 0;   // g CO2e/MJ
    qint32 Accuracy = 0;
    quint8 Methodology = 0;
    qint32 ByProduct = 0;
    // 0 region known, 1 region unknown (the user's answer counts), 2 not applicable.
    quint8 NUTS2Status = 2;
    // 0 No, 1 Yes, 2 U/K.
    qint32 NUTS2Code = 0;
    QString NUTS2CountryText;
    QString NUTS2RegionText;
    // False when the carbon intensity or the saving cannot be computed;
    // NotComputable then says what is missing.
    bool Computable = true;
    QString NotComputable;
};

// Fixed items of the defaults data the program knows by GUID.
namespace FuelChainGuids {
inline constexpr const char *PlantNoDate = "74C872DD-ECF0-4832-B927-2552CC5CB497";
inline constexpr const char *PlantBefore = "2B6BA6A0-6F59-4A7B-BBD7-F1DEE0587EDA";
inline constexpr const char *PlantAfter = "DCFCF8F2-6282-46DB-98D7-1AD85233DAE1";
inline constexpr const char *LandUseRFNBOUK = "287F1CEB-E15C-47FD-A535-FB69CCC23098";
inline constexpr const char *LandUseRFNBOIrish = "CBF98B3B-B3E5-4AAC-8300-A7A1D2554940";
} // namespace FuelChainGuids

class TElemFuelChain : public TElement
{
public:
    // --- overrides of the element ---
    void CreateProperties() override;
    void AfterCreate() override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent, const QStringList *pairs) override;
    QString ElementType() const override { return QStringLiteral("FuelChain"); }
    QString ModuleTitle() const override { return QString(); }
    double ConversionFactor(TFactorKind kind, double aDefault) const override;
    QString FieldText(const QString &name, bool display) override;
    QString EditorFormClass() const override { return QStringLiteral("TfmFuelChain"); }
    bool ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter) override;
    int AccuracyLevel() override;
    TKind Kind() const override { return TKind::FuelChain; }
    // The head of a chain always answers for itself.
    bool OwnCountryGuid(QString &guid) override;
    TVYKList *OwnFuelTypeProducedProperty() override { return FuelTypeProduced; }
    void ChainFilterGuids(TFilterGUID &filter) override;
    QString HintHeader() const override;
    QString ResultsHint() override;
    bool ApplyDefaults(bool force) override;
    QString PickFilterKey(const TVYKList *list) override;

    // --- chain numbers ---
    // g CO2e/MJ; a chain without modules answers its default carbon intensity.
    virtual TExtended CarbonIntensity();
    // The comparator of the GHG saving, g CO2e/MJ.
    TExtended FossilComparator();
    // Fraction (0.6 = 60 %).
    TExtended GHGSaving();
    // The saving of a computable chain from its carbon intensity already
    // computed: a caller that needs both computes the chain once.
    TExtended GHGSavingOf(TExtended carbonIntensity);
    quint8 PeriodIndex();
    TExtended MaximumCarbonIntensity();
    TExtended FuelLHVPerKg();
    TExtended FuelDensity();
    // Empty when the carbon intensity and the saving can be computed;
    // otherwise what is missing, as the warning shows it.
    QString NotComputableReason();
    bool IsComputable() { return NotComputableReason().isEmpty(); }

    // --- chain facts ---
    bool HasNoModules() const { return Downstream().isEmpty(); }
    QString ModuleTagList();
    bool IsGasChain() const { return Kind() == TKind::FuelChain2; }
    int ObligationYear() const;
    int CalendarYear() const;
    bool IsFrom2018() const;
    // The fuel type is a renewable fuel of non-biological origin (its
    // "RFNBO" column is 1) in the version, the chain's own without one.
    bool IsRFNBO(TDefVersion *version = nullptr);
    // An RFNBO from 2018 on: its land use and soil carbon are imposed.
    bool RFNBOFrom2018();
    // The land use imposed on an RFNBO from 2018 on, per scheme.
    static QString RFNBOLandUseGuid(TSchemeType scheme);
    bool IsOtherFuel();
    QString EnvLevelText();
    QString SocialLevelText();
    static QString LandUseCaption(int methodology);
    // The first and last day of the owning month; false outside a month.
    bool MonthDates(QDate &start, QDate &end) const;
    int Methodology();

    // --- compliance results ---
    void GetREDResults(int methodology, TREDResults &results);
    void GetREDResultsOld(int methodology, TREDResults &results);
    int CheckNUTS2(quint8 &status, QString &countryText, QString &regionText);
    int NUTS2ComplianceCode();
    quint8 NUTS2State(int methodology, int &code, int &effectiveCode);
    bool NUTS2CultivationValues(TExtended &impact, TExtended &cropYield);
    bool IsRED09DefaultChain();
    int IsByProduct();
    int BiodiversityCode(bool ofStandard);
    int CarbonStockCode(bool ofStandard);
    bool MeetsVoluntaryScheme();
    bool AnyVoluntarySchemeGiven();
    TExtended DataReportedShare();
    bool DefaultCIWithoutNUTS2();
    QString CountryNUTS2Code();

    // --- defaults rules (public for the editor form) ---
    bool FuelTypeAllowed(int fuelTypeBits) const;
    bool FeedstockUnknown();
    bool CountryUnknown();
    bool ProcessUnknown();

    // Properties, in registration order of the base class.
    TVYKBoolean *accLallDataInAllModulActual = nullptr;
    TVYKString *AdmConsigmntNo = nullptr;
    TVYKString *CertificateNr = nullptr;
    TvykCountry *CountryOrigin = nullptr;
    TvykCountry *CountryPurchase = nullptr;
    TVYKInteger *DefaultAccuracyLevelWhenAlone = nullptr;
    TVYKfloat *DefaultChainCarbonIntensity = nullptr;
    TvykYesNoUnkNA *ElectricityRFNBO = nullptr;
    TvykEndUse *EndUse = nullptr;
    TVYKInteger *EnvLevel = nullptr;
    TVYKBoolean *EquivalenceTrading = nullptr;
    TvykFeedstockType *FeedstockType = nullptr;
    TVYKfloatWithUnit *FuelQuantity = nullptr;
    TVYKfloatWithUnit *FuelQuantityOutput = nullptr;
    TvykFuelTypeProduced *FuelTypeProduced = nullptr;
    TvykGHGdataType *GHGdataType = nullptr;
    TVYKString *InternalBatch = nullptr;
    TVYKString *IntroductionText = nullptr;
    TvykLandUse301105 *LandUse301105 = nullptr;
    TVYKInteger *ModuleAccuracyLevel = nullptr;
    TVYKInteger *NUTS2Compliant = nullptr;
    TvykNUTS2Region *NUTS2Region = nullptr;
    TVYKfloatWithUnit *OtherFuelDensity = nullptr;
    TVYKfloatWithUnit *OtherFuelLHV = nullptr;
    TvykPlantInOp *PlantInOp = nullptr;
    TvykYesNoUnk *PlantInOp2008 = nullptr;
    TVYKBoolean *PlantInOperationOn080123 = nullptr;
    TvykProcessType *ProcessType = nullptr;
    TvykYesNoUnkNA *RestoredDegradedLand = nullptr;
    TVYKInteger *SocialLevel = nullptr;
    TvykYesNoUnkNA *SoilCarbonAccumulation = nullptr;
    TvykStandard *Standard = nullptr;
    TVYKString *SupplierName = nullptr;
    TvykYesNoUnkNA *SupportConsignment = nullptr;
    TVYKString *SupportConsignmentInfo = nullptr;
    TVYKfloatWithUnit *TotalContributionMJWhenAlone = nullptr;
    TvykStandard *VoluntaryScheme1 = nullptr;
    TvykStandard *VoluntaryScheme2 = nullptr;
    TvykStandard *VoluntaryScheme3 = nullptr;
    // Named apart from the element's WarnIfAllDefault operation.
    TVYKBoolean *WarnIfAllDefaultProp = nullptr;

protected:
    TElemFuelChain() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);

    // Registers the properties; a liquid chain counts its quantities in
    // volume and registers them first.
    void CreateChainProperties(bool volumeQuantities);
    void AfterValuesRead(const std::function<bool(QStringView)> &named) override;
    // The carbon intensity before any powertrain factor: the default of a
    // chain without modules, else the chain total over the heating value
    // (0 when there is none).
    TExtended PlainCarbonIntensity();
    // The column is best a literal: the value list finds it by where it lies.
    TExtended FuelTypeColumnNumber(const QString &column);
    // The figures every compliance rule starts from; answers whether the
    // carbon intensity meets the maximum.
    bool FillChainResults(int methodology, TREDResults &results);
    QString FuelTypeText();

private:
    QVariant EnvLevelDefault();
    QVariant SocialLevelDefault();
    QVariant CountryDefault();
    QVariant FuelTypeDefault();
    QVariant AccuracyDefault();
    QVariant LandUseDefault();
    QVariant SoilCarbonDefault();
    bool ValidateProperty(TVYKProperty *property, QString &message);
    TElement *ProjectRoot();
    TvykStandard *Scheme(int i) const;
    int LandUseColumnInt(const char *column);
    int StandardColumnInt(const char *column);
    QString WorkOutNotComputableReason();

    // The reason as it stood at change number m_reasonKept (0: none kept).
    QString m_reason;
    quint64 m_reasonKept = 0;
};

// A module that stands for a replaced part of the chain and knows whether
// its replacement data are complete (the generic module). Incomplete data
// keep the chain from counting as actual data throughout.
class IReplacementState
{
public:
    virtual bool ReplacementIncomplete() = 0;

protected:
    ~IReplacementState() = default;
};

// Registers the fuel-chain classes with the class registry.
void RegisterFuelChainClasses();
