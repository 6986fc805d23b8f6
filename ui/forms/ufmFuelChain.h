#pragma once

// The editor of a fuel chain (liquid and gaseous): the consignment's basic
// data, origin, fuel type, feedstock and process, sustainability and scheme
// answers, quantities and the chain's accuracy level. Which groups show
// depends on the methodology of the chain's defaults version, the scheme in
// force and the company type; the pick lists are narrowed to what the
// default-chain templates allow; a changed key choice re-applies the
// chain's defaults; the results show with traffic-light indicators.

#include "uCalendar.h"
#include "uFuelChainRules.h"
#include "ufmSimpleModule.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class RadioGroup;
class TElemFuelChain;

// The scheme's web site as a link; its caption alone when it has no address.
QString SchemeSiteLink(const TSchemeData &scheme);

class TfmFuelChain : public TfmSimpleModule
{
    Q_OBJECT

public:
    explicit TfmFuelChain(TElement *element);

    // --- IBindingHost ---
    void AfterBind(TVYKElement *element) override;
    void FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version) override;
    void RefillListCombos(TfmAncestor &binding, TDefVersion *version) override;
    void Refresh(TfmAncestor &binding, bool warnings) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildDetails(TElement *element);
    void BuildAccuracyPanel();
    void BuildIndicators();
    // The layout for the methodology, the scheme and the company type, once.
    void LayOut();
    void RefreshAllowedLists();
    int Methodology() const;

    // The change handler of every editor of the details: the key choices
    // have their own steps.
    void DetailChanged(QWidget *control);
    void CountryChanged(QWidget *control);
    void FeedstockChanged();
    void FuelTypeChanged(QWidget *control);
    void ProcessChanged();
    // The chain's own defaults anew; the rest of the chain and the form
    // follow when they changed.
    void ReDefault();
    void FocusIfEnabled(QWidget *control);

    void FillAccuracyCombo(TDefVersion *version);
    void ShowAccuracyCombo();
    void AccuracyComboActivated();
    void AccuracyResetToDefault();
    void AllDataActualClicked();

    TElemFuelChain *FChain;
    QStringList FAllowedCountries;
    QStringList FAllowedProcesses;
    bool FLaidOut = false;

    QFormLayout *FBasicLayout = nullptr;
    QLineEdit *edAdmConsigmntNoManual = nullptr;
    QWidget *paCountry = nullptr, *paOtherFuel = nullptr, *paGeneral = nullptr, *grSustainabilityInformation = nullptr,
            *paGHGdataType = nullptr, *grOtherEuro2011 = nullptr, *paEndUse = nullptr, *grOtherEuro2011Irish = nullptr,
            *paQuantities = nullptr, *paFuelQuantityReported = nullptr, *paSchemes = nullptr;
    QComboBox *cbFuelTypeProduced = nullptr, *cbCountryOrigin = nullptr, *cbNUTS2Region = nullptr,
              *cbCountryPurchase = nullptr, *cbFeedstockType = nullptr, *cbProcessType = nullptr, *cbStandard = nullptr,
              *cbVoluntaryScheme1 = nullptr, *cbPlantInOp = nullptr, *cbSoilCarbonAccumulation = nullptr,
              *cbEndUse = nullptr, *cbElectricityRFNBO = nullptr, *cbSupportConsignment = nullptr,
              *cbVoluntaryScheme2 = nullptr, *cbVoluntaryScheme3 = nullptr, *cbLandUse301105 = nullptr;
    RadioGroup *rbNUTS2Compliant = nullptr, *rgEnvLevel = nullptr, *rgSocialLevel = nullptr;
    QCheckBox *ckPlantInOperationOn080123 = nullptr, *ckEquivalenceTrading = nullptr;
    QLabel *laVoluntarySchemesNote = nullptr;

    QWidget *paREdReady = nullptr;
    QLabel *la__REDCompliant = nullptr, *la__REDReadyCstock = nullptr, *la__REDReadyBiodiversity = nullptr,
           *la__REDReadyGHG = nullptr;

    QRadioButton *rbModuleAcc0 = nullptr, *rbModuleAcc1 = nullptr, *rbModuleAcc2 = nullptr;
    QComboBox *cbModuleAccuracyLevel = nullptr;
    QCheckBox *ck__accLallDataInAllModulActual = nullptr;
};
