// The printed projects report: its pages checked on the engine's layout,
// then as a PDF read by poppler-utils. The four tables are filled by hand,
// so each case shows the rows it needs.

#include "ProjectsReportLayout.h"

#include "PdfTools.h"
#include "ReportEngine.h"
#include "uProjectsReport.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

using pdftools::kPrinted;
using pdftools::Text;

// Builds the four tables of a TProjectsReport by hand, one row per helper call, with every value
// fixed except the ones a case passes in; each test makes its own Tables, so no rows leak from one
// case to the next.
struct Tables
{
    TProjectsReport report; // owns the four tables, with their fields

    // A project's information; `included` is what it gives the report and
    // `unsaved` the note of an open project with changes not saved.
    void File(const char *title, const char *country = "Ireland",
              const QString &included = QStringLiteral("From Jan 2012 to Dec 2014 (3 consignments)"),
              const QString &unsaved = {})
    {
        // The values follow the field order of the Files table. The second of the two date-times
        // is the one fiDates prints first, and the last value, "Irish", is what fiScheme shows.
        report.Files().appendRow(
            {QStringLiteral("p.ruq"), QString::fromUtf8(title), QStringLiteral("Pellam Fuels"),
             QStringLiteral("1 Quay Road"), QStringLiteral("D02"), QStringLiteral("Dublin"), QString::fromUtf8(country),
             QStringLiteral("Ann Analyst"), QStringLiteral("ann@example.org"), QStringLiteral("+353 1 234"),
             QStringLiteral("Deliveries of the year"), QStringLiteral("From Jan 2012 to Dec 2014"),
             QDateTime(QDate(2014, 12, 31), QTime(12, 0)), QDateTime(QDate(2012, 1, 2), QTime(8, 0)), included, unsaved,
             QStringLiteral("Irish")});
    }
    // Fuel, feedstock, country, volume, MeetingEnv, carbon intensity; the
    // final-reported volume is the volume, the shares those the test gives.
    void Summary(const char *fuel, const char *feedstock, const char *country, double volume, double percent,
                 double env, double ci)
    {
        // The complement column, 100 - env, is what the MeetingSoc totals average. With env 100 on
        // 1000 and 0 on 3000, MeetingEnv gives 25.0 and MeetingSoc gives 75.0. The two constants
        // 0.0 and 2.0 are the same on every row.
        report.Summary().appendRow({QString::fromUtf8(fuel), QString::fromUtf8(feedstock), QString::fromUtf8(country),
                                    volume, volume, percent, percent, env, 100 - env, 0.0, 2.0, ci});
    }
    // Appends one consignment batch. `yearmonth` and `period` group the rows, and `method` chooses
    // the column set: 2 prints the standard with its levels, 4 prints the voluntary scheme.
    void Detail(const char *period, int yearmonth, int method, const QString &batch)
    {
        // 31.125 and 64.25 sit exactly on a rounding half. They are printed as "31.13" and "64.3",
        // which shows that the carbon values round half away from zero.
        report.Detailed().appendRow({QStringLiteral("Biodiesel"), yearmonth, QString::fromUtf8(period), batch, 1000.0,
                                     990.0, QStringLiteral("litres"), QStringLiteral("Rapeseed"),
                                     QStringLiteral("France"), QStringLiteral("RTFO"), QStringLiteral("A"),
                                     QStringLiteral("B"), QStringLiteral("yes"), QStringLiteral("Cropland"), 31.125,
                                     64.25, 3, method});
    }
    // `table` empty means the module's own values, which get no row line. `empty` marks a table
    // with no rows, which prints as "<table> is empty" with no field line.
    void Data(const char *table, int row, bool empty, const char *field, const char *value)
    {
        // Period, batch and module are fixed, so a data page always shows "period: Jan 2015",
        // "batch: b1" and "Module: Crop production (Wheat field)".
        report.Data().appendRow({201501, QStringLiteral("Jan 2015"), QStringLiteral("b1"), 1, 1,
                                 QStringLiteral("(Wheat field)"), QStringLiteral("Crop production"), QVariant(),
                                 QString::fromUtf8(table), row, empty, QString::fromUtf8(field),
                                 QStringLiteral("kg/ha"), QString::fromUtf8(value)});
    }
};

// `reportType` is a bit set, as the cases below show. Bit 1 adds the summary pages (definition 1),
// bit 2 the detail pages (definition 2), and bit 4 the data pages (definition 3). Page definition
// 0, the project information, is always printed. `bioliquid` drops the detail pages and the
// sustainability and carbon sections.
TReportLayout LayOut(Tables &t, int reportType, bool bioliquid = false, const QString &schemesNote = {})
{
    TProjectsReportLayout layout(t.report.Files(), t.report.Summary(), t.report.Detailed(), t.report.Data());
    // These texts go into the header and footer of every page, and the tests look for them on each
    // page.
    TProjectsReportTexts texts;
    texts.CompanyName = QStringLiteral("Pellam Fuels");
    // The "\r\n" is printed as a single "\n" in phCompanyAddress, as the project information test
    // checks.
    texts.CompanyAddress = QStringLiteral("1 Quay Road\r\nD02 Dublin, Ireland");
    texts.PeriodCovered = QStringLiteral("From Jan 2012 to Dec 2016");
    texts.Defaults = QStringLiteral("20150401000000");
    texts.AppVersion = QStringLiteral("2.4.1");
    texts.Bioliquid = bioliquid;
    texts.SchemesNote = schemesNote;
    layout.SetVariables(reportType, texts);
    // Running at the fixed kPrinted keeps phPrinted the same on every run, so that text can be
    // compared exactly.
    return TReportEngine::run(layout.Report(), kPrinted);
}

// Joins the texts of all items on all pages with newlines, so that a section title can be looked
// for anywhere in the report.
QString AllText(const TReportLayout &layout)
{
    QStringList texts;
    for (const TLayoutPage &page : layout.pages)
        texts << page.texts();
    return texts.join(u'\n');
}

// The page definitions printed, one entry per printed page.
QList<int> Definitions(const TReportLayout &layout)
{
    // Lets a test compare the whole sequence of page kinds in one list, for example {0, 1, 2, 3}
    // for report type 7.
    QList<int> out;
    for (const TLayoutPage &page : layout.pages)
        out << page.pageDefinition;
    return out;
}

// The pages of one page definition as one page, for finding objects.
TLayoutPage Merged(const TReportLayout &layout, int definition)
{
    // Fields other than `items` keep their defaults. Only find and findAll are meaningful on the
    // result, and occurrence counts then run across page breaks.
    TLayoutPage merged;
    for (const TLayoutPage &page : layout.pages)
        if (page.pageDefinition == definition)
            merged.items.insert(merged.items.end(), page.items.begin(), page.items.end());
    return merged;
}

// Sets UK English for each test, so dates print as day/month/year. `saved` is built before SetUp,
// holds the locale that was the default then, and TearDown puts it back.
class ProjectsReportLayout : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(saved); }
    QLocale saved;
};

// Two Biodiesel origins and one Bioethanol row. Report type 1 prints the project page and then
// only summary pages.
TEST_F(ProjectsReportLayout, SummaryTotalsAreSumsAndVolumeWeightedMeans)
{
    Tables t;
    t.File("Rapeseed project");
    t.Summary("Biodiesel", "Rapeseed", "France", 1000, 25, 100, 30);
    t.Summary("Biodiesel", "Rapeseed", "Germany", 3000, 75, 0, 40);
    t.Summary("Bioethanol", "Wheat", "Ireland", 1234567, 45.25, 50, 20);
    const TReportLayout layout = LayOut(t, 1);
    ASSERT_GE(Definitions(layout).size(), 2);
    // Every page after the first must be a summary page.
    EXPECT_EQ(Definitions(layout).mid(1), QList<int>(layout.pages.size() - 1, 1)) << "the summary only";
    const TLayoutPage page = Merged(layout, 1);

    // Rows: "%2.0f" and "%2.1f" with "'" between thousands, halves away from zero.
    EXPECT_EQ(Text(page, "suFuelvolume", 2), QStringLiteral("1'234'567"));
    // 45.25 is printed as 45.3, half away from zero at one decimal.
    EXPECT_EQ(Text(page, "suFuelVolumePercent", 2), QStringLiteral("45.3"));
    // The Biodiesel subtotal adds the two volumes, 1000 + 3000.
    EXPECT_EQ(Text(page, "suFuelvolumeSubTotal"), QStringLiteral("4'000"));
    // The percentages 25 and 75 add up to one hundred.
    EXPECT_EQ(Text(page, "suFuelVolumePercentTotal"), QStringLiteral("100.0"));
    EXPECT_EQ(Text(page, "suFuelTotal"), QStringLiteral("Total for Biodiesel"));
    EXPECT_EQ(Text(page, "suFuelTotal", 1), QStringLiteral("Total for Bioethanol"));
    // Σ(volume × x) ÷ Σ volume: (1000 × 100 + 3000 × 0) ÷ 4000.
    EXPECT_EQ(Text(page, "suSustainabilityMeetingEnvSubTotal"), QStringLiteral("25.0"));
    // (1000 × 0 + 3000 × 100) ÷ 4000 = 75.0, using the complement column that Summary fills.
    EXPECT_EQ(Text(page, "suSustainabilityMeetingSocSubTotal"), QStringLiteral("75.0"));
    // (1000 × 30 + 3000 × 40) ÷ 4000 = 37.5.
    EXPECT_EQ(Text(page, "suCarbonAvgCarbonISubTotal"), QStringLiteral("37.5"));
    // The second total, for Bioethanol, has a single row, so its mean is that row's 20.
    EXPECT_EQ(Text(page, "suCarbonAvgCarbonITotal", 1), QStringLiteral("20.0"));
    // Each feedstock once, over its origins.
    EXPECT_EQ(Text(page, "suFuelFeedStock"), QStringLiteral("Rapeseed"));
    // Rapeseed and Wheat each print once, while all three countries print.
    EXPECT_EQ(page.findAll(QStringLiteral("suFuelFeedStock")).size(), 2u);
    EXPECT_EQ(page.findAll(QStringLiteral("suFuelCountry")).size(), 3u);
}

TEST_F(ProjectsReportLayout, ReportTypeAndBioliquidChooseThePagesAndColumns)
{
    // Each case gives the page definitions expected for one report type and bioliquid flag. Type 0
    // prints only the project information.
    const struct
    {
        int type;
        bool bioliquid;
        QList<int> definitions;
    } cases[] = {
        {7, false, {0, 1, 2, 3}}, {7, true, {0, 1, 3}}, {1, false, {0, 1}},
        {2, false, {0, 2}},       {4, false, {0, 3}},   {0, false, {0}},
    };
    for (const auto &c : cases) {
        // Labels any failure with its case, because every case runs in the same test.
        SCOPED_TRACE(QStringLiteral("type %1%2").arg(c.type).arg(c.bioliquid ? " bioliquid" : "").toStdString());
        Tables t;
        t.File("P");
        t.Summary("Biodiesel", "Rapeseed", "France", 1000, 100, 100, 30);
        t.Detail("Jan 2015", 201501, 4, QStringLiteral("b1"));
        t.Data("", 0, false, "Yield", "3");
        const TReportLayout layout = LayOut(t, c.type, c.bioliquid);
        EXPECT_EQ(Definitions(layout), c.definitions);
        const QString all = AllText(layout);
        for (const char *section : {"Sustainability Information", "Carbon intensity information"})
            EXPECT_EQ(all.contains(QLatin1String(section)), (c.type & 1) && !c.bioliquid) << section;
        if (c.type & 1) {
            // When bit 1 is set, page 1 is the first summary page.
            const TLayoutPage &summary = layout.pages[1];
            EXPECT_EQ(summary.find(QStringLiteral("suFuelVantorVolume")) != nullptr, !c.bioliquid);
            EXPECT_EQ(summary.find(QStringLiteral("suFuelTitle3")) != nullptr, !c.bioliquid);
            // The feedstock's cell spans the row up to the last column shown.
            const TLayoutItem *span = summary.find(QStringLiteral("suFuelFeedStockSpan"));
            // Without the Vantor columns, the feedstock span ends at the plain percentage column.
            const TLayoutItem *last = summary.find(c.bioliquid ? QStringLiteral("suFuelVolumePercent")
                                                               : QStringLiteral("suFuelVantorVolumePercent"));
            ASSERT_TRUE(span && last);
            EXPECT_NEAR(span->rect.right(), last->rect.right(), 1e-6);
        }
        for (const TLayoutPage &page : layout.pages) {
            // Detail pages are landscape and all the others portrait.
            EXPECT_EQ(page.orientation, page.pageDefinition == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
            const QStringList texts = page.texts();
            EXPECT_TRUE(texts.contains(QStringLiteral("Created using application version: 2.4.1")));
            EXPECT_TRUE(texts.contains(QStringLiteral("Created using default value version: 20150401000000")));
            EXPECT_TRUE(texts.contains(QStringLiteral("Date range covered by this report: From Jan 2012 to Dec 2016")));
            for (const TLayoutItem &item : page.items) {
                // Every item must stay within the 10 mm side margins, allowing 1e-6 for rounding.
                EXPECT_GE(item.rect.left(), 10 - 1e-6) << item.object.toStdString();
                EXPECT_LE(item.rect.right(), page.sizeMm.width() - 10 + 1e-6) << item.object.toStdString();
            }
        }
    }
}

TEST_F(ProjectsReportLayout, ProjectInformationPrintsItsTextsAsTheyStand)
{
    Tables t;
    // Brackets and tags in the title, and an empty country, show that the texts are printed
    // literally, not read as markup or fields.
    t.File("[Page] <b>Wheat</b>", "");
    const TLayoutPage page = LayOut(t, 0).pages.at(0);
    EXPECT_EQ(Text(page, "fiTitle"), QStringLiteral("project Title: [Page] <b>Wheat</b>"));
    // The empty country leaves the ", " separator at the end of the line.
    EXPECT_EQ(Text(page, "fiZipCity"), QStringLiteral("D02 Dublin, "));
    EXPECT_EQ(Text(page, "fiDates"), QStringLiteral("02/01/2012 / 31/12/2014"));
    EXPECT_EQ(Text(page, "fiDescription"), QStringLiteral("Deliveries of the year"));
    EXPECT_EQ(Text(page, "phCompanyAddress"), QStringLiteral("1 Quay Road\nD02 Dublin, Ireland"));
    // Type 0 gives one page, so the footer counts "1 of 1".
    EXPECT_EQ(Text(page, "pfPage"), QStringLiteral("page 1 of 1"));
    EXPECT_EQ(Text(page, "phPrinted"), QStringLiteral("Date of printing: 04/03/2026 09:05 "));

    // A project without dates prints only the separator.
    t.report.Files().setValue(0, QStringLiteral("creation"), QVariant());
    t.report.Files().setValue(0, QStringLiteral("lastmodification"), QVariant());
    EXPECT_EQ(Text(LayOut(t, 0).pages.at(0), "fiDates"), QStringLiteral(" / "));
}

// Each project says what it gives the report; an open project shown with
// changes its file lacks says so in a row of its own, and no other does.
TEST_F(ProjectsReportLayout, ProjectsSayWhatTheyGiveAndWhetherTheirChangesAreSaved)
{
    Tables t;
    // Only the first project carries the unsaved-changes note. The second has nothing in the
    // period.
    t.File("Open project", "Ireland", QStringLiteral("From Feb 2026 to Feb 2026 (2 consignments)"), SUnsavedChanges);
    t.File("January only", "Ireland", SNothingInPeriod);
    const TLayoutPage page = LayOut(t, 0).pages.at(0);
    EXPECT_EQ(Text(page, "fiIncludedLabel"), QStringLiteral("In this report"));
    EXPECT_EQ(Text(page, "fiIncluded"), QStringLiteral("From Feb 2026 to Feb 2026 (2 consignments)"));
    EXPECT_EQ(Text(page, "fiIncluded", 1), SNothingInPeriod);
    // In bold, in the first project's information.
    ASSERT_EQ(page.findAll(QStringLiteral("fiUnsaved")).size(), 1u);
    EXPECT_EQ(Text(page, "fiUnsaved"), SUnsavedChanges);
    EXPECT_TRUE(page.find(QStringLiteral("fiUnsaved"))->font.bold);
    // The note lies above the second project's title, which keeps it inside the first project's
    // block.
    EXPECT_LT(page.find(QStringLiteral("fiUnsaved"))->rect.top(), page.find(QStringLiteral("fiTitle"), 1)->rect.top());
}

// Every page warns when the totals add consignments of both schemes, below
// the company's address, and no page does otherwise; each project names its
// scheme.
TEST_F(ProjectsReportLayout, EveryPageWarnsWhenTheTotalsAddBothSchemes)
{
    // The same report runs with and without the schemes note, and the note must appear only when
    // it is given.
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "both schemes" : "one scheme");
        Tables t;
        t.File("P");
        t.Summary("Biodiesel", "Rapeseed", "France", 1000, 100, 100, 30);
        // An empty note must print nothing at all, not an empty row.
        const TReportLayout layout = LayOut(t, 1, false, mixed ? SSchemesMixed : QString());
        ASSERT_GE(layout.pages.size(), 2u);
        EXPECT_EQ(Text(layout.pages[0], "fiScheme"), QStringLiteral("Irish"));
        for (const TLayoutPage &page : layout.pages) {
            EXPECT_EQ(page.findAll(QStringLiteral("phSchemesNote")).size(), mixed ? 1u : 0u);
            if (!mixed)
                continue;
            const TLayoutItem *note = page.find(QStringLiteral("phSchemesNote"));
            EXPECT_EQ(note->text(), SSchemesMixed);
            // Allowing 1e-6, the note starts at or below the bottom of the address.
            EXPECT_GE(note->rect.top(), page.find(QStringLiteral("phCompanyAddress"))->rect.bottom() - 1e-6);
        }
    }
}

TEST_F(ProjectsReportLayout, DetailColumnsFollowTheMethodologyAndRepeatOnTheNextPage)
{
    Tables t;
    t.File("P");
    // One methodology-2 batch, then forty methodology-4 batches, which are enough to carry the
    // second period onto another page.
    t.Detail("Jan 2012", 201201, 2, QStringLiteral("early"));
    for (int i = 1; i <= 40; ++i)
        t.Detail("Jan 2015", 201501, 4, QStringLiteral("late %1").arg(i));
    const TReportLayout layout = LayOut(t, 2);
    // Project page plus at least two detail pages.
    ASSERT_GE(layout.pages.size(), 3u);
    EXPECT_EQ(Definitions(layout).mid(1), QList<int>(layout.pages.size() - 1, 2));
    const TLayoutPage &first = layout.pages[1];
    const TLayoutPage &second = layout.pages[2];

    // Methodology 2: the standard and its levels.
    EXPECT_EQ(Text(first, "dePeriod"), QStringLiteral("Jan 2012"));
    EXPECT_EQ(Text(first, "deStandardTitle"), QStringLiteral("Standard"));
    EXPECT_EQ(Text(first, "deStandard"), QStringLiteral("RTFO"));
    EXPECT_EQ(Text(first, "deEnvLevel"), QStringLiteral("A"));
    EXPECT_EQ(Text(first, "deQtyTitle").simplified(), QStringLiteral("Quantity of fuel litres"));
    EXPECT_EQ(Text(first, "deCarbon"), QStringLiteral("31.13")) << "half away from zero";
    EXPECT_EQ(Text(first, "deGHGSaving"), QStringLiteral("64.3"));
    // Methodology 4: the voluntary scheme in a wider column, no levels.
    EXPECT_EQ(Text(first, "dePeriod", 1), QStringLiteral("Jan 2015"));
    EXPECT_EQ(Text(first, "deStandardTitle", 1), QStringLiteral("voluntary scheme"));
    EXPECT_EQ(Text(first, "deStandard", 1), QStringLiteral("yes"));
    // Only the methodology-2 row prints the level columns.
    EXPECT_EQ(first.findAll(QStringLiteral("deEnvLevel")).size(), 1u);
    EXPECT_EQ(first.findAll(QStringLiteral("deAccuracyLevel")).size(), 1u);
    EXPECT_NEAR(first.find(QStringLiteral("deStandard"), 1)->rect.width(), 26 + 48, 1e-6);

    // The period goes on over the page with its titles.
    EXPECT_EQ(second.bands().mid(0, 2), (QStringList{"Page3.pageHeader", "deData.group2.header"}));
    EXPECT_EQ(Text(second, "dePeriod"), QStringLiteral("Jan 2015"));
    EXPECT_EQ(Text(second, "deStandardTitle"), QStringLiteral("voluntary scheme"));
    // All 41 batches print once across the detail pages.
    EXPECT_EQ(Merged(layout, 2).findAll(QStringLiteral("deBatch")).size(), 41u);
    // The project page is page 1, so the second detail page is page 3.
    EXPECT_EQ(Text(second, "pfPage"), QStringLiteral("page 3 of %1").arg(layout.pages.size()));
}

TEST_F(ProjectsReportLayout, DataReportSaysWhenATableIsEmpty)
{
    Tables t;
    t.File("P");
    t.Data("", 0, false, "Crop yield", "3.2");
    t.Data("Fertilisers", 0, true, "", "");
    t.Data("Fuelperhectares", 1, false, "Fuel use", "120");
    // Type 4 puts the data page right after the project page.
    const TLayoutPage page = LayOut(t, 4).pages.at(1);
    const QStringList texts = page.texts();
    for (const char *text : {"Data report", "Non-default value data used", "period: Jan 2015", "batch: b1",
                             "Module: Crop production (Wheat field)", "Fertilisers is empty", "Fuelperhectares, row 1",
                             "Crop yield", "Fuel use"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text << "\n" << texts.join(u'|').toStdString();
    // No row line for the module's own values, no data line for the empty table.
    EXPECT_EQ(page.findAll(QStringLiteral("daArrayRow")).size(), 2u);
    EXPECT_EQ(Text(page, "daArrayRow"), QStringLiteral("Fertilisers, row 0"));
    EXPECT_EQ(page.findAll(QStringLiteral("daFieldName")).size(), 2u);
}

TEST_F(ProjectsReportLayout, PdfOfAllReportsAsPopplerReadsIt)
{
    // Needs pdfinfo, pdftotext, pdffonts and pdftoppm on the path.
    if (!pdftools::Available())
        GTEST_SKIP() << "poppler-utils are not installed";
    for (const bool bioliquid : {false, true}) {
        SCOPED_TRACE(bioliquid ? "bioliquid" : "supplier");
        Tables t;
        t.File("Rapeseed project", "Ireland", QStringLiteral("From Jan 2015 to Jan 2015 (31 consignments)"),
               SUnsavedChanges);
        t.File("Wheat project", "Ireland", SNothingInPeriod);
        // Thirty summary rows over two fuels, two feedstocks and two countries, enough to fill
        // more than one summary page.
        for (int i = 0; i < 30; ++i)
            t.Summary(i < 20 ? "Biodiesel" : "Bioethanol", i % 3 ? "Rapeseed" : "Soy", i % 2 ? "France" : "Germany",
                      1000 + i, 3.3, 50, 30);
        // Sorted so that the rows of each fuel and feedstock are next to each other in the table.
        t.report.Summary().sort(QStringLiteral("FuelType;FeedStock"));
        t.Detail("Jan 2012", 201201, 2, QStringLiteral("early"));
        for (int i = 1; i <= 30; ++i)
            t.Detail("Jan 2015", 201501, 4, QStringLiteral("late %1").arg(i));
        t.Data("", 0, false, "Crop yield", "3.2");
        t.Data("Fertilisers", 0, true, "", "");
        t.Data("Fuelperhectares", 1, false, "Fuel use", "120");
        // The bioliquids run adds projects of both schemes.
        const TReportLayout layout = LayOut(t, 7, bioliquid, bioliquid ? SSchemesMixed : QString());
        const QString pdf = pdftools::Export(layout, bioliquid ? QStringLiteral("projects-report-bioliquid")
                                                               : QStringLiteral("projects-report"));

        const QStringList sizes = pdftools::PageSizes(pdf);
        // The PDF must have one page per layout page.
        EXPECT_EQ(sizes.size(), int(layout.pages.size()));
        // The 842x595 landscape size appears only when the detail pages are printed, which the
        // bioliquid run leaves out.
        EXPECT_EQ(sizes.contains(QStringLiteral("842x595")), !bioliquid) << sizes.join(u' ').toStdString();
        EXPECT_TRUE(sizes.contains(QStringLiteral("595x842")));
        const QStringList pages = pdftools::PageTexts(pdf);
        ASSERT_EQ(pages.size(), sizes.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QString page = pages[i].simplified();
            EXPECT_TRUE(page.contains(QStringLiteral("Created using application version: 2.4.1"))) << i;
            EXPECT_TRUE(page.contains(QStringLiteral("Created using default value version: 20150401000000"))) << i;
            // The page counts "1 of N" through "N of N" must follow the PDF's own page order.
            EXPECT_TRUE(page.contains(QStringLiteral("page %1 of %2").arg(i + 1).arg(pages.size()))) << i;
            EXPECT_EQ(page.contains(SSchemesMixed.simplified()), bioliquid) << i;
        }
        for (const QString &text : {SUnsavedChanges, SNothingInPeriod})
            EXPECT_TRUE(pages.at(0).simplified().contains(text)) << text.toStdString();
        const QString all = pages.join(u' ').simplified();
        for (const char *text : {"Detailed report", "Sustainability Information", "Carbon intensity information"})
            EXPECT_EQ(all.contains(QLatin1String(text)), !bioliquid) << text;
        EXPECT_TRUE(all.contains(QStringLiteral("Fertilisers is empty")));
        // The list is read a second time only to print the fonts that were not embedded when the
        // check fails.
        EXPECT_TRUE(pdftools::FontsNotEmbedded(pdf).isEmpty())
            << pdftools::FontsNotEmbedded(pdf).join(u'\n').toStdString();
    }
}

} // namespace
