/*
 * Keeps one QLockFile per TUpgradeLock, named after the product code and placed in the chosen
 * folder. Acquire tries the lock once without waiting and maps QLockFile's error to Held,
 * HeldElsewhere or Failed. A process-wide instance is created on first use and can be replaced
 * through InstallUpgradeLock.
 */
#include "uUpgradeLock.h"

#include <QDir>
#include <QStandardPaths>

TUpgradeLock::TUpgradeLock(const QString &folder)
    : m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder)
{
}

TUpgradeLock::~TUpgradeLock() = default;

TUpgradeLock::TState TUpgradeLock::Acquire(const QString &productCode)
{
    const QString fileName = m_folder + u'/' + productCode + QStringLiteral("-upgrade.lock");
    // Asking again for the same file while it is held returns at once. Any other call replaces
    // m_lock, which releases the previous file when the old QLockFile is destroyed.
    if (m_lock && m_lock->isLocked() && fileName == m_fileName)
        return TState::Held;
    m_fileName = fileName;
    m_lock = std::make_unique<QLockFile>(fileName);
    // Held for the program's life: a lock of a running program is never stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_error = 0;
        return TState::Held;
    }
    m_error = int(m_lock->error());
    if (m_lock->error() == QLockFile::LockFailedError)
        return TState::HeldElsewhere;
    return TState::Failed;
}

namespace {
std::unique_ptr<TUpgradeLock> &ProgramLock()
{
    static std::unique_ptr<TUpgradeLock> lock;
    return lock;
}
} // namespace

TUpgradeLock &UpgradeLock()
{
    std::unique_ptr<TUpgradeLock> &lock = ProgramLock();
    // After InstallUpgradeLock(nullptr), the next call makes a default lock again.
    if (!lock)
        lock = std::make_unique<TUpgradeLock>();
    return *lock;
}

void InstallUpgradeLock(std::unique_ptr<TUpgradeLock> lock)
{
    ProgramLock() = std::move(lock);
}
