#pragma once

// The developer's trace window: not modal, created on first use and kept;
// closing hides it.

#include <QDialog>

class QPlainTextEdit;

class TfmTrace : public QDialog
{
    Q_OBJECT

public:
    explicit TfmTrace(QWidget *parent = nullptr);

    // Shows the window and appends the text as a new line.
    void AppendLine(const QString &text);
    QString Text() const;

private:
    QPlainTextEdit *meTrace;
};
