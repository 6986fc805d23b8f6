/*
 * Supplies the pieces the report wizards share: a year combo refilled from the clock's date that
 * keeps the earlier choice, a runner that turns a thrown step into a shown error and a false
 * answer, a page whose Next depends on a callback, the wizard's look and button names, and the
 * setup of report grids. None of these functions keeps state between calls. FillReportYears relies
 * on FormRoutines to fill, read and widen the combo.
 */
#include "ReportWizardSupport.h"

#include "Application.h"
#include "Clock.h"
#include "FormRoutines.h"
#include "uReportYears.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QWizard>

void FillReportYears(QComboBox *combo)
{
    const QDate today = Clock().Today();
    // The old choice is read before FillCombo clears the list. With nothing selected (index -1, as
    // on the first fill), the default year code for today is used instead.
    const int remembered = combo->currentIndex() >= 0 ? SelectedItemObject(combo) : DefaultReportYearCode(today);
    FillCombo(combo, ReportYearItems(today));
    // Blocks the combo's signals until the function returns, so the reselection below sends no
    // change signal; FillCombo blocks its own.
    const QSignalBlocker quiet(combo);
    // When the remembered code is no longer listed, the last item is taken; on an empty list that
    // is index -1.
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
        // Only std::exception is caught; anything else propagates to the caller. ShowException is
        // silent for EAbort, so a cancelled prompt also answers false, with no box shown.
        step();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

TReportWizardPage::TReportWizardPage(std::function<bool()> complete, QWidget *parent)
    : QWizardPage(parent), m_complete(std::move(complete))
{
}

bool TReportWizardPage::isComplete() const
{
    // With no callback (the default empty function), the page falls back on QWizardPage's own
    // rule.
    return m_complete ? m_complete() : QWizardPage::isComplete();
}

void SetUpReportWizard(QWizard *wizard)
{
    // Titles and subtitles in the banner at the top of each page.
    wizard->setWizardStyle(QWizard::ModernStyle);
    wizard->setOption(QWizard::NoBackButtonOnStartPage);
    const struct
    {
        QWizard::WizardButton button;
        const char *name;
    } names[] = {
        {QWizard::BackButton, "bbBack"},
        {QWizard::NextButton, "bbNext"},
        {QWizard::FinishButton, "bbFinish"},
        {QWizard::CancelButton, "bbCancel"},
    };
    for (const auto &n : names)
        wizard->button(n.button)->setObjectName(QLatin1String(n.name));
}

void SetUpReportGrid(QTableView *grid, bool sortable)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    // Row height is the font height plus 6 pixels, for example 16 + 6 = 22.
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
