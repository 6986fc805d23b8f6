/*
 * Tests the version list of TDefDefaults. Versions load newest first together with the file's
 * attributes, and a version is found by date or by ident. The tests also cover stamps read into
 * dates, the methodology index of a stamp or year code, the minimum program version, the
 * last-modification comparison, reference lines, reloading, and a save and reload round trip. Most
 * cases read the UK fixture, and the rest load small XML texts in place.
 */
#include "DefaultsTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DefDefaults, LoadsVersionsNewestFirstWithTheFileAttributes)
{
    const auto db = LoadUkFixture();
    ASSERT_EQ(db->Versions->Count(), 3);
    EXPECT_EQ(db->Versions->Version(0)->Ident, "20220101000000");
    EXPECT_EQ(db->Versions->Version(1)->Ident, "20130415000000");
    EXPECT_EQ(db->Versions->Version(2)->Ident, "20080101000000");
    // An index past the last version gives nullptr.
    EXPECT_EQ(db->Versions->Version(3), nullptr);
    EXPECT_EQ(db->Versions->DefaultsURL, "http://127.0.0.1:8000/defaults.xml");
    EXPECT_EQ(db->Versions->UpgradeURL, "http://127.0.0.1:8000/upgrades/");
    EXPECT_EQ(db->Versions->LastModificationDate(), Day(2022, 3, 1, 12));
    EXPECT_EQ(db->Versions->Version(1)->ListLastModification(), Day(2022, 3, 1, 12));
    int major = 0, minor = 0, build = 0;
    FileVersionNumbers(major, minor, build);
    EXPECT_FALSE(db->NeedsNewerProgram(major, minor)) << "the fixture must suit the program being built";
}

TEST(DefDefaults, FindByDateAnswersTheVersionInForce)
{
    const auto db = LoadUkFixture();
    struct Case
    {
        double date;
        const char *ident;
    };
    // The version in force is the newest whose stamp is not after the date. One second before the
    // 2013 stamp still gives the 2008 version, and dates before the oldest stamp get the oldest
    // version. A date of zero or below gives the newest.
    const Case cases[] = {
        {Day(2000, 1, 1), "20080101000000"},  // before the oldest
        {Day(2013, 4, 20), "20130415000000"}, // between
        {Day(2013, 4, 15), "20130415000000"}, // at a stamp
        {Day(2013, 4, 14, 23, 59, 59), "20080101000000"},
        {Day(2099, 12, 31), "20220101000000"},
        {0, "20220101000000"}, // no date: the newest
        {-3.5, "20220101000000"},
    };
    for (const Case &c : cases) {
        const TDefVersion *v = db->Versions->FindByDate(c.date);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Ident, c.ident) << "date " << c.date;
    }
    TDefDefaults empty;
    EXPECT_EQ(empty.Versions->FindByDate(Day(2013, 1, 1)), nullptr);
}

TEST(DefDefaults, FindByIdent)
{
    const auto db = LoadUkFixture();
    // An empty ident gives the newest version, an unknown ident gives nullptr, and an empty list
    // gives nullptr for any ident.
    EXPECT_EQ(db->Versions->FindByIdent("")->Ident, "20220101000000");
    EXPECT_EQ(db->Versions->FindByIdent("20130415000000")->Ident, "20130415000000");
    EXPECT_EQ(db->Versions->FindByIdent("20130415000001"), nullptr);
    TDefDefaults empty;
    EXPECT_EQ(empty.Versions->FindByIdent(""), nullptr);
}

TEST(DefDefaults, StampsAreNaiveWallClockDates)
{
    struct Case
    {
        const char *stamp;
        double date;
    };
    // The first fourteen characters are read as year, month, day, hour, minute and second, and any
    // text after them is ignored. A short stamp, a non-digit or an impossible field gives 0.
    const Case cases[] = {
        {"20130415000000", Day(2013, 4, 15)},
        // A stamp in the night clocks go forward keeps its wall-clock time.
        {"20130331013000", Day(2013, 3, 31) + 1.5 / 24},
        {"19991231235959extra", Day(1999, 12, 31, 23, 59, 59)},
        {"2013041500000", 0}, // short
        {"", 0},
        {"2013x415000000", 0},
        {"20130230000000", 0}, // 30 February
        {"20130415240000", 0},
        {"20130415006000", 0},
        // Years before year 1 are no dates of the calendar.
        {"-0011201000000", 0},
        {"00001201000000", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(StampToDate(c.stamp), c.date) << c.stamp;
}

TEST(DefVersion, MethodologyOfVersionsAndYearCodes)
{
    struct Case
    {
        const char *ident;
        int index;
    };
    // The cases sit on both sides of each step, for example 20111214235959 still gives 2 and
    // 20111215000000 gives 3. A stamp that cannot be read gives 0.
    const Case versions[] = {
        {"20090615000000", 0},
        {"20100101000000", 1},
        {"20110101000000", 2},
        {"20111214235959", 2},
        {"20111215000000", 3},
        {"20111130000000", 2},
        {"20121231000000", 3},
        {"20130101000000", 4},
        {"20201231000000", 4},
        {"20220615000000", 5},
        {"20230101000000", 6},
        {"abcd0101000000", 0},
        {"", 0},
    };
    for (const Case &c : versions) {
        TDefVersion v;
        v.Ident = c.ident;
        EXPECT_EQ(v.Methodology(), c.index) << c.ident;
    }
    // Year codes are checked at both sides of each step.
    const std::pair<int, int> codes[] = {{20099, 0}, {20100, 1}, {20109, 1}, {20110, 2}, {20114, 2},
                                         {20115, 3}, {20129, 3}, {20130, 4}, {20209, 4}, {20210, 5},
                                         {20229, 5}, {20230, 6}, {20990, 6}};
    for (auto [code, index] : codes)
        EXPECT_EQ(TDefVersion::MethodologyOfCode(code), index) << code;
}

TEST(DefDefaults, NeedsNewerProgramComparesMajorAndMinor)
{
    TDefDefaults db;
    // A version without the attributes gets major 1 and minor 0. A value that is not a number
    // falls back to the same default.
    db.LoadFromXMLString("<VYK><versions>"
                         "<version ident='20130101000000'/>"
                         "<version ident='20140101000000' MinAppVersionMajor='13' MinAppVersionMinor='1'/>"
                         "<version ident='20150101000000' MinAppVersionMajor='x' MinAppVersionMinor=''/>"
                         "</versions></VYK>");
    ASSERT_EQ(db.Versions->Count(), 3);
    const TDefVersion *plain = db.Versions->FindByIdent("20130101000000");
    EXPECT_EQ(plain->MinAppVersionMajor, 1);
    EXPECT_EQ(plain->MinAppVersionMinor, 0);
    EXPECT_EQ(db.Versions->FindByIdent("20150101000000")->MinAppVersionMajor, 1) << "not a number: the default";

    struct Case
    {
        int major, minor;
        bool needs;
    };
    // The check asks for a newer program when some version's minimum is above the given
    // major.minor. Here the top minimum is 13.1, so 13.0 and 12.999 need a newer program while
    // 13.1 and 14.0 do not.
    const Case cases[] = {{13, 0, true}, {13, 1, false}, {14, 0, false}, {12, 999, true}};
    for (const Case &c : cases)
        EXPECT_EQ(db.NeedsNewerProgram(c.major, c.minor), c.needs) << c.major << "." << c.minor;

    TDefDefaults huge;
    // 3000000 * 1000 does not fit 32 bits; it must still ask for a newer program.
    huge.LoadFromXMLString("<VYK><versions><version ident='20130101000000' MinAppVersionMajor='3000000'/>"
                           "</versions></VYK>");
    EXPECT_TRUE(huge.NeedsNewerProgram(1, 0));
    // Defaults with no versions never need a newer program.
    EXPECT_FALSE(TDefDefaults().NeedsNewerProgram(0, 0));
}

TEST(DefDefaults, IsNewerThanComparesLastModification)
{
    // Builds defaults whose versions element carries a Lastmodification stamp, or none at all when
    // stamp is null.
    auto make = [](const char *stamp) {
        auto db = std::make_unique<TDefDefaults>();
        db->LoadFromXMLString(QStringLiteral("<VYK><versions %1/></VYK>")
                                  .arg(stamp ? QStringLiteral("Lastmodification='%1'").arg(stamp) : QString()));
        return db;
    };
    const auto older = make("20200101000000");
    const auto newer = make("20200101000001");
    const auto same = make("20200101000001");
    const auto undated = make(nullptr);
    EXPECT_TRUE(newer->IsNewerThan(older.get()));
    EXPECT_FALSE(older->IsNewerThan(newer.get()));
    EXPECT_FALSE(newer->IsNewerThan(same.get()));
    // An undated list is never newer than a dated one, while a dated list is newer than an undated
    // one. Equal stamps are not newer, and any list is newer than nullptr.
    EXPECT_FALSE(undated->IsNewerThan(older.get()));
    EXPECT_TRUE(older->IsNewerThan(undated.get()));
    EXPECT_TRUE(undated->IsNewerThan(nullptr));
}

TEST(DefVersion, ReferencesAreUnescapedIntoLines)
{
    TDefDefaults db;
    db.LoadFromXMLString("<VYK><versions><version ident='20130101000000'>"
                         "<References>first\\nsecond\\x2C with comma\nthird</References>"
                         "</version></versions></VYK>");
    const TDefVersion *v = db.Versions->Version(0);
    ASSERT_NE(v, nullptr);
    // A backslash n inside the text and a real line break both start a new line, and the comma
    // escape is undone.
    EXPECT_EQ(v->References, (QStringList{"first", "second, with comma", "third"}));
    EXPECT_EQ(v->ReferenceText(2), "third");
    // Reference numbers outside the list give an empty text.
    EXPECT_EQ(v->ReferenceText(3), "");
    EXPECT_EQ(v->ReferenceText(-1), "");
}

TEST(DefDefaults, ReloadingForgetsEverythingOfThePreviousFile)
{
    const auto db = LoadUkFixture();
    // Loading text without a versions element still clears the versions, both URLs and the stamp.
    db->LoadFromXMLString("<VYK><other/></VYK>");
    EXPECT_EQ(db->Versions->Count(), 0);
    EXPECT_EQ(db->Versions->DefaultsURL, "") << "no stale download address";
    EXPECT_EQ(db->Versions->Lastmodification, "");

    db->LoadFromFile(testsupport::fixturePath("defaults/uk.xml"));
    // A root element not named VYK also leaves no versions.
    db->LoadFromXMLString("<NotVYK><versions><version ident='20130101000000'/></versions></NotVYK>");
    EXPECT_EQ(db->Versions->Count(), 0);
}

TEST(DefDefaults, SaveAndReloadKeepTheData)
{
    const auto db = LoadUkFixture();
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.xml");
    // Saving writes a fresh Lastmodification, so the copy's date is later. Everything else must
    // come back field by field.
    db->SaveToFile(path);

    TDefDefaults copy;
    copy.LoadFromFile(path);
    ASSERT_EQ(copy.Versions->Count(), 3);
    EXPECT_EQ(copy.Versions->UpgradeURL, db->Versions->UpgradeURL);
    EXPECT_EQ(copy.Versions->DefaultsURL, db->Versions->DefaultsURL);
    EXPECT_GT(copy.Versions->LastModificationDate(), db->Versions->LastModificationDate())
        << "saving stamps the time of the save";
    for (int i = 0; i < 3; ++i) {
        TDefVersion *a = db->Versions->Version(i);
        TDefVersion *b = copy.Versions->Version(i);
        EXPECT_EQ(a->Ident, b->Ident);
        EXPECT_EQ(a->MinAppVersionMajor, b->MinAppVersionMajor);
        EXPECT_EQ(a->References, b->References);
        ASSERT_EQ(a->Maps->Count(), b->Maps->Count());
        for (int m = 0; m < a->Maps->Count(); ++m) {
            EXPECT_EQ(a->Maps->Map(m)->Ident, b->Maps->Map(m)->Ident);
            EXPECT_EQ(a->Maps->Map(m)->SubCols, b->Maps->Map(m)->SubCols);
            EXPECT_EQ(a->Maps->Map(m)->Lines, b->Maps->Map(m)->Lines);
        }
        ASSERT_EQ(a->Lookups->Count(), b->Lookups->Count());
        for (int l = 0; l < a->Lookups->Count(); ++l) {
            EXPECT_EQ(a->Lookups->Lookup(l)->FilterLists, b->Lookups->Lookup(l)->FilterLists);
            EXPECT_EQ(a->Lookups->Lookup(l)->Lines, b->Lookups->Lookup(l)->Lines);
        }
        EXPECT_EQ(a->Chains->Modules, b->Chains->Modules);
        EXPECT_EQ(a->Chains->Lines, b->Chains->Lines);
    }
    // The item text holding a bar survives both escapes.
    TDefMap *fert = copy.Versions->FindByIdent("20130415000000")->Maps->MapByIdent("FertType");
    EXPECT_EQ(fert->ItemText(1, 0), "N|P mix");
    EXPECT_EQ(fert->ItemColumnText(1, "EF"), "4.1");
}
