#pragma once

#include "ReportEngine.h"

#include <functional>

class QDialog;
class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Draws laid-out pages. Every output (PDF, printer, preview) goes through
// renderLayout, so they all show the same pages.
namespace reportoutput {

// Draws one page; the painter's origin is the top left paper corner and
// dotsPerMm its scale.
void renderPage(QPainter &painter, const TLayoutPage &page, double dotsPerMmX, double dotsPerMmY);

// Draws all pages on a paged device, giving each page its own orientation.
// The device must not be painted on yet.
void renderLayout(const TReportLayout &layout, QPagedPaintDevice &device);
// On a printer each page takes its own paper where the printer allows it;
// with `onPrinterPaper` (the user chose the paper in a page setup) every page
// goes on the printer's paper instead, turned to its orientation and made
// smaller when it is larger than the sheet.
void renderLayout(const TReportLayout &layout, QPrinter &printer, bool onPrinterPaper = false);

// Writes the pages as a PDF 1.6 document with the layout's title and
// subject and its fonts embedded.
// The file is replaced only once the whole document is written; a failure
// raises EInOutError and leaves any previous file as it was.
void exportPdf(const TReportLayout &layout, const QString &fileName);
QByteArray pdfBytes(const TReportLayout &layout);

// Gives a printer the report's name and the paper of its first page.
void setUpPrinter(const TReportLayout &layout, QPrinter &printer);

// Asks for a printer and prints; false when the user cancels. The print
// dialog is shown by `exec` (its modal result), by default QDialog::exec.
bool printWithDialog(const TReportLayout &layout, QWidget *parent, const std::function<int(QDialog &)> &exec = {});
// The same on a printer set up before (see renderLayout for the paper).
bool printWithDialog(const TReportLayout &layout, QPrinter &printer, bool onPrinterPaper, QWidget *parent,
                     const std::function<int(QDialog &)> &exec = {});

} // namespace reportoutput
