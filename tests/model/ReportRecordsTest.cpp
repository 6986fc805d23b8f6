// Report records: accumulating fuel chains and turning the records into the
// rows of the year overview and the multi-project report.

#include "ElementTestClasses.h"
#include "MemTable.h"
#include "TessalyError.h"
#include "uCalendar.h"
#include "uElemMonth.h"
#include "uVYKSharedTypes.h"

#include <gtest/gtest.h>

namespace {

struct Chain
{
    const char *fuel;
    const char *country;
    double saving;
    double ci;
    double quantity;
    double share;
    int meetsScheme;
    int social;
    int env;
    const char *landUse;
    const char *standard;
    const char *feedstock;
};

// Converts the Latin-1 texts of a chain to QString and passes every field to AddAnnualReportChain
// in the struct's order, so a test case reads as one braced list.
void Add(TAnnualReport &r, const Chain &c)
{
    AddAnnualReportChain(r, QString::fromLatin1(c.fuel), QString::fromLatin1(c.country), c.saving, c.ci, c.quantity,
                         c.share, c.meetsScheme, c.social, c.env, QString::fromLatin1(c.landUse),
                         QString::fromLatin1(c.standard), QString::fromLatin1(c.feedstock));
}

// Collects the field names in table order, so a test can check the whole column layout of a filled
// table with one comparison.
QStringList FieldNames(const TMemTable &t)
{
    QStringList names;
    for (int i = 0; i < t.fieldCount(); ++i)
        names << t.field(i).name;
    return names;
}

// clang-format off
double Num(const TMemTable &t, int row, const char *field) { return t.value(row, QLatin1String(field)).toDouble(); }
// Reads a cell as text by field name; Num above reads the same cell converted to double.
QString Text(const TMemTable &t, int row, const char *field) { return t.text(row, QLatin1String(field)); }
// clang-format on

} // namespace

// Five chains feed one annual record: the first four show merging by name and case and the
// rounding of averages, and the last has zero quantity and must leave no row.
TEST(AnnualReport, FuelAndFeedstockTables)
{
    TAnnualReport r;
    // Biodiesel from rapeseed: 1000 litres, 250 of them with reported data;
    // the two countries give two feedstock lines but one fuel line, and the
    // second spelling of the feedstock joins the first.
    Add(r, {"Biodiesel", "France", 0.5, 40, 250, 1, 1, 1, 2, "Cropland", "None", "Rapeseed"});
    // The upper-case fuel and feedstock names join the first entries, and the names kept are the
    // ones added first, as row 0 below shows.
    Add(r, {"BIODIESEL", "Germany", 0.25, 10, 750, 0, 0, 0, 0, "Cropland", "None", "RAPESEED"});
    // Ethanol: a tie at one decimal in both directions.
    Add(r, {"Ethanol", "Brazil", 0.5, 12.25, 100, 0, 0, 0, 0, "Grassland", "QS", "Sugarcane"});
    // Sugarcane at 12.25 and sugar beet at -12.75 are separate feedstocks of one fuel, so ethanol
    // gets two table rows, one per feedstock.
    Add(r, {"Ethanol", "Brazil", 0.5, -12.75, 100, 0, 0, 0, 0, "Grassland", "QS", "Sugar beet"});
    // Only quantity 0: no row anywhere.
    Add(r, {"Biogas", "Italy", 0.9, 5, 0, 1, 1, 1, 1, "Cropland", "None", "Manure"});
    // The total is 250 + 750 + 100 + 100 + 0 = 1200; the biogas chain adds nothing to it.
    EXPECT_EQ(r.Total, 1200);
    // Biodiesel, ethanol and biogas each get a fuel type, biogas even though its only chain has
    // quantity 0.
    ASSERT_EQ(r.FuelTypes.size(), 3u);
    EXPECT_EQ(r.FuelTypes[0].Name, QStringLiteral("Biodiesel"));
    // The two countries give biodiesel one fuel line, since there is one feedstock, but rapeseed
    // two feedstock lines.
    ASSERT_EQ(r.FuelTypes[0].Lines.size(), 1u);
    ASSERT_EQ(r.Feedstocks[0].Lines.size(), 2u);

    TMemTable fuel;
    TMemTable feedstock;
    // Filling also empties the record, so a record can be fed again for the next report without
    // stale totals.
    FillAnnualReportTables(&fuel, &feedstock, r);
    EXPECT_TRUE(r.FuelTypes.empty() && r.Feedstocks.empty());
    EXPECT_EQ(r.Total, 0);

    EXPECT_EQ(FieldNames(fuel), QStringList({"FuelType", "FeedstockType", "QtyPercent", "DataReportedPercent",
                                             "MeetingStandardsPercent", "MeetingSocStdPercent", "MeetingVScPercent",
                                             "AvgCarbonIntensity", "AvgGHGSaving", "OverallVolumePercentage"}));
    ASSERT_EQ(fuel.rowCount(), 3);
    EXPECT_EQ(Text(fuel, 0, "FuelType"), QStringLiteral("Biodiesel"));
    EXPECT_EQ(Text(fuel, 0, "FeedstockType"), QStringLiteral("Rapeseed"));
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "QtyPercent"), 100);
    // Only the France chain has its share and flags set, and it holds 250 of the 1000 litres, so
    // each of these four percentages is 25.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "DataReportedPercent"), 25);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "MeetingStandardsPercent"), 25);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "MeetingSocStdPercent"), 25);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "MeetingVScPercent"), 25);
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "AvgCarbonIntensity"), 17.5); // (250×40 + 750×10) / 1000
    // The saving is weighted by quantity and scaled to percent: (250×0.5 + 750×0.25) / 1000 =
    // 0.3125, that is 31.25.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "AvgGHGSaving"), 31.3);       // 31.25 rounded away from zero
    // This column is the fuel's part of the report total as a fraction, 1000 of 1200, not
    // multiplied by 100.
    EXPECT_DOUBLE_EQ(Num(fuel, 0, "OverallVolumePercentage"), 1000.0 / 1200);
    // Row 1 is ethanol from sugarcane, 100 of the 200 litres of ethanol; rows 1 and 2 show 12.25
    // and -12.75 both rounding away from zero.
    EXPECT_DOUBLE_EQ(Num(fuel, 1, "QtyPercent"), 50);
    EXPECT_DOUBLE_EQ(Num(fuel, 1, "AvgCarbonIntensity"), 12.3);
    EXPECT_DOUBLE_EQ(Num(fuel, 2, "AvgCarbonIntensity"), -12.8);
    EXPECT_DOUBLE_EQ(Num(fuel, 2, "OverallVolumePercentage"), 100.0 / 1200);

    EXPECT_EQ(FieldNames(feedstock), QStringList({"FeedstockType", "QtyPercent", "Country", "Standard", "EnvLevel",
                                                  "SocLevel", "VScLevel", "LandUse", "CarbonIntensity", "GHGSaving"}));
    // One row per feedstock line: two for rapeseed, one each for sugarcane and sugar beet, none
    // for the zero-quantity manure.
    ASSERT_EQ(feedstock.rowCount(), 4);
    struct Row
    {
        const char *feedstock;
        double qtyPercent;
        const char *country, *env, *soc, *vsc;
        double ci, saving;
    };
    // Quantity percentages are within the feedstock (250 and 750 of 1000 rapeseed), savings are
    // the fraction times 100, and carbon intensities round as in the fuel table; chains with all
    // flags 0 give empty levels and "no".
    const Row expected[] = {
        {"Rapeseed", 25, "France", "Vantor", "QS", "yes", 40, 50},
        {"Rapeseed", 75, "Germany", "", "", "no", 10, 25},
        {"Sugarcane", 100, "Brazil", "", "", "no", 12.3, 50},
        {"Sugar beet", 100, "Brazil", "", "", "no", -12.8, 50},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Row &e = expected[i];
        EXPECT_EQ(Text(feedstock, i, "FeedstockType"), QLatin1String(e.feedstock));
        EXPECT_DOUBLE_EQ(Num(feedstock, i, "QtyPercent"), e.qtyPercent);
        EXPECT_EQ(Text(feedstock, i, "Country"), QLatin1String(e.country));
        EXPECT_EQ(Text(feedstock, i, "EnvLevel"), QLatin1String(e.env));
        EXPECT_EQ(Text(feedstock, i, "SocLevel"), QLatin1String(e.soc));
        EXPECT_EQ(Text(feedstock, i, "VScLevel"), QLatin1String(e.vsc));
        EXPECT_DOUBLE_EQ(Num(feedstock, i, "CarbonIntensity"), e.ci);
        EXPECT_DOUBLE_EQ(Num(feedstock, i, "GHGSaving"), e.saving);
    }
}

// Eight chains of one feedstock, each differing from the base in one key, show which keys open a
// new line.
TEST(AnnualReport, FeedstockLinesSplitOnEveryKeyButNotOnCase)
{
    TAnnualReport r;
    const Chain base{"Ethanol", "Brazil", 0.5, 20, 10, 0, 1, 1, 1, "Grassland", "QS", "Sugarcane"};
    Add(r, base);
    Chain c = base;
    c.country = "BRAZIL";
    c.landUse = "grassland";
    c.standard = "qs";
    // Country, land use and standard differ from the base only in case, so this chain joins the
    // base line.
    Add(r, c); // same line
    c = base;
    c.country = "Peru";
    Add(r, c);
    c = base;
    c.standard = "None";
    Add(r, c);
    c = base;
    c.landUse = "Forest";
    Add(r, c);
    c = base;
    c.env = 2; // "Vantor" instead of "QS"
    Add(r, c);
    c = base;
    c.social = 0;
    Add(r, c);
    c = base;
    c.meetsScheme = 0;
    Add(r, c);
    // Only one feedstock remains, since all eight chains share "Sugarcane".
    ASSERT_EQ(r.Feedstocks.size(), 1u);
    // Eight chains less the one case-only match give seven lines.
    ASSERT_EQ(r.Feedstocks[0].Lines.size(), 7u);
    // The merged line holds both chains of 10, and it keeps the spelling added first.
    EXPECT_EQ(r.Feedstocks[0].Lines[0].Quantity, 20);
    EXPECT_EQ(r.Feedstocks[0].Lines[0].Country, QStringLiteral("Brazil"));
    // The feedstock total counts every chain, 8 × 10, whichever line each went to.
    EXPECT_EQ(r.Feedstocks[0].Quantity, 80);
    // All chains share one feedstock, so the fuel still has a single line however the feedstock
    // lines split.
    ASSERT_EQ(r.FuelTypes[0].Lines.size(), 1u);
}

TEST(AnnualReport, TablesLeftOutAreSkippedAndKeepTheirFields)
{
    TAnnualReport r;
    Add(r, {"Biodiesel", "France", 0.5, 40, 250, 1, 1, 1, 2, "Cropland", "None", "Rapeseed"});
    TMemTable feedstock;
    // A null fuel table is skipped while the feedstock table is still filled.
    FillAnnualReportTables(nullptr, &feedstock, r);
    EXPECT_EQ(feedstock.rowCount(), 1);
    // The record is cleared even when one of the tables is left out.
    EXPECT_EQ(r.Total, 0);

    // A view labels a column; refilling keeps the label and drops old rows.
    feedstock.setFieldLabel(QStringLiteral("Country"), QStringLiteral("Origin"));
    Add(r, {"Biodiesel", "Spain", 0.5, 40, 50, 1, 1, 1, 2, "Cropland", "None", "Rapeseed"});
    Add(r, {"Biodiesel", "France", 0.5, 40, 50, 1, 1, 1, 2, "Cropland", "None", "Rapeseed"});
    // Refilling the same table drops the row of the first fill: only the two new lines appear.
    FillAnnualReportTables(nullptr, &feedstock, r);
    EXPECT_EQ(feedstock.rowCount(), 2);
    EXPECT_EQ(feedstock.field(feedstock.fieldIndex(QStringLiteral("Country"))).label(), QStringLiteral("Origin"));
    // Rows follow the order in which the lines were added, Spain before France.
    EXPECT_EQ(Text(feedstock, 0, "Country"), QStringLiteral("Spain"));

    // A table made by its report, with sizes of its own, keeps them.
    TMemTable made;
    // These fields have the names the filler uses but a size of 4, so the filler uses the existing
    // fields rather than adding new ones.
    for (const char *name : {"FeedstockType", "QtyPercent", "Country", "Standard", "EnvLevel", "SocLevel", "VScLevel",
                             "LandUse", "CarbonIntensity", "GHGSaving"})
        made.addField(QLatin1String(name), TMemFieldType::String, 4);
    Add(r, {"Biodiesel", "Spain", 0.5, 40, 50, 1, 1, 1, 2, "Cropland", "None", "Rapeseed"});
    FillAnnualReportTables(nullptr, &made, r);
    ASSERT_EQ(made.rowCount(), 1);
    EXPECT_EQ(made.field(0).size, 4);
    // The text is cut to the field's own size: "Rapeseed" becomes "Rape".
    EXPECT_EQ(Text(made, 0, "FeedstockType"), QStringLiteral("Rape"));
}

namespace {

// One batch's arguments for AddProjectDetail; the year code is read as ReportYearMonth reads it,
// so 20150 is 2015 and 20115 is 2011.
struct Detail
{
    int yearCode;
    int period;
    quint8 periodType;
    const char *batch;
    const char *fuel;
    const char *feedstock;
    const char *country;
    double quantity;
    double output;
    bool gas;
    int accuracy;
    int meetsScheme;
    int social;
    int env;
    double ci;
    double saving;
};

void Add(TProjectReport &r, const Detail &d)
{
    // The argument order differs from the struct, and the blend value 0.5, land use, standard and
    // date text are the same for every batch.
    AddProjectDetail(r, d.yearCode, d.period, d.saving, d.ci, d.gas, d.output, d.quantity, 0.5, d.accuracy,
                     d.meetsScheme, d.social, d.env, QStringLiteral("Cropland"), QStringLiteral("STD"),
                     QString::fromLatin1(d.feedstock), QString::fromLatin1(d.country), QString::fromLatin1(d.fuel),
                     QStringLiteral("20130415000000"), QString::fromLatin1(d.batch), d.periodType);
}

} // namespace

// Four batches with quantity and one without, across two fuels, feed both the summary and the
// detail table.
TEST(ProjectReport, SummaryAndDetailTables)
{
    TProjectReport r;
    Add(r, {20150, 3, ptFifteenth, "9", "Biodiesel", "Rapeseed", "France", 300, 200, false, 5, 1, 1, 2, 30, 0.6});
    // Lower-case "rapeseed" from the same country joins batch 9 in the summary, giving France 300
    // + 100 = 400.
    Add(r, {20150, 3, ptFifteenth, "10", "Biodiesel", "rapeseed", "France", 100, 0, false, 2, 0, 0, 0, 50, 0.4});
    Add(r, {20150, 3, ptFifteenth, "A", "Biodiesel", "Rapeseed", "Spain", 600, 600, false, 0, 0, 1, 0, 20, 0.75});
    Add(r, {20115, 9, ptFifteenth, "B", "Biomethane", "Manure", "Italy", 80, 0, true, 7, 1, 1, 1, 12.25, 0.8125});
    Add(r, {20090, 1, ptFifteenth, "C", "Biomethane", "Maize", "Italy", 0, 0, true, 0, 0, 0, 0, 0, 0});

    TMemTable summary, detail, data;
    FillProjectReportTables(summary, detail, data, r);
    EXPECT_TRUE(r.Summary.empty() && r.Details.empty() && r.Datas.empty());

    EXPECT_EQ(FieldNames(summary), QStringList({"FuelType", "FeedStock", "Country", "volume", "VantorVolume",
                                                "VolumePercent", "VantorVolumePercent", "MeetingEnv", "MeetingSoc",
                                                "MeetingVSc", "AvgAccuracyLevel", "AvgCarbonI"}));
    // The maize origin has no quantity and gives no row.
    ASSERT_EQ(summary.rowCount(), 3);
    EXPECT_EQ(Text(summary, 0, "Country"), QStringLiteral("France"));
    EXPECT_DOUBLE_EQ(Num(summary, 0, "volume"), 400);
    EXPECT_DOUBLE_EQ(Num(summary, 0, "VantorVolume"), 200);
    // Volume shares are within the fuel: France 400 and Spain 600 of 1000 litres of biodiesel.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "VolumePercent"), 40);
    // The output share uses the output column: France has 200 + 0 of the 800 biodiesel output,
    // Spain 600 of 800.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "VantorVolumePercent"), 25);
    // Only batch 9, 300 of France's 400, has the flags set, which gives 75.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "MeetingEnv"), 75);
    EXPECT_DOUBLE_EQ(Num(summary, 0, "MeetingSoc"), 75);
    EXPECT_DOUBLE_EQ(Num(summary, 0, "MeetingVSc"), 75);
    // Accuracy is weighted by quantity: (300×5 + 100×2) / 400 = 4.25.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "AvgAccuracyLevel"), 4.3); // 4.25 away from zero
    // Carbon intensity is weighted the same way: (300×30 + 100×50) / 400 = 35.
    EXPECT_DOUBLE_EQ(Num(summary, 0, "AvgCarbonI"), 35);
    EXPECT_EQ(Text(summary, 1, "Country"), QStringLiteral("Spain"));
    EXPECT_DOUBLE_EQ(Num(summary, 1, "VantorVolumePercent"), 75);
    // No output quantity at all: the share is 0, not a division by zero.
    EXPECT_EQ(Text(summary, 2, "FuelType"), QStringLiteral("Biomethane"));
    EXPECT_DOUBLE_EQ(Num(summary, 2, "VantorVolumePercent"), 0);
    // 12.25 rounds to 12.3 in the summary, while the detail table below keeps 12.25.
    EXPECT_DOUBLE_EQ(Num(summary, 2, "AvgCarbonI"), 12.3);

    EXPECT_EQ(FieldNames(detail), QStringList({"FuelType", "yearmonth", "Period", "batch", "qty", "VantorQty", "Unit",
                                               "Feedstock", "Origin", "Standard", "EnvLevel", "SocLevel", "VScLevel",
                                               "LandUse", "Carbon", "GHGSaving", "AccuracyLevel", "method"}));
    // Sorted by fuel type, year and month, then batch as text ("10" < "9").
    struct Row
    {
        const char *fuel;
        int yearmonth;
        const char *batch;
        const char *unit;
        double saving;
        int method;
    };
    const Row expected[] = {
        {"Biodiesel", 201503, "10", "litres", 40, 4}, {"Biodiesel", 201503, "9", "litres", 60, 4},
        {"Biodiesel", 201503, "A", "litres", 75, 4},  {"Biomethane", 200901, "C", "kg", 0, 0},
        {"Biomethane", 201109, "B", "kg", 81.25, 3},
    };
    // The detail table has a row for every batch, including the maize batch with no quantity that
    // the summary left out.
    ASSERT_EQ(detail.rowCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Row &e = expected[i];
        EXPECT_EQ(Text(detail, i, "FuelType"), QLatin1String(e.fuel));
        EXPECT_EQ(detail.value(i, QStringLiteral("yearmonth")).toInt(), e.yearmonth);
        EXPECT_EQ(Text(detail, i, "batch"), QLatin1String(e.batch));
        EXPECT_EQ(Text(detail, i, "Unit"), QLatin1String(e.unit));
        // Savings are the fraction times 100 with no rounding: 0.8125 gives 81.25.
        EXPECT_DOUBLE_EQ(Num(detail, i, "GHGSaving"), e.saving); // not rounded
        EXPECT_EQ(detail.value(i, QStringLiteral("method")).toInt(), e.method);
    }
    EXPECT_EQ(Text(detail, 1, "EnvLevel"), QStringLiteral("Vantor"));
    EXPECT_EQ(Text(detail, 1, "SocLevel"), QStringLiteral("QS"));
    EXPECT_EQ(Text(detail, 1, "VScLevel"), QStringLiteral("yes"));
    EXPECT_EQ(Text(detail, 1, "Standard"), QStringLiteral("STD"));
    EXPECT_DOUBLE_EQ(Num(detail, 4, "Carbon"), 12.25);
    // The period text is built by PeriodLabel from the month, the period type and the year code's
    // year, 2011.5 for 20115.
    EXPECT_EQ(Text(detail, 4, "Period"), PeriodLabel(9, ptFifteenth, 2011.5, std::nullopt));
}

// The failure comes while filling, after the batch was recorded, yet the record must still end
// empty.
TEST(ProjectReport, RecordIsClearedWhenFillingFails)
{
    TProjectReport r;
    // Calendar months stop at 12: the period label cannot be made.
    Add(r, {20200, 13, ptCalendar, "1", "Biodiesel", "Rapeseed", "France", 1, 1, false, 0, 0, 0, 0, 1, 0.5});
    TMemTable summary, detail, data;
    EXPECT_THROW(FillProjectReportTables(summary, detail, data, r), EConvertError);
    EXPECT_TRUE(r.Summary.empty() && r.Details.empty() && r.Datas.empty());
}

class ProjectDataRows : public ElementTest
{
};

TEST_F(ProjectDataRows, RowsPerModuleAndDataTable)
{
    // A month element holds two generic children that stand for a chain head and a module.
    std::unique_ptr<TestMonth> month(CreateElement<TestMonth>(nullptr));
    TestGeneric *chainHead = CreateElement<TestGeneric>(month.get());
    TestGeneric *module = CreateElement<TestGeneric>(month.get());

    TProjectDatas datas;
    auto add = [&](int index, TElement *element, int order, const char *batch, const char *table, int row,
                   const char *field, const char *caption, const char *description) {
        // Every row has year code 20150 and period 4, so every row below has yearmonth 201504.
        return AddProjectDataRow(datas, 20150, 4, index, false, row, QLatin1String(table), QStringLiteral("1.5"),
                                 QStringLiteral("t"), QLatin1String(field), QLatin1String(description),
                                 QLatin1String(caption), QStringLiteral("Generic module"), element, order,
                                 QLatin1String(batch), ptFifteenth);
    };
    // An index of -1 finds or creates the entry for the element; the index it returns adds later
    // rows to that entry.
    const int second = add(-1, module, 1, "7", "", -1, "Yield", "Press", "");
    EXPECT_EQ(add(second, module, 1, "7", "Fuels", 2, "Amount", "", ""), second);
    EXPECT_EQ(add(second, module, 1, "7", "Fuels", 1, "Amount", "", ""), second);
    const int first = add(-1, chainHead, 0, "7", "", -1, "Quantity", "", "");
    EXPECT_NE(first, second);
    // Found again by its element, with a new heading.
    EXPECT_EQ(add(-1, module, 1, "7", "", -1, "Efficiency", "Mill", "Old press"), second);
    ASSERT_EQ(datas.size(), 2u);
    // The module's entry holds Yield, two Amount rows and Efficiency.
    EXPECT_EQ(datas[second].Values.size(), 4u);
    EXPECT_EQ(datas[second].Caption, QStringLiteral("Mill"));

    TProjectReport r;
    r.Datas = datas;
    // This row goes into the local list after the copy, so "Unused" must not reach the data table.
    add(-1, module, 1, "7", "", -1, "Unused", "", ""); // the copy above is what is filled
    TMemTable summary, detail, data;
    FillProjectReportTables(summary, detail, data, r);

    EXPECT_EQ(FieldNames(data),
              QStringList({"yearmonth", "period", "batch", "ModuleOrder", "ModuleId", "ModuleTitle", "module",
                           "moduledetail", "arrayname", "arrayrow", "EmptyArray", "fieldname", "unit", "value"}));
    // Module order, then table name, row and field name.
    struct Row
    {
        int order;
        const char *array;
        int row;
        const char *field;
    };
    // Rows sort by module order, then table name, then row, then field name, so the empty table
    // name comes before "Fuels".
    const Row expected[] = {
        {0, "", -1, "Quantity"},   {1, "", -1, "Efficiency"}, {1, "", -1, "Yield"},
        {1, "Fuels", 1, "Amount"}, {1, "Fuels", 2, "Amount"},
    };
    ASSERT_EQ(data.rowCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data.value(i, QStringLiteral("ModuleOrder")).toInt(), expected[i].order);
        EXPECT_EQ(Text(data, i, "arrayname"), QLatin1String(expected[i].array));
        EXPECT_EQ(data.value(i, QStringLiteral("arrayrow")).toInt(), expected[i].row);
        EXPECT_EQ(Text(data, i, "fieldname"), QLatin1String(expected[i].field));
        EXPECT_EQ(data.value(i, QStringLiteral("yearmonth")).toInt(), 201504);
        EXPECT_EQ(Text(data, i, "module"), QStringLiteral("Generic module"));
    }
    // Each element's entry gets its own id, and every row of an entry carries the same id.
    const int headId = data.value(0, QStringLiteral("ModuleId")).toInt();
    const int moduleId = data.value(1, QStringLiteral("ModuleId")).toInt();
    EXPECT_NE(headId, moduleId);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(data.value(i, QStringLiteral("ModuleId")).toInt(), moduleId);
    EXPECT_EQ(Text(data, 0, "ModuleTitle"), QString());
    // With no caption and no description the title is empty and the detail null.
    EXPECT_TRUE(data.isNull(0, data.fieldIndex(QStringLiteral("moduledetail"))));
    // The caption is shown in parentheses and the description follows a CR LF.
    EXPECT_EQ(Text(data, 1, "ModuleTitle"), QStringLiteral("(Mill)"));
    EXPECT_EQ(Text(data, 1, "moduledetail"), QStringLiteral("\r\nOld press"));
}

TEST(ReportYearMonth, HalfYearCountsAsItsFirstYear)
{
    // The first four digits of the year code are the year and the month is appended: 2015 × 100 +
    // 3.
    EXPECT_EQ(ReportYearMonth(20150, 3), 201503);
    // A half-year code, 20115, counts as 2011.
    EXPECT_EQ(ReportYearMonth(20115, 9), 201109);
    EXPECT_EQ(ReportYearMonth(20190, 12), 201912);
}

TEST(MonthlyCSVTitles, ThreeLayouts)
{
    struct Case
    {
        const TMonthlyCSVTitles *titles;
        int columns;
    };
    // Columns that exist in each layout.
    for (const Case &c :
         {Case{&MonthlyCSVTitlesEarly, 24}, Case{&MonthlyCSVTitlesUK, 25}, Case{&MonthlyCSVTitlesIrish, 28}}) {
        int n = 0;
        // An empty title marks a column that the layout does not have, so only non-empty titles
        // are counted.
        for (const char *t : *c.titles)
            n += *t != '\0';
        EXPECT_EQ(n, c.columns);
    }
    struct Title
    {
        TMonthlyCSVField field;
        const char *early;
        const char *uk;
        const char *irish;
    };
    // An empty text means the layout lacks that column; some titles differ only in wording between
    // layouts.
    const Title titles[] = {
        {mcsvFAdmConsigmntNo, "", "Administrative consignment no.", "Administrative consignment no."},
        {mcsvFInternalBatch, "Internal batch no.", "Internal reference no.", "Internal reference no."},
        {mcsvFQuantityFuel, "Quantity of fuel (liquid=litres / gas=Nm³)", "Quantity of fuel (liquid=litres / gas=Nm³)",
         "Quantity of fuel (liquid=litres / gas=Nm³)"},
        {mcsvFCountryOriginCode, "Country", "Country of origin", "Country of origin"},
        {mcsvFStandardCode, "Standard", "", ""},
        {mcsvFVoluntaryScheme3, "", "Voluntary Scheme 3", "Voluntary Scheme 3"},
        {mcsvFAccuracyLevel, "Accuracy level", "", ""},
        {mcsvFPlantInOperation, "Plant in operation at relevant plant age threshold??",
         "Plant in operation at relevant plant age threshold?", "Plant in operation"},
        {mcsvFREDready, "Overall RED-ready", "RED compliant [indicative]", "RED compliant [indicative]"},
        {mscvFDefaultWarning, "Fuel chain default value warning issued?", "Fuel chain default value warning issued?",
         "Fuel chain default value warning issued?"},
        {mcsvFSupportConsignmentInfo, "Type of support system", "Type of support system", "Type of support system"},
        {mcsvCertificateNr, "", "", "Certificate number"},
        {mscvFRFNBOelec, "", "", "RFNBO electricity and GHG"},
    };
    for (const Title &t : titles) {
        SCOPED_TRACE(int(t.field));
        EXPECT_EQ(MonthlyCSVTitle(MonthlyCSVTitlesEarly, t.field), QString::fromUtf8(t.early));
        EXPECT_EQ(MonthlyCSVTitle(MonthlyCSVTitlesUK, t.field), QString::fromUtf8(t.uk));
        EXPECT_EQ(MonthlyCSVTitle(MonthlyCSVTitlesIrish, t.field), QString::fromUtf8(t.irish));
    }
    // The RFNBO field is the last one, so the field count is one past it.
    EXPECT_EQ(int(mscvFRFNBOelec), MonthlyCSVFieldCount - 1);
    // A field number past the last gives an empty title rather than reading beyond the table.
    EXPECT_EQ(MonthlyCSVTitle(MonthlyCSVTitlesUK, TMonthlyCSVField(MonthlyCSVFieldCount)), QString());
}

// Without the modules layer nobody can say what a chain's results are: the
// report must fail rather than show zeros.
TEST_F(ProjectDataRows, FeedersNeedTheChainResults)
{
    std::unique_ptr<TElemMonth> month(CreateElement<TElemMonth>(nullptr));
    TAnnualReport annual;
    TProjectReport project;
    int counter = 0;
    // With no chain among the month's children, both feeders return without adding anything.
    month->FeedAnnualReport(annual); // no chains, nothing to ask
    month->FeedProjectReport(project, 20150, counter);
    EXPECT_EQ(annual.Total, 0);
    EXPECT_TRUE(project.Details.empty());

    // Adding a single chain child is enough for both feeders to raise ETessaly.
    CreateElement<TestFuelChain>(month.get());
    EXPECT_THROW(month->FeedAnnualReport(annual), ETessaly);
    EXPECT_THROW(month->FeedProjectReport(project, 20150, counter), ETessaly);
}
