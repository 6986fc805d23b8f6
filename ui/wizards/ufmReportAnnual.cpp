/*
 * A three-page wizard for the year overview: the first page picks a period and projects, the
 * second builds the overview and previews its two tables, and the third exports a workbook or
 * prints the report. A change of year goes to the overview object and then refreshes the project
 * panel. Leaving the first page runs the build, and a failed build keeps the wizard on that page.
 * Export and print both refuse while any chain lacks a result. They use the same refusal text that
 * the results page shows beside its list of such chains.
 */
#include "ufmReportAnnual.h"

#include "DialogSupport.h"
#include "FormRoutines.h"
#include "MemTableModel.h"
#include "ProjectListPanel.h"
#include "Prompter.h"
#include "ReportPreview.h"
#include "ReportWizardSupport.h"
#include "YearOverviewLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString WorkbookFilter = QStringLiteral("Excel files (*.xls);;Excel XML files (*.xml);;All files (*)");

// One text serves the export refusal, the print refusal and the results page's list, so the reason
// reads the same wherever it appears.
const QString OverviewRefusal =
    QStringLiteral("The year overview is neither exported nor printed until each has one: complete the chain as the "
                   "list says, or take it out of its month, then build the overview again.");

// The model is parented to owner, not to the grid, so Qt deletes it with the wizard.
QTableView *ReportGrid(const char *name, TMemTable &table, QObject *owner)
{
    auto *grid = Named(new QTableView, name);
    grid->setModel(new TMemTableModel(&table, owner));
    SetUpReportGrid(grid, false);
    return grid;
}

} // namespace

// The wizard is a local object, so it is destroyed as soon as Exec returns.
void ShowYearOverview(int yearCode)
{
    TfmReportAnnual wizard(yearCode, DialogOwner());
    Prompter().Exec(wizard);
}

// The pages are built before FormShow runs, because FormShow reads the year combo and the project
// panel that BuildSelectPage creates.
TfmReportAnnual::TfmReportAnnual(int yearCode, QWidget *parent) : QWizard(parent), m_overview(yearCode)
{
    setObjectName(QStringLiteral("fmReportAnnual"));
    setWindowTitle(QStringLiteral("Year overview"));
    SetUpWizard(this);
    setOption(QWizard::NoCancelButtonOnLastPage);
    BuildSelectPage();
    BuildPreviewPage();
    BuildResultsPage();
    resize(900, 640);
    FormShow(yearCode);
}

TfmReportAnnual::~TfmReportAnnual() = default;

void TfmReportAnnual::BuildSelectPage()
{
    // Next stays disabled until the panel has a project; the ListChanged connection below makes
    // the page test this again whenever the list changes.
    m_selectPage = new TCheckedWizardPage([this] { return m_projects->HasProjects(); });
    m_selectPage->setObjectName(QStringLiteral("paSelectProject"));
    m_selectPage->setTitle(QStringLiteral("Year overview (1/3)"));
    m_selectPage->setSubTitle(QStringLiteral("Select projects and period for this report"));

    m_years = Named(new QComboBox, "cbYears");
    m_years->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_years->setMinimumContentsLength(24);
    // The list is filled once, as the form is made.
    FillReportYears(m_years);
    // The panel edits the overview's own project list, so the build sees what is picked here
    // without copying it.
    m_projects = new TProjectListPanel(m_overview.Projects());

    auto *label = Named(new QLabel(QStringLiteral("&Period")), "laPeriod");
    label->setBuddy(m_years);
    auto *form = new QFormLayout;
    form->addRow(label, m_years);
    auto *box = new QVBoxLayout(m_selectPage);
    box->addLayout(form);
    box->addSpacing(6);
    box->addWidget(Named(new QLabel(QStringLiteral("Projects to report on:")), "laProjects"));
    box->addWidget(m_projects, 1);

    connect(m_years, &QComboBox::activated, this, &TfmReportAnnual::cbYearsChange);
    connect(m_projects, &TProjectListPanel::ListChanged, m_selectPage, &TCheckedWizardPage::Recheck);
    setPage(paSelectProject, m_selectPage);
}

void TfmReportAnnual::BuildPreviewPage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("paPreview"));
    page->setTitle(QStringLiteral("Year overview (2/3)"));
    page->setSubTitle(QStringLiteral("Preview selected projects"));
    m_fuelGrid = ReportGrid("gr1", m_overview.FuelTable(), this);
    m_feedstockGrid = ReportGrid("grTable2", m_overview.FeedstockTable(), this);

    auto panel = [](const char *name, const QString &caption, QTableView *grid) {
        auto *widget = new QWidget;
        auto *box = new QVBoxLayout(widget);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(Named(new QLabel(caption), name));
        box->addWidget(grid, 1);
        return widget;
    };
    auto *splitter = Named(new QSplitter(Qt::Vertical), "spTables");
    splitter->addWidget(panel("laTable1", QStringLiteral("Annual Report table 1"), m_fuelGrid));
    splitter->addWidget(panel("laTable2", QStringLiteral("Annual Report table 2"), m_feedstockGrid));
    splitter->setChildrenCollapsible(false);
    // Why the tables are empty, or what they leave out.
    m_previewNote = Named(new QLabel, "laNothingToReport");
    m_previewNote->setWordWrap(true);
    m_previewNote->setTextFormat(Qt::PlainText);
    m_previewNote->hide();
    auto *box = new QVBoxLayout(page);
    box->addWidget(m_previewNote);
    box->addWidget(splitter, 1);
    setPage(paPreview, page);
}

void TfmReportAnnual::BuildResultsPage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("paResults"));
    page->setTitle(QStringLiteral("Year overview (3/3)"));
    page->setSubTitle(QStringLiteral("Export or print the results"));
    auto *exportButton = Named(new QPushButton(QStringLiteral("&Export to Excel 2003")), "bbExport");
    auto *printButton = Named(new QPushButton(QStringLiteral("&Print or export to PDF")), "bbPrint");
    m_openResult = Named(new QCheckBox(QStringLiteral("Open result file after creation")), "ckOpenAfterCreation");
    m_openResult->setChecked(true);
    for (QPushButton *b : {exportButton, printButton})
        b->setMinimumWidth(220);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(printButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_openResult);
    auto *row = new QHBoxLayout;
    row->addLayout(buttons);
    row->addStretch();
    m_withoutResult = new TChainsWithoutResultBox;
    auto *box = new QVBoxLayout(page);
    box->addLayout(row);
    box->addSpacing(12);
    box->addWidget(m_withoutResult, 1);
    box->addStretch();
    connect(exportButton, &QPushButton::clicked, this, &TfmReportAnnual::bbExportClick);
    connect(printButton, &QPushButton::clicked, this, &TfmReportAnnual::bbPrintClick);
    setPage(paResults, page);
}

void TfmReportAnnual::FormShow(int yearCode)
{
    // SelectYear blocks the combo's signals, so cbYearsChange does not run here and the year must
    // be handed to the overview by hand. If yearCode is not in the list, the first entry is used
    // instead.
    SelectYear(yearCode);
    m_overview.SetYearCode(SelectedItemObject(m_years));
    // This runs after the year is set, so the open project is added under the chosen period.
    m_projects->AddOpenProject();
}

void TfmReportAnnual::SelectYear(int yearCode)
{
    // The blocker keeps this programmatic selection from reaching any connected slot; FormShow
    // does the follow-up itself.
    const QSignalBlocker quiet(m_years);
    if (!SelectComboObject(m_years, yearCode))
        m_years->setCurrentIndex(0);
}

void TfmReportAnnual::cbYearsChange()
{
    // The refresh follows SetYearCode so that the panel reads the overview with the new period
    // already in place.
    m_overview.SetYearCode(SelectedItemObject(m_years));
    m_projects->Refresh();
}

bool TfmReportAnnual::validateCurrentPage()
{
    // Only leaving the select page triggers the build; moving on from the preview page is always
    // allowed.
    return currentId() == paSelectProject ? paSelectProjectNextButtonClick() : true;
}

bool TfmReportAnnual::paSelectProjectNextButtonClick()
{
    // A failed build returns false, and the wizard then stays on the select page.
    if (!StepShowingError([this] { m_overview.Build(); }))
        return false;
    // The preview of table 1 has no social column; the printed report and
    // the workbook have it below methodology index 3.
    m_overview.FuelTable().setFieldVisible(QStringLiteral("MeetingSocStdPercent"), false);
    for (QTableView *grid : {m_fuelGrid, m_feedstockGrid}) {
        SyncGridColumnsVisible(grid);
        // Columns are fitted to their contents only on the first build, so widths the user drags
        // survive later builds.
        if (!m_gridsSized)
            grid->resizeColumnsToContents();
    }
    m_gridsSized = true;
    // With both parts present, the note is the nothing-to-report text, a space, and then the count
    // sentence. With neither part, the note is empty and the label is hidden.
    QString note = m_overview.NothingToReport();
    if (!m_overview.WithoutResult().isEmpty())
        note = (note.isEmpty() ? QString() : note + QLatin1Char(' ')) +
               ChainsWithoutResultText(m_overview.WithoutResult().size()) +
               QStringLiteral(" The tables leave such chains out; the next page lists what each lacks.");
    m_previewNote->setText(note);
    m_previewNote->setVisible(!note.isEmpty());
    // The results page's list is filled from the same build the preview shows, so the two pages
    // agree.
    m_withoutResult->Show(m_overview.WithoutResult(), OverviewRefusal);
    return true;
}

void TfmReportAnnual::bbExportClick()
{
    if (!RefuseWithoutResults(m_overview.WithoutResult(), OverviewRefusal))
        return;
    // The suggested name is used only the first time. After that, the last chosen path, folder
    // included, is offered again.
    if (m_exportFileName.isEmpty())
        m_exportFileName = m_overview.SuggestBaseName() + QStringLiteral(".xls");
    const QString file = Prompter().SaveFile({.caption = QStringLiteral("Export to Excel 2003"),
                                              .fileName = m_exportFileName,
                                              .filter = WorkbookFilter,
                                              .defaultSuffix = QStringLiteral("xls")});
    // A cancelled dialog yields an empty name, and nothing is written.
    if (file.isEmpty())
        return;
    m_exportFileName = file;
    // The file is opened only when writing succeeded and the box is checked.
    if (StepShowingError([&] { m_overview.WriteWorkbook(file); }) && m_openResult->isChecked())
        ShellOpen(file);
}

void TfmReportAnnual::bbPrintClick()
{
    if (!RefuseWithoutResults(m_overview.WithoutResult(), OverviewRefusal))
        return;
    // The layout is made fresh on each click from the current tables, so the print always reflects
    // the last build.
    TYearOverviewLayout layout(m_overview.FuelTable(), m_overview.FeedstockTable());
    layout.SetYear(m_overview.YearCode());
    layout.SetNothingToReport(m_overview.NothingToReport());
    TReport &report = layout.Report();
    report.pdfFileName = m_overview.SuggestBaseName() + QStringLiteral(".pdf");
    report.openAfterExport = m_openResult->isChecked();
    // The wizard stays: the person may export the workbook too, or print again.
    StepShowingError([&] { TReportPreviewDialog::showReport(report, this); });
}
