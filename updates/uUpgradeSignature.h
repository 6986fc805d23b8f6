#pragma once

// Ed25519 signatures of what the program downloads and trusts: upgrade
// packages and defaults files, both checked with the same public key.
//
// An upgrade package's signature sits in its list entry ("sig") and covers
// the whole entry (every attribute the program reads and every "info"
// text) together with the package's SHA-256, so that neither a package nor
// the text offering it can be passed off as another. The signed text,
// UTF-8, each line ended by LF:
//
//   <product code> upgrade entry
//   <name>
//   <v1>
//   <v2>
//   <bld>
//   <minbld>
//   <beta: -1 or 0>
//   <lastWrite: yyyymmddhhnnss>
//   <date: yyyymmddhhnnss>
//   <size of the package in bytes>
//   <number of info texts>
//   <each info text: standard base64 of its UTF-8 bytes, one line each>
//   <SHA-256 of the package, 64 lowercase hexadecimal digits>
//
// A defaults file is published with a detached signature beside it (see
// uSignedDefaults.h): standard base64 of the Ed25519 signature of the file's
// bytes as they stand, which `openssl pkeyutl -sign -rawin` also makes.
//
// The public key is the setting "upgrades\PublicKey" (standard base64 of
// the 32 raw key bytes); without one, the project's release key.

#include "uUpgradeTools.h"

#include <QByteArray>
#include <QString>

// The setting that holds the public key.
inline const QString UpgradeKeySetting = QStringLiteral("upgrades\\PublicKey");

// The release public key built into the program: 32 raw bytes.
QByteArray BuiltInUpgradeKey();
// The key a setting's value gives: the built-in key when absent or empty;
// the 32 bytes it decodes to; empty (no usable key: every package fails)
// for anything else.
QByteArray UpgradeKeyFromSetting(const QString &value);

// The text the signature covers; empty when the package cannot be read or
// the entry cannot be signed (a name with a control character, no dates).
QByteArray UpgradeSignedText(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile);

// True only when the entry's signature is well-formed and verifies with the
// key over this package, whose size is the one the entry states.
bool VerifyUpgradePackage(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile,
                          const QByteArray &publicKey);

struct TSignature
{
    QString Base64; // the "sig" attribute; empty on failure
    QString Error;  // why it failed; empty on success
};

// Signs the package for the entry with an unencrypted Ed25519 key in PEM.
// Never asks for a passphrase.
TSignature SignUpgradePackage(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile,
                              const QString &privateKeyFile);

// The longest signature file of a defaults file that is read.
inline constexpr qint64 MaxDefaultsSignatureSize = 1024;
// True only when the signature file (base64 text; blanks around it
// allowed) holds a signature of exactly these bytes by the key.
bool VerifyDefaultsSignature(const QByteArray &defaults, const QByteArray &signatureFile, const QByteArray &publicKey);
// Signs a defaults file's bytes as VerifyDefaultsSignature checks them.
TSignature SignDefaultsFile(const QString &defaultsFile, const QString &privateKeyFile);

// The public half of a signing key (standard base64 of its 32 bytes, as the
// key setting holds it) in Base64, or why the key cannot sign in Error (the
// reasons SignUpgradePackage gives).
TSignature UpgradeSigningPublicKey(const QString &privateKeyFile);
