// Downloaded defaults and their detached signature: openssl's signature
// accepted for its scheme and every change refused, ours checked by openssl,
// what the packaging tool signs, the address of the signature, the
// addresses refused, and the download of both from the local servers,
// where only a file signed for the scheme over https comes through.

#include "LocalServers.h"
#include "SimpleXml.h"
#include "SigningKey.h"
#include "TestSupport.h"
#include "uSignedDefaults.h"
#include "uUpgradeSignature.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

// CRLF line ends and a UTF-8 byte pair in the body mean any change of line ends or encoding alters
// the signed bytes. The "2023" text is what the tamper cases replace.
const QByteArray Defaults = "<?xml version=\"1.0\"?>\r\n<VYK Lastmodification=\"20230301120000\">\xC3\xA9</VYK>\r\n";

TEST(DefaultsSignature, OpensslsIsAcceptedForItsSchemeAndEveryChangeRefused)
{
    const SigningKey key, other;
    // The signature text is a three-character "v2:" prefix followed by base64, which is why later
    // cases strip three characters or splice after the prefix.
    const QByteArray signature = key.SignatureFile(Defaults);
    ASSERT_EQ(CheckDefaultsSignature(Product, stUK, Defaults, signature, key.PublicKey()), TDefaultsSignature::Valid);

    using enum TDefaultsSignature;
    // The decoded signature bytes, used below to build a truncated 63-byte signature and an
    // unencoded one.
    const QByteArray raw = QByteArray::fromBase64(signature.mid(3));
    // Only specific cases get their own result: a signature made for the Irish scheme gives
    // OtherScheme, one over the bytes alone gives EarlierFormat, and an empty one gives Missing.
    // Every other altered file, key or signature, including padding past MaxDefaultsSignatureSize
    // and a key that cannot be used, gives Mismatch.
    const struct
    {
        const char *name;
        QByteArray defaults, signature, key;
        TDefaultsSignature expected;
    } cases[] = {
        {"one byte of the file", QByteArray(Defaults).replace("2023", "2024"), signature, key.PublicKey(), Mismatch},
        {"a line end added", Defaults + "\r\n", signature, key.PublicKey(), Mismatch},
        {"another key", Defaults, signature, other.PublicKey(), Mismatch},
        {"another key's signature", Defaults, other.SignatureFile(Defaults), key.PublicKey(), Mismatch},
        {"signed for the Irish scheme", Defaults, key.SignatureFile(Defaults, "Irish"), key.PublicKey(), OtherScheme},
        {"signed as the bytes alone, as before", Defaults, key.EarlierSignatureFile(Defaults), key.PublicKey(),
         EarlierFormat},
        {"no signature", Defaults, {}, key.PublicKey(), Missing},
        {"63 bytes", Defaults, "v2:" + raw.left(63).toBase64(), key.PublicKey(), Mismatch},
        {"not base64", Defaults, "v2:!" + signature.mid(4), key.PublicKey(), Mismatch},
        {"unmarked, not a signature", Defaults, "just text", key.PublicKey(), Mismatch},
        {"raw bytes, not base64", Defaults, raw, key.PublicKey(), Mismatch},
        {"padded past the size read", Defaults, signature + QByteArray(MaxDefaultsSignatureSize, ' '), key.PublicKey(),
         Mismatch},
        {"no usable key", Defaults, signature, UpgradeKeyFromSetting(QStringLiteral("AAAA")), Mismatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckDefaultsSignature(Product, stUK, c.defaults, c.signature, c.key), c.expected);
    }
    // Blanks and a line end around the signature text are accepted, unlike padding long enough to
    // pass the size limit.
    EXPECT_EQ(CheckDefaultsSignature(Product, stUK, Defaults, "  " + signature.trimmed() + "\r\n", key.PublicKey()),
              Valid)
        << "blanks around the text";
    // A UK signature checked under the Irish scheme is also reported as OtherScheme, so the scheme
    // is recognised in both directions.
    EXPECT_EQ(CheckDefaultsSignature(Product, stIrish, Defaults, signature, key.PublicKey()), OtherScheme);
    // The product name is part of what is signed, so another product's check is a plain mismatch.
    EXPECT_EQ(CheckDefaultsSignature(QStringLiteral("Other"), stUK, Defaults, signature, key.PublicKey()), Mismatch)
        << "another product's";
}

// For each fixture the scheme comes from the file name, and "DEFAULTS.XML" counts as UK, so the
// name match ignores case. The signature is checked by both the program's own check and an
// external one.
TEST(DefaultsSignature, OursVerifiesWithOpensslOverTheSchemeAndTheBytes)
{
    const SigningKey key;
    QTemporaryDir dir;
    const struct
    {
        const char *fixture, *name, *scheme;
    } cases[] = {
        {"datamodule/uk-2022.xml", "defaults.xml", "UK"},
        {"datamodule/irish.xml", "defaults.irish.xml", "Irish"},
        {"datamodule/uk-2023.xml", "DEFAULTS.XML", "UK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QLatin1String(c.name));
        const QByteArray bytes = readAll(fixturePath(QLatin1String(c.fixture)));
        writeAll(file, bytes);
        // On success Error is empty, Text carries the "v2:" prefix, and Base64 holds the bare
        // signature.
        const TSignature signature = SignDefaultsFile(Product, file, key.KeyFile());
        ASSERT_TRUE(signature.Error.isEmpty()) << signature.Error.toStdString();
        EXPECT_TRUE(signature.Text().startsWith(QLatin1String("v2:")));
        const TSchemeType scheme = QByteArray(c.scheme) == "UK" ? stUK : stIrish;
        EXPECT_EQ(CheckDefaultsSignature(Product, scheme, bytes, signature.Text().toLatin1(), key.PublicKey()),
                  TDefaultsSignature::Valid);

        // What a publisher's own tools check: the purpose, the format and the
        // scheme, a line each, before the bytes.
        EXPECT_TRUE(OpensslVerifies(key.KeyFile(), "Verdalis defaults file\n2\n" + QByteArray(c.scheme) + '\n' + bytes,
                                    signature.Base64.toLatin1()));
    }
    // A file that does not exist, or a key file that does not exist, yields a non-empty Error
    // rather than a signature.
    EXPECT_FALSE(
        SignDefaultsFile(Product, dir.filePath(QStringLiteral("none/defaults.xml")), key.KeyFile()).Error.isEmpty());
    EXPECT_FALSE(SignDefaultsFile(Product, dir.filePath(QStringLiteral("defaults.xml")),
                                  dir.filePath(QStringLiteral("none.pem")))
                     .Error.isEmpty());
}

// "Sign defaults..." signs nothing but defaults, for the scheme the file's
// name gives; above all not a text that reads as another signed message.
TEST(DefaultsSignature, OnlyAFileThatReadsAsDefaultsOfItsNamedSchemeIsSigned)
{
    const SigningKey key;
    QTemporaryDir dir;
    // Builds an upgrade entry and the text that upgrade signatures cover, to show that the
    // defaults signer refuses to sign it.
    TUpgradeInfo entry;
    entry.Name = QStringLiteral("evil.zip");
    entry.V1 = 99;
    entry.Beta = false;
    entry.LastWrite = entry.Date = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    entry.Size = 5;
    writeAll(dir.filePath(QStringLiteral("evil.zip")), "evil!");
    const QByteArray entryText = UpgradeSignedText(Product, entry, dir.filePath(QStringLiteral("evil.zip")));
    ASSERT_FALSE(entryText.isEmpty());
    QByteArray irishAtItsAddress = readAll(fixturePath(QStringLiteral("datamodule/irish.xml")));
    // Adds a DefaultsURL naming the Irish file to the Irish fixture, which is then saved under the
    // UK file name and must be refused for naming the other scheme's file.
    irishAtItsAddress.replace("<versions ", "<versions DefaultsURL=\"https://example.org/data/defaults.irish.xml\" ");

    const struct
    {
        const char *name;
        const char *file;
        QByteArray bytes;
        QString refusal; // part of it
    } cases[] = {
        {"an upgrade entry's text", "defaults.xml", entryText, QStringLiteral("does not read as defaults data")},
        {"an upgrades list", "defaults.xml", "<upgrades/>", QStringLiteral("holds no defaults data")},
        {"defaults without a version", "defaults.irish.xml", "<VYK><versions/></VYK>",
         QStringLiteral("holds no defaults data")},
        {"defaults under another name", "uk.xml", readAll(fixturePath(QStringLiteral("datamodule/uk-2022.xml"))),
         QStringLiteral("its name says the scheme")},
        {"the Irish file named as the UK one", "defaults.xml", irishAtItsAddress,
         QStringLiteral("the other scheme's file \"defaults.irish.xml\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QLatin1String(c.file));
        writeAll(file, c.bytes);
        const TSignature signature = SignDefaultsFile(Product, file, key.KeyFile());
        // A refused file gets no signature at all; only Error is filled, with the reason given in
        // the table.
        EXPECT_TRUE(signature.Base64.isEmpty());
        EXPECT_TRUE(signature.Error.contains(c.refusal)) << signature.Error.toStdString();
        // Removed so that a later case writing another name does not leave this file behind in the
        // folder.
        QFile::remove(file);
    }
    // Even a defaults signature of the entry's text would not be its signature.
    entry.Signature = QString::fromLatin1(key.SignatureFile(entryText).mid(3).trimmed());
    EXPECT_FALSE(VerifyUpgradePackage(Product, entry, dir.filePath(QStringLiteral("evil.zip")), key.PublicKey()));
    // Only the file name counts, not its folders, and a name with ".sig" added is no defaults file
    // at all.
    EXPECT_EQ(DefaultsFileScheme(QStringLiteral("/any/where/defaults.irish.xml")), stIrish);
    EXPECT_EQ(DefaultsFileScheme(QStringLiteral("defaults.xml.sig")), std::nullopt);
}

// ".sig" is added to the end of the path, while the port, percent-encoding, query and fragment
// stay put; for example "/get?name=defaults.xml" becomes "/get.sig?name=defaults.xml".
TEST(DefaultsSignature, ItsAddressIsTheFilesWithSigAddedToThePath)
{
    const struct
    {
        QString file, signature;
    } cases[] = {
        {QStringLiteral("https://example.org/data/defaults.xml"),
         QStringLiteral("https://example.org/data/defaults.xml.sig")},
        {QStringLiteral("https://example.org/get?name=defaults.xml"),
         QStringLiteral("https://example.org/get.sig?name=defaults.xml")},
        {QStringLiteral("https://example.org:8443/my%20data/defaults.xml#top"),
         QStringLiteral("https://example.org:8443/my%20data/defaults.xml.sig#top")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultsSignatureURL(c.file), c.signature) << c.file.toStdString();
}

// DefaultsAddressProblem returns an empty string only for an https address with a host, the scheme
// matched in any case; an empty address is refused.
TEST(DefaultsSignature, OnlyHttpsAddressesAreUsed)
{
    const struct
    {
        QString url;
        bool usable;
    } cases[] = {
        {QStringLiteral("https://example.org/defaults.xml"), true},
        {QStringLiteral("HTTPS://example.org/defaults.xml"), true},
        {QStringLiteral("http://example.org/defaults.xml"), false},
        {QStringLiteral("ftp://example.org/defaults.xml"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("https:///defaults.xml"), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultsAddressProblem(c.url).isEmpty(), c.usable) << c.url.toStdString();
}

// Serves the defaults and their signature from one folder over both https and plain http. Get
// trusts the test certificate and allows 20 seconds without data. Paths lists the request paths a
// server logged from a given index on.
class SignedDefaultsDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeAll(served.filePath(QStringLiteral("defaults.xml")), Defaults);
        writeAll(served.filePath(QStringLiteral("defaults.xml.sig")), key.SignatureFile(Defaults));
    }
    TDefaultsDownload Get(const QString &url, const QDateTime &ifModifiedSince = {})
    {
        TNetRequest request;
        request.Url = url;
        request.CaFile = TestCertificate::Get().CertificateFile;
        request.IfModifiedSince = ifModifiedSince;
        request.NoDataTimeoutS = 20;
        NetTransfer transfer;
        return GetSignedDefaults(transfer, request, {Product, stUK, key.PublicKey()});
    }
    QStringList Paths(const HttpServer &server, int from) const
    {
        QStringList paths;
        for (const QJsonObject &entry : server.Log().mid(from))
            paths.append(entry.value(QStringLiteral("path")).toString());
        return paths;
    }

    SigningKey key;
    QTemporaryDir served;
    HttpServer https{served.path(), HttpServer::Scheme::Https};
    // Both servers serve the same files, so a refusal over http comes from the client, not from a
    // missing file.
    HttpServer http{served.path()};
};

TEST_F(SignedDefaultsDownload, OnlyASignedFileOverHttpsComesThrough)
{
    const SigningKey other;
    const auto serve = [&](const char *name, const QByteArray &bytes, const QByteArray &signature) {
        writeAll(served.filePath(QLatin1String(name)), bytes);
        // A null QByteArray means no signature file is written, so that name's ".sig" request gets
        // a 404.
        if (!signature.isNull())
            writeAll(served.filePath(QLatin1String(name) + QStringLiteral(".sig")), signature);
    };
    const QByteArray tampered = QByteArray(Defaults).replace("2023", "2029");
    serve("tampered.xml", tampered, key.SignatureFile(Defaults));
    serve("unsigned.xml", Defaults, QByteArray());
    serve("other-key.xml", Defaults, other.SignatureFile(Defaults));
    serve("long-signature.xml", Defaults, key.SignatureFile(Defaults) + QByteArray(MaxDefaultsSignatureSize, ' '));
    serve("irish.xml", Defaults, key.SignatureFile(Defaults, "Irish"));
    serve("earlier.xml", Defaults, key.EarlierSignatureFile(Defaults));
    // An https address that redirects to the plain http copy of the defaults.
    const QString toHttp = QStringLiteral("/redirect/302?to=") + http.Url(QStringLiteral("/defaults.xml"));

    const struct
    {
        const char *name;
        QString url;
        // Refusals are given as -1, while other statuses pass through from the server unchanged.
        int status;             // 200: the body came, -1: refused, else passed through
        const char *refusal;    // part of it
        // The file is requested first and its ".sig" second. A plain http address is refused
        // before any request, a 404 stops before the signature, and a redirect to http is not
        // followed beyond the first request.
        QStringList httpsPaths; // requested over https
    } cases[] = {
        {"signed", https.Url("/defaults.xml"), 200, nullptr, {"/defaults.xml", "/defaults.xml.sig"}},
        {"over http", http.Url("/defaults.xml"), -1, "https", {}},
        {"changed after signing",
         https.Url("/tampered.xml"),
         -1,
         "does not match",
         {"/tampered.xml", "/tampered.xml.sig"}},
        {"signed by another key",
         https.Url("/other-key.xml"),
         -1,
         "does not match",
         {"/other-key.xml", "/other-key.xml.sig"}},
        {"not signed", https.Url("/unsigned.xml"), -1, "404", {"/unsigned.xml", "/unsigned.xml.sig"}},
        {"the other scheme's, at this one's address",
         https.Url("/irish.xml"),
         -1,
         "signed as the defaults of the Irish scheme, and the UK scheme is in use",
         {"/irish.xml", "/irish.xml.sig"}},
        {"signed in the earlier form",
         https.Url("/earlier.xml"),
         -1,
         "must sign it again",
         {"/earlier.xml", "/earlier.xml.sig"}},
        {"a signature file past its ceiling",
         https.Url("/long-signature.xml"),
         -1,
         "signature",
         {"/long-signature.xml", "/long-signature.xml.sig"}},
        {"not found", https.Url("/gone.xml"), 404, nullptr, {"/gone.xml"}},
        {"sent on to http", https.Url(toHttp), -1, nullptr, {toHttp}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The log sizes before the call, so that Paths shows only the requests this case made.
        const int httpsLogged = https.Log().size();
        const int httpLogged = http.Log().size();
        const TDefaultsDownload got = Get(c.url);
        EXPECT_EQ(got.Result.Status, c.status) << got.Result.ErrorText.toStdString();
        EXPECT_EQ(got.Result.Body, c.status == 200 ? Defaults : QByteArray());
        if (c.refusal) {
            EXPECT_TRUE(got.Refusal.contains(QLatin1String(c.refusal))) << got.Refusal.toStdString();
        }
        if (c.status == -1) {
            // On a refusal the status text is the refusal reason, or the transfer error when there
            // is no refusal.
            EXPECT_EQ(got.Result.StatusText(), got.Refusal.isEmpty() ? got.Result.ErrorText : got.Refusal);
        }
        EXPECT_EQ(Paths(https, httpsLogged), c.httpsPaths);
        EXPECT_TRUE(Paths(http, httpLogged).isEmpty()) << "nothing is asked in the clear";
    }
}

TEST_F(SignedDefaultsDownload, NotModifiedNeedsNoSignature)
{
    // A date one minute after the file's modification time makes the server answer 304. A 304
    // carries no body, so no signature is fetched and nothing is refused.
    const QDateTime later = QFileInfo(served.filePath(QStringLiteral("defaults.xml"))).lastModified().addSecs(60);
    const TDefaultsDownload got = Get(https.Url(QStringLiteral("/defaults.xml")), later);
    EXPECT_EQ(got.Result.Status, 304);
    EXPECT_TRUE(got.Refusal.isEmpty());
    EXPECT_EQ(Paths(https, 0), QStringList{QStringLiteral("/defaults.xml")});
}

// The signature is asked for without the caller's date: it is older than
// the defaults in use whenever the file was signed before it was installed.
TEST_F(SignedDefaultsDownload, ASignatureOlderThanTheDateAskedStillComes)
{
    const QDateTime asked = QDateTime::currentDateTime().addDays(-1);
    QFile signature(served.filePath(QStringLiteral("defaults.xml.sig")));
    ASSERT_TRUE(signature.open(QIODevice::ReadWrite));
    // The signature's time is set 30 days before the date asked. If the signature request carried
    // If-Modified-Since, the server would answer 304 and the file could not be verified.
    ASSERT_TRUE(signature.setFileTime(asked.addDays(-30), QFileDevice::FileModificationTime));
    const TDefaultsDownload got = Get(https.Url(QStringLiteral("/defaults.xml")), asked);
    EXPECT_EQ(got.Result.Status, 200) << got.Refusal.toStdString();
    EXPECT_EQ(got.Result.Body, Defaults);
    // The last logged request must be the signature's, sent without If-Modified-Since.
    const QJsonObject sigRequest = https.Log().last();
    EXPECT_EQ(sigRequest.value(QStringLiteral("path")).toString(), QStringLiteral("/defaults.xml.sig"));
    EXPECT_FALSE(sigRequest.value(QStringLiteral("headers")).toObject().contains(QStringLiteral("If-Modified-Since")));
}

// A smaller ceiling of the caller holds; a larger one is cut to the largest
// document the program reads.
TEST_F(SignedDefaultsDownload, TheCeilingIsTheCallersButNeverAboveTheDocumentLimit)
{
    // For /endless the caller's 1 MiB holds, so the ceiling is 1048576. For a file announced one
    // byte past MaxDocumentSize, a caller asking for twice that limit is cut down to
    // MaxDocumentSize.
    const struct
    {
        const char *name;
        QString path;
        qint64 callers;
        qint64 ceiling;
    } cases[] = {
        {"a file without end, a small ceiling", QStringLiteral("/endless"), 1 << 20, 1 << 20},
        {"a huge file announced, a ceiling above the limit", QStringLiteral("/announce/%1").arg(MaxDocumentSize + 1),
         2 * MaxDocumentSize, MaxDocumentSize},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TNetRequest request;
        request.Url = https.Url(c.path);
        request.CaFile = TestCertificate::Get().CertificateFile;
        request.MaxBytes = c.callers;
        const int logged = https.Log().size();
        NetTransfer transfer;
        // Either way the download stops as too large, with a negative status, no body, an error
        // naming the ceiling, and no signature request.
        const TDefaultsDownload got = GetSignedDefaults(transfer, request, {Product, stUK, key.PublicKey()});
        EXPECT_TRUE(got.Result.TooLarge);
        EXPECT_LT(got.Result.Status, 0);
        EXPECT_TRUE(got.Result.ErrorText.contains(QStringLiteral("larger than the %1 bytes").arg(c.ceiling)))
            << got.Result.ErrorText.toStdString();
        EXPECT_TRUE(got.Result.Body.isEmpty());
        EXPECT_EQ(Paths(https, logged), QStringList{c.path}) << "no signature is asked for";
    }
}

} // namespace
