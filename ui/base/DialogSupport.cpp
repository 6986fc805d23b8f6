/*
 * Builds the common OK/Cancel button row for a dialog and picks the window a new dialog should
 * belong to.
 */
#include "DialogSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // OK is the default button, so Enter accepts the dialog.
    Named(buttons->button(QDialogButtonBox::Ok), "bbOk")->setDefault(true);
    Named(buttons->button(QDialogButtonBox::Cancel), "bbCancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QWidget *DialogOwner()
{
    // An open modal dialog takes precedence over the active window; with neither, the answer is
    // nullptr.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}
