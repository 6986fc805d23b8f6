// The crop production form, opened on crop and sugarcane modules of a month
// whose defaults hold the land-use cascade lookups (cropform fixture):
// panels by kind and methodology, the scheme's wording, the cultivation
// method's layout, the cascades and their refills by tag.

#include "BindingTestForm.h"
#include "FormTestSupport.h"
#include "ModuleEditors.h"
#include "ModuleFormShots.h"
#include "uElemCropProduction2.h"
#include "ufmCrop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>

namespace {

// As asserted below, the fixture version at 20100 uses methodology 1 and the one at 20230 uses
// methodology 6.
constexpr int kMethodology1 = 20100; // year codes of the fixture's versions
constexpr int kMethodology6 = 20230;

// Sorted so that comparisons do not depend on the fixture's item order; a null combo gives an
// empty list.
QStringList SortedItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    items.sort();
    return items;
}

class CropForm : public ::testing::Test
{
protected:
    // Runs the pending deleteLater deletions that forms and menus leave behind, so they are gone
    // before the next test builds its own.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A project of the fixture's year below a chain of soybeans that
    // declared cropland on 30 November 2005.
    static std::unique_ptr<BoundProject> Project(int yearCode, TCompanyType companyType = ctRenewableSupplier)
    {
        // Returned by pointer and, in every test, declared before the form, so the form is
        // destroyed first while its module still exists.
        auto data = std::make_unique<BoundProject>("cropform/defaults.xml", yearCode, "6");
        data->project->CompanyTypeProp()->SetAsInteger(companyType);
        data->chain->LandUse301105->SetAsText(data->Guid("LandUse301105", 0));
        data->chain->FeedstockType->SetAsText(data->Guid("FeedstockType", 1));
        return data;
    }
    // An ASSERT in a void helper returns only from the helper, so a missing property is reported
    // but the test goes on.
    static void SetItem(TElement *crop, const char *property, const QString &guid)
    {
        TVYKProperty *p = crop->FindProperty(QLatin1String(property));
        ASSERT_NE(p, nullptr) << property;
        p->SetAsText(guid);
    }
    static std::unique_ptr<TfmSimpleModule> Open(TElement *crop)
    {
        // The form class comes from the module itself, which is how a sugarcane module and a crop
        // module both open a TfmCrop.
        std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(crop->EditorFormClass(), crop));
        // A fixed size keeps the screenshots and the column positions compared later the same on
        // every run.
        form->resize(640, 900);
        form->show();
        // Lets show-time layout and any posted updates finish before anything is checked.
        QApplication::processEvents();
        return form;
    }
};

TEST_F(CropForm, PanelsFollowKindAndMethodology)
{
    struct Case
    {
        bool sugarCane;
        int yearCode;
        const char *shot;
    };
    const Case cases[] = {
        {false, kMethodology1, "crop-form-kind8-methodology1"},
        {false, kMethodology6, "crop-form-kind8-methodology6"},
        {true, kMethodology1, "crop-form-kind9-methodology1"},
        {true, kMethodology6, "crop-form-kind9-methodology6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        auto data = Project(c.yearCode);
        // The cast gives both branches of the conditional the same pointer type.
        TElement *crop = c.sugarCane ? static_cast<TElement *>(data->Below<TElemCropProduction2>())
                                     : data->Below<TElemCropProduction1>();
        const bool m6 = c.yearCode == kMethodology6;
        ASSERT_EQ(crop->DefaultsVersion()->Methodology(), m6 ? 6 : 1);
        if (c.sugarCane) {
            // 50 % of the area burnt x 3300 x 2.05 / 1000 = 3.3825 kg per tonne.
            crop->FindProperty(QStringLiteral("AreaBurnt"))->SetAsFloat(0.5);
            crop->FindProperty(QStringLiteral("BurningEF"))->SetAsFloat(3300);
            crop->FindProperty(QStringLiteral("TrashYield"))->SetAsFloat(2.05);
            // Cleared after the burning inputs, so the IsModifiedDeep check below covers only what
            // opening the form did.
            data->project->ClearModified();
        }
        auto form = Open(crop);
        EXPECT_EQ(dynamic_cast<TfmCrop *>(form.get()) != nullptr, true);
        // isHidden reads the widget's own flag, which is reliable whatever the visibility of its
        // parents.
        EXPECT_EQ(!Find(*form, QStringLiteral("paSugarCane"))->isHidden(), c.sugarCane);
        if (c.sugarCane) {
            EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laTotalEmissionsBurning"))->text(), QStringLiteral("3.38"));
            // The stored fraction 0.5 is shown as a percentage with one decimal.
            EXPECT_EQ(Find<QLineEdit>(*form, QStringLiteral("enAreaBurnt"))->text(), QStringLiteral("50.0"));
        }
        // Under methodology 6 the land-use calculation panels and choices appear, and the plain
        // land-use label below disappears.
        for (const char *name : {"paLandCalculation", "paNUTS2Choice", "rb__R09LUCalcTypeNoChange",
                                 "rb__R09LUCalcTypeActual", "rb__R09LUCalcTypeRED09Calc"})
            EXPECT_EQ(!Find(*form, QLatin1String(name))->isHidden(), m6) << name;
        const auto *landUseLabel = Find<QLabel>(*form, QStringLiteral("la__LandUseChangeImpact"));
        EXPECT_EQ(!landUseLabel->isHidden(), !m6);
        EXPECT_EQ(landUseLabel->text(), QStringLiteral("Emissions from land use:"));
        EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("la__Description"))->text(),
                  QStringLiteral("Details and links to verification evidence:"));
        // The fixture's fertiliser row of a crop: a subtotal with at most 3
        // decimals; sugarcane has none.
        const QString fertilisers = Find<QLabel>(*form, QStringLiteral("laTotalFertilisersEmm"))->text();
        // A crop's subtotal must be a number with up to three decimals; sugarcane must show the
        // dash text used for values too small to show.
        EXPECT_TRUE(QRegularExpression(c.sugarCane ? QStringLiteral("^---$") : QStringLiteral("^\\d+(\\.\\d{1,3})?$"))
                        .match(fertilisers)
                        .hasMatch())
            << fertilisers.toStdString();
        // Showing is no edit, and the accuracy level stays a default.
        EXPECT_FALSE(data->project->IsModifiedDeep());
        EXPECT_TRUE(crop->FindProperty(QStringLiteral("ModuleAccuracyLevel"))->IsDefault());
        uitest::ModuleFormShots(form.get(), QLatin1String(c.shot));
    }
}

TEST_F(CropForm, EditorsStartInOneColumnWithOrWithoutAWarningIcon)
{
    auto data = Project(kMethodology6);
    auto form = Open(data->Below<TElemCropProduction1>());
    // Name and details have no icon; crop yield, N2O and the regional
    // averages have one; the land-use combos and the subtotals are not
    // builder fields.
    const QWidget *name = Find(*form, QStringLiteral("edCaption"));
    // Every editor must start at the caption editor's x offset within the form, icon or not.
    const int column = name->mapTo(form.get(), QPoint()).x();
    for (const char *other : {"meDescription", "enCropYield", "enN2OEmissionsRate", "enRegionalAverageCropYield",
                              "cbR09LUClimateRegion", "laTotalFertilisersEmm"}) {
        const QWidget *control = Find(*form, QLatin1String(other));
        EXPECT_EQ(control->mapTo(form.get(), QPoint()).x(), column) << other;
    }
}

TEST_F(CropForm, WordingFollowsTheScheme)
{
    struct Case
    {
        TSchemeType scheme;
        const char *actualData, *lookup, *lookupYield, *lookupImpact;
    };
    const Case cases[] = {
        {stUK, "Use actual data for cultivation", "Use ITL2 cultivation emissions",
         "ITL2 Crop yield:", "ITL2 cultivation impact:"},
        {stIrish, "Use the RED cultivation GHG emission calculations", "Use NUTS2 cultivation emissions",
         "NUTS2 Crop yield:", "NUTS2 cultivation impact:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scheme);
        auto data = Project(kMethodology6);
        // Set before the form opens, since the wording is read for the scheme the project holds.
        data->project->SetScheme(c.scheme);
        auto form = Open(data->Below<TElemCropProduction1>());
        EXPECT_EQ(Find<QRadioButton>(*form, QStringLiteral("rbNUTS2CultImpactByGHGcalc"))->text(),
                  QLatin1String(c.actualData));
        EXPECT_EQ(Find<QRadioButton>(*form, QStringLiteral("rbNUTS2CultImpactByLookup"))->text(),
                  QLatin1String(c.lookup));
        EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("la__NUTS2lookupCropYield"))->text(),
                  QLatin1String(c.lookupYield));
        EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("la__NUTS2lookupCultImpact"))->text(),
                  QLatin1String(c.lookupImpact));
    }
}

TEST_F(CropForm, CultivationMethodLaysOutThePanels)
{
    struct Case
    {
        const char *radio;
        int calcType;
        const char *shot;
    };
    const Case cases[] = {
        {"rbNUTS2CultImpactByGHGcalc", 0, "crop-form-cultivation-actual"},
        {"rbNUTS2CultImpactByLookup", 1, "crop-form-cultivation-lookup"},
        {"rbNUTS2CultImpactByAverages", 2, "crop-form-cultivation-averages"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radio);
        auto data = Project(kMethodology6);
        auto *crop = data->Below<TElemCropProduction1>();
        TVYKProperty *calcType = crop->FindProperty(QStringLiteral("NUTS2CultImpactCalcType"));
        // Another method first, so that the layout has to change.
        calcType->SetAsInteger((c.calcType + 1) % 3);
        data->project->ClearModified();
        auto form = Open(crop);
        // Opening alone must not mark the module modified; the click below must.
        EXPECT_FALSE(crop->IsModified());

        Find<QRadioButton>(*form, QLatin1String(c.radio))->click();
        EXPECT_EQ(calcType->AsInteger(), c.calcType);
        EXPECT_TRUE(crop->IsModified());
        const bool own = c.calcType == 0;
        // The fields of the own-data panel are enabled only for calculation type 0, the actual
        // data.
        for (const char *name : {"vtFertilisers", "vtFuelperhectares", "vtOtherInputs", "enPesticide", "enCropYield",
                                 "cb__UnitCropYield", "la__CropYield"})
            EXPECT_EQ(Find(*form, QLatin1String(name))->isEnabled(), own) << name;
        // The radio buttons of a panel are not its fields.
        EXPECT_TRUE(Find(*form, QStringLiteral("rbNUTS2CultImpactByGHGcalc"))->isEnabled());
        for (const char *name : {"enRegionalAverageCropYield", "enRegionalAverageCultImpact"})
            EXPECT_EQ(Find(*form, QLatin1String(name))->isEnabled(), c.calcType == 2) << name;
        // Subtotal rows come and go with their captions.
        EXPECT_EQ(Find(*form, QStringLiteral("laTotalNUTS2CultImpactByLookup"))->isVisible(), c.calcType == 1);
        EXPECT_EQ(Find(*form, QStringLiteral("laTotalNUTS2CultImpactByAVG"))->isVisible(), c.calcType == 2);
        EXPECT_EQ(Find(*form, QStringLiteral("laTotalN2OEmissionsRateEmm"))->isVisible(), own);
        uitest::ModuleFormShots(form.get(), QLatin1String(c.shot));
    }
}

TEST_F(CropForm, ResetOnARadioButtonReloadsTheChoice)
{
    auto data = Project(kMethodology6);
    auto *crop = data->Below<TElemCropProduction1>();
    TVYKProperty *calcType = crop->FindProperty(QStringLiteral("NUTS2CultImpactCalcType"));
    calcType->SetAsInteger(2);
    auto form = Open(crop);
    auto *averages = Find<QRadioButton>(*form, QStringLiteral("rbNUTS2CultImpactByAverages"));
    ASSERT_TRUE(averages->isChecked());
    // Emitted directly, so the menu comes up without a real right-click.
    Q_EMIT averages->customContextMenuRequested(QPoint(2, 2));
    auto *menu = Find<QMenu>(*form, QStringLiteral("popupValue"));
    EXPECT_TRUE(menu->isVisible());
    // Hidden before the reset action is triggered so that no open popup stays behind on screen.
    menu->hide();
    Find<QAction>(*form, QStringLiteral("me__ResetToDefault"))->trigger();
    // Reset returns the property to its default value 0, and the radio group reloads to show it.
    EXPECT_TRUE(calcType->IsDefault());
    EXPECT_EQ(calcType->AsInteger(), 0);
    EXPECT_TRUE(Find<QRadioButton>(*form, QStringLiteral("rbNUTS2CultImpactByGHGcalc"))->isChecked());
    EXPECT_FALSE(averages->isChecked());
}

TEST_F(CropForm, CascadesRefillTheLevelsTheirTagNames)
{
    auto data = Project(kMethodology6);
    auto *crop = data->Below<TElemCropProduction1>();
    const auto landUse = [&](int i) { return data->Guid("R09LULandUse", i); };
    SetItem(crop, "R09LULandUseRef", landUse(4)); // perennial crops
    SetItem(crop, "R09LULandUseAct", landUse(4));
    SetItem(crop, "R09LUDomain", data->Guid("R09LUDomain", 0));
    // Calculation type 2 is the one under which the cascade combos take input (see the last form
    // test).
    crop->FindProperty(QStringLiteral("R09LUCalcType"))->SetAsInteger(2);
    data->project->ClearModified();
    auto form = Open(crop);
    auto combo = [&](const char *name) { return Find<QComboBox>(*form, QLatin1String(name)); };

    const QStringList cropOrPerennial = {QStringLiteral("Cropland"), QStringLiteral("Perennial crops")};
    // The land uses are filtered down to the two allowed under the chain's declared cropland.
    EXPECT_EQ(SortedItems(combo("cbR09LULandUseRef")), cropOrPerennial);
    EXPECT_EQ(SortedItems(combo("cbR09LULandUseAct")), cropOrPerennial);
    const QStringList perennialManagement = {QStringLiteral("Full tillage"), QStringLiteral("No tillage")};
    EXPECT_EQ(SortedItems(combo("cbR09LUCropManagementRef")), perennialManagement);
    EXPECT_EQ(SortedItems(combo("cbR09LUCropManagementAct")), perennialManagement);
    EXPECT_EQ(SortedItems(combo("cbR09LUContinentRef")), QStringList{QStringLiteral("Europe")});

    // Changed behind the form's back: only a refill of the actual side
    // would show it.
    SetItem(crop, "R09LULandUseAct", landUse(0));
    // Choosing on the reference side refills only the reference management list, which now has
    // three items; the actual side still shows its perennial list even though its property was
    // changed.
    Choose(combo("cbR09LULandUseRef"), QStringLiteral("Cropland"));
    EXPECT_EQ(crop->FindProperty(QStringLiteral("R09LULandUseRef"))->AsText(), landUse(0));
    EXPECT_TRUE(crop->IsModified());
    EXPECT_EQ(
        SortedItems(combo("cbR09LUCropManagementRef")),
        (QStringList{QStringLiteral("Full tillage"), QStringLiteral("No tillage"), QStringLiteral("Reduced tillage")}));
    EXPECT_EQ(SortedItems(combo("cbR09LUCropManagementAct")), perennialManagement);
    EXPECT_EQ(SortedItems(combo("cbR09LUContinentRef")), QStringList{QStringLiteral("Europe")});

    // The domain (tag 4) refills zone and continent on both sides.
    Choose(combo("cbR09LUDomain"), QStringLiteral("Tropical"));
    EXPECT_EQ(SortedItems(combo("cbR09LUContinentRef")), QStringList{QStringLiteral("South America")});
    EXPECT_EQ(SortedItems(combo("cbR09LUContinentAct")), QStringList{QStringLiteral("South America")});
    EXPECT_EQ(SortedItems(combo("cbR09LUCropManagementAct")), perennialManagement);

    // A choice of management refills the input below it.
    Choose(combo("cbR09LUCropManagementRef"), QStringLiteral("Reduced tillage"));
    EXPECT_EQ(SortedItems(combo("cbR09LUCropInputRef")), QStringList{QStringLiteral("Medium")});
    EXPECT_TRUE(combo("cbR09LUCropInputRef")->isEnabled());
}

TEST_F(CropForm, ReferenceLandUseOutsideTheAllowedList)
{
    // The chain declared cropland; grassland is not among the land uses
    // that allows, unless the company type does not filter them.
    struct Case
    {
        TCompanyType companyType;
        int landUseItems;
        QStringList management, zone;
    };
    const Case cases[] = {
        {ctRenewableSupplier, 2, {QStringLiteral("No tillage")}, {}},
        {ctBioliquidsGenerator, 7, {QStringLiteral("No tillage")}, {QStringLiteral("Temperate oceanic forest")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.companyType);
        auto data = Project(kMethodology6, c.companyType);
        auto *crop = data->Below<TElemCropProduction1>();
        ASSERT_EQ(crop->DefaultsVersion()->Methodology(), 6);
        SetItem(crop, "R09LULandUseRef", data->Guid("R09LULandUse", 1));
        crop->FindProperty(QStringLiteral("R09LUCalcType"))->SetAsInteger(2);
        auto form = Open(crop);
        const auto *landUse = Find<QComboBox>(*form, QStringLiteral("cbR09LULandUseRef"));
        EXPECT_EQ(landUse->count(), c.landUseItems);
        EXPECT_EQ(landUse->currentText(), c.landUseItems == 7 ? QStringLiteral("Grassland") : QString());
        EXPECT_EQ(SortedItems(Find<QComboBox>(*form, QStringLiteral("cbR09LUCropManagementRef"))), c.management);
        const auto *zone = Find<QComboBox>(*form, QStringLiteral("cbR09LUEcologicalZoneRef"));
        EXPECT_EQ(SortedItems(zone), c.zone);
        EXPECT_EQ(zone->isEnabled(), !c.zone.isEmpty());
    }
}

TEST_F(CropForm, LandUseNeedsAndCarbonStocks)
{
    auto data = Project(kMethodology6);
    // The chain declares grassland here, so the reference side stays on grassland instead of
    // cropland.
    data->chain->LandUse301105->SetAsText(data->Guid("LandUse301105", 1)); // grassland in 2008
    auto *crop = data->Below<TElemCropProduction1>();
    const auto item = [&](const char *list, int i) { return data->Guid(list, i); };
    // Grassland in 2008 under the cool climate; cropland now.
    SetItem(crop, "R09LUClimateRegion", item("R09LUClimateRegion", 0));
    SetItem(crop, "R09LUSoilType", item("R09LUSoilType", 0));
    SetItem(crop, "R09LUDomain", item("R09LUDomain", 0));
    SetItem(crop, "R09LULandUseRef", item("R09LULandUse", 1));
    SetItem(crop, "R09LULandUseTypeRef", item("R09LULandUseType", 0));
    SetItem(crop, "R09LUEcologicalZoneRef", item("R09LUEcologicalZone", 0));
    SetItem(crop, "R09LUContinentRef", item("R09LUContinent", 0));
    SetItem(crop, "R09LULandUseAct", item("R09LULandUse", 0));
    SetItem(crop, "R09LUCropManagementAct", item("R09LUCropManagement", 0));
    SetItem(crop, "R09LUCropInputAct", item("R09LUCropInput", 0));
    SetItem(crop, "R09LUContinentAct", item("R09LUContinent", 0));
    crop->FindProperty(QStringLiteral("R09LUCalcType"))->SetAsInteger(2);
    // A level other than the default, so that the click on 6 below is a change.
    crop->FindProperty(QStringLiteral("ModuleAccuracyLevel"))->SetAsInteger(5);
    data->project->ClearModified();
    auto form = Open(crop);

    // Per control: shown (the combo) or "Not applicable" in its place.
    struct Need
    {
        const char *combo;
        bool needed;
    };
    // Each control is paired with a "laNotApplicable" label of the same suffix; exactly one of the
    // two is shown.
    const Need needs[] = {
        {"R09LUDomain", true},
        {"R09LULandUseTypeRef", true},
        {"R09LUCropManagementRef", false},
        {"R09LUCropInputRef", false},
        {"R09LUEcologicalZoneRef", true},
        {"R09LUContinentRef", true},
        {"R09LULandUseTypeAct", false},
        {"R09LUCropManagementAct", true},
        {"R09LUCropInputAct", true},
        {"R09LUEcologicalZoneAct", false},
        {"R09LUContinentAct", true},
    };
    for (const Need &n : needs) {
        const QString name = QLatin1String(n.combo);
        EXPECT_EQ(!Find(*form, QStringLiteral("cb") + name)->isHidden(), n.needed) << n.combo;
        const auto *notApplicable = Find<QLabel>(*form, QStringLiteral("laNotApplicable") + name);
        EXPECT_EQ(!notApplicable->isHidden(), !n.needed) << n.combo;
        EXPECT_EQ(notApplicable->text(), QStringLiteral("Not applicable"));
    }
    // The carbon stocks follow from the combinations chosen above: 120 on the reference side and
    // 60 on the actual side.
    EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laCarbonStockRef"))->text(), QStringLiteral("120 Tonnes/ha"));
    EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laCarbonStockAct"))->text(), QStringLiteral("60 Tonnes/ha"));
    // The cascades take input only with the default methodology.
    EXPECT_TRUE(Find(*form, QStringLiteral("cbR09LUContinentRef"))->isEnabled());
    EXPECT_FALSE(Find(*form, QStringLiteral("enLandUseChangeImpact"))->isEnabled());
    uitest::ModuleFormShots(form.get(), QStringLiteral("crop-form-land-use-cascades"));

    // Switching to the actual calculation disables the cascades and enables the direct entry of
    // the impact.
    Find<QRadioButton>(*form, QStringLiteral("rb__R09LUCalcTypeActual"))->click();
    EXPECT_EQ(crop->FindProperty(QStringLiteral("R09LUCalcType"))->AsInteger(), 1);
    EXPECT_FALSE(Find(*form, QStringLiteral("cbR09LUContinentRef"))->isEnabled());
    EXPECT_TRUE(Find(*form, QStringLiteral("enLandUseChangeImpact"))->isEnabled());

    // A level chosen is an edit the project asks to save.
    data->project->ClearModified();
    Find<QRadioButton>(*form, QStringLiteral("rbModuleAcc_6"))->click();
    EXPECT_EQ(crop->FindProperty(QStringLiteral("ModuleAccuracyLevel"))->AsInteger(), 6);
    EXPECT_TRUE(crop->IsModified());
}

TEST(CropFormSubtotals, DashesBelowTheThresholdElseRoundedHalfAwayFromZero)
{
    struct Case
    {
        long double value;
        int decimals;
        const char *text;
    };
    // Any magnitude below 1e-12 is dashed, while 1e-12 itself shows "0"; 0.0625 and 0.125 are
    // exact in binary, so they are true ties and round away from zero to 0.063, -0.063 and 0.13;
    // trailing zeros are dropped, so 12.5 stays "12.5".
    const Case cases[] = {
        {0, 3, "---"},           {9e-13L, 3, "---"},  {-9e-13L, 2, "---"}, {0.0625L, 3, "0.063"},
        {-0.0625L, 3, "-0.063"}, {0.125L, 2, "0.13"}, {12.5L, 3, "12.5"},  {1e-12L, 3, "0"},
    };
    // Streamed as double because gtest prints that type readably in the failure message.
    for (const Case &c : cases)
        EXPECT_EQ(SubtotalText(c.value, c.decimals), QLatin1String(c.text)) << double(c.value);
}

} // namespace
