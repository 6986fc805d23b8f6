#pragma once

// The year overview wizard: (1) the projects and the year, (2) a preview of
// both tables, (3) the Excel 2003 workbook, the printed report with its PDF
// export, or both; closing the print preview comes back to the wizard. Its
// logic is TYearOverview (reports/), its printed layout TYearOverviewLayout
// (reports/layouts).

#include "uYearOverview.h"

#include <QWizard>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableView;
class TMemTableModel;
class TProjectListPanel;
class TCheckedWizardPage;
class TChainsWithoutResultBox;

// Shows the wizard modally through the prompt seam for the year of the code
// (the first year of the list when the list has no such year).
void ShowYearOverview(int yearCode);

class TfmReportAnnual : public QWizard
{
    Q_OBJECT

public:
    enum { paSelectProject, paPreview, paResults };

    explicit TfmReportAnnual(int yearCode, QWidget *parent = nullptr);
    ~TfmReportAnnual() override;

    TYearOverview &Overview() { return m_overview; }
    // The file the workbook was last saved to (the save dialog proposes it).
    QString ExportFileName() const { return m_exportFileName; }

protected:
    bool validateCurrentPage() override;

private:
    void BuildSelectPage();
    void BuildPreviewPage();
    void BuildResultsPage();

    void FormShow(int yearCode);
    void SelectYear(int yearCode);
    void cbYearsChange();
    bool paSelectProjectNextButtonClick();
    void bbExportClick();
    void bbPrintClick();

    TYearOverview m_overview;
    QString m_exportFileName;
    bool m_gridsSized = false;

    TCheckedWizardPage *m_selectPage = nullptr;
    QComboBox *m_years = nullptr;
    TProjectListPanel *m_projects = nullptr;
    QTableView *m_fuelGrid = nullptr;
    QTableView *m_feedstockGrid = nullptr;
    QCheckBox *m_openResult = nullptr;
    QLabel *m_previewNote = nullptr;
    TChainsWithoutResultBox *m_withoutResult = nullptr;
};
