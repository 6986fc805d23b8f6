// The main window's project page: the project, the company data and the
// file labels, bound to the open project's properties by their names.

#include "ProjectPage.h"

#include "BoundWidgets.h"
#include "FormBuilder.h"
#include "FormRoutines.h"
#include "UserInterface.h"
#include "uElemProject.h"
#include "uSimplePageControl.h"
#include "udmMarlo.h"
#include "ufmAncestor.h"
#include "ufmSetPassword.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

// The settings keys of the eight company fields, in the order of m_companyFields.
constexpr std::array<const char *, 8> CompanyKeys = {"Company\\Name",  "Company\\Address", "Company\\Zip",
                                                     "Company\\City",  "Company\\Country", "Company\\Contact",
                                                     "Company\\Phone", "Company\\Email"};
// Settings key of the company type, saved and loaded with the eight company fields.
const QString CompanyTypeKey = QStringLiteral("Company\\CompanyType");

// The light pink of a list combo with nothing chosen.
const QColor NothingChosenColour(249, 213, 233);

// The address is a plain-text memo and every other company field a line edit; anything not a memo
// is taken as a line edit.
QString TextOf(const QWidget *control)
{
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText();
    return static_cast<const QLineEdit *>(control)->text();
}

// The write side of TextOf, with the same memo-or-line-edit split.
void SetTextOf(QWidget *control, const QString &text)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(text);
    else
        static_cast<QLineEdit *>(control)->setText(text);
}

// Starts from the parent's palette each time, so clearing the pink brings back the normal colours
// instead of keeping the last ones.
void SetComboColour(QComboBox *combo, bool nothingChosen)
{
    QPalette palette = combo->parentWidget()->palette();
    // Button, Base and Window are all set so the pink covers the roles a combo may be painted
    // with.
    if (nothingChosen)
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
            palette.setColor(role, NothingChosenColour);
    combo->setPalette(palette);
}

TElemProject *OpenProject()
{
    // Null when the data module or its project is missing; callers here check for it.
    return dmMarlo() ? dmMarlo()->Project() : nullptr;
}

// Defaults applied again to the whole project, keeping the user's values.
void ReapplyProjectDefaults()
{
    if (TElemProject *project = OpenProject())
        project->ApplyDefaults(false);
}

} // namespace

// The binding form ties controls to project properties by their names; it is owned through
// m_binding and built over the given form widget.
TProjectPage::TProjectPage(TSimpleSheet *sheet, QWidget *form, TBusy &busy, TUserInterface &ui, QAction *newYear)
    : QObject(sheet), m_busy(busy), m_ui(ui), m_newYear(newYear), m_sheet(sheet),
      m_binding(std::make_unique<TfmAncestor>(form, nullptr))
{
    CreateControls(sheet);
    // Another project or scheme in force: other lists and values. A value
    // typed here is the page's own and is not read back while typed.
    m_following = TChangeNotice::Listen([this](TChanges changes) {
        // Only scheme changes reload the page; other change notices are ignored here.
        if (changes.Contains(TChange::Scheme))
            Refresh();
    });
}

// Defined here, where TfmAncestor is a complete type, so the unique_ptr can delete it.
TProjectPage::~TProjectPage() = default;

void TProjectPage::CreateControls(TSimpleSheet *sheet)
{
    auto *scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("sbProject"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    (new QVBoxLayout(sheet))->addWidget(scroll);
    auto *content = new QWidget;
    auto *columns = new QHBoxLayout(content);
    auto *left = new QWidget(content);
    auto *right = new QWidget(content);
    // Both columns take stretch 1, so they share the width equally.
    columns->addWidget(left, 1);
    columns->addWidget(right, 1);
    // One handler for every bound control, attached to each builder through OnChange.
    auto changed = [this](QWidget *control) { ControlChanged(control); };

    TFormBuilder l(left);
    static_cast<QFormLayout *>(left->layout())->setContentsMargins(0, 0, 0, 0);
    l.BeginGroup(QStringLiteral("gbProject"), QStringLiteral("Project"));
    // The name has a handler of its own (it runs also while Busy).
    edProjectName = l.Field({.name = QStringLiteral("ProjectName"),
                             .editor = TEditorKind::Edit,
                             .caption = QStringLiteral("Project name:")})
                        .Editor<QLineEdit>();
    connect(edProjectName, &QLineEdit::textChanged, this, [this] { ProjectNameChanged(); });
    // OnChange is set after the name field, so the name keeps its own handler and only the later
    // fields report to ControlChanged.
    l.OnChange(changed);
    l.Field({.name = QStringLiteral("Description"),
             .editor = TEditorKind::Memo,
             .caption = QStringLiteral("Description:"),
             .lines = 3});
    cbFuelTypeProduced = l.Field({.name = QStringLiteral("FuelTypeProduced"),
                                  .editor = TEditorKind::Combo,
                                  .caption = QStringLiteral("Default fuel type:")})
                             .Editor<QComboBox>();
    cbCountryOrigin = l.Field({.name = QStringLiteral("CountryOrigin"),
                               .editor = TEditorKind::Combo,
                               .caption = QStringLiteral("Default country of origin:")})
                          .Editor<QComboBox>();
    l.End();

    gbNewProject = l.BeginGroup(QStringLiteral("gbNewProject"), QStringLiteral("New project"));
    l.Label(QStringLiteral("laNewProjectHint"), QStringLiteral("Fill in this screen and press create a new year"));
    // The button mirrors the New year action: same text and icon, it triggers the action, and its
    // enabled state follows the action's from here on.
    ImageButton *newYear = l.Button(QStringLiteral("bbNewYear"), m_newYear->text());
    newYear->setIcon(m_newYear->icon());
    newYear->setEnabled(m_newYear->isEnabled());
    connect(newYear, &QPushButton::clicked, m_newYear, &QAction::trigger);
    connect(m_newYear, &QAction::enabledChanged, newYear, &QWidget::setEnabled);
    l.End();

    l.BeginGroup(QStringLiteral("gbFileState"), QStringLiteral("File"));
    // Each value label is selectable by mouse and sits in a row named after it plus "Caption".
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

    TFormBuilder r(right);
    r.OnChange(changed);
    static_cast<QFormLayout *>(right->layout())->setContentsMargins(0, 0, 0, 0);
    r.BeginGroup(QStringLiteral("gbCompany"), QStringLiteral("Company"));
    const std::array<std::pair<const char *, const char *>, 8> company = {{{"CompanyName", "Company name:"},
                                                                           {"CompanyAddress", "Address:"},
                                                                           {"CompanyZip", "Postcode:"},
                                                                           {"CompanyCity", "City:"},
                                                                           {"CompanyCountry", "Country:"},
                                                                           {"CompanyContact", "Contact:"},
                                                                           {"CompanyPhone", "Phone:"},
                                                                           {"CompanyEmail", "E-mail:"}}};
    for (const auto &[name, caption] : company) {
        const bool memo = qstrcmp(name, "CompanyAddress") == 0;
        // m_companyFields keeps the fields in CompanyKeys order, which the save and load loops
        // index by position.
        m_companyFields << r.Field({.name = QLatin1String(name),
                                    .editor = memo ? TEditorKind::Memo : TEditorKind::Edit,
                                    .caption = QLatin1String(caption),
                                    .lines = 3})
                               .editor;
    }
    r.BeginBar(QStringLiteral("paCompanyButtons"));
    bbSaveCompanyData = r.Button(QStringLiteral("bbSaveCompanyData"), QStringLiteral("&Save company data"));
    // Starts disabled; a company field or type changed outside Busy enables it, and a successful
    // save or a load disables it.
    bbSaveCompanyData->setEnabled(false);
    connect(bbSaveCompanyData, &QPushButton::clicked, this, [this] { SaveCompanyDataClick(); });
    ImageButton *load = r.Button(QStringLiteral("bbLoadCompanyData"), QStringLiteral("&Load company data"));
    connect(load, &QPushButton::clicked, this, [this] { LoadCompanyDataClick(); });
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
        // The button's index is its company type: 0 to 3 in the order listed, the number stored in
        // the project and the settings.
        const int type = int(m_companyTypeButtons.size());
        QRadioButton *button = r.Radio(QLatin1String(name), QString::fromUtf8(caption), type);
        // Only the button becoming checked reports; unchecked signals are ignored.
        connect(button, &QRadioButton::toggled, this, [this, type](bool checked) {
            if (checked)
                CompanyTypeChecked(type);
        });
        m_companyTypeButtons << button;
    }
    // The fourth type stays hidden until ApplyState shows it for the Irish scheme.
    m_companyTypeButtons[3]->hide();
    r.End();
    // Expanding spacers at the foot of both columns keep the groups packed at the top.
    static_cast<QFormLayout *>(left->layout())
        ->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    static_cast<QFormLayout *>(right->layout())
        ->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(content);
}

void TProjectPage::Refresh()
{
    TElemProject *project = OpenProject();
    if (!project)
        return;
    // setText can fire ProjectNameChanged, which writes the caption back and, unless Busy is set,
    // marks the project modified.
    edProjectName->setText(project->CaptionProp()->AsText());
    // Controls are bound first, then the list combos are filled from the project's defaults
    // version, then the values are loaded, so each combo has its items before its value is chosen.
    m_binding->BindControls(project, m_sheet);
    m_binding->RefillListCombos(project->DefaultsVersion());
    m_binding->LoadAllValues();
    // Checking a radio button runs CompanyTypeChecked; when the button holds the stored type,
    // nothing is marked modified and defaults are not applied again.
    CheckRadioIndex(m_companyTypeButtons, project->CompanyTypeProp()->AsInteger());
}

void TProjectPage::ApplyState(const TUIState &state)
{
    laPasswordState->setText(state.PasswordText);
    SetComboColour(cbCountryOrigin, state.CountryPink);
    SetComboColour(cbFuelTypeProduced, state.FuelTypePink);
    laProgramVersion->setText(state.VersionLabel);
    laDefaultsVersion->setText(state.DefaultsLabel);
    laLastModification->setText(state.LastModificationLabel);
    // A hidden row of the column's form takes no room.
    if (auto *column = qobject_cast<QFormLayout *>(gbNewProject->parentWidget()->layout()))
        column->setRowVisible(gbNewProject, state.NewProjectGroupVisible);
    // Buttons 0 to 2 are the UK types, 3 the Irish one.
    for (int i = 0; i < 3; ++i)
        m_companyTypeButtons[i]->setVisible(state.UKCompanyTypesVisible);
    m_companyTypeButtons[3]->setVisible(state.IrishCompanyTypeVisible);
}

void TProjectPage::ProjectNameChanged()
{
    TElemProject *project = OpenProject();
    if (!project)
        return;
    // The caption is written even while Busy, so the project matches the field; only the modified
    // mark and Changed are skipped then.
    project->CaptionProp()->SetAsText(edProjectName->text());
    if (m_busy.IsSet())
        return;
    project->SetModified();
    Q_EMIT Changed();
}

void TProjectPage::ControlChanged(QWidget *control)
{
    TElemProject *project = OpenProject();
    // Ignores changes while Busy, with no project, or while the binding is writing values into
    // controls itself, so loading a project does not read its own values back.
    if (m_busy.IsSet() || !project || m_binding->IsUpdating())
        return;
    m_binding->ControlChanged(project, control);
    // A new default fuel type or country changes which defaults apply, so the whole project's
    // defaults are applied again.
    if (control == cbFuelTypeProduced || control == cbCountryOrigin)
        ReapplyProjectDefaults();
    // Only the eight company fields enable saving; the project fields do not.
    if (m_companyFields.contains(control))
        bbSaveCompanyData->setEnabled(true);
    Q_EMIT Changed();
}

void TProjectPage::CompanyTypeChecked(int companyType)
{
    // The project's defaults were applied for the type it holds: the page
    // showing that type (as after an open) asks for no second pass over them.
    bool changed = true;
    if (TElemProject *project = OpenProject()) {
        // Example: a project storing 1 with the HO10 button checked by Refresh gives changed
        // false, so no modified mark and no defaults pass. With no project, changed stays true.
        changed = project->CompanyTypeProp()->AsInteger() != companyType;
        // A choice of the person is data to save; the page showing the
        // stored type is not.
        if (!m_busy.IsSet() && changed)
            project->SetModified();
        project->CompanyTypeProp()->SetAsInteger(companyType);
    }
    if (!m_busy.IsSet()) {
        bbSaveCompanyData->setEnabled(true);
        Q_EMIT Changed();
    }
    // Emitted in every case, Busy or not, unlike Changed.
    Q_EMIT CompanyTypeChanged();
    // Defaults are applied again after the new type is stored, as they were applied for the type
    // the project held.
    if (changed)
        ReapplyProjectDefaults();
}

void TProjectPage::SaveCompanyDataClick()
{
    TSettingsStore &settings = m_ui.Settings();
    // Each field is written under the key at the same position in CompanyKeys.
    for (std::size_t i = 0; i < CompanyKeys.size(); ++i)
        settings.WriteString(QLatin1String(CompanyKeys[i]), TextOf(m_companyFields[int(i)]));
    settings.WriteInteger(CompanyTypeKey, CheckedRadioIndex(m_companyTypeButtons));
    // The store has warned of a failed write; the button stays for a retry.
    if (settings.Flush())
        bbSaveCompanyData->setEnabled(false);
}

void TProjectPage::LoadCompanyDataClick()
{
    TElemProject *project = OpenProject();
    {
        // While quiet is alive the binding reports IsUpdating, so filling the fields does not run
        // ControlChanged for each one; the loop below then hands every field to the binding
        // directly.
        auto quiet = m_binding->Updating();
        for (std::size_t i = 0; i < CompanyKeys.size(); ++i)
            SetTextOf(m_companyFields[int(i)], m_ui.ReadSetting(QLatin1String(CompanyKeys[i]), QString()));
    }
    // With no project the loaded fields are only shown, not stored.
    if (project)
        for (QWidget *field : std::as_const(m_companyFields))
            m_binding->ControlChanged(project, field);
    // -1 when no type was saved. Checking a button also runs CompanyTypeChecked; the direct store
    // below also covers a type for which no button becomes checked.
    const int companyType = m_ui.ReadSettingInteger(CompanyTypeKey, -1);
    CheckRadioIndex(m_companyTypeButtons, companyType);
    if (project)
        project->CompanyTypeProp()->SetAsInteger(companyType);
    // Set after CompanyTypeChecked may have enabled it: the page now matches the saved settings.
    bbSaveCompanyData->setEnabled(false);
    Q_EMIT Changed();
}

void TProjectPage::ProtectProjectClick()
{
    TElemProject *project = OpenProject();
    if (!project)
        return;
    QString password = project->Password();
    // The current password is passed in for editing; a cancelled dialog leaves the project as it
    // was.
    if (!EditProjectPassword(password))
        return;
    project->SetPassword(password);
    Q_EMIT Changed();
}
