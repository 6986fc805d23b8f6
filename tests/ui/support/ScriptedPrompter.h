#pragma once

// The prompt seam for tests: installs itself for its scope and answers every
// prompt from a queue of expected prompts, in order. A prompt it does not
// expect (or one of another kind or text) fails the test and gets the answer
// that loses nothing (Cancel, No, a rejected dialog, no file), so no test
// ever waits in a nested event loop. Every text shown is recorded.
//
//   ScriptedPrompter prompts;
//   prompts.ExpectMessage("Do you want to save your project?", mbNo)
//          .ExpectDialog("fmGetPassword", [](QDialog &d) {
//              Type(d, "edPass", "secret");
//              return Click(d, "bbOk");
//          });
//   ... run the code under test ...
//   EXPECT_TRUE(prompts.Done());
//
// A dialog is shown (not modally) while its function runs and hidden after;
// the function's answer is the dialog's modal result.

#include "Prompter.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

enum class TPromptKind { Message, OpenFile, SaveFile, TextInput, OpenExternally, Dialog, ChooseFolder };

// One prompt that came: its kind and text (message text, dialog caption,
// file caption, address), message kind and buttons.
struct TPromptRecord
{
    TPromptKind kind;
    QString text;
    TMsgKind messageKind = TMsgKind::Information;
    int buttons = 0;
    QString filter = {};          // of a file dialog
    bool confirmOverwrite = true; // of a save dialog
    QString fileName = {};        // the folder or file a file dialog proposes
};

class ScriptedPrompter : public TPrompter
{
public:
    using TDialogScript = std::function<int(QDialog &)>;

    ScriptedPrompter();
    // Fails the test for every expected prompt that never came.
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter &) = delete;
    ScriptedPrompter &operator=(const ScriptedPrompter &) = delete;

    // A message box with exactly this text; answers `answer` (a TMsgButton).
    ScriptedPrompter &ExpectMessage(const QString &text, int answer = mbOK);
    // A message box whose text contains `part` (for texts that carry a
    // system's error message).
    ScriptedPrompter &ExpectMessageContaining(const QString &part, int answer = mbOK);
    ScriptedPrompter &ExpectOpenFile(const QString &answer);
    ScriptedPrompter &ExpectSaveFile(const QString &answer);
    ScriptedPrompter &ExpectChooseFolder(const QString &answer);
    ScriptedPrompter &ExpectTextInput(std::optional<QString> answer);
    // The desktop is asked to open the address or file; answers `opened`.
    ScriptedPrompter &ExpectOpenExternally(const QString &target, bool opened = true);
    // A dialog whose object name (or class name) is `name`; the script acts
    // on it and answers its modal result.
    ScriptedPrompter &ExpectDialog(const QString &name, TDialogScript script);

    // All expected prompts came.
    bool Done() const { return m_expected.empty(); }
    const QList<TPromptRecord> &Records() const { return m_records; }
    QStringList Texts() const;

    // --- TPrompter ---
    int Message(TMsgKind kind, const QString &text, int buttons) override;
    QString OpenFile(const TFileRequest &request) override;
    QString SaveFile(const TFileRequest &request) override;
    QString ChooseFolder(const TFileRequest &request) override;
    std::optional<QString> TextInput(const TTextRequest &request) override;
    bool OpenExternally(const QUrl &url) override;
    int Exec(QDialog &dialog) override;

private:
    struct Expected
    {
        TPromptKind kind;
        QString text = {};
        int answer = 0;
        QString fileAnswer = {};
        std::optional<QString> textAnswer = {};
        TDialogScript script = {};
        bool partial = false; // `text` need only be part of the prompt's
    };
    // The next expected prompt when it is of this kind and text; nullopt
    // (and a test failure) otherwise.
    std::optional<Expected> Take(TPromptKind kind, const QString &text, bool matchText = true);

    std::deque<Expected> m_expected;
    QList<TPromptRecord> m_records;
    TPrompter *m_previous;
};

// Script helpers: act on a dialog's controls by their design names.
void Type(QDialog &dialog, const char *edit, const QString &text);
// Clicks the button; answers the dialog's result (its modal result once it
// has closed, -1 while it is still open).
int Click(QDialog &dialog, const char *button);
// Presses a key in the dialog (Escape, Enter) as a person would.
int PressKey(QDialog &dialog, int key);
