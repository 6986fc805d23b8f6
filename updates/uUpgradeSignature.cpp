#include "uUpgradeSignature.h"

#include "SimpleXml.h"
#include "uHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>

#ifndef TESSALY_UPGRADE_PUBLIC_KEY
#error "The build names the release public key (data/keys/upgrades-ed25519.pub)"
#endif

namespace {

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
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

// Answers no passphrase, so that OpenSSL never asks on the terminal.
int NoPassphrase(char *, int, int, void *)
{
    return 0;
}

} // namespace

QByteArray BuiltInUpgradeKey()
{
    return DecodeExactly(QStringLiteral(TESSALY_UPGRADE_PUBLIC_KEY), kKeySize);
}

QByteArray UpgradeKeyFromSetting(const QString &value)
{
    if (value.trimmed().isEmpty())
        return BuiltInUpgradeKey();
    return DecodeExactly(value, kKeySize);
}

QByteArray UpgradeSignedText(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile)
{
    // One field a line: a line break in the one free text read as a line
    // would let two entries sign alike.
    const bool plainName =
        std::none_of(entry.Name.cbegin(), entry.Name.cend(), [](QChar c) { return c.unicode() < 0x20; });
    if (!plainName || !entry.LastWrite.isValid() || !entry.Date.isValid())
        return {};
    QFile package(packageFile);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    if (!package.open(QIODevice::ReadOnly) || !sha256.addData(&package))
        return {};
    QStringList lines = {
        productCode + QStringLiteral(" upgrade entry"),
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
    for (const QString &info : entry.Infos)
        lines.append(QString::fromLatin1(info.toUtf8().toBase64()));
    lines.append(QString::fromLatin1(sha256.result().toHex()));
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

namespace {

bool VerifySignature(const QByteArray &signature, const QByteArray &text, const QByteArray &publicKey)
{
    if (signature.size() != kSignatureSize || publicKey.size() != kKeySize)
        return false;
    const PKey key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), publicKey.size()));
    const MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()), signature.size(),
                            reinterpret_cast<const unsigned char *>(text.constData()), text.size()) == 1;
}

} // namespace

bool VerifyUpgradePackage(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile,
                          const QByteArray &publicKey)
{
    const QByteArray signature = DecodeExactly(entry.Signature, kSignatureSize);
    if (signature.isEmpty() || publicKey.size() != kKeySize)
        return false;
    if (entry.Size < 0 || QFileInfo(packageFile).size() != entry.Size)
        return false;
    const QByteArray text = UpgradeSignedText(productCode, entry, packageFile);
    return !text.isEmpty() && VerifySignature(signature, text, publicKey);
}

bool VerifyDefaultsSignature(const QByteArray &defaults, const QByteArray &signatureFile, const QByteArray &publicKey)
{
    if (signatureFile.size() > MaxDefaultsSignatureSize)
        return false;
    const QByteArray signature = DecodeExactly(QString::fromLatin1(signatureFile), kSignatureSize);
    return !signature.isEmpty() && VerifySignature(signature, defaults, publicKey);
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
    if (!ReadSigningKey(privateKeyFile, error))
        return {{}, error};
    const QByteArray text = UpgradeSignedText(productCode, entry, packageFile);
    if (text.isEmpty())
        return {{}, QStringLiteral("The package cannot be read: %1").arg(packageFile)};
    return Sign(text, privateKeyFile);
}

TSignature SignDefaultsFile(const QString &defaultsFile, const QString &privateKeyFile)
{
    QString error;
    if (!ReadSigningKey(privateKeyFile, error))
        return {{}, error};
    // The program reads no larger document, so none is signed.
    if (QFileInfo(defaultsFile).size() > MaxDocumentSize)
        return {{}, QStringLiteral("The defaults file is larger than %1 MiB.").arg(MaxDocumentSize >> 20)};
    QByteArray bytes;
    try {
        bytes = ReadFileText(defaultsFile);
    } catch (const std::exception &e) {
        return {{}, QString::fromUtf8(e.what())};
    }
    return Sign(bytes, privateKeyFile);
}
