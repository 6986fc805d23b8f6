/*
 * Checks the period calendar: the first and last day of each numbered period for every period
 * type, year value and company, how out-of-range period numbers fold into another year, which
 * period numbers each year code spans, which period type a year and company get, year codes from
 * dates and from the clock, and the labels, combo items and titles built on top. Year values are
 * doubles where 2011.5 is the half year, and year codes are those values times ten, so 2011.5 has
 * code 20115. Label tests run under CalendarLabels, which pins the default locale to US English so
 * the expected month names hold, and puts the previous locale back afterwards.
 */
#include "uCalendar.h"

#include "Clock.h"
#include "TessalyError.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <climits>
#include <cmath>

namespace {

// Labels use the short month names of the default locale.
class CalendarLabels : public ::testing::Test
{
protected:
    // The current default is saved before it is replaced so that TearDown can restore it; without
    // that, every later test in the process would keep the English locale.
    void SetUp() override
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// A company type number that is none of the known ones.
constexpr TCompanyType kUnknownCompany = TCompanyType(-1);

// The company type whose calendar a period type is (the month always follows
// the project's own calendar).
TCompanyType CompanyOf(int periodType)
{
    // Each of the three April-year types gets the company that PeriodTypeOfYear pairs with it in
    // 2018; any other type, the calendar one included, maps to the Irish supplier.
    switch (periodType) {
    case ptFifteenth:
        return ctFossilSupplier;
    case ptRenewable:
        return ctRenewableSupplier;
    case ptWholeMonths:
        return ctBioliquidsGenerator;
    default:
        return ctIrishSupplier;
    }
}

// One expectation row: period number, period type, year value, company context (std::nullopt means
// no project at all), and the expected first and last day.
struct PeriodCase
{
    int p;
    int type;
    double year;
    TCompanyContext company;
    QDate start;
    QDate end;
};

} // namespace

TEST(Calendar, PeriodStartAndEnd)
{
    // Rows use bare type numbers alongside ptAutomatic, which takes the type from the year and
    // company, so every 2019 row gets calendar months. Period numbers outside the year roll into a
    // neighbouring one: fossil period 13 of 2015 is 12 + 1, period 1 of 2016, so 15 May to 14 June
    // 2016. The far-off rows work the same way: 12003 from 2000 is period 3 of 3000, and -1200
    // from 2015 is period 0 of 1915.
    const PeriodCase cases[] = {
        // April years of a renewable fuel supplier: short first and last periods.
        {0, 1, 2015, ctRenewableSupplier, {2015, 4, 15}, {2015, 4, 30}},
        {1, 1, 2015, ctRenewableSupplier, {2015, 5, 1}, {2015, 5, 31}},
        {12, 1, 2015, ctRenewableSupplier, {2016, 4, 1}, {2016, 4, 14}},
        // Fossil fuel suppliers: 15th to 14th, crossing into the next calendar year.
        {0, 0, 2015, ctFossilSupplier, {2015, 4, 15}, {2015, 5, 14}},
        {8, 0, 2013, ctFossilSupplier, {2013, 12, 15}, {2014, 1, 14}},
        {9, 0, 2013, ctFossilSupplier, {2014, 1, 15}, {2014, 2, 14}},
        {-1, 0, 2015, ctFossilSupplier, {2015, 3, 15}, {2015, 4, 14}},
        {13, 0, 2015, ctFossilSupplier, {2016, 5, 15}, {2016, 6, 14}},
        // Bioliquids: whole months April to March.
        {0, 2, 2015, ctBioliquidsGenerator, {2015, 4, 1}, {2015, 4, 30}},
        {11, 2, 2015, ctBioliquidsGenerator, {2016, 3, 1}, {2016, 3, 31}},
        // The 2011 year ended on 14 December.
        {8, 1, 2011, ctRenewableSupplier, {2011, 12, 1}, {2011, 12, 14}},
        {7, 0, 2011, ctFossilSupplier, {2011, 11, 15}, {2011, 12, 14}},
        {8, 2, 2011, ctBioliquidsGenerator, {2011, 12, 1}, {2011, 12, 14}},
        // The half year 2011.5: 15 December 2011 to 14 April 2012.
        {9, 1, 2011.5, ctRenewableSupplier, {2011, 12, 15}, {2011, 12, 31}},
        {10, 1, 2011.5, ctRenewableSupplier, {2012, 1, 1}, {2012, 1, 31}},
        {13, 1, 2011.5, ctRenewableSupplier, {2012, 4, 1}, {2012, 4, 14}},
        {8, 0, 2011.5, ctFossilSupplier, {2011, 12, 15}, {2012, 1, 14}},
        {11, 0, 2011.5, ctFossilSupplier, {2012, 3, 15}, {2012, 4, 14}},
        {9, 2, 2011.5, ctBioliquidsGenerator, {2011, 12, 15}, {2011, 12, 31}},
        {12, 2, 2011.5, ctBioliquidsGenerator, {2012, 3, 1}, {2012, 3, 31}},
        // 2018 ends with December; afterwards calendar months for everybody.
        {8, 1, 2018, ctRenewableSupplier, {2018, 12, 1}, {2018, 12, 31}},
        {8, 2, 2018, ctBioliquidsGenerator, {2018, 12, 1}, {2018, 12, 31}},
        {8, 0, 2018, ctFossilSupplier, {2018, 12, 15}, {2019, 1, 14}},
        {1, ptAutomatic, 2019, ctRenewableSupplier, {2019, 1, 1}, {2019, 1, 31}},
        {12, ptAutomatic, 2019, ctFossilSupplier, {2019, 12, 1}, {2019, 12, 31}},
        {0, ptAutomatic, 2019, ctBioliquidsGenerator, {2019, 1, 1}, {2019, 1, 31}},
        // A project without company type still reaches December after 2018.
        {12, ptAutomatic, 2019, kUnknownCompany, {2019, 12, 1}, {2019, 12, 31}},
        {12, ptAutomatic, 2019, ctNone, {2019, 12, 1}, {2019, 12, 31}},
        // Before 2019 it keeps the fifteenth-day calendar.
        {0, ptAutomatic, 2015, kUnknownCompany, {2015, 4, 15}, {2015, 5, 14}},
        // Calendar months: Irish scheme, or no project at all.
        {0, 3, 2020, ctIrishSupplier, {2020, 1, 1}, {2020, 1, 31}},
        {2, 3, 2020, ctIrishSupplier, {2020, 2, 1}, {2020, 2, 29}},
        {5, ptAutomatic, 2015, ctIrishSupplier, {2015, 5, 1}, {2015, 5, 31}},
        {4, ptAutomatic, 2015, std::nullopt, {2015, 4, 1}, {2015, 4, 30}},
        // Far-off period numbers are brought into range without walking there.
        {12 * 1000 + 3, 0, 2000, ctFossilSupplier, {3000, 7, 15}, {3000, 8, 14}},
        {-12 * 100, 0, 2015, ctFossilSupplier, {1915, 4, 15}, {1915, 5, 14}},
    };
    // Both ends of each row are checked; the trace carries the row's inputs because the whole
    // table fails on one source line.
    for (const PeriodCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("p=%1 type=%2 year=%3").arg(c.p).arg(c.type).arg(c.year).toStdString());
        EXPECT_EQ(PeriodStart(c.p, c.type, c.year, c.company), c.start);
        EXPECT_EQ(PeriodEnd(c.p, c.type, c.year, c.company), c.end);
    }
}

// The expectations show that NormalizePeriod returns the month of the period's first day and
// leaves year as that day's calendar year. For example, fossil period -1 of 2015 is period 11 of
// the previous April year, starting 15 March 2015, so it returns 3 with year 2015 and p 11.
TEST(Calendar, NormalizePeriodAdjustsYearAndPeriod)
{
    double year = 2015;
    int p = -1;
    EXPECT_EQ(NormalizePeriod(year, p, 0, ctFossilSupplier), 3);
    EXPECT_EQ(year, 2015);
    EXPECT_EQ(p, 11);

    year = 2011.5;
    p = 9;
    // Renewable period 9 of the half year starts 15 December 2011, so it returns 12, year becomes
    // the whole 2011 and p stays 9.
    EXPECT_EQ(NormalizePeriod(year, p, 1, ctRenewableSupplier), 12);
    EXPECT_EQ(year, 2011);
    EXPECT_EQ(p, 9);

    // Calendar months leave year and period alone; 0 or less is January.
    year = 2020;
    // A negative period with calendar months still gives January, and both reference arguments
    // keep their values.
    p = -4;
    EXPECT_EQ(NormalizePeriod(year, p, 3, ctIrishSupplier), 1);
    EXPECT_EQ(p, -4);
    EXPECT_EQ(year, 2020);
}

TEST(Calendar, DatesThatCannotExistRaise)
{
    // Calendar period 13, and years pushed out of range by huge period numbers.
    EXPECT_THROW(PeriodStart(13, 3, 2020, ctIrishSupplier), EConvertError);
    // INT_MAX periods would carry the year far past any valid QDate, and this must raise
    // EConvertError rather than return an invalid date.
    EXPECT_THROW(PeriodEnd(INT_MAX, 0, 2015, ctFossilSupplier), EConvertError);
    EXPECT_THROW(PeriodStart(INT_MIN, 1, 2015, ctRenewableSupplier), EConvertError);
    // A NaN year raises for dates, whereas PeriodLabel accepts NaN and only drops the year.
    EXPECT_THROW(PeriodStart(0, 0, std::nan(""), ctFossilSupplier), EConvertError);
}

// Within a year and from one year to the next, periods follow each other
// day by day: no gap, no overlap (up to the 2018/2019 switch).
TEST(Calendar, PeriodsOfAprilYearsAreContiguous)
{
    // Walks every year code from 20080 to 20180 for each April-year type; NextYearCode goes 20110,
    // 20115, 20120, so the half year is part of the walk.
    for (int type : {ptFifteenth, ptRenewable, ptWholeMonths}) {
        const TCompanyType company = CompanyOf(type);
        // previousEnd starts invalid, so the first period has nothing to compare against; it is
        // kept across year codes, so the check also spans each year boundary.
        QDate previousEnd;
        for (int code = 20080; code <= 20180; code = NextYearCode(code)) {
            // PeriodRange gives the first and last period number of the year code, for example 9
            // to 13 for a renewable supplier in 20115.
            const TPeriodRange r = PeriodRange(code, type, company);
            for (int p = r.First; p <= r.Last; ++p) {
                SCOPED_TRACE(QStringLiteral("type=%1 code=%2 p=%3").arg(type).arg(code).arg(p).toStdString());
                const QDate start = PeriodStart(p, type, YearValueOfCode(code), company);
                const QDate end = PeriodEnd(p, type, YearValueOfCode(code), company);
                EXPECT_LE(start, end);
                if (previousEnd.isValid()) {
                    EXPECT_EQ(previousEnd.addDays(1), start);
                }
                previousEnd = end;
            }
        }
        // Renewable and bioliquids calendars end 2018 on 31 December.
        if (type != ptFifteenth)
            EXPECT_EQ(previousEnd, QDate(2018, 12, 31));
        else
            EXPECT_EQ(previousEnd, QDate(2019, 1, 14));
    }
}

// Full April years run from period 0 to 11, or 0 to 12 for renewable suppliers. The 2011 year and
// 2018 stop at December, which is period 8, or 7 for fossil suppliers. The half year 20115 starts
// at 8 or 9. Calendar months run from 1 to 12. With ptAutomatic, an unrecognised company still
// gets 0 to 11 in 2015, but std::nullopt gets calendar months even then.
TEST(Calendar, PeriodRangeOfEachType)
{
    struct Case
    {
        int code;
        int type;
        TCompanyContext company;
        TPeriodRange range;
    };
    const Case cases[] = {
        {20150, 0, ctFossilSupplier, {0, 11}},
        {20150, 1, ctRenewableSupplier, {0, 12}},
        {20150, 2, ctBioliquidsGenerator, {0, 11}},
        {20110, 0, ctFossilSupplier, {0, 7}},
        {20110, 1, ctRenewableSupplier, {0, 8}},
        {20110, 2, ctBioliquidsGenerator, {0, 8}},
        {20115, 0, ctFossilSupplier, {8, 11}},
        {20115, 1, ctRenewableSupplier, {9, 13}},
        {20115, 2, ctBioliquidsGenerator, {9, 12}},
        {20180, 0, ctFossilSupplier, {0, 8}},
        {20180, 1, ctRenewableSupplier, {0, 8}},
        {20180, 2, ctBioliquidsGenerator, {0, 8}},
        {20180, 3, ctIrishSupplier, {1, 12}},
        {20190, 3, ctIrishSupplier, {1, 12}},
        {20190, ptAutomatic, ctRenewableSupplier, {1, 12}},
        {20190, ptAutomatic, ctFossilSupplier, {1, 12}},
        {20190, ptAutomatic, ctBioliquidsGenerator, {1, 12}},
        {20190, ptAutomatic, ctIrishSupplier, {1, 12}},
        {20190, ptAutomatic, kUnknownCompany, {1, 12}},
        {20150, ptAutomatic, kUnknownCompany, {0, 11}},
        {20115, ptAutomatic, ctRenewableSupplier, {9, 13}},
        {20150, ptAutomatic, std::nullopt, {1, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("code=%1 type=%2").arg(c.code).arg(c.type).toStdString());
        // The trace names code and type only, so rows that differ only by company, such as the
        // 20190 ptAutomatic ones, show the same label.
        EXPECT_EQ(PeriodRange(c.code, c.type, c.company), c.range);
    }
}

// From 2019 every company gets calendar months, whether known, unknown, none or no project. In
// 2018 the three April-year companies keep their own types, the Irish supplier and std::nullopt
// get calendar months, and an unrecognised company falls back to the fifteenth-day type.
TEST(Calendar, PeriodTypeOfYear)
{
    for (TCompanyType company :
         {ctRenewableSupplier, ctFossilSupplier, ctBioliquidsGenerator, ctIrishSupplier, kUnknownCompany, ctNone})
        EXPECT_EQ(PeriodTypeOfYear(2019, company), ptCalendar) << company;
    EXPECT_EQ(PeriodTypeOfYear(2019, std::nullopt), ptCalendar);
    EXPECT_EQ(PeriodTypeOfYear(2018, ctRenewableSupplier), ptRenewable);
    EXPECT_EQ(PeriodTypeOfYear(2018, ctFossilSupplier), ptFifteenth);
    EXPECT_EQ(PeriodTypeOfYear(2018, ctBioliquidsGenerator), ptWholeMonths);
    EXPECT_EQ(PeriodTypeOfYear(2018, ctIrishSupplier), ptCalendar);
    EXPECT_EQ(PeriodTypeOfYear(2018, kUnknownCompany), ptFifteenth);
    EXPECT_EQ(PeriodTypeOfYear(2018, std::nullopt), ptCalendar);
}

TEST_F(CalendarLabels, PeriodLabels)
{
    // The start shows day, short month and year; the end shows only day and month.
    EXPECT_EQ(PeriodLabel(0, 0, 2015, ctFossilSupplier), QStringLiteral("15 Apr 2015 to 14 May"));
    EXPECT_EQ(PeriodLabel(9, 1, 2011.5, ctRenewableSupplier), QStringLiteral("15 Dec 2011 to 31 Dec"));
    EXPECT_EQ(PeriodLabel(2, 3, 2020, ctIrishSupplier), QStringLiteral("01 Feb 2020 to 29 Feb"));
    // No usable year: the label carries no year at all.
    EXPECT_EQ(PeriodLabel(0, 0, 1999, ctFossilSupplier), QStringLiteral("15 Apr to 14 May"));
    // NaN is handled like the unusable 1999: the year is left out while day and month remain.
    EXPECT_EQ(PeriodLabel(0, 0, std::nan(""), ctFossilSupplier), QStringLiteral("15 Apr to 14 May"));

    // Arguments are first period, last period, type, first year and last year; the span runs from
    // the start of the first period to the end of the last, and here both ends carry their years.
    EXPECT_EQ(PeriodRangeLabel(9, 13, 1, 2011.5, 2011.5, ctRenewableSupplier),
              QStringLiteral("15 Dec 2011 to 14 Apr 2012"));
    // Period 0 with calendar months is January, as NormalizePeriod gives, so the span starts on 1
    // January 2019.
    EXPECT_EQ(PeriodRangeLabel(0, 2, 3, 2019, 2020, ctIrishSupplier), QStringLiteral("01 Jan 2019 to 29 Feb 2020"));
    // A first year of 0 drops the years from both ends, even though the last year 2015 is usable.
    EXPECT_EQ(PeriodRangeLabel(0, 1, 0, 0, 2015, ctFossilSupplier), QStringLiteral("15 Apr to 14 Jun"));
}

TEST_F(CalendarLabels, PeriodComboItems)
{
    // Calendar items are full month names with the month number as value.
    const TComboItems calendar = CalendarMonthItems();
    ASSERT_EQ(calendar.size(), 12);
    EXPECT_EQ(calendar.first(), (TComboItem{QStringLiteral("January"), 1}));
    EXPECT_EQ(calendar.last(), (TComboItem{QStringLiteral("December"), 12}));

    // Transition items cover the 2018 year: value 0 is the half month in April, and values 1 to 8
    // are May to December.
    const TComboItems transition = TransitionMonthItems();
    ASSERT_EQ(transition.size(), 9);
    EXPECT_EQ(transition.first(), (TComboItem{QStringLiteral("15 April to 30 april"), 0}));
    EXPECT_EQ(transition[1], (TComboItem{QStringLiteral("May"), 1}));
    EXPECT_EQ(transition.last(), (TComboItem{QStringLiteral("December"), 8}));

    // 2019 in the UK and any year in the Irish scheme give calendar items, 2018 gives transition
    // items, and other years get dated labels.
    EXPECT_EQ(PeriodComboItems(20190, stUK, ctRenewableSupplier), calendar);
    EXPECT_EQ(PeriodComboItems(20150, stIrish, ctIrishSupplier), calendar);
    EXPECT_EQ(PeriodComboItems(20180, stUK, ctRenewableSupplier), transition);

    // The half year gives one item for each of the periods 9 to 13, labelled like PeriodLabel,
    // with the period number as Object.
    const TComboItems half = PeriodComboItems(20115, stUK, ctRenewableSupplier);
    ASSERT_EQ(half.size(), 5);
    EXPECT_EQ(half.first(), (TComboItem{QStringLiteral("15 Dec 2011 to 31 Dec"), 9}));
    EXPECT_EQ(half.last(), (TComboItem{QStringLiteral("01 Apr 2012 to 14 Apr"), 13}));

    const TComboItems fossil = PeriodComboItems(20150, stUK, ctFossilSupplier);
    ASSERT_EQ(fossil.size(), 12);
    EXPECT_EQ(fossil.first().Object, 0);
    EXPECT_EQ(fossil.last(), (TComboItem{QStringLiteral("15 Mar 2016 to 14 Apr"), 11}));
}

TEST(YearCodes, NextYearCode)
{
    // After the 2011 year comes the half year, then 2012, and from there codes step by ten; a NaN
    // year value has code 0.
    EXPECT_EQ(NextYearCode(20110), 20115);
    EXPECT_EQ(NextYearCode(20115), 20120);
    EXPECT_EQ(NextYearCode(20120), 20130);
    EXPECT_EQ(YearCodeOfValue(2011.5), 20115);
    EXPECT_EQ(YearValueOfCode(20115), 2011.5);
    EXPECT_EQ(YearCodeOfValue(std::nan("")), 0);
}

TEST(YearCodes, YearCodeOfDate)
{
    struct Case
    {
        QDate date;
        TSchemeType scheme;
        int code;
    };
    // March still closes an April year; the next one starts in April.
    const Case cases[] = {
        {{2016, 2, 20}, stUK, 20150},  {{2019, 2, 20}, stUK, 20190},    {{2016, 4, 1}, stUK, 20160},
        {{2011, 12, 15}, stUK, 20115}, {{2012, 3, 31}, stUK, 20115},    {{2012, 4, 1}, stUK, 20120},
        {{2011, 11, 30}, stUK, 20110}, {{2016, 2, 20}, stIrish, 20160}, {{2016, 3, 31}, stUK, 20150},
        {{2018, 3, 31}, stUK, 20170},  {{2018, 4, 1}, stUK, 20180},
    };
    // Besides the April rule, 15 December 2011 to 31 March 2012 fall in the half year 20115, the
    // UK uses calendar years from 2019 (20 February 2019 is 20190), and the Irish scheme always
    // uses the calendar year.
    for (const Case &c : cases)
        EXPECT_EQ(YearCodeOfDate(c.date, c.scheme), c.code) << c.date.toString(Qt::ISODate).toStdString();
}

// Without a year before it or a date, the program's clock decides: the
// calendar year of today, and the year of the month before today.
TEST(YearCodes, WithoutAYearOrADateTheClockDecides)
{
    // For example, 1 February 2016 makes the month before January 2016, which for the UK lies in
    // the April year 2015 (20150) and for the Irish scheme in 2016.
    const struct
    {
        QDate today;
        int next, ukOfMonthBefore, irishOfMonthBefore;
    } cases[] = {
        {{2031, 1, 10}, 20310, 20300, 20300},  // the month before is December 2030
        {{2031, 12, 31}, 20310, 20310, 20310}, // November 2031
        {{2012, 4, 20}, 20120, 20115, 20120},  // March 2012: the UK half year
        {{2016, 2, 1}, 20160, 20150, 20160},   // January 2016: UK years start in April
    };
    for (const auto &c : cases) {
        // While the manual clock lives it stands in for the program's clock, so the calls below
        // read the row's today at noon.
        TManualClock clock(QDateTime(c.today, QTime(12, 0)));
        const std::string when = c.today.toString(Qt::ISODate).toStdString();
        // With no year, NextYearCode takes today's calendar year, not the April year: 20 April
        // 2012 gives 20120.
        EXPECT_EQ(NextYearCode(std::nullopt), c.next) << when;
        // An invalid QDate makes YearCodeOfDate use the month before today.
        EXPECT_EQ(YearCodeOfDate(QDate(), stUK), c.ukOfMonthBefore) << when;
        EXPECT_EQ(YearCodeOfDate(QDate(), stIrish), c.irishOfMonthBefore) << when;
    }
}

TEST(YearCodes, YearTitle)
{
    struct Case
    {
        double year;
        TSchemeType scheme;
        const char *title;
    };
    // UK years are numbered so that 2015 is Year 8 and 2009 is Year 2. The 2011 year is 4.0 and
    // the half year is 4.5. 2018 is Year 11 and ends on 31 December. From 2019, and always in the
    // Irish scheme, the title is just the calendar year, and 2011.5 shows as 2012.
    const Case cases[] = {
        {2015, stUK, "Year 8: 15 April 2015 - 14 April 2016 (RED-compliant methodology)"},
        {2012, stUK, "Year 5: 15 April 2012 - 14 April 2013 (RED-compliant methodology)"},
        {2009, stUK,
         "Year 2: 15 April 2009 - 14 April 2010 (Vantor methodology as described in C&S Technical Guidance "
         "Year 1 & 2)"},
        {2010, stUK,
         "Year 3: 15 April 2010 - 14 April 2011 ('RED-ready methodology' as described in C&S Technical "
         "Guidance Year 3 & 4)"},
        {2011, stUK,
         "Year 4.0: 14 April 2011 - 14 December 2011 ('RED-ready methodology' as described in C&S Technical "
         "Guidance Year 3 & 4)"},
        {2011.5, stUK, "Year 4.5: 15 December 2011 - 14 April 2012 (RED-compliant methodology)"},
        {2018, stUK, "Year 11: 15 April 2018 - 31 December 2018"},
        {2019, stUK, "2019"},
        {2015, stIrish, "2015"},
        {2011.5, stIrish, "2012"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YearTitle(c.year, c.scheme), QString::fromLatin1(c.title)) << c.year;
}

TEST(TextTables, SchemesAndStandards)
{
    EXPECT_STREQ(SchemeData[stUK].Name, "UK");
    EXPECT_STREQ(SchemeData[stIrish].CertificateName, "BOS");

    EXPECT_EQ(VoluntarySchemeName(0, 2), QStringLiteral("none/unknown"));
    EXPECT_EQ(VoluntarySchemeName(0, 1), QString());
    EXPECT_EQ(VoluntarySchemeName(7, 3), QStringLiteral("none/unknown"));
    EXPECT_EQ(VoluntarySchemeName(2, 0), QStringLiteral("Vantor"));

    EXPECT_EQ(VoluntarySchemeIndex(QStringLiteral("none/unknown"), 5), 0);
    // Surrounding spaces and tabs are ignored when text is matched, and empty text gives index 0.
    EXPECT_EQ(VoluntarySchemeIndex(QStringLiteral(" \tqs "), 5), 1);
    EXPECT_EQ(VoluntarySchemeIndex(QString(), 5), 0);
    EXPECT_EQ(VoluntarySchemeIndex(QStringLiteral("Other"), 5), 5);

    EXPECT_EQ(StandardName(1), QStringLiteral("Qualifying Standard"));
    // Indices outside the table on either side give None.
    EXPECT_EQ(StandardName(-1), QStringLiteral("None"));
    EXPECT_EQ(StandardName(3), QStringLiteral("None"));
    EXPECT_EQ(YesNoText(0), QStringLiteral("no"));
    // Any nonzero value, negative ones included, reads as yes.
    EXPECT_EQ(YesNoText(-3), QStringLiteral("yes"));

    EXPECT_TRUE(ShowsAccuracyLevel(ctRenewableSupplier));
    EXPECT_FALSE(ShowsAccuracyLevel(ctBioliquidsGenerator));
}
