/*
 * Tests of the monthly CSV report, in two groups. The first group checks the column-set, header,
 * quoting, data-line and cell-state functions directly on a TMemTable, with no project involved.
 * The second group uses a fixture that draws fuel chains into projects. Each such test runs
 * TMonthlyCSVReport through AddProjectFile, then BuildRows, then FileContents or WriteFile.
 * BuildRows fills the table and fixes the methodology index; FileContents and WriteFile serialise
 * the table in whatever order it currently has. The fixture's open project and loaded defaults are
 * state shared within a test: UseIrish switches both for the rest of that test, so UK cases must
 * run before Irish ones. Tests that read the file back use python3's csv module, and they skip
 * when python3 is absent.
 */
#include "uReportMonthlyCSV.h"

#include "DiskFull.h"
#include "ReportDataModule.h"
#include "TessalyError.h"
#include "uElemFuelChain2.h"
#include "uElemYear.h"
#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <functional>
#include <ostream>

using namespace testsupport;

namespace {

// ---------------------------------------------------------------------------
// Column sets and lines, without projects

struct HeaderCase
{
    // One expected header line per column set. The name labels the trace; scheme, methodology
    // index and company choose the set; header is the exact text BuildHeaderLine must produce for
    // that set.
    const char *name;
    TSchemeType scheme;
    int methodology;
    TCompanyType company;
    const char *header;
};

// The six cases cover the UK early, index 2, index 3-on and generator sets, plus the Irish
// supplier and generator sets. The generator lines stop at the carbon intensity column or at the
// support columns, so they carry no compliance columns.
const HeaderCase kHeaderCases[] = {
    {"UK early", stUK, 1, ctFossilSupplier,
     "Internal batch no.,Fuel type,Quantity of fuel (liquid=litres / gas=Nm³),Biofuel feedstock,Country,Standard,"
     "Env. level,Social level,Land-use on 1 Jan 2008,Carbon intensity g CO2e/MJ,Accuracy level"},
    {"UK index 2", stUK, 2, ctFossilSupplier,
     "Internal batch no.,Fuel type,Quantity of fuel (liquid=litres / gas=Nm³),Biofuel feedstock,"
     "Biofuel production process,Country,NUTS 2 compliant region,Standard,Env. level,Social level,"
     "Land-use on 1 Jan 2008,Carbon intensity g CO2e/MJ,Accuracy level,"
     "Plant in operation at relevant plant age threshold??,Equivalence trading?,RED-ready - GHG,"
     "RED-ready - Biodiversity,RED-ready - C-stock,Overall RED-ready"},
    {"UK index 3 on", stUK, 6, ctRenewableSupplier,
     "Administrative consignment no.,Internal reference no.,Fuel type,Quantity of fuel (liquid=litres / gas=Nm³),"
     "Biofuel feedstock,Biofuel production process,Country of origin,NUTS 2 compliant region,Voluntary Scheme 1,"
     "Voluntary Scheme 2,Voluntary Scheme 3,Land-use on 1 Jan 2008,Carbon intensity g CO2e/MJ,Type of GHG data,"
     "Plant in operation at relevant plant age threshold?,Soil carbon accumulation,RED GHG,RED Biodiversity,"
     "RED C-stock,RED compliant [indicative]"},
    {"Irish", stIrish, 4, ctIrishSupplier,
     "Administrative consignment no.,Internal reference no.,Fuel type,Quantity of fuel (liquid=litres / gas=Nm³),"
     "Biofuel feedstock,Biofuel production process,Country of origin,NUTS 2 compliant region,Voluntary Scheme 1,"
     "Voluntary Scheme 2,Voluntary Scheme 3,Land-use on 1 Jan 2008,Carbon intensity g CO2e/MJ,Type of GHG data,"
     "Plant in operation,Soil carbon accumulation,RED GHG,RED Biodiversity,RED C-stock,"
     "RED compliant [indicative],Fuel chain default value warning issued?,Place of purchase,"
     "Restored degraded land bonus claimed,Support provided for consignment,Type of support system,"
     "Certificate number,Supplier name,RFNBO electricity and GHG"},
    {"Irish generator", stIrish, 0, ctBioliquidsGenerator,
     "Administrative consignment no.,Internal reference no.,Fuel type,Quantity of fuel (liquid=litres / gas=Nm³),"
     "Biofuel feedstock,Biofuel production process,Country of origin,NUTS 2 compliant region,"
     "Carbon intensity g CO2e/MJ,Place of purchase,Restored degraded land bonus claimed,"
     "Support provided for consignment,Type of support system"},
    {"UK generator", stUK, 3, ctBioliquidsGenerator,
     "Administrative consignment no.,Internal reference no.,Fuel type,Quantity of fuel (liquid=litres / gas=Nm³),"
     "Biofuel feedstock,Biofuel production process,Country of origin,NUTS 2 compliant region,"
     "Carbon intensity g CO2e/MJ"},
};

TEST(MonthlyCSVColumns, HeaderLineOfEachColumnSet)
{
    for (const HeaderCase &c : kHeaderCases) {
        SCOPED_TRACE(c.name);
        // The set and its titles are fetched separately, so this also checks that the titles in
        // force for a scheme and methodology label that set's columns.
        const TMonthlyCSVColumns set = MonthlyCSVColumnSet(c.scheme, c.methodology, c.company);
        const QString header = BuildHeaderLine(set, MonthlyCSVTitlesInForce(c.scheme, c.methodology));
        EXPECT_EQ(header, QString::fromUtf8(c.header));
        // Counting commas works only because no title in these headers contains a comma. For
        // example, the UK early line has 10 commas, giving 11 columns.
        EXPECT_EQ(header.count(QLatin1Char(',')) + 1, int(set.count()));
    }
}

// Methodology indices collapse into bands that share one column set. For UK renewable suppliers,
// indices 0 and 1 share a set, and so do 3 and 6. For Irish suppliers, 0 and 6 share a set.
TEST(MonthlyCSVColumns, MethodologyBandsShareTheirSet)
{
    EXPECT_EQ(MonthlyCSVColumnSet(stUK, 0, ctRenewableSupplier), MonthlyCSVColumnSet(stUK, 1, ctRenewableSupplier));
    EXPECT_EQ(MonthlyCSVColumnSet(stUK, 3, ctRenewableSupplier), MonthlyCSVColumnSet(stUK, 6, ctRenewableSupplier));
    EXPECT_EQ(MonthlyCSVColumnSet(stIrish, 0, ctIrishSupplier), MonthlyCSVColumnSet(stIrish, 6, ctIrishSupplier));
    // The title tables are compared by address. MonthlyCSVTitlesInForce must therefore return the
    // shared tables themselves: index 2 gets the early titles and index 3 gets the UK titles.
    EXPECT_EQ(&MonthlyCSVTitlesInForce(stUK, 2), &MonthlyCSVTitlesEarly);
    EXPECT_EQ(&MonthlyCSVTitlesInForce(stUK, 3), &MonthlyCSVTitlesUK);
    // Index 1 files have no header line; index 2 files have one.
    EXPECT_FALSE(MonthlyCSVHasHeader(1));
    EXPECT_TRUE(MonthlyCSVHasHeader(2));
}

TEST(MonthlyCSVColumns, ApplyColumnSetShowsTheSetAndTitlesEveryField)
{
    TMemTable table;
    // CreateMonthlyCSVFields makes every field the report can write; ApplyColumnSet then only sets
    // visibility and display labels on the existing fields.
    CreateMonthlyCSVFields(table);
    ASSERT_EQ(table.fieldCount(), MonthlyCSVFieldCount);
    ApplyColumnSet(table, stUK, 1, ctFossilSupplier);
    QStringList visible;
    for (int i = 0; i < table.fieldCount(); ++i)
        if (table.field(i).visible)
            visible << table.field(i).name;
    // The visible fields, taken in field order, are exactly the eleven columns of the UK early
    // header, one for one.
    EXPECT_EQ(visible.join(QLatin1Char(' ')),
              QStringLiteral("InternalBatch FuelTypeProducedCode QuantityFuel FeedstockTypeCode CountryOriginCode "
                             "StandardCode EnvLevel SocialLevel LandUseCode CarbonIntensity AccuracyLevel"));
    // Display labels come from the titles in force, not from the field names.
    EXPECT_EQ(table.field(table.fieldIndex(QStringLiteral("InternalBatch"))).displayLabel,
              QStringLiteral("Internal batch no."));
    // A hidden field is titled too, so the grid shows the right title once it appears.
    EXPECT_EQ(table.field(table.fieldIndex(QStringLiteral("REDready"))).displayLabel,
              QStringLiteral("Overall RED-ready"));
}

// Per the cases, a field is quoted only when it holds a comma, a double quote, a carriage return
// or a line feed. Blanks alone do not cause quoting, and an empty text stays empty.
TEST(MonthlyCSVLines, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"", ""},
        {"B-17", "B-17"},
        {" spaced ", " spaced "},
        {"B-17, lot 2", "\"B-17, lot 2\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSVQuoteField(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MonthlyCSVLines, DataLineWritesNumbersInvariantAndEmptyNumbersAsZero)
{
    // The default locale is saved here and restored at the end of the test. Setting it to German
    // means a decimal comma would show up if numbers followed the locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TMemTable table;
    CreateMonthlyCSVFields(table);
    const TMonthlyCSVColumns set =
        MakeColumnSet({mcsvFCarbonIntensity, mcsvFInternalBatch, mcsvFQuantityFuel, mcsvFAccuracyLevel, mcsvFEnvLevel});
    int row = table.append();
    table.setValue(row, QStringLiteral("InternalBatch"), QStringLiteral("a,b"));
    table.setValue(row, QStringLiteral("QuantityFuel"), 1234567.125);
    table.setValue(row, QStringLiteral("CarbonIntensity"), -0.3);
    table.setValue(row, QStringLiteral("AccuracyLevel"), 7);
    // The batch is quoted for its comma. The quantity is written in full with a point, not as an
    // exponent. EnvLevel is empty, and -0.3 keeps its sign.
    EXPECT_EQ(BuildDataLine(table, row, set), QStringLiteral("\"a,b\",1234567.125,,-0.3,7"));
    row = table.append();
    // On an empty row, the numeric fields are written as 0. EnvLevel stays empty even here, so it
    // is not written as a number.
    EXPECT_EQ(BuildDataLine(table, row, set), QStringLiteral(",0,,0,0"));
    QLocale::setDefault(saved);
}

// Compliance fields pass only on "Yes", compared without case; any other text fails, including an
// empty one. DefaultWarning is inverted, so "No" passes and "Yes" fails. A field outside the
// compliance set gives None whatever it holds.
TEST(MonthlyCSVLines, ComplianceCellsPassOrFail)
{
    TMemTable table;
    CreateMonthlyCSVFields(table);
    const struct
    {
        const char *field, *text;
        TCSVCellState state;
    } cases[] = {
        {"GHGReady", "Yes", TCSVCellState::Pass},      {"Biodiversity", "yes", TCSVCellState::Pass},
        {"Cstock", "No", TCSVCellState::Fail},         {"REDready", "", TCSVCellState::Fail},
        {"DefaultWarning", "No", TCSVCellState::Pass}, {"DefaultWarning", "Yes", TCSVCellState::Fail},
        {"InternalBatch", "Yes", TCSVCellState::None},
    };
    for (const auto &c : cases) {
        // Each case gets a row of its own, so one case's text never affects another case's state.
        const int row = table.append();
        const int field = table.fieldIndex(QString::fromLatin1(c.field));
        table.setValue(row, field, QString::fromLatin1(c.text));
        EXPECT_EQ(CSVCellState(table, row, field), c.state) << c.field << " " << c.text;
    }
}

// ---------------------------------------------------------------------------
// Reports from projects

class MonthlyCSVReportTest : public ReportDataModule
{
protected:
    // Switches the fixture to the Irish scheme: first the open project's company type, then the
    // scheme, then the Irish defaults. The change lasts for the rest of the test. The assertion
    // stops the test early if no defaults were loaded, since later Pick calls would have nothing
    // to pick from.
    void UseIrish()
    {
        open->CompanyTypeProp()->SetAsInteger(ctIrishSupplier);
        open->SetScheme(stIrish);
        dm->LoadDefaults(stIrish);
        ASSERT_NE(dm->Defaults(), nullptr);
    }

    // The shared chain with its standard, place of purchase, process and
    // the other two voluntary schemes: every column the file has is filled.
    TElemFuelChain1 *Liquid(TElemMonth *month, const char *batch, double ci, double litres = 1000) const
    {
        // Builds on the helper's wheat chain and adds a purchase country, a production process,
        // and "-" for voluntary schemes 2 and 3, so every column of the wider layouts has a value.
        TElemFuelChain1 *chain = Chain(month, batch, ci, "Wheat", litres);
        Pick(chain->CountryPurchase, "United Kingdom");
        Pick(chain->ProcessType, "Natural gas boiler");
        Pick(chain->VoluntaryScheme2, "-");
        Pick(chain->VoluntaryScheme3, "-");
        return chain;
    }

    // Lists a project that is not the open one under a made-up file name.
    static void List(TMonthlyCSVReport &report, TElemProject *project)
    {
        // The made-up name is what the report shows for the project. For example, "p.ruq" appears
        // in the formula refusals and in the list of chains without a result.
        report.AddProjectFile(QStringLiteral("p.ruq"), project);
    }

    QString Save(TElemProject *project, const QString &name)
    {
        // Saving under dir gives AddProjectFile a real path to load from.
        const QString path = dir.filePath(name);
        project->SaveToFile(path);
        return path;
    }

    QString Cell(const TMonthlyCSVReport &report, int row, TMonthlyCSVField f) const
    {
        // CSVFieldOf maps the field enum to the table's column index, so a test reads a cell as
        // the table holds it before serialisation.
        return report.Table().text(row, CSVFieldOf(f));
    }

    // The file as Python's csv module reads it.
    QList<QStringList> ReadBack(const QString &path)
    {
        // The script opens the file as cp1252 to match the bytes the report writes. newline=''
        // lets the csv module rejoin quoted line breaks. The rows are printed as JSON so they can
        // be parsed here.
        const QString script = QStringLiteral("import csv, json, sys\n"
                                              "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
                                              "    print(json.dumps(list(csv.reader(f))))\n");
        QByteArray out, err;
        // On a non-zero exit, the script's stderr is shown with the failure.
        EXPECT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path}, {}, &out, &err), 0)
            << err.toStdString();
        QList<QStringList> rows;
        // If the output is not valid JSON, fromJson yields an empty array and rows stays empty, so
        // the callers' row-count assertions fail instead of passing by accident.
        for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
            QStringList fields;
            for (const QJsonValue &f : row.toArray())
                fields << f.toString();
            rows << fields;
        }
        return rows;
    }
};

TEST_F(MonthlyCSVReportTest, RowsOfASmallProjectReadBackWithPython)
{
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    // A German default locale is set so the quantity and intensity checks below would catch a
    // decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 15 April 2015: methodology index 4.
    TElemMonth *month = Month(open.get(), 20150, 0);
    // The batch has leading blanks, a comma and a trailing tab. It reads back as "B-17, lot 2", so
    // it was trimmed and then quoted.
    TElemFuelChain1 *first = Liquid(month, "  B-17, lot 2\t", 23.25, 1234.5);
    // The embedded quotes must be doubled in the file and come back unchanged through the csv
    // reader.
    first->AdmConsigmntNo->SetAsText(QStringLiteral("ADM \"7\""));
    auto *gas = CreateElement<TElemFuelChain2>(month);
    gas->InternalBatch->SetAsText(QStringLiteral("Gas-1"));
    Pick(gas->FuelTypeProduced, "Biomethane");
    Pick(gas->FeedstockType, "Used cooking oil");
    Pick(gas->CountryOrigin, "Brazil");
    gas->FuelQuantity->SetAsFloat(1024); // kg: 1.024 t at 2^-10 t/m3
    gas->TotalContributionMJWhenAlone->SetAsFloat(-0.25);

    TMonthlyCSVReport report(20150, 0);
    // An empty file name marks the open project. A true result means it was listed.
    ASSERT_TRUE(report.AddProjectFile(QString(), open.get()));
    // BuildRows reports whether any listed project had chains for the month, and which listed
    // files could not be loaded.
    const TMonthlyCSVReport::TBuildResult built = report.BuildRows();
    ASSERT_TRUE(built.HasChains);
    EXPECT_TRUE(built.NotLoaded.isEmpty());
    EXPECT_EQ(report.Methodology(), 4);
    ASSERT_EQ(report.Table().rowCount(), 2);

    const QString path = dir.filePath(QStringLiteral("report.csv"));
    report.WriteFile(path);
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.contains("Nm\xb3)")) << "titles in Windows-1252";
    // Three CRLF endings: one for the header and one for each of the two data lines. The tab in
    // the batch does not break a line.
    EXPECT_EQ(bytes.count("\r\n"), 3);

    const QList<QStringList> rows = ReadBack(path);
    ASSERT_EQ(rows.size(), 3);
    const QStringList header = rows[0];
    // Twenty titles: the UK index 3-on set, which this month's index 4 shares.
    ASSERT_EQ(header.size(), 20);
    // Cells are looked up by title so the checks do not depend on column order. An unknown title
    // fails and returns an empty text.
    auto at = [&](int row, const char *title) {
        const int column = header.indexOf(QString::fromUtf8(title));
        EXPECT_GE(column, 0) << title;
        return column >= 0 && column < rows[row].size() ? rows[row][column] : QString();
    };
    for (int r = 1; r <= 2; ++r)
        EXPECT_EQ(rows[r].size(), 20) << "row " << r;

    EXPECT_EQ(at(1, "Administrative consignment no."), QStringLiteral("ADM \"7\""));
    EXPECT_EQ(at(1, "Internal reference no."), QStringLiteral("B-17, lot 2"));
    EXPECT_EQ(at(1, "Fuel type"), QStringLiteral("BD"));
    EXPECT_EQ(at(1, "Quantity of fuel (liquid=litres / gas=Nm³)"), QStringLiteral("1234.5"));
    EXPECT_EQ(at(1, "Biofuel feedstock"), QStringLiteral("WH"));
    EXPECT_EQ(at(1, "Biofuel production process"), QStringLiteral("NG"));
    EXPECT_EQ(at(1, "Country of origin"), QStringLiteral("ES"));
    EXPECT_EQ(at(1, "NUTS 2 compliant region"), QStringLiteral("EUNA"));
    EXPECT_EQ(at(1, "Voluntary Scheme 1"), QStringLiteral("FS"));
    EXPECT_EQ(at(1, "Voluntary Scheme 2"), QStringLiteral("-"));
    EXPECT_EQ(at(1, "Land-use on 1 Jan 2008"), QStringLiteral("CL"));
    EXPECT_EQ(at(1, "Carbon intensity g CO2e/MJ"), QStringLiteral("23.3"));
    EXPECT_EQ(at(1, "Type of GHG data"), QStringLiteral("ACT"));
    EXPECT_EQ(at(1, "Soil carbon accumulation"), QStringLiteral("No"));
    // Obligation year 8: the plant question does not apply yet.
    EXPECT_EQ(at(1, "Plant in operation at relevant plant age threshold?"), QStringLiteral("-"));

    EXPECT_EQ(at(2, "Internal reference no."), QStringLiteral("Gas-1"));
    EXPECT_EQ(at(2, "Fuel type"), QStringLiteral("BM"));
    EXPECT_EQ(at(2, "Quantity of fuel (liquid=litres / gas=Nm³)"), QStringLiteral("1048.576"));
    EXPECT_EQ(at(2, "NUTS 2 compliant region"), QStringLiteral("W/NAR")); // a by-product
    EXPECT_EQ(at(2, "Carbon intensity g CO2e/MJ"), QStringLiteral("-0.3"));
    // Compliance columns must hold exactly Yes or No, whichever the chain earns.
    for (const char *yesNo : {"RED GHG", "RED Biodiversity", "RED C-stock", "RED compliant [indicative]"}) {
        EXPECT_TRUE(at(1, yesNo) == QLatin1String("Yes") || at(1, yesNo) == QLatin1String("No")) << yesNo;
    }
}

TEST_F(MonthlyCSVReportTest, EarlyMethodologyWritesElevenColumnsWithoutHeader)
{
    // 15 April 2010: methodology index 1.
    TElemMonth *month = Month(open.get(), 20100, 0);
    TElemFuelChain1 *chain = Liquid(month, "E1", 30);
    chain->EnvLevel->SetAsInteger(2);
    chain->SocialLevel->SetAsInteger(1);
    TMonthlyCSVReport report(20100, 0);
    report.AddProjectFile(QString(), open.get());
    ASSERT_TRUE(report.BuildRows().HasChains);
    EXPECT_EQ(report.Methodology(), 1);
    // One data line and no header. AccuracyLevel is read back from the built table, because the
    // report works it out rather than the test typing it.
    EXPECT_EQ(QString::fromLatin1(report.FileContents()),
              QStringLiteral("E1,BD,1000,WH,ES,FS,Vantor,QS,CL,30,%1\r\n")
                  .arg(report.Table().text(0, QStringLiteral("AccuracyLevel"))));
    // The index 1 layout raises no missing-information note for this chain.
    EXPECT_FALSE(report.MissingInformation());
}

TEST_F(MonthlyCSVReportTest, IndexTwoAnswersPlantAndTradingAsYesNo)
{
    // 15 April 2011: methodology index 2.
    TElemMonth *month = Month(open.get(), 20110, 0);
    TElemFuelChain1 *chain = Liquid(month, "M2", 30);
    // At index 2, this boolean is written as Yes or No in the plant column.
    chain->PlantInOperationOn080123->SetAsBoolean(true);
    TMonthlyCSVReport report(20110, 0);
    report.AddProjectFile(QString(), open.get());
    ASSERT_TRUE(report.BuildRows().HasChains);
    ASSERT_EQ(report.Methodology(), 2);
    EXPECT_EQ(Cell(report, 0, mcsvFPlantInOperation), QStringLiteral("Yes"));
    // Equivalence trading is not set on the chain and is written as No.
    EXPECT_EQ(Cell(report, 0, mcsvFEquivalenceTrading), QStringLiteral("No"));
    EXPECT_EQ(Cell(report, 0, mcsvFStandardCode), QStringLiteral("FS"));
    EXPECT_EQ(Cell(report, 0, mscvFDefaultWarning), QStringLiteral("No"));
    EXPECT_TRUE(Cell(report, 0, mcsvFVoluntaryScheme1).isEmpty()) << "not filled below index 3";
    // Splitting on CRLF gives three parts: the header, the data line, and an empty tail after the
    // final CRLF.
    const QStringList lines = QString::fromLatin1(report.FileContents()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Internal batch no.,Fuel type,")));
    // 18 commas means 19 fields, which matches the index 2 header.
    EXPECT_EQ(lines[1].count(QLatin1Char(',')), 18);
}

// UK files name by-products, EU origins and the rest apart; Irish files never do.
TEST_F(MonthlyCSVReportTest, NUTS2ColumnByFeedstockAndOrigin)
{
    const struct
    {
        const char *feedstock, *country, *expected;
    } cases[] = {
        {"Used cooking oil", "Spain", "W/NAR"}, // a by-product wins over an EU origin
        {"Wheat", "Spain", "EUNA"},
        {"Wheat", "Brazil", "N/A"},
    };
    TElemMonth *month = Month(open.get(), 20150, 0);
    for (const auto &c : cases) {
        // Each chain's batch is its country name. Rows follow the order the chains were drawn, so
        // row i belongs to case i.
        TElemFuelChain1 *chain = Liquid(month, c.country, 20);
        Pick(chain->FeedstockType, c.feedstock);
        Pick(chain->CountryOrigin, c.country);
    }
    TMonthlyCSVReport report(20150, 0);
    report.AddProjectFile(QString(), open.get());
    ASSERT_TRUE(report.BuildRows().HasChains);
    ASSERT_EQ(report.Table().rowCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Cell(report, i, mcsvFNUTS2CompliantCode), QString::fromLatin1(cases[i].expected)) << i;
}

TEST_F(MonthlyCSVReportTest, PlantInOperationFollowsSchemeYearAndPeriod)
{
    const struct
    {
        int yearCode, period;
        const char *plant, *expected;
    } uk[] = {
        {20150, 0, "Before October 2015", "-"},               // obligation year 8
        {20170, 0, "No date selected", "-"},                  // year 10, code 0
        {20170, 0, "In operation on 23 January 2008", "Yes"}, // 2017 requires code 2
        {20170, 0, "Before October 2015", "No"},
        {20190, 5, "Before October 2015", "Yes"}, // May 2019 requires code 4
        {20190, 5, "After October 2015", "No"},
    };
    for (const auto &c : uk) {
        SCOPED_TRACE(std::string(c.plant) + " in " + std::to_string(c.yearCode));
        // A fresh project per case keeps one chain in the month, so the checked row is always row
        // 0.
        auto project = NewProject(ctFossilSupplier);
        Pick(Liquid(Month(project.get(), c.yearCode, c.period), "P", 20)->PlantInOp, c.plant);
        TMonthlyCSVReport report(c.yearCode, c.period);
        List(report, project.get());
        ASSERT_TRUE(report.BuildRows().HasChains);
        EXPECT_EQ(Cell(report, 0, mcsvFPlantInOperation), QString::fromLatin1(c.expected));
    }

    // From here on the scheme is Irish: each plant answer is mapped to one of three bands, and an
    // answer outside those bands gives "-".
    UseIrish();
    const struct
    {
        const char *plant, *expected;
    } irish[] = {
        {"Before October 2015", "before 2015"},
        {"After October 2015", "between 2015 and 2021"},
        {"After 2020", "after 2021"},
        {"In operation on 23 January 2008", "-"},
    };
    for (const auto &c : irish) {
        SCOPED_TRACE(c.plant);
        auto project = NewProject(ctIrishSupplier);
        Pick(Liquid(Month(project.get(), 20160, 3), "P", 20)->PlantInOp, c.plant);
        TMonthlyCSVReport report(20160, 3);
        List(report, project.get());
        ASSERT_TRUE(report.BuildRows().HasChains);
        EXPECT_EQ(Cell(report, 0, mcsvFPlantInOperation), QString::fromLatin1(c.expected));
    }
}

TEST_F(MonthlyCSVReportTest, IrishRowsTakeEndUseCodesAndTheirOwnColumns)
{
    UseIrish();
    TElemMonth *month = Month(open.get(), 20160, 3);
    const struct
    {
        const char *fuel, *endUse, *code;
    } cases[] = {
        {"Biodiesel HVO", "Off-road", "HVO-OR"}, // listed in the end-use lookup
        {"Biodiesel HVO", "Road", "HVO"},        // not listed: the fuel type's own code
        {"Biodiesel", "Off-road", "BD"},         // not a fuel the lookup is asked for
    };
    for (const auto &c : cases) {
        // The batch is the fuel name, which keeps the three end-use rows in drawing order.
        TElemFuelChain1 *chain = Liquid(month, c.fuel, 20);
        Pick(chain->FuelTypeProduced, c.fuel);
        Pick(chain->EndUse, c.endUse);
    }
    TElemFuelChain1 *h2 = Liquid(month, "H", 20);
    Pick(h2->FuelTypeProduced, "Hydrogen - RFNBO");
    // The RFNBO value set here is what makes row 3 read Yes; the three non-RFNBO rows read n/a.
    h2->ElectricityRFNBO->SetAsInteger(2);
    h2->SupplierName->SetAsText(QStringLiteral("Énergie Verte"));
    h2->CertificateNr->SetAsText(QStringLiteral("C-9"));

    TMonthlyCSVReport report(20160, 3);
    report.AddProjectFile(QString(), open.get());
    ASSERT_TRUE(report.BuildRows().HasChains);
    ASSERT_EQ(report.Table().rowCount(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Cell(report, i, mcsvFFuelTypeProducedCode), QString::fromLatin1(cases[i].code)) << i;
        EXPECT_EQ(Cell(report, i, mscvFRFNBOelec), QStringLiteral("n/a")) << i;
    }
    EXPECT_EQ(Cell(report, 0, mcsvFNUTS2CompliantCode), QStringLiteral("N/A"));
    EXPECT_EQ(Cell(report, 3, mscvFRFNBOelec), QStringLiteral("Yes"));
    EXPECT_EQ(Cell(report, 3, mcsvSupplierName), QStringLiteral("Énergie Verte"));
    EXPECT_EQ(Cell(report, 3, mcsvCertificateNr), QStringLiteral("C-9"));
    const QByteArray bytes = report.FileContents();
    // The supplier name's accented first letter must be written as its single cp1252 byte,
    // followed by the comma that ends the field.
    EXPECT_TRUE(bytes.contains("\xc9nergie Verte,")) << "Windows-1252 bytes";
    // 27 commas in the header line means the 28 columns of the Irish supplier set.
    EXPECT_EQ(bytes.split('\n').first().count(','), 27);
}

TEST_F(MonthlyCSVReportTest, RowsOfTwoProjectsFollowTheListThenTheMonth)
{
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    auto other = NewProject(ctFossilSupplier);
    TElemMonth *otherMonth = Month(other.get(), 20150, 0);
    Liquid(otherMonth, "second-1", 10);
    Liquid(otherMonth, "second-2", 11);
    // Saved to disk so the report loads it from its path, not from memory.
    const QString otherFile = Save(other.get(), QStringLiteral("other.ruq"));
    TElemMonth *month = Month(open.get(), 20150, 0);
    Liquid(month, "first-1", 12);

    TMonthlyCSVReport report(20150, 0);
    // The open project is listed under a path in dir, which is also the path the duplicate check
    // compares against.
    report.AddProjectFile(dir.filePath(QStringLiteral("open.ruq")), open.get());
    ASSERT_TRUE(report.AddProjectFile(otherFile));
    // Paths are compared without regard to case, so the upper-cased path counts as the file
    // already listed and is refused.
    EXPECT_FALSE(report.AddProjectFile(otherFile.toUpper())) << "listed once, case ignored";
    ASSERT_EQ(report.ProjectCount(), 2);
    EXPECT_EQ(report.Project(1).Status, QStringLiteral("ok"));
    ASSERT_TRUE(report.BuildRows().HasChains);

    // The grid may sort the table; the file follows its order then.
    const QString path = dir.filePath(QStringLiteral("two.csv"));
    report.WriteFile(path);
    QList<QStringList> rows = ReadBack(path);
    ASSERT_EQ(rows.size(), 4);
    // Rows follow the list of projects first, then the order of chains within each month. Column 1
    // is the internal reference.
    EXPECT_EQ(rows[1][1], QStringLiteral("first-1"));
    EXPECT_EQ(rows[2][1], QStringLiteral("second-1"));
    EXPECT_EQ(rows[3][1], QStringLiteral("second-2"));
    // Sorting the table descending by batch reorders the rows, and the next WriteFile follows that
    // new order.
    report.Table().sort(QStringLiteral("InternalBatch:D"));
    report.WriteFile(path);
    rows = ReadBack(path);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1][1], QStringLiteral("second-2"));
    EXPECT_EQ(rows[3][1], QStringLiteral("first-1"));
}

TEST_F(MonthlyCSVReportTest, LayoutComesFromTheFirstChainFoundInAnyListedProject)
{
    // The open project has no chain in April 2010; the listed one does, in a
    // month of methodology index 1 (the report's month is the same period).
    Month(open.get(), 20100, 0);
    auto other = NewProject(ctFossilSupplier);
    Liquid(Month(other.get(), 20100, 0), "only", 10);
    // The report starts on the later period; the period it actually reports is changed with
    // SetMonth further down.
    TMonthlyCSVReport report(20150, 0);
    report.AddProjectFile(QString(), open.get());
    report.AddProjectFile(QStringLiteral("other.ruq"), other.get());
    // A first pass on a month of index 4 leaves its index behind.
    Liquid(Month(open.get(), 20150, 0), "x", 1);
    ASSERT_TRUE(report.BuildRows().HasChains);
    ASSERT_EQ(report.Methodology(), 4);

    // SetMonth recomputes each project's status. The open project has the month but no chain in
    // it, which is why its status differs from "selected month not found".
    report.SetMonth(20100, 0);
    EXPECT_EQ(report.Project(0).Status, QStringLiteral("no fuel chains defined for this month"));
    EXPECT_EQ(report.Project(1).Status, QStringLiteral("ok"));
    ASSERT_TRUE(report.BuildRows().HasChains);
    // The layout is taken from the first chain found, here in the second project, so index 1
    // replaces the 4 left by the earlier pass.
    EXPECT_EQ(report.Methodology(), 1);
    EXPECT_EQ(report.Table().rowCount(), 1);
    EXPECT_FALSE(MonthlyCSVHasHeader(report.Methodology()));
    // Index 1 has no header, so the file starts directly with the chain's data line.
    EXPECT_TRUE(report.FileContents().startsWith("only,BD,"));
}

TEST_F(MonthlyCSVReportTest, NothingToReportAndUnloadableProjectsAreTold)
{
    const QString broken = dir.filePath(QStringLiteral("broken.ruq"));
    writeAll(broken, "<vyk><not closed");
    const QString missing = dir.filePath(QStringLiteral("missing.ruq"));

    TMonthlyCSVReport report(20150, 0);
    report.AddProjectFile(QString(), open.get());
    // AddProjectFile returns true even when loading fails: the file is still listed, marked
    // LoadFailed, with no project.
    ASSERT_TRUE(report.AddProjectFile(broken));
    ASSERT_TRUE(report.AddProjectFile(missing));
    // The open project has no month at this period.
    EXPECT_EQ(report.Project(0).Status, QStringLiteral("selected month not found"));
    for (int i : {1, 2}) {
        EXPECT_TRUE(report.Project(i).LoadFailed);
        EXPECT_EQ(report.Project(i).Project, nullptr);
        const QString status = report.Project(i).Status;
        EXPECT_TRUE(status.startsWith(QStringLiteral("not loaded: "))) << status.toStdString();
    }
    TMonthlyCSVReport::TBuildResult built = report.BuildRows();
    EXPECT_FALSE(built.HasChains);
    // NotLoaded names the failed files in the order they were listed.
    EXPECT_EQ(built.NotLoaded, QStringList({broken, missing}));
    EXPECT_EQ(report.Table().rowCount(), 0);

    // A later BuildRows picks up the chain added since, and still names the files that could not
    // be loaded.
    Liquid(Month(open.get(), 20150, 0), "kept", 10);
    built = report.BuildRows();
    EXPECT_TRUE(built.HasChains);
    EXPECT_EQ(built.NotLoaded, QStringList({broken, missing}));
    EXPECT_EQ(report.Table().rowCount(), 1);
}

TEST_F(MonthlyCSVReportTest, AProtectedProjectWithoutPasswordIsNotLoaded)
{
    auto other = NewProject(ctFossilSupplier);
    other->SetPassword(QStringLiteral("secret"));
    const QString file = Save(other.get(), QStringLiteral("locked.ruq"));
    TMonthlyCSVReport report(20150, 0);
    // No password is queued, so the fake prompt is cancelled. It is asked exactly once.
    report.AddProjectFile(file); // the fake prompt is cancelled
    EXPECT_EQ(fakeUi.passwordPrompts, 1);
    EXPECT_TRUE(report.Project(0).LoadFailed);
    EXPECT_EQ(report.BuildRows().NotLoaded, QStringList({file}));

    // With the password queued, removing and re-adding the file prompts again, and this time the
    // load succeeds.
    fakeUi.passwords.enqueue(QStringLiteral("secret"));
    report.RemoveProject(0);
    report.AddProjectFile(file);
    EXPECT_FALSE(report.Project(0).LoadFailed);
    // Loaded, but the saved project has no month at this period.
    EXPECT_EQ(report.Project(0).Status, QStringLiteral("selected month not found"));
}

TEST_F(MonthlyCSVReportTest, RowsThatCannotBeComputedStopTheReport)
{
    const struct
    {
        const char *fuel;
        const char *message;
    } cases[] = {
        {"Gas without density", "not a number"},
        {"Gas of zero density", "zero"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fuel);
        auto project = NewProject(ctFossilSupplier);
        TElemMonth *month = Month(project.get(), 20150, 0);
        Liquid(month, "good", 10);
        // The second chain is given a gas fuel whose density is missing or zero. BuildRows throws
        // ETessaly, naming the problem and the chain's batch in quotes.
        Pick(Liquid(month, "bad", 10)->FuelTypeProduced, c.fuel);
        TMonthlyCSVReport report(20150, 0);
        List(report, project.get());
        try {
            report.BuildRows();
            ADD_FAILURE() << "no error";
        } catch (const ETessaly &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String("\"bad\""))) << e.what();
        }
        // The good chain was drawn first, so its row stays; rows built before the bad chain are
        // not removed.
        EXPECT_EQ(report.Table().rowCount(), 1) << "the rows built so far stay";
    }
}

// A chain without a carbon intensity gets its row without the number,
// marked, and is listed with where it is and what it lacks; no file is
// written while it is there. The computable chain's line is the one it has
// without the other chain beside it.
TEST_F(MonthlyCSVReportTest, AChainWithoutResultIsMarkedListedAndNeverWritten)
{
    // UK runs first, because UseIrish switches the shared scheme for everything after it.
    for (const bool irish : {false, true}) {
        SCOPED_TRACE(irish ? "Irish" : "UK");
        if (irish)
            UseIrish();
        auto project = NewProject(irish ? ctIrishSupplier : ctFossilSupplier);
        TElemMonth *month = Month(project.get(), 20200, 3);
        Liquid(month, "good", 23.25);
        TMonthlyCSVReport alone(20200, 3);
        List(alone, project.get());
        // The good chain's file, built on its own, is kept here for a byte-for-byte comparison
        // later.
        alone.BuildRows();
        const QByteArray before = alone.FileContents();

        TElemFuelChain1 *incomplete = IncompleteChain(month, "draft");
        Pick(incomplete->FeedstockType, "Used cooking oil"); // so as to tell the rows apart
        TMonthlyCSVReport report(20200, 3);
        List(report, project.get());
        report.BuildRows();
        ASSERT_EQ(report.Table().rowCount(), 2);
        EXPECT_FALSE(CSVRowWithoutResult(report.Table(), 0));
        // The incomplete row beside it does not change the good chain's data line.
        EXPECT_EQ(BuildDataLine(report.Table(), 0, report.Columns()), BuildDataLine(alone.Table(), 0, alone.Columns()));
        EXPECT_TRUE(CSVRowWithoutResult(report.Table(), 1));
        EXPECT_EQ(Cell(report, 1, mcsvFInternalBatch), QStringLiteral("draft"));
        // A row without a result keeps its batch, and its GHG cell reads No.
        EXPECT_EQ(Cell(report, 1, mcsvFGHGReady), QStringLiteral("No"));

        TChainWithoutResult expected;
        expected.Project = QStringLiteral("p.ruq");
        expected.Year = QStringLiteral("2020");
        // The expected month label is worked out from the project's company type and the period
        // type of the year.
        expected.Month = PeriodLabel(3, PeriodTypeOfYear(2020, project->CompanyType()), 2020, project->CompanyType());
        expected.Chain = QStringLiteral("draft");
        expected.Reason = incomplete->NotComputableReason();
        EXPECT_EQ(report.WithoutResult(), TChainsWithoutResult{expected});
        EXPECT_TRUE(expected.Reason.contains(QStringLiteral("counts any emissions"))) << expected.Reason.toStdString();
        try {
            // FileContents refuses any table with a marked row; the message gives the count of
            // such chains.
            report.FileContents();
            ADD_FAILURE() << "a file with a line without its carbon intensity";
        } catch (const ETessaly &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("1 fuel chain has no carbon intensity."))) << e.what();
        }
        const QString path = dir.filePath(QStringLiteral("never.csv"));
        // WriteFile throws before creating anything, so no file appears at the path.
        EXPECT_THROW(report.WriteFile(path), ETessaly);
        EXPECT_FALSE(QFileInfo::exists(path));

        // Taken out of the month, the file is the one before, byte for byte.
        delete incomplete;
        // The report keeps the previous build's rows and its list of chains without a result until
        // BuildRows runs again.
        report.BuildRows();
        EXPECT_TRUE(report.WithoutResult().isEmpty());
        EXPECT_EQ(report.FileContents(), before);
    }
}

TEST_F(MonthlyCSVReportTest, MissingVoluntarySchemesOrSoilCarbonRaiseTheNote)
{
    const struct
    {
        int company;
        bool schemesGiven, soilGiven;
        bool note;
        // An RFNBO fuel from 2018 whose soil carbon is left to the n/a the
        // chain imposes: the row reports that answer, not "-".
        bool rfnboSoilDefault = false;
    } cases[] = {
        {ctFossilSupplier, true, true, false},
        {ctFossilSupplier, false, true, true},
        {ctFossilSupplier, true, false, true},
        {ctBioliquidsGenerator, false, false, false}, // flagged, but generators get no note
        {ctFossilSupplier, true, true, false, true},
    };
    for (const auto &c : cases) {
        // Each case is traced by its company, given flags and RFNBO choice.
        SCOPED_TRACE(::testing::Message() << c.company << c.schemesGiven << c.soilGiven << c.rfnboSoilDefault);
        // The open project's company type follows each case; it is set back to fossil supplier
        // after the loop.
        open->CompanyTypeProp()->SetAsInteger(c.company);
        auto project = NewProject(c.company);
        // The RFNBO case uses the later year code; the other cases use 20150.
        const int yearCode = c.rfnboSoilDefault ? 20190 : 20150;
        TElemMonth *month = Month(project.get(), yearCode, 0);
        TElemFuelChain1 *chain = Liquid(month, "m", 10);
        if (!c.schemesGiven)
            Pick(chain->VoluntaryScheme1, "-");
        if (!c.soilGiven)
            chain->SoilCarbonAccumulation->SetAsInteger(0);
        if (c.rfnboSoilDefault) {
            Pick(chain->FuelTypeProduced, "Hydrogen - RFNBO");
            // Resetting to the default gives the value the chain imposes for this fuel, which the
            // row writes as n/a.
            chain->SoilCarbonAccumulation->ResetToDefault();
            ASSERT_EQ(chain->SoilCarbonAccumulation->AsInteger(), 3);
        }
        // The note is set by the first chain; this complete row, drawn after it, must not clear
        // it.
        Liquid(month, "complete", 10); // a later complete row does not clear the flag
        TMonthlyCSVReport report(yearCode, 0);
        List(report, project.get());
        ASSERT_TRUE(report.BuildRows().HasChains);
        // The flag is raised whenever schemes or soil carbon are missing, for any company type.
        // Only the note text depends on the company: generators get none.
        EXPECT_EQ(report.MissingInformation(), !(c.schemesGiven && c.soilGiven));
        EXPECT_EQ(!report.MissingInformationWarning().isEmpty(), c.note);
        // The soil cell reads n/a for the RFNBO default, No when the helper's value is kept, and
        // "-" when soil carbon is set to 0.
        const char *soil = c.rfnboSoilDefault ? "n/a" : c.soilGiven ? "No" : "-";
        EXPECT_EQ(Cell(report, 0, mcsvFSoilCarbonAccumulation), QString::fromLatin1(soil));
    }
    open->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
    auto project = NewProject(ctFossilSupplier);
    Pick(Liquid(Month(project.get(), 20150, 0), "m", 10)->VoluntaryScheme1, "-");
    TMonthlyCSVReport report(20150, 0);
    List(report, project.get());
    report.BuildRows();
    // The UK wording of the note, for a report on a fossil supplier's project.
    EXPECT_TRUE(report.MissingInformationWarning().startsWith(
        QStringLiteral("Note that you have not supplied information on 'voluntary scheme' or 'soil carbon "
                       "accumulation' for some or all of your administrative consignments.")));
    // An Irish project's report has the Irish wording, whichever project is open.
    UseIrish();
    auto irish = NewProject(ctIrishSupplier);
    Pick(Liquid(Month(irish.get(), 20150, 0), "m", 10)->VoluntaryScheme1, "-");
    TMonthlyCSVReport irishReport(20150, 0);
    List(irishReport, irish.get());
    irishReport.BuildRows();
    EXPECT_TRUE(
        irishReport.MissingInformationWarning().contains(QStringLiteral("accumulation'\u2019 for some of all")));
    // The UK report was built before the switch to Irish and keeps its UK wording: the wording
    // follows the report's own project.
    EXPECT_TRUE(report.MissingInformationWarning().startsWith(QStringLiteral("Note that you have not supplied")));
}

// A typed text that a spreadsheet would run as a formula is refused where
// it is written, naming the column, the chain and the project; codes and
// numbers that start with "-" are what the scheme expects.
TEST_F(MonthlyCSVReportTest, TypedTextsThatASpreadsheetWouldRunAreRefused)
{
    using TSet = std::function<void(TElemFuelChain1 *)>;
    // These factories return setters, so each case carries the text it types and the field it
    // types it into.
    const auto batch = [](const char *text) -> TSet {
        return [text](TElemFuelChain1 *c) { c->InternalBatch->SetAsText(QString::fromUtf8(text)); };
    };
    const auto consignment = [](const char *text) -> TSet {
        return [text](TElemFuelChain1 *c) { c->AdmConsigmntNo->SetAsText(QString::fromUtf8(text)); };
    };
    const struct
    {
        const char *name;
        bool irish;
        int yearCode; // 2015 and 2016: index 3 on; 2011: index 2, without consignments
        TSet set;
        const char *refused; // the message's start; nullptr: written
    } cases[] = {
        {"a sum", false, 20150, batch("=1+2"),
         "The Internal reference no. \"=1+2\" of the fuel chain \"Chain A\" in the project \"p.ruq\" starts with "
         "\"=\""},
        {"a plus", false, 20150, batch("+44 20 7946 0000"), "The Internal reference no. \"+44 20 7946 0000\""},
        {"a minus", false, 20150, batch("-2+3"), "The Internal reference no. \"-2+3\""},
        {"an at", false, 20150, batch("@SUM(A1:A9)"), "The Internal reference no. \"@SUM(A1:A9)\""},
        {"blanks before it are trimmed", false, 20150, batch("  =cmd|' /C calc'!A0"),
         "The Internal reference no. \"=cmd|' /C calc'!A0\""},
        {"a tab before a consignment", false, 20150, consignment("\t=1"),
         "The Administrative consignment no. \"\t=1\" of the fuel chain \"Chain A\" in the project \"p.ruq\" "
         "starts with a tab"},
        {"a carriage return", false, 20150, consignment("\rADM-7"), "The Administrative consignment no."},
        {"dashes inside", false, 20150, batch("B-17-2"), nullptr},
        {"a consignment no column holds", false, 20110, consignment("=1+2"), nullptr},
        {"Irish supplier", true, 20160,
         [](TElemFuelChain1 *c) { c->SupplierName->SetAsText(QStringLiteral("=HYPERLINK(\"x\")")); },
         "The Supplier name \"=HYPERLINK(\"x\")\""},
        {"Irish certificate", true, 20160,
         [](TElemFuelChain1 *c) { c->CertificateNr->SetAsText(QStringLiteral("-C9")); }, "The Certificate number"},
        {"Irish support", true, 20160,
         [](TElemFuelChain1 *c) { c->SupportConsignmentInfo->SetAsText(QStringLiteral("+grant")); },
         "The Type of support system"},
    };
    // The Irish cases last: the open project's scheme decides the columns.
    for (const auto &c : cases) {
        // Irish cases come last, since UseIrish leaves the open project on the Irish scheme.
        SCOPED_TRACE(c.name);
        if (c.irish)
            UseIrish();
        auto project = NewProject(c.irish ? ctIrishSupplier : ctFossilSupplier);
        // Year code 20110 is reported at period 0 and the others at period 3, matching the indices
        // given in the case field's comment.
        const int period = c.yearCode == 20110 ? 0 : 3;
        TElemFuelChain1 *chain = Liquid(Month(project.get(), c.yearCode, period), "B-1", 20);
        // The caption is the chain name that the refusal message quotes.
        chain->CaptionProp()->SetAsText(QStringLiteral("Chain A"));
        c.set(chain);
        TMonthlyCSVReport report(c.yearCode, period);
        List(report, project.get());
        // A refused text surfaces as EConvertError from this block, and the catch checks the
        // message.
        try {
            ASSERT_TRUE(report.BuildRows().HasChains);
            EXPECT_FALSE(c.refused) << "written";
            EXPECT_EQ(report.Table().rowCount(), 1);
            EXPECT_FALSE(report.FileContents().isEmpty());
        } catch (const EConvertError &e) {
            ASSERT_TRUE(c.refused) << e.what();
            // The message names the column title, the text as typed, the chain and the project,
            // then says which leading character caused the refusal.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.refused))) << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String("would run it as a formula"))) << e.what();
            // A refused row is not kept, so the table is left empty.
            EXPECT_EQ(report.Table().rowCount(), 0) << "the row is not kept";
        }
    }
}

// The suggested name gives the dates of the month reported, under the
// calendar of its year: the fifteenth-to-fourteenth months of a fossil
// supplier end with April 2018, then every month is a calendar month.
TEST_F(MonthlyCSVReportTest, TheSuggestedNameGivesTheMonthsOwnDates)
{
    const struct
    {
        TCompanyType company;
        int yearCode, period;
        const char *name;
    } cases[] = {
        {ctFossilSupplier, 20150, 0, "MonthlyReport 15 Apr 2015 to 14 May.csv"},
        {ctFossilSupplier, 20230, 1, "MonthlyReport 01 Jan 2023 to 31 Jan.csv"},
        {ctRenewableSupplier, 20230, 1, "MonthlyReport 01 Jan 2023 to 31 Jan.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TElemProject> project = NewProject(c.company);
        TMonthlyCSVReport report(c.yearCode, c.period);
        // The project path's folder becomes the suggested name's folder. A fossil supplier's code
        // 20150 at period 0 gives a mid-month span, while code 20230 at period 1 gives a calendar
        // month for both company types.
        report.AddProjectFile(QStringLiteral("/data/p.ruq"), project.get());
        EXPECT_EQ(report.SuggestFileName(), QStringLiteral("/data/") + QString::fromUtf8(c.name));
    }
}

TEST_F(MonthlyCSVReportTest, SuggestedFileNameAndWriting)
{
    TMonthlyCSVReport report(20150, 0);
    // With no project listed there is no name to suggest.
    EXPECT_TRUE(report.SuggestFileName().isEmpty());
    report.AddProjectFile(QString(), open.get());
    const QString label = dm->PeriodLabel(0, open->PeriodType(), 2015);
    ASSERT_FALSE(label.isEmpty());
    // A project listed with an empty path gives a bare file name with no folder.
    EXPECT_EQ(report.SuggestFileName(), QStringLiteral("MonthlyReport ") + label + QStringLiteral(".csv"))
        << "an unsaved project gives no folder";
    // A period label ending in a full stop must not double up with the extension.
    EXPECT_FALSE(report.SuggestFileName().contains(QStringLiteral("..csv")));
    report.RemoveProject(0);
    report.AddProjectFile(QStringLiteral("/data/projects/a.ruq"), open.get());
    EXPECT_EQ(report.SuggestFileName(),
              QStringLiteral("/data/projects/MonthlyReport ") + label + QStringLiteral(".csv"));

    Liquid(Month(open.get(), 20150, 0), "w", 10);
    ASSERT_TRUE(report.BuildRows().HasChains);
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // The older file is longer than the new one. Reading back exactly FileContents shows that no
    // tail of it is left behind.
    writeAll(path, "an older, longer file that must go away entirely\r\n");
    report.WriteFile(path);
    EXPECT_EQ(readAll(path), report.FileContents());
    // A missing folder raises EInOutError, not a silent failure.
    EXPECT_THROW(report.WriteFile(dir.filePath(QStringLiteral("no/such/folder/out.csv"))), EInOutError);
    {
        // The disk takes a part of the new file: an error, and the old file stays whole.
        const QByteArray good = readAll(path);
        Liquid(Month(open.get(), 20150, 0), "x", 20);
        Liquid(Month(open.get(), 20150, 0), "y", 30);
        ASSERT_TRUE(report.BuildRows().HasChains);
        ASSERT_GT(report.FileContents().size(), 64);
        // DiskFull lets only 64 bytes through; the assertion above makes sure the new file is
        // longer than that, so the write must fail.
        testsupport::DiskFull full(64);
        EXPECT_THROW(report.WriteFile(path), EInOutError);
        // The failed write leaves the earlier file unchanged, so the target is not cut short
        // before the new content is fully written.
        EXPECT_EQ(readAll(path), good);
    }
    // After the DiskFull scope ends, the rows are rebuilt and written, so the next comparison
    // starts from the full three-chain file.
    ASSERT_TRUE(report.BuildRows().HasChains);
    report.WriteFile(path);

    // A batch number the code page cannot hold is named, and the old file stays.
    const QByteArray before = readAll(path);
    // The cell is set directly in the table to a text with letters cp1252 lacks, so WriteFile must
    // fail to convert it.
    report.Table().setValue(0, QStringLiteral("InternalBatch"), QStringLiteral("Łódź-1"));
    try {
        report.WriteFile(path);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        // The message gives the text, the column title and the row counted from 1.
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("\"Łódź-1\" of the column \"Internal reference no.\" in row 1")))
            << e.what();
    }
    // The conversion failure leaves the file on disk exactly as it was.
    EXPECT_EQ(readAll(path), before);
}

} // namespace
