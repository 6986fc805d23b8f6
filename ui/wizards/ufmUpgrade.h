#pragma once

// The upgrade wizard: fetches the upgrades list over https, shows what it
// offers only once its signature verifies and it is not older than a list
// seen before, lets the user choose a package, downloads it (never more
// than a package the program would unpack), checks its signature, unpacks
// its updater and, on Finish, hands over to that updater, which replaces
// the program's files once the program has ended (the upgrade lock tells it
// when). Nothing downloaded runs unless its signature verifies; nothing
// runs elevated.
//
//   TfmUpgrade wizard(proxySettings, DialogOwner());
//   wizard.ProductCode = setup.ProductCode;
//   wizard.BaseURL = setup.BaseURL;
//   wizard.SetLanguage(setup.Language);
//   const bool ok = Prompter().Exec(wizard) == QDialog::Accepted;
//   if (wizard.UpgradeStarted()) ... end the program

#include "uNetTask.h"
#include "uNetTransfer.h"
#include "uUpgradeCaptions.h"
#include "uUpgradeTools.h"

#include <QDateTime>
#include <QPointer>
#include <QWizard>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TProxySettingsStore;
class TCheckedWizardPage;
class TUpgradeRunFolder;

class TfmUpgrade : public QWizard
{
    Q_OBJECT

public:
    enum TPageId { wpWelcomeUpgradeId, wpVerifUpgradeId, wpFinishUpgradeId };

    explicit TfmUpgrade(TProxySettingsStore &proxy, QWidget *parent = nullptr);
    ~TfmUpgrade() override;

    // --- inputs, set before showing ---
    QString ProductCode; // the executable's name until set
    QString BaseURL;     // the folder of the upgrades list and the packages
    QString MirrorURL;   // where packages come from first; empty: BaseURL
    QString Reference;   // "?ref=" of every request when set
    QString InfoURL;     // the "Info:" link; none when empty
    QString PublicKey;   // the value of the key setting (empty: the built-in key)
    QString CacheFolder; // where downloads go; empty: the user's cache folder
    QString CaFile;      // trusted certificates in place of the system's (tests)
    // The issue time of the newest upgrades list seen before; an older list
    // is refused. Invalid: none.
    QDateTime NewestListSeen;
    // "fr": the French texts; "en": the English ones; anything else changes nothing.
    void SetLanguage(const QString &language);
    // Developer mode: where the packaging tool builds packages (kept with a
    // trailing "/"); its panel shows only when the folder exists.
    void SetPackagingFolder(const QString &folder);
    QString PackagingFolder() const { return m_packagingFolder; }
    // A file a package carries, by its name inside (empty: its own name).
    void AddPackageFile(const QString &localPath, const QString &name);

    static QString EnglishText(const QString &key, const QString &text = QString());
    QString NetworkFailureText() const;

    // --- state a caller or a test reads ---
    // An updater was started, or is ready with the lock held elsewhere:
    // the program must end.
    bool UpgradeStarted() const { return m_upgradeFlag; }
    bool Busy() const { return m_task != nullptr; }
    bool ProxyLoaded() const { return m_proxyLoaded; }
    int Status() const { return m_status; }
    // This run's download folder, ending with "/"; empty before a package download.
    QString RunFolder() const { return m_runFolder; }
    // The issue time of the list this run verified; invalid when none.
    QDateTime ListIssued() const { return m_listIssued; }
    QString Language() const { return m_language; }

    int nextId() const override;
    bool validateCurrentPage() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct TDownload;

    void FormCreate();
    void FormShow();
    void TranslateCaptions();
    QString Text(const QString &key) const;
    void UpdateSidePanel();
    void bbProxyParamsClick();
    void bbCreateUpdateClick();
    void laInfoWebClick();
    void wpVerifUpgradePage();
    void FetchUpgradeList();
    void ListFetched(const TNetResult &result);
    void ShowUpgradeChoices();
    bool HasChoice() const;
    void wpVerifUpgradeNextButtonClick();
    void GetPackage(const QString &fromURL);
    void PackageFetched(const TNetResult &result);
    bool InstallUpdater();
    void wpFinishUpgradeFinishButtonClick();
    bool LaunchUpdater();
    void WizardCancelButtonClick();
    TNetRequest Request(const QString &url) const;
    // Transfer events: the progress bar and the status line.
    void IdHTTPWorkBegin(qint64 total);
    void IdHTTPWork(qint64 received, qint64 total);
    void IdHTTPWorkEnd();
    void IdHTTPStatus(const QString &text);
    void RecheckPage();

    TProxySettingsStore &m_proxy;
    TTranslate m_translate;
    QString m_language = QStringLiteral("en");
    TProxyParams m_proxyParams;
    bool m_proxyApplied = false;
    bool m_proxyLoaded = false;
    bool m_shown = false;
    int m_majorVersion = 0, m_minorVersion = 0, m_buildVersion = 0;
    qint64 m_runningKey = 0; // the list key of the running version

    QPointer<NetTask> m_task;
    QList<QByteArray> m_cookies; // the list's cookies go back with the package request
    int m_status = 0;
    QString m_statusText;
    bool m_listUnreadable = false;
    QString m_listRefusal; // why the list fetched was not believed
    QDateTime m_listIssued;
    TAUpgradeInfo2 m_choices;
    int m_result = QDialog::Rejected;
    bool m_upgradeFlag = false;
    std::unique_ptr<TUpgradeRunFolder> m_run;
    QString m_runFolder;
    QString m_updater; // extracted and verified in this run; empty otherwise
    std::unique_ptr<TDownload> m_download;
    bool m_moveOn = false; // the package step succeeded: Next may leave the page
    QString m_packagingFolder;
    QList<QPair<QString, QString>> m_packageFiles; // local path, name inside the package

    TCheckedWizardPage *wpWelcomeUpgrade;
    TCheckedWizardPage *wpVerifUpgrade;
    TCheckedWizardPage *wpFinishUpgrade;
    QLabel *laSidePanel;
    QPushButton *bbProxyParams;
    QLabel *laProxyParams;
    QCheckBox *ckShowBeta;
    QCheckBox *ckShowAllUpgrades;
    QLabel *meIntroUpgrade;
    QLabel *laInfo;
    QLabel *laInfoWeb;
    QWidget *paDeveloper;
    QLineEdit *edPackagingFolder;
    QPushButton *bbCreateUpdate;
    QLabel *laStatus;
    QProgressBar *pbDownload;
    QScrollArea *sbChoices;
    QWidget *paChoices;
    QVBoxLayout *loChoices;
    QButtonGroup *grChoices;
    QLabel *laMessage;
    QLabel *reConclusion;
};
