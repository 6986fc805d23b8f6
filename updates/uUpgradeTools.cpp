/*
 * Reads and writes the upgrades list, a TSimpleXml document whose root is "upgrades" and whose
 * children are the package entries. Loading checks the root on a scratch copy before it replaces
 * the document. WriteEntry turns a TUpgradeInfo into attributes and "info" children, and ReadEntry
 * turns them back. BuildUpgradeList and NewerAvailable both read every entry through ReadEntry, so
 * one malformed stamp in any entry makes the whole query throw. The attribute formats come in
 * pairs: StampText/ParseStamp, BoolText/BetaAttribute and SetIssued/Issued. The free functions
 * build the list's address and turn a download into a 1/0/-1 answer.
 */
#include "uUpgradeTools.h"

#include "uNetTransfer.h"
#include "uProxyParams.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kRoot = QStringLiteral("upgrades");
const QString kEntry = QStringLiteral("upgrade");
const QString kInfo = QStringLiteral("info");
// Qt pattern for 14 digits with 24-hour hours. StampText writes it and ParseStamp reads it, so the
// two round-trip to the second.
const QString kStampFormat = QStringLiteral("yyyyMMddhhmmss");
const QString kIssued = QStringLiteral("issued");
const QString kSignature = QStringLiteral("sig");

// A whole number; `missing` when the attribute is absent, -1 when it is not one.
int WholeAttribute(const TSimpleXmlElem &entry, const QString &name, int missing)
{
    // An absent attribute and a malformed one are kept apart. ReadEntry passes 0 as `missing` for
    // "minbld", so a missing value differs from a malformed one, which gives -1.
    if (!entry.HasAttribute(name))
        return missing;
    bool ok = false;
    const int value = entry.Attribute(name).toInt(&ok);
    return ok ? value : -1;
}

bool BetaAttribute(const TSimpleXmlElem &entry)
{
    const QString text = entry.Attribute(QStringLiteral("beta")).trimmed();
    // Examples: "0" gives false, "-1" or "7" gives true, "TRUE" gives true, and "false" or "yes"
    // gives false, because any text that is not a number counts only when it is "true".
    if (text.isEmpty())
        return true; // an entry that does not say it is a release is a beta
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString BoolText(bool value)
{
    // True is written as "-1", which BetaAttribute reads back as a nonzero number, so a written
    // beta flag round-trips.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// The availability key of the start-up check; it agrees with the wizard's
// UpgradeListKey while minor < 1000 and build < 10000.
double AvailabilityKey(int major, int minor, int build)
{
    // Example: 12.3 build 150 gives 12003 + 0.0015 = 12003.0015. A build of 100000 would add as
    // much as one minor step.
    return (major * 1000.0 + minor) + build / 100000.0;
}

void CheckRoot(const TSimpleXml &doc)
{
    if (doc.Root()->Name() != kRoot)
        throw EXmlError(
            TXmlErrorKind::WrongRoot,
            QStringLiteral("The document is not an upgrades list (its root is \"%1\").").arg(doc.Root()->Name()));
}

} // namespace

qint64 UpgradeListKey(int major, int minor, int build)
{
    // Example: 12.3 build 150 gives 120,000,000 + 30,000 + 150 = 120,030,150. The qint64 casts
    // keep large majors from overflowing int.
    return qint64(major) * 10000000 + qint64(minor) * 10000 + build;
}

QString StampText(const QDateTime &dateTime)
{
    return dateTime.toString(kStampFormat);
}

QDateTime ParseStamp(const QString &stamp)
{
    // Only exactly 14 ASCII digits are passed to fromString, so signs, spaces or a shorter text
    // are rejected before parsing. Digits that name no real time, such as month 13, give an
    // invalid result and throw as well.
    bool digits = stamp.size() == 14;
    for (const QChar c : stamp)
        digits = digits && c >= u'0' && c <= u'9';
    const QDateTime result = digits ? QDateTime::fromString(stamp, kStampFormat) : QDateTime();
    if (!result.isValid())
        throw EConvertError(QStringLiteral("\"%1\" is not a valid date and time (yyyymmddhhnnss).").arg(stamp));
    return result;
}

TUpgradesXML::TUpgradesXML()
{
    m_doc.Root()->SetName(kRoot);
}

TUpgradesXML::TUpgradesXML(const QString &fileName) : TUpgradesXML()
{
    // Empty text leaves the empty list built by the delegated constructor, and LoadFromBytes is
    // not called.
    const QByteArray text = LoadTextFile(fileName, false);
    if (!text.isEmpty())
        LoadFromBytes(text);
}

void TUpgradesXML::LoadFromBytes(const QByteArray &data)
{
    // Parsing into a throwaway document first means that a parse error or a wrong root throws
    // while m_doc is still untouched. The bytes are parsed a second time into m_doc only after
    // both checks pass.
    TSimpleXml loaded;
    loaded.LoadFromBytes(data);
    CheckRoot(loaded);
    m_doc.LoadFromBytes(data);
}

int TUpgradesXML::Count() const
{
    return m_doc.Root()->ChildCount();
}

QString TUpgradesXML::IssuedText() const
{
    return m_doc.Root()->Attribute(kIssued);
}

QDateTime TUpgradesXML::Issued() const
{
    // One form only: the text is signed as it stands.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    const QString text = IssuedText();
    if (!form.match(text).hasMatch())
        return {};
    return QDateTime::fromString(text, Qt::ISODate);
}

void TUpgradesXML::SetIssued(const QDateTime &issued)
{
    const QDateTime utc = issued.toUTC();
    // The milliseconds are dropped, so the stored text is to the second, the same form that Issued
    // accepts.
    m_doc.Root()->SetAttribute(kIssued, utc.addMSecs(-utc.time().msec()).toString(Qt::ISODate));
}

QString TUpgradesXML::Signature() const
{
    return m_doc.Root()->Attribute(kSignature);
}

void TUpgradesXML::SetSignature(const QString &signature)
{
    m_doc.Root()->SetAttribute(kSignature, signature);
}

TSimpleXmlElem *TUpgradesXML::Entry(int index) const
{
    // A null child for the index becomes an ETessaly. Every accessor below that takes an index
    // goes through here.
    TSimpleXmlElem *entry = m_doc.Root()->Child(index);
    if (!entry)
        throw ETessaly(QStringLiteral("The upgrades list has no entry %1.").arg(index));
    return entry;
}

void TUpgradesXML::AddUpgrade(const QString &name, int v1, int v2, int bld, int minBld, const QDateTime &lastWrite,
                              bool beta, const TAUpgradesInfo &infos, const QString &signature, const QDateTime &now)
{
    // Size keeps its default of -1, so WriteEntry leaves out the "size" attribute for entries
    // added this way.
    TUpgradeInfo info;
    info.Name = name;
    info.V1 = v1;
    info.V2 = v2;
    info.Build = bld;
    info.MinBuild = minBld;
    info.LastWrite = lastWrite;
    info.Date = now;
    info.Beta = beta;
    info.Infos = infos;
    info.Signature = signature;
    AddUpgrade(info);
}

void TUpgradesXML::AddUpgrade(const TUpgradeInfo &info)
{
    WriteEntry(*m_doc.Root()->AddChild(kEntry), info);
}

void TUpgradesXML::ReplaceEntry(int index, const TUpgradeInfo &info)
{
    TSimpleXmlElem &entry = *Entry(index);
    // Clearing first makes sure no attribute or "info" child of the old entry, such as a "size"
    // the new info lacks, survives the rewrite.
    entry.ClearAttributes();
    entry.ClearChildren();
    WriteEntry(entry, info);
}

void TUpgradesXML::WriteEntry(TSimpleXmlElem &element, const TUpgradeInfo &info)
{
    TSimpleXmlElem *entry = &element;
    entry->SetAttribute(QStringLiteral("name"), info.Name);
    entry->SetIntAttribute(QStringLiteral("v1"), info.V1);
    entry->SetIntAttribute(QStringLiteral("v2"), info.V2);
    entry->SetIntAttribute(QStringLiteral("bld"), info.Build);
    entry->SetIntAttribute(QStringLiteral("minbld"), info.MinBuild);
    entry->SetAttribute(QStringLiteral("lastWrite"), StampText(info.LastWrite));
    entry->SetAttribute(QStringLiteral("beta"), BoolText(info.Beta));
    entry->SetAttribute(QStringLiteral("date"), StampText(info.Date));
    // Only a known size is written. ReadEntry turns an absent "size" back into -1.
    if (info.Size >= 0)
        entry->SetAttribute(QStringLiteral("size"), QString::number(info.Size));
    entry->SetAttribute(QStringLiteral("sig"), info.Signature);
    // One "info" child per text, in list order, so GetInfos returns the same order and index
    // languageIndex picks the same language.
    for (const QString &text : info.Infos)
        entry->AddChild(kInfo)->SetText(text);
}

TUpgradeInfo TUpgradesXML::ReadEntry(int index) const
{
    const TSimpleXmlElem &entry = *Entry(index);
    TUpgradeInfo info;
    info.Name = entry.Attribute(QStringLiteral("name"));
    info.V1 = WholeAttribute(entry, QStringLiteral("v1"), -1);
    info.V2 = WholeAttribute(entry, QStringLiteral("v2"), -1);
    info.Build = WholeAttribute(entry, QStringLiteral("bld"), -1);
    info.MinBuild = WholeAttribute(entry, QStringLiteral("minbld"), 0);
    info.LastWrite = ParseStamp(entry.Attribute(QStringLiteral("lastWrite")));
    info.Date = ParseStamp(entry.Attribute(QStringLiteral("date")));
    info.Beta = BetaAttribute(entry);
    bool sized = false;
    // An absent or non-numeric "size" fails toLongLong, and a negative value is also folded into
    // -1.
    info.Size = entry.Attribute(QStringLiteral("size")).toLongLong(&sized);
    if (!sized || info.Size < 0)
        info.Size = -1;
    info.Infos = GetInfos(index);
    info.Signature = entry.Attribute(QStringLiteral("sig"));
    return info;
}

TAUpgradesInfo TUpgradesXML::GetInfos(int index) const
{
    const TSimpleXmlElem &entry = *Entry(index);
    TAUpgradesInfo infos;
    // Only children named "info" are collected, so any other child element is ignored here and
    // kept by SetInfos.
    for (int i = 0; i < entry.ChildCount(); ++i)
        if (entry.Child(i)->Name() == kInfo)
            infos.append(entry.Child(i)->Text());
    return infos;
}

void TUpgradesXML::SetInfos(int index, const TAUpgradesInfo &infos)
{
    TSimpleXmlElem &entry = *Entry(index);
    // Going backwards keeps the indexes of the children not yet visited valid while matching ones
    // are removed.
    for (int i = entry.ChildCount() - 1; i >= 0; --i)
        if (entry.Child(i)->Name() == kInfo)
            entry.RemoveChild(entry.Child(i));
    for (const QString &info : infos)
        entry.AddChild(kInfo)->SetText(info);
}

void TUpgradesXML::DeleteUpgrade(const QString &folder, int index)
{
    TSimpleXmlElem *entry = Entry(index);
    const QString name = entry->Attribute(QStringLiteral("name"));
    // The file is deleted only for a plain name. The entry itself is removed from the list in
    // either case, and a failed delete is not reported.
    const bool plainName =
        !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
    if (plainName)
        QFile::remove(QDir(folder).filePath(name));
    m_doc.Root()->RemoveChild(entry);
}

void TUpgradesXML::RemoveEntriesOf(const QString &name)
{
    // Going backwards, because removing entry i shifts every later entry down by one.
    for (int i = Count() - 1; i >= 0; --i) {
        TSimpleXmlElem *entry = Entry(i);
        if (entry->Attribute(QStringLiteral("name")) == name)
            m_doc.Root()->RemoveChild(entry);
    }
}

TAUpgradeInfo2 TUpgradesXML::BuildUpgradeList(bool showBetas, bool showAll, int languageIndex, int major, int minor,
                                              int build) const
{
    const qint64 running = UpgradeListKey(major, minor, build);
    TAUpgradeInfo2 lines;
    for (int i = 0; i < Count(); ++i) {
        const TUpgradeInfo info = ReadEntry(i);
        const qint64 key = UpgradeListKey(info.V1, info.V2, info.Build);
        // Example: running 12.3.150 gives the key 120,030,150. An entry 12.4.140 gives
        // 120,040,140, which is greater, so it is shown. An entry equal to the running version is
        // skipped unless showAll is set.
        if ((!showAll && key <= running) || (!showBetas && info.Beta))
            continue;
        TUpgradeInfo2 line;
        line.Caption = info.Date.toString(QStringLiteral("yyyy.MM.dd hh:mm")) +
                       QStringLiteral(": v. %1.%2 build %3").arg(info.V1).arg(info.V2).arg(info.Build) +
                       (info.Beta ? QStringLiteral(" (beta)") : QString());
        // value() returns an empty text when the entry has fewer "info" texts than languageIndex +
        // 1.
        line.Hint = info.Infos.value(languageIndex);
        line.VersionKey = key;
        line.Info = info;
        lines.append(line);
    }
    return lines;
}

bool TUpgradesXML::NewerAvailable(int major, int minor, int build, bool acceptBetas, bool acceptAnyVersion) const
{
    const double running = AvailabilityKey(major, minor, build);
    for (int i = 0; i < Count(); ++i) {
        const TUpgradeInfo info = ReadEntry(i);
        // Returns at the first entry that qualifies. MinBuild is compared with the running build
        // alone, so an entry with a malformed "minbld" (-1) passes that test.
        if ((acceptAnyVersion || AvailabilityKey(info.V1, info.V2, info.Build) > running) &&
            (!info.Beta || acceptBetas) && info.MinBuild <= build)
            return true;
    }
    return false;
}

int CheckUpgradeAvailable(const QByteArray &list, int major, int minor, int build, bool acceptBetas,
                          bool acceptAnyVersion)
{
    // Any std::exception from loading or from reading an entry, such as a bad root or a malformed
    // stamp, becomes -1.
    try {
        TUpgradesXML upgrades;
        upgrades.LoadFromBytes(list);
        return upgrades.NewerAvailable(major, minor, build, acceptBetas, acceptAnyVersion) ? 1 : 0;
    } catch (const std::exception &) {
        return -1;
    }
}

QString UpgradesAddressProblem(const QString &url)
{
    if (IsSecureAddress(url))
        return {};
    return QStringLiteral("The upgrades list is not downloaded from \"%1\": only a secure address (https) is used "
                          "for it.")
        .arg(url);
}

QString UpgradesListURL(const QString &baseURL, const QString &productCode, const QString &reference)
{
    if (baseURL.isEmpty())
        return {};
    QString url = baseURL;
    // Example: base "B" and product "P" give "B/P-upgrades.xml", and a base of "B/" gives the
    // same. The reference is appended as it stands, with no encoding.
    if (!url.endsWith(u'/'))
        url += u'/';
    url += productCode + QStringLiteral("-upgrades.xml");
    if (!reference.isEmpty())
        url += QStringLiteral("?ref=") + reference;
    return url;
}
