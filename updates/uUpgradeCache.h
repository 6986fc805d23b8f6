#pragma once

// The upgrade wizard's download folders: a new folder for each run of the
// wizard under "<cache>/upgrade/", held by a lock file in it while the
// wizard that made it lives, and afterwards by the updater started from it,
// which works in it and names it among its arguments. Clearing old folders
// leaves every one that is held: another copy of the program may be
// downloading into it, or its updater may be replacing the program.
//
//   RemoveUnusedRunFolders(cache);          // when the wizard opens
//   TUpgradeRunFolder run(cache);           // for its download
//   if (run.Path().isEmpty()) ... run.Error()

#include <QString>

#include <memory>

class QLockFile;

class TUpgradeRunFolder
{
public:
    // Makes a new folder (mode 0700) and takes its lock.
    explicit TUpgradeRunFolder(const QString &cacheFolder);
    ~TUpgradeRunFolder();
    TUpgradeRunFolder(const TUpgradeRunFolder &) = delete;
    TUpgradeRunFolder &operator=(const TUpgradeRunFolder &) = delete;

    // The folder, ending with "/"; empty when it could not be made.
    QString Path() const { return m_path; }
    // Why it could not be made.
    QString Error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};

// Removes what lies under "<cache>/upgrade/" but the folders a living copy
// of the program holds and those a running process uses.
void RemoveUnusedRunFolders(const QString &cacheFolder);

// Whether a running process of this user works in the folder (its working
// folder or its program lies in it) or names it, or a path in it, among its
// arguments.
bool AProcessUses(const QString &folder);
