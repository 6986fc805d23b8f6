#include "ufmGetPassword.h"

#include "DialogSupport.h"
#include "Prompter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfmGetPassword::TfmGetPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGetPassword"));
    setWindowTitle(QStringLiteral("Password protected file"));
    auto *text = new QLabel(
        QStringLiteral("This file is protected by a password, Please enter this password or press cancel"), this);
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    edPass = Named(new QLineEdit(this), "edPass");
    edPass->setEchoMode(QLineEdit::Password);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(edPass);
    layout->addWidget(OkCancelButtons(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TfmGetPassword::Password() const
{
    return edPass->text();
}

bool AskProjectPassword(QString &password)
{
    TfmGetPassword dialog(DialogOwner());
    const bool ok = Prompter().Exec(dialog) == QDialog::Accepted;
    password = ok ? dialog.Password() : QString();
    return ok;
}
