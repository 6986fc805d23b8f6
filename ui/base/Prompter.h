#pragma once

// The prompt seam: every modal dialog, message box, file dialog, text input
// and hand-over to the desktop goes through Prompter(), so that a test
// answers it from a script (ScriptedPrompter, tests/ui) and no test can hang
// in a nested event loop. Nothing else in the program calls exec() or a
// static QMessageBox, QFileDialog or QInputDialog function.
//
//   if (Prompter().Message(TMsgKind::Warning, text, mbYes | mbNo) == mbYes) ...
//   const QString file = Prompter().OpenFile({.caption = "Open", .filter = ProjectFileFilter});
//   if (Prompter().Exec(dialog) == QDialog::Accepted) ...
//
// The program runs on TQtPrompter (the Qt dialogs); a test installs its own
// for its scope.

#include "uUserInterface.h"

#include <QString>
#include <QUrl>

#include <optional>

class QDialog;

// An open or save file dialog. The filter is in Qt's form:
// "Tessaly project files (*.ruq *.vyk);;Vyk project files (*.vyk);;All files (*)".
struct TFileRequest
{
    QString caption = {};
    QString fileName = {}; // folder or proposed file
    QString filter = {};
    QString defaultSuffix = {}; // added to a name typed without one
    // Save dialogs: the dialog asks before an existing file is replaced.
    // Off where the caller asks later itself (a wizard's Finish).
    bool confirmOverwrite = true;
};

// The one-line text input.
struct TTextRequest
{
    QString caption = {};
    QString label = {};
    QString text = {};
    bool masked = false;
};

class TPrompter
{
public:
    virtual ~TPrompter() = default;

    // A message box of the kind with the TMsgButton flags; answers the
    // button pressed (closing the box answers Cancel, else No, else Abort, else OK).
    virtual int Message(TMsgKind kind, const QString &text, int buttons) = 0;
    // An existing file; empty when cancelled.
    virtual QString OpenFile(const TFileRequest &request) = 0;
    // A file to write, asking before an existing one is replaced unless the
    // request says otherwise; empty when cancelled.
    virtual QString SaveFile(const TFileRequest &request) = 0;
    // An existing folder (the request's fileName proposes one; its filter
    // is unused); empty when cancelled.
    virtual QString ChooseFolder(const TFileRequest &request) = 0;
    // The typed text; nullopt when cancelled.
    virtual std::optional<QString> TextInput(const TTextRequest &request) = 0;
    // The desktop opens the file or address; false when it cannot.
    virtual bool OpenExternally(const QUrl &url) = 0;
    // Shows the dialog modally; answers its result.
    virtual int Exec(QDialog &dialog) = 0;
};

// The installed prompter.
TPrompter &Prompter();
// Installs a prompter (nullptr: the Qt dialogs again); answers the previous one.
TPrompter *InstallPrompter(TPrompter *prompter);

// The real dialogs, over the active window.
class TQtPrompter : public TPrompter
{
public:
    int Message(TMsgKind kind, const QString &text, int buttons) override;
    QString OpenFile(const TFileRequest &request) override;
    QString SaveFile(const TFileRequest &request) override;
    QString ChooseFolder(const TFileRequest &request) override;
    std::optional<QString> TextInput(const TTextRequest &request) override;
    bool OpenExternally(const QUrl &url) override;
    int Exec(QDialog &dialog) override;
};

// Where the real file dialogs start, as desktop programs do: in the folder
// last chosen in one of them, else in the user's documents folder, never in
// the working directory. A proposed name without a folder goes into that
// folder; a name with one is kept.
QString FileDialogStart(const QString &fileName);
// Remembers the folder of a chosen file (or a chosen folder) for the next dialog.
void RememberFileDialogChoice(const QString &chosen, bool isFolder = false);
// Forgets it again (tests start from a first use).
void ForgetFileDialogChoice();

// The caption of a message box of the kind ("Warning", "Error", ...).
QString MessageCaption(TMsgKind kind);
// The answer of a box closed without a button: the one that loses nothing.
int SafeAnswer(int buttons);
