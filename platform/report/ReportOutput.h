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
void renderLayout(const TReportLayout &layout, QPrinter &printer);

// Writes the pages as a PDF document with the layout's title and subject.
// The file is replaced only once the whole document is written; a failure
// raises EInOutError and leaves any previous file as it was.
void exportPdf(const TReportLayout &layout, const QString &fileName);
QByteArray pdfBytes(const TReportLayout &layout);

// Asks for a printer and prints; false when the user cancels. The print
// dialog is shown by `exec` (its modal result), by default QDialog::exec.
bool printWithDialog(const TReportLayout &layout, QWidget *parent,
                     const std::function<int(QDialog &)> &exec = {});

} // namespace reportoutput
