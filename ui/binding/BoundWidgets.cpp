/*
 * Implements the bound control kinds. RadioGroup keeps its radio buttons in an exclusive
 * QButtonGroup whose ids are the item indexes, so the checked id is the item index and a click
 * reaches itemClicked with that index. ImageLabel turns a left-button release inside it into
 * clicked, and ImageButton switches off both default flags. Tags ride on a dynamic Qt property.
 * ConnectUserChange picks one signal by the editor's class, testing RadioGroup before QGroupBox,
 * its base class.
 */
#include "BoundWidgets.h"

#include "uNumericEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The dynamic property that holds a control's tag; a control that never got one reads an invalid
// QVariant, whose toInt is 0.
constexpr const char *TagProperty = "tag";

} // namespace

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent), m_buttons(new QButtonGroup(this)), m_layout(new QVBoxLayout(this))
{
    // idClicked comes from a click, not from setChecked, so itemClicked never reports a choice the
    // code made.
    connect(m_buttons, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
}

void RadioGroup::SetItems(const QStringList &items)
{
    // Deleting a button also takes it out of the group and the layout; the new ids then run 0 to
    // n-1, so id i is the i-th text.
    for (QAbstractButton *button : m_buttons->buttons())
        delete button;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_buttons->addButton(button, i);
        m_layout->addWidget(button);
    }
}

QStringList RadioGroup::Items() const
{
    QStringList items;
    for (const QAbstractButton *button : m_buttons->buttons())
        items << button->text();
    return items;
}

int RadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // A button with that id is checked, and the exclusive group unchecks the one before.
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps its checked button: lift that for a moment.
    m_buttons->setExclusive(false);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(false);
    // Exclusive again with nothing checked, so itemIndex reads -1: setItemIndex(5) on three items
    // clears the choice.
    m_buttons->setExclusive(true);
}

// ---------------------------------------------------------------------------

ImageLabel::ImageLabel(QWidget *parent) : QLabel(parent)
{
}

void ImageLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release inside the label counts, so pressing and then dragging out of it
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---------------------------------------------------------------------------

ImageButton::ImageButton(QWidget *parent) : ImageButton(QString(), parent)
{
}

ImageButton::ImageButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    // Both off, so Enter in a field of the form never presses this button.
    setAutoDefault(false);
    setDefault(false);
}

// ---------------------------------------------------------------------------

int Tag(const QObject *control)
{
    // A null control reads 0, the same as a control without a tag.
    return control ? control->property(TagProperty).toInt() : 0;
}

void SetTag(QObject *control, int tag)
{
    control->setProperty(TagProperty, tag);
}

bool ConnectUserChange(QWidget *editor, QObject *context, const std::function<void(QWidget *)> &handler)
{
    // The handler gets the editor, not the signal's arguments, so signals of every shape fit one
    // call; the connection ends when `context` is destroyed.
    auto call = [editor, handler] { handler(editor); };
    if (auto *numeric = qobject_cast<TNumericEdit *>(editor))
        QObject::connect(numeric, &TNumericEdit::changed, context, call);
    else if (auto *edit = qobject_cast<QLineEdit *>(editor))
        QObject::connect(edit, &QLineEdit::textEdited, context, call);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        QObject::connect(memo, &QPlainTextEdit::textChanged, context, call);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        QObject::connect(combo, &QComboBox::activated, context, call);
    else if (auto *radios = qobject_cast<RadioGroup *>(editor))
        QObject::connect(radios, &RadioGroup::itemClicked, context, call);
    else if (auto *button = qobject_cast<QAbstractButton *>(editor))
        QObject::connect(button, &QAbstractButton::clicked, context, call);
    else if (auto *group = qobject_cast<QGroupBox *>(editor); group && group->isCheckable())
        QObject::connect(group, &QGroupBox::clicked, context, call);
    else
        return false;
    return true;
}
