// The time from process start to the main window shown, with the shipped UK
// defaults and with the Irish ones (goal: 0.5 s). Each start is a fresh
// process of this program that starts as the program does (the same
// RunTessaly, settings in a fresh folder with neither the scheme chooser nor
// the splash) and says "shown" once its event loop runs with the window
// shown; the parent measures from starting the process to that line.
//
// bench_startup [starts per scheme]   (default 7; offscreen unless
// QT_QPA_PLATFORM says otherwise)

#include "../UiBenchSupport.h"

#include "Application.h"
#include "SettingsStore.h"
#include "uModuleClasses.h"
#include "ufmMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One start, in this (child) process: as main() of the program.
int Child(int argc, char **argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 0;
    {
        TApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
        RegisterAllElementClasses();
        TdmMarlo::TLocations locations = TdmMarlo::TLocations::ForRunningProgram();
        locations.ShippedDefaultsFolders = {QStringLiteral(TESSALY_SOURCE_DIR "/data")};
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TfmMain *>(w) && w->isVisible()) {
                    std::printf("shown\n");
                    std::fflush(stdout);
                }
            QCoreApplication::quit();
        });
        status = RunTessaly(TSettingsStore::DefaultFileName(), locations);
    }
    curl_global_cleanup();
    return status;
}

double CpuMsOfChildren()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct TStart
{
    double shownMs = -1; // from starting the child to its "shown"; -1 when it never said so
    double cpuMs = 0;    // processor time of the whole child, start to end
};

TStart TimeOneStart(const QString &config, int scheme)
{
    QProcess child;
    const QProcessEnvironment env = bench::FreshProgramEnvironment(config, scheme);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    TStart start;
    const double cpuBefore = CpuMsOfChildren();
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    while (child.waitForReadyRead(30000)) {
        if (child.readAll().contains("shown")) {
            start.shownMs = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    child.waitForFinished(30000);
    start.cpuMs = CpuMsOfChildren() - cpuBefore;
    return start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return Child(argc, argv);

    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    QTemporaryDir home;
    // The file type is registered once, as after the first start of a user.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    TimeOneStart(home.filePath(QStringLiteral("config")), 0);

    // The processor time counts the whole child, its exit included; it
    // shows the program's own cost when other work shares the machine.
    std::printf("Start-up to the main window shown, %d starts each (goal 500 ms):\n", starts);
    for (const auto &[scheme, name] : {std::pair{0, "UK defaults   "}, std::pair{1, "Irish defaults"}}) {
        std::vector<double> shown, cpu;
        for (int i = 0; i < starts; ++i) {
            const TStart start = TimeOneStart(home.filePath(QStringLiteral("config")), scheme);
            if (start.shownMs < 0) {
                std::printf("  %s  the window was not shown\n", name);
                return 1;
            }
            shown.push_back(start.shownMs);
            cpu.push_back(start.cpuMs);
        }
        std::printf("  %s  median %6.1f ms   fastest %6.1f ms   slowest %6.1f ms   processor time (median) %6.1f ms\n",
                    name, Median(shown), *std::min_element(shown.begin(), shown.end()),
                    *std::max_element(shown.begin(), shown.end()), Median(cpu));
    }
    return 0;
}
