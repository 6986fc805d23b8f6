/*
 * Builds Qt forms on a stack of levels. The root and each group or panel hold a QFormLayout, and
 * each bar holds a QHBoxLayout. BeginGroup, BeginPanel and BeginBar first place the new widget in
 * the current level, then push it; End pops it. Make parents each control to the current container
 * and gives it its design name. Field, Table and Row put a label, a cell widget and their controls
 * together as one row of the current form layout. OnChange has to be set before the fields it
 * should hook, because Field connects each editor only when it makes it.
 */
#include "FormBuilder.h"

#include "BoundWidgets.h"
#include "Pictures.h"
#include "ufmAncestor.h"
#include "uElement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>

namespace {

// Side in pixels of the warning icon.
constexpr int IconSize = 16;

// With margins false the contents margins go, so the rows of a nested panel line up with the rows
// around it. The root and group boxes keep their margins.
QFormLayout *NewFormLayout(QWidget *container, bool margins)
{
    auto *form = new QFormLayout(container);
    // Fields grow to the row's width unless their size is fixed; rows never wrap, so a label stays
    // beside its field.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (!margins)
        form->setContentsMargins(0, 0, 0, 0);
    return form;
}

QString WithColon(const QString &caption)
{
    // Caption becomes Caption:.
    return caption + u':';
}

// The object-name prefix of each editor kind, put before the property name in MakeEditor: a Combo
// for X is cbX.
const char *EditorPrefix(TEditorKind kind)
{
    switch (kind) {
    case TEditorKind::Numeric:
        return "en";
    case TEditorKind::Combo:
        return "cb";
    case TEditorKind::Edit:
        return "ed";
    case TEditorKind::Memo:
        return "me";
    case TEditorKind::Check:
        return "ck";
    case TEditorKind::Radios:
        return "rg";
    }
    // A value outside the enum gets no prefix.
    return "";
}

} // namespace

void TFieldRow::SetVisible(bool visible) const
{
    // A row without a label or layout has nothing to hide. The row's cell is what is hidden, so
    // the editor, unit combo and icon inside it keep their own shown state.
    if (layout && label)
        layout->setRowVisible(label, visible);
}

// Every field of the settings reaches the edit, zero values included, so all nine setters run each
// time.
void ApplyNumericSettings(TNumericEdit *edit, const TNumericSettings &settings)
{
    edit->SetValueType(settings.valueType);
    edit->SetFloatFormat(settings.floatFormat);
    edit->SetDecimal(settings.decimals);
    edit->SetScaleValue(settings.scale);
    edit->SetValueRange(settings.range);
    edit->SetMinValue(settings.minValue);
    edit->SetMaxValue(settings.maxValue);
    edit->SetMinWarningValue(settings.minWarning);
    edit->SetMaxWarningValue(settings.maxWarning);
}

TFormBuilder::TFormBuilder(QWidget *root, const TVYKElement *captions) : m_captions(captions)
{
    // The root is the bottom level and End never pops it, so Container() always has a widget.
    m_stack.append({root, NewFormLayout(root, true), nullptr});
}

void TFormBuilder::Push(QWidget *container, bool bar)
{
    // The container takes its place in the current level first; only then does it become the
    // current level.
    Add(container);
    if (bar) {
        auto *layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack.append({container, nullptr, layout});
    } else {
        // The margins flag is true only for a group box: a titled frame keeps its margins, while
        // the rows of a plain panel line up with those of its parent.
        m_stack.append({container, NewFormLayout(container, qobject_cast<QGroupBox *>(container)), nullptr});
    }
}

QGroupBox *TFormBuilder::BeginGroup(const QString &name, const QString &caption)
{
    auto *group = Make<QGroupBox>(name);
    group->setTitle(caption);
    Push(group, false);
    return group;
}

QWidget *TFormBuilder::BeginPanel(const QString &name)
{
    auto *panel = Make<QWidget>(name);
    Push(panel, false);
    return panel;
}

QWidget *TFormBuilder::BeginBar(const QString &name)
{
    auto *bar = Make<QWidget>(name);
    Push(bar, true);
    return bar;
}

QFormLayout *TFormBuilder::FormLayout() const
{
    // Fields, tables and rows go into groups and panels, not bars.
    Q_ASSERT(m_stack.back().form);
    return m_stack.back().form;
}

void TFormBuilder::End()
{
    // An End at the root is ignored.
    if (m_stack.size() <= 1)
        return;
    // The controls of a bar keep their own width.
    if (QHBoxLayout *bar = m_stack.back().bar)
        bar->addStretch(1);
    m_stack.removeLast();
}

void TFormBuilder::Add(QWidget *control)
{
    const TLevel &level = m_stack.back();
    // In a bar the control goes to the right of the last one; in a form it takes a full-width row
    // without a label.
    if (level.bar)
        level.bar->addWidget(control);
    else
        level.form->addRow(control);
}

TFieldRow TFormBuilder::Row(const QString &labelName, const QString &caption, const QList<QWidget *> &controls)
{
    TFieldRow row;
    // Unlike Field, the caption is used as given (no colon is added) and the caller names the
    // label.
    row.label = Make<QLabel>(labelName);
    row.label->setWordWrap(true);
    row.label->setText(caption);
    row.cell = NewCell();
    auto *fields = new QHBoxLayout(row.cell);
    fields->setContentsMargins(0, 0, 0, 0);
    for (QWidget *control : controls)
        fields->addWidget(control); // into the cell
    // The trailing stretch keeps the controls at their own width, packed to the left.
    fields->addStretch(1);
    row.layout = FormLayout();
    row.layout->addRow(row.label, row.cell);
    return row;
}

QWidget *TFormBuilder::NewCell()
{
    auto *cell = new QWidget(Container());
    // A row is as high as its controls; only grids take the room left over.
    cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return cell;
}

QString TFormBuilder::CaptionOf(const TFieldSpec &spec) const
{
    // A caption in the spec wins as given. Otherwise the property's caption is used, else the bare
    // name, each followed by a colon: CropYield with no property found gives CropYield:.
    if (!spec.caption.isEmpty())
        return spec.caption;
    const TVYKProperty *property = m_captions ? m_captions->FindProperty(spec.name) : nullptr;
    return WithColon(property && !property->Caption().isEmpty() ? property->Caption() : spec.name);
}

ImageLabel *TFormBuilder::MakeWarningImage(QWidget *parent, const QString &name)
{
    // Scaled to 16 by 16 keeping its aspect ratio, with smooth scaling; the label starts hidden.
    auto *image = MakeIn<ImageLabel>(parent, name);
    image->setPixmap(
        QPixmap::fromImage(WarningImage().scaled(IconSize, IconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    image->setCursor(Qt::PointingHandCursor);
    // Room is kept for the icon, so that the row does not jump when it shows.
    QSizePolicy policy = image->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    image->setSizePolicy(policy);
    image->hide();
    return image;
}

QWidget *TFormBuilder::MakeEditor(QWidget *parent, const TFieldSpec &spec)
{
    // A Numeric field named CropYield gets the object name enCropYield.
    const QString name = QLatin1String(EditorPrefix(spec.editor)) + spec.name;
    switch (spec.editor) {
    case TEditorKind::Numeric: {
        auto *edit = MakeIn<TNumericEdit>(parent, name);
        ApplyNumericSettings(edit, spec.numeric);
        // Room for a dozen digits; numbers line up across the rows.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(12, u'0')) +
                            2 * edit->fontMetrics().averageCharWidth());
        return edit;
    }
    case TEditorKind::Combo: {
        auto *combo = MakeIn<QComboBox>(parent, name);
        combo->addItems(spec.items);
        return combo;
    }
    case TEditorKind::Edit:
        return MakeIn<QLineEdit>(parent, name);
    case TEditorKind::Memo: {
        auto *memo = MakeIn<QPlainTextEdit>(parent, name);
        // The height fits spec.lines lines plus the document margin and the frame on both sides.
        // Three lines of 15 pixels with margin 4 and frame 1 give 45 + 8 + 2 = 55.
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * spec.lines +
                             2 * int(memo->document()->documentMargin()) + 2 * memo->frameWidth());
        memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Tab moves the focus rather than typing a tab into the text.
        memo->setTabChangesFocus(true);
        return memo;
    }
    case TEditorKind::Check:
        return MakeIn<QCheckBox>(parent, name);
    case TEditorKind::Radios: {
        auto *radios = MakeIn<RadioGroup>(parent, name);
        radios->SetItems(spec.items);
        return radios;
    }
    }
    return nullptr;
}

TFieldRow TFormBuilder::Field(const TFieldSpec &spec)
{
    TFieldRow row;
    row.label = Make<QLabel>(QStringLiteral("la__") + spec.name);
    // Plain text, so a caption containing < or & is never read as markup.
    row.label->setTextFormat(Qt::PlainText);
    row.label->setWordWrap(true);
    row.label->setText(CaptionOf(spec));
    if (!spec.hint.isEmpty())
        SetControlHint(row.label, spec.hint);
    row.cell = NewCell();
    if (spec.warning)
        row.warningImage = MakeWarningImage(row.cell, QStringLiteral("img__warn") + spec.name);
    row.editor = MakeEditor(row.cell, spec);
    if (spec.unit) {
        // The combo resizes to its longest item whenever its items change.
        row.unitCombo = MakeIn<QComboBox>(row.cell, QStringLiteral("cb__Unit") + spec.name);
        row.unitCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    if (m_onChange)
        ConnectUserChange(row.editor, Container(), m_onChange);

    // The icon last, so that every editor of a form starts in one column
    // (with or without an icon, like the rows the builder does not make);
    // fixed-width numbers keep the units lined up.
    auto *fields = new QHBoxLayout(row.cell);
    fields->setContentsMargins(0, 0, 0, 0);
    const bool fixedWidth = spec.editor == TEditorKind::Numeric;
    // A numeric editor keeps its fixed width and the stretch added below takes the slack; any
    // other editor gets stretch 1 and fills the row.
    fields->addWidget(row.editor, fixedWidth ? 0 : 1);
    if (row.unitCombo)
        fields->addWidget(row.unitCombo);
    if (row.warningImage)
        fields->addWidget(row.warningImage);
    if (fixedWidth)
        fields->addStretch(1);
    row.layout = FormLayout();
    row.layout->addRow(row.label, row.cell);
    return row;
}

TTableBlock TFormBuilder::Table(const TTableSpec &spec)
{
    TTableBlock block;
    block.label = Make<QLabel>(QStringLiteral("la__") + spec.name);
    block.label->setTextFormat(Qt::PlainText);
    const TVYKArray *table = m_captions ? m_captions->FindArray(spec.name) : nullptr;
    // The label caption is the spec's caption as given, else the table's caption with a colon,
    // else the name with a colon: Fertilisers with no captioned table gives Fertilisers:.
    block.label->setText(!spec.caption.isEmpty()                ? spec.caption
                         : table && !table->Caption().isEmpty() ? WithColon(table->Caption())
                                                                : WithColon(spec.name));
    if (!spec.hint.isEmpty())
        SetControlHint(block.label, spec.hint);
    // The icon sits hidden in the container itself, since a table block has no cell widget.
    block.warningImage = MakeWarningImage(Container(), QStringLiteral("imWarn") + spec.name);

    // Each button is named bb, then the word, then the table name (bbAddFertilisers), and gets its
    // picture by index from imBtns and a tooltip.
    auto button = [this, &spec](const char *word, TButtonImage picture, const char *tip) {
        auto *b = Make<ImageButton>(QLatin1String("bb") + QLatin1String(word) + spec.name);
        b->setIcon(imBtns().Icon(int(picture)));
        b->setToolTip(QLatin1String(tip));
        return b;
    };
    block.addButton = button("Add", TButtonImage::Add, "Add a row (Ctrl+N)");
    block.deleteButton = button("Del", TButtonImage::Delete, "Delete the row (Ctrl+D)");
    block.resetButton = button("Reset", TButtonImage::Reset, "Reset the table to its default rows");
    block.grid = Make<QTableView>(QStringLiteral("vt") + spec.name);
    block.grid->verticalHeader()->hide();

    // Label and icon sit on the left; the stretch pushes the three buttons to the right.
    auto *header = new QHBoxLayout;
    for (QWidget *control : {static_cast<QWidget *>(block.label), static_cast<QWidget *>(block.warningImage)})
        header->addWidget(control);
    header->addStretch(1);
    for (QWidget *control : {block.addButton, block.deleteButton, block.resetButton})
        header->addWidget(control);
    QFormLayout *form = FormLayout();
    // The header and then the grid, as two full-width rows of the current form.
    form->addRow(header);
    form->addRow(block.grid);
    return block;
}

QLabel *TFormBuilder::Label(const QString &name, const QString &caption)
{
    auto *label = Make<QLabel>(name);
    label->setText(caption);
    Add(label);
    return label;
}

QRadioButton *TFormBuilder::Radio(const QString &name, const QString &caption, int tag)
{
    auto *radio = Make<QRadioButton>(name);
    radio->setText(caption);
    // The tag is kept as the dynamic property that Tag() reads back.
    SetTag(radio, tag);
    Add(radio);
    return radio;
}

ImageButton *TFormBuilder::Button(const QString &name, const QString &caption)
{
    auto *button = Make<ImageButton>(name);
    button->setText(caption);
    Add(button);
    return button;
}
