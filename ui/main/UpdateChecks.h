#pragma once

// What the main window asks of the online updates: the two background
// checks at start-up, the test of a downloaded upgrades list, the two Help
// wizards and stopping whatever still runs when the window closes. The
// window holds one UpdateChecks (SetUpdateChecks); the program body gives it
// the real one, tests a fake that answers through the completion callbacks.
//
//   checks.StartCheck(TCheckKind::Defaults, url, ifModifiedSince, &window,
//                     [&](TthBackgroundDownload *d, const QByteArray &text, const QString &status, int code,
//                         bool isFile) { window.DefaultsCheckDone(d, text, status, code, isFile); });

#include "uUserInterface.h"
#include "uthBackgroundDownload.h"

#include <QByteArray>
#include <QString>

class QObject;

enum class TUpdateWizard { Defaults, Upgrade };
// What a start-up check downloads: a defaults file is taken only signed.
enum class TCheckKind { Defaults, UpgradesList };

class UpdateChecks
{
public:
    virtual ~UpdateChecks() = default;

    // Starts a background download of the address, through the user's proxy
    // settings (with If-Modified-Since when the date, days since
    // 1899-12-30, is above 0) and returns at once.
    // The completion runs later on the main thread, only while `receiver`
    // lives.
    virtual void StartCheck(TCheckKind kind, const QString &url, double ifModifiedSince, QObject *receiver,
                            TBackgroundDownloadCompletion completion) = 0;
    // A downloaded upgrades list against the running program: 1 an upgrade
    // is available, 0 none; any other answer means nothing. May raise.
    virtual int CheckUpgradeAvailable(const QByteArray &list, int major, int minor, int build) = 0;

    // Whether a Help wizard exists; its action stays disabled otherwise.
    virtual bool OffersWizard(TUpdateWizard wizard) const = 0;
    // True when the wizard ended with OK.
    virtual bool RunDefaultsWizard() = 0;
    virtual TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &setup) = 0;

    // Stops the running checks and waits for them, briefly; their
    // completions do not run afterwards.
    virtual void CancelAll() = 0;
};

// The stand-in until the online updates are built: it starts nothing,
// finds no upgrade and offers no wizard.
class NoUpdateChecks : public UpdateChecks
{
public:
    void StartCheck(TCheckKind, const QString &, double, QObject *, TBackgroundDownloadCompletion) override {}
    int CheckUpgradeAvailable(const QByteArray &, int, int, int) override { return -1; }
    bool OffersWizard(TUpdateWizard) const override { return false; }
    bool RunDefaultsWizard() override { return false; }
    TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &) override { return {}; }
    void CancelAll() override {}
};
