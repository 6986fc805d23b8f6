/*
 * Lets the user choose between no password and a password typed twice, and returns the choice
 * through EditProjectPassword. The constructor fills both edits with the current password and
 * checks the radio button matching it. UpdateEdits enables the edits only while "protected" is
 * checked. accept keeps the dialog open until PasswordsAcceptable agrees, so a caller reading
 * Password after Accepted gets either an empty string or text that passed the rule.
 */
#include "ufmSetPassword.h"

#include "DialogSupport.h"
#include "Prompter.h"
#include "uHelpers.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString PasswordNote =
    QStringLiteral("The password keeps this project closed inside Tessaly only. It is not encryption: anyone with "
                   "the program can read the file, so do not use a password that you use anywhere else.");

} // namespace

// Example: " abc" typed twice trims to "abc", which differs from the second text, so it fails.
// "abc" twice passes. Text made only of blanks trims to empty and fails.
bool PasswordsAcceptable(const QString &first, const QString &second)
{
    const QString trimmed = TrimBlanks(first);
    // Because first must equal second, comparing the trimmed text with second is the same as
    // asking that first has no leading or trailing blanks.
    return first == second && !trimmed.isEmpty() && trimmed == second;
}

TfmSetPassword::TfmSetPassword(const QString &password, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSetPassword"));
    setWindowTitle(QStringLiteral("Set password protection"));

    rgUnprotected = Named(new QRadioButton(QStringLiteral("Leave this project unprotected"), this), "rgUnprotected");
    rgProtected = Named(new QRadioButton(QStringLiteral("Protect this project with a pasword"), this), "rgProtected");
    gbPasswords = Named(new QGroupBox(this), "gbPasswords");
    // Both edits start with the existing password, so confirming a protected project without
    // retyping passes the rule.
    edPass1 = Named(new QLineEdit(password, gbPasswords), "edPass1");
    edPass2 = Named(new QLineEdit(password, gbPasswords), "edPass2");
    for (QLineEdit *edit : {edPass1, edPass2}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(220);
    }

    auto *group = new QVBoxLayout(gbPasswords);
    group->addWidget(new QLabel(QStringLiteral("type a password"), gbPasswords));
    group->addWidget(edPass1);
    group->addWidget(new QLabel(QStringLiteral("re-type the password"), gbPasswords));
    group->addWidget(edPass2);

    // What the protection is, so that no one trusts it for more: the file
    // format, which other programs read, keys its content without the password.
    auto *note = Named(new QLabel(PasswordNote, this), "laPasswordNote");
    note->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgUnprotected);
    layout->addWidget(rgProtected);
    layout->addWidget(gbPasswords);
    layout->addWidget(note);
    layout->addSpacing(6);
    layout->addWidget(OkCancelButtons(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    (password.isEmpty() ? rgUnprotected : rgProtected)->setChecked(true);
    // clicked fires only on user clicks, not on setChecked in code; the direct call below covers
    // the initial state.
    for (QRadioButton *button : {rgUnprotected, rgProtected})
        connect(button, &QRadioButton::clicked, this, &TfmSetPassword::UpdateEdits);
    UpdateEdits();
}

void TfmSetPassword::UpdateEdits()
{
    edPass1->setEnabled(rgProtected->isChecked());
    edPass2->setEnabled(rgProtected->isChecked());
}

QString TfmSetPassword::Password() const
{
    // Whatever is typed in the edits is ignored while "unprotected" is checked.
    return rgUnprotected->isChecked() ? QString() : edPass1->text();
}

void TfmSetPassword::accept()
{
    // Choosing "unprotected" closes without any check. Otherwise edPass1, the text Password
    // returns, is checked against edPass2.
    if (rgProtected->isChecked() && !PasswordsAcceptable(edPass1->text(), edPass2->text())) {
        Prompter().Message(TMsgKind::Warning,
                           QStringLiteral("the two passwords are different or empty or containing space"), mbCancel);
        return;
    }
    QDialog::accept();
}

bool EditProjectPassword(QString &password)
{
    TfmSetPassword dialog(password, DialogOwner());
    // Any result but Accepted, including Escape, leaves the caller's password as it was.
    if (Prompter().Exec(dialog) != QDialog::Accepted)
        return false;
    password = dialog.Password();
    return true;
}
