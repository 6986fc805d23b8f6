// Saves and opens a large project and prints how both compare with bare Qt
// passes over the same file in the same process:
//   open / bare parse: opening the file's bytes (defaults applied) against a
//     QXmlStreamReader pass over the same bytes;
//   save / bare write: saving the project against a QXmlStreamWriter writing
//     the file's token stream to a file the same way (temporary file, fsync,
//     rename);
//   peak memory / file size: what opening adds at its peak to a fresh
//     process that holds only the defaults (measured in a child process, so
//     that nothing the bench freed before hides in the heap).
// Times are CPU time, minimum and median of the rounds; the file is read
// before the timed region. The last line says whether saving the opened
// project gives the same bytes.
//
// bench_projectfile [years [chains per month [rounds]]]   (default 10 years, 40 chains, 5 rounds)
// With BENCH_KEEP set to a folder, both saved files are copied there as
// bench.ruq and again.ruq (the user-interface benchmarks open bench.ruq).
// bench_projectfile --resave FILE opens a file saved before (by another
// build) and says whether saving it gives the same bytes.
// bench_projectfile --open FILE [rounds] only opens a file, for a profiler.

#include "../BenchSupport.h"

#include "WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>

using namespace bench;

namespace {

int CountElements(const TElement *element)
{
    int n = 1;
    for (int i = 0; i < element->ChildCount(); ++i)
        n += CountElements(element->ChildElement(i));
    return n;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes with the save stamps blanked: every save writes the time it ran.
QByteArray WithoutSaveStamps(QByteArray bytes)
{
    for (const QByteArray key : {QByteArray(" date=\""), QByteArray(" LastModificationDate=\"")}) {
        const qsizetype at = bytes.indexOf(key);
        if (at < 0)
            continue;
        const qsizetype from = at + key.size();
        bytes.remove(from, bytes.indexOf('"', from) - from);
    }
    return bytes;
}

// One token of a document as a bare writer needs it.
struct TToken
{
    QXmlStreamReader::TokenType Type;
    QString Name;
    QXmlStreamAttributes Attributes;
    QString Text;
};

std::vector<TToken> Tokens(const QByteArray &bytes)
{
    std::vector<TToken> tokens;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            tokens.push_back({reader.tokenType(), reader.qualifiedName().toString(), reader.attributes(), {}});
            break;
        case QXmlStreamReader::EndElement:
            tokens.push_back({reader.tokenType(), {}, {}, {}});
            break;
        case QXmlStreamReader::Characters:
            tokens.push_back({reader.tokenType(), {}, {}, reader.text().toString()});
            break;
        default:
            break;
        }
    }
    return tokens;
}

// What the least a program can do to write the document costs.
void BareWrite(const std::vector<TToken> &tokens, const QString &path)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument();
    for (const TToken &t : tokens) {
        if (t.Type == QXmlStreamReader::StartElement) {
            writer.writeStartElement(t.Name);
            writer.writeAttributes(t.Attributes);
        } else if (t.Type == QXmlStreamReader::EndElement) {
            writer.writeEndElement();
        } else {
            writer.writeCharacters(t.Text);
        }
    }
    writer.writeEndDocument();
    WriteWholeFileOrRaise(path, bytes);
}

qint64 BareParse(const QByteArray &bytes, bool &failed)
{
    QXmlStreamReader reader(bytes);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    failed = reader.hasError();
    return tokens;
}

// The child's part: opens the file and prints the KiB its peak grew by.
int OpenForPeak(const QString &path)
{
    TBenchDefaults defaults;
    const QByteArray bytes = ReadAll(path);
    if (!defaults.Ok() || bytes.isEmpty() || !ResetPeakMemory())
        return 1;
    const long before = StatusKiB("VmRSS");
    std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
    defaults.Dm().SetOpenProject(loaded->AsOpenProject());
    loaded->LoadFromBytes(bytes);
    std::printf("%ld\n", StatusKiB("VmHWM") - before);
    defaults.Dm().SetOpenProject(nullptr);
    return 0;
}

// Opens `bytes` as the open project and saves it to `again`; true when the
// file comes back with the same bytes apart from the save stamps.
bool SavesToSameBytes(TBenchDefaults &defaults, const QByteArray &bytes, const QString &again)
{
    std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
    defaults.Dm().SetOpenProject(loaded->AsOpenProject());
    loaded->LoadFromBytes(bytes);
    loaded->SaveToFile(again);
    defaults.Dm().SetOpenProject(nullptr);
    return WithoutSaveStamps(bytes) == WithoutSaveStamps(ReadAll(again));
}

int Resave(const QString &path)
{
    TBenchDefaults defaults;
    const QByteArray bytes = ReadAll(path);
    if (!defaults.Ok() || bytes.isEmpty())
        return 1;
    const bool same = SavesToSameBytes(defaults, bytes, defaults.FilePath(QStringLiteral("again.ruq")));
    std::printf("%s saved again: %s\n", qPrintable(path), same ? "same bytes" : "DIFFERENT BYTES");
    return same ? 0 : 2;
}

int OpenOnly(const QString &path, int rounds)
{
    TBenchDefaults defaults;
    const QByteArray bytes = ReadAll(path);
    if (!defaults.Ok() || bytes.isEmpty())
        return 1;
    TRounds open;
    for (int r = 0; r < rounds; ++r) {
        std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
        defaults.Dm().SetOpenProject(loaded->AsOpenProject());
        open.Time([&] { loaded->LoadFromBytes(bytes); });
        defaults.Dm().SetOpenProject(nullptr);
    }
    PrintRounds("open", open);
    return 0;
}

long PeakOfOpening(const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-for-peak"), path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const long kib = child.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? kib : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--open-for-peak")
        return OpenForPeak(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--resave")
        return Resave(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && QByteArray(argv[1]) == "--open")
        return OpenOnly(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::max(1, atoi(argv[3])) : 1);
    const int years = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int chains = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    const int rounds = argc > 3 ? std::max(5, atoi(argv[3])) : 5;

    TBenchDefaults defaults;
    if (!defaults.Ok()) {
        std::fprintf(stderr, "no defaults database\n");
        return 1;
    }
    PrintMachine();
    std::printf("project: %d years x 12 months x %d chains x %d modules\n", years, chains, ChainLength);
    const QString path = defaults.FilePath(QStringLiteral("bench.ruq"));
    const QString barePath = defaults.FilePath(QStringLiteral("bare.ruq"));

    TRounds save, bareWrite;
    {
        TBenchProject built = BuildBenchProject(years, chains, defaults.Version());
        defaults.Dm().SetOpenProject(built.Project->AsOpenProject());
        built.Project->SaveToFile(path);
        const std::vector<TToken> tokens = Tokens(ReadAll(path));
        for (int r = 0; r < rounds; ++r) {
            save.Time([&] { built.Project->SaveToFile(path); });
            bareWrite.Time([&] { BareWrite(tokens, barePath); });
        }
        defaults.Dm().SetOpenProject(nullptr);
    }
    const QByteArray bytes = ReadAll(path);
    std::printf("file size:    %.1f MiB (bare writer's file %.1f MiB)\n", bytes.size() / 1048576.0,
                QFileInfo(barePath).size() / 1048576.0);

    const long addedKiB = PeakOfOpening(path);
    TRounds open, bareParse;
    int elements = 0;
    qint64 tokens = 0;
    bool parseFailed = false;
    for (int r = 0; r < rounds; ++r) {
        std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
        defaults.Dm().SetOpenProject(loaded->AsOpenProject());
        open.Time([&] { loaded->LoadFromBytes(bytes); });
        elements = CountElements(loaded.get());
        defaults.Dm().SetOpenProject(nullptr);
        loaded.reset();
        bareParse.Time([&] { tokens = BareParse(bytes, parseFailed); });
    }
    std::printf("elements:     %d; tokens %lld%s\n", elements, static_cast<long long>(tokens),
                parseFailed ? " (the bare parse failed)" : "");
    PrintRounds("save", save);
    PrintRounds("bare write", bareWrite);
    PrintRounds("open", open);
    PrintRounds("bare parse", bareParse);
    PrintRatio("save / bare write", save, bareWrite);
    PrintRatio("open / bare parse", open, bareParse);
    if (addedKiB >= 0)
        std::printf("peak memory / file size: %.1f (opening adds %.0f MiB at its peak)\n",
                    addedKiB / (bytes.size() / 1024.0), addedKiB / 1024.0);
    else
        std::printf("peak memory / file size: unknown (the child process could not measure it)\n");

    // Saving what was opened must give the same file back.
    const bool same = SavesToSameBytes(defaults, bytes, defaults.FilePath(QStringLiteral("again.ruq")));
    std::printf("save after open: %s\n", same ? "same bytes" : "DIFFERENT BYTES");
    if (const char *keep = getenv("BENCH_KEEP")) {
        const QDir folder(QString::fromLocal8Bit(keep));
        for (const QString &name : {QStringLiteral("bench.ruq"), QStringLiteral("again.ruq")}) {
            QFile::remove(folder.filePath(name));
            QFile::copy(defaults.FilePath(name), folder.filePath(name));
        }
    }
    return 0;
}
