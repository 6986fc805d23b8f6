/*
 * Drives the report preview dialog without a person by installing ScriptedHooks, which answer find
 * questions from a queue, record information notices, fail the test on any error message or
 * unknown dialog, and answer the page setup and print dialogs from the script. The tests trigger
 * the dialog's QActions by object name, then read back the current page, the page label and the
 * zoom factor. Some tests print or export to PDF files in the build tree's test-output folder and
 * measure them with pdfinfo and pdftotext. The last test checks the opening size computed for
 * several screen areas, and that the shown window fits inside its screen.
 */
#include "MemTable.h"
#include "ReportDemo.h"
#include "ReportPreview.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>

#include <deque>

namespace {

// What the person answers in the preview, from a script: the texts to find,
// and what the page setup and print dialogs do to their printer.
class ScriptedHooks : public TReportPreviewHooks
{
public:
    // Install(this) on construction and Install(nullptr) on destruction tie the scripted answers
    // to this object's lifetime, so the hooks must exist before any action that asks a question is
    // triggered.
    ScriptedHooks() { Install(this); }
    ~ScriptedHooks() override { Install(nullptr); }

    // One answer for each expected find question, used front first.
    std::deque<QString> findTexts;
    QStringList notices;
    std::function<void(QPrinter &)> pageSetup; // unset: the page setup is cancelled
    QString printTo;                           // PDF file of the print dialog's printer

    QString AskFindText(QWidget *, const QString &, const QString &) override
    {
        // An unexpected question fails the test but still gets an empty answer, which the preview
        // treats like a cancelled question.
        EXPECT_FALSE(findTexts.empty()) << "unexpected find";
        if (findTexts.empty())
            return {};
        const QString text = findTexts.front();
        findTexts.pop_front();
        return text;
    }
    void ShowInformation(QWidget *, const QString &, const QString &text) override { notices << text; }
    // Any error message fails the test and puts its text into the failure output.
    void ShowError(QWidget *, const QString &, const QString &text) override { ADD_FAILURE() << text.toStdString(); }
    int ExecDialog(QDialog &dialog) override
    {
        // qobject_cast tells the two dialog kinds apart; the scripted page setup is applied to the
        // dialog's own printer before Accepted is returned, as a person's choices would be.
        if (auto *setup = qobject_cast<QPageSetupDialog *>(&dialog)) {
            if (!pageSetup)
                return QDialog::Rejected;
            pageSetup(*setup->printer());
            return QDialog::Accepted;
        }
        if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
            // The print dialog is always accepted, with its printer writing a PDF file to printTo.
            print->printer()->setOutputFileName(printTo);
            return QDialog::Accepted;
        }
        // Any other dialog fails the test and is rejected.
        ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
        return QDialog::Rejected;
    }
};

// ASSERT_NE in a void helper returns from this helper only; the calling test carries on after a
// missing action.
void Trigger(QDialog &dialog, const char *name)
{
    auto *action = dialog.findChild<QAction *>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

TEST(ReportPreview, FindGoesToTheNextPageHoldingTheText)
{
    // 100 rows: batches 1-40 on page 1, 41-80 on page 2, 81-100 on page 3.
    const auto data = reportdemo::TDemoData::batches(100);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::batchList(source);
    TReportPreviewDialog dialog(TReportEngine::run(*report));
    ScriptedHooks hooks;
    // Each step queues one answer, triggers Find once, and checks the page the preview then shows
    // and the notice, if any.
    const struct
    {
        const char *text; // empty: the question is cancelled
        int page;
        bool notice;
    } steps[] = {
        {"Batch 90", 3, false},
        {"Internal batch number", 1, false}, // the titles of every page, going round
        {"Internal batch number", 2, false}, // again: the next page
        {"no such batch", 2, true},          // told, and the page stays
        {"", 2, false},
    };
    // Starting on page 1, "Batch 90" goes to page 3; the column titles, which are on every page,
    // then wrap round to page 1 and next to page 2; an unknown text and a cancelled question keep
    // page 2.
    for (const auto &step : steps) {
        hooks.findTexts.push_back(QString::fromUtf8(step.text));
        hooks.notices.clear();
        Trigger(dialog, "actFind");
        EXPECT_EQ(dialog.currentPage(), step.page) << step.text;
        // The notice quotes the text that was searched for, e.g. "\"no such batch\" was not
        // found."; every other step must show none.
        EXPECT_EQ(hooks.notices,
                  step.notice ? QStringList{QStringLiteral("\"%1\" was not found.").arg(QLatin1String(step.text))}
                              : QStringList())
            << step.text;
    }
    // Every queued answer was taken, so no Find trigger left its question unasked.
    EXPECT_TRUE(hooks.findTexts.empty());
}

// The page sizes of a PDF in whole points, as pdfinfo reads them.
QStringList PrintedPageSizes(const QString &pdf)
{
    QByteArray out;
    // pdfinfo is given pages 1 to 9; it prints one size line for each page that exists in that
    // range.
    testsupport::runProgram(QStringLiteral("pdfinfo"),
                            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9"), pdf},
                            {}, &out);
    QStringList sizes;
    static const QRegularExpression size(QStringLiteral("(?m)^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"));
    for (auto it = size.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
        const auto m = it.next();
        // Sizes are rounded to whole points, e.g. A4's 595.28 x 841.89 becomes "595x842".
        sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    return sizes;
}

TEST(ReportPreview, PageSetupChoosesThePaperThePrintUses)
{
    if (!testsupport::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "poppler-utils are not installed";
    const auto data = reportdemo::TDemoData::batches(3);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::mixedOrientation(source); // portrait, landscape, portrait
    TReportPreviewDialog dialog(TReportEngine::run(*report));
    ScriptedHooks hooks;
    const QString dir = QStringLiteral(TESSALY_BINARY_DIR "/test-output");
    QDir().mkpath(dir);

    // Without a page setup every page has its own A4 sheet.
    hooks.printTo = dir + QStringLiteral("/printed-a4.pdf");
    Trigger(dialog, "actPrint");
    EXPECT_EQ(PrintedPageSizes(hooks.printTo), (QStringList{"595x842", "842x595", "595x842"}));

    // A cancelled page setup changes nothing.
    Trigger(dialog, "actPageSetup");
    hooks.printTo = dir + QStringLiteral("/printed-cancelled-setup.pdf");
    // pageSetup is still unset, so the scripted page setup was rejected and the print must match
    // the first one.
    Trigger(dialog, "actPrint");
    EXPECT_EQ(PrintedPageSizes(hooks.printTo), (QStringList{"595x842", "842x595", "595x842"}));

    // Letter paper chosen: every page on it, the landscape one turned, and
    // each made small enough that its foot is not cut off.
    hooks.pageSetup = [](QPrinter &printer) {
        // Letter paper is 612 x 792 points, set here in portrait with zero margins.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    };
    Trigger(dialog, "actPageSetup");
    hooks.printTo = dir + QStringLiteral("/printed-letter.pdf");
    Trigger(dialog, "actPrint");
    // Every sheet is portrait Letter, the landscape page included.
    EXPECT_EQ(PrintedPageSizes(hooks.printTo), (QStringList{"612x792", "612x792", "612x792"}));
    QByteArray text;
    testsupport::runProgram(QStringLiteral("pdftotext"), {hooks.printTo, QStringLiteral("-")}, {}, &text);
    // Each footer "page n of 3" must be in the text, so no page's foot was cut off when it was
    // made smaller.
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("page %1 of 3").arg(page).toUtf8())) << text.toStdString();
}

TEST(ReportPreview, ShowsEveryPageAndNavigates)
{
    const auto data = reportdemo::TDemoData::batches(3);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::mixedOrientation(source);
    TReportPreviewDialog dialog(TReportEngine::run(*report));
    dialog.show();
    ASSERT_EQ(dialog.pageCount(), 3);
    EXPECT_EQ(dialog.currentPage(), 1);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("laPage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("1 / 3"));

    auto trigger = [&](const char *name) {
        auto *action = dialog.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    // Next on the last page and Prior on the first must keep the page: the third and fifth steps
    // check both ends.
    const struct
    {
        const char *action;
        int page;
    } steps[] = {{"actNextPage", 2},  {"actNextPage", 3}, {"actNextPage", 3}, {"actFirstPage", 1},
                 {"actPriorPage", 1}, {"actLastPage", 3}, {"actPriorPage", 2}};
    for (const auto &step : steps) {
        trigger(step.action);
        EXPECT_EQ(dialog.currentPage(), step.page) << step.action;
        EXPECT_EQ(label->text(), QStringLiteral("%1 / 3").arg(step.page));
    }
    // Zoom In must raise the factor above the one the dialog opened with.
    const double zoom = dialog.previewWidget()->zoomFactor();
    trigger("actZoomIn");
    EXPECT_GT(dialog.previewWidget()->zoomFactor(), zoom);

    // Export from the preview writes the same pages.
    const QString dir = QStringLiteral(TESSALY_BINARY_DIR "/test-output");
    QDir().mkpath(dir);
    const QString pdf = dir + QStringLiteral("/from-preview.pdf");
    // The old file is removed first, so the "%PDF-" check reads what this export wrote.
    QFile::remove(pdf);
    ASSERT_TRUE(dialog.exportPdfTo(pdf));
    EXPECT_TRUE(testsupport::readAll(pdf).startsWith("%PDF-"));

    // Only when this environment variable is set are screenshots of each page, fitted to the
    // window, saved for a person to look at.
    if (qEnvironmentVariableIsSet("TESSALY_KEEP_PREVIEW")) {
        trigger("actFitPage");
        for (int page = 1; page <= 3; ++page) {
            dialog.goToPage(page);
            dialog.grab().save(dir + QStringLiteral("/preview-%1.png").arg(page));
        }
    }
}

// The preview opens whole on the screen: at its usual size where there is
// room, fitted to the free area of a smaller screen with room for the frame.
TEST(ReportPreview, OpensWithinTheScreensFreeArea)
{
    // The expected sizes leave 16 px of width and 48 px of height for the frame: 773 − 48 = 725,
    // 800 − 16 = 784 and 600 − 48 = 552; the usual 900 x 1000 is kept when it fits, and when no
    // screen area is known.
    const struct
    {
        const char *name;
        QRect available;
        QSize size;
    } cases[] = {
        {"large screen", QRect(0, 0, 1920, 1170), QSize(900, 1000)},
        {"1280 x 800 under a panel", QRect(0, 27, 1280, 773), QSize(900, 725)},
        {"small screen", QRect(0, 0, 800, 600), QSize(784, 552)},
        {"no screen known", QRect(), QSize(900, 1000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TReportPreviewDialog::openingSize(c.available), c.size);
    }

    const auto data = reportdemo::TDemoData::batches(1);
    auto report = reportdemo::mixedOrientation(data->source);
    TReportPreviewDialog dialog(TReportEngine::run(*report));
    dialog.show();
    // availableGeometry leaves out panels, and frameGeometry includes the window frame, so the
    // whole window, frame and all, must lie within the free area.
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dialog.frameGeometry()))
        << "frame " << dialog.frameGeometry().height() << " px tall on a screen with " << screen.height() << " px";
}

} // namespace
