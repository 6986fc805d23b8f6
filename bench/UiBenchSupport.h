#pragma once

// What the window benches share: the large project file they are given on
// the command line, and the main window with its data module as the program
// starts them, on the shipped defaults, with settings in a folder of its own.

#include "Application.h"
#include "SettingsStore.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"
#include "ufmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

namespace bench {

// The environment of a program child with its settings in `config`, made
// afresh: the given scheme, neither the scheme chooser nor the splash.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
inline QProcessEnvironment FreshProgramEnvironment(const QString &config, int scheme)
{
    QDir(config).removeRecursively();
    TSettingsStore settings(config + QStringLiteral("/Tessaly/Tessaly.conf"));
    settings.WriteInteger(QStringLiteral("scheme\\type"), scheme);
    settings.WriteBoolean(QStringLiteral("scheme\\ShowSelectSchemeAtStartup"), false);
    settings.WriteBoolean(QStringLiteral("forms\\TfmMain\\meOptionShowsplashscreenOnStart.Checked"), false);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The absolute path of the project file in argv[1], or an empty string
// after printing the usage when there is none. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.
inline QString ProjectFileArgument(int argc, char **argv, const char *usage)
{
    if (argc < 2 || !QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: %s\n  FILE from: BENCH_KEEP=DIR bench_projectfile 10 40 (DIR/bench.ruq)\n", usage);
        return {};
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
}

// The application, the element classes, the main window and the data module.
class TBenchMainWindow
{
public:
    TBenchMainWindow(int &argc, char **argv)
        : m_app(argc, argv), m_classes((RegisterAllElementClasses(), true)),
          m_window(m_dir.filePath(QStringLiteral("Tessaly.conf"))), m_dm(&m_window.Ui(), Locations(m_dir))
    {
    }
    TfmMain &Window() { return m_window; }
    TdmMarlo &Dm() { return m_dm; }

private:
    static TdmMarlo::TLocations Locations(const QTemporaryDir &dir)
    {
        TdmMarlo::TLocations locations;
        locations.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        locations.ShippedDefaultsFolders = {QStringLiteral(TESSALY_SOURCE_DIR "/data")};
        locations.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        return locations;
    }

    TApplication m_app;
    bool m_classes; // registered before the window is made
    QTemporaryDir m_dir;
    TfmMain m_window;
    TdmMarlo m_dm;
};

} // namespace bench
