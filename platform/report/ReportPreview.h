#pragma once

#include "ReportEngine.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

// What the preview asks of the person: showing itself, the print and page
// setup dialogs modally, an error or a notice, a PDF file name, the text to
// find, opening the exported file. The
// defaults use Qt's dialogs and the desktop; the user interface installs
// hooks that go through its prompt seam, so a test answers them instead.
class TReportPreviewHooks
{
public:
    virtual ~TReportPreviewHooks() = default;
    virtual int ExecDialog(QDialog &dialog);
    virtual void ShowError(QWidget *parent, const QString &title, const QString &text);
    virtual void ShowInformation(QWidget *parent, const QString &title, const QString &text);
    // The text to find, proposing the last one; empty when cancelled.
    virtual QString AskFindText(QWidget *parent, const QString &caption, const QString &previous);
    // Asks before an existing file is replaced; empty when cancelled.
    virtual QString AskPdfFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                   const QString &filter);
    virtual void OpenFile(const QString &fileName);

    // The installed hooks; nullptr installs the defaults again.
    static TReportPreviewHooks &Current();
    static void Install(TReportPreviewHooks *hooks);
};

// Modal preview of a laid-out report: zoom, page navigation, find, page
// setup, print and export to PDF.
class TReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TReportPreviewDialog(TReportLayout layout, QWidget *parent = nullptr);
    ~TReportPreviewDialog() override;

    // Lays the report out and shows it modally.
    static void showReport(TReport &report, QWidget *parent = nullptr);
    // The size it opens at on a screen whose free area (less panels and
    // docks) is `available`: 900 x 1000 where that fits with the window's
    // frame, smaller where it does not.
    static QSize openingSize(const QRect &available);

    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    const TReportLayout &layout() const { return m_layout; }
    int currentPage() const;
    int pageCount() const;

    // Writes the PDF without asking for a file name; false on failure (the
    // user has been told). Opens the file afterwards when the report asks so.
    bool exportPdfTo(const QString &fileName);

    // Goes to the next page holding the text (see TReportLayout::findText);
    // false, and the page stays, when no page holds it.
    bool findNext(const QString &text);

public Q_SLOTS:
    void goToPage(int page);
    void printReport();
    void exportPdf();
    void find();
    void pageSetup();

private:
    void paintPages(QPrinter *printer);
    void updatePageLabel();

    TReportLayout m_layout;
    std::unique_ptr<QPrinter> m_printer;      // the preview's
    std::unique_ptr<QPrinter> m_printPrinter; // what printing uses
    bool m_paperChosen = false;               // a page setup chose the paper
    QString m_findText;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
};
