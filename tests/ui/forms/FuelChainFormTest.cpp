// The fuel-chain editor: its pick-list rules without a form, then the form
// opened directly on chains of small projects under both schemes, company
// types and methodologies, and once through the element as the diagram
// opens it.

#include "BindingTestForm.h"
#include "BoundWidgets.h"
#include "FormTestSupport.h"
#include "FuelChainFormSupport.h"
#include "ModuleEditors.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "uElemConversion3.h"
#include "uElemCropProduction1.h"
#include "uElemFeedstockTrans.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "ufmFuelChain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

#include <set>

namespace {

using TCodes = std::set<int>;

// Reads the Window-role colour of the named label's palette, so the indicator tests judge a flag
// by its background colour and not by its text.
QColor Indicator(const QWidget &form, const char *name)
{
    return Find<QLabel>(form, name)->palette().color(QPalette::Window);
}

// Red and Green are the only two background colours the indicator tests expect. Each case in
// IndicatorsAndResults expects all four flags to carry the same one of them.
const QColor Red(234, 55, 55);
const QColor Green(131, 205, 40);
// These are the four indicator labels compared together. Find must locate every one of them on the
// shown form.
const char *const Indicators[] = {"la__REDCompliant", "la__REDReadyCstock", "la__REDReadyBiodiversity",
                                  "la__REDReadyGHG"};

// Year codes of the fixture's three versions.
constexpr int Methodology1 = 20100;
constexpr int Methodology2 = 20110;
// These are passed to ChainProject as year codes. The layout test first asserts that they yield
// methodologies 1, 2 and 6, so every expectation keyed on these constants depends on that mapping.
constexpr int Methodology6 = 20230;

// Each test runs with MakeModuleEditor installed as the editor factory, so ShowEditor on an
// element opens the real form. The factory is reset to null afterwards so no later test inherits
// it.
class FuelChainForm : public ::testing::Test
{
protected:
    void SetUp() override { SetEditorFactory(&MakeModuleEditor); }
    void TearDown() override
    {
        SetEditorFactory(nullptr);
        // Runs after the factory is cleared. The opening test also calls this after each closed
        // editor before it checks the project.
        DeleteLaterNow();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Pick-list rules

TEST(FuelChainFormRules, PlantInOperationCodesByPeriodAndScheme)
{
    // Each row pairs a scheme and a period index with the exact set of plant-in-operation codes
    // that must be accepted.
    struct Case
    {
        TSchemeType scheme;
        int period;
        TCodes codes;
    };
    const Case cases[] = {
        {stUK, 0, {0}},          {stIrish, 0, {0}},       {stUK, 1, {0, 1, 2}},    {stIrish, 2, {0, 1, 2}},
        {stUK, 3, {0, 1, 2, 3}}, {stUK, 4, {0, 1, 2, 3}}, {stIrish, 3, {0, 4, 5}}, {stIrish, 4, {0, 4, 5}},
        {stUK, 5, {0, 4, 5}},    {stIrish, 6, {0, 4, 5}}, {stUK, 7, {0, 4, 5}},    {stIrish, 7, {0, 4, 5, 6}},
        {stUK, 8, {0}}, // beyond the periods: no date chosen only
    };
    // Every code from -1 to 9 is probed and the accepted ones are collected, so a code accepted
    // outside the expected set fails as surely as a missing one. For example, period 7 gives
    // {0,4,5} for stUK but {0,4,5,6} for stIrish.
    for (const Case &c : cases) {
        TCodes allowed;
        for (int code = -1; code <= 9; ++code)
            if (PlantInOpAllowed(c.scheme, c.period, code))
                allowed.insert(code);
        // Whole sets are compared, and the message names the scheme and period that failed.
        EXPECT_EQ(allowed, c.codes) << "scheme " << c.scheme << " period " << c.period;
    }
}

TEST(FuelChainFormRules, EndUseByFuelType)
{
    // The fuel name is matched without regard to case: "Bio-gasoil" and "BIO-GASOIL" both give
    // {1,2}. Plain "Biodiesel" and the empty name allow no end use at all, and the form test below
    // shows that as an empty, disabled combo.
    const std::pair<const char *, TCodes> cases[] = {
        {"Bio-gasoil", {1, 2}},    {"BIO-GASOIL", {1, 2}},
        {"Biodiesel HVO", {0, 2}}, {"CHVO (renewable portion)", {0, 2}},
        {"Biodiesel", {}},         {"", {}},
    };
    for (const auto &[fuel, codes] : cases) {
        TCodes allowed;
        // Probing -1 through 3 also checks that out-of-range codes are refused.
        for (int code = -1; code <= 3; ++code)
            if (EndUseAllowed(QString::fromUtf8(fuel), code))
                allowed.insert(code);
        EXPECT_EQ(allowed, codes) << fuel;
    }
}

TEST(FuelChainFormRules, RFNBOFuelsTakeOnlyElectricity)
{
    struct Case
    {
        const char *fuel;
        const char *feedstockCode;
        bool allowed;
    };
    // Only the RFNBO fuel restricts its feedstock, to ELEC written in any case. It refuses an
    // empty code. Other fuels accept both WHT and ELEC.
    const Case cases[] = {
        {"Hydrogen - RFNBO", "ELEC", true}, {"Hydrogen - RFNBO", "elec", true}, {"Hydrogen - RFNBO", "WHT", false},
        {"Hydrogen - RFNBO", "", false},    {"Biodiesel", "WHT", true},         {"Biodiesel", "ELEC", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FeedstockAllowed(QString::fromUtf8(c.fuel), QString::fromUtf8(c.feedstockCode)), c.allowed)
            << c.fuel << " / " << c.feedstockCode;
}

TEST(FuelChainFormRules, SchemeSiteLink)
{
    // Both the href and the caption are HTML-escaped: the & in the query string and the & in the
    // caption each become &amp;.
    EXPECT_EQ(SchemeSiteLink({"UK", "VRC", "Schemes & more", "https://example.org/a?b=1&c=2"}),
              QStringLiteral("<a href=\"https://example.org/a?b=1&amp;c=2\">Schemes &amp; more</a>"));
    // No address: no dead link, the caption alone.
    EXPECT_EQ(SchemeSiteLink({"Irish", "BOS", "Schemes & more", ""}), QStringLiteral("Schemes &amp; more"));
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(FuelChainForm, GroupsByScheme_CompanyTypeAndMethodology)
{
    // Shown ('letter') or not ('.'): S sustainability grid, s its standard
    // row, v its scheme row, c its certificate row; O other information, k
    // its 2008 check boxes, p its plant date; R indicators; F final
    // quantity; I Irish data; P place of purchase; Q paFuelQuantityReported;
    // A accuracy panel; G GHG-data panel.
    struct Case
    {
        TSchemeType scheme;
        bool bioliquids;
        int yearCode;
        int methodology;
        // This string has one character per probe, in probe order. A letter means the control is
        // visible and a dot means it is hidden. For example, "Ss......F..QA." shows the grid, its
        // standard row, F, Q and A.
        const char *shown;
    };
    const Case cases[] = {
        {stUK, false, Methodology1, 1, "Ss......F..QA."},    {stUK, false, Methodology2, 2, "Ss..Ok.RF..QA."},
        {stUK, false, Methodology6, 6, "S.v.O.pRF..Q.G"},    {stUK, true, Methodology1, 1, "...........QA."},
        {stUK, true, Methodology2, 2, "...........QA."},     {stUK, true, Methodology6, 6, "...........Q.G"},
        {stIrish, false, Methodology1, 1, "Ss.c....FIP.A."}, {stIrish, false, Methodology2, 2, "Ss.cOk.RFIP.A."},
        {stIrish, false, Methodology6, 6, "S.vcO.pRFIP..G"}, {stIrish, true, Methodology1, 1, ".........IP.A."},
        {stIrish, true, Methodology2, 2, ".........IP.A."},  {stIrish, true, Methodology6, 6, ".........IP..G"},
    };
    // Letters are appended in this array's order, so the shown patterns in the cases must follow
    // the same order.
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
    };
    for (const Case &c : cases) {
        // The company type is derived from the case: a bioliquids case is always a generator;
        // otherwise it is an Irish supplier under stIrish and a renewable supplier under stUK.
        const TCompanyType company = c.bioliquids          ? ctBioliquidsGenerator
                                     : c.scheme == stIrish ? ctIrishSupplier
                                                           : ctRenewableSupplier;
        // The name serves both as the trace label and as the screenshot base name, for example
        // "fuelchain-uk-m6-ct" followed by the company's enum value.
        const QString name = QStringLiteral("fuelchain-%1-m%2-ct%3")
                                 .arg(QLatin1String(c.scheme == stIrish ? "irish" : "uk"))
                                 .arg(c.methodology)
                                 .arg(int(company));
        SCOPED_TRACE(name.toStdString());
        ChainProject data(c.scheme, company, c.yearCode, "6");
        // This guard stops the case if the year code lands on another methodology, since every
        // layout expectation below is keyed on the methodology.
        ASSERT_EQ(data.Methodology(), c.methodology);
        // The form is opened directly on the chain element, without the diagram or the editor
        // factory.
        TfmFuelChain form(data.chain);
        form.show();
        QString shown;
        for (const auto &[letter, control] : probes)
            shown += Shown(form, control) ? QChar::fromLatin1(letter) : u'.';
        EXPECT_EQ(shown, QLatin1String(c.shown));

        const bool irish = c.scheme == stIrish;
        EXPECT_EQ(Find<QLabel>(form, "la__CountryOrigin")->text(),
                  irish ? QStringLiteral("Country of origin:") : QStringLiteral("Country:"));
        EXPECT_EQ(Find<QLabel>(form, "la__SoilCarbonAccumulation")->text(),
                  irish ? QStringLiteral("Were emission savings from soil carbon accumulation via improved "
                                         "agricultural management (Esca) applied in the GHG calculation?")
                        : QStringLiteral("Soil carbon accumulation:"));
        // The caption reads "RED-Ready" up to methodology 2. Above that it depends on the scheme:
        // the indicative RED wording for Irish, and Vantor for UK.
        EXPECT_EQ(Find<QLabel>(form, "la__REDCompliant")->text(), c.methodology <= 2 ? QStringLiteral("  RED-Ready")
                                                                  : irish
                                                                      ? QStringLiteral("  RED compliant (indicative)")
                                                                      : QStringLiteral("  Vantor compliant"));
        // Up to methodology 2 the consignment number is not asked for.
        EXPECT_EQ(Shown(form, "edAdmConsigmntNoManual"), c.methodology > 2);
        // Building and showing the form must not count as an edit of the project.
        EXPECT_FALSE(data.project->IsModifiedDeep());
        // Methodology 1 is not screenshotted. processEvents lets pending layout and paint events
        // run first, so the capture shows the settled form.
        if (c.methodology != 1) {
            QApplication::processEvents();
            uitest::Screenshot(&form, name);
            // All the fields, also those below the scrolled part.
            uitest::Screenshot(Find<QWidget>(form, "paDetails"), name + QStringLiteral("-details"));
        }
    }
}

TEST_F(FuelChainForm, EditorsOfAllGroupsStartInOneColumn)
{
    ChainProject data(stUK, ctRenewableSupplier, Methodology6, "6");
    TfmFuelChain form(data.chain);
    // The form gets a fixed size before it is shown, so the column check below runs on a known
    // layout.
    form.resize(700, 900);
    form.show();
    // Fields with and without a warning icon, in four groups.
    const int column = Find<QWidget>(form, "edCaption")->mapTo(&form, QPoint()).x();
    for (const char *name : {"cbFeedstockType", "enTotalContributionMJWhenAlone", "enFuelQuantity",
                             "cbVoluntaryScheme2", "cbLandUse301105"})
        EXPECT_EQ(Find<QWidget>(form, name)->mapTo(&form, QPoint()).x(), column) << name;
}

TEST_F(FuelChainForm, NoteLinksToTheSchemesSite)
{
    for (const TSchemeType scheme : {stUK, stIrish}) {
        ChainProject data(scheme, scheme == stIrish ? ctIrishSupplier : ctRenewableSupplier, Methodology6, "6");
        TfmFuelChain form(data.chain);
        form.show();
        // The expected note is built from the scheme's SiteURL and SiteCaption as they stand,
        // inserted into the sentence with arg.
        const TSchemeData &site = SchemeData[scheme];
        const QString note = Find<QLabel>(form, "laVoluntarySchemesNote")->text();
        EXPECT_EQ(note, QStringLiteral("To check, see the <a href=\"%1\">%2</a>")
                            .arg(QString::fromUtf8(site.SiteURL), QString::fromUtf8(site.SiteCaption)));
        // The prompter is told to expect the URL to be opened externally. Emitting linkActivated
        // runs the form's handler as a click on the link would. Done then confirms the scripted
        // open happened.
        ScriptedPrompter prompts;
        prompts.ExpectOpenExternally(QString::fromUtf8(site.SiteURL));
        Q_EMIT Find<QLabel>(form, "laVoluntarySchemesNote")->linkActivated(QString::fromUtf8(site.SiteURL));
        EXPECT_TRUE(prompts.Done());
    }
}

// ---------------------------------------------------------------------------
// Pick lists

TEST_F(FuelChainForm, PlantDatesOfTheLastPeriod)
{
    struct Case
    {
        TSchemeType scheme;
        QStringList items;
        QString selected;
    };
    // Both schemes store "After 05/10/2015" in period 7. UK shows three items and that text; Irish
    // shows four items and its own wording. These counts match the three and four codes
    // PlantInOpAllowed accepts in period 7.
    const Case cases[] = {
        {stUK, {"-", "After 05/10/2015", "In operation on or before 5 October 2015"}, "After 05/10/2015"},
        {stIrish,
         {"-", "Between 6/10/2015 and 31/12/2020", "In operation on or before 5 October 2015",
          "Started on or after 1 January 2021"},
         "Between 6/10/2015 and 31/12/2020"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.scheme));
        ChainProject data(c.scheme, c.scheme == stIrish ? ctIrishSupplier : ctRenewableSupplier, Methodology6, "6");
        // The expectations hold for period 7 only, so the test stops if the fixture month falls
        // elsewhere.
        ASSERT_EQ(data.chain->PeriodIndex(), 7);
        // The plant value is set on the data before the form exists, so the check below covers
        // opening alone.
        data.Pick(data.chain->PlantInOp, "After 05/10/2015");
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        auto *plant = Find<QComboBox>(form, "cbPlantInOp");
        EXPECT_EQ(Items(plant), c.items);
        EXPECT_EQ(plant->currentText(), c.selected);
        EXPECT_TRUE(plant->isEnabled());
        // Mapping the stored item to the Irish wording on display must still leave the project
        // unmodified.
        EXPECT_FALSE(data.project->IsModifiedDeep());
    }
}

TEST_F(FuelChainForm, EndUseListFollowsTheFuelType)
{
    // Irish only; a fuel type without end uses leaves the combo empty and
    // disabled, and the group hidden.
    const std::tuple<const char *, QStringList, bool> cases[] = {
        {"Biodiesel HVO", {"-", "Non-road mobile machinery"}, true},
        {"Bio-gasoil", {"Non-road mobile machinery", "Road transport"}, true},
        {"Biodiesel", {}, false},
    };
    // Each fuel gets a fresh Irish project.
    for (const auto &[fuel, items, shown] : cases) {
        SCOPED_TRACE(fuel);
        ChainProject data(stIrish, ctIrishSupplier, Methodology6, "6");
        data.Pick(data.chain->FuelTypeProduced, fuel);
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        auto *endUse = Find<QComboBox>(form, "cbEndUse");
        EXPECT_EQ(Items(endUse), items);
        // The combo is enabled exactly when the fuel has end uses, as EndUseAllowed decides.
        EXPECT_EQ(endUse->isEnabled(), !items.isEmpty());
        EXPECT_EQ(Shown(form, "paEndUse"), shown);
    }
}

TEST_F(FuelChainForm, RFNBOFuelTypeImposesLandUseAndSoilCarbonFrom2018)
{
    struct Case
    {
        TSchemeType scheme;
        int yearCode;
        const char *landUse; // the imposed item, or none
    };
    // Under methodology 6 each scheme imposes its own RFNBO land item. Under methodology 2 nothing
    // is imposed and Cropland stays. landUse null marks that case.
    const Case cases[] = {
        {stUK, Methodology6, "RFNBO land (UK)"},
        {stIrish, Methodology6, "RFNBO land (Irish)"},
        {stUK, Methodology2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scheme << " " << c.yearCode);
        ChainProject data(c.scheme, c.scheme == stIrish ? ctIrishSupplier : ctRenewableSupplier, c.yearCode, "6");
        // Cropland and a non-RFNBO feedstock are stored first, so any imposed change is visible
        // afterwards. The feedstock list starts with more than one item.
        data.Pick(data.chain->LandUse301105, "Cropland");
        data.Pick(data.chain->FeedstockType, "Renewable electricity");
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        auto *landUse = Find<QComboBox>(form, "cbLandUse301105");
        auto *soil = Find<QComboBox>(form, "cbSoilCarbonAccumulation");
        auto *feedstock = Find<QComboBox>(form, "cbFeedstockType");
        auto *electricity = Find<QComboBox>(form, "cbElectricityRFNBO");
        EXPECT_FALSE(electricity->isEnabled());
        EXPECT_GT(feedstock->count(), 1);

        // Choosing the RFNBO fuel through the combo is an edit. It narrows the feedstock list to
        // renewable electricity alone, in line with FeedstockAllowed, and enables the electricity
        // combo.
        Choose(Find<QComboBox>(form, "cbFuelTypeProduced"), QStringLiteral("Hydrogen - RFNBO"));
        EXPECT_TRUE(data.chain->IsModified());
        EXPECT_EQ(Items(feedstock), QStringList{QStringLiteral("Renewable electricity")});
        EXPECT_TRUE(electricity->isEnabled());
        if (c.landUse) {
            // The property stores an identifier, so the expected value is looked up by item name
            // through data.Guid rather than compared as display text.
            EXPECT_EQ(data.chain->LandUse301105->AsText(), data.Guid("LandUse301105", c.landUse));
            // Soil carbon is stored as the integer 3 and shown as "n/a".
            EXPECT_EQ(data.chain->SoilCarbonAccumulation->AsInteger(), 3);
            EXPECT_EQ(landUse->currentText(), QLatin1String(c.landUse));
            EXPECT_EQ(soil->currentText(), QStringLiteral("n/a"));
        } else {
            EXPECT_EQ(data.chain->LandUse301105->AsText(), data.Guid("LandUse301105", "Cropland"));
        }
        // Imposed fields are locked, and where nothing is imposed both stay editable.
        EXPECT_EQ(landUse->isEnabled(), !c.landUse);
        EXPECT_EQ(soil->isEnabled(), !c.landUse);
        if (c.yearCode == Methodology6) {
            // An RFNBO fuel without modules: the process the templates allow.
            EXPECT_EQ(Items(Find<QComboBox>(form, "cbProcessType")).contains(QStringLiteral("Electrolysis")), true);
            // The process list comes from what the templates allow for the fuel, so Electrolysis
            // is present and Straw CHP is not.
            EXPECT_EQ(Items(Find<QComboBox>(form, "cbProcessType")).contains(QStringLiteral("Straw CHP")), false);
        }
    }
}

TEST_F(FuelChainForm, CountryChangeResetsTheRegionAboveMethodologyOne)
{
    // The same edit is made under methodologies 1 and 2, and only the second resets the region.
    for (const int yearCode : {Methodology1, Methodology2}) {
        SCOPED_TRACE(yearCode);
        ChainProject data(stUK, ctRenewableSupplier, yearCode, "6");
        data.Pick(data.chain->FeedstockType, "Wheat");
        data.Pick(data.chain->CountryOrigin, "Spain");
        data.Pick(data.chain->NUTS2Region, "Basque Country");
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        Choose(Find<QComboBox>(form, "cbCountryOrigin"), QStringLiteral("Germany"));
        EXPECT_EQ(data.chain->CountryOrigin->ItemText(), QStringLiteral("Germany"));
        // Above methodology 1 a new country returns the NUTS 2 region to its default. Under
        // methodology 1 "Basque Country" stays stored.
        const bool reset = yearCode != Methodology1;
        EXPECT_EQ(data.chain->NUTS2Region->IsDefault(), reset);
        if (reset) {
            // The regions of the new country, none of the old one selected.
            auto *region = Find<QComboBox>(form, "cbNUTS2Region");
            // After the reset the list holds the new country's regions, so the old region is
            // neither offered nor selected.
            EXPECT_FALSE(Items(region).contains(QStringLiteral("Basque Country")));
            EXPECT_NE(region->currentText(), QStringLiteral("Basque Country"));
        }
    }
}

TEST_F(FuelChainForm, LinkedModulesLockFuelTypeAndFeedstock)
{
    for (const int yearCode : {Methodology1, Methodology2}) {
        SCOPED_TRACE(yearCode);
        ChainProject data(stUK, ctRenewableSupplier, yearCode, "6");
        data.Pick(data.chain->FuelTypeProduced, "Biodiesel");
        data.Pick(data.chain->FeedstockType, "Wheat");
        data.Pick(data.chain->CountryOrigin, "Spain");
        data.Pick(data.chain->ProcessType, "Natural gas boiler");
        // A crop module is created, placed on the diagram and linked after the chain. LinkTo must
        // succeed, or the lock checks below would test an unlinked chain.
        auto *crop = CreateElement<TElemCropProduction1>(data.month);
        crop->XPosProp()->SetAsInteger(130);
        crop->YPosProp()->SetAsInteger(30);
        ASSERT_TRUE(data.chain->LinkTo(crop));
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        // A linked module locks fuel type and feedstock under both methodologies.
        EXPECT_FALSE(Find<QComboBox>(form, "cbFuelTypeProduced")->isEnabled());
        EXPECT_FALSE(Find<QComboBox>(form, "cbFeedstockType")->isEnabled());
        auto *country = Find<QComboBox>(form, "cbCountryOrigin");
        // Under methodology 2 the country stays editable but is limited to the two countries the
        // templates give for this chain, and the accuracy combo is locked. Under methodology 1 the
        // country is locked with its full four-item list.
        if (yearCode == Methodology2) {
            // Only where the templates lead with this chain of modules.
            EXPECT_TRUE(country->isEnabled());
            EXPECT_EQ(Items(country), (QStringList{QStringLiteral("Germany"), QStringLiteral("Spain")}));
            EXPECT_FALSE(Find<QComboBox>(form, "cbModuleAccuracyLevel")->isEnabled());
        } else {
            EXPECT_FALSE(country->isEnabled());
            EXPECT_EQ(Items(country).size(), 4);
        }
    }
}

// A feedstock left unknown can always be named, and a chain drawn by hand
// (no template has its modules) names its feedstock, country and process
// freely; a chain of a template keeps the template's once they are known.
TEST_F(FuelChainForm, AChainDrawnByHandNamesItsFeedstockCountryAndProcess)
{
    const struct
    {
        const char *name;
        bool byHand; // a feedstock transport after the crop: no template has that
    } cases[] = {{"drawn by hand", true}, {"as a template has it", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChainProject data(stUK, ctRenewableSupplier, Methodology2, "6");
        data.Pick(data.chain->FuelTypeProduced, "Biodiesel");
        data.Pick(data.chain->FeedstockType, "Unknown");
        data.Pick(data.chain->CountryOrigin, "Spain");
        TElement *previous = data.chain;
        // The modules are linked in a row starting from the chain. In the template case the loop
        // breaks before the feedstock transport, leaving chain then crop only.
        for (TElement *module : {static_cast<TElement *>(CreateElement<TElemCropProduction1>(data.month)),
                                 static_cast<TElement *>(CreateElement<TElemFeedstockTrans>(data.month))}) {
            if (!c.byHand && module->Kind() == TKind::FeedstockTrans)
                break;
            ASSERT_TRUE(previous->LinkTo(module));
            previous = module;
        }
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        // Not yet a result: neither number, and why.
        const QString summary = Find<QLabel>(form, "laElementSummary")->text();
        // Before any result, both figures show "---", and the summary includes the chain's own
        // reason in escaped HTML.
        EXPECT_TRUE(summary.contains(QStringLiteral("Carbon intensity: <b>---</b>"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("GHG Saving: <b>---</b>"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(data.chain->NotComputableReason().toHtmlEscaped())) << summary.toStdString();
        auto *feedstock = Find<QComboBox>(form, "cbFeedstockType");
        EXPECT_TRUE(feedstock->isEnabled()) << "an unknown feedstock can be named";
        // Choosing Wheat stores it at once. Afterwards the feedstock stays editable only for the
        // hand-drawn chain, since the template chain is then tied to a known template.
        Choose(feedstock, QStringLiteral("Wheat"));
        EXPECT_EQ(data.chain->FeedstockType->ItemText(), QStringLiteral("Wheat"));
        EXPECT_EQ(feedstock->isEnabled(), c.byHand);
        // The template of wheat biodiesel from any process is for Spain alone.
        EXPECT_EQ(Items(Find<QComboBox>(form, "cbCountryOrigin")).size(), c.byHand ? 4 : 1);
        if (c.byHand) {
            EXPECT_EQ(Items(Find<QComboBox>(form, "cbProcessType")).size(), 4);
            uitest::Screenshot(&form, QStringLiteral("fuelchain-form-drawn-by-hand"));
        }
    }
}

// ---------------------------------------------------------------------------
// Accuracy level

TEST_F(FuelChainForm, AccuracyLevelChosenAndResetAreEdits)
{
    ChainProject data(stUK, ctRenewableSupplier, Methodology2, "6");
    data.Pick(data.chain->FeedstockType, "Wheat");
    data.Pick(data.chain->ProcessType, "Natural gas boiler");
    data.Settle();
    TfmFuelChain form(data.chain);
    form.show();
    auto *combo = Find<QComboBox>(form, "cbModuleAccuracyLevel");
    // The combo lists the eight levels 0 to 7 with their full captions.
    EXPECT_EQ(Items(combo),
              (QStringList{
                  "0: Fuel default value", "1: Feedstock default value", "2: Process default value",
                  "3: Actual data provided for transport or drying and storage",
                  "4: Actual data provided for process module(s)", "5: NUTS 2 or other regional cultivation emissions",
                  "6: Actual \"collected\" cultivation data", "7: Actual data provided for the entire fuel chain"}));
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(Find<QRadioButton>(form, "rbModuleAcc2")->text(), QStringLiteral("2: Process default value"));
    // Known feedstock and process: the default is level 2.
    EXPECT_TRUE(Find<QRadioButton>(form, "rbModuleAcc2")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(form, "rbModuleAcc2")->isEnabled());
    EXPECT_EQ(combo->currentText(), QStringLiteral("2: Process default value"));
    EXPECT_FALSE(combo->font().bold());
    EXPECT_FALSE(Shown(form, "rbModuleAcc_3"));

    // Choosing level 5 stores 5, marks the project modified and turns the combo bold.
    Choose(combo, QStringLiteral("5: NUTS 2 or other regional cultivation emissions"));
    EXPECT_EQ(data.chain->ModuleAccuracyLevel->AsInteger(), 5);
    EXPECT_TRUE(data.project->IsModifiedDeep());
    EXPECT_TRUE(combo->font().bold());

    // The modified flag is cleared, so the next check shows that the reset is itself an edit.
    data.project->ClearModified();
    // Requesting the context menu builds popupValue. The menu is hidden at once and the reset
    // action is triggered directly, so the test does not rely on the popup being operated.
    Q_EMIT combo->customContextMenuRequested(QPoint(2, 2));
    Find<QMenu>(form, "popupValue")->hide();
    form.findChild<QAction *>(QStringLiteral("me__ResetToDefault"))->trigger();
    // After the reset the default is back and the project is modified again. The combo returns to
    // level 2 and loses its bold font.
    EXPECT_TRUE(data.chain->ModuleAccuracyLevel->IsDefault());
    EXPECT_TRUE(data.project->IsModifiedDeep());
    EXPECT_EQ(combo->currentText(), QStringLiteral("2: Process default value"));
    EXPECT_FALSE(combo->font().bold());
}

// ---------------------------------------------------------------------------
// Results

TEST_F(FuelChainForm, IndicatorsAndResults)
{
    struct Case
    {
        const char *fuel; // none: a fuel type the month's defaults do not know
        const char *scheme;
        bool computable;
        QColor colour; // of every indicator
    };
    // Used cooking oil (15 g/MJ) meets the saving of a plant built after
    // 2015; the full scheme answers for land and biodiversity.
    const Case cases[] = {
        {"Biodiesel", "Full scheme", true, Green},
        {nullptr, "None", false, Red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.computable);
        ChainProject data(stUK, ctRenewableSupplier, Methodology6, "6");
        if (c.fuel)
            data.Pick(data.chain->FuelTypeProduced, c.fuel);
        else
            data.chain->FuelTypeProduced->SetAsText(QStringLiteral("0D2A7C55-0000-4000-8000-00000000BEEF"));
        data.Pick(data.chain->FeedstockType, "Used cooking oil");
        data.Pick(data.chain->PlantInOp, "After 05/10/2015");
        data.Pick(data.chain->VoluntaryScheme1, c.scheme);
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        const QString summary = Find<QLabel>(form, "laElementSummary")->text();
        // The summary opens with the intermediate-results header whether or not the chain can be
        // computed.
        EXPECT_TRUE(summary.startsWith(QStringLiteral("<b>Intermediate results:</b><br>")));
        EXPECT_EQ(data.chain->IsComputable(), c.computable);
        if (!c.computable) {
            EXPECT_TRUE(summary.contains(data.chain->NotComputableReason().toHtmlEscaped())) << summary.toStdString();
            EXPECT_TRUE(summary.contains(QStringLiteral("Carbon intensity: <b>---</b>")));
            QApplication::processEvents();
            uitest::Screenshot(&form, QStringLiteral("fuelchain-not-computable"));
        }
        // Every one of the four flags must carry the case's colour.
        for (const char *indicator : Indicators)
            EXPECT_EQ(Indicator(form, indicator), c.colour) << indicator;
    }
}

// Hovering a flag tells what it checks and why it is red or green, from the
// chain's own figures: for GHG the saving, the minimum in force and why
// that minimum applies.
TEST_F(FuelChainForm, IndicatorsSayWhatTheyCheckAndWhy)
{
    struct Case
    {
        const char *name;
        const char *plant; // nullptr: none chosen
        const char *fuel;  // nullptr: a fuel type the month's defaults do not know
        QStringList ghg;
        QString compliant;
    };
    // Cases: a met minimum with exact figures; no plant date, where only fragments are fixed
    // because the saving depends on the strictest minimum; and no result, where GHG is red because
    // nothing can be computed.
    const Case cases[] = {
        {"met",
         "After 05/10/2015",
         "Biodiesel",
         {"Saving: 84.0 %", "Minimum saving: 65 %, so the carbon intensity may be at most 32.9 g CO2e/MJ",
          "consignments from 1 January 2023 on from a plant in operation \"After 05/10/2015\"",
          "Green: the saving reaches the minimum."},
         "Green: all three are green."},
        {"no plant date: the strictest minimum",
         nullptr,
         "Biodiesel",
         {"Saving: ", "when no plant start date that counts for them is given",
          "Red: the saving is below the minimum."},
         "Red: GHG is red."},
        {"no result", "After 05/10/2015", nullptr, {"Red: The carbon intensity cannot be computed"}, "Red: GHG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChainProject data(stUK, ctRenewableSupplier, Methodology6, "6");
        if (c.fuel)
            data.Pick(data.chain->FuelTypeProduced, c.fuel);
        else
            data.chain->FuelTypeProduced->SetAsText(QStringLiteral("0D2A7C55-0000-4000-8000-00000000BEEF"));
        data.Pick(data.chain->FeedstockType, "Used cooking oil");
        if (c.plant)
            data.Pick(data.chain->PlantInOp, c.plant);
        data.Pick(data.chain->VoluntaryScheme1, "Full scheme");
        data.Settle();
        TfmFuelChain form(data.chain);
        form.show();
        const QString ghg = Find<QLabel>(form, "la__REDReadyGHG")->toolTip();
        EXPECT_TRUE(ghg.startsWith(QStringLiteral("GHG: "))) << ghg.toStdString();
        // Each expected part is a substring check, so a case fixes exact figures only where it
        // lists them.
        for (const QString &part : c.ghg)
            EXPECT_TRUE(ghg.contains(part)) << part.toStdString() << "\n" << ghg.toStdString();
        const QString compliant = Find<QLabel>(form, "la__REDCompliant")->toolTip();
        EXPECT_TRUE(compliant.startsWith(QStringLiteral("Vantor compliant: "))) << compliant.toStdString();
        EXPECT_TRUE(compliant.contains(c.compliant)) << compliant.toStdString();
        // Both land flags cite the chosen scheme and are green in every case, even when GHG is
        // red.
        for (const char *name : {"la__REDReadyBiodiversity", "la__REDReadyCstock"}) {
            const QString tip = Find<QLabel>(form, name)->toolTip();
            EXPECT_TRUE(tip.contains(QStringLiteral("Voluntary schemes: \"Full scheme\"."))) << tip.toStdString();
            EXPECT_TRUE(tip.contains(QStringLiteral("Green: "))) << tip.toStdString();
        }
    }
}

TEST_F(FuelChainForm, IrishGasInNormalCubicMetres)
{
    ChainProject data(stIrish, ctIrishSupplier, Methodology6, "6", true);
    data.Pick(data.chain->FuelTypeProduced, "Biomethane");
    data.Settle();
    TfmFuelChain form(data.chain);
    form.show();
    // The window is activated and the test waits for it, because the focus changes below act only
    // within an active window.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto *unit = Find<QComboBox>(form, "cb__UnitFuelQuantityOutput");
    // The normal cubic metre unit is offered for this Irish biomethane chain.
    ASSERT_TRUE(Items(unit).contains(QStringLiteral("Nm³")));
    Choose(unit, QStringLiteral("Nm³"));
    // Choosing Nm³ sets the form's default help text, and the info browser shows it.
    EXPECT_EQ(form.Binding().DefaultHelpText(), QStringLiteral("Nm³ refers to a m3 of gas at 20 degrees C and 1 atm"));
    EXPECT_TRUE(Find<QTextBrowser>(form, "htmInfo")->toPlainText().contains(QStringLiteral("Nm³ refers to a m3")));

    auto *quantity = Find<QLineEdit>(form, "enFuelQuantityOutput");
    quantity->setFocus(Qt::TabFocusReason);
    quantity->selectAll();
    // Typing 1000 over the selected text and then moving focus to the caption commits the entry in
    // Nm³.
    QTest::keyClicks(quantity, QStringLiteral("1000"));
    Find<QLineEdit>(form, "edCaption")->setFocus(Qt::TabFocusReason);
    // 1000 Nm³ of a gas of 0.0007 t/m³ is 700 kg.
    EXPECT_DOUBLE_EQ(data.chain->FuelQuantityOutput->AsFloat(), 700);
    EXPECT_TRUE(data.chain->IsModified());

    // Switching back to kg clears the default help text.
    Choose(unit, QStringLiteral("kg"));
    EXPECT_EQ(form.Binding().DefaultHelpText(), QString());
}

// ---------------------------------------------------------------------------
// Opening changes nothing

TEST_F(FuelChainForm, OpeningAndClosingEveryChainChangesNothing)
{
    // The module forms' project: a rapeseed chain with a crop module, a
    // hydrogen chain through a gas plant and two transports, and a chain
    // with a generic module.
    BoundProject data("conversion/defaults.xml", 20130, "3");
    // The project loads the module forms' defaults file. The test stops if the data module did not
    // load.
    ASSERT_TRUE(data.dm);
    data.Below<TElemCropProduction1>();
    auto *hydrogen = CreateElement<TElemFuelChain2>(data.month);
    // The hydrogen chain's fuel type is taken from the defaults by index rather than by name.
    hydrogen->FuelTypeProduced->SetAsText(data.Guid("FuelTypeProduced", 4));
    TElement *previous = hydrogen;
    // Links run hydrogen chain, then conversion, then gas transport, then gas transport. Each
    // LinkTo must succeed.
    for (TElement *module : {static_cast<TElement *>(CreateElement<TElemConversion3>(data.month)),
                             static_cast<TElement *>(CreateElement<TElemGaseousFuelTrans>(data.month)),
                             static_cast<TElement *>(CreateElement<TElemGaseousFuelTrans>(data.month))}) {
        ASSERT_TRUE(previous->LinkTo(module));
        previous = module;
    }
    auto *generic = CreateElement<TElemFuelChain1>(data.month);
    ASSERT_TRUE(generic->LinkTo(CreateElement<TElemGeneric>(data.month)));
    // Every child is stacked at x 10. The pre-increment gives y values of 120, 230, 340 and so on,
    // so no two elements overlap.
    int y = 10;
    for (int i = 0; i < data.month->ChildCount(); ++i) {
        data.month->ChildElement(i)->XPosProp()->SetAsInteger(10);
        data.month->ChildElement(i)->YPosProp()->SetAsInteger(y += 110);
    }
    // Defaults are applied and the modified flag is cleared before the baseline save, so any later
    // difference comes from opening editors alone.
    data.project->ApplyDefaults(false);
    data.project->ClearModified();
    // The baseline document is normalised, so only real content differences count in the final
    // comparison.
    const QByteArray untouched = NormalisedProjectDocument(data.Save("untouched.ruq"));

    ScriptedPrompter prompts;
    for (TElement *chain :
         {static_cast<TElement *>(data.chain), static_cast<TElement *>(hydrogen), static_cast<TElement *>(generic)}) {
        SCOPED_TRACE(chain->ElementType().toStdString());
        // Each ShowEditor is expected to open a dialog named fmSimpleModule that is a
        // TfmFuelChain. The scripted handler closes it with bbClose.
        prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), [](QDialog &d) {
            EXPECT_NE(qobject_cast<TfmFuelChain *>(&d), nullptr);
            return Click(d, "bbClose");
        });
        chain->ShowEditor();
        // After each editor closes, deferred deletions are run before the project is checked for
        // modifications.
        DeleteLaterNow();
        EXPECT_FALSE(data.project->IsModifiedDeep());
    }
    EXPECT_TRUE(prompts.Done());
    // The project saved after all three editors must match the baseline exactly, after
    // normalisation.
    EXPECT_EQ(NormalisedProjectDocument(data.Save("opened.ruq")), untouched);
}
