// A file written whole or not at all: whatever stops the write, the file
// saved before stays as it was and no temporary file is left.

#include "DiskFull.h"
#include "TessalyError.h"
#include "TestSupport.h"
#include "WholeFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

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

// Runs the save in a child process that is killed at `stopAt`, as a power
// cut or a kill would stop the program; answers whether it was killed there.
bool SaveKilledAt(const QString &file, const QByteArray &data, const QString &backup, TSaveStep stopAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        SaveWithBackup(file, data, backup, [stopAt](TSaveStep step) {
            if (step == stopAt)
                ::raise(SIGKILL);
        });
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
        EXPECT_EQ(QFileInfo::exists(StagingFileName(file)), c.staged);

        EXPECT_EQ(SaveWithBackup(file, "version 4", backup), QString());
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
        EXPECT_NE(SaveWithBackup(file, "version 3", backup), QString());
    }
    unchanged();
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_NE(SaveWithBackup(folder, "version 3", backup), QString());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    unchanged();

    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir.filePath(QStringLiteral("link.ruq"));
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(SaveWithBackup(link, "version 3", backup), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testsupport::readAll(file), "version 3");
    EXPECT_EQ(testsupport::readAll(backup), "version 2");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
