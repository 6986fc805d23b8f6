// The printed year overview: its pages checked on the engine's layout, then
// as a PDF read by poppler-utils (whose pages are also rendered into
// build/screenshots/ for a person to look at).

#include "YearOverviewLayout.h"

#include "ReportEngine.h"
#include "PdfTools.h"
#include "ReportOutput.h"
#include "TestSupport.h"
#include "YearOverviewTables.h"
#include "uYearOverview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

using namespace testsupport;

namespace {

using pdftools::kPrinted;
using pdftools::Text;

// Every test gets the same fixed rows: two Biodiesel fuel rows with equal quantity and weight 0.5,
// and one feedstock row each for Rapeseed and Soy. Tests that need other rows clear or append to
// the two public members after construction.
struct OverviewTables
{
    OverviewTables()
    {
        // Runs on the empty tables before the fill helpers, which then append rows in the FuelRow
        // and FeedstockRow field order.
        CreateAnnualReportFields(fuels, feedstocks);
        // The expectations below rest on these numbers. The environmental column holds 100 and 0
        // and the scheme column 70 and 30, so t1EnvPercent prints 100.0/0.0 before the schemes and
        // 70.0/30.0 from 2015. The carbon values 1.25 and -0.25 are exact halves for the rounding
        // test.
        FillFuels(fuels, {
                             {"Biodiesel", "Rapeseed", 50, 10.04, 100, 0, 70, 1.25, -0.25, 0.5},
                             {"Biodiesel", "Soy", 50, 10.04, 0, 100, 30, 1.25, 40.24, 0.5},
                         });
        // The first row's standard "RTFO" and scheme "yes" are what t2Standard shows without and
        // with voluntary schemes. Soy is the second row, at index 1.
        FillFeedstocks(feedstocks, {
                                       {"Rapeseed", 100, "France", "RTFO", "QS", "", "yes", "Cropland", 30.25, 64.1},
                                       {"Soy", 100, "Brazil", "-", "", "QS", "no", "Grassland", 45.5, 45.7},
                                   });
    }
    TMemTable fuels;
    TMemTable feedstocks;
};

// Builds the layout over the caller's tables, picks the year and runs the engine in printed mode.
// The tables are taken by reference, so the caller keeps them alive for the call.
TReportLayout LayOut(OverviewTables &tables, int yearCode)
{
    TYearOverviewLayout layout(tables.fuels, tables.feedstocks);
    layout.SetYear(yearCode);
    return TReportEngine::run(layout.Report(), kPrinted);
}

// A missing object records a non-fatal failure and returns one shared default item. Later checks
// on its rect then fail on their own numbers instead of dereferencing null.
const TLayoutItem &Item(const TLayoutPage &page, const char *object)
{
    static const TLayoutItem none;
    const TLayoutItem *item = page.find(QLatin1String(object));
    EXPECT_NE(item, nullptr) << object;
    return item ? *item : none;
}

TEST(YearOverviewLayout, EachMethodologyHasItsColumnsTargetAndDisclaimer)
{
    const QLocale saved;
    // UK English makes numbers print with a decimal point, as the expected strings write them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const struct
    {
        // yearCode is the year times ten, as in 20090. schemes expects the voluntary-scheme
        // columns, target expects the target row, and disclaimer expects the disclaimer item.
        int yearCode;
        bool schemes, target, disclaimer;
        const char *landUse;
    } cases[] = {
        {20090, false, true, true, "Land use on 30 Nov 2005"},
        {20110, false, false, true, "Land use on 01 Jan 2008"},
        // The print carries the disclaimer as the workbook does.
        {20150, true, false, true, "Land use on 01 Jan 2008"},
    };
    // Each case lays out fresh tables, so no case sees rows another case changed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.yearCode);
        OverviewTables tables;
        const TReportLayout layout = LayOut(tables, c.yearCode);
        // Integer division drops the last digit: 20090 / 10 gives 2009, so the subject is "Year
        // overview 2009".
        EXPECT_EQ(layout.subject, QStringLiteral("Year overview %1").arg(c.yearCode / 10));
        ASSERT_EQ(layout.pages.size(), 2u) << "table 2 starts a new page";
        for (const TLayoutPage &page : layout.pages) {
            // Every page is A4 landscape, 297 by 210 mm. Every item must lie inside a 15 mm
            // margin, with 1e-6 mm of slack for floating-point edges.
            EXPECT_EQ(page.orientation, QPageLayout::Landscape);
            EXPECT_NEAR(page.sizeMm.width(), 297, 0.01);
            EXPECT_NEAR(page.sizeMm.height(), 210, 0.01);
            for (const TLayoutItem &item : page.items) {
                EXPECT_GE(item.rect.left(), 15 - 1e-6) << item.object.toStdString();
                EXPECT_LE(item.rect.right(), 297 - 15 + 1e-6) << item.object.toStdString();
                EXPECT_GE(item.rect.top(), 15 - 1e-6) << item.object.toStdString();
                EXPECT_LE(item.rect.bottom(), 210 - 15 + 1e-6) << item.object.toStdString();
            }
        }
        const TLayoutPage &one = layout.pages[0];
        const TLayoutPage &two = layout.pages[1];
        // Each page is headed by the report's title and its table's name.
        EXPECT_EQ(one.bands().mid(0, 2), QStringList({QStringLiteral("Page1.title"), QStringLiteral("Table1Header")}));
        EXPECT_EQ(two.bands().mid(0, 2),
                  QStringList({QStringLiteral("Table2Caption"), QStringLiteral("Table2Header")}));
        EXPECT_EQ(Text(one, "t1Title"), QStringLiteral("Year overview %1").arg(c.yearCode / 10));
        EXPECT_EQ(Text(one, "t1Caption"), QStringLiteral("Table 1"));
        EXPECT_EQ(Text(two, "t2Title"), QStringLiteral("Year overview %1").arg(c.yearCode / 10));
        EXPECT_EQ(Text(two, "t2Caption"), QStringLiteral("Table 2"));

        // Table 1: the environmental column names the standard or the scheme.
        EXPECT_EQ(Text(one, "t1Environmental"), c.schemes ? QStringLiteral("<none>") : QStringLiteral("Environmental"));
        EXPECT_EQ(Text(one, "t1EnvTitle").simplified(),
                  c.schemes ? QStringLiteral("% meeting a voluntary scheme")
                            : QStringLiteral("% Meeting Qualifying and/or Vantor standard"));
        // The scheme column is 52.5 mm wide, one and a half times the 35 mm of the standard-era
        // environmental column.
        EXPECT_NEAR(Item(one, "t1EnvPercent").rect.width(), c.schemes ? 52.5 : 35, 1e-6);
        // The third argument is the row index: 0 is Rapeseed, 1 is Soy.
        EXPECT_EQ(Text(one, "t1EnvPercent", 0), c.schemes ? QStringLiteral("70.0") : QStringLiteral("100.0"));
        EXPECT_EQ(Text(one, "t1EnvPercent", 1), c.schemes ? QStringLiteral("30.0") : QStringLiteral("0.0"));
        // Both eras average to 50.0: 0.5 × 100 + 0.5 × 0 and 0.5 × 70 + 0.5 × 30 each give 50.
        EXPECT_EQ(Text(one, "t1AverageEnv"), QStringLiteral("50.0"));
        // The social column exists only in years without voluntary schemes.
        EXPECT_EQ(one.find(QStringLiteral("t1SocialPercent")) != nullptr, !c.schemes);
        EXPECT_EQ(one.find(QStringLiteral("t1Social")) != nullptr, !c.schemes);
        // The carbon columns follow the (wider) environmental column without a gap.
        EXPECT_NEAR(Item(one, "t1AvgCarbonIntensity").rect.left(),
                    c.schemes ? Item(one, "t1EnvPercent").rect.right() : Item(one, "t1SocialPercent").rect.right(),
                    1e-6);
        // The fuel's line spans the whole table.
        EXPECT_NEAR(Item(one, "t1FuelType").rect.right(), Item(one, "t1AvgGHGSaving").rect.right(), 1e-6);

        // Below the averages: the target with its stars under their columns, the disclaimer.
        EXPECT_EQ(one.find(QStringLiteral("t1Target")) != nullptr, c.target);
        // Only the 2009 case has a target row.
        if (c.target) {
            EXPECT_EQ(Text(one, "t1Target"), QStringLiteral("Target (2009/2010)"));
            const struct
            {
                const char *star, *cell;
            } stars[] = {{"t1TargetData", "t1DataReportedPercent"},
                         {"t1TargetEnv", "t1EnvPercent"},
                         {"t1TargetSocial", "t1SocialPercent"},
                         {"t1TargetSaving", "t1AvgGHGSaving"}};
            // Each star must sit exactly under its column: same left edge and same width as that
            // column's cell.
            for (const auto &s : stars) {
                EXPECT_EQ(Text(one, s.star), QStringLiteral("*")) << s.star;
                EXPECT_NEAR(Item(one, s.star).rect.left(), Item(one, s.cell).rect.left(), 1e-6) << s.star;
                EXPECT_NEAR(Item(one, s.star).rect.width(), Item(one, s.cell).rect.width(), 1e-6) << s.star;
            }
            EXPECT_EQ(Text(one, "t1TargetNote"),
                      QStringLiteral("* Please add relevant information on targets for the reporting year"));
        }
        EXPECT_EQ(one.find(QStringLiteral("t1Disclaimer")) != nullptr, c.disclaimer);
        // Where both appear, the disclaimer is laid out below the target note.
        if (c.target && c.disclaimer) {
            EXPECT_GT(Item(one, "t1Disclaimer").rect.top(), Item(one, "t1TargetNote").rect.top());
        }

        // Table 2: the levels or the scheme.
        EXPECT_EQ(Text(two, "t2LandUseTitle"), QString::fromLatin1(c.landUse));
        EXPECT_EQ(Text(two, "t2StandardTitle"),
                  c.schemes ? QStringLiteral("meeting a voluntary scheme") : QStringLiteral("Standard"));
        EXPECT_EQ(Text(two, "t2Standard"), c.schemes ? QStringLiteral("yes") : QStringLiteral("RTFO"));
        EXPECT_NEAR(Item(two, "t2Standard").rect.width(), c.schemes ? 52.5 : 35, 1e-6);
        EXPECT_EQ(two.find(QStringLiteral("t2EnvLevel")) != nullptr, !c.schemes);
        EXPECT_EQ(two.find(QStringLiteral("t2SocLevel")) != nullptr, !c.schemes);
        // Without schemes, the env and social level columns sit between standard and land use and
        // take 50 mm together. With schemes, land use follows the scheme column directly.
        EXPECT_NEAR(Item(two, "t2LandUse").rect.left(), Item(two, "t2Standard").rect.right() + (c.schemes ? 0 : 50),
                    1e-6);
        // Row index 1 is the second feedstock row, Soy.
        EXPECT_EQ(Text(two, "t2FeedstockType", 1), QStringLiteral("Soy"));
    }
    QLocale::setDefault(saved);
}

// Runs once in UK English and once in German. The digits must match, with German using a decimal
// comma.
TEST(YearOverviewLayout, NumbersRoundHalfAwayAndAveragesWeighTheRows)
{
    const QLocale saved;
    for (const bool comma : {false, true}) {
        QLocale::setDefault(comma ? QLocale(QLocale::German, QLocale::Germany)
                                  : QLocale(QLocale::English, QLocale::UnitedKingdom));
        OverviewTables tables;
        const TLayoutPage page = LayOut(tables, 20090).pages.at(0);
        // Turns an expected English number into the German form by swapping '.' for ','.
        auto number = [&](const char *text) {
            QString s = QString::fromLatin1(text);
            return comma ? s.replace(u'.', u',') : s;
        };
        // 1.25 and -0.25 are exact halves: "%2.1f" alone would give 1.2 and -0.2.
        EXPECT_EQ(Text(page, "t1AvgCarbonIntensity"), number("1.3"));
        EXPECT_EQ(Text(page, "t1AvgGHGSaving"), number("-0.3"));
        // The second row's 40.24 prints as 40.2.
        EXPECT_EQ(Text(page, "t1AvgGHGSaving", 1), number("40.2"));
        // 10.04 and 10.04 weighted 0.5 each: 10.04, printed 10.0.
        EXPECT_EQ(Text(page, "t1AverageData"), number("10.0"));
        // Environmental: 0.5 × 100 + 0.5 × 0 = 50. Social: 0.5 × 0 + 0.5 × 100 = 50.
        EXPECT_EQ(Text(page, "t1AverageEnv"), number("50.0"));
        EXPECT_EQ(Text(page, "t1AverageSocial"), number("50.0"));
        // Both rows have intensity 1.25, so the weighted average is 1.25, printed 1.3.
        EXPECT_EQ(Text(page, "t1AverageIntensity"), number("1.3"));
        // -0.125 + 20.12: 19.995, printed 20.0.
        EXPECT_EQ(Text(page, "t1AverageSaving"), number("20.0"));
        EXPECT_EQ(Text(page, "t1AverageTitle"), QStringLiteral("Weighted average (all fuels)"));
    }
    QLocale::setDefault(saved);
}

TEST(YearOverviewLayout, ATableLongerThanAPageRepeatsItsColumnTitles)
{
    OverviewTables tables;
    // Replaces the two fuel rows with 40 rows in the same column order. Each weight is 0.025, so
    // the 40 weights add to 1.
    tables.fuels.clear();
    for (int i = 1; i <= 40; ++i)
        tables.fuels.appendRow({QStringLiteral("Biodiesel"), QStringLiteral("Feedstock %1").arg(i), 2.5, 100.0, 0.0,
                                0.0, 0.0, 30.0, 60.0, 0.025});
    const TReportLayout layout = LayOut(tables, 20150);
    // Table 1 needs two pages, and table 2 starts on the third.
    ASSERT_EQ(layout.pages.size(), 3u);
    const TLayoutPage &second = layout.pages[1];
    // The continued page opens with the column-title band instead of the report title.
    EXPECT_EQ(second.bands().first(), QStringLiteral("Table1Header"));
    EXPECT_EQ(Text(second, "t1FeedstockTitle"), QStringLiteral("Feedstock"));
    EXPECT_TRUE(Text(second, "t1FeedstockType").startsWith(QStringLiteral("Feedstock ")));
    // All 40 rows appear across the first two pages, none lost or repeated.
    EXPECT_EQ(layout.pages[0].findAll(QStringLiteral("t1FeedstockType")).size() +
                  second.findAll(QStringLiteral("t1FeedstockType")).size(),
              40u);
    EXPECT_EQ(layout.pages[2].bands().first(), QStringLiteral("Table2Caption"));
}

// ---------------------------------------------------------------------------
// The PDF

QString Tool(const QString &program, const QStringList &args)
{
    // A non-zero exit records a failure with the program's stderr. Stdout is still returned,
    // decoded as UTF-8.
    QByteArray out, err;
    EXPECT_EQ(runProgram(program, args, {}, &out, &err), 0) << program.toStdString() << err.toStdString();
    return QString::fromUtf8(out);
}

TEST(YearOverviewPdf, PagesTextsAndFontsAsPopplerReadsThem)
{
    // Skips the whole test if any of the four poppler tools is missing.
    for (const char *tool : {"pdfinfo", "pdftotext", "pdffonts", "pdftoppm"})
        if (!haveProgram(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " (poppler-utils) is not installed";
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The folder sits under the build tree, so the PDFs and PNGs written here stay there after the
    // test.
    const QString shots = QStringLiteral(TESSALY_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    for (const int yearCode : {20090, 20150}) {
        SCOPED_TRACE(yearCode);
        OverviewTables tables;
        const QString pdf = shots + QStringLiteral("/year-overview-%1.pdf").arg(yearCode / 10);
        reportoutput::exportPdf(LayOut(tables, yearCode), pdf);

        // "-l 9" asks pdfinfo for per-page details up to page 9, which is how the page size lines
        // below appear.
        const QString info = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("9"), pdf});
        // (?m) makes ^ and $ match at each line of the pdfinfo output.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("(?m)^Pages:\\s+2$")))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("(?m)^PDF version:\\s+1\\.6$"))));
        EXPECT_TRUE(
            info.contains(QRegularExpression(QStringLiteral("(?m)^Subject:\\s+Year overview %1$").arg(yearCode / 10))));
        // A4 landscape, 841.89 x 595.28 points; the writer rounds to whole points.
        const QRegularExpression landscape(
            QStringLiteral("(?m)^Page\\s+\\d size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"));
        // Exactly two pages must match the landscape size line.
        EXPECT_EQ(info.count(landscape), 2) << info.toStdString();

        // "-" sends the text to stdout, and pdftotext ends each page with a form feed, which the
        // split uses.
        const QStringList pages =
            Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
        // At least two, because the form feed after the last page leaves one more, empty piece.
        ASSERT_GE(pages.size(), 2);
        // simplified() collapses the layout's runs of spaces and line breaks, so multi-word
        // phrases match.
        const QString one = pages[0].simplified();
        for (const char *text : {"Feedstock", "General", "Carbon", "% Data reported on", "Biodiesel", "Rapeseed",
                                 "Weighted average (all fuels)"})
            EXPECT_TRUE(one.contains(QLatin1String(text))) << text << "\n" << pages[0].toStdString();
        EXPECT_TRUE(one.contains(QStringLiteral("Year overview %1 Table 1").arg(yearCode / 10)));
        EXPECT_TRUE(one.contains(QStringLiteral("Disclaimer: these reports are accurate")));
        EXPECT_EQ(one.contains(QStringLiteral("Target (2009/2010)")), yearCode == 20090);
        // "General information" belongs to table 2, so finding it on page one would mean table 2
        // ran onto it.
        EXPECT_FALSE(one.contains(QStringLiteral("General information")));
        const QString two = pages[1].simplified();
        for (const char *text : {"Table 2", "General information", "Sustainability information", "France", "Grassland"})
            EXPECT_TRUE(two.contains(QLatin1String(text))) << text << "\n" << pages[1].toStdString();

        // mid(2) drops pdffonts' column-title line and its dashed rule.
        const QStringList fonts = Tool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_FALSE(fonts.isEmpty());
        for (const QString &line : fonts) {
            const QStringList cols = line.split(u' ', Qt::SkipEmptyParts);
            ASSERT_GE(cols.size(), 7) << line.toStdString();
            // The embedded flag is counted from the end because font type names such as "Type 1C"
            // contain spaces. The last columns are emb, sub, uni and the two-part object ID.
            EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
        }
        // For a person to look at.
        Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf,
                                          shots + QStringLiteral("/year-overview-%1").arg(yearCode / 10)});
    }
    QLocale::setDefault(saved);
}

// The print holds what the workbook holds: the title, every column title
// and the disclaimer. A year with nothing to show prints its titles and why
// there is nothing, never an empty page nor averages of nothing.
TEST(YearOverviewPdf, TitleEveryColumnTitleAndDisclaimerEvenWithNothingToShow)
{
    for (const char *tool : {"pdftotext", "pdftoppm"})
        if (!haveProgram(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " (poppler-utils) is not installed";
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The reason passed to the layout, which should be printed only on the empty cases.
    const QString why = QStringLiteral("No fuel chain of 2015/2016 has a quantity: there is nothing to report.");
    // Texts page one carries in every methodology. The case list below adds the texts of its own
    // methodology.
    const QStringList everyYear1 = {"Table 1",
                                    "Feedstock",
                                    "General",
                                    "% Fuel supplied by feedstock type (by volume)",
                                    "% Data reported on biofuel characteristics",
                                    "Carbon",
                                    "Average carbon intensity g CO2e / MJ",
                                    "Average % GHG saving",
                                    "Disclaimer: these reports are accurate and complete only insofar as the data "
                                    "entered is accurate and complete."};
    // The same for page two.
    const QStringList everyYear2 = {"Table 2",
                                    "General information",
                                    "% of total feedstocktype",
                                    "Feedstock origin",
                                    "Sustainability information",
                                    "Carbon",
                                    "Average carbon intensity g CO2e / MJ",
                                    "Average % GHG saving"};
    const struct
    {
        int yearCode;
        bool empty;
        // The texts that only this case's methodology prints.
        QStringList table1, table2; // titles of the methodology
    } cases[] = {
        {20150, false, {"% meeting a voluntary scheme"}, {"meeting a voluntary scheme", "Land use on 01 Jan 2008"}},
        {20150, true, {"% meeting a voluntary scheme"}, {"meeting a voluntary scheme", "Land use on 01 Jan 2008"}},
        {20090,
         true,
         {"Environmental", "Social", "% Meeting Qualifying and/or Vantor standard", "Target (2009/2010)"},
         {"Standard", "Env Level", "Social Level", "Land use on 30 Nov 2005"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.yearCode).arg(c.empty ? "empty" : "full").toStdString());
        OverviewTables tables;
        // The empty cases clear both tables, so neither page has data rows.
        if (c.empty) {
            tables.fuels.clear();
            tables.feedstocks.clear();
        }
        TYearOverviewLayout layout(tables.fuels, tables.feedstocks);
        layout.SetYear(c.yearCode);
        // Set in every case, including the full one, where the checks below expect the reason not
        // to be printed.
        layout.SetNothingToReport(why);
        const QString name = QStringLiteral("year-overview-%1-%2").arg(c.yearCode / 10).arg(c.empty ? "empty" : "full");
        const QString pdf = pdftools::Export(TReportEngine::run(layout.Report(), kPrinted), name);

        // Read in reading order: a title wrapped in its cell comes out whole.
        QStringList pages = pdftools::Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(u'\f');
        // Drops the empty piece after the final form feed, so the count is exactly two.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        ASSERT_EQ(pages.size(), 2);
        const QString one = pages[0].simplified();
        const QString two = pages[1].simplified();
        const QString title = QStringLiteral("Year overview %1").arg(c.yearCode / 10);
        for (const QString &text : everyYear1 + c.table1 + QStringList{title})
            EXPECT_TRUE(one.contains(text)) << text.toStdString() << "\n" << one.toStdString();
        for (const QString &text : everyYear2 + c.table2 + QStringList{title})
            EXPECT_TRUE(two.contains(text)) << text.toStdString() << "\n" << two.toStdString();
        // The reason appears on both pages when the tables are empty, and on neither otherwise.
        EXPECT_EQ(one.contains(why), c.empty);
        EXPECT_EQ(two.contains(why), c.empty);
        // Empty tables print neither an averages row nor any feedstock row.
        EXPECT_EQ(one.contains(QStringLiteral("Weighted average (all fuels)")), !c.empty);
        EXPECT_EQ(one.contains(QStringLiteral("Rapeseed")), !c.empty);
    }
    QLocale::setDefault(saved);
}

} // namespace
