#pragma once

// The main window as the program makes it, for tests: a program folder with
// the defaults files a test chooses, a settings file, the window, then the
// data module, and a fake of the online updates that answers through the
// completion callbacks when the test says so.

#include "SettingsStore.h"
#include "TestSupport.h"
#include "ufmMain.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

// The objects of the items, in their order.
inline QList<int> Objects(const TComboItems &items)
{
    QList<int> objects;
    for (const TComboItem &item : items)
        objects << item.Object;
    return objects;
}

// The day the update tests run on, and the question new defaults ask.
inline const QDateTime Today(QDate(2025, 3, 10), QTime(9, 0));
inline const QString NewDefaults =
    QStringLiteral("A new set of background data has been downloaded.\r\n\r\nDo you want to save and use them?");

class FakeUpdateChecks : public UpdateChecks
{
public:
    struct Check
    {
        QString url;
        double ifModifiedSince;
        QPointer<QObject> receiver;
        TBackgroundDownloadCompletion completion;
        TCheckKind kind;
    };
    QList<Check> started;
    int cancels = 0;
    bool wizards = false;
    int defaultsWizards = 0;
    int upgradeWizards = 0;
    int upgradeAnswer = 0;       // of CheckUpgradeAvailable
    bool listUnreadable = false; // CheckUpgradeAvailable raises

    QStringList Urls() const
    {
        QStringList urls;
        for (const Check &c : started)
            urls << c.url;
        return urls;
    }
    // The check of that address ends as a download would end it.
    void Answer(const QString &url, int status, const QByteArray &body = {})
    {
        for (const Check &c : started)
            if (c.url == url && c.receiver)
                c.completion(nullptr, body, QStringLiteral("HTTP/1.1 %1").arg(status), status, false);
    }

    void StartCheck(TCheckKind kind, const QString &url, double ifModifiedSince, QObject *receiver,
                    TBackgroundDownloadCompletion completion) override
    {
        started.append({url, ifModifiedSince, receiver, std::move(completion), kind});
    }
    int CheckUpgradeAvailable(const QByteArray &, int, int, int) override
    {
        if (listUnreadable)
            throw std::runtime_error("not an upgrades list");
        return upgradeAnswer;
    }
    bool OffersWizard(TUpdateWizard) const override { return wizards; }
    bool RunDefaultsWizard() override
    {
        ++defaultsWizards;
        return false;
    }
    TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &) override
    {
        ++upgradeWizards;
        return {};
    }
    void CancelAll() override { ++cancels; }
};

class MainWindowProgram
{
public:
    // Defaults files under tests/fixtures for each scheme; empty: none.
    explicit MainWindowProgram(const QString &ukDefaults = QStringLiteral("projectfile/defaults.xml"),
                               const QString &irishDefaults = QStringLiteral("projectfile/defaults.xml"))
    {
        if (!ukDefaults.isEmpty())
            QFile::copy(testsupport::fixturePath(ukDefaults), FilePath(QStringLiteral("defaults.xml")));
        if (!irishDefaults.isEmpty())
            QFile::copy(testsupport::fixturePath(irishDefaults), FilePath(QStringLiteral("defaults.irish.xml")));
    }
    ~MainWindowProgram() { Stop(); }

    QString FilePath(const QString &name) const { return m_dir.filePath(name); }
    QString SettingsFile() const { return FilePath(QStringLiteral("Tessaly.conf")); }
    TdmMarlo::TLocations Locations() const
    {
        TdmMarlo::TLocations l;
        l.ProgramFile = FilePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {m_dir.path()};
        l.UserDefaultsFolder = FilePath(QStringLiteral("user"));
        return l;
    }

    // Settings as an earlier run left them.
    void WriteSetting(const QString &key, const QString &value)
    {
        TSettingsStore settings(SettingsFile());
        settings.WriteString(key, value);
    }
    // Neither the splash nor the scheme chooser at start-up.
    void QuietStart()
    {
        WriteSetting(QStringLiteral("scheme\\ShowSelectSchemeAtStartup"), QStringLiteral("FALSE"));
        WriteSetting(QStringLiteral("forms\\TfmMain\\meOptionShowsplashscreenOnStart.Checked"),
                     QStringLiteral("FALSE"));
    }

    // The window, the data module and the fake updates (or the updates
    // given: `checks` is then null), not shown yet.
    void Create(std::unique_ptr<UpdateChecks> updates = nullptr)
    {
        window = std::make_unique<TfmMain>(SettingsFile());
        dm = std::make_unique<TdmMarlo>(&window->Ui(), Locations());
        if (!updates) {
            auto fake = std::make_unique<FakeUpdateChecks>();
            checks = fake.get();
            updates = std::move(fake);
        }
        window->SetUpdateChecks(std::move(updates));
    }
    // Created and shown: the start-up runs.
    TfmMain &Start(std::unique_ptr<UpdateChecks> updates = nullptr)
    {
        Create(std::move(updates));
        window->show();
        return *window;
    }
    // As the program ends: the data module goes first.
    void Stop()
    {
        dm.reset();
        window.reset();
        checks = nullptr;
    }

    std::unique_ptr<TfmMain> window;
    std::unique_ptr<TdmMarlo> dm;
    FakeUpdateChecks *checks = nullptr;

private:
    QTemporaryDir m_dir;
};
