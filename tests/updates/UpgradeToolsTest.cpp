// The upgrades list: which entries are offered at start-up and listed by the
// wizard, its address, its unreadable forms, what AddUpgrade writes (read
// back by Python) and DeleteUpgrade's bounds.

#include "FakeUserInterface.h"
#include "ProjectFileTestSupport.h"
#include "TestSupport.h"
#include "uUpgradeTools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

// An entry line of a list; `extra` goes in as it stands (after "minbld").
QByteArray Entry(const char *version, int bld, const char *extra, const char *date = "20240201100000")
{
    const QStringList v = QString::fromLatin1(version).split(u'.');
    return QStringLiteral(R"(<upgrade name="p%1.zip" v1="%2" v2="%3" bld="%1" %4 lastWrite="20240101000000" )"
                          R"(date="%5"/>)")
        .arg(bld)
        .arg(v[0], v[1], QString::fromLatin1(extra), QString::fromLatin1(date))
        .toUtf8();
}

QByteArray List(const QList<QByteArray> &entries)
{
    // Entries are joined by newlines inside an upgrades root that follows an XML declaration.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<upgrades>" + entries.join('\n') + "</upgrades>";
}

// Collects each line's caption in order, so listings compare as plain text.
QStringList Captions(const TAUpgradeInfo2 &lines)
{
    QStringList captions;
    for (const TUpgradeInfo2 &line : lines)
        captions.append(line.Caption);
    return captions;
}

// Running 12.3 build 150 throughout.
TEST(UpgradesList, OffersAndListsWhatTheRunningVersionMayApply)
{
    // An entry without a beta attribute, or with "True", counts as a beta and is listed only with
    // betas, while other text such as "yes" does not. A minbld above 150 keeps an entry listed but
    // not offered, lines follow document order, and a date of 13 digits or with month 13 makes the
    // whole list unreadable.
    const struct
    {
        const char *name;
        QByteArray list;
        int offered;             // CheckUpgradeAvailable(.., false, false)
        QStringList listed;      // BuildUpgradeList(false, false, ..)
        QStringList listedBetas; // BuildUpgradeList(true, false, ..)
    } cases[] = {
        {"a build newer",
         List({Entry("12.3", 151, "minbld=\"0\" beta=\"0\"")}),
         1,
         {"2024.02.01 10:00: v. 12.3 build 151"},
         {"2024.02.01 10:00: v. 12.3 build 151"}},
        {"a minor version newer with a lower build",
         List({Entry("12.4", 140, "minbld=\"0\" beta=\"0\"")}),
         1,
         {"2024.02.01 10:00: v. 12.4 build 140"},
         {"2024.02.01 10:00: v. 12.4 build 140"}},
        {"the running version", List({Entry("12.3", 150, "minbld=\"0\" beta=\"0\"")}), 0, {}, {}},
        {"no beta attribute counts as a beta",
         List({Entry("12.4", 140, "minbld=\"0\"")}),
         0,
         {},
         {"2024.02.01 10:00: v. 12.4 build 140 (beta)"}},
        {"a beta by word",
         List({Entry("12.4", 140, "beta=\"True\"")}),
         0,
         {},
         {"2024.02.01 10:00: v. 12.4 build 140 (beta)"}},
        {"other text is no beta",
         List({Entry("12.4", 140, "beta=\"yes\"")}),
         1,
         {"2024.02.01 10:00: v. 12.4 build 140"},
         {"2024.02.01 10:00: v. 12.4 build 140"}},
        {"minbld above the running build: listed, not offered",
         List({Entry("12.4", 240, "minbld=\"200\" beta=\"0\"")}),
         0,
         {"2024.02.01 10:00: v. 12.4 build 240"},
         {"2024.02.01 10:00: v. 12.4 build 240"}},
        {"a bad version number never counts as newer", List({Entry("12.x", 151, "beta=\"0\"")}), 0, {}, {}},
        {"document order, an unsuitable entry first",
         List({Entry("12.4", 1, "minbld=\"0\" beta=\"-1\""), Entry("12.3", 160, "beta=\"0\"", "20240301083000")}),
         1,
         {"2024.03.01 08:30: v. 12.3 build 160"},
         {"2024.02.01 10:00: v. 12.4 build 1 (beta)", "2024.03.01 08:30: v. 12.3 build 160"}},
        {"an empty list", List({}), 0, {}, {}},
        {"not XML", "upgrades: none", -1, {}, {}},
        {"another root", "<defaults><upgrade/></defaults>", -1, {}, {}},
        {"a date of 13 digits", List({Entry("12.4", 140, "beta=\"0\"", "2024020110000")}), -1, {}, {}},
        {"a date that is no time", List({Entry("12.4", 140, "beta=\"0\"", "20241301100000")}), -1, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckUpgradeAvailable(c.list, 12, 3, 150, false, false), c.offered);
        // -1 marks a list that CheckUpgradeAvailable cannot read; loading or listing it must then
        // throw.
        if (c.offered < 0) {
            TUpgradesXML list;
            EXPECT_ANY_THROW({
                list.LoadFromBytes(c.list);
                list.BuildUpgradeList(true, true, 0, 12, 3, 150);
            });
            continue;
        }
        TUpgradesXML list;
        list.LoadFromBytes(c.list);
        // The plain list leaves betas out; the second call, with betas, may add them.
        EXPECT_EQ(Captions(list.BuildUpgradeList(false, false, 0, 12, 3, 150)), c.listed);
        EXPECT_EQ(Captions(list.BuildUpgradeList(true, false, 0, 12, 3, 150)), c.listedBetas);
    }
}

TEST(UpgradesList, AcceptFlagsWidenTheOffer)
{
    // The fifth argument accepts betas and the sixth older builds, as the messages show; this
    // entry needs both.
    const QByteArray list = List({Entry("12.3", 100, "minbld=\"0\"")}); // older, and a beta
    EXPECT_EQ(CheckUpgradeAvailable(list, 12, 3, 150, false, true), 0) << "still a beta";
    EXPECT_EQ(CheckUpgradeAvailable(list, 12, 3, 150, true, false), 0) << "still older";
    EXPECT_EQ(CheckUpgradeAvailable(list, 12, 3, 150, true, true), 1);

    TUpgradesXML upgrades;
    upgrades.LoadFromBytes(list);
    const TAUpgradeInfo2 all = upgrades.BuildUpgradeList(true, true, 0, 12, 3, 150);
    ASSERT_EQ(all.size(), 1);
    // 120030100 reads as 12, 003 and 0100 side by side: version 12.3, build 100.
    EXPECT_EQ(all[0].VersionKey, 120030100);
}

TEST(UpgradesList, ReadsEntriesAsTheyStand)
{
    TUpgradesXML list;
    list.LoadFromBytes(List({
        R"(<upgrade name="a.zip" lastWrite="20240101000000" date="20240201100000"/>)",
        R"(<upgrade name="b.zip" v1="1.5" v2="" bld="x" minbld="y" beta="0" lastWrite="20240101000000" )"
        R"(date="20240201100000" size="-5" sig="c2ln"><info>English</info><info>Français</info></upgrade>)",
        R"(<upgrade name="c.zip" lastWrite="20240101000000" date="20240201100000" size="12.5"/>)",
        R"(<upgrade name="d.zip" lastWrite="20240101000000" date="20240201100000" size="6000000000"/>)",
    }));
    // Missing numbers read as -1, except minbld as 0 and beta as true.
    const TUpgradeInfo missing = list.ReadEntry(0);
    EXPECT_EQ(std::tuple(missing.V1, missing.V2, missing.Build, missing.MinBuild, missing.Beta, missing.Size),
              std::tuple(-1, -1, -1, 0, true, qint64(-1)));
    EXPECT_EQ(missing.Date, QDateTime(QDate(2024, 2, 1), QTime(10, 0)));
    EXPECT_TRUE(missing.Infos.isEmpty());
    // Text that is no whole number reads as -1, minbld included, and beta "0" is a release.
    const TUpgradeInfo bad = list.ReadEntry(1);
    EXPECT_EQ(std::tuple(bad.V1, bad.V2, bad.Build, bad.MinBuild, bad.Beta, bad.Size),
              std::tuple(-1, -1, -1, -1, false, qint64(-1)));
    EXPECT_EQ(bad.Signature, QStringLiteral("c2ln"));
    EXPECT_EQ(bad.Infos, (QStringList{QStringLiteral("English"), QStringLiteral("Français")})) << "signed with it";
    // A fractional size is refused as -1, while one past 32 bits is kept.
    EXPECT_EQ(list.ReadEntry(2).Size, -1);
    EXPECT_EQ(list.ReadEntry(3).Size, qint64(6000000000)) << "packages past 4 GiB";

    const struct
    {
        int language;
        QString hint;
    } hints[] = {{0, QStringLiteral("English")}, {1, QStringLiteral("Français")}, {2, QString()}};
    // With both flags all four entries are listed in document order, so lines[1] is b.zip;
    // language 0 takes its first info, 1 the second, and 2, past its texts, gives no hint.
    for (const auto &h : hints) {
        const TAUpgradeInfo2 lines = list.BuildUpgradeList(true, true, h.language, 12, 3, 150);
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[1].Hint, h.hint) << h.language;
    }
}

TEST(UpgradesList, AddressAgreesWithTheDataModule)
{
    const QString product = QStringLiteral("Verdalis");
    // A trailing slash on the base is not doubled, a ref becomes a query, and an empty base gives
    // no address.
    EXPECT_EQ(UpgradesListURL(QStringLiteral("a/b"), product), QStringLiteral("a/b/Verdalis-upgrades.xml"));
    EXPECT_EQ(UpgradesListURL(QStringLiteral("a/b/"), product), QStringLiteral("a/b/Verdalis-upgrades.xml"));
    EXPECT_EQ(UpgradesListURL(QStringLiteral("a/b"), product, QStringLiteral("r1")),
              QStringLiteral("a/b/Verdalis-upgrades.xml?ref=r1"));
    EXPECT_EQ(UpgradesListURL(QString(), product, QStringLiteral("r1")), QString());

    QTemporaryDir dir;
    FakeUserInterface ui;
    const auto dm = DataModuleBeside(dir, fixturePath(QStringLiteral("datamodule/uk-2022.xml")), &ui);
    ASSERT_TRUE(dm && !dm->UpgradesURL().isEmpty());
    // The data module fixture's address must be what UpgradesListURL builds from that base.
    EXPECT_EQ(UpgradesListURL(QStringLiteral("http://127.0.0.1:8000/upgrades"), product), dm->UpgradesURL());
}

// What the packaging tool writes, as another XML reader sees it.
TEST(UpgradesList, AddUpgradeWritesTheEntryInOrder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Verdalis-upgrades.xml"));
    TUpgradesXML list(file); // missing: an empty list
    EXPECT_EQ(list.Count(), 0);
    // The arguments run name, v1, v2, bld, minbld, lastWrite, beta, infos, sig, date; the
    // attributes come out with beta as -1 and without a size.
    list.AddUpgrade(QStringLiteral("p140.zip"), 12, 4, 140, 100, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58)), true,
                    {QStringLiteral("New <reports>"), QStringLiteral("Nouveaux rapports")},
                    QStringLiteral("c2lnbmF0dXJl"), QDateTime(QDate(2024, 2, 1), QTime(10, 0, 5)));
    list.Document().SaveToFile(file);

    const char *script = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag)
for e in root:
    print(e.tag, " ".join(f"{k}={v}" for k, v in e.attrib.items()))
    for i in e:
        print(i.tag, i.text)
)";
    QByteArray out;
    ASSERT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON), {QStringLiteral("-c"), QLatin1String(script), file}, {}, &out),
              0);
    // ElementTree keeps attribute order, so the output checks the order AddUpgrade writes, and the
    // markup in an info text comes back as plain text.
    EXPECT_EQ(out, "upgrades\n"
                   "upgrade name=p140.zip v1=12 v2=4 bld=140 minbld=100 lastWrite=20240131235958 beta=-1 "
                   "date=20240201100005 sig=c2lnbmF0dXJl\n"
                   "info New <reports>\n"
                   "info Nouveaux rapports\n");

    TUpgradesXML reread(file);
    ASSERT_EQ(reread.Count(), 1);
    // SetInfos replaces the entry's texts, and LastWrite survives the round trip to the second.
    reread.SetInfos(0, {QStringLiteral("Edited")});
    EXPECT_EQ(reread.GetInfos(0), QStringList{QStringLiteral("Edited")});
    EXPECT_EQ(reread.ReadEntry(0).LastWrite, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58)));

    // A whole entry, as the packaging tool signs it: its size before its
    // signature, also when written anew in place.
    TUpgradeInfo entry = reread.ReadEntry(0);
    entry.Name = QStringLiteral("p141.zip");
    entry.Size = 123456;
    entry.Signature = QStringLiteral("bmV3");
    // The appended copy keeps entry 0's numbers and its infos, which the earlier SetInfos made
    // "Edited".
    reread.AddUpgrade(entry);
    entry.Name = QStringLiteral("p140.zip");
    entry.Infos = QStringList{QStringLiteral("Signed again")};
    // ReplaceEntry rewrites entry 0 where it stands, so it stays first and gains its size before
    // its sig.
    reread.ReplaceEntry(0, entry);
    reread.Document().SaveToFile(file);
    ASSERT_EQ(runProgram(QStringLiteral(TESSALY_PYTHON), {QStringLiteral("-c"), QLatin1String(script), file}, {}, &out),
              0);
    EXPECT_EQ(out, "upgrades\n"
                   "upgrade name=p140.zip v1=12 v2=4 bld=140 minbld=100 lastWrite=20240131235958 beta=-1 "
                   "date=20240201100005 size=123456 sig=bmV3\n"
                   "info Signed again\n"
                   "upgrade name=p141.zip v1=12 v2=4 bld=140 minbld=100 lastWrite=20240131235958 beta=-1 "
                   "date=20240201100005 size=123456 sig=bmV3\n"
                   "info Edited\n");
}

// Each call removes the entry at index 0, whether its file was deleted, left alone as outside the
// folder, or already gone.
TEST(UpgradesList, DeleteUpgradeStaysInsideItsFolder)
{
    QTemporaryDir dir;
    const QString packages = dir.filePath(QStringLiteral("packages"));
    ASSERT_TRUE(QDir().mkpath(packages));
    writeAll(dir.filePath(QStringLiteral("x")), "outside");
    writeAll(packages + QStringLiteral("/p1.zip"), "package");

    TUpgradesXML list;
    list.LoadFromBytes(
        List({R"(<upgrade name="../x"/>)", R"(<upgrade name="p1.zip"/>)", R"(<upgrade name="gone.zip"/>)"}));
    list.DeleteUpgrade(packages, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("x")))) << "a name leaving the folder touches nothing";
    ASSERT_EQ(list.Count(), 2) << "but the entry goes";
    list.DeleteUpgrade(packages, 0);
    EXPECT_FALSE(QFile::exists(packages + QStringLiteral("/p1.zip")));
    list.DeleteUpgrade(packages, 0); // its file already gone
    EXPECT_EQ(list.Count(), 0);
}

TEST(UpgradesList, AFileThatIsNoListIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.xml"));
    writeAll(file, "<defaults/>");
    // A file with another root throws from the constructor, while an empty file reads as an empty
    // list.
    EXPECT_THROW(TUpgradesXML{file}, EXmlError) << "the packaging tool must not overwrite it";
    writeAll(file, "");
    EXPECT_EQ(TUpgradesXML(file).Count(), 0);
}

} // namespace
