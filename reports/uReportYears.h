#pragma once

// The years a report (and the project browser) offers: every reporting year
// from 2008 to the calendar year after today, at least to 2011, with the
// half year 2011.5 right after 2011. Each item is the year's title under the
// scheme in force with its year code (the year times ten; 20115 for 2011.5).

#include "uCalendar.h"

#include <QDate>

// `today` comes from the clock (Clock().Today()).
TComboItems ReportYearItems(QDate today);

// The year code a year list starts on when nothing was chosen yet: that of
// the first day of the month before today.
int DefaultReportYearCode(QDate today);
