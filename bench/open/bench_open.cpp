// What opening a large project costs a user, each figure beside the least a
// program can do with the same file:
//   first open / first bare parse: a fresh process opens the file (reading
//     it included) against a fresh process that reads it and passes a
//     QXmlStreamReader over it; the two kinds of child alternate, so that
//     the machine's state counts alike for both. CPU time of that step in
//     the child, and wall time beside it.
//   later open / bare parse: both again and again in one process; beside
//     it a bare pass given the bytes in pieces, as the program's reader is.
//   memory held / file size: what the process grew by to hold the open
//     project (resident memory, measured in a fresh process after the
//     open), the part of it the heap hands out, and the peak beside it.
//   start + open: a fresh program process started with the file on its
//     command line, to its main window shown with the project open (wall
//     time; the machine may be shared).
// Every figure is the minimum and the median of the runs.
//
// bench_open [FILE [runs]]   (default: a project of 10 years x 40 chains
// built and saved first; 7 runs). bench_open --first-open FILE is the child
// alone (see BENCH_EXIT_HELD in FirstOpen). With BENCH_KEEP set to a folder the built
// file is copied there as open.ruq.

#include "../BenchSupport.h"
#include "../UiBenchSupport.h"

#include "Application.h"
#include "SettingsStore.h"
#include "ufmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QXmlStreamReader>

#include <curl/curl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

using namespace bench;

namespace {

double WallMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Bytes the allocator has handed out and not taken back.
qint64 HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

qint64 BareParse(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    return reader.hasError() ? -1 : tokens;
}

// The same pass with the bytes given in 64 KiB pieces, as the program's
// reader gives them: whole, the reader first decodes all of it into one
// string, which about doubles its time.
qint64 BareParseInPieces(const QByteArray &bytes)
{
    QXmlStreamReader reader;
    constexpr qsizetype kPiece = 64 * 1024;
    qsizetype next = 0;
    qint64 tokens = 0;
    for (;;) {
        while (!reader.atEnd())
            if (reader.readNext() != QXmlStreamReader::Invalid)
                ++tokens;
        if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || next >= bytes.size())
            break;
        const qsizetype n = std::min(kPiece, bytes.size() - next);
        reader.addData(QByteArray(bytes.constData() + next, n));
        next += n;
    }
    return reader.hasError() ? -1 : tokens;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Child: opens the file as the program does and prints
// "cpu-ms wall-ms heap-bytes rss-KiB peak-KiB".
int FirstOpen(const QString &path)
{
    TBenchDefaults defaults;
    if (!defaults.Ok() || !ResetPeakMemory())
        return 1;
    const qint64 heapBefore = HeapInUse();
    const long rssBefore = StatusKiB("VmRSS");
    std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
    defaults.Dm().SetOpenProject(loaded->AsOpenProject());
    QElapsedTimer clock;
    clock.start();
    const double cpu = CpuMs();
    loaded->LoadFromFile(path);
    const double cpuMs = CpuMs() - cpu;
    const double wallMs = WallMs(clock);
    std::printf("%.3f %.3f %lld %ld %ld\n", cpuMs, wallMs, static_cast<long long>(HeapInUse() - heapBefore),
                StatusKiB("VmRSS") - rssBefore, StatusKiB("VmHWM") - rssBefore);
    std::fflush(stdout);
    // With BENCH_EXIT_HELD set the child ends here, the project still open,
    // so that a heap profiler's "leaked" is what the open project holds.
    if (qEnvironmentVariableIsSet("BENCH_EXIT_HELD"))
        _exit(0);
    defaults.Dm().SetOpenProject(nullptr);
    return 0;
}

// Child: reads the file and passes a bare reader over it; prints "cpu-ms wall-ms".
int FirstParse(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const double cpu = CpuMs();
    const qint64 tokens = BareParse(ReadAll(path));
    const double cpuMs = CpuMs() - cpu;
    std::printf("%.3f %.3f\n", cpuMs, WallMs(clock));
    return tokens > 0 ? 0 : 1;
}

// Child: the program started on the file; says "shown" once its window is
// shown with that project open.
int Window(int argc, char **argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 0;
    {
        TApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
        RegisterAllElementClasses();
        TdmMarlo::TLocations locations = TdmMarlo::TLocations::ForRunningProgram();
        locations.ShippedDefaultsFolders = {QStringLiteral(TESSALY_SOURCE_DIR "/data")};
        const QString file = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
        QTimer::singleShot(0, [file] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TfmMain *>(w) && w->isVisible() && dmMarlo() && dmMarlo()->Project() &&
                    dmMarlo()->FileName() == file) {
                    std::printf("shown\n");
                    std::fflush(stdout);
                }
            QCoreApplication::quit();
        });
        status = RunTessaly(TSettingsStore::DefaultFileName(), locations, {.OpenFile = file});
    }
    curl_global_cleanup();
    return status;
}

QStringList RunChild(const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess child;
    if (!env.isEmpty())
        child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
}

// Wall milliseconds from starting the program on `file` to its window shown; -1 when it never was.
double TimeWindow(const QString &config, const QString &file)
{
    QProcess child;
    const QProcessEnvironment env = bench::FreshProgramEnvironment(config, 0);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    double shown = -1;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), file});
    QByteArray said;
    while (shown < 0 && child.waitForReadyRead(60000)) {
        said += child.readAll();
        if (said.contains("shown"))
            shown = WallMs(clock);
    }
    child.waitForFinished(60000);
    return shown;
}

void PrintFigures(const char *what, const TRounds &f, const char *unit)
{
    std::printf("  %-34s min %8.1f  median %8.1f %s\n", what, f.Min(), f.Median(), unit);
}

void PrintRatio(const char *what, const TRounds &a, const TRounds &b, const char *goal)
{
    std::printf("  %-34s min %8.2f  median %8.2f   (goal %s)\n", what, a.Min() / b.Min(), a.Median() / b.Median(),
                goal);
}

int Parent(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    QTemporaryDir home;
    QString path = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : QString();
    PrintMachine();
    if (path.isEmpty()) {
        TBenchDefaults defaults;
        if (!defaults.Ok())
            return 1;
        path = home.filePath(QStringLiteral("open.ruq"));
        TBenchProject built = BuildBenchProject(10, 40, defaults.Version());
        defaults.Dm().SetOpenProject(built.Project->AsOpenProject());
        built.Project->SaveToFile(path);
        defaults.Dm().SetOpenProject(nullptr);
        if (const char *keep = getenv("BENCH_KEEP")) {
            const QString kept = QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("open.ruq"));
            QFile::remove(kept);
            QFile::copy(path, kept);
        }
    }
    const double fileBytes = double(QFileInfo(path).size());
    std::printf("file: %s, %.1f MiB; %d runs of each\n", qPrintable(path), fileBytes / 1048576.0, runs);

    // A fresh process for each first open and each first bare parse, alternately.
    TRounds openCpu, openWall, parseCpu, parseWall, held, rss, peak;
    for (int r = 0; r < runs; ++r) {
        const QStringList open = RunChild({QStringLiteral("--first-open"), path});
        const QStringList parse = RunChild({QStringLiteral("--first-parse"), path});
        if (open.size() != 5 || parse.size() != 2) {
            std::printf("a child process failed\n");
            return 1;
        }
        openCpu.Add(open[0].toDouble());
        openWall.Add(open[1].toDouble());
        held.Add(open[2].toDouble() / fileBytes);
        rss.Add(open[3].toDouble() * 1024 / fileBytes);
        peak.Add(open[4].toDouble() * 1024 / fileBytes);
        parseCpu.Add(parse[0].toDouble());
        parseWall.Add(parse[1].toDouble());
    }
    std::printf("First open, each in a fresh process:\n");
    PrintFigures("open (CPU)", openCpu, "ms");
    PrintFigures("bare parse (CPU)", parseCpu, "ms");
    PrintRatio("first open / first bare parse", openCpu, parseCpu, "<= 2");
    PrintFigures("open (wall)", openWall, "ms");
    PrintFigures("bare parse (wall)", parseWall, "ms");
    PrintRatio("the same in wall time", openWall, parseWall, "<= 2");

    // Later opens in one process.
    TRounds later, bare, pieces;
    {
        TBenchDefaults defaults;
        const QByteArray bytes = ReadAll(path);
        for (int r = 0; r < runs; ++r) {
            std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
            defaults.Dm().SetOpenProject(loaded->AsOpenProject());
            double start = CpuMs();
            loaded->LoadFromBytes(bytes);
            later.Add(CpuMs() - start);
            defaults.Dm().SetOpenProject(nullptr);
            loaded.reset();
            start = CpuMs();
            BareParse(bytes);
            bare.Add(CpuMs() - start);
            start = CpuMs();
            BareParseInPieces(bytes);
            pieces.Add(CpuMs() - start);
        }
    }
    std::printf("Later opens, one process (CPU time, the file's bytes in memory):\n");
    PrintFigures("open", later, "ms");
    PrintFigures("bare parse", bare, "ms");
    PrintRatio("open / bare parse", later, bare, "<= 1.5");
    PrintFigures("bare parse, in 64 KiB pieces", pieces, "ms");
    PrintRatio("open / bare parse in pieces", later, pieces, "-");

    std::printf("Memory after the first open, in the fresh process, / file size:\n");
    PrintFigures("held (resident growth)", rss, "  (goal <= 5)");
    PrintFigures("of it in the heap", held, "");
    PrintFigures("peak resident growth", peak, "");

    // The file type is registered once, as after the first start of a user.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    TimeWindow(home.filePath(QStringLiteral("config")), path);
    TRounds window;
    for (int r = 0; r < runs; ++r) {
        const double ms = TimeWindow(home.filePath(QStringLiteral("config")), path);
        if (ms < 0) {
            std::printf("the window was not shown with the project\n");
            return 1;
        }
        window.Add(ms);
    }
    std::printf("Program start + open to the window showing the project (wall time):\n");
    PrintFigures("start + open", window, "ms   (goal <= 1000 ms)");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--first-open") {
        QCoreApplication app(argc, argv);
        return FirstOpen(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && QByteArray(argv[1]) == "--first-parse") {
        QCoreApplication app(argc, argv);
        return FirstParse(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && QByteArray(argv[1]) == "--window")
        return Window(argc, argv);
    return Parent(argc, argv);
}
