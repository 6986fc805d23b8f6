#include "ufmDownloadDefaults.h"

#include "Application.h"
#include "Prompter.h"
#include "SimpleXml.h"
#include "WizardSupport.h"
#include "uHelpers.h"
#include "uNetTask.h"
#include "uProxySecret.h"
#include "uSignedDefaults.h"
#include "uUpgradeCaptions.h"
#include "uUpgradeSignature.h"
#include "udmMarlo.h"
#include "ufmProxyParams.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("Check for new default values");
const QString WelcomeTitle = QStringLiteral("Check for new default values");
const QString WelcomeSubTitle = QStringLiteral("This wizard will help you to update the set of default values");
const QString WelcomeText = QStringLiteral(
    "If your network uses a proxy to access the web, click the [Proxy parameters] button to fill in the proxy "
    "information.\r\n\r\nIf you do not understand this, ask your network administrator.");
const QString ErrorTitle = QStringLiteral("Error while accessing the update server");
const QString ManualIntroText = QStringLiteral("If your internet connection is working, you can still try to "
                                               "manually download the most up to date defaults using the link below.");
const QString ManualSaveText = QStringLiteral(
    "Once the file appears, use \"save as\" to save on your desktop for example and then\r\n load it using the box "
    "below.");
const QString NoAddressLoadText = QStringLiteral("A defaults file you have been given can be loaded below.");
const QString ManualFilter = QStringLiteral("Defaults files (*.xml);;All files (*)");
const QString FinishTitle = QStringLiteral("Update local defaults");
const QString FinishSubTitle = QStringLiteral("The new file has been downloaded and validated.");
const QString NeedsNewerProgramText = QStringLiteral(
    "A more recent version of the defaults has been downloded, but it requires a newer version of this "
    "software.\r\n\r\nYou should update the software, which will contain the most recent defaults file.");
const QString NotNewerText = QStringLiteral("Your version of the defaults file is the most recent.");
const QString NewerText = QStringLiteral("A more recent version of the defaults has been downloded. By clicking "
                                         "[Finish] this new version will be saved and used in your projects.");
const QString UnsignedFileText = QStringLiteral(
    "This file is not signed: nothing shows that it comes from the publisher of this software or that it was not "
    "changed.\r\n\r\nUse it only if you trust where it comes from. Do you want to use it?");
const QByteArray UserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; fr; rv:1.9.1.2) Gecko/20090729 Indy/10 (.NET CLR 3.5.30729)";

// A design text with its CR LF line breaks as a label shows them.
QString Shown(const QString &text)
{
    QString shown = text;
    return shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QLabel *TextLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(Shown(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TfmDownloadDefaults::TfmDownloadDefaults(TdmMarlo &dm, TProxySettingsStore &proxy, QWidget *parent)
    : QWizard(parent), m_dm(dm), m_proxy(proxy)
{
    setObjectName(QStringLiteral("fmDownloadDefaults"));
    setWindowTitle(Caption);
    SetUpWizard(this);
    // The route map: the three steps, the current one in bold; room for the
    // longest step in bold.
    laSidePanel = AddRoutePanel(this, 190);

    paWelcome = new TCheckedWizardPage({}, this);
    paWelcome->setObjectName(QStringLiteral("paWelcome"));
    paWelcome->setTitle(WelcomeTitle);
    paWelcome->setSubTitle(WelcomeSubTitle);
    paWelcome->Complete = [this] { return !Downloading(); };
    auto *welcome = new QVBoxLayout(paWelcome);
    welcome->addWidget(TextLabel(WelcomeText, paWelcome));
    auto *proxyRow = new QHBoxLayout;
    bbProxyParams = new QPushButton(QStringLiteral("Proxy parameters"), paWelcome);
    bbProxyParams->setObjectName(QStringLiteral("bbProxyParams"));
    laProxyParams = new QLabel(paWelcome);
    laProxyParams->setObjectName(QStringLiteral("laProxyParams"));
    proxyRow->addWidget(bbProxyParams);
    proxyRow->addWidget(laProxyParams, 1);
    welcome->addLayout(proxyRow);
    welcome->addStretch(1);
    pbDownload = new QProgressBar(paWelcome);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setVisible(false);
    welcome->addWidget(pbDownload);
    connect(bbProxyParams, &QPushButton::clicked, this, &TfmDownloadDefaults::bbProxyParamsClick);
    setPage(paWelcomeId, paWelcome);

    paNetworkError = new TCheckedWizardPage({}, this);
    paNetworkError->setObjectName(QStringLiteral("paNetworkError"));
    paNetworkError->setTitle(ErrorTitle);
    paNetworkError->Complete = [this] { return QFileInfo(edManualLoad->text()).isFile(); };
    auto *error = new QVBoxLayout(paNetworkError);
    laManualIntro = TextLabel(ManualIntroText, paNetworkError);
    error->addWidget(laManualIntro);
    laManualURL = new QLabel(paNetworkError);
    laManualURL->setObjectName(QStringLiteral("laManualURL"));
    laManualURL->setTextFormat(Qt::RichText);
    laManualURL->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    laManualURL->setWordWrap(true);
    connect(laManualURL, &QLabel::linkActivated, this,
            [](const QString &link) { Prompter().OpenExternally(QUrl(link)); });
    error->addWidget(laManualURL);
    error->addSpacing(8);
    laManualSave = TextLabel(ManualSaveText, paNetworkError);
    error->addWidget(laManualSave);
    auto *fileRow = new QHBoxLayout;
    edManualLoad = new QLineEdit(paNetworkError);
    edManualLoad->setObjectName(QStringLiteral("edManualLoad"));
    bbManualLoadBrowse = new QPushButton(QStringLiteral("Browse..."), paNetworkError);
    bbManualLoadBrowse->setObjectName(QStringLiteral("bbManualLoadBrowse"));
    fileRow->addWidget(edManualLoad, 1);
    fileRow->addWidget(bbManualLoadBrowse);
    error->addLayout(fileRow);
    error->addStretch(1);
    connect(edManualLoad, &QLineEdit::textChanged, this, &TfmDownloadDefaults::edManualLoadChange);
    connect(bbManualLoadBrowse, &QPushButton::clicked, this, &TfmDownloadDefaults::bbManualLoadBrowseClick);
    setPage(paNetworkErrorId, paNetworkError);

    paFinish = new TCheckedWizardPage({}, this);
    paFinish->setObjectName(QStringLiteral("paFinish"));
    paFinish->setTitle(FinishTitle);
    paFinish->setSubTitle(FinishSubTitle);
    paFinish->setFinalPage(true);
    paFinish->Complete = [this] { return m_check == 0 || m_check == 1; };
    auto *finish = new QVBoxLayout(paFinish);
    laFinishText = TextLabel(QString(), paFinish);
    laFinishText->setObjectName(QStringLiteral("laFinishText"));
    finish->addWidget(laFinishText);
    finish->addStretch(1);
    setPage(paFinishId, paFinish);

    connect(this, &QWizard::currentIdChanged, this, &TfmDownloadDefaults::WizardActivePageChanging);
    setMinimumSize(640, 420);
    FormCreate();
}

TfmDownloadDefaults::~TfmDownloadDefaults()
{
    WizardCancelButtonClick();
}

QString TfmDownloadDefaults::EnglishText(const QString &key, const QString &text)
{
    return UpgradeEnglishText(key, text.isEmpty() ? key : text);
}

QString TfmDownloadDefaults::FailureText() const
{
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_status > 0)
        return EnglishText(QStringLiteral("ErrorWebserver")) + u' ' + m_statusText;
    return EnglishText(QStringLiteral("ErrorNetwork")) + u' ' + m_statusText + QStringLiteral("\r\n") +
           EnglishText(QStringLiteral("NetworkFailureProxy")) + QStringLiteral("\r\n") +
           EnglishText(QStringLiteral("ContactYourNetAdmin")) + QStringLiteral(" (") +
           EnglishText(QStringLiteral("NetworkProtocolAndPort")) + u')';
}

void TfmDownloadDefaults::FormCreate()
{
    QString url;
    double lastModification = 0;
    m_dm.DefaultsSource(url, lastModification);
    m_request.Url = url;
    m_request.Headers = {QByteArray("Accept: text/html, */*")};
    m_request.UserAgent = UserAgent;
    m_request.Cookies = true;
    // The download must not wait forever on a silent server.
    m_request.ConnectTimeoutMs = 30000;
    m_request.NoDataTimeoutS = 60;
    laManualURL->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()));
    m_status = 0;
    m_statusText.clear();
    m_candidate.clear();
    laProxyParams->clear();
    edManualLoad->clear();
    UpdateSidePanel();
}

void TfmDownloadDefaults::showEvent(QShowEvent *event)
{
    QWizard::showEvent(event);
    if (!std::exchange(m_shown, true))
        FormShow();
}

void TfmDownloadDefaults::FormShow()
{
    m_proxy.Load(this, [this](const TProxyParams &params, bool fileRead) {
        if (fileRead)
            laProxyParams->setText(ApplyProxyParams(m_request, params));
        m_proxyLoaded = true;
        if (std::exchange(m_startWhenLoaded, false))
            StartDownload();
    });
}

void TfmDownloadDefaults::bbProxyParamsClick()
{
    TProxyParams params;
    if (ShowProxyDialog(m_proxy, params,
                        [](const QString &key, const QString &text) { return EnglishText(key, text); }))
        laProxyParams->setText(ApplyProxyParams(m_request, params));
}

void TfmDownloadDefaults::paWelcomeNextButtonClick()
{
    m_status = 0;
    m_statusText.clear();
    m_refusal.clear();
    m_candidate.clear();
    m_downloaded = false;
    // Without an address there is nothing to ask the network; the next page
    // says so and still loads a file the user has been given.
    m_noAddress = m_request.Url.trimmed().isEmpty();
    if (m_noAddress) {
        m_downloaded = true;
        return;
    }
    bbProxyParams->setEnabled(false);
    pbDownload->setRange(0, 0);
    pbDownload->setVisible(true);
    // The settings come from the keyring later; the download waits for them.
    if (m_proxyLoaded)
        StartDownload();
    else
        m_startWhenLoaded = true;
    paWelcome->Recheck();
}

void TfmDownloadDefaults::StartDownload()
{
    TNetRequest request = m_request;
    request.CaFile = CaFile;
    // Signed for the scheme whose defaults it replaces, with the key packages are checked with.
    const TDefaultsSigning signing{m_dm.UpgradeWizardSetup().ProductCode, m_dm.SchemeType(),
                                   UpgradeKeyFromSetting(m_dm.Ui().ReadSetting(UpgradeKeySetting, QString()))};
    auto got = std::make_shared<TDefaultsDownload>();
    m_task = NetTask::Start(
        this,
        [request, signing, got](NetTransfer &transfer, const NetTransfer::Progress &report) {
            *got = GetSignedDefaults(transfer, request, signing, report);
        },
        [this, got] { DownloadDone(got->Result, got->Refusal); },
        [this](qint64 received, qint64 total) {
            pbDownload->setRange(0, total > 0 ? 100 : 0);
            if (total > 0)
                pbDownload->setValue(int(received * 100 / total));
        });
    paWelcome->Recheck();
}

void TfmDownloadDefaults::DownloadDone(const TNetResult &result, const QString &refusal)
{
    m_task = nullptr;
    pbDownload->setVisible(false);
    bbProxyParams->setEnabled(true);
    if (result.Cancelled || !isVisible())
        return;
    m_status = result.Status;
    m_statusText = result.StatusText();
    m_refusal = refusal;
    m_candidate = m_status == 200 ? result.Body : QByteArray();
    m_downloaded = true;
    next();
}

void TfmDownloadDefaults::initializePage(int id)
{
    // Before the page shows, so that the banner makes room for the whole failure.
    if (id == paNetworkErrorId) {
        paNetworkError->setTitle(m_noAddress ? NoUpdateAddressTitle : EnglishText(QStringLiteral("NetworkFailure")));
        paNetworkError->setSubTitle(m_noAddress ? NoUpdateAddressText + u' ' + NoAddressLoadText
                                                : Shown(FailureText()));
        laManualIntro->setVisible(!m_noAddress);
        laManualURL->setVisible(!m_noAddress);
        laManualSave->setVisible(!m_noAddress);
    }
    QWizard::initializePage(id);
}

int TfmDownloadDefaults::nextId() const
{
    switch (currentId()) {
    case paWelcomeId:
        return m_status == 200 ? paFinishId : paNetworkErrorId;
    case paNetworkErrorId:
        return paFinishId;
    default:
        return -1;
    }
}

bool TfmDownloadDefaults::validateCurrentPage()
{
    switch (currentId()) {
    case paWelcomeId:
        if (m_downloaded)
            return true;
        if (!Downloading() && !m_startWhenLoaded)
            paWelcomeNextButtonClick();
        return m_downloaded; // at once only when there was nothing to download
    case paNetworkErrorId:
        return paNetworkErrorNextButtonClick();
    case paFinishId:
        return WizardFinishButtonClick();
    default:
        return true;
    }
}

void TfmDownloadDefaults::WizardActivePageChanging(int id)
{
    switch (id) {
    case paWelcomeId:
        m_downloaded = false;
        paWelcome->Recheck();
        break;
    case paNetworkErrorId:
        FitBanner();
        paNetworkError->Recheck();
        break;
    case paFinishId: {
        using enum TdmMarlo::TDownloadCheck;
        const TdmMarlo::TDownloadCheck check = m_dm.CheckDownloadedDefaults(m_candidate);
        m_check = int(check);
        switch (check) {
        case NeedsNewerProgram:
            laFinishText->setText(Shown(NeedsNewerProgramText));
            break;
        case NotNewer:
            laFinishText->setText(NotNewerText);
            break;
        case Newer:
            laFinishText->setText(NewerText);
            break;
        case Unreadable:
            laFinishText->clear();
            break;
        }
        paFinish->Recheck();
        break;
    }
    default:
        break;
    }
    UpdateSidePanel();
}

void TfmDownloadDefaults::FitBanner()
{
    // QWizard keeps its banner as high as a one-line subtitle; the failure
    // has several lines.
    for (QLabel *label : findChildren<QLabel *>())
        if (label != laSidePanel && label->text() == paNetworkError->subTitle() && label->parentWidget())
            label->parentWidget()->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TfmDownloadDefaults::edManualLoadChange()
{
    paNetworkError->Recheck();
}

void TfmDownloadDefaults::bbManualLoadBrowseClick()
{
    const QString file =
        Prompter().OpenFile({.caption = Caption, .fileName = edManualLoad->text(), .filter = ManualFilter});
    if (!file.isEmpty())
        edManualLoad->setText(file);
}

bool TfmDownloadDefaults::paNetworkErrorNextButtonClick()
{
    // Nothing checks a file chosen by hand: the user decides.
    if (Prompter().Message(TMsgKind::Warning, UnsignedFileText, mbYes | mbNo) != mbYes)
        return false;
    try {
        m_candidate = ReadFileText(edManualLoad->text(), MaxDocumentSize);
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    return true;
}

bool TfmDownloadDefaults::WizardFinishButtonClick()
{
    if (m_check != int(TdmMarlo::TDownloadCheck::Newer))
        return true;
    try {
        m_dm.InstallDefaults(m_candidate);
    } catch (const std::exception &e) {
        ShowException(e); // the wizard stays open: the user may try again or cancel
        return false;
    }
    return true;
}

void TfmDownloadDefaults::WizardCancelButtonClick()
{
    m_startWhenLoaded = false;
    if (m_task)
        m_task->Cancel();
}

void TfmDownloadDefaults::reject()
{
    WizardCancelButtonClick();
    QWizard::reject();
}

void TfmDownloadDefaults::UpdateSidePanel()
{
    const QString titles[] = {WelcomeTitle, ErrorTitle, FinishTitle};
    QStringList lines;
    for (int id = paWelcomeId; id <= paFinishId; ++id) {
        const QString title = titles[id].toHtmlEscaped();
        lines.append(id == currentId() ? QStringLiteral("<b>%1</b>").arg(title) : title);
    }
    laSidePanel->setText(lines.join(QStringLiteral("<br><br>")));
}
