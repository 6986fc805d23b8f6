/*
 * Shows a laid-out report in a modal print-preview dialog, and sends every question put to the
 * user through a replaceable set of hooks. The dialog keeps two printers. The preview widget
 * paints on the first through paintPages and renderLayout. The second is set up from the layout's
 * first page and is used by page setup and printing, with m_paperChosen recording whether a page
 * setup was accepted. Toolbar actions call the slots, which show dialogs, errors and notices
 * through TReportPreviewHooks::Current(), so installed hooks can answer in place of the user. Page
 * navigation is clamped to the preview's page range, and the page label is refreshed after each
 * move.
 */
#include "ReportPreview.h"

#include "ReportOutput.h"
#include "TessalyError.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

TReportPreviewHooks g_defaultHooks;
// Starts at the defaults, and Install never stores null, so Current can always dereference it.
// Install stores a plain pointer and never deletes it, so installed hooks must outlive their
// installation.
TReportPreviewHooks *g_hooks = &g_defaultHooks;

} // namespace

int TReportPreviewHooks::ExecDialog(QDialog &dialog)
{
    // Returns the modal result that pageSetup compares with QDialog::Accepted.
    return dialog.exec();
}

void TReportPreviewHooks::ShowError(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

void TReportPreviewHooks::ShowInformation(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

QString TReportPreviewHooks::AskFindText(QWidget *parent, const QString &caption, const QString &previous)
{
    // On cancel QInputDialog returns an empty string, which find() treats as cancelled.
    return QInputDialog::getText(parent, caption, QObject::tr("Text to find:"), QLineEdit::Normal, previous);
}

QString TReportPreviewHooks::AskPdfFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                            const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void TReportPreviewHooks::OpenFile(const QString &fileName)
{
    // fromLocalFile turns the path into a file URL, so the desktop opens the file with its
    // associated program.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

TReportPreviewHooks &TReportPreviewHooks::Current()
{
    return *g_hooks;
}

void TReportPreviewHooks::Install(TReportPreviewHooks *hooks)
{
    g_hooks = hooks ? hooks : &g_defaultHooks;
}

TReportPreviewDialog::TReportPreviewDialog(TReportLayout layout, QWidget *parent)
    : QDialog(parent), m_layout(std::move(layout)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_printPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The print printer gets the report's name and first-page paper before any page setup, so the
    // page-setup dialog opens on that paper.
    reportoutput::setUpPrinter(m_layout, *m_printPrinter);
    setWindowTitle(m_layout.title.isEmpty() ? tr("Preview") : m_layout.title);
    setObjectName(QStringLiteral("ReportPreview"));
    // Sizes the dialog for the parent's screen, or else the primary one; with no screen at all the
    // empty rectangle gives the full 900 x 1000.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        resize(openingSize(screen->availableGeometry()));
    else
        resize(openingSize({}));

    // With the full page, the preview printer's origin is the paper corner, which renderPage
    // expects of its painter.
    m_printer->setFullPage(true);
    m_printer->setDocName(m_layout.title);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    // The preview asks for every page again each time it regenerates, and paintPages draws the
    // whole layout on the preview's printer.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TReportPreviewDialog::paintPages);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &TReportPreviewDialog::updatePageLabel);

    auto *bar = new QToolBar(this);
    // Adds one toolbar action with a standard icon, an object name that can be looked up, and a
    // shortcut, and connects its trigger to the given callable.
    auto add = [&](const QString &name, const QString &text, QStyle::StandardPixmap icon, auto slot,
                   const QKeySequence &key = {}) {
        QAction *a = bar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(
        QStringLiteral("actPrint"), tr("&Print..."), QStyle::SP_DialogOkButton, [this] { printReport(); },
        QKeySequence::Print);
    add(
        QStringLiteral("actExportPdf"), tr("Export to &PDF..."), QStyle::SP_DialogSaveButton, [this] { exportPdf(); },
        QKeySequence::Save);
    add(QStringLiteral("actPageSetup"), tr("Page set&up..."), QStyle::SP_FileDialogDetailedView,
        [this] { pageSetup(); });
    add(
        QStringLiteral("actFind"), tr("&Find..."), QStyle::SP_FileDialogContentsView, [this] { find(); },
        QKeySequence::Find);
    bar->addSeparator();
    add(
        QStringLiteral("actZoomIn"), tr("Zoom in"), QStyle::SP_ArrowUp, [this] { m_preview->zoomIn(); },
        QKeySequence::ZoomIn);
    add(
        QStringLiteral("actZoomOut"), tr("Zoom out"), QStyle::SP_ArrowDown, [this] { m_preview->zoomOut(); },
        QKeySequence::ZoomOut);
    add(QStringLiteral("actFitWidth"), tr("Fit width"), QStyle::SP_TitleBarMaxButton,
        [this] { m_preview->fitToWidth(); });
    // The title bar's restore glyph draws at a third of the other icons' size.
    add(QStringLiteral("actFitPage"), tr("Whole page"), QStyle::SP_FileIcon, [this] { m_preview->fitInView(); });
    bar->addSeparator();
    add(
        QStringLiteral("actFirstPage"), tr("First page"), QStyle::SP_MediaSkipBackward, [this] { goToPage(1); },
        QKeySequence::MoveToStartOfDocument);
    // On page 1 this asks for page 0, which goToPage clamps back to 1.
    add(
        QStringLiteral("actPriorPage"), tr("Previous page"), QStyle::SP_MediaSeekBackward,
        [this] { goToPage(currentPage() - 1); }, QKeySequence::MoveToPreviousPage);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("laPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    add(
        QStringLiteral("actNextPage"), tr("Next page"), QStyle::SP_MediaSeekForward,
        [this] { goToPage(currentPage() + 1); }, QKeySequence::MoveToNextPage);
    add(
        QStringLiteral("actLastPage"), tr("Last page"), QStyle::SP_MediaSkipForward, [this] { goToPage(pageCount()); },
        QKeySequence::MoveToEndOfDocument);
    bar->addSeparator();
    // Accepting ends the modal exec that showReport started.
    add(QStringLiteral("actClose"), tr("&Close"), QStyle::SP_DialogCloseButton, [this] { accept(); });

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->addWidget(bar);
    layoutBox->addWidget(m_preview, 1);

    // The preview is generated first so that fitting and the page label see the real page count.
    m_preview->updatePreview();
    m_preview->fitToWidth();
    updatePageLabel();
}

TReportPreviewDialog::~TReportPreviewDialog() = default;

QSize TReportPreviewDialog::openingSize(const QRect &available)
{
    const QSize wanted(900, 1000);
    if (available.isEmpty())
        return wanted;
    // The frame the window manager adds (title bar, borders) is not known
    // before the window shows: leave room for a usual one.
    const QSize frame(16, 48);
    // For example, an available area of 1280 x 800 becomes 1264 x 752 after the frame, which
    // bounds 900 x 1000 to 900 x 752.
    return wanted.boundedTo(available.size() - frame);
}

void TReportPreviewDialog::showReport(TReport &report, QWidget *parent)
{
    // The layout is computed once here, and the dialog then runs modally through the hooks.
    TReportPreviewDialog dialog(TReportEngine::run(report), parent);
    TReportPreviewHooks::Current().ExecDialog(dialog);
}

int TReportPreviewDialog::currentPage() const
{
    return m_preview->currentPage();
}

int TReportPreviewDialog::pageCount() const
{
    return m_preview->pageCount();
}

void TReportPreviewDialog::goToPage(int page)
{
    // With no pages, clamping to 1..0 would have its low bound above its high bound, so nothing is
    // done.
    if (pageCount() == 0)
        return;
    // For example, page 0 goes to 1, and page 7 of 5 goes to 5.
    m_preview->setCurrentPage(std::clamp(page, 1, pageCount()));
    updatePageLabel();
}

void TReportPreviewDialog::paintPages(QPrinter *printer)
{
    try {
        reportoutput::renderLayout(m_layout, *printer);
    } catch (const ETessaly &e) {
        // Rendering errors are shown to the user here and do not leave the signal handler.
        TReportPreviewHooks::Current().ShowError(this, windowTitle(), e.message());
    }
}

void TReportPreviewDialog::updatePageLabel()
{
    // Reads like "3 / 12"; with no pages it shows "0 / 0".
    m_pageLabel->setText(tr("%1 / %2").arg(pageCount() ? currentPage() : 0).arg(pageCount()));
}

bool TReportPreviewDialog::findNext(const QString &text)
{
    const int page = m_layout.findText(text, currentPage());
    // A result of zero or less means no page holds the text, and the current page stays.
    if (page <= 0)
        return false;
    goToPage(page);
    return true;
}

void TReportPreviewDialog::find()
{
    const QString text = TReportPreviewHooks::Current().AskFindText(this, tr("Find"), m_findText);
    // When the user cancels, m_findText keeps the earlier text.
    if (text.isEmpty())
        return;
    // Remembered so that the next Find proposes it.
    m_findText = text;
    if (!findNext(text))
        TReportPreviewHooks::Current().ShowInformation(this, windowTitle(), tr("\"%1\" was not found.").arg(text));
}

void TReportPreviewDialog::pageSetup()
{
    QPageSetupDialog dialog(m_printPrinter.get(), this);
    // The dialog edits m_printPrinter directly. Once a setup is accepted, the flag stays set, so
    // later prints put every page on that paper; cancelling leaves the flag as it was.
    if (TReportPreviewHooks::Current().ExecDialog(dialog) == QDialog::Accepted)
        m_paperChosen = true;
}

void TReportPreviewDialog::printReport()
{
    try {
        // The print dialog runs through the hooks as well. Whether the user cancelled is not used
        // here.
        reportoutput::printWithDialog(m_layout, *m_printPrinter, m_paperChosen, this, [](QDialog &dialog) {
            return TReportPreviewHooks::Current().ExecDialog(dialog);
        });
    } catch (const ETessaly &e) {
        TReportPreviewHooks::Current().ShowError(this, windowTitle(), e.message());
    }
}

void TReportPreviewDialog::exportPdf()
{
    // The file dialog asks before an existing file is replaced.
    const QString fileName = TReportPreviewHooks::Current().AskPdfFileName(
        this, tr("Export to PDF"), m_layout.pdfFileName, tr("PDF files (*.pdf);;All files (*)"));
    if (!fileName.isEmpty())
        exportPdfTo(fileName);
}

bool TReportPreviewDialog::exportPdfTo(const QString &fileName)
{
    try {
        reportoutput::exportPdf(m_layout, fileName);
    } catch (const ETessaly &e) {
        // A failed export is shown and reported as false, and the file is not opened.
        TReportPreviewHooks::Current().ShowError(this, windowTitle(), e.message());
        return false;
    }
    // The file is opened only after a successful write, and only when the layout asks for it.
    if (m_layout.openAfterExport)
        TReportPreviewHooks::Current().OpenFile(fileName);
    return true;
}
