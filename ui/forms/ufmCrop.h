#pragma once

// The editor of the crop production and sugarcane production modules: the
// cultivation inputs and their tables, how cultivation emissions are
// obtained (own inputs, the region's looked-up values or regional
// averages), how land-use change is treated, and two cascades of land-use
// combos (the land use of January 2008, "Ref", and the current one, "Act")
// whose items are narrowed by lookups of the defaults database.
//
// A cascade combo carries a tag naming the levels to refill after the user
// changes it: 101-105 the reference cascade from level 1-5, 201-205 the
// actual one, 1-100 both. Levels: 0 land use, 1 land management, 2 input
// to land, 4 ecological zone, 5 continent.

#include "FormBuilder.h"
#include "uElemCropProduction.h"
#include "ufmModuleForm.h"

#include <array>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TDefLookup;
class TNumericEdit;
class TVYKList;

class TfmCrop : public TfmModuleForm
{
    Q_OBJECT

public:
    explicit TfmCrop(TElement *element, QWidget *parent = nullptr);

    void ReloadAll() override;
    void FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version) override;
    void Refresh(TfmAncestor &binding, bool warnings) override;

    // Refill the cascade from the level on; a level above 5 does nothing.
    void RefillRefLandUse(int level);
    void RefillActLandUse(int level);

protected:
    void FormShown() override;

private:
    // The cascade's combos per side, in this order.
    enum TCascadeSlot { csLandUse, csManagement, csInput, csZone, csContinent, csCount };
    struct TCascadeSide
    {
        std::array<QComboBox *, csCount> combos{};
        QComboBox *landUseType = nullptr;
        QLabel *notApplicable[csCount]{};
        QLabel *landUseTypeNotApplicable = nullptr;
        QLabel *carbonStock = nullptr;
    };

    TFieldRow Number(TFormBuilder &b, const char *name, const QString &caption = {});
    void BuildCultivation(TFormBuilder &b);
    void BuildLandUse(TFormBuilder &b);
    void BuildCascade(TFormBuilder &b, bool actual);
    void RefillLandUse(bool actual, int level);
    // The combo's place among the ten cascade combos; -1 for another combo.
    int CascadeIndex(const QComboBox *combo) const;
    void cbR09ComboChange(QWidget *sender);
    void CultivationRadioClick(QRadioButton *sender);
    void LandUseRadioClick(QRadioButton *sender);
    void ChooseCalcType(const QString &property, int value);
    void ResetRadioToDefault();
    void RefreshCultivationLayout(TCultImpactCalcType calcType);
    void RefreshLandUseNeeds();
    TVYKList *ListProperty(const QString &name) const;
    int ListIndex(const QString &name) const;

    TElement *FBuildElement;                           // while the constructor builds
    std::optional<TCultImpactCalcType> FShownCalcType; // none: lay out at the next refresh
    int FChainLandUseIndex = -1;
    int FChainFeedstockIndex = -1;
    TLandUseIndices FLandUseCategories;
    bool FFilterRefLandUse = true;
    TDefLookup *FLU3011052R09LU = nullptr;
    TDefLookup *FFeedsk2R09LU = nullptr;
    TDefLookup *FR09LU2R09CropManagement = nullptr;
    TDefLookup *FR09CropManagement2R09CropInput = nullptr;
    TDefLookup *FR09LU2R09EcoZone = nullptr;
    TDefLookup *FR09LU2R09Continent = nullptr;
    // Reference slots 0-4, actual slots 5-9.
    std::array<QList<int>, 2 * csCount> FAllowedIndices;

    TCascadeSide FSides[2];
    QComboBox *cbR09LUDomain = nullptr;
    QLabel *laNotApplicableR09LUDomain = nullptr;

    QWidget *paSugarCane = nullptr;
    QWidget *paFarming = nullptr;
    QWidget *paFuelInfo = nullptr;
    QWidget *paOtherInput = nullptr;
    QGroupBox *paNUTS2Choice = nullptr;
    QGroupBox *paLandCalculation = nullptr;
    QWidget *paLandUseValue = nullptr;
    QRadioButton *rbNUTS2CultImpactByGHGcalc = nullptr;
    QRadioButton *rbNUTS2CultImpactByLookup = nullptr;
    QRadioButton *rbNUTS2CultImpactByAverages = nullptr;
    QRadioButton *rb__R09LUCalcTypeNoChange = nullptr;
    QRadioButton *rb__R09LUCalcTypeActual = nullptr;
    QRadioButton *rb__R09LUCalcTypeRED09Calc = nullptr;
    TFieldRow FCropYieldRow;
    TFieldRow FLandUseChangeImpactRow;
    TFieldRow FNUTS2Rows[2];       // crop yield, impact: typed in
    TFieldRow FNUTS2LookupRows[2]; // looked up, read only
    TFieldRow FAverageRows[2];
    TNumericEdit *enNUTS2lookupCropYield = nullptr;
    TNumericEdit *enNUTS2lookupCultImpact = nullptr;
    QLabel *laUnitNUTS2lookupCropYield = nullptr;
    QLabel *laUnitNUTS2lookupCultImpact = nullptr;
    TFieldRow FTotalByLookup;
    TFieldRow FTotalByAverage;
    TFieldRow FTotalN2O;
    QLabel *laTotalEmissionsBurning = nullptr;
    QLabel *laTotalFertilisersEmm = nullptr;
    QLabel *laTotalN2OEmissionsRateEmm = nullptr;
    QLabel *laTotalPesticideEmm = nullptr;
    QLabel *laTotalFuelperhectares = nullptr;
    QLabel *laTotalOtherInputs = nullptr;
    QLabel *laTotalNUTS2CultImpactByLookup = nullptr;
    QLabel *laTotalNUTS2CultImpactByAVG = nullptr;
    QLabel *laTotalLandUseEmm = nullptr;
};
