/*
 * Reads a year's Caption as a number and derives from it the year code, the month numbers and the
 * company calendar that apply to the year. Months are found by their exact Caption text but sorted
 * by their rounded Caption value, and NextMonthNumber counts on that sorted order.
 */
#include "uElemYear.h"

#include "uElemMonth.h"
#include "uElemProject.h"
#include "uHelpers.h"
#include "uModelHost.h"

#include <cmath>

double CaptionValue(const TElement *element)
{
    if (!element || !element->CaptionProp())
        return 0;
    const double value = StrToFloatDefInv(element->CaptionProp()->AsText(), 0);
    // An infinite or NaN reading counts as no number, so that the int conversions in CaptionNumber
    // and YearCode never see it.
    return std::isfinite(value) ? value : 0;
}

int CaptionNumber(const TElement *element)
{
    const double rounded = std::nearbyint(CaptionValue(element));
    // A value beyond the int range gives 0, since converting it to int would be undefined.
    if (rounded > std::numeric_limits<int>::max() || rounded < std::numeric_limits<int>::min())
        return 0;
    return int(rounded);
}

TCompanyContext CompanyContextOf(const TElement *element)
{
    if (const TElemProject *project = ProjectOf(element))
        return project->CompanyType();
    return ModelHost() ? ModelHost()->CompanyContext() : std::nullopt;
}

int TElemYear::YearCode() const
{
    // Truncation goes toward zero, so "2011.59" gives 20115.9 and then 20115.
    const double code = std::trunc(CaptionValue(this) * 10);
    if (code > std::numeric_limits<int>::max() || code < std::numeric_limits<int>::min())
        return 0;
    return int(code);
}

void TElemYear::SetYearCode(int code)
{
    CaptionProp()->SetAsText(FloatToStrInv(YearValueOfCode(code)));
}

int TElemYear::CompareChildren(int i, int j) const
{
    const int a = CaptionNumber(ChildElement(i));
    const int b = CaptionNumber(ChildElement(j));
    return a < b ? -1 : (a > b ? 1 : 0);
}

QString TElemYear::CaptionText() const
{
    return QStringLiteral("Year %1: %2").arg(CaptionProp()->AsText(), DescriptionProp()->AsText());
}

TElemMonth *TElemYear::MonthByNumber(int n) const
{
    const QString text = QString::number(n);
    for (int i = 0; i < ChildCount(); ++i)
        if (auto *month = dynamic_cast<TElemMonth *>(ChildElement(i)); month && month->CaptionProp()->AsText() == text)
            return month;
    return nullptr;
}

int TElemYear::NextMonthNumber() const
{
    // Example: a range of 1..12 with months 1, 2 and 4 stops the run at 2 and gives 3. Months
    // 1..12 give 13, which is past Last, so the answer wraps to 1. The run is counted from child
    // 0, so unsorted months such as 2, 1 give 1.
    const TPeriodRange range = ::PeriodRange(YearCode(), ptAutomatic, CompanyContextOf(this));
    int run = 0;
    for (int i = 0; i < ChildCount(); ++i) {
        if (CaptionNumber(ChildElement(i)) != range.First + run)
            break;
        ++run;
    }
    const int next = range.First + run;
    return next > range.Last ? range.First : next;
}

int TElemYear::YearCodeOfDate(QDate date, const TVYKElement *within)
{
    return ::YearCodeOfDate(date, SchemeOf(within));
}

QString TElemYear::YearTitle(double year, const TVYKElement *within)
{
    return ::YearTitle(year, SchemeOf(within));
}
