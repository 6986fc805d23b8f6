#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>

// Tests run without a display; a GUI application is still needed for fonts,
// painting and PDF output.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TessalyTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
