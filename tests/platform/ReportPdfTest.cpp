/*
 * Exports demo reports to PDF through the report engine and checks the files with the poppler
 * command-line tools: pdfinfo for page count, sizes, rotation and document info, pdftotext for the
 * laid-out text, and pdffonts for the embedded fonts. Each test builds demo data and a report from
 * it, then runs TReportEngine with a fixed printing time so the output does not change from run to
 * run. The PDF is written to the build tree's test-output folder. The fixture skips every test
 * when any of the three tools is missing. The last test checks that a failed export throws
 * EInOutError and leaves an existing file byte for byte as it was.
 */
#include "MemTable.h"
#include "ReportDemo.h"
#include "ReportEngine.h"
#include "ReportOutput.h"
#include "TessalyError.h"
#include "DiskFull.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using testsupport::haveProgram;
using testsupport::runProgram;

namespace {

// The PDFs stay in the build tree, so a developer can look at them.
QString outputPath(const QString &name)
{
    // The binary-dir macro is a string literal joined to the suffix at compile time; mkpath also
    // succeeds when the folder already exists, so every call may repeat it.
    const QString dir = QStringLiteral(TESSALY_BINARY_DIR "/test-output");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

QString run(const QString &program, const QStringList &args)
{
    QByteArray out, err;
    // A nonzero exit is recorded as a failure together with the program's error text, yet the
    // output is still returned so the caller's own checks show what was read.
    const int rc = runProgram(program, args, {}, &out, &err);
    EXPECT_EQ(rc, 0) << program.toStdString() << ": " << err.toStdString();
    return QString::fromUtf8(out);
}

class ReportPdf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp keeps the test body from running, so the tests below can call the
        // tools without checking for them again.
        for (const char *tool : {"pdfinfo", "pdftotext", "pdffonts"})
            if (!haveProgram(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " (poppler-utils) is not installed";
    }

    QString exportReport(TReport &report, const QString &name)
    {
        const QString path = outputPath(name);
        // The fixed printing time keeps the exported pages identical from run to run.
        const TReportLayout layout = TReportEngine::run(report, QDateTime(QDate(2026, 3, 4), QTime(9, 5)));
        reportoutput::exportPdf(layout, path);
        return path;
    }
};

// Lines of one page of `pdftotext -layout`, blank ones dropped, blanks squeezed.
QStringList pageLines(const QString &text, int page)
{
    QStringList out;
    // pdftotext ends each page with a form feed; value(page) gives an empty string past the last
    // page, so the result is then an empty list, which the long-description test uses to count
    // pages.
    for (QString line : text.split(QLatin1Char('\f')).value(page).split(QLatin1Char('\n'))) {
        // simplified trims both ends and squeezes each run of whitespace to one blank, so the
        // column gaps of -layout compare as single blanks, e.g. "Batch 1      100.00" becomes
        // "Batch 1 100.00".
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

TEST_F(ReportPdf, PagesHaveTheirSizeAndOrientationAndTheDocumentItsInfo)
{
    const auto data = reportdemo::TDemoData::batches(3);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::mixedOrientation(source);
    const QString path = exportReport(*report, QStringLiteral("mixed-orientation.pdf"));

    // With -f and -l, pdfinfo prints a size line and a rotation line for each page in the range,
    // not only for the first page.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                         QStringLiteral("-l"), QStringLiteral("99"), path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("(?m)^Pages:\\s+3$")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("(?m)^PDF version:\\s+1\\.6$")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("(?m)^Title:\\s+Projects report$"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("(?m)^Subject:\\s+projects report 2015 - 2017$"))));
    // A4 is 595.28 x 841.89 points; the writer rounds to whole points.
    const char *sizes[] = {"595(\\.\\d+)? x 84[12](\\.\\d+)? pts", "84[12](\\.\\d+)? x 595(\\.\\d+)? pts",
                           "595(\\.\\d+)? x 84[12](\\.\\d+)? pts"};
    // The landscape page must have a wider-than-tall size with rotation 0, so it is not a portrait
    // page turned by a rotation entry.
    for (int p = 0; p < 3; ++p) {
        const QRegularExpression size(
            QStringLiteral("(?m)^Page\\s+%1 size:\\s+%2").arg(p + 1).arg(QLatin1String(sizes[p])));
        EXPECT_TRUE(info.contains(size)) << "page " << p + 1 << "\n" << info.toStdString();
        const QRegularExpression rot(QStringLiteral("(?m)^Page\\s+%1 rot:\\s+0$").arg(p + 1));
        EXPECT_TRUE(info.contains(rot)) << "page " << p + 1;
    }

    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    const QStringList headings = {QStringLiteral("Project information"), QStringLiteral("Detailed report"),
                                  QStringLiteral("Data report")};
    for (int p = 0; p < 3; ++p) {
        const QStringList lines = pageLines(text, p);
        // The assertion stops the test before lines[1] or last() could be read on a page that is
        // too short.
        ASSERT_GE(lines.size(), 3) << text.toStdString();
        // Only the start of the header line is compared, since the printing date follows it.
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Example Fuels Ltd Date of printing:")));
        EXPECT_EQ(lines[1], headings[p]);
        EXPECT_EQ(lines.last(), QStringLiteral("Created using application version: 1.0.0 page %1 of 3").arg(p + 1));
    }
    // Page 2 holds the data rows; mid(2, 3) skips the header and heading lines and takes the first
    // three rows.
    EXPECT_EQ(pageLines(text, 1).mid(2, 3),
              (QStringList{"Batch 1 100.00 Rapeseed", "Batch 2 200.00 Used cooking oil", "Batch 3 300.00 Rapeseed"}));
}

TEST_F(ReportPdf, TextsComeInOrderOverPageBreaks)
{
    const auto data = reportdemo::TDemoData::batches(60);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::batchList(source);
    const QString path = exportReport(*report, QStringLiteral("batch-list.pdf"));

    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    const QStringList first = pageLines(text, 0);
    const QStringList second = pageLines(text, 1);
    // Page 1 holds 43 lines: the header, the column titles, 40 batch rows and the footer.
    ASSERT_EQ(first.size(), 1 + 1 + 40 + 1);
    EXPECT_EQ(first[1], QStringLiteral("Internal batch number Quantity of fuel Biofuel feedstock"));
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(first[2 + i].startsWith(QStringLiteral("Batch %1 ").arg(i + 1))) << first[2 + i].toStdString();
    // The quantity is 100 times the batch number, written with an apostrophe between thousands:
    // batch 40 gives 4'000.
    EXPECT_EQ(first[2 + 39], QStringLiteral("Batch 40 4'000 Used cooking oil"));
    EXPECT_EQ(first.last(), QStringLiteral("Created using application version: 1.0.0 page 1 of 2"));
    // The column titles head the second page too.
    ASSERT_EQ(second.size(), 1 + 1 + 20 + 1 + 1 + 1);
    // Page 2 holds 25 lines: the header, the repeated titles, batches 41 to 60, the total, the
    // closing text and the footer.
    EXPECT_EQ(second[1], first[1]);
    EXPECT_TRUE(second[2].startsWith(QStringLiteral("Batch 41 ")));
    EXPECT_EQ(second[21], QStringLiteral("Batch 60 6'000 Used cooking oil"));
    // The total sums all 60 quantities: 100 × (1 + 2 + … + 60) = 100 × 1830 = 183'000.
    EXPECT_EQ(second[22], QStringLiteral("Total 183'000"));
    EXPECT_EQ(second[23], QStringLiteral("End of list"));
    EXPECT_EQ(second.last(), QStringLiteral("Created using application version: 1.0.0 page 2 of 2"));
}

TEST_F(ReportPdf, TextLongerThanAPageGoesOnOverThePages)
{
    // The same list is the expected result, so the text must come out of the pages whole and in
    // order.
    const QStringList numbered = reportdemo::numberedLines(150);
    auto report = reportdemo::longDescription(numbered);
    const QString path = exportReport(*report, QStringLiteral("long-description.pdf"));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QStringList lines;
    int pages = 0;
    // The loop ends at the first page index whose text is empty, which is what pageLines gives
    // past the last form feed.
    for (; !pageLines(text, pages).isEmpty(); ++pages) {
        const QStringList page = pageLines(text, pages);
        // Every page, the first one included, must have "continued" on the line below its header.
        EXPECT_EQ(page[1], QStringLiteral("continued"));
        for (const QString &line : page)
            if (line.contains(QRegularExpression(QStringLiteral("^(Description: )?Line \\d+$"))))
                lines << line.section(QStringLiteral(": "), -1);
    }
    // At least three pages, so the text breaks over more than one page boundary.
    EXPECT_GE(pages, 3);
    // Lines are matched with an optional "Description: " label; section(": ", -1) keeps the part
    // after the last separator, so both forms compare as the bare numbered line, and all 150 must
    // appear once each, in order.
    EXPECT_EQ(lines, numbered);
}

TEST_F(ReportPdf, FontsAreEmbedded)
{
    const auto data = reportdemo::TDemoData::summary();
    const TReportDataSource &source = data->source;
    auto report = reportdemo::groupedSummary(source, true, 6);
    const QString path = exportReport(*report, QStringLiteral("grouped-summary.pdf"));

    // SkipEmptyParts drops the empty entry after the final newline, so what remains is pdffonts'
    // two heading lines and then one line per font.
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2); // two heading lines, then one line per font
    QStringList names;
    for (const QString &line : lines.mid(2)) {
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Columns are split on blanks, and a font type can span two tokens (e.g. "CID TrueType"),
        // so the embedded flag below is found by counting from the right end.
        ASSERT_GE(cols.size(), 7) << line.toStdString();
        // An embedded subset's name carries a prefix ending in "+"; section("+", -1) strips it,
        // and leaves a name that has no prefix unchanged.
        names << cols[0].section(QLatin1Char('+'), -1);
        // Columns from the right: object id (2), uni, sub, emb.
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
    }
    // Both the regular and the bold face must be listed.
    EXPECT_TRUE(names.contains(QStringLiteral("LiberationSans"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("LiberationSans-Bold"))) << names.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ReportPdf, FailedExportRaisesAndKeepsThePreviousFile)
{
    const auto data = reportdemo::TDemoData::batches(2);
    const TReportDataSource &source = data->source;
    auto report = reportdemo::batchList(source);
    const TReportLayout layout = TReportEngine::run(*report);
    // outputPath creates test-output but not its subfolder no-such-dir, so the file cannot be
    // created and the export must throw.
    EXPECT_THROW(reportoutput::exportPdf(layout, outputPath(QStringLiteral("no-such-dir/x.pdf"))), EInOutError);

    // A second export replaces the file as a whole.
    const QString path = outputPath(QStringLiteral("replaced.pdf"));
    // The file first holds three bytes that are no PDF, so the "%PDF-" check shows the export
    // replaced the whole content.
    testsupport::writeAll(path, "old");
    reportoutput::exportPdf(layout, path);
    EXPECT_TRUE(testsupport::readAll(path).startsWith("%PDF-"));
    // The info pdfinfo reads must name the report, so a complete, readable document was written.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("Batch list")));

    // A disk that takes only a part of the document: an error, and the previous file stays.
    const QByteArray good = testsupport::readAll(path);
    {
        // The DiskFull object is in force only inside this block; it ends at the closing brace, so
        // the read below runs without it.
        testsupport::DiskFull full(256);
        EXPECT_THROW(reportoutput::exportPdf(layout, path), EInOutError);
    }
    // good was read after the successful export, so equality shows the failed export changed no
    // byte of the file.
    EXPECT_EQ(testsupport::readAll(path), good);
}

} // namespace
