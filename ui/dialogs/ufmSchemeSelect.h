#pragma once

// The reporting-scheme chooser: UK or Irish, and whether it shows at start-up.

#include "uCalendar.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class IMainWindowHost;
class TSettingsStore;

class TfmSchemeSelect : public QDialog
{
    Q_OBJECT

public:
    // `host` is the main window; without one, "&Ok" does nothing.
    TfmSchemeSelect(TSettingsStore &settings, IMainWindowHost *host, QWidget *parent = nullptr);

    // Escape presses "&Ok": the chooser has no way out but its button.
    void reject() override;

private:
    void OkClick();
    // Changes the scheme of the open project; false when the user stopped it.
    bool ChangeProjectScheme(TSchemeType scheme);

    TSettingsStore &m_settings;
    IMainWindowHost *m_host;
    QGroupBox *rgSchemeChoice;
    QList<QRadioButton *> m_schemes;
    QCheckBox *ckShowSchemeSelect;
    QPushButton *bbOk;
};

// Shows the chooser modally (start-up and the Options menu).
void ShowSchemeSelect(TSettingsStore &settings, IMainWindowHost *host);
