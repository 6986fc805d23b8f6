// The upgrade wizard against a local web server, answered through the
// prompt seam: the choice page, a whole upgrade handed over to a fake
// updater (a shell script in a package the test builds and signs with a
// throwaway key), the packages it refuses, the mirror, the lock and the
// languages. Pages are grabbed for a person to look at
// (build/screenshots/upgrade-wizard-*.png).

#include "FakeSecretStore.h"
#include "Clock.h"
#include "LocalServers.h"
#include "MainWindowSupport.h"
#include "ScriptedPrompter.h"
#include "SigningKey.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "SettingsFileSupport.h"
#include "UserInterface.h"
#include "uOnlineUpdates.h"
#include "uHelpers.h"
#include "uNetTask.h"
#include "uProxySecret.h"
#include "uUpgradeCache.h"
#include "uUpgradeLock.h"
#include "uUpgradeSignature.h"
#include "ufmPrepareUpgrade.h"
#include "ufmUpgrade.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

using namespace testsupport;

namespace {

// Messages the wizard shows, compared whole: the finish page's conclusion, the refusal of a
// package that fails verification, and the refusal of a package without an updater.
const QString Conclusion = QStringLiteral("This application will now be restarted in order to be upgraded.");
const QString NotVerified =
    QStringLiteral("The downloaded upgrade could not be verified. It has been deleted and nothing was installed.");
const QString NoUpdater = QStringLiteral("Unable to execute upgrade: the package contains no updater.");

// The fake updater: its four arguments, one a line, and whether the lock
// file was there, into "record" in the folder of its third argument; the
// waiting one then waits (at most 10 s) for the lock to go.
const char *const RecordingUpdater = R"(#!/bin/sh
{ printf '%s\n' "$1" "$2" "$3" "$4"; [ -e "$1" ] && echo lock-present; } > "$3/record.tmp"
mv "$3/record.tmp" "$3/record"
)";
// Writes the same record as RecordingUpdater, through a .tmp file and mv so a test polling for
// "record" never reads it half written; the loop runs at most 100 rounds of 0.1 s, and "released"
// is appended only when the lock file is gone afterwards.
const char *const WaitingUpdater = R"(#!/bin/sh
{ printf '%s\n' "$1" "$2" "$3" "$4"; [ -e "$1" ] && echo lock-present; } > "$3/record.tmp"
mv "$3/record.tmp" "$3/record"
i=0
while [ -e "$1" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
[ -e "$1" ] || echo released >> "$3/record"
)";

// Casts the dialog handed to a script; every script here is registered for the fmUpgrade dialog,
// which Run shows.
TfmUpgrade &Upgrader(QDialog &d)
{
    return static_cast<TfmUpgrade &>(d);
}
// Finds a button of the wizard by object name; answers null when there is none.
QAbstractButton *Button(QDialog &d, const char *name)
{
    return d.findChild<QAbstractButton *>(QLatin1String(name));
}
// True only for a button that is both visible and enabled, as the Back, Next and Finish checks
// need.
bool Shown(QDialog &d, const char *name)
{
    return Button(d, name)->isVisible() && Button(d, name)->isEnabled();
}

// The choice buttons from the top: "text|enabled|checked".
QStringList Choices(QDialog &d)
{
    QStringList lines;
    // findChildren gives no visual order, so the buttons are sorted by their y position to read
    // them from the top.
    QList<QRadioButton *> buttons = d.findChildren<QRadioButton *>();
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    for (QRadioButton *b : buttons)
        lines.append(QStringLiteral("%1|%2|%3").arg(b->text()).arg(b->isEnabled()).arg(b->isChecked()));
    return lines;
}

// A tooltip as the tooltip shows it: rich text when it looks like it.
QString ShownTip(const QWidget *widget)
{
    const QString tip = widget->toolTip();
    QTextDocument shown;
    // The same Qt guess the tooltip makes: a tip that looks like markup is rendered, and
    // toPlainText then gives the text a person reads, so escaped markup stays visible as text.
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    return shown.toPlainText();
}

// The message label shows, starting with `start`; hidden when `start` is empty.
void ExpectMessageShown(QDialog &d, const QString &start)
{
    auto *message = d.findChild<QLabel *>(QStringLiteral("laMessage"));
    // The label must be visible exactly when a start is given; startsWith of an empty string is
    // always true, so an empty start checks only that the label is hidden.
    EXPECT_EQ(message->isVisible(), !start.isEmpty());
    EXPECT_TRUE(message->text().startsWith(start)) << message->text().toStdString();
}

// Polls for up to 20 s until the wizard is on the given page and no longer busy; false on
// time-out.
bool WaitIdle(QDialog &d, int page)
{
    return QTest::qWaitFor([&] { return Upgrader(d).currentId() == page && !Upgrader(d).Busy(); }, 20000);
}

// Fixture for the upgrade wizard: it reads this program's version, makes an ed25519 key with its
// raw public key, installs a lock in a temporary folder and serves the base folder over HTTPS.
// Tests build packages and a signed list, then drive the wizard through Run.
class UpgradeWizard : public ::testing::Test
{
public: // the cases of a table build their packages through it
    void SetUp() override
    {
        // Entries are built relative to these numbers, so an entry one ahead is one build newer
        // than the running program.
        FileVersionNumbers(major, minor, build);
        keyFile = NewKey(QStringLiteral("key.pem"));
        publicKey = PublicKeyOf(keyFile);
        // Each test gets its own lock folder; TearDown uninstalls the lock so no test sees the one
        // before.
        InstallUpgradeLock(std::make_unique<TUpgradeLock>(lockDir.path()));
        ASSERT_TRUE(QDir(served.path()).mkpath(QStringLiteral("base")));
    }
    void TearDown() override { InstallUpgradeLock(nullptr); }

    // Makes an ed25519 private key in keyDir through openssl; a failing openssl is a non-fatal
    // failure, and the path is answered anyway.
    QString NewKey(const QString &name)
    {
        const QString file = keyDir.filePath(name);
        EXPECT_EQ(runProgram(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                         QStringLiteral("ed25519"), QStringLiteral("-out"), file}),
                  0);
        return file;
    }
    static QString PublicKeyOf(const QString &keyFile)
    {
        QByteArray der;
        runProgram(QStringLiteral("openssl"),
                   {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile, QStringLiteral("-pubout"),
                    QStringLiteral("-outform"), QStringLiteral("DER")},
                   {}, &der);
        // An ed25519 public key in DER ends with the 32 raw key bytes; those, in base64, are the
        // form the wizard's PublicKey takes.
        return QString::fromLatin1(der.right(32).toBase64());
    }
    // A package in the base folder whose entry `entry` holds the script.
    QString Package(const QString &name, const QString &entry = QStringLiteral("update"),
                    const char *script = RecordingUpdater)
    {
        // The Python script writes the package: the updater entry gets mode 0o100755 in the high
        // 16 bits of external_attr so it unpacks executable, and an empty entry name leaves the
        // updater out, keeping only readme.txt.
        const char *zipper = R"(
import sys, zipfile
out, entry, script = sys.argv[1:4]
with zipfile.ZipFile(out, "w") as z:
    if entry:
        info = zipfile.ZipInfo(entry)
        info.external_attr = 0o100755 << 16
        z.writestr(info, script)
    z.writestr("readme.txt", "the new program")
)";
        // Packages go under `folder`, like the list, so a test that changes `folder` moves both.
        const QString file = served.filePath(folder + name);
        EXPECT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON),
                             {QStringLiteral("-c"), QLatin1String(zipper), file, entry, QLatin1String(script)}),
                  0);
        return file;
    }
    // openssl's signature of the text, in base64.
    QString Sign(const QByteArray &signedText, const QString &key)
    {
        // The text is written to a file and signed as it stands: -rawin is needed because ed25519
        // signs the message itself rather than a digest. Both files are overwritten on every call.
        const QString text = keyDir.filePath(QStringLiteral("signed.txt"));
        const QString sig = keyDir.filePath(QStringLiteral("sig.bin"));
        writeAll(text, signedText);
        EXPECT_EQ(runProgram(QStringLiteral("openssl"),
                             {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), key,
                              QStringLiteral("-rawin"), QStringLiteral("-in"), text, QStringLiteral("-out"), sig}),
                  0);
        return QString::fromLatin1(readAll(sig).toBase64());
    }
    // openssl's signature of the entry over the package, in base64.
    QString Sign(const TUpgradeInfo &entry, const QString &package, const QString &key)
    {
        // Signs what UpgradeSignedText composes of the product, the entry and the package file, so
        // any field it covers that changes after signing makes verification fail.
        return Sign(UpgradeSignedText(Product, entry, package), key);
    }
    // An entry of build + `ahead`, dated 10:`minute`, signed over its
    // package (when there is one) with its size.
    TUpgradeInfo Entry(const QString &package, int ahead, int minBuild = 0, int minute = 0,
                       const QString &info = QString())
    {
        TUpgradeInfo e;
        e.Name = package;
        e.V1 = major;
        e.V2 = minor;
        e.Build = build + ahead;
        e.MinBuild = minBuild;
        e.Beta = false;
        // Date and LastWrite are the same time, 2024-02-01 at 10:minute, which Caption repeats.
        e.LastWrite = e.Date = QDateTime(QDate(2024, 2, 1), QTime(10, minute));
        e.Infos = QStringList{info};
        const QString file = served.filePath(folder + package);
        // Without a file in the served folder the size is 1000 and there is no signature; the 404,
        // 500 and endless cases name such paths.
        e.Size = QFile::exists(file) ? QFileInfo(file).size() : 1000;
        if (QFile::exists(file))
            e.Signature = Sign(e, file, keyFile);
        return e;
    }
    // The list of the entries, issued then and signed with the key (empty:
    // the publisher's; NotSigned: none), then changed by `change` if given.
    static inline const QString NotSigned = QStringLiteral("not signed");
    // Builds the list from the entries and its issue time, then signs it with a "v2:" prefix
    // unless NotSigned is given. `change` runs after signing, so it stands for a list altered
    // after it was signed.
    void Publish(const QList<TUpgradeInfo> &entries, const QDateTime &issued = Issued, const QString &key = {},
                 const std::function<void(TUpgradesXML &)> &change = {})
    {
        TUpgradesXML list;
        for (const TUpgradeInfo &e : entries)
            list.AddUpgrade(e);
        list.SetIssued(issued);
        if (key != NotSigned)
            list.SetSignature(QStringLiteral("v2:") +
                              Sign(UpgradesListSignedText(Product, list), key.isEmpty() ? keyFile : key));
        if (change)
            change(list);
        list.Document().SaveToFile(served.filePath(folder + QStringLiteral("Verdalis-upgrades.xml")));
    }
    // The choice page's caption of an entry: minute 2 and build b + 3, for instance, give
    // "2024.02.01 10:02: v. M.m build b+3", with the minute padded to two digits.
    QString Caption(const TUpgradeInfo &e, int minute) const
    {
        return QStringLiteral("2024.02.01 10:%1: v. %2.%3 build %4")
            .arg(minute, 2, 10, QLatin1Char('0'))
            .arg(e.V1)
            .arg(e.V2)
            .arg(e.Build);
    }

    // Runs the wizard through the prompt seam with the script, expecting the
    // prompts `within` adds while it shows; answers its result.
    int Run(ScriptedPrompter &prompts, ScriptedPrompter::TDialogScript script,
            const std::function<void(ScriptedPrompter &)> &within = {},
            const std::function<void(TfmUpgrade &)> &setUp = {})
    {
        // The wizard's own dialog is expected first and the prompts from `within` after it, in the
        // order they come while the wizard shows.
        prompts.ExpectDialog(QStringLiteral("fmUpgrade"), std::move(script));
        if (within)
            within(prompts);
        // Every run starts from the same proxy store in proxyDir, the fake secrets and the test's
        // HTTPS server, key, cache folder and certificate; setUp may override any of these before
        // the wizard is shown.
        TProxySettingsStore store(secrets, ui, {proxyDir.filePath(QStringLiteral("user")), {}, {}});
        TfmUpgrade wizard(store);
        wizard.ProductCode = Product;
        wizard.BaseURL = server.Url(QStringLiteral("/base"));
        wizard.PublicKey = publicKey;
        wizard.CacheFolder = cacheDir.path();
        wizard.CaFile = TestCertificate::Get().CertificateFile;
        if (setUp)
            setUp(wizard);
        // The wizard lives only in this call, so what tests assert on after it closes is copied
        // into fields first.
        const int result = Prompter().Exec(wizard);
        started = wizard.UpgradeStarted();
        runFolder = wizard.RunFolder();
        listIssued = wizard.ListIssued();
        EXPECT_TRUE(prompts.Done());
        return result;
    }
    // Welcome → choice page, at rest.
    static void ToChoices(QDialog &d)
    {
        // Next is clicked only once the proxy settings are loaded; then the choice page is awaited
        // until it is no longer busy.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Upgrader(d).ProxyLoaded(); }, 5000));
        Click(d, "bbNext");
        EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpVerifUpgradeId));
    }

    int major = 0, minor = 0, build = 0;
    // Relative to the served folder, with a trailing slash, as Package, Entry and Publish prefix
    // it.
    QString folder = QStringLiteral("base/"); // of the served list and packages
    QTemporaryDir served, keyDir, lockDir, cacheDir, proxyDir, settingsDir;
    // Serves the served folder over HTTPS; its Log holds one object per request, and tests count
    // requests by comparing its size before and after a run.
    HttpServer server{served.path(), HttpServer::Scheme::Https};
    QString keyFile, publicKey;
    FakeSecretStore secrets;
    TUserInterface ui{settingsDir.filePath(QStringLiteral("Tessaly.conf"))};
    bool started = false;
    QString runFolder;
    QDateTime listIssued;
    // The default issue time of a published list; the replay case marks a list seen one day later.
    static inline const QDateTime Issued{QDate(2025, 3, 1), QTime(8, 0), Qt::UTC};
};

TEST_F(UpgradeWizard, TheChoicePageShowsWhatTheListOffers)
{
    const TUpgradeInfo first = Entry(QStringLiteral("p1.zip"), 1, 0, 0, QStringLiteral("first"));
    // Its minimum build is 50 above the running one, so its choice is disabled and captioned as
    // needing a prior upgrade.
    const TUpgradeInfo needsNewer = Entry(QStringLiteral("p2.zip"), 2, build + 50, 1, QStringLiteral("second"));
    const TUpgradeInfo last = Entry(QStringLiteral("p3.zip"), 3, 0, 2, QStringLiteral("the newest"));
    const QString unreadable =
        QStringLiteral("There was an error while connecting to the upgrade server\n\nThe upgrades list sent by the "
                       "server could not be read.");
    const struct
    {
        const char *name;
        // Choices are listed newest first, and the newest enabled one is checked.
        QByteArray list; // empty: none served
        QString base;    // empty: the server's base folder
        QStringList choices;
        QString message; // the start of it
    } cases[] = {
        {"three entries",
         {},
         {},
         {Caption(last, 2) + QStringLiteral("|1|1"),
          Caption(needsNewer, 1) + QStringLiteral(" (you must use prior upgrade first)|0|0"),
          Caption(first, 0) + QStringLiteral("|1|0")},
         {}},
        {"nothing newer", "<upgrades/>", {}, {}, QStringLiteral("You allready have the most up to date version.")},
        {"not a list", "<html>Moved</html>", {}, {}, unreadable},
        {"refused",
         {},
         QStringLiteral("https://127.0.0.1:%1").arg(FreeLocalPort()),
         {},
         QStringLiteral("There was an error while connecting to the upgrade server\n\nYour system report a network "
                        "error: ")},
        {"an address in the clear",
         {},
         QStringLiteral("http://127.0.0.1:%1/base").arg(server.Port()),
         {},
         QStringLiteral("The upgrades list is not downloaded from \"http://127.0.0.1:%1/base/Verdalis-upgrades.xml\": "
                        "only a secure address (https) is used for it.")
             .arg(server.Port())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list publishes the three signed entries, "<upgrades/>" publishes a signed list
        // without any, and other bytes are served as they are, unsigned.
        if (c.list.isEmpty())
            Publish({first, needsNewer, last});
        else if (c.list == "<upgrades/>")
            Publish({});
        else
            writeAll(served.filePath(QStringLiteral("base/Verdalis-upgrades.xml")), c.list);
        const int logged = server.Log().size();
        ScriptedPrompter prompts;
        Run(
            prompts,
            [&](QDialog &d) {
                ToChoices(d);
                uitest::Screenshot(&d,
                                   QStringLiteral("upgrade-wizard-") + QString::fromLatin1(c.name).replace(u' ', u'-'));
                EXPECT_EQ(Choices(d), c.choices);
                ExpectMessageShown(d, c.message);
                auto *message = d.findChild<QLabel *>(QStringLiteral("laMessage"));
                if (!c.choices.isEmpty()) {
                    // The top button is rbChoice2, the third of three, and its tooltip carries the
                    // newest entry's text.
                    const auto top = d.findChild<QRadioButton *>(QStringLiteral("rbChoice2"));
                    EXPECT_EQ(ShownTip(top), QStringLiteral("the newest"));
                }
                // Only the refused-port case has an https base; the other base given is http. The
                // failure text uses CRLF line ends, the label LF ones.
                if (c.base.startsWith(QLatin1String("https"))) {
                    const QString failure = Upgrader(d).NetworkFailureText();
                    EXPECT_EQ(message->text(), QString(failure).replace(QLatin1String("\r\n"), QLatin1String("\n")));
                    // libcurl's message, then the long form.
                    EXPECT_TRUE(failure.contains(QRegularExpression(QStringLiteral(
                        "^There was an error while connecting to the upgrade server\r\n\r\nYour system report a "
                        "network error: .*Couldn't connect to server\r\n\r\nIf you are connected to Internet, you "
                        "certainly have a proxy or a firewall preventing this software to access the Internet.\r\n\r\n"
                        "Please contact your network administrator.\r\n- The protocol used for this connextion is HTTP "
                        "on port 80.$"))))
                        << failure.toStdString();
                }
                // Back, Next, Cancel with a choice; else Back, Finish, Cancel.
                EXPECT_TRUE(Shown(d, "bbBack"));
                // With a choice the wizard offers Next; without one, Finish takes its place.
                EXPECT_EQ(Shown(d, "bbNext"), !c.choices.isEmpty());
                EXPECT_EQ(Shown(d, "bbFinish"), c.choices.isEmpty());
                return Click(d, "bbCancel");
            },
            {},
            [&](TfmUpgrade &w) {
                if (!c.base.isEmpty())
                    w.BaseURL = c.base;
            });
        // One request with the default base; none to a port that refuses or to an http address.
        EXPECT_EQ(server.Log().size() - logged, c.base.isEmpty() ? 1 : 0) << "nothing asked in the clear";
    }
}

// A list is believed only signed by the publisher as a whole, and not older
// than the newest seen before: captions and texts of any other are never
// shown, and nothing it names is fetched.
TEST_F(UpgradeWizard, NothingOfAListThatCannotBeBelievedIsShown)
{
    // A second key, to sign a list that the wizard's public key cannot verify.
    const QString otherKey = NewKey(QStringLiteral("other.pem"));
    Package(QStringLiteral("p.zip"));
    const TUpgradeInfo offered = Entry(QStringLiteral("p.zip"), 1, 0, 0, QStringLiteral("Fixes the report."));
    // What an earlier "Sign defaults..." made of a text crafted as an entry:
    // a valid signature of that text, in a list its maker cannot sign.
    Package(QStringLiteral("evil.zip"));
    // A valid signature over a single entry, published in an unsigned list: the entry's signature
    // alone must not make the list believed.
    TUpgradeInfo crafted = Entry(QStringLiteral("evil.zip"), 5);
    crafted.Signature =
        Sign(UpgradeSignedText(Product, crafted, served.filePath(QStringLiteral("base/evil.zip"))), keyFile);
    const QString refused = QStringLiteral("The upgrades list was not accepted, so nothing it offers is shown.\n\n");
    const struct
    {
        const char *name;
        std::function<void(UpgradeWizard &)> publish;
        QDateTime seen;
        QString message; // the start of it; empty: believed
    } cases[] = {
        {"signed, nothing seen before", [&](UpgradeWizard &t) { t.Publish({offered}); }, {}, {}},
        {"signed, itself seen before", [&](UpgradeWizard &t) { t.Publish({offered}); }, Issued, {}},
        {"not signed",
         [&](UpgradeWizard &t) { t.Publish({offered}, Issued, NotSigned); },
         {},
         refused + QStringLiteral("The upgrades list is not signed")},
        {"signed by another key",
         [&](UpgradeWizard &t) { t.Publish({offered}, Issued, otherKey); },
         {},
         refused + QStringLiteral("The signature of the upgrades list does not match it")},
        {"a text changed after signing",
         [&](UpgradeWizard &t) {
             t.Publish({offered}, Issued, {},
                       [](TUpgradesXML &l) { l.SetInfos(0, {QStringLiteral("Urgent: install now")}); });
         },
         {},
         refused + QStringLiteral("The signature of the upgrades list does not match it")},
        {"an old list replayed", [&](UpgradeWizard &t) { t.Publish({offered}); }, Issued.addDays(1),
         refused + QStringLiteral("The upgrades list was issued on 2025-03-01T08:00:00Z, before the list of "
                                  "2025-03-02T08:00:00Z that this software has already seen")},
        {"an entry signed as defaults once were",
         [&](UpgradeWizard &t) { t.Publish({crafted}, Issued, NotSigned); },
         {},
         refused + QStringLiteral("The upgrades list is not signed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case publishes its own list, over the one before.
        c.publish(*this);
        const int logged = server.Log().size();
        ScriptedPrompter prompts;
        Run(
            prompts,
            [&](QDialog &d) {
                ToChoices(d);
                ExpectMessageShown(d, c.message);
                // A believed list shows its one entry; a refused one shows no choice at all.
                EXPECT_EQ(Choices(d).size(), c.message.isEmpty() ? 1 : 0);
                if (QLatin1String(c.name) == QLatin1String("an old list replayed"))
                    uitest::Screenshot(&d, QStringLiteral("upgrade-wizard-list-refused"));
                return Click(d, "bbCancel");
            },
            {}, [&](TfmUpgrade &w) { w.NewestListSeen = c.seen; });
        // Whether believed or not, only the list is fetched; no package it names.
        EXPECT_EQ(server.Log().size(), logged + 1) << "the list alone";
        // The wizard reports an issue time only for a list it believed.
        EXPECT_EQ(listIssued, c.message.isEmpty() ? Issued : QDateTime());
    }
}

TEST_F(UpgradeWizard, NetworkFailureTextsComposeAsDesigned)
{
    // A 404 of the package, shown in the Abort box.
    TUpgradeInfo missing = Entry(QStringLiteral("gone.zip"), 1);
    // The entry has no file behind it, so the package request gets a 404, whose message is
    // answered with Abort.
    Publish({missing});
    ScriptedPrompter prompts;
    Run(
        prompts,
        [&](QDialog &d) {
            ToChoices(d);
            Click(d, "bbNext");
            EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpVerifUpgradeId));
            return Click(d, "bbCancel");
        },
        [](ScriptedPrompter &p) {
            p.ExpectMessage(QStringLiteral("There was an error while connecting to the upgrade server\r\n\r\nThe "
                                           "update server respond with the error: HTTP/1.1 404 File not found"),
                            mbAbort);
        });
    EXPECT_FALSE(started);
    // The download name in the run folder must not remain after the failure.
    EXPECT_FALSE(QFile::exists(runFolder + QStringLiteral("update.bin"))) << "the partial package is deleted";
}

// The shipped defaults name no upgrade address: the choice page says that
// none is configured, without a network error that blames a proxy.
TEST_F(UpgradeWizard, WithoutAnAddressItSaysSo)
{
    ScriptedPrompter prompts;
    Run(
        prompts,
        [&](QDialog &d) {
            ToChoices(d);
            const QString said = d.findChild<QLabel *>(QStringLiteral("laMessage"))->text();
            EXPECT_TRUE(d.findChild<QLabel *>(QStringLiteral("laMessage"))->isVisible());
            EXPECT_TRUE(said.startsWith(QStringLiteral("No update address is configured."))) << said.toStdString();
            // The message must blame neither a proxy, a firewall nor the network,
            // case-insensitively.
            for (const char *blame : {"proxy", "firewall", "URL using bad", "network error"})
                EXPECT_FALSE(said.contains(QLatin1String(blame), Qt::CaseInsensitive)) << said.toStdString();
            uitest::Screenshot(&d, QStringLiteral("upgrade-no-address"));
            return Click(d, "bbCancel");
        },
        {}, [](TfmUpgrade &wizard) { wizard.BaseURL.clear(); });
    EXPECT_FALSE(started);
}

TEST_F(UpgradeWizard, AWholeUpgradeHandsOverToTheVerifiedUpdater)
{
    // The list is removed first, so the cookie written after the new one belongs to this run's
    // list.
    QFile::remove(served.filePath(QStringLiteral("base/Verdalis-upgrades.xml")));
    Package(QStringLiteral("p1.zip"), QStringLiteral("update"), WaitingUpdater);
    Publish({Entry(QStringLiteral("p1.zip"), 1)});
    // A cookie file beside the list; the package request is later expected to send list=seen back.
    writeAll(served.filePath(QStringLiteral("base/Verdalis-upgrades.xml.cookie")), "list=seen; Path=/");
    const int logged = server.Log().size();
    ScriptedPrompter prompts;
    const int result = Run(prompts, [&](QDialog &d) {
        ToChoices(d);
        Click(d, "bbNext");
        EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpFinishUpgradeId));
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("reConclusion"))->text(), Conclusion);
        uitest::Screenshot(&d, QStringLiteral("upgrade-wizard-finish"));
        return Click(d, "bbFinish");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(started);

    const QString record = runFolder + QStringLiteral("record");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
    const QString lockFile = lockDir.filePath(QStringLiteral("Verdalis-upgrade.lock"));
    // The updater's record: the lock path, this program's path, the run folder and the language,
    // then lock-present, and an empty last item from the final newline.
    EXPECT_EQ(QString::fromUtf8(readAll(record)).split(u'\n'),
              (QStringList{lockFile, QCoreApplication::applicationFilePath(), runFolder, QStringLiteral("en"),
                           QStringLiteral("lock-present"), QString()}));
    // The lock's first line holds this process's id, so the updater can tell whose lock it waits
    // on.
    EXPECT_EQ(readAll(lockFile).split('\n').value(0), QByteArray::number(QCoreApplication::applicationPid()));
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Masking with 0x7777 keeps all four of Qt's permission groups; the run folder and the updater
    // must be open to the owner only, with nothing for group or others.
    EXPECT_EQ(QFile::permissions(runFolder) & 0x7777, owner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(QFile::permissions(runFolder + QStringLiteral("update")) & 0x7777,
              owner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);

    // The requests: the wizard's Accept headers and user agent, and the list's cookie back with the package.
    const QList<QJsonObject> log = server.Log().mid(logged);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1].value(QStringLiteral("path")).toString(), QStringLiteral("/base/p1.zip"));
    for (const QJsonObject &request : log) {
        const QJsonObject h = request.value(QStringLiteral("headers")).toObject();
        EXPECT_EQ(h.value(QStringLiteral("Accept")).toString(),
                  QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        EXPECT_EQ(h.value(QStringLiteral("Accept-Charset")).toString(),
                  QStringLiteral("ISO-8859-1,utf-8;q=0.7,*;q=0.7"));
        EXPECT_EQ(h.value(QStringLiteral("Accept-Language")).toString(),
                  QStringLiteral("fr,fr-fr;q=0.8,en-us;q=0.5,en;q=0.3"));
        EXPECT_TRUE(h.value(QStringLiteral("User-Agent")).toString().startsWith(QLatin1String("Mozilla/5.0")));
    }
    EXPECT_EQ(log[1].value(QStringLiteral("headers")).toObject().value(QStringLiteral("Cookie")).toString(),
              QStringLiteral("list=seen"));

    // The program's end frees the lock; the updater goes on.
    InstallUpgradeLock(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readAll(record).endsWith("released\n"); }, 5000));
}

// As a developer publishes: the packaging tool builds and lists the package
// in the served folder; the wizard verifies it, also after "Apply" changed
// its texts and signed it again.
TEST_F(UpgradeWizard, APackageMadeByThePackagingToolIsAccepted)
{
    QTemporaryDir program;
    // The program folder the packaging tool packs: an executable updater and a program file.
    writeAll(program.filePath(QStringLiteral("update")), RecordingUpdater);
    QFile::setPermissions(program.filePath(QStringLiteral("update")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeAll(program.filePath(QStringLiteral("Verdalis")), "the new program");
    TfmPrepareUpgrade tool;
    tool.SetDestination(served.filePath(QStringLiteral("base")));
    // One build ahead of the running program, so the wizard offers it as newer.
    tool.SetProductAndVersion(Product, major, minor, build + 1, 1);
    tool.SetRootFolder(program.path());
    // An empty FTP address keeps the tool writing to the destination folder.
    tool.SetFTPUrl(QString());
    tool.PublicKey = publicKey;
    tool.AddFile(program.filePath(QStringLiteral("Verdalis")));
    tool.AddFile(program.filePath(QStringLiteral("update")));
    tool.show();
    tool.findChild<QLineEdit *>(QStringLiteral("edSigningKey"))->setText(keyFile);
    tool.findChild<QPlainTextEdit *>(QStringLiteral("meNewInfo0"))->setPlainText(QStringLiteral("as made"));
    // Go builds and publishes in the background; the test waits until the tool is idle and the
    // list holds the one entry.
    tool.findChild<QPushButton *>(QStringLiteral("bbNewGo"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.Busy(); }, 20000));
    ASSERT_EQ(TUpgradesXML(tool.ListFileName()).Count(), 1);

    for (const QString &texts : {QStringLiteral("as made"), QStringLiteral("edited after publishing")}) {
        SCOPED_TRACE(texts.toStdString());
        // The second round edits the entry's text and applies it, which re-signs the list; the
        // wizard must show the new text and still verify the package.
        if (texts != QLatin1String("as made")) {
            tool.findChild<QTreeWidget *>(QStringLiteral("lvUpgrades"))->topLevelItem(0)->setSelected(true);
            tool.findChild<QPlainTextEdit *>(QStringLiteral("meUpgradeInfo0"))->setPlainText(texts);
            tool.findChild<QPushButton *>(QStringLiteral("bbApply"))->click();
        }
        ScriptedPrompter prompts;
        Run(prompts, [&](QDialog &d) {
            ToChoices(d);
            EXPECT_EQ(ShownTip(d.findChild<QRadioButton *>(QStringLiteral("rbChoice0"))), texts);
            Click(d, "bbNext");
            EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpFinishUpgradeId)) << "verified and unpacked";
            return Click(d, "bbCancel");
        });
        // A verified package is unpacked, so its updater is in the run folder.
        EXPECT_TRUE(QFile::exists(runFolder + QStringLiteral("update")));
    }
}

TEST_F(UpgradeWizard, RefusedPackagesStartNothing)
{
    const QString otherKey = NewKey(QStringLiteral("other.pem"));
    const struct
    {
        const char *name;
        std::function<TUpgradeInfo(UpgradeWizard &)> make;
        QString message;
    } cases[] = {
        {"a package byte changed",
         [](UpgradeWizard &t) {
             const TUpgradeInfo e = t.Entry(QStringLiteral("p.zip"), 1);
             QByteArray bytes = readAll(t.served.filePath(QStringLiteral("base/p.zip")));
             // Flips the low bit of one byte near the end of the package after its entry was
             // signed.
             bytes[bytes.size() - 30] = bytes[bytes.size() - 30] ^ 1;
             writeAll(t.served.filePath(QStringLiteral("base/p.zip")), bytes);
             return e;
         },
         NotVerified},
        {"sig missing",
         [](UpgradeWizard &t) {
             TUpgradeInfo e = t.Entry(QStringLiteral("p.zip"), 1);
             e.Signature.clear();
             return e;
         },
         NotVerified},
        {"another key",
         [&](UpgradeWizard &t) {
             TUpgradeInfo e = t.Entry(QStringLiteral("p.zip"), 1);
             e.Signature = t.Sign(e, t.served.filePath(QStringLiteral("base/p.zip")), otherKey);
             return e;
         },
         NotVerified},
        {"bld raised",
         [](UpgradeWizard &t) {
             TUpgradeInfo e = t.Entry(QStringLiteral("p.zip"), 1);
             // The build is raised after signing, so the signature no longer covers the entry.
             e.Build += 1;
             return e;
         },
         NotVerified},
        {"info rewritten after signing",
         [](UpgradeWizard &t) {
             TUpgradeInfo e = t.Entry(QStringLiteral("p.zip"), 1, 0, 0, QStringLiteral("Fixes the report."));
             e.Infos = QStringList{QStringLiteral("Urgent: <a href=\"https://example.org\">install now</a>")};
             return e;
         },
         NotVerified},
        {"date rewritten after signing",
         [](UpgradeWizard &t) {
             TUpgradeInfo e = t.Entry(QStringLiteral("p.zip"), 1);
             e.Date = e.Date.addYears(2);
             return e;
         },
         NotVerified},
        {"smaller than the package",
         [](UpgradeWizard &t) {
             TUpgradeInfo e = t.Entry(QStringLiteral("p.zip"), 1);
             // The size is lowered and the entry signed again: the signature holds, but the
             // package is larger than its entry states.
             e.Size -= 10;
             e.Signature = t.Sign(e, t.served.filePath(QStringLiteral("base/p.zip")), t.keyFile);
             return e;
         },
         NotVerified},
        {"no updater",
         [](UpgradeWizard &t) {
             // The package is rebuilt without an updater before its entry is signed, so it
             // verifies and is refused only for lacking one.
             t.Package(QStringLiteral("p.zip"), QString());
             return t.Entry(QStringLiteral("p.zip"), 1);
         },
         NoUpdater},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt on each round, since some cases change the package or its entry.
        Package(QStringLiteral("p.zip"));
        Publish({c.make(*this)});
        const int logged = server.Log().size();
        ScriptedPrompter prompts;
        Run(
            prompts,
            [&](QDialog &d) {
                ToChoices(d);
                Click(d, "bbNext");
                EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpVerifUpgradeId));
                EXPECT_EQ(Upgrader(d).currentId(), TfmUpgrade::wpVerifUpgradeId) << "the page stays";
                return Click(d, "bbCancel");
            },
            [&](ScriptedPrompter &p) { p.ExpectMessage(c.message); });
        EXPECT_FALSE(started);
        ASSERT_FALSE(runFolder.isEmpty());
        // The run folder exists but holds no file: neither the package nor an updater is left.
        EXPECT_EQ(QDir(runFolder).entryList(QDir::Files), QStringList()) << "no package, no updater";
        EXPECT_FALSE(QFile::exists(lockDir.filePath(QStringLiteral("Verdalis-upgrade.lock")))) << "no lock taken";
        // Two requests: the list and the one package.
        EXPECT_EQ(server.Log().size(), logged + 2) << "the list and the package";
    }
}

// The size a signed entry states is the package's ceiling: a server that
// sends without end fills neither the disk nor the memory, and an entry
// without a size is not fetched at all.
TEST_F(UpgradeWizard, APackageIsFetchedOnlyUpToTheSizeItsEntryStates)
{
    const QString notSized = QStringLiteral(
        "This upgrade cannot be verified: its entry in the upgrades list does not state the size of its package. "
        "Nothing was downloaded.");
    const QString tooLarge = QStringLiteral(
        "This upgrade is not downloaded: its entry in the upgrades list states a package larger than any package this "
        "software unpacks (512 MiB). Nothing was downloaded.");
    const struct
    {
        const char *name;
        qint64 size;
        QString message;
        int requests; // after the list's
    } cases[] = {
        {"without end", 1 << 20, NotVerified, 1},
        {"no size", -1, notSized, 0},
        {"without end, its entry stating 1 TiB", qint64(1) << 40, tooLarge, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // "endless" has no file in the served folder; the mirror, set to the server's root below,
        // is where its package is requested.
        TUpgradeInfo endless = Entry(QStringLiteral("endless"), 1);
        endless.Size = c.size;
        Publish({endless});
        const int logged = server.Log().size();
        ScriptedPrompter prompts;
        QElapsedTimer clock;
        clock.start();
        Run(
            prompts,
            [&](QDialog &d) {
                ToChoices(d);
                Click(d, "bbNext");
                EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpVerifUpgradeId));
                return Click(d, "bbCancel");
            },
            [&](ScriptedPrompter &p) { p.ExpectMessage(c.message); },
            [&](TfmUpgrade &w) { w.MirrorURL = server.Url(QString()); });
        // Stopping at the stated size keeps the run well under 15 s instead of waiting on a server
        // without end.
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_FALSE(started);
        EXPECT_EQ(server.Log().size(), logged + 1 + c.requests);
        // When the wizard made a run folder, nothing of the download is kept in it.
        if (!runFolder.isEmpty()) {
            EXPECT_EQ(QDir(runFolder).entryList(QDir::Files), QStringList()) << "nothing of it is kept";
        }
    }
}

// An old entry stays validly signed for ever; a server may offer it again.
// Going back to it is the user's explicit choice, and its texts are shown
// as they stand, never as markup.
TEST_F(UpgradeWizard, AnOlderVersionIsFetchedOnlyOnExplicitConfirmation)
{
    const QString older = QStringLiteral(
        "The version you chose is not newer than the one you are running: installing it would replace this software "
        "with an older version.\r\n\r\nDo you really want to install an older version?");
    const QString markup = QStringLiteral("<b>Urgent</b>: install <a href=\"https://example.org\">now</a> & see");
    // -1 is one build older than the running program and 0 the same build; both need the
    // confirmation.
    for (const int ahead : {-1, 0}) {
        SCOPED_TRACE(ahead);
        Package(QStringLiteral("p.zip"));
        Publish({Entry(QStringLiteral("p.zip"), ahead, 0, 0, markup)});
        const int logged = server.Log().size();
        ScriptedPrompter prompts;
        Run(
            prompts,
            [&](QDialog &d) {
                // Show all upgrades is ticked before leaving the welcome page, so entries that are
                // not newer are listed at all.
                Button(d, "ckShowAllUpgrades")->click();
                ToChoices(d);
                auto *choice = d.findChild<QRadioButton *>(QStringLiteral("rbChoice0"));
                // The markup is shown as its literal text, tags included, not rendered.
                EXPECT_EQ(ShownTip(choice), markup);
                EXPECT_TRUE(choice->isChecked());
                Click(d, "bbNext");
                EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpVerifUpgradeId)) << "No: the page stays";
                EXPECT_EQ(server.Log().size(), logged + 1) << "and nothing was fetched";
                Click(d, "bbNext");
                EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpFinishUpgradeId)) << "Yes: the package comes";
                return Click(d, "bbCancel");
            },
            [&](ScriptedPrompter &p) { p.ExpectMessage(older, mbNo).ExpectMessage(older, mbYes); });
        EXPECT_EQ(server.Log().size(), logged + 2);
    }
}

// Opening the wizard clears the downloads of earlier runs, but never a
// folder a copy of the program is still downloading into, nor one an
// updater works in or was handed.
TEST_F(UpgradeWizard, OpeningItClearsOnlyTheFoldersNoOneUses)
{
    const QString folders = cacheDir.filePath(QStringLiteral("upgrade/"));
    // Makes a folder under the cache's upgrade folder holding a downloaded package, and answers
    // its path.
    const auto made = [&](const QString &name) {
        EXPECT_TRUE(QDir().mkpath(folders + name));
        writeAll(folders + name + QStringLiteral("/update.bin"), "a package");
        return folders + name;
    };
    made(QStringLiteral("left"));
    writeAll(folders + QStringLiteral("stray.bin"), "a file");
    // An updater working in its folder, one named in its arguments, as the
    // wizard starts it, and another copy of the program downloading.
    const QString wait = QStringLiteral("import time; time.sleep(30)");
    QProcess working, named, holder;
    // A process whose working directory is one of the folders.
    working.setWorkingDirectory(made(QStringLiteral("updater-working")));
    working.start(QStringLiteral(TESSALY_PYTHON), {QStringLiteral("-c"), wait});
    // A process whose arguments follow the updater's four: lock, program, run folder with a
    // trailing slash, language.
    named.start(QStringLiteral(TESSALY_PYTHON),
                {QStringLiteral("-c"), wait, QStringLiteral("/run/lock"), QStringLiteral("/opt/tessaly"),
                 made(QStringLiteral("updater-named")) + u'/', QStringLiteral("en")});
    // A helper that holds a wizard.lock inside the third folder; once it has printed something it
    // holds the lock.
    holder.start(QStringLiteral(TESSALY_LOCK_HOLDER),
                 {made(QStringLiteral("another-copy")) + QStringLiteral("/wizard.lock")});
    ASSERT_TRUE(working.waitForStarted() && named.waitForStarted() && holder.waitForReadyRead(10000));
    // This program's own wizard, still open.
    const TUpgradeRunFolder mine(cacheDir.path());
    ASSERT_FALSE(mine.Path().isEmpty());

    // Opens the wizard, cancels at once, and lists what is left in the upgrade folder apart from
    // this program's own folder.
    const auto open = [&] {
        ScriptedPrompter prompts;
        Run(prompts, [](QDialog &d) { return Click(d, "bbCancel"); });
        QStringList left = QDir(folders).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.removeOne(QDir(mine.Path()).dirName());
        return left;
    };
    // The unused folder and the stray file are cleared; the three folders in use are kept.
    EXPECT_EQ(open(), (QStringList{QStringLiteral("another-copy"), QStringLiteral("updater-named"),
                                   QStringLiteral("updater-working")}));
    EXPECT_TRUE(QFile::exists(mine.Path() + QStringLiteral("wizard.lock")));
    for (QProcess *process : {&working, &named, &holder}) {
        process->kill();
        process->waitForFinished();
    }
    // With all three processes ended, the next opening clears them too.
    EXPECT_EQ(open(), QStringList()) << "once no one uses them";
}

TEST_F(UpgradeWizard, TheUpdaterIsExtractedByItsBaseNameOnly)
{
    // Both a parent-relative and a nested entry name must unpack as run folder/update, with
    // nothing written outside the run folder or into a subfolder.
    for (const char *entry : {"../update", "sub/update"}) {
        SCOPED_TRACE(entry);
        Package(QStringLiteral("p.zip"), QLatin1String(entry));
        Publish({Entry(QStringLiteral("p.zip"), 1)});
        ScriptedPrompter prompts;
        Run(prompts, [&](QDialog &d) {
            ToChoices(d);
            Click(d, "bbNext");
            EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpFinishUpgradeId));
            return Click(d, "bbCancel");
        });
        EXPECT_TRUE(QFile::exists(runFolder + QStringLiteral("update")));
        EXPECT_FALSE(QFile::exists(cacheDir.filePath(QStringLiteral("upgrade/update"))));
        EXPECT_FALSE(QDir(runFolder + QStringLiteral("sub")).exists());
    }
}

TEST_F(UpgradeWizard, AMirrorsNotFoundIsRetriedFromTheBaseOnce)
{
    Package(QStringLiteral("p.zip"));
    Publish({Entry(QStringLiteral("p.zip"), 1)});
    const int logged = server.Log().size();
    ScriptedPrompter prompts;
    Run(
        prompts,
        [&](QDialog &d) {
            ToChoices(d);
            Click(d, "bbNext");
            EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpFinishUpgradeId));
            return Click(d, "bbCancel");
        },
        {}, [&](TfmUpgrade &w) { w.MirrorURL = server.Url(QStringLiteral("/mirror")); });
    QStringList paths;
    for (const QJsonObject &request : server.Log().mid(logged))
        paths.append(request.value(QStringLiteral("path")).toString());
    // The list from the base, the package from the mirror, and after its 404 one retry from the
    // base.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/base/Verdalis-upgrades.xml"), QStringLiteral("/mirror/p.zip"),
                                  QStringLiteral("/base/p.zip")}));

    // A server error is not retried.
    TUpgradeInfo failing = Entry(QStringLiteral("status/500"), 1);
    Publish({failing});
    const int before = server.Log().size();
    ScriptedPrompter again;
    Run(
        again,
        [&](QDialog &d) {
            ToChoices(d);
            Click(d, "bbNext");
            EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpVerifUpgradeId));
            return Click(d, "bbCancel");
        },
        [](ScriptedPrompter &p) { p.ExpectMessageContaining(QStringLiteral("HTTP/1.1 500"), mbAbort); },
        [&](TfmUpgrade &w) { w.MirrorURL = server.Url(QString()); });
    // The 500 is not retried from the base.
    EXPECT_EQ(server.Log().size(), before + 2) << "the list and one package request";
}

TEST_F(UpgradeWizard, TheLockDecidesTheHandOver)
{
    Package(QStringLiteral("p.zip"));
    Publish({Entry(QStringLiteral("p.zip"), 1)});
    const QString lockFile = lockDir.filePath(QStringLiteral("Verdalis-upgrade.lock"));
    // Makes a script that goes to the choice page, asks for the upgrade, waits on the given page
    // and cancels.
    const auto toFinish = [&](int page) {
        return [=](QDialog &d) {
            ToChoices(d);
            Click(d, "bbNext");
            EXPECT_TRUE(WaitIdle(d, page));
            return Click(d, "bbCancel");
        };
    };

    {
        SCOPED_TRACE("another copy holds it");
        QProcess holder;
        // Another process holds the lock file: the hand-over still counts as started, and the
        // message tells the user to run the updater by hand.
        holder.start(QStringLiteral(TESSALY_LOCK_HOLDER), {lockFile});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ScriptedPrompter prompts;
        Run(prompts, toFinish(TfmUpgrade::wpVerifUpgradeId), [](ScriptedPrompter &p) {
            p.ExpectMessage(QStringLiteral("Unable to execute upgrade: please quit the application and execute "
                                           "update located in the install folde of this application"));
        });
        EXPECT_TRUE(started) << "the user is to run the updater by hand";
        holder.kill();
        holder.waitForFinished();
    }
    {
        SCOPED_TRACE("its folder runs through a file");
        writeAll(lockDir.filePath(QStringLiteral("file")), "a file");
        // A lock folder under a regular file cannot be made: the message ends with a number, and
        // the upgrade is not started.
        InstallUpgradeLock(std::make_unique<TUpgradeLock>(lockDir.filePath(QStringLiteral("file/locks"))));
        ScriptedPrompter prompts;
        Run(prompts, toFinish(TfmUpgrade::wpVerifUpgradeId),
            [](ScriptedPrompter &p) { p.ExpectMessageContaining(QStringLiteral("Unable to execute upgrade: ")); });
        EXPECT_TRUE(prompts.Records().last().text.contains(QRegularExpression(QStringLiteral(": \\d+$"))));
        EXPECT_FALSE(started);
        // The lock in the temporary folder is put back for the cases that follow.
        InstallUpgradeLock(std::make_unique<TUpgradeLock>(lockDir.path()));
    }
    {
        SCOPED_TRACE("a second run reuses the program's lock");
        // Two runs in one process both reach the finish page, and the lock file stays.
        for (int run = 0; run < 2; ++run) {
            ScriptedPrompter prompts;
            Run(prompts, toFinish(TfmUpgrade::wpFinishUpgradeId));
        }
        EXPECT_TRUE(QFile::exists(lockFile));
    }
    {
        SCOPED_TRACE("an updater that cannot run");
        ScriptedPrompter prompts;
        const int result = Run(
            prompts,
            [&](QDialog &d) {
                ToChoices(d);
                Click(d, "bbNext");
                EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpFinishUpgradeId));
                // Making the unpacked updater read-only keeps it from running: Finish shows an
                // error with (3) and the wizard stays open until Cancel.
                QFile::setPermissions(Upgrader(d).RunFolder() + QStringLiteral("update"), QFile::ReadOwner);
                Click(d, "bbFinish");
                EXPECT_TRUE(d.isVisible());
                return Click(d, "bbCancel");
            },
            [](ScriptedPrompter &p) { p.ExpectMessage(QStringLiteral("Unable to execute upgrade: (3)")); });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(started);
    }
}

TEST_F(UpgradeWizard, SpeaksTheLanguageItIsGiven)
{
    Publish({});
    const struct
    {
        const char *language;
        QString caption, next, beta;
    } cases[] = {
        {"en", QStringLiteral("Check for updates"), QStringLiteral("&Next >"), QStringLiteral("Show beta version")},
        {"fr", QStringLiteral("Mise à jour du logiciel"), QStringLiteral("&Suivante >"),
         QStringLiteral("Afficher les versions Béta")},
        {"de", QStringLiteral("Check for updates"), QStringLiteral("&Next >"), QStringLiteral("Show beta version")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        ScriptedPrompter prompts;
        Run(
            prompts,
            [&](QDialog &d) {
                EXPECT_EQ(d.windowTitle(), c.caption);
                EXPECT_EQ(Button(d, "bbNext")->text(), c.next);
                EXPECT_EQ(Button(d, "ckShowBeta")->text(), c.beta);
                // German has no texts of its own: captions stay English and the language reported
                // is "en".
                EXPECT_EQ(Upgrader(d).Language(), QLatin1String(c.language == QLatin1String("de") ? "en" : c.language));
                if (c.language == QLatin1String("fr")) {
                    uitest::Screenshot(&d, QStringLiteral("upgrade-wizard-welcome-fr"));
                    // In French the proxy settings dialog is opened as well, and must show its own
                    // French title.
                    Click(d, "bbProxyParams");
                } else {
                    uitest::Screenshot(&d, QStringLiteral("upgrade-wizard-welcome-") + QLatin1String(c.language));
                }
                return Click(d, "bbCancel");
            },
            [&](ScriptedPrompter &p) {
                if (c.language != QLatin1String("fr"))
                    return;
                p.ExpectDialog(QStringLiteral("fmProxyParams"), [](QDialog &proxy) {
                    EXPECT_EQ(proxy.windowTitle(), QStringLiteral("Paramètres du Proxy")) << "its own French";
                    return QDialog::Rejected;
                });
            },
            [&](TfmUpgrade &w) { w.SetLanguage(QLatin1String(c.language)); });
    }
}

// As the program runs it: Help's command, Finish hands over, the window
// closes (which ends the program and frees the lock) and the check is kept.
TEST_F(UpgradeWizard, FromTheHelpMenuFinishClosesTheWindow)
{
    // Packages and the list are served from upgrades/ instead of base/, as the shipped defaults
    // are made to point.
    folder = QStringLiteral("upgrades/");
    ASSERT_TRUE(QDir(served.path()).mkpath(folder));
    Package(QStringLiteral("p.zip"));
    Publish({Entry(QStringLiteral("p.zip"), 1)});

    MainWindowProgram program(QString(), QStringLiteral("datamodule/irish.xml"));
    program.QuietStart();
    const QString shipped = program.FilePath(QStringLiteral("defaults.xml"));
    // The shipped defaults come from a fixture with the server's port written in, and every http
    // address turned to https.
    CopyWithPort(fixturePath(QStringLiteral("datamodule/uk-2022.xml")), shipped, server.Port());
    writeAll(shipped, readAll(shipped).replace("http://", "https://"));
    program.WriteSetting(UpgradeKeySetting, publicKey);
    const QString cache = cacheDir.path();
    // The cache goes to the test's folder, so the hand-over's run folder can be checked against
    // it; the variable is cleared once the action has run.
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    // A fixed clock for the program's automatic check.
    const TManualClock clock(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
    ScriptedPrompter prompts;
    // The start-up check finds the new version and asks; No leaves the upgrade to the Help
    // command.
    prompts.ExpectMessageContaining(QStringLiteral("A new version of this software is available"), mbNo);
    auto updates = std::make_unique<TOnlineUpdates>(std::make_unique<FakeSecretStore>(),
                                                    TProxyLocations{proxyDir.filePath(QStringLiteral("user")), {}, {}});
    updates->CaFile = TestCertificate::Get().CertificateFile;
    TfmMain &window = program.Start(std::move(updates));
    // Waits until the start-up prompt has been answered and no network task is still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Done() && NetTask::RunningCount() == 0; }, 20000));

    QAction *action = window.findChild<QAction *>(QStringLiteral("ac__HelpUpgrade"));
    ASSERT_TRUE(action && action->isEnabled());
    QString handedOver;
    prompts.ExpectDialog(QStringLiteral("fmUpgrade"), [&](QDialog &d) {
        ToChoices(d);
        Click(d, "bbNext");
        EXPECT_TRUE(WaitIdle(d, TfmUpgrade::wpFinishUpgradeId));
        handedOver = Upgrader(d).RunFolder();
        return Click(d, "bbFinish");
    });
    action->trigger();
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_TRUE(prompts.Done());
    // The run folder handed over lies in the test's cache folder.
    EXPECT_TRUE(handedOver.startsWith(cache));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(handedOver + QStringLiteral("record")); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000)) << "the window closes";
    const QMap<QString, QString> settings = settingsLeaves(program.SettingsFile());
    // After closing, the settings keep the automatic check and the issue time of the believed
    // list.
    EXPECT_FALSE(settings.value(QStringLiteral("autourlChecks/upgrades")).isEmpty());
    EXPECT_EQ(settings.value(QStringLiteral("upgrades/ListIssued")), QStringLiteral("2025-03-01T08:00:00Z"))
        << "the list's issue time is kept";
}

} // namespace
