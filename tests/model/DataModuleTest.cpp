#include "udmMarlo.h"

#include "FakeUserInterface.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class FakeProject : public IOpenProject
{
public:
    int scheme = stUK;
    int company = ctRenewableSupplier;
    int SchemeType() const override { return scheme; }
    void SetSchemeType(int s) override { scheme = s; }
    int CompanyType() const override { return company; }
};

// A data module whose program lives in a temporary folder.
class DataModule : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    FakeUserInterface ui;

    TdmMarlo::TLocations Locations(const QString &programName = QStringLiteral("tessaly")) const
    {
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(programName);
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        return l;
    }
    void Touch(const QString &name) const
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

} // namespace

TEST_F(DataModule, OneProgramInstance)
{
    // Another test program may keep a module of its own for all its tests.
    TdmMarlo *const before = dmMarlo();
    {
        TdmMarlo first(&ui, Locations());
        TdmMarlo *const program = before ? before : &first;
        EXPECT_EQ(dmMarlo(), program);
        {
            TdmMarlo second(nullptr, Locations());
            EXPECT_EQ(dmMarlo(), program);
        }
        EXPECT_EQ(dmMarlo(), program);
    }
    EXPECT_EQ(dmMarlo(), before);
}

TEST_F(DataModule, ProductAndVersion)
{
    TdmMarlo dm(&ui, Locations());
    EXPECT_EQ(dm.ProductName(), QStringLiteral("Tessaly"));
    EXPECT_EQ(dm.VersionMajor(), TESSALY_VERSION_MAJOR);
    EXPECT_EQ(dm.VersionMinor(), TESSALY_VERSION_MINOR);
    EXPECT_EQ(dm.VersionBuild(), TESSALY_VERSION_BUILD);
    EXPECT_EQ(dm.VersionText(), QStringLiteral("%1.%2 (build %3)")
                                    .arg(TESSALY_VERSION_MAJOR)
                                    .arg(TESSALY_VERSION_MINOR)
                                    .arg(TESSALY_VERSION_BUILD));
    EXPECT_EQ(dm.ProgramFolder(), dir.path());
}

TEST_F(DataModule, DeveloperModeFileBesideTheProgram)
{
    TdmMarlo plain(&ui, Locations());
    TdmMarlo windowsName(&ui, Locations(QStringLiteral("Tessaly.exe")));
    EXPECT_FALSE(plain.IsDeveloperMode());
    plain.Trace(QStringLiteral("hidden"));
    EXPECT_TRUE(ui.traceLines.isEmpty());

    // Another program's file, or a folder of the right name, does not count.
    Touch(QStringLiteral("other.dpr"));
    QDir(dir.path()).mkdir(QStringLiteral("Tessaly.dpr"));
    EXPECT_FALSE(plain.IsDeveloperMode());
    EXPECT_FALSE(windowsName.IsDeveloperMode());

    Touch(QStringLiteral("tessaly.dpr"));
    EXPECT_TRUE(plain.IsDeveloperMode());
    EXPECT_TRUE(plain.IsTraceEnabled());
    plain.Trace(QStringLiteral("shown"));
    EXPECT_EQ(ui.traceLines, QStringList{QStringLiteral("shown")});

    QDir(dir.path()).rmdir(QStringLiteral("Tessaly.dpr"));
    Touch(QStringLiteral("Tessaly.dpr"));
    EXPECT_TRUE(windowsName.IsDeveloperMode());
}

TEST_F(DataModule, PasswordPromptGoesToTheUserInterface)
{
    TdmMarlo dm(&ui, Locations());
    ui.passwords.enqueue(QStringLiteral("secret"));
    QString password;
    EXPECT_TRUE(dm.AskPassword(password));
    EXPECT_EQ(password, QStringLiteral("secret"));
    EXPECT_FALSE(dm.AskPassword(password));
    EXPECT_EQ(ui.passwordPrompts, 2);

    // Without a user interface the prompt is cancelled.
    TdmMarlo headless(nullptr, Locations());
    EXPECT_FALSE(headless.AskPassword(password));
}

TEST_F(DataModule, SchemeFromSettingsOrProject)
{
    TdmMarlo dm(&ui, Locations());
    EXPECT_EQ(dm.SchemeType(), stUK); // setting absent
    ui.WriteSetting(QStringLiteral("scheme\\type"), QStringLiteral("1"));
    EXPECT_EQ(dm.SchemeType(), stIrish);
    ui.WriteSetting(QStringLiteral("scheme\\type"), QStringLiteral("x"));
    EXPECT_EQ(dm.SchemeType(), stUK);

    dm.SetSchemeType(stIrish);
    EXPECT_EQ(ui.ReadSetting(QStringLiteral("scheme\\type"), {}), QStringLiteral("1"));
    EXPECT_EQ(ui.flushes, 1);

    FakeProject project;
    dm.SetOpenProject(&project);
    EXPECT_EQ(dm.SchemeType(), stUK); // the project's, not the setting
    dm.SetSchemeType(stIrish);
    EXPECT_EQ(project.scheme, stIrish);
    EXPECT_EQ(ui.flushes, 2);
}

TEST_F(DataModule, CalendarFollowsTheOpenProject)
{
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TdmMarlo dm(&ui, Locations());

    // No project: company type 0, period type 0, but calendar months.
    EXPECT_EQ(dm.CompanyType(), 0);
    EXPECT_EQ(dm.PeriodType(), ptFifteenth);
    EXPECT_TRUE(dm.ShowsAccuracyLevel());
    EXPECT_EQ(dm.PeriodTypeOfYear(2015), ptCalendar);
    EXPECT_EQ(dm.PeriodRange(20150, ptAutomatic), (TPeriodRange{1, 12}));
    EXPECT_EQ(dm.FillPeriodCombo(20150).first().Text, QStringLiteral("01 Jan 2015 to 31 Jan"));

    FakeProject project;
    project.company = ctFossilSupplier;
    dm.SetOpenProject(&project);
    EXPECT_EQ(dm.PeriodType(), ptFifteenth);
    EXPECT_EQ(dm.PeriodStart(8, ptAutomatic, 2013), QDate(2013, 12, 15));
    EXPECT_EQ(dm.PeriodLabel(0, ptAutomatic, 2015), QStringLiteral("15 Apr 2015 to 14 May"));

    project.company = ctBioliquidsGenerator;
    EXPECT_FALSE(dm.ShowsAccuracyLevel());
    EXPECT_EQ(dm.PeriodType(), ptWholeMonths);
    EXPECT_EQ(dm.PeriodRange(20115, ptAutomatic), (TPeriodRange{9, 12}));

    project.company = -1;
    EXPECT_EQ(dm.PeriodRange(20190, ptAutomatic), (TPeriodRange{1, 12}));
    EXPECT_EQ(dm.PeriodEnd(12, ptAutomatic, 2019), QDate(2019, 12, 31));

    project.scheme = stIrish;
    EXPECT_EQ(dm.FillPeriodCombo(20150), TdmMarlo::FillCalendarMonths());
    QLocale::setDefault(saved);
}
