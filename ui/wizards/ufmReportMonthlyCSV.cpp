/*
 * Runs the monthly CSV export as a three-page wizard over the TMonthlyCSVReport it owns. The year
 * and month combos pass the month to the report through SetMonth, and the project panel edits the
 * report's Projects(). Next on the first page builds the rows, and the preview grid shows the
 * report's table through a proxy that colours the compliance cells. Finish on the save page
 * refuses while any chain lacks a result and asks before it replaces a file. It then writes the
 * file and keeps its absolute path, which ShowMonthlyCSVReport returns.
 */
#include "ufmReportMonthlyCSV.h"

#include "DialogSupport.h"
#include "FormRoutines.h"
#include "MemTableModel.h"
#include "ProjectListPanel.h"
#include "Prompter.h"
#include "ReportWizardSupport.h"
#include "udmMarlo.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The save dialog's filter list; the "csv" suffix is given to the dialog separately, as
// defaultSuffix.
const QString CSVFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

// Both the save page's box of chains without result and the refusal at Finish use this text, so
// the two say the same thing.
const QString CSVRefusal =
    QStringLiteral("The CSV file is not written until each has one: complete the chain as the list says, or take it "
                   "out of the month, then build the report again.");

// The preview's compliance cells in green or red; a carbon intensity that is
// no result shows as "---" in red.
class TCSVColourProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces only two roles of the source data: the carbon intensity cell of a row without a
    // result gets "---" and the fail colour, and any other cell's background comes from
    // CSVCellState. Every other role and state comes from the source model unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        // BuildPreviewPage always sets a TMemTableModel as the source. With no source, field stays
        // -1 and every branch falls through to the base class.
        const auto *model = static_cast<const TMemTableModel *>(sourceModel());
        const int field = model ? model->fieldOfColumn(index.column()) : -1;
        // The carbon intensity column is found by comparing the field's name, not its position.
        // The row bound keeps CSVRowWithoutResult within the table.
        const bool noResult = field >= 0 && index.row() < model->rowCount() &&
                              model->table()->field(field).name == CSVFieldOf(mcsvFCarbonIntensity) &&
                              CSVRowWithoutResult(*model->table(), index.row());
        // Only the shown text becomes "---". Roles such as the edit role still return the stored
        // value.
        if (noResult && role == Qt::DisplayRole)
            return QStringLiteral("---");
        if (noResult && role == Qt::BackgroundRole)
            return Colour(CSVFailColour);
        // A cell without a result has already returned its colour above, so this switch sees only
        // cells that have a result or are in other columns.
        if (role == Qt::BackgroundRole) {
            if (field >= 0 && index.row() < model->rowCount()) {
                switch (CSVCellState(*model->table(), index.row(), field)) {
                case TCSVCellState::Pass:
                    return Colour(CSVPassColour);
                case TCSVCellState::Fail:
                    return Colour(CSVFailColour);
                // None leaves the background to the source model, so the cell keeps its normal
                // look.
                case TCSVCellState::None:
                    break;
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // Converts the report's RGB triple to a QColor, with each channel taken as it stands.
    static QColor Colour(const TCSVRgb &rgb) { return QColor(rgb.Red, rgb.Green, rgb.Blue); }
};

// The report's texts carry Windows line ends; a label shows a CR as a glyph.
QString Shown(QString text)
{
    // For example, "a\r\nb" becomes "a\nb"; a lone CR or LF is left as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// The wizard lives on the stack, and WrittenFile is read after Exec returns. It is empty when
// Finish never wrote a file.
QString ShowMonthlyCSVReport(int yearCode, int periodNumber)
{
    TfmReportMonthlyCSV wizard(yearCode, periodNumber, DialogOwner());
    Prompter().Exec(wizard);
    return wizard.WrittenFile();
}

// m_periodNumber keeps the requested period so that FillMonths can select it on the first fill,
// while the month combo has no current item yet.
TfmReportMonthlyCSV::TfmReportMonthlyCSV(int yearCode, int periodNumber, QWidget *parent)
    : QWizard(parent), m_report(yearCode, periodNumber), m_periodNumber(periodNumber)
{
    setObjectName(QStringLiteral("fmReportMonthlyCSV"));
    setWindowTitle(QStringLiteral("Monthly CSV report"));
    SetUpWizard(this);
    BuildSelectPage();
    BuildPreviewPage();
    BuildSavePage();
    resize(860, 600);
    // The form is ready when it is shown: what the form's OnShow did.
    FormShow();
}

TfmReportMonthlyCSV::~TfmReportMonthlyCSV() = default;

void TfmReportMonthlyCSV::BuildSelectPage()
{
    // The page counts as complete only while the panel has projects. Recheck on every list change
    // enables or disables Next again.
    m_selectPage = new TCheckedWizardPage([this] { return m_projects->HasProjects(); });
    m_selectPage->setObjectName(QStringLiteral("paSelectProject"));
    m_selectPage->setTitle(QStringLiteral("Monthly CSV report (1/3)"));
    m_selectPage->setSubTitle(QStringLiteral("Select projects, year and month to export"));

    m_years = Named(new QComboBox, "cbYears");
    m_months = Named(new QComboBox, "cbMonths");
    for (QComboBox *combo : {m_years, m_months}) {
        // Year titles are long: the drop-down shows them whole instead.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
    }
    // The panel is given the report's project list, which BuildRows and SuggestFileName later read
    // through the report.
    m_projects = new TProjectListPanel(m_report.Projects());

    auto *form = new QFormLayout;
    form->addRow(Named(new QLabel(QStringLiteral("&Year:")), "laYear"), m_years);
    form->addRow(Named(new QLabel(QStringLiteral("&Month:")), "laMonth"), m_months);
    // Both labels are QLabels added just above, so the cast holds. The buddy lets the "&" mnemonic
    // move focus to its combo.
    static_cast<QLabel *>(form->labelForField(m_years))->setBuddy(m_years);
    static_cast<QLabel *>(form->labelForField(m_months))->setBuddy(m_months);
    auto *box = new QVBoxLayout(m_selectPage);
    box->addLayout(form);
    box->addSpacing(6);
    box->addWidget(Named(new QLabel(QStringLiteral("Projects to export:")), "laProjects"));
    box->addWidget(m_projects, 1);

    // activated is emitted only when the user picks an item. FormShow and FillMonths can therefore
    // set the selection without running cbYearMonthChange.
    connect(m_years, &QComboBox::activated, this, [this] { cbYearMonthChange(true); });
    connect(m_months, &QComboBox::activated, this, [this] { cbYearMonthChange(false); });
    // A change in the list can change the suggested name, so the name is refreshed before Next is
    // rechecked.
    connect(m_projects, &TProjectListPanel::ListChanged, this, [this] {
        SuggestFileName();
        m_selectPage->Recheck();
    });
    setPage(paSelectProject, m_selectPage);
}

void TfmReportMonthlyCSV::BuildPreviewPage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("paPreview"));
    page->setTitle(QStringLiteral("Monthly CSV report (2/3)"));
    page->setSubTitle(QStringLiteral("Preview selected projects"));
    m_grid = Named(new QTableView, "grCSV");
    // The model gets the address of the report's table, so rows that BuildRows puts there later
    // are read from that same table.
    m_model = new TMemTableModel(&m_report.Table(), this);
    // The proxy and the model are owned by the wizard, while the grid shows only the proxy.
    auto *colours = new TCSVColourProxy(this);
    colours->setSourceModel(m_model);
    m_grid->setModel(colours);
    // A title click sorts the table itself, so the file follows the order shown.
    SetUpReportGrid(m_grid, true);
    // The marked cells may lie out of sight: the note says what to look for.
    m_previewNote = Named(new QLabel, "laWithoutResultNote");
    m_previewNote->setWordWrap(true);
    // Hidden until Next finds chains without a result.
    m_previewNote->hide();
    auto *box = new QVBoxLayout(page);
    box->addWidget(m_previewNote);
    box->addWidget(m_grid, 1);
    setPage(paPreview, page);
}

void TfmReportMonthlyCSV::BuildSavePage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("paSave"));
    page->setTitle(QStringLiteral("Monthly CSV report (3/3)"));
    page->setSubTitle(QStringLiteral("Select file name to create"));
    m_fileName = Named(new QLineEdit, "edFileName");
    auto *browse = Named(new QPushButton(QStringLiteral("&Browse...")), "bbBrowse");
    auto *label = Named(new QLabel(QStringLiteral("CSV &file to create")), "laFileName");
    label->setBuddy(m_fileName);
    m_warningGroup = Named(new QGroupBox(QStringLiteral("Missing information")), "gbWarning");
    m_warning = Named(new QLabel, "laWarning");
    m_warning->setWordWrap(true);
    // Plain text keeps the warning from being taken as rich text when it contains "<".
    m_warning->setTextFormat(Qt::PlainText);
    (new QVBoxLayout(m_warningGroup))->addWidget(m_warning);
    // Shown only when MissingInformationWarning is not empty.
    m_warningGroup->hide();
    m_withoutResult = new TChainsWithoutResultBox;

    // The scheme's layout is 8-bit: a reader that takes the file for UTF-8
    // shows its accents and the "³" of "Nm³" as other characters.
    auto *encoding = Named(
        new QLabel(QStringLiteral("The file is written as the scheme's layout asks: comma-separated, in the "
                                  "Windows-1252 character set, not UTF-8. Open it as Windows-1252 (Western European) "
                                  "to see accented letters and the \"³\" of \"Nm³\" as they are.")),
        "laEncoding");
    encoding->setWordWrap(true);

    auto *file = new QHBoxLayout;
    file->addWidget(m_fileName, 1);
    file->addWidget(browse);
    auto *box = new QVBoxLayout(page);
    box->addWidget(label);
    box->addLayout(file);
    box->addWidget(encoding);
    box->addSpacing(12);
    box->addWidget(m_warningGroup);
    box->addWidget(m_withoutResult, 1);
    box->addStretch();
    connect(browse, &QPushButton::clicked, this, &TfmReportMonthlyCSV::bbBrowseClick);
    setPage(paSave, page);
}

void TfmReportMonthlyCSV::FormShow()
{
    // When the requested year is not in the list, the last year in the list is selected instead.
    FillReportYears(m_years);
    if (!SelectComboObject(m_years, m_report.YearCode()))
        m_years->setCurrentIndex(m_years->count() - 1);
    // The months are filled only after a year is selected, because the period list depends on the
    // year.
    FillMonths();
    SelectComboObject(m_months, m_periodNumber);
    // The report gets its year and month before a project is added and before SuggestFileName
    // reads the report.
    m_report.SetMonth(SelectedItemObject(m_years), SelectedItemObject(m_months));
    m_projects->AddOpenProject();
    SuggestFileName();
}

void TfmReportMonthlyCSV::FillMonths()
{
    // With no year selected, the month list is left as it was.
    if (m_years->currentIndex() < 0)
        return;
    // Keeps the month across a year change: with month 5 selected, a switch to another year
    // selects 5 again if that year has it, and otherwise the first month. On the first fill
    // nothing is selected yet, so the constructor's period is used.
    const int remembered = m_months->currentIndex() >= 0 ? SelectedItemObject(m_months) : m_periodNumber;
    // Without the data module the list is emptied.
    FillCombo(m_months, dmMarlo() ? dmMarlo()->FillPeriodCombo(SelectedItemObject(m_years)) : TComboItems());
    // The blocker holds back the combo's signals until the function returns, while the selection
    // is restored.
    const QSignalBlocker quiet(m_months);
    if (!SelectComboObject(m_months, remembered) && m_months->count() > 0)
        m_months->setCurrentIndex(0);
}

void TfmReportMonthlyCSV::cbYearMonthChange(bool yearChanged)
{
    // Only a year change refills the months; a month change keeps the list.
    if (yearChanged)
        FillMonths();
    // The report gets the new month first, so the panel's refresh and the file name both see that
    // month.
    m_report.SetMonth(SelectedItemObject(m_years), SelectedItemObject(m_months));
    m_projects->Refresh();
    SuggestFileName();
}

void TfmReportMonthlyCSV::SuggestFileName()
{
    // Without projects, the field keeps whatever it holds, including a name the user typed.
    if (m_projects->HasProjects())
        m_fileName->setText(m_report.SuggestFileName());
}

void TfmReportMonthlyCSV::bbBrowseClick()
{
    // Finish asks before it replaces a file; the dialog need not ask too.
    const QString file = Prompter().SaveFile({.caption = QStringLiteral("CSV file to create"),
                                              .fileName = m_fileName->text(),
                                              .filter = CSVFilter,
                                              .defaultSuffix = QStringLiteral("csv"),
                                              .confirmOverwrite = false});
    // An empty answer means the dialog was cancelled, and the typed name stays.
    if (!file.isEmpty())
        m_fileName->setText(file);
}

bool TfmReportMonthlyCSV::validateCurrentPage()
{
    // The preview page has no check and always lets the wizard move on.
    switch (currentId()) {
    case paSelectProject:
        return paSelectProjectNextButtonClick();
    case paSave:
        return paSaveFinishButtonClick();
    default:
        return true;
    }
}

bool TfmReportMonthlyCSV::paSelectProjectNextButtonClick()
{
    TMonthlyCSVReport::TBuildResult built;
    // When BuildRows fails, StepShowingError answers false and the wizard stays on the first page.
    if (!StepShowingError([&] { built = m_report.BuildRows(); }))
        return false;
    // Rows were built, but no listed project has a chain in the month, so there is nothing to
    // preview.
    if (!built.HasChains) {
        Prompter().Message(TMsgKind::Warning,
                           QStringLiteral("There is nothing to report: none of the listed projects has a fuel "
                                          "chain in the selected month."),
                           mbOK);
        return false;
    }
    // The rows come in list order again.
    ClearSortIndicator(m_grid);
    // Columns are sized to the rows just built.
    m_grid->resizeColumnsToContents();
    // The group box is hidden when the warning is empty.
    const QString warning = m_report.MissingInformationWarning();
    m_warning->setText(Shown(warning));
    m_warningGroup->setVisible(!warning.isEmpty());
    m_withoutResult->Show(m_report.WithoutResult(), CSVRefusal);
    // The note joins the count text and an explanation. It is shown only when some chain lacks a
    // result.
    m_previewNote->setText(ChainsWithoutResultText(m_report.WithoutResult().size()) +
                           QStringLiteral(" Such a chain shows \"---\" in red for its carbon intensity; the last "
                                          "page lists what each one lacks."));
    m_previewNote->setVisible(!m_report.WithoutResult().isEmpty());
    return true;
}

bool TfmReportMonthlyCSV::paSaveFinishButtonClick()
{
    // This is checked first, so no name or overwrite question comes up while the file would be
    // refused anyway.
    if (!RefuseWithoutResults(m_report.WithoutResult(), CSVRefusal))
        return false;
    // A name of spaces only counts as empty.
    const QString file = m_fileName->text().trimmed();
    if (file.isEmpty()) {
        Prompter().Message(TMsgKind::Warning, QStringLiteral("Please give the name of the CSV file to create."), mbOK);
        return false;
    }
    // The overwrite question is asked here because the browse dialog does not ask it. Any answer
    // but Yes keeps the wizard on the save page.
    if (QFileInfo::exists(file)) {
        const QString question = QStringLiteral("the file \"") + QFileInfo(file).fileName() +
                                 QStringLiteral("\" already exists.") +
                                 QStringLiteral("\r\n\r\nWould you like to overwrite it ?");
        if (Prompter().Message(TMsgKind::Warning, question, mbYes | mbNo) != mbYes)
            return false;
    }
    // The grid holds still while the table is read.
    m_grid->setUpdatesEnabled(false);
    // The destructor turns updates back on for every return path, including a write that fails.
    struct TResume
    {
        QTableView *grid;
        ~TResume() { grid->setUpdatesEnabled(true); }
    } resume{m_grid};
    if (!StepShowingError([&] { m_report.WriteFile(file); }))
        return false;
    // The path is stored only after a successful write, so WrittenFile stays empty when the write
    // fails.
    m_written = QFileInfo(file).absoluteFilePath();
    return true;
}
