// A file written whole or not at all: whatever stops the write, the file
// saved before stays as it was and no temporary file is left.

#include "DiskFull.h"
#include "TessalyError.h"
#include "TestSupport.h"
#include "WholeFile.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(WholeFile, FailedWriteLeavesThePreviousFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("data.xml"));
    const QByteArray previous = "<previous/>";
    const QByteArray next(20000, 'n'); // more than one buffer's worth

    struct Case
    {
        const char *name;
        QString target;
        bool diskFull;
    };
    const Case cases[] = {
        {"written", file, false},
        {"disk full", file, true},
        {"missing folder", dir.filePath(QStringLiteral("none/data.xml")), false},
        {"name too long", dir.filePath(QString(300, u'n')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeAll(file, previous);
        QString reason;
        {
            std::optional<testsupport::DiskFull> full;
            if (c.diskFull)
                full.emplace();
            reason = WriteWholeFile(c.target, next);
        }
        const bool written = QLatin1String(c.name) == QLatin1String("written");
        EXPECT_EQ(reason.isEmpty(), written) << reason.toStdString();
        EXPECT_EQ(testsupport::readAll(file), written ? next : previous);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.xml")});
    }
    EXPECT_THROW(WriteWholeFileOrRaise(cases[2].target, next), EInOutError);
}

namespace {

// The staging files a save of `file` left beside it.
QStringList StagingFilesOf(const QString &file)
{
    QStringList staged;
    for (const QString &name : QFileInfo(file).dir().entryList(QDir::Files | QDir::Hidden))
        if (IsStagingFileOf(name, file))
            staged << name;
    return staged;
}

unsigned ModeOf(const QString &file)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs the save in a child process that is killed at `stopAt`, as a power
// cut or a kill would stop the program; answers whether it was killed there.
bool SaveKilledAt(const QString &file, const QByteArray &data, const QString &backup, TSaveStep stopAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        SaveWithBackup(file, data, {.BackupName = backup, .Step = [stopAt](TSaveStep step) {
                                        if (step == stopAt)
                                            ::raise(SIGKILL);
                                    }});
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

// Wherever a save stops, the version it replaces is still in the file or in
// the backup, and the next save leaves no staging file behind.
TEST(WholeFile, SaveStoppedAtAnyStepKeepsTheReplacedVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("p.ruq"));
    const QString backup = dir.filePath(QStringLiteral("p.bak"));
    const struct
    {
        const char *name;
        TSaveStep stopAt;
        QByteArray file, backup;
        bool staged;
    } cases[] = {
        {"new file on the disk", TSaveStep::NewFileOnTheDisk, "version 2", "version 1", true},
        {"backup in place", TSaveStep::BackupInPlace, "version 2", "version 2", true},
        {"new file in place", TSaveStep::NewFileInPlace, "version 3", "version 2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeAll(file, "version 2");
        testsupport::writeAll(backup, "version 1");
        ASSERT_TRUE(SaveKilledAt(file, "version 3", backup, c.stopAt));
        EXPECT_EQ(testsupport::readAll(file), c.file);
        EXPECT_EQ(testsupport::readAll(backup), c.backup);
        EXPECT_EQ(StagingFilesOf(file).size(), c.staged ? 1 : 0);

        EXPECT_EQ(SaveWithBackup(file, "version 4", {.BackupName = backup}).Failure, QString());
        EXPECT_EQ(testsupport::readAll(file), "version 4");
        EXPECT_EQ(testsupport::readAll(backup), c.file);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("p.bak"), QStringLiteral("p.ruq")}));
    }
}

// A save that fails leaves the file and its backup as they were; a file
// saved through a symbolic link keeps the link and its mode.
TEST(WholeFile, SaveWithBackupFailsWithoutChangesAndKeepsLinksAndModes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("p.ruq"));
    const QString backup = dir.filePath(QStringLiteral("p.bak"));
    const auto reset = [&] {
        testsupport::writeAll(file, "version 2");
        testsupport::writeAll(backup, "version 1");
    };
    const auto unchanged = [&] {
        EXPECT_EQ(testsupport::readAll(file), "version 2");
        EXPECT_EQ(testsupport::readAll(backup), "version 1");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("p.bak"), QStringLiteral("p.ruq")}));
    };

    reset();
    {
        const testsupport::DiskFull full(4);
        EXPECT_NE(SaveWithBackup(file, "version 3", {.BackupName = backup}).Failure, QString());
    }
    unchanged();
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_NE(SaveWithBackup(folder, "version 3", {.BackupName = backup}).Failure, QString());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    unchanged();

    // A write-protected file is kept as it is, also from the superuser.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(SaveWithBackup(file, "version 3", {.BackupName = backup}).Failure,
              QStringLiteral("Existing file %1 is not writable").arg(file));
    unchanged();
    EXPECT_EQ(ModeOf(file), 0444u);

    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir.filePath(QStringLiteral("link.ruq"));
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(SaveWithBackup(link, "version 3", {.BackupName = backup}).Failure, QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testsupport::readAll(file), "version 3");
    EXPECT_EQ(testsupport::readAll(backup), "version 2");
    // The backup is as open to others as the file it keeps.
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(ModeOf(backup), 0640u);
}

namespace {

QByteArray FirstLine(const QString &file)
{
    return testsupport::readAll(file).split('\n').value(0);
}

std::vector<std::string> Sorted(const QSet<QByteArray> &contents)
{
    std::vector<std::string> sorted;
    for (const QByteArray &content : contents)
        sorted.push_back(content.toStdString());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

// A save waits while another program saves the same file, then replaces
// what that one wrote and keeps it as the backup. When the other one holds
// the file for longer than the save waits, the save says so plainly and
// changes nothing.
TEST(WholeFile, ASaveWaitsForAnotherProgramSavingTheFileOrSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("p.ruq"));
    const QString backup = dir.filePath(QStringLiteral("p.bak"));
    using namespace std::chrono_literals;
    const struct
    {
        const char *name;
        std::chrono::milliseconds wait;
        bool saved;
    } cases[] = {
        {"waits its turn", 20s, true},
        {"told another program is saving", 100ms, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeAll(file, "version 1");
        testsupport::writeAll(backup, "version 0");
        int inside[2], release[2];
        ASSERT_EQ(::pipe(inside), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t other = ::fork();
        if (other == 0) {
            // The other program stops with its new content staged: for a
            // moment, or until this one has given up.
            SaveWithBackup(file, "other program",
                           {.BackupName = backup, .Step = [&](TSaveStep step) {
                                char byte = 'x';
                                if (step != TSaveStep::NewFileOnTheDisk || ::write(inside[1], &byte, 1) != 1)
                                    return;
                                if (c.saved)
                                    ::usleep(300 * 1000);
                                else if (::read(release[0], &byte, 1) != 1)
                                    ::_exit(1);
                            }});
            ::_exit(0);
        }
        char byte = 'x';
        ASSERT_EQ(::read(inside[0], &byte, 1), 1);
        const TSaveOutcome outcome = SaveWithBackup(file, "this program", {.BackupName = backup, .Wait = c.wait});
        ASSERT_EQ(::write(release[1], &byte, 1), 1);
        int status = 0;
        ::waitpid(other, &status, 0);
        for (const int fd : {inside[0], inside[1], release[0], release[1]})
            ::close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        EXPECT_EQ(outcome.Failure.toStdString(), c.saved ? std::string() : std::string(SAnotherProgramSaving));
        EXPECT_EQ(testsupport::readAll(file).toStdString(), c.saved ? "this program" : "other program");
        EXPECT_EQ(testsupport::readAll(backup).toStdString(), c.saved ? "other program" : "version 1");
        EXPECT_TRUE(StagingFilesOf(file).isEmpty());
    }
}

// Two programs save one file at the same time, round after round (each in
// a process of its own). Every save reported as done is the file's content
// or was replaced by a later save, which kept it as the backup; no version
// is replaced twice, so none is lost. One of them does not wait: when the
// other holds the file it says so plainly, and its content is nowhere.
TEST(WholeFile, TwoProgramsSavingOneFileLoseNoSave)
{
    // In memory where the system has a folder for it: putting every round
    // on a disk would make the rounds slow and add nothing to what is tested.
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    QTemporaryDir dir((memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath()) +
                      QStringLiteral("/tessaly-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("p.ruq"));
    const QString backup = dir.filePath(QStringLiteral("p.bak"));
    testsupport::writeAll(file, "first\n");
    const int rounds = 200;
    const struct
    {
        const char *name;
        const char *wait; // milliseconds
    } programs[] = {{"A", "20000"}, {"B", "0"}};
    std::vector<std::unique_ptr<QProcess>> running;
    for (const auto &p : programs) {
        auto &process = running.emplace_back(std::make_unique<QProcess>());
        process->start(QStringLiteral(TESSALY_SAVING_INSTANCE),
                       {file, QLatin1String(p.name), QString::number(rounds), QLatin1String(p.wait)});
        ASSERT_TRUE(process->waitForStarted());
    }
    for (const auto &process : running)
        process->write("go\n");
    for (const auto &process : running)
        ASSERT_TRUE(process->waitForBytesWritten()); // both at once

    QSet<QByteArray> saved{"first"}; // with the version there was before
    QHash<QByteArray, QByteArray> replacedBy;
    QList<QByteArray> refusals;
    static const QRegularExpression savedLine(QStringLiteral("^saved (.+) replaced (.+)$"));
    for (const auto &process : running) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        const QList<QByteArray> lines = process->readAllStandardOutput().trimmed().split('\n');
        EXPECT_EQ(lines.size(), rounds);
        for (const QByteArray &line : lines) {
            if (line.startsWith("refused ")) {
                refusals << line.mid(8);
                continue;
            }
            const QRegularExpressionMatch m = savedLine.match(QString::fromUtf8(line));
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            const QByteArray content = m.captured(1).toUtf8(), replaced = m.captured(2).toUtf8();
            saved << content;
            EXPECT_FALSE(replacedBy.contains(replaced)) << replaced.toStdString() << " replaced twice";
            replacedBy.insert(replaced, content);
        }
    }
    for (const QByteArray &reason : refusals)
        EXPECT_EQ(reason.toStdString(), SAnotherProgramSaving);

    // One chain of versions from the first to the file's content: none that
    // was reported saved is lost, none that was not ever took the file's place.
    const QByteArray last = FirstLine(file);
    QSet<QByteArray> kept{last};
    for (auto it = replacedBy.cbegin(); it != replacedBy.cend(); ++it)
        kept << it.key();
    EXPECT_EQ(Sorted(saved - kept), std::vector<std::string>()) << "reported saved, and lost";
    EXPECT_EQ(Sorted(kept - saved), std::vector<std::string>()) << "in place, and not reported saved";
    EXPECT_EQ(saved.size(), 1 + 2 * rounds - refusals.size());
    EXPECT_FALSE(replacedBy.contains(last));
    EXPECT_EQ(replacedBy.value(FirstLine(backup)), last);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("p.bak"), QStringLiteral("p.ruq")}));
}
