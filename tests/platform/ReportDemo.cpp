/*
 * Builds demo data and sample reports for the report engine. fillBatches and fillSummary define
 * fields in a TMemTable and fill its rows; TDemoData wraps one such table. Each report builder
 * sets the title and variables, adds portrait or landscape pages, and gives every page the same
 * header and footer. The data bands name a data source and print fields through bracketed
 * expressions; groups sum volumes and take volume-weighted means. longDescription shows a text
 * that stretches over many lines and a band placed after it.
 */
#include "ReportDemo.h"

#include "ReportEngine.h"

namespace reportdemo {

void fillBatches(TMemTable &table, int rows)
{
    // Clearing the fields first lets the same table be filled again.
    table.clearFields();
    table.addField(QStringLiteral("batch"), TMemFieldType::String, 80);
    table.addField(QStringLiteral("qty"), TMemFieldType::Float);
    table.addField(QStringLiteral("Feedstock"), TMemFieldType::String, 50);
    // Rows are numbered from 1, with quantity 100 × i; odd rows are Rapeseed and even rows are
    // Used cooking oil. Three rows give 100, 200 and 300, a total of 600.
    for (int i = 1; i <= rows; ++i)
        table.appendRow({QStringLiteral("Batch %1").arg(i), 100.0 * i,
                         i % 2 ? QStringLiteral("Rapeseed") : QStringLiteral("Used cooking oil")});
}

void fillSummary(TMemTable &table)
{
    table.clearFields();
    table.addField(QStringLiteral("FuelType"), TMemFieldType::String, 50);
    table.addField(QStringLiteral("FeedStock"), TMemFieldType::String, 50);
    table.addField(QStringLiteral("Country"), TMemFieldType::String, 50);
    table.addField(QStringLiteral("volume"), TMemFieldType::Float);
    table.addField(QStringLiteral("MeetingEnv"), TMemFieldType::Float);
    // Rows come in FuelType and FeedStock order, so each group's rows sit next to each other.
    const QList<QVariantList> rows = {
        {"Biodiesel", "Rapeseed", "France", 1000.0, 100.0},
        {"Biodiesel", "Rapeseed", "Germany", 3000.0, 20.0},
        {"Biodiesel", "Soy", "Brazil", 12000.0, 50.0},
        {"Bioethanol", "Wheat", "United Kingdom", 500.0, 0.0},
    };
    for (const QVariantList &r : rows)
        table.appendRow(r);
}

std::unique_ptr<TDemoData> TDemoData::batches(int rows)
{
    auto d = std::make_unique<TDemoData>();
    fillBatches(d->table, rows);
    return d;
}

std::unique_ptr<TDemoData> TDemoData::summary()
{
    auto d = std::make_unique<TDemoData>();
    fillSummary(d->table);
    return d;
}

// The 15 mm header puts the company name on the left half, the printing date on the right half,
// and a rule line at 13 mm. The 10 mm footer shows the version and the page count.
void addHeaderAndFooter(TReportPage &page)
{
    const double w = page.bodyWidthMm();
    TReportBand &header = page.setPageHeader(15);
    header.addText(QStringLiteral("company"), QRectF(0, 0, w / 2, 6), QStringLiteral("[companyname]"),
                   TReportFont::pixels(13, true));
    header
        .addText(QStringLiteral("printed"), QRectF(w / 2, 0, w / 2, 6),
                 QStringLiteral("Date of printing: [Date] [Time #dhh:mm]"))
        .align(Qt::AlignRight | Qt::AlignTop);
    header.addText(QStringLiteral("rule"), QRectF(0, 13, w, 1), QString()).framed(FrameBottom, 0.3);

    TReportBand &footer = page.setPageFooter(10);
    footer.addText(QStringLiteral("version"), QRectF(0, 2, w / 2, 6),
                   QStringLiteral("Created using application version: [appversion]"));
    footer.addText(QStringLiteral("pageno"), QRectF(w / 2, 2, w / 2, 6), QStringLiteral("page [Page] of [TotalPages]"))
        .align(Qt::AlignRight | Qt::AlignTop);
}

std::unique_ptr<TReport> batchList(const TReportDataSource &batches)
{
    auto report = std::make_unique<TReport>();
    report->title = QStringLiteral("Batch list");
    report->subject = QStringLiteral("Consignments");
    report->setVariable(QStringLiteral("companyname"), QStringLiteral("Example Fuels Ltd"));
    report->setVariable(QStringLiteral("appversion"), QStringLiteral("1.0.0"));
    TReportPage &page = report->addPage(QStringLiteral("Page1"), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    addHeaderAndFooter(page);

    // The band prints one 6 mm row per source row, and cells may name the source's alias, as the
    // batch cell does.
    TReportBand &data = page.addData(QStringLiteral("rows"), &batches, QStringLiteral("fsDetailed"), 6);
    TReportBand &titles = data.addHeader(QStringLiteral("titles"), 8);
    titles.addText(QStringLiteral("tBatch"), QRectF(0, 0, 60, 8), QStringLiteral("Internal batch number"))
        .bold()
        .framed();
    titles.addText(QStringLiteral("tQty"), QRectF(60, 0, 40, 8), QStringLiteral("Quantity of fuel")).bold().framed();
    titles.addText(QStringLiteral("tFeed"), QRectF(100, 0, 90, 8), QStringLiteral("Biofuel feedstock")).bold().framed();
    data.addText(QStringLiteral("batch"), QRectF(0, 0, 60, 6), QStringLiteral("[fsDetailed.\"batch\"]")).framed();
    data.addText(QStringLiteral("qty"), QRectF(60, 0, 40, 6), QStringLiteral("[qty]"))
        .withFormat(TReportFormat::fixed(0, QStringLiteral("'")))
        .align(Qt::AlignRight | Qt::AlignTop)
        .framed();
    data.addText(QStringLiteral("feed"), QRectF(100, 0, 90, 6), QStringLiteral("[Feedstock]")).framed();
    // The footer sums qty into sumQty, which the total cell prints as [sumQty].
    TReportBand &total = data.addFooter(QStringLiteral("total"), 7);
    total.addSum(QStringLiteral("sumQty"), QStringLiteral("qty"));
    total.addText(QStringLiteral("totalLabel"), QRectF(0, 0, 60, 7), QStringLiteral("Total")).bold();
    total.addText(QStringLiteral("totalQty"), QRectF(60, 0, 40, 7), QStringLiteral("[sumQty]"))
        .bold()
        .withFormat(TReportFormat::fixed(0, QStringLiteral("'")))
        .align(Qt::AlignRight | Qt::AlignTop);
    // The summary band comes once, after the data.
    page.setSummary(8).addText(QStringLiteral("end"), QRectF(0, 2, 100, 6), QStringLiteral("End of list"));
    return report;
}

std::unique_ptr<TReport> groupedSummary(const TReportDataSource &summary, bool keepTogether, double rowHeightMm)
{
    auto report = std::make_unique<TReport>();
    report->title = QStringLiteral("Summary report");
    report->setVariable(QStringLiteral("companyname"), QStringLiteral("Example Fuels Ltd"));
    report->setVariable(QStringLiteral("appversion"), QStringLiteral("1.0.0"));
    TReportPage &page = report->addPage(QStringLiteral("Page2"), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    addHeaderAndFooter(page);

    const TReportFormat oneDecimal = TReportFormat::fixed(1, QStringLiteral("'"));
    const TReportFormat whole = TReportFormat::fixed(0, QStringLiteral("'"));
    TReportBand &data = page.addData(QStringLiteral("origin"), &summary, QStringLiteral("fsSummary"), rowHeightMm);
    data.addText(QStringLiteral("country"), QRectF(40, 0, 50, 6), QStringLiteral("[Country]")).framed();
    data.addText(QStringLiteral("volume"), QRectF(90, 0, 40, 6), QStringLiteral("[volume]"))
        .withFormat(whole)
        .align(Qt::AlignRight)
        .framed();
    data.addText(QStringLiteral("env"), QRectF(130, 0, 40, 6), QStringLiteral("[MeetingEnv]"))
        .withFormat(oneDecimal)
        .align(Qt::AlignRight)
        .framed();

    auto volume = [](const TReportContext &ctx) { return ctx.number(QStringLiteral("volume")); };
    auto env = [](const TReportContext &ctx) { return ctx.number(QStringLiteral("MeetingEnv")); };

    // The FuelType group has an 8 mm header and a 7 mm footer. Its weighted mean uses volume as
    // the weight: for Biodiesel, (1000 × 100 + 3000 × 20 + 12000 × 50) / 16000 = 47.5.
    TReportGroup &fuel = data.addGroup(QStringLiteral("FuelType"), 8, 7);
    fuel.header->addText(QStringLiteral("fuel"), QRectF(0, 1, 100, 7), QStringLiteral("[fsSummary.\"FuelType\"]"))
        .bold();
    fuel.footer->addSum(QStringLiteral("vol"), volume);
    fuel.footer->addWeightedMean(QStringLiteral("env"), env, volume);
    fuel.footer
        ->addText(QStringLiteral("fuelTotal"), QRectF(0, 0, 90, 6),
                  QStringLiteral("Total for [fsSummary.\"FuelType\"]"))
        .bold();
    fuel.footer->addText(QStringLiteral("fuelVolume"), QRectF(90, 0, 40, 6), QStringLiteral("[vol]"))
        .withFormat(whole)
        .align(Qt::AlignRight)
        .bold();
    fuel.footer->addText(QStringLiteral("fuelEnv"), QRectF(130, 0, 40, 6), QStringLiteral("[env]"))
        .withFormat(oneDecimal)
        .align(Qt::AlignRight)
        .bold();

    // Only the FeedStock group receives keepTogether. For Rapeseed it gives volume 4000 and mean
    // (100000 + 60000) / 4000 = 40.0.
    TReportGroup &feed = data.addGroup(QStringLiteral("FeedStock"), 6, 6, keepTogether);
    feed.header->addText(QStringLiteral("feedstock"), QRectF(0, 0, 40, 6), QStringLiteral("[FeedStock]"));
    feed.footer->addSum(QStringLiteral("vol"), volume);
    feed.footer->addWeightedMean(QStringLiteral("env"), env, volume);
    feed.footer->addText(QStringLiteral("subLabel"), QRectF(40, 0, 50, 6), QStringLiteral("sub-total"));
    feed.footer->addText(QStringLiteral("subVolume"), QRectF(90, 0, 40, 6), QStringLiteral("[vol]"))
        .withFormat(whole)
        .align(Qt::AlignRight);
    feed.footer->addText(QStringLiteral("subEnv"), QRectF(130, 0, 40, 6), QStringLiteral("[env]"))
        .withFormat(oneDecimal)
        .align(Qt::AlignRight);
    return report;
}

std::unique_ptr<TReport> mixedOrientation(const TReportDataSource &batches)
{
    auto report = std::make_unique<TReport>();
    report->title = QStringLiteral("Projects report");
    report->subject = QStringLiteral("projects report 2015 - 2017");
    report->setVariable(QStringLiteral("companyname"), QStringLiteral("Example Fuels Ltd"));
    report->setVariable(QStringLiteral("appversion"), QStringLiteral("1.0.0"));
    const QList<QPair<QString, QPageLayout::Orientation>> defs = {
        {QStringLiteral("Project information"), QPageLayout::Portrait},
        {QStringLiteral("Detailed report"), QPageLayout::Landscape},
        {QStringLiteral("Data report"), QPageLayout::Portrait},
    };
    // The pages are named Page1 to Page3, each with its own orientation.
    for (int i = 0; i < defs.size(); ++i) {
        TReportPage &page =
            report->addPage(QStringLiteral("Page%1").arg(i + 1), defs[i].second, QMarginsF(10, 10, 10, 10));
        addHeaderAndFooter(page);
        const double w = page.bodyWidthMm();
        TReportBand &title = page.setTitle(12);
        title.addText(QStringLiteral("heading"), QRectF(0, 2, w, 8), defs[i].first)
            .withFont(TReportFont::pixels(16, true));
        // Underline is set on the object after creation, since the font passed in sets only size
        // and bold.
        title.object(QStringLiteral("heading"))->font.underline = true;
        // Only the landscape page gets a data band; its last column fills the rest of the width, w
        // − 140 mm.
        if (defs[i].second == QPageLayout::Landscape) {
            TReportBand &rows = page.addData(QStringLiteral("wide"), &batches, QStringLiteral("fsDetailed"), 6);
            rows.addText(QStringLiteral("wideBatch"), QRectF(0, 0, 80, 6), QStringLiteral("[batch]")).framed();
            rows.addText(QStringLiteral("wideQty"), QRectF(80, 0, 60, 6), QStringLiteral("[qty]"))
                .withFormat(TReportFormat::fixed(2))
                .align(Qt::AlignRight)
                .framed();
            rows.addText(QStringLiteral("wideFeed"), QRectF(140, 0, w - 140, 6), QStringLiteral("[Feedstock]"))
                .framed();
        }
    }
    return report;
}

QStringList numberedLines(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("Line %1").arg(i);
    return out;
}

std::unique_ptr<TReport> longDescription(const QStringList &lines)
{
    auto report = std::make_unique<TReport>();
    report->title = QStringLiteral("Project information");
    report->setVariable(QStringLiteral("companyname"), QStringLiteral("Example Fuels Ltd"));
    report->setVariable(QStringLiteral("appversion"), QStringLiteral("1.0.0"));
    // The lines are joined with CR LF into one variable, which the desc cell prints.
    report->setVariable(QStringLiteral("description"), lines.join(QStringLiteral("\r\n")));
    TReportPage &page = report->addPage(QStringLiteral("P"), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    addHeaderAndFooter(page);
    // A child band hangs below the page header and adds 5 mm to it.
    page.pageHeader->addChild(QStringLiteral("under"), 5)
        .addText(QStringLiteral("underText"), QRectF(0, 0, 50, 5), QStringLiteral("continued"));
    TReportBand &band = page.addBand(QStringLiteral("info"), 10);
    band.addText(QStringLiteral("label"), QRectF(0, 0, 30, 6), QStringLiteral("Description:"));
    // The description cell may stretch past its 6 mm, and the next band follows after it.
    band.addText(QStringLiteral("desc"), QRectF(30, 0, 100, 6), QStringLiteral("[description]")).stretching().framed();
    page.addBand(QStringLiteral("next"), 5)
        .addText(QStringLiteral("after"), QRectF(0, 0, 50, 5), QStringLiteral("after"));
    return report;
}

} // namespace reportdemo
