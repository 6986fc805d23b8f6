/*
 * Turns the scheme's year values and period numbers into dates, labels and combo items. UK years
 * up to 2018 start on 15 April and are split by company type into periods starting on the
 * fifteenth, thirteen renewable periods or whole months; later years and the Irish scheme use
 * calendar months. Year codes are the year times ten, with 20115 for the half year from 15
 * December 2011 to 14 April 2012. NormalizePeriod maps a year and period number to a month,
 * PeriodStart and PeriodEnd build on it, and the labels and combo items build on those two.
 */
#include "uCalendar.h"

#include "Clock.h"
#include "TessalyError.h"
#include "uHelpers.h"
#include "uMethodology.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The UK half year between the old April years and the RED-compliant ones.
constexpr double HalfYear = 2011.5;
// Years after this one use calendar months whatever the company type.
constexpr int LastAprilYear = 2018;

bool IsHalfYear(double year)
{
    return year == HalfYear;
}

// Trunc for values that may be anything a caller parsed; NaN gives 0 and
// out-of-range values stick to the int limits instead of being undefined.
int TruncToInt(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(x, lo, hi)));
}

// day 0 stands for the last day of the month.
QDate MakeDate(double year, int month, int day)
{
    // Throws EConvertError for a year outside 1..9999 or a bad month; a fractional year is
    // truncated, so 2011.5 gives 2011, and the day is passed on unchecked.
    if (!std::isfinite(year) || year < 1 || year > 9999 || month < 1 || month > 12)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const QDate first(static_cast<int>(year), month, 1);
    return QDate(first.year(), month, day == 0 ? first.daysInMonth() : day);
}

// Only ptAutomatic is replaced, by the type that the year and company give.
int ResolveType(int periodType, double year, TCompanyContext company)
{
    return periodType == ptAutomatic ? PeriodTypeOfYear(year, company) : periodType;
}

} // namespace

// --- scheme and company ---------------------------------------------------

bool ShowsAccuracyLevel(TCompanyType companyType)
{
    return companyType != ctBioliquidsGenerator;
}

// Any other scheme gives an empty name.
QString DefaultsFileNameOfScheme(TSchemeType schemeType)
{
    switch (schemeType) {
    case stUK:
        return QStringLiteral("defaults.xml");
    case stIrish:
        return QStringLiteral("defaults.irish.xml");
    default:
        return {};
    }
}

// Company types not listed fall back to fifteenth-day periods.
int PeriodTypeOfCompanyType(TCompanyType companyType)
{
    switch (companyType) {
    case ctRenewableSupplier:
        return ptRenewable;
    case ctFossilSupplier:
        return ptFifteenth;
    case ctBioliquidsGenerator:
        return ptWholeMonths;
    case ctIrishSupplier:
        return ptCalendar;
    default:
        return ptFifteenth;
    }
}

// Without a company context there are no April periods, so the calendar is used.
int PeriodTypeOfYear(double year, TCompanyContext company)
{
    if (!company || year > LastAprilYear)
        return ptCalendar;
    return PeriodTypeOfCompanyType(*company);
}

// The renewable year's thirteenth period is the first half of the following April.
int MonthsPerYear(int periodType)
{
    return periodType == ptRenewable ? 13 : 12;
}

// --- calendar ---------------------------------------------------------------

int NormalizePeriod(double &year, int &p, int periodType, TCompanyContext company)
{
    // On the calendar path the period number is the month, at least 1, and neither year nor p is
    // changed.
    periodType = ResolveType(periodType, year, company);
    if (periodType == ptCalendar || year > LastAprilYear)
        return p >= 1 ? p : 1;

    const bool half = IsHalfYear(year);
    // The half year has one more period than its type normally has.
    const int n = MonthsPerYear(periodType) + (half ? 1 : 0);
    // Floor division, so any period number lands in 0..n-1 in one step.
    long long q = p / n;
    long long r = p % n;
    if (r < 0) {
        r += n;
        --q;
    }
    p = static_cast<int>(r);
    year = std::trunc(year) + static_cast<double>(q);
    // Example, fifteenth periods, year 2015, p = 11: r = 11, month 15 becomes 3 and the year 2016,
    // so March 2016. With p = -1, q becomes -1 and r 11, so the year 2014 gives March 2015. In the
    // half year, types other than fifteenth start one month earlier, so p = 9 is December 2011.
    int month = p + 4 - (half && periodType != ptFifteenth ? 1 : 0);
    if (month > 12) {
        month -= 12;
        year += 1;
    }
    return month;
}

QDate PeriodStart(int p, int periodType, double year, TCompanyContext company)
{
    const bool half = IsHalfYear(year);
    periodType = ResolveType(periodType, year, company);
    // The month always follows the calendar in force for the year; only the
    // day depends on the type asked for.
    double y = year;
    const int month = NormalizePeriod(y, p, ptAutomatic, company);
    int day = 1;
    switch (periodType) {
    case ptFifteenth:
        day = 15;
        break;
    case ptRenewable:
        day = (p == 0 || (half && month == 12)) ? 15 : 1;
        break;
    case ptWholeMonths:
        day = (half && month == 12) ? 15 : 1;
        break;
    default:
        break;
    }
    return MakeDate(y, month, day);
}

QDate PeriodEnd(int p, int periodType, double year, TCompanyContext company)
{
    const bool half = IsHalfYear(year);
    const bool shortYear2011 = year == 2011; // ended on 14 December 2011
    periodType = ResolveType(periodType, year, company);
    const int n = MonthsPerYear(periodType);
    double y = year;
    const int month = NormalizePeriod(y, p, ptAutomatic, company);

    // Year 4.0 ended on 14 December, so its December period ends there instead of at the month's
    // end or in January.
    if (shortYear2011 && month == 12 && periodType != ptCalendar)
        return MakeDate(y, 12, 14);
    switch (periodType) {
    case ptFifteenth:
        return month == 12 ? MakeDate(y + 1, 1, 14) : MakeDate(y, month + 1, 14);
    case ptRenewable:
        // Only the last renewable period ends on the 14th: p = 12 in a normal year, p = 13 in the
        // half year, where n still counts thirteen.
        return MakeDate(y, month, ((!half && p == n - 1) || p == n) ? 14 : 0);
    default:
        return MakeDate(y, month, 0);
    }
}

TPeriodRange PeriodRange(int yearCode, int periodType, TCompanyContext company)
{
    // The type is chosen from the year code rounded to a whole year.
    if (periodType == ptAutomatic)
        periodType = PeriodTypeOfYear(std::nearbyint(yearCode / 10.0), company);
    if (periodType == ptCalendar)
        return {1, 12};

    const int n = MonthsPerYear(periodType);
    const bool fifteenth = periodType == ptFifteenth;
    TPeriodRange r{0, n - 1};
    // Example, 20110 with fifteenth periods ends at p = 7 (15 November to 14 December). 20115 runs
    // from December 2011 to March or April 2012, and 20180 stops at December 2018.
    switch (yearCode) {
    case 20110:
        r.Last = fifteenth ? 7 : 8;
        break;
    case 20115:
        // The fifteenth-day periods are not shifted in the half year.
        r.First = fifteenth ? 8 : 9;
        r.Last = fifteenth ? 11 : n;
        break;
    case 20180:
        r.Last = 8;
        break;
    default:
        break;
    }
    return r;
}

QString PeriodLabel(int p, int periodType, double year, TCompanyContext company)
{
    // Years before 2000, and NaN, are drawn on 1900 and shown as day and month only, e.g. "15 Apr
    // to 14 May" in an English locale.
    const bool withYear = year >= 2000; // false for NaN too
    if (!withYear)
        year = 1900;
    const QLocale locale;
    const QDate start = PeriodStart(p, periodType, year, company);
    const QDate end = PeriodEnd(p, periodType, year, company);
    return locale.toString(start, withYear ? QStringLiteral("dd MMM yyyy") : QStringLiteral("dd MMM")) +
           QStringLiteral(" to ") + locale.toString(end, QStringLiteral("dd MMM"));
}

QString PeriodRangeLabel(int firstP, int lastP, int periodType, double firstYear, double lastYear,
                         TCompanyContext company)
{
    // Both ends take the format chosen by the first year, so a label shows both years or neither.
    const bool withYear = firstYear >= 2000;
    if (!withYear)
        firstYear = 1900;
    if (!(lastYear >= 2000))
        lastYear = 1900;
    const QString format = withYear ? QStringLiteral("dd MMM yyyy") : QStringLiteral("dd MMM");
    const QLocale locale;
    return locale.toString(PeriodStart(firstP, periodType, firstYear, company), format) + QStringLiteral(" to ") +
           locale.toString(PeriodEnd(lastP, periodType, lastYear, company), format);
}

TComboItems PeriodComboItems(int yearCode, TSchemeType schemeType, TCompanyContext company)
{
    // The Irish scheme and codes from 20181 on list months 1 to 12, and 20180 lists its transition
    // months. Other codes get one labelled item per period of the range, with the period number as
    // the value.
    if (schemeType == stIrish || yearCode >= 20181)
        return CalendarMonthItems();
    if (yearCode == 20180)
        return TransitionMonthItems();
    TComboItems items;
    const TPeriodRange range = PeriodRange(yearCode, ptAutomatic, company);
    const double year = YearValueOfCode(yearCode);
    for (int p = range.First; p <= range.Last; ++p)
        items.append({PeriodLabel(p, ptAutomatic, year, company), p});
    return items;
}

TComboItems TransitionMonthItems()
{
    // Value 0 is the second half of April, then May to December get 1 to 8, matching the last
    // period of 20180.
    TComboItems items{{QStringLiteral("15 April to 30 april"), 0}};
    for (int m = 5; m <= 12; ++m)
        items.append({QString::fromLatin1(MonthNames[m - 1]), m - 4});
    return items;
}

TComboItems CalendarMonthItems()
{
    TComboItems items;
    for (int m = 1; m <= 12; ++m)
        items.append({QString::fromLatin1(MonthNames[m - 1]), m});
    return items;
}

// --- year codes -----------------------------------------------------------

int YearCodeOfValue(double year)
{
    // 2011.5 gives 20115; NaN gives 0 and huge values stick to the int limits.
    return TruncToInt(year * 10);
}

double YearValueOfCode(int yearCode)
{
    return yearCode / 10.0;
}

int NextYearCode(std::optional<int> lastYearCode)
{
    // With no previous code, the current year from Clock starts the list. The half year sits
    // between 20110 and 20120.
    if (!lastYearCode)
        return Clock().Today().year() * 10;
    switch (*lastYearCode) {
    case 20110:
        return 20115;
    case 20115:
        return 20120;
    default:
        return *lastYearCode + 10;
    }
}

std::optional<TSchemeType> KnownSchemeType(int stored)
{
    if (stored == stUK || stored == stIrish)
        return TSchemeType(stored);
    return std::nullopt;
}

int YearCodeOfDate(QDate date, TSchemeType schemeType)
{
    // An invalid date stands for the first day of the previous month.
    if (!date.isValid()) {
        const QDate today = Clock().Today();
        date = QDate(today.year(), today.month(), 1).addMonths(-1);
    }
    const int y = date.year();
    const int m = date.month();
    // Only the month counts, not the 15th: 10 February 2015 gives 20140, and December 2011 to
    // March 2012 give 20115.
    if (schemeType == stUK && y <= LastAprilYear) {
        if ((y == 2011 && m == 12) || (y == 2012 && m <= 3))
            return 20115;
        if (m <= 3)
            return (y - 1) * 10;
    }
    return y * 10;
}

QString YearTitle(double year, TSchemeType schemeType)
{
    if (schemeType == stIrish || year > LastAprilYear)
        return QString::number(TruncToInt(std::nearbyint(year)));
    if (year == 2018)
        return QStringLiteral("Year 11: 15 April 2018 - 31 December 2018");
    if (year == HalfYear)
        return QStringLiteral("Year 4.5: 15 December 2011 - 14 April 2012 (RED-compliant methodology)");
    if (year == 2011)
        return QStringLiteral("Year 4.0: 14 April 2011 - 14 December 2011 ('RED-ready methodology' as "
                              "described in C&S Technical Guidance Year 3 & 4)");
    if (year == 2010)
        return QStringLiteral("Year 3: 15 April 2010 - 14 April 2011 ('RED-ready methodology' as described "
                              "in C&S Technical Guidance Year 3 & 4)");
    // The year number counts from 2007, so 2012 is "Year 5". Since 2010 and 2011 answered above,
    // the RED-compliant tail goes to 2012 to 2017.
    const int y = TruncToInt(year);
    const QString head =
        QStringLiteral("Year %1: 15 April %2 - 14 April %3").arg(TruncToInt(year - 2007)).arg(y).arg(y + 1);
    if (year >= 2010)
        return head + QStringLiteral(" (RED-compliant methodology)");
    return head + QStringLiteral(" (Vantor methodology as described in C&S Technical Guidance Year 1 & 2)");
}

TComboItems YearComboItems(TSchemeType schemeType, int currentYear)
{
    const int first = schemeType == stIrish ? 2014 : 2008;
    // The list always reaches the year after the current one, and at least 2011.
    const int last = currentYear >= 2010 ? currentYear + 1 : 2011;
    TComboItems items;
    for (int year = first; year <= last; ++year) {
        items.append({YearTitle(year, schemeType), year * 10});
        // The UK half year follows 2011 with code 20115.
        if (schemeType != stIrish && year == 2011)
            items.append({YearTitle(HalfYear, schemeType), 20115});
    }
    return items;
}

// --- text tables ------------------------------------------------------------

QString YesNoText(int n)
{
    // Any nonzero value reads "yes".
    return n == 0 ? QStringLiteral("no") : QStringLiteral("yes");
}

QString VoluntarySchemeName(int index, int methodology)
{
    QString name;
    if (index >= 0 && index < int(VoluntarySchemeNames.size()))
        name = QString::fromLatin1(VoluntarySchemeNames[index]);
    // An index out of the table or an empty name gives an empty text before the 2011 methodology
    // and "none/unknown" from it on.
    if (name.isEmpty() && methodology >= mtRedReady2011)
        name = QStringLiteral("none/unknown");
    return name;
}

int VoluntarySchemeIndex(const QString &text, int defaultIndex)
{
    const QString t = TrimBlanks(text);
    // The match ignores case and surrounding blanks. "none/unknown" always gives 0, and an
    // unmatched text gives defaultIndex.
    if (t.compare(QLatin1String("none/unknown"), Qt::CaseInsensitive) == 0)
        return 0;
    for (int i = 0; i < int(VoluntarySchemeNames.size()); ++i)
        if (t.compare(QLatin1String(VoluntarySchemeNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return defaultIndex;
}

QString StandardName(int index)
{
    // An index outside the table gives the first name.
    if (index < 0 || index >= int(StandardNames.size()))
        return QString::fromLatin1(StandardNames[0]);
    return QString::fromLatin1(StandardNames[index]);
}
