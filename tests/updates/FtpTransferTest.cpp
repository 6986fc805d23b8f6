#include "uNetTask.h"
#include "uNetTransfer.h"

#include "LocalServers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

using namespace testsupport;

namespace {

const QString kUser = QStringLiteral("tess");
const QString kPassword = QStringLiteral("Pw-right-7431");
const QString kWrongPassword = QStringLiteral("Pw-wrong-9265");

// A few hundred KiB that a text-mode transfer would change (CR LF, NUL,
// high bytes), so several upload buffers go by.
QByteArray Package()
{
    QByteArray data(300 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 13 + i / 1000);
    return data.replace(qsizetype(1000), 4, QByteArray("\r\n\0\n", 4));
}

void ExpectNoPassword(const TNetResult &result)
{
    for (const QString &password : {kPassword, kWrongPassword}) {
        for (const QString &text : {result.ErrorText, result.StatusLine, result.StatusText()})
            EXPECT_FALSE(text.contains(password)) << text.toStdString();
    }
}

class FtpTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(local.isValid());
        localFile = local.filePath(QStringLiteral("package.zip"));
        writeAll(localFile, Package());
    }

    TFtpRequest Request(quint16 port, const QString &folder, const QString &name,
                        const QString &password = kPassword) const
    {
        TFtpRequest request;
        request.Address.Scheme = QStringLiteral("ftp");
        request.Address.User = kUser;
        request.Address.Password = password;
        request.Address.Host = QStringLiteral("127.0.0.1");
        request.Address.Port = port;
        request.Address.Path = folder;
        request.RemoteName = name;
        request.LocalFile = localFile;
        request.ConnectTimeoutMs = 10000;
        request.NoDataTimeoutS = 20;
        return request;
    }

    QTemporaryDir root;  // the server's
    QTemporaryDir local; // the developer's
    QString localFile;
};

TEST(FtpAddress, IsParsedWithoutEverShowingThePassword)
{
    struct Case
    {
        const char *address;
        bool ok;
        TFtpAddress expected; // when ok
        const char *reason;   // part of the reason otherwise
    };
    const Case cases[] = {
        {"ftp://tess:Pw-right-7431@example.org/upgrades",
         true,
         {"ftp", "tess", "Pw-right-7431", "example.org", -1, "upgrades"},
         nullptr},
        {"  FTPS://tess:Pw-right-7431@example.org:2121/pub/tessaly/upgrades/  ",
         true,
         {"ftps", "tess", "Pw-right-7431", "example.org", 2121, "pub/tessaly/upgrades"},
         nullptr},
        {"ftp://tess:Pw-right-7431@127.0.0.1", true, {"ftp", "tess", "Pw-right-7431", "127.0.0.1", -1, ""}, nullptr},
        {"ftp://tess:Pw-right-7431@127.0.0.1/", true, {"ftp", "tess", "Pw-right-7431", "127.0.0.1", -1, ""}, nullptr},
        // Reserved characters come percent-encoded and are given back decoded.
        {"ftp://tess%40home:Pw%40right%2F7431@example.org/new%20upgrades",
         true,
         {"ftp", "tess@home", "Pw@right/7431", "example.org", -1, "new upgrades"},
         nullptr},
        {"http://tess:Pw-right-7431@example.org/upgrades", false, {}, "ftp://"},
        {"tess:Pw-right-7431@example.org/upgrades", false, {}, "ftp://"},
        {"ftp:///upgrades?Pw-right-7431", false, {}, "no server"},
        {"ftp://tess:Pw-right-7431@/upgrades", false, {}, ""},
        {"ftp://tess:Pw-right-7431@example.org:99999/upgrades", false, {}, "cannot be read"},
        {"", false, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        TFtpAddress address;
        address.Host = QStringLiteral("untouched");
        QString reason = QStringLiteral("stale");
        ASSERT_EQ(ParseFtpAddress(QString::fromUtf8(c.address), address, reason), c.ok) << reason.toStdString();
        if (c.ok) {
            EXPECT_EQ(reason, QString());
            EXPECT_EQ(address.Scheme, c.expected.Scheme);
            EXPECT_EQ(address.User, c.expected.User);
            EXPECT_EQ(address.Password, c.expected.Password);
            EXPECT_EQ(address.Host, c.expected.Host);
            EXPECT_EQ(address.Port, c.expected.Port);
            EXPECT_EQ(address.Path, c.expected.Path);
        } else {
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
            EXPECT_FALSE(reason.isEmpty() || reason == QLatin1String("stale"));
            EXPECT_FALSE(reason.contains(QLatin1String("Pw-right"))) << reason.toStdString();
            EXPECT_EQ(address.Host, QStringLiteral("untouched")) << "a refused address changes nothing";
        }
    }
}

TEST_F(FtpTransferTest, PutLeavesTheSameBytesAndDeleteRemovesThem)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("pub/new upgrades")));
    FtpServer server(root.path(), kUser, kPassword);
    struct Case
    {
        const char *folder;
        // "%", "#" and "?" change what an address names unless encoded.
        const char *name;
    };
    for (const Case c : {Case{"", "Verdalis.13.0.152.zip"}, Case{"pub/new upgrades", "Verdalis 100% #2?.zip"}}) {
        SCOPED_TRACE(c.folder);
        const TFtpRequest request = Request(server.Port(), QString::fromUtf8(c.folder), QString::fromUtf8(c.name));
        const QString onServer = QDir(root.filePath(request.Address.Path)).filePath(request.RemoteName);
        QList<QPair<qint64, qint64>> progress;
        NetTransfer transfer;
        TNetResult result = transfer.FtpPut(request, [&](qint64 sent, qint64 total) {
            progress.append({sent, total});
        });
        EXPECT_TRUE(result.Succeeded) << result.ErrorText.toStdString();
        EXPECT_EQ(result.Status, 226) << result.StatusLine.toStdString();
        EXPECT_EQ(result.ErrorText, QString());
        EXPECT_EQ(readAll(onServer), Package());
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), qMakePair(qint64(Package().size()), qint64(Package().size())));
        for (qsizetype i = 1; i < progress.size(); ++i)
            EXPECT_LE(progress[i - 1].first, progress[i].first) << "bytes sent never go back";

        result = transfer.FtpDelete(request);
        EXPECT_TRUE(result.Succeeded) << result.ErrorText.toStdString();
        EXPECT_FALSE(QFile::exists(onServer));
        EXPECT_TRUE(QFile::exists(localFile)) << "only the server's copy goes";

        result = transfer.FtpDelete(request);
        EXPECT_FALSE(result.Succeeded) << "a file that is not there";
        EXPECT_EQ(result.Status, 550) << result.StatusLine.toStdString();
        EXPECT_FALSE(result.ErrorText.isEmpty());
    }
}

TEST_F(FtpTransferTest, FailuresSayWhyAndNeverShowThePassword)
{
    writeAll(root.filePath(QStringLiteral("kept.zip")), "published");
    FtpServer server(root.path(), kUser, kPassword);
    const quint16 closedPort = FreeLocalPort();
    enum Action { Put, Delete };
    struct Case
    {
        const char *name;
        Action action;
        TFtpRequest request;
        int status;          // 0: any negative status (error numbers differ between systems)
        const char *message; // part of the error text
    };
    TFtpRequest missingLocal = Request(closedPort, QString(), QStringLiteral("kept.zip"));
    missingLocal.LocalFile = local.filePath(QStringLiteral("gone.zip"));
    const Case cases[] = {
        {"a wrong password, put", Put, Request(server.Port(), QString(), QStringLiteral("new.zip"), kWrongPassword),
         530, "530"},
        {"a wrong password, delete", Delete,
         Request(server.Port(), QString(), QStringLiteral("kept.zip"), kWrongPassword), 530, "530"},
        {"a folder the server lacks", Put, Request(server.Port(), QStringLiteral("missing"), QStringLiteral("new.zip")),
         550, ""},
        {"no server listening", Put, Request(closedPort, QString(), QStringLiteral("new.zip")), 0, "connect"},
        // A connection attempt to the closed port would fail differently.
        {"a missing local file fails before connecting", Put, missingLocal, -1, "gone.zip"},
        {"a line break would smuggle a second command", Delete,
         Request(server.Port(), QString(), QStringLiteral("x\r\nDELE kept.zip")), -1, "control character"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NetTransfer transfer;
        const TNetResult result = c.action == Put ? transfer.FtpPut(c.request) : transfer.FtpDelete(c.request);
        EXPECT_FALSE(result.Succeeded);
        EXPECT_FALSE(result.Cancelled);
        if (c.status)
            EXPECT_EQ(result.Status, c.status) << result.ErrorText.toStdString();
        else
            EXPECT_LT(result.Status, 0);
        EXPECT_TRUE(result.ErrorText.contains(QLatin1String(c.message))) << result.ErrorText.toStdString();
        ExpectNoPassword(result);
    }
    EXPECT_EQ(readAll(root.filePath(QStringLiteral("kept.zip"))), QByteArray("published"));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("new.zip"))));
}

TEST_F(FtpTransferTest, CancelledBeforeItStartsAsksNothing)
{
    NetTransfer transfer;
    transfer.Cancel();
    const TFtpRequest request = Request(FreeLocalPort(), QString(), QStringLiteral("new.zip"));
    for (const TNetResult &result : {transfer.FtpPut(request), transfer.FtpDelete(request)}) {
        EXPECT_TRUE(result.Cancelled);
        EXPECT_FALSE(result.Succeeded);
        EXPECT_EQ(result.Status, -1);
    }
}

TEST_F(FtpTransferTest, RunsOnANetTaskWithUploadProgress)
{
    FtpServer server(root.path(), kUser, kPassword);
    const TFtpRequest request = Request(server.Port(), QString(), QStringLiteral("task.zip"));
    QObject receiver;
    auto result = std::make_shared<TNetResult>();
    bool done = false;
    qint64 lastSent = -1;
    qint64 lastTotal = -1;
    bool progressOnMain = true;
    NetTask::Start(
        &receiver,
        [request, result](NetTransfer &transfer, const NetTransfer::Progress &report) {
            *result = transfer.FtpPut(request, report);
        },
        [&] { done = true; },
        [&](qint64 sent, qint64 total) {
            progressOnMain = progressOnMain && QThread::currentThread() == qApp->thread();
            lastSent = sent;
            lastTotal = total;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_TRUE(result->Succeeded) << result->ErrorText.toStdString();
    EXPECT_EQ(readAll(root.filePath(QStringLiteral("task.zip"))), Package());
    EXPECT_EQ(lastSent, Package().size());
    EXPECT_EQ(lastTotal, Package().size());
    EXPECT_TRUE(progressOnMain);
}

} // namespace
