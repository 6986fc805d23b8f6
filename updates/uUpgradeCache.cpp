/*
 * Creates and clears the upgrade wizard's per-run folders under the cache folder's "upgrade"
 * subfolder. Each TUpgradeRunFolder makes a folder with a fresh UUID name, limits it to its owner,
 * and holds a lock file in it for the object's life. RemoveUnusedRunFolders deletes each folder
 * whose lock it can take and which AProcessUses finds no process in. AProcessUses judges this from
 * the /proc entries of running processes.
 */
#include "uUpgradeCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <algorithm>

namespace {

const QString kLockName = QStringLiteral("wizard.lock");

QString RunFoldersIn(const QString &cacheFolder)
{
    return cacheFolder + QStringLiteral("/upgrade");
}

bool IsNumber(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

TUpgradeRunFolder::TUpgradeRunFolder(const QString &cacheFolder)
{
    const QString folder = RunFoldersIn(cacheFolder) + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // mkpath also accepts a folder that already exists; the permissions are then set to owner
    // read, write and execute only.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_error = QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
        return;
    }
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(kLockName));
    // Held while this object lives: never stale while its process runs.
    m_lock->setStaleLockTime(0);
    // A lock that cannot be taken at once leaves no folder behind: the lock object is dropped and
    // the new folder is removed.
    if (!m_lock->tryLock(0)) {
        m_error = QStringLiteral("The folder \"%1\" could not be locked.").arg(folder);
        m_lock.reset();
        QDir(folder).removeRecursively();
        return;
    }
    m_path = folder + u'/';
}

TUpgradeRunFolder::~TUpgradeRunFolder() = default;

void RemoveUnusedRunFolders(const QString &cacheFolder)
{
    const QDir folders(RunFoldersIn(cacheFolder));
    for (const QFileInfo &entry : folders.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Plain files and symbolic links are removed as entries; a link is not followed, so its
        // target stays.
        if (!entry.isDir() || entry.isSymLink()) {
            QFile::remove(entry.filePath());
            continue;
        }
        QLockFile lock(QDir(entry.filePath()).filePath(kLockName));
        lock.setStaleLockTime(0);
        // A lock another living process holds is not taken; a stale one is.
        if (!lock.tryLock(0) || AProcessUses(entry.filePath()))
            continue;
        // The lock is released before the folder is deleted; a folder found in use leaves through
        // continue, and its lock is released when lock goes out of scope.
        lock.unlock();
        QDir(entry.filePath()).removeRecursively();
    }
}

bool AProcessUses(const QString &folder)
{
    // A folder that does not exist has no canonical path and is reported as unused.
    const QString path = QDir(folder).canonicalPath();
    if (path.isEmpty())
        return false;
    const auto inside = [&](const QString &other) {
        const QString clean = QDir::cleanPath(other);
        // Requiring a "/" after the path keeps a sibling such as "/c/upgrade/ab" from matching
        // "/c/upgrade/a".
        return clean == path || clean.startsWith(path + u'/');
    };
    const QDir proc(QStringLiteral("/proc"));
    // Only numeric names are process entries; the entry of the scanning process itself is checked
    // too.
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!IsNumber(pid))
            continue;
        // Another user's process answers nothing here, and is not ours to mind.
        const QString process = proc.filePath(pid);
        if (inside(QFileInfo(process + QStringLiteral("/cwd")).symLinkTarget()) ||
            inside(QFileInfo(process + QStringLiteral("/exe")).symLinkTarget()))
            return true;
        QFile arguments(process + QStringLiteral("/cmdline"));
        if (!arguments.open(QIODevice::ReadOnly))
            continue;
        // Arguments are cleaned but not made absolute, so only an absolute path to the folder, or
        // to something under it, matches.
        for (const QByteArray &argument : arguments.readAll().split('\0'))
            if (!argument.isEmpty() && inside(QFile::decodeName(argument)))
                return true;
    }
    return false;
}
