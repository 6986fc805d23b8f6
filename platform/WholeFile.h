#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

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

// Where a save with a backup stands; a test stops it there as a kill would.
enum class TSaveStep {
    NewFileOnTheDisk, // the new content is on the disk under its staging name
    BackupInPlace,    // the backup holds the file about to be replaced, on the disk
    NewFileInPlace,   // the new content has taken the file's place
};

// The name a save writes its new content to before it takes the file's
// place; one left by a save that was stopped is replaced by the next.
QString StagingFileName(const QString &fileName);

// Saves `data` as `fileName`, keeping the file it replaces as `backupName`
// (no backup when that is empty or there is no file yet). The new content
// is on the disk before anything is replaced; then the backup, on the disk
// too; only then does the new file take its place, so a stop at any point
// leaves the version being replaced in the file or in the backup. A failed
// backup copy does not stop the save. A symbolic link is written through,
// as the program always has. Answers the reason of a failure, empty on
// success; a failure before the new file is in place leaves the file and
// its backup as they were.
QString SaveWithBackup(const QString &fileName, const QByteArray &data, const QString &backupName,
                       const std::function<void(TSaveStep)> &step = {});
