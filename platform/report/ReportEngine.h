#pragma once

#include "ReportDefinition.h"

#include <QFont>

// ---------------------------------------------------------------- layout result

// One placed object on a page: its frame, fill and the text lines already
// broken to its width. Positions are mm from the top left paper corner.
struct TLayoutItem
{
    QString band;
    QString object;
    QRectF rect;
    QStringList lines;
    TReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    TReportFrame frame;
    QColor fill;
    QColor color = Qt::black;
    double padX = 0, padY = 0;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct TLayoutBand
{
    QString band;
    QRectF rect; // mm on the page
};

struct TLayoutPage
{
    int pageDefinition = 0; // index into TReport::pages
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF sizeMm;
    std::vector<TLayoutItem> items; // in print order
    std::vector<TLayoutBand> placedBands;

    QStringList texts() const; // texts of the items holding text, in print order
    const TLayoutItem *find(const QString &objectName, int occurrence = 0) const;
    std::vector<const TLayoutItem *> findAll(const QString &objectName) const;
    QStringList bands() const; // names of the bands placed, in order
};

struct TReportLayout
{
    QString title;
    QString subject;
    QString pdfFileName;
    bool openAfterExport = false;
    std::vector<TLayoutPage> pages;

    // Find: the first page after `afterPage` (1-based) that holds the text,
    // going round to the first page; case and line breaks inside a text
    // object are ignored. 0 when no page holds it.
    int findText(const QString &text, int afterPage = 0) const;
};

// ---------------------------------------------------------------- context

namespace reportdetail {
class Builder;
class Paginator;
} // namespace reportdetail

// What expressions and hooks see while a report runs.
class TReportContext
{
public:
    TReportContext(TReport &report, QDateTime printTime);

    TReport &report() const { return m_report; }
    QDateTime printTime() const { return m_printTime; }
    int page() const { return m_page; } // 1-based while pages are made

    QVariant variable(const QString &name) const { return m_report.variable(name); }
    void setVariable(const QString &name, const QVariant &value) { m_report.setVariable(name, value); }

    // Field of the current row of the innermost running data band that has
    // it, or of the named one. Outside a row the value is null.
    QVariant field(const QString &field) const;
    bool hasField(const QString &field) const;
    QVariant field(const QString &sourceName, const QString &field) const;
    double number(const QString &field) const { return field.isEmpty() ? 0 : this->field(field).toDouble(); }
    int row() const; // current row of the innermost data band, -1 outside
    int row(const QString &sourceName) const;

    // Aggregate of the footer being printed, else of any open footer.
    QVariant aggregate(const QString &name) const;

    // Value of a bracket expression; false when the name is not known.
    bool resolve(const QString &expression, QVariant *value) const;

private:
    friend class reportdetail::Builder;
    friend class reportdetail::Paginator;
    struct Cursor
    {
        const TReportBand *band;
        int row;
    };
    TReport &m_report;
    QDateTime m_printTime;
    int m_page = 0;
    std::vector<Cursor> m_cursors;
    std::vector<TReportBand *> m_openFooters; // footers collecting totals, innermost last
    const TReportBand *m_currentBand = nullptr;
};

// ---------------------------------------------------------------- text measuring

// Fonts and text widths in mm, the same for layout, screen and print.
namespace reporttext {
QFont qfont(const TReportFont &font); // pixel size in hundredths of a mm
double width(const TReportFont &font, const QString &text);
double lineHeight(const TReportFont &font);
double ascent(const TReportFont &font);
// Breaks a text into lines no wider than the width; CR LF, CR and LF break
// lines everywhere, words are wrapped only when wrap is on.
QStringList breakLines(const TReportFont &font, const QString &text, double widthMm, bool wrap);
} // namespace reporttext

// ---------------------------------------------------------------- engine

// Lays a report out into pages. Bands are evaluated once, in data order; the
// result is then cut into pages, and page numbers ("page 3 of 7") are filled
// in once the page count is known.
class TReportEngine
{
public:
    static TReportLayout run(TReport &report, const QDateTime &printTime = QDateTime::currentDateTime());
};
