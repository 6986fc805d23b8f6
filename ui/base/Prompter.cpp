/*
 * Provides the Qt implementation of the prompt seam and the process-wide state behind it. One
 * installed prompter pointer is used by every call through Prompter(). One remembered folder is
 * shared by all file dialogs; FileDialogStart reads it and RunFileDialog and ChooseFolder update
 * it after an accepted choice. Message maps TMsgButton flags to standard buttons and back, falling
 * back on SafeAnswer when no mapped button was clicked.
 */
#include "Prompter.h"

#include "DialogSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

TQtPrompter g_qtPrompter;
// The pointer starts at the Qt prompter and never becomes null, since InstallPrompter replaces
// nullptr with it.
TPrompter *g_prompter = &g_qtPrompter;

// The table's order is the order buttons are added to a box and the order the clicked one is
// matched in.
const struct
{
    TMsgButton button;
    QMessageBox::StandardButton standard;
} ButtonMap[] = {
    {mbOK, QMessageBox::Ok},         {mbYes, QMessageBox::Yes},     {mbNo, QMessageBox::No},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort},
};

QMessageBox::Icon IconOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Warning:
        return QMessageBox::Warning;
    case TMsgKind::Error:
        return QMessageBox::Critical;
    case TMsgKind::Information:
        return QMessageBox::Information;
    case TMsgKind::Confirmation:
        return QMessageBox::Question;
    }
    // Only a value outside the enumerators reaches this line.
    return QMessageBox::NoIcon;
}

// Empty until the first accepted choice; process-wide, so tests clear it with
// ForgetFileDialogChoice.
QString g_lastFileDialogFolder;

QString RunFileDialog(TPrompter &prompter, QFileDialog &dialog, const TFileRequest &request)
{
    dialog.setWindowTitle(request.caption);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // A cancel or an empty selection answers empty and leaves the remembered folder unchanged.
    if (prompter.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberFileDialogChoice(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString FileDialogStart(const QString &fileName)
{
    // An absolute path is used as given.
    if (!fileName.isEmpty() && !QFileInfo(fileName).isRelative())
        return fileName;
    // A bare name ("New Tessaly project.ruq") is no folder to start in.
    if (!fileName.isEmpty() && QFileInfo(fileName).fileName() != fileName)
        return fileName;
    QString folder = g_lastFileDialogFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // For example, "report.pdf" with a remembered "/home/a/docs" gives "/home/a/docs/report.pdf";
    // an empty name gives just the folder.
    return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
}

void RememberFileDialogChoice(const QString &chosen, bool isFolder)
{
    // An empty choice leaves the earlier folder in place.
    if (!chosen.isEmpty())
        g_lastFileDialogFolder = isFolder ? chosen : QFileInfo(chosen).absolutePath();
}

void ForgetFileDialogChoice()
{
    g_lastFileDialogFolder.clear();
}

TPrompter &Prompter()
{
    return *g_prompter;
}

TPrompter *InstallPrompter(TPrompter *prompter)
{
    TPrompter *previous = g_prompter;
    g_prompter = prompter ? prompter : &g_qtPrompter;
    return previous;
}

QString MessageCaption(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Warning:
        return QStringLiteral("Warning");
    case TMsgKind::Error:
        return QStringLiteral("Error");
    case TMsgKind::Information:
        return QStringLiteral("Information");
    case TMsgKind::Confirmation:
        return QStringLiteral("Confirm");
    }
    return {};
}

int SafeAnswer(int buttons)
{
    // The order is Cancel, then No, then Abort, then OK. For example, mbYes|mbNo closed without a
    // button answers mbNo.
    if (buttons & mbCancel)
        return mbCancel;
    if (buttons & mbNo)
        return mbNo;
    if (buttons & mbAbort)
        return mbAbort;
    return mbOK;
}

int TQtPrompter::Message(TMsgKind kind, const QString &text, int buttons)
{
    // The texts carry Windows line ends; Qt draws the CR as a glyph.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(IconOf(kind), MessageCaption(kind), shown, QMessageBox::NoButton, DialogOwner());
    box.setObjectName(QStringLiteral("MessageBox"));
    for (const auto &b : ButtonMap)
        if (buttons & b.button)
            box.addButton(b.standard);
    // With no recognised flag, an OK button is added so the box can still be closed.
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    Exec(box);
    // The clicked standard button is mapped back to its TMsgButton flag.
    for (const auto &b : ButtonMap)
        if (box.clickedButton() && box.standardButton(box.clickedButton()) == b.standard)
            return b.button;
    return SafeAnswer(buttons);
}

QString TQtPrompter::OpenFile(const TFileRequest &request)
{
    QFileDialog dialog(DialogOwner(), request.caption, FileDialogStart(request.fileName));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(*this, dialog, request);
}

QString TQtPrompter::SaveFile(const TFileRequest &request)
{
    // Qt's save dialog asks before it replaces a file, unless told not to.
    QFileDialog dialog(DialogOwner(), request.caption, FileDialogStart(request.fileName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The option is the inverse of the request's flag.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    return RunFileDialog(*this, dialog, request);
}

std::optional<QString> TQtPrompter::TextInput(const TTextRequest &request)
{
    QInputDialog dialog(DialogOwner());
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.label);
    dialog.setTextValue(request.text);
    dialog.setTextEchoMode(request.masked ? QLineEdit::Password : QLineEdit::Normal);
    if (Exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString TQtPrompter::ChooseFolder(const TFileRequest &request)
{
    QFileDialog dialog(DialogOwner(), request.caption, FileDialogStart(request.fileName));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (Exec(dialog) != QDialog::Accepted)
        return {};
    // value(0) answers empty when nothing is selected, and an empty choice is not remembered.
    RememberFileDialogChoice(dialog.selectedFiles().value(0), true);
    return dialog.selectedFiles().value(0);
}

bool TQtPrompter::OpenExternally(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

int TQtPrompter::Exec(QDialog &dialog)
{
    // Message, TextInput and the file dialogs call Exec virtually, so a subclass that overrides it
    // controls every dialog they show.
    return dialog.exec();
}
