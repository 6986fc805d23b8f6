/*
 * Builds a non-modal trace window: a read-only, unwrapped text area with a clear button and a
 * close button. AppendLine adds a line and shows the window each time, and Text returns everything
 * appended since the last clear. Close and Escape only hide the dialog, so the text is still there
 * at the next append.
 */
#include "ufmTrace.h"

#include "DialogSupport.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmTrace::TfmTrace(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTrace"));
    setWindowTitle(QStringLiteral("Trace"));
    setModal(false);
    resize(560, 380);

    meTrace = Named(new QPlainTextEdit(this), "meTrace");
    meTrace->setReadOnly(true);
    meTrace->setLineWrapMode(QPlainTextEdit::NoWrap);
    meTrace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meTrace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *clear = Named(new QPushButton(QStringLiteral("clear"), this), "bbClear");
    // Not an auto-default button, so Enter keeps going to Close, which is the default button.
    clear->setAutoDefault(false);
    auto *close = Named(new QPushButton(QStringLiteral("&Close"), this), "bbClose");
    close->setDefault(true);
    connect(clear, &QPushButton::clicked, meTrace, &QPlainTextEdit::clear);
    // Escape rejects, which hides the window as "&Close" does.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(meTrace, 1);
    layout->addLayout(buttons);
}

void TfmTrace::AppendLine(const QString &text)
{
    meTrace->appendPlainText(text);
    // Calling show on a window that is already visible has no further effect, so every append can
    // call it.
    show();
}

QString TfmTrace::Text() const
{
    return meTrace->toPlainText();
}
