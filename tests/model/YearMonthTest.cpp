/*
 * Tests project years and their months, called periods here, using the ProjectTest helpers
 * (NewProject, AddYear, AddMonth, CreateElement) and its data manager dm. A year code is the year
 * times ten plus a half-year digit, so 20115 is captioned "2011.5". The tests cover captions and
 * numbers, the next year code and period number, period dates per company type, scheme-dependent
 * year titles, which defaults version a period uses, lookups and fuel-chain checks, sorting and
 * block extent, and how an element finds its scheme, company type and defaults.
 */
#include "Clock.h"
#include "ProjectTestSupport.h"

namespace {

using YearMonth = ProjectTest;

// Wraps a braced list as a QList<int> for the case rows below.
QList<int> Numbers(std::initializer_list<int> list)
{
    return QList<int>(list);
}

} // namespace

TEST_F(YearMonth, YearCodesCaptionsAndNumbers)
{
    auto project = NewProject();
    struct Case
    {
        int code;
        const char *caption;
        int number;
    };
    // The two half years go to the even neighbour: 2011.5 gives 2012, and 2012.5 gives 2012 as
    // well.
    const Case cases[] = {{20115, "2011.5", 2012}, {20150, "2015", 2015}, {20125, "2012.5", 2012}};
    for (const Case &c : cases) {
        TElemYear *year = AddYear(project.get(), c.code);
        EXPECT_EQ(year->CaptionProp()->AsText(), QLatin1String(c.caption));
        EXPECT_EQ(year->YearCode(), c.code);
        EXPECT_EQ(CaptionNumber(year), c.number) << c.caption;
    }
    // A Caption that is not a number counts as 0.
    TElemMonth *month = AddMonth(project->ChildElement(0), QStringLiteral("four"));
    EXPECT_EQ(month->Number(), 0);
}

TEST_F(YearMonth, NextYearCode)
{
    auto project = NewProject();
    {
        // The first year is the calendar year of today on the program's clock.
        TManualClock clock(QDateTime(QDate(2031, 12, 31), QTime(23, 0)));
        EXPECT_EQ(project->NextYearCode(), 20310);
    }
    // Years accumulate across rows. The half year follows 2011 only, and after 20120 the next is
    // 20130.
    const int cases[][2] = {{20110, 20115}, {20115, 20120}, {20120, 20130}};
    for (const auto &c : cases) {
        AddYear(project.get(), c[0]);
        EXPECT_EQ(project->NextYearCode(), c[1]) << c[0];
    }
}

TEST_F(YearMonth, NextMonthNumberFillsTheFirstGapOfTheRange)
{
    struct Case
    {
        TCompanyType companyType;
        int code;
        QList<int> months;
        int expected;
    };
    // Period ranges differ per row: renewable 2015 starts at 0, so {0, 1, 3} leaves 2. Irish years
    // start at 1. The fossil half year runs from 8 to 11, and a full one wraps back to 8.
    // Renewable 2019 starts at 1, so {2, 3} leaves 1.
    const Case cases[] = {
        {ctRenewableSupplier, 20150, Numbers({0, 1, 3}), 2},
        {ctIrishSupplier, 20150, Numbers({}), 1},
        {ctIrishSupplier, 20150, Numbers({1, 2}), 3},
        {ctFossilSupplier, 20115, Numbers({}), 8},             // the half year starts at period 8
        {ctFossilSupplier, 20115, Numbers({8, 9, 10, 11}), 8}, // full: back to the first
        {ctRenewableSupplier, 20190, Numbers({2, 3}), 1},      // calendar months after 2018
    };
    for (const Case &c : cases) {
        auto project = NewProject(c.companyType);
        TElemYear *year = AddYear(project.get(), c.code);
        for (int n : c.months)
            AddMonth(year, QString::number(n));
        EXPECT_EQ(year->NextMonthNumber(), c.expected) << c.code << " company type " << c.companyType;
    }
}

TEST_F(YearMonth, MonthDatesAndCaptions)
{
    struct Case
    {
        TCompanyType companyType;
        int code;
        int number;
        QDate start;
        QDate end;
        const char *caption;
    };
    // Renewable period 0 of 2015 runs only to the month's end, 30 April, while the fossil one runs
    // a full month to 14 May. Feb 29 comes from 2016 and 2020 being leap years.
    const Case cases[] = {
        {ctRenewableSupplier, 20150, 0, {2015, 4, 15}, {2015, 4, 30}, "Apr 15 (2015) to Apr 30"},
        {ctFossilSupplier, 20150, 0, {2015, 4, 15}, {2015, 5, 14}, "Apr 15 (2015) to May 14"},
        {ctFossilSupplier, 20130, 8, {2013, 12, 15}, {2014, 1, 14}, "Dec 15 (2013) to Jan 14"},
        {ctRenewableSupplier, 20150, 10, {2016, 2, 1}, {2016, 2, 29}, "Feb 01 (2016) to Feb 29"},
        // The half year: its December period starts in 2011, not in its rounded year 2012.
        {ctRenewableSupplier, 20115, 9, {2011, 12, 15}, {2011, 12, 31}, "Dec 15 (2011) to Dec 31"},
        {ctBioliquidsGenerator, 20200, 2, {2020, 2, 1}, {2020, 2, 29}, "Feb 01 (2020) to Feb 29"},
    };
    for (const Case &c : cases) {
        auto project = NewProject(c.companyType);
        project->CaptionProp()->SetAsText(QStringLiteral("Plant"));
        TElemYear *year = AddYear(project.get(), c.code);
        TElemMonth *month = AddMonth(year, QString::number(c.number));
        EXPECT_EQ(month->StartDate(), c.start) << c.caption;
        EXPECT_EQ(month->EndDate(), c.end) << c.caption;
        EXPECT_EQ(month->CaptionText(), QLatin1String(c.caption));
        // The path joins the project, year and month captions with backslashes, such as
        // "Plant\2015\Apr 15 (2015) to Apr 30".
        EXPECT_EQ(month->Path(),
                  QStringLiteral("Plant\\") + year->CaptionProp()->AsText() + u'\\' + QLatin1String(c.caption));
    }

    // A number that names no period gives no dates rather than an error.
    auto project = NewProject(ctRenewableSupplier);
    // Period 15 lies outside the renewable range of 2020.
    TElemMonth *month = AddMonth(AddYear(project.get(), 20200), QStringLiteral("15"));
    EXPECT_FALSE(month->StartDate().isValid());
    // With both dates invalid, only the separator of the caption is left.
    EXPECT_EQ(month->CaptionText(), QStringLiteral(" to "));
}

TEST_F(YearMonth, YearCaptionAndClassOperationsFollowTheScheme)
{
    auto project = NewProject();
    TElemYear *year = AddYear(project.get(), 20150);
    year->DescriptionProp()->SetAsText(QStringLiteral("first full year"));
    // The caption is "Year", the year caption, a colon, and the description.
    EXPECT_EQ(year->CaptionText(), QStringLiteral("Year 2015: first full year"));

    EXPECT_EQ(TElemYear::YearTitle(2015),
              QStringLiteral("Year 8: 15 April 2015 - 14 April 2016 (RED-compliant methodology)"));
    // Under UK, 20 February 2016 falls in the year that began on 15 April 2015. From 2019 years
    // follow the calendar.
    EXPECT_EQ(TElemYear::YearCodeOfDate(QDate(2016, 2, 20)), 20150);
    EXPECT_EQ(TElemYear::YearCodeOfDate(QDate(2019, 2, 20)), 20190);
    // The static helpers change with the project's scheme: under Irish the title is the plain year
    // and the code is the calendar year.
    project->SetScheme(stIrish);
    EXPECT_EQ(TElemYear::YearTitle(2015), QStringLiteral("2015"));
    EXPECT_EQ(TElemYear::YearCodeOfDate(QDate(2016, 2, 20)), 20160);
}

TEST_F(YearMonth, DefaultsVersionInForceAtTheStartOfThePeriod)
{
    struct Case
    {
        TCompanyType companyType;
        int number;
        const char *ident;
    };
    // Versions of 15 April and 10 May 2015. Bioliquid periods start on the
    // 1st and take the version in force on the 15th.
    const Case cases[] = {
        {ctBioliquidsGenerator, 1, "20150510000000"}, // 1 May, looked up on 15 May
        {ctRenewableSupplier, 1, "20150415000000"},   // 1 May
        {ctFossilSupplier, 1, "20150510000000"},      // 15 May
        {ctBioliquidsGenerator, 0, "20150415000000"}, // 1 April, looked up on 15 April
    };
    for (const Case &c : cases) {
        auto project = NewProject(c.companyType);
        TElemMonth *month = AddMonth(AddYear(project.get(), 20150), QString::number(c.number));
        // Asserted first, since the next line dereferences the version.
        ASSERT_NE(month->DefaultsVersion(), nullptr);
        EXPECT_EQ(month->DefaultsVersion()->Ident, QLatin1String(c.ident))
            << "company type " << c.companyType << " period " << c.number;
        // Modules below the month use its version; the year uses the newest.
        auto *module = CreateElement<TestGeneric>(month);
        EXPECT_EQ(module->DefaultsVersion(), month->DefaultsVersion());
        EXPECT_EQ(month->Year()->DefaultsVersion()->Ident, QStringLiteral("20150510000000"));
    }

    // Without an owner: the newest version.
    std::unique_ptr<TElemMonth> loose(CreateElement<TElemMonth>(nullptr));
    loose->CaptionProp()->SetAsText(QStringLiteral("0"));
    EXPECT_EQ(loose->DefaultsVersion()->Ident, QStringLiteral("20150510000000"));
}

// With the shipped UK data every period of an obligation year computes
// under the rules of that year, whatever calendar the company reports on:
// January to 14 April belong to the year that began the April before, and
// the last bioliquids period of 2011 (1 to 14 December) to 2011, not to
// the half year that starts the next day.
TEST_F(YearMonth, ShippedVersionOfEveryPeriodFollowsItsYear)
{
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    const QString beside = dir.filePath(QStringLiteral("defaults.xml"));
    QFile::remove(beside);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"), beside));
    dm->LoadDefaults(stUK);
    ASSERT_NE(dm->Defaults(), nullptr);

    for (TCompanyType company : {ctRenewableSupplier, ctFossilSupplier, ctBioliquidsGenerator}) {
        auto project = NewProject(company);
        // NextYearCode steps through every code from 2008 to 2023, including any half year.
        for (int code = 20080; code <= 20230; code = NextYearCode(code)) {
            TElemYear *year = AddYear(project.get(), code);
            // ptAutomatic gives the company's own First..Last period numbers for that year.
            const TPeriodRange range = PeriodRange(code, ptAutomatic, company);
            for (int p = range.First; p <= range.Last; ++p) {
                TElemMonth *month = AddMonth(year, QString::number(p));
                const TDefVersion *version = month->DefaultsVersion();
                ASSERT_NE(version, nullptr);
                // The methodology of the version found must be the one the year code itself maps
                // to.
                EXPECT_EQ(version->Methodology(), TDefVersion::MethodologyOfCode(code))
                    << "company type " << company << ", year " << code << ", period " << p << ": "
                    << version->Ident.toStdString();
            }
        }
    }
}

TEST_F(YearMonth, CachedVersionFollowsAReloadedDatabase)
{
    auto project = NewProject(ctRenewableSupplier);
    // Period 3 of a renewable 2015 year finds the version of 10 May.
    TElemMonth *month = AddMonth(AddYear(project.get(), 20150), QStringLiteral("3"));
    ASSERT_EQ(month->DefaultsVersion()->Ident, QStringLiteral("20150510000000"));

    // Replacing the database frees the cached version: the month finds the
    // version of the new database, even before defaults are applied again.
    dm->SetOpenProject(nullptr);
    dm->LoadDefaults(stUK);
    // Looked up in the new database. An equal pointer shows the month did not keep the old one.
    TDefVersion *fresh = dm->Defaults()->Versions->FindByIdent(QStringLiteral("20150510000000"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(month->DefaultsVersion(), fresh);

    // Without a database there is no version.
    dm->SetOpenProject(project->AsOpenProject());
    // Loaded with the scheme value 7; the month then finds no version.
    dm->LoadDefaults(TSchemeType(7));
    EXPECT_EQ(month->DefaultsVersion(), nullptr);
}

TEST_F(YearMonth, LookupsAndChecks)
{
    auto project = NewProject(ctRenewableSupplier);
    AddYear(project.get(), 20180);
    TElemYear *y2019 = AddYear(project.get(), 20190);
    TElemMonth *m1 = AddMonth(y2019, QStringLiteral("1"));
    // Its caption is "02", a number but not the text "2", so MonthByCode (by text) misses it while
    // FindMonth (by number) finds it.
    TElemMonth *m2 = AddMonth(y2019, QStringLiteral("02")); // a number, but not the text "2"
    TElemMonth *m3 = AddMonth(y2019, QStringLiteral("3"));
    TElemYear *y2020 = AddYear(project.get(), 20200);
    AddMonth(y2020, QStringLiteral("2"));
    AddYear(project.get(), 20210);

    EXPECT_EQ(project->YearByCode(20190), y2019);
    EXPECT_EQ(project->YearByCode(20170), nullptr);
    EXPECT_EQ(project->MonthByCode(20190, 1), m1);
    EXPECT_EQ(project->MonthByCode(20190, 2), nullptr);
    EXPECT_EQ(project->FindMonth(20190, 2), m2);
    EXPECT_EQ(project->FindMonth(20220, 1), nullptr);

    // A month with a crop module only has no fuel chain.
    CreateElement<TestCrop>(m1);
    auto *chain = CreateElement<TestFuelChain>(m3);
    auto *crop = CreateElement<TestCrop>(m3);
    // Only m3 gets a fuel chain, linked to a crop.
    chain->LinkTo(crop);
    struct Check
    {
        int code;
        int number;
        bool ok;
        const char *message;
    };
    // A missing month and a missing year give the same message; m1 has only a crop.
    const Check checks[] = {
        {20190, 4, false, "selected month not found"},
        {20230, 1, false, "selected month not found"},
        {20190, 1, false, "no fuel chains defined for this month"},
        {20190, 3, true, ""},
    };
    for (const Check &c : checks) {
        // Preset so the check must overwrite it, even with an empty message on success.
        QString message = QStringLiteral("stale");
        EXPECT_EQ(project->CheckMonthHasFuelChains(c.code, c.number, message), c.ok) << c.number;
        EXPECT_EQ(message, QLatin1String(c.message));
    }
    QString message = QStringLiteral("stale");
    // 2019 has months and a fuel chain, and the message is cleared.
    EXPECT_TRUE(project->CheckYearReportable(20190, message));
    EXPECT_TRUE(message.isEmpty());

    QList<TElement *> chains;
    project->CollectMonthFuelChains(20190, 3, chains);
    // Repeated and missing-month calls add nothing, so the list holds chain once.
    project->CollectMonthFuelChains(20190, 3, chains); // each chain once
    project->CollectMonthFuelChains(20190, 9, chains); // missing month: nothing
    EXPECT_EQ(chains, QList<TElement *>{chain});
    EXPECT_EQ(m3->FuelChainCount(), 1);
    EXPECT_EQ(m3->FuelChain(0), chain);
    // An index past the last chain answers null.
    EXPECT_EQ(m3->FuelChain(1), nullptr);

    // From the first month of the first year with months to the last month
    // of the last one; empty years around them do not count.
    double firstYear = 0;
    double lastYear = 0;
    int first = -1;
    int last = -1;
    // The year arguments receive calendar years, 2019 and 2020, not codes; 2018 and 2021 have no
    // months and are skipped.
    ASSERT_TRUE(project->ReportedRange(firstYear, first, lastYear, last));
    EXPECT_EQ(firstYear, 2019);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(lastYear, 2020);
    EXPECT_EQ(last, 2);
    auto empty = NewProject();
    AddYear(empty.get(), 20190);
    // With only empty years there is no range.
    EXPECT_FALSE(empty->ReportedRange(firstYear, first, lastYear, last));
}

TEST_F(YearMonth, SortingAndBlockExtent)
{
    auto project = NewProject();
    // Added out of order so that sorting has work to do.
    for (int code : {20120, 20115, 20110})
        AddYear(project.get(), code);
    project->SortChildren();
    EXPECT_EQ(Captions(project.get()), QStringLiteral("2011 2011.5 2012"));

    TElement *year = project->ChildElement(0);
    // "x" is not a number and counts as 0, so it sorts first; the rest sort by value, with 9
    // before 10.
    for (const char *n : {"10", "9", "11", "x"})
        AddMonth(year, QLatin1String(n));
    year->SortChildren();
    EXPECT_EQ(Captions(year), QStringLiteral("x 9 10 11"));

    auto *month = static_cast<TElemMonth *>(year->ChildElement(1));
    int x = -1;
    int y = -1;
    // An empty month answers true with 0 and 0.
    EXPECT_TRUE(month->BlockExtent(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const int positions[][2] = {{30, 200}, {10, 50}, {90, 120}};
    for (const auto &p : positions) {
        auto *module = CreateElement<TestGeneric>(month);
        module->XPosProp()->SetAsInteger(p[0]);
        module->YPosProp()->SetAsInteger(p[1]);
    }
    // With modules, x is the least X position (10) and y the greatest Y position (200), and the
    // call answers false.
    EXPECT_FALSE(month->BlockExtent(x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 200);
}

TEST_F(YearMonth, AnElementReadsItsOwnProjectElseTheOpenOne)
{
    auto open = NewProject(ctFossilSupplier, stUK);
    std::unique_ptr<TElemProject> other(CreateElement<TElemProject>(nullptr));
    other->CompanyTypeProp()->SetAsInteger(ctBioliquidsGenerator);
    other->SetScheme(stIrish);
    std::unique_ptr<TElement> detached(CreateElement<TestGeneric>(nullptr));
    // The other project carries its own defaults, so the cases below can tell it apart from the
    // open project.
    ASSERT_NE(other->Defaults(), dm->Defaults());

    struct Case
    {
        const char *what;
        const TVYKElement *element;
        TSchemeType scheme;
        TCompanyType company;
        TDefDefaults *defaults;
    };
    // Members of a project read that project. A detached module reads the open project.
    const Case cases[] = {
        {"a month of the open project", AddMonth(AddYear(open.get(), 20150), QStringLiteral("5")), stUK,
         ctFossilSupplier, dm->Defaults()},
        {"a month of another project", AddMonth(AddYear(other.get(), 20150), QStringLiteral("5")), stIrish,
         ctBioliquidsGenerator, other->Defaults()},
        {"another project itself", other.get(), stIrish, ctBioliquidsGenerator, other->Defaults()},
        {"a module outside any project", detached.get(), stUK, ctFossilSupplier, dm->Defaults()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SchemeOf(c.element), c.scheme) << c.what;
        EXPECT_EQ(CompanyTypeOf(c.element), c.company) << c.what;
        EXPECT_EQ(DefaultsOf(c.element), c.defaults) << c.what;
        EXPECT_EQ(c.element->SchemeType(), c.scheme) << c.what;
    }

    // Outside any project, what the open project says now.
    open->SetScheme(stIrish);
    // The detached module follows the open project's new scheme at once.
    EXPECT_EQ(SchemeOf(detached.get()), stIrish);
    dm->SetOpenProject(nullptr);
    // With no open project, the company type reads ctRenewableSupplier.
    EXPECT_EQ(CompanyTypeOf(detached.get()), ctRenewableSupplier);
}
