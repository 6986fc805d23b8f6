#pragma once

#include "ReportEngine.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

// Modal preview of a laid-out report: zoom, page navigation, print and
// export to PDF.
class TReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TReportPreviewDialog(TReportLayout layout, QWidget *parent = nullptr);
    ~TReportPreviewDialog() override;

    // Lays the report out and shows it modally.
    static void showReport(TReport &report, QWidget *parent = nullptr);

    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    const TReportLayout &layout() const { return m_layout; }
    int currentPage() const;
    int pageCount() const;

    // Writes the PDF without asking for a file name; false on failure (the
    // user has been told). Opens the file afterwards when the report asks so.
    bool exportPdfTo(const QString &fileName);

public Q_SLOTS:
    void goToPage(int page);
    void printReport();
    void exportPdf();

private:
    void paintPages(QPrinter *printer);
    void updatePageLabel();

    TReportLayout m_layout;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
};
