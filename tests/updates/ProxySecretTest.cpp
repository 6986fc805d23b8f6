/*
 * Tests TProxySettingsStore, which keeps the proxy settings file but moves the password into a
 * secret store and leaves an empty password attribute in the user's file. The fixture is templated
 * on the store type, so the same steps run against an in-memory fake and the real keychain
 * library. The store is built on first use, and resetting it stands for a new run of the program:
 * the secrets and the user interface survive, but anything held only in the old store's memory is
 * lost. Loading is asynchronous; the answer arrives later through the event loop, to a context
 * object. The tests wait on the fake's reply counter because writes to the store also finish
 * later.
 */
#include "uProxySecret.h"

#include "FakeSecretStore.h"
#include "FakeUserInterface.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace testsupport;

namespace {

const QByteArray kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds the parameters used throughout, with authentication on unless told otherwise and only the
// password varying.
TProxyParams WithAuth(const char *password, bool auth = true)
{
    return {auth, 3128, QStringLiteral("proxy.lan"), QStringLiteral("ann"), QString::fromUtf8(password)};
}

// A proxy settings store over temporary locations; `Load` waits for the answer.
template <typename Secrets>
class SettingsFixture
{
public:
    SettingsFixture()
    {
        locations = {dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("common")),
                     dir.filePath(QStringLiteral("program"))};
        // Only the program folder exists at first; a save has to create the user folder itself.
        QDir().mkpath(locations.ProgramFolder);
    }

    TProxySettingsStore &Store()
    {
        // Built lazily, so a test that resets the pointer gets a fresh store over the same
        // secrets, interface and folders.
        if (!store)
            store = std::make_unique<TProxySettingsStore>(secrets, ui, locations);
        return *store;
    }

    // The context lives in this frame, so any answer must arrive while qWaitFor runs the event
    // loop. The result is empty if none comes within the timeout, and the callback's flag is
    // ignored.
    std::optional<TProxyParams> Load(TPasswordRead read = TPasswordRead::WhenNeeded, int timeoutMs = 5000)
    {
        QObject context;
        std::optional<TProxyParams> loaded;
        Store().Load(
            &context, [&](const TProxyParams &params, bool) { loaded = params; }, read);
        (void)QTest::qWaitFor([&] { return loaded.has_value(); }, timeoutMs);
        return loaded;
    }

    // Reads the user scope file so the tests can check that no password text was written to disk.
    QByteArray UserFile() const { return readAll(ProxyFilePath(locations, TProxyScope::User)); }

    QTemporaryDir dir;
    TProxyLocations locations;
    Secrets secrets;
    FakeUserInterface ui;
    std::unique_ptr<TProxySettingsStore> store;
};

using FakeKeyring = SettingsFixture<FakeSecretStore>;
// The key under which the store keeps the password, as the fake's contents show.
const QString kKey = QStringLiteral("proxy-password");

// A save stores the password even while authentication is off. Loading with Always reads it back,
// while loading with WhenNeeded and authentication off returns none and makes no read. Saving an
// empty password deletes the key. The reply count reaches 3 as one write, one read and one delete,
// since the WhenNeeded load asked nothing.
TEST(ProxyKeyring, SavesThePasswordInTheKeyringAndRemovesItWhenEmptied)
{
    FakeKeyring f;
    // The values are saved even while authentication is off.
    EXPECT_EQ(f.Store().Save(WithAuth("typed secret", false)), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets.answered == 1; }));
    EXPECT_EQ(f.secrets.secrets.value(kKey), QStringLiteral("typed secret"));
    EXPECT_TRUE(f.UserFile().contains("password=\"\""));
    EXPECT_FALSE(f.UserFile().contains("typed secret"));

    EXPECT_EQ(f.Load(TPasswordRead::Always)->Password, QStringLiteral("typed secret")) << "the dialog shows it";
    const int reads = f.secrets.reads;
    EXPECT_EQ(f.Load()->Password, QString()) << "a download without authentication needs none";
    EXPECT_EQ(f.secrets.reads, reads) << "nor asks the keyring";

    EXPECT_EQ(f.Store().Save(WithAuth("")), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets.answered == 3; }));
    EXPECT_FALSE(f.secrets.secrets.contains(kKey));
    EXPECT_EQ(f.Load()->Password, QString());
    EXPECT_TRUE(f.ui.messages.isEmpty());
}

// Loading a user file with a clear password returns it, writes it to the store (the first reply),
// and rewrites the file without it. A fresh store then finds the password in the store.
TEST(ProxyKeyring, AClearPasswordInTheUsersFileMovesToTheKeyring)
{
    FakeKeyring f;
    QDir().mkpath(f.locations.UserFolder);
    writeAll(ProxyFilePath(f.locations, TProxyScope::User),
             kXmlDeclaration + "<ProxyParams server=\"proxy.lan\" port=\"3128\" BasicAuthentication=\"-1\" "
                               "username=\"ann\" password=\"old clear\"/>");
    EXPECT_EQ(f.Load(), WithAuth("old clear"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets.answered == 1; }));
    EXPECT_EQ(f.secrets.secrets.value(kKey), QStringLiteral("old clear"));
    EXPECT_FALSE(f.UserFile().contains("old clear"));

    // A fresh run finds it in the keyring.
    f.store.reset();
    EXPECT_EQ(f.Load(), WithAuth("old clear"));
}

// A clear password in the program location is used as it stands, with no write to the store and no
// change to the file.
TEST(ProxyKeyring, AClearPasswordElsewhereIsUsedAsRead)
{
    FakeKeyring f;
    const QByteArray text = kXmlDeclaration +
                            "<ProxyParams server=\"proxy.lan\" port=\"3128\" BasicAuthentication=\"-1\" "
                            "username=\"ann\" password=\"shared\"/>";
    writeAll(ProxyFilePath(f.locations, TProxyScope::Program), text);
    EXPECT_EQ(f.Load(), WithAuth("shared"));
    // Gives any stray asynchronous write time to show up before the write count is checked.
    QTest::qWait(50);
    EXPECT_EQ(f.secrets.writes, 0);
    EXPECT_EQ(readAll(ProxyFilePath(f.locations, TProxyScope::Program)), text);
}

// With the store unreachable, a save still succeeds and the password serves this run only. A
// single warning is shown, made of the fixed text, two CRLF pairs and the store's reason. A second
// save adds no warning, the password stays off disk, and a new run gets the other fields with an
// empty password.
TEST(ProxyKeyring, WithoutAKeyringThePasswordServesTheRunAndTheUserIsToldOnce)
{
    FakeKeyring f;
    f.secrets.unreachable = QStringLiteral("No D-Bus daemon running");
    EXPECT_EQ(f.Store().Save(WithAuth("typed")), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets.answered == 1; }));
    ASSERT_EQ(f.ui.messages.size(), 1);
    EXPECT_EQ(f.ui.messages[0].kind, TMsgKind::Warning);
    EXPECT_EQ(f.ui.messages[0].text,
              QStringLiteral("The system keyring could not be reached, so the proxy password will be kept only until "
                             "Tessaly closes.\r\n\r\nNo D-Bus daemon running"));
    EXPECT_EQ(f.Load(), WithAuth("typed"));

    EXPECT_EQ(f.Store().Save(WithAuth("typed again")), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets.answered >= 2; }));
    EXPECT_EQ(f.ui.messages.size(), 1) << "once per run";
    EXPECT_EQ(f.Load(), WithAuth("typed again"));
    EXPECT_FALSE(f.UserFile().contains("typed"));

    f.store.reset(); // the next run has nothing
    EXPECT_EQ(f.Load(), WithAuth(""));
}

// A save whose file cannot be written returns an error, yet the next load returns what was typed
// rather than the older file, and the password still reaches the store (the second reply). A new
// run reads only the disk, where no readable file remains, so it gets the defaults.
TEST(ProxyKeyring, SettingsTheFileCannotKeepServeTheRun)
{
    FakeKeyring f;
    ASSERT_EQ(f.Store().Save(WithAuth("old", false)), QString());
    // The user's folder becomes a path through a regular file: writes fail,
    // even for root.
    QDir(f.locations.UserFolder).removeRecursively();
    writeAll(f.locations.UserFolder, "not a folder");

    const TProxyParams typed = WithAuth("new secret");
    EXPECT_NE(f.Store().Save(typed), QString());
    EXPECT_EQ(f.Load(), typed) << "what was typed, not the old file";
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets.answered == 2; }));
    EXPECT_EQ(f.secrets.secrets.value(kKey), QStringLiteral("new secret"));

    f.store.reset(); // the next run finds what the disk holds
    EXPECT_EQ(f.Load(), TProxyParams());
}

// The callback never runs inside Load itself, and once its context object is destroyed it is not
// run at all, even after the event loop has had time.
TEST(ProxyKeyring, AnswersLaterAndNeverToAContextThatIsGone)
{
    FakeKeyring f;
    ASSERT_EQ(f.Store().Save(WithAuth("pw")), QString());
    int calls = 0;
    {
        QObject context;
        f.Store().Load(&context, [&](const TProxyParams &, bool) { ++calls; });
        EXPECT_EQ(calls, 0) << "never inside the call";
    }
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
}

// The real keyring library, with a session bus that is not there.
TEST(ProxyKeyring, AnUnreachableSystemKeyringKeepsThePasswordForTheRun)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // An address to a socket that does not exist makes the real session bus unreachable; the scope
    // guard restores the old value when the test ends.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessaly-test-bus");
    const auto restore = qScopeGuard([&] { qputenv("DBUS_SESSION_BUS_ADDRESS", bus); });
    SettingsFixture<KeychainSecretStore> f;
    EXPECT_EQ(f.Store().Save(WithAuth("typed")), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.ui.messages.isEmpty(); }, 20000));
    // The warning starts with the store's fixed text and is longer than it, because the library's
    // reason is appended.
    EXPECT_TRUE(f.ui.messages[0].text.startsWith(TProxySettingsStore::KeyringWarning));
    EXPECT_GT(f.ui.messages[0].text.size(), TProxySettingsStore::KeyringWarning.size()) << "with the keyring's reason";
    EXPECT_EQ(f.Load(), WithAuth("typed"));
    EXPECT_FALSE(f.UserFile().contains("typed"));
}

// Run by real_keyring.sh against a throwaway Secret Service.
class RealKeyring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipped unless the environment variable is set, because a real secret service must be
        // running.
        if (qEnvironmentVariableIsEmpty("TESSALY_REAL_KEYRING"))
            GTEST_SKIP() << "needs the keyring that real_keyring.sh starts";
    }

    // Asks the command-line lookup tool for the secret stored under these attributes and returns
    // its output, which is empty when nothing is stored. The exit status is not checked.
    static QByteArray Lookup()
    {
        QByteArray out;
        runProgram(QStringLiteral("secret-tool"),
                   {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Tessaly"),
                    QStringLiteral("user"), QStringLiteral("proxy-password")},
                   {}, &out);
        return out;
    }
};

// A full cycle against a real service: the saved password appears there and not in the file, a new
// run reads it back, and saving an empty password removes it. No warning is shown at any point.
TEST_F(RealKeyring, StoresReadsBackAndRemovesThePassword)
{
    SettingsFixture<KeychainSecretStore> f;
    EXPECT_EQ(f.Store().Save(WithAuth("k3yring pass")), QString());
    ASSERT_TRUE(QTest::qWaitFor([] { return Lookup() == "k3yring pass"; }, 10000)) << Lookup().toStdString();
    EXPECT_FALSE(f.UserFile().contains("k3yring"));
    EXPECT_TRUE(f.ui.messages.isEmpty());

    f.store.reset(); // a fresh run reads it from the keyring
    EXPECT_EQ(f.Load(TPasswordRead::WhenNeeded, 10000), WithAuth("k3yring pass"));

    EXPECT_EQ(f.Store().Save(WithAuth("")), QString());
    ASSERT_TRUE(QTest::qWaitFor([] { return Lookup().isEmpty(); }, 10000));
    f.store.reset();
    EXPECT_EQ(f.Load(TPasswordRead::Always, 10000), WithAuth(""));
    EXPECT_TRUE(f.ui.messages.isEmpty());
}

} // namespace
