#pragma once

// The defaults wizard: downloads the newest defaults file from the address
// the loaded one names, with its signature (uSignedDefaults.h), compares it
// with the loaded one and, when it is newer and usable, makes it the
// per-user defaults file on Finish. When the network fails or the download
// is refused, the file can be fetched with a browser and loaded from disk,
// after a warning that such a file is not checked. The download runs on a
// NetTask; Cancel ends it at once.
//
//   TfmDownloadDefaults wizard(*dmMarlo(), proxySettings, DialogOwner());
//   const bool ok = Prompter().Exec(wizard) == QDialog::Accepted;

#include "uNetTask.h"

#include <QPointer>
#include <QWizard>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TCheckedWizardPage;
class TdmMarlo;
class TProxySettingsStore;

class TfmDownloadDefaults : public QWizard
{
    Q_OBJECT

public:
    enum TPageId { paWelcomeId, paNetworkErrorId, paFinishId };

    TfmDownloadDefaults(TdmMarlo &dm, TProxySettingsStore &proxy, QWidget *parent = nullptr);
    ~TfmDownloadDefaults() override;

    // The English column of the update wizards' caption table; a key it
    // lacks gives `text`, or the key itself when `text` is empty.
    static QString EnglishText(const QString &key, const QString &text = QString());
    // What went wrong with the last request, for the error page's subtitle.
    QString FailureText() const;

    // Trusted certificates in place of the system's (tests).
    QString CaFile;

    // State a test reads.
    int Status() const { return m_status; }
    bool Downloading() const { return m_task != nullptr; }
    bool ProxyLoaded() const { return m_proxyLoaded; }

    int nextId() const override;
    void initializePage(int id) override;
    bool validateCurrentPage() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void bbProxyParamsClick();
    void paWelcomeNextButtonClick();
    void StartDownload();
    void DownloadDone(const TNetResult &result, const QString &refusal);
    void WizardActivePageChanging(int id);
    void edManualLoadChange();
    void bbManualLoadBrowseClick();
    bool paNetworkErrorNextButtonClick();
    bool WizardFinishButtonClick();
    void WizardCancelButtonClick();
    void UpdateSidePanel();
    void FitBanner();

    TdmMarlo &m_dm;
    TProxySettingsStore &m_proxy;
    TNetRequest m_request;
    bool m_proxyLoaded = false;
    bool m_startWhenLoaded = false;
    bool m_shown = false;
    QPointer<NetTask> m_task;
    bool m_downloaded = false; // the welcome page's download has ended
    bool m_noAddress = false;  // the defaults name no address: nothing was tried
    int m_status = 0;
    QString m_statusText;
    QString m_refusal; // why the download was not accepted
    QByteArray m_candidate;
    int m_check = -100; // CheckDownloadedDefaults of the candidate shown

    TCheckedWizardPage *paWelcome;
    TCheckedWizardPage *paNetworkError;
    TCheckedWizardPage *paFinish;
    QLabel *laSidePanel;
    QPushButton *bbProxyParams;
    QLabel *laProxyParams;
    QProgressBar *pbDownload;
    QLabel *laManualIntro;
    QLabel *laManualURL;
    QLabel *laManualSave;
    QLineEdit *edManualLoad;
    QPushButton *bbManualLoadBrowse;
    QLabel *laFinishText;
};
