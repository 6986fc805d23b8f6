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

namespace {

// The key packages, lists and defaults are checked with.
QByteArray PublicKey(const TdmMarlo *dm)
{
    return dm ? UpgradeKeyFromSetting(dm->Ui().ReadSetting(UpgradeKeySetting, QString())) : BuiltInUpgradeKey();
}

QDateTime NewestListSeen(const TdmMarlo &dm)
{
    return QDateTime::fromString(dm.Ui().ReadSetting(UpgradesListSeenSetting, QString()), Qt::ISODate);
}

// The newest issue time ever seen is kept, so that no older list is taken again.
void KeepListSeen(TdmMarlo &dm, const QDateTime &issued)
{
    const QDateTime seen = NewestListSeen(dm);
    if (issued.isValid() && (!seen.isValid() || issued > seen))
        dm.Ui().WriteSetting(UpgradesListSeenSetting, issued.toUTC().toString(Qt::ISODate));
}

} // namespace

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
    const TdmMarlo *dm = dmMarlo();
    options.Signing.PublicKey = PublicKey(dm);
    if (dm) {
        // Signed for the scheme in force now: the main window drops the file
        // when the scheme changes before it is installed.
        options.Signing.ProductCode = dm->UpgradeWizardSetup().ProductCode;
        options.Signing.Scheme = dm->SchemeType();
    }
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
    TdmMarlo *dm = dmMarlo();
    if (!dm)
        return -1;
    try {
        TUpgradesXML upgrades;
        upgrades.LoadFromBytes(list);
        // Nothing of a list that does not verify is offered.
        const TListCheck check =
            CheckUpgradesList(dm->UpgradeWizardSetup().ProductCode, upgrades, PublicKey(dm), NewestListSeen(*dm));
        if (check.Result != TListCheck::Valid)
            return -1;
        KeepListSeen(*dm, check.Issued);
        // The start-up check offers releases newer than the running program only.
        return upgrades.NewerAvailable(major, minor, build, false, false) ? 1 : 0;
    } catch (const std::exception &) {
        return -1;
    }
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
    TdmMarlo *dm = dmMarlo();
    if (dm) {
        wizard.PublicKey = dm->Ui().ReadSetting(UpgradeKeySetting, QString());
        wizard.NewestListSeen = NewestListSeen(*dm);
    }
    const bool ok = Prompter().Exec(wizard) == QDialog::Accepted;
    if (dm)
        KeepListSeen(*dm, wizard.ListIssued());
    return {ok, wizard.UpgradeStarted()};
}

void TOnlineUpdates::CancelAll()
{
    m_running = std::make_unique<QObject>();
    NetTask::CancelAllAndWait();
}
