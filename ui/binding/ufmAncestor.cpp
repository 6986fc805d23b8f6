/*
 * Binds the properties and tables of a model element to form controls by object name, and moves
 * values both ways between them. BindControls walks the widget tree, and BindControl turns each
 * candidate's name into a property or table name plus a role, recorded in FPropertyBindings or
 * FTableBindings; a bound grid gets a TGridEditing. LoadValue and StoreValue copy a value between
 * a property and its editor, and FUpdating keeps a load from being stored back by the editor's own
 * change signals. Warning images, help labels, unit combos and one shared balloon hang off the
 * same bindings. The overridable steps go through IBindingHost, with built-in defaults when no
 * host is given.
 */
#include "ufmAncestor.h"

#include "BoundWidgets.h"
#include "Clock.h"
#include "FormRoutines.h"
#include "uHelpers.h"
#include "uNumericEdit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Name of the dynamic property holding a control's extra hint text; SetControlHint writes it and
// ControlHint reads it back.
constexpr const char *HelpHintProperty = "helpHint";
// Which of the engine's event hooks a control carries (flags below).
constexpr const char *HooksProperty = "bindingHooks";
// Bit flags stored under HooksProperty; each hooking call ORs its bit in, so one control can carry
// several, and eventFilter dispatches on them.
enum THook { hkHelp = 1, hkClick = 2, hkBalloonOnExit = 4 };

// Warnings from the model break lines with CR LF.
QString PlainLines(QString text)
{
    // Each CR LF pair becomes one LF, so a warning "a\r\nb" shows as two lines without a stray CR.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The warning balloon: a header text beside a control that stays for its
// time on the clock seam (a tool tip would close at the very focus change
// that shows it), or until it is clicked.
class TBalloonHint : public QFrame
{
public:
    // The Qt::ToolTip window flag makes the frame a separate top-level window floating over the
    // form rather than a child drawn inside the owner's layout.
    explicit TBalloonHint(QWidget *owner) : QFrame(owner, Qt::ToolTip), m_header(new QLabel(this))
    {
        setObjectName(QStringLiteral("BalloonHint"));
        setFrameShape(QFrame::Box);
        // The tool-tip palette with an auto-filled background gives the frame the look of a tool
        // tip.
        setPalette(QToolTip::palette());
        setAutoFillBackground(true);
        QFont bold = m_header->font();
        bold.setBold(true);
        m_header->setFont(bold);
        // Plain text, so a warning containing angle brackets is shown literally and not read as
        // rich text.
        m_header->setTextFormat(Qt::PlainText);
        m_header->setObjectName(QStringLiteral("laBalloonHeader"));
        (new QVBoxLayout(this))->addWidget(m_header);
        // Each show restarts this timer; its timeout hides the balloon.
        m_timer.setInterval(TfmAncestor::BalloonTimeMs);
        connect(&m_timer, &TClockTimer::timeout, this, &QWidget::hide);
    }

    // Above the control, where it hides no field the user goes on to;
    // below it when the screen has no room above.
    void ShowAt(QWidget *control, const QString &text)
    {
        m_header->setText(PlainLines(text));
        // Resizing first makes height() below match the new text, which the placement above the
        // control needs.
        adjustSize();
        // The balloon's top-left corner sits at the control's left edge, one balloon height above
        // its top. Example: a control at global (200, 40) and a balloon 60 high give (200, -20).
        QPoint at = control->mapToGlobal(QPoint(0, -height()));
        if (const QScreen *screen = control->screen()) {
            const QRect area = screen->availableGeometry();
            // The upper bound is never below the lower one, as std::clamp requires; a balloon
            // wider than the screen is pinned to the left edge. Example: an area from 0 to 1919
            // and a width of 300 clamp x 1800 to 1619.
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
            // Continuing the example: y -20 lies above an area top of 0, so the balloon moves to
            // the control's bottom edge instead.
            if (at.y() < area.top())
                at.setY(control->mapToGlobal(QPoint(0, control->height())).y());
        }
        move(at);
        show();
        raise();
        // The countdown restarts even when the balloon was already showing, so a new warning gets
        // its full time.
        m_timer.start();
    }

protected:
    // Any click on the balloon dismisses it early.
    void mousePressEvent(QMouseEvent *) override { hide(); }
    // Hiding by any route (click, timeout, form hidden) stops the timer, so no timeout stays
    // pending.
    void hideEvent(QHideEvent *) override { m_timer.stop(); }

private:
    QLabel *m_header;
    TClockTimer m_timer;
};

// Only the kinds BindControl treats specially; every other widget is Other.
enum class TControlKind { Image, ImageButton, Label, Grid, Other };

TControlKind KindOf(const QWidget *control)
{
    // The image kinds are tested before the broader label test so they win over it.
    if (qobject_cast<const ImageLabel *>(control))
        return TControlKind::Image;
    if (qobject_cast<const ImageButton *>(control))
        return TControlKind::ImageButton;
    if (qobject_cast<const QLabel *>(control))
        return TControlKind::Label;
    if (qobject_cast<const QTableView *>(control))
        return TControlKind::Grid;
    return TControlKind::Other;
}

bool IsCheckableGroup(const QWidget *control)
{
    const auto *group = qobject_cast<const QGroupBox *>(control);
    // A RadioGroup is excluded so it keeps its own item-index handling instead of being read as a
    // checked or unchecked group.
    return group && group->isCheckable() && !qobject_cast<const RadioGroup *>(control);
}

bool IsCandidate(const QWidget *control)
{
    // The control kinds that may bind to a property or a table; any other widget can still be
    // walked into if IsWalkedInto allows.
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QComboBox *>(control) || qobject_cast<const RadioGroup *>(control) ||
           qobject_cast<const QCheckBox *>(control) || IsCheckableGroup(control) ||
           qobject_cast<const QRadioButton *>(control) || qobject_cast<const QLabel *>(control) ||
           qobject_cast<const QTableView *>(control) || qobject_cast<const ImageButton *>(control);
}

// Containers are walked; the insides of editors, buttons and grids are Qt's own.
bool IsWalkedInto(const QWidget *control)
{
    // A QScrollArea is itself a QAbstractScrollArea, so it is accepted before the test below would
    // reject it, and its contents are walked.
    if (qobject_cast<const QScrollArea *>(control))
        return true;
    // Grids, plain-text editors and other scroll areas fall under QAbstractScrollArea here, so
    // their internal widgets are never bound.
    return !qobject_cast<const QLineEdit *>(control) && !qobject_cast<const QAbstractScrollArea *>(control) &&
           !qobject_cast<const QComboBox *>(control) && !qobject_cast<const RadioGroup *>(control) &&
           !qobject_cast<const QAbstractButton *>(control) && !qobject_cast<const QAbstractSpinBox *>(control) &&
           !qobject_cast<const QLabel *>(control);
}

// A control's own enabled flag (a disabled parent does not count).
bool OwnEnabled(const QWidget *control)
{
    // Qt sets WA_ForceDisabled only when setEnabled(false) is called on the widget itself, while
    // WA_Disabled also follows a disabled ancestor.
    return !control->testAttribute(Qt::WA_ForceDisabled);
}

bool HasTolerance(const TVYKProperty *property)
{
    // Only floating-point properties can have a tolerance; any other property, or null, gives
    // false.
    const auto *number = dynamic_cast<const TVYKfloat *>(property);
    return number && number->HasTolerance();
}

bool IsYesNo(const TVYKProperty *property)
{
    return dynamic_cast<const TvykYesNoUnk *>(property) || dynamic_cast<const TvykYesNoUnkNA *>(property);
}

QString VariantText(const QVariant &value)
{
    // Doubles and floats are formatted through FloatToStr; every other type uses QVariant's own
    // text.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return FloatToStr(value.toDouble());
    return value.toString();
}

// Checks or unchecks the button; an exclusive button is unchecked too.
void SetRadioChecked(QRadioButton *button, bool checked)
{
    // Checking a button, or unchecking one that is already unchecked, is a plain setChecked.
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    // Qt refuses to uncheck the checked button of an auto-exclusive set, so exclusivity is
    // switched off around the call and then restored.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(exclusive);
}

void ShowInEditor(TVYKProperty *property, QWidget *editor)
{
    // The display value is read once; each branch converts it to what its widget kind holds.
    const QVariant value = property->GetDisplayValue();
    // TNumericEdit is tested before QLineEdit so it takes the numeric path.
    if (auto *numeric = qobject_cast<TNumericEdit *>(editor)) {
        numeric->SetValue(VariantToFloat(value));
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(VariantText(value));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->setPlainText(VariantText(value));
    } else if (auto *radios = qobject_cast<RadioGroup *>(editor)) {
        radios->setItemIndex(VariantToInteger(value));
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        check->setChecked(VariantToFloat(value) != 0);
    } else if (auto *radio = qobject_cast<QRadioButton *>(editor)) {
        // A radio button stands for one value, its Tag, and is checked only when the property
        // equals it. Example: with tag 2, a value of 2 checks it and 3 unchecks it, even when the
        // button is exclusive.
        SetRadioChecked(radio, VariantToFloat(value) == Tag(radio));
    } else if (IsCheckableGroup(editor)) {
        static_cast<QGroupBox *>(editor)->setChecked(VariantToFloat(value) != 0);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (auto *list = dynamic_cast<TVYKList *>(property)) {
            // The property's guid text is turned into its list index, and the combo item whose
            // data holds that index is selected; an unknown guid (-1) clears the selection.
            const int index = list->IndexOfGuid(list->AsText());
            combo->setCurrentIndex(index < 0 ? -1 : combo->findData(index));
        } else if (IsYesNo(property)) {
            // Yes/no/unknown properties map their integer value straight onto the item position.
            combo->setCurrentIndex(property->AsInteger());
        } else {
            // findText gives -1 for a text not in the list, leaving no item selected; an editable
            // combo still shows the value through its edit text.
            combo->setCurrentIndex(combo->findText(property->AsText()));
            if (combo->isEditable())
                combo->setEditText(VariantText(value));
        }
    }
}

// False for a control of a kind that holds no value.
bool StoreFromEditor(TVYKProperty *property, QWidget *editor)
{
    // The branches mirror ShowInEditor in the same order, so each widget is read back as the same
    // kind it was written as.
    if (auto *numeric = qobject_cast<TNumericEdit *>(editor)) {
        property->SetDisplayValue(numeric->Value());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        property->SetDisplayValue(edit->text());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        property->SetDisplayValue(memo->toPlainText());
    } else if (auto *radios = qobject_cast<RadioGroup *>(editor)) {
        property->SetDisplayValue(radios->itemIndex());
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        property->SetDisplayValue(check->isChecked() ? 1 : 0);
    } else if (auto *radio = qobject_cast<QRadioButton *>(editor)) {
        // An unchecked radio stores -1 rather than its tag.
        property->SetDisplayValue(radio->isChecked() ? Tag(radio) : -1);
    } else if (IsCheckableGroup(editor)) {
        property->SetDisplayValue(static_cast<QGroupBox *>(editor)->isChecked() ? 1 : 0);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (auto *list = dynamic_cast<TVYKList *>(property))
            list->SetAsText(list->ItemGuidOfIndex(SelectedItemObject(combo)));
        else if (IsYesNo(property))
            property->SetDisplayValue(combo->currentIndex());
        else
            property->SetDisplayValue(combo->currentText());
    } else {
        // Returning false lets StoreValue skip the font and warning updates for a control that
        // holds no value.
        return false;
    }
    return true;
}

bool TakesFont(const QWidget *editor)
{
    // The kinds whose shown value SetEditorFont may set bold; labels, images and grids keep their
    // font.
    return qobject_cast<const QLineEdit *>(editor) || qobject_cast<const QPlainTextEdit *>(editor) ||
           qobject_cast<const RadioGroup *>(editor) || qobject_cast<const QCheckBox *>(editor) ||
           qobject_cast<const QRadioButton *>(editor) || qobject_cast<const QComboBox *>(editor);
}

// The default base behaviour for a form without hooks.
class TBaseHost : public IBindingHost
{
};

} // namespace

// ---------------------------------------------------------------------------
// Hooks: the base behaviour

void IBindingHost::GetBindingName(TVYKElement *, QWidget *, QString &)
{
}

// Runs once per BindControls, after the whole tree is bound; the base does nothing.
void IBindingHost::AfterBind(TVYKElement *)
{
}

// The base has nowhere to show help, so the text is dropped.
void IBindingHost::ShowHelpText(const QString &)
{
}

// The base fills the combo with the property's pick list.
void IBindingHost::FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version)
{
    FillPickListCombo(property, combo, version);
}

void IBindingHost::RefillListCombos(TfmAncestor &binding, TDefVersion *version)
{
    // RefillBoundListCombos calls Host().FillListCombo for each combo, so a host that overrides
    // only FillListCombo still controls every fill.
    binding.RefillBoundListCombos(version);
}

void IBindingHost::Refresh(TfmAncestor &binding, bool warnings)
{
    // The base refresh only updates the warning images; with a false flag it does nothing.
    if (warnings)
        binding.RefreshWarnings();
}

// ---------------------------------------------------------------------------

TfmAncestor::TfmAncestor(QWidget *form, IBindingHost *host) : FForm(form), FHost(host)
{
    // Watching the form lets eventFilter hide the balloon when the form is hidden, since the
    // balloon is a separate window that would otherwise stay on screen.
    if (FForm)
        FForm->installEventFilter(this);
}

TfmAncestor::~TfmAncestor()
{
    // The balloon is parented to a window, not to this object, so it is deleted here explicitly.
    delete FBalloon;
    FPropertyBindings.clear();
    FTableBindings.clear();
}

IBindingHost &TfmAncestor::Host() const
{
    // One shared default host serves whenever no host was given, so callers never test FHost.
    static TBaseHost base;
    return FHost ? *FHost : base;
}

// ---------------------------------------------------------------------------
// Binding

void TfmAncestor::BindControls(TVYKElement *element, QWidget *container)
{
    // Binding anew drops every earlier property binding, even when element is null; table bindings
    // stay, and BindTable reuses the entry for the same table.
    FPropertyBindings.clear();
    if (!element)
        return;
    if (container)
        BindControlTree(element, container);
    Host().AfterBind(element);
}

void TfmAncestor::BindControlTree(TVYKElement *element, QWidget *container)
{
    // Qt keeps one child list: walk it twice, labels and images first.
    const QObjectList children = container->children();
    // In the first pass only the direct child labels are bound, in the second every other child,
    // with the recursion; so in each container the labels are recorded before the controls beside
    // them.
    for (const bool labels : {true, false}) {
        for (QObject *child : children) {
            auto *control = qobject_cast<QWidget *>(child);
            // Top-level windows among the children are skipped, together with everything inside
            // them.
            if (!control || control->isWindow() || bool(qobject_cast<QLabel *>(control)) != labels)
                continue;
            if (IsCandidate(control))
                BindControl(element, control);
            // Recursion happens only in the second pass, because labels are never walked into.
            if (IsWalkedInto(control))
                BindControlTree(element, control);
        }
    }
}

void TfmAncestor::BindControl(TVYKElement *element, QWidget *control)
{
    if (!element || !control)
        return;
    // The host may rewrite or clear the name; an empty name leaves the control unbound.
    QString name = control->objectName();
    Host().GetBindingName(element, control, name);
    if (name.isEmpty())
        return;
    // The first two characters are dropped; with "__" only the part between the first and second
    // double underscore is kept. Example: "edX__Pressure__2" gives "X__Pressure__2", then
    // "Pressure__2", then "Pressure".
    name = name.mid(2);
    if (const qsizetype first = name.indexOf(QStringLiteral("__")); first >= 0) {
        name = name.mid(first + 2);
        if (const qsizetype second = name.indexOf(QStringLiteral("__")); second >= 0)
            name = name.left(second);
    }

    enum class TTableRole { None, Grid, Add, Delete, Reset, WarningImage, HelpLabel };
    TBindingRole propertyRole = TBindingRole::Editor;
    TTableRole tableRole = TTableRole::None;
    const TControlKind kind = KindOf(control);
    // Strips a leading role word, ignoring case, and reports whether it was there; the rest of
    // name is the property or table name. Example: "cbUnitPressure" becomes "UnitPressure" and
    // then "Pressure", with the UnitCombo role.
    auto takeWord = [&name](const char *word) {
        if (!name.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return false;
        name.remove(0, qsizetype(qstrlen(word)));
        return true;
    };
    // "unit" is tested before the kind, so a control of any kind starting with that word becomes a
    // unit combo.
    if (takeWord("unit")) {
        propertyRole = TBindingRole::UnitCombo;
    } else if (kind == TControlKind::Image && takeWord("warn")) {
        propertyRole = TBindingRole::WarningImage;
        tableRole = TTableRole::WarningImage;
    } else if (kind == TControlKind::ImageButton) {
        propertyRole = TBindingRole::None;
        // An image button never binds to a property; without one of the three words it binds to
        // nothing.
        tableRole = takeWord("add")     ? TTableRole::Add
                    : takeWord("del")   ? TTableRole::Delete
                    : takeWord("reset") ? TTableRole::Reset
                                        : TTableRole::None;
    } else if (kind == TControlKind::Label) {
        propertyRole = TBindingRole::HelpLabel;
        tableRole = TTableRole::HelpLabel;
    } else if (kind == TControlKind::Grid) {
        propertyRole = TBindingRole::None;
        tableRole = TTableRole::Grid;
    }

    auto in = [control](bool role) { return role ? control : nullptr; };
    // A property of the name wins over a table of the same name; the table is looked up only when
    // no property matches.
    if (propertyRole != TBindingRole::None) {
        if (TVYKProperty *property = element->FindProperty(name)) {
            // Exactly one of the four slots gets the control, chosen by its role; the others are
            // null and leave an existing entry's slots as they were.
            BindProperty(property, in(propertyRole == TBindingRole::Editor),
                         in(propertyRole == TBindingRole::HelpLabel), in(propertyRole == TBindingRole::WarningImage),
                         in(propertyRole == TBindingRole::UnitCombo));
            return;
        }
    }
    if (tableRole == TTableRole::None)
        return;
    if (TVYKArray *table = element->FindArray(name)) {
        // Null when the control is not an image button, which only matters for the button roles.
        auto *button = qobject_cast<ImageButton *>(control);
        BindTable(table, tableRole == TTableRole::Grid ? qobject_cast<QTableView *>(control) : nullptr,
                  in(tableRole == TTableRole::HelpLabel), in(tableRole == TTableRole::WarningImage),
                  tableRole == TTableRole::Reset ? button : nullptr, tableRole == TTableRole::Delete ? button : nullptr,
                  tableRole == TTableRole::Add ? button : nullptr);
    }
}

int TfmAncestor::BindProperty(TVYKProperty *property, QWidget *editor, QWidget *helpLabel, QWidget *warningImage,
                              QWidget *unitCombo)
{
    if (!property)
        return -1;
    // One entry per property: a later control for the same property fills its slot in the existing
    // entry, and a null argument never clears a slot. This is what lets RefreshDependents stop
    // after finding each dependent once.
    int index = FindPropertyBinding(property);
    if (index < 0) {
        FPropertyBindings.append({property, editor, unitCombo, warningImage, helpLabel});
        index = int(FPropertyBindings.size()) - 1;
    } else {
        TPropertyBinding &binding = FPropertyBindings[index];
        for (auto [given, field] :
             {std::pair{editor, &binding.Editor}, std::pair{unitCombo, &binding.UnitCombo},
              std::pair{warningImage, &binding.WarningImage}, std::pair{helpLabel, &binding.HelpLabel}})
            if (given)
                *field = given;
    }

    if (unitCombo) {
        auto *combo = qobject_cast<QComboBox *>(unitCombo);
        // UniqueConnection keeps a rebind from connecting the same combo twice.
        if (combo)
            connect(combo, &QComboBox::activated, this, &TfmAncestor::OnUnitComboActivated, Qt::UniqueConnection);
        // The unit can be chosen only for a property whose AlwaysStore holds.
        unitCombo->setEnabled(property->AlwaysStore());
        // For a property with a tolerance, leaving the unit combo shows the warning balloon.
        if (combo && HasTolerance(property))
            HookBalloonOnExit(combo);
        HookHelpEvents(unitCombo, false);
    }
    if (editor)
        HookHelpEvents(editor, false);
    // Clicking the warning image asks for the balloon, which ShowWarningBalloon places at the
    // property's editor.
    if (auto *image = qobject_cast<ImageLabel *>(warningImage))
        connect(image, &ImageLabel::clicked, this, &TfmAncestor::OnBalloonRequested, Qt::UniqueConnection);
    // For a property with a tolerance, leaving the numeric edit shows the warning balloon.
    if (auto *numeric = qobject_cast<TNumericEdit *>(editor); numeric && HasTolerance(property))
        connect(numeric, &TNumericEdit::exited, this, &TfmAncestor::OnBalloonRequested, Qt::UniqueConnection);
    // Every bound numeric edit shows a balloon when it refuses its text.
    if (auto *numeric = qobject_cast<TNumericEdit *>(editor))
        HookRefusalBalloon(numeric);
    if (helpLabel)
        HookHelpEvents(helpLabel, true);
    // Callers pass this index on to LoadValue and StoreValue.
    return index;
}

void TfmAncestor::Unbind()
{
    // Unlike BindControls, this also ends every grid editing and forgets the tables.
    FPropertyBindings.clear();
    for (const TTableBinding &binding : FTableBindings)
        delete binding.Editing;
    FTableBindings.clear();
}

int TfmAncestor::BindTable(TVYKArray *table, QTableView *grid, QWidget *helpLabel, QWidget *warningImage,
                           ImageButton *resetButton, ImageButton *deleteButton, ImageButton *addButton)
{
    if (!table)
        return -1;
    int index = FindTableBinding(table);
    if (index < 0) {
        TTableBinding added;
        added.Table = table;
        FTableBindings.append(added);
        index = int(FTableBindings.size()) - 1;
    }
    TTableBinding &binding = FTableBindings[index];
    // A TGridEditing is made for the first grid and replaced only when another grid is bound;
    // binding the same grid again keeps the running one.
    if (grid && (!binding.Editing || binding.Grid != grid)) {
        delete binding.Editing;
        binding.Grid = grid;
        binding.Editing = new TGridEditing(*this, table, grid);
    }
    // Buttons are only ever set, never cleared, so a table keeps a button bound earlier.
    if (addButton)
        binding.AddButton = addButton;
    if (deleteButton)
        binding.DeleteButton = deleteButton;
    if (resetButton)
        binding.ResetButton = resetButton;
    // Whichever of grid and button is bound second joins them.
    if (binding.Editing) {
        binding.Editing->ConnectButton(binding.AddButton, &TGridEditing::AddRowClick);
        binding.Editing->ConnectButton(binding.DeleteButton, &TGridEditing::DeleteRowClick);
        binding.Editing->ConnectButton(binding.ResetButton, &TGridEditing::ResetTableClick);
    }
    if (warningImage)
        binding.WarningImage = warningImage;
    if (helpLabel) {
        binding.HelpLabel = helpLabel;
        HookHelpEvents(helpLabel, true);
    }
    return index;
}

void TfmAncestor::HookHelpEvents(QWidget *control, bool withClick)
{
    // Only plain text labels, numeric edits and radio groups take help hooks; image labels, combos
    // and line edits are left alone.
    const bool label = qobject_cast<QLabel *>(control) && !qobject_cast<ImageLabel *>(control);
    if (!label && !qobject_cast<TNumericEdit *>(control) && !qobject_cast<RadioGroup *>(control))
        return;
    // The flags are ORed into those already set, so a control hooked for the balloon keeps that
    // hook.
    int hooks = control->property(HooksProperty).toInt() | hkHelp;
    // Only a label can pin its help text by a click.
    if (label && withClick)
        hooks |= hkClick;
    control->setProperty(HooksProperty, hooks);
    control->installEventFilter(this);
}

void TfmAncestor::HookBalloonOnExit(QWidget *control)
{
    control->setProperty(HooksProperty, control->property(HooksProperty).toInt() | hkBalloonOnExit);
    control->installEventFilter(this);
}

bool TfmAncestor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FForm) {
        // The balloon is hidden together with the form; the form's events are never filtered out.
        if (event->type() == QEvent::Hide && FBalloon)
            FBalloon->hide();
        return false;
    }
    auto *control = qobject_cast<QWidget *>(watched);
    const int hooks = watched->property(HooksProperty).toInt();
    // Controls without hook flags pass untouched.
    if (!control || !hooks)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        if (hooks & hkHelp)
            OnHelpLabelMouseEnter(control);
        break;
    case QEvent::Leave:
        if (hooks & hkHelp)
            OnHelpLabelMouseLeave(control);
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // As with a button, a release outside the label, after dragging off it, does not count as
        // a click.
        if ((hooks & hkClick) && mouse->button() == Qt::LeftButton &&
            control->rect().contains(mouse->position().toPoint()))
            OnHelpLabelClick(control);
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to another application or to a popup, such as a combo's own drop-down list,
        // does not count as leaving the field.
        if ((hooks & hkBalloonOnExit) && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ShowWarningBalloon(control);
        break;
    }
    default:
        break;
    }
    // Every event goes on to its target; the hooks only observe.
    return false;
}

void TfmAncestor::OnUnitComboActivated()
{
    // sender() is the combo whose activated signal BindProperty connected.
    UnitChanged(qobject_cast<QComboBox *>(sender()));
}

void TfmAncestor::OnBalloonRequested()
{
    // sender() is a warning image or a numeric edit; either way the balloon appears at the
    // property's editor.
    ShowWarningBalloon(qobject_cast<QWidget *>(sender()));
}

// ---------------------------------------------------------------------------
// Values

void TfmAncestor::LoadValue(TVYKProperty *property, int index, bool reloadUnits)
{
    // A null property or an index outside the bindings does nothing.
    if (!property || index < 0 || index >= FPropertyBindings.size())
        return;
    // While this scope is alive FUpdating is set, so the change signals the editors emit while
    // being filled are not stored back through StoreValue or ControlChanged.
    const TUpdatingScope updating(FUpdating);
    const TPropertyBinding binding = FPropertyBindings.at(index);
    // The unit list is refilled only on request, and only for properties whose unit combo is
    // enabled.
    if (reloadUnits && property->AlwaysStore()) {
        auto *combo = qobject_cast<QComboBox *>(binding.UnitCombo.data());
        if (auto *withUnit = dynamic_cast<TVYKfloatWithUnit *>(property); combo && withUnit) {
            withUnit->Unit()->FillUnitList(*combo);
            withUnit->Unit()->SelectInCombo(*combo);
        }
    }
    if (binding.Editor) {
        ShowInEditor(property, binding.Editor);
        // Bold marks a value differing from the default that the user has not accepted.
        SetEditorFont(binding.Editor, !property->IsDefault() && !property->DefaultAccepted());
    }
    const bool incomplete = property->IsIncomplete();
    // A complete property hides the warning image and passes an empty text.
    SetWarningImage(binding.WarningImage, incomplete, incomplete ? property->Warning() : QString());
}

void TfmAncestor::StoreValue(TVYKProperty *property, QWidget *editor, int index)
{
    // Nothing is written while values are being loaded, nor for a null property or editor or an
    // index outside the bindings.
    if (FUpdating || !property || !editor || index < 0 || index >= FPropertyBindings.size())
        return;
    if (!StoreFromEditor(property, editor))
        return;
    SetEditorFont(editor, !property->IsDefault() || property->DefaultAccepted());
    const bool incomplete = property->IsIncomplete();
    SetWarningImage(FPropertyBindings.at(index).WarningImage, incomplete, incomplete ? property->Warning() : QString());
}

void TfmAncestor::LoadAllValues()
{
    // Unit lists are refilled for every property, then each bound grid reloads from its table.
    for (int i = 0; i < FPropertyBindings.size(); ++i)
        LoadValue(FPropertyBindings.at(i).Property, i, true);
    for (const TTableBinding &binding : FTableBindings)
        ReloadGrid(binding);
}

void TfmAncestor::ControlChanged(TVYKElement *element, QWidget *control)
{
    if (FUpdating || !element)
        return;
    const TBindingFound found = FindBinding(control);
    // Only an editor carries a value; a unit combo's changes come through UnitChanged.
    if (found.role != TBindingRole::Editor)
        return;
    TVYKProperty *property = FPropertyBindings.at(found.index).Property;
    StoreValue(property, control, found.index);
    // A value the user entered is no longer an accepted default.
    property->SetDefaultAccepted(false);
    RefreshDependents(property);
    element->SetModified();
}

void TfmAncestor::RefreshDependents(TVYKProperty *property)
{
    if (FUpdating || !property)
        return;
    const QList<TVYKProperty *> dependents = property->Dependents();
    // Counts down the dependents still to find, so the scan stops once all are shown; with one
    // entry per property none is found twice. A dependent not bound on this form keeps the count
    // above zero, and the scan runs to the end.
    qsizetype left = dependents.size();
    for (int i = 0; i < FPropertyBindings.size() && left > 0; ++i)
        if (dependents.contains(FPropertyBindings.at(i).Property)) {
            LoadValue(FPropertyBindings.at(i).Property, i, false);
            --left;
        }
    const QList<IVYKPropertyTable *> tables = property->DependentArrays();
    left = tables.size();
    for (int i = 0; i < FTableBindings.size() && left > 0; ++i)
        if (tables.contains(static_cast<IVYKPropertyTable *>(FTableBindings.at(i).Table))) {
            ReloadGrid(FTableBindings.at(i));
            --left;
        }
}

void TfmAncestor::RefreshTableDependents(TVYKArray *table)
{
    if (FUpdating || !table)
        return;
    // The same early stop as in RefreshDependents, over properties only; the table's own grid is
    // not reloaded here.
    qsizetype left = table->Dependents().size();
    for (int i = 0; i < FPropertyBindings.size() && left > 0; ++i)
        if (table->Dependents().contains(FPropertyBindings.at(i).Property)) {
            LoadValue(FPropertyBindings.at(i).Property, i, false);
            --left;
        }
}

void TfmAncestor::UnitChanged(QComboBox *combo)
{
    if (FUpdating || !combo)
        return;
    const TBindingFound found = FindBinding(combo);
    if (found.index < 0)
        return;
    // The refresh with warnings runs once whether the update succeeds or throws; a failure is
    // rethrown after it.
    auto finish = [this] { Refresh(true); };
    try {
        auto *property = dynamic_cast<TVYKfloatWithUnit *>(FPropertyBindings.at(found.index).Property);
        const int unit = TVYKUnit::UnitIndexOfCombo(*combo);
        // A selection that maps to no unit (-1), or a property without units, changes nothing.
        if (property && unit >= 0) {
            property->SetDisplayUnit(unit);
            LoadValue(property, found.index, false);
            // The stored value changed: dependents follow, and the project
            // must ask to be saved.
            RefreshDependents(property);
            property->NotifyOwnerModified();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfmAncestor::ReloadGrid(const TTableBinding &binding)
{
    // A table bound without a grid has no editing and nothing to reload.
    if (binding.Editing)
        binding.Editing->ReloadGrid();
}

TGridEditing *TfmAncestor::GridEditingOf(const TVYKArray *table) const
{
    const int index = FindTableBinding(table);
    // Null for a table not bound here or bound without a grid.
    return index < 0 ? nullptr : FTableBindings.at(index).Editing.data();
}

void TfmAncestor::SetEditorFont(QWidget *editor, bool bold)
{
    if (!TakesFont(editor))
        return;
    // The font is set only when its weight actually changes.
    if (editor->font().bold() != bold) {
        QFont font = editor->font();
        font.setBold(bold);
        editor->setFont(font);
    }
    // A bold font widens the drop-down list (see FitComboDropDownWidth), so the width is
    // recomputed after every font update.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        FitComboDropDownWidth(combo);
}

void TfmAncestor::SetWarningImage(QWidget *image, bool incomplete, const QString &warning)
{
    if (!image)
        return;
    // A form silences a warning image by disabling it.
    const bool shown = incomplete && OwnEnabled(image);
    image->setVisible(shown);
    // The tool tip is replaced only while the image is shown; a hidden image keeps its last one.
    if (shown)
        image->setToolTip(PlainLines(warning));
}

// ---------------------------------------------------------------------------
// Hooks through the host

void TfmAncestor::FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version)
{
    Host().FillListCombo(property, combo, version);
}

void TfmAncestor::RefillListCombos(TDefVersion *version)
{
    Host().RefillListCombos(*this, version);
}

void TfmAncestor::RefillBoundListCombos(TDefVersion *version)
{
    // Loops over a copy, so a host fill that binds or unbinds controls does not disturb the
    // iteration.
    for (const TPropertyBinding &binding : QList(FPropertyBindings)) {
        auto *list = dynamic_cast<TVYKList *>(binding.Property);
        auto *combo = qobject_cast<QComboBox *>(binding.Editor.data());
        // Only list properties bound to a combo editor are refilled, each through the host.
        if (list && combo)
            Host().FillListCombo(list, combo, version);
    }
}

void TfmAncestor::Refresh(bool warnings)
{
    Host().Refresh(*this, warnings);
}

// ---------------------------------------------------------------------------
// Lookups

TVYKProperty *TfmAncestor::PropertyOfControl(const QWidget *control, bool *isUnitCombo) const
{
    // A control in any of the four roles finds its property.
    const TBindingFound found = FindBinding(control);
    if (isUnitCombo)
        *isUnitCombo = found.role == TBindingRole::UnitCombo;
    return found.index < 0 ? nullptr : FPropertyBindings.at(found.index).Property;
}

TBindingFound TfmAncestor::FindBinding(const QWidget *control) const
{
    if (!control)
        return {};
    // Entries are scanned in binding order, and the first slot holding the control wins, tested as
    // editor, unit combo, warning image and help label.
    for (int i = 0; i < FPropertyBindings.size(); ++i) {
        const TPropertyBinding &b = FPropertyBindings.at(i);
        if (b.Editor == control)
            return {i, TBindingRole::Editor};
        if (b.UnitCombo == control)
            return {i, TBindingRole::UnitCombo};
        if (b.WarningImage == control)
            return {i, TBindingRole::WarningImage};
        if (b.HelpLabel == control)
            return {i, TBindingRole::HelpLabel};
    }
    return {};
}

int TfmAncestor::FindPropertyBinding(const TVYKProperty *property) const
{
    for (int i = 0; i < FPropertyBindings.size(); ++i)
        if (FPropertyBindings.at(i).Property == property)
            return i;
    return -1;
}

int TfmAncestor::FindTableBinding(const TVYKArray *table) const
{
    for (int i = 0; i < FTableBindings.size(); ++i)
        if (FTableBindings.at(i).Table == table)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Warnings, balloons, help

void TfmAncestor::RefreshWarnings()
{
    // Only entries with a warning image are touched; complete ones hide theirs.
    for (const TPropertyBinding &binding : FPropertyBindings)
        if (binding.WarningImage) {
            const bool incomplete = binding.Property->IsIncomplete();
            SetWarningImage(binding.WarningImage, incomplete, incomplete ? binding.Property->Warning() : QString());
        }
    for (const TTableBinding &binding : FTableBindings)
        if (binding.WarningImage) {
            // Tables use IncompleteMessage as their warning text.
            const bool incomplete = binding.Table->IsIncomplete();
            SetWarningImage(binding.WarningImage, incomplete,
                            incomplete ? binding.Table->IncompleteMessage() : QString());
        }
}

void TfmAncestor::ShowBalloon(QWidget *control, const QString &text)
{
    if (!control)
        return;
    // One balloon per binding, made on first use and parented to the form's window, or to the
    // control's window when there is no form; later warnings reuse and move it.
    if (!FBalloon)
        FBalloon = new TBalloonHint(FForm ? FForm->window() : control->window());
    static_cast<TBalloonHint *>(FBalloon.data())->ShowAt(control, text);
}

QString NotANumberText(const QString &text)
{
    // The text is trimmed first. Example: "  12a " gives "\"12a\" is not a number: the field keeps
    // the value it had."
    return QStringLiteral("\"%1\" is not a number: the field keeps the value it had.").arg(text.trimmed());
}

void TfmAncestor::HookRefusalBalloon(TNumericEdit *edit)
{
    // The connection has the edit as its sender, so Qt removes it when the edit is destroyed.
    connect(edit, &TNumericEdit::refused, this,
            [this, edit](const QString &text) { ShowBalloon(edit, NotANumberText(text)); });
}

void TfmAncestor::ShowWarningBalloon(QWidget *control)
{
    // The control may be in any role; the property's binding is what counts.
    const TBindingFound found = FindBinding(control);
    if (found.index < 0)
        return;
    const TPropertyBinding &binding = FPropertyBindings.at(found.index);
    // The balloon appears at the editor, and only when the property has a warning to show; a
    // binding without an editor shows nothing.
    if (binding.Editor && binding.Property->ShowsWarning())
        ShowBalloon(binding.Editor, binding.Property->Warning());
}

QString TfmAncestor::HelpTextOf(const QWidget *control) const
{
    // For an unbound control PropertyOfControl gives null, and PropertyHelpText then returns an
    // empty text.
    QString text = PropertyHelpText(PropertyOfControl(control));
    const QString hint = ControlHint(control);
    // The control's own hint follows in italics on a new line.
    if (!hint.isEmpty())
        text += QStringLiteral("<br><i>") + hint + QStringLiteral("</i>");
    return text;
}

QString TfmAncestor::PropertyHelpText(const TVYKProperty *property)
{
    // Only integer and float properties have help here, and only when their default value is not
    // zero. Example: a float with default 0 gives an empty text.
    const bool number = dynamic_cast<const TVYKInteger *>(property) || dynamic_cast<const TVYKfloat *>(property);
    if (!number || VariantToFloat(property->GetDefaultValue()) == 0)
        return QString();
    // The caption in bold, then the hint on the next line.
    return QStringLiteral("<b>") + property->Caption() + QStringLiteral(":</b><br>") + property->Hint();
}

bool TfmAncestor::ShowHelpText(const QString &text)
{
    // Text that TrimBlanks leaves empty is replaced by the form's default help text.
    const bool blank = TrimBlanks(text).isEmpty();
    Host().ShowHelpText(blank ? FDefaultHelpText : text);
    // True for blank text; OnHelpLabelClick uses it to decide whether help keeps following the
    // mouse.
    return blank;
}

void TfmAncestor::OnHelpLabelMouseEnter(QWidget *sender)
{
    // While help is pinned, hovering changes nothing.
    if (FHelpFollowsMouse)
        ShowHelpText(HelpTextOf(sender));
}

void TfmAncestor::OnHelpLabelMouseLeave(QWidget *)
{
    if (FHelpFollowsMouse)
        ShowHelpText(FDefaultHelpText);
}

void TfmAncestor::OnHelpLabelClick(QWidget *sender)
{
    // A label with a help text pins it; one without changes nothing.
    if (FHelpFollowsMouse)
        FHelpFollowsMouse = ShowHelpText(HelpTextOf(sender));
}

// ---------------------------------------------------------------------------

void FillPickListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version)
{
    if (!property || !combo)
        return;
    // The combo's own enabled flag, not one inherited from a disabled parent, is what the guard
    // restores.
    const bool enabled = OwnEnabled(combo);
    combo->setEnabled(false);
    // The guard restores the flag even if FillPickList or FillCombo throws.
    const auto restore = qScopeGuard([combo, enabled] { combo->setEnabled(enabled); });
    TPickItems items;
    property->FillPickList(items, version);
    FillCombo(combo, items);
    // The drop-down width is fitted to the new items.
    FitComboDropDownWidth(combo);
}

int FitComboDropDownWidth(QComboBox *combo)
{
    // The list is never narrower than the combo itself.
    int width = combo->width();
    const QFontMetrics metrics(combo->font());
    for (int i = 0; i < combo->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(combo->itemText(i)) + 30);
    if (combo->font().bold())
        width = int(std::nearbyint(width * 1.2));
    // Only the popup view's minimum width changes; the combo keeps its size.
    combo->view()->setMinimumWidth(width);
    return width;
}

QString ControlHint(const QObject *control)
{
    if (!control)
        return {};
    const QVariant hint = control->property(HelpHintProperty);
    // A hint stored with any other type counts as none.
    return hint.typeId() == QMetaType::QString ? hint.toString() : QString();
}

void SetControlHint(QObject *control, const QString &hint)
{
    // HelpTextOf shows this hint after the property's help text.
    control->setProperty(HelpHintProperty, hint);
}
