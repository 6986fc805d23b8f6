#include <gtest/gtest.h>

#include <QApplication>

// The platform tests include the report preview dialog, so they need a
// widget application; otherwise as the shared test main.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TessalyTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
