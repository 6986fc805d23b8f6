#pragma once

// What the report wizards share besides their project list and what every
// wizard has (WizardSupport.h): the year list and the grids over memory
// tables.

#include "WizardSupport.h"
#include "uVYKSharedTypes.h"

#include <QGroupBox>

#include <functional>

class QComboBox;
class QLabel;
class QTableWidget;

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

// The fuel chains a report cannot count for want of a carbon intensity:
// project, year, month, chain and what is missing, under a line saying what
// the report will not do while they are listed. Hidden while there are none.
class TChainsWithoutResultBox : public QGroupBox
{
public:
    explicit TChainsWithoutResultBox(QWidget *parent = nullptr);
    // `refusal` says what waits for them ("The file is not written ...").
    void Show(const TChainsWithoutResult &chains, const QString &refusal);
    QTableWidget *List() const { return m_list; }

protected:
    // The reasons wrap to the width the list is given once laid out.
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FitRows();

    QLabel *m_text;
    QTableWidget *m_list;
};

// The warning a report gives when asked to write or print while chains lack
// a carbon intensity; false, with the warning shown, when there are some.
bool RefuseWithoutResults(const TChainsWithoutResult &chains, const QString &refusal);
