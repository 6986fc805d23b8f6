#include "WholeFile.h"

#include "TessalyError.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
