#pragma once

// A reporting year of a project. Its Caption holds the year value ("2015",
// or "2011.5" for the UK half year from 15 December 2011 to 14 April 2012);
// its children are the months (obligation periods) of that year.

#include "uCalendar.h"
#include "uElement.h"
#include "uVYKSharedTypes.h"

#include <QDate>

class TElemMonth;

// An element's Caption read as a number and rounded to an integer (ties to
// even); 0 when the Caption is not a number.
int CaptionNumber(const TElement *element);
// The Caption read as a number; 0 when it is not one.
double CaptionValue(const TElement *element);

// The company type whose calendar applies to an element: that of the
// project at the top of its tree, else that of the data module's open
// project (nullopt when there is none).
TCompanyContext CompanyContextOf(const TElement *element);

class TElemYear : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Year"); }
    TKind Kind() const override { return TKind::Year; }

    // Trunc(Caption x 10): 20150 for 2015, 20115 for 2011.5.
    int YearCode() const;
    void SetYearCode(int code);

    // Months by their numbers, ascending.
    int CompareChildren(int i, int j) const override;
    // "Year <Caption>: <Description>".
    QString CaptionText() const override;

    // The first month whose Caption is exactly the decimal text of n.
    TElemMonth *MonthByNumber(int n) const;
    // The number for a new month: the first of the year's range not yet
    // taken by the run of months at the start, or the first number of the
    // range when the run fills it.
    int NextMonthNumber() const;

    // The code of the year a date falls in under the scheme of the project
    // of `within` (the scheme in force without one); a null date means the
    // first day of the month before this one.
    static int YearCodeOfDate(QDate date, const TVYKElement *within = nullptr);
    // The title shown for a year value in lists, under the same scheme.
    static QString YearTitle(double year, const TVYKElement *within = nullptr);

    // Feeds every month, in order, to a year overview.
    void FeedAnnualReport(TAnnualReport &report);
};
