#pragma once

// The password prompt of a protected project file. After a wrong answer it
// says so, and how many tries remain.

#include "uPasswordTry.h"

#include <QDialog>

class QLabel;
class QLineEdit;

class TfmGetPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfmGetPassword(QWidget *parent = nullptr, const TPasswordTry &attempt = {});
    QString Password() const;

private:
    QLabel *laWrongPassword;
    QLineEdit *edPass;
};

// What the prompt says after `attempt.Wrong` wrong answers; empty before any.
QString WrongPasswordText(const TPasswordTry &attempt);

// OK gives true and the typed text; anything else false and an empty text.
bool AskProjectPassword(QString &password, const TPasswordTry &attempt = {});
