// The upgrades list as downloaded: read into a list that already holds an
// entry, checked by the start-up question, listed by the wizard, its entries
// signed and verified, and its entries deleted from a folder. A list that is
// refused leaves the one held as it was; the start-up check answers 1, 0 or
// -1 and never raises; accepting betas or any version never turns a yes into
// a no; the wizard's full list has a line per entry; an entry's own
// signature never verifies with a key the list could not know; an entry the
// packaging tool signs verifies over its package, also once written to a
// list and read back, and a changed info text, date, size or version
// refuses it; the whole list is believed only signed by the key, and once
// the packaging tool has signed it a changed text or entry refuses it;
// deleting an entry never removes a file outside the folder of the packages.

#include "FuzzSigningKey.h"
#include "FuzzSupport.h"
#include "uUpgradeSignature.h"
#include "uUpgradeTools.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The version the checks run as.
constexpr int Major = 12, Minor = 3, Build = 150;

// What a list holds, entry by entry, in a form that compares.
QByteArray Saved(const TUpgradesXML &list)
{
    return list.Document().SaveToBytes();
}

bool EveryEntryReads(const TUpgradesXML &list)
{
    try {
        for (int i = 0; i < list.Count(); ++i)
            list.ReadEntry(i);
    } catch (const ETessaly &) {
        return false;
    }
    return true;
}

// The packages folder, with a file beside it that no entry may remove.
const QString &Packages()
{
    static const QString folder = fuzzsupport::ScratchPath(QStringLiteral("upgrades"));
    return folder;
}

const QString &Beside()
{
    static const QString file = fuzzsupport::ScratchPath(QStringLiteral("beside.exe"));
    return file;
}

const QString Product = QStringLiteral("Verdalis");

// A package the entries are signed over.
const QString &Package()
{
    static const QString file = [] {
        const QString path = fuzzsupport::ScratchPath(QStringLiteral("package.zip"));
        QFile f(path);
        fuzzsupport::Require(f.open(QIODevice::WriteOnly) && f.write("PK\x03\x04 a package") == 14,
                             "the package is written");
        return path;
    }();
    return file;
}

bool Verifies(const TUpgradeInfo &entry)
{
    return VerifyUpgradePackage(Product, entry, Package(), fuzzsupport::FuzzSigningKey().PublicKey);
}

// The entry as the packaging tool signs it, and what changes must refuse it.
void CheckSignedEntry(const TUpgradeInfo &read)
{
    fuzzsupport::Require(!Verifies(read), "a signature from the list never verifies with the publisher's key");
    TUpgradeInfo entry = read;
    entry.Size = 14;
    const TSignature signature = SignUpgradePackage(Product, entry, Package(), fuzzsupport::FuzzSigningKey().KeyFile);
    const bool plainName =
        std::none_of(entry.Name.cbegin(), entry.Name.cend(), [](QChar c) { return c.unicode() < 0x20; });
    fuzzsupport::Require(signature.Error.isEmpty() == plainName, "every entry with a plain name is signed");
    if (!plainName)
        return;
    entry.Signature = signature.Base64;
    fuzzsupport::Require(Verifies(entry), "a signed entry verifies");

    TUpgradeInfo changed = entry;
    changed.Infos.append(QString());
    fuzzsupport::Require(!Verifies(changed), "an info text added refuses it");
    if (!entry.Infos.isEmpty()) {
        changed = entry;
        changed.Infos.first().append(u'!');
        fuzzsupport::Require(!Verifies(changed), "a changed info text refuses it");
    }
    changed = entry;
    changed.Date = changed.Date.addSecs(1);
    fuzzsupport::Require(!Verifies(changed), "a changed date refuses it");
    changed = entry;
    changed.Size = 15;
    fuzzsupport::Require(!Verifies(changed), "another size refuses it");
    changed = entry;
    changed.Build = changed.Build == 0 ? 1 : 0;
    fuzzsupport::Require(!Verifies(changed), "another build refuses it");

    // Written as the packaging tool writes it, read as the wizard reads it.
    TUpgradesXML written;
    written.AddUpgrade(entry);
    QByteArray bytes;
    try {
        bytes = written.Document().SaveToBytes();
    } catch (const EXmlError &) {
        return; // a text the list's encoding cannot carry: the tool is told so
    }
    TUpgradesXML reread;
    reread.LoadFromBytes(bytes);
    fuzzsupport::Require(reread.Count() == 1 && Verifies(reread.ReadEntry(0)), "a signed entry reads back signed");
}

// The list as a whole: never believed as it came, believed once signed, and
// no longer once changed.
void CheckSignedList(TUpgradesXML &list)
{
    const QByteArray &key = fuzzsupport::FuzzSigningKey().PublicKey;
    fuzzsupport::Require(CheckUpgradesList(Product, list, key, {}).Result != TListCheck::Valid,
                         "a list as it came is never believed");
    list.SetIssued(QDateTime(QDate(2026, 1, 3), QTime(4, 5, 6), Qt::UTC));
    const TSignature signature = SignUpgradesList(Product, list, fuzzsupport::FuzzSigningKey().KeyFile);
    fuzzsupport::Require(signature.Error.isEmpty() == !UpgradesListSignedText(Product, list).isEmpty(),
                         "a list is signed exactly when it has a signed text");
    if (!signature.Error.isEmpty())
        return;
    list.SetSignature(signature.Text());
    const TListCheck check = CheckUpgradesList(Product, list, key, {});
    fuzzsupport::Require(check.Result == TListCheck::Valid && check.Issued == list.Issued(),
                         "a signed list is believed");
    fuzzsupport::Require(CheckUpgradesList(Product, list, key, check.Issued.addSecs(1)).Result ==
                             TListCheck::OlderThanSeen,
                         "not once a newer one was seen");
    if (list.Count() > 0) {
        list.SetInfos(0, list.GetInfos(0) + QStringList{QStringLiteral("added")});
        fuzzsupport::Require(CheckUpgradesList(Product, list, key, {}).Result == TListCheck::Mismatch,
                             "a text added refuses it");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    QDir().mkpath(Packages());
    fuzzsupport::FuzzSigningKey();
    Package();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    const int answers[] = {CheckUpgradeAvailable(bytes, Major, Minor, Build, false, false),
                           CheckUpgradeAvailable(bytes, Major, Minor, Build, true, false),
                           CheckUpgradeAvailable(bytes, Major, Minor, Build, false, true),
                           CheckUpgradeAvailable(bytes, Major, Minor, Build, true, true)};
    for (const int answer : answers)
        fuzzsupport::Require(answer == -1 || answer == 0 || answer == 1, "the check answers 1, 0 or -1");

    TUpgradesXML list;
    list.AddUpgrade(QStringLiteral("held.zip"), 12, 4, 160, 0, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), false,
                    {QStringLiteral("held")}, QString(), QDateTime(QDate(2026, 1, 3), QTime(4, 5, 6)));
    const QByteArray held = Saved(list);
    try {
        list.LoadFromBytes(bytes);
    } catch (const EXmlError &) {
        fuzzsupport::Require(Saved(list) == held, "a refused list leaves the list held");
        return 0;
    }
    fuzzsupport::RequireSavedDocumentReadsBack(list.Document());

    if (EveryEntryReads(list)) {
        for (const int answer : answers)
            fuzzsupport::Require(answer != -1, "a list whose entries read is answered");
        fuzzsupport::Require(answers[0] <= answers[1] && answers[0] <= answers[2] && answers[2] <= answers[3] &&
                                 answers[1] <= answers[3],
                             "accepting more never turns a yes into a no");
        fuzzsupport::Require(list.BuildUpgradeList(true, true, 0, Major, Minor, Build).size() == list.Count(),
                             "the full list has a line per entry");
        const auto newer = list.BuildUpgradeList(false, false, 1, Major, Minor, Build);
        fuzzsupport::Require(newer.size() <= list.Count(), "a filtered list is no longer");
        for (const TUpgradeInfo2 &line : newer)
            fuzzsupport::Require(!line.Info.Beta, "betas are left out unless asked for");
        for (int i = 0; i < std::min(list.Count(), 4); ++i)
            CheckSignedEntry(list.ReadEntry(i));
        CheckSignedList(list);
    }

    // The packages the entries name, where that is a file in the folder, and
    // the file beside it.
    QFile(Beside()).open(QIODevice::WriteOnly);
    TSimpleXmlElem *root = list.Document().Root();
    for (int i = 0; i < std::min(root->ChildCount(), 16); ++i) {
        const QFileInfo package(QDir(Packages()).filePath(root->Child(i)->Attribute(QStringLiteral("name"))));
        if (package.absolutePath() == Packages())
            QFile(package.filePath()).open(QIODevice::WriteOnly);
    }
    while (list.Count() > 0) {
        const int before = list.Count();
        list.DeleteUpgrade(Packages(), 0);
        fuzzsupport::Require(list.Count() == before - 1, "a deleted entry leaves the list");
    }
    fuzzsupport::Require(QFile::exists(Beside()), "deleting entries removes nothing outside the folder");
    fuzzsupport::Require(QDir(Packages()).removeRecursively() && QDir().mkpath(Packages()), "the folder is emptied");
    return 0;
}
