#pragma once

// Forms are built in C++ from declarative descriptions: one call per field
// of a form's control table, one per table block, and explicit calls for the
// groups, panels and the few controls that bind to nothing. Every control
// carries its design name as objectName, which is all the binding engine
// (ufmAncestor.h) reads; Qt layouts place everything.
//
//   TFormBuilder b(sbDetailsContent, element);        // element: label captions
//   b.OnChange([this](QWidget *c) { OnDetailValueChange(c); });
//   b.BeginGroup("gbBasic", "Basic data");
//   b.Field({.name = "Caption", .editor = TEditorKind::Edit});
//   b.Field({.name = "CropYield", .unit = true, .warning = true,
//            .numeric = {.decimals = 3, .minWarning = 5, .maxWarning = 10},
//            .hint = "Min value: 5 <br>Max value: 10"});
//   b.Table({.name = "Fertilisers"});
//   b.End();
//   b.Radio("rbModuleAcc_3", "3: Selected defaults - Ruq defined", 3);
//
// A field row is, from the property name X: the help label la__X (caption:
// the given one, else the property's caption followed by ":"), the editor
// (enX numeric, cbX combo, edX edit, meX memo, ckX check box, rgX radio
// group), and when asked the unit combo cb__UnitX and the warning image
// img__warnX. The editor, unit combo and warning image of a row sit in one
// unnamed cell widget beside the label, so that hiding a row (which
// collapses it: TFieldRow::SetVisible) keeps each control's own shown state.
// A table block is la__T, imWarnT, bbAddT, bbDelT, bbResetT and the grid
// vtT. Labels and images are created before the editors beside them.

#include "uNumericEdit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QTableView;
class QWidget;
class ImageButton;
class ImageLabel;
class TVYKElement;

enum class TEditorKind { Numeric, Combo, Edit, Memo, Check, Radios };

// The numeric settings of a field; most fields are floats of zero or more.
struct TNumericSettings
{
    TValueType valueType = vtFloat;
    TValueRange range = vrPositiveOrNull;
    int decimals = 2;
    double scale = 1; // 100: a percentage field
    double minValue = 0;
    double maxValue = 0;
    double minWarning = 0;
    double maxWarning = 0;
    TFloatFormat floatFormat = ffFixed;
};

// One row of a form's control table.
struct TFieldSpec
{
    QString name; // the property's name
    TEditorKind editor = TEditorKind::Numeric;
    QString caption = {}; // empty: the property's caption + ":"
    bool unit = false;    // with the unit combo cb__UnitX
    bool warning = false; // with the warning image img__warnX
    TNumericSettings numeric = {};
    QString hint = {};      // the help label's hint, shown in italics under the help text
    QStringList items = {}; // fixed items of a combo box or radio group
    int lines = 3;          // visible lines of a memo
};

// The controls of a field row.
struct TFieldRow
{
    QLabel *label = nullptr;
    QWidget *editor = nullptr;
    QComboBox *unitCombo = nullptr;
    ImageLabel *warningImage = nullptr;
    QWidget *cell = nullptr; // holds editor, unit combo and warning image
    QFormLayout *layout = nullptr;

    template <class W>
    W *Editor() const
    {
        return qobject_cast<W *>(editor);
    }
    // Shows or hides the whole row; a hidden row takes no room.
    void SetVisible(bool visible) const;
};

struct TTableSpec
{
    QString name;         // the table's name
    QString caption = {}; // empty: the table's caption + ":", else its name + ":"
    QString hint = {};
};

struct TTableBlock
{
    QLabel *label = nullptr;
    ImageLabel *warningImage = nullptr;
    ImageButton *addButton = nullptr;
    ImageButton *deleteButton = nullptr;
    ImageButton *resetButton = nullptr;
    QTableView *grid = nullptr;
};

class TFormBuilder
{
public:
    // Builds into `root`, which gets a form layout; `captions` (may be null)
    // gives the label captions of the fields.
    explicit TFormBuilder(QWidget *root, const TVYKElement *captions = nullptr);

    // The handler every editor made afterwards calls when the user changes
    // it (ConnectUserChange).
    void OnChange(std::function<void(QWidget *)> handler) { m_onChange = std::move(handler); }

    // Containers, each a full-width row of the current one, until End().
    QGroupBox *BeginGroup(const QString &name, const QString &caption);
    QWidget *BeginPanel(const QString &name);
    // Controls side by side, left to right.
    QWidget *BeginBar(const QString &name);
    void End();

    TFieldRow Field(const TFieldSpec &spec);
    TTableBlock Table(const TTableSpec &spec);

    // Controls a form names itself (most bind to nothing), as full rows or
    // the next control of a bar.
    QLabel *Label(const QString &name, const QString &caption);
    QRadioButton *Radio(const QString &name, const QString &caption, int tag);
    ImageButton *Button(const QString &name, const QString &caption);
    // A row of controls the form made with Make(), left to right, beside
    // the label `labelName` (unnamed when empty):
    //   auto *lookup = b.Make<TNumericEdit>("enNUTS2lookupCropYield");
    //   ApplyNumericSettings(lookup, {.decimals = 3});
    //   b.Row("la__NUTS2lookupCropYield", "ITL2 Crop yield:", {lookup, b.Make<QLabel>("laUnitNUTS2lookupCropYield")});
    TFieldRow Row(const QString &labelName, const QString &caption, const QList<QWidget *> &controls);
    // A control of the current container, named.
    template <class W>
    W *Make(const QString &name)
    {
        return MakeIn<W>(Container(), name);
    }
    // Places a control made with Make() as a full row (or the next in a bar).
    void Add(QWidget *control);
    QWidget *Container() const { return m_stack.back().widget; }

private:
    struct TLevel
    {
        QWidget *widget;
        QFormLayout *form; // one of the two
        QHBoxLayout *bar;
    };

    template <class W>
    static W *MakeIn(QWidget *parent, const QString &name)
    {
        auto *control = new W(parent);
        control->setObjectName(name);
        return control;
    }
    QFormLayout *FormLayout() const;
    QWidget *NewCell();
    QString CaptionOf(const TFieldSpec &spec) const;
    QWidget *MakeEditor(QWidget *parent, const TFieldSpec &spec);
    static ImageLabel *MakeWarningImage(QWidget *parent, const QString &name);
    void Push(QWidget *container, bool bar);

    const TVYKElement *m_captions;
    std::function<void(QWidget *)> m_onChange;
    QList<TLevel> m_stack;
};

// Applies the settings to a numeric edit.
void ApplyNumericSettings(TNumericEdit *edit, const TNumericSettings &settings);
