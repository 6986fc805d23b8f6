/*
 * Builds the exact byte texts that Ed25519 signatures cover for a package entry, a whole upgrades
 * list and a defaults file, and verifies or creates those signatures with OpenSSL's one-shot EVP
 * calls. EntryLines feeds both the package text, which then gets the package's SHA-256, and the
 * list text, which then gets each entry's own signature. JoinedLines ends every line with LF.
 * Decoding is strict, down to 32 key bytes or 64 signature bytes, and each failure returns false,
 * an empty text or a refusing result instead of throwing. Signing reads the unencrypted PEM key
 * again for every call.
 */
#include "uUpgradeSignature.h"

#include "SimpleXml.h"
#include "uDefaults.h"
#include "uHelpers.h"
#include "udmMarlo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>

#ifndef TESSALY_UPGRADE_PUBLIC_KEY
#error "The build names the release public key (data/keys/upgrades-ed25519.pub)"
#endif

namespace {

// Ed25519 sizes: a raw public key is 32 bytes and a signature is 64, and every decoder and check
// below compares against these exactly.
constexpr int kKeySize = 32;
constexpr int kSignatureSize = 64;

struct PKeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Strict standard base64 of exactly `size` bytes; empty otherwise.
QByteArray DecodeExactly(const QString &text, int size)
{
    // Blanks around the text are trimmed first. AbortOnBase64DecodingErrors then rejects any
    // character outside the standard alphabet and padding, so URL-safe base64 fails too.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A wrong length is a failure as well: text that decodes to 31 or 33 bytes where 32 are wanted
    // returns empty, which callers read as no key or no signature.
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

// Answers no passphrase, so that OpenSSL never asks on the terminal.
int NoPassphrase(char *, int, int, void *)
{
    // Returning 0 reports a zero-length passphrase, so an encrypted PEM key fails to load instead
    // of prompting.
    return 0;
}

} // namespace

QByteArray BuiltInUpgradeKey()
{
    // The macro's text goes through the same strict decoding, so a build key that does not decode
    // to exactly 32 bytes yields empty and every verification then fails.
    return DecodeExactly(QStringLiteral(TESSALY_UPGRADE_PUBLIC_KEY), kKeySize);
}

QByteArray UpgradeKeyFromSetting(const QString &value)
{
    if (value.trimmed().isEmpty())
        return BuiltInUpgradeKey();
    return DecodeExactly(value, kKeySize);
}

namespace {

bool HasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

// An entry's own lines, from its name to its info texts; empty when it
// cannot be signed. One field a line: a line break in the one free text
// read as a line would let two entries sign alike.
QStringList EntryLines(const TUpgradeInfo &entry)
{
    // Only the name is checked for control characters; info texts may hold line breaks because
    // they are base64-encoded below. Invalid dates are refused before StampText is reached.
    if (HasControlCharacter(entry.Name) || !entry.LastWrite.isValid() || !entry.Date.isValid())
        return {};
    QStringList lines = {
        entry.Name,
        QString::number(entry.V1),
        QString::number(entry.V2),
        QString::number(entry.Build),
        QString::number(entry.MinBuild),
        entry.Beta ? QStringLiteral("-1") : QStringLiteral("0"),
        StampText(entry.LastWrite),
        StampText(entry.Date),
        QString::number(entry.Size),
        QString::number(entry.Infos.size()),
    };
    // Base64 of the UTF-8 bytes keeps each info text on one line whatever it holds; for example,
    // the info "a\nb" becomes the line YQpi.
    for (const QString &info : entry.Infos)
        lines.append(QString::fromLatin1(info.toUtf8().toBase64()));
    return lines;
}

QByteArray JoinedLines(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

} // namespace

QByteArray UpgradeSignedText(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile)
{
    const QStringList lines = EntryLines(entry);
    if (lines.isEmpty())
        return {};
    QFile package(packageFile);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    // addData reads the whole open device. A file that cannot be opened or read yields an empty
    // text, which every caller treats as failure.
    if (!package.open(QIODevice::ReadOnly) || !sha256.addData(&package))
        return {};
    // toHex writes lowercase digits, giving the 64-digit final line. The purpose line comes first
    // so that this text cannot match a list or defaults message.
    return JoinedLines(QStringList{productCode + QStringLiteral(" upgrade entry")} + lines +
                       QStringList{QString::fromLatin1(sha256.result().toHex())});
}

namespace {

bool VerifySignature(const QByteArray &signature, const QByteArray &text, const QByteArray &publicKey)
{
    if (signature.size() != kSignatureSize || publicKey.size() != kKeySize)
        return false;
    const PKey key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), publicKey.size()));
    const MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 in OpenSSL takes no separate digest, hence the null message-digest type and the
    // one-shot EVP_DigestVerify over the whole text.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()), signature.size(),
                            reinterpret_cast<const unsigned char *>(text.constData()), text.size()) == 1;
}

enum class TMarked { Marked, Unmarked, Empty };

// The 64 bytes of a signature written with this format's mark; `kind` says
// whether the text had the mark (a bare signature is an earlier format's).
QByteArray MarkedSignature(const QString &text, TMarked &kind)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        kind = TMarked::Empty;
        return {};
    }
    // A non-empty text without the mark is reported apart from an empty one, so callers can tell
    // an earlier format from a missing signature.
    if (!trimmed.startsWith(SignatureMark)) {
        kind = TMarked::Unmarked;
        return {};
    }
    kind = TMarked::Marked;
    // A marked but malformed signature still sets Marked and returns empty; for example, "v2:"
    // followed by base64 of 63 bytes.
    return DecodeExactly(trimmed.mid(SignatureMark.size()), kSignatureSize);
}

QString FormatLine()
{
    return QString::number(SignedFormatVersion);
}

} // namespace

bool VerifyUpgradePackage(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile,
                          const QByteArray &publicKey)
{
    // The entry's signature is decoded as bare base64 with no format mark, unlike list and
    // defaults signatures.
    const QByteArray signature = DecodeExactly(entry.Signature, kSignatureSize);
    if (signature.isEmpty() || publicKey.size() != kKeySize)
        return false;
    // The cheap size check runs before any hashing: an entry stating 1000 bytes against a 999-byte
    // file returns false without reading the file, and a negative size is refused outright.
    if (entry.Size < 0 || QFileInfo(packageFile).size() != entry.Size)
        return false;
    const QByteArray text = UpgradeSignedText(productCode, entry, packageFile);
    return !text.isEmpty() && VerifySignature(signature, text, publicKey);
}

QByteArray UpgradesListSignedText(const QString &productCode, const TUpgradesXML &list)
{
    if (!list.Issued().isValid())
        return {};
    // The issue time goes in as the list writes it, not re-formatted, and the entry count comes
    // before the entries.
    QStringList lines = {productCode + QStringLiteral(" upgrades list"), FormatLine(), list.IssuedText(),
                         QString::number(list.Count())};
    try {
        for (int i = 0; i < list.Count(); ++i) {
            // ReadEntry can throw a std::exception; the catch below turns any such throw into an
            // empty text so that it does not propagate.
            const TUpgradeInfo entry = list.ReadEntry(i);
            const QStringList entryLines = EntryLines(entry);
            // The entry's signature is written as one line, so a control character in it would
            // move line boundaries; such a list is refused like an unsignable entry.
            if (entryLines.isEmpty() || HasControlCharacter(entry.Signature))
                return {};
            lines += entryLines;
            lines.append(entry.Signature);
        }
    } catch (const std::exception &) {
        return {}; // an entry whose dates do not read
    }
    return JoinedLines(lines);
}

TListCheck CheckUpgradesList(const QString &productCode, const TUpgradesXML &list, const QByteArray &publicKey,
                             const QDateTime &newestSeen)
{
    TListCheck check;
    TMarked marked = TMarked::Empty;
    const QByteArray signature = MarkedSignature(list.Signature(), marked);
    // Both an empty sig and one without the mark end up here, so an earlier-format list is never
    // checked further.
    if (marked != TMarked::Marked) {
        check.Result = TListCheck::Unsigned;
        check.Problem = QStringLiteral("The upgrades list is not signed in the form this version of the software "
                                       "checks, so nothing it offers can be trusted. Its publisher must publish it "
                                       "again with the current packaging tool.");
        return check;
    }
    const QByteArray text = UpgradesListSignedText(productCode, list);
    // A marked but malformed signature, an unsignable list and a failed verification all give the
    // same Mismatch.
    if (signature.isEmpty() || text.isEmpty() || !VerifySignature(signature, text, publicKey)) {
        check.Result = TListCheck::Mismatch;
        check.Problem = QStringLiteral("The signature of the upgrades list does not match it, so it may have been "
                                       "changed on the way or not come from the publisher of this software.");
        return check;
    }
    check.Issued = list.Issued();
    // Only a strictly earlier issue time is refused: a list issued exactly at newestSeen passes,
    // so fetching the same list again is accepted. An invalid newestSeen skips this check.
    if (newestSeen.isValid() && check.Issued < newestSeen) {
        check.Result = TListCheck::OlderThanSeen;
        check.Problem = QStringLiteral("The upgrades list was issued on %1, before the list of %2 that this software "
                                       "has already seen: an old list may hide newer releases, so it is not used.")
                            .arg(check.Issued.toString(Qt::ISODate), newestSeen.toUTC().toString(Qt::ISODate));
        return check;
    }
    check.Result = TListCheck::Valid;
    return check;
}

QString SignedSchemeName(TSchemeType scheme)
{
    return QLatin1String(SchemeData[scheme == stIrish ? stIrish : stUK].Name);
}

TSchemeType OtherScheme(TSchemeType scheme)
{
    return scheme == stIrish ? stUK : stIrish;
}

QByteArray DefaultsSignedMessage(const QString &productCode, TSchemeType scheme, const QByteArray &defaults)
{
    // Each of the three header lines ends with LF, and the file's bytes follow unchanged with
    // nothing appended after them.
    return JoinedLines({productCode + QStringLiteral(" defaults file"), FormatLine(), SignedSchemeName(scheme)}) +
           defaults;
}

TDefaultsSignature CheckDefaultsSignature(const QString &productCode, TSchemeType scheme, const QByteArray &defaults,
                                          const QByteArray &signatureFile, const QByteArray &publicKey)
{
    // A signature file over the size limit is refused as Mismatch before any decoding.
    if (signatureFile.size() > MaxDefaultsSignatureSize)
        return TDefaultsSignature::Mismatch;
    TMarked marked = TMarked::Empty;
    const QByteArray signature = MarkedSignature(QString::fromLatin1(signatureFile), marked);
    switch (marked) {
    case TMarked::Empty:
        return TDefaultsSignature::Missing;
    case TMarked::Unmarked:
        // An unmarked text is never verified: it counts as EarlierFormat only if it decodes to
        // exactly 64 bytes, so arbitrary text gives Mismatch.
        return DecodeExactly(QString::fromLatin1(signatureFile), kSignatureSize).isEmpty()
                   ? TDefaultsSignature::Mismatch
                   : TDefaultsSignature::EarlierFormat;
    case TMarked::Marked:
        break;
    }
    if (signature.isEmpty())
        return TDefaultsSignature::Mismatch;
    // The requested scheme is tried first. Only if that fails is the same signature tried against
    // the other scheme's message, so a file signed for the wrong scheme is told apart from a
    // corrupt one.
    if (VerifySignature(signature, DefaultsSignedMessage(productCode, scheme, defaults), publicKey))
        return TDefaultsSignature::Valid;
    if (VerifySignature(signature, DefaultsSignedMessage(productCode, OtherScheme(scheme), defaults), publicKey))
        return TDefaultsSignature::OtherScheme;
    return TDefaultsSignature::Mismatch;
}

std::optional<TSchemeType> DefaultsFileScheme(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // Only the file name is compared, so the folder is ignored; UK is checked before Irish.
    for (const TSchemeType scheme : {stUK, stIrish})
        if (SameTextIgnoringAsciiCase(name, DefaultsFileNameOfScheme(scheme)))
            return scheme;
    return std::nullopt;
}

namespace {

// The unencrypted Ed25519 key of a PEM file; null with the reason otherwise.
PKey ReadSigningKey(const QString &privateKeyFile, QString &error)
{
    QFile keyFile(privateKeyFile);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The key file cannot be read: %1").arg(keyFile.errorString());
        return nullptr;
    }
    const QByteArray pem = keyFile.readAll();
    const Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    ERR_clear_error(); // a refused key leaves its reason queued on this thread
    // A readable key of another algorithm, such as RSA, is refused with the same message as an
    // unreadable file.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        error = QStringLiteral("The key file must hold an unencrypted Ed25519 key.");
        return nullptr;
    }
    return key;
}

} // namespace

TSignature UpgradeSigningPublicKey(const QString &privateKeyFile)
{
    QString error;
    const PKey key = ReadSigningKey(privateKeyFile, error);
    if (!key)
        return {{}, error};
    unsigned char raw[kKeySize];
    size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw)
        return {{}, QStringLiteral("The key file must hold an unencrypted Ed25519 key.")};
    return {QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), int(length)).toBase64()), {}};
}

namespace {

TSignature Sign(const QByteArray &text, const QString &privateKeyFile)
{
    QString error;
    const PKey key = ReadSigningKey(privateKeyFile, error);
    if (!key)
        return {{}, error};
    const MdCtx ctx(EVP_MD_CTX_new());
    unsigned char signature[kSignatureSize];
    size_t length = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char *>(text.constData()),
                       text.size()) != 1)
        return {{}, QStringLiteral("The data could not be signed.")};
    return {QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature), int(length)).toBase64()), {}};
}

} // namespace

TSignature SignUpgradePackage(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile,
                              const QString &privateKeyFile)
{
    QString error;
    // The key is read here only to report a bad key before the package is hashed; Sign reads the
    // file again to sign.
    if (!ReadSigningKey(privateKeyFile, error))
        return {{}, error};
    const QByteArray text = UpgradeSignedText(productCode, entry, packageFile);
    if (text.isEmpty())
        return {{}, QStringLiteral("The package cannot be read: %1").arg(packageFile)};
    return Sign(text, privateKeyFile);
}

TSignature SignUpgradesList(const QString &productCode, const TUpgradesXML &list, const QString &privateKeyFile)
{
    QString error;
    if (!ReadSigningKey(privateKeyFile, error))
        return {{}, error};
    const QByteArray text = UpgradesListSignedText(productCode, list);
    if (text.isEmpty())
        return {{},
                QStringLiteral("The upgrades list cannot be signed: it has no issue time, or an entry whose "
                               "dates do not read or whose name or signature holds a line break.")};
    return Sign(text, privateKeyFile);
}

namespace {

// Why the bytes are not the defaults of the scheme, or empty when they are:
// they read as a defaults database, and the addresses in it name no file of
// the other scheme.
QString DefaultsProblem(const QByteArray &bytes, TSchemeType scheme)
{
    std::unique_ptr<TDefDefaults> defaults;
    try {
        defaults = TdmMarlo::ReadDefaultsData(bytes);
    } catch (const EXmlError &e) {
        return QStringLiteral("It does not read as defaults data: %1").arg(e.message());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    const QString other = DefaultsFileNameOfScheme(OtherScheme(scheme));
    const QString address = defaults->Versions->DefaultsURL;
    // Only the file-name part of the URL is compared, ignoring ASCII case, so an address ending in
    // the other scheme's file name is refused whatever its host or path.
    if (SameTextIgnoringAsciiCase(QUrl(address).fileName(), other))
        return QStringLiteral("Its address \"%1\" is that of the other scheme's file \"%2\".").arg(address, other);
    return {};
}

} // namespace

TSignature SignDefaultsFile(const QString &productCode, const QString &defaultsFile, const QString &privateKeyFile)
{
    QString error;
    if (!ReadSigningKey(privateKeyFile, error))
        return {{}, error};
    const std::optional<TSchemeType> scheme = DefaultsFileScheme(defaultsFile);
    if (!scheme)
        return {{},
                QStringLiteral("Only a file named \"%1\" (the defaults of the UK scheme) or \"%2\" (those of the "
                               "Irish scheme) is signed as defaults: its name says the scheme it is for.")
                    .arg(DefaultsFileNameOfScheme(stUK), DefaultsFileNameOfScheme(stIrish))};
    // The program reads no larger document, so none is signed.
    if (QFileInfo(defaultsFile).size() > MaxDocumentSize)
        return {{}, QStringLiteral("The defaults file is larger than %1 MiB.").arg(MaxDocumentSize >> 20)};
    QByteArray bytes;
    try {
        bytes = ReadFileText(defaultsFile);
    } catch (const std::exception &e) {
        return {{}, QString::fromUtf8(e.what())};
    }
    if (const QString problem = DefaultsProblem(bytes, *scheme); !problem.isEmpty())
        return {{},
                QStringLiteral("\"%1\" is not signed as the defaults of the %2 scheme. %3")
                    .arg(defaultsFile, SignedSchemeName(*scheme), problem)};
    return Sign(DefaultsSignedMessage(productCode, *scheme, bytes), privateKeyFile);
}
