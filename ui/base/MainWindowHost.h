#pragma once

// What the windows below the main window ask of it: IMainWindowHost, which
// the main window implements and TUserInterface hands on (tests fake it),
// and what they share with it about project files.

#include "uUserInterface.h"

#include <QString>

// The open and save dialogs' filters and default extension of project files.
inline const QString ProjectFileFilter =
    QStringLiteral("Tessaly project files (*.ruq *.vyk);;Vyk project files (*.vyk);;All files (*)");
inline const QString ProjectFileSuffix = QStringLiteral("ruq");

// What the main window does for the rest of the user interface. Each member
// does nothing here; the main window overrides them, tests fake them.
class IMainWindowHost
{
public:
    virtual ~IMainWindowHost() = default;

    virtual void ExecuteSaveAction() {}   // the Save action
    virtual void ExecuteSaveAsAction() {} // the Save-as action
    // Replaces the project by a new empty one, asking to save when `ask`.
    virtual void StartNewProject(bool ask) { Q_UNUSED(ask); }
    // Brings actions, labels, pages and captions up to date.
    virtual void UpdateUIState() {}
    virtual void RebuildProjectTree() {}
    virtual void ShowProjectPage() {}
    virtual void CloseMainWindow() {}
    virtual void SetLastDefaultsCheck(const QDateTime &when) { Q_UNUSED(when); }
    virtual void SetLastUpgradeCheck(const QDateTime &when) { Q_UNUSED(when); }
    // The two update wizards; true when the defaults wizard ended with OK.
    virtual bool RunDefaultsWizard() { return false; }
    virtual TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &setup)
    {
        Q_UNUSED(setup);
        return {};
    }
    // The update reminder shown before a report. False when the person chose
    // to check for updates instead (the main window starts that check); the
    // report is then not shown.
    virtual bool ReminderAllowsReport() { return true; }
    // A line in the status bar: what a command did that shows nowhere else.
    virtual void ShowStatusMessage(const QString &text) { Q_UNUSED(text); }
};
