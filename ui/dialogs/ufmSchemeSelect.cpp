/*
 * Builds the reporting-scheme chooser and applies the choice to the data module when OK is
 * pressed. The constructor makes one radio button per scheme and checks the one the data module
 * holds, or UK when there is no data module. It also reads the start-up flag from the settings.
 * OkClick either sets the scheme and loads its defaults when no project is open, or, when an open
 * project has a different scheme, asks ChangeProjectScheme to close it first. The flag is written
 * and flushed only once the scheme is settled, and only then does the dialog close.
 */
#include "ufmSchemeSelect.h"

#include "DialogSupport.h"
#include "FormRoutines.h"
#include "Prompter.h"
#include "MainWindowHost.h"
#include "SettingsStore.h"
#include "udmMarlo.h"
#include "uElemProject.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Settings key of the start-up flag; a missing entry reads as true, so the chooser keeps showing
// at start-up until the user unchecks it.
const QString ShowAtStartupKey = QStringLiteral("scheme\\ShowSelectSchemeAtStartup");

} // namespace

// With these flags the window has a fixed size and a title bar but no close button, so OK is the
// only way to dismiss it.
TfmSchemeSelect::TfmSchemeSelect(TSettingsStore &settings, IMainWindowHost *host, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settings(settings), m_host(host)
{
    setObjectName(QStringLiteral("fmSchemeSelect"));
    setWindowTitle(QStringLiteral("Select reporting scheme"));

    rgSchemeChoice = Named(new QGroupBox(QStringLiteral("Reporting Scheme"), this), "rgSchemeChoice");
    auto *choices = new QVBoxLayout(rgSchemeChoice);
    // OkClick casts the checked button's index to TSchemeType, so these texts must stay in the
    // order of that enum's values.
    for (const char *text : {"UK - Vantor or Renewables Obligation", "Ireland - Vantor"}) {
        auto *button = new QRadioButton(QString::fromLatin1(text), rgSchemeChoice);
        // The list size is read before each append, so the buttons are named rgSchemeChoice_0 and
        // rgSchemeChoice_1.
        button->setObjectName(QStringLiteral("rgSchemeChoice_%1").arg(m_schemes.size()));
        choices->addWidget(button);
        m_schemes.append(button);
    }
    ckShowSchemeSelect =
        Named(new QCheckBox(QStringLiteral("Show when application starts"), this), "ckShowSchemeSelect");
    bbOk = Named(new QPushButton(QStringLiteral("&Ok"), this), "bbOk");
    bbOk->setDefault(true);
    connect(bbOk, &QPushButton::clicked, this, &TfmSchemeSelect::OkClick);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ckShowSchemeSelect);
    bottom->addStretch();
    bottom->addWidget(bbOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgSchemeChoice);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    CheckRadioIndex(m_schemes, dmMarlo() ? dmMarlo()->SchemeType() : stUK);
    ckShowSchemeSelect->setChecked(m_settings.ReadBoolean(ShowAtStartupKey, true));
}

void TfmSchemeSelect::reject()
{
    // Escape goes through OkClick, so it applies the checked scheme just as OK does. Whenever
    // OkClick returns early, the dialog stays open.
    bbOk->click();
}

bool TfmSchemeSelect::ChangeProjectScheme(TSchemeType scheme)
{
    TdmMarlo &dm = *dmMarlo();
    IMainWindowHost &host = *m_host;
    TElemProject *project = dm.Project();
    // Only a project with unsaved changes gets the three-way save question; an unmodified project
    // gets a plain yes/no confirmation.
    if (project->IsModifiedDeep()) {
        const int answer =
            Prompter().Message(TMsgKind::Warning,
                               QStringLiteral("Changing the reporting scheme will close your current "
                                              "project.\r\n\r\nDo you want to save it before continuing?"),
                               mbYes | mbNo | mbCancel);
        // Cancel, or any answer other than Yes or No, stops the change before anything is saved or
        // closed.
        if (answer != mbYes && answer != mbNo)
            return false;
        if (answer == mbYes) {
            // A project that was never saved has no file name, so the main window's Save As runs
            // instead, and the user may cancel it.
            if (dm.FileName().isEmpty())
                host.ExecuteSaveAsAction();
            else
                dm.SaveProject(dm.FileName());
            // As closing a project decides: a save that failed or was
            // cancelled must not let the changes go.
            if (dm.Project() && dm.Project()->IsModifiedDeep())
                return false;
        }
    } else if (Prompter().Message(TMsgKind::Warning,
                                  QStringLiteral("Changing the reporting scheme will close your current project, do "
                                                 "you want to continue?"),
                                  mbYes | mbNo) != mbYes) {
        return false;
    }
    // The scheme is set first, and then the host starts a new project in place of the closed one.
    dm.SetSchemeType(scheme);
    host.StartNewProject(false);
    return true;
}

void TfmSchemeSelect::OkClick()
{
    TdmMarlo *dm = dmMarlo();
    if (!m_host || !dm)
        return;
    const auto scheme = TSchemeType(CheckedRadioIndex(m_schemes));
    // If the open project already has the chosen scheme, nothing changes. A different scheme must
    // get through ChangeProjectScheme; a refusal returns before the flag is saved and leaves the
    // dialog open.
    if (dm->Project()) {
        if (scheme != dm->SchemeType() && !ChangeProjectScheme(scheme))
            return;
    } else {
        // With no project open, the scheme is set and its defaults are loaded without any prompt.
        dm->SetSchemeType(scheme);
        dm->LoadDefaults(scheme);
    }
    // Reached only once the scheme is settled, and flushed at once so the flag is stored before
    // the dialog closes.
    m_settings.WriteBoolean(ShowAtStartupKey, ckShowSchemeSelect->isChecked());
    m_settings.Flush();
    m_host->UpdateUIState();
    QDialog::accept();
}

void ShowSchemeSelect(TSettingsStore &settings, IMainWindowHost *host)
{
    // The result of Exec is not checked, because the chooser closes only through OkClick's accept.
    TfmSchemeSelect dialog(settings, host, DialogOwner());
    Prompter().Exec(dialog);
}
