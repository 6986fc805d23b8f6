// The proxy settings dialog through the prompt seam: what it loads and
// shows, what OK saves (the password to the keyring, never to the file),
// what Cancel leaves, a save that fails, and its two languages.

#include "FakeSecretStore.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ufmProxyParams.h"
#include "uProxySecret.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// Put writes this declaration ahead of every settings file, followed by one ProxyParams element.
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The keyring key for the password, which the fake keyring is filled and read by.
const QString PasswordKey = QStringLiteral("proxy-password");

template <class W>
W *Control(QDialog &d, const char *name)
{
    // A missing control is reported as a failure under its name, and null is still returned to the
    // caller.
    auto *w = d.findChild<W *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Waits until the dialog shows the settings read (the keyring answers later).
bool WaitFilled(QDialog &d)
{
    // Polls for up to 5000 ms and returns false if the dialog never reports itself filled.
    return QTest::qWaitFor([&] { return static_cast<TfmProxyParams &>(d).Filled(); }, 5000);
}

// A per-user, common and program folder in a temporary folder, and the
// settings store of one run over them and an in-memory keyring.
class ProxyDialog : public ::testing::Test
{
protected:
    // Only the program folder is made up front; the user and common folders come from Put, or from
    // a save.
    ProxyDialog() { QDir().mkpath(locations.ProgramFolder); }
    void Put(TProxyScope scope, const QByteArray &attributes)
    {
        // The attributes are written exactly as given, so tests can put in values the dialog must
        // cope with, such as a port that is not a number.
        const QString path = ProxyFilePath(locations, scope);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeAll(path, Declaration + "<ProxyParams " + attributes + "/>");
    }
    // What a later download of this run reads.
    TProxyParams LoadedNow(TPasswordRead read = TPasswordRead::Always)
    {
        // Load answers later through the callback, tied to this context object. If nothing arrives
        // within 5000 ms the test fails and default parameters are returned.
        QObject context;
        std::optional<TProxyParams> loaded;
        store.Load(
            &context, [&](const TProxyParams &p, bool) { loaded = p; }, read);
        EXPECT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 5000));
        return loaded.value_or(TProxyParams());
    }

    // Declared first, because locations uses its path, and store in turn uses the keyring, the
    // interface and the locations declared before it.
    QTemporaryDir dir;
    TProxyLocations locations{dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("common")),
                              dir.filePath(QStringLiteral("program"))};
    FakeSecretStore secrets;
    IUserInterface quiet;
    TProxySettingsStore store{secrets, quiet, locations};
    ScriptedPrompter prompts;
};

TEST_F(ProxyDialog, ShowsTheFileBesideTheProgramAndOkSavesTheUsersFile)
{
    // The program-folder file has authentication off ("0"), so the box starts unchecked, and "abc"
    // as port leaves the spin box at -1.
    Put(TProxyScope::Program, "server=\"shared.lan\" port=\"abc\" BasicAuthentication=\"0\" username=\"team\"");
    // The password comes only from the keyring, since the file has none.
    secrets.secrets.insert(PasswordKey, QStringLiteral("kept"));

    prompts.ExpectDialog(QStringLiteral("fmProxyParams"), [](QDialog &d) {
        EXPECT_FALSE(Control<QPushButton>(d, "bb__Ok")->isEnabled()) << "nothing to confirm before the settings came";
        EXPECT_TRUE(WaitFilled(d));
        EXPECT_EQ(Control<QLineEdit>(d, "edPRoxyServerName")->text(), QStringLiteral("shared.lan"));
        EXPECT_EQ(Control<QSpinBox>(d, "edProxyPort")->value(), -1) << "a port that is not a number";
        EXPECT_EQ(Control<QLineEdit>(d, "edPRoxyPAssword")->text(), QStringLiteral("kept"));
        EXPECT_EQ(Control<QLineEdit>(d, "edPRoxyPAssword")->echoMode(), QLineEdit::Password);

        // The two edits follow the box, clicked as a person clicks it.
        auto *box = Control<QCheckBox>(d, "ck__ProxyAuthentification");
        // Clicked three times the box goes off, on, off and ends on; the click after the edits
        // turns it off again, so OK saves false.
        for (const bool checked : {false, true, false}) {
            EXPECT_EQ(box->isChecked(), checked);
            EXPECT_EQ(Control<QLineEdit>(d, "edProxyUsername")->isEnabled(), checked);
            EXPECT_EQ(Control<QLineEdit>(d, "edPRoxyPAssword")->isEnabled(), checked);
            QTest::mouseClick(box, Qt::LeftButton);
        }
        Type(d, "edPRoxyServerName", QStringLiteral("proxy.lan"));
        Control<QSpinBox>(d, "edProxyPort")->setValue(3128);
        Type(d, "edProxyUsername", QStringLiteral("ann"));
        Type(d, "edPRoxyPAssword", QStringLiteral("typed secret"));
        QTest::mouseClick(box, Qt::LeftButton);
        return PressKey(d, Qt::Key_Return); // OK is the default button
    });
    // Every field is set beforehand to show the dialog overwrites all of them.
    TProxyParams params{true, 1, QStringLiteral("replaced"), {}, {}};
    ASSERT_TRUE(ShowProxyDialog(store, params));
    ASSERT_TRUE(prompts.Done());

    // Authentication off: the values are kept all the same.
    const TProxyParams typed{false, 3128, QStringLiteral("proxy.lan"), QStringLiteral("ann"),
                             QStringLiteral("typed secret")};
    EXPECT_EQ(params, typed);
    // The keyring is answered asynchronously, so the answer count must reach two before the saved
    // password is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.answered == 2; }));
    EXPECT_EQ(secrets.secrets.value(PasswordKey), QStringLiteral("typed secret"));
    // An outside reader finds the attributes in their order, the password empty.
    QByteArray read;
    // The script prints the root tag and then each attribute as key=value in file order, joined by
    // "|".
    const char *script = "import sys, xml.etree.ElementTree as E\n"
                         "r = E.parse(sys.argv[1]).getroot()\n"
                         "print(r.tag, *(k + '=' + v for k, v in r.attrib.items()), sep='|')\n";
    ASSERT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON),
                         {QStringLiteral("-c"), QLatin1String(script), ProxyFilePath(locations, TProxyScope::User)}, {},
                         &read),
              0);
    EXPECT_EQ(read, "ProxyParams|server=proxy.lan|port=3128|BasicAuthentication=0|username=ann|password=\n");

    // The user's file wins over the one beside the program from now on.
    TProxyParams fromFile;
    // Starting at Program shows that the load sets the scope to User.
    TProxyScope from = TProxyScope::Program;
    EXPECT_TRUE(LoadProxyParams(fromFile, locations, &from));
    EXPECT_EQ(from, TProxyScope::User);
    // A load through the store now gives the typed values, with the password taken from the
    // keyring.
    EXPECT_EQ(LoadedNow(), typed);
}

TEST_F(ProxyDialog, CancelSavesNothing)
{
    // Only the common file exists, with authentication on ("-1").
    Put(TProxyScope::Common, "server=\"p\" port=\"8080\" BasicAuthentication=\"-1\" username=\"u\"");
    // A key of 0 stands for clicking the Cancel button instead of pressing a key.
    for (const int key : {int(Qt::Key_Escape), 0}) {
        SCOPED_TRACE(key ? "Escape" : "Cancel");
        prompts.ExpectDialog(QStringLiteral("fmProxyParams"), [key](QDialog &d) {
            EXPECT_TRUE(WaitFilled(d));
            Type(d, "edPRoxyServerName", QStringLiteral("changed"));
            Type(d, "edPRoxyPAssword", QStringLiteral("changed"));
            return key ? PressKey(d, key) : Click(d, "bb__Cancel");
        });
        TProxyParams params;
        EXPECT_FALSE(ShowProxyDialog(store, params));
        EXPECT_TRUE(prompts.Done());
    }
    // A short wait lets any asynchronous write happen before the checks that none did.
    QTest::qWait(20);
    EXPECT_FALSE(QFileInfo::exists(ProxyFilePath(locations, TProxyScope::User)));
    // Neither a keyring write nor a removal happened.
    EXPECT_EQ(secrets.writes + secrets.removes, 0);
}

TEST_F(ProxyDialog, ASaveThatFailsIsShownAndTheValuesServeTheRun)
{
    // The user's folder lies under a regular file: no write can succeed, not even as root.
    writeAll(dir.filePath(QStringLiteral("plain")), "x");
    // The user folder lies below a regular file, so the folder cannot be made and the save fails.
    locations.UserFolder = dir.filePath(QStringLiteral("plain/tessaly"));
    TProxySettingsStore blocked(secrets, quiet, locations);

    prompts
        .ExpectDialog(QStringLiteral("fmProxyParams"),
                      [](QDialog &d) {
                          EXPECT_TRUE(WaitFilled(d));
                          Type(d, "edPRoxyServerName", QStringLiteral("proxy.lan"));
                          return Click(d, "bb__Ok");
                      })
        .ExpectMessageContaining(QStringLiteral("The proxy settings could not be saved.\r\n\r\n"));
    TProxyParams params;
    // OK still counts as accepted even though the save failed, and params gets the typed server.
    EXPECT_TRUE(ShowProxyDialog(blocked, params)) << "the values serve this run";
    ASSERT_TRUE(prompts.Done());
    EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Error);
    EXPECT_GT(prompts.Records().last().text.size(),
              QStringLiteral("The proxy settings could not be saved.\r\n\r\n").size())
        << "with the reason";
    EXPECT_EQ(params.Server, QStringLiteral("proxy.lan"));

    QObject context;
    std::optional<TProxyParams> later;
    // The failing store still gives the dialog's values to a later load in the same run.
    blocked.Load(&context, [&](const TProxyParams &p, bool) { later = p; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.has_value(); }));
    EXPECT_EQ(later->Server, QStringLiteral("proxy.lan")) << "the next download of this run uses them";
}

// The wizards pass their translation; without one the design's French stays.
// Screenshots of both, with authentication on and off.
TEST_F(ProxyDialog, ShowsFrenchOrTheWizardsEnglish)
{
    // A user file with authentication on, shown in both languages.
    Put(TProxyScope::User, "server=\"proxy.example.lan\" port=\"3128\" BasicAuthentication=\"-1\" username=\"ann\"");
    secrets.secrets.insert(PasswordKey, QStringLiteral("secret"));
    const struct
    {
        const char *name;
        // An empty translation leaves the French texts of the design.
        TTranslate translate;
        QStringList texts; // caption, labels, box, OK, Cancel
    } cases[] = {
        {"fr",
         {},
         {"Paramètres du Proxy", "Nom du serveur", "Port du serveur", "Identifiant", "Mot de passe",
          "Paramètres d'autorisation", "&Ok", "&Annuler"}},
        {"en",
         UpgradeEnglishText,
         {"Proxy parameters", "Server name", "Server port", "Username", "Password", "Authentification parameters",
          "&ok", "Cancel"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        prompts.ExpectDialog(QStringLiteral("fmProxyParams"), [&](QDialog &d) {
            EXPECT_TRUE(WaitFilled(d));
            const QStringList shown = {d.windowTitle(),
                                       Control<QLabel>(d, "la__ProxyServername")->text(),
                                       Control<QLabel>(d, "la__ProxyPort")->text(),
                                       Control<QLabel>(d, "la__Username")->text(),
                                       Control<QLabel>(d, "la__Password")->text(),
                                       Control<QCheckBox>(d, "ck__ProxyAuthentification")->text(),
                                       Control<QPushButton>(d, "bb__Ok")->text(),
                                       Control<QPushButton>(d, "bb__Cancel")->text()};
            EXPECT_EQ(shown, c.texts);
            // OK is the default button in both languages, which is why Return accepts the dialog
            // in the first test.
            EXPECT_TRUE(Control<QPushButton>(d, "bb__Ok")->isDefault());
            uitest::Screenshot(&d, QStringLiteral("proxy-params-") + name);
            // Clicking turns authentication off for the second screenshot; Cancel then saves
            // nothing.
            Control<QCheckBox>(d, "ck__ProxyAuthentification")->click();
            uitest::Screenshot(&d, QStringLiteral("proxy-params-") + name + QStringLiteral("-no-auth"));
            return Click(d, "bb__Cancel");
        });
        TProxyParams params;
        EXPECT_FALSE(ShowProxyDialog(store, params, c.translate));
        EXPECT_TRUE(prompts.Done());
    }
}

} // namespace
