// The upgrades list as downloaded: read into a list that already holds an
// entry, checked by the start-up question, listed by the wizard, and its
// entries deleted from a folder. A list that is refused leaves the one held
// as it was; the start-up check answers 1, 0 or -1 and never raises;
// accepting betas or any version never turns a yes into a no; the wizard's
// full list has a line per entry; deleting an entry never removes a file
// outside the folder of the packages.

#include "FuzzSupport.h"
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    QDir().mkpath(Packages());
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
