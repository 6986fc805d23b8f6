/*
 * Routes everything the report preview asks of the user (dialogs, messages, find text, PDF name,
 * opening a file) through Prompter(). It also wraps event delivery, so an exception thrown in any
 * handler becomes one error box and does not end the program. ShowException is the shared path for
 * both: EAbort shows nothing, and any other exception is shown with its ErrorText.
 */
#include "Application.h"

#include "FormRoutines.h"
#include "Prompter.h"
#include "ReportPreview.h"
#include "TessalyError.h"

namespace {

// The report preview asks through the prompt seam like every other window.
class TPromptedPreview : public TReportPreviewHooks
{
public:
    int ExecDialog(QDialog &dialog) override { return Prompter().Exec(dialog); }
    void ShowError(QWidget *, const QString &, const QString &text) override
    {
        Prompter().Message(TMsgKind::Error, text, mbOK);
    }
    void ShowInformation(QWidget *, const QString &, const QString &text) override
    {
        Prompter().Message(TMsgKind::Information, text, mbOK);
    }
    QString AskFindText(QWidget *, const QString &caption, const QString &previous) override
    {
        // A cancelled input answers an empty string, the same as an empty entry.
        return Prompter()
            .TextInput({.caption = caption, .label = QStringLiteral("Text to find:"), .text = previous})
            .value_or(QString());
    }
    QString AskPdfFileName(QWidget *, const QString &caption, const QString &proposed, const QString &filter) override
    {
        return Prompter().SaveFile(
            {.caption = caption, .fileName = proposed, .filter = filter, .defaultSuffix = QStringLiteral("pdf")});
    }
    void OpenFile(const QString &fileName) override { ShellOpen(fileName); }
};

TPromptedPreview g_previewHooks;

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The hooks are installed as the application object is built, so the preview uses the prompt
    // seam from its first use.
    TReportPreviewHooks::Install(&g_previewHooks);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        // Exceptions not derived from std::exception have no message to show, so a generic
        // ETessaly text stands in for them.
        ShowException(ETessaly(QStringLiteral("An unexpected error occurred.")));
    }
    // After a caught exception, the event counts as not handled.
    return false;
}

void ShowException(const std::exception &e)
{
    // The test is on the dynamic type, so subclasses of EAbort are silent too.
    if (dynamic_cast<const EAbort *>(&e))
        return;
    Prompter().Message(TMsgKind::Error, ErrorText(e), mbOK);
}
