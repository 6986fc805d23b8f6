#pragma once

// A banded report described in C++: pages, bands over data sources, text
// objects with expressions. TReportEngine (ReportEngine.h) lays it out.

#include <QColor>
#include <QDateTime>
#include <QMarginsF>
#include <QMap>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TMemTable;
class TReportContext;
class TReportBand;

// ---------------------------------------------------------------- data sources

// Rows a data band runs over. A source is asked for its row count each time
// its band starts, so a detail source may answer for the master's current row.
class TReportDataSource
{
public:
    virtual ~TReportDataSource() = default;
    virtual int rowCount() const = 0;
    virtual bool hasField(const QString &field) const = 0;
    virtual QVariant value(int row, const QString &field) const = 0;
};

// A memory table as data source (not owned).
class TMemTableSource : public TReportDataSource
{
public:
    explicit TMemTableSource(const TMemTable *table) : m_table(table) {}
    int rowCount() const override;
    bool hasField(const QString &field) const override;
    QVariant value(int row, const QString &field) const override;

private:
    const TMemTable *m_table;
};

// A plain list of rows with named columns; names match without case.
class TRowListSource : public TReportDataSource
{
public:
    TRowListSource(QStringList fields, QList<QVariantList> rows = {});
    void append(const QVariantList &row) { m_rows.append(row); }
    int rowCount() const override { return int(m_rows.size()); }
    bool hasField(const QString &field) const override;
    QVariant value(int row, const QString &field) const override;

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

// Rows answered by callbacks, for data that lives in other objects.
class TCallbackSource : public TReportDataSource
{
public:
    using CountFn = std::function<int()>;
    using ValueFn = std::function<QVariant(int row, const QString &field)>;
    using HasFieldFn = std::function<bool(const QString &field)>;
    TCallbackSource(CountFn count, ValueFn value, HasFieldFn hasField = {})
        : m_count(std::move(count)), m_value(std::move(value)), m_hasField(std::move(hasField))
    {
    }
    int rowCount() const override { return m_count ? m_count() : 0; }
    bool hasField(const QString &field) const override { return m_hasField ? m_hasField(field) : true; }
    QVariant value(int row, const QString &field) const override { return m_value ? m_value(row, field) : QVariant(); }

private:
    CountFn m_count;
    ValueFn m_value;
    HasFieldFn m_hasField;
};

// ---------------------------------------------------------------- objects

struct TReportFont
{
    QString family = QStringLiteral("Liberation Sans");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // Sizes given in screen pixels (96 per inch) by report designs.
    static TReportFont pixels(double px, bool bold = false);
    TReportFont withBold(bool on = true) const;
    bool operator==(const TReportFont &) const = default;
};

enum TFrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct TReportFrame
{
    int sides = FrameNone;
    double width = 0.2; // mm
    QColor color = Qt::black;
};

// Number display of expression values: fixed decimals with an optional
// thousands separator ("%2.1f" with "'" gives 12'345.6).
struct TReportFormat
{
    bool number = false;
    int decimals = 0;
    QString thousands;
    QString decimalPoint = QStringLiteral(".");

    static TReportFormat fixed(int decimals, const QString &thousands = {});
    QString apply(const QVariant &value) const;
};

enum class TStretch {
    None,   // keeps its height; text that does not fit is clipped
    Grow,   // grows to fit its text and pushes the objects below it down
    ToBand, // reaches down to the bottom of the band, after the band has grown
};

class TReportObject
{
public:
    QString name;
    QRectF rect; // mm, relative to the band
    // Text with expressions in brackets: [Page], [TotalPages], [Date],
    // [Time #dhh:mm], [variable], [field], [Source."field"]. A bracket that
    // names nothing known is printed as it stands.
    QString text;
    std::function<QString(const TReportContext &)> textFn; // used instead of text when set
    bool expressions = true;
    TReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    TReportFrame frame;
    QColor fill; // invalid: transparent
    QColor color = Qt::black;
    TReportFormat format;
    TStretch stretch = TStretch::None;
    bool visible = true;
    double padX = 0.8, padY = 0.3; // mm between frame and text

    // clang-format off
    TReportObject &align(Qt::Alignment a) { alignment = a; return *this; }
    TReportObject &framed(int sides = FrameAll, double width = 0.2) { frame.sides = sides; frame.width = width; return *this; }
    TReportObject &filled(const QColor &c) { fill = c; return *this; }
    TReportObject &bold(bool on = true) { font.bold = on; return *this; }
    TReportObject &withFont(const TReportFont &f) { font = f; return *this; }
    TReportObject &withFormat(const TReportFormat &f) { format = f; return *this; }
    TReportObject &stretching(TStretch s = TStretch::Grow) { stretch = s; return *this; }
    // clang-format on
};

// ---------------------------------------------------------------- bands

// clang-format off
enum class TBandKind { PageHeader, PageFooter, ReportTitle, ReportSummary, Header, Data, Footer,
                       GroupHeader, GroupFooter, Child };
// clang-format on

// Running sum or weighted mean over the rows of a data band, kept by a
// footer band: reset when its group (or the data band) starts, fed by every
// printed row, read in the footer's texts by its name.
struct TReportAggregate
{
    enum Kind { Sum, Count, WeightedMean };
    QString name;
    Kind kind = Sum;
    std::function<double(const TReportContext &)> value;
    std::function<double(const TReportContext &)> weight; // WeightedMean only
    double sum = 0;
    double weights = 0;

    void reset()
    {
        sum = 0;
        weights = 0;
    }
    QVariant result() const;
};

struct TReportGroup
{
    // The group breaks when this value changes from one row to the next.
    std::function<QVariant(const TReportContext &)> condition;
    std::unique_ptr<TReportBand> header;
    std::unique_ptr<TReportBand> footer;
    // Header, rows and footer go on one page when they fit on one.
    bool keepTogether = false;
    // The header is printed again at the top of every page the group's rows
    // go on to (column titles of the group).
    bool repeatHeader = false;
};

class TReportBand
{
public:
    TReportBand(TBandKind kind, QString name, double heightMm);
    ~TReportBand();

    TBandKind kind;
    QString name;
    double height; // mm, before stretching
    bool visible = true;
    bool startNewPage = false; // begins on a fresh page
    std::vector<std::unique_ptr<TReportObject>> objects;
    // Runs before each print of the band; may hide it or change its objects.
    std::function<void(TReportContext &, TReportBand &)> beforePrint;
    // Printed after the band, in order: child bands and nested data bands.
    std::vector<std::unique_ptr<TReportBand>> children;

    // Data bands only.
    const TReportDataSource *source = nullptr;
    QString sourceName;                  // for [Source."field"]
    std::unique_ptr<TReportBand> header; // once before the first row
    std::unique_ptr<TReportBand> footer; // once after the last row
    std::vector<TReportGroup> groups;    // outermost first

    // Footer bands: their running totals.
    std::vector<TReportAggregate> aggregates;

    TReportObject &addText(const QString &objectName, const QRectF &rectMm, const QString &text,
                           const TReportFont &font = {});
    TReportObject *object(const QString &objectName) const;

    TReportBand &addChild(const QString &bandName, double heightMm);
    TReportBand &addData(const QString &bandName, const TReportDataSource *source, const QString &sourceName,
                         double heightMm);
    TReportBand &addHeader(const QString &bandName, double heightMm);
    TReportBand &addFooter(const QString &bandName, double heightMm);
    // Groups by a field of the band's source (or by any value through a callback).
    TReportGroup &addGroup(const QString &field, double headerHeightMm, double footerHeightMm = 0,
                           bool keepTogether = false);
    TReportGroup &addGroup(std::function<QVariant(const TReportContext &)> condition, double headerHeightMm,
                           double footerHeightMm = 0, bool keepTogether = false);

    TReportAggregate &addSum(const QString &aggregateName, std::function<double(const TReportContext &)> value);
    TReportAggregate &addSum(const QString &aggregateName, const QString &field);
    TReportAggregate &addWeightedMean(const QString &aggregateName, std::function<double(const TReportContext &)> value,
                                      std::function<double(const TReportContext &)> weight);
    const TReportAggregate *aggregate(const QString &aggregateName) const;
};

// ---------------------------------------------------------------- pages, report

// One page definition: A4 in its orientation, its margins, its own page header
// and footer, and its bands. Each visible page definition starts a new page.
// Page headers and footers (with their child bands) are made while the pages
// are cut, after the data bands have run: their hooks see no current row.
class TReportPage
{
public:
    TReportPage(QString name, QPageLayout::Orientation orientation, QMarginsF marginsMm);

    QString name;
    QPageLayout::Orientation orientation;
    QMarginsF margins; // mm
    bool visible = true;
    std::unique_ptr<TReportBand> pageHeader;
    std::unique_ptr<TReportBand> pageFooter;
    std::unique_ptr<TReportBand> title;   // once, at the start of this page definition
    std::unique_ptr<TReportBand> summary; // once, at its end
    std::vector<std::unique_ptr<TReportBand>> bands;

    TReportBand &setPageHeader(double heightMm);
    TReportBand &setPageFooter(double heightMm);
    TReportBand &setTitle(double heightMm);
    TReportBand &setSummary(double heightMm);
    TReportBand &addBand(const QString &bandName, double heightMm); // a plain band, printed once
    TReportBand &addData(const QString &bandName, const TReportDataSource *source, const QString &sourceName,
                         double heightMm);

    QSizeF pageSizeMm() const;
    double bodyWidthMm() const { return pageSizeMm().width() - margins.left() - margins.right(); }
};

class TReport
{
public:
    TReport();
    ~TReport();

    QString title;   // document title of the PDF
    QString subject; // document subject of the PDF
    QString pdfFileName;
    bool openAfterExport = false;

    std::vector<std::unique_ptr<TReportPage>> pages;
    TReportPage &addPage(const QString &name, QPageLayout::Orientation orientation, const QMarginsF &marginsMm);
    TReportPage *page(const QString &name) const;

    // Report variables; names match without case.
    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;
    bool hasVariable(const QString &name) const;
    // Runs once before the layout, e.g. to choose the pages to print.
    std::function<void(TReportContext &)> onStart;

private:
    QMap<QString, QPair<QString, QVariant>> m_variables; // lower-cased name -> (name, value)
};
