#pragma once

// A warning whose text carries links: the text between "<LINK>" and
// "</LINK>" is the n-th link (from 0), which opens the n-th address.

#include <QDialog>
#include <QStringList>

class QLabel;

class TfmLinkDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TfmLinkDialog(QWidget *parent = nullptr);

    void SetMessage(const QString &message);
    QStringList Addresses;

    // Sets the message, makes the address the only link target and shows
    // the dialog modally.
    static void ShowMessageWithLink(const QString &message, const QString &address);

private:
    void LinkClicked(const QString &link);

    QLabel *laMessage;
};

// The message as rich text: escaped, line ends kept, each <LINK> an anchor
// whose target is its number.
QString LinkMessageHtml(const QString &message);
