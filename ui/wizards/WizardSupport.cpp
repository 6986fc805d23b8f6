/*
 * Gives every wizard its common style, button names and side panel, and provides a page whose
 * completeness comes from a caller's predicate.
 */
#include "WizardSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWizard>

TCheckedWizardPage::TCheckedWizardPage(std::function<bool()> complete, QWidget *parent)
    : QWizardPage(parent), Complete(std::move(complete))
{
}

bool TCheckedWizardPage::isComplete() const
{
    // Without a predicate the page falls back to QWizardPage's rule that every mandatory field is
    // filled.
    return Complete ? Complete() : QWizardPage::isComplete();
}

void SetUpWizard(QWizard *wizard)
{
    wizard->setWizardStyle(QWizard::ModernStyle);
    wizard->setOption(QWizard::NoBackButtonOnStartPage);
    const struct
    {
        QWizard::WizardButton button;
        const char *name;
    } names[] = {
        {QWizard::BackButton, "bbBack"},
        {QWizard::NextButton, "bbNext"},
        {QWizard::FinishButton, "bbFinish"},
        {QWizard::CancelButton, "bbCancel"},
    };
    // The names let tests and forms find the standard buttons through findChild.
    for (const auto &n : names)
        wizard->button(n.button)->setObjectName(QLatin1String(n.name));
}

QLabel *AddRoutePanel(QWizard *wizard, int width)
{
    auto *panel = new QLabel(wizard);
    panel->setObjectName(QStringLiteral("laSidePanel"));
    panel->setTextFormat(Qt::RichText);
    panel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    panel->setContentsMargins(8, 8, 12, 8);
    panel->setWordWrap(true);
    // A fixed width keeps the wrapped route text from widening the wizard when its content
    // changes.
    panel->setFixedWidth(width);
    wizard->setSideWidget(panel);
    return panel;
}
