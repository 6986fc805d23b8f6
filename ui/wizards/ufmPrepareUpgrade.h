#pragma once

// The developer's packaging tool: packs the program's files into an upgrade
// package, tests and signs it, appends its signed entry to the upgrades list
// in the packaging folder, edits the descriptions of listed entries (signing
// them again), deletes entries, copies packages to (or deletes them from) an
// FTP server, and signs a defaults file for publishing beside it.
// The upgrade wizard opens it in developer mode:
//
//   TfmPrepareUpgrade tool(this);
//   tool.SetDestination(packagingFolder);
//   tool.SetProductAndVersion(productCode, major, minor, build, 1);
//   tool.SetRootFolder(programFolder);
//   tool.SetFTPUrl(QString());
//   tool.AddFile(programFile);
//   Prompter().Exec(tool);
//
// The signing key's path is typed each time and read only to sign; neither
// it nor the FTP password is stored, logged or shown.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class NetTask;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTableView;
class QTreeWidget;
class QVBoxLayout;
class TMemTable;
class TMemTableModel;
class TPlmZip;
class TUpgradesXML;
struct TSignature;

class TfmPrepareUpgrade : public QDialog
{
    Q_OBJECT

public:
    enum class TFtpMode { Put, Delete };

    explicit TfmPrepareUpgrade(QWidget *parent = nullptr);
    ~TfmPrepareUpgrade() override;

    // The value of the upgrade key setting (empty: the built-in key): the
    // log warns when the signing key is not its private half.
    QString PublicKey;

    void SetDestination(const QString &folder);
    QString Destination() const; // ends with "/"
    void SetProductAndVersion(const QString &productCode, int major, int minor, int build, int languages);
    void SetRootFolder(const QString &folder);
    // Trimmed into the edit; the FTP box is checked exactly when not empty.
    void SetFTPUrl(const QString &address);
    // Appends a row unless the path is listed already; `name` empty: the
    // file's own name.
    void AddFile(const QString &localPath, const QString &name = QString());

    // destination + product code + "-upgrades.xml"
    QString ListFileName() const;
    // product code.major.minor.build.yyyymmdd.hhnnss.zip of the newest file time.
    QString PackageName() const;
    // The last write of the newest file that has a readable time; else now.
    static QDateTime NewestFileTime(const QStringList &files);
    TMemTable &FileTable() const { return *taFileToUpgrade; }
    // A package is being built or an FTP transfer runs: the buttons wait.
    bool Busy() const { return m_busy; }
    // The list file was read (or is new): the buttons that write it may run.
    bool ListReadable() const { return m_listReadable; }

    // Copies destination + name to the FTP folder, or deletes the name
    // there; `done` hears whether it worked (true at once when the FTP box
    // is unchecked or the address empty).
    void FTPTransfer(const QString &packageName, TFtpMode mode, std::function<void(bool)> done);
    void Log(const QString &message);

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    QWidget *BuildNewUpgradeTab();
    QWidget *BuildUpgradesTab();
    void FormShow();
    void OpenList();
    void SaveList();
    void RefreshUpgradeList();
    void SetLanguages(int languages);
    void SetBusy(bool busy);
    void UpdateButtons();
    void Status(const QString &first, const QString &second = QString(), const QString &third = QString());
    void OpenFolder(const QString &folder);

    void edDestinationChange();
    void bbDestinationClick();
    void bbSigningKeyClick();
    void bbOpenExplorerClick();
    void bbSignDefaultsClick();
    // Why the key typed cannot sign (empty Error when it can); logs its
    // public half and whether it matches the program's key.
    TSignature SigningKeyProblem();
    void bbNewGoClick();
    void zipSaveAsDone();
    void PackageFailed(const QString &reason);
    void lvUpgradesSelectItem();
    int SelectedUpgrade() const;
    void bbApplyClick();
    void bbDeleteClick();
    void FtpFailed(const QString &packageName, const QString &message, const std::function<void(bool)> &done);

    QString m_root;
    QString m_productCode;
    int m_major = 0, m_minor = 0, m_build = 0;
    std::unique_ptr<TUpgradesXML> m_list;
    bool m_listReadable = true;
    QString m_listFile; // the one m_list was read from
    QDateTime m_newest;
    bool m_busy = false;
    bool m_shown = false;
    std::unique_ptr<TPlmZip> m_zip;
    QString m_packageFile; // the package being built
    int m_compressed = 0;
    QPointer<NetTask> m_task;
    QString m_keyWarnedFor; // the key file whose mode was last warned of

    TMemTable *taFileToUpgrade;
    TMemTableModel *m_fileModel;
    QLabel *laDestination;
    QLineEdit *edDestination;
    QToolButton *bbDestination;
    QCheckBox *ckFTP;
    QLineEdit *edFTP;
    QTabWidget *pcPrepare;
    QTableView *grFileToUpgrade;
    QPushButton *bbOpenExplorer;
    QSpinBox *seMinBuild;
    QCheckBox *ckBeta;
    QVBoxLayout *loNewInfos;
    QList<QPlainTextEdit *> m_newInfos;
    QLineEdit *edDestinationFilename;
    QLineEdit *edSigningKey;
    QToolButton *bbSigningKey;
    QPushButton *bbNewGo;
    QPushButton *bbSignDefaults;
    QTreeWidget *lvUpgrades;
    QVBoxLayout *loUpgradeInfos;
    QList<QPlainTextEdit *> m_upgradeInfos;
    QPushButton *bbApply;
    QPushButton *bbDelete;
    QPlainTextEdit *meInfo;
    QLabel *laStatus[3];
};
