/*
 * Turns a laid-out report into painted output: in-memory PDF bytes, PDF files and printed sheets.
 * renderPage paints one page's items through drawItem in painter units of hundredths of a mm, and
 * renderPages drives any paged device, giving each page an A4 layout in its orientation, turning
 * pages whose orientation differs from the sheet and shrinking them onto device paper on request.
 * pdfBytes renders into a PDF writer in memory and then appends a document information dictionary
 * as an incremental update; exportPdf writes those bytes to a file. The print dialog functions
 * prepare a QPrinter, run the dialog and render only when it is accepted.
 */
#include "ReportOutput.h"

#include "TessalyError.h"
#include "WholeFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

namespace reportoutput {

namespace {

QPageLayout pageLayoutOf(const TLayoutPage &page)
{
    // The paper is A4 whatever page.sizeMm holds; margins are zero because item positions are
    // measured from the paper corner.
    return QPageLayout(QPageSize(QPageSize::A4), page.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void drawItem(QPainter &p, const TLayoutItem &item)
{
    // Painter units are hundredths of a mm (see renderPage).
    const QRectF r(item.rect.x() * 100, item.rect.y() * 100, item.rect.width() * 100, item.rect.height() * 100);
    // An invalid or fully transparent fill paints nothing.
    if (item.fill.isValid() && item.fill.alpha() > 0)
        p.fillRect(r, item.fill);

    if (!item.lines.isEmpty()) {
        p.save();
        // Clipping keeps text taller or wider than its frame from spilling onto neighbouring
        // items.
        p.setClipRect(r);
        p.setFont(reporttext::qfont(item.font));
        p.setPen(item.color);
        const double lh = reporttext::lineHeight(item.font);
        const double textHeight = item.lines.size() * lh;
        double top = item.rect.top() + item.padY;
        // Bottom wins over vertical centre; centring ignores padY. Example: rect top 10, height
        // 20, two lines of 5 mm give top = 10 + (20 - 10) / 2 = 15.
        if (item.alignment & Qt::AlignBottom)
            top = item.rect.bottom() - item.padY - textHeight;
        else if (item.alignment & Qt::AlignVCenter)
            top = item.rect.top() + (item.rect.height() - textHeight) / 2;
        const double ascent = reporttext::ascent(item.font);
        for (int i = 0; i < item.lines.size(); ++i) {
            const QString &line = item.lines[i];
            double x = item.rect.left() + item.padX;
            const double w = reporttext::width(item.font, line);
            // Right wins over horizontal centre; centring ignores padX, so it uses the full rect
            // width.
            if (item.alignment & Qt::AlignRight)
                x = item.rect.right() - item.padX - w;
            else if (item.alignment & Qt::AlignHCenter)
                x = item.rect.left() + (item.rect.width() - w) / 2;
            // The baseline sits one ascent below each line's top; both coordinates are multiplied
            // by 100 into painter units.
            p.drawText(QPointF(x * 100, (top + i * lh + ascent) * 100), line);
        }
        p.restore();
    }

    // The frame is drawn after fill and text so it lies on top; the pen width is converted to
    // hundredths of a mm and square caps close the corners where two sides meet.
    if (item.frame.sides != FrameNone && item.frame.width > 0) {
        QPen pen(item.frame.color, item.frame.width * 100);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        if (item.frame.sides & FrameTop)
            p.drawLine(r.topLeft(), r.topRight());
        if (item.frame.sides & FrameBottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
        if (item.frame.sides & FrameLeft)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (item.frame.sides & FrameRight)
            p.drawLine(r.topRight(), r.bottomRight());
    }
}

// A PDF device takes a new page layout for every page; a preview printer
// keeps the one it started with.
bool canChangeLayout(QPagedPaintDevice &)
{
    // Taken for QPdfWriter and other non-printer devices; a QPrinter argument picks the more
    // specific overload below.
    return true;
}

bool canChangeLayout(QPrinter &printer)
{
    // A printer that writes PDF can change layout per page; a native print engine keeps its first
    // layout.
    return printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Pdf;
}

// Pages on their own paper (A4 in the page's orientation), or, with
// `onDevicePaper`, on the paper the device has (a page setup's choice).
template <typename Device>
void renderPages(const TReportLayout &layout, Device &device, bool onDevicePaper = false)
{
    if (layout.pages.empty())
        return;
    // With device paper the layout chosen in a page setup is left as it is.
    if (!onDevicePaper)
        device.setPageLayout(pageLayoutOf(layout.pages.front()));
    QPainter painter;
    // The first page's layout must be set before begin, since the first page starts there.
    if (!painter.begin(&device))
        throw EInOutError(QCoreApplication::translate("Report", "The report could not be printed"));
    for (size_t i = 0; i < layout.pages.size(); ++i) {
        const TLayoutPage &page = layout.pages[i];
        if (i > 0) {
            // The next page takes the layout set before it starts.
            if (!onDevicePaper && canChangeLayout(device))
                device.setPageLayout(pageLayoutOf(page));
            device.newPage();
        }
        // Dots per mm from the logical resolution; at 1200 dpi that is about 47.24.
        const double dpmX = device.logicalDpiX() / 25.4;
        const double dpmY = device.logicalDpiY() / 25.4;
        painter.save();
        // Compared against the device's current layout, which on a printer that cannot change
        // layout is still the first page's.
        const bool turned = device.pageLayout().orientation() != page.orientation;
        if (turned) {
            // A sheet of the other orientation gets the page turned, as a
            // printer turns it on its paper, instead of cutting it off.
            if (page.orientation == QPageLayout::Landscape) {
                // Maps page point (x, y) to sheet point (y, height - x), so the page's top edge
                // lies along the sheet's left edge.
                painter.translate(0, device.height());
                painter.rotate(-90);
            } else {
                // Maps page point (x, y) to sheet point (width - y, x), so the page's top edge
                // lies along the sheet's right edge.
                painter.translate(device.width(), 0);
                painter.rotate(90);
            }
        }
        if (onDevicePaper) {
            // A page larger than the sheet is made smaller to fit, never larger.
            const double sheetW = (turned ? device.height() : device.width()) / (turned ? dpmY : dpmX);
            const double sheetH = (turned ? device.width() : device.height()) / (turned ? dpmX : dpmY);
            const double scale = std::min({1.0, sheetW / page.sizeMm.width(), sheetH / page.sizeMm.height()});
            painter.scale(scale, scale);
        }
        renderPage(painter, page, dpmX, dpmY);
        painter.restore();
    }
    painter.end();
}

// Text string for the document information: UTF-16 with byte-order mark, in hex.
QByteArray pdfText(const QString &s)
{
    // Each QChar is written as two bytes, high byte first; characters outside the basic plane pass
    // through as their two UTF-16 units. "A" gives <FEFF0041>.
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : s) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

// The writer sets only a title; the subject goes into a new information
// dictionary appended as an incremental update, which every reader honours.
QByteArray withDocumentInfo(QByteArray pdf, const QString &title, const QString &subject)
{
    // The last trailer and startxref belong to the writer's final cross-reference section.
    const int trailerAt = int(pdf.lastIndexOf("trailer"));
    const int startxrefAt = int(pdf.lastIndexOf("startxref"));
    if (trailerAt < 0 || startxrefAt < trailerAt)
        throw EInOutError(QStringLiteral("PDF output without trailer"));
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxrefAt - trailerAt));
    const QString tail = QString::fromLatin1(pdf.mid(startxrefAt));
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression idRe(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    static const QRegularExpression startRe(QStringLiteral("startxref\\s+(\\d+)"));
    const auto size = sizeRe.match(trailer);
    const auto root = rootRe.match(trailer);
    const auto prev = startRe.match(tail);
    if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
        throw EInOutError(QStringLiteral("PDF output with an unexpected trailer"));
    // /Size is one above the highest object number, so it is free for the new dictionary: /Size 12
    // gives object 12 and a new /Size 13.
    const int object = size.captured(1).toInt();

    // The object header must start on a line of its own.
    if (!pdf.endsWith('\n'))
        pdf.append('\n');
    // The byte offset of the new object, needed for its cross-reference entry.
    const qsizetype objectAt = pdf.size();
    QByteArray info = QByteArray::number(object) + " 0 obj\n<<\n";
    info += "/Title " + pdfText(title) + "\n";
    info += "/Subject " + pdfText(subject) + "\n";
    info += "/Creator " + pdfText(QCoreApplication::applicationName()) + "\n";
    info += "/Producer " + pdfText(QStringLiteral("Tessaly report engine")) + "\n";
    info +=
        "/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
        "Z)\n>>\nendobj\n";
    pdf += info;
    const qsizetype xrefAt = pdf.size();
    // A subsection of one entry; each entry is exactly 20 bytes: a 10-digit offset, space, 5-digit
    // generation, space, n, space and newline.
    pdf += "xref\n" + QByteArray::number(object) + " 1\n";
    pdf += QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // /Prev chains readers back to the writer's cross-reference table, so all earlier objects stay
    // reachable; /Root is copied unchanged.
    pdf += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1() +
           "\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + prev.captured(1).toLatin1() + "\n";
    // The file identifier is carried over only when the old trailer has one.
    if (const auto id = idRe.match(trailer); id.hasMatch())
        pdf += "/ID " + id.captured(1).toLatin1() + "\n";
    // The new startxref points at the appended section, which readers take first.
    pdf += ">>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

} // namespace

void renderPage(QPainter &painter, const TLayoutPage &page, double dotsPerMmX, double dotsPerMmY)
{
    // Saving keeps the scale and hints from leaking into the transforms of renderPages.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // One painter unit, a hundredth of a mm, becomes dpm / 100 device dots, about 0.47 at 1200
    // dpi.
    painter.scale(dotsPerMmX / 100.0, dotsPerMmY / 100.0);
    for (const TLayoutItem &item : page.items)
        drawItem(painter, item);
    painter.restore();
}

void renderLayout(const TReportLayout &layout, QPagedPaintDevice &device)
{
    renderPages(layout, device);
}

void renderLayout(const TReportLayout &layout, QPrinter &printer, bool onPrinterPaper)
{
    // Full page puts the painter origin at the paper corner, where the layout measures from.
    printer.setFullPage(true); // our margins are in the layout
    printer.setDocName(layout.title);
    renderPages(layout, printer, onPrinterPaper);
}

QByteArray pdfBytes(const TReportLayout &layout)
{
    QByteArray bytes;
    {
        // The inner block destroys writer and buffer before the bytes are post-processed.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setTitle(layout.title);
        writer.setCreator(QCoreApplication::applicationName());
        if (layout.pages.empty()) {
            // A document needs a page; an empty report gives a blank one.
            TReportLayout blank = layout;
            // An empty report gets one portrait A4 page with no items, defined as page definition
            // 0.
            blank.pages.push_back(
                TLayoutPage{0, QPageLayout::Portrait, QPageSize(QPageSize::A4).size(QPageSize::Millimeter), {}, {}});
            renderPages(blank, writer);
        } else {
            renderPages(layout, writer);
        }
    }
    // Throws when the writer's output has no recognisable trailer.
    return withDocumentInfo(bytes, layout.title, layout.subject);
}

void exportPdf(const TReportLayout &layout, const QString &fileName)
{
    // An empty reason means the file was written.
    const QString reason = WriteWholeFile(fileName, pdfBytes(layout));
    if (!reason.isEmpty())
        throw EInOutError(QCoreApplication::translate("Report", "Cannot create file \"%1\". %2").arg(fileName, reason));
}

void setUpPrinter(const TReportLayout &layout, QPrinter &printer)
{
    printer.setDocName(layout.title);
    // With no pages the printer keeps its default layout.
    if (!layout.pages.empty())
        printer.setPageLayout(pageLayoutOf(layout.pages.front()));
}

bool printWithDialog(const TReportLayout &layout, QWidget *parent, const std::function<int(QDialog &)> &exec)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(layout, printer);
    // Not on printer paper, so each page keeps its own A4 layout where the engine allows it.
    return printWithDialog(layout, printer, false, parent, exec);
}

bool printWithDialog(const TReportLayout &layout, QPrinter &printer, bool onPrinterPaper, QWidget *parent,
                     const std::function<int(QDialog &)> &exec)
{
    QPrintDialog dialog(&printer, parent);
    // Page ranges are off, so the whole report is always printed.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // The exec callback, when given, runs the dialog in the dialog's place; anything but Accepted
    // returns false with nothing printed.
    if ((exec ? exec(dialog) : dialog.exec()) != QDialog::Accepted)
        return false;
    renderLayout(layout, printer, onPrinterPaper);
    return true;
}

} // namespace reportoutput
