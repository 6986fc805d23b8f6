/*
 * Runs the upgrade wizard over three pages: a welcome page with proxy settings and a hidden
 * developer packaging panel, a choice page, and a finish page. Entering the choice page starts
 * FetchUpgradeList, or waits for the proxy settings to load; ListFetched checks the list with
 * CheckUpgradesList and ShowUpgradeChoices turns its entries into radio buttons. Next on the
 * choice page is held back by validateCurrentPage, which starts the package download;
 * PackageFetched verifies the package, unpacks the updater, takes the upgrade lock, sets m_moveOn
 * and calls next(). Finish then starts the updater detached. m_task marks a running transfer
 * (Busy), and m_status with m_statusText feed the messages.
 */
#include "ufmUpgrade.h"

#include "Application.h"
#include "Prompter.h"
#include "WizardSupport.h"
#include "uHelpers.h"
#include "uNetTask.h"
#include "uProxySecret.h"
#include "uUpgradeCache.h"
#include "uUpgradeLock.h"
#include "uUpgradeSignature.h"
#include "uZip.h"
#include "ufmPrepareUpgrade.h"
#include "ufmProxyParams.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Sent as the User-Agent of every request that Request builds.
const QByteArray UserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; fr; rv:1.9.1.2) Gecko/20090729 Indy/10 (.NET CLR 3.5.30729)";
// Both names are joined to m_runFolder to form file paths. UpdaterName is also the entry looked up
// in the package archive.
const QString UpdaterName = QStringLiteral("update");
const QString PackageName = QStringLiteral("update.bin");
// Used as the connect timeout in milliseconds and, divided by 1000, as a 5-second no-data timeout.
constexpr int TimeoutMs = 5000;

// The design texts of the pages (French, as the table's first column).
const QString PageNames[] = {QStringLiteral("wpWelcomeUpgrade"), QStringLiteral("wpVerifUpgrade"),
                             QStringLiteral("wpFinishUpgrade")};

// A design text with its CR LF line breaks as a label shows them.
QString Shown(QString text)
{
    // The text is taken by value, so only the copy changes; for example "a\r\nb" becomes "a\nb".
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// True without a name or when the file is gone afterwards.
bool DeleteFileForce(const QString &fileName)
{
    // An empty name or a file that does not exist counts as success, so callers can clear
    // leftovers without checking first.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return true;
    // The result is that of QFile::remove, so false means the file is still there.
    MakeFileWritable(fileName, true);
    return QFile::remove(fileName);
}

} // namespace

// The package request under way: the chosen line and whether it already
// came back to the base address.
struct TfmUpgrade::TDownload
{
    TUpgradeInfo Entry;
    // Set when the mirror has answered with a 4xx status and the request has been repeated at
    // BaseURL, so that fallback happens at most once per download.
    bool FromBase = false;
};

// Pages are registered with setPage under their TPageId values, so page ids, PageNames indexes and
// the enum stay aligned.
TfmUpgrade::TfmUpgrade(TProxySettingsStore &proxy, QWidget *parent) : QWizard(parent), m_proxy(proxy)
{
    setObjectName(QStringLiteral("fmUpgrade"));
    SetUpWizard(this);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, false);
    // The side panel's text comes from UpdateSidePanel.
    laSidePanel = AddRoutePanel(this, 170);

    // The introduction.
    wpWelcomeUpgrade = new TCheckedWizardPage({}, this);
    // TranslateCaptions and UpdateSidePanel build text keys from this same name, so PageNames must
    // stay in TPageId order.
    wpWelcomeUpgrade->setObjectName(PageNames[wpWelcomeUpgradeId]);
    auto *welcome = new QVBoxLayout(wpWelcomeUpgrade);
    meIntroUpgrade = new QLabel(wpWelcomeUpgrade);
    meIntroUpgrade->setObjectName(QStringLiteral("meIntroUpgrade"));
    meIntroUpgrade->setWordWrap(true);
    welcome->addWidget(meIntroUpgrade);
    welcome->addSpacing(8);
    auto *infoRow = new QHBoxLayout;
    laInfo = new QLabel(QStringLiteral("Info:"), wpWelcomeUpgrade);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    laInfoWeb = new QLabel(wpWelcomeUpgrade);
    laInfoWeb->setObjectName(QStringLiteral("laInfoWeb"));
    laInfoWeb->setTextFormat(Qt::RichText);
    laInfoWeb->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The handler opens InfoURL itself, not the link text it receives.
    connect(laInfoWeb, &QLabel::linkActivated, this, &TfmUpgrade::laInfoWebClick);
    infoRow->addWidget(laInfo);
    infoRow->addWidget(laInfoWeb, 1);
    welcome->addLayout(infoRow);
    ckShowBeta = new QCheckBox(wpWelcomeUpgrade);
    ckShowBeta->setObjectName(QStringLiteral("ckShowBeta"));
    ckShowAllUpgrades = new QCheckBox(wpWelcomeUpgrade);
    ckShowAllUpgrades->setObjectName(QStringLiteral("ckShowAllUpgrades"));
    welcome->addWidget(ckShowBeta);
    welcome->addWidget(ckShowAllUpgrades);
    welcome->addStretch(1);
    auto *proxyRow = new QHBoxLayout;
    bbProxyParams = new QPushButton(wpWelcomeUpgrade);
    bbProxyParams->setObjectName(QStringLiteral("bbProxyParams"));
    laProxyParams = new QLabel(wpWelcomeUpgrade);
    laProxyParams->setObjectName(QStringLiteral("laProxyParams"));
    proxyRow->addWidget(bbProxyParams);
    proxyRow->addWidget(laProxyParams, 1);
    welcome->addLayout(proxyRow);
    connect(bbProxyParams, &QPushButton::clicked, this, &TfmUpgrade::bbProxyParamsClick);
    // The developer's packaging tool.
    paDeveloper = new QWidget(wpWelcomeUpgrade);
    paDeveloper->setObjectName(QStringLiteral("paDeveloper"));
    // Stays hidden until SetPackagingFolder is given a folder that exists.
    paDeveloper->setVisible(false);
    auto *developer = new QHBoxLayout(paDeveloper);
    developer->setContentsMargins(0, 0, 0, 0);
    edPackagingFolder = new QLineEdit(paDeveloper);
    edPackagingFolder->setObjectName(QStringLiteral("edPackagingFolder"));
    bbCreateUpdate = new QPushButton(QStringLiteral("Créer MAJ"), paDeveloper);
    bbCreateUpdate->setObjectName(QStringLiteral("bbCreateUpdate"));
    connect(bbCreateUpdate, &QPushButton::clicked, this, &TfmUpgrade::bbCreateUpdateClick);
    developer->addWidget(edPackagingFolder, 1);
    developer->addWidget(bbCreateUpdate);
    welcome->addWidget(paDeveloper);
    setPage(wpWelcomeUpgradeId, wpWelcomeUpgrade);

    // The choice.
    wpVerifUpgrade = new TCheckedWizardPage({}, this);
    wpVerifUpgrade->setObjectName(PageNames[wpVerifUpgradeId]);
    // The page's Next or Finish button stays disabled while a transfer runs.
    wpVerifUpgrade->Complete = [this] { return !Busy(); };
    auto *verif = new QVBoxLayout(wpVerifUpgrade);
    laMessage = new QLabel(wpVerifUpgrade);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    laMessage->setWordWrap(true);
    laMessage->setTextFormat(Qt::PlainText); // it may show what a server said
    laMessage->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    laMessage->setVisible(false);
    verif->addWidget(laMessage);
    sbChoices = new QScrollArea(wpVerifUpgrade);
    sbChoices->setObjectName(QStringLiteral("sbChoices"));
    sbChoices->setWidgetResizable(true);
    paChoices = new QWidget;
    loChoices = new QVBoxLayout(paChoices);
    // The trailing stretch holds the radio buttons at the top; ShowUpgradeChoices inserts each
    // button just before it.
    loChoices->addStretch(1);
    sbChoices->setWidget(paChoices);
    // Button ids are indexes into m_choices, which wpVerifUpgradeNextButtonClick reads through
    // checkedId.
    grChoices = new QButtonGroup(this);
    // Whether a button is checked decides between Next and Finish, so every toggle re-evaluates
    // the page.
    connect(grChoices, &QButtonGroup::idToggled, this, [this] { RecheckPage(); });
    verif->addWidget(sbChoices, 1);
    pbDownload = new QProgressBar(wpVerifUpgrade);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setVisible(false);
    verif->addWidget(pbDownload);
    laStatus = new QLabel(wpVerifUpgrade);
    laStatus->setObjectName(QStringLiteral("laStatus"));
    verif->addWidget(laStatus);
    setPage(wpVerifUpgradeId, wpVerifUpgrade);

    // The conclusion.
    wpFinishUpgrade = new TCheckedWizardPage({}, this);
    wpFinishUpgrade->setObjectName(PageNames[wpFinishUpgradeId]);
    wpFinishUpgrade->setFinalPage(true);
    auto *finish = new QVBoxLayout(wpFinishUpgrade);
    reConclusion = new QLabel(wpFinishUpgrade);
    reConclusion->setObjectName(QStringLiteral("reConclusion"));
    reConclusion->setWordWrap(true);
    finish->addWidget(reConclusion);
    finish->addStretch(1);
    setPage(wpFinishUpgradeId, wpFinishUpgrade);

    // Each arrival on the choice page, including a return from the finish page, fetches the list
    // again.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id == wpVerifUpgradeId)
            wpVerifUpgradePage();
        UpdateSidePanel();
    });
    setMinimumSize(700, 460);
    // Comes after every widget exists, because SetLanguage calls TranslateCaptions, which sets
    // texts on all of them.
    FormCreate();
}

TfmUpgrade::~TfmUpgrade()
{
    // Cancels any transfer still running when the wizard is destroyed.
    WizardCancelButtonClick();
}

QString TfmUpgrade::EnglishText(const QString &key, const QString &text)
{
    // The key also serves as the fallback text; for example EnglishText("Back") asks
    // UpgradeEnglishText for ("Back", "Back").
    return UpgradeEnglishText(key, text.isEmpty() ? key : text);
}

void TfmUpgrade::SetLanguage(const QString &language)
{
    // "fr" clears the translator so that Text returns the French design text. Any value other than
    // "fr" or "en" returns early, leaving m_language and the captions unchanged.
    if (language == QLatin1String("fr"))
        m_translate = {};
    else if (language == QLatin1String("en"))
        m_translate = [](const QString &key, const QString &text) { return EnglishText(key, text); };
    else
        return;
    m_language = language;
    TranslateCaptions();
}

QString TfmUpgrade::Text(const QString &key) const
{
    // The forms carry the French texts; a translation replaces them.
    const TUpgradeTradRec *row = FindUpgradeTrad(key);
    // A key missing from the table gives an empty design text, which still goes through the
    // translator.
    const QString design = row ? row->French.toString() : QString();
    return m_translate ? m_translate(key, design) : design;
}

void TfmUpgrade::FormCreate()
{
    // Replaces whatever ProductCode held with the executable's base name, so callers set
    // ProductCode after construction.
    ProductCode = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    FileVersionNumbers(m_majorVersion, m_minorVersion, m_buildVersion);
    // The running version's key, compared with each entry's VersionKey before a download.
    m_runningKey = UpgradeListKey(m_majorVersion, m_minorVersion, m_buildVersion);
    m_result = QDialog::Rejected;
    m_upgradeFlag = false;
    // English is the starting language; this also sets m_language and the captions.
    SetLanguage(QStringLiteral("en"));
}

void TfmUpgrade::showEvent(QShowEvent *event)
{
    QWizard::showEvent(event);
    // std::exchange returns the old flag, so FormShow runs on the first show only.
    if (!std::exchange(m_shown, true))
        FormShow();
}

void TfmUpgrade::FormShow()
{
    // Defaults are resolved at show time, so values set between construction and showing are the
    // ones used.
    if (MirrorURL.isEmpty())
        MirrorURL = BaseURL;
    if (CacheFolder.isEmpty())
        CacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Earlier runs' downloads are of no use any more, unless another copy
    // of the program is downloading or an updater works in them.
    RemoveUnusedRunFolders(CacheFolder);
    // The callback may come after the user has moved on. When the settings file was read, its
    // parameters apply to later requests and the label describes them; the throwaway request
    // exists only to get that description.
    m_proxy.Load(this, [this](const TProxyParams &params, bool fileRead) {
        m_proxyParams = params;
        m_proxyApplied = fileRead;
        if (fileRead) {
            TNetRequest shown;
            laProxyParams->setText(ApplyProxyParams(shown, params));
        }
        // Fetching here covers a user who reached the choice page before loading finished. Busy
        // and the empty-result checks keep it from starting a second fetch or redoing one that
        // already answered.
        m_proxyLoaded = true;
        if (currentId() == wpVerifUpgradeId && !Busy() && m_choices.isEmpty() && m_status == 0)
            FetchUpgradeList();
    });
    laInfo->setVisible(!InfoURL.isEmpty());
    laInfoWeb->setVisible(!InfoURL.isEmpty());
    // The address is escaped before it goes into markup, and both %1 placeholders take it.
    laInfoWeb->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(InfoURL.toHtmlEscaped()));
    TranslateCaptions();
}

void TfmUpgrade::TranslateCaptions()
{
    const auto text = [&](const QString &key) { return Text(key); };
    setWindowTitle(text(QStringLiteral("fmUpgrade_caption")));
    bbProxyParams->setText(text(QStringLiteral("ProxyParams")));
    setButtonText(BackButton, text(QStringLiteral("Back")));
    setButtonText(NextButton, text(QStringLiteral("Next")));
    setButtonText(FinishButton, text(QStringLiteral("Finish")));
    setButtonText(CancelButton, text(QStringLiteral("Cancel")));
    // Indexed by page id, so this array depends on the enum running from 0 to 2 in this order.
    TCheckedWizardPage *pages[] = {wpWelcomeUpgrade, wpVerifUpgrade, wpFinishUpgrade};
    for (int id = wpWelcomeUpgradeId; id <= wpFinishUpgradeId; ++id) {
        // For example, the keys are "wpWelcomeUpgrade_Htitle" and "wpWelcomeUpgrade_Hsubtitle".
        pages[id]->setTitle(text(PageNames[id] + QStringLiteral("_Htitle")));
        pages[id]->setSubTitle(text(PageNames[id] + QStringLiteral("_Hsubtitle")));
    }
    ckShowBeta->setText(text(QStringLiteral("ckShowBeta")));
    ckShowAllUpgrades->setText(text(QStringLiteral("ckShowAllUpgrades")));
    meIntroUpgrade->setText(Shown(text(QStringLiteral("meIntroUpgrade"))));
    // Once a package is ready, reConclusion holds the text PackageFetched set; a language change
    // does not overwrite it.
    if (!m_upgradeFlag)
        reConclusion->setText(Shown(text(QStringLiteral("reConclusion"))));
    UpdateSidePanel();
}

void TfmUpgrade::UpdateSidePanel()
{
    const auto text = [&](const QString &key) { return Text(key); };
    // currentId() is -1 before the wizard starts; clamping treats that as the first page.
    const int id = std::max(currentId(), 0);
    QString page = text(QStringLiteral("PageNOfN"));
    // The two "%d" placeholders are filled in order. On the choice page, for example, "Page %d of
    // %d" becomes "Page 2 of 3".
    page.replace(page.indexOf(QLatin1String("%d")), 2, QString::number(id + 1));
    page.replace(page.indexOf(QLatin1String("%d")), 2, QString::number(wpFinishUpgradeId + 1));
    QStringList lines = {QStringLiteral("<b>%1</b>").arg(page.toHtmlEscaped())};
    // The next step is listed on every page before the last, and the previous step on every page
    // after the first; keys look like "wpVerifUpgrade_caption".
    if (id < wpFinishUpgradeId)
        lines.append(text(QStringLiteral("NextStep")).toHtmlEscaped() + QStringLiteral("<br>") +
                     text(PageNames[id + 1] + QStringLiteral("_caption")).toHtmlEscaped());
    if (id > wpWelcomeUpgradeId)
        lines.append(text(QStringLiteral("PreviousStep")).toHtmlEscaped() + QStringLiteral("<br>") +
                     text(PageNames[id - 1] + QStringLiteral("_caption")).toHtmlEscaped());
    laSidePanel->setText(lines.join(QStringLiteral("<br><br>")));
}

void TfmUpgrade::bbProxyParamsClick()
{
    TProxyParams params;
    // When the dialog is cancelled, the current proxy parameters and label are kept.
    if (!ShowProxyDialog(m_proxy, params, m_translate))
        return;
    m_proxyParams = params;
    // From here on, Request applies these parameters to every request.
    m_proxyApplied = true;
    TNetRequest shown;
    laProxyParams->setText(ApplyProxyParams(shown, params));
}

void TfmUpgrade::SetPackagingFolder(const QString &folder)
{
    // A trailing "/" is added when missing, so "pack" becomes "pack/"; an empty folder stays empty
    // and hides the panel.
    m_packagingFolder = folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
    edPackagingFolder->setText(m_packagingFolder);
    paDeveloper->setVisible(!m_packagingFolder.isEmpty() && QDir(m_packagingFolder).exists());
}

void TfmUpgrade::AddPackageFile(const QString &localPath, const QString &name)
{
    // Each call appends, so a file added twice is listed twice.
    m_packageFiles.append({localPath, name});
}

void TfmUpgrade::bbCreateUpdateClick()
{
    TfmPrepareUpgrade tool(this);
    tool.SetDestination(edPackagingFolder->text().trimmed());
    tool.SetProductAndVersion(ProductCode, m_majorVersion, m_minorVersion, m_buildVersion, 1);
    tool.SetRootFolder(QCoreApplication::applicationDirPath());
    tool.SetFTPUrl(QString());
    tool.PublicKey = PublicKey;
    const QString program = QCoreApplication::applicationFilePath();
    // The running executable is added unless AddPackageFile already named it.
    if (std::none_of(m_packageFiles.cbegin(), m_packageFiles.cend(),
                     [&](const auto &file) { return file.first == program; }))
        tool.AddFile(program);
    for (const auto &[localPath, name] : std::as_const(m_packageFiles))
        tool.AddFile(localPath, name);
    Prompter().Exec(tool);
}

void TfmUpgrade::laInfoWebClick()
{
    Prompter().OpenExternally(QUrl(InfoURL));
}

// Builds the shared request: the proxy only when one was loaded or chosen, the cookies from the
// last list answer, and the list's size ceiling. GetPackage then overrides the target file and the
// ceiling.
TNetRequest TfmUpgrade::Request(const QString &url) const
{
    TNetRequest request;
    request.Url = url;
    if (m_proxyApplied)
        ApplyProxyParams(request, m_proxyParams);
    request.Headers = {"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
                       "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7",
                       "Accept-Language: fr,fr-fr;q=0.8,en-us;q=0.5,en;q=0.3"};
    request.UserAgent = UserAgent;
    request.ConnectTimeoutMs = TimeoutMs;
    // 5000 / 1000 gives a 5-second no-data timeout.
    request.NoDataTimeoutS = TimeoutMs / 1000;
    request.Cookies = true;
    request.CookieList = m_cookies;
    request.MaxBytes = MaxUpgradesListSize;
    request.CaFile = CaFile;
    return request;
}

void TfmUpgrade::IdHTTPWorkBegin(qint64 total)
{
    // An unknown total (0 or less) gives a 0..0 range, which the bar shows as busy without a
    // percentage.
    pbDownload->setRange(0, total > 0 ? 100 : 0);
    pbDownload->setValue(0);
    pbDownload->setVisible(true);
}

void TfmUpgrade::IdHTTPWork(qint64 received, qint64 total)
{
    pbDownload->setRange(0, total > 0 ? 100 : 0);
    // A percentage computed in 64 bits before dividing; for example 300 of 1200 bytes gives 25.
    if (total > 0)
        pbDownload->setValue(int(received * 100 / total));
}

void TfmUpgrade::IdHTTPWorkEnd()
{
    pbDownload->setVisible(false);
}

void TfmUpgrade::IdHTTPStatus(const QString &text)
{
    laStatus->setText(text);
}

void TfmUpgrade::RecheckPage()
{
    // Finish in place of Next while there is nothing to choose; setting it
    // lays the buttons out anew.
    wpVerifUpgrade->setFinalPage(!HasChoice());
    // Recheck re-evaluates Complete, so Next or Finish follows Busy().
    wpVerifUpgrade->Recheck();
    // Back is locked while a transfer runs.
    button(BackButton)->setEnabled(!Busy());
}

// --- the choice page ---

void TfmUpgrade::wpVerifUpgradePage()
{
    if (m_proxyLoaded)
        FetchUpgradeList();
    else
        RecheckPage(); // the list comes once the proxy settings are read
}

void TfmUpgrade::FetchUpgradeList()
{
    // Resets every per-fetch result, so the ShowUpgradeChoices call below clears old buttons and,
    // with status 0, hides both the message and the list.
    m_result = QDialog::Rejected;
    m_status = 0;
    m_statusText.clear();
    m_listUnreadable = false;
    m_listRefusal.clear();
    m_choices.clear();
    ShowUpgradeChoices();
    laMessage->setVisible(false);
    const QString url = UpgradesListURL(BaseURL.trimmed(), ProductCode, Reference);
    // No address to ask, or one in the clear: say so, rather than a network
    // error that blames a proxy.
    const QString problem = url.isEmpty() ? NoUpdateAddressTitle + QStringLiteral(".\n\n") + NoUpdateAddressText
                                          : UpgradesAddressProblem(url);
    // No request is made; the page has no choice, so it offers Finish with this message.
    if (!problem.isEmpty()) {
        laMessage->setText(problem);
        laMessage->setVisible(true);
        RecheckPage();
        return;
    }
    IdHTTPWorkBegin(0);
    IdHTTPStatus(QStringLiteral("Connecting to %1").arg(url));
    // While m_task holds the transfer, Busy() is true; the callback clears it.
    m_task = NetTask::Get(
        Request(url), this, [this](const TNetResult &result) { ListFetched(result); },
        [this](qint64 received, qint64 total) { IdHTTPWork(received, total); });
    RecheckPage();
}

void TfmUpgrade::ListFetched(const TNetResult &result)
{
    // Cleared first so that Busy() is false when RecheckPage re-enables the buttons.
    m_task = nullptr;
    IdHTTPWorkEnd();
    // A cancelled fetch leaves the status at 0, so the page shows neither a message nor a list.
    if (result.Cancelled)
        return;
    m_status = result.Status;
    m_statusText = result.StatusText();
    // Kept so that the package request sends back the list's cookies.
    m_cookies = result.CookieList;
    IdHTTPStatus(m_statusText);
    // Only a 200 answer is parsed; any other status ends in NetworkFailureText through
    // ShowUpgradeChoices.
    if (m_status == 200) {
        try {
            TUpgradesXML list;
            list.LoadFromBytes(result.Body);
            // Nothing a list says is shown before it is known to be the
            // publisher's current one.
            const TListCheck check =
                CheckUpgradesList(ProductCode, list, UpgradeKeyFromSetting(PublicKey), NewestListSeen);
            if (check.Result == TListCheck::Valid) {
                // Keeps the newest issue time across repeated fetches in this run.
                m_listIssued = std::max(m_listIssued, check.Issued);
                // The two checkboxes are read at fetch time; since each arrival on the page
                // refetches, a change on the welcome page counts on the next visit.
                m_choices = list.BuildUpgradeList(ckShowBeta->isChecked(), ckShowAllUpgrades->isChecked(), 0,
                                                  m_majorVersion, m_minorVersion, m_buildVersion);
                // A verified list sets Accepted even when it offers no entries, and done returns
                // it when Finish is pressed on the choice page.
                m_result = QDialog::Accepted;
            } else {
                m_listRefusal = check.Problem;
            }
        } catch (const std::exception &) {
            // A parse failure is reported as an unreadable list rather than as a network error.
            m_listUnreadable = true;
        }
    }
    ShowUpgradeChoices();
    RecheckPage();
}

void TfmUpgrade::ShowUpgradeChoices()
{
    // Each old button leaves the group before it is deleted, so that checkedId never points at a
    // deleted button.
    for (QAbstractButton *old : grChoices->buttons()) {
        grChoices->removeButton(old);
        delete old;
    }
    // The first matching case sets the message: an unreadable list, then a refused list, then a
    // verified list with no entries, then a failed request.
    if (m_choices.isEmpty()) {
        if (m_listUnreadable)
            laMessage->setText(Shown(Text(QStringLiteral("NetworkFailure")) + QStringLiteral("\r\n\r\n") +
                                     Text(QStringLiteral("UpgradeListUnreadable"))));
        else if (!m_listRefusal.isEmpty())
            laMessage->setText(
                Shown(Text(QStringLiteral("UpgradeListRefused")) + QStringLiteral("\r\n\r\n") + m_listRefusal));
        else if (m_status == 200)
            laMessage->setText(Text(QStringLiteral("NoUpdateAvaible")));
        else
            laMessage->setText(Shown(NetworkFailureText()));
        // With status 0 (no answer yet, or cancelled) the message stays hidden.
        laMessage->setVisible(m_status != 0);
        sbChoices->setVisible(false);
        return;
    }
    laMessage->setVisible(false);
    sbChoices->setVisible(true);
    // The last line of the list at the top.
    QRadioButton *first = nullptr;
    // Walks backwards so the list's last entry comes first on screen; the button id i keeps the
    // index into m_choices.
    for (int i = int(m_choices.size()) - 1; i >= 0; --i) {
        const TUpgradeInfo2 &line = m_choices[i];
        auto *choice = new QRadioButton(paChoices);
        choice->setObjectName(QStringLiteral("rbChoice%1").arg(i));
        // The list's text is shown as it stands, never as markup.
        if (!line.Hint.isEmpty())
            choice->setToolTip(Qt::convertFromPlainText(line.Hint));
        // An entry needing a newer build is shown disabled with a note; for example MinBuild 120
        // on build 118.
        const bool allowed = line.Info.MinBuild <= m_buildVersion;
        choice->setText(allowed
                            ? line.Caption
                            : line.Caption + QStringLiteral(" (") + Text(QStringLiteral("UpdateDisableBuild")) + u')');
        choice->setEnabled(allowed);
        grChoices->addButton(choice, i);
        // Inserts just before the trailing stretch.
        loChoices->insertWidget(loChoices->count() - 1, choice);
        choice->show();
        if (allowed && !first)
            first = choice;
    }
    // The topmost enabled entry is preselected. When no entry is enabled, nothing is checked and
    // the page becomes final.
    if (first)
        first->setChecked(true);
}

bool TfmUpgrade::HasChoice() const
{
    return grChoices->checkedButton() != nullptr;
}

QString TfmUpgrade::NetworkFailureText() const
{
    const auto text = [&](const char *key) { return Text(QLatin1String(key)); };
    // A positive status means the server answered, so only its status is shown; otherwise the text
    // adds proxy and network advice.
    QString failure = text("NetworkFailure") + QStringLiteral("\r\n\r\n");
    if (m_status > 0)
        return failure + text("ErrorWebserver") + u' ' + m_statusText;
    return failure + text("ErrorNetwork") + u' ' + m_statusText + QStringLiteral("\r\n\r\n") +
           text("NetworkFailureProxy") + QStringLiteral("\r\n\r\n") + text("ContactYourNetAdmin") +
           QStringLiteral("\r\n- ") + text("NetworkProtocolAndPort");
}

int TfmUpgrade::nextId() const
{
    switch (currentId()) {
    case wpWelcomeUpgradeId:
        return wpVerifUpgradeId;
    case wpVerifUpgradeId:
        // With nothing chosen, -1 makes the choice page the last one, and Finish closes the
        // wizard.
        return HasChoice() ? wpFinishUpgradeId : -1;
    default:
        return -1;
    }
}

bool TfmUpgrade::validateCurrentPage()
{
    // Only Next on the choice page with a selection is held back.
    if (currentId() != wpVerifUpgradeId || !HasChoice())
        return true;
    // m_moveOn is set by PackageFetched just before next(); exchange clears it, so a later Next
    // starts a new download.
    if (std::exchange(m_moveOn, false))
        return true;
    // Starts the download and keeps the page. A press while a transfer runs is ignored.
    if (!Busy())
        wpVerifUpgradeNextButtonClick();
    return false;
}

// --- the package ---

void TfmUpgrade::wpVerifUpgradeNextButtonClick()
{
    // Cleared so that a failed or abandoned attempt does not report an upgrade.
    m_upgradeFlag = false;
    const int index = grChoices->checkedId();
    // Guards against an id that is no longer an index into m_choices.
    if (index < 0 || index >= m_choices.size())
        return;
    // An equal or lower key means reinstalling or going back, and it goes ahead only after the
    // user answers Yes.
    const TUpgradeInfo2 &choice = m_choices[index];
    // An old entry stays validly signed for ever: going back is the user's explicit choice.
    if (choice.VersionKey <= m_runningKey &&
        Prompter().Message(TMsgKind::Warning, Text(QStringLiteral("UpgradeOlderVersion")), mbYes | mbNo) != mbYes)
        return;
    // The entry's size is the download's ceiling, and no entry may raise it
    // past what the program would unpack.
    if (choice.Info.Size <= 0) {
        // A size of zero or less cannot serve as a ceiling, so the entry is refused.
        Prompter().Message(TMsgKind::Error, Text(QStringLiteral("UpgradeNotSized")), mbOK);
        return;
    }
    if (choice.Info.Size > MaxUpgradePackageSize) {
        Prompter().Message(TMsgKind::Error, Text(QStringLiteral("UpgradeTooLarge")), mbOK);
        return;
    }
    // One run folder per wizard, created on first use and reused by later attempts.
    if (!m_run) {
        auto run = std::make_unique<TUpgradeRunFolder>(CacheFolder);
        // An empty path means the folder could not be created; its error is shown.
        if (run->Path().isEmpty()) {
            Prompter().Message(TMsgKind::Error, run->Error(), mbOK);
            return;
        }
        m_run = std::move(run);
        m_runFolder = m_run->Path();
    }
    // Leftovers from an earlier attempt are removed, so an old package or updater cannot stand in
    // for the new one.
    DeleteFileForce(m_runFolder + PackageName);
    DeleteFileForce(m_runFolder + UpdaterName);
    m_updater.clear();
    // A fresh TDownload starts with FromBase false, so the mirror is tried first.
    m_download = std::make_unique<TDownload>();
    m_download->Entry = m_choices[index].Info;
    GetPackage(MirrorURL);
}

void TfmUpgrade::GetPackage(const QString &fromURL)
{
    // For example, "base" with entry "pkg" and Reference "r" gives "base/pkg?ref=r".
    QString url = fromURL;
    if (!url.endsWith(u'/'))
        url += u'/';
    url += m_download->Entry.Name;
    if (!Reference.isEmpty())
        url += QStringLiteral("?ref=") + Reference;
    m_status = 0;
    m_statusText.clear();
    TNetRequest request = Request(url);
    request.TargetFile = m_runFolder + PackageName;
    // The signed size is the ceiling, so a longer answer stops with TooLarge instead of filling
    // the disk.
    request.MaxBytes = m_download->Entry.Size;
    IdHTTPWorkBegin(0);
    IdHTTPStatus(QStringLiteral("Connecting to %1").arg(url));
    m_task = NetTask::Get(
        request, this, [this](const TNetResult &result) { PackageFetched(result); },
        [this](qint64 received, qint64 total) { IdHTTPWork(received, total); });
    RecheckPage();
}

void TfmUpgrade::PackageFetched(const TNetResult &result)
{
    m_task = nullptr;
    IdHTTPWorkEnd();
    // Any partial file is removed, and the buttons come back.
    if (result.Cancelled) {
        DeleteFileForce(m_runFolder + PackageName);
        RecheckPage();
        return;
    }
    m_status = result.Status;
    m_statusText = result.StatusText();
    IdHTTPStatus(m_statusText);
    // A 4xx from the mirror (for example 404, since 404 / 100 is 4) is retried once at BaseURL.
    // There is no retry when the mirror is BaseURL or the retry already happened.
    if (m_status / 100 == 4 && !m_download->FromBase && MirrorURL != BaseURL) {
        m_download->FromBase = true;
        GetPackage(BaseURL);
        return;
    }
    RecheckPage();
    const QString package = m_runFolder + PackageName;
    if (result.TooLarge) {
        // Longer than its signed entry says: not the package published.
        DeleteFileForce(package);
        Prompter().Message(TMsgKind::Error, Text(QStringLiteral("UpgradeNotVerified")), mbOK);
        return;
    }
    if (m_status != 200) {
        DeleteFileForce(package); // a partial package is of no use
        Prompter().Message(TMsgKind::Error, NetworkFailureText(), mbAbort);
        return;
    }
    // The file's signature is checked against the chosen entry and the public key; on failure the
    // file is deleted.
    if (!VerifyUpgradePackage(ProductCode, m_download->Entry, package, UpgradeKeyFromSetting(PublicKey))) {
        DeleteFileForce(package);
        Prompter().Message(TMsgKind::Error, Text(QStringLiteral("UpgradeNotVerified")), mbOK);
        return;
    }
    // InstallUpdater has already reported its own error.
    if (!InstallUpdater())
        return;

    TUpgradeLock &lock = UpgradeLock();
    // The lock tells the updater when the program has ended.
    switch (lock.Acquire(ProductCode)) {
    case TUpgradeLock::TState::Failed:
        // On this failure no upgrade is reported.
        m_upgradeFlag = false;
        Prompter().Message(TMsgKind::Error,
                           Text(QStringLiteral("UnableToUpgrade")).trimmed() + u' ' + QString::number(lock.ErrorCode()),
                           mbOK);
        return;
    // m_upgradeFlag keeps the true value InstallUpdater set, so UpgradeStarted tells the caller to
    // end the program.
    case TUpgradeLock::TState::HeldElsewhere:
        // Another copy runs: the user is asked to quit and run the updater by hand.
        Prompter().Message(TMsgKind::Error, Text(QStringLiteral("UnableToUpgrade2")), mbOK);
        return;
    case TUpgradeLock::TState::Held:
        break;
    }
    reConclusion->setText(Text(QStringLiteral("UpgradeConclusion")));
    // Set so that the validateCurrentPage call inside next() lets the wizard leave the page.
    m_moveOn = true;
    next();
}

bool TfmUpgrade::InstallUpdater()
{
    const QString package = m_runFolder + PackageName;
    try {
        TZipFile zip;
        zip.Open(package);
        // A package without the updater entry is deleted and refused.
        const int index = zip.Find(UpdaterName);
        if (index < 0) {
            zip.Clear();
            DeleteFileForce(package);
            Prompter().Message(TMsgKind::Error, Text(QStringLiteral("UpgradeNoUpdater")), mbOK);
            return false;
        }
        // The updater goes straight into the run folder, with no subfolders, replacing any earlier
        // copy.
        zip.ExtractToFolders = false;
        zip.Overwrite = true;
        zip.ExtractTo(index, UpdaterName, m_runFolder);
    } catch (const std::exception &e) {
        DeleteFileForce(package);
        ShowException(e);
        return false;
    }
    const QString updater = m_runFolder + UpdaterName;
    // Owner read, write and execute only, so it can be started.
    if (!QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        Prompter().Message(TMsgKind::Error, QStringLiteral("The updater could not be made executable."), mbOK);
        return false;
    }
    m_updater = updater;
    // From here, UpgradeStarted reports true, and LaunchUpdater will accept m_updater.
    m_upgradeFlag = true;
    return true;
}

// --- the hand-over ---

void TfmUpgrade::done(int result)
{
    // Finish on the last page starts the updater; the wizard closes only if the start succeeds.
    if (result == QDialog::Accepted && currentId() == wpFinishUpgradeId) {
        wpFinishUpgradeFinishButtonClick();
        return;
    }
    // Cancel or close stops any running transfer before the dialog ends.
    if (result != QDialog::Accepted)
        WizardCancelButtonClick();
    // Finish on the choice page closes with the list's result.
    QWizard::done(result == QDialog::Accepted ? m_result : QDialog::Rejected);
}

void TfmUpgrade::wpFinishUpgradeFinishButtonClick()
{
    if (!LaunchUpdater()) {
        m_upgradeFlag = false;
        Prompter().Message(TMsgKind::Error, Text(QStringLiteral("UnableToUpgrade")) + QStringLiteral(" (3)"), mbOK);
        return;
    }
    m_result = QDialog::Accepted;
    // Closes through the base class directly, so done's Finish branch is not entered again.
    QWizard::done(QDialog::Accepted);
}

bool TfmUpgrade::LaunchUpdater()
{
    // Only the updater verified and unpacked in this run.
    if (m_updater.isEmpty() || !m_upgradeFlag)
        return false;
    // The updater gets, in order: the lock file, this program's path, the run folder and the
    // language; it also runs with the run folder as its working directory.
    const QStringList arguments = {UpgradeLock().FileName(), QCoreApplication::applicationFilePath(), m_runFolder,
                                   m_language};
    // Started detached, so it outlives this program.
    return QProcess::startDetached(m_updater, arguments, m_runFolder);
}

void TfmUpgrade::WizardCancelButtonClick()
{
    // QPointer makes this a no-op once the task is gone.
    if (m_task)
        m_task->Cancel();
}
