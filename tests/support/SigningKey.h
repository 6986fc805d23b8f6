#pragma once

// A throwaway Ed25519 key pair made by the openssl command line for one
// test (none is kept in the repository), and what openssl signs with it:
// the signatures the program must accept come from an outside tool, over
// texts written here as a publisher would write them.

#include "TestSupport.h"
#include "uUpgradeSignature.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The program name every signed text of the tests is made for.
inline const QString Product = QStringLiteral("Verdalis");

// Whether `openssl pkeyutl -verify` accepts the signature (its bytes in
// base64) of exactly the message by the public half of the key file.
inline ::testing::AssertionResult OpensslVerifies(const QString &keyFile, const QByteArray &message,
                                                  const QByteArray &signatureBase64)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("message.bin"));
    const QString sig = dir.filePath(QStringLiteral("sig.bin"));
    const QString pub = dir.filePath(QStringLiteral("pub.pem"));
    writeAll(in, message);
    writeAll(sig, QByteArray::fromBase64(signatureBase64));
    QByteArray out, err;
    if (runProgram(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile,
                                               QStringLiteral("-pubout"), QStringLiteral("-out"), pub}) != 0 ||
        runProgram(QStringLiteral("openssl"),
                   {QStringLiteral("pkeyutl"), QStringLiteral("-verify"), QStringLiteral("-pubin"),
                    QStringLiteral("-inkey"), pub, QStringLiteral("-rawin"), QStringLiteral("-in"), in,
                    QStringLiteral("-sigfile"), sig},
                   {}, &out, &err) != 0)
        return ::testing::AssertionFailure() << out.toStdString() << err.toStdString();
    return ::testing::AssertionSuccess();
}

class SigningKey
{
public:
    SigningKey()
    {
        runProgram(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                               QStringLiteral("ed25519"), QStringLiteral("-out"), KeyFile()});
    }

    // The private key in PEM, as the packaging tool reads it.
    QString KeyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    // The 32 raw bytes of the public half.
    QByteArray PublicKey() const
    {
        QByteArray der;
        runProgram(QStringLiteral("openssl"),
                   {QStringLiteral("pkey"), QStringLiteral("-in"), KeyFile(), QStringLiteral("-pubout"),
                    QStringLiteral("-outform"), QStringLiteral("DER")},
                   {}, &der);
        return der.right(32);
    }
    // As the key setting holds it.
    QString Setting() const { return QString::fromLatin1(PublicKey().toBase64()); }
    // openssl pkeyutl -sign -rawin over the bytes, in base64.
    QByteArray Signature(const QByteArray &bytes) const
    {
        const QString in = m_dir.filePath(QStringLiteral("in.bin"));
        const QString sig = m_dir.filePath(QStringLiteral("sig.bin"));
        writeAll(in, bytes);
        runProgram(QStringLiteral("openssl"),
                   {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), KeyFile(),
                    QStringLiteral("-rawin"), QStringLiteral("-in"), in, QStringLiteral("-out"), sig});
        return readAll(sig).toBase64();
    }
    // A defaults file's signature file, with a line end: the file signed as
    // the defaults of the scheme ("UK" or "Irish"), marked as that format.
    QByteArray SignatureFile(const QByteArray &bytes, const QByteArray &scheme = "UK") const
    {
        return "v2:" + Signature("Verdalis defaults file\n2\n" + scheme + "\n" + bytes) + '\n';
    }
    // The signature file the packaging tool wrote before defaults were
    // signed for their scheme: the bytes alone, unmarked.
    QByteArray EarlierSignatureFile(const QByteArray &bytes) const { return Signature(bytes) + '\n'; }
    // Issues and signs an upgrades list as its publisher does.
    void SignList(TUpgradesXML &list, const QDateTime &issued) const
    {
        list.SetIssued(issued);
        list.SetSignature(QStringLiteral("v2:") +
                          QString::fromLatin1(Signature(UpgradesListSignedText(Product, list))));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
