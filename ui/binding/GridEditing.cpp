/*
 * Lets a QTableView edit one module table through TArrayTableModel. TGridEditing installs the
 * model and a delegate whose createEditor, setModelData and destroyEditor call PrepareEdit,
 * EndEdit and EditorDestroyed, and whose event filter hands each editor event to EditorEvent.
 * FEdit and FIndex track the one open editor. Keys and loss of focus queue EndCellEdit, which
 * closes that editor with or without commit and may open the next cell. EndEdit writes a changed
 * value into the row, marks the table and its owner modified and refreshes the form; a failure
 * there waits in FEndFailure until OnCurrentChanged shows it or EndCellEdit drops it.
 */
#include "GridEditing.h"

#include "Application.h"
#include "ArrayTableModel.h"
#include "BoundWidgets.h"
#include "FormRoutines.h"
#include "uHelpers.h"
#include "uNumericEdit.h"
#include "ufmAncestor.h"
#include "uvykListProperties.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <utility>

// The delegate makes and ends the cell editors through the grid's editing;
// it replaces Qt's own editor keys and focus handling with the grid's.
class TGridDelegate : public QStyledItemDelegate
{
public:
    // The delegate is a child of the editing it refers to, so it never outlives it.
    TGridDelegate(TGridEditing &editing, QObject *parent) : QStyledItemDelegate(parent), FEditing(editing) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // A null editor tells the view that the cell is not edited.
        return FEditing.PrepareEdit(parent, index);
    }
    // The editor was made showing its value.
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The view calls this on commitData. The value goes to the table row, since the model
        // declares no setData.
        FEditing.EndEdit(editor, index);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The editor covers the cell exactly.
        editor->setGeometry(option.rect);
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // The record is cleared before Qt disposes of the editor, so nothing afterwards treats it
        // as open.
        FEditing.EditorDestroyed(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    // This replaces QStyledItemDelegate's filter entirely: Tab, Enter, Escape and loss of focus
    // follow EditorEvent, not Qt's own rules; other events go on to the editor.
    bool eventFilter(QObject *editor, QEvent *event) override { return FEditing.EditorEvent(editor, event); }

private:
    TGridEditing &FEditing;
};

namespace {

// Bits for PostEndCellEdit: efApply commits before closing, and efEditNext then opens the next
// editable cell to the right; 0 (Escape) closes without commit.
enum TEndFlags { efApply = 1, efEditNext = 2 };

// The shift state of a key without the keypad flag.
Qt::KeyboardModifiers ShiftState(const QKeyEvent *key)
{
    // Keypad keys carry KeypadModifier; masking it lets a keypad key with Ctrl count as plain
    // Ctrl.
    return key->modifiers() & ~Qt::KeypadModifier;
}

int ComboValue(const QComboBox *combo)
{
    // The chosen item's data read as an integer, not its position; with no item chosen, -1.
    return combo->currentIndex() < 0 ? -1 : VariantToInteger(combo->currentData());
}

} // namespace

void ApplyGridColumnWidths(QTableView *grid, const TGridColumns &columns)
{
    // Each column is at least as wide as its caption needs: a column of width 60 whose caption
    // needs 85 pixels gets 85, while a wider class width stays.
    QHeaderView *header = grid->horizontalHeader();
    // Without stretch, each column keeps exactly the width set below.
    header->setStretchLastSection(false);
    // The row class's width, widened where the caption would not fit.
    for (int i = 0; i < int(columns.size()); ++i)
        header->resizeSection(i, std::max(columns[size_t(i)].Width, header->sectionSizeHint(i)));
}

TGridEditing::TGridEditing(TfmAncestor &binding, TVYKArray *table, QTableView *grid)
    : QObject(&binding), FBinding(binding), FTable(table), FGrid(grid), FModel(new TArrayTableModel(table, this)),
      FDelegate(new TGridDelegate(*this, this))
{
    grid->setModel(FModel);
    grid->setItemDelegate(FDelegate);
    // One cell at a time is current and selected. A double click, a click on the selected cell or
    // the edit key opens an editor, and OnCurrentChanged opens one when the focus moves.
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    // Tab reaches the editor's filter, which ends the edit and moves right, instead of moving the
    // grid between cells.
    grid->setTabKeyNavigation(false);
    // Rows are the font's height plus 8. A 14-pixel font gives 22-pixel rows, and with a 24-pixel
    // header, a 16-pixel scroll bar and a 1-pixel frame the minimum height below is 24 + 88 + 16 +
    // 2 = 130.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    ApplyGridColumnWidths(grid, FModel->Columns());
    // Room for the header, four rows and a scroll bar.
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                           4 * grid->verticalHeader()->defaultSectionSize() +
                           grid->horizontalScrollBar()->sizeHint().height() + 2 * grid->frameWidth());
    // The selection model exists only after setModel, so this connection has to follow it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { OnCurrentChanged(current); });
    // Ctrl+N and Ctrl+D on the grid itself pass through eventFilter.
    grid->installEventFilter(this);
}

TGridEditing::~TGridEditing()
{
    // The model is a child of this object, so it is taken off the view before it goes.
    if (FGrid) {
        FGrid->removeEventFilter(this);
        FGrid->setModel(nullptr);
    }
}

void TGridEditing::ConnectButton(ImageButton *button, void (TGridEditing::*handler)())
{
    // UniqueConnection lets a form hook one button more than once without calling the handler
    // twice.
    if (button)
        connect(button, &QAbstractButton::clicked, this, handler, Qt::UniqueConnection);
}

// ---------------------------------------------------------------------------
// Rows

void TGridEditing::ReloadGrid()
{
    // A reset closes an open editor without applying it.
    FModel->Reload();
}

void TGridEditing::AddRowClick()
{
    AddRow();
}

void TGridEditing::DeleteRowClick()
{
    DeleteFocusedRow();
}

void TGridEditing::ResetTableClick()
{
    // An open editor is dropped unapplied before the rows are replaced.
    if (FEdit)
        CloseEdit(false);
    // The table comes first, then the view, then what depends on the table, then the form.
    FTable->ResetToDefaults();
    ReloadGrid();
    FBinding.RefreshTableDependents(FTable);
    FBinding.Refresh(true);
}

void TGridEditing::AddRow()
{
    if (!FGrid)
        return;
    TArrayElement *row = FTable->AddRow();
    // A table with an added row no longer counts as its default rows.
    FTable->SetIsDefault(false);
    row->SetModified();
    FModel->RowAppended();
    // A new row may show a total at once (a transport fuel takes the mode's
    // fuel and energy): the form's totals count it from the start.
    FTable->NotifyDependents();
    FBinding.RefreshTableDependents(FTable);
    FBinding.Refresh(true);
    // The new row is the last one; an edit starts in its first column when that column has an
    // editor.
    const QModelIndex first = FModel->index(FTable->Count() - 1, 0);
    FGrid->scrollTo(first, QAbstractItemView::PositionAtCenter);
    FGrid->setCurrentIndex(first);
    FGrid->setFocus(Qt::OtherFocusReason);
    if (Editable(first))
        FGrid->edit(first);
}

void TGridEditing::DeleteFocusedRow()
{
    if (!FGrid)
        return;
    // With no current cell the row is -1, RowAt gives null and nothing is deleted.
    const QModelIndex focused = FGrid->currentIndex();
    const TArrayElement *row = FModel->RowAt(focused.row());
    // The row must still belong to the table.
    if (!row || FTable->IndexOf(row) < 0)
        return;
    if (FEdit)
        CloseEdit(false);
    if (!FModel->DeleteRow(focused.row()))
        return;
    FTable->SetIsDefault(false);
    // A deletion is an edit like any other: saved, and followed by what
    // depends on the table.
    if (FTable->Owner())
        FTable->Owner()->SetModified();
    FTable->NotifyDependents();
    FBinding.RefreshTableDependents(FTable);
    FBinding.Refresh(true);
}

bool TGridEditing::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid itself come here; keys in an open editor go through
    // EditorEvent.
    if (watched != FGrid || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Exactly Ctrl: Ctrl+Shift+N is left to the grid.
    if (ShiftState(key) != Qt::ControlModifier)
        return false;
    if (key->key() == Qt::Key_N) {
        AddRow();
        return true;
    }
    if (key->key() == Qt::Key_D) {
        DeleteFocusedRow();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The focused cell

bool TGridEditing::Editable(const QModelIndex &index) const
{
    // Editable exactly when the model flags the cell, which needs a valid index.
    return index.isValid() && (FModel->flags(index) & Qt::ItemIsEditable);
}

void TGridEditing::OnCurrentChanged(const QModelIndex &current)
{
    const TArrayElement *row = FModel->RowAt(current.row());
    if (!row)
        return;
    // Each move of the current cell shows its property's help, whether or not the cell has an
    // editor.
    FBinding.ShowHelpText(TfmAncestor::PropertyHelpText(row->ColumnProperty(current.column())));
    // Qt has applied and closed the edit of the cell left; its failure
    // reaches the person as any other.
    if (FEdit && FIndex != current)
        CloseEdit(true);
    // A failure kept by EndEdit is shown once and then cleared. The cells repaint first, so they
    // show the table's values and not the refused text.
    if (const std::exception_ptr failure = std::exchange(FEndFailure, nullptr)) {
        FModel->CellsChanged();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            ShowException(e);
        }
    }
    // The new cell's edit starts from the event loop, after Qt has finished moving the current
    // cell.
    PostEditCell();
}

void TGridEditing::PostEditCell()
{
    QMetaObject::invokeMethod(
        this, [this] { EditCell(); }, Qt::QueuedConnection);
}

void TGridEditing::EditCell()
{
    if (!FGrid)
        return;
    try {
        const QModelIndex focused = FGrid->currentIndex();
        // No second editor for a cell already open, and none for a cell without an editor.
        if ((FEdit && FIndex == focused) || !Editable(focused))
            return;
        // createEditor runs inside edit(), so a failure in PrepareEdit lands in the catch below.
        FGrid->edit(focused);
    } catch (...) {
        // A cell that cannot be edited now stays as it is.
    }
}

void TGridEditing::PostEndCellEdit(int flags)
{
    // The cell repaints at once; the end itself is queued, away from the key or focus event that
    // asked for it.
    if (FGrid)
        FGrid->viewport()->update();
    QMetaObject::invokeMethod(
        this, [this, editor = QPointer<QWidget>(FEdit), flags] { EndCellEdit(editor, flags); }, Qt::QueuedConnection);
}

void TGridEditing::EndCellEdit(const QPointer<QWidget> &editor, int flags)
{
    // An editor already ended (by another key, or by the focus moving on)
    // is not ended again, nor is an editor opened since.
    if (!FGrid || !FEdit || FEdit != editor)
        return;
    try {
        CloseEdit(flags & efApply);
        // A failed apply stops here without moving on; the repaint puts the table's own value back
        // in the cell.
        if (std::exchange(FEndFailure, nullptr)) {
            FModel->CellsChanged();
            return;
        }
        if (flags & efEditNext) {
            const QModelIndex focused = FGrid->currentIndex();
            // The next column of the same row; past the last column the index is invalid and no
            // editor opens.
            const QModelIndex next = FModel->index(focused.row(), focused.column() + 1);
            if (Editable(next)) {
                FGrid->setCurrentIndex(next);
                FGrid->edit(next);
            }
        }
    } catch (...) {
        FModel->CellsChanged();
    }
}

void TGridEditing::CloseEdit(bool apply)
{
    QWidget *editor = FEdit;
    if (!editor)
        return;
    if (apply)
        Q_EMIT FDelegate->commitData(editor);
    Q_EMIT FDelegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    FEdit = nullptr;
}

// ---------------------------------------------------------------------------
// The edit link

QWidget *TGridEditing::PrepareEdit(QWidget *parent, const QModelIndex &index)
{
    TArrayElement *row = FModel->RowAt(index.row());
    if (!row)
        return nullptr;
    const TCellEditorSpec spec = row->CellEditorSpec(index.column());
    if (spec.Kind == TColumnEditorKind::None)
        return nullptr;
    TElement *module = FTable->Owner();
    // The editor gets the owner module's DefaultsVersion; a table without an owner passes null.
    QWidget *editor = FBinding.CreateCellEditor(parent, spec, module ? module->DefaultsVersion() : nullptr);
    if (!editor)
        return nullptr;
    // The one open editor and its cell, kept until it is closed or destroyed.
    FEdit = editor;
    FIndex = index;
    return editor;
}

bool TGridEditing::EditorChanged(const TCellEditorSpec &spec, QWidget *editor, const TArrayElement &row,
                                 int column) const
{
    // Against the property's own value, not the cell's text: a default
    // shown shortened must not come back as a user value.
    const TVYKProperty *property = spec.Property;
    switch (spec.Kind) {
    case TColumnEditorKind::Numeric:
        if (auto *numeric = qobject_cast<TNumericEdit *>(editor)) {
            double own = 0;
            // Without a property the cell's text is read, and text that is no number counts as a
            // change.
            if (property)
                own = VariantToFloat(property->GetDisplayValue());
            else if (!TryTextToFloat(row.CellText(column), own))
                return true;
            // Both values are rounded half away at the editor's decimals: a stored 12.3456 and an
            // editor at 12.35 with 2 decimals both give 12.35, so nothing is written.
            return RoundHalfAway(own, numeric->Decimal()) != RoundHalfAway(numeric->Value(), numeric->Decimal());
        }
        return false;
    case TColumnEditorKind::ListCombo:
        if (auto *combo = qobject_cast<QComboBox *>(editor); combo && property)
            if (auto *list = dynamic_cast<const TVYKList *>(property))
                return ComboValue(combo) != list->ItemIndex();
        return false;
    case TColumnEditorKind::UnitCombo:
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            if (auto *withUnit = dynamic_cast<const TVYKfloatWithUnit *>(property))
                return TVYKUnit::UnitIndexOfCombo(*combo) != withUnit->Unit()->CurrentIndex();
        return false;
    case TColumnEditorKind::Text:
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text() != (property ? property->AsText() : row.CellText(column));
        return false;
    case TColumnEditorKind::None:
        break;
    }
    return false;
}

void TGridEditing::EndEdit(QWidget *editor, const QModelIndex &index)
{
    // Runs inside Qt's commit: a failure is kept for the code that ended the
    // edit, never thrown through Qt.
    try {
        TArrayElement *row = FModel->RowAt(index.row());
        if (!row || !editor)
            return;
        const int column = index.column();
        const TCellEditorSpec spec = row->CellEditorSpec(column);
        // Text that is no number leaves the cell as it was, and says so.
        if (auto *numeric = qobject_cast<TNumericEdit *>(editor))
            numeric->RefuseUnreadable();
        // Only a changed value is written, so opening and leaving a cell keeps a default value a
        // default.
        if (EditorChanged(spec, editor, *row, column)) {
            QVariant value;
            if (auto *numeric = qobject_cast<TNumericEdit *>(editor))
                value = numeric->Value();
            else if (auto *combo = qobject_cast<QComboBox *>(editor))
                value =
                    spec.Kind == TColumnEditorKind::UnitCombo ? TVYKUnit::UnitIndexOfCombo(*combo) : ComboValue(combo);
            else if (auto *line = qobject_cast<QLineEdit *>(editor))
                value = line->text();
            // Only when the row takes the value do the table's default flags drop and the owner
            // get marked modified.
            if (row->ApplyCellEditor(value, column)) {
                FTable->SetIsCalcDefault(false);
                if (TVYKProperty *property = row->ColumnProperty(column))
                    property->AdoptDefault();
                FTable->SetIsDefault(false);
                if (FTable->Owner())
                    FTable->Owner()->SetModified();
                FTable->NotifyDependents();
                // After the flags: results and warnings read the table's state.
                FBinding.Refresh(true);
            }
        }
        // The cells repaint whether or not anything was written, so a refused value gives way to
        // the table's own.
        FModel->CellsChanged();
        // While the binding is in the middle of its own update, the table's dependents are not
        // refreshed.
        if (!FBinding.IsUpdating())
            FBinding.RefreshTableDependents(FTable);
    } catch (...) {
        // Kept, not thrown, because Qt's code is on the stack: OnCurrentChanged shows it,
        // EndCellEdit drops it.
        FEndFailure = std::current_exception();
    }
}

void TGridEditing::EditorDestroyed(QWidget *editor)
{
    // Only the editor on record is forgotten; an older editor destroyed late leaves a newer one in
    // place.
    if (FEdit == editor)
        FEdit = nullptr;
}

bool TGridEditing::EditorEvent(QObject *editor, QEvent *event)
{
    // With no editor open, or for any other widget, the event goes on untouched.
    if (!FEdit || editor != FEdit)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // Leaving the editor applies it; its own list or another window
        // taking the focus does not leave it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !QApplication::activePopupWidget())
            PostEndCellEdit(efApply);
        // The editor still gets the focus-out event.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        // Escape closes without applying; the key is swallowed, so the view never sees it.
        PostEndCellEdit(0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PostEndCellEdit(efApply);
        return true;
    case Qt::Key_Tab:
        // Tab applies the value, then opens the next editable cell to the right.
        PostEndCellEdit(efApply | efEditNext);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Arrows with Shift or Ctrl stay with the editor.
        if (ShiftState(key) != Qt::NoModifier)
            return false;
        // While a combo's list is open, the arrows move through the list.
        if (auto *combo = qobject_cast<QComboBox *>(FEdit.data()); combo && combo->view()->isVisible())
            return false;
        const int step = key->key() == Qt::Key_Up ? -1 : 1;
        // The grid moves the focus, which ends this edit and starts one in
        // the same column of the neighbouring row.
        QMetaObject::invokeMethod(
            this,
            [this, step] {
                if (!FGrid)
                    return;
                const QModelIndex focused = FGrid->currentIndex();
                const QModelIndex next = FModel->index(focused.row() + step, focused.column());
                // Beyond the first or last row the index is invalid and the current cell stays.
                if (next.isValid())
                    FGrid->setCurrentIndex(next);
            },
            Qt::QueuedConnection);
        // The arrow is swallowed, so the editor does not act on it as well.
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// The cell editors of the binding engine

QWidget *TfmAncestor::CreateCellEditor(QWidget *parent, const TCellEditorSpec &spec, TDefVersion *version)
{
    TVYKProperty *property = spec.Property;
    switch (spec.Kind) {
    case TColumnEditorKind::Numeric:
        // AnySign allows every sign, otherwise zero and up; a cell without a property starts at 0.
        return CreateNumericEditor(parent, spec.AnySign ? vrAll : vrPositiveOrNull, spec.Decimals,
                                   property ? VariantToFloat(property->GetDisplayValue()) : 0.0);
    case TColumnEditorKind::Text:
        return CreateTextEditor(parent, property ? property->AsText() : QString());
    case TColumnEditorKind::ListCombo:
        // A list column whose property is no TVYKList gets no editor, so the cell is not edited.
        if (auto *list = dynamic_cast<TVYKList *>(property))
            return CreateListEditor(parent, list, version);
        return nullptr;
    case TColumnEditorKind::UnitCombo:
        // A unit column needs a TVYKfloatWithUnit; for any other property the cell gets no editor.
        if (auto *withUnit = dynamic_cast<TVYKfloatWithUnit *>(property))
            return CreateUnitEditor(parent, withUnit);
        return nullptr;
    case TColumnEditorKind::None:
        break;
    }
    return nullptr;
}

TNumericEdit *TfmAncestor::CreateNumericEditor(QWidget *parent, TValueRange range, int decimals, double value)
{
    auto *edit = new TNumericEdit(parent);
    HookRefusalBalloon(edit);
    edit->SetValueType(vtFloat);
    edit->SetValueRange(range);
    edit->SetDecimal(decimals);
    edit->SetValue(value);
    return edit;
}

QLineEdit *TfmAncestor::CreateTextEditor(QWidget *parent, const QString &text)
{
    auto *edit = new QLineEdit(parent);
    edit->setText(text);
    return edit;
}

QComboBox *TfmAncestor::CreateListEditor(QWidget *parent, TVYKList *property, TDefVersion *version)
{
    auto *combo = new QComboBox(parent);
    FillListCombo(property, combo, version);
    SetComboDropDownWidth(combo);
    // The item chosen is the one whose data equals the list's item index; findData gives -1 when
    // none matches, which leaves nothing chosen.
    combo->setCurrentIndex(combo->findData(property->ItemIndex()));
    return combo;
}

QComboBox *TfmAncestor::CreateUnitEditor(QWidget *parent, TVYKfloatWithUnit *property)
{
    auto *combo = new QComboBox(parent);
    property->Unit()->FillUnitList(*combo);
    SetComboDropDownWidth(combo);
    // The property's unit picks the current item among those FillUnitList just put in.
    property->Unit()->SelectInCombo(*combo);
    return combo;
}
