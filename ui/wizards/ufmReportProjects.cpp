/*
 * Runs the projects report as a two-page wizard over its own report object. The first page holds
 * the project list and an optional period. Each change of either goes through RefreshBounds, which
 * passes the period to the report and, unless a specific period is asked for, fills the from and
 * to fields with the report's own bounds. Next builds the report. The second page chooses summary,
 * detailed and data parts, which ReportType adds into a bit set, and the print button lays out the
 * report and opens its preview.
 */
#include "ufmReportProjects.h"

#include "DialogSupport.h"
#include "FormRoutines.h"
#include "ProjectListPanel.h"
#include "ProjectsReportLayout.h"
#include "Prompter.h"
#include "ReportPreview.h"
#include "ReportWizardSupport.h"
#include "udmMarlo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used both by the results page's box of chains without result and by the refusal at print time.
const QString ProjectsRefusal =
    QStringLiteral("The report is not printed until each has one: complete the chain as the list says, or take it "
                   "out of its month, then build the report again.");

} // namespace

void ShowProjectsReport()
{
    TfmReportProjects wizard(DialogOwner());
    Prompter().Exec(wizard);
}

TfmReportProjects::TfmReportProjects(QWidget *parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("fmReportProjects"));
    setWindowTitle(QStringLiteral("Projects report"));
    SetUpWizard(this);
    // On the results page only Print, Back, Finish and the window's close button remain.
    setOption(QWizard::NoCancelButtonOnLastPage);
    BuildSelectPage();
    BuildResultsPage();
    resize(840, 560);
    FormShow();
}

TfmReportProjects::~TfmReportProjects() = default;

void TfmReportProjects::BuildSelectPage()
{
    // Next is enabled only while the panel has projects. Recheck after each list change updates
    // it.
    m_selectPage = new TCheckedWizardPage([this] { return m_projects->HasProjects(); });
    m_selectPage->setObjectName(QStringLiteral("paSelectProject"));
    m_selectPage->setTitle(QStringLiteral("Projects report (1/2)"));
    m_selectPage->setSubTitle(QStringLiteral("Select projects and period for this report"));

    m_projects = new TProjectListPanel(m_report.Projects());
    // This report's statuses are long ("project is not defined in the selected period").
    m_projects->List()->header()->resizeSection(1, m_projects->fontMetrics().horizontalAdvance(SProjectOutsidePeriod) +
                                                       24);
    m_specificPeriod = Named(new QCheckBox(QStringLiteral("Specify a period")), "ckSpecificPeriod");
    m_fromYear = Named(new QSpinBox, "seFromYear");
    m_toYear = Named(new QSpinBox, "seToYear");
    m_fromMonth = Named(new QComboBox, "cbFromMonth");
    m_toMonth = Named(new QComboBox, "cbToMonth");
    for (QSpinBox *spin : {m_fromYear, m_toYear}) {
        spin->setRange(2000, 3000); // four digits at most
        // The years and months stay disabled until "Specify a period" is ticked.
        spin->setEnabled(false);
    }
    for (QComboBox *combo : {m_fromMonth, m_toMonth}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(14);
        combo->setEnabled(false);
    }

    auto *period = Named(new QGroupBox(QStringLiteral("Period")), "gbPeriod");
    auto *grid = new QGridLayout(period);
    grid->addWidget(m_specificPeriod, 0, 0, 1, 3);
    auto *from = Named(new QLabel(QStringLiteral("&From")), "laFrom");
    auto *to = Named(new QLabel(QStringLiteral("&To")), "laTo");
    from->setBuddy(m_fromYear);
    to->setBuddy(m_toYear);
    grid->addWidget(from, 1, 0);
    grid->addWidget(m_fromYear, 1, 1);
    grid->addWidget(m_fromMonth, 1, 2);
    grid->addWidget(to, 2, 0);
    grid->addWidget(m_toYear, 2, 1);
    grid->addWidget(m_toMonth, 2, 2);
    grid->setColumnStretch(3, 1);

    auto *box = new QVBoxLayout(m_selectPage);
    box->addWidget(Named(new QLabel(QStringLiteral("Projects to report on:")), "laProjects"));
    box->addWidget(m_projects, 1);
    box->addSpacing(6);
    box->addWidget(period);
    // Tab moves along each row, from year to month, and then from the "From" row to the "To" row.
    setTabOrder(m_fromYear, m_fromMonth);
    setTabOrder(m_fromMonth, m_toYear);
    setTabOrder(m_toYear, m_toMonth);

    connect(m_specificPeriod, &QCheckBox::clicked, this, &TfmReportProjects::ckSpecificPeriodClick);
    // A year change refills that row's periods. RefreshBounds blocks these signals while it sets
    // the years itself.
    connect(m_fromYear, &QSpinBox::valueChanged, this, [this] { seYearChange(m_fromYear, m_fromMonth); });
    connect(m_toYear, &QSpinBox::valueChanged, this, [this] { seYearChange(m_toYear, m_toMonth); });
    connect(m_fromMonth, &QComboBox::activated, this, &TfmReportProjects::sePeriodChange);
    connect(m_toMonth, &QComboBox::activated, this, &TfmReportProjects::sePeriodChange);
    // A list change can move the bounds, change whether Next is allowed and change whether Print
    // is allowed, so all three are updated.
    connect(m_projects, &TProjectListPanel::ListChanged, this, [this] {
        RefreshBounds();
        m_selectPage->Recheck();
        ckReportOptionClick();
    });
    setPage(paSelectProject, m_selectPage);
}

void TfmReportProjects::BuildResultsPage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("paResults"));
    page->setTitle(QStringLiteral("Projects report (2/2)"));
    page->setSubTitle(QStringLiteral("Export or print the results"));
    auto *reports = Named(new QGroupBox(QStringLiteral("Select reports to generate")), "gbReports");
    m_summary = Named(new QCheckBox(QStringLiteral("Summary report")), "ckSummaryReport");
    m_detailed = Named(new QCheckBox(QStringLiteral("Detailed report")), "ckDetailedReport");
    m_data = Named(new QCheckBox(QStringLiteral("Data report")), "ckDataReport");
    auto *checks = new QVBoxLayout(reports);
    for (QCheckBox *check : {m_summary, m_detailed, m_data}) {
        // All three parts start ticked.
        check->setChecked(true);
        checks->addWidget(check);
        connect(check, &QCheckBox::clicked, this, &TfmReportProjects::ckReportOptionClick);
    }
    m_openResult = Named(new QCheckBox(QStringLiteral("Open result file after creation")), "ckOpenAfterCreation");
    m_openResult->setChecked(true);
    m_print = Named(new QPushButton(QStringLiteral("&Print or export to PDF")), "bbPrint");
    m_print->setMinimumWidth(220);

    auto *column = new QVBoxLayout;
    column->addWidget(reports);
    column->addSpacing(12);
    column->addWidget(m_openResult);
    column->addSpacing(12);
    column->addWidget(m_print, 0, Qt::AlignLeft);
    auto *row = new QHBoxLayout;
    row->addLayout(column);
    row->addStretch();
    m_withoutResult = new TChainsWithoutResultBox;
    auto *box = new QVBoxLayout(page);
    box->addLayout(row);
    box->addSpacing(12);
    box->addWidget(m_withoutResult, 1);
    box->addStretch();
    connect(m_print, &QPushButton::clicked, this, &TfmReportProjects::bbPrintClick);
    setPage(paResults, page);
}

void TfmReportProjects::FormShow()
{
    TdmMarlo *dm = dmMarlo();
    // The period lists of the project's period type, without years.
    const TComboItems periods = dm ? dm->FillPeriodCombo(0) : TComboItems();
    FillCombo(m_fromMonth, periods);
    FillCombo(m_toMonth, periods);
    // For a bioliquids generator the detailed part is hidden, and ReportType ignores its box.
    m_bioliquid = dm && dm->CompanyType() == ctBioliquidsGenerator;
    m_detailed->setVisible(!m_bioliquid);
    m_projects->AddOpenProject();
    // With no project, RefreshBounds still runs once here, so the report gets the period fields
    // and the panel refreshes.
    if (m_report.Projects().IsEmpty())
        RefreshBounds();
}

void TfmReportProjects::ckSpecificPeriodClick()
{
    const bool on = m_specificPeriod->isChecked();
    // The explicit initializer_list type is needed because a braced list that mixes QSpinBox and
    // QComboBox pointers cannot be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromYear, m_toYear, m_fromMonth, m_toMonth})
        w->setEnabled(on);
    // Turning the period off puts the report's own bounds back into the fields.
    RefreshBounds();
}

void TfmReportProjects::seYearChange(QSpinBox *spin, QComboBox *combo)
{
    FillYearPeriods(spin, combo);
    sePeriodChange();
}

void TfmReportProjects::FillYearPeriods(QSpinBox *spin, QComboBox *combo)
{
    TdmMarlo *dm = dmMarlo();
    // Only the UK scheme refills the periods for each year. Other schemes keep the year-less list
    // from FormShow.
    if (!dm || dm->SchemeType() != stUK)
        return;
    // The UK periods of a year depend on the year.
    const int kept = combo->currentIndex() >= 0 ? SelectedItemObject(combo) : -1;
    // The year is multiplied by ten and rounded before it is passed, for example 2024 gives 20240.
    FillCombo(combo, dm->FillPeriodCombo(int(std::lround(spin->value() * 10.0))));
    const QSignalBlocker quiet(combo);
    if (!SelectComboObject(combo, kept) && combo->count() > 0)
        combo->setCurrentIndex(0);
}

void TfmReportProjects::sePeriodChange()
{
    RefreshBounds();
}

void TfmReportProjects::TakePeriod()
{
    // -1 stands for a combo with no current item.
    const auto period = [](QComboBox *combo) { return combo->currentIndex() >= 0 ? SelectedItemObject(combo) : -1; };
    m_report.SetPeriod({.Specific = m_specificPeriod->isChecked(),
                        .FromYear = m_fromYear->value(),
                        .FromPeriod = period(m_fromMonth),
                        .ToYear = m_toYear->value(),
                        .ToPeriod = period(m_toMonth)});
}

void TfmReportProjects::RefreshBounds()
{
    // The report gets the fields as they are now before it is asked for bounds.
    TakePeriod();
    if (!m_specificPeriod->isChecked()) {
        const TProjectsReportBounds bounds = m_report.GetReportBounds();
        // When the report has no bounds, the fields keep their values.
        if (bounds.IsSet()) {
            // Blocking valueChanged stops setValue from running seYearChange, which would call
            // RefreshBounds again from inside itself.
            const QSignalBlocker quietFrom(m_fromYear), quietTo(m_toYear);
            m_fromYear->setValue(bounds.FromYear);
            m_toYear->setValue(bounds.ToYear);
            // The periods are refilled for the new years before the bound periods are selected in
            // them.
            FillYearPeriods(m_fromYear, m_fromMonth);
            FillYearPeriods(m_toYear, m_toMonth);
            SelectComboObject(m_fromMonth, bounds.FromPeriod);
            SelectComboObject(m_toMonth, bounds.ToPeriod);
            // A second TakePeriod gives the report the bounds now shown in the fields.
            TakePeriod();
        }
    }
    // Runs for a specific period too, so the project statuses follow the period.
    m_projects->Refresh();
}

bool TfmReportProjects::validateCurrentPage()
{
    return currentId() == paSelectProject ? paSelectProjectNextButtonClick() : true;
}

bool TfmReportProjects::paSelectProjectNextButtonClick()
{
    // When the build fails, the wizard stays on the first page.
    if (!StepShowingError([this] { m_report.Build(); }))
        return false;
    // The state of the print button is updated for the built report.
    ckReportOptionClick();
    m_withoutResult->Show(m_report.WithoutResult(), ProjectsRefusal);
    return true;
}

int TfmReportProjects::ReportType() const
{
    // Summary is 1, detailed 2 and data 4. For example, summary and data give 5. For a bioliquids
    // generator a ticked detailed box adds nothing, so detailed alone gives 0 and disables Print.
    return (m_summary->isChecked() ? 1 : 0) + (m_detailed->isChecked() && !m_bioliquid ? 2 : 0) +
           (m_data->isChecked() ? 4 : 0);
}

void TfmReportProjects::ckReportOptionClick()
{
    m_print->setEnabled(m_projects->HasProjects() && ReportType() != 0);
}

void TfmReportProjects::bbPrintClick()
{
    const int type = ReportType();
    // Checked again on the click, apart from the button's enabled state.
    if (!m_projects->HasProjects() || type == 0)
        return;
    if (!RefuseWithoutResults(m_report.WithoutResult(), ProjectsRefusal))
        return;
    // The layout is local and lives through the preview call below.
    TProjectsReportLayout layout(m_report.Files(), m_report.Summary(), m_report.Detailed(), m_report.Data());
    layout.SetVariables(type, m_report.Texts());
    TReport &report = layout.Report();
    const QString base = m_report.SuggestBaseName();
    report.pdfFileName = base + QStringLiteral(".pdf");
    // The subject is the base name without its folders, for example "Projects" for "out/Projects".
    report.subject = QFileInfo(base).fileName();
    report.openAfterExport = m_openResult->isChecked();
    // The wizard closes only when the preview returns without an error; after an error it stays on
    // the results page.
    if (StepShowingError([&] { TReportPreviewDialog::showReport(report, this); }))
        accept();
}
