// Downloaded defaults and their detached signature: openssl's signature
// accepted and every change refused, ours checked by openssl, the address of
// the signature, the addresses refused, and the download of both from the
// local servers, where only a signed file over https comes through.

#include "LocalServers.h"
#include "SigningKey.h"
#include "TestSupport.h"
#include "uSignedDefaults.h"
#include "uUpgradeSignature.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

const QByteArray Defaults = "<?xml version=\"1.0\"?>\r\n<VYK Lastmodification=\"20230301120000\">\xC3\xA9</VYK>\r\n";

TEST(DefaultsSignature, OpensslsIsAcceptedAndEveryChangeRefused)
{
    const SigningKey key, other;
    const QByteArray signature = key.SignatureFile(Defaults);
    ASSERT_TRUE(VerifyDefaultsSignature(Defaults, signature, key.PublicKey()));

    const QByteArray raw = QByteArray::fromBase64(signature);
    const struct
    {
        const char *name;
        QByteArray defaults, signature, key;
    } cases[] = {
        {"one byte of the file", QByteArray(Defaults).replace("2023", "2024"), signature, key.PublicKey()},
        {"a line end added", Defaults + "\r\n", signature, key.PublicKey()},
        {"another key", Defaults, signature, other.PublicKey()},
        {"another key's signature", Defaults, other.SignatureFile(Defaults), key.PublicKey()},
        {"no signature", Defaults, {}, key.PublicKey()},
        {"63 bytes", Defaults, raw.left(63).toBase64(), key.PublicKey()},
        {"not base64", Defaults, "!" + signature.mid(1), key.PublicKey()},
        {"raw bytes, not base64", Defaults, raw, key.PublicKey()},
        {"padded past the size read", Defaults, signature + QByteArray(MaxDefaultsSignatureSize, ' '), key.PublicKey()},
        {"no usable key", Defaults, signature, UpgradeKeyFromSetting(QStringLiteral("AAAA"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(VerifyDefaultsSignature(c.defaults, c.signature, c.key));
    }
    EXPECT_TRUE(VerifyDefaultsSignature(Defaults, "  " + signature.trimmed() + "\r\n", key.PublicKey()))
        << "blanks around the text";
}

TEST(DefaultsSignature, OursVerifiesWithOpenssl)
{
    const SigningKey key;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defaults.xml"));
    writeAll(file, Defaults);
    const TSignature signature = SignDefaultsFile(file, key.KeyFile());
    ASSERT_TRUE(signature.Error.isEmpty()) << signature.Error.toStdString();
    EXPECT_TRUE(VerifyDefaultsSignature(Defaults, signature.Base64.toLatin1(), key.PublicKey()));

    const QString sig = dir.filePath(QStringLiteral("sig.bin"));
    const QString pub = dir.filePath(QStringLiteral("pub.pem"));
    writeAll(sig, QByteArray::fromBase64(signature.Base64.toLatin1()));
    ASSERT_EQ(runProgram(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), key.KeyFile(),
                                                     QStringLiteral("-pubout"), QStringLiteral("-out"), pub}),
              0);
    QByteArray out, err;
    EXPECT_EQ(runProgram(QStringLiteral("openssl"),
                         {QStringLiteral("pkeyutl"), QStringLiteral("-verify"), QStringLiteral("-pubin"),
                          QStringLiteral("-inkey"), pub, QStringLiteral("-rawin"), QStringLiteral("-in"), file,
                          QStringLiteral("-sigfile"), sig},
                         {}, &out, &err),
              0)
        << out.toStdString() << err.toStdString();

    EXPECT_FALSE(SignDefaultsFile(dir.filePath(QStringLiteral("none.xml")), key.KeyFile()).Error.isEmpty());
    EXPECT_FALSE(SignDefaultsFile(file, dir.filePath(QStringLiteral("none.pem"))).Error.isEmpty());
}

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
        return GetSignedDefaults(transfer, request, key.PublicKey());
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
    HttpServer http{served.path()};
};

TEST_F(SignedDefaultsDownload, OnlyASignedFileOverHttpsComesThrough)
{
    const SigningKey other;
    const auto serve = [&](const char *name, const QByteArray &bytes, const QByteArray &signature) {
        writeAll(served.filePath(QLatin1String(name)), bytes);
        if (!signature.isNull())
            writeAll(served.filePath(QLatin1String(name) + QStringLiteral(".sig")), signature);
    };
    const QByteArray tampered = QByteArray(Defaults).replace("2023", "2029");
    serve("tampered.xml", tampered, key.SignatureFile(Defaults));
    serve("unsigned.xml", Defaults, QByteArray());
    serve("other-key.xml", Defaults, other.SignatureFile(Defaults));
    serve("long-signature.xml", Defaults, key.SignatureFile(Defaults) + QByteArray(MaxDefaultsSignatureSize, ' '));
    const QString toHttp = QStringLiteral("/redirect/302?to=") + http.Url(QStringLiteral("/defaults.xml"));

    const struct
    {
        const char *name;
        QString url;
        int status;             // 200: the body came, -1: refused, else passed through
        const char *refusal;    // part of it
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
        const int httpsLogged = https.Log().size();
        const int httpLogged = http.Log().size();
        const TDefaultsDownload got = Get(c.url);
        EXPECT_EQ(got.Result.Status, c.status) << got.Result.ErrorText.toStdString();
        EXPECT_EQ(got.Result.Body, c.status == 200 ? Defaults : QByteArray());
        if (c.refusal)
            EXPECT_TRUE(got.Refusal.contains(QLatin1String(c.refusal))) << got.Refusal.toStdString();
        if (c.status == -1)
            EXPECT_EQ(got.Result.StatusText(), got.Refusal.isEmpty() ? got.Result.ErrorText : got.Refusal);
        EXPECT_EQ(Paths(https, httpsLogged), c.httpsPaths);
        EXPECT_TRUE(Paths(http, httpLogged).isEmpty()) << "nothing is asked in the clear";
    }
}

TEST_F(SignedDefaultsDownload, NotModifiedNeedsNoSignature)
{
    const QDateTime later = QFileInfo(served.filePath(QStringLiteral("defaults.xml"))).lastModified().addSecs(60);
    const TDefaultsDownload got = Get(https.Url(QStringLiteral("/defaults.xml")), later);
    EXPECT_EQ(got.Result.Status, 304);
    EXPECT_TRUE(got.Refusal.isEmpty());
    EXPECT_EQ(Paths(https, 0), QStringList{QStringLiteral("/defaults.xml")});
}

TEST_F(SignedDefaultsDownload, AFileWithoutEndStopsAtTheCeilingGiven)
{
    TNetRequest request;
    request.Url = https.Url("/endless");
    request.CaFile = TestCertificate::Get().CertificateFile;
    request.MaxBytes = 1 << 20;
    NetTransfer transfer;
    const TDefaultsDownload got = GetSignedDefaults(transfer, request, key.PublicKey());
    EXPECT_TRUE(got.Result.TooLarge);
    EXPECT_LT(got.Result.Status, 0);
    EXPECT_TRUE(got.Result.Body.isEmpty());
    EXPECT_EQ(Paths(https, 0), QStringList{QStringLiteral("/endless")}) << "no signature is asked for";
}

} // namespace
