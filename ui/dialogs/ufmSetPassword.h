#pragma once

// The set-password dialog of a project: unprotected, or protected by a
// password typed twice.

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QGroupBox;

// The rule for a new password: both edits hold the same text, it is not
// empty once leading and trailing blanks and tabs are removed, and it has
// none there.
bool PasswordsAcceptable(const QString &first, const QString &second);

class TfmSetPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSetPassword(const QString &password, QWidget *parent = nullptr);

    // Empty when "unprotected" is checked.
    QString Password() const;

    // Closes only when unprotected or the two passwords are acceptable;
    // otherwise warns and stays open.
    void accept() override;

private:
    void UpdateEdits();

    QRadioButton *rgUnprotected;
    QRadioButton *rgProtected;
    QGroupBox *gbPasswords;
    QLineEdit *edPass1;
    QLineEdit *edPass2;
};

// Shows the dialog; true when confirmed, with the new password (empty =
// unprotected); false when cancelled, the password unchanged.
bool EditProjectPassword(QString &password);
