#pragma once

// Small routines every form uses: opening a file or address with the
// desktop, combo drop-down widths and items, radio button indices, grid
// columns that keep their widths and read-only grids of report rows.

#include "uCalendar.h"
#include "uDefaults.h"

#include <QList>
#include <QString>

class QComboBox;
class QListWidget;
class QRadioButton;
class QTableView;

// The desktop opens the file or address (an address has a scheme, as
// "https://..." or "mailto:..."), through the prompt seam. A local file that
// does not exist, or anything the desktop cannot open, gives a warning
// naming it; false then.
bool ShellOpen(const QString &fileOrUrl);

// The drop-down list becomes as wide as the widest item text plus 30
// pixels, never narrower than the combo box; answers that width.
int SetComboDropDownWidth(QComboBox *combo);

// The number stored with the selected item, else the (negative) index.
int SelectedItemObject(const QComboBox *combo);
int SelectedItemObject(const QListWidget *list);

// Index of the first checked button, -1 when none.
int CheckedRadioIndex(const QList<QRadioButton *> &buttons);
// Checks the button at the index (unchecking the one checked before) and
// answers the index checked before. An index out of range only unchecks.
int CheckRadioIndex(const QList<QRadioButton *> &buttons, int index);

// The grid shows a TMemTableModel (directly or through a proxy that keeps
// its columns), whose columns are exactly the table's visible fields. From
// this call on, each column keeps its width, by field, across the model
// resets that showing or hiding a field causes.
void SyncGridColumnsVisible(QTableView *grid);

// A read-only grid of whole rows, columns the person can widen; sorting by
// a title click only when asked (the model sorts the table itself).
void SetUpReportGrid(QTableView *grid, bool sortable);
// Back to the table's own order: no column marked as sorted.
void ClearSortIndicator(QTableView *grid);

// Replace the items of a combo box by the texts, each with its number as
// item data; nothing is selected afterwards and no change signal is sent.
void FillCombo(QComboBox *combo, const TComboItems &items);
void FillCombo(QComboBox *combo, const TPickItems &items);
