// What opening a large project costs a user, each figure beside the least a
// program can do with the same file:
//   first open / first bare parse: a fresh process opens the file (reading
//     it included) against fresh processes that read it and pass a
//     QXmlStreamReader over it; the kinds of child alternate, so that the
//     machine's state counts alike for each. CPU time of that step in the
//     child, and wall time beside it.
//   later open / bare parse: both again and again in one process, the file's
//     bytes in memory.
//   memory held / file size: what the process grew by to hold the open
//     project (resident memory, measured in a fresh process after the
//     open), the part of it the heap hands out, and the peak beside it.
//   start + open: a fresh program process started with the file on its
//     command line, to its main window shown with the project open (wall
//     time; the machine may be shared).
// Every figure is the minimum and the median of the runs.
//
// Each open is divided by two bare parses:
//   in 64 KiB pieces: the goal's denominator. It reads the file and hands the
//     reader its bytes as the program does (ReadXmlFile, then the feed of
//     platform/SimpleXml.cpp): UTF-8 bytes as they are, 64 KiB at a time,
//     the reader decoding each piece itself, namespaces not processed, the
//     next piece given only when the reader ran out. What the program does
//     beyond that pass (the UTF-8 and attribute checks before it, the tree
//     and the elements) is the open's own cost.
//   whole buffer: the reader given all the bytes at once, which the program
//     avoids: the reader then decodes all of it into one string first, twice
//     the file's size in fresh memory, and passes over that. Not the goal's;
//     kept because earlier runs printed it, so that their figures compare.
//
// bench_open [FILE [runs]]   (default: a project of 10 years x 40 chains
// built and saved first; 7 runs). bench_open --first-open FILE is the child
// alone (see BENCH_EXIT_HELD in FirstOpen). With BENCH_KEEP set to a folder the built
// file is copied there as open.ruq. bench/compare.sh sets two builds side by side.

#include "../BenchSupport.h"
#include "../UiBenchSupport.h"

#include "Application.h"
#include "SettingsStore.h"
#include "XmlStream.h"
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

// The whole-buffer pass.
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

// The pass in pieces, fed as the program's reader is fed (TReaderFeed and
// streamDocument in platform/SimpleXml.cpp): keep both alike.
qint64 BareParseInPieces(const QByteArray &bytes)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    constexpr qsizetype kPiece = 64 * 1024;
    qsizetype next = 0;
    const auto more = [&] {
        if (next >= bytes.size() || (next > 0 && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError))
            return false;
        const qsizetype n = std::min(kPiece, bytes.size() - next);
        reader.addData(QByteArray(bytes.constData() + next, n));
        next += n;
        return true;
    };
    more();
    qint64 tokens = 0;
    while (!reader.atEnd() || more())
        if (reader.readNext() != QXmlStreamReader::Invalid)
            ++tokens;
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

// Child: reads the file and passes a bare reader over it, the whole buffer
// (as earlier runs did) or in pieces (as the program reads); prints
// "cpu-ms wall-ms".
int FirstParse(const QString &path, bool inPieces)
{
    QElapsedTimer clock;
    clock.start();
    const double cpu = CpuMs();
    qint64 tokens = -1;
    try {
        tokens = inPieces ? BareParseInPieces(ReadXmlFile(path)) : BareParse(ReadAll(path));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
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
    std::printf("  %-36s min %8.1f  median %8.1f %s\n", what, f.Min(), f.Median(), unit);
}

void PrintRatio(const char *what, const TRounds &a, const TRounds &b, const char *note)
{
    std::printf("  %-36s min %8.2f  median %8.2f   (%s)\n", what, a.Min() / b.Min(), a.Median() / b.Median(), note);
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

    // A fresh process for each first open and each first bare parse, in turn.
    TRounds openCpu, openWall, piecesCpu, piecesWall, wholeCpu, wholeWall, held, rss, peak;
    for (int r = 0; r < runs; ++r) {
        const QStringList open = RunChild({QStringLiteral("--first-open"), path});
        const QStringList pieces = RunChild({QStringLiteral("--first-parse-pieces"), path});
        const QStringList whole = RunChild({QStringLiteral("--first-parse"), path});
        if (open.size() != 5 || pieces.size() != 2 || whole.size() != 2) {
            std::printf("a child process failed\n");
            return 1;
        }
        openCpu.Add(open[0].toDouble());
        openWall.Add(open[1].toDouble());
        held.Add(open[2].toDouble() / fileBytes);
        rss.Add(open[3].toDouble() * 1024 / fileBytes);
        peak.Add(open[4].toDouble() * 1024 / fileBytes);
        piecesCpu.Add(pieces[0].toDouble());
        piecesWall.Add(pieces[1].toDouble());
        wholeCpu.Add(whole[0].toDouble());
        wholeWall.Add(whole[1].toDouble());
    }
    std::printf("First open, each in a fresh process:\n");
    PrintFigures("open (CPU)", openCpu, "ms");
    PrintFigures("bare parse in 64 KiB pieces (CPU)", piecesCpu, "ms");
    PrintFigures("bare parse, whole buffer (CPU)", wholeCpu, "ms");
    PrintRatio("open / bare parse in pieces", openCpu, piecesCpu, "goal <= 2, the goal's denominator");
    PrintRatio("open / bare parse, whole buffer", openCpu, wholeCpu, "not the goal's");
    PrintFigures("open (wall)", openWall, "ms");
    PrintFigures("bare parse in 64 KiB pieces (wall)", piecesWall, "ms");
    PrintFigures("bare parse, whole buffer (wall)", wholeWall, "ms");
    PrintRatio("the same in wall time, in pieces", openWall, piecesWall, "goal <= 2, the goal's denominator");
    PrintRatio("the same in wall time, whole buffer", openWall, wholeWall, "not the goal's");

    // Later opens in one process.
    TRounds later, whole, pieces;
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
            BareParseInPieces(bytes);
            pieces.Add(CpuMs() - start);
            start = CpuMs();
            BareParse(bytes);
            whole.Add(CpuMs() - start);
        }
    }
    std::printf("Later opens, one process (CPU time, the file's bytes in memory):\n");
    PrintFigures("open", later, "ms");
    PrintFigures("bare parse in 64 KiB pieces", pieces, "ms");
    PrintFigures("bare parse, whole buffer", whole, "ms");
    PrintRatio("open / bare parse in pieces", later, pieces, "goal <= 1.5, the goal's denominator");
    PrintRatio("open / bare parse, whole buffer", later, whole, "not the goal's");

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
    if (argc == 3 && (QByteArray(argv[1]) == "--first-parse" || QByteArray(argv[1]) == "--first-parse-pieces")) {
        QCoreApplication app(argc, argv);
        return FirstParse(QString::fromLocal8Bit(argv[2]), QByteArray(argv[1]) == "--first-parse-pieces");
    }
    if (argc == 3 && QByteArray(argv[1]) == "--window")
        return Window(argc, argv);
    return Parent(argc, argv);
}
