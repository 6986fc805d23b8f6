#include "WholeFile.h"

#include "TessalyError.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Why the last write failed; the temporary file goes with the save file.
QString Discard(QSaveFile &f)
{
    const QString reason = errno ? QString::fromLocal8Bit(std::strerror(errno)) : f.errorString();
    f.cancelWriting();
    return reason;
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
    // The commit renames the temporary file over the previous one even when
    // the disk took only part of it (the error of its own flush goes
    // unnoticed), so every byte must be on the disk before.
    errno = 0;
    const bool written = f.error() == QFileDevice::NoError && f.flush();
    const bool synced = written && (::fsync(f.handle()) == 0 || errno == EINVAL || errno == ENOTSUP);
    if (!written || !synced)
        return Discard(f);
    if (!f.commit())
        return f.errorString();
    return QString();
}

void WriteWholeFileOrRaise(const QString &fileName, const QByteArray &data)
{
    const QString reason = WriteWholeFile(fileName, data);
    if (!reason.isEmpty())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, reason));
}
