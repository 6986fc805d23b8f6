/*
 * Helpers shared by the report wizards: filling the report-year combo and selecting in it by item
 * object, running a wizard step with its error shown, and the box and warning for fuel chains
 * without a carbon intensity. The box and RefuseWithoutResults open with the same sentence built
 * from the chain count, followed by the caller's refusal text.
 */
#include "ReportWizardSupport.h"

#include "Application.h"
#include "Clock.h"
#include "FormRoutines.h"
#include "uReportYears.h"

#include "Prompter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

void FillReportYears(QComboBox *combo)
{
    const QDate today = Clock().Today();
    // With a selection, its item object is kept across the refill; on a first fill the default
    // year code for today stands in.
    const int remembered = combo->currentIndex() >= 0 ? SelectedItemObject(combo) : DefaultReportYearCode(today);
    FillCombo(combo, ReportYearItems(today));
    // The blocker covers only the reselection below; it is set up after FillCombo has run.
    const QSignalBlocker quiet(combo);
    // When the remembered code is not among the new items, the last item is taken.
    if (!SelectComboObject(combo, remembered))
        combo->setCurrentIndex(combo->count() - 1);
    SetComboDropDownWidth(combo);
}

bool SelectComboObject(QComboBox *combo, int object)
{
    // findData looks in the items' Qt::UserRole data and needs an exact match.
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

TChainsWithoutResultBox::TChainsWithoutResultBox(QWidget *parent)
    : QGroupBox(QStringLiteral("Fuel chains without a carbon intensity"), parent)
{
    setObjectName(QStringLiteral("gbWithoutResult"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("laWithoutResult"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_list = new QTableWidget(0, 5, this);
    m_list->setObjectName(QStringLiteral("grWithoutResult"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Project"), QStringLiteral("Year"), QStringLiteral("Month"),
                                       QStringLiteral("Fuel chain"), QStringLiteral("What is missing")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setWordWrap(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_text);
    box->addWidget(m_list, 1);
    hide();
}

void TChainsWithoutResultBox::Show(const TChainsWithoutResult &chains, const QString &refusal)
{
    // The rows are rebuilt from nothing on every call.
    m_list->setRowCount(0);
    for (const TChainWithoutResult &c : chains) {
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        int column = 0;
        // The five texts fill the columns in header order; the reason column also gets a tooltip,
        // since it may be long.
        for (const QString &text : {c.Project, c.Year, c.Month, c.Chain, c.Reason})
            m_list->setItem(row, column++, new QTableWidgetItem(text));
        m_list->item(row, 4)->setToolTip(c.Reason);
    }
    m_text->setText(ChainsWithoutResultText(chains.size()) + QLatin1Char(' ') + refusal);
    // Only the first four columns fit their content; the last stretches over the rest and the
    // reasons wrap in it.
    for (int column = 0; column < 4; ++column)
        m_list->resizeColumnToContents(column);
    FitRows();
    // Hidden with no chains, so the caption and its refusal text appear only when there is
    // something to list.
    setVisible(!chains.isEmpty());
}

void TChainsWithoutResultBox::FitRows()
{
    // Once the layout has given the columns their widths.
    QMetaObject::invokeMethod(m_list, &QTableView::resizeRowsToContents, Qt::QueuedConnection);
}

void TChainsWithoutResultBox::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    FitRows();
}

void TChainsWithoutResultBox::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    FitRows();
}

bool RefuseWithoutResults(const TChainsWithoutResult &chains, const QString &refusal)
{
    // An empty list lets the action go on; otherwise the user sees the warning and the caller
    // stops.
    if (chains.isEmpty())
        return true;
    Prompter().Message(TMsgKind::Warning, ChainsWithoutResultText(chains.size()) + QLatin1Char(' ') + refusal, mbOK);
    return false;
}
