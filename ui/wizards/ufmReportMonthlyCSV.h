#pragma once

// The monthly CSV report wizard: (1) the projects, year and month, (2) a
// preview of the rows, sortable by a title click, (3) the file to write. Its
// logic is TMonthlyCSVReport (reports/); the wizard shows it.

#include "uReportMonthlyCSV.h"

#include <QWizard>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class TMemTableModel;
class TProjectListPanel;
class TCheckedWizardPage;
class TChainsWithoutResultBox;

// Shows the wizard modally through the prompt seam for the month of that
// year code and period number (the main window's selected month).
// Answers the file written; empty when the wizard was cancelled.
QString ShowMonthlyCSVReport(int yearCode, int periodNumber);

class TfmReportMonthlyCSV : public QWizard
{
    Q_OBJECT

public:
    enum { paSelectProject, paPreview, paSave };

    TfmReportMonthlyCSV(int yearCode, int periodNumber, QWidget *parent = nullptr);
    ~TfmReportMonthlyCSV() override;

    TMonthlyCSVReport &Report() { return m_report; }
    // The file Finish wrote; empty before.
    QString WrittenFile() const { return m_written; }

protected:
    // Next of the first page builds the preview; Finish of the last writes
    // the file. False keeps the wizard on its page.
    bool validateCurrentPage() override;

private:
    void BuildSelectPage();
    void BuildPreviewPage();
    void BuildSavePage();

    void FormShow();
    void FillMonths();
    void cbYearMonthChange(bool yearChanged);
    void SuggestFileName();
    void bbBrowseClick();
    bool paSelectProjectNextButtonClick();
    bool paSaveFinishButtonClick();

    TMonthlyCSVReport m_report;
    int m_periodNumber;
    QString m_written;

    TCheckedWizardPage *m_selectPage = nullptr;
    QComboBox *m_years = nullptr;
    QComboBox *m_months = nullptr;
    TProjectListPanel *m_projects = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_previewNote = nullptr;
    TMemTableModel *m_model = nullptr;
    QLineEdit *m_fileName = nullptr;
    QGroupBox *m_warningGroup = nullptr;
    QLabel *m_warning = nullptr;
    TChainsWithoutResultBox *m_withoutResult = nullptr;
};
