// The settings file: its layout as another program reads it, every value
// kind back from disk, and nothing lost or damaged when the file cannot be
// read or written.

#include "DiskFull.h"
#include "SettingsFileSupport.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "UnwritableFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each test gets a fresh temporary folder, deleted with the fixture, and reports collects every
// message the store passes to its callback, so tests can count them.
class SettingsStore : public ::testing::Test
{
protected:
    // The settings file lives directly in the test's own temporary folder.
    QString Path() const { return m_dir.filePath(QStringLiteral("Tessaly.conf")); }
    // A store on the test's file that collects what it reports.
    std::unique_ptr<TSettingsStore> Open()
    {
        // The callback captures this, so a store must not outlive the fixture.
        return std::make_unique<TSettingsStore>(Path(), [this](const QString &m) { reports.append(m); });
    }

    QTemporaryDir m_dir;
    QStringList reports;
};

TEST_F(SettingsStore, KeysAreNestedElementsAnotherProgramReads)
{
    auto store = Open();
    // Keys use backslashes between levels; the file holds them as nested elements, which
    // settingsLeaves lists with slashes.
    store->WriteInteger(QStringLiteral("scheme\\type"), 1);
    // Booleans are written as the words TRUE and FALSE.
    store->WriteBoolean(QStringLiteral("scheme\\ShowSelectSchemeAtStartup"), false);
    store->WriteString(QStringLiteral("forms\\TfmMain\\paObjectInspector.Width"), QStringLiteral("180"));
    // "&", "<" and non-ASCII letters must come back unchanged from another reader of the file.
    store->WriteString(QStringLiteral("Company\\Name"), QStringLiteral("Müller & Söhne <Ltd>"));
    // Key parts are made into valid element names: the blank and the colon become "_", the leading
    // digit is replaced by "_", and the empty part between the two backslashes is dropped, so this
    // key reads "odd_key/_nd_part/x".
    store->WriteString(QStringLiteral("odd key\\2nd:part\\\\x"), QStringLiteral("v"));

    const QMap<QString, QString> leaves = testsupport::settingsLeaves(Path());
    const QMap<QString, QString> expected = {
        {QStringLiteral("scheme/type"), QStringLiteral("1")},
        {QStringLiteral("scheme/ShowSelectSchemeAtStartup"), QStringLiteral("FALSE")},
        {QStringLiteral("forms/TfmMain/paObjectInspector.Width"), QStringLiteral("180")},
        {QStringLiteral("Company/Name"), QStringLiteral("Müller & Söhne <Ltd>")},
        {QStringLiteral("odd_key/_nd_part/x"), QStringLiteral("v")},
    };
    EXPECT_EQ(leaves, expected);
    // Plain writes must not report anything.
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(SettingsStore, EveryValueKindComesBackFromTheFile)
{
    {
        // This store is destroyed at the closing brace, before the second one opens, so the second
        // store can only have the values from the file.
        auto store = Open();
        // Blanks at both ends and a CR LF pair must survive; the later write of the same key
        // replaces this value.
        store->WriteString(QStringLiteral("a\\text"), QStringLiteral(" two\r\nlines "));
        store->WriteBoolean(QStringLiteral("a\\yes"), true);
        store->WriteBoolean(QStringLiteral("a\\no"), false);
        store->WriteInteger(QStringLiteral("a\\int"), -1);
        // The date-time is a double and must come back equal, with no digits lost in its text
        // form.
        store->WriteDateTime(QStringLiteral("a\\when"), 45123.4567890123);
        store->WriteString(QStringLiteral("a\\text"), QStringLiteral("replaced\r\nlines "));
    }
    const auto store = Open();
    EXPECT_EQ(store->ReadString(QStringLiteral("a\\text")), QStringLiteral("replaced\r\nlines "));
    EXPECT_TRUE(store->ReadBoolean(QStringLiteral("a\\yes"), false));
    EXPECT_FALSE(store->ReadBoolean(QStringLiteral("a\\no"), true));
    EXPECT_EQ(store->ReadInteger(QStringLiteral("a\\int"), 7), -1);
    EXPECT_EQ(store->ReadDateTime(QStringLiteral("a\\when"), 0), 45123.4567890123);
    // Keys are found whatever the letter case, as the file's elements are.
    EXPECT_EQ(store->ReadInteger(QStringLiteral("A\\INT"), 7), -1);
}

TEST_F(SettingsStore, UnreadableValuesGiveTheCallersDefault)
{
    // The file is written directly, so the store has to read spellings it never writes itself.
    testsupport::writeAll(Path(), "<?xml version=\"1.0\"?><Configuration><k>"
                                  "<t1>TRUE</t1><t2>yes</t2><t3>y</t3><t4> Yes </t4>"
                                  "<f1>FALSE</f1><f2>No</f2><f3>n</f3>"
                                  "<b1>1</b1><b2>on</b2><b3></b3>"
                                  "<n1>12x</n1><n2>1,5</n2><n3> 42 </n3><n4>nan</n4><n5>2.5</n5>"
                                  "</k></Configuration>");
    const auto store = Open();
    // Recognised words, trimmed and of any letter case, are TRUE, yes and y, and FALSE, No and n;
    // "1", "on" and an empty value are not recognised.
    const struct
    {
        const char *key;
        std::optional<bool> value; // nullopt: the default
        // clang-format off
    } booleans[] = {{"t1", true}, {"t2", true},          {"t3", true},          {"t4", true},
                    {"f1", false}, {"f2", false},        {"f3", false},         {"b1", std::nullopt},
                    {"b2", std::nullopt}, {"b3", std::nullopt}, {"absent", std::nullopt}};
    // clang-format on
    for (const auto &c : booleans) {
        const QString key = QStringLiteral("k\\") + QLatin1String(c.key);
        // Each key is read with both defaults: a recognised value gives the same answer either
        // way, anything else gives whichever default was passed, e.g. "on" gives false, then true.
        for (const bool def : {false, true})
            EXPECT_EQ(store->ReadBoolean(key, def), c.value.value_or(def)) << c.key << " default " << def;
    }

    const struct
    {
        const char *key;
        int integer;
        double dateTime;
    } numbers[] = {{"n1", -5, -5}, {"n2", -5, -5}, {"n3", 42, 42}, {"n4", -5, -5}, {"n5", -5, 2.5}, {"absent", -5, -5}};
    // Integers take a whole number with blanks around it; the date-time reader also takes "2.5",
    // but neither takes a comma, trailing letters or "nan".
    for (const auto &c : numbers) {
        const QString key = QStringLiteral("k\\") + QLatin1String(c.key);
        EXPECT_EQ(store->ReadInteger(key, -5), c.integer) << c.key;
        EXPECT_EQ(store->ReadDateTime(key, -5), c.dateTime) << c.key;
    }
    EXPECT_EQ(store->ReadString(QStringLiteral("k\\absent"), QStringLiteral("d")), QStringLiteral("d"));
    // Unreadable values are not reported; they only give the default.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SettingsStore, FailedWriteKeepsThePreviousFileAndTheValues)
{
    enum Fault { DiskFull, ReadOnlyFolder };
    for (const Fault fault : {DiskFull, ReadOnlyFolder}) {
        SCOPED_TRACE(fault == DiskFull ? "disk full" : "read-only folder");
        // Each round starts with no file and no reports, since the first round leaves both behind.
        QFile::remove(Path());
        reports.clear();
        auto store = Open();
        store->WriteString(QStringLiteral("Company\\Name"), QStringLiteral("before"));
        // before holds the file after one good write, which is the state a failed write must
        // leave.
        const QByteArray before = testsupport::readAll(Path());
        {
            // At most one of the two faults is made; both end at the closing brace, so the checks
            // below run with the fault lifted.
            std::optional<testsupport::DiskFull> full;
            std::optional<testsupport::UnwritableFolder> locked;
            if (fault == DiskFull)
                full.emplace(16);
            else if (!locked.emplace(m_dir.path()).Active())
                GTEST_SKIP() << "cannot make a folder read-only here";
            // A value far longer than the file so far, then a second key, so two writes meet the
            // fault.
            store->WriteString(QStringLiteral("Company\\Name"), QString(2000, u'x'));
            store->WriteInteger(QStringLiteral("scheme\\type"), 1);
            // Flush returns false while the fault lasts.
            EXPECT_FALSE(store->Flush());
        }
        EXPECT_EQ(testsupport::readAll(Path()), before);
        // No temporary or partial file may remain beside the settings file, hidden ones included.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Tessaly.conf")});
        ASSERT_EQ(reports.size(), 1) << "reported once, not on every write";
        // The report names the file with native separators.
        EXPECT_TRUE(reports[0].contains(QDir::toNativeSeparators(Path()))) << reports[0].toStdString();
        // The store still answers from memory with the value it could not write.
        EXPECT_EQ(store->ReadString(QStringLiteral("Company\\Name")), QString(2000, u'x'));

        // Once the disk takes it again, everything kept in memory is written.
        EXPECT_TRUE(store->Flush());
        // A fresh store reads only the file, so the key written during the fault reached the disk
        // with the later flush.
        EXPECT_EQ(Open()->ReadInteger(QStringLiteral("scheme\\type"), 0), 1);
    }
}

TEST_F(SettingsStore, UnparsableFileIsKeptAsBadBeforeTheFirstWrite)
{
    // One file is not well-formed; the other is well-formed but has a root other than
    // Configuration.
    const QByteArray broken = "<Configuration><scheme><type>1</scheme>";
    const QByteArray otherRoot = "<?xml version=\"1.0\"?><vyk><scheme><type>1</type></scheme></vyk>";
    for (const QByteArray &content : {broken, otherRoot}) {
        // A .bad file left by the previous round is removed, so each round checks a copy of its
        // own content.
        QFile::remove(Path() + QStringLiteral(".bad"));
        testsupport::writeAll(Path(), content);
        reports.clear();
        auto store = Open();
        // Opening reports once, and names the .bad file the content will be kept in.
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].contains(QDir::toNativeSeparators(Path() + QStringLiteral(".bad"))))
            << reports[0].toStdString();
        // The unreadable file counts as empty.
        EXPECT_EQ(store->ReadInteger(QStringLiteral("scheme\\type"), 0), 0);
        EXPECT_EQ(testsupport::readAll(Path()), content) << "nothing is touched before a write";

        // The first write keeps the old content as Tessaly.conf.bad and then writes a new file.
        store->WriteInteger(QStringLiteral("scheme\\type"), 1);
        EXPECT_EQ(testsupport::readAll(Path() + QStringLiteral(".bad")), content);
        EXPECT_EQ(testsupport::settingsLeaves(Path()).value(QStringLiteral("scheme/type")), QStringLiteral("1"));
        // A second write must not copy the now valid file over the kept one.
        store->WriteInteger(QStringLiteral("scheme\\type"), 0);
        EXPECT_EQ(testsupport::readAll(Path() + QStringLiteral(".bad")), content) << "kept once, not replaced";
    }
}

TEST_F(SettingsStore, MissingFileReadsEmptyAndIsCreatedWithItsFolder)
{
    // Two folder levels that do not exist yet.
    const QString nested = m_dir.filePath(QStringLiteral("config/Tessaly/Tessaly.conf"));
    TSettingsStore store(nested, [this](const QString &m) { reports.append(m); });
    EXPECT_FALSE(store.HasKey(QStringLiteral("scheme\\type")));
    // Reading alone must not create the file.
    EXPECT_FALSE(QFile::exists(nested));
    // The first write creates both folders and the file.
    store.WriteInteger(QStringLiteral("scheme\\type"), 1);
    EXPECT_EQ(testsupport::settingsLeaves(nested).value(QStringLiteral("scheme/type")), QStringLiteral("1"));
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace
