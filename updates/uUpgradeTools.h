#pragma once

// The upgrades list: an XML document beside the upgrade packages, one
// "upgrade" element per package with its version, the oldest build that may
// apply it, whether it is a beta, its size, its signature and one "info"
// text per language; its root carries the time the list was issued and the
// signature of the whole list (uUpgradeSignature.h). The start-up check asks
// CheckUpgradeAvailable; the upgrade wizard lists BuildUpgradeList; the
// packaging tool appends with AddUpgrade.
//
//   TUpgradesXML list;
//   list.LoadFromBytes(downloaded);          // raises EXmlError
//   for (const TUpgradeInfo2 &line : list.BuildUpgradeList(false, false, 0, 12, 3, 150)) ...

#include "SimpleXml.h"
#include "uZip.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TUpgradeInfo
{
    QString Name; // the package file, without folder
    int V1 = -1;  // -1 when missing or not a whole number
    int V2 = -1;
    int Build = -1;
    int MinBuild = 0; // 0 when missing, -1 when not a whole number
    QDateTime LastWrite;
    QDateTime Date;
    bool Beta = true;
    qint64 Size = -1;  // of the package in bytes; -1 when missing or not a whole number
    QStringList Infos; // the "info" texts, one per language
    QString Signature; // standard base64; empty when the entry has none
};

// A line of the upgrade wizard's list.
struct TUpgradeInfo2
{
    QString Caption; // "2024.02.01 10:00: v. 12.4 build 140 (beta)"
    QString Hint;    // the "info" text at the wizard's language, or empty
    qint64 VersionKey = 0;
    TUpgradeInfo Info;
};

using TAUpgradeInfo2 = QList<TUpgradeInfo2>;
using TAUpgradesInfo = QStringList;

// The longest upgrades list that is downloaded.
inline constexpr qint64 MaxUpgradesListSize = qint64(4) << 20;
// The largest package that is downloaded, whatever its entry states: no
// larger one could be unpacked.
inline constexpr qint64 MaxUpgradePackageSize = TZipFile::DefaultMaxExtractedSize;

// "yyyymmddhhnnss" as a local date-time; anything else but exactly 14
// digits of a valid time raises EConvertError.
QDateTime ParseStamp(const QString &stamp);
// The date-time as "yyyymmddhhnnss".
QString StampText(const QDateTime &dateTime);
// The wizard's key of a version: major × 10,000,000 + minor × 10,000 + build.
qint64 UpgradeListKey(int major, int minor, int build);

class TUpgradesXML
{
public:
    // An empty list (root "upgrades"), to be filled by LoadFromBytes.
    TUpgradesXML();
    // The list file; a missing, empty or unreadable file gives an empty
    // list. A text that does not parse as a list raises EXmlError.
    explicit TUpgradesXML(const QString &fileName);

    // Replaces the list with downloaded bytes (the declaration names their
    // encoding). Bytes that do not parse, or whose root is not "upgrades",
    // raise EXmlError and leave the list as it was.
    void LoadFromBytes(const QByteArray &data);

    TSimpleXml &Document() { return m_doc; }
    const TSimpleXml &Document() const { return m_doc; }
    int Count() const;

    // When the list was issued (the root's "issued", UTC, as
    // "yyyy-mm-ddThh:nn:ssZ"); invalid when missing or in another form.
    QDateTime Issued() const;
    QString IssuedText() const;
    // Writes it to the second, in UTC.
    void SetIssued(const QDateTime &issued);
    // The root's "sig": the signature of the whole list; empty when none.
    QString Signature() const;
    void SetSignature(const QString &signature);

    // Appends an entry dated `now`, one "info" child per text, without size.
    void AddUpgrade(const QString &name, int v1, int v2, int bld, int minBld, const QDateTime &lastWrite, bool beta,
                    const TAUpgradesInfo &infos, const QString &signature, const QDateTime &now);
    // Appends the entry as it stands (its Date included; a size below 0 is
    // not written).
    void AddUpgrade(const TUpgradeInfo &entry);
    // Raises EConvertError for a missing or malformed "lastWrite" or "date".
    TUpgradeInfo ReadEntry(int index) const;
    TAUpgradesInfo GetInfos(int index) const;
    // Replaces the texts (the signature, which covers them, no longer holds).
    void SetInfos(int index, const TAUpgradesInfo &infos);
    // Writes the entry anew, in place.
    void ReplaceEntry(int index, const TUpgradeInfo &entry);
    // Removes the entry and deletes its package from `folder`, only when the
    // entry names a plain file there (no "/", not "." or ".."): a name
    // from the list never reaches outside the folder.
    void DeleteUpgrade(const QString &folder, int index);
    // Removes every entry of the package `name` from the list, the file left
    // where it is: a package made again under its name replaces its entry.
    void RemoveEntriesOf(const QString &name);

    // The wizard's lines in document order: entries newer than the running
    // version unless `showAll`, betas only with `showBetas`. Raises what
    // ReadEntry raises.
    TAUpgradeInfo2 BuildUpgradeList(bool showBetas, bool showAll, int languageIndex, int major, int minor,
                                    int build) const;
    // Whether an entry suits the running program (see CheckUpgradeAvailable).
    // Raises what ReadEntry raises.
    bool NewerAvailable(int major, int minor, int build, bool acceptBetas, bool acceptAnyVersion) const;

private:
    TSimpleXmlElem *Entry(int index) const; // raises for an index outside the list
    static void WriteEntry(TSimpleXmlElem &entry, const TUpgradeInfo &info);

    TSimpleXml m_doc;
};

// 1 when the list offers an entry newer than the running version (any
// version with `acceptAnyVersion`), not a beta unless `acceptBetas`, and
// whose "minbld" the running build reaches; 0 when none does; -1 when the
// bytes are not an upgrades list or an entry cannot be read. Never raises.
int CheckUpgradeAvailable(const QByteArray &list, int major, int minor, int build, bool acceptBetas,
                          bool acceptAnyVersion);

// Why the upgrades list may not come from that address (it is not https),
// or empty when it may.
QString UpgradesAddressProblem(const QString &url);

// base + "/" (unless it ends with one) + product code + "-upgrades.xml",
// then "?ref=" + reference when one is given; empty without a base.
QString UpgradesListURL(const QString &baseURL, const QString &productCode, const QString &reference = QString());
