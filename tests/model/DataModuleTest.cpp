/*
 * Runs the TdmMarlo data module with a temporary folder as its program folder and shipped defaults
 * folder, its user subfolder as the per-user defaults folder, and FakeUserInterface receiving
 * settings, prompts, messages and trace lines. Tests cover the single program instance, version
 * and developer mode, the scheme from settings or an open project, the calendar of periods, which
 * defaults database is found, read and reported, and the clipboard document. FakeProject records
 * each ApplyDefaults call so reloads can be checked. Databases come from the suite's datamodule
 * fixtures, copied by Place before a module is built, since construction already reads them.
 */
#include "udmMarlo.h"

#include "FakeUserInterface.h"
#include "SimpleXml.h"
#include "TestSupport.h"
#include "uDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// An open project whose scheme and company type are plain fields, so a test can change them after
// handing the project to the module.
class FakeProject : public IOpenProject
{
public:
    TSchemeType scheme = stUK;
    TCompanyType company = ctRenewableSupplier;
    TSchemeType SchemeType() const override { return scheme; }
    void SetSchemeType(TSchemeType s) override { scheme = s; }
    TCompanyType CompanyType() const override { return company; }
    // Each call appends its force flag, so the list shows how often and how defaults were applied.
    void ApplyDefaults(bool force) override { applied.append(force); }
    QList<bool> applied;
};

// A data module whose program lives in a temporary folder.
class DataModule : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    FakeUserInterface ui;

    // The program file sits in the temporary folder under the given name, that folder is the only
    // shipped defaults folder, and the user folder is its user subfolder.
    TdmMarlo::TLocations Locations(const QString &programName = QStringLiteral("tessaly")) const
    {
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(programName);
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        return l;
    }
    // Creates an empty file; a failing ASSERT here only leaves this helper, not the test.
    void Touch(const QString &name) const
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Copies a fixture of this suite to a path under the temporary folder.
    QString Place(const char *fixture, const QString &target) const
    {
        const QString path = dir.filePath(target);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(path);
        EXPECT_TRUE(
            QFile::copy(testsupport::fixturePath(QStringLiteral("datamodule/") + QLatin1String(fixture)), path));
        return path;
    }
    static QString Stamp(const TdmMarlo &dm)
    {
        // The database's last-modification stamp, or empty when no database is loaded.
        return dm.Defaults() ? dm.Defaults()->Versions->Lastmodification : QString();
    }
};

} // namespace

TEST_F(DataModule, OneProgramInstance)
{
    // Another test program may keep a module of its own for all its tests.
    // The model below the data module asks the same instance as its host.
    TdmMarlo *const before = dmMarlo();
    EXPECT_EQ(ModelHost(), static_cast<IModelHost *>(before));
    {
        TdmMarlo first(&ui, Locations());
        // The first module built while none exists becomes the program's; a later one, even
        // without a user interface, never replaces it, and the earlier state returns once the
        // first is destroyed.
        TdmMarlo *const program = before ? before : &first;
        EXPECT_EQ(dmMarlo(), program);
        EXPECT_EQ(ModelHost(), static_cast<IModelHost *>(program));
        {
            TdmMarlo second(nullptr, Locations());
            EXPECT_EQ(dmMarlo(), program);
            EXPECT_EQ(ModelHost(), static_cast<IModelHost *>(program));
        }
        EXPECT_EQ(dmMarlo(), program);
        EXPECT_EQ(ModelHost(), static_cast<IModelHost *>(program));
    }
    EXPECT_EQ(dmMarlo(), before);
    EXPECT_EQ(ModelHost(), static_cast<IModelHost *>(before));
}

TEST_F(DataModule, ProductAndVersion)
{
    TdmMarlo dm(&ui, Locations());
    int major = -1, minor = -1, build = -1;
    FileVersionNumbers(major, minor, build);
    EXPECT_EQ(dm.ProductName(), QStringLiteral("Tessaly"));
    EXPECT_EQ(dm.VersionMajor(), major);
    EXPECT_EQ(dm.VersionMinor(), minor);
    EXPECT_EQ(dm.VersionBuild(), build);
    // The version text is major.minor followed by the build in brackets, from the numbers
    // FileVersionNumbers reports.
    EXPECT_EQ(dm.VersionText(), QStringLiteral("%1.%2 (build %3)").arg(major).arg(minor).arg(build));
    // The program folder is the folder of ProgramFile, here the temporary folder.
    EXPECT_EQ(dm.ProgramFolder(), dir.path());
}

TEST_F(DataModule, DeveloperModeFileBesideTheProgram)
{
    TdmMarlo plain(&ui, Locations());
    TdmMarlo windowsName(&ui, Locations(QStringLiteral("Tessaly.exe")));
    EXPECT_FALSE(plain.IsDeveloperMode());
    // Trace lines reach the user interface only in developer mode.
    plain.Trace(QStringLiteral("hidden"));
    EXPECT_TRUE(ui.traceLines.isEmpty());

    // Another program's file, or a folder of the right name, does not count.
    Touch(QStringLiteral("other.dpr"));
    QDir(dir.path()).mkdir(QStringLiteral("Tessaly.dpr"));
    EXPECT_FALSE(plain.IsDeveloperMode());
    EXPECT_FALSE(windowsName.IsDeveloperMode());

    // The marker is the program file's base name with .dpr, in its own letter case: tessaly.dpr
    // for tessaly, Tessaly.dpr for Tessaly.exe.
    Touch(QStringLiteral("tessaly.dpr"));
    EXPECT_TRUE(plain.IsDeveloperMode());
    EXPECT_TRUE(plain.IsTraceEnabled());
    plain.Trace(QStringLiteral("shown"));
    EXPECT_EQ(ui.traceLines, QStringList{QStringLiteral("shown")});

    // The folder of that name must go before a file of the same name can be created.
    QDir(dir.path()).rmdir(QStringLiteral("Tessaly.dpr"));
    Touch(QStringLiteral("Tessaly.dpr"));
    EXPECT_TRUE(windowsName.IsDeveloperMode());
}

TEST_F(DataModule, PasswordPromptGoesToTheUserInterface)
{
    TdmMarlo dm(&ui, Locations());
    // The fake answers prompts from this queue; once it is empty the next prompt counts as
    // cancelled.
    ui.passwords.enqueue(QStringLiteral("secret"));
    QString password;
    EXPECT_TRUE(dm.AskPassword(password));
    EXPECT_EQ(password, QStringLiteral("secret"));
    EXPECT_FALSE(dm.AskPassword(password));
    // Both prompts, answered and cancelled, reached the user interface.
    EXPECT_EQ(ui.passwordPrompts, 2);

    // Without a user interface the prompt is cancelled.
    TdmMarlo headless(nullptr, Locations());
    EXPECT_FALSE(headless.AskPassword(password));
}

TEST_F(DataModule, SchemeFromSettingsOrProject)
{
    TdmMarlo dm(&ui, Locations());
    // Only the setting value 1 selects the Irish scheme; an absent, non-numeric or unknown value
    // such as 2 gives UK.
    EXPECT_EQ(dm.SchemeType(), stUK); // setting absent
    ui.WriteSetting(QStringLiteral("scheme\\type"), QStringLiteral("1"));
    EXPECT_EQ(dm.SchemeType(), stIrish);
    ui.WriteSetting(QStringLiteral("scheme\\type"), QStringLiteral("x"));
    EXPECT_EQ(dm.SchemeType(), stUK);
    ui.WriteSetting(QStringLiteral("scheme\\type"), QStringLiteral("2")); // no scheme this program knows
    EXPECT_EQ(dm.SchemeType(), stUK);

    // Without a project the scheme goes to the settings as its number and is flushed at once.
    dm.SetSchemeType(stIrish);
    EXPECT_EQ(ui.ReadSetting(QStringLiteral("scheme\\type"), {}), QStringLiteral("1"));
    EXPECT_EQ(ui.flushes, 1);

    FakeProject project;
    dm.SetOpenProject(&project);
    // With a project open, reading and writing the scheme go to the project, yet the settings are
    // still flushed, raising the count to 2.
    EXPECT_EQ(dm.SchemeType(), stUK); // the project's, not the setting
    dm.SetSchemeType(stIrish);
    EXPECT_EQ(project.scheme, stIrish);
    EXPECT_EQ(ui.flushes, 2);
}

TEST_F(DataModule, CalendarFollowsTheOpenProject)
{
    QLocale saved;
    // US English fixes the month names in labels; the previous locale is restored at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TdmMarlo dm(&ui, Locations());

    // No project: company type 0, period type 0, but calendar months.
    EXPECT_EQ(dm.CompanyType(), 0);
    EXPECT_EQ(dm.PeriodType(), ptFifteenth);
    EXPECT_TRUE(dm.ShowsAccuracyLevel());
    EXPECT_EQ(dm.PeriodTypeOfYear(2015), ptCalendar);
    EXPECT_EQ(dm.PeriodRange(20150, ptAutomatic), (TPeriodRange{1, 12}));
    // With no project the first period is the calendar month of January.
    EXPECT_EQ(dm.FillPeriodCombo(20150).first().Text, QStringLiteral("01 Jan 2015 to 31 Jan"));

    FakeProject project;
    project.company = ctFossilSupplier;
    dm.SetOpenProject(&project);
    EXPECT_EQ(dm.PeriodType(), ptFifteenth);
    // A fossil supplier's periods run from the 15th to the 14th of the next month: index 0 starts
    // on 15 April, so index 8 starts on 15 December of the given year.
    EXPECT_EQ(dm.PeriodStart(8, ptAutomatic, 2013), QDate(2013, 12, 15));
    EXPECT_EQ(dm.PeriodLabel(0, ptAutomatic, 2015), QStringLiteral("15 Apr 2015 to 14 May"));

    // Changing the company after SetOpenProject takes effect, so the module asks the project each
    // time.
    project.company = ctBioliquidsGenerator;
    EXPECT_FALSE(dm.ShowsAccuracyLevel());
    EXPECT_EQ(dm.PeriodType(), ptWholeMonths);
    EXPECT_EQ(dm.PeriodRange(20115, ptAutomatic), (TPeriodRange{9, 12}));

    // An unknown company type gives the twelve calendar months, the last ending on 31 December.
    project.company = TCompanyType(-1);
    EXPECT_EQ(dm.PeriodRange(20190, ptAutomatic), (TPeriodRange{1, 12}));
    EXPECT_EQ(dm.PeriodEnd(12, ptAutomatic, 2019), QDate(2019, 12, 31));

    project.scheme = stIrish;
    // Under the Irish scheme the period combo lists the calendar months.
    EXPECT_EQ(dm.FillPeriodCombo(20150), CalendarMonthItems());
    QLocale::setDefault(saved);
}

// Which file wins between the shipped copy and the per-user copy.
TEST_F(DataModule, DefaultsLocationRule)
{
    struct Case
    {
        const char *shipped; // fixture or nullptr for none
        const char *user;
        const char *stamp; // Lastmodification of the database in force; "" for none
        bool fromUser;
        bool raises;
    };
    // A user copy wins when its stamp is not older than the shipped one; an unreadable user copy
    // or a project file in its place is passed over silently, while the same in the shipped place
    // with no user copy raises.
    const Case cases[] = {
        {"uk-2022.xml", nullptr, "20220301120000", false, false},
        {nullptr, nullptr, "", false, false},
        {"broken.xml", nullptr, "", false, true},
        {"project.xml", nullptr, "", false, true},
        {"uk-2022.xml", "uk-2023.xml", "20230301120000", true, false},
        {"uk-2022.xml", "uk-2022.xml", "20220301120000", true, false},  // not older: the user's
        {"uk-2023.xml", "uk-2022.xml", "20230301120000", false, false}, // a newer program's data
        {"uk-2022.xml", "broken.xml", "20220301120000", false, false},
        {"uk-2022.xml", "project.xml", "20220301120000", false, false},
        {"broken.xml", "uk-2022.xml", "20220301120000", true, false},
        {nullptr, "uk-2023.xml", "20230301120000", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shipped ? c.shipped : "-") + " / " + (c.user ? c.user : "-"));
        // Both copies are removed each round, since Place only replaces the files a case names.
        QFile::remove(dir.filePath(QStringLiteral("defaults.xml")));
        QFile::remove(dir.filePath(QStringLiteral("user/defaults.xml")));
        QString shipped, user;
        if (c.shipped)
            shipped = Place(c.shipped, QStringLiteral("defaults.xml"));
        if (c.user)
            user = Place(c.user, QStringLiteral("user/defaults.xml"));

        TdmMarlo dm(&ui, Locations());
        // Construction already reads the defaults; clearing keeps only what the explicit
        // LoadDefaults reports.
        ui.messages.clear();
        if (c.raises)
            EXPECT_THROW(dm.LoadDefaults(stUK), ETessaly);
        else
            EXPECT_NO_THROW(dm.LoadDefaults(stUK));
        EXPECT_EQ(Stamp(dm), QString::fromLatin1(c.stamp));
        if (dm.Defaults()) {
            // The file name shows which copy was read.
            EXPECT_EQ(dm.Defaults()->FileName, c.fromUser ? user : shipped);
        }
    }
}

TEST_F(DataModule, ShippedDefaultsBesideTheProgramOrInTheShareFolder)
{
    TdmMarlo::TLocations l = Locations();
    // Shipped folders are searched in order, bin before share.
    l.ShippedDefaultsFolders = {dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("share"))};
    TdmMarlo dm(&ui, l);
    // Neither present: the name beside the program.
    EXPECT_EQ(dm.DefaultsFileName(), dir.filePath(QStringLiteral("bin/defaults.xml")));

    const QString shared = Place("irish.xml", QStringLiteral("share/defaults.irish.xml"));
    // Share is found because bin has no copy; once bin gets one, bin wins.
    EXPECT_EQ(dm.IrishDefaultsFileName(), shared);
    dm.LoadDefaults(stIrish);
    EXPECT_EQ(Stamp(dm), QStringLiteral("20230105093000"));

    const QString beside = Place("irish.xml", QStringLiteral("bin/defaults.irish.xml"));
    EXPECT_EQ(dm.IrishDefaultsFileName(), beside);
    EXPECT_EQ(dm.UserDefaultsFile(stIrish), dir.filePath(QStringLiteral("user/defaults.irish.xml")));
    // A scheme with no known number has no per-user file name.
    EXPECT_EQ(dm.UserDefaultsFile(TSchemeType(2)), QString());
}

TEST_F(DataModule, SchemeChoosesTheDefaultsFile)
{
    Place("uk-2022.xml", QStringLiteral("defaults.xml"));
    Place("irish.xml", QStringLiteral("defaults.irish.xml"));

    // At creation the scheme comes from the settings.
    ui.WriteSetting(QStringLiteral("scheme\\type"), QStringLiteral("1"));
    TdmMarlo dm(&ui, Locations());
    // The constructor loads the database of the scheme in the settings, here the Irish one.
    EXPECT_EQ(Stamp(dm), QStringLiteral("20230105093000"));

    dm.LoadDefaults(stUK);
    EXPECT_EQ(Stamp(dm), QStringLiteral("20220301120000"));
    // Unknown scheme numbers leave no database loaded, raise nothing and report nothing.
    for (TSchemeType scheme : {TSchemeType(2), TSchemeType(-1), TSchemeType(255)}) {
        EXPECT_NO_THROW(dm.LoadDefaults(scheme));
        EXPECT_EQ(dm.Defaults(), nullptr) << scheme;
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DataModule, ReadersAnswerFromTheDatabase)
{
    Place("uk-2022.xml", QStringLiteral("defaults.xml"));
    TdmMarlo dm(&ui, Locations());
    ASSERT_NE(dm.Defaults(), nullptr);

    // 2015-06-01 falls under the version stamped in April 2013, and 2019-01-01 under the one
    // stamped that same day.
    EXPECT_EQ(dm.DefaultsVersionAt(QDate(2015, 6, 1))->Ident, QStringLiteral("20130415000000"));
    EXPECT_EQ(dm.DefaultsVersionAt(QDate(2019, 1, 1))->Ident, QStringLiteral("20190101000000"));
    // A zero date and a null date both give the same version as 2019 in this database.
    EXPECT_EQ(dm.DefaultsVersionAt(0.0)->Ident, QStringLiteral("20190101000000"));
    EXPECT_EQ(dm.DefaultsVersionAt(QDate())->Ident, QStringLiteral("20190101000000"));

    QString url;
    double changed = 0;
    dm.DefaultsSource(url, changed);
    EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:8000/defaults.xml"));
    // The change time is the Lastmodification stamp as a date-time double.
    EXPECT_EQ(changed, DateTimeToDouble(QDateTime(QDate(2022, 3, 1), QTime(12, 0))));
    EXPECT_EQ(dm.UpgradesURL(), QStringLiteral("http://127.0.0.1:8000/upgrades/Verdalis-upgrades.xml"));
}

// A period's start date is a whole day wherever the user is: in Santiago
// clocks went from 00:00 straight to 01:00 on 8 September 2019, which must
// not make a version stamped 00:30 that day in force from its start.
TEST_F(DataModule, VersionAtADateDoesNotDependOnTheTimeZone)
{
    QFile file(dir.filePath(QStringLiteral("defaults.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A minimal database with two versions, the second stamped half past midnight on 8 September
    // 2019.
    file.write("<VYK><versions><version ident=\"20080101000000\"/>"
               "<version ident=\"20190908003000\"/></versions></VYK>");
    file.close();
    TdmMarlo dm(&ui, Locations());
    ASSERT_NE(dm.Defaults(), nullptr);

    // TZ is saved and restored afterwards, with tzset making the C library reread it each time.
    const QByteArray savedTz = qgetenv("TZ");
    for (const char *zone : {"UTC", "Europe/London", "America/Santiago"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        // On its own stamp day the newer version is not yet in force; from the next day it is, in
        // every zone.
        EXPECT_EQ(dm.DefaultsVersionAt(QDate(2019, 9, 8))->Ident, QStringLiteral("20080101000000"));
        EXPECT_EQ(dm.DefaultsVersionAt(QDate(2019, 9, 9))->Ident, QStringLiteral("20190908003000"));
    }
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

// A missing or broken file: no database, every reader answers empty, and
// a broken file found at start-up is reported.
// A database read beforehand serves the module only when it was read for
// the scheme the module starts with; its read error is told as the module's
// own read would tell it.
TEST_F(DataModule, TakesTheDefaultsReadAheadOnlyForItsOwnScheme)
{
    Place("uk-2022.xml", QStringLiteral("defaults.xml"));
    Place("irish.xml", QStringLiteral("defaults.irish.xml"));
    // Elsewhere: what the read beforehand found there.
    const QTemporaryDir elsewhere;
    // Only the shipped folder is set, so a module reading other finds the elsewhere copy.
    TdmMarlo::TLocations other;
    other.ShippedDefaultsFolders = {elsewhere.path()};
    const auto placeElsewhere = [&elsewhere](const char *fixture) {
        QFile::remove(elsewhere.filePath(QStringLiteral("defaults.xml")));
        EXPECT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("datamodule/") + QLatin1String(fixture)),
                                elsewhere.filePath(QStringLiteral("defaults.xml"))));
    };

    // The unknown scheme 2 gives UK as SchemeType does, so it matches the UK read ahead; the Irish
    // setting does not, and the module reads its own Irish file.
    const struct
    {
        const char *name;
        const char *settingsScheme; // "scheme\\type"
        TSchemeType aheadScheme;
        const char *aheadFixture; // the database found elsewhere
        const char *stamp;        // of the database in force; "" for none
        bool taken;
        bool told; // an error message
    } cases[] = {
        {"its scheme", "0", stUK, "uk-2023.xml", "20230301120000", true, false},
        {"another scheme", "1", stUK, "uk-2023.xml", "20230105093000", false, false},
        {"a scheme this program does not know", "2", stUK, "uk-2023.xml", "20230301120000", true, false},
        {"its scheme, unreadable", "0", stUK, "broken.xml", "", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        placeElsewhere(c.aheadFixture);
        ui.WriteSetting(QStringLiteral("scheme\\type"), QLatin1String(c.settingsScheme));
        // What the module tells when it reads elsewhere itself.
        ui.messages.clear();
        {
            // A module reading other itself, built and destroyed at once, gives the messages to
            // compare with.
            TdmMarlo reads(&ui, other);
        }
        const auto toldByOwnRead = ui.messages;
        ui.messages.clear();

        int takes = 0;
        // Take is called only when the read ahead matches the starting scheme, and then once.
        TdmMarlo dm(&ui, Locations(), {.Scheme = c.aheadScheme, .Take = [&] {
                                           ++takes;
                                           return TdmMarlo::ReadSchemeDefaults(other, c.aheadScheme);
                                       }});
        EXPECT_EQ(takes, c.taken ? 1 : 0);
        EXPECT_EQ(Stamp(dm), QString::fromLatin1(c.stamp));
        // Only the unreadable case tells an error, and its messages must match those of the
        // module's own read one by one.
        EXPECT_EQ(ui.messages.isEmpty(), !c.told);
        if (c.told) {
            ASSERT_EQ(ui.messages.size(), toldByOwnRead.size());
            for (qsizetype i = 0; i < ui.messages.size(); ++i)
                EXPECT_EQ(ui.messages[i].text, toldByOwnRead[i].text);
        }
    }
}

TEST_F(DataModule, WithoutDatabaseReadersAnswerEmpty)
{
    // Missing, unreadable and project files all leave no database.
    for (const char *fixture : {static_cast<const char *>(nullptr), "broken.xml", "project.xml"}) {
        SCOPED_TRACE(fixture ? fixture : "missing");
        QFile::remove(dir.filePath(QStringLiteral("defaults.xml")));
        if (fixture)
            Place(fixture, QStringLiteral("defaults.xml"));
        ui.messages.clear();

        TdmMarlo dm(&ui, Locations());
        EXPECT_EQ(dm.Defaults(), nullptr);
        EXPECT_EQ(dm.DefaultsVersionAt(QDate(2015, 6, 1)), nullptr);
        EXPECT_EQ(dm.DefaultsVersionAt(0.0), nullptr);
        // Outputs start non-empty so the test shows DefaultsSource clears them.
        QString url = QStringLiteral("x");
        double changed = 5;
        dm.DefaultsSource(url, changed);
        EXPECT_TRUE(url.isEmpty());
        EXPECT_EQ(changed, 0);
        EXPECT_TRUE(dm.UpgradesURL().isEmpty());

        // A file that exists but cannot serve reports one error with an OK button naming its path;
        // a missing file reports nothing.
        if (fixture) {
            ASSERT_EQ(ui.messages.size(), 1);
            EXPECT_EQ(ui.messages[0].kind, TMsgKind::Error);
            EXPECT_EQ(ui.messages[0].buttons, int(mbOK));
            EXPECT_TRUE(ui.messages[0].text.contains(dir.filePath(QStringLiteral("defaults.xml"))))
                << ui.messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(ui.messages.isEmpty());
        }
    }
}

TEST_F(DataModule, ReloadReappliesDefaultsToTheOpenProject)
{
    Place("uk-2022.xml", QStringLiteral("defaults.xml"));
    TdmMarlo dm(&ui, Locations());
    FakeProject project;
    dm.SetOpenProject(&project);
    // The project was set after construction, so the single false entry comes from this
    // LoadDefaults, applied without force.
    dm.LoadDefaults(stUK);
    EXPECT_EQ(project.applied, QList<bool>{false});

    // Nothing to apply when the scheme has no data.
    dm.LoadDefaults(stIrish);
    // No Irish file exists here, so no database remains and nothing is applied.
    EXPECT_EQ(dm.Defaults(), nullptr);
    EXPECT_EQ(project.applied.size(), 1);
}

TEST_F(DataModule, ClipboardDocument)
{
    TdmMarlo dm(&ui, Locations());
    struct Case
    {
        QString elementType;
        QString clipType;
    };
    // An element type gives its own clip type; an empty one gives modules.
    for (const Case &c :
         {Case{QStringLiteral("Year"), QStringLiteral("Year")}, Case{QString(), QStringLiteral("modules")}}) {
        const std::unique_ptr<TSimpleXml> doc = dm.NewClipboardDocument(c.elementType);
        const TSimpleXmlElem *root = doc->Root();
        EXPECT_EQ(root->Name(), QStringLiteral("vykclipboard"));
        ASSERT_EQ(root->AttributeCount(), 4);
        const QStringList names = {root->AttributeName(0), root->AttributeName(1), root->AttributeName(2),
                                   root->AttributeName(3)};
        // The four attributes must come in this order.
        EXPECT_EQ(names, (QStringList{"cliptype", "appversion", "xmlversion", "date"}));
        EXPECT_EQ(root->Attribute(QStringLiteral("cliptype")), c.clipType);
        EXPECT_EQ(root->Attribute(QStringLiteral("appversion")), dm.VersionText());
        EXPECT_EQ(root->Attribute(QStringLiteral("xmlversion")), QStringLiteral("4"));
        EXPECT_FALSE(root->Attribute(QStringLiteral("date")).isEmpty());
        // The document holds only its root.
        EXPECT_EQ(root->ChildCount(), 0);
        // SaveToString writes an XML declaration first.
        EXPECT_TRUE(doc->SaveToString().startsWith(QStringLiteral("<?xml")));
    }
}
