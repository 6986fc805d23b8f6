/*
 * Asks for the password of a protected project file and, after a wrong answer, says so in bold
 * along with the number of tries left. AskProjectPassword builds the dialog from the attempt
 * record, runs it through Prompter and returns the typed text only when OK is pressed.
 */
#include "ufmGetPassword.h"

#include "DialogSupport.h"
#include "Prompter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QString WrongPasswordText(const TPasswordTry &attempt)
{
    // A count of zero or less gives no text. The constructor hides the label on the same test, so
    // the label never shows empty.
    if (attempt.Wrong <= 0)
        return {};
    // Only a Left of exactly 1 picks the last-try wording; any other value, for example 3, gives
    // "3 tries remain."
    return attempt.Left == 1 ? QStringLiteral("The password given was not right. This is the last try.")
                             : QStringLiteral("The password given was not right. %1 tries remain.").arg(attempt.Left);
}

TfmGetPassword::TfmGetPassword(QWidget *parent, const TPasswordTry &attempt) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGetPassword"));
    setWindowTitle(QStringLiteral("Password protected file"));
    auto *text = new QLabel(
        QStringLiteral("This file is protected by a password, Please enter this password or press cancel"), this);
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    laWrongPassword = Named(new QLabel(WrongPasswordText(attempt), this), "laWrongPassword");
    laWrongPassword->setWordWrap(true);
    QFont bold = laWrongPassword->font();
    bold.setBold(true);
    laWrongPassword->setFont(bold);
    laWrongPassword->setVisible(attempt.Wrong > 0);
    edPass = Named(new QLineEdit(this), "edPass");
    edPass->setEchoMode(QLineEdit::Password);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(laWrongPassword);
    layout->addWidget(edPass);
    layout->addWidget(OkCancelButtons(this));
    // The dialog takes the size the layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TfmGetPassword::Password() const
{
    return edPass->text();
}

bool AskProjectPassword(QString &password, const TPasswordTry &attempt)
{
    TfmGetPassword dialog(DialogOwner(), attempt);
    const bool ok = Prompter().Exec(dialog) == QDialog::Accepted;
    // On any result other than OK the out parameter is cleared, so the caller never keeps an
    // earlier value.
    password = ok ? dialog.Password() : QString();
    return ok;
}
