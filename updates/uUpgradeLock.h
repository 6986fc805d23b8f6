#pragma once

// The hand-over lock between the running program and the updater of an
// upgrade package: a lock file the program holds from the moment an
// updater is ready until the program ends. The updater waits until the
// file is gone, or names a process that no longer runs. One object per
// program; a second copy of the program that finds the lock held does not
// start another updater.
//
//   switch (UpgradeLock().Acquire(productCode)) { ... }

#include <QLockFile>
#include <QString>

#include <memory>

class TUpgradeLock
{
public:
    enum class TState {
        Held,          // this program holds it (now or from an earlier run of the wizard)
        HeldElsewhere, // another running copy holds it
        Failed,        // the file cannot be made; see ErrorCode()
    };

    // The lock lies in `folder`; empty: the user's runtime folder.
    explicit TUpgradeLock(const QString &folder = QString());
    ~TUpgradeLock();
    TUpgradeLock(const TUpgradeLock &) = delete;
    TUpgradeLock &operator=(const TUpgradeLock &) = delete;

    // Takes the lock "<folder>/<product code>-upgrade.lock" unless this
    // object holds it already.
    TState Acquire(const QString &productCode);
    // The lock file's full path (after Acquire).
    QString FileName() const { return m_fileName; }
    // The reason of the last failure: QLockFile's error code.
    int ErrorCode() const { return m_error; }

private:
    QString m_folder;
    QString m_fileName;
    std::unique_ptr<QLockFile> m_lock;
    int m_error = 0;
};

// The program's one lock; it lives until the program ends. Tests install
// their own (nullptr: the program's default again).
TUpgradeLock &UpgradeLock();
void InstallUpgradeLock(std::unique_ptr<TUpgradeLock> lock);
