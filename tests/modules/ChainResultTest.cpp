// When a fuel chain's carbon intensity is a result, and what the chain says
// when it is not: a figure the directive does not publish for the chain
// (for its process or origin, or for an unknown feedstock), a transport mode
// that gives no energy intensity, a chain standing alone without its
// default, modules that count nothing. Values that enter no figure as the
// chain stands (a text, a value shown in a hint, a distance whose rows the
// user filled in) never keep a chain from its result.

#include "FakeUserInterface.h"
#include "TestSupport.h"
#include "uDefaults.h"
#include "uElemCropProduction1.h"
#include "uElemFeedstockTrans.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemYear.h"
#include "udmMarlo.h"
#include "uvykTransportFuel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class BareProject : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Project"); }
    TKind Kind() const override { return TKind::Project; }
};

class PinnedMonth : public TElemMonth
{
public:
    TDefVersion *DefaultsVersion() override { return version; }
    TDefVersion *version = nullptr;
};

// A step whose result is given whole, with a text that enters no figure.
class TestStep : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Generic"); }
    QString ModuleTitle() const override { return QStringLiteral("Generic module"); }
    TKind Kind() const override { return TKind::Generic; }
    void CreateProperties() override
    {
        intro = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
        emissions = AddFloat({.name = u"TotalEmissions"_s, .caption = u"Total emissions"_s});
    }
    TExtended ModuleTotal() override { return emissions->AsFloat(); }
    TVYKString *intro = nullptr;
    TVYKfloat *emissions = nullptr;
};

class ChainResult : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFuelChainClasses(); }

    void SetUp() override
    {
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {testsupport::fixturePath(QStringLiteral("chainresults"))};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        ASSERT_NE(dm->Defaults(), nullptr);
        version = dm->Defaults()->Versions->Version(0);
        project.reset(CreateElement<BareProject>(nullptr, dmNone));
        auto *year = CreateElement<TElemYear>(project.get(), dmNone);
        year->CaptionProp()->SetAsText(QStringLiteral("2020"));
        month = CreateElement<PinnedMonth>(year, dmNone);
        month->version = version;
        month->CaptionProp()->SetAsText(QStringLiteral("3"));
    }

    void Pick(TVYKList *property, const char *text)
    {
        TDefMap *map = version->Maps->MapByIdent(property->MapName());
        const int index = map->IndexOfItemText(QString::fromUtf8(text));
        ASSERT_GE(index, 0) << text;
        property->SetAsText(map->ItemGuid(index));
    }

    // A biodiesel chain from Spain of that feedstock (none chosen for null)
    // and process, kept in `owned`.
    TElemFuelChain1 *NewChain(std::vector<std::unique_ptr<TElement>> &owned, const char *feedstock, const char *process)
    {
        auto *chain = CreateElement<TElemFuelChain1>(month, dmNone);
        owned.emplace_back(chain);
        Pick(chain->FuelTypeProduced, "Biodiesel");
        Pick(chain->CountryOrigin, "Spain");
        if (feedstock)
            Pick(chain->FeedstockType, feedstock);
        Pick(chain->ProcessType, process);
        return chain;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;
    TDefVersion *version = nullptr;
    std::unique_ptr<BareProject> project;
    PinnedMonth *month = nullptr;
};

TEST_F(ChainResult, AChainWithoutResultNamesTheValueToEnterAndShowsNoNumber)
{
    const QString processOrOrigin =
        u"no default value is published for the process or the country of origin of the chain. Enter the actual "_s;
    const QString unknownFeedstock =
        u"no default value is published for an unknown feedstock. Choose the feedstock of the chain, or enter the "
        "actual "_s;
    // What lies below the chain: nothing, the step, or a crop or a transport
    // before it. A transport has one row, which the user filled in or whose
    // fuel use is left to distance × energy intensity.
    enum TBelow { Alone, Step, Crop, TransportFilled, TransportRow };
    const struct
    {
        const char *name;
        const char *feedstock, *process;
        TBelow below;
        double entered; // < 0: the step's emissions show their default
        QString reason; // empty: a result
        double ci;
        const char *mode = nullptr; // the transport's, when the user chose one
    } cases[] = {
        {"a step published for the process", "Rapeseed", "Natural gas boiler", Step, -1, {}, 20},
        {"a step not published for the process", "Rapeseed", "Process unknown", Step, -1,
         u"Generic module: "_s + processOrOrigin + u"\"Total emissions\"."_s, 0},
        {"that step with its figure entered: its text enters no figure",
         "Rapeseed",
         "Process unknown",
         Step,
         1110,
         {},
         30},
        {"a step of an unknown feedstock", "Unknown", "Natural gas boiler", Step, -1,
         u"Generic module: "_s + unknownFeedstock + u"\"Total emissions\"."_s, 0},
        {"a step that counts nothing", "Rapeseed", "Natural gas boiler", Step, 0,
         u"No module of the chain counts any emissions. Enter the actual values of its modules, starting with the "
         "Generic module."_s,
         0},
        {"a crop whose yield was entered: the yield's moisture shows in a hint only",
         "Rapeseed",
         "Process unknown",
         Crop,
         1110,
         {},
         30},
        {"a transport whose row was filled in: its distance and mode enter no figure",
         "Rapeseed",
         "Process unknown",
         TransportFilled,
         1110,
         {},
         (1110 + 7.4) / 37},
        {"a transport row whose fuel use is the distance's, by the mode chosen", "Rapeseed", "Process unknown",
         TransportRow, 1110, u"Feedstock transport: "_s + processOrOrigin + u"\"Distance transported\"."_s, 0, "Truck"},
        {"a transport row whose fuel use is the published distance's",
         "Rapeseed",
         "Natural gas boiler",
         TransportRow,
         1110,
         {},
         (1110 + 7.4) / 37},
        {"that row by a mode whose energy intensity is for the user to give", "Rapeseed", "Natural gas boiler",
         TransportRow, 1110,
         u"Feedstock transport: no default value is published for the transport mode \"Inland barge\". Enter the "
         "actual \"Energy intensity of transport\"."_s,
         0, "Inland barge"},
        {"alone, published", "Rapeseed", "Natural gas boiler", Alone, -1, {}, 50},
        {"alone, not published for the process", "Rapeseed", "Process unknown", Alone, -1,
         u"Fuel chain Liquid: "_s + processOrOrigin +
             u"\"Fuel chain default carbon intensity\", or link the modules "
             "of the chain."_s,
         0},
        {"alone, of an unknown feedstock", "Unknown", "Natural gas boiler", Alone, -1,
         u"Fuel chain Liquid: "_s + unknownFeedstock +
             u"\"Fuel chain default carbon intensity\", or link the "
             "modules of the chain."_s,
         0},
        {"alone, its carbon intensity entered", "Unknown", "Process unknown", Alone, 42, {}, 42},
        {"alone, an entered 0 is a result", "Rapeseed", "Process unknown", Alone, 0, {}, 0},
        // Without a feedstock every line of the fuel would match: none is the chain's.
        {"alone, no feedstock chosen", nullptr, "Natural gas boiler", Alone, -1,
         u"Fuel chain Liquid: "_s + unknownFeedstock +
             u"\"Fuel chain default carbon intensity\", or link the "
             "modules of the chain."_s,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TElement>> owned;
        TElemFuelChain1 *chain = NewChain(owned, c.feedstock, c.process);
        TElement *above = chain;
        auto below = [&](TElement *module) {
            owned.emplace_back(module);
            EXPECT_TRUE(above->LinkTo(module)) << module->ElementType().toStdString();
            above = module;
        };
        TElemCropProduction1 *crop = nullptr;
        TElemFeedstockTrans *transport = nullptr;
        if (c.below == Crop)
            below(crop = CreateElement<TElemCropProduction1>(month, dmNone));
        if (c.below == TransportFilled || c.below == TransportRow)
            below(transport = CreateElement<TElemFeedstockTrans>(month, dmNone));
        TestStep *step = nullptr;
        if (c.below != Alone)
            below(step = CreateElement<TestStep>(month, dmNone));
        month->ApplyDefaults(false);
        if (!c.feedstock)
            chain->FeedstockType->SetAsText(QString());
        if (c.entered >= 0)
            (step ? static_cast<TVYKProperty *>(step->emissions) : chain->TotalContributionMJWhenAlone)
                ->SetAsFloat(c.entered);
        if (crop)
            crop->FindProperty(u"CropYield"_s)->SetAsFloat(3);
        if (transport) {
            if (c.mode)
                Pick(transport->Mode, c.mode);
            auto *row = transport->TransportFuels->AddRow<TvykTransportFuel>();
            if (c.below == TransportFilled) {
                Pick(row->FuelType, "Diesel");
                row->FuelEF->SetAsFloat(0.074);
                row->FuelUsed->SetAsFloat(100);
            }
        }

        EXPECT_EQ(chain->NotComputableReason(), c.reason);
        TREDResults results;
        chain->GetREDResults(chain->Methodology(), results);
        EXPECT_EQ(results.Computable, c.reason.isEmpty());
        const QString hint = chain->ResultsHint();
        if (c.reason.isEmpty()) {
            EXPECT_NEAR(double(chain->CarbonIntensity()), c.ci, 1e-9);
            // A result of 0 reads as 0, never as the no-result dashes.
            EXPECT_TRUE(hint.contains(u"Carbon intensity: <b>%1</b>"_s.arg(FormatSignificant(3, u"0"_s, c.ci))))
                << hint.toStdString();
            EXPECT_TRUE(
                hint.contains(u"GHG Saving: <b>%1</b>"_s.arg(FormatSignificant(3, u"0"_s, (94 - c.ci) / 94 * 100))))
                << hint.toStdString();
        } else {
            // Neither number, and why.
            EXPECT_TRUE(hint.contains(u"Carbon intensity: <b>---</b>"_s)) << hint.toStdString();
            EXPECT_TRUE(hint.contains(u"GHG Saving: <b>---</b>"_s)) << hint.toStdString();
            EXPECT_TRUE(hint.contains(c.reason.toHtmlEscaped())) << hint.toStdString();
            EXPECT_EQ(double(chain->GHGSaving()), 0.0);
            EXPECT_FALSE(results.GHGReady);
            EXPECT_EQ(chain->FieldText(u"TotalContributionMJ"_s, false), u"---"_s);
        }
    }
}

// Branches of a chain that both lack a published default: the reason names
// the module met first depth first in link order, as the chain's modules
// are listed everywhere (its accuracy level, its reports): the first linked
// branch, and in it what lies deeper before the next branch.
TEST_F(ChainResult, OfTwoBranchesLackingADefaultTheFirstDepthFirstInLinkOrderIsNamed)
{
    const struct
    {
        const char *name;
        bool secondFirst; // the second branch linked before the first
        bool deeper;      // the first branch's step entered, with a step below it that lacks its figure
        const char *named;
    } cases[] = {
        {"the branch linked first", false, false, "first"},
        {"the branches linked the other way round", true, false, "second"},
        {"deeper in the first branch before the second branch", false, true, "below the first"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TElement>> owned;
        TElemFuelChain1 *chain = NewChain(owned, "Rapeseed", "Process unknown");
        const auto step = [&](const char *caption, TElement *above, double entered = -1) {
            auto *made = CreateElement<TestStep>(month, dmNone);
            owned.emplace_back(made);
            made->CaptionProp()->SetAsText(QString::fromUtf8(caption));
            if (entered >= 0)
                made->emissions->SetAsFloat(entered);
            EXPECT_TRUE(above->LinkTo(made)) << caption;
            return made;
        };
        TestStep *hub = step("hub", chain, 1110);
        TestStep *first = nullptr;
        if (!c.secondFirst)
            first = step("first", hub, c.deeper ? 10 : -1);
        step("second", hub);
        if (c.secondFirst)
            first = step("first", hub);
        if (c.deeper)
            step("below the first", first);
        month->ApplyDefaults(false);
        EXPECT_EQ(chain->NotComputableReason(),
                  u"Generic module \"%1\": no default value is published for the process or the country of origin "
                  "of the chain. Enter the actual \"Total emissions\"."_s.arg(QString::fromUtf8(c.named)));
    }
}

// A biofuel type the chain's version does not list gives no result, whatever
// the type was before it; the list finds a GUID whatever its letters' case.
TEST_F(ChainResult, ABiofuelTypeTheVersionLacksGivesNoResultAcrossEdits)
{
    const QString lacking = u"The carbon intensity cannot be computed: the biofuel type is not in the background "
                            "data in force for this month."_s;
    auto *chain = CreateElement<TElemFuelChain1>(month, dmNone);
    const std::unique_ptr<TElement> owned(chain);
    Pick(chain->CountryOrigin, "Spain");
    Pick(chain->FeedstockType, "Rapeseed");
    Pick(chain->ProcessType, "Natural gas boiler");
    Pick(chain->FuelTypeProduced, "Biodiesel");
    month->ApplyDefaults(false);
    const QString biodiesel = chain->FuelTypeProduced->AsText();
    const struct
    {
        const char *name;
        QString guid;
        bool listed;
    } edits[] = {
        {"listed", biodiesel, true},
        {"listed, in small letters", biodiesel.toLower(), true},
        {"a GUID the list lacks", u"{00000000-0000-0000-0000-0000000000AB}"_s, false},
        {"none", QString(), false},
        {"listed again", biodiesel, true},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        chain->FuelTypeProduced->SetAsText(e.guid);
        const TDefaultsReading reading;
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(chain->NotComputableReason(), e.listed ? QString() : lacking) << "pass " << pass;
    }
}

// Chains that differ in one item of their key, read side by side in one
// reading and again after their items are swapped: each gets its own key's
// answer, whichever was read before it.
TEST_F(ChainResult, ChainsOfDifferentKeysReadSideBySideKeepTheirOwnReasons)
{
    const QString unpublished =
        u"Generic module: no default value is published for the process or the country of origin of the chain. "
        "Enter the actual \"Total emissions\"."_s;
    struct TChain
    {
        TElemFuelChain1 *chain;
        TestStep *step;
    };
    std::vector<std::unique_ptr<TElement>> owned;
    const auto makeChain = [&](const char *process) {
        auto *chain = CreateElement<TElemFuelChain1>(month, dmNone);
        auto *step = CreateElement<TestStep>(month, dmNone);
        owned.emplace_back(step);
        owned.emplace_back(chain);
        Pick(chain->FuelTypeProduced, "Biodiesel");
        Pick(chain->CountryOrigin, "Spain");
        Pick(chain->FeedstockType, "Rapeseed");
        Pick(chain->ProcessType, process);
        EXPECT_TRUE(chain->LinkTo(step));
        return TChain{chain, step};
    };
    const TChain chains[] = {makeChain("Natural gas boiler"), makeChain("Process unknown"),
                             makeChain("Natural gas boiler")};
    month->ApplyDefaults(false);
    const struct
    {
        const char *name;
        bool swapFirst; // the processes of the first two chains
        int order[3];
        bool published[3];
    } rounds[] = {
        {"in order", false, {0, 1, 2}, {true, false, true}},
        {"the other way round", false, {2, 1, 0}, {true, false, true}},
        {"after the processes of the first two are swapped", true, {0, 1, 2}, {false, true, true}},
        {"and read the other way round", false, {1, 0, 2}, {false, true, true}},
    };
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.name);
        if (r.swapFirst) {
            Pick(chains[0].chain->ProcessType, "Process unknown");
            Pick(chains[1].chain->ProcessType, "Natural gas boiler");
            month->ApplyDefaults(false);
        }
        const TDefaultsReading reading;
        for (int pass = 0; pass < 2; ++pass)
            for (int i : r.order)
                EXPECT_EQ(chains[i].chain->NotComputableReason(), r.published[i] ? QString() : unpublished)
                    << "chain " << i << ", pass " << pass;
    }
}

} // namespace
