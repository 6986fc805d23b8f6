#include "LocalServers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

using namespace testsupport;

namespace {

TEST(LocalServers, TheFtpServerTakesAnUploadAndEndsWithItsObject)
{
    QTemporaryDir root;
    qint64 pid = 0;
    {
        FtpServer server(root.path(), QStringLiteral("tess"), QStringLiteral("pw"));
        pid = server.Pid();
        const QString upload = QStringLiteral("import ftplib, io, sys\n"
                                              "f = ftplib.FTP()\n"
                                              "f.connect('127.0.0.1', int(sys.argv[1]), timeout=10)\n"
                                              "f.login(sys.argv[2], sys.argv[3])\n"
                                              "f.storbinary('STOR up.bin', io.BytesIO(b'pack\\x00age'))\n"
                                              "f.quit()\n");
        QByteArray err;
        EXPECT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON),
                             {QStringLiteral("-c"), upload, QString::number(server.Port()), QStringLiteral("tess"),
                              QStringLiteral("pw")},
                             {}, nullptr, &err),
                  0)
            << err.toStdString();
        EXPECT_EQ(readAll(root.filePath(QStringLiteral("up.bin"))), QByteArray("pack\0age", 8));
        EXPECT_NE(
            runProgram(QStringLiteral(TESSALY_PYTHON), {QStringLiteral("-c"), upload, QString::number(server.Port()),
                                                        QStringLiteral("tess"), QStringLiteral("wrong")}),
            0)
            << "a wrong password is refused";
    }
    EXPECT_EQ(::kill(pid_t(pid), 0), -1) << "the child was ended and reaped";
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
