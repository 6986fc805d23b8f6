/*
 * Supplies the pieces that the concrete module forms share: row builders for the name and
 * description, for numbers with an optional unit combo and for bold subtotal labels, a panel
 * enabler that reaches one level into the cells of builder rows, and small readers of the
 * element's fuel type, methodology and scheme. showEvent runs a once-only sequence on the first
 * non-spontaneous show while an element is set: the label columns are aligned, the subclass's
 * FormShown hook runs, and then the grid columns are widened to their content. RefreshSummary and
 * RefreshAccuracyPanel rewrite the results text and the accuracy panel's visibility from the
 * element's current state.
 */
#include "ufmModuleForm.h"

#include "BoundWidgets.h"
#include "FormBuilder.h"
#include "uDefaults.h"
#include "uHelpers.h"
#include "uElemProject.h"
#include "udmMarlo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

#include <algorithm>

namespace {

bool EnabledByPanel(QWidget *child)
{
    // Editors, combos, buttons and item views always count; a label counts only when its name
    // starts with "latotal" in any case, and an ImageLabel never does, even with such a name.
    if (qobject_cast<QLineEdit *>(child) || qobject_cast<QPlainTextEdit *>(child) || qobject_cast<QComboBox *>(child) ||
        qobject_cast<QPushButton *>(child) || qobject_cast<QAbstractItemView *>(child))
        return true;
    return qobject_cast<QLabel *>(child) && !qobject_cast<ImageLabel *>(child) &&
           child->objectName().startsWith(QLatin1String("latotal"), Qt::CaseInsensitive);
}

// The label column of every group as wide as the widest (within reason), so
// that the fields line up down the whole form.
void AlignLabelColumns(QWidget *root)
{
    // Worked example: captions 120 and 260 px wide give min(120, 200) = 120 and min(260, 200) =
    // 200, so every label gets 200 px and the longer caption wraps.
    constexpr int MaxLabelWidth = 200;
    QList<QWidget *> labels;
    int width = 0;
    for (const QFormLayout *form : root->findChildren<QFormLayout *>())
        for (int row = 0; row < form->rowCount(); ++row)
            if (const QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                QWidget *label = item->widget();
                labels.append(label);
                // The caption on one line; longer ones wrap at the cap.
                const auto *text = qobject_cast<QLabel *>(label);
                // A QLabel is measured by its text's advance plus 8 px of margin; any other label
                // widget falls back to its size hint.
                const int natural =
                    text ? text->fontMetrics().horizontalAdvance(text->text()) + 8 : label->sizeHint().width();
                width = std::max(width, std::min(natural, MaxLabelWidth));
            }
    // The width is set only after the whole scan, so labels in groups visited early still get the
    // widest width found later.
    for (QWidget *label : labels)
        label->setFixedWidth(width);
}

// Columns as wide as the row class asks, and wider where the loaded cells
// would be cut short.
void WidenGridColumns(QWidget *root)
{
    for (QTableView *grid : root->findChildren<QTableView *>()) {
        QHeaderView *header = grid->horizontalHeader();
        // A column only grows, to the larger of its current size and its content's hint; the cast
        // reaches the public declaration in QAbstractItemView, as QTableView declares its override
        // protected.
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(column, std::max(header->sectionSize(column),
                                                   static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column)));
    }
}

} // namespace

void SetPanelEnabled(QWidget *container, bool enabled)
{
    if (!container)
        return;
    // Only direct children are visited, so nested groups and their contents keep their enabled
    // state.
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (EnabledByPanel(child)) {
            child->setEnabled(enabled);
        } else if (child->objectName().isEmpty()) {
            // The cell of a builder row: its editor, unit combo and image.
            for (QWidget *inner : child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (EnabledByPanel(inner))
                    inner->setEnabled(enabled);
        }
    }
}

QString SubtotalText(TExtended value, int decimals)
{
    return RoundedFloatToStrOr(QStringLiteral("---"), value, decimals);
}

TfmModuleForm::TfmModuleForm(QWidget *parent) : TfmSimpleModule(parent)
{
}

void TfmModuleForm::showEvent(QShowEvent *event)
{
    // first is judged before the base runs; the steps below then see the controls that the base's
    // first show has already bound and loaded.
    const bool first = !event->spontaneous() && !FFormShown;
    TfmSimpleModule::showEvent(event);
    // A form shown without an element sets nothing, so the sequence can still run at a later show
    // once an element is set.
    if (first && FElement) {
        FFormShown = true;
        AlignLabelColumns(FDetails);
        FormShown();
        WidenGridColumns(FDetails);
    }
}

void TfmModuleForm::AddNameAndDescription(TFormBuilder &builder)
{
    builder.Field({.name = QStringLiteral("Caption"), .editor = TEditorKind::Edit, .caption = QStringLiteral("Name:")});
    builder.Field({.name = QStringLiteral("Description"),
                   .editor = TEditorKind::Memo,
                   .caption = QStringLiteral("Details and links to verification evidence:"),
                   .lines = 2});
}

TFieldRow TfmModuleForm::NumberField(TFormBuilder &builder, TElement *element, const QString &name,
                                     const TNumericSettings &numeric, const QString &caption)
{
    // The unit combo is asked for only when the property is a TVYKfloatWithUnit; with no element,
    // or no property of that name, the row has none.
    const bool unit = element && dynamic_cast<TVYKfloatWithUnit *>(element->FindProperty(name));
    return builder.Field({.name = name, .caption = caption, .unit = unit, .warning = true, .numeric = numeric});
}

TFieldRow TfmModuleForm::AddSubtotal(TFormBuilder &builder, const QString &name, const QString &caption)
{
    auto *value = builder.Make<QLabel>(name);
    // The value label can be selected with the mouse, so a subtotal can be copied.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    // The caption's name binds to nothing.
    TFieldRow row = builder.Row(QStringLiteral("la__Caption") + name,
                                caption.isEmpty() ? QStringLiteral("Subtotal:") : caption, {value});
    // Setting the row's editor to the value label lets callers reach it through Editor<QLabel>(),
    // as AddElectricityAndFuels does.
    row.editor = value;
    return row;
}

TfmModuleForm::TEnergySubtotals TfmModuleForm::AddElectricityAndFuels(TFormBuilder &builder, TElement *element,
                                                                      const QString &fuelTable,
                                                                      const QString &fuelCaption)
{
    TEnergySubtotals subtotals{};
    builder.BeginGroup(QStringLiteral("gbElectricity"), QStringLiteral("Electricity"));
    NumberField(builder, element, QStringLiteral("ElectricityUsed"));
    NumberField(builder, element, QStringLiteral("ElectricityEF"));
    subtotals.Electricity = AddSubtotal(builder, QStringLiteral("laTotalElectricityEFemm")).Editor<QLabel>();
    builder.End();

    builder.BeginGroup(QStringLiteral("gbFuels"), QStringLiteral("Fuels"));
    builder.Table({.name = fuelTable, .caption = fuelCaption});
    // For example, fuelTable "Fuels" gives the label "laTotalFuels", which SetPanelEnabled treats
    // as a subtotal because the name starts with "latotal".
    subtotals.Fuels = AddSubtotal(builder, QStringLiteral("laTotal") + fuelTable).Editor<QLabel>();
    builder.End();
    return subtotals;
}

void TfmModuleForm::RefreshSummary()
{
    // Without an element the label keeps whatever text it had.
    if (FElement)
        laElementSummary->setText(QStringLiteral("<b>Intermediate results:</b><br>") + FElement->ResultsHint());
}

void TfmModuleForm::RefreshAccuracyPanel()
{
    // All four must hold; with no data module, or when the key data are all defaults, the panel
    // stays hidden.
    paAccuracyLevel->setVisible(FElement && dmMarlo() && ShowsAccuracyLevel(CompanyTypeOf(FElement)) &&
                                !FElement->KeyDataDefault());
}

void TfmModuleForm::SetDefaultHelp(const QString &text)
{
    // The base takes the form's own hint as its default help at each reload.
    SetControlHint(this, text);
    FBinding.SetDefaultHelpText(text);
    FBinding.ShowHelpText(QString());
}

QString TfmModuleForm::FuelTypeText()
{
    const TVYKList *fuelType = FElement ? FElement->FuelTypeProducedProperty() : nullptr;
    return fuelType ? fuelType->ItemText() : QString();
}

int TfmModuleForm::Methodology()
{
    const TDefVersion *version = FElement ? FElement->DefaultsVersion() : nullptr;
    // Without an element or a version the result is -1; the base's FormShow, by contrast, falls
    // back to methodology 0.
    return version ? version->Methodology() : -1;
}

TSchemeType TfmModuleForm::Scheme() const
{
    return SchemeOf(FElement);
}
