/*
 * Layout tests for the report engine: each test builds a report definition, either through the
 * reportdemo helpers or by hand from pages, bands and text objects, runs TReportEngine::run with
 * one fixed print time, and checks the resulting TReportLayout page by page. The checks cover the
 * band names in print order, placed rectangles in millimetres, and texts after expressions and
 * formats are applied. Data sources are declared before their reports and stay alive through each
 * run, because band definitions are built over them. The A4 figures in the asserts rest on 10 mm
 * margins, a 15 mm page header and a 10 mm page footer.
 */
#include "MemTable.h"
#include "ReportDemo.h"
#include "ReportEngine.h"

#include <gtest/gtest.h>

namespace {

// A fixed print time keeps the printed-date text reproducible: the test below expects its time
// part as 09:05 and its date in the current locale's short format.
const QDateTime kPrinted(QDate(2026, 3, 4), QTime(9, 5));

TEST(ReportLayout, MasterBandBreaksOverTwoPagesWithRepeatedHeaderAndFooter)
{
    // 60 rows of 6 mm need 360 mm, but only 40 fit on a page, so the list must break with 40 rows
    // on page 1 and 20 on page 2.
    const auto data = reportdemo::TDemoData::batches(60);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::batchList(source);
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);

    ASSERT_EQ(layout.pages.size(), 2u);
    int printed = 0;
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        const TLayoutPage &page = layout.pages[p];
        const QStringList bands = page.bands();
        ASSERT_FALSE(bands.isEmpty());
        EXPECT_EQ(bands.first(), QStringLiteral("Page1.pageHeader"));
        EXPECT_EQ(bands.last(), QStringLiteral("Page1.pageFooter"));
        // The column titles head every page the rows go on to, right below the page header.
        EXPECT_EQ(bands.count(QStringLiteral("titles")), 1);
        // Index 1 is the band right after the page header, so the titles may not drift below other
        // bands on continuation pages.
        EXPECT_EQ(bands.at(1), QStringLiteral("titles"));
        // Page numbers are 1-based, and the total is known only after layout, so "of 2" shows the
        // engine fills it in after all pages are placed.
        EXPECT_EQ(page.find(QStringLiteral("pageno"))->text(), QStringLiteral("page %1 of 2").arg(p + 1));
        EXPECT_EQ(page.find(QStringLiteral("company"))->text(), QStringLiteral("Example Fuels Ltd"));
        EXPECT_EQ(page.find(QStringLiteral("printed"))->text(),
                  QStringLiteral("Date of printing: %1 09:05")
                      .arg(QLocale().toString(kPrinted.date(), QLocale::ShortFormat)));

        // Rows follow each other without gaps and stay between header and footer.
        const double bodyTop = page.placedBands[1].rect.top();
        // The last placed band is the page footer, as the check on the last band name above
        // ensures.
        const double footerTop = page.placedBands.back().rect.top();
        // 297 mm page height minus the 10 mm bottom margin minus the 10 mm footer height puts the
        // footer's top at 277 mm.
        EXPECT_NEAR(footerTop, 297 - 10 - 10, 1e-6); // the footer sits on the bottom margin
        const auto rows = page.findAll(QStringLiteral("batch"));
        for (size_t i = 0; i < rows.size(); ++i) {
            // printed carries the row count across pages, so page 2 must start at "Batch 41",
            // proving no row is dropped or repeated at the break.
            EXPECT_EQ(rows[i]->text(), QStringLiteral("Batch %1").arg(printed + int(i) + 1));
            EXPECT_GE(rows[i]->rect.top(), bodyTop - 1e-6);
            EXPECT_LE(rows[i]->rect.bottom(), footerTop + 1e-6);
            if (i > 0) {
                // Each row's top must equal the previous row's bottom, so there are no gaps
                // between consecutive rows on a page.
                EXPECT_NEAR(rows[i]->rect.top(), rows[i - 1]->rect.bottom(), 1e-6);
            }
        }
        printed += int(rows.size());
    }
    // Body: 297 - 20 margins - 15 header - 10 footer = 252 mm; 8 mm of titles
    // leave room for 40 rows of 6 mm on each page.
    EXPECT_EQ(layout.pages[0].findAll(QStringLiteral("batch")).size(), 40u);
    EXPECT_EQ(printed, 60);
    // The total of all 60 rows: 100 × (1 + ... + 60).
    EXPECT_EQ(layout.pages[1].find(QStringLiteral("totalQty"))->text(), QStringLiteral("183'000"));
    // The 20th quantity on page 2 belongs to Batch 60: 100 × 60 = 6'000, with an apostrophe as the
    // thousands separator.
    EXPECT_EQ(layout.pages[1].find(QStringLiteral("qty"), 19)->text(), QStringLiteral("6'000"));
    // The data band's total comes before the page definition's summary band, and both come before
    // the footer on the last page.
    const QStringList lastBands = layout.pages[1].bands().mid(layout.pages[1].bands().size() - 3);
    EXPECT_EQ(lastBands, (QStringList{"total", "Page1.summary", "Page1.pageFooter"}));
}

// Where the column titles go when the rows or only the totals reach a new
// page, and when the titles themselves would end a page.
TEST(ReportLayout, ColumnTitlesRepeatOnlyWhereRowsGoOnAndNeverEndAPage)
{
    // The fourth case works because 252 − 238 = 14 mm is exactly the 8 mm titles plus one 6 mm
    // row; the second row then goes on, and the titles repeat above it.
    const struct
    {
        const char *name;
        int rows;
        double before;            // mm of a band printed before the table
        QList<QStringList> pages; // the bands of each page, without page header and footer
    } cases[] = {
        // 40 rows fill the first page; only the total and the summary go on.
        {"totals alone on the next page", 40, 0, {{"titles", "rows x40"}, {"total", "Page1.summary"}}},
        {"rows go on", 45, 0, {{"titles", "rows x40"}, {"titles", "rows x5", "total", "Page1.summary"}}},
        // 245 of 252 mm taken: the titles and a first row (14 mm) do not fit below.
        {"titles move to the page of the first row",
         2,
         245,
         {{"before"}, {"titles", "rows x2", "total", "Page1.summary"}}},
        {"titles and a first row just fit",
         2,
         238,
         {{"before", "titles", "rows x1"}, {"titles", "rows x1", "total", "Page1.summary"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = reportdemo::TDemoData::batches(c.rows);
        const TReportDataSource &source = data->source;
        auto report = reportdemo::batchList(source);
        TReportPage &page = *report->pages[0];
        if (c.before > 0) {
            // bands[0] is the batch list's master band, so inserting at the front makes the
            // "before" band print first, right after the page header.
            page.bands.insert(page.bands.begin(),
                              std::make_unique<TReportBand>(TBandKind::Child, QStringLiteral("before"), c.before));
        }
        const TReportLayout layout = TReportEngine::run(*report, kPrinted);
        QList<QStringList> pages;
        for (const TLayoutPage &p : layout.pages) {
            // Dropping the first and last band names removes the page header and the page footer,
            // leaving only what the cases list.
            QStringList bands = p.bands().mid(1, p.bands().size() - 2);
            // Runs of rows as "rows xN".
            QStringList squeezed;
            for (const QString &band : bands) {
                // A row extends the last entry only when that entry is already a run; any other
                // band starts a new entry.
                const bool more = !squeezed.isEmpty() && squeezed.last().startsWith(QLatin1String("rows x"));
                if (band == QLatin1String("rows") && more)
                    squeezed.last() = QStringLiteral("rows x%1").arg(squeezed.last().mid(6).toInt() + 1);
                else
                    squeezed << (band == QLatin1String("rows") ? QStringLiteral("rows x1") : band);
            }
            pages << squeezed;
        }
        EXPECT_EQ(pages, c.pages);
    }
}

// From the cases below, findText returns the 1-based number of the first page after page `after`
// that holds the text. The search wraps round to page 1 and can end on page `after` itself. It
// ignores case and surrounding blanks, and returns 0 when nothing matches or the text is empty.
TEST(ReportLayout, FindNamesTheNextPageHoldingATextGoingRound)
{
    // 100 rows: batches 1-40 on page 1, 41-80 on page 2, 81-100 on page 3.
    const auto data = reportdemo::TDemoData::batches(100);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::batchList(source);
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);
    ASSERT_EQ(layout.pages.size(), 3u);
    const struct
    {
        const char *text;
        int after;
        int page;
    } cases[] = {
        {"Batch 41", 0, 2},
        {"batch 41", 2, 2}, // round to the page itself; case ignored
        {"End of list", 1, 3},
        {"Internal batch number", 1, 2}, // the titles on every page
        {"Internal batch number", 3, 1}, // going round
        {"  Total  ", 0, 3},             // blanks around ignored
        {"page 2 of 3", 0, 2},           // page numbers are filled in
        {"Rape oil", 0, 0},
        {"", 0, 0},
    };
    // ("Internal batch number", 3) must give 1: there is no page after 3, so the search wraps
    // round to the start.
    for (const auto &c : cases)
        EXPECT_EQ(layout.findText(QString::fromUtf8(c.text), c.after), c.page) << c.text << " after " << c.after;

    // A text broken over lines of one object is found whole.
    auto longText = reportdemo::longDescription(reportdemo::numberedLines(3));
    // The three lines sit in one object and are broken by CR LF, yet a search joined by a space
    // finds them. Without an `after` argument, the first page is searched first.
    EXPECT_EQ(TReportEngine::run(*longText, kPrinted).findText(QStringLiteral("Line 1 Line 2")), 1);
}

TEST(ReportLayout, EmptySourcePrintsNoDataHeaderOrFooterButTheSummary)
{
    const auto data = reportdemo::TDemoData::batches(0);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::batchList(source);
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);
    ASSERT_EQ(layout.pages.size(), 1u);
    // With no rows, the column titles, rows and total are all skipped, but the page header, the
    // summary and the footer still print.
    EXPECT_EQ(layout.pages[0].bands(), (QStringList{"Page1.pageHeader", "Page1.summary", "Page1.pageFooter"}));
}

TEST(ReportLayout, GroupsCarrySubTotalsAndWeightedMeans)
{
    const auto data = reportdemo::TDemoData::summary();
    const TReportDataSource &source = data->source;
    // Row height 6 mm keeps the whole grouped summary on one page, so the text order can be
    // checked in one list.
    auto report = reportdemo::groupedSummary(source, false, 6);
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);
    ASSERT_EQ(layout.pages.size(), 1u);
    const QStringList texts = layout.pages[0].texts();
    // Starting at "Biodiesel" skips the page header texts, whose content does not matter here.
    const int first = int(texts.indexOf(QStringLiteral("Biodiesel")));
    ASSERT_GE(first, 0);
    // Rapeseed: 1000 at 100 % and 3000 at 20 % give (100000 + 60000) / 4000 = 40 %.
    // Biodiesel: (160000 + 600000) / 16000 = 47.5 %.
    const QStringList expected = {
        // clang-format off
        "Biodiesel", "Rapeseed", "France", "1'000", "100.0", "Germany", "3'000", "20.0",
        "sub-total", "4'000", "40.0", "Soy", "Brazil", "12'000", "50.0", "sub-total", "12'000", "50.0",
        "Total for Biodiesel", "16'000", "47.5",
        "Bioethanol", "Wheat", "United Kingdom", "500", "0.0", "sub-total", "500", "0.0",
        "Total for Bioethanol", "500", "0.0",
        // clang-format on
    };
    // texts() lists item texts in print order: group header, feedstock header, detail rows,
    // sub-total, then the group total with its volume-weighted mean.
    EXPECT_EQ(texts.mid(first, expected.size()), expected);
}

TEST(ReportLayout, GroupKeptTogetherMovesToTheNextPage)
{
    // 80 mm rows: Biodiesel and Rapeseed take 180 mm of the 252 mm body; the
    // Soy group (header, row, sub-total: 92 mm) no longer fits below them.
    const auto data = reportdemo::TDemoData::summary();
    const TReportDataSource &source = data->source;
    // The same data runs both ways, so the only difference between the branches is the
    // keep-together flag on the feedstock groups.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept together" : "free");
        auto report = reportdemo::groupedSummary(source, keep, 80);
        const TReportLayout layout = TReportEngine::run(*report, kPrinted);
        ASSERT_GE(layout.pages.size(), 2u);
        const TLayoutPage &first = layout.pages[0];
        const TLayoutPage &second = layout.pages[1];
        // Index 1 is the second country object on the page, Germany, showing the Rapeseed group
        // stayed whole on page 1 in both modes.
        EXPECT_NE(first.find(QStringLiteral("country"), 1), nullptr); // Germany on page 1
        if (keep) {
            // Soy header, row and sub-total all moved to page 2, right under the page header.
            EXPECT_EQ(first.findAll(QStringLiteral("feedstock")).size(), 1u);
            ASSERT_NE(second.find(QStringLiteral("feedstock")), nullptr);
            EXPECT_EQ(second.find(QStringLiteral("feedstock"))->text(), QStringLiteral("Soy"));
            // The moved Soy group's header band is the first band after the page header on page 2.
            EXPECT_EQ(second.bands().at(1), QStringLiteral("origin.group2.header"));
            EXPECT_EQ(second.find(QStringLiteral("country"))->text(), QStringLiteral("Brazil"));
        } else {
            // Free flow: the Soy header stays on page 1 and its row goes on.
            ASSERT_EQ(first.findAll(QStringLiteral("feedstock")).size(), 2u);
            EXPECT_EQ(first.find(QStringLiteral("feedstock"), 1)->text(), QStringLiteral("Soy"));
            EXPECT_EQ(second.find(QStringLiteral("country"))->text(), QStringLiteral("Brazil"));
        }
    }
}

TEST(ReportLayout, GroupTallerThanAPageStillFlowsOn)
{
    // A group that cannot fit on any page is not pushed along forever.
    const auto data = reportdemo::TDemoData::batches(70);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::batchList(source);
    // bands[0] is the master data band of the batch list, so the group wraps every batch row.
    TReportBand &rows = *report->pages[0]->bands[0];
    // The key function returns 1 for every row, so all 70 rows (420 mm) fall in a single group
    // that is taller than the 252 mm body of any page.
    TReportGroup &g = rows.addGroup([](const TReportContext &) { return QVariant(1); }, 6, 0, true);
    g.header->addText(QStringLiteral("all"), QRectF(0, 0, 50, 6), QStringLiteral("All batches"));
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);
    // Exactly two pages, with all 70 rows placed, show the group is broken where it must be
    // instead of being moved to a fresh page again and again.
    ASSERT_EQ(layout.pages.size(), 2u);
    EXPECT_NE(layout.pages[0].find(QStringLiteral("all")), nullptr);
    EXPECT_EQ(layout.pages[0].findAll(QStringLiteral("batch")).size() +
                  layout.pages[1].findAll(QStringLiteral("batch")).size(),
              70u);
}

TEST(ReportLayout, LandscapePageBetweenPortraitPages)
{
    const auto data = reportdemo::TDemoData::batches(3);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::mixedOrientation(source);
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);
    ASSERT_EQ(layout.pages.size(), 3u);
    const QList<QPageLayout::Orientation> orientation = {QPageLayout::Portrait, QPageLayout::Landscape,
                                                         QPageLayout::Portrait};
    for (int p = 0; p < 3; ++p) {
        const TLayoutPage &page = layout.pages[p];
        EXPECT_EQ(page.orientation, orientation[p]);
        // pageDefinition is the index of the page definition each printed page came from, here 0,
        // 1 and 2 in order.
        EXPECT_EQ(page.pageDefinition, p);
        // Landscape swaps the A4 sides to 297 × 210 mm, and every position below is derived from
        // that swapped size.
        const QSizeF size = orientation[p] == QPageLayout::Landscape ? QSizeF(297, 210) : QSizeF(210, 297);
        EXPECT_NEAR(page.sizeMm.width(), size.width(), 0.01);
        EXPECT_NEAR(page.sizeMm.height(), size.height(), 0.01);
        EXPECT_EQ(page.find(QStringLiteral("pageno"))->text(), QStringLiteral("page %1 of 3").arg(p + 1));
        // Page footer at the bottom margin, right-aligned text ends at the right margin.
        EXPECT_NEAR(page.find(QStringLiteral("pageno"))->rect.right(), size.width() - 10, 1e-6);
        // The footer's top sits at the page height minus the 10 mm bottom margin and the 10 mm
        // footer.
        EXPECT_NEAR(page.placedBands.back().rect.top(), size.height() - 20, 1e-6);
        for (const TLayoutItem &item : page.items)
            EXPECT_LE(item.rect.right(), size.width() - 10 + 1e-6) << item.object.toStdString();
    }
    EXPECT_EQ(layout.pages[1].findAll(QStringLiteral("wideQty")).size(), 3u);
    // The third wide quantity is Batch 3's, 100 × 3, printed with two decimals and no thousands
    // separator.
    EXPECT_EQ(layout.pages[1].find(QStringLiteral("wideQty"), 2)->text(), QStringLiteral("300.00"));
}

TEST(ReportLayout, HiddenPageDefinitionPrintsNothing)
{
    const auto data = reportdemo::TDemoData::batches(3);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::mixedOrientation(source);
    // onStart runs before layout, so hiding Page2 there removes it from both the output and the
    // page count.
    report->onStart = [](TReportContext &ctx) { ctx.report().page(QStringLiteral("Page2"))->visible = false; };
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);
    ASSERT_EQ(layout.pages.size(), 2u);
    // The second printed page comes from definition 2, because hidden definitions are skipped and
    // not renumbered.
    EXPECT_EQ(layout.pages[1].pageDefinition, 2);
    // "of 2" counts printed pages only, not page definitions.
    EXPECT_EQ(layout.pages[1].find(QStringLiteral("pageno"))->text(), QStringLiteral("page 2 of 2"));
}

struct ExpressionCase
{
    const char *text;
    TReportFormat format;
    const char *expected;
};

// Variable names match regardless of case ("[periodcovered]" finds PeriodCovered). Fields resolve
// by bare name or through the source alias, with or without quotes. Fixed formats round half away
// from zero, so −0.46 becomes −0.5, while −0.04 becomes 0.0 with its sign dropped.
TEST(ReportLayout, ExpandsExpressionsFromVariablesAndFields)
{
    TRowListSource rows(
        {QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("note"), QStringLiteral("code")},
        {{QStringLiteral("Wheat"), 1234567.891, QStringLiteral("see [Page] and [companyname]"),
          QStringLiteral("0123")}});
    const ExpressionCase cases[] = {
        {"[periodcovered]", {}, "From 01/2015 to 12/2016"},
        {"[PeriodCovered] / [name]", {}, "From 01/2015 to 12/2016 / Wheat"},
        {"[fsRows.\"amount\"]", TReportFormat::fixed(2, QStringLiteral("'")), "1'234'567.89"},
        {"[fsRows.amount]", TReportFormat::fixed(0), "1234568"},
        {"[code]", TReportFormat::fixed(1), "0123"}, // texts are not numbers
        {"[amount]", {}, "1234567.891"},
        {"[negative]", TReportFormat::fixed(1), "-0.5"},
        {"[tiny]", TReportFormat::fixed(1), "0.0"}, // no "-0.0"
        {"[ReportType]", {}, "5"},
        // Texts from data are printed as they are, never read as expressions.
        {"[note]", {}, "see [Page] and [companyname]"},
        // A bracket that names nothing is kept.
        {"RED compliant [indicative]", {}, "RED compliant [indicative]"},
        {"[missing.\"field\"] [", {}, "[missing.\"field\"] ["},
    };
    for (const ExpressionCase &c : cases) {
        // A fresh report per case keeps one case's text object and format from leaking into the
        // next; only the row source is shared.
        TReport report;
        report.setVariable(QStringLiteral("PeriodCovered"), QStringLiteral("From 01/2015 to 12/2016"));
        report.setVariable(QStringLiteral("companyname"), QStringLiteral("ACME"));
        report.setVariable(QStringLiteral("ReportType"), 5);
        report.setVariable(QStringLiteral("negative"), -0.46);
        report.setVariable(QStringLiteral("tiny"), -0.04);
        TReportPage &page = report.addPage(QStringLiteral("P"), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
        // The source has one row, so the data band prints the text exactly once on a single page.
        TReportBand &band = page.addData(QStringLiteral("row"), &rows, QStringLiteral("fsRows"), 10);
        band.addText(QStringLiteral("t"), QRectF(0, 0, 190, 10), QString::fromUtf8(c.text)).withFormat(c.format);
        const TReportLayout layout = TReportEngine::run(report, kPrinted);
        ASSERT_EQ(layout.pages.size(), 1u);
        EXPECT_EQ(layout.pages[0].find(QStringLiteral("t"))->text(), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(ReportLayout, StretchingTextGrowsTheBandAndPushesObjectsBelow)
{
    TReport report;
    const QString longText =
        QStringLiteral("A description long enough to need several lines in a narrow box. ").repeated(4);
    // CR LF forces a break, so "Last paragraph" must end up as a line of its own, whatever the
    // wrapping does before it.
    report.setVariable(QStringLiteral("description"), longText + QStringLiteral("\r\nLast paragraph"));
    TReportPage &page = report.addPage(QStringLiteral("P"), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    TReportBand &band = page.addBand(QStringLiteral("info"), 20);
    band.addText(QStringLiteral("label"), QRectF(0, 0, 30, 6), QStringLiteral("Description:"));
    band.addText(QStringLiteral("desc"), QRectF(30, 0, 60, 6), QStringLiteral("[description]")).stretching();
    // The empty "side" box stretches to the band rather than to its text, so its bottom must
    // follow the band's grown bottom.
    band.addText(QStringLiteral("side"), QRectF(30, 6, 60, 14), QString()).stretching(TStretch::ToBand).framed();
    // "below" starts at y 8, under the x range 30–90 of the growing text, so it is pushed down by
    // the growth.
    band.addText(QStringLiteral("below"), QRectF(0, 8, 90, 6), QStringLiteral("Company name")).framed();
    // "beside" spans x 100–160, outside the text's columns, so it keeps its place at 10 + 8 mm.
    band.addText(QStringLiteral("beside"), QRectF(100, 8, 60, 6), QStringLiteral("stays"));
    page.addBand(QStringLiteral("next"), 5)
        .addText(QStringLiteral("after"), QRectF(0, 0, 50, 5), QStringLiteral("after"));
    const TReportLayout layout = TReportEngine::run(report, kPrinted);
    ASSERT_EQ(layout.pages.size(), 1u);
    const TLayoutPage &p = layout.pages[0];
    const TLayoutItem *desc = p.find(QStringLiteral("desc"));
    ASSERT_GT(desc->lines.size(), 3);
    EXPECT_EQ(desc->lines.last(), QStringLiteral("Last paragraph"));
    for (const QString &line : desc->lines)
        EXPECT_LE(reporttext::width(desc->font, line), 60 - 2 * desc->padX + 1e-6) << line.toStdString();
    const double growth = desc->rect.height() - 6;
    // The grown height is the number of lines times the line height plus top and bottom padding,
    // so growth is whatever exceeds the original 6 mm.
    EXPECT_NEAR(desc->rect.height(), desc->lines.size() * reporttext::lineHeight(desc->font) + 2 * desc->padY, 1e-6);
    EXPECT_NEAR(p.find(QStringLiteral("below"))->rect.top(), 10 + 8 + growth, 1e-6);
    EXPECT_NEAR(p.find(QStringLiteral("beside"))->rect.top(), 10 + 8, 1e-6); // not under the grown text
    const double bandBottom = 10 + 20 + growth; // everything below the text moved down with it
    EXPECT_NEAR(p.find(QStringLiteral("below"))->rect.bottom(), 10 + 14 + growth, 1e-6);
    EXPECT_NEAR(p.find(QStringLiteral("after"))->rect.top(), bandBottom, 1e-6);
    EXPECT_NEAR(p.find(QStringLiteral("side"))->rect.bottom(), bandBottom, 1e-6);
}

TEST(ReportLayout, HooksChooseBandsPerRowAndDetailBandsFollowTheMaster)
{
    // A module list with a table per module, as a module printout reads it:
    // the detail source answers for the master's current row, and an empty
    // table gives one empty row.
    const QList<QStringList> tables = {
        {QStringLiteral("Urea"), QStringLiteral("Lime")}, {}, {QStringLiteral("Diesel")}};
    TRowListSource modules(
        {QStringLiteral("ModuleTitle"), QStringLiteral("Kind")},
        {{QStringLiteral("Crop production"), 1}, {QStringLiteral("Transport"), 2}, {QStringLiteral("Unknown"), 0}});
    TReport report;
    const TReportContext *running = nullptr;
    // The count callback returns at least 1, so an empty table still yields one row, whose value
    // callback returns an empty QVariant.
    TCallbackSource rows(
        [&] { return std::max<int>(1, int(tables[running->row(QStringLiteral("dsModules"))].size())); },
        [&](int row, const QString &) {
            // The detail source reads the master's current row through the running context, so
            // each module shows its own table.
            const QStringList &t = tables[running->row(QStringLiteral("dsModules"))];
            return row < t.size() ? QVariant(t[row]) : QVariant();
        });
    // The callbacks only run during layout, after onStart has stored the context, so `running` is
    // never dereferenced while null.
    report.onStart = [&](TReportContext &ctx) { running = &ctx; };
    TReportPage &page = report.addPage(QStringLiteral("P"), QPageLayout::Portrait, QMarginsF(15, 10, 15, 10));
    TReportBand &master = page.addData(QStringLiteral("module"), &modules, QStringLiteral("dsModules"), 8);
    master.addText(QStringLiteral("title"), QRectF(0, 0, 180, 8), QStringLiteral("[ModuleTitle]")).bold().framed();
    TReportBand &crop = master.addChild(QStringLiteral("crop"), 6);
    crop.addText(QStringLiteral("cropText"), QRectF(0, 0, 100, 6), QStringLiteral("Crop yield:"));
    crop.beforePrint = [](TReportContext &ctx, TReportBand &b) {
        // Only the first module has Kind 1, so "crop" appears once, after the first "module" band.
        b.visible = ctx.field(QStringLiteral("Kind")).toInt() == 1;
    };
    TReportBand &table = master.addData(QStringLiteral("fertilisers"), &rows, QStringLiteral("dsFertilisers"), 6);
    table.addText(QStringLiteral("cell"), QRectF(0, 0, 60, 6), QStringLiteral("[dsFertilisers.\"type\"]")).framed();
    table.addHeader(QStringLiteral("fertHeader"), 6)
        .addText(QStringLiteral("head"), QRectF(0, 0, 60, 6), QStringLiteral("Fertiliser"));
    // Hiding Lime removes one of the first module's two rows; the header still prints for each
    // module, giving three "fertilisers" bands in all.
    table.beforePrint = [](TReportContext &ctx, TReportBand &b) {
        // Hide the Lime row only; the next rows print again.
        b.visible =
            ctx.field(QStringLiteral("dsFertilisers"), QStringLiteral("type")).toString() != QLatin1String("Lime");
    };
    const TReportLayout layout = TReportEngine::run(report, kPrinted);
    ASSERT_EQ(layout.pages.size(), 1u);
    EXPECT_EQ(layout.pages[0].bands(),
              (QStringList{"module", "crop", "fertHeader", "fertilisers", "module", "fertHeader", "fertilisers",
                           "module", "fertHeader", "fertilisers"}));
    const auto cells = layout.pages[0].findAll(QStringLiteral("cell"));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->text(), QStringLiteral("Urea"));
    EXPECT_EQ(cells[1]->text(), QString()); // the empty table's one row
    EXPECT_EQ(cells[2]->text(), QStringLiteral("Diesel"));
}

TEST(ReportLayout, BandTallerThanAPageGoesOnOverTheNextPages)
{
    const QStringList numbered = reportdemo::numberedLines(150);
    auto report = reportdemo::longDescription(numbered);
    const TReportLayout layout = TReportEngine::run(*report, kPrinted);

    ASSERT_GE(layout.pages.size(), 3u);
    QStringList printed;
    for (const TLayoutPage &p : layout.pages) {
        // The page header's child band repeats with it, right below it.
        const TLayoutItem *under = p.find(QStringLiteral("underText"));
        ASSERT_NE(under, nullptr);
        // The page header's child band starts right under the 15 mm page header, below the 10 mm
        // top margin, on every page.
        EXPECT_NEAR(under->rect.top(), 10 + 15, 1e-6);
        const double footerTop = p.placedBands.back().rect.top();
        for (const TLayoutItem *piece : p.findAll(QStringLiteral("desc"))) {
            EXPECT_LE(piece->rect.bottom(), footerTop + 1e-6);
            EXPECT_GE(piece->rect.top(), under->rect.bottom() - 1e-6);
            // Each piece's lines, from its top padding down, must fit inside its rectangle, so no
            // split line is clipped.
            EXPECT_LE(piece->rect.top() + piece->padY + piece->lines.size() * reporttext::lineHeight(piece->font),
                      piece->rect.bottom() + 1e-6);
            printed << piece->lines;
        }
    }
    // Joining the pieces page by page must give back all 150 lines in order, so no line is lost or
    // repeated at a break.
    EXPECT_EQ(printed, numbered);
    EXPECT_EQ(layout.pages.back().find(QStringLiteral("after"))->text(), QStringLiteral("after"));
    EXPECT_EQ(layout.pages.back().find(QStringLiteral("pageno"))->text(),
              QStringLiteral("page %1 of %1").arg(layout.pages.size()));
}

TEST(ReportLayout, TextBreaksAtLineEndsAndWrapsLongWords)
{
    const TReportFont font;
    // With word wrapping off, CR LF, a lone CR and a lone LF each end a line, and CR LF counts as
    // one break, not two.
    EXPECT_EQ(reporttext::breakLines(font, QStringLiteral("a\r\nb\rc\nd"), 100, false),
              (QStringList{"a", "b", "c", "d"}));
    const QStringList cut = reporttext::breakLines(font, QStringLiteral("x").repeated(60), 20, true);
    EXPECT_GT(cut.size(), 1);
    // A 60-character word with no blanks is cut into pieces of at most 20 mm, and the pieces join
    // back unchanged, with nothing inserted at the cuts.
    EXPECT_EQ(cut.join(QString()), QStringLiteral("x").repeated(60));
    for (const QString &line : cut)
        EXPECT_LE(reporttext::width(font, line), 20 + 1e-6);
    // Text that fits the width stays on one line, and its inner blank is kept.
    EXPECT_EQ(reporttext::breakLines(font, QStringLiteral("one two"), 200, true), QStringList{"one two"});
}

} // namespace
