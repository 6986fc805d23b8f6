#pragma once

// In-place editing of a bound table's grid. TfmAncestor::BindTable makes one
// TGridEditing per grid: it puts a TArrayTableModel under the grid, makes
// the cell editors through a delegate (the row class says which editor a
// cell gets, CellEditorSpec), writes an edited value back through the row
// class (ApplyCellEditor) and keeps the table's flags, its owner's modified
// mark and the dependent fields current.
//
// The keys: in an editor, Escape cancels, Enter and leaving the editor
// apply, Tab applies and edits the next column when that one is editable,
// Up and Down (in a combo only while its list is closed) move to the
// neighbouring row; on the grid, Ctrl+N appends a row and edits its first
// cell, Ctrl+D deletes the focused row. Moving the focus to a cell starts
// editing it. The ends and restarts of an edit run as queued calls after the
// key's own handling, as a person's next key would; failures inside them
// are swallowed and the grid shows what the table holds.

#include "uElement.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <exception>

class QModelIndex;
class ImageButton;
class TArrayTableModel;
class TfmAncestor;
class TGridDelegate;

class TGridEditing : public QObject
{
    Q_OBJECT

public:
    // The grid shows the table from now on; its columns come from the row class.
    TGridEditing(TfmAncestor &binding, TVYKArray *table, QTableView *grid);
    ~TGridEditing() override;

    TVYKArray *Table() const { return FTable; }
    QTableView *Grid() const { return FGrid; }
    TArrayTableModel *Model() const { return FModel; }
    // The open cell editor; nullptr when no cell is in edit.
    QWidget *Editor() const { return FEdit; }
    QModelIndex EditedIndex() const { return FIndex; }

    // The rows anew from the table.
    void ReloadGrid();
    // The table buttons: the same commands as Ctrl+N and Ctrl+D, and the
    // reset to the default rows.
    void AddRowClick();
    void DeleteRowClick();
    void ResetTableClick();
    void ConnectButton(ImageButton *button, void (TGridEditing::*handler)());

    // The edit-link steps the delegate runs: the editor of a cell (nullptr:
    // the cell is not edited), and the end of an edit that applies it.
    QWidget *PrepareEdit(QWidget *parent, const QModelIndex &index);
    void EndEdit(QWidget *editor, const QModelIndex &index);
    void EditorDestroyed(QWidget *editor);
    bool EditorEvent(QObject *editor, QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the queued calls do (the flags: 1 apply, else cancel; 2 then edit
    // the next column). Only the editor that asked is ended.
    void EndCellEdit(const QPointer<QWidget> &editor, int flags);
    void EditCell();
    void PostEndCellEdit(int flags);
    void PostEditCell();
    void OnCurrentChanged(const QModelIndex &current);
    void AddRow();
    void DeleteFocusedRow();
    // Ends the open edit: applied or cancelled.
    void CloseEdit(bool apply);
    bool Editable(const QModelIndex &index) const;
    // Whether the editor holds another value than the property it edits.
    bool EditorChanged(const TCellEditorSpec &spec, QWidget *editor, const TArrayElement &row, int column) const;

    TfmAncestor &FBinding;
    TVYKArray *FTable;
    QPointer<QTableView> FGrid;
    TArrayTableModel *FModel;
    TGridDelegate *FDelegate;
    QPointer<QWidget> FEdit;
    QPersistentModelIndex FIndex;
    // A failure of an edit's end, kept until the code that ended it decides.
    std::exception_ptr FEndFailure;
};

// The grid's sections as wide as the row class's columns.
void ApplyGridColumnWidths(QTableView *grid, const TGridColumns &columns);
