#pragma once

// The projects report wizard: (1) the projects and, when the person wants
// one, a period; (2) which reports to print, then the printed report in the
// engine's preview, from which it is printed or exported as a PDF. Its
// logic is TProjectsReport (reports/), its printed layout
// TProjectsReportLayout (reports/layouts).

#include "uProjectsReport.h"

#include <QWizard>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class TProjectListPanel;
class TCheckedWizardPage;
class TChainsWithoutResultBox;

// Shows the wizard modally through the prompt seam.
void ShowProjectsReport();

class TfmReportProjects : public QWizard
{
    Q_OBJECT

public:
    enum { paSelectProject, paResults };

    explicit TfmReportProjects(QWidget *parent = nullptr);
    ~TfmReportProjects() override;

    TProjectsReport &Report() { return m_report; }
    // The report types checked: 1 summary, 2 detail (never for a
    // bioliquids generator), 4 data.
    int ReportType() const;

protected:
    bool validateCurrentPage() override;

private:
    void BuildSelectPage();
    void BuildResultsPage();

    void FormShow();
    void ckSpecificPeriodClick();
    void seYearChange(QSpinBox *spin, QComboBox *combo);
    // Under the UK scheme, the periods of the spin's year into the combo.
    void FillYearPeriods(QSpinBox *spin, QComboBox *combo);
    void sePeriodChange();
    // The period controls' values into the report; statuses follow.
    void TakePeriod();
    void RefreshBounds();
    bool paSelectProjectNextButtonClick();
    void ckReportOptionClick();
    void bbPrintClick();

    TProjectsReport m_report;
    bool m_bioliquid = false;

    TCheckedWizardPage *m_selectPage = nullptr;
    TProjectListPanel *m_projects = nullptr;
    QCheckBox *m_specificPeriod = nullptr;
    QSpinBox *m_fromYear = nullptr;
    QSpinBox *m_toYear = nullptr;
    QComboBox *m_fromMonth = nullptr;
    QComboBox *m_toMonth = nullptr;
    QCheckBox *m_summary = nullptr;
    QCheckBox *m_detailed = nullptr;
    QCheckBox *m_data = nullptr;
    QCheckBox *m_openResult = nullptr;
    QPushButton *m_print = nullptr;
    TChainsWithoutResultBox *m_withoutResult = nullptr;
};
