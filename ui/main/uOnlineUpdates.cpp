#include "uOnlineUpdates.h"

#include "DialogSupport.h"
#include "Prompter.h"
#include "uNetTask.h"
#include "uUpgradeTools.h"
#include "udmMarlo.h"
#include "ufmDownloadDefaults.h"
#include "ufmUpgrade.h"
#include "uUpgradeSignature.h"

#include <QPointer>

// The keyring's warning goes through the prompt seam, as every message does.
class TOnlineUpdates::TMessages : public IUserInterface
{
public:
    int ShowMessage(TMsgKind kind, const QString &text, int buttons) override
    {
        return Prompter().Message(kind, text, buttons);
    }
};

TOnlineUpdates::TOnlineUpdates(std::unique_ptr<SecretStore> secrets, TProxyLocations locations)
    : m_secrets(secrets ? std::move(secrets) : std::make_unique<KeychainSecretStore>()),
      m_messages(std::make_unique<TMessages>()),
      m_proxy(std::make_unique<TProxySettingsStore>(*m_secrets, *m_messages, std::move(locations))),
      m_running(std::make_unique<QObject>())
{
}

TOnlineUpdates::~TOnlineUpdates()
{
    CancelAll();
}

void TOnlineUpdates::StartCheck(TCheckKind kind, const QString &url, double ifModifiedSince, QObject *receiver,
                                TBackgroundDownloadCompletion completion)
{
    TBackgroundOptions options;
    options.SignedDefaults = kind == TCheckKind::Defaults;
    // The key packages are checked with.
    if (TdmMarlo *dm = dmMarlo())
        options.PublicKey = UpgradeKeyFromSetting(dm->Ui().ReadSetting(UpgradeKeySetting, QString()));
    else
        options.PublicKey = BuiltInUpgradeKey();
    options.CaFile = CaFile;
    // Every check reads the settings afresh: the dialog may have changed them.
    const QPointer<QObject> running = m_running.get();
    const QPointer<QObject> window = receiver;
    m_proxy->Load(m_running.get(), [=](const TProxyParams &proxy, bool) {
        if (!window)
            return;
        StartBackgroundDownload(
            url, proxy, ifModifiedSince, window,
            [running, completion](TthBackgroundDownload *download, const QByteArray &text, const QString &status,
                                  int code, bool isFile) {
                if (running)
                    completion(download, text, status, code, isFile);
            },
            options);
    });
}

int TOnlineUpdates::CheckUpgradeAvailable(const QByteArray &list, int major, int minor, int build)
{
    // The start-up check offers releases newer than the running program only.
    return ::CheckUpgradeAvailable(list, major, minor, build, false, false);
}

bool TOnlineUpdates::RunDefaultsWizard()
{
    TdmMarlo *dm = dmMarlo();
    if (!dm)
        return false;
    TfmDownloadDefaults wizard(*dm, *m_proxy, DialogOwner());
    wizard.CaFile = CaFile;
    return Prompter().Exec(wizard) == QDialog::Accepted;
}

TUpgradeWizardResult TOnlineUpdates::RunUpgradeWizard(const TUpgradeWizardSetup &setup)
{
    TfmUpgrade wizard(*m_proxy, DialogOwner());
    if (!setup.ProductCode.isEmpty())
        wizard.ProductCode = setup.ProductCode;
    wizard.BaseURL = setup.BaseURL;
    wizard.SetLanguage(setup.Language);
    wizard.SetPackagingFolder(setup.DeveloperFolder);
    for (const auto &[localPath, name] : setup.Files)
        wizard.AddPackageFile(localPath, name);
    wizard.CaFile = CaFile;
    if (TdmMarlo *dm = dmMarlo())
        wizard.PublicKey = dm->Ui().ReadSetting(UpgradeKeySetting, QString());
    const bool ok = Prompter().Exec(wizard) == QDialog::Accepted;
    return {ok, wizard.UpgradeStarted()};
}

void TOnlineUpdates::CancelAll()
{
    m_running = std::make_unique<QObject>();
    NetTask::CancelAllAndWait();
}
