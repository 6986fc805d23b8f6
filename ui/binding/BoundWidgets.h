#pragma once

// The control kinds a form binds to element properties, where Qt has no
// class of its own for them:
//
//   RadioGroup    a group box of radio buttons chosen by index (itemIndex)
//   ImageLabel    a picture; a class of its own so that the binding engine
//                 tells pictures (warning icons) from labels
//   ImageButton   a push button that is never auto-default, so that Enter in
//                 a field never presses a button of the form
//
// and the other kinds as Qt has them: QLineEdit (edit), QPlainTextEdit
// (memo), TNumericEdit, QComboBox (item data = value-list or unit index),
// QCheckBox, a checkable QGroupBox, QRadioButton with a "tag", QLabel and
// the grid (QTableView).
//
// ConnectUserChange hangs a form's change handler on the signal that only a
// person raises: code that shows a value (setText, setCurrentIndex,
// setChecked, TNumericEdit::SetValue) never counts as an edit.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <functional>

class QButtonGroup;
class QVBoxLayout;

class RadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit RadioGroup(QWidget *parent = nullptr);

    // One radio button per text, top to bottom; nothing checked.
    void SetItems(const QStringList &items);
    QStringList Items() const;
    // The checked button, -1 when none; an index out of range checks none.
    int itemIndex() const;
    void setItemIndex(int index);

Q_SIGNALS:
    // The user clicked the button of the index.
    void itemClicked(int index);

private:
    QButtonGroup *m_buttons;
    QVBoxLayout *m_layout;
};

class ImageLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ImageLabel(QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class ImageButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ImageButton(QWidget *parent = nullptr);
    ImageButton(const QString &text, QWidget *parent = nullptr);
};

// A radio button's (or any control's) tag: the number the form gave it.
int Tag(const QObject *control);
void SetTag(QObject *control, int tag);

// Calls `handler(editor)` when the user changes the editor's value: edits
// on textEdited, numeric edits on their change notice, combo boxes on
// activated, check boxes, checkable group boxes and radio buttons on
// clicked, radio groups on itemClicked. A memo has no signal of its own for
// the user; its textChanged is used, which the binding engine ignores while
// it writes. False for a control of another kind.
bool ConnectUserChange(QWidget *editor, QObject *context, const std::function<void(QWidget *)> &handler);
