// How every user-interface test starts: the program's own application
// object on the offscreen platform with a laptop's screen (xcb under xvfb-run
// for the real-window tests), a fixed font so that text metrics do not depend on the machine,
// temporary config and data folders, every element class registered, and no
// prompt that could wait for an answer.

#include "Application.h"
#include "ScriptedPrompter.h"
#include "uModuleClasses.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <curl/curl.h>

int main(int argc, char **argv)
{
    // Before any thread starts: libcurl's global set-up is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    qputenv("LANG", "C.UTF-8");
    QTemporaryDir home;
    // A screen of 1600 x 1000 pixels, as a laptop's: windows that size
    // themselves to their content meet the bounds of a real screen.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString screen = home.filePath(QStringLiteral("offscreen.json"));
        QFile config(screen);
        if (config.open(QIODevice::WriteOnly))
            config.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                         R"( "logicalDpiX": 96, "logicalDpiY": 96}]})");
        config.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toLocal8Bit());
    }
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + u'/' + QLatin1String(name)).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit()); // private to the user, as it must be

    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    if (font >= 0)
        QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(font).value(0), 9));
    RegisterAllElementClasses();

    ::testing::InitGoogleTest(&argc, argv);
    // A prompt outside a test's own script fails instead of waiting for a
    // person who is not there.
    ScriptedPrompter noPrompts;
    return RUN_ALL_TESTS();
}
