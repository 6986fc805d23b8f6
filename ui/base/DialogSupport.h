#pragma once

// What the program's dialogs share: controls carry their design names,
// the common button rows, and the window a dialog belongs to.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QWidget;

// Gives the control its design name; answers it.
template <class W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// "OK" (bbOk, default) and "Cancel" (bbCancel) wired to accept and reject.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);

// The window a new dialog is centred on: the active one, if any.
QWidget *DialogOwner();
