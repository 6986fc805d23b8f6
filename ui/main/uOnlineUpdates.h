#pragma once

// The online updates of the running program, as the main window uses them
// (UpdateChecks): the start-up checks download through the user's proxy
// settings, with the proxy password from the system keyring. The program
// body hands one to the main window:
//
//   RunTessaly(settingsFile, locations, {.Checks = std::make_unique<TOnlineUpdates>()});

#include "UpdateChecks.h"
#include "uProxySecret.h"

#include <memory>

class TOnlineUpdates : public UpdateChecks
{
public:
    // Without a secret store, the system keyring.
    explicit TOnlineUpdates(std::unique_ptr<SecretStore> secrets = nullptr,
                            TProxyLocations locations = TProxyLocations::ForRunningProgram());
    ~TOnlineUpdates() override;

    // Trusted certificates in place of the system's (tests).
    QString CaFile;

    void StartCheck(TCheckKind kind, const QString &url, double ifModifiedSince, QObject *receiver,
                    TBackgroundDownloadCompletion completion) override;
    int CheckUpgradeAvailable(const QByteArray &list, int major, int minor, int build) override;
    bool OffersWizard(TUpdateWizard) const override { return true; }
    bool RunDefaultsWizard() override;
    TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &setup) override;
    void CancelAll() override;

private:
    class TMessages;

    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<TMessages> m_messages;
    std::unique_ptr<TProxySettingsStore> m_proxy;
    // Checks started before a CancelAll end with this object: neither their
    // download nor their completion runs afterwards.
    std::unique_ptr<QObject> m_running;
};
