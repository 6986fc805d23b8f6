#pragma once

// How the model reaches the user interface. The model never includes widget
// headers: the ui layer derives from IUserInterface at start-up and hands it
// to the data module; tests hand it a fake.
//
// Every call has a harmless answer here, so a program without a user
// interface (tools, tests that do not care) can use the base class as is:
// prompts are cancelled, settings live in memory, dialogs do nothing.

#include "uPasswordTry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class TElement;

// Kinds of message box.
enum class TMsgKind { Warning, Error, Information, Confirmation };

// Buttons of a message box, combined as flags; the answer is one of them.
enum TMsgButton : int {
    mbOK = 1,
    mbYes = 2,
    mbNo = 4,
    mbCancel = 8,
    mbAbort = 16,
};

// What the upgrade wizard is given: where packages are built (developer
// mode only), the product code, the files a package carries (file on disk,
// name inside the package), the language and the base address of updates.
struct TUpgradeWizardSetup
{
    QString DeveloperFolder;
    QString ProductCode;
    QList<QPair<QString, QString>> Files;
    QString Language;
    QString BaseURL;
};

struct TUpgradeWizardResult
{
    bool Ok = false;             // the wizard ended with OK
    bool UpgradeStarted = false; // an updater was started: the program must end
};

class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    // --- prompts and messages ---

    // The password prompt; false when the user cancels. `attempt` says
    // whether an answer was wrong before and how many prompts remain.
    virtual bool AskPassword(QString &password, const TPasswordTry &attempt)
    {
        Q_UNUSED(password);
        Q_UNUSED(attempt);
        return false;
    }

    // A message box with the given buttons (TMsgButton flags); answers the
    // button chosen. Without a user, errors and warnings go to the log and
    // the answer is the one that loses nothing: Cancel when offered, else
    // No, else OK.
    virtual int ShowMessage(TMsgKind kind, const QString &text, int buttons)
    {
        if (kind == TMsgKind::Error || kind == TMsgKind::Warning)
            qWarning("%s", qUtf8Printable(text));
        if (buttons & mbCancel)
            return mbCancel;
        if (buttons & mbNo)
            return mbNo;
        return mbOK;
    }

    // A line for the trace window (called in developer mode only).
    virtual void Trace(const QString &line) { Q_UNUSED(line); }

    // --- the main window's settings storage ---

    virtual QString ReadSetting(const QString &key, const QString &defaultValue)
    {
        return m_settings.value(key, defaultValue);
    }
    virtual void WriteSetting(const QString &key, const QString &value) { m_settings.insert(key, value); }
    // Writes the settings file now.
    virtual void FlushSettings() {}

    // Whole-number setting; the default when absent or not a number.
    int ReadSettingInteger(const QString &key, int defaultValue)
    {
        bool ok = false;
        const int n = ReadSetting(key, QString()).trimmed().toInt(&ok);
        return ok ? n : defaultValue;
    }

    // --- the main window ---

    // Runs the Save action (which asks for a file name when needed).
    virtual void ExecuteSaveAction() {}
    virtual void RebuildProjectTree() {}
    virtual void ShowProjectPage() {}
    virtual void CloseMainWindow() {}
    virtual void SetLastDefaultsCheck(const QDateTime &when) { Q_UNUSED(when); }
    virtual void SetLastUpgradeCheck(const QDateTime &when) { Q_UNUSED(when); }

    // --- dialogs and wizards ---

    // The open dialog for project files; empty when cancelled.
    virtual QString AskOpenProjectFile() { return {}; }
    // The About box, closing by itself after that many seconds when above 0.
    virtual int ShowAbout(int seconds)
    {
        Q_UNUSED(seconds);
        return 0;
    }
    // Opens a file or address with the desktop's default handler.
    virtual void ShellOpen(const QString &fileOrUrl) { Q_UNUSED(fileOrUrl); }
    virtual void SelectScheme() {}
    virtual void ShowYearOverview(int yearCode) { Q_UNUSED(yearCode); }
    virtual void ShowDefaults(bool showItemIndices) { Q_UNUSED(showItemIndices); }
    // The module report of these modules in the report preview; the
    // variable SimpleFuelChain says whether fuel chains print in short.
    virtual void ShowModulesReport(const QList<TElement *> &modules, bool simpleFuelChain)
    {
        Q_UNUSED(modules);
        Q_UNUSED(simpleFuelChain);
    }
    // True when the wizard ended with OK.
    virtual bool RunDefaultsWizard() { return false; }
    virtual TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &setup)
    {
        Q_UNUSED(setup);
        return {};
    }

private:
    QHash<QString, QString> m_settings;
};
