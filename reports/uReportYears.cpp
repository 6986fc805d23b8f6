/*
 * Builds the year combo items and picks the starting year code from the first day of the previous
 * month.
 */
#include "uReportYears.h"

#include "uElemYear.h"

#include <algorithm>

TComboItems ReportYearItems(QDate today)
{
    TComboItems items;
    // The floor of 2011 keeps the 2011.5 half year on the list even when the clock reads an
    // earlier year.
    const int last = std::max(2011, today.year() + 1);
    for (int year = 2008; year <= last; ++year) {
        items.append({TElemYear::YearTitle(year), year * 10});
        if (year == 2011)
            items.append({TElemYear::YearTitle(2011.5), 20115});
    }
    return items;
}

int DefaultReportYearCode(QDate today)
{
    const QDate previousMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
    return TElemYear::YearCodeOfDate(previousMonth);
}
