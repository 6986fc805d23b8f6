// The main window's start-up checks as the program runs them: real
// downloads (TOnlineUpdates) from a local https server that the program's
// defaults name, answered through the prompt seam, dated by the clock seam;
// defaults taken only signed; and closing the window while a check still
// waits for the server.

#include "Clock.h"
#include "FakeSecretStore.h"
#include "LocalServers.h"
#include "MainWindowSupport.h"
#include "ScriptedPrompter.h"
#include "SettingsFileSupport.h"
#include "SigningKey.h"
#include "uHelpers.h"
#include "uNetTask.h"
#include "uOnlineUpdates.h"
#include "uUpgradeSignature.h"
#include "uUpgradeTools.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace testsupport;

namespace {

const QString CheckDateKey = QStringLiteral("autourlChecks/defaults");

// Programs whose UK defaults (last changed 2022-03-01 12:00:00) name the
// local server for the defaults and the upgrades list, over https, and
// whose upgrade key is the publisher's of the test.
class OnlineUpdates : public ::testing::Test
{
protected:
    // A program whose shipped defaults have their defaults address end in
    // `path`, on the https server unless told otherwise.
    std::unique_ptr<MainWindowProgram> Program(const QString &path = QStringLiteral("/defaults.xml"),
                                               const QByteArray &scheme = "https")
    {
        auto program = std::make_unique<MainWindowProgram>(QString(), QStringLiteral("datamodule/irish.xml"));
        program->QuietStart();
        program->WriteSetting(UpgradeKeySetting, key.Setting());
        const QString shipped = program->FilePath(QStringLiteral("defaults.xml"));
        CopyWithPort(fixturePath(QStringLiteral("datamodule/uk-2022.xml")), shipped, server.Port());
        QByteArray text = readAll(shipped);
        text.replace("/defaults.xml\"", path.toUtf8() + '"');
        text.replace("http://127.0.0.1", "https://127.0.0.1");
        text.replace("DefaultsURL=\"https:", "DefaultsURL=\"" + scheme + ':');
        writeAll(shipped, text);
        return program;
    }
    // Serves a fixture under the name, signed by `by` unless null, for the scheme.
    void Serve(const char *fixture, const QString &name, const SigningKey *by, const QByteArray &scheme = "UK")
    {
        const QString file = served.filePath(name);
        QFile::remove(file);
        QFile::remove(file + QStringLiteral(".sig"));
        if (!fixture)
            return;
        ASSERT_TRUE(QFile::copy(fixturePath(QLatin1String(fixture)), file));
        if (by)
            writeAll(file + QStringLiteral(".sig"), by->SignatureFile(readAll(file), scheme));
    }
    // Its window shown, active, with the program's online updates (no proxy).
    TfmMain &StartActive(MainWindowProgram &program)
    {
        const TProxyLocations noProxy{proxyDir.filePath(QStringLiteral("user")), {}, {}};
        auto updates = std::make_unique<TOnlineUpdates>(std::make_unique<FakeSecretStore>(), noProxy);
        updates->CaFile = TestCertificate::Get().CertificateFile;
        TfmMain &window = program.Start(std::move(updates));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }
    // The first request the server got for that path since `from`; empty when none came.
    QJsonObject Request(const QString &path, int from = 0) const
    {
        const QList<QJsonObject> log = server.Log();
        for (int i = from; i < log.size(); ++i)
            if (log[i].value(QStringLiteral("path")).toString() == path)
                return log[i];
        return {};
    }

    QTemporaryDir served;
    QTemporaryDir proxyDir;
    HttpServer server{served.path(), HttpServer::Scheme::Https};
    TManualClock clock{Today};
    SigningKey key;
};

TEST_F(OnlineUpdates, TheDefaultsCheckAnswersAsTheServerDoes)
{
    const QString defaultsPath = QStringLiteral("/defaults.xml");
    const QString servedFile = served.filePath(QStringLiteral("defaults.xml"));
    const QDateTime lastModification(QDate(2022, 3, 1), QTime(12, 0));
    const SigningKey stranger;
    const struct
    {
        const char *name;
        const char *fixture;  // served as defaults.xml; nullptr: none (404)
        const SigningKey *by; // who signed it; nullptr: no signature
        QByteArray signedFor; // the scheme it was signed for
        QDateTime fileTime;   // of the served file; invalid: now
        QByteArray scheme;    // of the defaults address
        bool offered, recorded;
    } cases[] = {
        {"newer defaults", "datamodule/uk-2023.xml", &key, "UK", {}, "https", true, true},
        {"not modified", "datamodule/uk-2023.xml", &key, "UK", lastModification.addSecs(4), "https", false, true},
        {"not found", nullptr, nullptr, "UK", {}, "https", false, false},
        {"newer, not signed", "datamodule/uk-2023.xml", nullptr, "UK", {}, "https", false, false},
        {"newer, signed by another key", "datamodule/uk-2023.xml", &stranger, "UK", {}, "https", false, false},
        {"newer, at an http address", "datamodule/uk-2023.xml", &key, "UK", {}, "http", false, false},
        {"the Irish defaults, signed for their scheme",
         "datamodule/irish.xml",
         &key,
         "Irish",
         {},
         "https",
         false,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.fixture, QStringLiteral("defaults.xml"), c.by, c.signedFor);
        if (c.fileTime.isValid()) {
            QFile file(servedFile);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(c.fileTime, QFileDevice::FileModificationTime));
        }
        const std::unique_ptr<MainWindowProgram> run = Program(defaultsPath, c.scheme);
        MainWindowProgram &program = *run;
        const QByteArray shipped = readAll(program.FilePath(QStringLiteral("defaults.xml")));
        const int logged = server.Log().size();

        ScriptedPrompter prompts;
        if (c.offered)
            prompts.ExpectMessage(NewDefaults, mbYes);
        TfmMain &window = StartActive(program);
        // Both checks (the upgrades list is not served) have come and ended.
        const QString listPath = QStringLiteral("/upgrades/Verdalis-upgrades.xml");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !Request(listPath, logged).isEmpty() && NetTask::RunningCount() == 0; }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Done(); }, 5000));
        QTest::qWait(50); // a late answer would come now

        // The check asks for changes since the last modification plus 5
        // seconds; a defaults address in the clear is never asked.
        const QJsonObject request = Request(defaultsPath, logged);
        if (c.scheme == "http") {
            EXPECT_TRUE(request.isEmpty());
        } else {
            EXPECT_EQ(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("If-Modified-Since")),
                      QLocale::c().toString(lastModification.addSecs(5).toUTC(),
                                            QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")));
        }

        const QMap<QString, QString> settings = settingsLeaves(program.SettingsFile());
        EXPECT_EQ(settings.value(CheckDateKey),
                  c.recorded ? QString::number(DateTimeToDouble(Today), 'g', 15) : QString());
        EXPECT_EQ(window.LastDefaultsCheck(), c.recorded ? DateTimeToDouble(Today) : 0);
        const QString userCopy = program.dm->UserDefaultsFile(stUK);
        EXPECT_EQ(QFileInfo::exists(userCopy), c.offered);
        if (c.offered) {
            EXPECT_EQ(readAll(userCopy), readAll(servedFile)) << "the signed bytes, as they came";
            EXPECT_EQ(readAll(QFileInfo(userCopy).dir().filePath(QStringLiteral("defaults.20220301120000.xml"))),
                      shipped)
                << "the backup beside it";
        }
        EXPECT_EQ(readAll(program.FilePath(QStringLiteral("defaults.xml"))), shipped) << "the shipped file untouched";
    }
}

// What the program does at close: every check is cancelled and awaited, within the bound.
TEST_F(OnlineUpdates, ClosingTheWindowDuringAStalledCheckEndsAtOnce)
{
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages.append(text); });

    const QString stalled = QStringLiteral("/stall?seconds=30");
    const std::unique_ptr<MainWindowProgram> program = Program(stalled);
    TfmMain &window = StartActive(*program);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Request(stalled).isEmpty(); }, 20000)) << "the check is waiting";

    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(window.close());
    EXPECT_LT(closing.elapsed(), 3000);
    EXPECT_EQ(NetTask::RunningCount(), 0);
    QTest::qWait(50);
    EXPECT_EQ(window.LastDefaultsCheck(), 0) << "a cancelled check records nothing";
    program->Stop();

    qInstallMessageHandler(previous);
    for (const QString &message : messages)
        EXPECT_FALSE(message.contains(QLatin1String("Destroyed while thread"))) << message.toStdString();
}

// The upgrades list of the start-up check, as the program reads it: only an
// offer it may apply, from a list signed by the publisher and not older than
// one seen before, is shown; a list it cannot believe counts for nothing.
TEST_F(OnlineUpdates, TheUpgradesCheckOffersOnlyWhatTheProgramMayApply)
{
    const QString listPath = QStringLiteral("/upgrades/Verdalis-upgrades.xml");
    ASSERT_TRUE(QDir(served.path()).mkpath(QStringLiteral("upgrades")));
    int major = 0, minor = 0, build = 0;
    FileVersionNumbers(major, minor, build);
    const auto entry = [&](int v1, const char *extra) {
        return QStringLiteral(R"(<upgrade name="p.zip" v1="%1" v2="%2" bld="%3" %4 lastWrite="20240101000000" )"
                              R"(date="20240201100000"/>)")
            .arg(v1)
            .arg(minor)
            .arg(build)
            .arg(QLatin1String(extra))
            .toUtf8();
    };
    const QByteArray newer = "<upgrades>" + entry(major + 1, "minbld=\"0\" beta=\"0\"") + "</upgrades>";
    const QString offer = QStringLiteral(
        "A new version of this software is available for download.\r\nWould you like to download and apply this "
        "upgrade ?");
    const QDateTime issued(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
    const QString issuedText = QStringLiteral("2025-03-01T08:00:00Z");
    const QString later = QStringLiteral("2025-03-02T08:00:00Z");
    const SigningKey stranger;
    const struct
    {
        const char *name;
        QByteArray list;
        const SigningKey *by; // nullptr: served as it stands
        QString seen;         // the newest issue time seen before; empty: none
        bool http;            // the list's address
        bool offered, recorded;
        QString seenAfter;
    } cases[] = {
        {"a newer release, declined", newer, &key, {}, false, true, false, issuedText},
        {"only a beta and a later minbld",
         "<upgrades>" + entry(major + 1, "minbld=\"0\"") +
             entry(major + 1, QByteArray("minbld=\"" + QByteArray::number(build + 1) + "\" beta=\"0\"")) +
             "</upgrades>",
         &key, issuedText, false, false, true, issuedText},
        {"not XML", "no list here", nullptr, {}, false, false, false, {}},
        {"a newer release, the list unsigned", newer, nullptr, {}, false, false, false, {}},
        {"a newer release, signed by another key", newer, &stranger, {}, false, false, false, {}},
        {"an old list replayed", newer, &key, later, false, false, false, later},
        {"a list at an http address", newer, &key, {}, true, false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray list = c.list;
        if (c.by) {
            TUpgradesXML signedList;
            signedList.LoadFromBytes(c.list);
            c.by->SignList(signedList, issued);
            list = signedList.Document().SaveToBytes();
        }
        writeAll(served.filePath(listPath.mid(1)), list);
        const std::unique_ptr<MainWindowProgram> program = Program();
        if (!c.seen.isEmpty())
            program->WriteSetting(UpgradesListSeenSetting, c.seen);
        if (c.http) {
            const QString shipped = program->FilePath(QStringLiteral("defaults.xml"));
            writeAll(shipped, readAll(shipped).replace("UpgradeURL=\"https:", "UpgradeURL=\"http:"));
        }
        const int logged = server.Log().size();
        ScriptedPrompter prompts;
        if (c.offered)
            prompts.ExpectMessage(offer, mbNo);
        StartActive(*program);
        // Both checks have come and ended (an address in the clear asks nothing).
        const QString asked = c.http ? QStringLiteral("/defaults.xml") : listPath;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !Request(asked, logged).isEmpty() && NetTask::RunningCount() == 0; }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Done(); }, 5000));
        QTest::qWait(200); // a late prompt would come now
        EXPECT_EQ(c.http, Request(listPath, logged).isEmpty()) << "an address in the clear is never asked";
        const QMap<QString, QString> settings = settingsLeaves(program->SettingsFile());
        EXPECT_EQ(settings.value(QStringLiteral("autourlChecks/upgrades")),
                  c.recorded ? QString::number(DateTimeToDouble(Today), 'g', 15) : QString());
        EXPECT_EQ(settings.value(QStringLiteral("upgrades/ListIssued")), c.seenAfter);
    }
}

// Help's defaults wizard from the window: OK records the check.
TEST_F(OnlineUpdates, TheDefaultsWizardFromTheHelpMenuRecordsTheCheck)
{
    const QString servedFile = served.filePath(QStringLiteral("wizard.xml"));
    Serve("datamodule/uk-2023.xml", QStringLiteral("wizard.xml"), &key);
    const std::unique_ptr<MainWindowProgram> program = Program(QStringLiteral("/wizard.xml"));
    ScriptedPrompter prompts;
    prompts.ExpectMessage(NewDefaults, mbNo); // the start-up check finds it first
    TfmMain &window = StartActive(*program);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Done() && NetTask::RunningCount() == 0; }, 20000));

    QAction *action = window.findChild<QAction *>(QStringLiteral("ac__HelpUpdateDefaults"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    prompts.ExpectDialog(QStringLiteral("fmDownloadDefaults"), [](QDialog &d) {
        Click(d, "bbNext");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return d.findChild<QLabel *>(QStringLiteral("laFinishText"))->text().size(); }, 20000));
        return Click(d, "bbFinish");
    });
    action->trigger();
    EXPECT_TRUE(prompts.Done());
    EXPECT_FALSE(settingsLeaves(program->SettingsFile()).value(CheckDateKey).isEmpty());
    EXPECT_GT(window.LastDefaultsCheck(), 0);
    EXPECT_EQ(readAll(program->dm->UserDefaultsFile(stUK)), readAll(servedFile));
}

} // namespace
