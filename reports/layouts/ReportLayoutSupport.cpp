/*
 * Implements the shared layout helpers: the two fonts, number texts that are rounded before they
 * are formatted, a band height fitted to wrapping column titles, and small lambdas that read a
 * field, an aggregate or a variable only when a row prints. TTableColumns collects objects against
 * runs of columns and positions them only when Place() runs, so widths can change after the bands
 * are built. It keeps raw pointers to the tied objects, so they must still exist whenever Place()
 * runs.
 */
#include "ReportLayoutSupport.h"

#include "ReportEngine.h"
#include "uHelpers.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace reportlayout {

TReportFont TextFont()
{
    TReportFont f;
    f.pointSize = 9;
    return f;
}

TReportFont BoldFont()
{
    return TextFont().withBold();
}

// A value that does not convert to a number is printed as its own text. The decimal separator
// comes from the default QLocale.
QString Fixed1(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // + 0.0 turns a rounded -0.0 into 0.0.
    return locale.toString(double(RoundHalfAway(d, 1)) + 0.0, 'f', 1);
}

// Example with decimals 1: 1234567.25 becomes "1234567.3", the whole part "1234567" takes a
// separator at index 4 and then at index 1, giving "1'234'567.3". QString::number always writes
// ".", whatever the locale.
QString FixedThousands(const QVariant &value, int decimals, const QString &thousands)
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    QString digits = QString::number(double(RoundHalfAway(d, decimals)) + 0.0, 'f', decimals);
    const bool negative = digits.startsWith(u'-');
    // The sign is taken off before the separators go in, so -123456 gives "-123'456" rather than a
    // separator straight after the sign.
    if (negative)
        digits.remove(0, 1);
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point);
    // Going from right to left, each insertion only shifts characters that were already handled,
    // and i > 0 keeps a separator off the front.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, thousands);
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

// Only visible ToBand texts that are not empty count, so hidden columns do not raise the band. The
// band height is always rewritten, so it can shrink back to the minimum.
void FitBandToTitles(TReportBand &band, double minHeightMm)
{
    double height = minHeightMm;
    for (const auto &o : band.objects) {
        if (!o->visible || o->stretch != TStretch::ToBand || o->text.isEmpty())
            continue;
        const QStringList lines = reporttext::breakLines(o->font, o->text, o->rect.width() - 2 * o->padX, o->wordWrap);
        height = std::max(height, o->rect.top() + lines.size() * reporttext::lineHeight(o->font) + 2 * o->padY);
    }
    band.height = height;
}

std::function<QString(const TReportContext &)> FieldText(const QString &field)
{
    return [field](const TReportContext &ctx) { return ctx.field(field).toString(); };
}

std::function<QString(const TReportContext &)> FieldFixed1(const QString &field)
{
    return [field](const TReportContext &ctx) { return Fixed1(ctx.field(field)); };
}

std::function<QString(const TReportContext &)> VariableText(const QString &variable)
{
    return [variable](const TReportContext &ctx) { return ctx.variable(variable).toString(); };
}

TTableColumns::TTableColumns(std::vector<double> widthsMm) : m_widths(std::move(widthsMm))
{
}

// The rectangle's x and width are placeholders until Place() sets them.
TReportObject &TTableColumns::Add(TReportBand &band, const QString &name, int first, int last, double top,
                                  double height, const QString &text, bool bold)
{
    TReportObject &o = band.addText(name, QRectF(0, top, 1, height), text, bold ? BoldFont() : TextFont());
    o.framed();
    o.padX = 1.5; // numbers keep clear of the column's rule
    o.expressions = false;
    Tie(o, first, last);
    return o;
}

void TTableColumns::Tie(TReportObject &object, int first, int last)
{
    m_tied.push_back({&object, first, last});
}

// Example with kWidths1 {57, 35, …} and the run 1..2: left = 57 and width = 70. First..Last must
// lie within the widths.
void TTableColumns::Place()
{
    for (const TTied &t : m_tied) {
        const double left = std::accumulate(m_widths.begin(), m_widths.begin() + t.First, 0.0);
        const double width = std::accumulate(m_widths.begin() + t.First, m_widths.begin() + t.Last + 1, 0.0);
        t.Object->rect = QRectF(left, t.Object->rect.top(), width, t.Object->rect.height());
        t.Object->visible = width > 0;
    }
}

} // namespace reportlayout
