#pragma once

// Keeps everyone, the superuser included (through the immutable mark), from
// creating or replacing files in a folder while it lives.

#include "TestSupport.h"

#include <QFile>

#include <unistd.h>

namespace testsupport {

class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path) : m_path(path)
    {
        if (geteuid() != 0)
            m_chmod = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        else if (haveProgram(QStringLiteral("chattr")))
            m_chattr = runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~UnwritableFolder()
    {
        if (m_chmod)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (m_chattr)
            runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    // False where the folder could not be made unwritable (the test then skips).
    bool Active() const { return m_chmod || m_chattr; }

private:
    QString m_path;
    bool m_chmod = false;
    bool m_chattr = false;
};

} // namespace testsupport
