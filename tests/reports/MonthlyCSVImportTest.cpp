// Reading monthly CSV files back into fuel chains: the fields, the header,
// a line's values and whole files written by Python's csv module.

#include "uMonthlyCSVImport.h"

#include "ReportDataModule.h"
#include "uElemFuelChain2.h"
#include "uReportMonthlyCSV.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

using namespace testsupport;

namespace {

// ---------------------------------------------------------------------------
// Fields and header, without defaults

TEST(MonthlyCSVImportFields, NextFieldHonoursQuotes)
{
    // Each case gives a line and the fields NextCSVField yields when it is called over and over on
    // that line.
    const struct
    {
        const char *line;
        QStringList fields; // cut off one after another until the line is empty
    } cases[] = {
        {"12,BD, x ", {"12", "BD", " x "}},
        {"no comma", {"no comma"}},
        {"\"A,1\",next", {"A,1", "next"}},
        {"\"say \"\"hi\"\"\",z", {"say \"hi\"", "z"}},
        {"\"\",\"\"", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {"\"open, never closed", {"open, never closed"}},
    };
    // Each call takes one field and its comma off the front of line, so the loop ends when the
    // line is used up; spaces are kept, as " x " shows, and a doubled quote inside quotes becomes
    // one quote.
    for (const auto &c : cases) {
        QString line = QString::fromUtf8(c.line);
        QStringList got;
        // An unclosed quote runs to the end of the line, as the last case expects.
        while (!line.isEmpty())
            got << NextCSVField(line);
        EXPECT_EQ(got, c.fields) << c.line;
    }
}

TEST(MonthlyCSVImportFields, TitlesNormaliseToCapitalsAndDigits)
{
    // Letters become capitals and digits stay; spaces, brackets, signs and ³ are all dropped, so
    // "Nm³" ends as NM.
    EXPECT_EQ(NormalizeCSVTitle(QStringLiteral("Quantity of fuel (liquid=litres / gas=Nm³)")),
              QStringLiteral("QUANTITYOFFUELLIQUIDLITRESGASNM"));
    EXPECT_EQ(NormalizeCSVTitle(QStringLiteral("  carbon intensity g co2e/mj ")),
              QStringLiteral("CARBONINTENSITYGCO2EMJ"));
    // An empty title gives an empty result.
    EXPECT_EQ(NormalizeCSVTitle(QString()), QString());
}

TEST(MonthlyCSVImportFields, HeaderRecognition)
{
    // Short name for the marker of a column that keeps its place but is not read.
    const int I = CSVIgnoredColumn;
    // Each case pairs a line with the columns ParseCSVHeader must find; an empty TCSVColumns means
    // the line is not a header.
    const struct
    {
        const char *name;
        const char *line;
        TCSVColumns columns;
    } cases[] = {
        {"UK titles in any case and punctuation",
         "  FUEL TYPE,quantity of fuel liquid litres gas nm, Carbon-Intensity g CO2e / MJ\t",
         {mcsvFFuelTypeProducedCode, mcsvFQuantityFuel, mcsvFCarbonIntensity}},
        {"early and Irish titles",
         "Internal batch no.,Accuracy level,Certificate number",
         {mcsvFInternalBatch, mcsvFAccuracyLevel, mcsvCertificateNr}},
        {"an empty title keeps its column",
         "Fuel type,,Country of origin,\"\",Carbon intensity g CO2e/MJ",
         {mcsvFFuelTypeProducedCode, I, mcsvFCountryOriginCode, I, mcsvFCarbonIntensity}},
        {"one unknown title: data", "Fuel type,Colour", {}},
        {"a data line", "1000,BD,WH,ES,FS,CL,30,1,0,0,B-1", {}},
        {"no title at all", ",,", {}},
    };
    // Titles are matched after normalising, so case, spaces, tabs and punctuation do not matter; a
    // single unknown title, a data line or a line of only empty titles makes the whole line data.
    for (const auto &c : cases)
        EXPECT_EQ(ParseCSVHeader(QString::fromUtf8(c.line)), c.columns) << c.name;
}

TEST(MonthlyCSVImportFields, LineFillsTheSlotsOfItsColumns)
{
    // Four columns, the second ignored; the slots are indexed by field, not by column position.
    const TCSVColumns columns = {mcsvFInternalBatch, CSVIgnoredColumn, mcsvFFuelTypeProducedCode, mcsvFQuantityFuel};
    // Fields are trimmed of spaces and tabs, so the quoted batch keeps its comma and BD loses its
    // tabs; the missing fourth field leaves the quantity empty.
    const TCSVSlots slots = ReadCSVLine(QStringLiteral("\"A,1\" , skipped ,\tBD\t"), columns);
    EXPECT_EQ(slots[mcsvFInternalBatch], QStringLiteral("A,1"));
    EXPECT_EQ(slots[mcsvFFuelTypeProducedCode], QStringLiteral("BD"));
    EXPECT_TRUE(slots[mcsvFQuantityFuel].isEmpty()) << "a missing field leaves its slot empty";
    // Six fields on four columns: e and f have no column and are dropped, and b falls on the
    // ignored column, so no slot holds it.
    const TCSVSlots extra = ReadCSVLine(QStringLiteral("a,b,c,d,e,f"), columns);
    EXPECT_EQ(extra[mcsvFQuantityFuel], QStringLiteral("d"));
    // Every slot other than the three read fields must stay empty, which also shows the ignored
    // column wrote nowhere.
    for (int i = 0; i < MonthlyCSVFieldCount; ++i)
        if (i != mcsvFInternalBatch && i != mcsvFFuelTypeProducedCode && i != mcsvFQuantityFuel) {
            EXPECT_TRUE(extra[std::size_t(i)].isEmpty()) << "slot " << i;
        }
}

TEST(MonthlyCSVImportFields, FileBytesBecomeLines)
{
    // CR LF and a bare LF both end a line, and a final terminator adds no empty line.
    EXPECT_EQ(MonthlyCSVLines("a\r\nb\nc\r\n"), QStringList({"a", "b", "c"}));
    // Without a byte-order mark the bytes are read as Windows-1252, where 0xB3 is ³.
    EXPECT_EQ(MonthlyCSVLines("Nm\xb3,x"), QStringList({QStringLiteral("Nm³,x")})) << "Windows-1252";
    // After a UTF-8 byte-order mark the mark is dropped and the rest read as UTF-8; the blank line
    // between the two terminators is kept as an empty line.
    EXPECT_EQ(MonthlyCSVLines("\xEF\xBB\xBFNm\xC2\xB3\r\n\r\n"), QStringList({QStringLiteral("Nm³"), QString()}))
        << "UTF-8 after a byte-order mark";
    // No bytes give no lines at all, not one empty line.
    EXPECT_TRUE(MonthlyCSVLines({}).isEmpty());
}

// ---------------------------------------------------------------------------
// Lines into chains

class MonthlyCSVImport : public ReportDataModule
{
protected:
    // Each test opens the csvimport fixture; its dm and open project are used below.
    MonthlyCSVImport() : ReportDataModule("csvimport") {}

    void SetUp() override
    {
        ReportDataModule::SetUp();
        // Every fixture test adds its chains to this month unless it passes another.
        month = Month(open.get(), 20150, 0); // methodology index 4
        // The codes and item texts expected below come from this defaults version, so the test
        // stops if the month picks another one.
        ASSERT_EQ(month->DefaultsVersion()->Ident, QStringLiteral("20150415000000"));
    }

    // The import context: the month's own defaults version, the loaded defaults and the scheme, UK
    // unless one is given.
    TCSVImportContext Context(TSchemeType scheme = stUK) const
    {
        return {month->DefaultsVersion(), dm->Defaults(), scheme};
    }

    // The rows written by Python's csv module (CR LF, Windows-1252).
    QString WriteWithPython(const QList<QStringList> &rows, const char *name = "import.csv")
    {
        // Rows reach the script as one compact JSON array of string arrays on stdin, so any text,
        // commas and quotes included, reaches csv.writer unchanged.
        QJsonArray json;
        for (const QStringList &row : rows)
            json.append(QJsonArray::fromStringList(row));
        const QString path = dir.filePath(QLatin1String(name));
        const QString script = QStringLiteral("import csv, json, sys\n"
                                              "rows = json.loads(sys.stdin.read())\n"
                                              "with open(sys.argv[1], 'w', encoding='cp1252', newline='') as f:\n"
                                              "    csv.writer(f, lineterminator='\\r\\n').writerows(rows)\n");
        QByteArray out, err;
        // EXPECT rather than ASSERT, because googletest's fatal assertions only work in functions
        // returning void; a failed run still returns the path.
        EXPECT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path},
                             QJsonDocument(json).toJson(QJsonDocument::Compact), &out, &err),
                  0)
            << err.toStdString();
        return path;
    }

    // Imports the file into the month at (15, 15); the error boxes' texts.
    QStringList Import(const QString &path, TElemMonth *into = nullptr)
    {
        QStringList errors;
        // Chains go into into, or else the fixture's month, starting at x 15, y 15; each line
        // error becomes its message box text through CSVLineErrorText, and the created chains are
        // kept in imported.
        imported = ImportMonthlyCSV(into ? into : month, MonthlyCSVLines(readAll(path)), Context(), 15, 15,
                                    [&](int line, const QString &reason) { errors << CSVLineErrorText(line, reason); });
        return errors;
    }

    // Set in SetUp to the open project's month of year code 20150, period 0.
    TElemMonth *month = nullptr;
    // The chains the last Import created, in line order, with failed lines left out.
    QList<TElemFuelChain *> imported;
    QLocale saved;
};

// Ten titles in mixed case and punctuation, in an order unlike the default one, so a header read
// wrongly puts values into the wrong answers.
const QStringList kUKHeader = {"internal REFERENCE no",
                               "Fuel Type",
                               "Quantity of fuel (liquid=litres / gas=Nm³)",
                               "Biofuel feedstock",
                               "COUNTRY OF ORIGIN",
                               "Land-use on 1 Jan 2008",
                               "Carbon intensity g CO2e/MJ",
                               "Biofuel production process",
                               "Voluntary Scheme 1",
                               "Type of GHG data"};

TEST_F(MonthlyCSVImport, HeaderedFileGivesOneChainPerLineWithItemsByCode)
{
    // The file is written by python3, so without it the test is skipped rather than failed.
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    // The second row fills only some answers: empty land use and scheme, an unknown process XX,
    // and lower-case codes.
    const QString path = WriteWithPython({kUKHeader,
                                          {"A,1", "BD", "1234.5", "WH", "ES", "CL", "23.25", "NG", "FS", "ACT"},
                                          {"Gas-1", "bm", "2048", "uco", "BR", "", "-0.5", "XX", "", "DEF"}});
    // Python quotes the batch because it holds a comma, and the import must undo that.
    EXPECT_TRUE(readAll(path).contains("\"A,1\",BD")) << "the batch is quoted in the file";
    EXPECT_EQ(Import(path), QStringList());
    ASSERT_EQ(imported.size(), 2);
    ASSERT_EQ(month->ChildCount(), 2);

    TElemFuelChain *liquid = imported[0];
    // The fuel type picks the element kind: BD gives a liquid FuelChain1, bm a gas FuelChain2.
    EXPECT_EQ(liquid->Kind(), TKind::FuelChain1);
    EXPECT_EQ(liquid->InternalBatch->AsText(), QStringLiteral("A,1"));
    EXPECT_EQ(liquid->FuelTypeProduced->ItemText(), QStringLiteral("Biodiesel"));
    EXPECT_EQ(liquid->FeedstockType->ItemText(), QStringLiteral("Wheat"));
    EXPECT_EQ(liquid->CountryOrigin->ItemText(), QStringLiteral("Spain"));
    EXPECT_EQ(liquid->LandUse301105->ItemText(), QStringLiteral("Cropland"));
    EXPECT_EQ(liquid->ProcessType->ItemText(), QStringLiteral("Natural gas boiler"));
    EXPECT_EQ(liquid->VoluntaryScheme1->ItemText(), QStringLiteral("Full scheme"));
    EXPECT_EQ(liquid->GHGdataType->ItemText(), QStringLiteral("Actual values"));
    EXPECT_DOUBLE_EQ(liquid->FuelQuantity->AsFloat(), 1234.5);
    // For a liquid chain the output quantity equals the quantity read.
    EXPECT_DOUBLE_EQ(liquid->FuelQuantityOutput->AsFloat(), 1234.5);
    EXPECT_DOUBLE_EQ(liquid->TotalContributionMJWhenAlone->AsFloat(), 23.25);
    // Each chain on the row of its line (the header is line 0).
    EXPECT_EQ(liquid->XPosProp()->AsInteger(), 15);
    EXPECT_EQ(liquid->YPosProp()->AsInteger(), 105);

    TElemFuelChain *gas = imported[1];
    EXPECT_EQ(gas->Kind(), TKind::FuelChain2);
    EXPECT_EQ(gas->FuelTypeProduced->ItemText(), QStringLiteral("Biomethane"));
    EXPECT_EQ(gas->FeedstockType->ItemText(), QStringLiteral("Used cooking oil"));
    EXPECT_DOUBLE_EQ(gas->FuelQuantity->AsFloat(), 2048) << "a gas quantity is kept as read";
    EXPECT_EQ(gas->ProcessType->ItemText(), QStringLiteral("Not applicable")) << "an unknown process is N/A";
    EXPECT_EQ(gas->LandUse301105->ItemIndex(), -1) << "an empty code finds no item here";
    EXPECT_EQ(gas->YPosProp()->AsInteger(), 195);
}

TEST_F(MonthlyCSVImport, FileWithoutHeaderReadsTheDefaultOrder)
{
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    // Quantity, fuel type, feedstock, country, standard, land use, carbon
    // intensity, accuracy, env. level, social level, batch.
    const QString path = WriteWithPython({{}, {"1000", "BD", "UCO", "GB", "FS", "GL", "31.5", "2", "x", "x", "E1"}});
    EXPECT_EQ(Import(path), QStringList());
    ASSERT_EQ(imported.size(), 1);
    TElemFuelChain *chain = imported[0];
    EXPECT_DOUBLE_EQ(chain->FuelQuantity->AsFloat(), 1000);
    EXPECT_EQ(chain->FeedstockType->ItemText(), QStringLiteral("Used cooking oil"));
    EXPECT_EQ(chain->CountryOrigin->ItemText(), QStringLiteral("United Kingdom"));
    EXPECT_EQ(chain->Standard->ItemText(), QStringLiteral("Full scheme"));
    EXPECT_EQ(chain->LandUse301105->ItemText(), QStringLiteral("Grassland"));
    EXPECT_DOUBLE_EQ(chain->TotalContributionMJWhenAlone->AsFloat(), 31.5);
    EXPECT_EQ(chain->ModuleAccuracyLevel->AsInteger(), 2);
    EXPECT_EQ(chain->InternalBatch->AsText(), QStringLiteral("E1"));
    EXPECT_EQ(chain->YPosProp()->AsInteger(), 105) << "the empty first line keeps its row";
}

TEST_F(MonthlyCSVImport, FailedLinesAreToldLeaveNothingAndTheImportGoesOn)
{
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    const QString path = WriteWithPython({kUKHeader,
                                          {"ok-1", "BD", "10", "WH", "ES", "CL", "20"},
                                          {"bad-quantity", "BD", "ten", "WH", "ES", "CL", "20"},
                                          {"unknown", "ZZZ", "10", "WH", "ES", "CL", "20"},
                                          {"old code", "OLDBD", "10", "WH", "ES", "CL", "20"},
                                          {"only old", "ORO", "10", "WH", "ES", "CL", "20"},
                                          {"no intensity", "BD", "10", "WH", "ES", "CL", ""},
                                          {"ok-2", "HVO", "10", "WH", "ES", "CL", "20"}});
    const QStringList errors = Import(path);
    ASSERT_EQ(errors.size(), 4) << errors.join(u'|').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error while reading CSV file at line 2\r\n")))
        << errors[0].toStdString();
    // The quantity error quotes the text it could not read.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("ten")));
    EXPECT_EQ(errors[1], QStringLiteral("Error while reading CSV file at line 3\r\nUnknown biofuel type code (ZZZ)"));
    // A code only an older version knows is imported when the month's own
    // version has its fuel type, and refused when it has not.
    EXPECT_EQ(errors[2], QStringLiteral("Error while reading CSV file at line 5\r\nUnknown biofuel type code (ORO)"));
    EXPECT_TRUE(errors[3].startsWith(QStringLiteral("Error while reading CSV file at line 6\r\n")));

    // Collects the batches actually left in the month, to show that failed lines created no
    // element.
    QStringList batches;
    for (int i = 0; i < month->ChildCount(); ++i)
        batches << static_cast<TElemFuelChain *>(month->ChildElement(i))->InternalBatch->AsText();
    EXPECT_EQ(batches, QStringList({"ok-1", "old code", "ok-2"})) << "no element is left of a failed line";
    EXPECT_EQ(imported.size(), 3);
    EXPECT_EQ(imported[1]->FuelTypeProduced->ItemText(), QStringLiteral("Biodiesel"));
    EXPECT_EQ(imported[1]->Kind(), TKind::FuelChain1);
    EXPECT_EQ(imported[2]->YPosProp()->AsInteger(), 7 * 90 + 15);
}

TEST_F(MonthlyCSVImport, HeaderWithAnEmptyTitleKeepsTheLaterColumnsInPlace)
{
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    // The second title is empty, so its column is skipped and the three later ones keep their
    // positions.
    const QString path = WriteWithPython({{"Fuel type", "", "Quantity of fuel (liquid=litres / gas=Nm³)",
                                           "Carbon intensity g CO2e/MJ", "Internal reference no."},
                                          {"BD", "a note", "500", "12.5", "B-9"}});
    EXPECT_EQ(Import(path), QStringList());
    ASSERT_EQ(imported.size(), 1);
    EXPECT_DOUBLE_EQ(imported[0]->FuelQuantity->AsFloat(), 500);
    EXPECT_DOUBLE_EQ(imported[0]->TotalContributionMJWhenAlone->AsFloat(), 12.5);
    EXPECT_EQ(imported[0]->InternalBatch->AsText(), QStringLiteral("B-9"));
}

TEST_F(MonthlyCSVImport, AnswerColumnsMapToTheirCodes)
{
    // Only the fuel, quantity and intensity slots are filled, so every other answer stays empty
    // while the cases below change one slot at a time.
    TCSVSlots slots;
    slots[mcsvFFuelTypeProducedCode] = QStringLiteral("BD");
    slots[mcsvFQuantityFuel] = QStringLiteral("1");
    slots[mcsvFCarbonIntensity] = QStringLiteral("1");
    // A region code leaves the answer as a new chain has it.
    const int untouched = CreateElement<TElemFuelChain1>(month, dmForce)->NUTS2Compliant->AsInteger();

    // Each NUTS2 cell, with the compliance it must give and the region item, if any.
    const struct
    {
        const char *cell;
        std::optional<int> compliant; // none: as the chain had it
        const char *region;           // item text, nullptr none
    } nuts2[] = {
        {"", 2, "Unknown region"},   {"NA", 2, "Unknown region"},  {"n/a", 2, "Unknown region"},
        {"No", 0, "Unknown region"}, {"YES", 1, "Unknown region"}, {"U/K", 2, "Unknown region"},
        {"es11", {}, "Galicia"},     {"XX99", {}, nullptr},
    };
    // Each case makes a new chain in the month, so the cases share no chain; only the NUTS2 slot
    // changes between them.
    for (const auto &c : nuts2) {
        slots[mcsvFNUTS2CompliantCode] = QString::fromUtf8(c.cell);
        TElemFuelChain *chain = CreateCSVChain(month, CSVChainValues(slots, Context()));
        // Empty, NA, n/a and U/K all give 2 with Unknown region; No gives 0 and YES 1; a region
        // code in any case selects its region and leaves compliance as a new chain has it; an
        // unknown code selects no region.
        EXPECT_EQ(chain->NUTS2Compliant->AsInteger(), c.compliant.value_or(untouched)) << c.cell;
        if (c.region)
            EXPECT_EQ(chain->NUTS2Region->ItemText(), QString::fromUtf8(c.region)) << c.cell;
        else
            EXPECT_EQ(chain->NUTS2Region->ItemIndex(), -1) << c.cell;
    }

    const struct
    {
        const char *cell;
        int answer;
    } soil[] = {{"No", 1}, {"YES", 2}, {"n/a", 3}, {"x", 0}};
    // Soil answers use the chain's 0 to 3 scale: No 1, Yes 2, n/a 3, and anything else 0.
    for (const auto &c : soil) {
        slots[mcsvFSoilCarbonAccumulation] = QString::fromUtf8(c.cell);
        EXPECT_EQ(CSVChainValues(slots, Context()).SoilCarbon, c.answer) << c.cell;
    }

    // One values struct checks four readings at once: yes/no text for the flags, and numbers or
    // names for the rest.
    slots[mcsvFPlantInOperation] = QStringLiteral("yes");
    slots[mcsvFEquivalenceTrading] = QStringLiteral("Yes");
    slots[mcsvFAccuracyLevel] = QStringLiteral("three");
    slots[mcsvFEnvLevel] = QStringLiteral("no such scheme");
    const TCSVChainValues v = CSVChainValues(slots, Context());
    // The same "yes" sets the PlantInOperation flag, though it gives PlantInOp no code.
    EXPECT_TRUE(v.PlantInOperation);
    EXPECT_TRUE(v.EquivalenceTrading);
    // An accuracy that is no number and an env level that names no scheme both fall to 0.
    EXPECT_EQ(v.AccuracyLevel, 0);
    EXPECT_EQ(v.EnvLevel, 0);
    EXPECT_EQ(v.PlantInOp, 0) << "\"yes\" is no number: the item of code 0";
}

// The plant answer a file gives comes back as the code it was written for,
// in the period of the month the chain goes to; a UK "No" names no date
// (an unanswered chain is written "No" too) and comes back unanswered.
TEST(MonthlyCSVPlantAnswer, TheCodeTheReportWroteTheAnswerFor)
{
    // Scheme, month period, the answer read, and the plant code it must give.
    const struct
    {
        TSchemeType scheme;
        int period;
        const char *answer;
        int code;
    } cases[] = {
        {stUK, 7, "Yes", 4},
        {stUK, 7, "no", 0},
        {stUK, 5, "YES", 4},
        {stUK, 3, "Yes", 2},
        {stUK, 3, "No", 0},
        {stUK, 2, "Yes", 1},
        {stUK, 2, "No", 0},
        {stUK, 0, "Yes", 0},
        {stUK, 7, "-", 0},
        {stUK, 7, " 6 ", 6},
        {stUK, -1, "Yes", 0},
        {stIrish, 7, "before 2015", 4},
        {stIrish, 7, "Between 2015 and 2021", 5},
        {stIrish, 7, "after 2021", 6},
        {stIrish, 7, "-", 0},
        {stIrish, 7, "Yes", 0},
    };
    // In UK, Yes gives 4 in periods 5 and 7, 2 in period 3, 1 in period 2, and 0 in period 0 or
    // -1; a number is trimmed and taken as the code, so " 6 " gives 6; Irish phrases match in any
    // case, and a bare Yes gives 0.
    for (const auto &c : cases)
        EXPECT_EQ(PlantCodeOfAnswer(QString::fromUtf8(c.answer), c.scheme, c.period), c.code)
            << c.answer << " in period " << c.period;
}

TEST_F(MonthlyCSVImport, IrishCodesNameFuelTypeAndEndUse)
{
    // Both lookups go through the fixture month's defaults version.
    TDefVersion *version = month->DefaultsVersion();
    const struct
    {
        TSchemeType scheme;
        const char *code;
        const char *guid;
        int endUse;
    } cases[] = {
        {stIrish, "hvo OFF-road", "F0000000-0000-0000-0000-000000000005", 1},
        {stIrish, "HVO", "F0000000-0000-0000-0000-000000000005", -1},
        {stUK, "HVO off-road", "", -1},
        {stUK, "bd", "F0000000-0000-0000-0000-000000000000", -1},
        {stUK, "", "", -1},
    };
    for (const auto &c : cases) {
        // endUse starts at 99, so each case shows it is written every time: 1 for an Irish
        // off-road code, -1 otherwise.
        int endUse = 99;
        // An Irish off-road code names the same fuel type as its plain code; UK knows no off-road
        // code and gives an empty GUID, as it does for an empty code.
        EXPECT_EQ(ResolveBiofuelTypeCode(version, c.scheme, QString::fromUtf8(c.code), endUse),
                  QString::fromLatin1(c.guid))
            << c.code;
        EXPECT_EQ(endUse, c.endUse) << c.code;
    }
    // A known fuel type GUID gives its index and type; one the version lacks gives -1 for both.
    int index = 0, type = 0;
    FuelTypeIndexAndType(version, QStringLiteral("F0000000-0000-0000-0000-000000000001"), index, type);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(type, 0);
    FuelTypeIndexAndType(version, QStringLiteral("F0000000-0000-0000-0000-000000000007"), index, type);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(type, -1);
}

TEST_F(MonthlyCSVImport, ReportOfLiquidChainsReadsBack)
{
    // Two liquid chains; the first batch holds a comma and a space, so the written file must quote
    // it.
    struct Chain
    {
        const char *batch, *fuel, *feedstock, *country, *landUse;
        double litres, ci;
    };
    const Chain chains[] = {
        {"B-17, lot 2", "Biodiesel", "Wheat", "Spain", "Cropland", 1234.5, 23.25},
        {"B-18", "Biodiesel HVO", "Used cooking oil", "Brazil", "Grassland", 800, 11},
    };
    for (const Chain &c : chains) {
        auto *chain = CreateElement<TElemFuelChain1>(month, dmForce);
        // Selects the item by its text in the map the property names; the ASSERT inside the lambda
        // leaves only the lambda, so a missing item is reported but the chain is still built.
        auto pick = [&](TVYKList *property, const char *text) {
            TDefMap *map = month->DefaultsVersion()->Maps->MapByIdent(property->MapName());
            property->SelectItemIndex(map->IndexOfItemText(QString::fromUtf8(text)));
            ASSERT_EQ(property->ItemText(), QString::fromUtf8(text));
        };
        chain->InternalBatch->SetAsText(QString::fromUtf8(c.batch));
        pick(chain->FuelTypeProduced, c.fuel);
        pick(chain->FeedstockType, c.feedstock);
        pick(chain->CountryOrigin, c.country);
        pick(chain->LandUse301105, c.landUse);
        pick(chain->ProcessType, "Natural gas boiler");
        chain->FuelQuantity->SetAsFloat(c.litres);
        chain->TotalContributionMJWhenAlone->SetAsFloat(c.ci);
    }
    // Same year code and period as the fixture month, so the report reads the chains just made.
    TMonthlyCSVReport report(20150, 0);
    ASSERT_TRUE(report.AddProjectFile(QString(), open.get()));
    ASSERT_TRUE(report.BuildRows().HasChains);
    // A report of methodology 3 or later has a header line, which the import then reads.
    ASSERT_GE(report.Methodology(), 3);
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    report.WriteFile(path);

    // Imports into period 1 of the same year, so the imported chains are not mixed with the ones
    // the report was built from.
    TElemMonth *empty = Month(open.get(), 20150, 1);
    EXPECT_EQ(Import(path, empty), QStringList());
    ASSERT_EQ(imported.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(chains[i].batch);
        TElemFuelChain *chain = imported[i];
        EXPECT_EQ(chain->Kind(), TKind::FuelChain1);
        EXPECT_EQ(chain->InternalBatch->AsText(), QString::fromUtf8(chains[i].batch));
        EXPECT_EQ(chain->FuelTypeProduced->ItemText(), QString::fromUtf8(chains[i].fuel));
        EXPECT_EQ(chain->FeedstockType->ItemText(), QString::fromUtf8(chains[i].feedstock));
        EXPECT_EQ(chain->CountryOrigin->ItemText(), QString::fromUtf8(chains[i].country));
        EXPECT_EQ(chain->LandUse301105->ItemText(), QString::fromUtf8(chains[i].landUse));
        EXPECT_EQ(chain->ProcessType->ItemText(), QStringLiteral("Natural gas boiler"));
        EXPECT_DOUBLE_EQ(chain->FuelQuantity->AsFloat(), chains[i].litres);
        // The report writes intensity to one decimal, so 23.25 comes back 0.05 off; 0.051 allows
        // that plus rounding error.
        EXPECT_NEAR(chain->TotalContributionMJWhenAlone->AsFloat(), chains[i].ci, 0.051);
    }
}

} // namespace
