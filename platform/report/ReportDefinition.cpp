/*
 * Implements the data sources, the font and number format helpers and the calls that build a
 * report definition. A TReport owns its pages through unique_ptr. A page owns its bands the same
 * way, and a band owns its objects, its child and nested data bands, its header, footer and
 * groups. Each add or set call therefore returns a reference into that tree for further setup.
 * Data bands only point to their sources, so a source must outlive the layout run. Report
 * variables are kept under their lower-cased name, so lookups ignore case.
 */
#include "ReportDefinition.h"

#include "ReportEngine.h"

#include "MemTable.h"
#include "TessalyError.h"

#include <QPageSize>

#include <cmath>

// ---------------------------------------------------------------- data sources

int TMemTableSource::rowCount() const
{
    // Without a table the source counts as empty, so a data band over it prints nothing at all.
    return m_table ? m_table->rowCount() : 0;
}

bool TMemTableSource::hasField(const QString &field) const
{
    return m_table && m_table->fieldIndex(field) >= 0;
}

QVariant TMemTableSource::value(int row, const QString &field) const
{
    return m_table->value(row, field);
}

TRowListSource::TRowListSource(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

bool TRowListSource::hasField(const QString &field) const
{
    // Same case-insensitive rule that value() uses to find the column.
    return m_fields.contains(field, Qt::CaseInsensitive);
}

QVariant TRowListSource::value(int row, const QString &field) const
{
    int column = -1;
    // Linear search for the first column whose name matches without case; with duplicate names the
    // first one wins.
    for (int i = 0; i < m_fields.size() && column < 0; ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            column = i;
    // An unknown field throws ETessaly rather than answering an empty value.
    if (column < 0)
        throw ETessaly(QStringLiteral("Field '%1' not found").arg(field));
    const QVariantList &r = m_rows.at(row);
    // Rows may be shorter than the field list; missing trailing cells read as an invalid QVariant,
    // which TReportFormat::apply prints as empty text.
    return column < r.size() ? r[column] : QVariant();
}

// ---------------------------------------------------------------- objects

TReportFont TReportFont::pixels(double px, bool bold)
{
    TReportFont f;
    // 96 pixels and 72 points both make one inch, so 16 px gives 12 pt.
    f.pointSize = px * 72.0 / 96.0;
    f.bold = bold;
    return f;
}

TReportFont TReportFont::withBold(bool on) const
{
    // Copies every other attribute; only bold changes.
    TReportFont f = *this;
    f.bold = on;
    return f;
}

TReportFormat TReportFormat::fixed(int decimals, const QString &thousands)
{
    TReportFormat f;
    // Setting number makes apply() format numeric values; the decimal point keeps its default
    // unless changed afterwards.
    f.number = true;
    f.decimals = decimals;
    f.thousands = thousands;
    return f;
}

QString TReportFormat::apply(const QVariant &value) const
{
    // Null and invalid values print as empty text.
    if (!value.isValid() || value.isNull())
        return {};
    // Only numbers take the format; a text that looks like one (a batch
    // number) prints as it is.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        break;
    default:
        return value.toString();
    }
    const double d = value.toDouble();
    // With number off, or for NaN and infinity, the value prints through QVariant's own string
    // conversion.
    if (!number || !std::isfinite(d))
        return value.toString();
    // Rounds to the fixed decimals before separators go in: 12345.6 with one decimal and "'" as
    // separator ends as 12'345.6.
    QString s = QString::number(d, 'f', decimals);
    // A rounded value made only of zeros, such as -0.004 with two decimals giving "-0.00", loses
    // its sign.
    if (s.startsWith(QLatin1Char('-')) &&
        QString(s).remove(QLatin1Char('-')).remove(QLatin1Char('.')).remove(QLatin1Char('0')).isEmpty())
        s.remove(0, 1); // no "-0.0"
    // The sign is taken off so separators are counted over the digits only, then put back in
    // front.
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    const int dot = int(s.indexOf(QLatin1Char('.')));
    QString whole = dot < 0 ? s : s.left(dot);
    const QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    // Separators go in every three digits from the right and never before the first digit:
    // "1234567" gets them at positions 4 and 1, giving 1'234'567.
    if (!thousands.isEmpty())
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, thousands);
    QString out = negative ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        out += decimalPoint + fraction;
    return out;
}

// ---------------------------------------------------------------- bands

QVariant TReportAggregate::result() const
{
    // Count aggregates keep their row count in sum, since accumulation adds 1 per row for them.
    switch (kind) {
    case Sum:
    case Count:
        return sum;
    case WeightedMean:
        // Values weighted by their weights: rows 10 (weight 2) and 20 (weight 1) give 40 / 3,
        // about 13.33. With zero total weight, such as before any printed row, it answers 0.0.
        return weights != 0 ? QVariant(sum / weights) : QVariant(0.0);
    }
    return {};
}

TReportBand::TReportBand(TBandKind kind, QString name, double heightMm)
    : kind(kind), name(std::move(name)), height(heightMm)
{
}

TReportBand::~TReportBand() = default;

TReportObject &TReportBand::addText(const QString &objectName, const QRectF &rectMm, const QString &text,
                                    const TReportFont &font)
{
    auto o = std::make_unique<TReportObject>();
    o->name = objectName;
    o->rect = rectMm;
    o->text = text;
    o->font = font;
    objects.push_back(std::move(o));
    // The reference stays valid as the band gets more objects, since each object lives in its own
    // heap allocation.
    return *objects.back();
}

// First object with exactly this name (case counts), or null.
TReportObject *TReportBand::object(const QString &objectName) const
{
    for (const auto &o : objects)
        if (o->name == objectName)
            return o.get();
    return nullptr;
}

TReportBand &TReportBand::addChild(const QString &bandName, double heightMm)
{
    // Children print after the band itself, in the order they were added.
    children.push_back(std::make_unique<TReportBand>(TBandKind::Child, bandName, heightMm));
    return *children.back();
}

namespace {

// Shared by bands and pages for nested and top-level data bands; the source is only pointed to,
// not owned.
std::unique_ptr<TReportBand> dataBand(const QString &bandName, const TReportDataSource *source,
                                      const QString &sourceName, double heightMm)
{
    auto b = std::make_unique<TReportBand>(TBandKind::Data, bandName, heightMm);
    b->source = source;
    b->sourceName = sourceName;
    return b;
}

} // namespace

TReportBand &TReportBand::addData(const QString &bandName, const TReportDataSource *source, const QString &sourceName,
                                  double heightMm)
{
    children.push_back(dataBand(bandName, source, sourceName, heightMm));
    return *children.back();
}

TReportBand &TReportBand::addHeader(const QString &bandName, double heightMm)
{
    // Replaces any header set before; the old band is destroyed.
    header = std::make_unique<TReportBand>(TBandKind::Header, bandName, heightMm);
    return *header;
}

TReportBand &TReportBand::addFooter(const QString &bandName, double heightMm)
{
    footer = std::make_unique<TReportBand>(TBandKind::Footer, bandName, heightMm);
    return *footer;
}

TReportGroup &TReportBand::addGroup(const QString &field, double headerHeightMm, double footerHeightMm,
                                    bool keepTogether)
{
    // The field is looked up through the context, so it may come from this band's source or from
    // an enclosing master's.
    return addGroup([field](const TReportContext &ctx) { return ctx.field(field); }, headerHeightMm, footerHeightMm,
                    keepTogether);
}

TReportGroup &TReportBand::addGroup(std::function<QVariant(const TReportContext &)> condition, double headerHeightMm,
                                    double footerHeightMm, bool keepTogether)
{
    TReportGroup g;
    g.condition = std::move(condition);
    // Generated names: the second group of band "items" gets "items.group2.header" and
    // "items.group2.footer".
    const QString n = QStringLiteral("%1.group%2").arg(name).arg(groups.size() + 1);
    g.header = std::make_unique<TReportBand>(TBandKind::GroupHeader, n + QStringLiteral(".header"), headerHeightMm);
    g.footer = std::make_unique<TReportBand>(TBandKind::GroupFooter, n + QStringLiteral(".footer"), footerHeightMm);
    g.keepTogether = keepTogether;
    groups.push_back(std::move(g));
    // The reference points into the groups vector and holds only until the next group is added.
    return groups.back();
}

TReportAggregate &TReportBand::addSum(const QString &aggregateName, std::function<double(const TReportContext &)> value)
{
    TReportAggregate a;
    a.name = aggregateName;
    a.kind = TReportAggregate::Sum;
    a.value = std::move(value);
    aggregates.push_back(std::move(a));
    // The reference points into the aggregates vector and holds only until the next aggregate is
    // added.
    return aggregates.back();
}

TReportAggregate &TReportBand::addSum(const QString &aggregateName, const QString &field)
{
    // The field is read as a number through the context for each printed row.
    return addSum(aggregateName, [field](const TReportContext &ctx) { return ctx.number(field); });
}

TReportAggregate &TReportBand::addWeightedMean(const QString &aggregateName,
                                               std::function<double(const TReportContext &)> value,
                                               std::function<double(const TReportContext &)> weight)
{
    // Built as a sum, then switched to a weighted mean: value times weight is summed, and the
    // weights are summed apart.
    TReportAggregate &a = addSum(aggregateName, std::move(value));
    a.kind = TReportAggregate::WeightedMean;
    a.weight = std::move(weight);
    return a;
}

const TReportAggregate *TReportBand::aggregate(const QString &aggregateName) const
{
    for (const TReportAggregate &a : aggregates)
        if (a.name.compare(aggregateName, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// ---------------------------------------------------------------- pages, report

TReportPage::TReportPage(QString name, QPageLayout::Orientation orientation, QMarginsF marginsMm)
    : name(std::move(name)), orientation(orientation), margins(marginsMm)
{
}

namespace {

TReportBand &setBand(std::unique_ptr<TReportBand> &slot, TBandKind kind, const QString &name, double heightMm)
{
    // Each setter replaces the band in its slot, so calling one twice keeps only the last band.
    slot = std::make_unique<TReportBand>(kind, name, heightMm);
    return *slot;
}

} // namespace

TReportBand &TReportPage::setPageHeader(double heightMm)
{
    // Names derive from the page, such as "main.pageHeader" for a page named "main".
    return setBand(pageHeader, TBandKind::PageHeader, name + QStringLiteral(".pageHeader"), heightMm);
}

TReportBand &TReportPage::setPageFooter(double heightMm)
{
    return setBand(pageFooter, TBandKind::PageFooter, name + QStringLiteral(".pageFooter"), heightMm);
}

TReportBand &TReportPage::setTitle(double heightMm)
{
    return setBand(title, TBandKind::ReportTitle, name + QStringLiteral(".title"), heightMm);
}

TReportBand &TReportPage::setSummary(double heightMm)
{
    return setBand(summary, TBandKind::ReportSummary, name + QStringLiteral(".summary"), heightMm);
}

TReportBand &TReportPage::addBand(const QString &bandName, double heightMm)
{
    // Plain bands use the Child kind; the engine prints every band that is not a Data band once.
    bands.push_back(std::make_unique<TReportBand>(TBandKind::Child, bandName, heightMm));
    return *bands.back();
}

TReportBand &TReportPage::addData(const QString &bandName, const TReportDataSource *source, const QString &sourceName,
                                  double heightMm)
{
    bands.push_back(dataBand(bandName, source, sourceName, heightMm));
    return *bands.back();
}

QSizeF TReportPage::pageSizeMm() const
{
    // Always A4 from QPageSize, 210 x 297 mm, swapped to 297 x 210 for landscape.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? a4.transposed() : a4;
}

TReport::TReport() = default;
TReport::~TReport() = default;

TReportPage &TReport::addPage(const QString &name, QPageLayout::Orientation orientation, const QMarginsF &marginsMm)
{
    pages.push_back(std::make_unique<TReportPage>(name, orientation, marginsMm));
    return *pages.back();
}

TReportPage *TReport::page(const QString &name) const
{
    for (const auto &p : pages)
        if (p->name == name)
            return p.get();
    return nullptr;
}

void TReport::setVariable(const QString &name, const QVariant &value)
{
    // The key is the lower-cased name, so "Total" and "TOTAL" name one variable and the later call
    // wins; the pair keeps the spelling last given.
    m_variables.insert(name.toLower(), qMakePair(name, value));
}

QVariant TReport::variable(const QString &name) const
{
    // An unknown name answers an invalid QVariant, from the default pair that QMap::value returns.
    return m_variables.value(name.toLower()).second;
}

bool TReport::hasVariable(const QString &name) const
{
    return m_variables.contains(name.toLower());
}
