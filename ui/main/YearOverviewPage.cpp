// The main window's year-overview page: the two tables of the selected
// year's annual summary, with Print and Export.

#include "YearOverviewPage.h"

#include "BoundWidgets.h"
#include "FormRoutines.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "uDefaults.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uMethodology.h"
#include "uSimplePageControl.h"
#include "uYearOverview.h"
#include "udmMarlo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Heading label above each grid, in the label's font made bold.
QLabel *Caption(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Each column at least as wide as the longest word of its title (titles
// wrap at blanks, never inside a word) and as its cells.
void FitColumnsToTitles(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    const QFontMetrics metrics(header->font());
    // Padding is the header margin on both sides plus 8 px; with a 3 px margin that is 14 px.
    const int padding = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    // Starts at the same least height CreateControls gives the header: three lines plus 6 px, 54
    // px at a 16 px line spacing.
    int high = 3 * metrics.lineSpacing() + 6;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int word = 0;
        for (const QString &part :
             grid->model()->headerData(column, Qt::Horizontal).toString().split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, metrics.horizontalAdvance(part));
        // The floor is the default section size (100 from CreateControls). For example, a longest
        // word of 120 px with 14 px padding gives 134, unless the cells need more.
        const int wanted = std::max({header->defaultSectionSize(), word + padding,
                                     static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column)});
        // Columns only ever widen here, so a width the user dragged larger is kept.
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
        // The header as high as the title wrapped in its column.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, header->sectionSize(column) - padding, 10000),
                                                   Qt::AlignCenter | Qt::TextWordWrap,
                                                   grid->model()->headerData(column, Qt::Horizontal).toString());
        // Half a line of slack is added to the wrapped title's height; the tallest column sets the
        // whole header.
        high = std::max(high, wrapped.height() + padding + metrics.lineSpacing() / 2);
    }
    header->setMinimumHeight(high);
}

} // namespace

bool YearOverviewFieldShown(const QString &field, int methodology, int companyType)
{
    // A bioliquids generator sees none of the data-reported, standards or voluntary-scheme fields.
    const bool generator = companyType == ctBioliquidsGenerator;
    // Methodologies that report voluntary schemes show their fields in place of the standards
    // fields, so for any one methodology at most one of those two sets is shown.
    const bool standards = !VoluntarySchemesReported(methodology);
    // This field is never shown in either table.
    if (field == u"OverallVolumePercentage")
        return false;
    if (field == u"DataReportedPercent")
        return !generator;
    for (const char *name : {"MeetingStandardsPercent", "MeetingSocStdPercent", "Standard", "EnvLevel", "SocLevel"})
        if (field == QLatin1String(name))
            return standards && !generator;
    if (field == u"MeetingVScPercent" || field == u"VScLevel")
        return !standards && !generator;
    // Every other field is shown.
    return true;
}

TYearOverviewPage::TYearOverviewPage(TSimpleSheet *sheet) : QObject(sheet), m_sheet(sheet)
{
    CreateControls();
}

void TYearOverviewPage::CreateControls()
{
    // Both tables are children of the page. Their fields come from CreateAnnualReportFields, and
    // the labels below then override three of table 2's titles, with Standard left without a
    // title.
    taAnnualReport1 = new TMemTable(this);
    taAnnualReport1->setObjectName(QStringLiteral("taAnnualReport1"));
    taAnnualReport2 = new TMemTable(this);
    taAnnualReport2->setObjectName(QStringLiteral("taAnnualReport2"));
    CreateAnnualReportFields(*taAnnualReport1, *taAnnualReport2);
    taAnnualReport2->setFieldLabel(QStringLiteral("Standard"), QString());
    taAnnualReport2->setFieldLabel(QStringLiteral("VScLevel"), QStringLiteral("Meeting voluntary scheme"));
    taAnnualReport2->setFieldLabel(QStringLiteral("LandUse"), QStringLiteral("Land use 01/01/08"));

    auto *page = new QVBoxLayout(m_sheet);
    // Hidden until Show finds chains without a result. Plain text shows chain names and reasons
    // exactly as they are.
    laYearOverviewNote = new QLabel(m_sheet);
    laYearOverviewNote->setObjectName(QStringLiteral("laYearOverviewNote"));
    laYearOverviewNote->setWordWrap(true);
    laYearOverviewNote->setTextFormat(Qt::PlainText);
    laYearOverviewNote->hide();
    page->addWidget(laYearOverviewNote);
    // Builds one captioned grid over a table model. The default section size set here is the floor
    // FitColumnsToTitles uses. Stretch 1 gives both grids an equal share of spare height.
    auto grid = [this, page](QTableView *&member, const char *name, TMemTable *table, const QString &caption) {
        page->addWidget(Caption(m_sheet, caption));
        member = new QTableView(m_sheet);
        member->setObjectName(QLatin1String(name));
        member->setModel(new TMemTableModel(table, member));
        SetUpReportGrid(member, false);
        member->verticalHeader()->hide();
        member->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
        member->horizontalHeader()->setMinimumHeight(3 * member->fontMetrics().lineSpacing() + 6);
        member->horizontalHeader()->setDefaultSectionSize(100);
        SyncGridColumnsVisible(member);
        page->addWidget(member, 1);
    };
    grid(grAnnualReport1, "grAnnualReport1", taAnnualReport1, QStringLiteral("Annual summary report  table 1"));
    grid(grAnnualReport2, "grAnnualReport2", taAnnualReport2, QStringLiteral("Annual summary report table 2"));

    paYearOverviewButtons = new QWidget(m_sheet);
    paYearOverviewButtons->setObjectName(QStringLiteral("paYearOverviewButtons"));
    auto *bar = new QHBoxLayout(paYearOverviewButtons);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);
    // Both buttons emit the same PrintRequested signal, which carries no argument.
    for (const auto &[name, caption] : {std::pair{"bbPrint", "&Print"}, std::pair{"bbExport", "&Export"}}) {
        auto *button = new ImageButton(QLatin1String(caption), paYearOverviewButtons);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, &TYearOverviewPage::PrintRequested);
        bar->addWidget(button);
    }
    page->addWidget(paYearOverviewButtons);
}

void TYearOverviewPage::Show(TElemYear *year)
{
    TdmMarlo *dm = dmMarlo();
    const int companyType = dm->Project() ? dm->Project()->CompanyTypeProp()->AsInteger() : 0;
    // A bioliquids generator gets neither Print nor Export.
    paYearOverviewButtons->setVisible(companyType != ctBioliquidsGenerator);
    // The tables are cleared first, so with no year the page shows them empty.
    taAnnualReport1->clear();
    taAnnualReport2->clear();
    TChainsWithoutResult withoutResult;
    if (year) {
        dm->FillYearOverview(year, taAnnualReport1, taAnnualReport2, &withoutResult);
        // The methodology comes from the year's code, and each field of both tables is shown or
        // hidden by YearOverviewFieldShown.
        const int methodology = TDefVersion::MethodologyOfCode(year->YearCode());
        for (TMemTable *table : {taAnnualReport1, taAnnualReport2})
            for (int i = 0; i < table->fieldCount(); ++i)
                table->setFieldVisible(table->field(i).name,
                                       YearOverviewFieldShown(table->field(i).name, methodology, companyType));
    }
    // The tables count no chain without a carbon intensity: say which.
    QStringList left;
    // One line per chain left out, as "chain (month): reason".
    for (const TChainWithoutResult &c : std::as_const(withoutResult))
        left << QStringLiteral("%1 (%2): %3").arg(c.Chain, c.Month, c.Reason);
    laYearOverviewNote->setText(ChainsWithoutResultText(withoutResult.size()) +
                                QStringLiteral(" The tables leave such a chain out until it has one.\n") +
                                left.join(u'\n'));
    // The text is always rebuilt but shown only when at least one chain was left out.
    laYearOverviewNote->setVisible(!withoutResult.isEmpty());
    m_sheet->PageControl()->SetActivePage(m_sheet);
    // The columns are fitted last, after the fill, so that sizeHintForColumn measures the new
    // cells and hidden columns are skipped.
    for (QTableView *grid : {grAnnualReport1, grAnnualReport2})
        FitColumnsToTitles(grid);
}
