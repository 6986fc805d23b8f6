#pragma once

// The binding engine: binds the controls of a form to the properties and
// tables of one element by nothing but the controls' names, shows the
// values, writes what the user typed back into the properties, and keeps
// dependent fields, warning icons, balloons and help texts current.
//
// A form owns one TfmAncestor and implements IBindingHost for the hooks:
//
//   class TfmExample : public QDialog, public IBindingHost
//   {
//       TfmAncestor FBinding{this, this};
//       ...
//   };
//   // building: one builder call per field (FormBuilder.h), the change
//   // handler on every editor:
//   builder.OnChange([this](QWidget *c) { FBinding.ControlChanged(FElement, c); FBinding.Refresh(true); });
//   // showing the element:
//   FBinding.BindControls(FElement, sbDetails);
//   FBinding.RefillListCombos(FElement->DefaultsVersion());
//   FBinding.LoadAllValues();
//
// The name rule (BindControl): the first two characters go (the type
// prefix: en, cb, la, im, vt, bb, ck, rg, ed, me ...); of a name holding
// "__" only the text between the first and a second "__" counts
// (la__CropYield, cb__UnitCropYield__x -> CropYield, UnitCropYield); a
// leading role word goes ("unit" on any control: unit combo; "warn" on an
// image: warning image; "add", "del", "reset" on an image button: table
// buttons); labels are help labels, grids are table grids, anything else an
// editor. The rest names a property (searched first) or a table, ignoring
// case; a name that matches nothing (bbClose, la__Group1, rbModuleAcc_3)
// stays unbound. Controls are visited labels and images first, then the
// others, each in creation order, so that a later control of a role wins
// (an image named after a property without "warn" is replaced as editor by
// the edit of the same name).
//
// Showing a value is never an edit: while the engine writes into controls
// IsUpdating() is true and every change handler of the engine returns at
// once. Forms that write into bound controls themselves do so inside
// `auto quiet = binding.Updating();`.

#include "GridEditing.h"
#include "uElement.h"
#include "uNumericEdit.h"
#include "uvykListProperties.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QLineEdit;
class QTableView;
class QWidget;
class ImageButton;
class TfmAncestor;
class TGridEditing;
class TNumericEdit;

// What the balloon says when a numeric field refuses text that is no number.
QString NotANumberText(const QString &text);

// The hooks a form implements; every one has the base behaviour.
class IBindingHost
{
public:
    // May rename a control before its name is parsed; the base keeps it.
    virtual void GetBindingName(TVYKElement *element, QWidget *control, QString &name);
    // Called at the end of BindControls, to bind controls that lie outside
    // the scanned container (BindProperty); the base does nothing.
    virtual void AfterBind(TVYKElement *element);
    // Shows a help text (HTML) in the form's help pane: the engine has
    // already put the default help text in place of a blank one. The base
    // shows nothing.
    virtual void ShowHelpText(const QString &text);
    // Fills the combo with the pick list of the list property; the base is
    // FillPickListCombo. Forms that filter lists override it.
    virtual void FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version);
    // Refills the bound list combos; the base is binding.RefillBoundListCombos.
    virtual void RefillListCombos(TfmAncestor &binding, TDefVersion *version);
    // After an edit (warnings true) or a reload (false); the base sets the
    // warning icons when `warnings`. Forms add their intermediate results.
    virtual void Refresh(TfmAncestor &binding, bool warnings);

protected:
    ~IBindingHost() = default;
};

enum class TBindingRole { None = 0, Editor = 1, UnitCombo = 2, WarningImage = 3, HelpLabel = 4 };

// One bound property and its controls (any may be null); the engine owns none.
struct TPropertyBinding
{
    TVYKProperty *Property = nullptr;
    QPointer<QWidget> Editor;
    QPointer<QWidget> UnitCombo;
    QPointer<QWidget> WarningImage;
    QPointer<QWidget> HelpLabel;
};

// One bound table and its controls.
struct TTableBinding
{
    TVYKArray *Table = nullptr;
    QPointer<QTableView> Grid;
    QPointer<ImageButton> AddButton;
    QPointer<ImageButton> DeleteButton;
    QPointer<ImageButton> ResetButton;
    QPointer<QWidget> WarningImage;
    QPointer<QWidget> HelpLabel;
    // The grid's in-place editing, made when the grid is bound.
    QPointer<TGridEditing> Editing;
};

// What FindBinding answers: the record's index (-1 none) and the role.
struct TBindingFound
{
    int index = -1;
    TBindingRole role = TBindingRole::None;
};

class TfmAncestor : public QObject
{
    Q_OBJECT

public:
    // How long a warning balloon stays.
    static constexpr int BalloonTimeMs = 7500;

    // `form` is the window whose controls are bound (balloons belong to it);
    // `host` its hooks (nullptr: the base behaviour).
    TfmAncestor(QWidget *form, IBindingHost *host);
    ~TfmAncestor() override;

    // --- binding ---
    // Forgets the property records and binds every control inside the
    // container (not the container itself); then the host's AfterBind.
    // Table records are kept: a table bound again completes its record.
    void BindControls(TVYKElement *element, QWidget *container);
    // Forgets every record (the element is going); the grids show nothing.
    void Unbind();
    // Binds one control by its name (the rule above).
    void BindControl(TVYKElement *element, QWidget *control);
    // The container's candidate controls, labels and images first.
    void BindControlTree(TVYKElement *element, QWidget *container);
    // Adds or completes the property's record and hooks the controls'
    // events; any control may be null. Answers the record's index.
    int BindProperty(TVYKProperty *property, QWidget *editor, QWidget *helpLabel, QWidget *warningImage,
                     QWidget *unitCombo);
    // Adds or completes the table's record (grid, buttons, label, image).
    // A grid shows the table and edits it in place (GridEditing.h); the
    // buttons add, delete and reset its rows once record holds the grid.
    int BindTable(TVYKArray *table, QTableView *grid, QWidget *helpLabel, QWidget *warningImage,
                  ImageButton *resetButton, ImageButton *deleteButton, ImageButton *addButton);

    // --- values ---
    // Shows the property's value in the record's editor, its font (bold for
    // a user value) and the warning icon; with `reloadUnits` the unit combo
    // is filled anew.
    void LoadValue(TVYKProperty *property, int index, bool reloadUnits);
    // Writes the editor's value into the property.
    void StoreValue(TVYKProperty *property, QWidget *editor, int index);
    void LoadAllValues();
    // The change path of a bound editor: store, the property loses its
    // accepted-default mark, dependents reload, the element is modified.
    void ControlChanged(TVYKElement *element, QWidget *control);
    // Reloads the controls of the properties and tables depending on it.
    void RefreshDependents(TVYKProperty *property);
    void RefreshTableDependents(TVYKArray *table);
    // The unit combo's change: the property is shown in the chosen unit
    // (same number, another value), its dependents reload and the element
    // counts as modified; then Refresh(true).
    void UnitChanged(QComboBox *combo);

    // --- in-place cell editors (GridEditing.cpp), owned by `parent` ---
    // The editor the row class asks for; nullptr for a cell without one.
    QWidget *CreateCellEditor(QWidget *parent, const TCellEditorSpec &spec, TDefVersion *version);
    TNumericEdit *CreateNumericEditor(QWidget *parent, TValueRange range, int decimals, double value);
    QLineEdit *CreateTextEditor(QWidget *parent, const QString &text);
    // The property's pick list (the host's FillListCombo), its item selected.
    QComboBox *CreateListEditor(QWidget *parent, TVYKList *property, TDefVersion *version);
    // The property's units, the current one selected.
    QComboBox *CreateUnitEditor(QWidget *parent, TVYKfloatWithUnit *property);
    // The grid editing of the table's bound grid; nullptr without one.
    TGridEditing *GridEditingOf(const TVYKArray *table) const;

    // --- hooks, through the host ---
    void FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version);
    void RefillListCombos(TDefVersion *version);
    // FillListCombo of every bound list property whose editor is a combo box.
    void RefillBoundListCombos(TDefVersion *version);
    void Refresh(bool warnings);

    // --- lookups ---
    // The property whose record holds the control in any role; `isUnitCombo`
    // tells whether it is the record's unit combo.
    TVYKProperty *PropertyOfControl(const QWidget *control, bool *isUnitCombo = nullptr) const;
    // The first property record holding the control (editor, unit combo,
    // warning image, help label, in that order); table records are not searched.
    TBindingFound FindBinding(const QWidget *control) const;
    int FindPropertyBinding(const TVYKProperty *property) const;
    int FindTableBinding(const TVYKArray *table) const;
    const QList<TPropertyBinding> &PropertyBindings() const { return FPropertyBindings; }
    const QList<TTableBinding> &TableBindings() const { return FTableBindings; }

    // --- warnings, balloons, help ---
    void RefreshWarnings();
    // A balloon at the control with the text as its header, for BalloonTimeMs.
    void ShowBalloon(QWidget *control, const QString &text);
    // The balloon with the warning of the control's property, pointing at its editor.
    void ShowWarningBalloon(QWidget *control);
    // The balloon that a numeric field shows when it refuses text that is no number.
    void HookRefusalBalloon(TNumericEdit *edit);
    // "<b>caption:</b><br>" + hint for a number property whose default is
    // not 0, then "<br><i>" + the control's own help hint when it has one.
    QString HelpTextOf(const QWidget *control) const;
    // "<b>caption:</b><br>" + hint for a number property whose default is
    // not 0; empty otherwise (also for nullptr).
    static QString PropertyHelpText(const TVYKProperty *property);
    // Shows the text, or the default help text when it is blank; answers
    // whether it was blank.
    bool ShowHelpText(const QString &text);
    const QString &DefaultHelpText() const { return FDefaultHelpText; }
    void SetDefaultHelpText(const QString &text) { FDefaultHelpText = text; }
    // False while a clicked help text is pinned; a form releases the pin
    // (true) when the mouse moves over its help pane.
    bool HelpFollowsMouse() const { return FHelpFollowsMouse; }
    void SetHelpFollowsMouse(bool follows) { FHelpFollowsMouse = follows; }
    void OnHelpLabelMouseEnter(QWidget *sender);
    void OnHelpLabelMouseLeave(QWidget *sender);
    void OnHelpLabelClick(QWidget *sender);

    // --- updating ---
    bool IsUpdating() const { return FUpdating; }
    // Sets IsUpdating() for its lifetime and restores it after, also when
    // the scope is left by an exception.
    class TUpdatingScope
    {
    public:
        explicit TUpdatingScope(bool &flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
        ~TUpdatingScope() { m_flag = m_saved; }
        TUpdatingScope(const TUpdatingScope &) = delete;
        TUpdatingScope &operator=(const TUpdatingScope &) = delete;

    private:
        bool &m_flag;
        bool m_saved;
    };
    [[nodiscard]] TUpdatingScope Updating() { return TUpdatingScope(FUpdating); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnUnitComboActivated();
    void OnBalloonRequested();
    void HookHelpEvents(QWidget *control, bool withClick);
    void HookBalloonOnExit(QWidget *control);
    void SetEditorFont(QWidget *editor, bool bold);
    void SetWarningImage(QWidget *image, bool incomplete, const QString &warning);
    void ReloadGrid(const TTableBinding &binding);
    IBindingHost &Host() const;

    QWidget *FForm;
    IBindingHost *FHost;
    QList<TPropertyBinding> FPropertyBindings;
    QList<TTableBinding> FTableBindings;
    bool FUpdating = false;
    bool FHelpFollowsMouse = true;
    QString FDefaultHelpText;
    QPointer<QWidget> FBalloon;
};

// Fills the combo with the property's pick list for the version (each item
// carries its value-list index), disabled meanwhile; the base of FillListCombo.
void FillPickListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version);

// The drop-down list as wide as the widest item text plus 30 pixels, never
// narrower than the combo; x 1.2 while the combo's font is bold. Answers it.
int FitComboDropDownWidth(QComboBox *combo);

// The help hint a control carries for the help pane (the dynamic property
// "helpHint"; not the tool tip, which Qt would pop up); empty when none.
QString ControlHint(const QObject *control);
void SetControlHint(QObject *control, const QString &hint);
