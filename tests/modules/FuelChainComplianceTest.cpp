// Compliance results, NUTS2 checks and voluntary schemes of fuel chains.

#include "FuelChainTestSupport.h"

#include <functional>

namespace {

// Fixture of the compliance tests; its chains come from FuelChainTest's Liquid and Pick, and the
// tests delete each chain they make.
class Compliance : public FuelChainTest
{
public:
    // A chain that meets every criterion of both rules: a RED 2009 default
    // chain (wheat biodiesel, gas boiler) from a compliant Spanish region,
    // cropland, 47 g/MJ against a maximum of 54.47 (period 2, plant code 2).
    TElemFuelChain1 *CompliantChain()
    {
        TElemFuelChain1 *chain = Liquid("Biodiesel");
        Pick(chain->FeedstockType, "Wheat");
        Pick(chain->CountryOrigin, "Spain");
        Pick(chain->NUTS2Region, "Galicia");
        Pick(chain->ProcessType, "Natural gas boiler");
        Pick(chain->LandUse301105, "Cropland");
        Pick(chain->Standard, "None");
        Pick(chain->GHGdataType, "Default values");
        Pick(chain->PlantInOp, "Started after 23 January 2008");
        // The module total is 47 × 37; the cases above the maximum set 100 × 37 the same way, so
        // only the g/MJ part changes between them.
        module = AddModule(chain, 47 * 37);
        // Accuracy 3 is what the older rule's region check sees; the case that raises it to 5
        // passes a non-compliant region.
        module->accuracy = 3;
        return chain;
    }
    // The module added by the last CompliantChain call; cases change its total and accuracy
    // through it, so it is null until CompliantChain has run.
    TestModule *module = nullptr;
};

// One row of the criteria table: the methodology passed to GetREDResults, a change to the
// compliant chain, and the three expected criteria; REDReady is expected as their conjunction.
struct RedCase
{
    const char *name;
    int methodology;
    std::function<void(Compliance &, TElemFuelChain1 *)> change;
    bool ghg, biodiversity, carbonStock;
};

TEST_F(Compliance, CriteriaOfTheNewerAndTheOlderRule)
{
    // By their names, cases with methodology 3 or 4 test the newer rule and those with 1 or 2 the
    // older one; each starts from a fresh compliant chain, so only its own change differs.
    const RedCase cases[] = {
        {"newer rule: everything met", 4, [](Compliance &, TElemFuelChain1 *) {}, true, true, true},
        {"older rule: everything met", 2, [](Compliance &, TElemFuelChain1 *) {}, true, true, true},
        // Newer rule, GHG criterion.
        {"newer: default chain from a non-compliant region", 4,
         [](Compliance &f, TElemFuelChain1 *c) { f.Pick(c->NUTS2Region, "Basque Country"); }, false, true, true},
        {"newer: non-compliant region with actual data", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             // Actual values take the place of the defaults, so the non-compliant region no longer
             // fails GHG.
             f.Pick(c->NUTS2Region, "Basque Country");
             f.Pick(c->GHGdataType, "Actual values");
         },
         true, true, true},
        {"newer: non-compliant region with a scheme vouching for GHG", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             f.Pick(c->NUTS2Region, "Basque Country");
             // A full scheme in the third place vouches for GHG in spite of the region.
             f.Pick(c->VoluntaryScheme3, "Full scheme");
         },
         true, true, true},
        {"newer: not a default chain, actual data", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             // Rapeseed with the gas boiler is not a default chain; under the newer rule actual
             // values do not meet GHG for it, while verified values in the next case do.
             f.Pick(c->FeedstockType, "Rapeseed");
             f.Pick(c->GHGdataType, "Actual values");
         },
         false, true, true},
        {"newer: not a default chain, verified data", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             f.Pick(c->FeedstockType, "Rapeseed");
             f.Pick(c->GHGdataType, "Verified values");
         },
         true, true, true},
        {"newer: above the maximum", 4, [](Compliance &f, TElemFuelChain1 *) { f.module->total = 100 * 37; }, false,
         true, true},
        // The directive exempted only the plants in operation on 23 January 2008
        // (code 1), until 1 April 2013.
        {"newer: above the maximum, plant in operation in 2008, methodology 3", 3,
         [](Compliance &f, TElemFuelChain1 *c) {
             // Under methodology 3 a plant coded as in operation on the cut-off is exempt from the
             // maximum; a plant started after it is not.
             f.module->total = 100 * 37;
             f.Pick(c->PlantInOp, "In operation on 23 January 2008");
         },
         true, true, true},
        {"newer: above the maximum, plant started after 2008, methodology 3", 3,
         [](Compliance &f, TElemFuelChain1 *) { f.module->total = 100 * 37; }, false, true, true},
        {"newer: above the maximum, plant in operation in 2008, methodology 4", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             // Methodology 4 drops that exemption, so the same plant fails the maximum.
             f.module->total = 100 * 37;
             f.Pick(c->PlantInOp, "In operation on 23 January 2008");
         },
         false, true, true},
        {"newer: above the maximum, plant started after 2008, methodology 4", 4,
         [](Compliance &f, TElemFuelChain1 *) { f.module->total = 100 * 37; }, false, true, true},
        {"newer: a plant code the period does not offer counts as no date", 3,
         [](Compliance &f, TElemFuelChain1 *c) { f.Pick(c->PlantInOp, "Before October 2015"); }, false, true, true},
        {"newer: equivalence trading does not count", 4,
         [](Compliance &, TElemFuelChain1 *c) { c->EquivalenceTrading->SetAsBoolean(true); }, true, true, true},
        // Newer rule, land and schemes.
        {"newer: forest, the standard does not count", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             // On forest the newer rule ignores the Standard field, failing biodiversity and
             // carbon stock; the last case shows the older rule counts it.
             f.Pick(c->LandUse301105, "Forest");
             f.Pick(c->Standard, "Full scheme");
         },
         true, false, false},
        {"newer: forest with schemes for biodiversity and carbon stock", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             // Schemes in the second and third places vouch for biodiversity and carbon stock
             // separately.
             f.Pick(c->LandUse301105, "Forest");
             f.Pick(c->VoluntaryScheme2, "Biodiversity scheme");
             f.Pick(c->VoluntaryScheme3, "Carbon stock scheme");
         },
         true, true, true},
        {"newer: grassland keeps carbon stock while met", 4,
         [](Compliance &f, TElemFuelChain1 *c) { f.Pick(c->LandUse301105, "Grassland"); }, true, false, true},
        {"newer: grassland above the maximum loses carbon stock", 4,
         [](Compliance &f, TElemFuelChain1 *c) {
             // Grassland fails biodiversity, and carbon stock holds only while GHG is met, so
             // passing the maximum fails all three.
             f.Pick(c->LandUse301105, "Grassland");
             f.module->total = 100 * 37;
         },
         false, false, false},
        // Older rule.
        {"older: equivalence trading fails everything", 2,
         [](Compliance &, TElemFuelChain1 *c) { c->EquivalenceTrading->SetAsBoolean(true); }, false, false, false},
        {"older: plant in operation in 2008 passes above the maximum", 2,
         [](Compliance &f, TElemFuelChain1 *c) {
             // The older rule reads the boolean PlantInOperationOn080123 rather than the PlantInOp
             // pick the newer rule uses.
             f.module->total = 100 * 37;
             c->PlantInOperationOn080123->SetAsBoolean(true);
         },
         true, true, true},
        {"older: above the maximum", 2, [](Compliance &f, TElemFuelChain1 *) { f.module->total = 100 * 37; }, false,
         true, true},
        {"older: unknown country of origin", 2,
         [](Compliance &f, TElemFuelChain1 *c) { f.Pick(c->CountryOrigin, "Unknown"); }, false, true, true},
        {"older: non-compliant region, accuracy 3", 2,
         [](Compliance &f, TElemFuelChain1 *c) { f.Pick(c->NUTS2Region, "Basque Country"); }, false, true, true},
        {"older: non-compliant region, accuracy 5", 2,
         [](Compliance &f, TElemFuelChain1 *c) {
             // At accuracy 5 the older rule skips the region check that fails at accuracy 3.
             f.Pick(c->NUTS2Region, "Basque Country");
             f.module->accuracy = 5;
         },
         true, true, true},
        {"older: methodology 1 skips the region", 1,
         [](Compliance &f, TElemFuelChain1 *c) { f.Pick(c->NUTS2Region, "Basque Country"); }, true, true, true},
        {"older: not a default chain needs actual data throughout", 2,
         [](Compliance &f, TElemFuelChain1 *c) { f.Pick(c->FeedstockType, "Rapeseed"); }, false, true, true},
        {"older: not a default chain, all data actual", 2,
         [](Compliance &f, TElemFuelChain1 *c) {
             // Under the older rule a non-default chain meets GHG only with the all-data-actual
             // flag set.
             f.Pick(c->FeedstockType, "Rapeseed");
             c->accLallDataInAllModulActual->SetAsBoolean(true);
         },
         true, true, true},
        {"older: forest, the standard counts", 2,
         [](Compliance &f, TElemFuelChain1 *c) {
             f.Pick(c->LandUse301105, "Forest");
             f.Pick(c->Standard, "Full scheme");
         },
         true, true, true},
    };
    // A fresh chain per case, deleted at the end of the pass, so no change carries over.
    for (const RedCase &c : cases) {
        TElemFuelChain1 *chain = CompliantChain();
        c.change(*this, chain);
        TREDResults r;
        // ChainCI and MaxCI must match the chain's own CarbonIntensity and MaximumCarbonIntensity,
        // whatever the criteria come to.
        chain->GetREDResults(c.methodology, r);
        EXPECT_TRUE(r.Computable) << c.name;
        EXPECT_EQ(r.GHGReady, c.ghg) << c.name;
        EXPECT_EQ(r.Biodiversity, c.biodiversity) << c.name;
        EXPECT_EQ(r.CarbonStock, c.carbonStock) << c.name;
        EXPECT_EQ(r.REDReady, c.ghg && c.biodiversity && c.carbonStock) << c.name;
        EXPECT_EQ(r.Methodology, c.methodology) << c.name;
        EXPECT_NEAR(double(r.ChainCI), double(chain->CarbonIntensity()), 1e-12) << c.name;
        EXPECT_NEAR(double(r.MaxCI), double(chain->MaximumCarbonIntensity()), 1e-12) << c.name;
        delete chain;
    }
}

TEST_F(Compliance, OlderRuleReportsTheNUTS2Texts)
{
    TElemFuelChain1 *chain = CompliantChain();
    TREDResults r;
    // The stale text shows that GetREDResultsOld overwrites the country text rather than keeping
    // it.
    r.NUTS2CountryText = QStringLiteral("stale");
    chain->GetREDResultsOld(2, r);
    EXPECT_EQ(r.NUTS2Status, 0);
    EXPECT_EQ(r.NUTS2Code, 1);
    EXPECT_EQ(r.NUTS2CountryText, QStringLiteral("ES"));
    EXPECT_EQ(r.NUTS2RegionText, QStringLiteral("ES11"));

    // A by-product skips the check.
    Pick(chain->FeedstockType, "Used cooking oil");
    TREDResults byProduct;
    // Used cooking oil marks the chain as a by-product, which sets both NUTS2Status and NUTS2Code
    // to 2.
    chain->GetREDResults(2, byProduct);
    EXPECT_EQ(byProduct.ByProduct, 1);
    EXPECT_EQ(byProduct.NUTS2Status, 2);
    EXPECT_EQ(byProduct.NUTS2Code, 2);
}

TEST_F(Compliance, NUTS2CheckAndState)
{
    struct Case
    {
        const char *name;
        const char *country;
        const char *region; // nullptr: none chosen
        int userAnswer;
        int code;
        int status;
        const char *regionText;
    };
    // From the cases: status 0 when the region's own line decides (code 1 for Galicia, 0 for the
    // others), status 1 when the region is unknown or missing and the user's answer becomes the
    // code, status 2 when the country has no check or is unknown, where Brazil gives code 0 and
    // the unknown country code 2.
    const Case cases[] = {
        {"compliant region", "Spain", "Galicia", 0, 1, 0, "ES11"},
        {"non-compliant region (code trimmed)", "Spain", "Basque Country", 0, 0, 0, "es21"},
        {"region without a line", "Spain", "Ile de France", 0, 0, 0, "FR10"},
        {"unknown region: the user's answer", "Spain", "Region unknown", 2, 2, 1, "U/K"},
        {"no region chosen: the user's answer", "Spain", nullptr, 1, 1, 1, ""},
        {"country without NUTS2 code", "Brazil", "Galicia", 1, 0, 2, "N/A"},
        {"unknown country", "Unknown", "Galicia", 1, 2, 2, "N/A"},
    };
    for (const Case &c : cases) {
        TElemFuelChain1 *chain = Liquid();
        Pick(chain->FeedstockType, "Wheat");
        Pick(chain->CountryOrigin, c.country);
        if (c.region)
            Pick(chain->NUTS2Region, c.region);
        chain->NUTS2Compliant->SetAsInteger(c.userAnswer);
        // status starts at 99 so each case shows CheckNUTS2 writes it.
        quint8 status = 99;
        QString country, region;
        EXPECT_EQ(chain->CheckNUTS2(status, country, region), c.code) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(region, QString::fromLatin1(c.regionText)) << c.name;
        EXPECT_EQ(chain->NUTS2ComplianceCode(), c.code) << c.name;

        int code = -1, effective = -1;
        EXPECT_EQ(chain->NUTS2State(4, code, effective), c.status) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        // effective is 255 when the check does not apply (status 2) and code is not 2, and equals
        // the code otherwise: Brazil gives code 0 and effective 255, the unknown country code 2
        // and effective 2.
        EXPECT_EQ(effective, c.status == 2 && c.code != 2 ? 255 : c.code) << c.name;
        delete chain;
    }
}

TEST_F(Compliance, NUTS2StateNotApplicable)
{
    TElemFuelChain1 *chain = CompliantChain();
    int code = -1, effective = -1;
    // The compliant chain at methodology 2 is decided by its region, status 0.
    ASSERT_EQ(chain->NUTS2State(2, code, effective), 0);

    // Below methodology 2 the check does not apply: status 2, code 2, effective 255.
    EXPECT_EQ(chain->NUTS2State(1, code, effective), 2) << "methodology below 2";
    EXPECT_EQ(code, 2);
    EXPECT_EQ(effective, 255);

    Pick(chain->FeedstockType, "Used cooking oil");
    EXPECT_EQ(chain->NUTS2State(4, code, effective), 2) << "by-product";
    Pick(chain->FeedstockType, "Wheat");

    // After PlaceMonth("2019", 6) the check no longer applies even at methodology 4, and
    // GetREDResults reports the same status.
    PlaceMonth(QStringLiteral("2019"), 6);
    EXPECT_EQ(chain->NUTS2State(4, code, effective), 2) << "from 2018";
    TREDResults r;
    chain->GetREDResults(4, r);
    EXPECT_EQ(r.NUTS2Status, 2);
}

TEST_F(Compliance, RegionalCultivationValues)
{
    struct Case
    {
        const char *country;
        const char *region;
        bool found;
        double impact, yield;
    };
    // Galicia has both values; the Basque Country line has an impact of 999 but no yield, counts
    // as not found and still reports 999; regions without a line and Brazil report 0 for both.
    const Case cases[] = {
        {"Spain", "Galicia", true, 1234.5, 6.5}, {"Spain", "Basque Country", false, 999, 0}, // impact without yield
        {"Spain", "Ile de France", false, 0, 0}, {"Spain", "Region unknown", false, 0, 0},
        {"Brazil", "Galicia", false, 0, 0},
    };
    for (const Case &c : cases) {
        TElemFuelChain1 *chain = Liquid();
        Pick(chain->FeedstockType, "Wheat");
        Pick(chain->CountryOrigin, c.country);
        Pick(chain->NUTS2Region, c.region);
        // Both start at −1, so the cases show the call writes 0 when nothing is found.
        TExtended impact = -1, yield = -1;
        EXPECT_EQ(chain->NUTS2CultivationValues(impact, yield), c.found) << c.region;
        EXPECT_DOUBLE_EQ(double(impact), c.impact) << c.region;
        EXPECT_DOUBLE_EQ(double(yield), c.yield) << c.region;
        delete chain;
    }
}

TEST_F(Compliance, RegionsOfferedForTheCountry)
{
    TElemFuelChain1 *chain = Liquid();
    // Returns the offered texts sorted and joined with ';', so the comparison does not depend on
    // the order of the pick list.
    auto offered = [&]() {
        TPickItems items;
        chain->NUTS2Region->FillPickList(items, version);
        QStringList texts;
        for (const TPickItem &item : items)
            texts << item.Text;
        texts.sort();
        return texts.join(QLatin1Char(';'));
    };
    Pick(chain->CountryOrigin, "Spain");
    EXPECT_EQ(offered(), QStringLiteral("Basque Country;Galicia;Region unknown"));
    Pick(chain->CountryOrigin, "Brazil");
    // Brazil has no regions, so the list is empty.
    EXPECT_EQ(offered(), QString());
}

// The default region is the first one offered for the chain's country,
// whichever chain asked before and for which country.
TEST_F(Compliance, DefaultRegionFollowsTheCountry)
{
    TElemFuelChain1 *spanish = Liquid();
    TElemFuelChain1 *other = Liquid();
    const struct
    {
        TElemFuelChain1 *chain;
        const char *country;
        const char *region; // nullptr: none
    } steps[] = {
        {spanish, "Spain", "Basque Country"}, {other, "Brazil", nullptr},           {spanish, "Brazil", nullptr},
        {other, "Spain", "Basque Country"},   {spanish, "Spain", "Basque Country"},
    };
    for (const auto &step : steps) {
        Pick(step.chain->CountryOrigin, step.country);
        // Defaults are applied after each country pick; alternating two chains and countries shows
        // no region is carried over from another chain or an earlier country.
        step.chain->ApplyDefaults(false);
        EXPECT_EQ(step.chain->NUTS2Region->AsText(), step.region ? Guid("NUTS2Region", step.region) : QString())
            << step.country;
    }
}

TEST_F(Compliance, DefaultChainNeedsEveryKeyItem)
{
    struct Case
    {
        const char *feedstock; // nullptr: none chosen
        const char *process;
        bool expected;
    };
    // A chain counts as a default chain only when its feedstock and process reach a line answering
    // exactly "1".
    const Case cases[] = {
        {"Wheat", "Natural gas boiler", true},     {"Wheat", "No process", false},
        {"Used cooking oil", nullptr, true},       // the line accepts any fuel and process
        {"Rapeseed", "Natural gas boiler", false}, // the line answers 0
        {"Rapeseed", "No process", false},         // the line answers "1,0", not "1"
        {nullptr, "Natural gas boiler", false},    // an empty item matches no listed feedstock
    };
    for (const Case &c : cases) {
        TElemFuelChain1 *chain = Liquid();
        if (c.feedstock)
            Pick(chain->FeedstockType, c.feedstock);
        if (c.process)
            Pick(chain->ProcessType, c.process);
        EXPECT_EQ(chain->IsRED09DefaultChain(), c.expected)
            << (c.feedstock ? c.feedstock : "none") << " / " << (c.process ? c.process : "none");
        delete chain;
    }
}

// A scheme that was never set is not given, and certainly not met.
TEST_F(Compliance, VoluntarySchemes)
{
    struct Case
    {
        const char *name;
        const char *schemes[3]; // nullptr: never set
        bool meets, given;
    };
    // "-" is the unknown answer and counts as not given; "Not a scheme" is given but not met; a
    // real scheme in any of the three places meets.
    const Case cases[] = {
        {"none ever set", {nullptr, nullptr, nullptr}, false, false},
        {"unknown answer only", {"-", nullptr, nullptr}, false, false},
        {"not a scheme", {"-", "Not a scheme", nullptr}, false, true},
        {"a scheme in the third place", {"-", "Not a scheme", "Full scheme"}, true, true},
        {"a scheme in the first place", {"Biodiversity scheme", nullptr, nullptr}, true, true},
    };
    for (const Case &c : cases) {
        TElemFuelChain1 *chain = Liquid();
        TvykStandard *schemes[3] = {chain->VoluntaryScheme1, chain->VoluntaryScheme2, chain->VoluntaryScheme3};
        for (int i = 0; i < 3; ++i)
            if (c.schemes[i])
                Pick(schemes[i], c.schemes[i]);
        EXPECT_EQ(chain->MeetsVoluntaryScheme(), c.meets) << c.name;
        EXPECT_EQ(chain->AnyVoluntarySchemeGiven(), c.given) << c.name;
        QString message;
        // Validate on the first scheme returns true, with a message, only when no scheme is given;
        // the second scheme returns false in every case.
        EXPECT_EQ(chain->VoluntaryScheme1->Validate(message), !c.given) << c.name;
        EXPECT_FALSE(chain->VoluntaryScheme2->Validate(message)) << c.name;
        delete chain;
    }
}

TEST_F(Compliance, VoluntarySchemeWarningPerScheme)
{
    TElemFuelChain1 *chain = Liquid();
    QString message;
    ASSERT_TRUE(chain->VoluntaryScheme1->Validate(message));
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("You have not supplied information on whether a voluntary scheme has been used.\r\n\r\n"
                       "Although this is not required for VRC applications, it is a legal requirement\r\n")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("separately\r\nat the end of the reporting year.")));
    // Under stIrish the message is a single line instead of the longer one above.
    open.scheme = stIrish;
    ASSERT_TRUE(chain->VoluntaryScheme1->Validate(message));
    EXPECT_EQ(message, QStringLiteral("Please ensure you have reported the voluntary schemes, if any, the biofuel "
                                      "has been certified by."));
}

TEST_F(Compliance, DataReportedShare)
{
    struct Case
    {
        const char *feedstock, *country, *standard, *land;
        double share;
    };
    // The shares fit four items worth 0.25 each: all four known give 1.0, Standard "None" loses a
    // quarter, unknown feedstock with "-" loses two quarters, and all unknown gives 0.
    const Case cases[] = {
        {"Wheat", "Spain", "Full scheme", "Cropland", 1.0},
        {"Wheat", "Spain", "None", "Cropland", 0.75},
        {"Unknown", "Spain", "-", "Cropland", 0.5},
        {"Unknown", "Unknown", "-", "Unknown", 0.0},
    };
    for (const Case &c : cases) {
        TElemFuelChain1 *chain = Liquid();
        Pick(chain->FeedstockType, c.feedstock);
        Pick(chain->CountryOrigin, c.country);
        Pick(chain->Standard, c.standard);
        Pick(chain->LandUse301105, c.land);
        EXPECT_DOUBLE_EQ(double(chain->DataReportedShare()), c.share) << c.standard;
        delete chain;
    }
}

TEST_F(Compliance, DefaultCarbonIntensityWithoutCompliantRegion)
{
    struct Case
    {
        const char *name;
        TSchemeType scheme;
        const char *country;
        const char *region;
        double alone;
        bool expected;
    };
    // Expected true only for stIrish, a non-compliant region in a country with a NUTS2 check and a
    // nonzero TotalContributionMJWhenAlone; only then does Validate on that field give the
    // message.
    const Case cases[] = {
        {"non-compliant region", stIrish, "Spain", "Basque Country", 40, true},
        {"compliant region", stIrish, "Spain", "Galicia", 40, false},
        {"no NUTS2 check for the country", stIrish, "Brazil", "Galicia", 40, false},
        {"no default carbon intensity", stIrish, "Spain", "Basque Country", 0, false},
        {"UK scheme", stUK, "Spain", "Basque Country", 40, false},
    };
    // The company and the month are set once for all cases; only the scheme changes between them.
    open.company = ctIrishSupplier;
    PlaceMonth(QStringLiteral("2017"), 5);
    for (const Case &c : cases) {
        open.scheme = c.scheme;
        TElemFuelChain1 *chain = Liquid();
        Pick(chain->FeedstockType, "Wheat");
        Pick(chain->CountryOrigin, c.country);
        Pick(chain->NUTS2Region, c.region);
        chain->TotalContributionMJWhenAlone->SetAsFloat(c.alone);
        // The default carbon intensity is 40 in every case, so the case with a zero alone
        // contribution is what switches the check off.
        chain->DefaultChainCarbonIntensity->SetAsFloat(40);
        EXPECT_EQ(chain->DefaultCIWithoutNUTS2(), c.expected) << c.name;
        QString message;
        EXPECT_EQ(chain->TotalContributionMJWhenAlone->Validate(message), c.expected) << c.name;
        if (c.expected) {
            EXPECT_EQ(message, QStringLiteral("You cannot use a default value for carbon intensity without "
                                              "selecting a compliant NUTS2 region."));
        }
        delete chain;
    }
}

} // namespace
