#pragma once

// What every wizard shares: its look, its buttons' design names, the route
// map beside the pages and pages whose Next depends on their contents.

#include <QString>
#include <QWizardPage>

#include <functional>

class QLabel;
class QWizard;

// A wizard page whose Next (or Finish) is enabled while `Complete` holds
// (while its fields are filled when there is none); Recheck() after anything
// it reads has changed.
class TCheckedWizardPage : public QWizardPage
{
public:
    explicit TCheckedWizardPage(std::function<bool()> complete = {}, QWidget *parent = nullptr);
    bool isComplete() const override;
    void Recheck() { Q_EMIT completeChanged(); }

    std::function<bool()> Complete;
};

// What the update wizards say when the defaults file in use names no address
// to check (the shipped defaults name none): no network is tried, and no
// proxy or firewall is blamed.
inline const QString NoUpdateAddressTitle = QStringLiteral("No update address is configured");
inline const QString NoUpdateAddressText =
    QStringLiteral("The defaults file in use names no address from which to check for updates, so there is "
                   "nothing to download. Whoever supplies your copy of the program can give you the address.");

// Titles and subtitles in a banner, no Back on the first page, and the
// buttons' design names: bbBack, bbNext, bbFinish, bbCancel.
void SetUpWizard(QWizard *wizard);

// The route map beside the pages ("laSidePanel"), `width` pixels wide: rich
// text from the top left, wrapped.
QLabel *AddRoutePanel(QWizard *wizard, int width);
