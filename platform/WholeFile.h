#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QFileDevice;
class QSaveFile;

// Writes the data through a temporary file that takes the place of the file
// only once every byte is on the disk: a failure (full disk, read-only
// folder, name too long) leaves the previous file as it was. Answers the
// reason of a failure, empty on success.
QString WriteWholeFile(const QString &fileName, const QByteArray &data);

// WriteWholeFile, raising EInOutError "Cannot write file ..." on failure.
void WriteWholeFileOrRaise(const QString &fileName, const QByteArray &data);

// Puts what was written to an open save file on the disk and only then
// commits it; on failure the file is discarded and the reason answered
// (empty on success).
QString CommitWholeFile(QSaveFile &file);

// The same for a temporary file the caller made and wrote itself: every
// byte on the disk, then the temporary file renamed over `fileName`. The
// rename replaces that name even when the file is read-only or a symbolic
// link, and writes nothing through a link. Answers the reason of a failure,
// empty on success; the temporary file is then the caller's to remove.
QString CommitTemporaryFile(QFile &temp, const QString &fileName);
