#include "MemTable.h"
#include "ReportDemo.h"
#include "ReportPreview.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPrintPreviewWidget>

namespace {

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
    const struct
    {
        const char *action;
        int page;
    } steps[] = {{"actNextPage", 2}, {"actNextPage", 3}, {"actNextPage", 3}, {"actFirstPage", 1},
                 {"actPriorPage", 1}, {"actLastPage", 3}, {"actPriorPage", 2}};
    for (const auto &step : steps) {
        trigger(step.action);
        EXPECT_EQ(dialog.currentPage(), step.page) << step.action;
        EXPECT_EQ(label->text(), QStringLiteral("%1 / 3").arg(step.page));
    }
    const double zoom = dialog.previewWidget()->zoomFactor();
    trigger("actZoomIn");
    EXPECT_GT(dialog.previewWidget()->zoomFactor(), zoom);

    // Export from the preview writes the same pages.
    const QString dir = QStringLiteral(TESSALY_BINARY_DIR "/test-output");
    QDir().mkpath(dir);
    const QString pdf = dir + QStringLiteral("/from-preview.pdf");
    QFile::remove(pdf);
    ASSERT_TRUE(dialog.exportPdfTo(pdf));
    EXPECT_TRUE(testsupport::readAll(pdf).startsWith("%PDF-"));

    if (qEnvironmentVariableIsSet("TESSALY_KEEP_PREVIEW")) {
        trigger("actFitPage");
        for (int page = 1; page <= 3; ++page) {
            dialog.goToPage(page);
            dialog.grab().save(dir + QStringLiteral("/preview-%1.png").arg(page));
        }
    }
}

} // namespace
