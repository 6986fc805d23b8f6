#pragma once

// The password prompt of a protected project file.

#include <QDialog>

class QLineEdit;

class TfmGetPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfmGetPassword(QWidget *parent = nullptr);
    QString Password() const;

private:
    QLineEdit *edPass;
};

// OK gives true and the typed text; anything else false and an empty text.
bool AskProjectPassword(QString &password);
