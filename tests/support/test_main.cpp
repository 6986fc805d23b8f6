#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>

#include <curl/curl.h>

// Tests run without a display; a GUI application is still needed for fonts,
// painting and PDF output.
int main(int argc, char **argv)
{
    // Before any thread starts: libcurl's global set-up is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TessalyTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
