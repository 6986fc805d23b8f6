// Package signatures against the openssl command line both ways, with key
// pairs made at test time (none is kept in the repository); the signed text
// built independently by Python; what a changed package, entry, signature
// or key does; and refused key files, which must never wait on a terminal.

#include "SigningKey.h"
#include "TestSupport.h"
#include "uUpgradeSignature.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// The package's content; the byte count used below subtracts one to drop the literal's terminating
// zero, so the file and entry.Size agree.
const char bytes[] = "PK\x03\x04 a package of some bytes";

class UpgradeSignature : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary folder with the package written into it, a new Ed25519 key
    // pair, and an entry that describes that package.
    void SetUp() override
    {
        package = dir.filePath(QStringLiteral("p140.zip"));
        writeAll(package, QByteArray(bytes, sizeof bytes - 1));
        keyFile = NewKey(QStringLiteral("test-key.pem"));
        publicKey = RawPublicKey(keyFile);
        // A raw Ed25519 public key is 32 bytes; any other length means the DER tail was not the
        // key, and every later comparison would be against the wrong bytes.
        ASSERT_EQ(publicKey.size(), 32);
        entry.Name = QStringLiteral("p140.zip");
        entry.V1 = 12;
        entry.V2 = 4;
        entry.Build = 140;
        entry.MinBuild = 100;
        entry.Beta = false;
        // These two times reach the signed text as the 14-digit strings that PythonSignedText
        // passes, to the second and with no time zone.
        entry.LastWrite = QDateTime(QDate(2024, 1, 31), QTime(9, 5, 7));
        entry.Date = QDateTime(QDate(2024, 2, 1), QTime(10, 0, 0));
        entry.Size = sizeof bytes - 1;
        // The texts hold a line break, non-ASCII letters and markup; the signed text carries each
        // as base64 of its UTF-8 bytes, so none can break the one-field-per-line layout.
        entry.Infos = {QStringLiteral("Corrige le calcul.\nÀ installer."), QStringLiteral("<b>Fixes</b> it")};
    }

    // A throwaway Ed25519 key pair made here, for this test only.
    QString NewKey(const QString &name, const QStringList &algorithm = {QStringLiteral("ed25519")})
    {
        const QString file = dir.filePath(name);
        QStringList args = {QStringLiteral("genpkey"), QStringLiteral("-algorithm")};
        args += algorithm;
        args += {QStringLiteral("-out"), file};
        EXPECT_EQ(runProgram(QStringLiteral("openssl"), args), 0);
        return file;
    }
    // openssl pkey -in key.pem -pubout -outform DER | tail -c 32
    static QByteArray RawPublicKey(const QString &keyFile)
    {
        QByteArray der;
        runProgram(QStringLiteral("openssl"),
                   {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile, QStringLiteral("-pubout"),
                    QStringLiteral("-outform"), QStringLiteral("DER")},
                   {}, &der);
        // A DER SubjectPublicKeyInfo for Ed25519 ends with the 32 raw key bytes, so the last 32
        // are the key.
        return der.right(32);
    }
    // The signed text as a reader of the format would build it from the
    // list entry's attributes and texts.
    QByteArray PythonSignedText() const
    {
        // Builds the text as lines each ending in LF: the product followed by " upgrade entry",
        // the nine entry fields in order, the number of info texts, each text in base64, then the
        // package's SHA-256 in hex; with the two texts of SetUp that makes 1 + 9 + 1 + 2 + 1 = 14
        // lines.
        const char *script = R"(
import base64, hashlib, sys
product, name, v1, v2, bld, minbld, beta, last, date, size, package, *infos = sys.argv[1:]
digest = hashlib.sha256(open(package, "rb").read()).hexdigest()
texts = [base64.b64encode(i.encode("utf-8")).decode("ascii") for i in infos]
lines = [product + " upgrade entry", name, v1, v2, bld, minbld, beta, last, date, size, str(len(infos))]
lines += texts + [digest]
sys.stdout.buffer.write("".join(l + "\n" for l in lines).encode("utf-8"))
)";
        QStringList args = {QStringLiteral("-c"),
                            QLatin1String(script),
                            Product,
                            entry.Name,
                            QString::number(entry.V1),
                            QString::number(entry.V2),
                            QString::number(entry.Build),
                            QString::number(entry.MinBuild),
                            entry.Beta ? QStringLiteral("-1") : QStringLiteral("0"),
                            QStringLiteral("20240131090507"),
                            QStringLiteral("20240201100000"),
                            QString::number(entry.Size),
                            package};
        args += entry.Infos;
        QByteArray out;
        EXPECT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON), args, {}, &out), 0);
        return out;
    }

    QTemporaryDir dir;
    QString package, keyFile;
    QByteArray publicKey;
    TUpgradeInfo entry;
};

TEST_F(UpgradeSignature, TheSigningKeysPublicHalfIsWhatTheSettingHolds)
{
    // The setting holds the public key as base64; decoding it back must give the very bytes that
    // openssl reports.
    const TSignature half = UpgradeSigningPublicKey(keyFile);
    EXPECT_TRUE(half.Error.isEmpty());
    EXPECT_EQ(UpgradeKeyFromSetting(half.Base64), publicKey);
}

TEST_F(UpgradeSignature, OursVerifiesWithOpenssl)
{
    const TSignature signature = SignUpgradePackage(Product, entry, package, keyFile);
    ASSERT_TRUE(signature.Error.isEmpty()) << signature.Error.toStdString();

    // openssl checks the signature against the text Python built, not the program's own, so a pass
    // means both sides build the same bytes.
    EXPECT_TRUE(OpensslVerifies(keyFile, PythonSignedText(), signature.Base64.toLatin1()));
    entry.Signature = signature.Base64;
    // Verification reads and hashes the package from disk, so this also covers the digest line.
    EXPECT_TRUE(VerifyUpgradePackage(Product, entry, package, publicKey));
}

TEST_F(UpgradeSignature, OpensslsIsAcceptedAndEveryChangeRefused)
{
    const QString text = dir.filePath(QStringLiteral("signed.txt"));
    const QString sig = dir.filePath(QStringLiteral("sig.bin"));
    writeAll(text, PythonSignedText());
    // -rawin makes openssl sign the text itself, which Ed25519 requires, rather than a precomputed
    // digest.
    ASSERT_EQ(runProgram(QStringLiteral("openssl"),
                         {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), keyFile,
                          QStringLiteral("-rawin"), QStringLiteral("-in"), text, QStringLiteral("-out"), sig}),
              0);
    entry.Signature = QString::fromLatin1(readAll(sig).toBase64());
    ASSERT_TRUE(VerifyUpgradePackage(Product, entry, package, publicKey));

    const QByteArray otherKey = RawPublicKey(NewKey(QStringLiteral("other.pem")));
    const QByteArray packageBytes = readAll(package);
    // Each case changes one thing in copies of the entry, the package bytes and the key; only the
    // last case must still verify.
    const struct
    {
        const char *name;
        std::function<void(TUpgradeInfo &, QByteArray &, QByteArray &)> change; // entry, package, key
        bool valid;
    } cases[] = {
        {"one package byte", [](auto &, auto &p, auto &) { p[10] = p[10] ^ 1; }, false},
        {"bld", [](auto &e, auto &, auto &) { e.Build = 141; }, false},
        {"minbld", [](auto &e, auto &, auto &) { e.MinBuild = 0; }, false},
        {"beta", [](auto &e, auto &, auto &) { e.Beta = true; }, false},
        {"name", [](auto &e, auto &, auto &) { e.Name = QStringLiteral("p141.zip"); }, false},
        {"another key", [&](auto &, auto &, auto &k) { k = otherKey; }, false},
        {"sig missing", [](auto &e, auto &, auto &) { e.Signature.clear(); }, false},
        {"sig not base64", [](auto &e, auto &, auto &) { e.Signature[5] = u'!'; }, false},
        {"sig of 63 bytes",
         [](auto &e, auto &, auto &) {
             // Decodes, drops the last byte and re-encodes: well-formed base64 of 63 bytes, one
             // short of an Ed25519 signature's 64.
             e.Signature = QString::fromLatin1(QByteArray::fromBase64(e.Signature.toLatin1()).left(63).toBase64());
         },
         false},
        {"no usable key", [](auto &, auto &, auto &k) { k = UpgradeKeyFromSetting(QStringLiteral("AAAA")); }, false},
        {"date", [](auto &e, auto &, auto &) { e.Date = e.Date.addSecs(1); }, false},
        {"lastWrite", [](auto &e, auto &, auto &) { e.LastWrite = e.LastWrite.addDays(-400); }, false},
        {"an info text", [](auto &e, auto &, auto &) { e.Infos[1] = QStringLiteral("<b>Fixes</b> it!"); }, false},
        {"an info text added", [](auto &e, auto &, auto &) { e.Infos.append(QString()); }, false},
        {"the info texts swapped", [](auto &e, auto &, auto &) { e.Infos.swapItemsAt(0, 1); }, false},
        {"size", [](auto &e, auto &, auto &) { e.Size += 1; }, false},
        {"a byte appended, size to match",
         [](auto &e, auto &p, auto &) {
             p.append('x');
             e.Size += 1;
         },
         false},
        {"dates to the millisecond are the list's seconds",
         [](auto &e, auto &, auto &) { e.Date = e.Date.addMSecs(999); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies of the originals each round keep one case's change from reaching the next.
        TUpgradeInfo changed = entry;
        QByteArray bytes = packageBytes, key = publicKey;
        c.change(changed, bytes, key);
        // The package on disk is rewritten each round, since verification reads the file, not the
        // bytes in memory.
        writeAll(package, bytes);
        EXPECT_EQ(VerifyUpgradePackage(Product, changed, package, key), c.valid);
    }
    // Puts the original package back before the checks that follow, whatever the last round wrote.
    writeAll(package, packageBytes);
    // The product begins the signed text, so the same signature fails for another product.
    EXPECT_FALSE(VerifyUpgradePackage(QStringLiteral("Other"), entry, package, publicKey)) << "another product";
    TUpgradeInfo twoLines = entry;
    twoLines.Name = QStringLiteral("p140.zip\n12");
    // A line break in the name would add a line and shift every later field, so the text is
    // refused as empty rather than built.
    EXPECT_TRUE(UpgradeSignedText(Product, twoLines, package).isEmpty()) << "a name that would read as two lines";
    EXPECT_FALSE(VerifyUpgradePackage(Product, entry, dir.filePath(QStringLiteral("gone.zip")), publicKey));
}

TEST_F(UpgradeSignature, TheKeySettingFallsBackOnlyWhenAbsent)
{
    const QByteArray builtIn = BuiltInUpgradeKey();
    ASSERT_EQ(builtIn.size(), 32);
    // The built-in key must match the repository's key file: its base64 followed by one trailing
    // newline.
    EXPECT_EQ(builtIn.toBase64() + '\n', readAll(QStringLiteral(TESSALY_SOURCE_DIR "/data/keys/upgrades-ed25519.pub")));
    const struct
    {
        QString value;
        QByteArray key;
    } cases[] = {
        {QString(), builtIn},
        {QStringLiteral("  "), builtIn},
        {QString::fromLatin1(publicKey.toBase64()), publicKey},
        {QString::fromLatin1(publicKey.left(31).toBase64()), {}},
        {QString::fromLatin1(publicKey.toBase64()) + QStringLiteral("AAAA"), {}},
        {QStringLiteral("not a key"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpgradeKeyFromSetting(c.value), c.key) << c.value.toStdString();
}

TEST_F(UpgradeSignature, RefusedKeyFilesSayWhyWithoutAsking)
{
    const QString encrypted = dir.filePath(QStringLiteral("encrypted.pem"));
    // An encrypted copy of the same key, which could only be read with a passphrase.
    ASSERT_EQ(runProgram(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile,
                                                     QStringLiteral("-aes256"), QStringLiteral("-passout"),
                                                     QStringLiteral("pass:secret"), QStringLiteral("-out"), encrypted}),
              0);
    const QString notPem = dir.filePath(QStringLiteral("not.pem"));
    writeAll(notPem, "just text");
    const QString rsa = NewKey(QStringLiteral("rsa.pem"), {QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                                                           QStringLiteral("rsa_keygen_bits:2048")});

    // A passphrase prompt would read here and fail at once rather than wait.
    const int savedStdin = dup(STDIN_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    const struct
    {
        const char *name;
        QString file;
        QString error;
    } cases[] = {
        {"encrypted", encrypted, QStringLiteral("The key file must hold an unencrypted Ed25519 key.")},
        {"RSA", rsa, QStringLiteral("The key file must hold an unencrypted Ed25519 key.")},
        {"not PEM", notPem, QStringLiteral("The key file must hold an unencrypted Ed25519 key.")},
        {"missing", dir.filePath(QStringLiteral("none.pem")), QStringLiteral("The key file cannot be read")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TSignature signature = SignUpgradePackage(Product, entry, package, c.file);
        EXPECT_TRUE(signature.Base64.isEmpty());
        EXPECT_TRUE(signature.Error.startsWith(c.error)) << signature.Error.toStdString();
        const TSignature half = UpgradeSigningPublicKey(c.file);
        EXPECT_TRUE(half.Base64.isEmpty());
        EXPECT_EQ(half.Error, signature.Error) << "the packaging tool refuses the key before it packs";
    }
    // The cases use EXPECT only, so this restore is reached and later tests read the real stdin.
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    close(devNull);
}

} // namespace

namespace {

// A list of two entries, issued and signed by the key.
class UpgradesListSignature : public UpgradeSignature
{
protected:
    // Two entries, the second a beta of build 141 with one info text; the issued time is set
    // before signing because the signed text includes it.
    void SetUp() override
    {
        UpgradeSignature::SetUp();
        TUpgradeInfo second = entry;
        second.Name = QStringLiteral("p141.zip");
        second.Build = 141;
        second.Beta = true;
        second.Infos = {QStringLiteral("Beta.")};
        // Placeholder entry signatures: the list's signature covers them as text, not whether they
        // verify against a package.
        entry.Signature = QStringLiteral("c2ln");
        second.Signature = QStringLiteral("b3RoZXI=");
        list.AddUpgrade(entry);
        list.AddUpgrade(second);
        list.SetIssued(Issued);
        Sign(list);
    }
    void Sign(TUpgradesXML &l) const
    {
        const TSignature signature = SignUpgradesList(Product, l, keyFile);
        ASSERT_TRUE(signature.Error.isEmpty()) << signature.Error.toStdString();
        // An ASSERT here only leaves Sign, so the caller carries on with an unsigned list.
        l.SetSignature(signature.Text());
    }
    // The list written and read back, as the program downloads it.
    static std::unique_ptr<TUpgradesXML> Reread(const TUpgradesXML &l)
    {
        auto read = std::make_unique<TUpgradesXML>();
        // Going through bytes makes checks see attributes as written text, as a downloaded list
        // carries them.
        read->LoadFromBytes(l.Document().SaveToBytes());
        return read;
    }

    // Given in UTC so that the issued attribute is written with a Z suffix, as the next test
    // expects.
    const QDateTime Issued = QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    TUpgradesXML list;
};

TEST_F(UpgradesListSignature, OursVerifiesWithOpensslOverTheWholeList)
{
    const QString file = dir.filePath(QStringLiteral("list.xml"));
    list.Document().SaveToFile(file);
    EXPECT_TRUE(readAll(file).contains("issued=\"2025-03-10T09:00:00Z\""));
    // The text as a reader of the format builds it from the file.
    const char *script = R"(
import base64, sys, xml.etree.ElementTree as ET
product, path = sys.argv[1:]
root = ET.parse(path).getroot()
lines = [product + " upgrades list", "2", root.attrib["issued"], str(len(root))]
for e in root:
    infos = [i.text or "" for i in e]
    lines += [e.attrib[k] for k in ("name", "v1", "v2", "bld", "minbld", "beta", "lastWrite", "date", "size")]
    lines += [str(len(infos))] + [base64.b64encode(i.encode("utf-8")).decode("ascii") for i in infos]
    lines.append(e.attrib["sig"])
sys.stdout.buffer.write("".join(l + "\n" for l in lines).encode("utf-8"))
)";
    QByteArray text;
    ASSERT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON), {QStringLiteral("-c"), QLatin1String(script), Product, file},
                         {}, &text),
              0);
    // The program's text, built from the reread list, must equal Python's byte for byte.
    EXPECT_EQ(text, UpgradesListSignedText(Product, *Reread(list)));
    ASSERT_TRUE(list.Signature().startsWith(QLatin1String("v2:")));
    // The list signature is marked with "v2:"; the base64 after the mark is what openssl checks.
    EXPECT_TRUE(OpensslVerifies(keyFile, text, list.Signature().mid(3).toLatin1()));
}

// Nothing of a list that does not verify is believed; an older one is not
// believed either, once a newer one was seen.
TEST_F(UpgradesListSignature, EveryChangeAndEveryOlderListIsRefused)
{
    // An empty time means that no newer list has been seen.
    ASSERT_EQ(CheckUpgradesList(Product, *Reread(list), publicKey, {}).Result, TListCheck::Valid);
    const QByteArray otherKey = RawPublicKey(NewKey(QStringLiteral("other.pem")));
    const auto entryOf = [](TUpgradesXML &l, int i) { return l.Document().Root()->Child(i); };
    const struct
    {
        const char *name;
        std::function<void(TUpgradesXML &, QByteArray &, QDateTime &)> change; // list, key, newest seen
        // Unsigned covers a missing sig and one without its "v2:" mark; every other tampering,
        // including a missing issued time, is Mismatch. A seen time equal to issued stays Valid,
        // and only one a second later refuses the list as older.
        TListCheck::TResult expected;
    } cases[] = {
        {"as signed, none seen", [](auto &, auto &, auto &) {}, TListCheck::Valid},
        {"as signed, itself seen", [&](auto &, auto &, auto &s) { s = Issued; }, TListCheck::Valid},
        {"issued before the newest seen", [&](auto &, auto &, auto &s) { s = Issued.addSecs(1); },
         TListCheck::OlderThanSeen},
        {"issued later than signed", [&](auto &l, auto &, auto &) { l.SetIssued(Issued.addDays(30)); },
         TListCheck::Mismatch},
        {"an info text changed",
         [&](auto &l, auto &, auto &) { l.SetInfos(0, {QStringLiteral("Urgent: install now")}); },
         TListCheck::Mismatch},
        {"an entry's signature changed",
         [&](auto &l, auto &, auto &) { entryOf(l, 1)->SetAttribute(QStringLiteral("sig"), QStringLiteral("eA==")); },
         TListCheck::Mismatch},
        {"an entry removed", [&](auto &l, auto &, auto &) { l.Document().Root()->RemoveChild(entryOf(l, 1)); },
         TListCheck::Mismatch},
        {"an entry added",
         [&](auto &l, auto &, auto &) {
             TUpgradeInfo more = entry;
             more.Build = 999;
             l.AddUpgrade(more);
         },
         TListCheck::Mismatch},
        {"the beta made a release",
         [&](auto &l, auto &, auto &) { entryOf(l, 1)->SetAttribute(QStringLiteral("beta"), QStringLiteral("0")); },
         TListCheck::Mismatch},
        {"another key", [&](auto &, auto &k, auto &) { k = otherKey; }, TListCheck::Mismatch},
        {"no signature", [](auto &l, auto &, auto &) { l.Document().Root()->RemoveAttribute(QStringLiteral("sig")); },
         TListCheck::Unsigned},
        {"a signature without its mark", [](auto &l, auto &, auto &) { l.SetSignature(l.Signature().mid(3)); },
         TListCheck::Unsigned},
        {"no issue time",
         [](auto &l, auto &, auto &) { l.Document().Root()->RemoveAttribute(QStringLiteral("issued")); },
         TListCheck::Mismatch},
        {"an issue time in another form",
         [](auto &l, auto &, auto &) {
             // The same instant written with +00:00 fails, because the signed text takes the
             // attribute's characters as they stand.
             l.Document().Root()->SetAttribute(QStringLiteral("issued"), QStringLiteral("2025-03-10T09:00:00+00:00"));
         },
         TListCheck::Mismatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is reread once to get an editable copy and again after the change, so the check
        // sees the change as a download would.
        const std::unique_ptr<TUpgradesXML> changed = Reread(list);
        QByteArray key = publicKey;
        QDateTime seen;
        c.change(*changed, key, seen);
        const TListCheck check = CheckUpgradesList(Product, *Reread(*changed), key, seen);
        EXPECT_EQ(check.Result, c.expected);
        EXPECT_EQ(check.Problem.isEmpty(), c.expected == TListCheck::Valid) << check.Problem.toStdString();
        // Issued is reported only for a list that verified, whether it was accepted or refused as
        // older.
        EXPECT_EQ(check.Issued.isValid(), c.expected == TListCheck::Valid || c.expected == TListCheck::OlderThanSeen);
    }
    EXPECT_EQ(CheckUpgradesList(QStringLiteral("Other"), *Reread(list), publicKey, {}).Result, TListCheck::Mismatch);

    // An entry whose name would read as two lines cannot be signed.
    TUpgradesXML twoLines;
    TUpgradeInfo named = entry;
    named.Name = QStringLiteral("p140.zip\n12");
    twoLines.AddUpgrade(named);
    twoLines.SetIssued(Issued);
    // The text is refused as empty, and signing reports an error instead of a signature.
    EXPECT_TRUE(UpgradesListSignedText(Product, twoLines).isEmpty());
    EXPECT_FALSE(SignUpgradesList(Product, twoLines, keyFile).Error.isEmpty());
}

} // namespace
