/*
 * Implements the prompt seam that tests install in place of real prompts. The constructor swaps
 * itself in through InstallPrompter, and the destructor puts back the prompter it replaced. Each
 * TPrompter override first appends a TPromptRecord, then calls Take to pop the front of the
 * expectation queue and compare it with the prompt. A match yields the scripted answer; a mismatch
 * yields an empty or rejected answer. Type, Click and PressKey are the helpers that dialog scripts
 * use to drive the shown dialog.
 */
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

// Gives the word used in failure messages; "?" covers any value outside the enum.
const char *KindName(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Message:
        return "message";
    case TPromptKind::OpenFile:
        return "open file dialog";
    case TPromptKind::SaveFile:
        return "save file dialog";
    case TPromptKind::TextInput:
        return "text input";
    case TPromptKind::OpenExternally:
        return "desktop open";
    case TPromptKind::Dialog:
        return "dialog";
    case TPromptKind::ChooseFolder:
        return "folder dialog";
    }
    return "?";
}

// Falls back to the class name when the object name is empty, so ExpectDialog can name either one.
QString DialogName(const QDialog &dialog)
{
    return dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className()) : dialog.objectName();
}

// Judges by visibility rather than by the result, because Exec resets the result to -1 before
// showing the dialog; after accept or reject hides it, the set result is returned.
int ResultWhileOpen(const QDialog &dialog)
{
    return dialog.isVisible() ? -1 : dialog.result();
}

} // namespace

// Keeps the replaced prompter so the destructor can reinstall it.
ScriptedPrompter::ScriptedPrompter() : m_previous(InstallPrompter(this))
{
}

// Reinstalls the earlier prompter before reporting, then fails once for each expectation still
// queued, in queue order.
ScriptedPrompter::~ScriptedPrompter()
{
    InstallPrompter(m_previous);
    for (const Expected &e : m_expected)
        ADD_FAILURE() << "expected " << KindName(e.kind) << " never came: " << e.text.toStdString();
}

ScriptedPrompter &ScriptedPrompter::ExpectMessage(const QString &text, int answer)
{
    m_expected.push_back({.kind = TPromptKind::Message, .text = text, .answer = answer});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::ExpectMessageContaining(const QString &part, int answer)
{
    m_expected.push_back({.kind = TPromptKind::Message, .text = part, .answer = answer, .partial = true});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::ExpectOpenFile(const QString &answer)
{
    m_expected.push_back({.kind = TPromptKind::OpenFile, .fileAnswer = answer});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::ExpectSaveFile(const QString &answer)
{
    m_expected.push_back({.kind = TPromptKind::SaveFile, .fileAnswer = answer});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::ExpectChooseFolder(const QString &answer)
{
    m_expected.push_back({.kind = TPromptKind::ChooseFolder, .fileAnswer = answer});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::ExpectTextInput(std::optional<QString> answer)
{
    m_expected.push_back({.kind = TPromptKind::TextInput, .textAnswer = std::move(answer)});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::ExpectOpenExternally(const QString &target, bool opened)
{
    m_expected.push_back({.kind = TPromptKind::OpenExternally, .text = target, .answer = opened});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::ExpectDialog(const QString &name, TDialogScript script)
{
    m_expected.push_back({.kind = TPromptKind::Dialog, .text = name, .script = std::move(script)});
    return *this;
}

QStringList ScriptedPrompter::Texts() const
{
    QStringList texts;
    for (const TPromptRecord &r : m_records)
        texts.append(r.text);
    return texts;
}

// The front entry is removed even when it does not match, so one wrong prompt uses up that
// expectation and later prompts are checked against the entries after it. With matchText false,
// only the kind is compared. A partial entry "disk full" matches "Could not save: disk full".
std::optional<ScriptedPrompter::Expected> ScriptedPrompter::Take(TPromptKind kind, const QString &text, bool matchText)
{
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected " << KindName(kind) << ": " << text.toStdString();
        return std::nullopt;
    }
    Expected next = std::move(m_expected.front());
    m_expected.pop_front();
    const bool textMatches = !matchText || (next.partial ? text.contains(next.text) : next.text == text);
    if (next.kind != kind || !textMatches) {
        ADD_FAILURE() << "expected " << KindName(next.kind) << " \"" << next.text.toStdString() << "\" but got "
                      << KindName(kind) << " \"" << text.toStdString() << "\"";
        return std::nullopt;
    }
    return next;
}

// Recording comes before Take, so Texts also lists prompts that were not expected.
int ScriptedPrompter::Message(TMsgKind kind, const QString &text, int buttons)
{
    m_records.append({TPromptKind::Message, text, kind, buttons, {}});
    const auto e = Take(TPromptKind::Message, text);
    if (!e)
        return SafeAnswer(buttons);
    // The scripted answer must be one of the offered button bits: with buttons mbYes|mbNo,
    // answering mbNo passes and mbOK fails.
    EXPECT_TRUE(e->answer & buttons) << "the box has no such button: " << text.toStdString();
    return e->answer;
}

// The caption is recorded but not compared; a wrong kind answers an empty path.
QString ScriptedPrompter::OpenFile(const TFileRequest &request)
{
    m_records.append({TPromptKind::OpenFile, request.caption, {}, 0, request.filter, true, request.fileName});
    const auto e = Take(TPromptKind::OpenFile, request.caption, false);
    return e ? e->fileAnswer : QString();
}

QString ScriptedPrompter::SaveFile(const TFileRequest &request)
{
    m_records.append(
        {TPromptKind::SaveFile, request.caption, {}, 0, request.filter, request.confirmOverwrite, request.fileName});
    const auto e = Take(TPromptKind::SaveFile, request.caption, false);
    return e ? e->fileAnswer : QString();
}

QString ScriptedPrompter::ChooseFolder(const TFileRequest &request)
{
    // A folder request is recorded with no filter and with confirmOverwrite true.
    m_records.append({TPromptKind::ChooseFolder, request.caption, {}, 0, {}, true, request.fileName});
    const auto e = Take(TPromptKind::ChooseFolder, request.caption, false);
    return e ? e->fileAnswer : QString();
}

std::optional<QString> ScriptedPrompter::TextInput(const TTextRequest &request)
{
    m_records.append({TPromptKind::TextInput, request.label, {}, 0, {}});
    const auto e = Take(TPromptKind::TextInput, request.label, false);
    return e ? e->textAnswer : std::nullopt;
}

bool ScriptedPrompter::OpenExternally(const QUrl &url)
{
    // A local file is compared as a plain path, so an expectation can name the file; other
    // addresses are compared as the full URL.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
    m_records.append({TPromptKind::OpenExternally, target, {}, 0, {}});
    const auto e = Take(TPromptKind::OpenExternally, target);
    return e && e->answer;
}

// The match is by object or class name, but the record holds the window title.
int ScriptedPrompter::Exec(QDialog &dialog)
{
    const QString name = DialogName(dialog);
    m_records.append({TPromptKind::Dialog, dialog.windowTitle(), {}, 0, {}});
    const auto e = Take(TPromptKind::Dialog, name);
    if (!e)
        return QDialog::Rejected;
    // Clears any earlier result so a script never reads a stale one.
    dialog.setResult(-1);
    dialog.show();
    // With no script the dialog counts as rejected; it is hidden afterwards either way so it does
    // not stay on screen.
    const int result = e->script ? e->script(dialog) : QDialog::Rejected;
    dialog.hide();
    return result;
}

void Type(QDialog &dialog, const char *edit, const QString &text)
{
    auto *line = dialog.findChild<QLineEdit *>(QLatin1String(edit));
    ASSERT_NE(line, nullptr) << edit;
    // Cleared first so the new text replaces the old rather than adding to it.
    line->clear();
    // Keys as a person types them; a tab cannot be typed into a line, only pasted.
    if (text.contains(u'\t'))
        line->insert(text);
    else
        QTest::keyClicks(line, text);
}

int Click(QDialog &dialog, const char *button)
{
    auto *b = dialog.findChild<QAbstractButton *>(QLatin1String(button));
    EXPECT_NE(b, nullptr) << button;
    // A missing button is reported as a failure, and the dialog's current result is still
    // returned.
    if (b)
        b->click();
    return ResultWhileOpen(dialog);
}

int PressKey(QDialog &dialog, int key)
{
    QTest::keyClick(&dialog, Qt::Key(key));
    return ResultWhileOpen(dialog);
}
