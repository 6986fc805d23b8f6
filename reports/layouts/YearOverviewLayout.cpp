/*
 * Builds the landscape year overview as two tables. Table 1 lists fuels grouped by fuel type,
 * followed by weighted averages, an optional target and a disclaimer. Table 2 lists feedstocks
 * grouped by feedstock type and begins on a new page. The constructor builds every band once, and
 * SetYear and SetNothingToReport fill the report variables. Arrange runs when the report starts:
 * from the methodology it decides whether voluntary schemes replace the standard and level
 * columns, then places the columns, swaps the text of an empty table in for its figures, and fits
 * the headers to their titles.
 */
#include "YearOverviewLayout.h"

#include "ReportEngine.h"
#include "uDefaults.h"
#include "uYearOverview.h"

#include <algorithm>

using namespace reportlayout;

namespace {

constexpr double kMargin = 15;    // mm on every side
constexpr double kTitleRow = 6;   // the section titles
constexpr double kSubtitles = 13; // the column titles below them, taller when they need it
// 6 + 13 = 19 mm: a section title row above a row of column titles.
constexpr double kHeader = kTitleRow + kSubtitles;
constexpr double kGroupRow = 6;
constexpr double kRow = 5.5;
// Example: a 35 mm column becomes 52.5 mm.
constexpr double kWidening = 1.5;  // of the column that shows the voluntary schemes
constexpr double kTitleAir = 1;    // mm above and below the column titles
constexpr double kReportTitle = 9; // the report's title
constexpr double kCaption = 8;     // "Table 1", "Table 2" below it

const Qt::Alignment kTitleAlign = Qt::AlignHCenter | Qt::AlignVCenter;
const Qt::Alignment kTextAlign = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kNumberAlign = Qt::AlignRight | Qt::AlignVCenter;

// Table 1: feedstock, two general columns, environmental, social, two carbon columns.
enum { T1Feedstock, T1Quantity, T1Data, T1Env, T1Social, T1Intensity, T1Saving };
// Indexed by the enum above; the widths add up to 267 mm.
const std::vector<double> kWidths1 = {57, 35, 35, 35, 35, 35, 35};

// Table 2: quantity, origin, standard, two levels, land use, two carbon columns.
enum { T2Quantity, T2Origin, T2Standard, T2Env, T2Social, T2LandUse, T2Intensity, T2Saving };
// Indexed by the enum above; these widths also add up to 267 mm.
const std::vector<double> kWidths2 = {30, 45, 35, 25, 25, 45, 32, 30};

const QString kStandardSubtitle = QStringLiteral("% Meeting \r\nQualifying and/or Vantor\r\nstandard");
const QString kSchemeSubtitle = QStringLiteral("% meeting\r\na\r\nvoluntary scheme");
const QString kIntensityTitle = QStringLiteral("Average carbon intensity\r\ng CO2e / MJ");
const QString kSavingTitle = QStringLiteral("Average % GHG\r\nsaving");

// Groups break on a change of name, case ignored (as the workbook's do).
std::function<QVariant(const TReportContext &)> NameOf(const QString &field)
{
    // Case folding puts "Ethanol" and "ethanol" in the same group.
    return [field](const TReportContext &ctx) { return QVariant(ctx.field(field).toString().toCaseFolded()); };
}

// Σ value × the row's share of all fuel: the weighted average once every row is in.
std::function<double(const TReportContext &)> Weighted(const QString &field)
{
    // The field's value is multiplied by the row's OverallVolumePercentage; the footer's sums add
    // these products over the rows.
    return [field](const TReportContext &ctx) {
        return ctx.number(field) * ctx.number(QStringLiteral("OverallVolumePercentage"));
    };
}

std::function<QString(const TReportContext &)> AggregateFixed1(const QString &name)
{
    return [name](const TReportContext &ctx) { return Fixed1(ctx.aggregate(name)); };
}

// The report's title over the caption of a table.
void AddTitle(TReportBand &band, const QString &name, const QString &caption, double width)
{
    TReportObject &title = band.addText(name + QStringLiteral("Title"), QRectF(0, 0, width, kReportTitle), {},
                                        TReportFont::pixels(18, true));
    // The text is built when the band prints, so a yearText set by SetYear after construction
    // still shows.
    title.textFn = [](const TReportContext &ctx) {
        return QStringLiteral("Year overview ") + ctx.variable(QStringLiteral("yearText")).toString();
    };
    title.align(kTextAlign);
    TReportObject &table = band.addText(name + QStringLiteral("Caption"), QRectF(0, kReportTitle, width, kCaption - 2),
                                        caption, BoldFont());
    table.expressions = false;
    table.align(kTextAlign);
}

} // namespace

// An empty table still reports one row, so its data band, header and footer print and the footer
// can give the reason.
int TYearOverviewLayout::TAtLeastOneRow::rowCount() const
{
    return std::max(1, m_table.rowCount());
}

// The extra row of an empty table reads as null, and Fixed1 and the field texts turn null into an
// empty string.
QVariant TYearOverviewLayout::TAtLeastOneRow::value(int row, const QString &field) const
{
    return Empty() ? QVariant() : m_table.value(row, field);
}

// Only pointers to the tables are kept, so both tables must outlive the layout.
TYearOverviewLayout::TYearOverviewLayout(const TMemTable &fuels, const TMemTable &feedstocks)
    : m_fuels(&fuels), m_feedstocks(&feedstocks), m_columns1(kWidths1), m_columns2(kWidths2)
{
    m_report.title = QStringLiteral("Year overview");
    // Design-time values, replaced by SetYear.
    m_report.setVariable(QStringLiteral("reportyear"), 1997);
    m_report.setVariable(QStringLiteral("method"), 1);
    m_report.setVariable(QStringLiteral("targetText"), QString());
    m_report.setVariable(QStringLiteral("LandUseText"), QString());
    m_report.setVariable(QStringLiteral("yearText"), QString());
    m_report.setVariable(QStringLiteral("nothingText"), QStringLiteral("There is nothing to report for this year."));

    // Both tables go on one page definition; Table 2 gets its own page through its caption band's
    // startNewPage.
    TReportPage &page = m_report.addPage(QStringLiteral("Page1"), QPageLayout::Landscape,
                                         QMarginsF(kMargin, kMargin, kMargin, kMargin));
    BuildTable1(page);
    BuildTable2(page);
    // The handler captures this, so the layout must still be alive while the report runs.
    m_report.onStart = [this](TReportContext &ctx) { Arrange(ctx); };
}

TYearOverviewLayout::~TYearOverviewLayout() = default;

void TYearOverviewLayout::SetYear(int yearCode)
{
    // The year is the code without its last digit; the full code goes to the methodology, land-use
    // and year texts.
    const int year = yearCode / 10;
    m_report.setVariable(QStringLiteral("reportyear"), year);
    m_report.setVariable(QStringLiteral("method"), TDefVersion::MethodologyOfCode(yearCode));
    m_report.setVariable(QStringLiteral("targetText"), TargetText(year));
    m_report.setVariable(QStringLiteral("LandUseText"), LandUseTitle(yearCode));
    m_report.setVariable(QStringLiteral("yearText"), YearValueText(yearCode));
    m_report.subject = QStringLiteral("Year overview ") + YearValueText(yearCode);
}

void TYearOverviewLayout::SetNothingToReport(const QString &text)
{
    // An empty text keeps the default message.
    if (!text.isEmpty())
        m_report.setVariable(QStringLiteral("nothingText"), text);
}

void TYearOverviewLayout::BuildTable1(TReportPage &page)
{
    TTableColumns &c = m_columns1;
    AddTitle(page.setTitle(kReportTitle + kCaption), QStringLiteral("t1"), QStringLiteral("Table 1"),
             page.bodyWidthMm());
    // The band's data source is the wrapper, so an empty fuel table still yields one row.
    TReportBand &rows = page.addData(QStringLiteral("Table1"), &m_fuels, QStringLiteral("fdsAnnualReport1"), kRow);
    // The one row of an empty table prints nothing: its footer says why.
    rows.beforePrint = [this](TReportContext &, TReportBand &band) { band.visible = !m_fuels.Empty(); };

    TReportBand &header = rows.addHeader(QStringLiteral("Table1Header"), kHeader);
    m_header1 = &header;
    // The feedstock title takes the whole header height (top 0, height kHeader) rather than a
    // title row and a subtitle.
    c.Add(header, QStringLiteral("t1FeedstockTitle"), T1Feedstock, 0, kHeader, QStringLiteral("Feedstock"), true)
        .align(kTitleAlign)
        .stretching(TStretch::ToBand);
    c.Add(header, QStringLiteral("t1General"), T1Quantity, T1Data, 0, kTitleRow, QStringLiteral("General"), true)
        .align(kTitleAlign);
    // Kept so that Arrange can hide the "Environmental" title when the schemes take over the
    // column.
    m_envTitle =
        &c.Add(header, QStringLiteral("t1Environmental"), T1Env, 0, kTitleRow, QStringLiteral("Environmental"), true);
    m_envTitle->align(kTitleAlign);
    c.Add(header, QStringLiteral("t1Social"), T1Social, 0, kTitleRow, QStringLiteral("Social"), true)
        .align(kTitleAlign);
    c.Add(header, QStringLiteral("t1Carbon"), T1Intensity, T1Saving, 0, kTitleRow, QStringLiteral("Carbon"), true)
        .align(kTitleAlign);
    const struct
    {
        const char *name;
        int column;
        QString text;
    } subtitles[] = {
        {"t1QuantityTitle", T1Quantity, QStringLiteral("% Fuel supplied by feedstock type (by volume)")},
        {"t1DataTitle", T1Data, QStringLiteral("% Data reported on biofuel characteristics")},
        {"t1EnvTitle", T1Env, kStandardSubtitle},
        {"t1SocialTitle", T1Social, kStandardSubtitle},
        {"t1IntensityTitle", T1Intensity, kIntensityTitle},
        {"t1SavingTitle", T1Saving, kSavingTitle},
    };
    for (const auto &s : subtitles) {
        // Each subtitle sits below the title row, stretches to the foot of the band, and has
        // kTitleAir above and below its text.
        TReportObject &o = c.Add(header, QLatin1String(s.name), s.column, kTitleRow, kSubtitles, s.text, true);
        o.align(kTitleAlign).stretching(TStretch::ToBand);
        o.padY = kTitleAir;
        // Arrange later changes this subtitle's text and, with schemes, raises it to the full
        // header height.
        if (s.column == T1Env)
            m_envSubtitle = &o;
    }

    TReportGroup &fuel = rows.addGroup(NameOf(QStringLiteral("FuelType")), kGroupRow);
    fuel.header->beforePrint = [this](TReportContext &, TReportBand &band) { band.visible = !m_fuels.Empty(); };
    // The fuel type's group header spans every column, 0 to c.Last().
    c.Add(*fuel.header, QStringLiteral("t1FuelType"), T1Feedstock, c.Last(), 0, kGroupRow, {}, true)
        .align(kTextAlign)
        .textFn = FieldText(QStringLiteral("FuelType"));

    c.Add(rows, QStringLiteral("t1FeedstockType"), T1Feedstock, 0, kRow).align(kTextAlign).textFn =
        FieldText(QStringLiteral("FeedstockType"));
    const struct
    {
        const char *name;
        int column;
        const char *field;
    } cells[] = {
        {"t1QtyPercent", T1Quantity, "QtyPercent"},
        {"t1DataReportedPercent", T1Data, "DataReportedPercent"},
        {"t1EnvPercent", T1Env, "MeetingStandardsPercent"},
        {"t1SocialPercent", T1Social, "MeetingSocStdPercent"},
        {"t1AvgCarbonIntensity", T1Intensity, "AvgCarbonIntensity"},
        {"t1AvgGHGSaving", T1Saving, "AvgGHGSaving"},
    };
    for (const auto &cell : cells) {
        TReportObject &o = c.Add(rows, QLatin1String(cell.name), cell.column, 0, kRow);
        o.align(kNumberAlign).textFn = FieldFixed1(QLatin1String(cell.field));
        // Kept so that Arrange can point this cell at the schemes field.
        if (cell.column == T1Env)
            m_envCell = &o;
    }

    // The six weighted averages, reset when the table starts.
    TReportBand &footer = rows.addFooter(QStringLiteral("Table1Footer"), kGroupRow);
    const struct
    {
        const char *aggregate;
        const char *field;
    } averages[] = {
        {"avgData", "DataReportedPercent"},     {"avgEnv", "MeetingStandardsPercent"},
        {"avgSocial", "MeetingSocStdPercent"},  {"avgScheme", "MeetingVScPercent"},
        {"avgIntensity", "AvgCarbonIntensity"}, {"avgSaving", "AvgGHGSaving"},
    };
    // The sum "avgScheme" is collected even though no cell shows it until Arrange points the
    // environmental average at it.
    for (const auto &a : averages)
        footer.addSum(QLatin1String(a.aggregate), Weighted(QLatin1String(a.field)));
    // m_averages gathers every footer object that an empty table hides.
    m_averages.push_back(&c.Add(footer, QStringLiteral("t1AverageTitle"), T1Feedstock, 0, kGroupRow,
                                QStringLiteral("Weighted average (all fuels)"), true)
                              .align(kTextAlign));
    // The quantity column of the average row stays blank.
    m_averages.push_back(&c.Add(footer, QStringLiteral("t1AverageQuantity"), T1Quantity, 0, kGroupRow));
    const struct
    {
        const char *name;
        int column;
        const char *aggregate;
    } totals[] = {
        {"t1AverageData", T1Data, "avgData"},       {"t1AverageEnv", T1Env, "avgEnv"},
        {"t1AverageSocial", T1Social, "avgSocial"}, {"t1AverageIntensity", T1Intensity, "avgIntensity"},
        {"t1AverageSaving", T1Saving, "avgSaving"},
    };
    for (const auto &t : totals) {
        TReportObject &o = c.Add(footer, QLatin1String(t.name), t.column, 0, kGroupRow, {}, true);
        o.align(kNumberAlign).textFn = AggregateFixed1(QLatin1String(t.aggregate));
        if (t.column == T1Env)
            m_envAverage = &o;
        m_averages.push_back(&o);
    }
    // An empty table has no averages, only the reason why.
    m_nothing1 = &c.Add(footer, QStringLiteral("t1NothingToReport"), T1Feedstock, c.Last(), 0, kGroupRow);
    m_nothing1->align(kTextAlign).stretching().textFn = VariableText(QStringLiteral("nothingText"));

    // Below the averages: the target (early years), then the disclaimer.
    m_targetBand = &footer.addChild(QStringLiteral("Table1Target"), 2 * kGroupRow);
    c.Add(*m_targetBand, QStringLiteral("t1Target"), T1Feedstock, 0, kGroupRow, {}, true).align(kTextAlign).textFn =
        VariableText(QStringLiteral("targetText"));
    const struct
    {
        const char *name;
        int column;
        const char *text;
    } marks[] = {
        {"t1TargetQuantity", T1Quantity, ""}, {"t1TargetData", T1Data, "*"},          {"t1TargetEnv", T1Env, "*"},
        {"t1TargetSocial", T1Social, "*"},    {"t1TargetIntensity", T1Intensity, ""}, {"t1TargetSaving", T1Saving, "*"},
    };
    for (const auto &m : marks)
        c.Add(*m_targetBand, QLatin1String(m.name), m.column, 0, kGroupRow, QLatin1String(m.text)).align(kTitleAlign);
    TReportObject &note = m_targetBand->addText(
        QStringLiteral("t1TargetNote"), QRectF(0, kGroupRow, page.bodyWidthMm(), kGroupRow),
        QStringLiteral("* Please add relevant information on targets for the reporting year"), TextFont());
    note.expressions = false;
    note.align(kTextAlign);

    // A child band of the footer, printed after the averages and the target band.
    m_disclaimerBand = &footer.addChild(QStringLiteral("Table1Disclaimer"), 2 * kGroupRow);
    TReportObject &disclaimer = m_disclaimerBand->addText(
        QStringLiteral("t1Disclaimer"), QRectF(0, 2, page.bodyWidthMm(), 2 * kGroupRow - 2),
        QStringLiteral("Disclaimer: these reports are accurate and complete only insofar as the data entered is "
                       "accurate and complete. In particular, the volumes used to calculated the data in this report "
                       "must be manually verified between the Vantor Operating System and the Tessaly."),
        BoldFont());
    disclaimer.expressions = false;
    disclaimer.stretching();
}

void TYearOverviewLayout::BuildTable2(TReportPage &page)
{
    TTableColumns &c = m_columns2;
    // Table 2's title and caption get a band of their own so that startNewPage moves the table to
    // a new page.
    TReportBand &caption = page.addBand(QStringLiteral("Table2Caption"), kReportTitle + kCaption);
    caption.startNewPage = true;
    AddTitle(caption, QStringLiteral("t2"), QStringLiteral("Table 2"), page.bodyWidthMm());
    // There is no beforePrint here, unlike Table 1: an empty table's extra row prints, with
    // Arrange hiding its cells and showing the text in their place.
    TReportBand &rows = page.addData(QStringLiteral("Table2"), &m_feedstocks, QStringLiteral("fdsAnnualReport2"), kRow);

    TReportBand &header = rows.addHeader(QStringLiteral("Table2Header"), kHeader);
    m_header2 = &header;
    c.Add(header, QStringLiteral("t2General"), T2Quantity, T2Origin, 0, kTitleRow,
          QStringLiteral("General information"), true)
        .align(kTitleAlign);
    c.Add(header, QStringLiteral("t2Sustainability"), T2Standard, T2LandUse, 0, kTitleRow,
          QStringLiteral("Sustainability information"), true)
        .align(kTitleAlign);
    c.Add(header, QStringLiteral("t2Carbon"), T2Intensity, T2Saving, 0, kTitleRow, QStringLiteral("Carbon"), true)
        .align(kTitleAlign);
    const struct
    {
        const char *name;
        int column;
        QString text;
    } subtitles[] = {
        {"t2QuantityTitle", T2Quantity, QStringLiteral("% of total feedstocktype")},
        {"t2OriginTitle", T2Origin, QStringLiteral("Feedstock origin")},
        {"t2StandardTitle", T2Standard, QStringLiteral("Standard")},
        {"t2EnvTitle", T2Env, QStringLiteral("Env Level")},
        {"t2SocialTitle", T2Social, QStringLiteral("Social Level")},
        {"t2LandUseTitle", T2LandUse, QString()},
        {"t2IntensityTitle", T2Intensity, kIntensityTitle},
        {"t2SavingTitle", T2Saving, kSavingTitle},
    };
    for (const auto &s : subtitles) {
        TReportObject &o = c.Add(header, QLatin1String(s.name), s.column, kTitleRow, kSubtitles, s.text, true);
        o.align(kTitleAlign).stretching(TStretch::ToBand);
        o.padY = kTitleAir;
        if (s.column == T2Standard)
            m_standardTitle = &o;
        // The land-use title has no text at build time; Arrange fills it from LandUseText.
        if (s.column == T2LandUse)
            m_landUseTitle = &o;
    }

    TReportGroup &feedstock = rows.addGroup(NameOf(QStringLiteral("FeedstockType")), kGroupRow);
    feedstock.header->beforePrint = [this](TReportContext &, TReportBand &band) {
        band.visible = !m_feedstocks.Empty();
    };
    c.Add(*feedstock.header, QStringLiteral("t2FeedstockType"), T2Quantity, c.Last(), 0, kGroupRow, {}, true)
        .align(kTextAlign)
        .textFn = FieldText(QStringLiteral("FeedstockType"));

    const struct
    {
        const char *name;
        int column;
        const char *field;
        bool number;
    } cells[] = {
        {"t2QtyPercent", T2Quantity, "QtyPercent", true},
        {"t2Country", T2Origin, "Country", false},
        {"t2Standard", T2Standard, "Standard", false},
        {"t2EnvLevel", T2Env, "EnvLevel", false},
        {"t2SocLevel", T2Social, "SocLevel", false},
        {"t2LandUse", T2LandUse, "LandUse", false},
        {"t2CarbonIntensity", T2Intensity, "CarbonIntensity", true},
        {"t2GHGSaving", T2Saving, "GHGSaving", true},
    };
    for (const auto &cell : cells) {
        TReportObject &o = c.Add(rows, QLatin1String(cell.name), cell.column, 0, kRow);
        const QString field = QLatin1String(cell.field);
        // Number fields are right aligned as Fixed1; text fields print as they stand.
        o.align(cell.number ? kNumberAlign : kTextAlign).textFn = cell.number ? FieldFixed1(field) : FieldText(field);
        if (cell.column == T2Standard)
            m_standardCell = &o;
        m_cells2.push_back(&o);
    }
    // The one row of an empty table says why.
    m_nothing2 = &c.Add(rows, QStringLiteral("t2NothingToReport"), T2Quantity, c.Last(), 0, kRow);
    m_nothing2->align(kTextAlign).stretching().textFn = VariableText(QStringLiteral("nothingText"));
}

void TYearOverviewLayout::Arrange(const TReportContext &ctx)
{
    // The methodology set by SetYear decides the whole layout, through VoluntarySchemesReported.
    const bool schemes = VoluntarySchemesReported(ctx.variable(QStringLiteral("method")).toInt());

    // Table 1: the voluntary schemes take the environmental column, widened,
    // and the social column goes.
    m_columns1.SetWidth(T1Env, schemes ? kWidening * kWidths1[T1Env] : kWidths1[T1Env]);
    m_columns1.SetWidth(T1Social, schemes ? 0 : kWidths1[T1Social]);
    m_columns1.Place();
    m_envTitle->visible = !schemes;
    m_envSubtitle->text = schemes ? kSchemeSubtitle : kStandardSubtitle;
    // With schemes the "Environmental" title is hidden, so the subtitle takes the full 19 mm of
    // the header.
    m_envSubtitle->rect.setTop(schemes ? 0 : kTitleRow);
    m_envSubtitle->rect.setHeight(schemes ? kHeader : kSubtitles);
    m_envCell->textFn =
        FieldFixed1(schemes ? QStringLiteral("MeetingVScPercent") : QStringLiteral("MeetingStandardsPercent"));
    m_envAverage->textFn = AggregateFixed1(schemes ? QStringLiteral("avgScheme") : QStringLiteral("avgEnv"));
    // The target rows print only when the year has a target text.
    m_targetBand->visible = !ctx.variable(QStringLiteral("targetText")).toString().isEmpty();
    // The print carries the disclaimer as the workbook does, whatever the year.
    m_disclaimerBand->visible = true;

    // Table 2: the levels go; the standard column, widened, names the scheme.
    m_columns2.SetWidth(T2Standard, schemes ? kWidening * kWidths2[T2Standard] : kWidths2[T2Standard]);
    for (int column : {T2Env, T2Social})
        m_columns2.SetWidth(column, schemes ? 0 : kWidths2[size_t(column)]);
    m_columns2.Place();
    m_standardTitle->text = schemes ? QStringLiteral("meeting a voluntary scheme") : QStringLiteral("Standard");
    m_standardCell->textFn = FieldText(schemes ? QStringLiteral("VScLevel") : QStringLiteral("Standard"));
    m_landUseTitle->text = ctx.variable(QStringLiteral("LandUseText")).toString();

    // An empty table: its reason instead of its averages and cells.
    for (TReportObject *o : m_averages)
        o->visible = o->visible && !m_fuels.Empty();
    // Set after Place(), which would otherwise make it visible because its span has width.
    m_nothing1->visible = m_fuels.Empty();
    for (TReportObject *o : m_cells2)
        o->visible = o->visible && !m_feedstocks.Empty();
    m_nothing2->visible = m_feedstocks.Empty();

    // Column titles that wrap to more lines make the header taller.
    FitBandToTitles(*m_header1, kHeader);
    FitBandToTitles(*m_header2, kHeader);
}
