// The default chain chooser: its combos, template list and warnings as a
// model without widgets over a small template fixture in versions of
// methodology 1 to 5, then the dialog once: double click loads, and an
// empty list leaves "Load" disabled.

#include "ChainChooser.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "uCalendar.h"
#include "uDefaults.h"
#include "ufmChainModels.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

using Chooser = TChainChooser;

// Fuel types with their "FuelTypeType" (odd ones feed electricity
// generators); countries with "EUnion" (1 EU, 0 outside, 3 both) and
// "InChainOnly"; feedstocks with "EUnion" (1 EU, 2 outside, 0 neither).
const char *VersionBody = R"(
<maps>
<map ident="FuelTypeProduced" subcols="FuelTypeType">F0=|Biodiesel|1
F1=|Bioethanol|2
F2=|Biomethane|3
F3=|HVO|x
</map>
<map ident="Country" subcols="EUnion,InChainOnly">C0=|France|1|
C1=|Brazil|0|
C2=|Norway|3|
C3=|Germany| 1 |
C4=|Nowhere|1|1
C5=|United States|0|
</map>
<map ident="FeedstockType" subcols="EUnion">S0=|Wheat|1
S1=|Sugarcane|2
S2=|Used cooking oil|0
S3=|Rapeseed|1
</map>
<map ident="ProcessType">P0=|Natural gas boiler
P1=|Straw CHP
</map>
</maps>
<chains modules="FuelChain1,CropProduction1,Conversion1,FeedstockTrans,LiquidFuelTrans,BlendingDepot">1,0,0,0=1:0,1,3,2,4,5
1,1,1,*=0:0,1,2,4
0,*,2,*=1:0,2,5
0,0,3,1=0:0,1,2,5
2,*,*,*=1:0,2
3,3,3,0=0:0,1,2
1,3,0,1=1:0,1,2,3,4
2,*,*,*=0:0,3,2
</chains>
)";

// Versions of methodology 1, 2, 3, 4 and 5 with the same lists and templates.
const char *Idents[] = {"20100415000000", "20110415000000", "20120101000000", "20130415000000", "20220101000000"};

// Builds one database holding five versions, one per entry of Idents, all with the same
// VersionBody. Any difference the tests see between versions therefore comes from the methodology
// alone.
class ChooserFixture
{
public:
    ChooserFixture()
    {
        // Each body is wrapped in a version element keyed by its ident. The whole string is loaded
        // once, so every Version call looks into the same database.
        QString xml = QStringLiteral("<VYK><versions>");
        for (const char *ident : Idents)
            xml += QStringLiteral("<version ident=\"%1\">%2</version>")
                       .arg(QLatin1String(ident), QLatin1String(VersionBody));
        defaults.LoadFromXMLString(xml + QStringLiteral("</versions></VYK>"));
    }
    TDefVersion *Version(int methodology)
    {
        // Idents counts from zero, so methodology m is looked up as Idents[m - 1]; for example,
        // Version(4) finds the fourth ident. Callers pass 1 to 5, the five entries. The
        // expectation checks that the loaded version reports that methodology, so a reordered
        // Idents fails here rather than in a later assertion.
        TDefVersion *v = defaults.Versions->FindByIdent(QLatin1String(Idents[methodology - 1]));
        EXPECT_EQ(v->Methodology(), methodology);
        return v;
    }

    // Version returns pointers found in this member, so each test keeps the fixture alive for as
    // long as its chooser.
    TDefDefaults defaults;
};

// Gives a combo's item texts in the order offered, so a test compares the whole list at once.
QStringList Texts(const Chooser &chooser, Chooser::TFilter filter)
{
    QStringList texts;
    for (const TPickItem &item : chooser.Combo(filter).Items)
        texts.append(item.Text);
    return texts;
}

// Selected is a position in Items and is negative when nothing is chosen. "(none)" lets such a
// case fail readably instead of indexing out of range.
QString SelectedText(const Chooser &chooser, Chooser::TFilter filter)
{
    const Chooser::TCombo &combo = chooser.Combo(filter);
    return combo.Selected < 0 ? QStringLiteral("(none)") : combo.Items[combo.Selected].Text;
}

// Gives the template list's captions in the order the chooser lists them.
QStringList Captions(const Chooser &chooser)
{
    QStringList captions;
    for (const Chooser::TChainItem &item : chooser.Chains())
        captions.append(item.Caption);
    return captions;
}

// Select takes a position in the combo, not a text, so this maps a text to its position. A missing
// text records a failure and gives -1, which is then passed on to Select.
int PositionOf(const Chooser &chooser, Chooser::TFilter filter, const QString &text)
{
    const TPickItems &items = chooser.Combo(filter).Items;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].Text == text)
            return i;
    ADD_FAILURE() << "no item " << text.toStdString();
    return -1;
}

// A caption joins the module names with " -> " in the order of the indices after the colon of a
// chains line. For example, "1,0,0,0=1:0,1,3,2,4,5" gives FuelChain1, CropProduction1,
// FeedstockTrans, Conversion1, LiquidFuelTrans, BlendingDepot. The key before "=" is fuel type,
// country, feedstock, process.
const QString WheatEthanolChain = QStringLiteral(
    "FuelChain1 -> CropProduction1 -> FeedstockTrans -> Conversion1 -> LiquidFuelTrans -> BlendingDepot");
// From "1,1,1,*=0:0,1,2,4": Bioethanol in Brazil from Sugarcane, any process.
const QString CaneEthanolChain = QStringLiteral("FuelChain1 -> CropProduction1 -> Conversion1 -> LiquidFuelTrans");
// From "1,3,0,1=1:0,1,2,3,4": Bioethanol in Germany from Wheat with Straw CHP.
const QString StrawEthanolChain =
    QStringLiteral("FuelChain1 -> CropProduction1 -> Conversion1 -> FeedstockTrans -> LiquidFuelTrans");

TEST(ChainChooser, CombosRefillInOrderAndTheListFollowsEveryChoice)
{
    ChooserFixture f;
    // The arguments are the version, the fuel type and country to start from as list indices, and
    // the generators flag.
    Chooser chooser(f.Version(5), /*Bioethanol*/ 1, /*France*/ 0, false);
    EXPECT_TRUE(chooser.ShowsProcess());
    EXPECT_EQ(Texts(chooser, Chooser::cfFuelType), QStringList({"Biodiesel", "Bioethanol", "Biomethane", "HVO"}));
    EXPECT_EQ(SelectedText(chooser, Chooser::cfFuelType), QStringLiteral("Bioethanol"));
    // The feedstock starts as any, which no item is: the first is chosen.
    EXPECT_EQ(Texts(chooser, Chooser::cfFeedstock), QStringList({"Sugarcane", "Wheat"}));
    // Chosen gives the list index, not the combo position. Sugarcane is S1 and comes first in the
    // text-sorted combo, yet Chosen gives 1.
    EXPECT_EQ(chooser.Chosen(Chooser::cfFeedstock), 1);
    // The only Bioethanol template with Sugarcane keys its process as "*", so the single offered
    // item is the empty "any".
    EXPECT_EQ(Texts(chooser, Chooser::cfProcess), QStringList{""}) << "any process";
    // Sugarcane is grown outside the EU: countries outside it, whatever the templates hold.
    EXPECT_EQ(Texts(chooser, Chooser::cfCountry), QStringList({"Brazil", "Norway", "United States"}));
    EXPECT_EQ(SelectedText(chooser, Chooser::cfCountry), QStringLiteral("Brazil"));
    EXPECT_EQ(Captions(chooser), QStringList{CaneEthanolChain});

    struct Step
    {
        Chooser::TFilter combo;
        const char *choose;
        QList<Chooser::TFilter> refilled;
        QStringList countries;
        QStringList chains;
    };
    // Each step selects one item and checks four things: which combos after it were refilled, in
    // order; that the choice stuck; the country list; and the captions. Straw CHP (P1) leaves no
    // template, because the only France/Wheat line keys process 0. Germany then matches "1,3,0,1".
    // Biomethane's lines are all "2,*,*,*", so its feedstock is any and every country but the
    // chain-only Nowhere is offered.
    const Step steps[] = {
        // An EU feedstock: EU countries (Norway is both; Nowhere is used in chains only).
        {Chooser::cfFeedstock,
         "Wheat",
         {Chooser::cfProcess, Chooser::cfCountry},
         {"France", "Germany", "Norway"},
         {WheatEthanolChain}},
        {Chooser::cfProcess, "Straw CHP", {Chooser::cfCountry}, {"France", "Germany", "Norway"}, {}},
        {Chooser::cfCountry, "Germany", {}, {"France", "Germany", "Norway"}, {StrawEthanolChain}},
        {Chooser::cfFuelType,
         "Biomethane",
         {Chooser::cfFeedstock, Chooser::cfProcess, Chooser::cfCountry},
         {"Brazil", "France", "Germany", "Norway", "United States"},
         {"FuelChain1 -> Conversion1", "FuelChain1 -> FeedstockTrans -> Conversion1"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.choose);
        const QList<Chooser::TFilter> refilled =
            chooser.Select(step.combo, PositionOf(chooser, step.combo, QLatin1String(step.choose)));
        EXPECT_EQ(refilled, step.refilled);
        EXPECT_EQ(SelectedText(chooser, step.combo), QLatin1String(step.choose));
        EXPECT_EQ(Texts(chooser, Chooser::cfCountry), step.countries);
        EXPECT_EQ(Captions(chooser), step.chains);
    }
    // The country list stayed France, Germany, Norway, so the earlier choice of C3 survives the
    // refills.
    EXPECT_EQ(chooser.Chosen(Chooser::cfCountry), 3) << "Germany is still offered and stays chosen";
}

TEST(ChainChooser, UpToMethodologyOneCountriesComeFromTheTemplatesAndNoProcessIsChosen)
{
    ChooserFixture f;
    // Biodiesel's templates are "0,*,2,*" (Used cooking oil, any country) and "0,0,3,1" (Rapeseed,
    // France). The starting country, Germany, is in neither.
    Chooser chooser(f.Version(1), /*Biodiesel*/ 0, /*Germany*/ 3, false);
    EXPECT_FALSE(chooser.ShowsProcess());
    // At methodology 1 there is no process combo at all, not even an "any" item.
    EXPECT_TRUE(chooser.Combo(Chooser::cfProcess).Items.isEmpty());
    EXPECT_EQ(Texts(chooser, Chooser::cfFeedstock), QStringList({"Rapeseed", "Used cooking oil"}));
    EXPECT_EQ(Texts(chooser, Chooser::cfCountry), QStringList{"France"}) << "the rapeseed template's";
    EXPECT_EQ(chooser.Chosen(Chooser::cfCountry), 0);
    const QList<Chooser::TFilter> refilled =
        chooser.Select(Chooser::cfFeedstock, PositionOf(chooser, Chooser::cfFeedstock, "Used cooking oil"));
    // Without a process combo, a feedstock change refills only the country combo.
    EXPECT_EQ(refilled, QList<Chooser::TFilter>{Chooser::cfCountry});
    EXPECT_EQ(Texts(chooser, Chooser::cfCountry), QStringList{""}) << "a template for any country";
    // The single empty item stands for any country, and none of the list indices is chosen.
    EXPECT_EQ(chooser.Chosen(Chooser::cfCountry), -1);
    EXPECT_EQ(Captions(chooser), QStringList{"FuelChain1 -> Conversion1 -> BlendingDepot"});
}

TEST(ChainChooser, GeneratorsAreOfferedRED09FedCombosAndOddFuelTypesButEveryTemplate)
{
    ChooserFixture f;
    // The last argument asks for generators: only fuel types with an odd FuelTypeType that have a
    // RED09 template are offered.
    Chooser chooser(f.Version(4), /*Bioethanol*/ 1, /*France*/ 0, true);
    // Bioethanol (even) and HVO (no number, no RED09 template) are left out.
    EXPECT_EQ(Texts(chooser, Chooser::cfFuelType), QStringList({"Biodiesel", "Biomethane"}));
    // The requested Bioethanol is not offered, so the first offered fuel, Biodiesel (F0), is
    // chosen.
    EXPECT_EQ(chooser.Chosen(Chooser::cfFuelType), 0);
    // Of Biodiesel's templates only "0,*,2,*=1" is RED09; the Rapeseed line "0,0,3,1=0" is not, so
    // Rapeseed is left out.
    EXPECT_EQ(Texts(chooser, Chooser::cfFeedstock), QStringList{"Used cooking oil"}) << "not the rapeseed template";
    // Used cooking oil has EUnion 0, so all five countries not marked InChainOnly are offered.
    EXPECT_EQ(Texts(chooser, Chooser::cfCountry).size(), 5) << "neither an EU nor a non-EU feedstock: all countries";
    chooser.Select(Chooser::cfFuelType, PositionOf(chooser, Chooser::cfFuelType, "Biomethane"));
    EXPECT_EQ(Captions(chooser),
              QStringList({"FuelChain1 -> Conversion1", "FuelChain1 -> FeedstockTrans -> Conversion1"}))
        << "the template without RED09 is listed too";
}

TEST(ChainChooser, LoadWarnsOfATemplateWithoutRED09ByMethodology)
{
    ChooserFixture f;
    // Fuel type 2 matches "2,*,*,*=1:0,2" and "2,*,*,*=0:0,3,2". The digit after "=" is what
    // Template reports as RED09, so each version has exactly one template that warns.
    for (int m = 1; m <= 5; ++m) {
        SCOPED_TRACE(m);
        // Biomethane: one RED09 template and one without.
        Chooser chooser(f.Version(m), 2, 0, false);
        ASSERT_EQ(chooser.Chains().size(), 2);
        for (const Chooser::TChainItem &item : chooser.Chains()) {
            const bool red09 = chooser.Template(item.Tag).RED09;
            EXPECT_EQ(chooser.LoadWarning(item.Tag), red09 ? QString() : NonRED09ChainWarning(m));
            // The caption mark is set only for RED09 templates at methodology 2, even though the
            // warnings differ across methodologies.
            EXPECT_EQ(item.RED09Mark, red09 && m == 2);
        }
    }
    const struct
    {
        int methodology;
        const char *start;
    } warnings[] = {
        {0, ""},
        {1, ""},
        {2, "For the pre-RED implementation period of reporting\r\nyear 2011/2012"},
        {3, "The carbon default for this fuel chain does not meet the required 35% GHG saving threshold; however the "
            "use of actual data in the calculation may increase the GHG savings above the threshold.\r\n\r\n"
            "Alternatively this biofuel may be grandfathered."},
        {4, "The carbon default for this fuel chain does not meet the required 35% GHG saving threshold; however the "
            "use of actual data in the calculation may increase the GHG savings above the threshold."},
        {5, "The carbon default for this fuel chain may not meet the required GHG savings;"},
        {6, "The carbon default for this fuel chain may not meet the required GHG savings;"},
    };
    // An empty start means the warning text must be empty: methodologies 0 and 1 have none, and 5
    // and 6 share one opening.
    for (const auto &w : warnings) {
        const QString text = NonRED09ChainWarning(w.methodology);
        EXPECT_TRUE(*w.start ? text.startsWith(QString::fromUtf8(w.start)) : text.isEmpty()) << w.methodology;
    }
    EXPECT_TRUE(NonRED09ChainWarning(2).endsWith(QStringLiteral("not included in Annex V of the RED.")));
    // For methodologies 3 and 4 the start listed above is the whole text, not just its opening.
    EXPECT_EQ(NonRED09ChainWarning(3), QString::fromUtf8(warnings[3].start));
    EXPECT_EQ(NonRED09ChainWarning(4), QString::fromUtf8(warnings[4].start));
}

TEST(ChainChooser, TheGuidanceNoteLinksWhereAnAddressIsKnown)
{
    // The Irish note puts its link inside <LINK> tags in the message and carries
    // WellToTankReportAddress.
    const TLinkNote irish = ChainGuidanceNote(stIrish);
    EXPECT_TRUE(irish.Message.endsWith(QStringLiteral("such as <LINK>JRC Well-to-Tank Report v5</LINK>")));
    EXPECT_EQ(irish.Address, WellToTankReportAddress);
    EXPECT_TRUE(irish.Address.startsWith(QStringLiteral("https://")));
    const TLinkNote uk = ChainGuidanceNote(stUK);
    EXPECT_EQ(uk.Address, UKGuidanceAddress);
    // The UK message ends in plain text with no <LINK> element.
    EXPECT_TRUE(uk.Message.endsWith(QStringLiteral("Please refer to the guidance page for details")))
        << "no link without an address";
}

TEST(ChainChooser, WithoutTemplatesNothingIsOffered)
{
    // The version element has no body, so it has no maps and no chains.
    TDefDefaults empty;
    empty.LoadFromXMLString(QStringLiteral("<VYK><versions><version ident=\"20220101000000\"/></versions></VYK>"));
    Chooser chooser(empty.Versions->Version(0), 0, 0, false);
    EXPECT_TRUE(chooser.Chains().isEmpty());
    // With no templates there is nothing to choose, even for the fuel type.
    EXPECT_EQ(chooser.Combo(Chooser::cfFuelType).Selected, -1);
    // A null version is accepted: the chooser lists nothing and Select refills no combo.
    Chooser none(nullptr, 0, 0, false);
    EXPECT_TRUE(none.Chains().isEmpty());
    EXPECT_TRUE(none.Select(Chooser::cfCountry, 0).isEmpty());
}

TEST(ChainModels, DoubleClickLoadsAndAnEmptyListLeavesLoadDisabled)
{
    ChooserFixture f;
    // Biomethane in France; the other fields keep their defaults until a load fills them.
    TChainChoice choice{.FuelType = 2, .Country = 0};
    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Fuel chains"));
        auto *chains = d.findChild<QTreeWidget *>(QStringLiteral("lvChains"));
        auto *load = d.findChild<QPushButton *>(QStringLiteral("bbLoad"));
        EXPECT_TRUE(load->isEnabled()) << "the first chain is selected";
        uitest::Screenshot(&d, QStringLiteral("chainmodels-fixture"));
        // The second caption is the template without RED09.
        QTreeWidgetItem *item = chains->topLevelItem(1);
        EXPECT_EQ(item->text(0), QStringLiteral("FuelChain1 -> FeedstockTrans -> Conversion1"));
        // Both prompts are queued before the clicks because the double click raises them. First
        // comes the methodology 4 warning for the non-RED09 template, then the link dialog, which
        // is closed with OK.
        prompts.ExpectMessage(NonRED09ChainWarning(4), mbOK);
        prompts.ExpectDialog(QStringLiteral("fmLinkDialog"), [](QDialog &link) { return Click(link, "bbOk"); });
        const QRect cell = chains->visualItemRect(item);
        // The single click makes the second item current before the double click loads it.
        QTest::mouseClick(chains->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(chains->viewport(), Qt::LeftButton, {}, cell.center());
        // Returns the result the double click left on the dialog, so ChooseDefaultChain reports
        // the load.
        return d.result();
    });
    EXPECT_TRUE(ChooseDefaultChain(f.Version(4), choice));
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(choice.FuelType, 2);
    EXPECT_EQ(choice.Country, 0);
    // The chosen template keys feedstock and process as "*", so both come back as -1.
    EXPECT_EQ(choice.Feedstock, -1);
    EXPECT_EQ(choice.Process, -1);
    EXPECT_FALSE(choice.RED09);
    // The modules follow the template's indices 0, 3, 2, not the order of the modules attribute.
    EXPECT_EQ(choice.Modules, QStringList({"FuelChain1", "FeedstockTrans", "Conversion1"}));

    // A version without templates: nothing to load, only to cancel.
    TDefDefaults empty;
    empty.LoadFromXMLString(QStringLiteral("<VYK><versions><version ident=\"20220101000000\"/></versions></VYK>"));
    TChainChoice unchanged{.FuelType = 1, .Country = 0};
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&](QDialog &d) {
        EXPECT_EQ(d.findChild<QTreeWidget *>(QStringLiteral("lvChains"))->topLevelItemCount(), 0);
        EXPECT_FALSE(d.findChild<QPushButton *>(QStringLiteral("bbLoad"))->isEnabled());
        // Return does not close the dialog while Load is disabled, so PressKey gets no result and
        // gives -1.
        EXPECT_EQ(PressKey(d, Qt::Key_Return), -1) << "a disabled default button does nothing";
        return Click(d, "bbCancel");
    });
    // Cancelling returns false and leaves the choice as it was passed in.
    EXPECT_FALSE(ChooseDefaultChain(empty.Versions->Version(0), unchanged));
    EXPECT_EQ(unchanged.FuelType, 1);
    EXPECT_TRUE(unchanged.Modules.isEmpty());
}

TEST(ChainModels, ScreenshotOfTheShippedTemplates)
{
    TDefDefaults shipped;
    shipped.LoadFromFile(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"));
    // 2013: templates of process modules, the production process shown.
    TChainChoice choice{.FuelType = 0, .Country = 0};
    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&](QDialog &d) {
        auto *chains = d.findChild<QTreeWidget *>(QStringLiteral("lvChains"));
        auto *feedstock = d.findChild<QComboBox *>(QStringLiteral("cbFeedStockType"));
        // A feedstock whose template is a chain of process modules.
        for (int i = 0; i < feedstock->count(); ++i) {
            feedstock->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to make
            // the dialog refill its list as a user's choice would.
            Q_EMIT feedstock->activated(i);
            // Stops at the first feedstock whose first caption holds a crop module, so the
            // screenshot shows process modules.
            if (chains->topLevelItemCount() > 0 && chains->topLevelItem(0)->text(0).contains(QStringLiteral("Crop")))
                break;
        }
        EXPECT_TRUE(chains->topLevelItemCount() > 0 &&
                    chains->topLevelItem(0)->text(0).startsWith(QStringLiteral("FuelChain1 -> CropProduction1")));
        // For this version the process combo must be visible.
        EXPECT_FALSE(d.findChild<QComboBox *>(QStringLiteral("cbProcessType"))->isHidden());
        uitest::Screenshot(&d, QStringLiteral("chainmodels-shipped-2013"));
        return Click(d, "bbCancel");
    });
    EXPECT_FALSE(ChooseDefaultChain(shipped.Versions->FindByIdent(QStringLiteral("20130415000000")), choice));
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&](QDialog &d) {
        // For the earliest version the process combo is hidden.
        EXPECT_TRUE(d.findChild<QComboBox *>(QStringLiteral("cbProcessType"))->isHidden());
        uitest::Screenshot(&d, QStringLiteral("chainmodels-shipped-2010"));
        return Click(d, "bbCancel");
    });
    EXPECT_FALSE(ChooseDefaultChain(shipped.Versions->FindByIdent(QStringLiteral("20100415000000")), choice));
    // 2011 (methodology 2): RED09 templates carry their mark.
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&](QDialog &d) {
        auto *chains = d.findChild<QTreeWidget *>(QStringLiteral("lvChains"));
        bool marked = false;
        for (int i = 0; i < chains->topLevelItemCount(); ++i)
            marked = marked || !chains->topLevelItem(i)->icon(0).isNull();
        EXPECT_TRUE(marked);
        uitest::Screenshot(&d, QStringLiteral("chainmodels-shipped-2011"));
        return Click(d, "bbCancel");
    });
    EXPECT_FALSE(ChooseDefaultChain(shipped.Versions->FindByIdent(QStringLiteral("20110415000000")), choice));
    EXPECT_TRUE(prompts.Done());
}

} // namespace
