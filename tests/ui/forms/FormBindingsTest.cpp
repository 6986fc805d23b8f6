// Each control of every module form writes its own property and only it:
// the control is set as a person sets it (typed into, chosen from,
// clicked), and of all the element's values exactly the one the control
// names has changed. The property starts as a project file may bring it,
// accepted as actual data; changed, it is the person's value and no longer
// accepted. The tables list every control of each form, each with a small
// project in which a person can use it.

#include "BindingTestForm.h"
#include "BoundWidgets.h"
#include "FormTestSupport.h"
#include "FuelChainFormSupport.h"
#include "ModuleEditors.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemConversion2.h"
#include "uElemConversion3.h"
#include "uElemConversionETBE.h"
#include "uElemCropProduction2.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemFillingStation.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "uNumericEdit.h"
#include "ufmFuelChain.h"
#include "ufmSimpleModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <utility>

namespace {

// The element's values as a person tells them apart: a default (whatever
// it is: defaults follow other values) or a user value, with the unit it
// is shown in, accepted or not.
QMap<QString, QString> Values(const TVYKElement &element)
{
    QMap<QString, QString> values;
    for (int i = 0; i < element.PropertyCount(); ++i) {
        const TVYKProperty *p = element.Property(i);
        QString value = p->XMLText();
        if (p->IsDefault())
            value = QStringLiteral("(default)") + (dynamic_cast<const TVYKfloatWithUnit *>(p) ? value : QString());
        if (p->DefaultAccepted())
            value += QStringLiteral(" (accepted)");
        values.insert(p->Name(), value);
    }
    return values;
}

QStringList Changed(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed << it.key();
    return changed;
}

// A person's change of the control: a number or a text typed over the
// field, another item chosen, a box or a button clicked.
void ChangeAsAPerson(QWidget *control)
{
    if (auto *number = qobject_cast<TNumericEdit *>(control)) {
        number->selectAll();
        QTest::keyClicks(number, number->Value() == 7 ? QStringLiteral("8") : QStringLiteral("7"));
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("typed"));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        QTest::keyClicks(memo, QStringLiteral("typed"));
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // Another item; of a list of one, that one (chosen, it is the user's).
        const int other = combo->currentIndex() == 0 && combo->count() > 1 ? 1 : 0;
        ASSERT_LT(other, combo->count()) << "no item in " << combo->objectName().toStdString();
        combo->setCurrentIndex(other);
        Q_EMIT combo->activated(other);
    } else if (auto *radios = qobject_cast<RadioGroup *>(control)) {
        const QList<QRadioButton *> buttons = radios->findChildren<QRadioButton *>();
        ASSERT_GE(buttons.size(), 2);
        buttons.at(radios->itemIndex() == 0 ? 1 : 0)->click();
    } else if (auto *box = qobject_cast<QGroupBox *>(control); box && box->isCheckable()) {
        box->setChecked(!box->isChecked());
        Q_EMIT box->clicked(box->isChecked());
    } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        ASSERT_FALSE(radio->isChecked()) << "already chosen: " << radio->objectName().toStdString();
        radio->click();
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->click();
    } else {
        ADD_FAILURE() << "no way to change " << control->objectName().toStdString();
    }
    QApplication::processEvents();
}

// The property as a project file may bring it: its value taken as actual
// data ("accepted"), the default's or one of the user's.
void MarkAccepted(TVYKElement &element, const char *property)
{
    TVYKProperty *p = element.FindProperty(QLatin1String(property));
    ASSERT_NE(p, nullptr) << property;
    if (p->IsDefault())
        p->AcceptDefault();
    else
        p->SetDefaultAccepted(true);
    ASSERT_TRUE(p->DefaultAccepted()) << property;
}

// The control of the open form, usable by a person, changes exactly the
// property, which then holds the person's value: no longer a default, nor
// one accepted.
void ExpectWritesOnly(QWidget &form, const TVYKElement &element, const char *control, const char *property)
{
    SCOPED_TRACE(testing::Message() << control << " -> " << property);
    auto *widget = form.findChild<QWidget *>(QLatin1String(control));
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisibleTo(&form)) << "hidden";
    ASSERT_TRUE(widget->isEnabled()) << "disabled";
    const QMap<QString, QString> before = Values(element);
    ASSERT_TRUE(before.contains(QLatin1String(property))) << "no such property";
    ChangeAsAPerson(widget);
    EXPECT_EQ(Changed(before, Values(element)), QStringList{QLatin1String(property)});
    const TVYKProperty *p = element.FindProperty(QLatin1String(property));
    EXPECT_FALSE(p->IsDefault()) << "still the default";
    EXPECT_FALSE(p->DefaultAccepted()) << "still marked as an accepted default";
}

class FormBindings : public ::testing::Test
{
protected:
    void SetUp() override { SetEditorFactory(&MakeModuleEditor); }
    void TearDown() override
    {
        SetEditorFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// ---------------------------------------------------------------------------
// The fuel-chain form

// A chain of a data module of its own on a fixture's defaults.
class ChainOnFixture
{
public:
    ChainOnFixture(const char *fixture, TSchemeType scheme, TCompanyType company, int yearCode)
    {
        for (const char *name : {"defaults.xml", "defaults.irish.xml"})
            QFile::copy(testsupport::fixturePath(QLatin1String(fixture)), dir.filePath(QLatin1String(name)));
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        data = std::make_unique<ChainProject>(*dm, scheme, company, yearCode, "6");
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;
    std::unique_ptr<ChainProject> data; // after the data module it reads
};

TEST_F(FormBindings, FuelChainForm)
{
    // Irish projects show every group but the standard's (up to methodology
    // 2) and the RFNBO question (RFNBO fuels only).
    struct Config
    {
        const char *fixture;
        int yearCode;
        const char *fuel, *feedstock;
        bool supported;     // support was provided: its details can be given
        const char *region; // the NUTS2 region, when one is given
    };
    enum { m6, m2, m2Unknown, rfnbo, other };
    const Config configs[] = {
        {"fuelchainform/defaults.xml", 20230, "Biodiesel HVO", "Wheat", true, nullptr},
        {"fuelchainform/defaults.xml", 20110, "Biodiesel HVO", "Wheat", false, nullptr},
        // Without a known region the user says whether it complies.
        {"fuelchainform/defaults.xml", 20110, "Biodiesel HVO", "Wheat", false, "Region unknown"},
        {"fuelchainform/defaults.xml", 20230, "Hydrogen - RFNBO", "Renewable electricity", false, nullptr},
        {"fuelchains/defaults.xml", 20150, "Other liquid", "Wheat", false, nullptr},
    };
    struct Row
    {
        int config;
        const char *control, *property;
    };
    const Row rows[] = {
        {m6, "edCaption", "Caption"},
        {m6, "meDescription", "Description"},
        {m6, "edInternalBatch", "InternalBatch"},
        {m6, "cbFuelTypeProduced", "FuelTypeProduced"},
        {m6, "cbCountryOrigin", "CountryOrigin"},
        {m2, "cbNUTS2Region", "NUTS2Region"},
        {m2Unknown, "rbNUTS2Compliant", "NUTS2Compliant"},
        {m6, "cbCountryPurchase", "CountryPurchase"},
        {other, "enOtherFuelLHV", "OtherFuelLHV"},
        {other, "enOtherFuelDensity", "OtherFuelDensity"},
        {m6, "cbFeedstockType", "FeedstockType"},
        {m6, "cbProcessType", "ProcessType"},
        {m6, "enTotalContributionMJWhenAlone", "TotalContributionMJWhenAlone"},
        {m2, "cbStandard", "Standard"},
        {m2, "rgEnvLevel", "EnvLevel"},
        {m2, "rgSocialLevel", "SocialLevel"},
        {m6, "cbVoluntaryScheme1", "VoluntaryScheme1"},
        {m6, "edCertificateNr", "CertificateNr"},
        {m6, "edSupplierName", "SupplierName"},
        {m6, "cbGHGdataType", "GHGdataType"},
        {m2, "ckPlantInOperationOn080123", "PlantInOperationOn080123"},
        {m2, "ckEquivalenceTrading", "EquivalenceTrading"},
        {m6, "cbPlantInOp", "PlantInOp"},
        {m6, "cbSoilCarbonAccumulation", "SoilCarbonAccumulation"},
        {m6, "cbEndUse", "EndUse"},
        {m6, "cbRestoredDegradedLand", "RestoredDegradedLand"},
        {m6, "cbSupportConsignment", "SupportConsignment"},
        {m6, "edSupportConsignmentInfo", "SupportConsignmentInfo"},
        {rfnbo, "cbElectricityRFNBO", "ElectricityRFNBO"},
        {m6, "enFuelQuantity", "FuelQuantity"},
        {m6, "enFuelQuantityOutput", "FuelQuantityOutput"},
        {m6, "cbVoluntaryScheme2", "VoluntaryScheme2"},
        {m6, "cbVoluntaryScheme3", "VoluntaryScheme3"},
        {m6, "cbLandUse301105", "LandUse301105"},
        {m2, "ck__accLallDataInAllModulActual", "accLallDataInAllModulActual"},
        // Not bound: the form writes the chain's level itself.
        {m2, "cbModuleAccuracyLevel", "ModuleAccuracyLevel"},
    };
    for (const Row &row : rows) {
        const Config &c = configs[row.config];
        ChainOnFixture project(c.fixture, row.config == other ? stUK : stIrish,
                               row.config == other ? ctRenewableSupplier : ctIrishSupplier, c.yearCode);
        ChainProject &data = *project.data;
        data.Pick(data.chain->FuelTypeProduced, c.fuel);
        data.Pick(data.chain->FeedstockType, c.feedstock);
        if (row.config != other)
            data.Pick(data.chain->CountryOrigin, "Spain");
        if (c.supported)
            data.chain->SupportConsignment->SetAsInteger(2);
        if (c.region)
            data.Pick(data.chain->NUTS2Region, c.region);
        data.Settle();
        MarkAccepted(*data.chain, row.property);
        TfmFuelChain form(data.chain);
        form.show();
        QApplication::processEvents();
        ExpectWritesOnly(form, *data.chain, row.control, row.property);
    }
}

// ---------------------------------------------------------------------------
// The crop form

TEST_F(FormBindings, CropForm)
{
    // The cultivation emissions from farming inputs (0), a NUTS2 lookup (1)
    // or regional averages (2); land use unchanged (0), actual (1) or by the
    // default method (2). With the default method the land uses ask for
    // further choices: grassland in 2008 (its type, ecological zone and
    // continent) and cropland now (its management, input and continent), or
    // the other way round.
    enum TLand { None, GrassToCrop, CropToGrass };
    struct Row
    {
        bool sugarCane;
        int cultivation, landUse;
        TLand land;
        const char *control, *property;
    };
    const Row rows[] = {
        {true, 0, 0, None, "enAreaBurnt", "AreaBurnt"},
        {true, 0, 0, None, "enBurningEF", "BurningEF"},
        {true, 0, 0, None, "enTrashYield", "TrashYield"},
        {false, 0, 0, None, "edCaption", "Caption"},
        {false, 0, 0, None, "meDescription", "Description"},
        {false, 0, 0, None, "enCropYield", "CropYield"},
        {false, 0, 0, None, "enN2OEmissionsRate", "N2OEmissionsRate"},
        {false, 0, 0, None, "enPesticide", "Pesticide"},
        {false, 0, 0, None, "enPesticideEF", "PesticideEF"},
        {false, 0, 0, None, "rbNUTS2CultImpactByAverages", "NUTS2CultImpactCalcType"},
        {false, 2, 0, None, "rbNUTS2CultImpactByGHGcalc", "NUTS2CultImpactCalcType"},
        {false, 2, 0, None, "enRegionalAverageCropYield", "RegionalAverageCropYield"},
        {false, 2, 0, None, "enRegionalAverageCultImpact", "RegionalAverageCultImpact"},
        {false, 0, 0, None, "rb__R09LUCalcTypeActual", "R09LUCalcType"},
        {false, 0, 1, None, "enLandUseChangeImpact", "LandUseChangeImpact"},
        {false, 0, 1, None, "rb__R09LUCalcTypeRED09Calc", "R09LUCalcType"},
        {false, 0, 2, GrassToCrop, "rb__R09LUCalcTypeNoChange", "R09LUCalcType"},
        {false, 0, 2, GrassToCrop, "cbR09LUClimateRegion", "R09LUClimateRegion"},
        {false, 0, 2, GrassToCrop, "cbR09LUSoilType", "R09LUSoilType"},
        {false, 0, 2, GrassToCrop, "cbR09LUDomain", "R09LUDomain"},
        {false, 0, 2, GrassToCrop, "cbR09LULandUseRef", "R09LULandUseRef"},
        {false, 0, 2, GrassToCrop, "cbR09LULandUseTypeRef", "R09LULandUseTypeRef"},
        {false, 0, 2, GrassToCrop, "cbR09LUEcologicalZoneRef", "R09LUEcologicalZoneRef"},
        {false, 0, 2, GrassToCrop, "cbR09LUContinentRef", "R09LUContinentRef"},
        {false, 0, 2, GrassToCrop, "cbR09LULandUseAct", "R09LULandUseAct"},
        {false, 0, 2, GrassToCrop, "cbR09LUCropManagementAct", "R09LUCropManagementAct"},
        {false, 0, 2, GrassToCrop, "cbR09LUCropInputAct", "R09LUCropInputAct"},
        {false, 0, 2, GrassToCrop, "cbR09LUContinentAct", "R09LUContinentAct"},
        {false, 0, 2, CropToGrass, "cbR09LUCropManagementRef", "R09LUCropManagementRef"},
        {false, 0, 2, CropToGrass, "cbR09LUCropInputRef", "R09LUCropInputRef"},
        {false, 0, 2, CropToGrass, "cbR09LULandUseTypeAct", "R09LULandUseTypeAct"},
        {false, 0, 2, CropToGrass, "cbR09LUEcologicalZoneAct", "R09LUEcologicalZoneAct"},
    };
    for (const Row &row : rows) {
        BoundProject data("formbindings/crop.xml", 20230, "6");
        ASSERT_TRUE(data.dm);
        const bool grassIn2008 = row.land == GrassToCrop;
        data.chain->LandUse301105->SetAsText(data.Guid("LandUse301105", grassIn2008 ? 1 : 0));
        data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", 1)); // soybeans
        TElement *crop = row.sugarCane ? static_cast<TElement *>(data.Below<TElemCropProduction2>())
                                       : data.Below<TElemCropProduction1>();
        auto set = [&](const char *property, const char *list, int item) {
            crop->FindProperty(QLatin1String(property))->SetAsText(data.Guid(list, item));
        };
        if (row.land != None) {
            const int cropland = 0, grassland = 1;
            set("R09LUClimateRegion", "R09LUClimateRegion", 0);
            set("R09LUSoilType", "R09LUSoilType", 0);
            set("R09LUDomain", "R09LUDomain", 0);
            for (const char *side : {"Ref", "Act"}) {
                const bool grass = (QLatin1String(side) == QLatin1String("Ref")) == grassIn2008;
                auto name = [side](const char *level) { return QByteArray(level) + side; };
                set(name("R09LULandUse").constData(), "R09LULandUse", grass ? grassland : cropland);
                set(name("R09LUContinent").constData(), "R09LUContinent", 0);
                if (grass) {
                    set(name("R09LULandUseType").constData(), "R09LULandUseType", 0);
                    set(name("R09LUEcologicalZone").constData(), "R09LUEcologicalZone", 0);
                } else {
                    set(name("R09LUCropManagement").constData(), "R09LUCropManagement", 0);
                    set(name("R09LUCropInput").constData(), "R09LUCropInput", 0);
                }
            }
            // The choice the row makes starts from its default, so that
            // choosing from a list of one item is a change too.
            if (QByteArray(row.control).startsWith("cbR09"))
                crop->FindProperty(QLatin1String(row.property))->ResetToDefault();
        }
        crop->FindProperty(QStringLiteral("NUTS2CultImpactCalcType"))->SetAsInteger(row.cultivation);
        crop->FindProperty(QStringLiteral("R09LUCalcType"))->SetAsInteger(row.landUse);
        MarkAccepted(*crop, row.property);
        data.project->ClearModified();
        auto form = Open(crop);
        ExpectWritesOnly(*form, *crop, row.control, row.property);
    }
}

// ---------------------------------------------------------------------------
// The process module forms

TEST_F(FormBindings, ProcessForms)
{
    using K = TKind;
    // A chain of the fuel (its item in the formbindings fixture) through the
    // modules; the form opens on the last one.
    struct Chain
    {
        std::initializer_list<TKind> kinds;
        int fuel; // 0 biodiesel, 1 liquid biomethane, 2 gaseous biomethane, 3 liquid hydrogen, 4 compressed hydrogen
        bool gas;
        TSchemeType scheme = stUK;
        int yearCode = 20230;
        int feedstock = 0;            // 0 rapeseed, 1 wet manure
        const char *ticked = nullptr; // a generic module's replacement already ticked
        const char *fixture = "formbindings/defaults.xml";
        const char *actual = nullptr; // a key value of the module the user gave
    };
    const Chain transport{{K::Conversion1, K::LiquidFuelTrans}, 1, false};
    const Chain transportH2{{K::Conversion1, K::LiquidFuelTrans}, 3, false};
    const Chain drying{{K::FeedstockTrans, K::DryingStorage}, 0, false};
    const Chain plant{{K::Conversion1}, 0, false};
    const Chain plantGas{{K::Conversion1}, 1, false};
    const Chain wastePlant{{K::FeedstockTrans, K::Conversion2}, 0, false};
    const Chain manurePlant{{K::FeedstockTrans, K::Conversion3}, 2, true, stIrish, 20220, 1};
    const Chain etbe{{K::Conversion1, K::LiquidFuelTrans, K::ConversionETBE}, 0, false};
    const Chain depot{{K::Conversion1, K::LiquidFuelTrans, K::BlendingDepot}, 0, false};
    const Chain station{{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::FillingStation}, 4, true};
    const Chain generic{{K::Generic}, 0, false};
    const Chain genericCrop{{K::Generic}, 0, false, stUK, 20230, 0, "genReplaceCrop"};
    const Chain genericConv{{K::Generic}, 0, false, stUK, 20230, 0, "genReplaceConv"};
    const Chain genericOther{{K::Generic}, 0, false, stUK, 20230, 0, "genReplaceOther"};
    // Levels are chosen below methodology 3, once some key data are actual.
    const Chain levels{{K::FeedstockTrans, K::DryingStorage},
                       0,
                       false,
                       stUK,
                       20110,
                       0,
                       nullptr,
                       "moduleforms/defaults.xml",
                       "Efficiency"};
    struct Row
    {
        const Chain &chain;
        const char *control, *property;
    };
    const Row rows[] = {
        // Transport
        {transport, "edCaption", "Caption"},
        {transport, "meDescription", "Description"},
        {transport, "cbCountryOrigin", "CountryOrigin"},
        {transport, "cbMode", "Mode"},
        {transport, "enDistance", "Distance"},
        {transport, "enEnergyIntensity", "EnergyIntensity"},
        {transport, "enEfficiency", "Efficiency"},
        {transport, "enLosses", "Losses"},
        {transportH2, "enH2Emissions", "H2emissions"},
        // Drying and storage
        {drying, "edCaption", "Caption"},
        {drying, "meDescription", "Description"},
        {drying, "cbCountryOrigin", "CountryOrigin"},
        {drying, "enElectricityUsed", "ElectricityUsed"},
        {drying, "enElectricityEF", "ElectricityEF"},
        {drying, "enEfficiency", "Efficiency"},
        // Conversion
        {plant, "edCaption", "Caption"},
        {plant, "meDescription", "Description"},
        {plant, "cbCountryOrigin", "CountryOrigin"},
        {plant, "cbConvProduct", "ConvProduct"},
        {plant, "enPlantYield", "PlantYield"},
        {plant, "enElectricityUsed", "ElectricityUsed"},
        {plant, "enElectricityEF", "ElectricityEF"},
        {plant, "enCarbonCapture", "CarbonCapture"},
        {plant, "ckAllReportedDataActual", "AllReportedDataActual"},
        {plantGas, "enLosses", "Losses"},
        {wastePlant, "enCreditAWM", "CreditAWM"},
        {etbe, "enEthanolInput", "EthanolInput"},
        {etbe, "enETBECredit", "ETBECredit"},
        {etbe, "enETBEDebit", "ETBEDebit"},
        {manurePlant, "enManureCredit", "ManureCredit"},
        // Depots
        {depot, "edCaption", "Caption"},
        {depot, "meDescription", "Description"},
        {depot, "cbCountryOrigin", "CountryOrigin"},
        {depot, "enElectricityUsed", "ElectricityUsed"},
        {depot, "enElectricityEF", "ElectricityEF"},
        {station, "cbH2Compression", "H2compression"},
        {station, "enH2Emissions", "H2emissions"},
        // Generic
        {generic, "edCaption", "Caption"},
        {generic, "meDescription", "Description"},
        {generic, "enTotalEmissions", "TotalEmissions"},
        {generic, "enEfficiency", "Efficiency"},
        {generic, "enShareOfEmissions", "ShareOfEmissions"},
        {generic, "gb__genReplaceCrop", "genReplaceCrop"},
        {generic, "gb__genReplaceConv", "genReplaceConv"},
        {generic, "gb__genReplaceOther", "genReplaceOther"},
        {genericCrop, "rg__genCropAccLev", "genCropAccLev"},
        {genericConv, "rg__genConvAccLev", "genConvAccLev"},
        {genericOther, "rg__genOtherAccLev", "genOtherAccLev"},
        // The accuracy radios of every process form: not bound, the form
        // writes the level itself.
        {levels, "rbModuleAcc_3", "ModuleAccuracyLevel"},
    };
    for (const Row &row : rows) {
        const Chain &c = row.chain;
        BoundProject data(c.fixture, c.yearCode, "6");
        ASSERT_TRUE(data.dm);
        data.project->SetScheme(c.scheme);
        TElemFuelChain *chain = data.chain;
        if (c.gas) {
            delete std::exchange(data.chain, nullptr);
            chain = CreateElement<TElemFuelChain2>(data.month);
        }
        TElement *previous = chain;
        int x = 10;
        chain->XPosProp()->SetAsInteger(x);
        TElement *module = nullptr;
        for (TKind kind : c.kinds) {
            module = MakeModule(data.month, kind);
            module->XPosProp()->SetAsInteger(x += 110);
            module->YPosProp()->SetAsInteger(10);
            ASSERT_TRUE(previous->LinkTo(module)) << module->ElementType().toStdString();
            previous = module;
        }
        chain->FuelTypeProduced->SetAsText(data.Guid("FuelTypeProduced", c.fuel));
        chain->FeedstockType->SetAsText(data.Guid("FeedstockType", c.feedstock));
        if (c.ticked)
            module->FindProperty(QLatin1String(c.ticked))->SetAsInteger(1);
        if (c.actual)
            module->FindProperty(QLatin1String(c.actual))->SetAsFloat(0.9);
        data.project->ApplyDefaults(false);
        MarkAccepted(*module, row.property);
        data.project->ClearModified();
        auto form = Open(module);
        ExpectWritesOnly(*form, *module, row.control, row.property);
    }
}

} // namespace
