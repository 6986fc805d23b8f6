// The main window's year/month page: the period combos of a new or edited
// year or month, and the Create and Ok commands that make or change it.

#include "YearMonthPage.h"

#include "BoundWidgets.h"
#include "Clock.h"
#include "FormBuilder.h"
#include "FormRoutines.h"
#include "Prompter.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uSimplePageControl.h"
#include "udmMarlo.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

// The numbers match the mode argument of Show (0 new year, 1 edit year, 2 new month, 3 edit
// month), and their order matters: Show tests "mode <= ModeEditYear" to tell the two year modes
// from the two month modes.
constexpr int ModeNewYear = 0, ModeEditYear = 1, ModeNewMonth = 2, ModeEditMonth = 3;

// Picks the item whose data equals object. When no item has it, the first item is picked, or none
// (-1) when the combo is empty; so with m_periodToPreselect -1 and no item of that data, the month
// list opens on its first period.
void SelectItemObject(QComboBox *combo, int object)
{
    const int index = combo->findData(object);
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

} // namespace

// The controls must exist before Refresh, which reads and fills cbYears. Afterwards each Value or
// Scheme change calls Refresh again, and Refresh refills only when the company type or the scheme
// differs from its last fill.
TYearMonthPage::TYearMonthPage(TSimpleSheet *sheet, TBusy &busy, std::function<TElement *()> selected)
    : QObject(sheet), m_sheet(sheet), m_busy(busy), m_selected(std::move(selected))
{
    CreateControls();
    Refresh();
    m_following = TChangeNotice::Listen([this](TChanges changes) {
        if (changes.Contains(TChange::Value) || changes.Contains(TChange::Scheme))
            Refresh();
    });
}

void TYearMonthPage::CreateControls()
{
    // The form sits in a vertical layout with a closing stretch, so spare height goes below the
    // groups instead of spreading the rows apart.
    auto *content = new QWidget(m_sheet);
    auto *page = new QVBoxLayout(m_sheet);
    page->addWidget(content);
    page->addStretch(1);
    TFormBuilder b(content);
    b.BeginGroup(QStringLiteral("gbYear"), QStringLiteral("Year"));
    cbYears = b.Make<QComboBox>(QStringLiteral("cbYears"));
    // As wide as its longest title: a year of four digits, or a title
    // with the obligation period's dates.
    // The titles decide its width (below, when it is filled), not the page's least width.
    cbYears->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Four characters fit a year of four digits. YearsComboFrame depends on this length to work
    // out the frame around the text.
    cbYears->setMinimumContentsLength(4);
    edYearDescription = b.Make<QLineEdit>(QStringLiteral("edYearDescription"));
    // The description takes the row.
    for (const auto &[control, name, caption, stretch] :
         {std::tuple<QWidget *, const char *, const char *, bool>{cbYears, "laYears", "&Year:", false},
          std::tuple<QWidget *, const char *, const char *, bool>{edYearDescription, "laYearDescription",
                                                                  "&Description:", true}}) {
        // The buddy makes the label's & shortcut move focus to its field.
        const TFieldRow row = b.Row(QLatin1String(name), QLatin1String(caption), {control});
        row.label->setBuddy(control);
        if (stretch) {
            // The cell is taken to be a horizontal layout whose last item is the row's closing
            // stretch. Setting that stretch to 0 and the description's to 1 gives all the spare
            // width to the description.
            auto *cell = static_cast<QHBoxLayout *>(row.cell->layout());
            cell->setStretchFactor(control, 1);
            cell->setStretch(cell->count() - 1, 0); // the row's closing stretch
        }
    }
    b.End();
    gbMonth = b.BeginGroup(QStringLiteral("gbMonth"), QStringLiteral("Month"));
    cbMonths = b.Make<QComboBox>(QStringLiteral("cbMonths"));
    cbMonths->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbMonths->setMinimumContentsLength(24);
    b.Row(QStringLiteral("laMonths"), QStringLiteral("&Period:"), {cbMonths}).label->setBuddy(cbMonths);
    b.End();
    b.BeginBar(QStringLiteral("paYearMonthButtons"));
    bbCreate = b.Button(QStringLiteral("bbCreate"), QStringLiteral("&Create"));
    bbOk = b.Button(QStringLiteral("bbOk"), QStringLiteral("&Ok"));
    ImageButton *cancel = b.Button(QStringLiteral("bbCancel"), QStringLiteral("&Cancel"));
    b.End();

    // A new year always refits the combo to the chosen title. The month list follows only while
    // m_busy is not set, so a fill made under that guard leaves the months alone.
    connect(cbYears, &QComboBox::currentIndexChanged, this, [this] {
        FitYearsComboToTitle();
        if (!m_busy.IsSet())
            FillMonthsCombo();
    });
    connect(bbCreate, &QPushButton::clicked, this, [this] { CreateYearMonthClick(); });
    connect(bbOk, &QPushButton::clicked, this, [this] { OkYearMonthClick(); });
    connect(cancel, &QPushButton::clicked, this, &TYearMonthPage::Cancelled);
}

void TYearMonthPage::Refresh()
{
    // With no data module, nothing is filled and the last fill's company type and scheme are kept.
    const TdmMarlo *dm = dmMarlo();
    if (!dm)
        return;
    const TElemProject *project = dm->Project();
    const TSchemeType scheme = dm->SchemeType();
    // With no project the company type counts as 0.
    const int companyType = project ? project->CompanyTypeProp()->AsInteger() : 0;
    // The scheme counts too: a project of the other scheme may have the same
    // company type (none) and still needs the other list.
    if (companyType == m_yearsComboCompanyType && scheme == m_yearsComboScheme)
        return;
    m_yearsComboCompanyType = companyType;
    m_yearsComboScheme = scheme;
    const QDate today = Clock().Today();
    // Keeps the chosen year across the refill. On a first fill it takes the year code of the month
    // before today's. For example, on 15 Jan 2024, 1 Jan 2024 minus one month is 1 Dec 2023, and
    // the year code of that date under the scheme is chosen.
    const int remembered = cbYears->currentIndex() >= 0
                               ? cbYears->currentData().toInt()
                               : YearCodeOfDate(QDate(today.year(), today.month(), 1).addMonths(-1), scheme);
    // The guard stays for the rest of Refresh, so the refill and the new selection below do not
    // refill the month list.
    TBusy::TRestoring busy(m_busy);
    FillCombo(cbYears, YearComboItems(scheme, today.year()));
    // As wide as its longest title, not the page: the layout would keep the
    // width of the titles it had before.
    const QFontMetrics metrics = cbYears->fontMetrics();
    int widest = 0;
    for (int i = 0; i < cbYears->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(cbYears->itemText(i)));
    // The ceiling is the widest title plus the frame, but never below the combo's own least size
    // hint. FitYearsComboToTitle uses it as the upper bound of the minimum width.
    cbYears->setMaximumWidth(std::max(cbYears->minimumSizeHint().width(), widest + YearsComboFrame()));
    const int index = cbYears->findData(remembered);
    // If the remembered year is not in the new list, the last item is chosen (none when the list
    // is empty).
    cbYears->setCurrentIndex(index >= 0 ? index : cbYears->count() - 1);
    FitYearsComboToTitle();
    SetComboDropDownWidth(cbYears);
}

// What the combo adds around its text: its least size hint is that of a few
// characters.
int TYearMonthPage::YearsComboFrame() const
{
    const QFontMetrics metrics = cbYears->fontMetrics();
    // The size hint covers minimumContentsLength (4) characters, so removing four 'x' widths
    // leaves the frame. For example, a hint of 70 px and an 'x' of 7 px give a frame of 70 - 28 =
    // 42 px.
    return cbYears->sizeHint().width() - cbYears->minimumContentsLength() * metrics.horizontalAdvance(QLatin1Char('x'));
}

// The chosen title shows whole: a UK year before 2019 has the obligation
// period's dates in its title, far longer than a year of four digits. The
// four titles of before 2012 that also name their guidance would widen the
// window; they are cut short, and the list shows them whole.
void TYearMonthPage::FitYearsComboToTitle()
{
    const QFontMetrics metrics = cbYears->fontMetrics();
    // The title's width is capped at 64 average characters (448 px at 7 px each). The minimum
    // width below is also capped at the maximum width Refresh set, so it never goes past it.
    const int title = std::min(metrics.horizontalAdvance(cbYears->currentText()), 64 * metrics.averageCharWidth());
    cbYears->setMinimumWidth(std::min(cbYears->maximumWidth(), title + YearsComboFrame()));
}

void TYearMonthPage::AlignFieldColumns()
{
    // Each group lays out its own labels; the widest of them all, in the
    // font of the moment, sets where every field starts.
    const QList<QLabel *> labels = {m_sheet->findChild<QLabel *>(QStringLiteral("laYears")),
                                    m_sheet->findChild<QLabel *>(QStringLiteral("laYearDescription")),
                                    m_sheet->findChild<QLabel *>(QStringLiteral("laMonths"))};
    // The labels are found by the names their rows were given in CreateControls.
    int widest = 0;
    for (QLabel *label : labels) {
        // The minimum from the last alignment is cleared first; otherwise sizeHint would report
        // that old width and a smaller font could never shrink the column.
        label->setMinimumWidth(0);
        widest = std::max(widest, label->sizeHint().width());
    }
    for (QLabel *label : labels)
        label->setMinimumWidth(widest);
}

void TYearMonthPage::FillMonthsCombo()
{
    // The visibility is set before the early return, so editing a year hides the month group and
    // leaves the months as they are.
    gbMonth->setVisible(m_mode != ModeEditYear);
    if (m_mode == ModeEditYear)
        return;
    TBusy::TRestoring busy(m_busy);
    cbMonths->clear();
    // With no year chosen the month list stays empty, and CreateYearMonthClick then does nothing.
    if (cbYears->currentIndex() < 0)
        return;
    FillCombo(cbMonths, dmMarlo()->FillPeriodCombo(cbYears->currentData().toInt()));
    // Preselects the period Show chose, or the first period when there is none.
    SelectItemObject(cbMonths, m_periodToPreselect);
    SetComboDropDownWidth(cbMonths);
}

void TYearMonthPage::Show(TElemYear *year, TElemMonth *month, int mode)
{
    // With no project the page is neither changed nor shown.
    const TElemProject *project = dmMarlo()->Project();
    if (!project)
        return;
    // A change of this turn is told only after it.
    Refresh();
    {
        // A null year always means a new year. Edit month without a month becomes new month, which
        // ShowMonth(year, nullptr) would also choose.
        TBusy::TClearing busy(m_busy);
        if (!year)
            mode = ModeNewYear;
        else if (mode == ModeEditMonth && !month)
            mode = ModeNewMonth;
        m_mode = mode;
        // Create belongs to the two new modes and Ok to the two edit modes. Only the year modes
        // let the year and its description be changed.
        bbCreate->setVisible(mode == ModeNewYear || mode == ModeNewMonth);
        bbOk->setVisible(mode == ModeEditYear || mode == ModeEditMonth);
        cbYears->setEnabled(mode <= ModeEditYear);
        edYearDescription->setEnabled(mode <= ModeEditYear);
        edYearDescription->setText(year ? year->DescriptionProp()->AsText() : QString());
        // An existing year's own code, or for a new year the code the project gives for its next
        // year.
        SelectItemObject(cbYears, year ? year->YearCode() : project->NextYearCode());
        // No period for edit year or when there is no year. Editing a month gives its own number;
        // a new month gives the year's next month number.
        m_periodToPreselect = mode == ModeEditYear || !year ? -1 : month ? month->Number() : year->NextMonthNumber();
        FillMonthsCombo();
    }
    // Runs after the month group's visibility is set, so every label is measured in the current
    // font.
    AlignFieldColumns();
    m_sheet->PageControl()->SetActivePage(m_sheet);
    (mode <= ModeEditYear ? static_cast<QWidget *>(cbYears) : cbMonths)->setFocus();
}

void TYearMonthPage::ShowYear(TElemYear *year)
{
    Show(year, nullptr, year ? ModeEditYear : ModeNewYear);
}

void TYearMonthPage::ShowMonth(TElemYear *year, TElemMonth *month)
{
    const TElemProject *project = dmMarlo()->Project();
    // Without a year, the project's last child is used. If that child is not a year, the cast
    // gives null and nothing is shown.
    if (!year && project && project->ChildCount() > 0)
        year = dynamic_cast<TElemYear *>(project->ChildElement(project->ChildCount() - 1));
    if (year)
        Show(year, month, month ? ModeEditMonth : ModeNewMonth);
}

bool TYearMonthPage::YearCodeIsFree(int yearCode, const TElemYear *except)
{
    const TElemProject *project = dmMarlo()->Project();
    // Children that are not years are skipped. except lets a year that is being edited keep its
    // own code.
    for (int i = 0; i < project->ChildCount(); ++i) {
        const auto *year = dynamic_cast<const TElemYear *>(project->ChildElement(i));
        if (year && year != except && year->YearCode() == yearCode) {
            Prompter().Message(
                TMsgKind::Warning,
                QStringLiteral("This project already has \"%1\". Please choose another year.").arg(year->CaptionText()),
                mbOK);
            return false;
        }
    }
    return true;
}

bool TYearMonthPage::MonthNumberIsFree(const TElemYear *year, int number, const TElemMonth *except)
{
    // Works like YearCodeIsFree, one level down: only months of this year are compared, and except
    // is the month being edited.
    for (int i = 0; i < year->ChildCount(); ++i) {
        const auto *month = dynamic_cast<const TElemMonth *>(year->ChildElement(i));
        if (month && month != except && month->Number() == number) {
            Prompter().Message(TMsgKind::Warning,
                               QStringLiteral("\"%1\" already has the period \"%2\". Please choose another period.")
                                   .arg(year->CaptionText(), month->CaptionText()),
                               mbOK);
            return false;
        }
    }
    return true;
}

void TYearMonthPage::CreateYearMonthClick()
{
    TElemProject *project = dmMarlo()->Project();
    const int mode = m_mode;
    // Both combos need a selection even for a new year, because the year is made together with its
    // first month.
    if (!project || (mode != ModeNewYear && mode != ModeNewMonth) || cbYears->currentIndex() < 0 ||
        cbMonths->currentIndex() < 0)
        return;
    // The values are read before the guard, while the combos still show what the user chose.
    const int yearCode = cbYears->currentData().toInt();
    const int number = cbMonths->currentData().toInt();
    TElemMonth *month = nullptr;
    {
        TBusy::TClearing busy(m_busy);
        TElemYear *year = nullptr;
        if (mode == ModeNewYear) {
            // A clash warns and makes nothing. A new year needs no month check because it has no
            // months yet.
            if (!YearCodeIsFree(yearCode, nullptr))
                return;
            year = CreateElement<TElemYear>(project, dmNone);
            year->SetYearCode(yearCode);
            // The description is stored without surrounding blanks.
            year->DescriptionProp()->SetAsText(TrimBlanks(edYearDescription->text()));
            // Sorting puts the new year in its place among the project's years; year->SortChildren
            // does the same for the month below.
            project->SortChildren();
        } else {
            year = project->YearByCode(yearCode);
            // For a new month, the year is found by the code in the year list; if no such year
            // exists, or the period is taken, nothing is made.
            if (!year || !MonthNumberIsFree(year, number, nullptr))
                return;
        }
        month = CreateElement<TElemMonth>(year, dmNone);
        // The period's number is stored as the month's caption text; for example, 3 becomes "3".
        month->CaptionProp()->SetAsText(QString::number(number));
        year->SortChildren();
        // Placed is emitted inside the busy guard and Changed after it ends, the order the
        // header's signals describe.
        Q_EMIT Placed(month);
    }
    Q_EMIT Changed();
}

void TYearMonthPage::OkYearMonthClick()
{
    // Ok acts on the element the callback gives, not on m_mode; with no callback, or with an
    // element that is neither a year nor a month, nothing changes.
    TElement *selected = m_selected ? m_selected() : nullptr;
    {
        TBusy::TClearing busy(m_busy);
        if (auto *year = dynamic_cast<TElemYear *>(selected)) {
            if (cbYears->currentIndex() < 0)
                return;
            const int yearCode = cbYears->currentData().toInt();
            if (!YearCodeIsFree(yearCode, year))
                return;
            // Only a new code or number counts as a move. A move applies defaults again, since the
            // dates change; a description-only edit does not.
            const bool moved = yearCode != year->YearCode();
            year->SetYearCode(yearCode);
            year->DescriptionProp()->SetAsText(edYearDescription->text());
            dmMarlo()->Project()->SortChildren();
            // Other dates, maybe another defaults version.
            if (moved)
                year->ApplyDefaults(false);
        } else if (auto *month = dynamic_cast<TElemMonth *>(selected)) {
            // A month with no year is left unchanged, because its number could not be checked
            // against its neighbours.
            if (cbMonths->currentIndex() < 0 || !month->Year())
                return;
            const int number = cbMonths->currentData().toInt();
            if (!MonthNumberIsFree(month->Year(), number, month))
                return;
            const bool moved = number != month->Number();
            month->CaptionProp()->SetAsText(QString::number(number));
            month->Year()->SortChildren();
            if (moved)
                month->ApplyDefaults(false);
        } else {
            return;
        }
        // Both branches reach this point only after a successful change; every failed check
        // returns before the element is marked modified.
        selected->SetModified();
        Q_EMIT Placed(selected);
    }
    Q_EMIT Changed();
}
