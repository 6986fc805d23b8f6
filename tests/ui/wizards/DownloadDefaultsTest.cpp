// The defaults wizard against a local web server, answered through the
// prompt seam: what each served file leads to (only a signed one over https
// is taken), the error page and its manual path with its warning, Back,
// installs that fail, Cancel during a stalled download and the download
// through an authenticating proxy. Each page is grabbed for a person to
// look at (build/screenshots/defaults-wizard-*.png).

#include "DiskFull.h"
#include "FakeSecretStore.h"
#include "LocalServers.h"
#include "ScriptedPrompter.h"
#include "SigningKey.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uNetTask.h"
#include "uProxySecret.h"
#include "uDefaults.h"
#include "udmMarlo.h"
#include "uUpgradeSignature.h"
#include "ufmDownloadDefaults.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QWizardPage>

using namespace testsupport;

namespace {

// The wizard's texts, compared character for character with what its pages show.
const QString NotNewerText = QStringLiteral("Your version of the defaults file is the most recent.");
const QString NewerText = QStringLiteral("A more recent version of the defaults has been downloded. By clicking "
                                         "[Finish] this new version will be saved and used in your projects.");
const QString NeedsNewerProgramText =
    QStringLiteral("A more recent version of the defaults has been downloded, but it requires a newer version of this "
                   "software.\n\nYou should update the software, which will contain the most recent defaults file.");
// The warning shown before a file chosen by hand is used; its lines are broken with \r\n.
const QString UnsignedFileText = QStringLiteral(
    "This file is not signed: nothing shows that it comes from the publisher of this software or that it was not "
    "changed.\r\n\r\nUse it only if you trust where it comes from. Do you want to use it?");
// Every request for the file or its signature must carry this exact User-Agent header.
const QByteArray UserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; fr; rv:1.9.1.2) Gecko/20090729 Indy/10 (.NET CLR 3.5.30729)";

TfmDownloadDefaults &Wizard(QDialog &d)
{
    // The dialog handed to a script is the TfmDownloadDefaults that Run builds, which is what
    // makes this cast hold.
    return static_cast<TfmDownloadDefaults &>(d);
}

QString LabelText(QDialog &d, const char *name)
{
    return d.findChild<QLabel *>(QLatin1String(name))->text();
}

bool Enabled(QDialog &d, const char *button)
{
    return d.findChild<QAbstractButton *>(QLatin1String(button))->isEnabled();
}

// Waits until the wizard rests on the page with no download running.
bool WaitForPage(QDialog &d, int page)
{
    // Both conditions are needed, since the wizard can already show a page while a download
    // started from it is still running. Gives false after 20 seconds.
    return QTest::qWaitFor([&] { return Wizard(d).currentId() == page && !Wizard(d).Downloading(); }, 20000);
}

// A program whose loaded defaults (UK, last changed 2022-03-01 12:00:00)
// download from `defaultsUrl`, with its per-user defaults folder; its
// upgrade key is the test's.
class Program
{
public:
    // With `userCopy`, the loaded file is the user's copy in force.
    Program(const QString &defaultsUrl, const QString &userFolder = {}, bool userCopy = false)
    {
        // The test's key goes into the program's settings before TdmMarlo is built; Serve signs
        // every served file with this same key.
        ui.WriteSetting(UpgradeKeySetting, Key().Setting());
        QByteArray text = readAll(fixturePath(QStringLiteral("datamodule/uk-2022.xml")));
        // Points the loaded file at the test's address; an empty url leaves it naming no address.
        text.replace("http://127.0.0.1:8000/defaults.xml", defaultsUrl.toUtf8());
        writeAll(dir.filePath(QStringLiteral("defaults.xml")), text);
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {dir.path()};
        // Without a given folder, the per-user defaults go to a "user" folder inside the temporary
        // one.
        l.UserDefaultsFolder = userFolder.isEmpty() ? dir.filePath(QStringLiteral("user")) : userFolder;
        if (userCopy) {
            QDir().mkpath(l.UserDefaultsFolder);
            writeAll(QDir(l.UserDefaultsFolder).filePath(QStringLiteral("defaults.xml")), text);
        }
        dm = std::make_unique<TdmMarlo>(&ui, l);
    }
    QString Shipped() const { return dir.filePath(QStringLiteral("defaults.xml")); }
    QString UserCopy() const { return dm->UserDefaultsFile(stUK); }
    // The publisher's key, one for the whole test program.
    static const SigningKey &Key()
    {
        // A function-local static, so every Program and every signature in the run use one key.
        static const SigningKey key;
        return key;
    }

    // Declared before ui, whose settings file is a path inside it; members are destroyed in
    // reverse, so dm and ui go before the folder.
    QTemporaryDir dir;
    TUserInterface ui{dir.filePath(QStringLiteral("Tessaly.conf"))};
    std::unique_ptr<TdmMarlo> dm;
};

class DownloadDefaults : public ::testing::Test
{
protected:
    // The fixture as "defaults.xml", signed beside it by the publisher.
    QString Serve(const QString &fixture, const QString &name = QStringLiteral("defaults.xml"))
    {
        const QString file = served.filePath(name);
        // QFile::copy does not overwrite an existing file, so a file left by an earlier case is
        // removed first.
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), file));
        // The signature lies beside the file with ".sig" appended; the request log checks expect
        // the wizard to ask for it second.
        writeAll(file + QStringLiteral(".sig"), Program::Key().SignatureFile(readAll(file)));
        return file;
    }
    // Runs the wizard through the prompt seam with the script, expecting the
    // prompts `within` adds while it shows; answers its result.
    int Run(Program &program, ScriptedPrompter &prompts, ScriptedPrompter::TDialogScript script,
            const std::function<void(ScriptedPrompter &)> &within = {})
    {
        // `script` answers the wizard itself; the prompts `within` adds are those the wizard
        // raises while it is open.
        prompts.ExpectDialog(QStringLiteral("fmDownloadDefaults"), std::move(script));
        if (within)
            within(prompts);
        TProxySettingsStore store(secrets, program.ui, proxy);
        TfmDownloadDefaults wizard(*program.dm, store);
        // Lets the client accept the local https server's certificate.
        wizard.CaFile = TestCertificate::Get().CertificateFile;
        const int result = Prompter().Exec(wizard);
        EXPECT_TRUE(prompts.Done());
        return result;
    }

    QTemporaryDir served;
    QTemporaryDir proxyDir;
    // Declared after served, whose path it serves, so the folder exists when the server starts.
    HttpServer server{served.path(), HttpServer::Scheme::Https};
    FakeSecretStore secrets;
    // Proxy settings live under proxyDir; Run builds the store from these locations, `secrets` and
    // the program's settings.
    TProxyLocations proxy{proxyDir.filePath(QStringLiteral("user")), {}, {}};
};

TEST(DownloadDefaultsTexts, EnglishTextFallsBackToTheTextThenTheKey)
{
    // A known key gives its English text and ignores the fallback; an unknown key gives the
    // fallback, or the key itself when there is none.
    EXPECT_EQ(TfmDownloadDefaults::EnglishText(QStringLiteral("NetworkFailure"), QStringLiteral("x")),
              QStringLiteral("There was an error while connecting to the upgrade server"));
    EXPECT_EQ(TfmDownloadDefaults::EnglishText(QStringLiteral("NoSuchKey"), QStringLiteral("given")),
              QStringLiteral("given"));
    EXPECT_EQ(TfmDownloadDefaults::EnglishText(QStringLiteral("NoSuchKey")), QStringLiteral("NoSuchKey"));
}

TEST_F(DownloadDefaults, EachAnswerLeadsToItsPage)
{
    // A free port that nothing listens on, so connecting to it is refused.
    const quint16 closedPort = FreeLocalPort();
    // Appended to a failure the system reports; an answer with an HTTP status is shown without it.
    const QString failureTail =
        QStringLiteral("\r\nIf you are connected to Internet, you certainly have a proxy or a firewall preventing "
                       "this software to access the Internet.\r\nPlease contact your network administrator. (The "
                       "protocol used for this connextion is HTTP on port 80.)");
    const struct
    {
        const char *name;
        const char *fixture; // served as defaults.xml
        QString url;         // the loaded defaults' address
        int page;
        QString text;   // finish page: its text; error page: the subtitle's start
        bool finish;    // Finish enabled
        bool installed; // Finish makes the per-user copy
    } cases[] = {
        {"the loaded file", "datamodule/uk-2022.xml", server.Url(QStringLiteral("/defaults.xml")),
         TfmDownloadDefaults::paFinishId, NotNewerText, true, false},
        {"newer", "datamodule/uk-2023.xml", server.Url(QStringLiteral("/defaults.xml")),
         TfmDownloadDefaults::paFinishId, NewerText, true, true},
        {"needs a newer program", "lifecycle/needs-newer-program.xml", server.Url(QStringLiteral("/defaults.xml")),
         TfmDownloadDefaults::paFinishId, NeedsNewerProgramText, false, false},
        {"not defaults", "lifecycle/not-defaults.xml", server.Url(QStringLiteral("/defaults.xml")),
         TfmDownloadDefaults::paFinishId, QString(), false, false},
        {"refused", nullptr, QStringLiteral("https://127.0.0.1:%1/defaults.xml").arg(closedPort),
         TfmDownloadDefaults::paNetworkErrorId, QStringLiteral("Your system report a network error: "), false, false},
        {"not found", nullptr, server.Url(QStringLiteral("/status/404")), TfmDownloadDefaults::paNetworkErrorId,
         QStringLiteral("The update server respond with the error: HTTP/1.1 404 Not Found"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The error cases serve nothing, because their addresses fail on their own.
        const QString servedFile = c.fixture ? Serve(QLatin1String(c.fixture)) : QString();
        Program program(c.url);
        const QByteArray shipped = readAll(program.Shipped());
        // The requests made before this case, so mid(logged) below keeps only this case's.
        const int logged = server.Log().size();
        // E.g. "needs a newer program" gives "defaults-wizard-needs-a-newer-program".
        const QString shot = QStringLiteral("defaults-wizard-") + QString::fromLatin1(c.name).replace(u' ', u'-');

        ScriptedPrompter prompts;
        const int result = Run(program, prompts, [&](QDialog &d) {
            EXPECT_TRUE(WaitForPage(d, TfmDownloadDefaults::paWelcomeId));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Wizard(d).ProxyLoaded(); }, 5000));
            // Only the "newer" case both reaches the finish page and installs, so the welcome page
            // is grabbed once.
            if (c.page == TfmDownloadDefaults::paFinishId && c.installed)
                uitest::Screenshot(&d, QStringLiteral("defaults-wizard-welcome"));
            Click(d, "bbNext");
            EXPECT_TRUE(WaitForPage(d, c.page));
            QTest::qWait(20); // the layout of the page's banner
            uitest::Screenshot(&d, shot);
            const QWizardPage &page = *Wizard(d).currentPage();
            if (c.page == TfmDownloadDefaults::paNetworkErrorId) {
                const QString failure = Wizard(d).FailureText();
                EXPECT_EQ(page.title(), QStringLiteral("There was an error while connecting to the upgrade server"));
                EXPECT_EQ(page.subTitle(), QString(failure).replace(QLatin1String("\r\n"), QLatin1String("\n")))
                    << "the failure, its lines broken as a label shows them";
                EXPECT_TRUE(failure.startsWith(c.text)) << failure.toStdString();
                // A status of zero or less means there was no HTTP answer: the text is the prefix,
                // then the system's message, then the tail. Otherwise, as in the 404 case, the
                // failure is exactly the expected text.
                if (Wizard(d).Status() <= 0) {
                    EXPECT_TRUE(failure.endsWith(failureTail)) << failure.toStdString();
                    EXPECT_GT(failure.size(), c.text.size() + failureTail.size()) << "the system's message";
                } else {
                    EXPECT_EQ(failure, c.text);
                }
                EXPECT_FALSE(Enabled(d, "bbNext")) << "until a file is named";
                return Click(d, "bbCancel");
            }
            EXPECT_EQ(LabelText(d, "laFinishText"), c.text);
            EXPECT_EQ(Enabled(d, "bbFinish"), c.finish);
            // Finish is clicked only where it is enabled; the other cases cancel.
            return c.finish ? Click(d, "bbFinish") : Click(d, "bbCancel");
        });
        EXPECT_EQ(result, c.finish ? QDialog::Accepted : QDialog::Rejected);

        EXPECT_EQ(readAll(program.Shipped()), shipped) << "the shipped file is never written";
        EXPECT_EQ(QFileInfo::exists(program.UserCopy()), c.installed);
        if (c.installed) {
            // The installed copy holds exactly the served bytes. The file that was in force, here
            // the shipped one, is kept beside it under a name carrying the loaded defaults'
            // last-change stamp.
            EXPECT_EQ(readAll(program.UserCopy()), readAll(servedFile)) << "the bytes that were checked";
            EXPECT_EQ(
                readAll(QFileInfo(program.UserCopy()).dir().filePath(QStringLiteral("defaults.20220301120000.xml"))),
                shipped);
            EXPECT_EQ(program.dm->Defaults()->FileName, program.UserCopy()) << "and in force";
        }
        if (c.fixture) {
            const QList<QJsonObject> log = server.Log().mid(logged);
            // One request for the file, then one for its signature.
            ASSERT_EQ(log.size(), 2) << "the file, then its signature";
            EXPECT_EQ(log[1].value(QStringLiteral("path")).toString(), QStringLiteral("/defaults.xml.sig"));
            for (const QJsonObject &request : log) {
                const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
                EXPECT_EQ(headers.value(QStringLiteral("Accept")).toString(), QStringLiteral("text/html, */*"));
                EXPECT_EQ(headers.value(QStringLiteral("User-Agent")).toString(), QLatin1String(UserAgent));
            }
        }
    }
}

// Each refused download ends on the error page saying why, and nothing is
// installed: the user's copy in force, the shipped file and the backups
// stay as they were.
TEST_F(DownloadDefaults, AnUnsignedChangedOrInsecureDownloadIsRefused)
{
    // A plain http server over the same folder, for the two insecure cases; its log must stay
    // empty, even when the https server redirects to it.
    HttpServer http(served.path());
    const QString newer = Serve(QStringLiteral("datamodule/uk-2023.xml"));
    // unsigned.xml is served with its signature deleted, so fetching the signature fails.
    Serve(QStringLiteral("datamodule/uk-2023.xml"), QStringLiteral("unsigned.xml"));
    QFile::remove(served.filePath(QStringLiteral("unsigned.xml.sig")));
    // changed.xml keeps the signature of the original bytes while its content gets a later stamp,
    // so the two no longer match.
    Serve(QStringLiteral("datamodule/uk-2023.xml"), QStringLiteral("changed.xml"));
    QByteArray changed = readAll(newer);
    changed.replace("20230301120000", "20990301120000");
    writeAll(served.filePath(QStringLiteral("changed.xml")), changed);
    // stranger.xml is signed by a key the program does not hold.
    const SigningKey stranger;
    Serve(QStringLiteral("datamodule/uk-2023.xml"), QStringLiteral("stranger.xml"));
    writeAll(served.filePath(QStringLiteral("stranger.xml.sig")), stranger.SignatureFile(readAll(newer)));
    // The Irish scheme's own file, signed by the publisher for that scheme,
    // put at the UK address; and one signed in the earlier form.
    const QString irish = Serve(QStringLiteral("datamodule/irish.xml"), QStringLiteral("irish.xml"));
    // Serve's signature is replaced by one that names the Irish scheme, while the program uses UK.
    writeAll(irish + QStringLiteral(".sig"), Program::Key().SignatureFile(readAll(irish), "Irish"));
    const QString earlier = Serve(QStringLiteral("datamodule/uk-2023.xml"), QStringLiteral("earlier.xml"));
    writeAll(earlier + QStringLiteral(".sig"), Program::Key().EarlierSignatureFile(readAll(earlier)));

    const struct
    {
        const char *name;
        QString url;
        QString failure; // the start of the error page's subtitle
    } cases[] = {
        {"not signed", server.Url(QStringLiteral("/unsigned.xml")),
         QStringLiteral("The downloaded defaults file was refused: its signature could not be fetched")},
        {"changed after signing", server.Url(QStringLiteral("/changed.xml")),
         QStringLiteral("The downloaded defaults file was refused: its signature does not match it")},
        {"signed by another key", server.Url(QStringLiteral("/stranger.xml")),
         QStringLiteral("The downloaded defaults file was refused: its signature does not match it")},
        {"the other scheme's file", server.Url(QStringLiteral("/irish.xml")),
         QStringLiteral("The downloaded defaults file was refused: it is signed as the defaults of the Irish scheme, "
                        "and the UK scheme is in use.")},
        {"signed in the earlier form", server.Url(QStringLiteral("/earlier.xml")),
         QStringLiteral("The downloaded defaults file was refused: its signature is of an earlier form, which this "
                        "version of the software no longer accepts. Its publisher must sign it again")},
        {"an http address", http.Url(QStringLiteral("/defaults.xml")),
         QStringLiteral("The defaults are not downloaded from \"http://")},
        {"sent on to http", server.Url(QStringLiteral("/redirect/302?to=") + http.Url(QStringLiteral("/defaults.xml"))),
         QStringLiteral("Your system report a network error: The server sent the secure request on to an address "
                        "that is not secure")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the user's in force, to be left alone.
        Program program(c.url, {}, true);
        // The files in the user's folder before the run, to show that no copy or backup is added.
        const QStringList before = QFileInfo(program.UserCopy()).dir().entryList(QDir::Files);
        const QByteArray userCopy = readAll(program.UserCopy());
        const QByteArray shipped = readAll(program.Shipped());
        ScriptedPrompter prompts;
        const int result = Run(program, prompts, [&](QDialog &d) {
            Click(d, "bbNext");
            EXPECT_TRUE(WaitForPage(d, TfmDownloadDefaults::paNetworkErrorId));
            EXPECT_TRUE(Wizard(d).FailureText().startsWith(c.failure)) << Wizard(d).FailureText().toStdString();
            // Only two cases are grabbed; the apostrophe is dropped from the file name.
            if (QLatin1String(c.name) == QLatin1String("not signed") ||
                QLatin1String(c.name) == QLatin1String("the other scheme's file")) {
                QTest::qWait(20);
                uitest::Screenshot(&d, QStringLiteral("defaults-wizard-") +
                                           QString::fromLatin1(c.name).replace(u' ', u'-').remove(u'\''));
            }
            return Click(d, "bbCancel");
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(readAll(program.UserCopy()), userCopy);
        EXPECT_EQ(readAll(program.Shipped()), shipped);
        EXPECT_EQ(QFileInfo(program.UserCopy()).dir().entryList(QDir::Files), before);
        // The loaded defaults keep their original last-change stamp.
        EXPECT_EQ(program.dm->Defaults()->Versions->Lastmodification, QStringLiteral("20220301120000"));
    }
    // Not even the redirect case reaches the http server.
    EXPECT_TRUE(http.Log().isEmpty()) << "defaults are never asked for in the clear";
}

// A file chosen by hand is used only once the user has read that nothing
// checks it.
TEST_F(DownloadDefaults, TheManualPathLoadsAFileFromDisk)
{
    // A free port with no server, so the download fails and the error page offers the manual path.
    const QString url = QStringLiteral("https://127.0.0.1:%1/defaults.xml").arg(FreeLocalPort());
    Program program(url);
    const QString newer = fixturePath(QStringLiteral("datamodule/uk-2023.xml"));
    ScriptedPrompter prompts;
    // Expected in order: the link opened outside the program, the file dialog answered with
    // `newer`, then the unsigned-file warning answered No, then answered Yes.
    const auto within = [&](ScriptedPrompter &p) {
        p.ExpectOpenExternally(url)
            .ExpectOpenFile(newer)
            .ExpectMessage(UnsignedFileText, mbNo)
            .ExpectMessage(UnsignedFileText, mbYes);
    };
    const int result = Run(
        program, prompts,
        [&](QDialog &d) {
            Click(d, "bbNext");
            EXPECT_TRUE(WaitForPage(d, TfmDownloadDefaults::paNetworkErrorId));
            auto *link = d.findChild<QLabel *>(QStringLiteral("laManualURL"));
            EXPECT_TRUE(link->text().contains(url));
            // Emitting linkActivated acts as a click on the link, which leads to the
            // open-externally prompt.
            Q_EMIT link->linkActivated(url);

            auto *edit = d.findChild<QLineEdit *>(QStringLiteral("edManualLoad"));
            const struct
            {
                QString text;
                // Next is enabled only for a path naming an existing file: not for an empty path,
                // a missing file or a folder.
                bool next;
            } typed[] = {{QString(), false},
                         {program.dir.filePath(QStringLiteral("none.xml")), false},
                         {program.dir.path(), false},
                         {program.Shipped(), true}};
            for (const auto &t : typed) {
                edit->setText(t.text);
                EXPECT_EQ(Enabled(d, "bbNext"), t.next) << t.text.toStdString();
            }
            // Browse is answered by the expected open-file prompt, which fills in `newer`.
            Click(d, "bbManualLoadBrowse");
            EXPECT_EQ(edit->text(), newer);
            // This Next raises the warning answered No, so the wizard stays on the error page.
            Click(d, "bbNext");
            EXPECT_EQ(Wizard(d).currentId(), TfmDownloadDefaults::paNetworkErrorId) << "the user said No";
            // The second warning is answered Yes, and the hand-picked file, being newer, gives the
            // newer text.
            Click(d, "bbNext");
            EXPECT_EQ(Wizard(d).currentId(), TfmDownloadDefaults::paFinishId);
            EXPECT_EQ(LabelText(d, "laFinishText"), NewerText);
            Click(d, "bbBack");
            EXPECT_EQ(Wizard(d).currentId(), TfmDownloadDefaults::paNetworkErrorId) << "Back follows the pages visited";
            return Click(d, "bbCancel");
        },
        within);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(program.UserCopy())) << "nothing is written before Finish";
}

// The shipped defaults name no address: nothing is downloaded, the wizard
// says that no address is configured (no network error, no proxy blamed,
// no link to nowhere), and a file the user was given still loads.
TEST_F(DownloadDefaults, WithoutAnAddressItSaysSoAndStillLoadsAFile)
{
    // An empty address, so the rewritten fixture names no address at all.
    Program program{QString()};
    const QString newer = fixturePath(QStringLiteral("datamodule/uk-2023.xml"));
    ScriptedPrompter prompts;
    const int result = Run(
        program, prompts,
        [&](QDialog &d) {
            Click(d, "bbNext");
            // Checked right after the click, with no wait, since nothing is downloaded.
            EXPECT_EQ(Wizard(d).currentId(), TfmDownloadDefaults::paNetworkErrorId);
            EXPECT_FALSE(Wizard(d).Downloading());
            const QWizardPage *page = Wizard(d).currentPage();
            EXPECT_EQ(page->title(), QStringLiteral("No update address is configured"));
            EXPECT_TRUE(page->subTitle().contains(QStringLiteral("names no address")))
                << page->subTitle().toStdString();
            // Neither the title nor the subtitle may mention a proxy, a firewall or a bad URL.
            for (const QString &text : {page->title(), page->subTitle()})
                for (const char *blame : {"proxy", "firewall", "URL using bad"})
                    EXPECT_FALSE(text.contains(QLatin1String(blame), Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_TRUE(d.findChild<QLabel *>(QStringLiteral("laManualURL"))->isHidden());
            uitest::Screenshot(&d, QStringLiteral("download-defaults-no-address"));
            d.findChild<QLineEdit *>(QStringLiteral("edManualLoad"))->setText(newer);
            // Loading the typed file raises the unsigned-file warning once, answered Yes.
            Click(d, "bbNext");
            EXPECT_EQ(Wizard(d).currentId(), TfmDownloadDefaults::paFinishId);
            EXPECT_EQ(LabelText(d, "laFinishText"), NewerText);
            return Click(d, "bbCancel");
        },
        [&](ScriptedPrompter &p) { p.ExpectMessage(UnsignedFileText, mbYes); });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(DownloadDefaults, BackFromTheFinishPageDownloadsAgain)
{
    Serve(QStringLiteral("datamodule/uk-2023.xml"));
    Program program(server.Url(QStringLiteral("/defaults.xml")));
    const int logged = server.Log().size();
    ScriptedPrompter prompts;
    Run(program, prompts, [&](QDialog &d) {
        Click(d, "bbNext");
        EXPECT_TRUE(WaitForPage(d, TfmDownloadDefaults::paFinishId));
        Click(d, "bbBack");
        EXPECT_EQ(Wizard(d).currentId(), TfmDownloadDefaults::paWelcomeId);
        EXPECT_TRUE(Enabled(d, "bbNext"));
        Click(d, "bbNext");
        EXPECT_TRUE(WaitForPage(d, TfmDownloadDefaults::paFinishId));
        EXPECT_EQ(LabelText(d, "laFinishText"), NewerText);
        return Click(d, "bbCancel");
    });
    // Each pass to the finish page requests the file and its signature, so two passes add four
    // requests.
    EXPECT_EQ(server.Log().size(), logged + 4) << "the file and its signature twice";
}

// The user's copy, the shipped file and the backups stay as they were; the
// wizard stays open so that the user may cancel.
TEST_F(DownloadDefaults, AnInstallThatFailsIsShownAndChangesNothing)
{
    Serve(QStringLiteral("datamodule/uk-2023.xml"));
    // A regular file named "file" makes "file/user" impossible to create as a folder.
    QTemporaryDir blocked;
    writeAll(blocked.filePath(QStringLiteral("file")), "a regular file");
    const struct
    {
        const char *name;
        QString userFolder;
        bool userCopyInForce;
        QString message; // part of it
    } cases[] = {
        {"disk full", {}, true, QStringLiteral("The defaults data could not be")},
        {"folder through a file", blocked.filePath(QStringLiteral("file/user")), false,
         QStringLiteral("could not be created")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Program program(server.Url(QStringLiteral("/defaults.xml")), c.userFolder, c.userCopyInForce);
        if (c.userCopyInForce) {
            ASSERT_EQ(program.dm->Defaults()->FileName, program.UserCopy());
        }
        const QDir before = QFileInfo(program.UserCopy()).dir();
        const QStringList filesBefore = before.entryList(QDir::Files);
        // A missing file reads as empty, so the case whose user folder never exists can be
        // compared as well.
        const auto contents = [](const QString &file) { return QFile::exists(file) ? readAll(file) : QByteArray(); };
        const QByteArray userBefore = contents(program.UserCopy());
        const QByteArray shipped = readAll(program.Shipped());

        ScriptedPrompter prompts;
        const int result = Run(
            program, prompts,
            [&](QDialog &d) {
                Click(d, "bbNext");
                EXPECT_TRUE(WaitForPage(d, TfmDownloadDefaults::paFinishId));
                EXPECT_EQ(LabelText(d, "laFinishText"), NewerText);
                {
                    // The DiskFull object exists only for the disk-full case and only while Finish
                    // is clicked; leaving the block destroys it.
                    std::optional<DiskFull> full;
                    if (c.userCopyInForce)
                        full.emplace();
                    Click(d, "bbFinish");
                }
                EXPECT_TRUE(d.isVisible()) << "the wizard stays open";
                EXPECT_EQ(Wizard(d).currentId(), TfmDownloadDefaults::paFinishId);
                return Click(d, "bbCancel");
            },
            [&](ScriptedPrompter &p) { p.ExpectMessageContaining(c.message); });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(readAll(program.Shipped()), shipped);
        EXPECT_EQ(contents(program.UserCopy()), userBefore);
        EXPECT_EQ(before.entryList(QDir::Files), filesBefore);
    }
}

TEST_F(DownloadDefaults, CancelEndsAStalledDownloadAtOnce)
{
    // The server holds this request open for 30 seconds, far longer than the checks below allow.
    Program program(server.Url(QStringLiteral("/stall?seconds=30")));
    ScriptedPrompter prompts;
    QElapsedTimer cancelling;
    const int result = Run(program, prompts, [&](QDialog &d) {
        Click(d, "bbNext");
        // Waits until the server has the request, so Cancel lands in the middle of the download.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.Log().size() == 1; }, 10000)) << "the server has the request";
        EXPECT_TRUE(Wizard(d).Downloading());
        EXPECT_FALSE(Enabled(d, "bbNext"));
        EXPECT_TRUE(d.findChild<QProgressBar *>(QStringLiteral("pbDownload"))->isVisible());
        uitest::Screenshot(&d, QStringLiteral("defaults-wizard-downloading"));
        cancelling.start();
        return Click(d, "bbCancel");
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // Every network task must end within 3 seconds of Cancel, long before the stall would end.
    EXPECT_TRUE(QTest::qWaitFor([] { return NetTask::RunningCount() == 0; }, 3000));
    EXPECT_LT(cancelling.elapsed(), 3000);
}

TEST_F(DownloadDefaults, DownloadsThroughAnAuthenticatingProxy)
{
    TinyProxy tinyproxy(QStringLiteral("tess"), QStringLiteral("s3cret"));
    // SaveProxyParams answers an empty string on success. The password is left out here and put in
    // the fake secret store instead.
    ASSERT_EQ(SaveProxyParams({true, tinyproxy.Port(), QStringLiteral("127.0.0.1"), QStringLiteral("tess"), {}}, proxy),
              QString());
    secrets.secrets.insert(QStringLiteral("proxy-password"), QStringLiteral("s3cret"));
    Serve(QStringLiteral("datamodule/uk-2023.xml"));
    Program program(server.Url(QStringLiteral("/defaults.xml")));
    ScriptedPrompter prompts;
    Run(program, prompts, [&](QDialog &d) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Wizard(d).ProxyLoaded(); }, 5000));
        // The welcome page shows the proxy as host:port.
        EXPECT_EQ(LabelText(d, "laProxyParams"), QStringLiteral("127.0.0.1:%1").arg(tinyproxy.Port()));
        uitest::Screenshot(&d, QStringLiteral("defaults-wizard-welcome-proxy"));
        Click(d, "bbNext");
        EXPECT_TRUE(WaitForPage(d, TfmDownloadDefaults::paFinishId));
        // The file arrived with HTTP status 200 through the proxy.
        EXPECT_EQ(Wizard(d).Status(), 200);
        EXPECT_EQ(LabelText(d, "laFinishText"), NewerText);
        return Click(d, "bbCancel");
    });
}

} // namespace
