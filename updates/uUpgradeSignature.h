#pragma once

// Ed25519 signatures of what the program downloads and trusts: upgrade
// packages, the upgrades list and defaults files, all checked with the same
// public key. Every signed message starts with a line naming its purpose,
// so that a signature made for one kind can never pass for another.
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
// The upgrades list as a whole is signed too (its root's "sig"), with the
// time it was issued, so that an old list cannot be passed off as the
// current one:
//
//   <product code> upgrades list
//   2
//   <issued: the root's "issued" as it stands>
//   <number of entries>
//   for each entry, in document order: the entry's lines above from <name>
//   to its info texts, then its "sig" as it stands
//
// A defaults file is published with a detached signature beside it (see
// uSignedDefaults.h), which binds it to the scheme it is for:
//
//   <product code> defaults file
//   2
//   <scheme: "UK" or "Irish">
//   followed by the file's bytes as they stand
//
// The signatures of these two formats are written as "v2:" followed by the
// standard base64 of the signature; one without that mark was made by an
// earlier packaging tool and is refused.
//
// The public key is the setting "upgrades\PublicKey" (standard base64 of
// the 32 raw key bytes); without one, the project's release key.

#include "uCalendar.h"
#include "uUpgradeTools.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The setting that holds the public key.
inline const QString UpgradeKeySetting = QStringLiteral("upgrades\\PublicKey");
// The setting that keeps the issue time of the newest upgrades list seen
// (as the list writes it); a list issued before it is refused.
inline const QString UpgradesListSeenSetting = QStringLiteral("upgrades\\ListIssued");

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

// The version of the signed formats of lists and defaults files, and the
// mark their signatures are written with.
inline constexpr int SignedFormatVersion = 2;
inline const QString SignatureMark = QStringLiteral("v") + QString::number(SignedFormatVersion) + u':';

struct TSignature
{
    QString Base64; // the signature in standard base64; empty on failure
    QString Error;  // why it failed; empty on success
    // As a list's "sig" or a defaults signature file holds it.
    QString Text() const { return SignatureMark + Base64; }
};

// Signs the package for the entry with an unencrypted Ed25519 key in PEM.
// Never asks for a passphrase.
TSignature SignUpgradePackage(const QString &productCode, const TUpgradeInfo &entry, const QString &packageFile,
                              const QString &privateKeyFile);

// --- the upgrades list ---

// The text the list's signature covers; empty when the list cannot be
// signed (no issue time in the one form, an entry that cannot be read, a
// name or an entry signature holding a control character).
QByteArray UpgradesListSignedText(const QString &productCode, const TUpgradesXML &list);

struct TListCheck
{
    enum TResult {
        Valid,
        Unsigned,      // no signature, or one of an earlier format
        Mismatch,      // the signature does not verify over the list
        OlderThanSeen, // verified, but issued before a list seen already
    };
    TResult Result = Mismatch;
    QDateTime Issued; // when verified: the time it was issued
    QString Problem;  // why it is refused, for the user; empty when valid
};
// Whether the list may be believed: signed with the key, and not issued
// before `newestSeen` (invalid: none seen yet).
TListCheck CheckUpgradesList(const QString &productCode, const TUpgradesXML &list, const QByteArray &publicKey,
                             const QDateTime &newestSeen);
// Signs the list as it stands (its issue time set); its "sig" is Text().
TSignature SignUpgradesList(const QString &productCode, const TUpgradesXML &list, const QString &privateKeyFile);

// --- defaults files ---

// The longest signature file of a defaults file that is read.
inline constexpr qint64 MaxDefaultsSignatureSize = 1024;
// The scheme's name in a defaults signature: "UK" or "Irish" (any value
// but the Irish scheme's counts as UK), and the scheme a file of the other
// scheme is for.
QString SignedSchemeName(TSchemeType scheme);
TSchemeType OtherScheme(TSchemeType scheme);
// What a defaults signature covers.
QByteArray DefaultsSignedMessage(const QString &productCode, TSchemeType scheme, const QByteArray &defaults);

enum class TDefaultsSignature {
    Valid,
    Missing,       // an empty signature file
    EarlierFormat, // a signature without the mark of this format
    OtherScheme,   // a valid signature of the file for the other scheme
    Mismatch,      // anything else: changed bytes, another key, not a signature
};
// How the signature file (blanks around its text allowed) stands to the
// file's bytes as the defaults of `scheme`.
TDefaultsSignature CheckDefaultsSignature(const QString &productCode, TSchemeType scheme, const QByteArray &defaults,
                                          const QByteArray &signatureFile, const QByteArray &publicKey);

// The scheme a defaults file is for, by its name as the program reads it:
// "defaults.xml" the UK scheme, "defaults.irish.xml" the Irish one (any
// case); nullopt for any other name.
std::optional<TSchemeType> DefaultsFileScheme(const QString &fileName);
// Signs a defaults file for the scheme its name says, only when its bytes
// read as a defaults database and no address in it names the other
// scheme's file; the signature file holds Text().
TSignature SignDefaultsFile(const QString &productCode, const QString &defaultsFile, const QString &privateKeyFile);

// The public half of a signing key (standard base64 of its 32 bytes, as the
// key setting holds it) in Base64, or why the key cannot sign in Error (the
// reasons SignUpgradePackage gives).
TSignature UpgradeSigningPublicKey(const QString &privateKeyFile);
