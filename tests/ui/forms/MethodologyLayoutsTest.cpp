// What the forms show and enable, each table whole: every methodology
// index 0 to 6 (one small version each, methodologies fixture) under every
// company type and both schemes.

#include "BindingTestForm.h"
#include "FormTestSupport.h"
#include "FuelChainFormSupport.h"
#include "ModuleEditors.h"
#include "uElemConversion1.h"
#include "uElemCropProduction1.h"
#include "uElemDryingStorage.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "ufmFuelChain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <functional>

namespace {

// A month of each methodology index (the version in force on its dates).
constexpr int YearOfMethodology[] = {20090, 20100, 20110, 20120, 20150, 20210, 20230};

const char *const Fixture = "methodologies/defaults.xml";

// A data module on the fixture under either scheme, and a chain in the
// month of the methodology.
class MethodologyProject
{
public:
    MethodologyProject(TSchemeType scheme, TCompanyType company, int methodology)
    {
        for (const char *name : {"defaults.xml", "defaults.irish.xml"})
            QFile::copy(testsupport::fixturePath(QLatin1String(Fixture)), dir.filePath(QLatin1String(name)));
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        data = std::make_unique<ChainProject>(*dm, scheme, company, YearOfMethodology[methodology], "6");
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;
    std::unique_ptr<ChainProject> data; // after the data module it reads
};

// Shown and enabled: a person can use it.
bool Usable(const QWidget &form, const char *name)
{
    const auto *control = form.findChild<QWidget *>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control && control->isVisibleTo(&form) && control->isEnabled();
}

class MethodologyLayouts : public ::testing::Test
{
protected:
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// ---------------------------------------------------------------------------
// The fuel-chain form

TEST_F(MethodologyLayouts, FuelChainGroupsBySchemeCompanyTypeAndMethodology)
{
    // Shown (its letter) or not ('.'): S sustainability grid, s its standard
    // row, v its scheme row, c its certificate row; O other information, k
    // its 2008 check boxes, p its plant date; R indicators; F final
    // quantity; I Irish data; P place of purchase; Q paFuelQuantityReported;
    // A accuracy panel; G GHG-data panel; T production process; N
    // administrative consignment number.
    const std::pair<char, const char *> probes[] = {
        {'S', "grSustainabilityInformation"},
        {'s', "cbStandard"},
        {'v', "cbVoluntaryScheme1"},
        {'c', "edCertificateNr"},
        {'O', "grOtherEuro2011"},
        {'k', "ckEquivalenceTrading"},
        {'p', "cbPlantInOp"},
        {'R', "paREdReady"},
        {'F', "enFuelQuantityOutput"},
        {'I', "grOtherEuro2011Irish"},
        {'P', "cbCountryPurchase"},
        {'Q', "paFuelQuantityReported"},
        {'A', "paAccuracyLevel"},
        {'G', "paGHGdataType"},
        {'T', "cbProcessType"},
        {'N', "edAdmConsigmntNoManual"},
    };
    struct Case
    {
        TSchemeType scheme;
        TCompanyType company;
        int methodology;
        const char *shown;
    };
    const Case cases[] = {
        {stUK, ctRenewableSupplier, 0, "Ss......F..QA..."},
        {stUK, ctRenewableSupplier, 1, "Ss......F..QA..."},
        {stUK, ctRenewableSupplier, 2, "Ss..Ok.RF..QA.T."},
        {stUK, ctRenewableSupplier, 3, "S.v.O.pRF..Q.GTN"},
        {stUK, ctRenewableSupplier, 4, "S.v.O.pRF..Q.GTN"},
        {stUK, ctRenewableSupplier, 5, "S.v.O.pRF..Q.GTN"},
        {stUK, ctRenewableSupplier, 6, "S.v.O.pRF..Q.GTN"},
        {stUK, ctFossilSupplier, 0, "Ss......F..QA..."},
        {stUK, ctFossilSupplier, 1, "Ss......F..QA..."},
        {stUK, ctFossilSupplier, 2, "Ss..Ok.RF..QA.T."},
        {stUK, ctFossilSupplier, 3, "S.v.O.pRF..Q.GTN"},
        {stUK, ctFossilSupplier, 4, "S.v.O.pRF..Q.GTN"},
        {stUK, ctFossilSupplier, 5, "S.v.O.pRF..Q.GTN"},
        {stUK, ctFossilSupplier, 6, "S.v.O.pRF..Q.GTN"},
        {stUK, ctBioliquidsGenerator, 0, "...........QA..."},
        {stUK, ctBioliquidsGenerator, 1, "...........QA..."},
        {stUK, ctBioliquidsGenerator, 2, "...........QA.T."},
        {stUK, ctBioliquidsGenerator, 3, "...........Q.GTN"},
        {stUK, ctBioliquidsGenerator, 4, "...........Q.GTN"},
        {stUK, ctBioliquidsGenerator, 5, "...........Q.GTN"},
        {stUK, ctBioliquidsGenerator, 6, "...........Q.GTN"},
        {stIrish, ctIrishSupplier, 0, "Ss.c....FIP.A..."},
        {stIrish, ctIrishSupplier, 1, "Ss.c....FIP.A..."},
        {stIrish, ctIrishSupplier, 2, "Ss.cOk.RFIP.A.T."},
        {stIrish, ctIrishSupplier, 3, "S.vcO.pRFIP..GTN"},
        {stIrish, ctIrishSupplier, 4, "S.vcO.pRFIP..GTN"},
        {stIrish, ctIrishSupplier, 5, "S.vcO.pRFIP..GTN"},
        {stIrish, ctIrishSupplier, 6, "S.vcO.pRFIP..GTN"},
        {stIrish, ctBioliquidsGenerator, 0, ".........IP.A..."},
        {stIrish, ctBioliquidsGenerator, 1, ".........IP.A..."},
        {stIrish, ctBioliquidsGenerator, 2, ".........IP.A.T."},
        {stIrish, ctBioliquidsGenerator, 3, ".........IP..GTN"},
        {stIrish, ctBioliquidsGenerator, 4, ".........IP..GTN"},
        {stIrish, ctBioliquidsGenerator, 5, ".........IP..GTN"},
        {stIrish, ctBioliquidsGenerator, 6, ".........IP..GTN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " company type " << c.company << " methodology "
                                        << c.methodology);
        MethodologyProject project(c.scheme, c.company, c.methodology);
        ASSERT_EQ(project.data->Methodology(), c.methodology);
        TfmFuelChain form(project.data->chain);
        form.show();
        QString shown;
        for (const auto &[letter, control] : probes)
            shown += Shown(form, control) ? QChar::fromLatin1(letter) : u'.';
        EXPECT_EQ(shown, QLatin1String(c.shown));
        EXPECT_FALSE(project.data->project->IsModifiedDeep());
    }
}

// Once a module follows the chain its fuel and feedstock stay; its country
// may still change from methodology 2 on, its level no longer (levels are
// chosen below methodology 3 only).
TEST_F(MethodologyLayouts, FuelChainWithAModuleEnablesByMethodology)
{
    // Usable (its letter) or not ('.'): f fuel type, e feedstock, o country
    // of origin, a the chain's accuracy level. No template has this chain's
    // modules (it is drawn by hand), so its feedstock stays choosable.
    const char *const usable[] = {".e..", ".e..", ".eo.", ".eo.", ".eo.", ".eo.", ".eo."};
    for (int m = 0; m < 7; ++m) {
        SCOPED_TRACE(testing::Message() << "methodology " << m);
        MethodologyProject project(stUK, ctRenewableSupplier, m);
        ChainProject &data = *project.data;
        ASSERT_EQ(data.Methodology(), m);
        data.Pick(data.chain->FuelTypeProduced, "Biodiesel");
        data.Pick(data.chain->FeedstockType, "Rapeseed");
        data.Pick(data.chain->CountryOrigin, "United Kingdom");
        auto *module = CreateElement<TElemGeneric>(data.month);
        module->XPosProp()->SetAsInteger(130);
        module->YPosProp()->SetAsInteger(30);
        ASSERT_TRUE(data.chain->LinkTo(module));
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        QString shown;
        for (const auto &[letter, control] : {std::pair<char, const char *>{'f', "cbFuelTypeProduced"},
                                              {'e', "cbFeedstockType"},
                                              {'o', "cbCountryOrigin"},
                                              {'a', "cbModuleAccuracyLevel"}})
            shown += Usable(form, control) ? QChar::fromLatin1(letter) : u'.';
        EXPECT_EQ(shown, QLatin1String(usable[m]));
    }
}

// ---------------------------------------------------------------------------
// The conversion, crop and generic forms

TEST_F(MethodologyLayouts, ConversionAllDataActualAndConservativeFactor)
{
    // Shown (its letter) or not ('.'): C the conservative factor panel, a
    // "all data reported in this module are actual data".
    const char *const shown[] = {"..", "C.", "Ca", "Ca", "Ca", "Ca", "Ca"};
    for (int m = 0; m < 7; ++m) {
        SCOPED_TRACE(testing::Message() << "methodology " << m);
        BoundProject data(Fixture, YearOfMethodology[m], "6");
        ASSERT_TRUE(data.dm);
        auto *plant = data.Below<TElemConversion1>();
        ASSERT_EQ(plant->DefaultsVersion()->Methodology(), m);
        auto form = Open(plant);
        QString letters;
        letters += Shown(*form, "paConservativeFactor") ? u'C' : u'.';
        letters += Shown(*form, "ckAllReportedDataActual") ? u'a' : u'.';
        EXPECT_EQ(letters, QLatin1String(shown[m]));
    }
}

// The module accuracy levels a person may pick: before methodology 2 every
// level, from it only the levels of the module's kind (3 for the modules
// that are neither crop production nor conversion, 4 for a conversion
// plant, 5 and 6 for crop production).
TEST_F(MethodologyLayouts, AccuracyLevelsEnabledByKindAndMethodology)
{
    const char *const radios[] = {"rbModuleAcc_3", "rbModuleAcc_4", "rbModuleAcc_5", "rbModuleAcc_6"};
    struct Case
    {
        const char *kind;
        std::function<TElement *(BoundProject &)> make;
        const char *fromMethodology2; // levels 3 to 6 enabled ('e') or not ('.')
    };
    const Case cases[] = {
        {"crop production", [](BoundProject &d) { return d.Below<TElemCropProduction1>(); }, "..ee"},
        {"conversion", [](BoundProject &d) { return d.Below<TElemConversion1>(); }, ".e.."},
        {"liquid fuel transport", [](BoundProject &d) { return d.Below<TElemLiquidFuelTrans>(); }, "e..."},
        {"drying and storage", [](BoundProject &d) { return d.Below<TElemDryingStorage>(); }, "e..."},
    };
    for (const Case &c : cases) {
        for (int m = 0; m < 7; ++m) {
            SCOPED_TRACE(testing::Message() << c.kind << ", methodology " << m);
            BoundProject data(Fixture, YearOfMethodology[m], "6");
            ASSERT_TRUE(data.dm);
            TElement *module = c.make(data);
            ASSERT_EQ(module->DefaultsVersion()->Methodology(), m);
            auto form = Open(module);
            QString enabled;
            for (const char *name : radios) {
                const auto *radio = form->findChild<QWidget *>(QLatin1String(name));
                ASSERT_NE(radio, nullptr) << name;
                enabled += radio->isEnabled() ? u'e' : u'.';
            }
            EXPECT_EQ(enabled, m < 2 ? QStringLiteral("eeee") : QLatin1String(c.fromMethodology2));
        }
    }
}

TEST_F(MethodologyLayouts, CropLandUseAndCultivationChoices)
{
    // From methodology 2 the land-use cascades, the three land-use choices
    // and the cultivation choice; before it the plain land-use label.
    const char *const panels[] = {"paLandCalculation", "paNUTS2Choice", "rb__R09LUCalcTypeNoChange",
                                  "rb__R09LUCalcTypeActual", "rb__R09LUCalcTypeRED09Calc"};
    for (int m = 0; m < 7; ++m) {
        SCOPED_TRACE(testing::Message() << "methodology " << m);
        BoundProject data(Fixture, YearOfMethodology[m], "6");
        ASSERT_TRUE(data.dm);
        auto *crop = data.Below<TElemCropProduction1>();
        ASSERT_EQ(crop->DefaultsVersion()->Methodology(), m);
        auto form = Open(crop);
        for (const char *name : panels)
            EXPECT_EQ(Shown(*form, name), m >= 2) << name;
        EXPECT_EQ(Shown(*form, "la__LandUseChangeImpact"), m < 2);
    }
}

TEST_F(MethodologyLayouts, GenericReplacementAnswersByCompanyType)
{
    const std::pair<TCompanyType, bool> cases[] = {
        {ctRenewableSupplier, true},
        {ctFossilSupplier, true},
        {ctBioliquidsGenerator, false},
        {ctIrishSupplier, true},
    };
    for (const auto &[company, shown] : cases) {
        SCOPED_TRACE(testing::Message() << "company type " << company);
        BoundProject data(Fixture, YearOfMethodology[6], "6");
        ASSERT_TRUE(data.dm);
        data.project->CompanyTypeProp()->SetAsInteger(company);
        auto form = Open(data.Below<TElemGeneric>());
        EXPECT_EQ(Shown(*form, "paAccuracies"), shown);
    }
}

} // namespace
