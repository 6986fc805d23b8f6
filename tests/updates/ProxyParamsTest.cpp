/*
 * Tests the proxy settings file helpers: reading the root element's attributes with fallbacks, the
 * order in which the user, common and program locations are tried, saving the user's file without
 * the password, how a failed save is reported, copying settings into a request, and plain text
 * file loading and saving. The fixture makes a temporary folder holding three location paths. Only
 * the common and program folders are created, so each save must make the user folder itself. Put
 * writes raw bytes at the path ProxyFilePath gives for a scope. Every test checks both the
 * returned flag or error text and the parameters left behind.
 */
#include "TessalyError.h"
#include "uNetTransfer.h"
#include "uProxyParams.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

// Prepended to every well-formed case, because the table below expects a document without this
// declaration to be refused.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Three empty folders standing for the user, common and program locations.
class ProxyFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Given in user, common, program order, which is the order the folder fields UserFolder,
        // CommonFolder and ProgramFolder are read back in the tests.
        locations = {dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("common")),
                     dir.filePath(QStringLiteral("program"))};
        // The user folder is left absent on purpose, so that SaveProxyParams is shown to create
        // it.
        for (const QString &folder : {locations.CommonFolder, locations.ProgramFolder})
            QDir().mkpath(folder);
    }

    void Put(TProxyScope scope, const QByteArray &text)
    {
        const QString path = ProxyFilePath(locations, scope);
        // Creates the parent of the scope's file, so Put also works for the user scope, whose
        // folder SetUp does not make.
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeAll(path, text);
    }

    QTemporaryDir dir;
    TProxyLocations locations;
};

// Fields go in the order auth flag, port, server, user name, password; the last two default to
// empty for the cases that do not set them.
TProxyParams Params(bool auth, int port, const char *server, const char *user = "", const char *password = "")
{
    return {auth, port, QString::fromUtf8(server), QString::fromUtf8(user), QString::fromUtf8(password)};
}

// Each case writes the program file and loads into values that are not the defaults. A failed load
// must therefore reset them to defaults rather than keep them. The expected values show the rules:
// a missing port gives 80, a non-numeric or empty port gives -1, the root name is matched
// case-sensitively, and BasicAuthentication is true only for "-1" or "True" in any case, so "yes"
// is false. A windows-1252 byte 0xE9 comes back as UTF-8 é.
TEST_F(ProxyFiles, ReadsTheAttributesOrFallsBackToTheDefaults)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        bool loaded;
        TProxyParams params;
    };
    const auto root = [](const QByteArray &attributes) { return kDeclaration + "<ProxyParams " + attributes + "/>"; };
    const auto auth = [&](const QByteArray &value) {
        return root("server=\"p\" port=\"8080\" BasicAuthentication=\"" + value + "\"");
    };
    // A value-initialised TProxyParams, which is the expected result of every load that fails.
    const TProxyParams defaults;
    const Case cases[] = {
        {"all five",
         root("server=\"proxy.lan\" port=\"3128\" BasicAuthentication=\"-1\" username=\"ann\" password=\"pw\""), true,
         Params(true, 3128, "proxy.lan", "ann", "pw")},
        {"the root in another case", kDeclaration + "<proxyparams server=\"proxy.lan\" port=\"3128\"/>", false,
         defaults},
        {"no declaration", "<ProxyParams server=\"proxy.lan\" port=\"3128\"/>", false, defaults},
        {"not XML after the declaration", kDeclaration + "<ProxyParams server=\"proxy.lan\"", false, defaults},
        {"an empty file", "", false, defaults},
        {"no port", root("server=\"proxy.lan\""), true, Params(false, 80, "proxy.lan")},
        {"a port that is no number", root("server=\"proxy.lan\" port=\"abc\""), true, Params(false, -1, "proxy.lan")},
        {"an empty port", root("server=\"proxy.lan\" port=\"\""), true, Params(false, -1, "proxy.lan")},
        {"authentication -1", auth("-1"), true, Params(true, 8080, "p")},
        {"authentication 0", auth("0"), true, Params(false, 8080, "p")},
        {"authentication True", auth("True"), true, Params(true, 8080, "p")},
        {"authentication false", auth("false"), true, Params(false, 8080, "p")},
        {"authentication yes", auth("yes"), true, Params(false, 8080, "p")},
        {"authentication empty", auth(""), true, Params(false, 8080, "p")},
        {"a Windows-1252 document",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><ProxyParams server=\"caf\xE9\"/>", true,
         Params(false, 80, "caf\xC3\xA9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Put(TProxyScope::Program, c.text);
        // These deliberate leftovers show whether a failed load overwrites the output instead of
        // leaving it as it was.
        TProxyParams params = Params(true, 1, "left over", "x", "y");
        EXPECT_EQ(LoadProxyParams(params, locations), c.loaded);
        EXPECT_EQ(params, c.params);
    }
}

// The user scope is tried first, then common, then program; each step below adds a higher-priority
// file and checks that it takes over.
TEST_F(ProxyFiles, TheFirstExistingLocationWins)
{
    TProxyParams params;
    TProxyScope from = TProxyScope::User;
    EXPECT_FALSE(LoadProxyParams(params, locations)) << "no file anywhere";

    Put(TProxyScope::Program, kDeclaration + "<ProxyParams server=\"program\"/>");
    EXPECT_TRUE(LoadProxyParams(params, locations, &from));
    EXPECT_EQ(params.Server, QStringLiteral("program"));
    EXPECT_EQ(from, TProxyScope::Program);

    Put(TProxyScope::Common, kDeclaration + "<ProxyParams server=\"common\"/>");
    EXPECT_TRUE(LoadProxyParams(params, locations, &from));
    EXPECT_EQ(params.Server, QStringLiteral("common"));
    EXPECT_EQ(from, TProxyScope::Common);

    // SaveProxyParams returns an empty string on success and writes the user scope, as the next
    // load's reported scope confirms.
    ASSERT_EQ(SaveProxyParams(Params(false, 8080, "user"), locations), QString());
    EXPECT_TRUE(LoadProxyParams(params, locations, &from));
    EXPECT_EQ(params.Server, QStringLiteral("user"));
    EXPECT_EQ(from, TProxyScope::User);

    // A broken first file does not fall through to the next one.
    Put(TProxyScope::User, "garbage");
    // When the first existing file fails to parse, the load returns false and resets the output to
    // defaults, even though valid common and program files still exist.
    EXPECT_FALSE(LoadProxyParams(params, locations));
    EXPECT_EQ(params, TProxyParams());

    // An unknown location is skipped, not taken for a relative "proxy.dat".
    TProxyLocations partial = locations;
    partial.UserFolder.clear();
    partial.CommonFolder.clear();
    // An empty folder yields an empty path, and the load then moves on to the program location.
    EXPECT_EQ(ProxyFilePath(partial, TProxyScope::User), QString());
    EXPECT_TRUE(LoadProxyParams(params, partial, &from));
    EXPECT_EQ(from, TProxyScope::Program);
}

TEST_F(ProxyFiles, SavesTheUsersFileWithoutThePassword)
{
    // The user name holds quotes, an apostrophe, markup characters and a non-ASCII letter, to show
    // they are escaped and read back intact.
    const TProxyParams saved = Params(true, 3128, "proxy.lan", "ann \"o'<&>\" \xC3\xA9", "typed secret");
    ASSERT_EQ(SaveProxyParams(saved, locations), QString()) << "the missing user folder is made";
    const QString path = ProxyFilePath(locations, TProxyScope::User);
    EXPECT_FALSE(readAll(path).contains("typed secret"));

    // An outside reader sees the document as specified, attributes in order.
    QByteArray out;
    // The script prints the root tag and then each attribute in document order. The expected text
    // therefore fixes the order server, port, BasicAuthentication, username, password, the true
    // flag written as -1, and an empty password attribute.
    const char *script = "import sys, xml.etree.ElementTree as E\n"
                         "r = E.parse(sys.argv[1]).getroot()\n"
                         "print(r.tag)\n"
                         "for k, v in r.attrib.items(): print(k + '=' + v)\n";
    ASSERT_EQ(
        runProgram(QStringLiteral(TESSALY_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(script), path}, {}, &out),
        0);
    EXPECT_EQ(QString::fromUtf8(out),
              QStringLiteral("ProxyParams\nserver=proxy.lan\nport=3128\nBasicAuthentication=-1\n"
                             "username=ann \"o'<&>\" \u00E9\npassword=\n"));
    // Checked because loading refuses a file that lacks the XML declaration.
    EXPECT_TRUE(readAll(path).startsWith("<?xml"));

    TProxyParams read;
    EXPECT_TRUE(LoadProxyParams(read, locations));
    // A save followed by a load gives back everything except the password, which is never written.
    TProxyParams expected = saved;
    expected.Password.clear();
    EXPECT_EQ(read, expected);

    ASSERT_EQ(SaveProxyParams(Params(false, -1, ""), locations), QString());
    EXPECT_TRUE(LoadProxyParams(read, locations));
    // A port of -1 is written and read back as -1; it is not replaced by the 80 used when the
    // attribute is missing.
    EXPECT_EQ(read, Params(false, -1, "")) << "a -1 port read from a file survives a save";
}

TEST_F(ProxyFiles, ASaveThatCannotBeWrittenSaysWhyAndLeavesTheOldFile)
{
    ASSERT_EQ(SaveProxyParams(Params(false, 80, "old"), locations), QString());
    // A path through a regular file fails even for root, unlike permission bits.
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    writeAll(blocker, "x");
    TProxyLocations blocked = locations;
    // A folder under a regular file cannot be created, so the save must fail and return a
    // non-empty reason.
    blocked.UserFolder = blocker + QStringLiteral("/tessaly");
    EXPECT_NE(SaveProxyParams(Params(false, 80, "new"), blocked), QString());

    // A text XML cannot carry is refused, not written half.
    const QString before = QString::fromUtf8(readAll(ProxyFilePath(locations, TProxyScope::User)));
    // The control character U+0001 cannot appear in an XML 1.0 document, so the save is refused
    // before anything is written. The previous file stays byte for byte the same.
    EXPECT_NE(SaveProxyParams(Params(false, 80, "bad\x01name"), locations), QString());
    EXPECT_EQ(QString::fromUtf8(readAll(ProxyFilePath(locations, TProxyScope::User))), before);
}

TEST(ApplyProxyParams, SetsTheProxyOnlyWithAServer)
{
    TNetRequest request;
    // Returns "server:port" and copies all the parameters, password included, into request.Proxy.
    EXPECT_EQ(ApplyProxyParams(request, Params(true, 8080, "P", "u", "pw")), QStringLiteral("P:8080"));
    EXPECT_EQ(request.Proxy, Params(true, 8080, "P", "u", "pw"));

    // With an empty server the result is empty and the request's proxy is cleared, password too,
    // rather than keeping the earlier proxy.
    EXPECT_EQ(ApplyProxyParams(request, Params(true, 3128, "", "u", "pw")), QString());
    EXPECT_EQ(request.Proxy.Server, QString()) << "an empty server clears the proxy";
    EXPECT_EQ(request.Proxy.Password, QString());
}

TEST(TextFiles, LoadRaisesOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // The second argument chooses between an empty result and an EInOutError for a missing file.
    EXPECT_EQ(LoadTextFile(missing, false), QByteArray());
    EXPECT_THROW(LoadTextFile(missing, true), EInOutError);

    const QString path = dir.filePath(QStringLiteral("t.txt"));
    // SaveTextFile returns an empty string on success and keeps an embedded NUL, so all three
    // bytes come back.
    EXPECT_EQ(SaveTextFile(path, QByteArray("a\0b", 3)), QString());
    EXPECT_EQ(LoadTextFile(path, true), QByteArray("a\0b", 3));
    const QString unwritable = dir.filePath(QStringLiteral("no/such/folder/t.txt"));
    // A failed save returns a reason that names the file.
    EXPECT_TRUE(SaveTextFile(unwritable, "x").contains(QLatin1String("t.txt")));
}

} // namespace
