#include "ReportWizardSupport.h"

#include "Application.h"
#include "Clock.h"
#include "FormRoutines.h"
#include "uReportYears.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

void FillReportYears(QComboBox *combo)
{
    const QDate today = Clock().Today();
    const int remembered = combo->currentIndex() >= 0 ? SelectedItemObject(combo) : DefaultReportYearCode(today);
    FillCombo(combo, ReportYearItems(today));
    const QSignalBlocker quiet(combo);
    if (!SelectComboObject(combo, remembered))
        combo->setCurrentIndex(combo->count() - 1);
    SetComboDropDownWidth(combo);
}

bool SelectComboObject(QComboBox *combo, int object)
{
    const int index = combo->findData(object);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

bool StepShowingError(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

void SetUpReportGrid(QTableView *grid, bool sortable)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    if (sortable) {
        // Enabling sorting sorts by the marked column at once: mark none, so
        // the rows keep the order they were built in until a title is clicked.
        ClearSortIndicator(grid);
        grid->setSortingEnabled(true);
    }
}

void ClearSortIndicator(QTableView *grid)
{
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}
