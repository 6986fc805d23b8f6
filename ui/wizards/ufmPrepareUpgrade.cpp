#include "ufmPrepareUpgrade.h"

#include "Clock.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "Prompter.h"
#include "uHelpers.h"
#include "uNetTask.h"
#include "uUpgradeSignature.h"
#include "uUpgradeTools.h"
#include "uZip.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

const QString NoKeyText =
    QStringLiteral("Choose the private key that signs upgrade packages (an unencrypted Ed25519 key in PEM form).");
const QString KeyMismatchText = QStringLiteral("warning: the signing key does not match this program's upgrade key");
const QString KeyReadableText =
    QStringLiteral("warning: the key file can be read by other users of this computer (mode %1)");
const QString KeyReadableMessage = QStringLiteral(
    "The signing key file can be read by other users of this computer (mode %1). Whoever reads it can sign upgrades "
    "that every copy of this software installs.\r\n\r\nLet only its owner read it (chmod 600).");
const QString InfoCaption = QStringLiteral("Information of update for langage n°");
const QString StampFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss");

enum TUpgradeColumn { ucVersion, ucBuild, ucLastWrite, ucDate };
constexpr int FtpTimeoutMs = 15000;

QString WithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// The grid of package files: files dropped on it are listed.
class TFileDropTable : public QTableView
{
public:
    explicit TFileDropTable(QWidget *parent) : QTableView(parent)
    {
        // Drops land on the viewport.
        setDragDropMode(QAbstractItemView::DropOnly);
    }
    std::function<void(const QString &)> OnFileDropped;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() && OnFileDropped)
                OnFileDropped(url.toLocalFile());
        event->acceptProposedAction();
    }
};

// The memos of the languages, one under the other.
QScrollArea *InfoArea(QWidget *parent, const QString &name, QVBoxLayout *&layout)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    area->setWidget(content);
    return area;
}

} // namespace

TfmPrepareUpgrade::TfmPrepareUpgrade(QWidget *parent)
    : QDialog(parent), m_list(std::make_unique<TUpgradesXML>()), m_zip(std::make_unique<TPlmZip>())
{
    setObjectName(QStringLiteral("fmPrepareUpgrade"));
    setWindowTitle(QStringLiteral("Prepare upgrade"));
    taFileToUpgrade = new TMemTable(this);
    taFileToUpgrade->addField(QStringLiteral("idFile"), TMemFieldType::Integer);
    taFileToUpgrade->addField(QStringLiteral("localFilePath"), TMemFieldType::String, 512,
                              QStringLiteral("Local file"));
    taFileToUpgrade->addField(QStringLiteral("destinationRPath"), TMemFieldType::String, 512,
                              QStringLiteral("Destination relative path"));
    taFileToUpgrade->addField(QStringLiteral("DestinationFilename"), TMemFieldType::String, 512,
                              QStringLiteral("Destination filename"));
    taFileToUpgrade->setFieldVisible(QStringLiteral("idFile"), false);
    m_fileModel = new TMemTableModel(taFileToUpgrade, this);
    m_zip->MultiThreaded = true;
    m_zip->OnCompressNewFile = [this](TZipFile *, TZipFileEntry *entry) {
        ++m_compressed;
        Log(QStringLiteral("compress: ") + entry->Name);
        Status(QStringLiteral("Compressing"), QString::number(m_compressed), entry->Name);
    };
    m_zip->OnSaveAsDone = [this] { zipSaveAsDone(); };
    BuildForm();
    SetLanguages(1);
    UpdateButtons();
}

TfmPrepareUpgrade::~TfmPrepareUpgrade() = default;

void TfmPrepareUpgrade::BuildForm()
{
    auto *form = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    laDestination = new QLabel(QStringLiteral("<a href=\"#\">Destination</a>"), this);
    laDestination->setObjectName(QStringLiteral("laDestination"));
    laDestination->setToolTip(QStringLiteral("Opens the folder"));
    connect(laDestination, &QLabel::linkActivated, this, [this] { OpenFolder(Destination()); });
    edDestination = new QLineEdit(this);
    edDestination->setObjectName(QStringLiteral("edDestination"));
    connect(edDestination, &QLineEdit::editingFinished, this, &TfmPrepareUpgrade::edDestinationChange);
    bbDestination = new QToolButton(this);
    bbDestination->setText(QStringLiteral("..."));
    bbDestination->setObjectName(QStringLiteral("bbDestination"));
    bbDestination->setToolTip(QStringLiteral("Choose the folder"));
    connect(bbDestination, &QToolButton::clicked, this, &TfmPrepareUpgrade::bbDestinationClick);
    top->addWidget(laDestination, 0, 0);
    top->addWidget(edDestination, 0, 1);
    top->addWidget(bbDestination, 0, 2);
    ckFTP = new QCheckBox(QStringLiteral("Copy binary file to FTP:"), this);
    ckFTP->setObjectName(QStringLiteral("ckFTP"));
    connect(ckFTP, &QCheckBox::clicked, this, [this] { UpdateButtons(); });
    edFTP = new QLineEdit(this);
    edFTP->setObjectName(QStringLiteral("edFTP"));
    edFTP->setToolTip(QStringLiteral("ftp://user:password@host/folder"));
    edFTP->setPlaceholderText(QStringLiteral("ftp://user:password@host/folder"));
    top->addWidget(ckFTP, 1, 0);
    top->addWidget(edFTP, 1, 1, 1, 2);
    top->setColumnStretch(1, 1);
    form->addLayout(top);

    pcPrepare = new QTabWidget(this);
    pcPrepare->setObjectName(QStringLiteral("pcPrepare"));
    pcPrepare->addTab(BuildNewUpgradeTab(), QStringLiteral("New upgrade"));
    pcPrepare->addTab(BuildUpgradesTab(), QStringLiteral("Upgrades"));
    auto *info = new QWidget;
    info->setObjectName(QStringLiteral("tsInfo"));
    auto *infoLayout = new QVBoxLayout(info);
    meInfo = new QPlainTextEdit(info);
    meInfo->setObjectName(QStringLiteral("meInfo"));
    meInfo->setReadOnly(true);
    meInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    infoLayout->addWidget(meInfo);
    pcPrepare->addTab(info, QStringLiteral("Info"));
    form->addWidget(pcPrepare, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sbStatus"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        laStatus[i] = new QLabel(status);
        laStatus[i]->setObjectName(QStringLiteral("laStatus%1").arg(i));
        laStatus[i]->setMinimumWidth(i < 2 ? 110 : 200);
        status->addWidget(laStatus[i], i < 2 ? 0 : 1);
    }
    form->addWidget(status);

    setTabOrder(edDestination, bbDestination);
    setTabOrder(bbDestination, ckFTP);
    setTabOrder(ckFTP, edFTP);
    setTabOrder(edFTP, pcPrepare);
    resize(820, 640);
}

QWidget *TfmPrepareUpgrade::BuildNewUpgradeTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsNewUpgrade"));
    auto *layout = new QVBoxLayout(page);
    auto *grid = new TFileDropTable(page);
    grid->OnFileDropped = [this](const QString &file) { AddFile(file); };
    grFileToUpgrade = grid;
    grFileToUpgrade->setObjectName(QStringLiteral("grFileToUpgrade"));
    grFileToUpgrade->setModel(m_fileModel);
    grFileToUpgrade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grFileToUpgrade->verticalHeader()->setVisible(false);
    grFileToUpgrade->horizontalHeader()->setStretchLastSection(true);
    grFileToUpgrade->setWordWrap(false);
    layout->addWidget(grFileToUpgrade, 3);

    auto *options = new QGridLayout;
    bbOpenExplorer = new QPushButton(QStringLiteral("Open Explorer"), page);
    bbOpenExplorer->setObjectName(QStringLiteral("bbOpenExplorer"));
    connect(bbOpenExplorer, &QPushButton::clicked, this, &TfmPrepareUpgrade::bbOpenExplorerClick);
    auto *laMinBuild = new QLabel(QStringLiteral("Minimum build for update to this one (0 if none)"), page);
    laMinBuild->setObjectName(QStringLiteral("laMinBuild"));
    seMinBuild = new QSpinBox(page);
    seMinBuild->setObjectName(QStringLiteral("seMinBuild"));
    seMinBuild->setRange(0, 9999999);
    laMinBuild->setBuddy(seMinBuild);
    ckBeta = new QCheckBox(QStringLiteral("Beta upgrade"), page);
    ckBeta->setObjectName(QStringLiteral("ckBeta"));
    options->addWidget(bbOpenExplorer, 0, 0);
    options->addWidget(laMinBuild, 0, 2);
    options->addWidget(seMinBuild, 0, 3);
    options->addWidget(ckBeta, 0, 4);
    options->setColumnStretch(1, 1);
    layout->addLayout(options);

    layout->addWidget(InfoArea(page, QStringLiteral("sbNewInfos"), loNewInfos), 2);

    auto *package = new QGridLayout;
    auto *laDestinationFilename = new QLabel(QStringLiteral("Destination filename"), page);
    laDestinationFilename->setObjectName(QStringLiteral("laDestinationFilename"));
    edDestinationFilename = new QLineEdit(page);
    edDestinationFilename->setObjectName(QStringLiteral("edDestinationFilename"));
    edDestinationFilename->setReadOnly(true);
    auto *laSigningKey = new QLabel(QStringLiteral("Signing key"), page);
    laSigningKey->setObjectName(QStringLiteral("laSigningKey"));
    edSigningKey = new QLineEdit(page);
    edSigningKey->setObjectName(QStringLiteral("edSigningKey"));
    edSigningKey->setToolTip(QStringLiteral("The Ed25519 private key (PEM) that signs packages, the upgrades list and "
                                            "defaults files; it is not kept. Let only its owner read the file."));
    laSigningKey->setBuddy(edSigningKey);
    bbSigningKey = new QToolButton(page);
    bbSigningKey->setText(QStringLiteral("..."));
    bbSigningKey->setObjectName(QStringLiteral("bbSigningKey"));
    bbSigningKey->setToolTip(QStringLiteral("Choose the key file"));
    connect(bbSigningKey, &QToolButton::clicked, this, &TfmPrepareUpgrade::bbSigningKeyClick);
    bbSignDefaults = new QPushButton(QStringLiteral("Sign defaults..."), page);
    bbSignDefaults->setObjectName(QStringLiteral("bbSignDefaults"));
    bbSignDefaults->setToolTip(QStringLiteral(
        "Signs \"defaults.xml\" (UK scheme) or \"defaults.irish.xml\" (Irish scheme) for its scheme; the signature is "
        "written beside it (\".sig\"). Signatures made by earlier versions of this tool are refused: sign every "
        "published defaults file again."));
    connect(bbSignDefaults, &QPushButton::clicked, this, &TfmPrepareUpgrade::bbSignDefaultsClick);
    bbNewGo = new QPushButton(QStringLiteral("Create it"), page);
    bbNewGo->setObjectName(QStringLiteral("bbNewGo"));
    bbNewGo->setToolTip(QStringLiteral("Packs, tests and signs the package, lists it and signs the upgrades list "
                                       "again: publish the package and the list together."));
    connect(bbNewGo, &QPushButton::clicked, this, &TfmPrepareUpgrade::bbNewGoClick);
    package->addWidget(laDestinationFilename, 0, 0);
    package->addWidget(edDestinationFilename, 0, 1, 1, 4);
    package->addWidget(laSigningKey, 1, 0);
    package->addWidget(edSigningKey, 1, 1);
    package->addWidget(bbSigningKey, 1, 2);
    // The two actions that sign, beside the key.
    package->addWidget(bbSignDefaults, 1, 3);
    package->addWidget(bbNewGo, 1, 4);
    package->setColumnStretch(1, 1);
    layout->addLayout(package);
    return page;
}

QWidget *TfmPrepareUpgrade::BuildUpgradesTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsUpgrades"));
    auto *layout = new QVBoxLayout(page);
    lvUpgrades = new QTreeWidget(page);
    lvUpgrades->setObjectName(QStringLiteral("lvUpgrades"));
    lvUpgrades->setHeaderLabels({QStringLiteral("version"), QStringLiteral("Build"), QStringLiteral("Last file date"),
                                 QStringLiteral("Date of creation")});
    lvUpgrades->setRootIsDecorated(false);
    lvUpgrades->setSelectionMode(QAbstractItemView::SingleSelection);
    lvUpgrades->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvUpgrades->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(lvUpgrades, &QTreeWidget::itemSelectionChanged, this, &TfmPrepareUpgrade::lvUpgradesSelectItem);
    layout->addWidget(lvUpgrades, 3);
    layout->addWidget(InfoArea(page, QStringLiteral("sbUpgradeInfos"), loUpgradeInfos), 2);
    auto *buttons = new QHBoxLayout;
    bbApply = new QPushButton(QStringLiteral("Apply"), page);
    bbApply->setObjectName(QStringLiteral("bbApply"));
    bbApply->setToolTip(QStringLiteral("Signs the entry with its new texts, and the upgrades list, again"));
    connect(bbApply, &QPushButton::clicked, this, &TfmPrepareUpgrade::bbApplyClick);
    bbDelete = new QPushButton(QStringLiteral("Delete"), page);
    bbDelete->setObjectName(QStringLiteral("bbDelete"));
    bbDelete->setToolTip(QStringLiteral("Deletes the package and its entry, and signs the upgrades list again"));
    connect(bbDelete, &QPushButton::clicked, this, &TfmPrepareUpgrade::bbDeleteClick);
    buttons->addStretch(1);
    buttons->addWidget(bbApply);
    buttons->addWidget(bbDelete);
    layout->addLayout(buttons);
    return page;
}

void TfmPrepareUpgrade::SetLanguages(int languages)
{
    const auto fill = [&](QVBoxLayout *layout, QList<QPlainTextEdit *> &memos, const QString &prefix) {
        while (QLayoutItem *item = layout->count() > 1 ? layout->takeAt(0) : nullptr) {
            delete item->widget();
            delete item;
        }
        memos.clear();
        QWidget *content = layout->parentWidget();
        for (int i = 0; i < std::max(languages, 1); ++i) {
            auto *label = new QLabel(InfoCaption + QString::number(i), content);
            label->setObjectName(QStringLiteral("la%1%2").arg(prefix).arg(i));
            auto *memo = new QPlainTextEdit(content);
            memo->setObjectName(QStringLiteral("me%1%2").arg(prefix).arg(i));
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setTabChangesFocus(true);
            memo->setMinimumHeight(70);
            label->setBuddy(memo);
            layout->insertWidget(layout->count() - 1, label);
            layout->insertWidget(layout->count() - 1, memo);
            memos.append(memo);
        }
    };
    fill(loNewInfos, m_newInfos, QStringLiteral("NewInfo"));
    fill(loUpgradeInfos, m_upgradeInfos, QStringLiteral("UpgradeInfo"));
    lvUpgradesSelectItem();
}

// --- what the caller sets ---

void TfmPrepareUpgrade::SetDestination(const QString &folder)
{
    edDestination->setText(folder.trimmed());
}

QString TfmPrepareUpgrade::Destination() const
{
    return WithSlash(edDestination->text().trimmed());
}

void TfmPrepareUpgrade::SetProductAndVersion(const QString &productCode, int major, int minor, int build, int languages)
{
    m_productCode = productCode;
    m_major = major;
    m_minor = minor;
    m_build = build;
    SetLanguages(languages);
}

void TfmPrepareUpgrade::SetRootFolder(const QString &folder)
{
    m_root = WithSlash(folder);
}

void TfmPrepareUpgrade::SetFTPUrl(const QString &address)
{
    edFTP->setText(address.trimmed());
    ckFTP->setChecked(!edFTP->text().isEmpty());
    UpdateButtons();
}

void TfmPrepareUpgrade::AddFile(const QString &localPath, const QString &name)
{
    for (int row = 0; row < taFileToUpgrade->rowCount(); ++row)
        if (taFileToUpgrade->text(row, QStringLiteral("localFilePath")) == localPath)
            return;
    const QFileInfo file(localPath);
    // A file outside the root folder goes to the package's top folder: an
    // entry name must never climb out of the folder it is unpacked into.
    QString folder = m_root.isEmpty() ? QString() : QDir(m_root).relativeFilePath(file.absolutePath());
    if (folder == QLatin1String(".") || folder.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(folder))
        folder.clear();
    int id = 1;
    for (int row = 0; row < taFileToUpgrade->rowCount(); ++row)
        id = std::max(id, taFileToUpgrade->value(row, 0).toInt() + 1);
    taFileToUpgrade->appendRow({id, localPath, WithSlash(folder), name.isEmpty() ? file.fileName() : name});
    grFileToUpgrade->resizeColumnsToContents();
}

QDateTime TfmPrepareUpgrade::NewestFileTime(const QStringList &files)
{
    QDateTime newest;
    for (const QString &file : files) {
        const QDateTime written = QFileInfo(file).lastModified();
        if (written.isValid() && (!newest.isValid() || written > newest))
            newest = written;
    }
    if (!newest.isValid())
        newest = Clock().Now();
    return newest.addMSecs(-newest.time().msec()); // the list keeps whole seconds
}

QString TfmPrepareUpgrade::ListFileName() const
{
    return Destination() + m_productCode + QStringLiteral("-upgrades.xml");
}

QString TfmPrepareUpgrade::PackageName() const
{
    return QStringLiteral("%1.%2.%3.%4.%5.zip")
        .arg(m_productCode)
        .arg(m_major)
        .arg(m_minor)
        .arg(m_build)
        .arg(m_newest.toString(QStringLiteral("yyyyMMdd.hhmmss")));
}

// --- showing ---

void TfmPrepareUpgrade::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!std::exchange(m_shown, true))
        FormShow();
}

void TfmPrepareUpgrade::FormShow()
{
    if (edFTP->text().trimmed().isEmpty())
        ckFTP->setChecked(false);
    OpenList();
    RefreshUpgradeList();
}

void TfmPrepareUpgrade::OpenList()
{
    m_listFile = ListFileName();
    try {
        m_list = std::make_unique<TUpgradesXML>(m_listFile);
        m_listReadable = true;
        // Programs refuse a list not signed as a whole: say what mends it.
        if (m_list->Count() > 0 && !m_list->Signature().startsWith(SignatureMark))
            Log(QStringLiteral("warning: the upgrades list is not signed as programs now require; \"Create it\", "
                               "\"Apply\" or \"Delete\" signs it, then publish it again"));
    } catch (const std::exception &e) {
        // Writing a fresh list over it would lose every published entry.
        m_list = std::make_unique<TUpgradesXML>();
        m_listReadable = false;
        const QString message =
            QStringLiteral("The upgrades list \"%1\" cannot be read: %2").arg(m_listFile, QString::fromUtf8(e.what()));
        Log(message);
        Prompter().Message(
            TMsgKind::Error,
            message + QStringLiteral("\r\n\r\nMend it by hand: nothing is written to it until it reads."), mbOK);
    }
    UpdateButtons();
}

void TfmPrepareUpgrade::SaveList()
{
    // Signed as a whole with the time it is issued, which never goes back:
    // a program that has seen a list takes no list issued before it.
    const QDateTime previous = m_list->Issued();
    QDateTime issued = Clock().Now().toUTC();
    if (previous.isValid() && issued <= previous)
        issued = previous.addSecs(1);
    m_list->SetIssued(issued);
    const TSignature signature = SignUpgradesList(m_productCode, *m_list, edSigningKey->text().trimmed());
    if (!signature.Error.isEmpty())
        throw ETessaly(signature.Error);
    m_list->SetSignature(signature.Text());
    m_list->Document().SetEncoding(TSimpleXmlEncoding::Windows1252);
    m_list->Document().SaveToFile(m_listFile);
}

void TfmPrepareUpgrade::RefreshUpgradeList()
{
    lvUpgrades->clear();
    for (int i = 0; i < m_list->Count(); ++i) {
        auto *item = new QTreeWidgetItem(lvUpgrades);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(ucVersion, Qt::UserRole, i);
        try {
            const TUpgradeInfo entry = m_list->ReadEntry(i);
            item->setText(ucVersion, QStringLiteral("%1.%2").arg(entry.V1).arg(entry.V2));
            item->setText(ucBuild, QString::number(entry.Build));
            item->setText(ucLastWrite, entry.LastWrite.toString(StampFormat));
            item->setText(ucDate, entry.Date.toString(StampFormat));
            item->setCheckState(ucVersion, entry.Beta ? Qt::Unchecked : Qt::Checked);
            item->setToolTip(ucVersion, entry.Name);
        } catch (const std::exception &e) {
            item->setText(ucVersion, QStringLiteral("?"));
            item->setToolTip(ucVersion, QString::fromUtf8(e.what()));
        }
    }
    lvUpgradesSelectItem();
}

// --- the controls ---

void TfmPrepareUpgrade::SetBusy(bool busy)
{
    m_busy = busy;
    UpdateButtons();
}

void TfmPrepareUpgrade::UpdateButtons()
{
    const bool writable = !m_busy && m_listReadable;
    const bool selected = SelectedUpgrade() >= 0;
    bbNewGo->setEnabled(writable);
    bbApply->setEnabled(writable && selected);
    bbDelete->setEnabled(writable && selected);
    for (QWidget *control : std::initializer_list<QWidget *>{edDestination, bbDestination, ckFTP, edSigningKey,
                                                             bbSigningKey, bbSignDefaults, lvUpgrades, grFileToUpgrade})
        control->setEnabled(!m_busy);
    edFTP->setEnabled(!m_busy && ckFTP->isChecked());
}

void TfmPrepareUpgrade::Status(const QString &first, const QString &second, const QString &third)
{
    laStatus[0]->setText(first);
    laStatus[1]->setText(second);
    laStatus[2]->setText(third);
}

void TfmPrepareUpgrade::Log(const QString &message)
{
    meInfo->appendPlainText(Clock().Now().toString(StampFormat) + u' ' + message);
}

void TfmPrepareUpgrade::reject()
{
    // The archive thread or a transfer still works on the files.
    if (!m_busy)
        QDialog::reject();
}

void TfmPrepareUpgrade::OpenFolder(const QString &folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!Prompter().OpenExternally(url))
        Prompter().Message(TMsgKind::Warning,
                           QStringLiteral("Unable to start %1. %2 Error %3 (%4)")
                               .arg(url.toString(), QStringLiteral("\r\n"), QString::number(0), QString()),
                           mbOK);
}

void TfmPrepareUpgrade::edDestinationChange()
{
    if (m_shown && ListFileName() != m_listFile) {
        OpenList();
        RefreshUpgradeList();
    }
}

void TfmPrepareUpgrade::bbDestinationClick()
{
    const QString folder =
        Prompter().ChooseFolder({.caption = QStringLiteral("Destination"), .fileName = Destination()});
    if (folder.isEmpty())
        return;
    SetDestination(folder);
    edDestinationChange();
}

void TfmPrepareUpgrade::bbSigningKeyClick()
{
    const QString file = Prompter().OpenFile(
        {.caption = QStringLiteral("Signing key"), .filter = QStringLiteral("PEM keys (*.pem);;All files (*)")});
    if (!file.isEmpty())
        edSigningKey->setText(file);
}

void TfmPrepareUpgrade::bbOpenExplorerClick()
{
    OpenFolder(m_root);
}

void TfmPrepareUpgrade::bbSignDefaultsClick()
{
    if (m_busy)
        return;
    TSignature signature = SigningKeyProblem();
    if (!signature.Error.isEmpty()) {
        Log(QStringLiteral("signing failed: ") + signature.Error);
        Prompter().Message(TMsgKind::Error, signature.Error, mbOK);
        return;
    }
    const QString file = Prompter().OpenFile({.caption = QStringLiteral("Defaults file to sign"),
                                              .filter = QStringLiteral("Defaults files (*.xml);;All files (*)")});
    if (file.isEmpty())
        return;
    // Published beside the file, where the program looks for it.
    const QString signatureFile = file + QStringLiteral(".sig");
    signature = SignDefaultsFile(m_productCode, file, edSigningKey->text().trimmed());
    if (signature.Error.isEmpty()) {
        try {
            WriteFileText(signatureFile, signature.Text().toLatin1() + '\n');
        } catch (const std::exception &e) {
            signature.Error = QString::fromUtf8(e.what());
        }
    }
    if (!signature.Error.isEmpty()) {
        Log(QStringLiteral("signing failed: ") + signature.Error);
        Prompter().Message(TMsgKind::Error, signature.Error, mbOK);
        return;
    }
    Log(QStringLiteral("defaults signed for the %1 scheme: %2")
            .arg(SignedSchemeName(DefaultsFileScheme(file).value_or(stUK)), signatureFile));
    Status(QStringLiteral("Signed"), QString(), signatureFile);
}

// --- a new package ---

TSignature TfmPrepareUpgrade::SigningKeyProblem()
{
    const QString keyFile = edSigningKey->text().trimmed();
    TSignature publicHalf = keyFile.isEmpty() ? TSignature{{}, NoKeyText} : UpgradeSigningPublicKey(keyFile);
    if (!publicHalf.Error.isEmpty())
        return {{}, publicHalf.Error};
    Log(QStringLiteral("signing key (public half): ") + publicHalf.Base64);
    if (UpgradeKeyFromSetting(PublicKey) != UpgradeKeyFromSetting(publicHalf.Base64))
        Log(KeyMismatchText);
    struct stat status = {};
    if (::stat(QFile::encodeName(keyFile).constData(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH))) {
        const QString mode = QString::number(status.st_mode & 0777, 8);
        Log(KeyReadableText.arg(mode));
        // Once for each key file; the log tells it every time.
        if (std::exchange(m_keyWarnedFor, keyFile) != keyFile)
            Prompter().Message(TMsgKind::Warning, KeyReadableMessage.arg(mode), mbOK);
    }
    return {};
}

void TfmPrepareUpgrade::bbNewGoClick()
{
    if (m_busy || !m_listReadable)
        return;
    if (const TSignature key = SigningKeyProblem(); !key.Error.isEmpty()) {
        Log(QStringLiteral("update failed: ") + key.Error);
        Prompter().Message(TMsgKind::Error, key.Error, mbOK);
        return;
    }

    SetBusy(true);
    m_packageFile.clear();
    m_compressed = 0;
    m_zip->New();
    taFileToUpgrade->sort(QStringLiteral("localFilePath:C"));
    Log(QStringLiteral("start process"));
    QStringList paths;
    for (int row = 0; row < taFileToUpgrade->rowCount(); ++row)
        paths.append(taFileToUpgrade->text(row, QStringLiteral("localFilePath")));
    m_newest = NewestFileTime(paths);
    for (int row = 0; row < taFileToUpgrade->rowCount(); ++row) {
        const QString &path = paths[row];
        const int index = m_zip->AddFile(path);
        if (index < 0) {
            PackageFailed(QStringLiteral("The file \"%1\" cannot be read.").arg(path));
            return;
        }
        m_zip->SetEntryName(index, taFileToUpgrade->text(row, QStringLiteral("destinationRPath")) +
                                       taFileToUpgrade->text(row, QStringLiteral("DestinationFilename")));
    }
    m_packageFile = Destination() + PackageName();
    edDestinationFilename->setText(m_packageFile);
    QDir().mkpath(Destination());
    try {
        m_zip->SaveAs(m_packageFile); // zipSaveAsDone follows
    } catch (const std::exception &e) {
        PackageFailed(QString::fromUtf8(e.what()));
    }
}

void TfmPrepareUpgrade::zipSaveAsDone()
{
    // The worker's own answer decides: a file may exist and be partial.
    if (!m_zip->LastSaveError().isEmpty()) {
        PackageFailed(m_zip->LastSaveError());
        return;
    }
    try {
        QTemporaryDir unpacked;
        if (!unpacked.isValid())
            throw ETessaly(QStringLiteral("No temporary folder to test the package in."));
        TZipFile test;
        test.Open(m_packageFile);
        test.ExtractAll(unpacked.path()); // checks each entry's size and CRC
    } catch (const std::exception &e) {
        PackageFailed(QStringLiteral("The package failed its test: ") + QString::fromUtf8(e.what()));
        return;
    }
    const QString name = PackageName();
    Log(QStringLiteral("compress process done: ") + name);
    Status(QStringLiteral("Zip done"));

    TAUpgradesInfo infos;
    for (const QPlainTextEdit *memo : std::as_const(m_newInfos))
        infos.append(memo->toPlainText());
    Log(QStringLiteral("updating ") + m_listFile);
    Status(QStringLiteral("updating"), QString(), m_listFile);
    TUpgradeInfo entry;
    entry.Name = name;
    entry.V1 = m_major;
    entry.V2 = m_minor;
    entry.Build = m_build;
    entry.MinBuild = seMinBuild->value();
    entry.LastWrite = m_newest;
    // The list keeps whole seconds, and the signature covers what it keeps.
    entry.Date = ParseStamp(StampText(Clock().Now()));
    entry.Beta = ckBeta->isChecked();
    entry.Size = QFileInfo(m_packageFile).size();
    entry.Infos = infos;
    // Signed over the bytes just tested.
    const TSignature signature =
        SignUpgradePackage(m_productCode, entry, m_packageFile, edSigningKey->text().trimmed());
    if (!signature.Error.isEmpty()) {
        PackageFailed(signature.Error);
        return;
    }
    entry.Signature = signature.Base64;
    // The file was just written over: an entry of an earlier making would
    // carry a signature that no longer matches it.
    m_list->RemoveEntriesOf(name);
    m_list->AddUpgrade(entry);
    try {
        SaveList();
    } catch (const std::exception &e) {
        OpenList(); // the file was not replaced: the entry goes from memory too
        PackageFailed(QString::fromUtf8(e.what()));
        return;
    }
    Log(QStringLiteral("process terminated"));
    Status(QStringLiteral("done"));
    RefreshUpgradeList();
    FTPTransfer(name, TFtpMode::Put, [this](bool) { SetBusy(false); });
}

void TfmPrepareUpgrade::PackageFailed(const QString &reason)
{
    Log(QStringLiteral("compress process failes: ") + reason);
    Status(QStringLiteral("Zip failed"));
    if (!m_packageFile.isEmpty())
        QFile::remove(m_packageFile);
    Log(QStringLiteral("update failed: ") + reason);
    SetBusy(false);
    Prompter().Message(TMsgKind::Error, reason, mbOK);
}

// --- the listed upgrades ---

int TfmPrepareUpgrade::SelectedUpgrade() const
{
    const QList<QTreeWidgetItem *> selected = lvUpgrades->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(ucVersion, Qt::UserRole).toInt();
}

void TfmPrepareUpgrade::lvUpgradesSelectItem()
{
    const int index = SelectedUpgrade();
    const TAUpgradesInfo infos = index >= 0 ? m_list->GetInfos(index) : TAUpgradesInfo();
    for (int i = 0; i < m_upgradeInfos.size(); ++i) {
        m_upgradeInfos[i]->setPlainText(infos.value(i));
        m_upgradeInfos[i]->setEnabled(index >= 0);
    }
    UpdateButtons();
}

void TfmPrepareUpgrade::bbApplyClick()
{
    const int index = SelectedUpgrade();
    if (index < 0 || m_busy || !m_listReadable)
        return;
    TAUpgradesInfo infos;
    for (const QPlainTextEdit *memo : std::as_const(m_upgradeInfos))
        infos.append(memo->toPlainText());
    // The signature covers the texts: they change only signed again, over
    // the package kept in the folder.
    TSignature signature;
    TUpgradeInfo entry;
    try {
        entry = m_list->ReadEntry(index);
        entry.Infos = infos;
        const QString package = Destination() + entry.Name;
        // An entry of an earlier tool gains its size here.
        entry.Size = QFileInfo(package).size();
        signature = SigningKeyProblem();
        if (signature.Error.isEmpty() && !QFileInfo(package).isFile())
            signature.Error = QStringLiteral("The package \"%1\" is not in the packaging folder: its entry cannot be "
                                             "signed again.")
                                  .arg(package);
        if (signature.Error.isEmpty())
            signature = SignUpgradePackage(m_productCode, entry, package, edSigningKey->text().trimmed());
    } catch (const std::exception &e) {
        signature.Error = QString::fromUtf8(e.what());
    }
    if (!signature.Error.isEmpty()) {
        Log(QStringLiteral("update failed: ") + signature.Error);
        Prompter().Message(TMsgKind::Error, signature.Error, mbOK);
        return;
    }
    entry.Signature = signature.Base64;
    m_list->ReplaceEntry(index, entry);
    try {
        SaveList();
    } catch (const std::exception &e) {
        OpenList();
        Prompter().Message(TMsgKind::Error, QString::fromUtf8(e.what()), mbOK);
    }
    RefreshUpgradeList();
    if (QTreeWidgetItem *item = lvUpgrades->topLevelItem(index))
        item->setSelected(true);
}

void TfmPrepareUpgrade::bbDeleteClick()
{
    const int index = SelectedUpgrade();
    if (index < 0 || m_busy || !m_listReadable)
        return;
    // The list is signed again without the entry: no key, nothing deleted.
    if (const TSignature key = SigningKeyProblem(); !key.Error.isEmpty()) {
        Log(QStringLiteral("delete failed: ") + key.Error);
        Prompter().Message(TMsgKind::Error, key.Error, mbOK);
        return;
    }
    const QString name = m_list->Document().Root()->Child(index)->Attribute(QStringLiteral("name"));
    if (Prompter().Message(TMsgKind::Confirmation, QStringLiteral("would you like to delete upgrade\r\n") + name,
                           mbYes | mbNo) != mbYes)
        return;
    SetBusy(true);
    // A failed FTP delete still deletes here: the developer removes the copy by hand.
    FTPTransfer(name, TFtpMode::Delete, [this, index](bool) {
        try {
            m_list->DeleteUpgrade(Destination(), index);
            SaveList();
        } catch (const std::exception &e) {
            OpenList();
            Prompter().Message(TMsgKind::Error, QString::fromUtf8(e.what()), mbOK);
        }
        RefreshUpgradeList();
        SetBusy(false);
    });
}

// --- FTP ---

void TfmPrepareUpgrade::FTPTransfer(const QString &packageName, TFtpMode mode, std::function<void(bool)> done)
{
    if (!ckFTP->isChecked() || edFTP->text().trimmed().isEmpty()) {
        done(true);
        return;
    }
    TFtpRequest request;
    QString reason;
    if (!ParseFtpAddress(edFTP->text(), request.Address, reason)) {
        FtpFailed(packageName, reason, done);
        return;
    }
    request.RemoteName = packageName;
    if (mode == TFtpMode::Put)
        request.LocalFile = Destination() + packageName;
    request.ConnectTimeoutMs = FtpTimeoutMs;
    request.NoDataTimeoutS = FtpTimeoutMs / 1000;
    Log(QStringLiteral("FTP transfer start"));
    Status(QStringLiteral("FTP transfer"), QStringLiteral("Start"),
           mode == TFtpMode::Put ? QString::number(QFileInfo(request.LocalFile).size()) : QString());
    SetBusy(true);
    auto result = std::make_shared<TNetResult>();
    m_task = NetTask::Start(
        this,
        [request, mode, result](NetTransfer &transfer, const NetTransfer::Progress &report) {
            *result = mode == TFtpMode::Put ? transfer.FtpPut(request, report) : transfer.FtpDelete(request);
        },
        [this, packageName, result, done, password = request.Address.Password] {
            m_task = nullptr;
            if (result->Succeeded) {
                Log(QStringLiteral("FTP Done"));
                Status(QStringLiteral("FTP Done"));
                done(true);
                return;
            }
            QString message = result->ErrorText.isEmpty() ? result->StatusText() : result->ErrorText;
            if (message.isEmpty())
                message = QStringLiteral("The FTP server answered %1.").arg(result->Status);
            if (!password.isEmpty())
                message.replace(password, QStringLiteral("***"));
            FtpFailed(packageName, message, done);
        },
        [this](qint64 sent, qint64 total) {
            Status(QStringLiteral("FTP transfer"), QString::number(sent),
                   total > 0 ? QString::number(total) : QString());
        });
}

void TfmPrepareUpgrade::FtpFailed(const QString &packageName, const QString &message,
                                  const std::function<void(bool)> &done)
{
    Log(QStringLiteral("FTP failed for ") + packageName);
    Log(QStringLiteral("error : ") + message);
    Prompter().Message(TMsgKind::Error, message, mbOK);
    done(false);
}
