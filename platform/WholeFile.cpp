#include "WholeFile.h"

#include "TessalyError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <optional>
#include <thread>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the last write failed.
QString Reason(const QFileDevice &f)
{
    return errno ? QString::fromLocal8Bit(std::strerror(errno)) : f.errorString();
}

// Why the last write failed; the temporary file goes with the save file.
QString Discard(QSaveFile &f)
{
    const QString reason = Reason(f);
    f.cancelWriting();
    return reason;
}

// A rename puts the file in place even when the disk took only part of it
// (the error of a late flush goes unnoticed), so every byte must be on the
// disk before. Sets errno for Reason.
bool OnTheDisk(QFileDevice &f)
{
    errno = 0;
    const bool written = f.error() == QFileDevice::NoError && f.flush();
    return written && (::fsync(f.handle()) == 0 || errno == EINVAL || errno == ENOTSUP);
}

} // namespace

QString WriteWholeFile(const QString &fileName, const QByteArray &data)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    errno = 0;
    if (f.write(data) != data.size())
        return Discard(f);
    return CommitWholeFile(f);
}

QString CommitWholeFile(QSaveFile &f)
{
    if (!OnTheDisk(f))
        return Discard(f);
    if (!f.commit())
        return f.errorString();
    return QString();
}

QString CommitTemporaryFile(QFile &temp, const QString &fileName)
{
    if (!OnTheDisk(temp))
        return Reason(temp);
    temp.close();
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

void WriteWholeFileOrRaise(const QString &fileName, const QByteArray &data)
{
    const QString reason = WriteWholeFile(fileName, data);
    if (!reason.isEmpty())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, reason));
}

namespace {

// The file a name stands for: a symbolic link is followed to its end, as
// the save of the program always wrote through one.
QString FinalName(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

QByteArray Native(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A rename is on the disk once its folder is.
void SyncFolderOf(const QString &fileName)
{
    const int fd = ::open(Native(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Locks of an open file (not of the process: closing another handle of the
// same file keeps them), also across the machines of a network share.
enum class TLock { Held, Busy, Unsupported };

TLock TryLock(int fd, short type)
{
    struct flock lock
    {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return TLock::Held;
    return errno == EAGAIN || errno == EACCES ? TLock::Busy : TLock::Unsupported;
}

// Users write-protect finished files: one without any write permission is
// not replaced, by anyone.
bool WriteProtected(const struct stat &st, const QString &fileName)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(Native(fileName).constData(), W_OK) != 0;
}

QString NotWritable(const QString &fileName)
{
    return QStringLiteral("Existing file %1 is not writable").arg(QDir::toNativeSeparators(fileName));
}

// The file a save replaces, held locked from before its new content is
// staged until that content has taken its place: a second program saving
// the same file waits for its turn, and then replaces (and keeps as its
// backup) the file the first one wrote.
class TReplacedFile
{
public:
    ~TReplacedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd); // and the lock goes
    }

    // Opens and locks the file; there may be none yet. Answers why the save
    // cannot go on, empty when it can.
    QString Take(const QString &fileName, std::chrono::milliseconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            struct stat st
            {
            };
            if (::stat(Native(fileName).constData(), &st) != 0)
                return errno == ENOENT ? QString() : ErrnoText();
            if (S_ISDIR(st.st_mode))
                return QStringLiteral("\"%1\" is a folder").arg(QDir::toNativeSeparators(fileName));
            if (!S_ISREG(st.st_mode))
                return QStringLiteral("\"%1\" is not a regular file").arg(QDir::toNativeSeparators(fileName));
            if (WriteProtected(st, fileName))
                return NotWritable(fileName);
            const int fd = ::open(Native(fileName).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return errno == ENOENT ? QString() : errno == EACCES ? NotWritable(fileName) : ErrnoText();
            const TLock lock = TryLock(fd, F_WRLCK);
            // The file may have been replaced while this save waited: the
            // lock must be on the one that bears the name now.
            struct stat locked
            {
            };
            if (lock != TLock::Busy && ::fstat(fd, &locked) == 0 && ::stat(Native(fileName).constData(), &st) == 0 &&
                st.st_dev == locked.st_dev && st.st_ino == locked.st_ino) {
                // Where the file system keeps no locks, the save goes on without.
                m_fd = fd;
                m_mode = locked.st_mode & 07777;
                return QString();
            }
            ::close(fd);
            if (std::chrono::steady_clock::now() >= deadline)
                return QString::fromLatin1(SAnotherProgramSaving);
            if (lock == TLock::Busy)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool Exists() const { return m_fd >= 0; }
    mode_t Mode() const { return m_mode; }
    // A reading of the file from its start, through the locked handle.
    bool OpenForReading(QFile &file) const
    {
        return ::lseek(m_fd, 0, SEEK_SET) == 0 &&
               file.open(m_fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    }

private:
    int m_fd = -1;
    mode_t m_mode = 0;
};

// A file being written under a staging name of its own beside its target;
// removed unless it took the target's place. It is locked while it lives,
// which tells a save's own staging file from one left by a save that was
// stopped.
class TStagedFile
{
public:
    explicit TStagedFile(const QString &target) : m_target(target) {}
    ~TStagedFile()
    {
        // Removed by name: QFile would keep a file whose last flush failed.
        if (!m_placed && !m_name.isEmpty())
            ::unlink(Native(m_name).constData());
    }
    TStagedFile(const TStagedFile &) = delete;
    TStagedFile &operator=(const TStagedFile &) = delete;

    // Makes a new staging file, with `mode` when given; staging files that
    // no save holds any more go first.
    QString Open(std::optional<mode_t> mode)
    {
        RemoveLeftStagingFiles();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = m_target + QStringLiteral(".saving-") +
                                 QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFF, 36);
            const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return ErrnoText();
            // A save that cleared what it took for left staging files
            // between the making and the locking: another name.
            struct stat st
            {
            };
            const TLock lock = TryLock(fd, F_WRLCK);
            if (lock == TLock::Busy || (lock == TLock::Held && ::fstat(fd, &st) == 0 && st.st_nlink == 0)) {
                ::close(fd);
                continue;
            }
            m_name = name;
            if (mode)
                ::fchmod(fd, *mode);
            if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return m_file.errorString();
            }
            return QString();
        }
        return QStringLiteral("No free name for a staging file beside \"%1\"").arg(QDir::toNativeSeparators(m_target));
    }
    QString Write(const QByteArray &data)
    {
        errno = 0;
        return m_file.write(data) == data.size() ? QString() : Reason(m_file);
    }
    QString CopyFrom(QFile &source)
    {
        for (;;) {
            const QByteArray piece = source.read(qint64(1) << 20);
            if (piece.isEmpty())
                break;
            if (const QString reason = Write(piece); !reason.isEmpty())
                return reason;
        }
        return source.error() == QFileDevice::NoError ? QString() : source.errorString();
    }
    QString PutOnTheDisk()
    {
        if (!OnTheDisk(m_file))
            return Reason(m_file);
        return QString();
    }
    QString Place()
    {
        if (std::rename(Native(m_name).constData(), Native(m_target).constData()) != 0)
            return ErrnoText();
        m_placed = true;
        m_file.close();
        SyncFolderOf(m_target);
        return QString();
    }

private:
    // What a save that was stopped left: staging files of the target that
    // no one holds locked.
    void RemoveLeftStagingFiles() const
    {
        const QFileInfo target(m_target);
        const QDir folder = target.absoluteDir();
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!IsStagingFileOf(name, target.fileName()))
                continue;
            const QByteArray path = Native(folder.filePath(name));
            const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (TryLock(fd, F_RDLCK) != TLock::Busy)
                ::unlink(path.constData());
            ::close(fd);
        }
    }

    QString m_target;
    QString m_name;
    QFile m_file;
    bool m_placed = false;
};

// The replaced file, kept as the backup, on the disk. Answers why it could
// not be, empty when it is.
QString KeepBackup(const TReplacedFile &replaced, const TSaveOptions &options)
{
    const QString backupName = FinalName(options.BackupName);
    if (QFileInfo(backupName).isDir())
        return QStringLiteral("\"%1\" is a folder").arg(QDir::toNativeSeparators(backupName));
    QFile source;
    if (!replaced.OpenForReading(source))
        return source.errorString();
    // The backup is as open to others as the file it keeps.
    TStagedFile backup(backupName);
    QString reason = backup.Open(replaced.Mode());
    if (reason.isEmpty() && options.BackupContent) {
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError)
            return source.errorString();
        try {
            reason = backup.Write(options.BackupContent(bytes));
        } catch (const std::exception &e) {
            return ErrorText(e);
        }
    } else if (reason.isEmpty()) {
        reason = backup.CopyFrom(source);
    }
    if (reason.isEmpty())
        reason = backup.PutOnTheDisk();
    if (reason.isEmpty())
        reason = backup.Place();
    return reason;
}

} // namespace

bool IsStagingFileOf(const QString &name, const QString &fileName)
{
    // "<name>.saving" was the one staging name of earlier versions.
    static const QRegularExpression suffix(QStringLiteral("^\\.saving(-[0-9a-z]{1,12})?$"));
    const QString base = QFileInfo(fileName).fileName();
    return name.startsWith(base) && suffix.match(name.mid(base.size())).hasMatch();
}

TSaveOutcome SaveWithBackup(const QString &fileName, const QByteArray &data, const TSaveOptions &options)
{
    const auto step = [&options](TSaveStep reached) {
        if (options.Step)
            options.Step(reached);
    };
    const QString target = FinalName(fileName);
    TReplacedFile replaced;
    if (QString reason = replaced.Take(target, options.Wait); !reason.isEmpty())
        return {.Failure = reason};
    TStagedFile staged(target);
    QString reason = staged.Open(replaced.Exists() ? std::optional<mode_t>(replaced.Mode()) : std::nullopt);
    if (reason.isEmpty())
        reason = staged.Write(data);
    if (reason.isEmpty())
        reason = staged.PutOnTheDisk();
    if (!reason.isEmpty())
        return {.Failure = reason};
    step(TSaveStep::NewFileOnTheDisk);
    TSaveOutcome outcome;
    if (!options.BackupName.isEmpty() && replaced.Exists()) {
        outcome.BackupFailure = KeepBackup(replaced, options);
        if (outcome.BackupFailure.isEmpty())
            step(TSaveStep::BackupInPlace);
    }
    outcome.Failure = staged.Place();
    if (outcome.Saved())
        step(TSaveStep::NewFileInPlace);
    return outcome;
}
