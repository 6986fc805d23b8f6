/*
 * Builds the four-page projects report over four in-memory tables: project files, summary rows,
 * detailed batches and non-default data. The constructor adds each page through AddPage, which
 * gives every page the same header and footer, and then fills the page's bands. It keeps pointers
 * to bands, columns and titles that must change per run. SetVariables replaces the design-time
 * variables before a run. The engine then calls Arrange through onStart, which uses ReportType and
 * Bioliquid to choose the pages and sections and to size the columns. While the detailed page
 * prints, each period header calls ArrangeDetail to reshape the columns for that period's
 * methodology.
 */
#include "ProjectsReportLayout.h"

#include "ReportEngine.h"
#include "uMethodology.h"
#include "uProjectsReport.h"

#include <QLocale>

using namespace reportlayout;

namespace {

constexpr double kMargin = 10; // mm on every side
constexpr double kLine = 5;    // one line of 9 pt text with its padding
// Height in mm of one table row, used for data rows, group headers and footers.
constexpr double kRow = 5.5;
// Height in mm of a section or page title line.
constexpr double kTitleRow = 7;

const Qt::Alignment kTitleAlign = Qt::AlignHCenter | Qt::AlignVCenter;
const Qt::Alignment kTextAlign = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kNumberAlign = Qt::AlignRight | Qt::AlignVCenter;

// Bold 11 pt text. It is underlined for the page titles (summary, detailed, data) and not
// underlined for the project title and the fuel name.
TReportFont SectionFont(bool underline)
{
    TReportFont f = BoldFont();
    f.pointSize = 11;
    f.underline = underline;
    return f;
}

// A text that is the same on every print: no expressions, no frame.
TReportObject &Fixed(TReportBand &band, const QString &name, const QRectF &rect, const QString &text,
                     const TReportFont &font = TextFont())
{
    // The text is given here and never computed, so textFn stays empty.
    TReportObject &o = band.addText(name, rect, text, font);
    // Turns off expression filling so the label prints exactly as written. The header and footer
    // texts with bracketed Date, Time and Page names are added with addText directly and do not
    // come through here.
    o.expressions = false;
    return o;
}

// A text of the current row or a variable, printed as plain text.
TReportObject &Plain(TReportBand &band, const QString &name, const QRectF &rect,
                     std::function<QString(const TReportContext &)> text, const TReportFont &font = TextFont())
{
    // The text starts empty and textFn fills it each time the object prints, so one object serves
    // every row.
    TReportObject &o = band.addText(name, rect, QString(), font);
    o.textFn = std::move(text);
    return o;
}

std::function<QString(const TReportContext &)> Prefixed(const QString &prefix,
                                                        std::function<QString(const TReportContext &)> text)
{
    // Prefix and inner function are captured by value, so the returned function stays usable after
    // the caller's locals are gone; e.g. "period: " followed by the row's period.
    return [prefix, text](const TReportContext &ctx) { return prefix + text(ctx); };
}

std::function<QString(const TReportContext &)> FieldNumber(const QString &field, int decimals)
{
    // The current row's field passed to FixedThousands with the given decimals; e.g.
    // FieldNumber("Carbon", 2) for the carbon intensity cell.
    return [field, decimals](const TReportContext &ctx) { return FixedThousands(ctx.field(field), decimals); };
}

std::function<QString(const TReportContext &)> AggregateNumber(const QString &name, int decimals)
{
    // Reads an aggregate by name. BuildSummarySection registers each sum or weighted mean under
    // its column's field name, so the same name finds it here.
    return [name, decimals](const TReportContext &ctx) { return FixedThousands(ctx.aggregate(name), decimals); };
}

// A date of the project in the user's short date form; empty when unset.
std::function<QString(const TReportContext &)> FieldDate(const QString &field)
{
    return [field](const TReportContext &ctx) {
        const QVariant v = ctx.field(field);
        // A null or invalid value prints nothing, so an unset creation date leaves only " / " and
        // the other date.
        return v.isNull() || !v.isValid() ? QString() : QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat);
    };
}

bool IsBioliquid(const TReportContext &ctx)
{
    // False until SetVariables passes the caller's value; the constructor sets false as the
    // design-time default.
    return ctx.variable(QStringLiteral("Bioliquid")).toBool();
}

// The summary's columns.
enum { SFeedstock, SOrigin, SFirst };
// The detail's columns.
enum { DBatch, DQty, DVantorQty, DFeedstock, DOrigin, DStandard, DEnv, DSocial, DLandUse, DCarbon, DSaving, DAccuracy };
// Widths in mm in the detail enum's order. They add up to 277 mm, and ArrangeDetail keeps that
// total when it hides columns.
const std::vector<double> kDetailWidths = {28, 22, 22, 30, 26, 26, 16, 16, 30, 27, 18, 16};
// The data report's columns.
enum { DaIndent, DaField, DaUnit, DaValue };

} // namespace

// One number column of a summary section: its title, the field, the
// decimals, and whether its totals are sums or means weighted by volume.
struct TProjectsReportLayout::TSummaryColumn
{
    // Column heading; it may hold line breaks.
    QString Title;
    // Summary table field, also used as the name of its aggregate.
    QString Field;
    // Decimals for the rows, and for the totals of a sum column.
    int RowDecimals;
    // True gives volume-weighted means in the totals; false gives sums.
    bool Weighted;
};

// Each page's column widths are in mm. Fuel has 40 + 5 × 30 and the data report has 8 + 62 + 40 +
// 80; both come to 190 mm.
TProjectsReportLayout::TProjectsReportLayout(const TMemTable &files, const TMemTable &summary,
                                             const TMemTable &detailed, const TMemTable &data)
    : m_files(&files), m_summary(&summary), m_detailed(&detailed), m_data(&data),
      m_fuelColumns({40, 30, 30, 30, 30, 30}), m_sustainabilityColumns({40, 30, 60, 60}),
      m_carbonColumns({40, 30, 60, 60}), m_detailColumns(kDetailWidths), m_dataColumns({8, 62, 40, 80})
{
    m_report.title = QStringLiteral("Projects report");
    // Design-time values, replaced before every run.
    m_report.setVariable(QStringLiteral("companyname"), QStringLiteral("pellam"));
    m_report.setVariable(QStringLiteral("CompanyAddress"), QStringLiteral("pellam"));
    m_report.setVariable(QStringLiteral("periodcovered"), QStringLiteral("from xxx to yyyy"));
    m_report.setVariable(QStringLiteral("defaults"), QStringLiteral("20080131"));
    m_report.setVariable(QStringLiteral("appversion"), QStringLiteral("1.12"));
    m_report.setVariable(QStringLiteral("ReportType"), 0);
    m_report.setVariable(QStringLiteral("Bioliquid"), false);
    m_report.setVariable(QStringLiteral("schemesnote"), QString());

    // Arrange looks these page names up, so they must stay "Page1" to "Page4". Each AddPage call
    // also records that page's schemes-note band.
    BuildProjects(AddPage(QStringLiteral("Page1"), QPageLayout::Portrait));
    BuildSummary(AddPage(QStringLiteral("Page2"), QPageLayout::Portrait));
    BuildDetailed(AddPage(QStringLiteral("Page3"), QPageLayout::Landscape));
    BuildData(AddPage(QStringLiteral("Page4"), QPageLayout::Portrait));
    // Runs when the report starts, after the caller has set the variables, so each run uses the
    // current ReportType, Bioliquid and schemes note.
    m_report.onStart = [this](TReportContext &ctx) { Arrange(ctx); };
}

TProjectsReportLayout::~TProjectsReportLayout() = default;

// Replaces every variable set in the constructor. reportType is a bit mask that Arrange reads: 1
// summary, 2 detailed, 4 data. For example, 5 prints the projects, summary and data pages.
void TProjectsReportLayout::SetVariables(int reportType, const TProjectsReportTexts &texts)
{
    m_report.setVariable(QStringLiteral("ReportType"), reportType);
    m_report.setVariable(QStringLiteral("companyname"), texts.CompanyName);
    m_report.setVariable(QStringLiteral("CompanyAddress"), texts.CompanyAddress);
    m_report.setVariable(QStringLiteral("periodcovered"), texts.PeriodCovered);
    m_report.setVariable(QStringLiteral("defaults"), texts.Defaults);
    m_report.setVariable(QStringLiteral("appversion"), texts.AppVersion);
    m_report.setVariable(QStringLiteral("Bioliquid"), texts.Bioliquid);
    m_report.setVariable(QStringLiteral("schemesnote"), texts.SchemesNote);
}

// Adds a page with 10 mm margins on every side and the header and footer shared by all pages. The
// company texts take the left 40% of the body width; the date texts take the right 60%.
TReportPage &TProjectsReportLayout::AddPage(const QString &name, QPageLayout::Orientation orientation)
{
    TReportPage &page = m_report.addPage(name, orientation, QMarginsF(kMargin, kMargin, kMargin, kMargin));
    const double width = page.bodyWidthMm();
    const double half = width * 0.4; // the covered range is the longer text

    // Two text lines plus 1 mm: 11 mm.
    TReportBand &header = page.setPageHeader(2 * kLine + 1);
    Plain(header, QStringLiteral("phCompanyName"), QRectF(0, 0, half, kLine),
          VariableText(QStringLiteral("companyname")), BoldFont())
        .stretching();
    Plain(header, QStringLiteral("phCompanyAddress"), QRectF(0, kLine, half, kLine),
          VariableText(QStringLiteral("CompanyAddress")))
        .stretching();
    Plain(
        header, QStringLiteral("phPeriodCovered"), QRectF(half, 0, width - half, kLine),
        Prefixed(QStringLiteral("Date range covered by this report: "), VariableText(QStringLiteral("periodcovered"))))
        .align(Qt::AlignRight | Qt::AlignTop)
        .stretching();
    // Uses addText without switching expressions off, because the bracketed date and time are
    // filled in when the page prints.
    header
        .addText(QStringLiteral("phPrinted"), QRectF(half, kLine, width - half, kLine),
                 QStringLiteral("Date of printing: [Date] [Time #dhh:mm] "), TextFont())
        .align(Qt::AlignRight | Qt::AlignTop);
    // Every page says when its figures add the consignments of both schemes.
    TReportBand &schemes = header.addChild(QStringLiteral("PageHeaderSchemes"), kLine + 1);
    Plain(schemes, QStringLiteral("phSchemesNote"), QRectF(0, 1, width, kLine),
          VariableText(QStringLiteral("schemesnote")), BoldFont())
        .stretching();
    // Collected for every page so Arrange can show or hide all notes together.
    m_schemesNotes.push_back(&schemes);
    // A 4 mm gap between the header and the page's content.
    header.addChild(QStringLiteral("PageHeaderSpace"), 4);

    // Two lines plus 2 mm. Texts start 2 mm down, below the top frame line; the page count takes
    // the rightmost 40 mm.
    TReportBand &footer = page.setPageFooter(2 * kLine + 2);
    Plain(footer, QStringLiteral("pfAppVersion"), QRectF(0, 2, width - 40, kLine),
          Prefixed(QStringLiteral("Created using application version: "), VariableText(QStringLiteral("appversion"))))
        .framed(FrameTop);
    Plain(footer, QStringLiteral("pfDefaults"), QRectF(0, 2 + kLine, width - 40, kLine),
          Prefixed(QStringLiteral("Created using default value version: "), VariableText(QStringLiteral("defaults"))));
    footer
        .addText(QStringLiteral("pfPage"), QRectF(width - 40, 2, 40, kLine),
                 QStringLiteral("page [Page] of [TotalPages]"), TextFont())
        .framed(FrameTop)
        .align(Qt::AlignRight | Qt::AlignTop);
    return page;
}

// One master band per project file row. The title and description are on the band itself, and each
// labelled value is a child band below them.
void TProjectsReportLayout::BuildProjects(TReportPage &page)
{
    const double width = page.bodyWidthMm();
    constexpr double kLabel = 45;
    // Starts with height 0; once the title and description are placed, it is set to their total
    // height.
    TReportBand &band = page.addData(QStringLiteral("MasterData1"), &m_files, QStringLiteral("fsFiles"), 0);
    Plain(band, QStringLiteral("fiTitle"), QRectF(0, 0, width, kTitleRow),
          Prefixed(QStringLiteral("project Title: "), FieldText(QStringLiteral("title"))), SectionFont(false))
        .stretching();
    // 8 mm: the 7 mm title plus 1 mm gap.
    double y = kTitleRow + 1;
    Fixed(band, QStringLiteral("fiDescriptionLabel"), QRectF(0, y, kLabel, kLine), QStringLiteral("Description:"),
          BoldFont());
    Plain(band, QStringLiteral("fiDescription"), QRectF(kLabel, y, width - kLabel, kLine),
          FieldText(QStringLiteral("description")))
        .stretching();
    y += kLine + 2;

    // Each entry holds an object name (its row band is named with "Row" added), a label and the
    // value's text function.
    const struct
    {
        const char *name;
        const char *label;
        std::function<QString(const TReportContext &)> text;
    } cells[] = {
        {"fiCompany", "Company name", FieldText(QStringLiteral("Company"))},
        {"fiAddress", "Address", FieldText(QStringLiteral("Address"))},
        {"fiZipCity", "zip / city / country",
         [](const TReportContext &ctx) {
             // Joins zip and city with a space and adds the country after a comma.
             return ctx.field(QStringLiteral("Zip")).toString() + u' ' + ctx.field(QStringLiteral("City")).toString() +
                    QStringLiteral(", ") + ctx.field(QStringLiteral("Country")).toString();
         }},
        {"fiContact", "Contact", FieldText(QStringLiteral("Contact"))},
        {"fiEmail", "E-Mail", FieldText(QStringLiteral("Email"))},
        {"fiPhone", "Phone", FieldText(QStringLiteral("Phone"))},
        {"fiPeriod", "Project period", FieldText(QStringLiteral("period"))},
        {"fiIncluded", "In this report", FieldText(QStringLiteral("included"))},
        {"fiScheme", "Scheme", FieldText(QStringLiteral("scheme"))},
        {"fiDates", "Creation / last modification",
         [](const TReportContext &ctx) {
             // Either date may be empty, and then only the other date and the separator print.
             return FieldDate(QStringLiteral("creation"))(ctx) + QStringLiteral(" / ") +
                    FieldDate(QStringLiteral("lastmodification"))(ctx);
         }},
        {"fiFile", "file", FieldText(QStringLiteral("filename"))},
        {"fiUnsaved", "Not yet saved", FieldText(QStringLiteral("unsaved"))},
    };
    // 7 + 1 + 5 + 2 = 15 mm, which holds the title and description above the child rows.
    band.height = y;
    // One band per cell, so that a label is as tall as its value.
    for (const auto &c : cells) {
        const QString name = QLatin1String(c.name);
        // Each cell gets its own child band, kLine tall, appended in the table's order.
        TReportBand &row = band.addChild(name + QStringLiteral("Row"), kLine);
        // The label stretches to the band, so it grows to match a value that wraps onto more
        // lines.
        Fixed(row, name + QStringLiteral("Label"), QRectF(0, 0, kLabel, kLine), QLatin1String(c.label))
            .framed()
            .stretching(TStretch::ToBand);
        Plain(row, name, QRectF(kLabel, 0, width - kLabel, kLine), c.text).framed().stretching();
    }
    // Only a project shown with changes its file lacks says so.
    TReportBand &unsaved = *band.children.back();
    for (const auto &object : unsaved.objects)
        object->font.bold = true;
    // Hides the row whenever the row's "unsaved" text is empty.
    unsaved.beforePrint = [](TReportContext &ctx, TReportBand &row) {
        row.visible = !ctx.field(QStringLiteral("unsaved")).toString().isEmpty();
    };
    band.addChild(QStringLiteral("fiSpace"), 6); // room between projects
}

// A page title, then three sections over the same summary table. Arrange hides the sustainability
// and carbon sections for bioliquids, so their bands are kept.
void TProjectsReportLayout::BuildSummary(TReportPage &page)
{
    TReportBand &title = page.setTitle(kTitleRow);
    Fixed(title, QStringLiteral("suTitle"), QRectF(0, 0, page.bodyWidthMm(), kTitleRow),
          QStringLiteral("Summary report"), SectionFont(true));

    BuildSummarySection(page, QStringLiteral("Fuel"), QStringLiteral("Fuel Information"),
                        {{QStringLiteral("Quantity of fuel"), QStringLiteral("volume"), 0, false},
                         {QStringLiteral("% of total quantity of fuel"), QStringLiteral("VolumePercent"), 1, false},
                         {QStringLiteral("Final reported quantity of fuel"), QStringLiteral("VantorVolume"), 0, false},
                         {QStringLiteral("% of total final reported quantity of fuel"),
                          QStringLiteral("VantorVolumePercent"), 1, false}},
                        m_fuelColumns);
    // Appended to both sustainability headings, which makes each one five lines tall.
    const QString meeting = QStringLiteral("\r\n% Meeting \r\nQualifying and/or Vantor\r\nstandard");
    m_sustainability = &BuildSummarySection(
        page, QStringLiteral("Sustainability"), QStringLiteral("Sustainability Information"),
        {{QStringLiteral("Environmental criteria") + meeting, QStringLiteral("MeetingEnv"), 1, true},
         {QStringLiteral("Social criteria") + meeting, QStringLiteral("MeetingSoc"), 1, true}},
        m_sustainabilityColumns);
    m_carbon =
        &BuildSummarySection(page, QStringLiteral("Carbon"), QStringLiteral("Carbon intensity information"),
                             {{QStringLiteral("Average carbon intensity (including land use change)\r\ng CO2e / MJ"),
                               QStringLiteral("AvgCarbonI"), 1, true},
                              {QStringLiteral("Average accuracy level"), QStringLiteral("AvgAccuracyLevel"), 1, true}},
                             m_carbonColumns);
}

// Adds one data band over the summary table with its own heading, a fuel group (name and column
// titles) and a feedstock group (name and subtotal). It adds row cells and, per number column, a
// total in both footers, then places the columns. Returns the data band.
TReportBand &TProjectsReportLayout::BuildSummarySection(TReportPage &page, const QString &name, const QString &title,
                                                        const std::vector<TSummaryColumn> &columns, TTableColumns &c)
{
    const QString prefix = QStringLiteral("su") + name;
    TReportBand &rows = page.addData(prefix + QStringLiteral("Data"), &m_summary, QStringLiteral("fsSummary"), kRow);
    TReportBand &header = rows.addHeader(prefix + QStringLiteral("Header"), kTitleRow + 2);
    Fixed(header, prefix + QStringLiteral("Title"), QRectF(0, 3, page.bodyWidthMm(), kTitleRow - 1), title, BoldFont());

    // Fuel: its name, then the column titles.
    // (Bands, not groups, are kept: adding a group moves the groups.)
    TReportGroup &fuel = rows.addGroup(QStringLiteral("FuelType"), 0, 2 * kRow, true);
    TReportBand &fuelHeader = *fuel.header;
    TReportBand &fuelFooter = *fuel.footer;
    c.Add(fuelHeader, prefix + QStringLiteral("FuelType"), SFeedstock, c.Last(), 2, kRow, {}, true)
        .align(kTextAlign)
        .textFn = FieldText(QStringLiteral("FuelType"));
    // 7.5 mm: 2 mm plus the fuel name row, so the titles sit below the fuel name.
    const double titleTop = 2 + kRow;
    // Title cells start 10 mm tall and stretch to the band, so all titles match the tallest once
    // FitBandToTitles has sized the header.
    auto titleCell = [&](const QString &objectName, int column, const QString &text) {
        TReportObject &o = c.Add(fuelHeader, objectName, column, titleTop, 10, text, true);
        o.align(kTitleAlign).stretching(TStretch::ToBand);
        o.padY = 1;
        return &o;
    };
    titleCell(prefix + QStringLiteral("FeedstockTitle"), SFeedstock, QStringLiteral("Biofuel feedstock"));
    titleCell(prefix + QStringLiteral("OriginTitle"), SOrigin, QStringLiteral("Feedstock origin"));
    for (size_t i = 0; i < columns.size(); ++i)
        titleCell(prefix + QStringLiteral("Title%1").arg(i + 1), SFirst + int(i), columns[i].Title);
    // Kept for Arrange, which refits every section's fuel header after the column widths change.
    m_fuelHeaders.push_back(&fuelHeader);

    // Feedstock: its name, and one cell over the rest of the line.
    TReportGroup &feedstock = rows.addGroup(QStringLiteral("FeedStock"), kRow, kRow, true);
    TReportBand &feedstockHeader = *feedstock.header;
    TReportBand &feedstockFooter = *feedstock.footer;
    c.Add(feedstockHeader, prefix + QStringLiteral("FeedStock"), SFeedstock, 0, kRow, {}, true)
        .align(kTextAlign)
        .textFn = FieldText(QStringLiteral("FeedStock"));
    // An empty cell from the origin column onward, so the feedstock's line covers the full width.
    c.Add(feedstockHeader, prefix + QStringLiteral("FeedStockSpan"), SOrigin, c.Last(), 0, kRow);

    // Has no textFn, so the feedstock column stays blank in data rows; the name prints only in the
    // feedstock group header.
    c.Add(rows, prefix + QStringLiteral("RowFeedstock"), SFeedstock, 0, kRow);
    c.Add(rows, prefix + QStringLiteral("Country"), SOrigin, 0, kRow).align(kTextAlign).textFn =
        FieldText(QStringLiteral("Country"));

    // The same total cells go into both footers: "sub-total" after each feedstock and "Total for
    // <fuel>" after each fuel.
    const struct
    {
        TReportBand *band;
        const char *suffix;
        std::function<QString(const TReportContext &)> label;
    } footers[] = {
        {&feedstockFooter, "SubTotal", [](const TReportContext &) { return QStringLiteral("sub-total"); }},
        {&fuelFooter, "Total", Prefixed(QStringLiteral("Total for "), FieldText(QStringLiteral("FuelType")))},
    };
    for (const auto &f : footers) {
        TReportObject &o = c.Add(*f.band, prefix + QLatin1String(f.suffix), SFeedstock, SOrigin, 0, kRow, {}, true);
        o.align(kTextAlign).textFn = f.label;
    }
    // 8.5 mm: one row plus a 3 mm gap.
    fuelFooter.height = kRow + 3; // a gap before the next fuel

    for (size_t i = 0; i < columns.size(); ++i) {
        const TSummaryColumn &col = columns[i];
        const int column = SFirst + int(i);
        const QString cell = prefix + col.Field;
        c.Add(rows, cell, column, 0, kRow).align(kNumberAlign).textFn = FieldNumber(col.Field, col.RowDecimals);
        // Sums, or means weighted by the rows' volumes, shown as the rows are.
        const int totalDecimals = col.Weighted ? 1 : col.RowDecimals;
        for (const auto &f : footers) {
            if (col.Weighted) {
                const QString field = col.Field;
                // Each row's value is weighted by its volume. For example, 80 at volume 100 and 50
                // at volume 300 give (8000 + 15000) / 400 = 57.5.
                f.band->addWeightedMean(
                    col.Field, [field](const TReportContext &ctx) { return ctx.number(field); },
                    [](const TReportContext &ctx) { return ctx.number(QStringLiteral("volume")); });
            } else {
                // Registered under the field's own name, which is the name AggregateNumber reads
                // it back by.
                f.band->addSum(col.Field, col.Field);
            }
            c.Add(*f.band, cell + QLatin1String(f.suffix), column, 0, kRow, {}, true).align(kNumberAlign).textFn =
                AggregateNumber(col.Field, totalDecimals);
        }
    }
    // Computes the cell positions once all cells are added; Arrange calls Place again after
    // changing widths.
    c.Place();
    return rows;
}

// The landscape page of batch rows, grouped by fuel and then by period. The period header repeats
// on each new page and sets the columns for its period's methodology before printing.
void TProjectsReportLayout::BuildDetailed(TReportPage &page)
{
    TTableColumns &c = m_detailColumns;
    TReportBand &title = page.setTitle(kTitleRow);
    Fixed(title, QStringLiteral("deTitle"), QRectF(0, 0, page.bodyWidthMm(), kTitleRow),
          QStringLiteral("Detailed report"), SectionFont(true));

    TReportBand &rows = page.addData(QStringLiteral("deData"), &m_detailed, QStringLiteral("fsDetailed"), kRow);
    TReportGroup &fuel = rows.addGroup(QStringLiteral("FuelType"), kTitleRow + 2, 3);
    Plain(*fuel.header, QStringLiteral("deFuelType"), QRectF(0, 2, page.bodyWidthMm(), kTitleRow),
          FieldText(QStringLiteral("FuelType")), SectionFont(false));

    // 19.5 mm: the period line plus 14 mm of column titles.
    TReportGroup &period = rows.addGroup(QStringLiteral("Period"), kRow + 14, 2, true);
    period.repeatHeader = true;
    TReportBand &header = *period.header;
    c.Add(header, QStringLiteral("dePeriod"), DBatch, c.Last(), 0, kRow, {}, true).align(kTextAlign).textFn =
        FieldText(QStringLiteral("Period"));
    // Builds a title whose last line is the row's unit; the line breaks in the titles push the
    // unit to the bottom of the title cell.
    const auto unit = [](const char *title) {
        const QString t = QLatin1String(title);
        return [t](const TReportContext &ctx) { return t + ctx.field(QStringLiteral("Unit")).toString(); };
    };
    const struct
    {
        const char *name;
        int column;
        QString text;
        std::function<QString(const TReportContext &)> textFn;
    } titles[] = {
        {"deBatchTitle", DBatch, QStringLiteral("Internal batch number"), {}},
        {"deQtyTitle", DQty, {}, unit("Quantity of fuel\r\n\r\n\r\n")},
        {"deVantorQtyTitle", DVantorQty, {}, unit("Final reported qty of fuel\r\n\r\n")},
        {"deFeedstockTitle", DFeedstock, QStringLiteral("Biofuel feedstock"), {}},
        {"deOriginTitle", DOrigin, QStringLiteral("Feedstock origin"), {}},
        {"deStandardTitle", DStandard, QStringLiteral("Standard"), {}},
        {"deEnvTitle", DEnv, QStringLiteral("Env. level"), {}},
        {"deSocialTitle", DSocial, QStringLiteral("Social level"), {}},
        {"deLandUseTitle", DLandUse, QStringLiteral("Land use"), {}},
        {"deCarbonTitle", DCarbon, QStringLiteral("Carbon intensity (including land use change)\r\ng CO2e / MJ"), {}},
        {"deSavingTitle", DSaving, QStringLiteral("GHG saving\r\n%"), {}},
        {"deAccuracyTitle", DAccuracy, QStringLiteral("Accy. level"), {}},
    };
    for (const auto &t : titles) {
        TReportObject &o = c.Add(header, QLatin1String(t.name), t.column, kRow, 14, t.text, true);
        o.align(kTitleAlign).stretching(TStretch::ToBand);
        o.padY = 1;
        o.textFn = t.textFn;
        // Kept so ArrangeDetail can rename this title when the column shows the voluntary scheme.
        if (t.column == DStandard)
            m_standardTitle = &o;
    }
    m_detailHeader = &header;
    // Runs for each period header, so a methodology change between periods changes the widths and
    // titles from that header on.
    header.beforePrint = [this](TReportContext &ctx, TReportBand &) {
        ArrangeDetail(ctx.field(QStringLiteral("method")).toInt());
    };

    const struct
    {
        const char *name;
        int column;
        std::function<QString(const TReportContext &)> text;
        bool number;
    } cells[] = {
        {"deBatch", DBatch, FieldText(QStringLiteral("batch")), false},
        {"deQty", DQty, FieldNumber(QStringLiteral("qty"), 0), true},
        {"deVantorQty", DVantorQty, FieldNumber(QStringLiteral("VantorQty"), 0), true},
        {"deFeedstock", DFeedstock, FieldText(QStringLiteral("Feedstock")), false},
        {"deOrigin", DOrigin, FieldText(QStringLiteral("Origin")), false},
        // The standard, or the voluntary scheme once those are reported.
        {"deStandard", DStandard,
         [](const TReportContext &ctx) {
             // Shows VScLevel instead of Standard when the row's methodology reports voluntary
             // schemes.
             return ctx
                 .field(VoluntarySchemesReported(ctx.field(QStringLiteral("method")).toInt())
                            ? QStringLiteral("VScLevel")
                            : QStringLiteral("Standard"))
                 .toString();
         },
         false},
        {"deEnvLevel", DEnv, FieldText(QStringLiteral("EnvLevel")), false},
        {"deSocLevel", DSocial, FieldText(QStringLiteral("SocLevel")), false},
        {"deLandUse", DLandUse, FieldText(QStringLiteral("LandUse")), false},
        {"deCarbon", DCarbon, FieldNumber(QStringLiteral("Carbon"), 2), true},
        {"deGHGSaving", DSaving, FieldNumber(QStringLiteral("GHGSaving"), 1), true},
        {"deAccuracyLevel", DAccuracy, FieldText(QStringLiteral("AccuracyLevel")), true},
    };
    for (const auto &cell : cells) {
        TReportObject &o = c.Add(rows, QLatin1String(cell.name), cell.column, 0, kRow);
        o.align(cell.number ? kNumberAlign : kTextAlign).textFn = cell.text;
    }
    // Gives the columns defined widths and a fitted header before any run; each period header
    // rearranges them again at print time.
    ArrangeDetail(1);
}

// Hides the environmental, social and accuracy columns when voluntary schemes are reported and
// adds their 48 mm to the standard column (26 + 48 = 74 mm). Otherwise it restores the widths from
// kDetailWidths. Either way the total stays 277 mm.
void TProjectsReportLayout::ArrangeDetail(int methodology)
{
    const bool schemes = VoluntarySchemesReported(methodology);
    double hidden = 0;
    for (int column : {DEnv, DSocial, DAccuracy}) {
        m_detailColumns.SetWidth(column, schemes ? 0 : kDetailWidths[size_t(column)]);
        // Summed in both cases, but used only when the columns are hidden.
        hidden += kDetailWidths[size_t(column)];
    }
    m_detailColumns.SetWidth(DStandard, kDetailWidths[DStandard] + (schemes ? hidden : 0));
    m_detailColumns.Place();
    m_standardTitle->text = schemes ? QStringLiteral("voluntary scheme") : QStringLiteral("Standard");
    // The new widths and the renamed title can change how the titles wrap, so the header is
    // refitted with 19.5 mm as its base height.
    FitBandToTitles(*m_detailHeader, kRow + 14);
}

// The page of non-default values, nested by period, batch, module, table and table row, with
// field, unit and value columns.
void TProjectsReportLayout::BuildData(TReportPage &page)
{
    TTableColumns &c = m_dataColumns;
    const double width = page.bodyWidthMm();
    // 14 mm for the title and subtitle lines.
    TReportBand &title = page.setTitle(2 * kTitleRow);
    Fixed(title, QStringLiteral("daTitle"), QRectF(0, 0, width, kTitleRow), QStringLiteral("Data report"),
          SectionFont(true));
    Fixed(title, QStringLiteral("daSubTitle"), QRectF(0, kTitleRow, width, kTitleRow),
          QStringLiteral("Non-default value data used"), BoldFont());

    TReportBand &rows = page.addData(QStringLiteral("daData"), &m_data, QStringLiteral("fsData"), kRow);
    TReportGroup &period = rows.addGroup(QStringLiteral("yearmonth"), kTitleRow + 1, 0, true);
    Plain(*period.header, QStringLiteral("daPeriod"), QRectF(0, 2, width, kTitleRow - 1),
          Prefixed(QStringLiteral("period: "), FieldText(QStringLiteral("period"))), BoldFont());
    TReportGroup &batch = rows.addGroup(QStringLiteral("batch"), kRow, 0, true);
    Plain(*batch.header, QStringLiteral("daBatch"), QRectF(0, 0, width, kRow),
          Prefixed(QStringLiteral("batch: "), FieldText(QStringLiteral("batch"))), BoldFont());
    // The module line is indented 4 mm and joins the module, its title and its detail.
    TReportGroup &module = rows.addGroup(QStringLiteral("ModuleId"), kRow + 1, 0, true);
    Plain(*module.header, QStringLiteral("daModule"), QRectF(4, 1, width - 4, kRow), [](const TReportContext &ctx) {
        return QStringLiteral("Module: ") + ctx.field(QStringLiteral("module")).toString() + u' ' +
               ctx.field(QStringLiteral("ModuleTitle")).toString() +
               ctx.field(QStringLiteral("moduledetail")).toString();
    }).stretching();
    // Both heights are 0, so a change of table name starts a new group level without printing
    // anything.
    rows.addGroup(QStringLiteral("arrayname"), 0, 0, true);
    TReportGroup &row = rows.addGroup(QStringLiteral("arrayrow"), kRow, 0, true);
    TReportBand &rowHeader = *row.header;
    // Indented 8 mm below the module line and printed in italics.
    Plain(rowHeader, QStringLiteral("daArrayRow"), QRectF(8, 0, width - 8, kRow), [](const TReportContext &ctx) {
        return ctx.field(QStringLiteral("arrayname")).toString() + QStringLiteral(", row ") +
               ctx.field(QStringLiteral("arrayrow")).toString();
    }).font.italic = true;
    TReportBand &empty = rowHeader.addChild(QStringLiteral("daEmptyArray"), kRow);
    Plain(empty, QStringLiteral("daEmpty"), QRectF(8, 0, width - 8, kRow), [](const TReportContext &ctx) {
        return ctx.field(QStringLiteral("arrayname")).toString() + QStringLiteral(" is empty");
    });
    // A table's rows have a line of their own; an empty table says so.
    rowHeader.beforePrint = [](TReportContext &ctx, TReportBand &band) {
        band.visible = !ctx.field(QStringLiteral("arrayname")).toString().isEmpty();
    };
    // Shows the "is empty" line only for rows marked EmptyArray.
    empty.beforePrint = [](TReportContext &ctx, TReportBand &band) {
        band.visible = ctx.field(QStringLiteral("EmptyArray")).toBool();
    };
    // Hides the value line of an EmptyArray row, so an empty table prints only its "is empty"
    // line.
    rows.beforePrint = [](TReportContext &ctx, TReportBand &band) {
        band.visible = !ctx.field(QStringLiteral("EmptyArray")).toBool();
    };
    const struct
    {
        const char *name;
        int column;
        const char *field;
    } cells[] = {{"daFieldName", DaField, "fieldname"}, {"daUnit", DaUnit, "unit"}, {"daValue", DaValue, "value"}};
    // All three cells are left-aligned and stretch, so a long value wraps and the row grows with
    // it.
    for (const auto &cell : cells) {
        TReportObject &o = c.Add(rows, QLatin1String(cell.name), cell.column, 0, kRow);
        o.align(kTextAlign).stretching().textFn = FieldText(QLatin1String(cell.field));
    }
    // Positions the data cells in the 8, 62, 40 and 80 mm columns.
    c.Place();
}

// Runs at each report start. It shows the pages selected by the ReportType bits and leaves out the
// detailed page for bioliquids. It sizes the final-reported fuel columns, hides the sustainability
// and carbon sections for bioliquids and shows the schemes notes only when their text is set.
void TProjectsReportLayout::Arrange(const TReportContext &ctx)
{
    const int type = ctx.variable(QStringLiteral("ReportType")).toInt();
    const bool notBioliquid = !IsBioliquid(ctx);
    // The projects page always prints.
    m_report.page(QStringLiteral("Page1"))->visible = true;
    m_report.page(QStringLiteral("Page2"))->visible = (type & 1) != 0;
    m_report.page(QStringLiteral("Page3"))->visible = (type & 2) != 0 && notBioliquid;
    m_report.page(QStringLiteral("Page4"))->visible = (type & 4) != 0;

    // Without final-reported quantities the feedstock cell spans fewer columns.
    for (int column : {SFirst + 2, SFirst + 3})
        m_fuelColumns.SetWidth(column, notBioliquid ? 30 : 0);
    // The widths are set again on every run, so the narrowing from a bioliquid run does not carry
    // over into the next one.
    m_fuelColumns.Place();
    m_sustainability->visible = notBioliquid;
    m_carbon->visible = notBioliquid;
    // The notes appear only when SetVariables passed a non-empty schemes note.
    const bool mixed = !ctx.variable(QStringLiteral("schemesnote")).toString().isEmpty();
    for (TReportBand *note : m_schemesNotes)
        note->visible = mixed;
    // The column widths may have changed, so each section's title row is refitted, with 13 mm as
    // its base height.
    for (TReportBand *header : m_fuelHeaders)
        FitBandToTitles(*header, 2 + 2 * kRow);
}
