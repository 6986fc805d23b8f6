// The main window's pages beside the tree: the project page with the
// company data, the page that creates or edits a year or a month, and the
// year-overview page.

#include "ufmMain.h"

#include "BoundWidgets.h"
#include "Clock.h"
#include "FormBuilder.h"
#include "FormRoutines.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "Pictures.h"
#include "Prompter.h"
#include "uDefaults.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uSimplePageControl.h"
#include "uYearOverview.h"
#include "udmMarlo.h"
#include "ufmAncestor.h"
#include "ufmSetPassword.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace {

// The settings keys of the eight company fields, in the order of m_companyFields.
constexpr std::array<const char *, 8> CompanyKeys = {"Company\\Name",  "Company\\Address", "Company\\Zip",
                                                     "Company\\City",  "Company\\Country", "Company\\Contact",
                                                     "Company\\Phone", "Company\\Email"};
// Stores the index of the checked company-type radio button. LoadCompanyDataClick reads it back
// with -1 as the default when the settings hold no value.
const QString CompanyTypeKey = QStringLiteral("Company\\CompanyType");

// The light pink of a list combo with nothing chosen.
const QColor NothingChosenColour(249, 213, 233);

// The order matters: any mode up to ModeEditYear works on the year, so the year combo and
// description are editable and take the focus. The higher modes work on a month of a year that
// already exists.
constexpr int ModeNewYear = 0, ModeEditYear = 1, ModeNewMonth = 2, ModeEditMonth = 3;

// Reads the text of a company field. A QPlainTextEdit (the address memo) gives its plain text.
// Every other control is cast to QLineEdit without a check, so each entry of m_companyFields must
// be one of these two kinds, as CreateProjectPage builds them.
QString TextOf(const QWidget *control)
{
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText();
    return static_cast<const QLineEdit *>(control)->text();
}

// The writing counterpart of TextOf, with the same rule: a plain-text memo or a QLineEdit, nothing
// else.
void SetTextOf(QWidget *control, const QString &text)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(text);
    else
        static_cast<QLineEdit *>(control)->setText(text);
}

// Starts from the parent's palette, not the combo's own. Clearing the pink therefore restores the
// parent's look instead of keeping a pink palette left from an earlier call.
void SetComboColour(QComboBox *combo, bool nothingChosen)
{
    // When nothing is chosen, the button, base and window roles are all painted pink, so the
    // closed combo shows the colour whatever the style draws it with.
    QPalette palette = combo->parentWidget()->palette();
    if (nothingChosen)
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
            palette.setColor(role, NothingChosenColour);
    combo->setPalette(palette);
}

// Chooses the item whose data equals object. If no item carries it, the first item is chosen, or
// none (-1) when the combo is empty. For example, a preselect value of -1 falls back to item 0
// unless some item carries -1 as data.
void SelectItemObject(QComboBox *combo, int object)
{
    const int index = combo->findData(object);
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

// A bold caption label for a grid title. Its parent owns it.
QLabel *Caption(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------
// Pure rules

bool YearOverviewFieldShown(const QString &field, int methodology, int companyType)
{
    // Decides which columns of the year-overview tables are visible. A bioliquids generator hides
    // every standards and voluntary-scheme column. Otherwise the methodology picks one of the two
    // sets.
    const bool generator = companyType == ctBioliquidsGenerator;
    const bool standards = !VoluntarySchemesReported(methodology);
    // This column is never shown, whatever the methodology or company type.
    if (field == u"OverallVolumePercentage")
        return false;
    // Hidden only for the bioliquids generator type.
    if (field == u"DataReportedPercent")
        return !generator;
    // The standards columns appear only when the methodology reports no voluntary schemes and the
    // company is not a generator.
    for (const char *name : {"MeetingStandardsPercent", "MeetingSocStdPercent", "Standard", "EnvLevel", "SocLevel"})
        if (field == QLatin1String(name))
            return standards && !generator;
    // The voluntary-scheme columns follow the opposite rule to the standards columns; the
    // generator still hides them.
    if (field == u"MeetingVScPercent" || field == u"VScLevel")
        return !standards && !generator;
    // Any field not named above is always shown.
    return true;
}

// ---------------------------------------------------------------------------
// The project page

void TfmMain::CreateProjectPage()
{
    // This binding later connects the page's named controls to the project's properties
    // (FillProjectPage) and passes each change back (ProjectControlChanged).
    m_projectBinding = std::make_unique<TfmAncestor>(this, nullptr);
    auto *scroll = new QScrollArea(tsProject);
    scroll->setObjectName(QStringLiteral("sbProject"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    (new QVBoxLayout(tsProject))->addWidget(scroll);
    // The content widget has no parent until scroll->setWidget at the end of this method takes
    // ownership of it.
    auto *content = new QWidget;
    auto *columns = new QHBoxLayout(content);
    auto *left = new QWidget(content);
    auto *right = new QWidget(content);
    // The two columns get equal stretch, so each takes half the width.
    columns->addWidget(left, 1);
    columns->addWidget(right, 1);
    // One change handler is shared by both column builders. The handlers it reaches decide what a
    // change means.
    auto changed = [this](QWidget *control) { ProjectControlChanged(control); };

    // The margin call below relies on the builder having given left a QFormLayout; the static_cast
    // does not check this.
    TFormBuilder l(left);
    static_cast<QFormLayout *>(left->layout())->setContentsMargins(0, 0, 0, 0);
    l.BeginGroup(QStringLiteral("gbProject"), QStringLiteral("Project"));
    // The name has a handler of its own (it runs also while Busy).
    edProjectName = l.Field({.name = QStringLiteral("ProjectName"),
                             .editor = TEditorKind::Edit,
                             .caption = QStringLiteral("Project name:")})
                        .Editor<QLineEdit>();
    // Connected directly, so the project caption follows every keystroke, also while Busy.
    connect(edProjectName, &QLineEdit::textChanged, this, [this] { ProjectNameChanged(); });
    // Fields built from here on report to ProjectControlChanged. The name field, built before this
    // call, reaches only its own handler.
    l.OnChange(changed);
    l.Field({.name = QStringLiteral("Description"),
             .editor = TEditorKind::Memo,
             .caption = QStringLiteral("Description:"),
             .lines = 3});
    // ApplyProjectPageState colours this combo and cbCountryOrigin pink when nothing is chosen. A
    // change to either one reapplies the project defaults.
    cbFuelTypeProduced = l.Field({.name = QStringLiteral("FuelTypeProduced"),
                                  .editor = TEditorKind::Combo,
                                  .caption = QStringLiteral("Default fuel type:")})
                             .Editor<QComboBox>();
    cbCountryOrigin = l.Field({.name = QStringLiteral("CountryOrigin"),
                               .editor = TEditorKind::Combo,
                               .caption = QStringLiteral("Default country of origin:")})
                          .Editor<QComboBox>();
    l.End();

    // Kept as a member so ApplyProjectPageState can hide the group's whole form row.
    gbNewProject = l.BeginGroup(QStringLiteral("gbNewProject"), QStringLiteral("New project"));
    l.Label(QStringLiteral("laNewProjectHint"), QStringLiteral("Fill in this screen and press create a new year"));
    // This button mirrors acFileNewYear: it copies the action's text and icon, follows its enabled
    // state through enabledChanged, and a click triggers the action.
    ImageButton *newYear = l.Button(QStringLiteral("bbNewYear"), acFileNewYear->text());
    newYear->setIcon(acFileNewYear->icon());
    newYear->setEnabled(acFileNewYear->isEnabled());
    connect(newYear, &QPushButton::clicked, acFileNewYear, &QAction::trigger);
    connect(acFileNewYear, &QAction::enabledChanged, newYear, &QWidget::setEnabled);
    l.End();

    l.BeginGroup(QStringLiteral("gbFileState"), QStringLiteral("File"));
    // Makes a selectable value label in the given member and adds a form row for it. The row's
    // caption widget is named after the value with "Caption" appended.
    auto value = [&l](QLabel *&member, const char *name, const char *caption) {
        member = l.Make<QLabel>(QLatin1String(name));
        member->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l.Row(QLatin1String(name) + QStringLiteral("Caption"), QLatin1String(caption), {member});
    };
    value(laProgramVersion, "laProgramVersion", "Program version:");
    value(laDefaultsVersion, "laDefaultsVersion", "Background data:");
    value(laLastModification, "laLastModification", "Last modification:");
    value(laPasswordState, "laPasswordState", "Password:");
    ImageButton *protect =
        l.Button(QStringLiteral("bbProtectProject"), QStringLiteral("Protect this file with a password"));
    connect(protect, &QPushButton::clicked, this, [this] { ProtectProjectClick(); });
    l.End();

    // OnChange is set before any field is added, so every company field reports to the shared
    // handler.
    TFormBuilder r(right);
    r.OnChange(changed);
    static_cast<QFormLayout *>(right->layout())->setContentsMargins(0, 0, 0, 0);
    r.BeginGroup(QStringLiteral("gbCompany"), QStringLiteral("Company"));
    // The order must match CompanyKeys. Saving and loading pair each field with its settings key
    // by index.
    const std::array<std::pair<const char *, const char *>, 8> company = {{{"CompanyName", "Company name:"},
                                                                           {"CompanyAddress", "Address:"},
                                                                           {"CompanyZip", "Postcode:"},
                                                                           {"CompanyCity", "City:"},
                                                                           {"CompanyCountry", "Country:"},
                                                                           {"CompanyContact", "Contact:"},
                                                                           {"CompanyPhone", "Phone:"},
                                                                           {"CompanyEmail", "E-mail:"}}};
    // Only the address is a memo. Every field is given .lines = 3, and only the memo kind is
    // multi-line.
    for (const auto &[name, caption] : company) {
        const bool memo = qstrcmp(name, "CompanyAddress") == 0;
        // Collects the editors in array order, so m_companyFields[i] belongs to CompanyKeys[i].
        m_companyFields << r.Field({.name = QLatin1String(name),
                                    .editor = memo ? TEditorKind::Memo : TEditorKind::Edit,
                                    .caption = QLatin1String(caption),
                                    .lines = 3})
                               .editor;
    }
    r.BeginBar(QStringLiteral("paCompanyButtons"));
    bbSaveCompanyData = r.Button(QStringLiteral("bbSaveCompanyData"), QStringLiteral("&Save company data"));
    // Stays disabled until a company field or the company type changes, and is disabled again
    // after a successful save or a load.
    bbSaveCompanyData->setEnabled(false);
    connect(bbSaveCompanyData, &QPushButton::clicked, this, [this] { SaveCompanyDataClick(); });
    ImageButton *load = r.Button(QStringLiteral("bbLoadCompanyData"), QStringLiteral("&Load company data"));
    connect(load, &QPushButton::clicked, this, [this] { LoadCompanyDataClick(); });
    // The first End closes the button bar, the second closes the company group.
    r.End();
    r.End();

    r.BeginGroup(QStringLiteral("gbTypeOfCompany"), QStringLiteral("Company type"));
    const std::array<std::pair<const char *, const char *>, 4> types = {{
        {"rbCompanyType__CTHO930", "Renewable fuel suppliers  (HO930) \u2013 Reporting under the Vantor"},
        {"rbCompanyType__CTHO10", "Fossil fuel supplier (HO10) \u2013 Reporting under the Vantor"},
        {"rbCompanyType__CTElecGen", "Bioliquids for electricity generation \u2013 Reporting under the RO"},
        {"rbCompanyType__BOS", "Renewable fuel suppliers \u2013 Reporting under the Vantor"},
    }};
    for (const auto &[name, caption] : types) {
        // A button's index in m_companyTypeButtons is its company-type value: 0 to 3 in the order
        // of types. This value is passed to CompanyTypeChecked and used by CheckRadioIndex.
        const int type = int(m_companyTypeButtons.size());
        QRadioButton *button = r.Radio(QLatin1String(name), QString::fromUtf8(caption), type);
        // Switching buttons emits toggled on both the old and the new button. Only the newly
        // checked one passes on its type, so a switch is handled once.
        connect(button, &QRadioButton::toggled, this, [this, type](bool checked) {
            if (checked)
                CompanyTypeChecked(type);
        });
        m_companyTypeButtons << button;
    }
    // The fourth type starts hidden. ApplyProjectPageState shows it when IrishCompanyTypeVisible
    // is set, and sets the first three from UKCompanyTypesVisible.
    m_companyTypeButtons[3]->hide();
    r.End();
    // Each column gets a trailing expanding spacer that pushes its groups to the top.
    static_cast<QFormLayout *>(left->layout())
        ->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    static_cast<QFormLayout *>(right->layout())
        ->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Set last, once content holds both finished columns.
    scroll->setWidget(content);
}

void TfmMain::FillProjectPage()
{
    // Without a project the page keeps whatever it showed before.
    TElemProject *project = dmMarlo()->Project();
    if (!project)
        return;
    // Setting the text fires textChanged, so ProjectNameChanged writes the same caption back to
    // the project.
    edProjectName->setText(project->CaptionProp()->AsText());
    SelectElementNode(project);
    // The list combos are refilled for the project's defaults version before the values are
    // loaded, so each stored value can find its item.
    m_projectBinding->BindControls(project, tsProject);
    m_projectBinding->RefillListCombos(project->DefaultsVersion());
    m_projectBinding->LoadAllValues();
    // Checking the stored type fires CompanyTypeChecked. It finds the type unchanged and therefore
    // does not reapply the defaults.
    CheckRadioIndex(m_companyTypeButtons, project->CompanyTypeProp()->AsInteger());
}

void TfmMain::ApplyProjectPageState(const TUIState &state)
{
    // Only copies a state computed elsewhere into the page's controls and visibility.
    laPasswordState->setText(state.PasswordText);
    SetComboColour(cbCountryOrigin, state.CountryPink);
    SetComboColour(cbFuelTypeProduced, state.FuelTypePink);
    laProgramVersion->setText(state.VersionLabel);
    laDefaultsVersion->setText(state.DefaultsLabel);
    laLastModification->setText(state.LastModificationLabel);
    // A hidden row of the column's form takes no room.
    if (auto *column = qobject_cast<QFormLayout *>(gbNewProject->parentWidget()->layout()))
        column->setRowVisible(gbNewProject, state.NewProjectGroupVisible);
    // The first three buttons form one group of types, made visible or hidden together.
    for (int i = 0; i < 3; ++i)
        m_companyTypeButtons[i]->setVisible(state.UKCompanyTypesVisible);
    m_companyTypeButtons[3]->setVisible(state.IrishCompanyTypeVisible);
}

void TfmMain::ProjectNameChanged()
{
    // The caption is written even while Busy, so the project always holds the edit's text. Only a
    // change outside Busy marks the project modified and refreshes the UI.
    TElemProject *project = dmMarlo() ? dmMarlo()->Project() : nullptr;
    if (!project)
        return;
    project->CaptionProp()->SetAsText(edProjectName->text());
    if (Busy())
        return;
    project->SetModified();
    UpdateUIState();
}

void TfmMain::ProjectControlChanged(QWidget *control)
{
    TElemProject *project = dmMarlo() ? dmMarlo()->Project() : nullptr;
    // Ignored while Busy, without a project, or while the binding itself is writing controls, for
    // example during LoadCompanyDataClick. This stops loaded values from being echoed back as
    // edits.
    if (Busy() || !project || m_projectBinding->IsUpdating())
        return;
    // The binding writes the control's value into the project property bound to it.
    m_projectBinding->ControlChanged(project, control);
    // Both combos hold project defaults, so changing either reapplies them.
    if (control == cbFuelTypeProduced || control == cbCountryOrigin)
        ReapplyProjectDefaults();
    // Only edits to the eight company fields make the company data savable.
    if (m_companyFields.contains(control))
        bbSaveCompanyData->setEnabled(true);
    UpdateUIState();
}

void TfmMain::CompanyTypeChecked(int companyType)
{
    // The project's defaults were applied for the type it holds: the page
    // showing that type (as after an open) asks for no second pass over them.
    bool changed = true;
    // Without a project, changed stays true. ReapplyProjectDefaults then finds no project and does
    // nothing.
    if (TElemProject *project = dmMarlo() ? dmMarlo()->Project() : nullptr) {
        changed = project->CompanyTypeProp()->AsInteger() != companyType;
        // A choice of the person is data to save; the page showing the
        // stored type is not.
        if (!Busy() && changed)
            project->SetModified();
        // The type is stored even while Busy, so the project always matches the checked button.
        project->CompanyTypeProp()->SetAsInteger(companyType);
    }
    // While Busy the save button and UI state are left alone, because the page is showing stored
    // data.
    if (!Busy()) {
        bbSaveCompanyData->setEnabled(true);
        UpdateUIState();
    }
    // Tree captions are refreshed for every check, also while Busy.
    RefreshTreeCaptions();
    if (changed)
        ReapplyProjectDefaults();
}

void TfmMain::ReapplyProjectDefaults()
{
    // Does nothing without a project.
    if (TElemProject *project = dmMarlo() ? dmMarlo()->Project() : nullptr)
        project->ApplyDefaults(false);
}

void TfmMain::SaveCompanyDataClick()
{
    // Writes the eight field texts under their paired keys and the checked button's index, then
    // flushes the store.
    TSettingsStore &settings = m_ui.Settings();
    for (std::size_t i = 0; i < CompanyKeys.size(); ++i)
        settings.WriteString(QLatin1String(CompanyKeys[i]), TextOf(m_companyFields[int(i)]));
    settings.WriteInteger(CompanyTypeKey, CheckedRadioIndex(m_companyTypeButtons));
    // The store has warned of a failed write; the button stays for a retry.
    if (settings.Flush())
        bbSaveCompanyData->setEnabled(false);
}

void TfmMain::LoadCompanyDataClick()
{
    // Fields are written inside the Updating scope. ProjectControlChanged then returns early, so
    // no single field is pushed or enables the save button midway.
    TElemProject *project = dmMarlo()->Project();
    {
        auto quiet = m_projectBinding->Updating();
        for (std::size_t i = 0; i < CompanyKeys.size(); ++i)
            SetTextOf(m_companyFields[int(i)], m_ui.ReadSetting(QLatin1String(CompanyKeys[i]), QString()));
    }
    // Once the scope has ended, all eight fields are passed to the project in one pass.
    if (project)
        for (QWidget *field : std::as_const(m_companyFields))
            m_projectBinding->ControlChanged(project, field);
    // The value is -1 when the settings hold no type. The project is given the same value that the
    // buttons are set from.
    const int companyType = m_ui.ReadSettingInteger(CompanyTypeKey, -1);
    CheckRadioIndex(m_companyTypeButtons, companyType);
    if (project)
        project->CompanyTypeProp()->SetAsInteger(companyType);
    // The fields now match the settings, so there is nothing to save.
    bbSaveCompanyData->setEnabled(false);
    UpdateUIState();
}

void TfmMain::ProtectProjectClick()
{
    TElemProject *project = dmMarlo() ? dmMarlo()->Project() : nullptr;
    if (!project)
        return;
    // The dialog edits a copy of the current password. A cancel leaves the project unchanged.
    QString password = project->Password();
    if (!EditProjectPassword(password))
        return;
    project->SetPassword(password);
    UpdateUIState();
}

// ---------------------------------------------------------------------------
// The year/month page

void TfmMain::CreateYearMonthPage()
{
    auto *content = new QWidget(tsEditYearMonth);
    auto *page = new QVBoxLayout(tsEditYearMonth);
    page->addWidget(content);
    // The trailing stretch keeps the groups at the top of the page.
    page->addStretch(1);
    TFormBuilder b(content);
    b.BeginGroup(QStringLiteral("gbYear"), QStringLiteral("Year"));
    // Made without a row; the loop below adds the labelled rows for it and the description.
    cbYears = b.Make<QComboBox>(QStringLiteral("cbYears"));
    // As wide as its longest title: a year of four digits, or a title
    // with the obligation period's dates.
    // The titles decide its width (below, when it is filled), not the page's least width.
    cbYears->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The least width of four characters fits a four-digit year. FillYearsComboo sets a wider
    // maximum.
    cbYears->setMinimumContentsLength(4);
    edYearDescription = b.Make<QLineEdit>(QStringLiteral("edYearDescription"));
    // The description takes the row.
    for (const auto &[control, name, caption, stretch] :
         {std::tuple<QWidget *, const char *, const char *, bool>{cbYears, "laYears", "&Year:", false},
          std::tuple<QWidget *, const char *, const char *, bool>{edYearDescription, "laYearDescription",
                                                                  "&Description:", true}}) {
        // The buddy lets the label's mnemonic (&Year, &Description) move the focus to its control.
        const TFieldRow row = b.Row(QLatin1String(name), QLatin1String(caption), {control});
        row.label->setBuddy(control);
        // The description gets stretch 1 and the row's closing stretch gets 0, so the edit fills
        // the rest of the row.
        if (stretch) {
            auto *cell = static_cast<QHBoxLayout *>(row.cell->layout());
            cell->setStretchFactor(control, 1);
            cell->setStretch(cell->count() - 1, 0); // the row's closing stretch
        }
    }
    b.End();
    // Kept as a member so FillMonthsCombo can hide it in ModeEditYear.
    gbMonth = b.BeginGroup(QStringLiteral("gbMonth"), QStringLiteral("Month"));
    cbMonths = b.Make<QComboBox>(QStringLiteral("cbMonths"));
    cbMonths->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Period titles are long, so the least width is 24 characters.
    cbMonths->setMinimumContentsLength(24);
    b.Row(QStringLiteral("laMonths"), QStringLiteral("&Period:"), {cbMonths}).label->setBuddy(cbMonths);
    b.End();
    b.BeginBar(QStringLiteral("paYearMonthButtons"));
    // ShowYearMonthPage shows Create in the two new modes and Ok in the two edit modes.
    bbCreate = b.Button(QStringLiteral("bbCreate"), QStringLiteral("&Create"));
    bbOk = b.Button(QStringLiteral("bbOk"), QStringLiteral("&Ok"));
    ImageButton *cancel = b.Button(QStringLiteral("bbCancel"), QStringLiteral("&Cancel"));
    b.End();

    // The combo is always fitted to its new title. The months are refilled only outside Busy,
    // because ShowYearMonthPage and FillYearsCombo set the year while Busy and fill the months
    // themselves when needed.
    connect(cbYears, &QComboBox::currentIndexChanged, this, [this] {
        FitYearsComboToTitle();
        if (!Busy())
            FillMonthsCombo();
    });
    connect(bbCreate, &QPushButton::clicked, this, [this] { CreateYearMonthClick(); });
    connect(bbOk, &QPushButton::clicked, this, [this] { OkYearMonthClick(); });
    // Cancel returns to the project page and writes nothing.
    connect(cancel, &QPushButton::clicked, this, [this] { ShowProjectPage(); });
}

void TfmMain::FillYearsCombo()
{
    const TdmMarlo *dm = dmMarlo();
    const TElemProject *project = dm->Project();
    const TSchemeType scheme = dm->SchemeType();
    // The type is 0 without a project. Together with the scheme it forms the cache key checked
    // below.
    const int companyType = project ? project->CompanyTypeProp()->AsInteger() : 0;
    // The scheme counts too: a project of the other scheme may have the same
    // company type (none) and still needs the other list.
    if (companyType == m_yearsComboCompanyType && scheme == m_yearsComboScheme)
        return;
    m_yearsComboCompanyType = companyType;
    m_yearsComboScheme = scheme;
    const QDate today = Clock().Today();
    // Keeps the selected year code. On the first fill nothing is selected, so the code comes from
    // the first day of the previous month: any day in a year's first month gives the last month of
    // the year before.
    const int remembered = cbYears->currentIndex() >= 0
                               ? cbYears->currentData().toInt()
                               : YearCodeOfDate(QDate(today.year(), today.month(), 1).addMonths(-1), scheme);
    // Keeps the months handler from refilling while the items are replaced.
    TBusyRestoring busy(*this);
    FillCombo(cbYears, YearComboItems(scheme, today.year()));
    // As wide as its longest title, not the page: the layout would keep the
    // width of the titles it had before.
    const QFontMetrics metrics = cbYears->fontMetrics();
    // The maximum width is the widest title plus the combo's frame, and never less than the
    // combo's least size hint.
    int widest = 0;
    for (int i = 0; i < cbYears->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(cbYears->itemText(i)));
    cbYears->setMaximumWidth(std::max(cbYears->minimumSizeHint().width(), widest + YearsComboFrame()));
    const int index = cbYears->findData(remembered);
    // When the remembered code is not in the new list, the last item is chosen.
    cbYears->setCurrentIndex(index >= 0 ? index : cbYears->count() - 1);
    FitYearsComboToTitle();
    SetComboDropDownWidth(cbYears);
}

// What the combo adds around its text: its least size hint is that of a few
// characters.
int TfmMain::YearsComboFrame() const
{
    // With AdjustToMinimumContentsLengthWithIcon, the size hint is the minimum contents length in
    // characters plus the frame. Subtracting the characters leaves the frame. For example, a hint
    // of 80 px with an 'x' of 7 px and length 4 gives 80 - 28 = 52 px.
    const QFontMetrics metrics = cbYears->fontMetrics();
    return cbYears->sizeHint().width() - cbYears->minimumContentsLength() * metrics.horizontalAdvance(QLatin1Char('x'));
}

// The chosen title shows whole: a UK year before 2019 has the obligation
// period's dates in its title, far longer than a year of four digits. The
// four titles of before 2012 that also name their guidance would widen the
// window; they are cut short, and the list shows them whole.
void TfmMain::FitYearsComboToTitle()
{
    const QFontMetrics metrics = cbYears->fontMetrics();
    // The title width is capped at 64 average characters, so a very long title cannot widen the
    // window.
    const int title = std::min(metrics.horizontalAdvance(cbYears->currentText()), 64 * metrics.averageCharWidth());
    // Never above the maximum set in FillYearsCombo. For example, a 150 px title with a 52 px
    // frame asks for 202 px.
    cbYears->setMinimumWidth(std::min(cbYears->maximumWidth(), title + YearsComboFrame()));
}

void TfmMain::FillMonthsCombo()
{
    // The month group is hidden only while a year is edited, and the months are not filled then.
    gbMonth->setVisible(m_yearMonthPageMode != ModeEditYear);
    if (m_yearMonthPageMode == ModeEditYear)
        return;
    TBusyRestoring busy(*this);
    cbMonths->clear();
    // With no year chosen the months stay empty, and CreateYearMonthClick then does nothing.
    if (cbYears->currentIndex() < 0)
        return;
    FillCombo(cbMonths, dmMarlo()->FillPeriodCombo(cbYears->currentData().toInt()));
    // The preselect value comes from ShowYearMonthPage. A value of -1, or a period not in the
    // list, selects the first item.
    SelectItemObject(cbMonths, m_periodToPreselect);
    SetComboDropDownWidth(cbMonths);
}

void TfmMain::ShowYearMonthPage(TElemYear *year, TElemMonth *month, int mode)
{
    // Without a project the page is not shown.
    const TElemProject *project = dmMarlo()->Project();
    if (!project)
        return;
    {
        TBusyClearing busy(*this);
        // A request without a year becomes a new year. An edit-month request without a month
        // becomes a new month.
        if (!year)
            mode = ModeNewYear;
        else if (mode == ModeEditMonth && !month)
            mode = ModeNewMonth;
        m_yearMonthPageMode = mode;
        bbCreate->setVisible(mode == ModeNewYear || mode == ModeNewMonth);
        bbOk->setVisible(mode == ModeEditYear || mode == ModeEditMonth);
        // The year combo and description are editable only in the two year modes, whose values are
        // at most ModeEditYear.
        cbYears->setEnabled(mode <= ModeEditYear);
        edYearDescription->setEnabled(mode <= ModeEditYear);
        edYearDescription->setText(year ? year->DescriptionProp()->AsText() : QString());
        // An existing year is preselected by its own code, a new one by the project's next year
        // code.
        SelectItemObject(cbYears, year ? year->YearCode() : project->NextYearCode());
        // The value is -1 when a year is edited or when there is no year. An edited month gives
        // its own number, and a new month in an existing year gives the year's next month number.
        m_periodToPreselect = mode == ModeEditYear || !year ? -1 : month ? month->Number() : year->NextMonthNumber();
        // Called directly because the year combo's handler skipped the refill while Busy.
        FillMonthsCombo();
    }
    pcMain->SetActivePage(tsEditYearMonth);
    (mode <= ModeEditYear ? static_cast<QWidget *>(cbYears) : cbMonths)->setFocus();
}

void TfmMain::ShowYearPage(TElemYear *year)
{
    // A null year opens the page to create one.
    ShowYearMonthPage(year, nullptr, year ? ModeEditYear : ModeNewYear);
}

void TfmMain::ShowMonthPage(TElemYear *year, TElemMonth *month)
{
    const TElemProject *project = dmMarlo()->Project();
    // Without a year, the project's last child is taken. If that child is not a TElemYear the cast
    // gives null and no page opens.
    if (!year && project && project->ChildCount() > 0)
        year = dynamic_cast<TElemYear *>(project->ChildElement(project->ChildCount() - 1));
    if (year)
        ShowYearMonthPage(year, month, month ? ModeEditMonth : ModeNewMonth);
}

bool TfmMain::YearCodeIsFree(int yearCode, const TElemYear *except)
{
    const TElemProject *project = dmMarlo()->Project();
    // The except year is skipped, so a year being edited may keep its own code. The first clash
    // warns and returns false.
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

bool TfmMain::MonthNumberIsFree(const TElemYear *year, int number, const TElemMonth *except)
{
    // The same rule as YearCodeIsFree, applied to the months of one year.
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

void TfmMain::CreateYearMonthClick()
{
    TElemProject *project = dmMarlo()->Project();
    const int mode = m_yearMonthPageMode;
    // Acts only in the two new modes and only when both a year and a period are chosen. A new year
    // needs the period too, because it is created together with its first month.
    if (!project || (mode != ModeNewYear && mode != ModeNewMonth) || cbYears->currentIndex() < 0 ||
        cbMonths->currentIndex() < 0)
        return;
    const int yearCode = cbYears->currentData().toInt();
    const int number = cbMonths->currentData().toInt();
    TElemMonth *month = nullptr;
    {
        TBusyClearing busy(*this);
        TElemYear *year = nullptr;
        if (mode == ModeNewYear) {
            // A clash returns before anything is created, so no empty year is left behind.
            if (!YearCodeIsFree(yearCode, nullptr))
                return;
            year = CreateElement<TElemYear>(project, dmNone);
            year->SetYearCode(yearCode);
            year->DescriptionProp()->SetAsText(TrimBlanks(edYearDescription->text()));
            // The children are sorted once the code is set, so the years stay in order of their
            // codes.
            project->SortChildren();
        } else {
            // A new month goes into the existing year with the chosen code. A missing year or a
            // period already taken stops the creation.
            year = project->YearByCode(yearCode);
            if (!year || !MonthNumberIsFree(year, number, nullptr))
                return;
        }
        month = CreateElement<TElemMonth>(year, dmNone);
        // A month's caption is the text of its period number.
        month->CaptionProp()->SetAsText(QString::number(number));
        year->SortChildren();
        // The tree is rebuilt with the new month, which is created even when the year already
        // existed.
        RefreshProjectTree(month);
    }
    // Runs after the Busy scope has ended.
    UpdateUIState();
}

void TfmMain::OkYearMonthClick()
{
    // The tree's selected element decides what is edited, not the page mode.
    TElement *selected = SelectedElement();
    {
        TBusyClearing busy(*this);
        if (auto *year = dynamic_cast<TElemYear *>(selected)) {
            if (cbYears->currentIndex() < 0)
                return;
            const int yearCode = cbYears->currentData().toInt();
            if (!YearCodeIsFree(yearCode, year))
                return;
            // Only a change of year code reapplies the defaults.
            const bool moved = yearCode != year->YearCode();
            year->SetYearCode(yearCode);
            year->DescriptionProp()->SetAsText(edYearDescription->text());
            // Re-sorted because a new code can move the year among its siblings.
            dmMarlo()->Project()->SortChildren();
            // Other dates, maybe another defaults version.
            if (moved)
                year->ApplyDefaults(false);
        } else if (auto *month = dynamic_cast<TElemMonth *>(selected)) {
            if (cbMonths->currentIndex() < 0 || !month->Year())
                return;
            const int number = cbMonths->currentData().toInt();
            if (!MonthNumberIsFree(month->Year(), number, month))
                return;
            // As for years, only a change of period reapplies the defaults, after the year's
            // months are re-sorted.
            const bool moved = number != month->Number();
            month->CaptionProp()->SetAsText(QString::number(number));
            month->Year()->SortChildren();
            if (moved)
                month->ApplyDefaults(false);
        } else {
            // Any other selection leaves everything unchanged.
            return;
        }
        // Marked modified even when nothing was changed.
        selected->SetModified();
        RefreshProjectTree(selected);
    }
    UpdateUIState();
}

// ---------------------------------------------------------------------------
// The year-overview page

void TfmMain::CreateYearOverviewPage()
{
    // Both tables are owned by the main window. CreateAnnualReportFields gives them their fields.
    taAnnualReport1 = new TMemTable(this);
    taAnnualReport1->setObjectName(QStringLiteral("taAnnualReport1"));
    taAnnualReport2 = new TMemTable(this);
    taAnnualReport2->setObjectName(QStringLiteral("taAnnualReport2"));
    CreateAnnualReportFields(*taAnnualReport1, *taAnnualReport2);
    // These labels of table 2 replace the labels set when the fields were created; the Standard
    // column gets an empty title.
    taAnnualReport2->setFieldLabel(QStringLiteral("Standard"), QString());
    taAnnualReport2->setFieldLabel(QStringLiteral("VScLevel"), QStringLiteral("Meeting voluntary scheme"));
    taAnnualReport2->setFieldLabel(QStringLiteral("LandUse"), QStringLiteral("Land use 01/01/08"));

    auto *page = new QVBoxLayout(tsDataSheetResults);
    // Hidden until a year has chains without a result. Plain text keeps chain names and reasons
    // literal.
    laYearOverviewNote = new QLabel(tsDataSheetResults);
    laYearOverviewNote->setObjectName(QStringLiteral("laYearOverviewNote"));
    laYearOverviewNote->setWordWrap(true);
    laYearOverviewNote->setTextFormat(Qt::PlainText);
    laYearOverviewNote->hide();
    page->addWidget(laYearOverviewNote);
    // Adds a bold caption and a grid showing a table through a model the grid owns. Headers are
    // centred and wrap, at least three lines high, with 100 px sections. The grid gets stretch 1,
    // so the two grids share the spare height.
    auto grid = [this, page](QTableView *&member, const char *name, TMemTable *table, const QString &caption) {
        page->addWidget(Caption(tsDataSheetResults, caption));
        member = new QTableView(tsDataSheetResults);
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

    paYearOverviewButtons = new QWidget(tsDataSheetResults);
    paYearOverviewButtons->setObjectName(QStringLiteral("paYearOverviewButtons"));
    auto *bar = new QHBoxLayout(paYearOverviewButtons);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);
    // The Print and Export buttons are both connected to PrintYearOverview.
    for (const auto &[name, caption] : {std::pair{"bbPrint", "&Print"}, std::pair{"bbExport", "&Export"}}) {
        auto *button = new ImageButton(QLatin1String(caption), paYearOverviewButtons);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [this] { PrintYearOverview(); });
        bar->addWidget(button);
    }
    // ShowYearOverviewPage hides this bar for the bioliquids generator type.
    page->addWidget(paYearOverviewButtons);
}

namespace {

// Each column at least as wide as the longest word of its title (titles
// wrap at blanks, never inside a word) and as its cells.
void FitColumnsToTitles(QTableView *grid)
{
    // Columns are only ever widened, never narrowed, and the header's least height becomes that of
    // its tallest wrapped title.
    QHeaderView *header = grid->horizontalHeader();
    const QFontMetrics metrics(header->font());
    // The padding is the header margin on both sides plus 8 px of slack.
    const int padding = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    // Starts from the same three-line height that CreateYearOverviewPage sets.
    int high = 3 * metrics.lineSpacing() + 6;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // Titles wrap only at blanks, so the column must fit the longest single word.
        int word = 0;
        for (const QString &part :
             grid->model()->headerData(column, Qt::Horizontal).toString().split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, metrics.horizontalAdvance(part));
        // The widest of three widths wins: the 100 px default, the longest word plus padding, and
        // the cells' size hint. For example, a 120 px word with 16 px of padding asks for 136 px.
        const int wanted = std::max({header->defaultSectionSize(), word + padding,
                                     static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column)});
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
        // The header as high as the title wrapped in its column.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, header->sectionSize(column) - padding, 10000),
                                                   Qt::AlignCenter | Qt::TextWordWrap,
                                                   grid->model()->headerData(column, Qt::Horizontal).toString());
        // Half a line more than the wrapped text, so the last line is not clipped.
        high = std::max(high, wrapped.height() + padding + metrics.lineSpacing() / 2);
    }
    header->setMinimumHeight(high);
}

} // namespace

void TfmMain::ShowYearOverviewPage()
{
    TdmMarlo *dm = dmMarlo();
    // When the selection is not a year both tables stay empty, and no note is shown.
    auto *year = dynamic_cast<TElemYear *>(SelectedElement());
    const int companyType = dm->Project() ? dm->Project()->CompanyTypeProp()->AsInteger() : 0;
    // The print and export bar is hidden for the bioliquids generator type.
    paYearOverviewButtons->setVisible(companyType != ctBioliquidsGenerator);
    // The old rows are cleared so a non-year selection shows nothing stale.
    taAnnualReport1->clear();
    taAnnualReport2->clear();
    TChainsWithoutResult withoutResult;
    if (year) {
        // Fills both tables and collects the chains that were left out for lack of a result.
        dm->FillYearOverview(year, taAnnualReport1, taAnnualReport2, &withoutResult);
        // The methodology comes from the year code and decides which columns
        // YearOverviewFieldShown keeps.
        const int methodology = TDefVersion::MethodologyOfCode(year->YearCode());
        for (TMemTable *table : {taAnnualReport1, taAnnualReport2})
            for (int i = 0; i < table->fieldCount(); ++i)
                table->setFieldVisible(table->field(i).name,
                                       YearOverviewFieldShown(table->field(i).name, methodology, companyType));
    }
    // The tables count no chain without a carbon intensity: say which.
    QStringList left;
    // Each line reads "chain (month): reason".
    for (const TChainWithoutResult &c : std::as_const(withoutResult))
        left << QStringLiteral("%1 (%2): %3").arg(c.Chain, c.Month, c.Reason);
    // The text is always built but shown only when at least one chain was left out.
    laYearOverviewNote->setText(ChainsWithoutResultText(withoutResult.size()) +
                                QStringLiteral(" The tables leave such a chain out until it has one.\n") +
                                left.join(u'\n'));
    laYearOverviewNote->setVisible(!withoutResult.isEmpty());
    pcMain->SetActivePage(tsDataSheetResults);
    // Runs after the tables are filled, so the widths fit the current titles and cells.
    for (QTableView *grid : {grAnnualReport1, grAnnualReport2})
        FitColumnsToTitles(grid);
}

void TfmMain::PrintYearOverview()
{
    // Does nothing unless a year is selected.
    if (const auto *year = dynamic_cast<const TElemYear *>(SelectedElement()))
        m_ui.ReportYearOverview(year->YearCode());
}
