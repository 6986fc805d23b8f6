#pragma once

// What the printed report layouts share: fonts, numbers as the reports
// print them, and tables whose columns are laid out (and hidden or widened)
// once the report's variables are known.

#include "ReportDefinition.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace reportlayout {

// The layouts' fonts: Liberation Sans 9 pt, bold for titles and groups.
TReportFont TextFont();
TReportFont BoldFont();

// "%2.1f" of a number rounded half away from zero first, in the user's
// decimal separator and without thousands separators; empty for null.
QString Fixed1(const QVariant &value);

// A number as the printed reports' "%2.<decimals>f" with a thousands
// separator: rounded half away from zero first, "." before the decimals
// ("1'234'567", "45.3"); empty for null, a text as it stands.
QString FixedThousands(const QVariant &value, int decimals, const QString &thousands = QStringLiteral("'"));

// Makes the band as tall as its texts that reach to its foot (TStretch::ToBand,
// column titles) need, and never lower than `minHeightMm`.
void FitBandToTitles(TReportBand &band, double minHeightMm);

// The text of a field of the current row, or of a report variable.
std::function<QString(const TReportContext &)> FieldText(const QString &field);
std::function<QString(const TReportContext &)> FieldFixed1(const QString &field);
std::function<QString(const TReportContext &)> VariableText(const QString &variable);

// Columns of a printed table. Every object of the table is tied to the run
// of columns it stands over; Place() gives it that run's left edge and width
// and hides it when the run has no width left (a hidden column).
class TTableColumns
{
public:
    explicit TTableColumns(std::vector<double> widthsMm);

    // A framed text object over columns first..last of the band.
    TReportObject &Add(TReportBand &band, const QString &name, int first, int last, double top, double height,
                       const QString &text = {}, bool bold = false);
    TReportObject &Add(TReportBand &band, const QString &name, int column, double top, double height,
                       const QString &text = {}, bool bold = false)
    {
        return Add(band, name, column, column, top, height, text, bold);
    }
    // Ties an object made elsewhere to a run of columns.
    void Tie(TReportObject &object, int first, int last);

    double Width(int column) const { return m_widths.at(size_t(column)); }
    void SetWidth(int column, double widthMm) { m_widths.at(size_t(column)) = widthMm; }
    int Last() const { return int(m_widths.size()) - 1; }
    // Moves and sizes every tied object to the widths now in force.
    void Place();

private:
    struct TTied
    {
        TReportObject *Object;
        int First, Last;
    };
    std::vector<double> m_widths;
    std::vector<TTied> m_tied;
};

} // namespace reportlayout
