/*
 * Shows a white warning box whose message can carry links marked with <LINK> and </LINK>.
 * LinkMessageHtml turns each marked span into an anchor whose href is its ordinal. The label
 * reports the clicked href, and LinkClicked maps that number back to an entry of Addresses and
 * opens it with ShellOpen. ShowMessageWithLink sets a single address and runs the dialog modally.
 */
#include "ufmLinkDialog.h"

#include "DialogSupport.h"
#include "FormRoutines.h"
#include "Pictures.h"
#include "Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString LinkMessageHtml(const QString &message)
{
    static const QString Open = QStringLiteral("<LINK>");
    static const QString Close = QStringLiteral("</LINK>");
    QString html;
    int n = 0;
    qsizetype pos = 0;
    // Each pass copies the escaped text before the next opening tag, then the tagged text as an
    // anchor numbered from 0. For example, "see <LINK>here</LINK>." gives "see <a
    // href="0">here</a>.".
    while (pos < message.size()) {
        const qsizetype start = message.indexOf(Open, pos);
        if (start < 0)
            break;
        qsizetype end = message.indexOf(Close, start + Open.size());
        // An opening tag with no closing tag makes the rest of the message the link text.
        if (end < 0)
            end = message.size();
        html += message.mid(pos, start - pos).toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(n++)
                    .arg(message.mid(start + Open.size(), end - start - Open.size()).toHtmlEscaped());
        // When the closing tag was missing, end is already the message size; the min keeps pos
        // there instead of past it.
        pos = std::min(end + Close.size(), message.size());
    }
    html += message.mid(pos).toHtmlEscaped();
    // CR LF pairs are replaced before lone LFs, so each pair becomes one <br> and no stray CR is
    // left.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

TfmLinkDialog::TfmLinkDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLinkDialog"));
    setWindowTitle(QStringLiteral("Warning"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto *picture = Named(new QLabel(this), "imWarning");
    picture->setPixmap(imgListStatus().Pixmap(int(TStatusImage::Warning)));
    laMessage = Named(new QLabel(this), "laMessage");
    laMessage->setTextFormat(Qt::RichText);
    laMessage->setWordWrap(true);
    laMessage->setMinimumWidth(360);
    laMessage->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(laMessage, &QLabel::linkActivated, this, &TfmLinkDialog::LinkClicked);
    auto *ok = Named(new QPushButton(QStringLiteral("&OK"), this), "bbOk");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(laMessage, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmLinkDialog::SetMessage(const QString &message)
{
    laMessage->setText(LinkMessageHtml(message));
}

void TfmLinkDialog::LinkClicked(const QString &link)
{
    bool ok = false;
    const int n = link.toInt(&ok);
    // The href is the link's ordinal. A non-number, or a number with no matching address, does
    // nothing.
    if (ok && n >= 0 && n < Addresses.size())
        ShellOpen(Addresses[n]);
}

void TfmLinkDialog::ShowMessageWithLink(const QString &message, const QString &address)
{
    TfmLinkDialog dialog(DialogOwner());
    dialog.SetMessage(message);
    dialog.Addresses = {address};
    Prompter().Exec(dialog);
}
