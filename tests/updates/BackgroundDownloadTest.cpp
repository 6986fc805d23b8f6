/*
 * Exercises StartBackgroundDownload and NetTask against local HTTP and HTTPS servers that serve
 * files from a temporary directory. Each completion is captured into an Outcome through Into. The
 * tests then spin the event loop with QTest::qWaitFor until the optional is filled, and check the
 * status code, status text, body and that the callback ran on the application thread. The server
 * logs are read back to check request headers and that nothing was asked over plain http. The
 * later tests cover cancellation by CancelAllAndWait and by deleting the receiver while an answer
 * is stalled.
 */
#include "SimpleXml.h"
#include "uDefaults.h"
#include "uHelpers.h"
#include "uNetTask.h"
#include "uUpgradeTools.h"
#include "uthBackgroundDownload.h"

#include "LocalServers.h"
#include "SigningKey.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

using namespace testsupport;

namespace {

// One completion's arguments, plus whether it ran on the application thread; resultIsFile defaults
// to true so that the empty Outcome returned after a timeout fails the tests'
// EXPECT_FALSE(resultIsFile) instead of passing it.
struct Outcome
{
    QByteArray body;
    QString statusText;
    int statusCode = 0;
    bool resultIsFile = true;
    bool onMainThread = false;
};

// The returned callback writes into outcome by reference, so the optional must still exist
// whenever the completion can fire; every caller keeps it alive until the wait ends.
TBackgroundDownloadCompletion Into(std::optional<Outcome> &outcome)
{
    return [&outcome](TthBackgroundDownload *, const QByteArray &body, const QString &text, int code, bool isFile) {
        outcome = Outcome{body, text, code, isFile, QThread::currentThread() == qApp->thread()};
    };
}

// Because ASSERT_* in a void helper only returns from the helper, a failure here is recorded but
// the calling test keeps running.
void SetFileTime(const QString &path, double localDate)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(DoubleToDateTime(localDate), QFileDevice::FileModificationTime));
}

// The options of a list's check that trusts the test's certificate.
TBackgroundOptions Trusted()
{
    TBackgroundOptions options;
    // Points certificate checking at the test certificate so HTTPS to the local server verifies.
    options.CaFile = TestCertificate::Get().CertificateFile;
    return options;
}

class BackgroundDownloadTest : public ::testing::Test
{
protected:
    // Both temporary directories must exist before any file is written into them.
    void SetUp() override { ASSERT_TRUE(root.isValid() && local.isValid()); }

    // A download of the list's kind, trusting the test's certificate.
    Outcome Download(const QString &url, double ifModifiedSince)
    {
        // The receiver lives until the wait below ends, so the completion is not dropped for a
        // missing receiver.
        QObject receiver;
        std::optional<Outcome> outcome;
        StartBackgroundDownload(url, TProxyParams(), ifModifiedSince, &receiver, Into(outcome), Trusted());
        // The completion must be queued, not called from inside StartBackgroundDownload.
        EXPECT_FALSE(outcome) << "the download returns at once";
        // qWaitFor processes events for up to 20 s, which is when the queued completion is
        // delivered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
        // On timeout the default Outcome comes back, with code 0 and resultIsFile true, so the
        // caller's checks fail.
        return outcome.value_or(Outcome());
    }

    QTemporaryDir root;  // what the server serves
    QTemporaryDir local; // the program's side
};

TEST_F(BackgroundDownloadTest, ChecksTheDefaultsFileAsTheStartUpCheckDoes)
{
    HttpServer server(root.path(), HttpServer::Scheme::Https);
    // The shipped defaults name the server; the check asks for changes
    // made after their last modification plus 5 seconds.
    const QString shipped = local.filePath(QStringLiteral("defaults.xml"));
    CopyWithPort(fixturePath(QStringLiteral("datamodule/uk-2022.xml")), shipped, server.Port());
    writeAll(shipped, readAll(shipped).replace("http://", "https://"));
    TDefDefaults defaults;
    defaults.LoadFromFile(shipped);
    const QString defaultsUrl = defaults.Versions->DefaultsURL;
    const double last = defaults.Versions->LastModificationDate();
    // Dates are doubles counted in days, so 5 seconds is 5/86400 ≈ 0.0000579; a last of 45000.5
    // gives a check date of about 45000.500058.
    const double checkDate = last + 5.0 / 86400.0;
    ASSERT_EQ(defaultsUrl, server.Url(QStringLiteral("/defaults.xml")));

    const QByteArray served = "<?xml version=\"1.0\"?>\r\n<VYK>served \xC3\xA9</VYK>\r\n";
    writeAll(root.filePath(QStringLiteral("defaults.xml")), served);
    // defaults.xml is dated at last, before checkDate, so the server answers 304; newer.xml is
    // dated an hour later (1/24 day), after checkDate, so it answers 200.
    SetFileTime(root.filePath(QStringLiteral("defaults.xml")), last);
    writeAll(root.filePath(QStringLiteral("newer.xml")), served);
    SetFileTime(root.filePath(QStringLiteral("newer.xml")), last + 1.0 / 24.0);

    struct Case
    {
        const char *name;
        QString url;
        double date;
        int code; // 0: any negative code
        const char *text;
        QByteArray body;
    };
    // A free port with nothing listening makes the connection fail, giving a negative code and the
    // network's error text instead of a status line.
    const QString deadUrl = QStringLiteral("https://127.0.0.1:%1/defaults.xml").arg(FreeLocalPort());
    const Case cases[] = {
        {"unchanged since the last modification", defaultsUrl, checkDate, 304, "HTTP/1.1 304 Not Modified", {}},
        {"changed on the server", server.Url(QStringLiteral("/newer.xml")), checkDate, 200, "HTTP/1.1 200 OK", served},
        {"no date to compare", defaultsUrl, 0, 200, "HTTP/1.1 200 OK", served},
        {"moved on the server", server.Url(QStringLiteral("/redirect/302?to=/newer.xml")), checkDate, 200,
         "HTTP/1.1 200 OK", served},
        {"not on the server", server.Url(QStringLiteral("/status/404")), 0, 404, "HTTP/1.1 404 Not Found", {}},
        {"no server", deadUrl, checkDate, 0, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Download(c.url, c.date);
        // A zero code in a case only demands that the result be negative.
        if (c.code)
            EXPECT_EQ(outcome.statusCode, c.code);
        else
            EXPECT_LT(outcome.statusCode, 0);
        if (c.text)
            EXPECT_EQ(outcome.statusText, QString::fromLatin1(c.text));
        else
            EXPECT_FALSE(outcome.statusText.isEmpty()) << "the network's error message";
        // The 304, 404 and failed cases all expect an empty body.
        EXPECT_EQ(outcome.body, c.body);
        EXPECT_FALSE(outcome.resultIsFile);
        EXPECT_TRUE(outcome.onMainThread);
    }

    // Every request carries the agent exactly, and a date only when one was given.
    const QList<QJsonObject> log = server.Log();
    // The dead port logs nothing, and the redirect case logs two requests.
    ASSERT_EQ(log.size(), 6) << "five requests, one of them redirected";
    for (const QJsonObject &entry : log) {
        const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
        const QString path = entry.value(QStringLiteral("path")).toString();
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(headers.value(QStringLiteral("User-Agent")).toString(),
                  QStringLiteral("Mozilla/5.0 (Windows; U; Windows NT 5.1; fr; rv:1.9.1.2) Gecko/20090729 Indy/10 "
                                 "(.NET CLR 3.5.30729)"));
        EXPECT_FALSE(headers.contains(QStringLiteral("Accept-Language"))) << "no header of the wizards";
    }
    // log[0] is the first case, sent with a date; log[2] is "no date to compare", sent with date
    // 0. The indexes hold because the cases run in order and the redirect and dead-server cases
    // come later.
    EXPECT_TRUE(log[0].value(QStringLiteral("headers")).toObject().contains(QStringLiteral("If-Modified-Since")));
    EXPECT_FALSE(log[2].value(QStringLiteral("headers")).toObject().contains(QStringLiteral("If-Modified-Since")));
}

// A start-up check runs unattended: a defaults file comes through only
// signed for the scheme and over https, an upgrades list only over https,
// and no answer holds the memory or the thread.
TEST_F(BackgroundDownloadTest, TakesOnlySignedDefaultsAndBoundsEveryCheck)
{
    HttpServer https(root.path(), HttpServer::Scheme::Https);
    HttpServer http(root.path());
    // Each signature is served beside its file with a .sig suffix.
    const SigningKey key;
    const QByteArray defaults = "<VYK Lastmodification=\"20230301120000\"/>";
    writeAll(root.filePath(QStringLiteral("defaults.xml")), defaults);
    writeAll(root.filePath(QStringLiteral("defaults.xml.sig")), key.SignatureFile(defaults));
    writeAll(root.filePath(QStringLiteral("unsigned.xml")), defaults);
    writeAll(root.filePath(QStringLiteral("irish.xml")), defaults);
    // This signature is made for the "Irish" scheme, so a check bound to stUK must refuse it even
    // though the key is the same.
    writeAll(root.filePath(QStringLiteral("irish.xml.sig")), key.SignatureFile(defaults, "Irish"));
    writeAll(root.filePath(QStringLiteral("list.xml")), "<upgrades/>");

    TBackgroundOptions signedDefaults;
    signedDefaults.SignedDefaults = true;
    // Binds verification to stUK and this key's public half.
    signedDefaults.Signing = {Product, stUK, key.PublicKey()};
    signedDefaults.CaFile = TestCertificate::Get().CertificateFile;
    const TBackgroundOptions list = Trusted();
    TBackgroundOptions quickList = list;
    // The trickle answer takes 30 s, so only the 1500 ms total limit can end it; maxMs of 8000
    // checks that it did.
    quickList.TotalTimeoutMs = 1500;
    const struct
    {
        const char *name;
        QString url;
        TBackgroundOptions options;
        int code; // -1: refused or stopped
        QByteArray body;
        int maxMs;
    } cases[] = {
        {"signed defaults", https.Url("/defaults.xml"), signedDefaults, 200, defaults, 20000},
        {"unsigned defaults", https.Url("/unsigned.xml"), signedDefaults, -1, {}, 20000},
        {"the other scheme's defaults", https.Url("/irish.xml"), signedDefaults, -1, {}, 20000},
        {"defaults over http", http.Url("/defaults.xml"), signedDefaults, -1, {}, 20000},
        {"a list", https.Url("/list.xml"), list, 200, "<upgrades/>", 20000},
        {"a list over http", http.Url("/list.xml"), list, -1, {}, 20000},
        {"a list without end", https.Url("/endless"), list, -1, {}, 20000},
        {"a list that trickles", https.Url("/trickle?seconds=30"), quickList, 0, {}, 8000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QObject receiver;
        std::optional<Outcome> outcome;
        QElapsedTimer clock;
        clock.start();
        StartBackgroundDownload(c.url, TProxyParams(), 0, &receiver, Into(outcome), c.options);
        // ASSERT rather than EXPECT, because the lines below dereference outcome.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, c.maxMs));
        // Zero means any negative code, here the overall time limit.
        if (c.code)
            EXPECT_EQ(outcome->statusCode, c.code) << outcome->statusText.toStdString();
        else
            EXPECT_LT(outcome->statusCode, 0) << "the overall time limit";
        EXPECT_EQ(outcome->body, c.body);
        // Every case, accepted or refused, must explain itself in the status text.
        EXPECT_FALSE(outcome->statusText.isEmpty());
    }
    // An empty http log shows both http cases were refused before a request was sent.
    EXPECT_TRUE(http.Log().isEmpty()) << "nothing is asked in the clear";
}

// Each kind of check has its own ceiling: 4 MiB for a list, the document
// limit (256 MiB) for a defaults file. A server announcing more is refused
// before its body, with the ceiling that stopped it.
TEST_F(BackgroundDownloadTest, EachKindStopsAtItsOwnCeiling)
{
    HttpServer https(root.path(), HttpServer::Scheme::Https);
    const TBackgroundOptions list = Trusted();
    // Copies the trusted CA file and switches to the defaults kind, which has the larger ceiling.
    TBackgroundOptions defaults = list;
    defaults.SignedDefaults = true;
    // For example, a list announced at MaxUpgradesListSize + 1 bytes must report "larger than the
    // MaxUpgradesListSize bytes" with that number filled in.
    const QString stopped = QStringLiteral("larger than the %1 bytes");
    const struct
    {
        const char *name;
        TBackgroundOptions options;
        qint64 announced;
        QString said; // part of the status text
    } cases[] = {
        {"a list past 4 MiB", list, MaxUpgradesListSize + 1, stopped.arg(MaxUpgradesListSize)},
        {"defaults past 4 MiB", defaults, MaxUpgradesListSize + 1, QString()},
        {"defaults past the document limit", defaults, MaxDocumentSize + 1, stopped.arg(MaxDocumentSize)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QObject receiver;
        std::optional<Outcome> outcome;
        // The /announce/N path answers with a response announcing N bytes.
        StartBackgroundDownload(https.Url(QStringLiteral("/announce/%1").arg(c.announced)), TProxyParams(), 0,
                                &receiver, Into(outcome), c.options);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
        EXPECT_LT(outcome->statusCode, 0);
        // Defaults past 4 MiB are still under their own ceiling, so they may fail for another
        // reason but not with the size message.
        if (c.said.isEmpty()) {
            EXPECT_FALSE(outcome->statusText.contains(QLatin1String("larger than")))
                << outcome->statusText.toStdString();
        } else {
            EXPECT_TRUE(outcome->statusText.contains(c.said)) << outcome->statusText.toStdString();
        }
    }
}

TEST_F(BackgroundDownloadTest, TwoChecksAtOnceBothAnswer)
{
    HttpServer server(root.path(), HttpServer::Scheme::Https);
    writeAll(root.filePath(QStringLiteral("a.xml")), "first");
    QObject receiver;
    std::optional<Outcome> slow, fast;
    // The stalled transfer starts first, yet the second must still answer, and both share one
    // receiver.
    StartBackgroundDownload(server.Url(QStringLiteral("/stall?seconds=1")), {}, 0, &receiver, Into(slow), Trusted());
    StartBackgroundDownload(server.Url(QStringLiteral("/a.xml")), {}, 0, &receiver, Into(fast), Trusted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow && fast; }, 20000));
    EXPECT_EQ(fast->body, QByteArray("first"));
    // After stalling one second the server's stall path sends "late\n".
    EXPECT_EQ(slow->body, QByteArray("late\n"));
    EXPECT_TRUE(slow->onMainThread && fast->onMainThread);
}

// What the main window does at close: cancel every transfer and wait, bounded.
TEST_F(BackgroundDownloadTest, ClosingDuringAStalledAnswerEndsWithinTheBound)
{
    // A capture-less lambda is needed to convert to QtMessageHandler, so the collected messages
    // live in a static cleared at each run.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages.append(text); });

    HttpServer server(root.path(), HttpServer::Scheme::Https);
    auto *window = new QObject;
    int calls = 0;
    const auto count = [&](TthBackgroundDownload *, const QByteArray &, const QString &, int, bool) { ++calls; };
    StartBackgroundDownload(server.Url(QStringLiteral("/stall?seconds=30")), {}, 0, window, count, Trusted());
    StartBackgroundDownload(server.Url(QStringLiteral("/stall?seconds=30")), {}, 0, window, count, Trusted());
    // Waiting until both requests reached the server makes the cancel hit transfers that are in
    // flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Log().size() == 2; }, 10000)) << "both requests are waiting";

    QElapsedTimer closing;
    closing.start();
    // Cancelling must finish inside its own 3000 ms bound, and the elapsed time is checked against
    // the same bound.
    EXPECT_TRUE(NetTask::CancelAllAndWait(3000));
    EXPECT_LT(closing.elapsed(), 3000);
    EXPECT_EQ(NetTask::RunningCount(), 0);
    // The window goes only after the cancel; the 100 ms wait lets any queued completion run, and
    // none may arrive.
    delete window;
    QTest::qWait(100);
    EXPECT_EQ(calls, 0) << "nothing reaches a window that is gone";

    qInstallMessageHandler(previous);
    // This text comes from Qt's warning about destroying a QThread that is still running.
    for (const QString &message : messages)
        EXPECT_FALSE(message.contains(QLatin1String("Destroyed while thread"))) << message.toStdString();
}

TEST_F(BackgroundDownloadTest, AReceiverThatGoesCancelsItsTransfer)
{
    HttpServer server(root.path(), HttpServer::Scheme::Https);
    auto *window = new QObject;
    int calls = 0;
    StartBackgroundDownload(
        server.Url(QStringLiteral("/stall?seconds=30")), {}, 0, window,
        [&](TthBackgroundDownload *, const QByteArray &, const QString &, int, bool) { ++calls; }, Trusted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Log().size() == 1; }, 10000));
    // Deleting the receiver in the middle of a 30 s stall must end the transfer within 3 s.
    delete window;
    EXPECT_TRUE(QTest::qWaitFor([] { return NetTask::RunningCount() == 0; }, 3000)) << "the transfer stopped";
    // Lets any queued completion be delivered before checking that none called back.
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
}

TEST(NetTask, ProgressAndResultArriveOnTheMainThreadInOrder)
{
    QTemporaryDir root;
    // 3 MiB, large enough for several progress reports.
    QByteArray big(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    writeAll(root.filePath(QStringLiteral("big.bin")), big);
    HttpServer server(root.path());

    TNetRequest request;
    request.Url = server.Url(QStringLiteral("/big.bin"));
    QObject receiver;
    qint64 lastReceived = -1;
    bool progressOnMain = true;
    bool progressAfterResult = false;
    std::optional<TNetResult> result;
    NetTask::Get(
        request, &receiver, [&](const TNetResult &r) { result = r; },
        [&](qint64 received, qint64) {
            // Stays true only if every progress report ran on the application thread.
            progressOnMain = progressOnMain && QThread::currentThread() == qApp->thread();
            // Becomes true if any progress report arrives after the result.
            progressAfterResult = progressAfterResult || result.has_value();
            lastReceived = received;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(result->Status, 200);
    EXPECT_EQ(result->Body, big);
    // The final progress report must tell the full size in bytes.
    EXPECT_EQ(lastReceived, big.size()) << "the last progress tells the whole size";
    EXPECT_TRUE(progressOnMain);
    EXPECT_FALSE(progressAfterResult);
}

} // namespace
