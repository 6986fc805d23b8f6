#pragma once

// A printed report's PDF as poppler-utils read it, for the layout tests;
// the pages are also rendered into build/screenshots/ for a person to see.

#include "ReportEngine.h"
#include "ReportOutput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace pdftools {

// The time the layout tests print at, so that the pages hold no clock.
inline const QDateTime kPrinted(QDate(2026, 3, 4), QTime(9, 5));

// The text of a page's object by name, its nth occurrence; "<none>" without it.
inline QString Text(const TLayoutPage &page, const char *object, int occurrence = 0)
{
    const TLayoutItem *item = page.find(QLatin1String(object), occurrence);
    return item ? item->text() : QStringLiteral("<none>");
}

inline bool Available()
{
    for (const char *tool : {"pdfinfo", "pdftotext", "pdffonts", "pdftoppm"})
        if (!testsupport::haveProgram(QString::fromLatin1(tool)))
            return false;
    return true;
}

inline QString Tool(const QString &program, const QStringList &args)
{
    QByteArray out, err;
    EXPECT_EQ(testsupport::runProgram(program, args, {}, &out, &err), 0) << program.toStdString() << err.toStdString();
    return QString::fromUtf8(out);
}

inline QString ScreenshotFolder()
{
    const QString shots = QStringLiteral(TESSALY_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    return shots;
}

// Writes the layout as <name>.pdf in the screenshot folder and renders its
// pages as <name>-<n>.png beside it; answers the PDF's path.
inline QString Export(const TReportLayout &layout, const QString &name)
{
    const QString pdf = ScreenshotFolder() + u'/' + name + QStringLiteral(".pdf");
    reportoutput::exportPdf(layout, pdf);
    Tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-png"), pdf, ScreenshotFolder() + u'/' + name});
    return pdf;
}

// The sizes of the pages in points, "595x842" (rounded), in order.
inline QStringList PageSizes(const QString &pdf)
{
    const QString info = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("99"), pdf});
    QStringList sizes;
    static const QRegularExpression size(QStringLiteral("(?m)^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    return sizes;
}

// The text of each page, as pdftotext -layout reads it.
inline QStringList PageTexts(const QString &pdf)
{
    QStringList pages =
        Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Fonts of the PDF that are not embedded, as pdffonts lists them.
inline QStringList FontsNotEmbedded(const QString &pdf)
{
    QStringList out;
    const QStringList fonts = Tool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString &line : fonts) {
        const QStringList cols = line.split(u' ', Qt::SkipEmptyParts);
        if (cols.size() < 7 || cols[cols.size() - 5] != QLatin1String("yes"))
            out << line;
    }
    return out;
}

} // namespace pdftools
