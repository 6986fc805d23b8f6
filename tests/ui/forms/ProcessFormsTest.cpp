// The transport, drying and storage, conversion, depot and generic forms,
// opened on modules of small chains (processforms fixture): panels by
// module kind, fuel type, scheme and period; default help texts; the
// conversion plant's factors and manure credit; the generic module's
// replacement answers.

#include "BindingTestForm.h"
#include "FormTestSupport.h"
#include "ModuleEditors.h"
#include "ModuleFormShots.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemConversion2.h"
#include "uElemConversion3.h"
#include "uElemConversionETBE.h"
#include "uElemCropProduction1.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemFillingStation.h"
#include "uElemFuelChain2.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "ufmSimpleModule.h"
#include "uvykCoproduct.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <utility>

namespace {

// The year codes go to BoundProject as the project's year, and
// ManureCreditOnlyForIrishWetManureBiomethaneFromPeriodSix asserts the period index each one
// yields, so changing a value here changes which period every case below tests.
constexpr int kYear = 20230;     // methodology 4, period index 7
constexpr int kYear2021 = 20210; // period index 5
constexpr int kYear2022 = 20220; // period index 6

// Fuel-type items of the fixture.
enum TFuel {
    // Each value is passed to Guid("FuelTypeProduced", fuel) as an item number, so the order must
    // follow the fixture's list of fuel types; inserting a value in the middle moves every later
    // fuel to another item.
    Biodiesel,
    BiomethaneLiquid,
    BiomethaneGaseous,
    LiquidHydrogen,
    CompressedHydrogen,
    Biohydrogen,
    PyrolysisOil,
    HydrogenRfnbo, // 6EE545B0-559B-42C1-A826-E6E9BD67C54B
    // A fuel item whose text differs from LiquidHydrogen only in letter case; the transport cases
    // expect no hydrogen panel for it, while the blending depot case still shows paH2.
    LiquidHydrogenLowerCase,
};

// A chain of the fuel with the modules below it, in order; the last one is
// the module the form opens.
struct TChain
{
    // Owns the project, and through it the elements that chain and modules point to; holding it by
    // unique_ptr keeps the project at one address when MakeChain returns the TChain by move.
    std::unique_ptr<BoundProject> data;
    TElemFuelChain *chain = nullptr;
    QList<TElement *> modules;

    // Requires at least one module; every call in this file passes a non-empty kinds list.
    TElement *Last() const { return modules.back(); }
};

// Builds the chain element, then each kind in order, each linked to the one before and placed one
// step to the right. For example, chain at x 10, then modules at 120, 230 and 340. The fuel type
// is set only after linking, defaults are applied to fit it, and the modified flags are cleared,
// so the tests start from an unedited project.
TChain MakeChain(int yearCode, TFuel fuel, std::initializer_list<TKind> kinds, bool gas = false,
                 TSchemeType scheme = stUK, TCompanyType companyType = ctRenewableSupplier)
{
    TChain c;
    c.data = std::make_unique<BoundProject>("processforms/defaults.xml", yearCode, "6");
    BoundProject &d = *c.data;
    d.project->SetScheme(scheme);
    d.project->CompanyTypeProp()->SetAsInteger(companyType);
    c.chain = d.chain;
    if (gas) {
        // With gas set, the fixture's chain is deleted and d.chain is set to null so the project
        // no longer points at it, and a TElemFuelChain2 made on the same month heads the chain
        // instead.
        delete std::exchange(d.chain, nullptr);
        c.chain = CreateElement<TElemFuelChain2>(d.month);
    }
    TElement *previous = c.chain;
    // The position grows by 110 before each module is placed, so the first module never shares the
    // chain's x of 10.
    int x = 10;
    previous->XPosProp()->SetAsInteger(x);
    for (TKind kind : kinds) {
        TElement *module = MakeModule(d.month, kind);
        module->XPosProp()->SetAsInteger(x += 110);
        module->YPosProp()->SetAsInteger(10);
        // EXPECT rather than ASSERT: a refused link is reported with the module's type, and the
        // remaining modules are still made.
        EXPECT_TRUE(previous->LinkTo(module)) << module->ElementType().toStdString();
        c.modules.append(module);
        previous = module;
    }
    // Chosen once the modules are placed, as a person may: the links a fuel
    // allows are checked when they are drawn.
    c.chain->FuelTypeProduced->SetAsText(d.Guid("FuelTypeProduced", fuel));
    // Defaults come after the fuel type so they match it; clearing the flags lets the tests treat
    // any later modification as coming from the form.
    d.project->ApplyDefaults(false);
    d.project->ClearModified();
    return c;
}

class ProcessForms : public ::testing::Test
{
protected:
    // Flushes deleteLater'd objects after each test so widgets of a closed form are destroyed
    // before the next test builds its project.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// ---------------------------------------------------------------------------

TEST_F(ProcessForms, PanelsFollowKindAndFuelType)
{
    using K = TKind;
    // One module chain and fuel, with the watched panels expected to be visible on the form of the
    // last module.
    struct Case
    {
        std::initializer_list<TKind> kinds;
        bool gas;
        TFuel fuel;
        // Space-separated widget names; an empty string means that every watched widget the form
        // has must be hidden.
        const char *shown; // of the watched panels, these show
        const char *shot;  // a gallery picture when set
    };
    const Case cases[] = {
        {{K::FeedstockTrans}, false, BiomethaneLiquid, "paGas", "transport-feedstock-biomethane"},
        {{K::FeedstockTrans}, false, LiquidHydrogen, "paH2", "transport-feedstock-hydrogen"},
        {{K::Conversion1, K::LiquidFuelTrans}, false, BiomethaneLiquid, "paGas", "transport-liquid-biomethane"},
        {{K::Conversion1, K::LiquidFuelTrans}, false, LiquidHydrogen, "paH2", "transport-liquid-hydrogen"},
        // Exact texts on transport: another case is another fuel.
        {{K::Conversion1, K::LiquidFuelTrans}, false, LiquidHydrogenLowerCase, "", nullptr},
        {{K::Conversion1, K::LiquidFuelTrans}, false, Biodiesel, "", nullptr},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans},
         true,
         BiomethaneLiquid,
         "paGas",
         "transport-gaseous-biomethane"},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans},
         true,
         LiquidHydrogen,
         "paH2",
         "transport-gaseous-hydrogen"},
        {{K::Conversion1, K::LiquidFuelTrans, K::BlendingDepot}, false, Biodiesel, "", "depot-blending"},
        {{K::Conversion1, K::LiquidFuelTrans, K::BlendingDepot}, false, LiquidHydrogenLowerCase, "paH2", nullptr},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::FillingStation},
         true,
         CompressedHydrogen,
         "paH2 la__H2Compression",
         "depot-filling-station-compression"},
        {{K::Conversion1, K::LiquidFuelTrans, K::FillingStation}, false, LiquidHydrogen, "paH2", nullptr},
        {{K::Conversion1}, false, Biodiesel, "la__PlantYield", "conversion-plant"},
        {{K::Conversion1}, false, BiomethaneLiquid, "la__PlantYield paGas", "conversion-plant-biomethane"},
        {{K::FeedstockTrans, K::Conversion2},
         false,
         Biodiesel,
         "la__PlantYield paCreditsTitle paCreditAWM",
         "conversion-waste-oils"},
        {{K::FeedstockTrans, K::Conversion3}, true, BiomethaneGaseous, "la__PlantYield paGas", "conversion-gaseous"},
        {{K::Conversion1, K::LiquidFuelTrans, K::ConversionETBE},
         false,
         Biodiesel,
         "paEthanolInput paCreditsTitle paCreditETBE",
         "conversion-etbe"},
        {{K::FeedstockTrans, K::DryingStorage}, false, Biodiesel, "", "drying-storage"},
    };
    // Visibility is compared only for the watched names a form contains; names listed in shown
    // must also exist, which the second loop checks.
    const QStringList watched = {
        QStringLiteral("paGas"),          QStringLiteral("paH2"),           QStringLiteral("la__H2Compression"),
        QStringLiteral("la__PlantYield"), QStringLiteral("paEthanolInput"), QStringLiteral("paCreditsTitle"),
        QStringLiteral("paCreditETBE"),   QStringLiteral("paCreditAWM")};
    for (const Case &c : cases) {
        TChain chain = MakeChain(kYear, c.fuel, c.kinds, c.gas);
        TElement *module = chain.Last();
        SCOPED_TRACE(testing::Message() << module->ElementType().toStdString() << " fuel " << c.fuel);
        // Declared after chain, so the form is destroyed first at the end of each iteration and
        // never outlives the modules it shows.
        auto form = Open(module, 620);
        // SkipEmptyParts turns "" into an empty list rather than a list holding one empty name.
        const QStringList shown = QString::fromLatin1(c.shown).split(u' ', Qt::SkipEmptyParts);
        for (const QString &name : watched) {
            if (QWidget *w = form->findChild<QWidget *>(name)) {
                // isHidden reads the widget's own flag, so the check holds whether or not its
                // parent panel is on screen.
                EXPECT_EQ(!w->isHidden(), shown.contains(name)) << name.toStdString();
            }
        }
        for (const QString &name : shown)
            EXPECT_NE(form->findChild<QWidget *>(name), nullptr) << name.toStdString();
        // Shown as "Credits & Debits".
        if (const auto *credits = form->findChild<QGroupBox *>(QStringLiteral("paCreditsTitle"))) {
            // In a Qt title "&&" draws a single ampersand; a single "&" would mark a shortcut
            // letter instead.
            EXPECT_EQ(credits->title(), QStringLiteral("Credits && Debits"));
        }
        // For the two plant kinds, the fuel label reads "Fuel used per MJ of output:" exactly when
        // the gas panel shows: Conversion1 with BiomethaneLiquid has that text, and Conversion1
        // with Biodiesel does not.
        if (module->Kind() == TKind::Conversion1 || module->Kind() == TKind::Conversion3) {
            EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("la__Fuelperbiofuels"))->text() ==
                          QStringLiteral("Fuel used per MJ of output:"),
                      shown.contains(QStringLiteral("paGas")));
        }
        EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("la__Description"))->text(),
                  QStringLiteral("Details and links to verification evidence:"));
        EXPECT_TRUE(Find<QLabel>(*form, QStringLiteral("laElementSummary"))
                        ->text()
                        .startsWith(QStringLiteral("<b>Intermediate results:</b><br>")));
        // Showing is no edit, and the accuracy level stays a default.
        EXPECT_FALSE(chain.data->project->IsModifiedDeep());
        // FindProperty gives null for modules without an accuracy level, and those are skipped.
        if (const TVYKProperty *level = module->FindProperty(QStringLiteral("ModuleAccuracyLevel"))) {
            EXPECT_TRUE(level->IsDefault());
        }
        // Only cases with a shot name add a gallery picture; the others only check.
        if (c.shot)
            uitest::ModuleFormShots(form.get(), QStringLiteral("process-form-") + QLatin1String(c.shot));
    }
}

TEST_F(ProcessForms, DefaultHelpTextWhenShown)
{
    using K = TKind;
    struct Case
    {
        std::initializer_list<TKind> kinds;
        bool gas;
        TFuel fuel;
        // Indexes modules, not the chain, so 0 is the first module below the chain.
        int open; // index of the module opened
        const char *help;
    };
    // The help text depends on the module's place as well as the fuel: with HydrogenRfnbo the
    // first gaseous transport (2) has none and the second (3) has the compression text, while
    // CompressedHydrogen at 3 has none.
    const Case cases[] = {
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::GaseousFuelTrans}, true, HydrogenRfnbo, 2, ""},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::GaseousFuelTrans},
         true,
         HydrogenRfnbo,
         3,
         "This module covers compression to 500 bar and transport of hydrogen"},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::GaseousFuelTrans},
         true,
         CompressedHydrogen,
         3,
         ""},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::FillingStation},
         true,
         Biohydrogen,
         3,
         "Refuelling at 350 bar"},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::BlendingDepot}, true, Biohydrogen, 3, ""},
        {{K::FeedstockTrans, K::Conversion3, K::GaseousFuelTrans, K::FillingStation}, true, CompressedHydrogen, 3, ""},
        {{K::Conversion1},
         false,
         PyrolysisOil,
         0,
         "This processing module covers shredding of tyres and conversion into pyrolysis oil."},
        {{K::Conversion1}, false, BiomethaneLiquid, 0, "This module covers liquefaction of biomethane"},
        {{K::FeedstockTrans, K::Conversion3}, true, BiomethaneLiquid, 1, ""},
    };
    for (const Case &c : cases) {
        TChain chain = MakeChain(kYear, c.fuel, c.kinds, c.gas);
        TElement *module = chain.modules.at(c.open);
        SCOPED_TRACE(testing::Message() << module->ElementType().toStdString() << " #" << c.open << " fuel " << c.fuel);
        auto form = Open(module, 620);
        // An empty expected string means the form shows no default help for that module.
        EXPECT_EQ(Find<QTextBrowser>(*form, QStringLiteral("htmInfo"))->toPlainText(), QLatin1String(c.help));
        // Kept over a reload (Reset runs one).
        form->ReloadAll();
        // The same text after the reload shows that it was neither cleared nor added twice.
        EXPECT_EQ(Find<QTextBrowser>(*form, QStringLiteral("htmInfo"))->toPlainText(), QLatin1String(c.help));
    }
}

// The label, entry and unit box of the plant yield are enabled or disabled together; only
// Conversion1 with LiquidHydrogen and Conversion3 with BiomethaneGaseous keep them enabled.
TEST_F(ProcessForms, PlantYieldDisabledForCompressedAndGaseousLiquidHydrogen)
{
    struct Case
    {
        TKind kind;
        TFuel fuel;
        bool enabled;
    };
    const Case cases[] = {
        {TKind::Conversion1, CompressedHydrogen, false}, {TKind::Conversion1, LiquidHydrogen, true},
        {TKind::Conversion3, LiquidHydrogen, false},     {TKind::Conversion3, CompressedHydrogen, false},
        {TKind::Conversion3, BiomethaneGaseous, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " fuel " << c.fuel);
        // The gas chain is used exactly for Conversion3, the gaseous plant in every case of this
        // file.
        TChain chain = MakeChain(kYear, c.fuel, {TKind::FeedstockTrans, c.kind}, c.kind == TKind::Conversion3);
        auto form = Open(chain.Last(), 620);
        for (const char *name : {"la__PlantYield", "enPlantYield", "cb__UnitPlantYield"})
            EXPECT_EQ(Find(*form, QLatin1String(name))->isEnabled(), c.enabled) << name;
    }
}

TEST_F(ProcessForms, ConservativeAndAllocationFactors)
{
    struct Case
    {
        // Setting AllReportedDataActual makes the conservative factor show "---" in place of
        // "1.2".
        bool allActual;
        int product;      // 0 biodiesel (37 MJ/kg), 1 crude oil (no energy content)
        double productMV; // 0: the product's value counts as 1
        // A row in Coproducts is added only when one of these is non-zero; otherwise the array
        // stays empty.
        double coproductMV, coproductEnergy;
        const char *conservative, *allocation;
        // Read from the visibility of img__warnConvProduct.
        bool warning; // the allocation is incomplete
    };
    // In the first case the two market values add up to 1, so the expected 85.34% equals the
    // product's market value written as a percentage.
    const Case cases[] = {
        {false, 0, 0.8534, 0.1466, 0, "1.2", "85.34%", false},
        {true, 0, 0, 0, 0, "---", "100%", false},
        // Only the co-product carries energy: nothing is allocated.
        {false, 1, 0, 0, 16, "1.2", "---%", false},
        // Market values that cancel out: the landed warning, no share.
        {false, 0, 1, -1, 0, "1.2", "---%", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.allocation << (c.warning ? " warning" : ""));
        TChain chain = MakeChain(kYear, Biodiesel, {TKind::Conversion1});
        // The last module is a Conversion1 in every case, so the cast to TElemConversion holds.
        auto *plant = static_cast<TElemConversion *>(chain.Last());
        plant->FindProperty(QStringLiteral("AllReportedDataActual"))->SetAsInteger(c.allActual ? 1 : 0);
        // c.product is an item number into the fixture's ConvProduct list, as the field comment
        // gives it.
        plant->FindProperty(QStringLiteral("ConvProduct"))->SetAsText(chain.data->Guid("ConvProduct", c.product));
        plant->FindProperty(QStringLiteral("ProductMV"))->SetAsFloat(c.productMV);
        if (c.coproductMV != 0 || c.coproductEnergy != 0) {
            // A yield of 1 and a credit of 0 leave market value and energy content as the only
            // inputs the row adds to the factors.
            auto *row = plant->FindArray(QStringLiteral("Coproducts"))->AddRow<TvykCoproduct>();
            row->CoproductYield->SetAsFloat(1);
            row->CoproductMV->SetAsFloat(c.coproductMV);
            row->CoproductEnergyContent->SetAsFloat(c.coproductEnergy);
            row->CoproductCredit->SetAsFloat(0);
        }
        // Opened after all properties are set, so the labels show the computed factors on first
        // load.
        auto form = Open(plant, 620);
        EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laConservativeFactor"))->text(), QLatin1String(c.conservative));
        EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laTotalAllocationFactor"))->text(), QLatin1String(c.allocation));
        EXPECT_EQ(!Find(*form, QStringLiteral("img__warnConvProduct"))->isHidden(), c.warning);
    }

    // Ticking "all actual" reloads the form: the factor no longer applies.
    TChain chain = MakeChain(kYear, Biodiesel, {TKind::Conversion1});
    auto form = Open(chain.Last(), 620);
    auto *allActual = Find<QCheckBox>(*form, QStringLiteral("ckAllReportedDataActual"));
    // isVisible needs every ancestor shown, so this also checks that the box sits in a visible
    // panel of the opened form.
    EXPECT_TRUE(allActual->isVisible());
    // A real click goes through the form's own handler: it stores 1, marks the module modified and
    // reloads the label, without opening the form again.
    allActual->click();
    EXPECT_TRUE(chain.Last()->FindProperty(QStringLiteral("AllReportedDataActual"))->AsInteger() != 0);
    EXPECT_TRUE(chain.Last()->IsModified());
    EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laConservativeFactor"))->text(), QStringLiteral("---"));
}

TEST_F(ProcessForms, ConservativeFactorPanelByMethodology)
{
    struct Case
    {
        int yearCode;
        bool panel, checkBox;
    };
    // The early code 20090 hides the panel, and with it the check box; kYear shows both.
    const Case cases[] = {{20090, false, false}, {kYear, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.yearCode);
        TChain chain = MakeChain(c.yearCode, Biodiesel, {TKind::Conversion1});
        auto form = Open(chain.Last(), 620);
        // The panel is read with isHidden and the check box with isVisible, so a hidden panel also
        // makes the check box count as not visible.
        EXPECT_EQ(!Find(*form, QStringLiteral("paConservativeFactor"))->isHidden(), c.panel);
        EXPECT_EQ(Find(*form, QStringLiteral("ckAllReportedDataActual"))->isVisible(), c.checkBox);
    }
}

// Irish wet manure biomethane in periods 6 and 7 shows the panel with its input. Period 5,
// rapeseed, hydrogen or a second Conversion3 hide the panel. Under the UK scheme the panel shows
// only the note.
TEST_F(ProcessForms, ManureCreditOnlyForIrishWetManureBiomethaneFromPeriodSix)
{
    using K = TKind;
    struct Case
    {
        TSchemeType scheme;
        int yearCode;
        int feedstock; // 0 rapeseed, 1 wet manure
        TFuel fuel;
        std::initializer_list<TKind> kinds;
        bool panel, input;
        const char *shot;
    };
    const Case cases[] = {
        {stIrish,
         kYear2022,
         1,
         BiomethaneGaseous,
         {K::FeedstockTrans, K::Conversion3},
         true,
         true,
         "conversion-manure-credit-irish"},
        {stIrish, kYear, 1, BiomethaneLiquid, {K::FeedstockTrans, K::Conversion3}, true, true, nullptr},
        {stIrish, kYear2021, 1, BiomethaneGaseous, {K::FeedstockTrans, K::Conversion3}, false, false, nullptr},
        {stIrish, kYear2022, 0, BiomethaneGaseous, {K::FeedstockTrans, K::Conversion3}, false, false, nullptr},
        {stIrish, kYear2022, 1, CompressedHydrogen, {K::FeedstockTrans, K::Conversion3}, false, false, nullptr},
        {stIrish,
         kYear2022,
         1,
         BiomethaneGaseous,
         {K::FeedstockTrans, K::Conversion3, K::Conversion3},
         false,
         false,
         nullptr},
        {stUK,
         kYear2022,
         1,
         BiomethaneGaseous,
         {K::FeedstockTrans, K::Conversion3},
         true,
         false,
         "conversion-manure-credit-uk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " year " << c.yearCode << " feedstock "
                                        << c.feedstock << " fuel " << c.fuel << " plants " << c.kinds.size());
        TChain chain = MakeChain(c.yearCode, c.fuel, c.kinds, true, c.scheme);
        // Set after MakeChain has applied defaults; 0 and 1 are item numbers into the fixture's
        // FeedstockType list, as the field comment names them.
        chain.chain->FeedstockType->SetAsText(chain.data->Guid("FeedstockType", c.feedstock));
        // 20210 gives period 5, 20220 gives 6, and the only other code used here, kYear, gives 7;
        // ASSERT stops the test if the fixture maps them otherwise, since the cases would then
        // test other periods.
        ASSERT_EQ(chain.chain->PeriodIndex(), c.yearCode == kYear2021 ? 5 : c.yearCode == kYear2022 ? 6 : 7);
        auto form = Open(chain.Last(), 620);
        EXPECT_EQ(!Find(*form, QStringLiteral("paManureCredit"))->isHidden(), c.panel);
        // The input, the calculation label and the note sit in the panel, so their visibility says
        // nothing when it is hidden.
        if (!c.panel)
            continue;
        for (const char *name : {"enManureCredit", "laManureCreditCalc"})
            EXPECT_EQ(Find(*form, QLatin1String(name))->isVisible(), c.input) << name;
        const auto *note = Find<QLabel>(*form, QStringLiteral("laManureCreditNotAPossibleAnymore"));
        // The note shows exactly when the input does not, and its text is checked in both cases.
        EXPECT_EQ(!note->isHidden(), !c.input);
        EXPECT_EQ(note->text(), QStringLiteral("Manure credit is no longer applicable under the UK Vantor"));
        if (c.shot)
            uitest::ModuleFormShots(form.get(), QStringLiteral("process-form-") + QLatin1String(c.shot));
    }
}

TEST_F(ProcessForms, GenericReplacementsStoreTheirAnswers)
{
    TChain chain = MakeChain(kYear, Biodiesel, {TKind::Generic});
    TElement *generic = chain.Last();
    // 0.5 is shown as "0.500" and 0.25 as "25.0", the share as a percentage with one decimal.
    generic->FindProperty(QStringLiteral("Efficiency"))->SetAsFloat(0.5);
    generic->FindProperty(QStringLiteral("ShareOfEmissions"))->SetAsFloat(0.25);
    // Cleared after the two values are set, so IsModified below reflects only the form's edits.
    chain.data->project->ClearModified();
    auto form = Open(generic, 620);
    EXPECT_EQ(Find<QLineEdit>(*form, QStringLiteral("enEfficiency"))->text(), QStringLiteral("0.500"));
    EXPECT_EQ(Find<QLineEdit>(*form, QStringLiteral("enShareOfEmissions"))->text(), QStringLiteral("25.0"));

    struct Box
    {
        // The names of a replacement group box and of the answer group inside it, with their exact
        // titles, trailing spaces included.
        const char *box, *radios, *caption, *question;
    };
    const Box boxes[] = {
        {"gb__genReplaceCrop", "rg__genCropAccLev", "The generic module replaces a crop cultivation module. ",
         "The total emissions for the replaced cultivation module were:"},
        {"gb__genReplaceConv", "rg__genConvAccLev", "The generic module replaces at least one conversion module.  ",
         "The total emissions for the replaced conversion modules were calculated from:"},
        {"gb__genReplaceOther", "rg__genOtherAccLev",
         "The generic module replaces other types of modules (transport, drying and storage, depot, etc.).",
         "The total emissions for the replaced modules were calculated from:"},
    };
    for (const Box &b : boxes) {
        auto *box = Find<QGroupBox>(*form, QLatin1String(b.box));
        auto *radios = Find<QGroupBox>(*form, QLatin1String(b.radios));
        EXPECT_EQ(box->title(), QLatin1String(b.caption));
        EXPECT_EQ(radios->title(), QLatin1String(b.question));
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(radios->isEnabled()); // Qt disables the content of an unticked box
    }
    uitest::ModuleFormShots(form.get(), QStringLiteral("process-form-generic"));

    // Ticked and answered the way a person does: a click on the box's
    // check, then on an answer.
    auto *crop = Find<QGroupBox>(*form, QStringLiteral("gb__genReplaceCrop"));
    // setChecked emits toggled but not clicked, so clicked is emitted by hand to match what a
    // mouse click sends; the property checks that follow show that the answer was stored.
    crop->setChecked(true);
    Q_EMIT crop->clicked(true);
    EXPECT_TRUE(generic->FindProperty(QStringLiteral("genReplaceCrop"))->AsInteger() != 0);
    EXPECT_TRUE(generic->IsModified());
    const QList<QRadioButton *> answers =
        Find<QGroupBox>(*form, QStringLiteral("rg__genCropAccLev"))->findChildren<QRadioButton *>();
    // The third button stores 2, so here the stored level is the button's zero-based place in the
    // group.
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers.at(0)->text(), QStringLiteral("calculated from default input data only "));
    answers.at(2)->click();
    EXPECT_EQ(generic->FindProperty(QStringLiteral("genCropAccLev"))->AsInteger(), 2);
}

TEST_F(ProcessForms, GenericAccuraciesHiddenForCompanyType2)
{
    // Only ctBioliquidsGenerator hides paAccuracies; ctRenewableSupplier, the default of
    // MakeChain, shows it.
    for (const TCompanyType companyType : {ctRenewableSupplier, ctBioliquidsGenerator}) {
        SCOPED_TRACE(companyType);
        TChain chain = MakeChain(kYear, Biodiesel, {TKind::Generic}, false, stUK, companyType);
        auto form = Open(chain.Last(), 620);
        EXPECT_EQ(!Find(*form, QStringLiteral("paAccuracies"))->isHidden(), companyType != ctBioliquidsGenerator);
    }
}

TEST_F(ProcessForms, TransportShowsItsDistanceWhole)
{
    TChain chain = MakeChain(kYear, Biodiesel, {TKind::Conversion1, TKind::LiquidFuelTrans});
    // 512.6 is shown as "513": the form rounds to a whole number instead of cutting off the
    // fraction.
    chain.Last()->FindProperty(QStringLiteral("Distance"))->SetAsFloat(512.6);
    auto form = Open(chain.Last(), 620);
    EXPECT_EQ(Find<QLineEdit>(*form, QStringLiteral("enDistance"))->text(), QStringLiteral("513"));
    // With no fuel counted yet, the total shows the placeholder even though a distance is set.
    EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laTotalTransportFuel"))->text(), QStringLiteral("---"));
}

// What the transport form shows is what the module counts, on the small
// transport fixture (Truck: 0.5 MJ/t-km of Diesel at 0.0874; Ship: 0.2 of
// HFO at 0.087; one fuel row in each module's default table), in the order
// a person goes: the mode, a distance, then the mode they meant, then a row
// of their own. A change of mode shows the rows' new fuel and use again,
// and a row added counts in the form's totals at once.
TEST_F(ProcessForms, TransportShowsWhatItCounts)
{
    // The expected numbers follow the fixture in the comment above: Truck 0.5 MJ/t-km × 100 ×
    // 0.0874 = 4.37 per row and 8.74 for two rows; Ship 0.2 × 100 × 0.087 = 1.74 per row and 3.48
    // for two.
    const struct
    {
        TKind kind;
        const char *from, *to, *fuel, *rowTotal, *subtotal;
    } cases[] = {
        {TKind::FeedstockTrans, "Barge", "Truck", "Diesel", "4.37", "8.74"},
        {TKind::FeedstockTrans, "Truck", "Ship", "HFO", "1.74", "3.48"},
        {TKind::LiquidFuelTrans, "Barge", "Truck", "Diesel", "4.37", "8.74"},
        {TKind::LiquidFuelTrans, "Truck", "Ship", "HFO", "1.74", "3.48"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        // A fresh project per case on the transport fixture, so no row or mode of one case carries
        // into the next.
        BoundProject data("transport/defaults.xml", 20150, "0");
        // The upstream module is a crop production for feedstock transport and a plant for liquid
        // fuel transport, so each link is one the chain allows; the static_cast gives both
        // branches of the conditional one type.
        TElement *first = c.kind == TKind::FeedstockTrans
                              ? static_cast<TElement *>(CreateElement<TElemCropProduction1>(data.month))
                              : CreateElement<TElemConversion1>(data.month);
        TElement *transport = MakeModule(data.month, c.kind);
        ASSERT_TRUE(data.chain->LinkTo(first));
        ASSERT_TRUE(first->LinkTo(transport));
        data.project->ApplyDefaults(false);
        auto form = Open(transport, 620);
        auto *mode = Find<QComboBox>(*form, QStringLiteral("cbMode"));
        // setCurrentIndex does not emit activated, the signal sent by a user's choice, so it is
        // emitted by hand and the queued work is then run; a failed ASSERT_GE ends only the
        // lambda, and the failure is still recorded.
        auto choose = [mode](const char *text) {
            const int index = mode->findText(QLatin1String(text));
            ASSERT_GE(index, 0) << text;
            mode->setCurrentIndex(index);
            Q_EMIT mode->activated(index);
            QApplication::processEvents();
        };
        // The mode not meant comes first, so the distance typed under it must survive the later
        // change of mode.
        choose(c.from);
        auto *distance = Find<QLineEdit>(*form, QStringLiteral("enDistance"));
        // selectAll then typing replaces any existing text, and the Tab that follows lets the
        // entry commit the 100 as when a person leaves the field.
        distance->setFocus();
        distance->selectAll();
        QTest::keyClicks(distance, QStringLiteral("100"));
        QTest::keyClick(distance, Qt::Key_Tab);

        auto *grid = Find<QTableView>(*form, QStringLiteral("vtTransportFuels"));
        const QAbstractItemModel *cells = grid->model();
        ASSERT_EQ(cells->rowCount(), 1) << "the row of the module's default table";
        // Made after the first choice and the distance, so the spies count only what the change to
        // the intended mode sends.
        QSignalSpy reset(cells, &QAbstractItemModel::modelReset);
        QSignalSpy changed(cells, &QAbstractItemModel::dataChanged);
        choose(c.to);
        EXPECT_GT(reset.count() + changed.count(), 0) << "the grid is told that its rows follow the mode";

        // The new row must take the current mode's fuel, and both rows give the same total, so the
        // subtotal is twice the row total.
        Find<QAbstractButton>(*form, QStringLiteral("bbAddTransportFuels"))->click();
        QApplication::processEvents();
        ASSERT_EQ(cells->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(cells->index(row, 0).data().toString(), QLatin1String(c.fuel)) << row;
            // Column 6 holds the row's total.
            EXPECT_EQ(cells->index(row, 6).data().toString(), QLatin1String(c.rowTotal)) << row;
        }
        EXPECT_EQ(Find<QLabel>(*form, QStringLiteral("laTotalTransportFuel"))->text(), QLatin1String(c.subtotal));
        const QString summary = Find<QLabel>(*form, QStringLiteral("laElementSummary"))->text();
        EXPECT_TRUE(summary.contains(QStringLiteral("Total for this module: <b>") + QLatin1String(c.subtotal) +
                                     QStringLiteral("</b>")))
            << summary.toStdString();
        // One picture is taken, of the liquid transport moved to Ship.
        if (c.kind == TKind::LiquidFuelTrans && QLatin1String(c.to) == QLatin1String("Ship"))
            uitest::ModuleFormShots(form.get(), QStringLiteral("process-form-transport-added-row"));
        // The form is closed and its deferred deletes flushed while this case's project still
        // exists, before data goes out of scope at the end of the iteration.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The fuel row a transport mode offers is counted as the form shows it: a
// truck's diesel and a product tanker's heavy fuel oil, in a feedstock and
// in a liquid fuel transport of a chain drawn by hand, on the shipped data.
TEST_F(ProcessForms, TheFuelRowAModeOffersIsCounted)
{
    const struct
    {
        TKind kind;
        const char *mode, *fuel;
    } cases[] = {
        {TKind::FeedstockTrans, "Truck for dry products", "Diesel"},
        {TKind::FeedstockTrans, "Product tanker (50 kt)", "Heavy fuel oil (maritime transport)"},
        {TKind::LiquidFuelTrans, "Truck for liquids", "Diesel"},
        {TKind::LiquidFuelTrans, "Product tanker (50 kt)", "Heavy fuel oil (maritime transport)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // The shipped data with the mode names people see; the distance and the added row come
        // before the mode here, the reverse of the test above.
        BoundProject data("../../data/defaults.xml", 20200, "3");
        TElement *first = c.kind == TKind::FeedstockTrans
                              ? static_cast<TElement *>(CreateElement<TElemCropProduction1>(data.month))
                              : CreateElement<TElemConversion1>(data.month);
        TElement *transport = MakeModule(data.month, c.kind);
        ASSERT_TRUE(data.chain->LinkTo(first));
        ASSERT_TRUE(first->LinkTo(transport));
        data.project->ApplyDefaults(false);
        auto form = Open(transport, 620);
        auto *distance = Find<QLineEdit>(*form, QStringLiteral("enDistance"));
        distance->setFocus();
        distance->selectAll();
        QTest::keyClicks(distance, QStringLiteral("100"));
        QTest::keyClick(distance, Qt::Key_Tab);
        Find<QAbstractButton>(*form, QStringLiteral("bbAddTransportFuels"))->click();
        auto *mode = Find<QComboBox>(*form, QStringLiteral("cbMode"));
        const int index = mode->findText(QLatin1String(c.mode));
        ASSERT_GE(index, 0);
        mode->setCurrentIndex(index);
        Q_EMIT mode->activated(index);
        QApplication::processEvents();

        auto *grid = Find<QTableView>(*form, QStringLiteral("vtTransportFuels"));
        // After the mode is chosen the grid holds one row, the one that mode offers.
        ASSERT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QLatin1String(c.fuel));
        const QString rowTotal = grid->model()->index(0, 6).data().toString();
        auto *module = dynamic_cast<TElemTransport *>(transport);
        // The module total must be positive, so the row is counted, not just shown.
        EXPECT_GT(double(module->ModuleTotal()), 0.0);
        // The row total is the module total at three significant figures; with one row the two
        // must agree.
        EXPECT_EQ(rowTotal, FormatSignificant(3, QStringLiteral("0"), module->ModuleTotal()));
        EXPECT_NE(Find<QLabel>(*form, QStringLiteral("laTotalTransportFuel"))->text(), QStringLiteral("---"));
        EXPECT_TRUE(Find<QLabel>(*form, QStringLiteral("laElementSummary"))
                        ->text()
                        .contains(QStringLiteral("Total for this module: <b>") + rowTotal + QStringLiteral("</b>")));
        // The same order as above: the form and its deferred deletes go before the project does.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
