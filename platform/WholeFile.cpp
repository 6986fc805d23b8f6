#include "WholeFile.h"

#include "TessalyError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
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

// A rename is on the disk once its folder is.
void SyncFolderOf(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A file being written under the staging name of its target; removed unless
// it took the target's place.
class TStagedFile
{
public:
    explicit TStagedFile(const QString &target) : m_target(target), m_file(StagingFileName(target)) {}
    ~TStagedFile()
    {
        // Removed by name: QFile would keep a file whose last flush failed.
        if (!m_placed)
            ::unlink(QFile::encodeName(m_file.fileName()).constData());
    }
    TStagedFile(const TStagedFile &) = delete;
    TStagedFile &operator=(const TStagedFile &) = delete;

    // Opens a new staging file with the target's permissions; one left by
    // an earlier save that stopped goes first.
    QString Open()
    {
        QFile::remove(m_file.fileName());
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return m_file.errorString();
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(m_target).constData(), &st) == 0)
            ::fchmod(m_file.handle(), st.st_mode & 07777);
        return QString();
    }
    QString Write(const QByteArray &data)
    {
        errno = 0;
        return m_file.write(data) == data.size() ? QString() : Reason(m_file);
    }
    QString CopyFrom(QFile &source)
    {
        while (!source.atEnd()) {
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
        m_file.close();
        return QString();
    }
    QString Place()
    {
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        m_placed = true;
        SyncFolderOf(m_target);
        return QString();
    }

private:
    QString m_target;
    QFile m_file;
    bool m_placed = false;
};

// The file about to be replaced, copied to the backup and on the disk.
bool KeepBackup(const QString &fileName, const QString &backupName)
{
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    TStagedFile backup(FinalName(backupName));
    return backup.Open().isEmpty() && backup.CopyFrom(source).isEmpty() && backup.PutOnTheDisk().isEmpty() &&
           backup.Place().isEmpty();
}

} // namespace

QString StagingFileName(const QString &fileName)
{
    return fileName + QStringLiteral(".saving");
}

QString SaveWithBackup(const QString &fileName, const QByteArray &data, const QString &backupName,
                       const std::function<void(TSaveStep)> &step)
{
    const QString target = FinalName(fileName);
    if (QFileInfo(target).isDir())
        return QStringLiteral("\"%1\" is a folder").arg(QDir::toNativeSeparators(target));
    TStagedFile staged(target);
    QString reason = staged.Open();
    if (reason.isEmpty())
        reason = staged.Write(data);
    if (reason.isEmpty())
        reason = staged.PutOnTheDisk();
    if (!reason.isEmpty())
        return reason;
    if (step)
        step(TSaveStep::NewFileOnTheDisk);
    if (!backupName.isEmpty() && QFileInfo(target).isFile() && KeepBackup(target, backupName) && step)
        step(TSaveStep::BackupInPlace);
    reason = staged.Place();
    if (reason.isEmpty() && step)
        step(TSaveStep::NewFileInPlace);
    return reason;
}
