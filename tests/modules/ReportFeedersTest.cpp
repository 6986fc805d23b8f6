// A small project of real fuel chains fed to the year overview and to the
// multi-project report, down to the rows of their tables.

#include "FakeUserInterface.h"
#include "MemTable.h"
#include "TestSupport.h"
#include "uChainReportFigures.h"
#include "uDefaults.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A process module with one value the user entered and the emissions the
// test gives it.
class UserModule : public TElement
{
public:
    // The title is the module name that a chain's not-computable reason quotes; the test without a
    // result checks for "Crop production" in it.
    QString ElementType() const override { return QStringLiteral("CropProduction1"); }
    QString ModuleTitle() const override { return QStringLiteral("Crop production"); }
    TKind Kind() const override { return TKind::CropProduction1; }
    // Creates the one user value, CropYield, whose caption "Crop yield" is the field name the
    // project report's data table lists it under; the pointer stays null until this runs.
    void CreateProperties() override { cropYield = AddFloat({.name = u"CropYield"_s, .caption = u"Crop yield"_s}); }
    // Returns whatever the test stored in total: 370 for the module under chain d, which gives 10
    // g/MJ, and 0 for the module under chain e, which leaves e without a result.
    TExtended ModuleTotal() override { return total; }
    TVYKfloat *cropYield = nullptr;
    TExtended total = 0;
};

// Describes one chain for AddChain: gas picks the gaseous chain class; the texts are item captions
// looked up in the version's value lists; the numbers go straight into the chain's properties.
struct ChainSpec
{
    bool gas;
    const char *fuel, *country, *feedstock, *standard, *landUse, *scheme; // scheme: nullptr = none given
    int env, social, accuracy;
    // ci is the chain's own contribution when alone, in g/MJ. A fossil supplier's reports weigh by
    // output, while a generator's reports weigh by quantity.
    double ci, quantity, output;
    // A blank or whitespace-only batch gets a running number in the project report's detail rows:
    // chain b becomes "1" and chain d becomes "2".
    const char *batch;
};

class ReportFeeders : public ::testing::Test
{
protected:
    // Saves the global class registry before registering element classes, so that TearDown can
    // restore it.
    void SetUp() override
    {
        m_savedRegistry = TClassRegistry::Global();
        RegisterProjectElementClasses();
        RegisterFuelChainClasses();
        InstallChainReportFigures();

        // Both the program file and the user defaults folder live in the temporary directory; the
        // shipped defaults come from the test fixture folder.
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {testsupport::fixturePath(QStringLiteral("fuelchains"))};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        ASSERT_NE(dm->Defaults(), nullptr);
        // Version 0 supplies the value lists that Pick resolves item texts against.
        version = dm->Defaults()->Versions->Version(0);

        // A fossil fuel supplier: months run from the 15th, numbered from 0 = April.
        project.reset(CreateElement<TElemProject>(nullptr, dmNone));
        // The company type must be set before any report is filled, because it decides which
        // quantity the figures are weighted by.
        project->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
        dm->SetOpenProject(project->AsOpenProject());

        // Year codes are the year times ten; with month numbers they become the reports'
        // yearmonth, e.g. 20150 and month 1 give 201501.
        y2015 = AddYear(20150);
        m2015a = AddMonth(y2015, 0);
        m2015b = AddMonth(y2015, 1);
        y2016 = AddYear(20160);
        m2016 = AddMonth(y2016, 0);

        // Chain a is the only one with a full scheme, environmental and social levels and a
        // voluntary scheme, so every "meeting" share equals its share of the volume.
        a = AddChain(m2015a, {false, "Biodiesel", "Spain", "Rapeseed", "Full scheme", "Cropland", "Full scheme", 2, 1,
                              5, 30, 1000, 800, "B1"});
        // Chain b's batch is spaces only, so it is reported as unnamed.
        b = AddChain(m2015a, {false, "Biodiesel", "Brazil", "Rapeseed", "None", "Grassland", nullptr, 0, 0, 2, 40, 500,
                              200, "  "});
        // Chain c is the only gaseous chain: it gets its own fuel row and is measured in kg in the
        // detail table.
        c = AddChain(m2015b,
                     {true, "Biomethane", "Spain", "Wheat", "None", "Cropland", nullptr, 0, 0, 0, 20, 300, 300, "G1"});
        d = AddChain(m2016,
                     {false, "Biodiesel", "Spain", "Rapeseed", "None", "Cropland", nullptr, 0, 0, 0, 10, 100, 100, ""});
        // With modules, the chain's accuracy starts from its level when alone.
        d->DefaultAccuracyLevelWhenAlone->SetAsInteger(4);
        // A module below the 2016 chain: its own non-default value is listed
        // after the chain's; 370 kg/t over 37 MJ/kg make 10 g/MJ.
        module = CreateElement<UserModule>(m2016, dmNone);
        // The value 7.5 is listed in the data table after the chain's own value, with ModuleOrder
        // 1.
        module->cropYield->SetAsFloat(7.5);
        module->total = 370;
        // LinkTo reports whether the link was made; a failure here ends SetUp.
        ASSERT_TRUE(d->LinkTo(module));
        // A chain whose module counts nothing has no carbon intensity: the
        // reports name it apart and count none of it.
        e = AddChain(
            m2016, {false, "Biodiesel", "Spain", "Rapeseed", "None", "Cropland", nullptr, 0, 0, 0, 10, 700, 700, "E1"});
        // The linked module keeps total = 0, which is what leaves chain e without a result.
        ASSERT_TRUE(e->LinkTo(CreateElement<UserModule>(m2016, dmNone)));
    }

    // Undoes SetUp in reverse order: the project is released first, then the data module, then the
    // saved registry is put back.
    void TearDown() override
    {
        project.reset();
        dm.reset();
        TClassRegistry::Global() = m_savedRegistry;
    }

    TElemYear *AddYear(int code)
    {
        auto *year = CreateElement<TElemYear>(project.get(), dmNone);
        year->SetYearCode(code);
        return year;
    }
    // The month's caption is its period number as text; TElemMonth dates the month from it.
    static TElemMonth *AddMonth(TElemYear *year, int number)
    {
        auto *month = CreateElement<TElemMonth>(year, dmNone);
        month->CaptionProp()->SetAsText(QString::number(number));
        return month;
    }
    // Resolves an item caption to its GUID in the property's map and stores the GUID as the
    // property's text. The ASSERT returns only from Pick, so a missing item fails the test while
    // AddChain goes on.
    void Pick(TVYKList *property, const char *text)
    {
        TDefMap *map = version->Maps->MapByIdent(property->MapName());
        const int index = map->IndexOfItemText(QString::fromUtf8(text));
        ASSERT_GE(index, 0) << text;
        property->SetAsText(map->ItemGuid(index));
    }
    TElemFuelChain *AddChain(TElemMonth *month, const ChainSpec &s)
    {
        // The cast gives both branches of the conditional the common base type.
        TElemFuelChain *chain = s.gas ? static_cast<TElemFuelChain *>(CreateElement<TElemFuelChain2>(month, dmNone))
                                      : CreateElement<TElemFuelChain1>(month, dmNone);
        Pick(chain->FuelTypeProduced, s.fuel);
        Pick(chain->CountryOrigin, s.country);
        Pick(chain->FeedstockType, s.feedstock);
        Pick(chain->Standard, s.standard);
        Pick(chain->LandUse301105, s.landUse);
        // Leaving scheme null keeps the voluntary scheme unset, which is what chains b to e rely
        // on.
        if (s.scheme)
            Pick(chain->VoluntaryScheme1, s.scheme);
        chain->EnvLevel->SetAsInteger(s.env);
        chain->SocialLevel->SetAsInteger(s.social);
        chain->ModuleAccuracyLevel->SetAsInteger(s.accuracy);
        chain->TotalContributionMJWhenAlone->SetAsFloat(s.ci);
        chain->FuelQuantity->SetAsFloat(s.quantity);
        chain->FuelQuantityOutput->SetAsFloat(s.output);
        chain->InternalBatch->SetAsText(QLatin1String(s.batch));
        return chain;
    }

    // Holds the program and user folders; it is removed when the fixture is destroyed.
    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;
    TDefVersion *version = nullptr;
    std::unique_ptr<TElemProject> project;
    TElemYear *y2015 = nullptr, *y2016 = nullptr;
    TElemMonth *m2015a = nullptr, *m2015b = nullptr, *m2016 = nullptr;
    TElemFuelChain *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
    UserModule *module = nullptr;

private:
    // A copy of the registry taken before SetUp registered anything.
    TClassRegistry m_savedRegistry;
};

// clang-format off
double Num(const TMemTable &t, int row, const char *field) { return t.value(row, QLatin1String(field)).toDouble(); }
// Reads a cell as text, for fields that hold captions, batches or labels.
QString Text(const TMemTable &t, int row, const char *field) { return t.text(row, QLatin1String(field)); }

} // namespace

TEST_F(ReportFeeders, YearOverviewOfAYear)
{
    TMemTable fuel, feedstock;
    // Year 2015 holds chains a and b in month 0 and chain c in month 1.
    dm->FillYearOverview(y2015, &fuel, &feedstock);

    // Quantities are the reported (output) ones for this company type.
    ASSERT_EQ(fuel.rowCount(), 2);
    EXPECT_EQ(Text(fuel, 0, "FuelType"), QStringLiteral("Biodiesel"));
    EXPECT_EQ(Text(fuel, 0, "FeedstockType"), QStringLiteral("Rapeseed"));
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "QtyPercent"), 100);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "DataReportedPercent"), 95);   // (800 × 1 + 200 × 0.75) / 1000
    // 80 is 800 of 1000 output, all from chain a.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "MeetingStandardsPercent"), 80);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "MeetingSocStdPercent"), 80);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "MeetingVScPercent"), 80);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "AvgCarbonIntensity"), 32);    // (800 × 30 + 200 × 40) / 1000
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "AvgGHGSaving"), 66);          // 65.96 against 94 g/MJ
    // The volume share is a fraction, not a percent: 1000 of the 1300 output of all three chains.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "OverallVolumePercentage"), 1000.0 / 1300);
    EXPECT_EQ(Text(fuel, 1, "FuelType"), QStringLiteral("Biomethane"));
    // Chain c's 300 counts at 0.75, as chain b's 200 does in the row above.
    EXPECT_DOUBLE_EQ(Num(fuel, 1, "DataReportedPercent"), 75);
    // With one chain, the fuel's average saving is that chain's own saving, the Wheat row's 78.7
    // below.
    EXPECT_DOUBLE_EQ(Num(fuel, 1, "AvgGHGSaving"), 78.7);
    EXPECT_DOUBLE_EQ(Num(fuel, 1, "OverallVolumePercentage"), 300.0 / 1300);

    struct Row
    {
        const char *feedstock, *country, *standard, *env, *soc, *vsc, *landUse;
        double qty, ci, saving;
        // clang-format on
    };
    // The rows come in chain order a, b, c. Levels of 0 show as empty texts, and only chain a's
    // voluntary scheme shows "yes".
    const Row expected[] = {
        {"Rapeseed", "Spain", "Full scheme", "Vantor", "QS", "yes", "Cropland", 80, 30, 68.1},
        {"Rapeseed", "Brazil", "None", "", "", "no", "Grassland", 20, 40, 57.4},
        {"Wheat", "Spain", "None", "", "", "no", "Cropland", 100, 20, 78.7},
    };
    ASSERT_EQ(feedstock.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Row &e = expected[i];
        EXPECT_EQ(Text(feedstock, i, "FeedstockType"), QLatin1String(e.feedstock));
        EXPECT_EQ(Text(feedstock, i, "Country"), QLatin1String(e.country));
        EXPECT_EQ(Text(feedstock, i, "Standard"), QLatin1String(e.standard));
        EXPECT_EQ(Text(feedstock, i, "EnvLevel"), QLatin1String(e.env));
        EXPECT_EQ(Text(feedstock, i, "SocLevel"), QLatin1String(e.soc));
        EXPECT_EQ(Text(feedstock, i, "VScLevel"), QLatin1String(e.vsc));
        EXPECT_EQ(Text(feedstock, i, "LandUse"), QLatin1String(e.landUse));
        // The share within the fuel is 800 and 200 of biodiesel's 1000.
        EXPECT_DOUBLE_EQ(Num(feedstock, i, "QtyPercent"), e.qty);
        EXPECT_DOUBLE_EQ(Num(feedstock, i, "CarbonIntensity"), e.ci);
        EXPECT_DOUBLE_EQ(Num(feedstock, i, "GHGSaving"), e.saving);
    }

    // A month alone; other elements leave the tables as they are.
    dm->FillMonthOverview(m2015b, &fuel, &feedstock);
    // Filling replaces earlier rows, so month 1 of 2015 leaves only chain c's row.
    ASSERT_EQ(fuel.rowCount(), 1);
    // Chain c is the whole volume of that month: 300 of 300.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "OverallVolumePercentage"), 1);
    dm->FillYearOverview(m2015b, &fuel, &feedstock);
    dm->FillMonthOverview(y2015, &fuel, &feedstock);
    dm->FillYearOverview(a, &fuel, &feedstock);
    // The month's row from the earlier call is still there after the three calls with the wrong
    // element kinds.
    EXPECT_EQ(fuel.rowCount(), 1);
}

TEST_F(ReportFeeders, GeneratorsReportTheQuantityTheyBurn)
{
    // Switching to a generator after SetUp makes the same chains weigh by FuelQuantity instead of
    // their output.
    project->CompanyTypeProp()->SetAsInteger(ctBioliquidsGenerator);
    TMemTable fuel;
    // The feedstock table may be passed as nullptr.
    dm->FillMonthOverview(m2015a, &fuel, nullptr);
    ASSERT_EQ(fuel.rowCount(), 1);
    // (1000 × 30 + 500 × 40) / 1500 rather than the output quantities' 32.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "AvgCarbonIntensity"), 33.3);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "DataReportedPercent"), 91.7); // (1000 + 375) / 1500
    // 66.7 is chain a's 1000 of 1500.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "MeetingVScPercent"), 66.7);
    TAnnualReport report;
    m2015a->FeedAnnualReport(report);
    // Total adds the burnt quantities, 1000 + 500, rather than the outputs.
    EXPECT_EQ(report.Total, 1500);
}

// The 2016 chain without a result is named with its year, month and reason,
// and no part of it (not even its quantity) enters the figures.
TEST_F(ReportFeeders, AChainWithoutResultIsNamedApartAndCountsNowhere)
{
    TAnnualReport report;
    y2016->FeedAnnualReport(report);
    // Only chain d's 100 counts; chain e's 700 is left out.
    EXPECT_EQ(report.Total, 100);
    ASSERT_EQ(report.WithoutResult.size(), 1);
    const TChainWithoutResult &missing = report.WithoutResult.first();
    EXPECT_EQ(missing.Chain, QStringLiteral("E1"));
    EXPECT_EQ(missing.Year, QStringLiteral("2016"));
    // The month label is built from period 0, the fifteenth-based period type and the year.
    EXPECT_EQ(missing.Month, dm->PeriodLabel(0, ptFifteenth, 2016));
    EXPECT_EQ(missing.Reason, e->NotComputableReason());
    EXPECT_TRUE(missing.Reason.contains(QStringLiteral("Crop production"))) << missing.Reason.toStdString();
    TMemTable fuel, feedstock;
    FillAnnualReportTables(&fuel, &feedstock, report);
    ASSERT_EQ(fuel.rowCount(), 1);
    // Only chain d's 10 g/MJ enters the average.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "AvgCarbonIntensity"), 10);
    EXPECT_TRUE(report.WithoutResult.isEmpty()) << "the filled record is cleared";

    // A chain label falls back on the chain's name, then on its place.
    e->InternalBatch->SetAsText(QStringLiteral(" \t"));
    // With a whitespace batch and no caption, the label is built from the position passed in.
    EXPECT_EQ(ChainLabel(e, 2), QStringLiteral("Fuel chain 2"));
    e->CaptionProp()->SetAsText(QStringLiteral("Rapeseed from Toledo"));
    EXPECT_EQ(ChainLabel(e, 2), QStringLiteral("Rapeseed from Toledo"));
}

TEST_F(ReportFeeders, ProjectReportOverARange)
{
    struct Case
    {
        // A number of -1 stands for the whole year at that end of the range.
        int fromYear, fromNumber, toYear, toNumber;
        QStringList batches; // detail rows, in the table's order
        QStringList withoutResult;
        const char *fed; // the first and last months fed: "year/number - year/number"
    };
    // Starting at 2015 month 1 drops chains a and b. Each case starts its counter at 0, so the
    // unnamed chain d is "2" in the first case and "1" in the fourth.
    const Case cases[] = {
        {2015, -1, 2016, -1, {"1", "B1", "2", "G1"}, {"E1"}, "2015/0 - 2016/0"},
        {2015, 1, 2016, -1, {"1", "G1"}, {"E1"}, "2015/1 - 2016/0"},
        {2015, 0, 2015, 0, {"1", "B1"}, {}, "2015/0 - 2015/0"},
        {2016, 0, 2016, 0, {"1"}, {"E1"}, "2016/0 - 2016/0"},
        {2017, -1, 2018, -1, {}, {}, "untouched"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.batches.join(u' ').toStdString());
        TProjectReport report;
        int counter = 0;
        // A first year of 1 marks the record as untouched, which is what a range with no months
        // leaves.
        TFedMonths fed{1, -1, 1, -1};
        // FeedProjectReport returns true exactly when some chain is fed, i.e. when detail rows
        // follow.
        EXPECT_EQ(project->FeedProjectReport(report, k.fromYear, k.fromNumber, k.toYear, k.toNumber, counter, &fed),
                  !k.batches.isEmpty());
        EXPECT_EQ(fed.FirstYear == 1 ? QStringLiteral("untouched")
                                     : QStringLiteral("%1/%2 - %3/%4")
                                           .arg(fed.FirstYear)
                                           .arg(fed.FirstNumber)
                                           .arg(fed.LastYear)
                                           .arg(fed.LastNumber),
                  QLatin1String(k.fed));
        QStringList withoutResult;
        for (const TChainWithoutResult &chain : report.WithoutResult)
            withoutResult << chain.Chain;
        EXPECT_EQ(withoutResult, k.withoutResult);
        TMemTable summary, detail, data;
        FillProjectReportTables(summary, detail, data, report);
        QStringList batches;
        for (int i = 0; i < detail.rowCount(); ++i)
            batches << Text(detail, i, "batch");
        EXPECT_EQ(batches, k.batches);
    }
}

TEST_F(ReportFeeders, ProjectReportTables)
{
    TProjectReport report;
    int counter = 0;
    ASSERT_TRUE(project->FeedProjectReport(report, 2015, -1, 2016, -1, counter));
    EXPECT_EQ(counter, 2); // two chains without batch text
    TMemTable summary, detail, data;
    FillProjectReportTables(summary, detail, data, report);

    // Summary: Biodiesel 1600 (output 1100), of which Spain 1100 (output 900).
    ASSERT_EQ(summary.rowCount(), 3);
    EXPECT_EQ(Text(summary, 0, "Country"), QStringLiteral("Spain"));
    // The volume is a's 1000 plus d's 100 in quantity; the other volume is their outputs, 800 +
    // 100.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "volume"), 1100);
    EXPECT_DOUBLE_EQ(Num(summary, 0, "VantorVolume"), 900);
    // 1100 of biodiesel's 1600 is 68.75, shown as 68.8.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "VolumePercent"), 68.8);
    EXPECT_DOUBLE_EQ(Num(summary, 0, "VantorVolumePercent"), 81.8);
    // Chain a's 1000 of Spain's 1100 is 90.9.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "MeetingEnv"), 90.9);
    EXPECT_DOUBLE_EQ(Num(summary, 0, "MeetingVSc"), 90.9);
    EXPECT_DOUBLE_EQ(Num(summary, 0, "AvgAccuracyLevel"), 4.9); // (5 × 1000 + 4 × 100) / 1100
    EXPECT_DOUBLE_EQ(Num(summary, 0, "AvgCarbonI"), 28.2);      // (30000 + 1000) / 1100
    EXPECT_EQ(Text(summary, 1, "Country"), QStringLiteral("Brazil"));
    EXPECT_EQ(Text(summary, 1, "FeedStock"), QStringLiteral("Rapeseed"));
    EXPECT_EQ(Text(summary, 2, "FuelType"), QStringLiteral("Biomethane"));

    struct Row
    {
        const char *fuel;
        int yearmonth;
        const char *batch, *unit, *standard;
        double qty, vantorQty, carbon, saving;
        int accuracy;
    };
    // Detail rows are ordered by fuel, then by yearmonth, then by batch. The saving is 100 × (94 −
    // ci) / 94, e.g. 100 × 54 / 94 for ci 40. Chain c's row uses kg and chain a's standard appears
    // as "FS".
    const Row expected[] = {
        {"Biodiesel", 201500, "1", "litres", "None", 500, 200, 40, 100 * 54.0 / 94, 2},
        {"Biodiesel", 201500, "B1", "litres", "FS", 1000, 800, 30, 100 * 64.0 / 94, 5},
        {"Biodiesel", 201600, "2", "litres", "None", 100, 100, 10, 100 * 84.0 / 94, 4},
        {"Biomethane", 201501, "G1", "kg", "None", 300, 300, 20, 100 * 74.0 / 94, 0},
    };
    ASSERT_EQ(detail.rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Row &e = expected[i];
        EXPECT_EQ(Text(detail, i, "FuelType"), QLatin1String(e.fuel));
        EXPECT_EQ(detail.value(i, QStringLiteral("yearmonth")).toInt(), e.yearmonth);
        EXPECT_EQ(Text(detail, i, "batch"), QLatin1String(e.batch));
        EXPECT_EQ(Text(detail, i, "Unit"), QLatin1String(e.unit));
        EXPECT_EQ(Text(detail, i, "Standard"), QLatin1String(e.standard));
        EXPECT_DOUBLE_EQ(Num(detail, i, "qty"), e.qty);
        EXPECT_DOUBLE_EQ(Num(detail, i, "VantorQty"), e.vantorQty);
        EXPECT_DOUBLE_EQ(Num(detail, i, "Carbon"), e.carbon);
        EXPECT_NEAR(Num(detail, i, "GHGSaving"), e.saving, 1e-9);
        EXPECT_EQ(detail.value(i, QStringLiteral("AccuracyLevel")).toInt(), e.accuracy);
        // Every chain here reports method 4.
        EXPECT_EQ(detail.value(i, QStringLiteral("method")).toInt(), 4);
    }
    EXPECT_EQ(Text(detail, 1, "Period"), dm->PeriodLabel(0, ptFifteenth, 2015));

    // Data: the chains' own user values, then the module below the 2016
    // chain, in chain order and position.
    QStringList rows;
    // Keeps only the chain's default carbon intensity and the module's crop yield, so that other
    // fields do not upset the comparison.
    for (int i = 0; i < data.rowCount(); ++i)
        if (Text(data, i, "fieldname") == QLatin1String("Fuel chain default carbon intensity") ||
            Text(data, i, "fieldname") == QLatin1String("Crop yield"))
            rows << QStringLiteral("%1 %2 %3 %4=%5")
                        .arg(Text(data, i, "yearmonth"), Text(data, i, "batch"), Text(data, i, "ModuleOrder"),
                             Text(data, i, "fieldname"), Text(data, i, "value"));
    EXPECT_EQ(rows, QStringList({"201500 1 10000 Fuel chain default carbon intensity=40",
                                 "201500 B1 0 Fuel chain default carbon intensity=30",
                                 "201501 G1 0 Fuel chain default carbon intensity=20",
                                 "201600 2 0 Fuel chain default carbon intensity=10", "201600 2 1 Crop yield=7.5"}));
}
