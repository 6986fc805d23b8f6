#pragma once

// What the report wizards share besides their project list: the year list,
// pages whose Next depends on their contents, named wizard buttons, and the
// grids over memory tables.

#include <QWizardPage>

#include <functional>

class QComboBox;
class QTableView;
class QWizard;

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

// A wizard page whose Next (or Finish) is enabled while `complete` holds;
// Recheck() after anything it reads has changed.
class TReportWizardPage : public QWizardPage
{
public:
    explicit TReportWizardPage(std::function<bool()> complete = {}, QWidget *parent = nullptr);
    bool isComplete() const override;
    void Recheck() { Q_EMIT completeChanged(); }

private:
    std::function<bool()> m_complete;
};

// The look every report wizard has, and its buttons' design names: bbBack,
// bbNext, bbFinish, bbCancel.
void SetUpReportWizard(QWizard *wizard);

// A read-only grid of whole rows, columns the person can widen; sorting by
// a title click only when asked (the model sorts the table itself).
void SetUpReportGrid(QTableView *grid, bool sortable);
// Back to the table's own order: no column marked as sorted.
void ClearSortIndicator(QTableView *grid);
