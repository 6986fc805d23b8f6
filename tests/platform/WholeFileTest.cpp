// A file written whole or not at all: whatever stops the write, the file
// saved before stays as it was and no temporary file is left.

#include "DiskFull.h"
#include "TessalyError.h"
#include "TestSupport.h"
#include "WholeFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

TEST(WholeFile, FailedWriteLeavesThePreviousFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("data.xml"));
    const QByteArray previous = "<previous/>";
    const QByteArray next(20000, 'n'); // more than one buffer's worth

    struct Case
    {
        const char *name;
        QString target;
        bool diskFull;
    };
    const Case cases[] = {
        {"written", file, false},
        {"disk full", file, true},
        {"missing folder", dir.filePath(QStringLiteral("none/data.xml")), false},
        {"name too long", dir.filePath(QString(300, u'n')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeAll(file, previous);
        QString reason;
        {
            std::optional<testsupport::DiskFull> full;
            if (c.diskFull)
                full.emplace();
            reason = WriteWholeFile(c.target, next);
        }
        const bool written = QLatin1String(c.name) == QLatin1String("written");
        EXPECT_EQ(reason.isEmpty(), written) << reason.toStdString();
        EXPECT_EQ(testsupport::readAll(file), written ? next : previous);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.xml")});
    }
    EXPECT_THROW(WriteWholeFileOrRaise(cases[2].target, next), EInOutError);
}
