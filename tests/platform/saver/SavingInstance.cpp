// One of the programs saving the same file at the same time in the whole-file
// tests. Once a line arrives on its input it saves "<name> <round>" round
// after round, a few milliseconds apart, keeping the replaced file as
// "<base name>.bak", and writes one line per round:
//   saved <content> replaced <first line of the file it replaced>
//   refused <reason>
// Usage: saving_instance <file> <name> <rounds> <wait in milliseconds>

#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

QByteArray FirstLine(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("(none)");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <file> <name> <rounds> <wait in ms>\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QByteArray name = argv[2];
    const int rounds = std::atoi(argv[3]);
    const QFileInfo info(file);
    TSaveOptions options{.BackupName = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak")),
                         .Wait = std::chrono::milliseconds(std::atoi(argv[4]))};
    QByteArray replaced;
    options.Step = [&](TSaveStep step) {
        // The file cannot change while this save holds it.
        if (step == TSaveStep::NewFileOnTheDisk)
            replaced = FirstLine(file);
    };
    const QByteArray bulk(8192, '.'); // a file of a few pages, as a project is

    std::string go;
    std::getline(std::cin, go);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray content = name + ' ' + QByteArray::number(round);
        const TSaveOutcome outcome = SaveWithBackup(file, content + '\n' + bulk, options);
        if (outcome.Saved())
            std::printf("saved %s replaced %s\n", content.constData(), replaced.constData());
        else
            std::printf("refused %s\n", outcome.Failure.toUtf8().constData());
        // A pause of its own length each round, so that the saves of the two
        // programs meet at every step.
        std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(0, 300)));
    }
    return 0;
}
