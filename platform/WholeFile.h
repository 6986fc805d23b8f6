#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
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

// How a save keeps the file it replaces.
struct TSaveOptions
{
    // The name the replaced file is kept under; empty: no backup.
    QString BackupName = {};
    // What the backup holds, made from the bytes of the replaced file (it
    // may raise); empty: those bytes as they are.
    std::function<QByteArray(const QByteArray &replaced)> BackupContent = nullptr;
    // How long a save waits while another program saves the same file.
    std::chrono::milliseconds Wait = std::chrono::seconds(5);
    // Told at each step; a test stops the save there.
    std::function<void(TSaveStep)> Step = nullptr;
};

// What a save came to.
struct TSaveOutcome
{
    QString Failure = {};       // why nothing was saved; empty when the file was saved
    QString BackupFailure = {}; // why the file was saved without a backup of the one it replaced
    bool Saved() const { return Failure.isEmpty(); }
};

// What a save says when another program held the file for longer than it waits.
inline constexpr char SAnotherProgramSaving[] =
    "Another program is saving this file at the moment; save again once it has finished.";

// Saves `data` as `fileName`, keeping the file it replaces as the backup
// (none when there is no file yet). A save holds a lock on the file it
// replaces, so two programs saving one file take turns; the second waits,
// at most options.Wait. The new content is written under a name of its own
// and is on the disk before anything is replaced; then the backup, on the
// disk too; only then does the new file take its place, so a stop at any
// point leaves the version being replaced in the file or in the backup. A
// file without any write permission is not replaced. A failed backup does
// not stop the save: the outcome tells why. A symbolic link is written
// through, as the program always has. A failure before the new file is in
// place leaves the file and its backup as they were.
TSaveOutcome SaveWithBackup(const QString &fileName, const QByteArray &data, const TSaveOptions &options = {});

// Whether `name` (a name in the folder of `fileName`) is one a save of
// `fileName` writes its new content under before it takes the file's place.
// One left by a save that was stopped goes with the next save.
bool IsStagingFileOf(const QString &name, const QString &fileName);
