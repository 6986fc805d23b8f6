#include "uDefaults.h"
#include "uNetTransfer.h"

#include "LocalServers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

using namespace testsupport;

namespace {

// Bytes that a text conversion would change: NUL, CR LF, high bytes.
QByteArray BinaryPayload()
{
    QByteArray data("head\r\n\0mid\n", 11);
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    return data + "tail";
}

class NetTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeAll(root.filePath(QStringLiteral("data.bin")), BinaryPayload());
        fileTime = QFileInfo(root.filePath(QStringLiteral("data.bin"))).lastModified();
    }

    TNetResult Get(const QString &url, const std::function<void(TNetRequest &)> &adjust = {})
    {
        TNetRequest request;
        request.Url = url;
        request.ConnectTimeoutMs = 10000;
        request.NoDataTimeoutS = 20;
        if (adjust)
            adjust(request);
        NetTransfer transfer;
        return transfer.Get(request);
    }

    QTemporaryDir root;
    QDateTime fileTime;
};

TEST_F(NetTransferTest, AnswersTheFinalStatusAndKeepsOnlyA200Body)
{
    HttpServer server(root.path());
    const QString deadUrl = QStringLiteral("http://127.0.0.1:%1/data.bin").arg(FreeLocalPort());
    const QString secret = root.filePath(QStringLiteral("secret.txt"));
    writeAll(secret, "local file, never to be read");
    struct Case
    {
        const char *name;
        QString url;
        std::function<void(TNetRequest &)> adjust;
        int status;       // 0: any negative status (error numbers differ between systems)
        const char *line; // expected status line; nullptr: none
        QByteArray body;
        const char *message; // part of the error text below HTTP
    };
    const QByteArray none;
    const QByteArray data = BinaryPayload();
    const Case cases[] = {
        {"a file", server.Url("/data.bin"), {}, 200, "HTTP/1.1 200 OK", data, nullptr},
        {"a file not newer than the date sent", server.Url("/data.bin"),
         [&](TNetRequest &r) { r.IfModifiedSince = fileTime.addSecs(10); }, 304, "HTTP/1.1 304 Not Modified", none,
         nullptr},
        {"a file newer than the date sent", server.Url("/data.bin"),
         [&](TNetRequest &r) { r.IfModifiedSince = fileTime.addSecs(-3600); }, 200, "HTTP/1.1 200 OK", data, nullptr},
        {"not found", server.Url("/status/404"), {}, 404, "HTTP/1.1 404 Not Found", none, nullptr},
        {"a server error", server.Url("/status/500"), {}, 500, "HTTP/1.1 500 Internal Server Error", none, nullptr},
        {"302 followed", server.Url("/redirect/302?to=/data.bin"), {}, 200, "HTTP/1.1 200 OK", data, nullptr},
        {"301 followed", server.Url("/redirect/301?to=/data.bin"), {}, 200, "HTTP/1.1 200 OK", data, nullptr},
        {"a redirect to an error",
         server.Url("/redirect/302?to=/status/404"),
         {},
         404,
         "HTTP/1.1 404 Not Found",
         none,
         nullptr},
        {"a cookie set on the way comes back", server.Url("/cookie"), [](TNetRequest &r) { r.Cookies = true; }, 200,
         "HTTP/1.1 200 OK", "cookie\n", nullptr},
        {"a closed port", deadUrl, {}, 0, nullptr, none, "Failed to connect"},
        {"a local file", QStringLiteral("file://") + secret, {}, -1, nullptr, none, "file"},
        {"a redirect to a local file", server.Url("/redirect/302?to=file://" + secret), {}, 0, nullptr, none, "file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TNetResult result = Get(c.url, c.adjust);
        if (c.status)
            EXPECT_EQ(result.Status, c.status) << result.ErrorText.toStdString();
        else
            EXPECT_LT(result.Status, 0);
        EXPECT_EQ(result.StatusLine, c.line ? QString::fromLatin1(c.line) : QString());
        EXPECT_EQ(result.Body, c.body);
        if (c.message)
            EXPECT_TRUE(result.ErrorText.contains(QLatin1String(c.message))) << result.ErrorText.toStdString();
        else
            EXPECT_EQ(result.ErrorText, QString());
        EXPECT_EQ(result.StatusText(), result.Status > 0 ? result.StatusLine : result.ErrorText);
    }
    // The two local-file cases never reached the server; the redirect did, once.
    int redirects = 0;
    for (const QJsonObject &entry : server.Log())
        redirects += entry.value(QStringLiteral("path")).toString().contains(QLatin1String("to=file")) ? 1 : 0;
    EXPECT_EQ(redirects, 1);
}

TEST_F(NetTransferTest, GetsIntoAFileOnlyThe200Body)
{
    HttpServer server(root.path());
    const QString target = root.filePath(QStringLiteral("got.bin"));
    const auto into = [&](TNetRequest &r) { r.TargetFile = target; };

    TNetResult result = Get(server.Url("/data.bin"), into);
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(result.Body, QByteArray()) << "the body went to the file";
    EXPECT_EQ(readAll(target), BinaryPayload());

    result = Get(server.Url("/status/404"), into);
    EXPECT_EQ(result.Status, 404);
    EXPECT_FALSE(QFile::exists(target)) << "an error page is not data, and no empty file is left";

    result = Get(server.Url("/data.bin"), [](TNetRequest &r) { r.TargetFile = QStringLiteral("/nonexistent/x"); });
    EXPECT_EQ(result.Status, -1);
    EXPECT_TRUE(result.ErrorText.contains(QLatin1String("/nonexistent/x")));
}

TEST_F(NetTransferTest, VerifiesTheServersCertificate)
{
    HttpServer https(root.path(), HttpServer::Scheme::Https);
    HttpServer http(root.path());
    const QString ca = TestCertificate::Get().CertificateFile;
    const auto trusted = [&](TNetRequest &r) { r.CaFile = ca; };
    const QString toHttps = http.Url(QStringLiteral("/redirect/302?to=") + https.Url(QStringLiteral("/data.bin")));

    TNetResult result = Get(https.Url("/data.bin"));
    EXPECT_LT(result.Status, 0) << "a certificate no authority vouches for is refused";
    EXPECT_EQ(result.Body, QByteArray());
    EXPECT_TRUE(result.ErrorText.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
        << result.ErrorText.toStdString();

    result = Get(https.Url("/data.bin"), trusted);
    EXPECT_EQ(result.Status, 200) << result.ErrorText.toStdString();
    EXPECT_EQ(result.Body, BinaryPayload());

    result = Get(toHttps, trusted);
    EXPECT_EQ(result.Status, 200) << "http to https followed: " << result.ErrorText.toStdString();
    EXPECT_EQ(result.Body, BinaryPayload());

    result = Get(toHttps);
    EXPECT_LT(result.Status, 0) << "the redirect does not skip the check";
    EXPECT_EQ(result.Body, QByteArray());
}

// A server that sends without end, or more than the ceiling, fills neither
// the memory nor the disk: the transfer stops as the bytes arrive.
TEST_F(NetTransferTest, ABodyPastItsCeilingStopsTheTransferAndNothingIsKept)
{
    HttpServer server(root.path());
    HttpServer https(root.path(), HttpServer::Scheme::Https);
    const QString target = root.filePath(QStringLiteral("got.bin"));
    const qint64 payload = BinaryPayload().size();
    const struct
    {
        const char *name;
        QString url;
        qint64 ceiling;
        bool intoFile;
        bool tooLarge;
    } cases[] = {
        {"endless, into memory", server.Url("/endless"), 1 << 20, false, true},
        {"endless, into a file", server.Url("/base/endless"), 1 << 20, true, true},
        {"endless over TLS", https.Url("/endless"), 1 << 20, false, true},
        {"a length announced above it", server.Url("/data.bin"), payload - 1, false, true},
        {"the same into a file", server.Url("/data.bin"), payload - 1, true, true},
        {"exactly the ceiling", server.Url("/data.bin"), payload, true, false},
        {"an error page past it", server.Url("/status/404"), 5, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        QElapsedTimer clock;
        clock.start();
        const TNetResult result = Get(c.url, [&](TNetRequest &r) {
            r.MaxBytes = c.ceiling;
            r.CaFile = TestCertificate::Get().CertificateFile;
            if (c.intoFile)
                r.TargetFile = target;
        });
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(result.TooLarge, c.tooLarge);
        if (c.tooLarge) {
            EXPECT_LT(result.Status, 0);
            EXPECT_TRUE(result.ErrorText.contains(QString::number(c.ceiling))) << result.ErrorText.toStdString();
            EXPECT_TRUE(result.Body.isEmpty());
            EXPECT_FALSE(QFile::exists(target)) << "no partial file";
        } else {
            EXPECT_EQ(result.Status, 200);
            EXPECT_EQ(readAll(target), BinaryPayload());
        }
    }
}

// What was asked for over TLS never continues in the clear.
TEST_F(NetTransferTest, AnHttpsRequestFollowsHttpsRedirectsOnly)
{
    HttpServer https(root.path(), HttpServer::Scheme::Https);
    HttpServer http(root.path());
    const auto trusted = [](TNetRequest &r) { r.CaFile = TestCertificate::Get().CertificateFile; };

    TNetResult result = Get(https.Url("/redirect/302?to=" + http.Url("/data.bin")), trusted);
    EXPECT_LT(result.Status, 0);
    EXPECT_TRUE(result.Body.isEmpty());
    EXPECT_TRUE(result.ErrorText.contains(QLatin1String("not secure"))) << result.ErrorText.toStdString();
    EXPECT_TRUE(http.Log().isEmpty()) << "the insecure address was never asked";

    result = Get(https.Url("/redirect/301?to=/data.bin"), trusted);
    EXPECT_EQ(result.Status, 200) << "https to https is followed: " << result.ErrorText.toStdString();
    EXPECT_EQ(result.Body, BinaryPayload());
}

TEST_F(NetTransferTest, TheWholeTransferEndsAtItsTimeLimit)
{
    HttpServer server(root.path());
    QElapsedTimer clock;
    clock.start();
    // A byte every 0.2 s: never silent long enough for the no-data limit.
    const TNetResult result = Get(server.Url("/trickle?seconds=20"), [](TNetRequest &r) { r.TotalTimeoutMs = 1500; });
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_LT(result.Status, 0);
    EXPECT_TRUE(result.Body.isEmpty());
    EXPECT_FALSE(result.ErrorText.isEmpty());
}

TEST_F(NetTransferTest, GoesThroughAProxyWithBasicAuthentication)
{
    HttpServer https(root.path(), HttpServer::Scheme::Https);
    HttpServer server(root.path());
    TinyProxy proxy(QStringLiteral("tess"), QStringLiteral("s3cret"));
    const auto via = [&](const char *user, const char *password, bool authenticate) {
        return [&, user, password, authenticate](TNetRequest &r) {
            r.Proxy.Server = QStringLiteral("127.0.0.1");
            r.Proxy.Port = proxy.Port();
            r.Proxy.BasicAuthentication = authenticate;
            r.Proxy.Username = QString::fromLatin1(user);
            r.Proxy.Password = QString::fromLatin1(password);
            r.CaFile = TestCertificate::Get().CertificateFile;
        };
    };
    const char *refused = "HTTP/1.0 407 Proxy Authentication Required";
    // tinyproxy's own answer to credentials it does not know.
    const char *unknown = "HTTP/1.0 401 Unauthorized";
    struct Case
    {
        const char *name;
        QString url;
        std::function<void(TNetRequest &)> adjust;
        int status;
        const char *line;
    };
    const Case cases[] = {
        {"right credentials", server.Url("/data.bin"), via("tess", "s3cret", true), 200, "HTTP/1.1 200 OK"},
        {"no credentials", server.Url("/data.bin"), via("tess", "s3cret", false), 407, refused},
        {"a wrong password", server.Url("/data.bin"), via("tess", "wrong", true), 401, unknown},
        // The status line is the server's, not the proxy's "Connection established".
        {"https through the tunnel", https.Url("/data.bin"), via("tess", "s3cret", true), 200, "HTTP/1.1 200 OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TNetResult result = Get(c.url, c.adjust);
        EXPECT_EQ(result.Status, c.status) << result.ErrorText.toStdString();
        EXPECT_EQ(result.StatusLine, QString::fromLatin1(c.line));
        EXPECT_EQ(result.Body, c.status == 200 ? BinaryPayload() : QByteArray());
    }
    const QList<QJsonObject> log = server.Log();
    ASSERT_EQ(log.size(), 1) << "only the authenticated request passed the proxy";
    EXPECT_TRUE(log[0].value(QStringLiteral("headers")).toObject().contains(QStringLiteral("Via")))
        << "tinyproxy marks what it forwards";
}

TEST_F(NetTransferTest, AnEmptyProxyServerIgnoresTheEnvironmentsProxy)
{
    HttpServer server(root.path());
    const QByteArray dead = "http://127.0.0.1:" + QByteArray::number(FreeLocalPort());
    qputenv("http_proxy", dead);
    qputenv("all_proxy", dead);
    const TNetResult result = Get(server.Url("/data.bin"));
    ClearProxyEnvironment();
    EXPECT_EQ(result.Status, 200) << result.ErrorText.toStdString();
    EXPECT_EQ(result.Body, BinaryPayload());
}

TEST_F(NetTransferTest, CancelStopsAStalledTransfer)
{
    HttpServer server(root.path());
    TNetRequest request;
    request.Url = server.Url(QStringLiteral("/stall?seconds=30"));
    NetTransfer transfer;
    int calls = 0;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const TNetResult result = transfer.Get(request, [&](qint64, qint64) {
        if (++calls == 3)
            transfer.Cancel();
    });
    EXPECT_LT(started.msecsTo(QDateTime::currentDateTimeUtc()), 5000);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_LT(result.Status, 0);
    EXPECT_EQ(result.Body, QByteArray());
}

TEST(HttpDate, IsTheLocalWallClockInUtcWithEnglishNames)
{
    const QTimeZone london("Europe/London");
    ASSERT_TRUE(london.isValid());
    struct Case
    {
        const char *stamp;
        const char *header;
    };
    const Case cases[] = {
        {"20240131090507", "Wed, 31 Jan 2024 09:05:12 GMT"}, // winter: GMT
        {"20240731090507", "Wed, 31 Jul 2024 08:05:12 GMT"}, // summer: BST, an hour ahead
    };
    const QLocale saved;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.stamp) + " " + locale.name().toStdString());
            // The checks send the last modification plus 5 seconds.
            const double date = StampToDate(QString::fromLatin1(c.stamp)) + 5.0 / 86400.0;
            EXPECT_EQ(HttpDateText(LocalDateInZone(date, london)), QByteArray(c.header));
        }
    }
    QLocale::setDefault(saved);
    EXPECT_FALSE(LocalDateInZone(0, london).isValid()) << "0 means no date";
}

} // namespace
