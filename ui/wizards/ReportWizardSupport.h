#pragma once

// What the report wizards share besides their project list and what every
// wizard has (WizardSupport.h): the year list and the grids over memory
// tables.

#include "WizardSupport.h"

#include <functional>

class QComboBox;
class QTableView;

// Fills the combo with the report years (2008 to next year, at least 2011,
// 2011.5 after 2011; objects are year codes) for today's date on the clock.
// The year selected before stays selected, else the year of the month
// before today, else the last year. The drop-down is as wide as its widest
// title. No change signal is sent.
void FillReportYears(QComboBox *combo);

// Selects the item whose object is the number; false, and nothing changed,
// when no item has it.
bool SelectComboObject(QComboBox *combo, int object);

// Runs one step of a wizard (building a report, writing its file, showing
// its preview): true when it went through; when it throws, the error is
// shown through the prompt seam and the answer is false, so the wizard
// stays where it is.
bool StepShowingError(const std::function<void()> &step);

// A read-only grid of whole rows, columns the person can widen; sorting by
// a title click only when asked (the model sorts the table itself).
void SetUpReportGrid(QTableView *grid, bool sortable);
// Back to the table's own order: no column marked as sorted.
void ClearSortIndicator(QTableView *grid);
