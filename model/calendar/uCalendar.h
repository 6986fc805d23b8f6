#pragma once

// Reporting schemes, company types and the obligation-period calendar, plus
// the small text tables shared by forms, reports and properties.
//
// Everything here is a pure function of its arguments. Where the answer
// depends on the project (its company type), the caller passes the company
// type of the project it holds; std::nullopt stands for "no project". The
// data module wraps these with the open project's values.

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Scheme types, as project files and the settings store them.
enum TSchemeType : int { stUK = 0, stIrish = 1 };

// The scheme a stored number names; nullopt for a number that names none
// (a later program's scheme, or a damaged settings file).
std::optional<TSchemeType> KnownSchemeType(int stored);

// Company types, as project files store them; any other number, such as -1
// or 255, means none.
enum TCompanyType : int {
    ctRenewableSupplier = 0,
    ctFossilSupplier = 1,
    ctBioliquidsGenerator = 2,
    ctIrishSupplier = 3,
    ctNone = 255, // what a project answers for a number it does not know
};

// Period types; ptAutomatic asks for the type in force for the year.
inline constexpr int ptFifteenth = 0;   // 15th to 14th, April year
inline constexpr int ptRenewable = 1;   // 13 periods: 15-30 April, May..March, 1-14 April
inline constexpr int ptWholeMonths = 2; // whole months April..March
inline constexpr int ptCalendar = 3;    // calendar months January..December
inline constexpr int ptAutomatic = 255;

// The company type of the project a calendar question is about; nullopt
// when there is no project.
using TCompanyContext = std::optional<TCompanyType>;

struct TSchemeData
{
    const char *Name;
    const char *CertificateName;
    const char *SiteCaption;
    const char *SiteURL;
};

inline constexpr std::array<TSchemeData, 2> SchemeData = {{
    {"UK", "VRC", "Vyk Vantor Website", "https://www.gov.uk/search/all?keywords=voluntary+schemes+renewable+fuel"},
    {"Irish", "BOS", "European Commission Website",
     "https://energy.ec.europa.eu/topics/renewable-energy/bioenergy/voluntary-schemes_en"},
}};

// The file name of a scheme's defaults database, as the program reads it
// and packages and the publisher name it; empty for any other scheme.
QString DefaultsFileNameOfScheme(TSchemeType schemeType);

inline constexpr std::array<const char *, 12> MonthNames = {"January",   "February", "March",    "April",
                                                            "May",       "June",     "July",     "August",
                                                            "September", "October",  "November", "December"};

inline constexpr std::array<const char *, 3> VoluntarySchemeNames = {"", "QS", "Vantor"};
inline constexpr std::array<const char *, 3> StandardNames = {"None", "Qualifying Standard", "Vantor Meta-Standard"};
inline constexpr std::array<const char *, 3> NoYesUnknownTexts = {"No", "Yes", "U/K"};
inline constexpr std::array<const char *, 4> UnknownNoYesNATexts = {"-", "No", "Yes", "n/a"};
inline constexpr std::array<const char *, 2> NoYesTexts = {"No", "Yes"};

// [methodology index 0..6][accuracy level 0..7]; an empty text means the
// level does not exist for that methodology.
inline constexpr std::array<std::array<const char *, 8>, 7> AccuracyLevelTexts = {{
    {"0: FeedStock is unknown", "1: Origin is Unknown", "2: Origin and feedstock are known",
     "3: Selected defaults - Ruq defined", "4: Selected defaults - industry defined", "5: Actual data", "", ""},
    {"0: Fuel default", "1: Feedstock default", "2: Process default", "3: Selected defaults - Ruq defined",
     "4: Selected defaults - Industry defined or NUTS 2 data", "5: Actual data", "6: Cultivation actual data", ""},
    {"0: Fuel default value", "1: Feedstock default value", "2: Process default value",
     "3: Actual data provided for transport or drying and storage", "4: Actual data provided for process module(s)",
     "5: NUTS 2 or other regional cultivation emissions", "6: Actual \"collected\" cultivation data",
     "7: Actual data provided for the entire fuel chain"},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
}};

// One entry of a pick list: the text shown and the number it stands for.
struct TComboItem
{
    QString Text;
    int Object = 0;
    bool operator==(const TComboItem &) const = default;
};
using TComboItems = QList<TComboItem>;

struct TPeriodRange
{
    int First = 0;
    int Last = 0;
    bool operator==(const TPeriodRange &) const = default;
};

// --- scheme and company ---------------------------------------------------

bool ShowsAccuracyLevel(TCompanyType companyType);
int PeriodTypeOfCompanyType(TCompanyType companyType);
// The period type in force for a year value (2015, 2011.5 ...). After 2018
// every project, whatever its company type, reports calendar months.
int PeriodTypeOfYear(double year, TCompanyContext company);
// Number of periods in a year of the given type (12 for unknown types).
int MonthsPerYear(int periodType);

// --- calendar ---------------------------------------------------------------
// Dates that cannot exist (a calendar period above 12, a year out of range)
// raise EConvertError.

// Brings period p into its year and answers its calendar month; year and p
// are adjusted (the year truncated) as the calendar asks.
int NormalizePeriod(double &year, int &p, int periodType, TCompanyContext company);
QDate PeriodStart(int p, int periodType, double year, TCompanyContext company);
QDate PeriodEnd(int p, int periodType, double year, TCompanyContext company);
TPeriodRange PeriodRange(int yearCode, int periodType, TCompanyContext company);
// Labels use the short month names of the default locale.
QString PeriodLabel(int p, int periodType, double year, TCompanyContext company);
QString PeriodRangeLabel(int firstP, int lastP, int periodType, double firstYear, double lastYear,
                         TCompanyContext company);

TComboItems PeriodComboItems(int yearCode, TSchemeType schemeType, TCompanyContext company);
TComboItems TransitionMonthItems();
TComboItems CalendarMonthItems();

// --- year codes -----------------------------------------------------------
// A year code is the year value times ten: 20150 for 2015, 20115 for the
// half year from 15 December 2011 to 14 April 2012.

int YearCodeOfValue(double year);
double YearValueOfCode(int yearCode);
// The code for a year added after the last one; nullopt when there is none
// (then the current calendar year).
int NextYearCode(std::optional<int> lastYearCode);
// The code of the year a date falls in; a null date means the first day of
// the month before today.
int YearCodeOfDate(QDate date, TSchemeType schemeType);
QString YearTitle(double year, TSchemeType schemeType);
// The year list of the year page for a current calendar year: from 2008 (UK)
// or 2014 (Irish) to the year after the current one (to 2011 before 2010);
// the UK list has the half year 2011.5 directly after 2011. Objects are
// year codes.
TComboItems YearComboItems(TSchemeType schemeType, int currentYear);

// --- text tables ------------------------------------------------------------

QString YesNoText(int n);
QString VoluntarySchemeName(int index, int methodology);
int VoluntarySchemeIndex(const QString &text, int defaultIndex);
QString StandardName(int index);
