#pragma once

#include <QByteArray>
#include <QString>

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
