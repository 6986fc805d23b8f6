// The report engine's texts: brackets naming variables, fields, dates with
// their "#d" formats, page numbers and things it does not know, in a title,
// in every row of a data band and in the values themselves. The first line
// is a title text, the second a date format, the rest are rows
// ("name TAB amount"). Any input lays out.

#include "FuzzSupport.h"
#include "MemTable.h"
#include "ReportEngine.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "tessaly-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    new QGuiApplication(argc, argv);
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzzsupport::Bytes(data, size)).split(u'\n');
    TMemTable table;
    table.addField(QStringLiteral("Name"), TMemFieldType::String, 80);
    table.addField(QStringLiteral("Amount"), TMemFieldType::Float);
    table.addField(QStringLiteral("When"), TMemFieldType::DateTime);
    for (const QString &line : lines.mid(2, 40)) {
        const QStringList cells = line.split(u'\t');
        const int row = table.append();
        table.setValue(row, 0, cells.value(0));
        table.setValue(row, 1, cells.value(1).toDouble());
        table.setValue(row, 2, QDateTime(QDate(2024, 1 + row % 12, 1 + row % 28), QTime(row % 24, 30)));
    }
    TMemTableSource source(&table);

    TReport report;
    report.setVariable(QStringLiteral("Company"), lines.value(0));
    TReportPage &page = report.addPage(QStringLiteral("Main"), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    const double w = page.bodyWidthMm();
    page.setTitle(12).addText(QStringLiteral("title"), QRectF(0, 0, w, 10), lines.value(0)).stretching();
    page.setPageFooter(8).addText(QStringLiteral("page"), QRectF(0, 0, w, 6),
                                  QStringLiteral("[Page] of [TotalPages] [Date #d") + lines.value(1) +
                                      QStringLiteral("] [Time #d") + lines.value(1) + u']');
    TReportBand &rows = page.addData(QStringLiteral("rows"), &source, QStringLiteral("Data"), 6);
    rows.addText(QStringLiteral("name"), QRectF(0, 0, w / 2, 6), QStringLiteral("[Name] [Company]")).stretching();
    rows.addText(QStringLiteral("when"), QRectF(w / 2, 0, w / 4, 6),
                 QStringLiteral("[When #d") + lines.value(1) + QStringLiteral("] [Data.\"When\"]"));
    rows.addText(QStringLiteral("amount"), QRectF(3 * w / 4, 0, w / 4, 6), QStringLiteral("[Data.\"Amount\"]"))
        .withFormat(TReportFormat::fixed(2, QStringLiteral("'")));
    TReportBand &footer = rows.addFooter(QStringLiteral("total"), 6);
    footer.addSum(QStringLiteral("Total"), QStringLiteral("Amount"));
    footer.addText(QStringLiteral("sum"), QRectF(0, 0, w, 6), QStringLiteral("[Total] [") + lines.value(0) + u']');
    try {
        TReportEngine::run(report, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    } catch (const ETessaly &) {
    }
    return 0;
}
