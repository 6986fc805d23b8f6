// The two password dialogs: the rule for a new password, the refusal that
// keeps the dialog open, and the prompt answering the data module's three
// tries when a protected project file is opened.

#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uElemProject.h"
#include "ufmGetPassword.h"
#include "ufmSetPassword.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// The warning is matched by this exact text, so any wording change in the dialog must be copied
// here.
const QString Refused = QStringLiteral("the two passwords are different or empty or containing space");

TEST(SetPassword, TheRuleAsATable)
{
    // As the cases show, a pair is accepted only when both are equal and non-empty with no leading
    // or trailing whitespace. "a b" passes, so an inner space is allowed even though the warning
    // mentions spaces.
    const struct
    {
        const char *first;
        const char *second;
        bool accepted;
    } cases[] = {
        {"abc", "abc", true},    {"a b", "a b", true},  {"abc", "abd", false}, {"abc ", "abc ", false}, {"", "", false},
        {" abc", " abc", false}, {"\tx", "\tx", false}, {"  ", "  ", false},   {"abc", "abc ", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.first + "\" / \"" + c.second + "\"");
        const QString first = QLatin1String(c.first);
        const QString second = QLatin1String(c.second);
        EXPECT_EQ(PasswordsAcceptable(first, second), c.accepted);

        // The dialog: an accepted pair closes it with the new password; a
        // refused one warns with a single Cancel button and keeps it open.
        ScriptedPrompter prompts;
        prompts.ExpectDialog(QStringLiteral("fmSetPassword"), [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Set password protection"));
            // Protected is chosen before typing, since choosing Unprotected disables the edits
            // (see the next test).
            d.findChild<QRadioButton *>(QStringLiteral("rgProtected"))->click();
            Type(d, "edPass1", first);
            Type(d, "edPass2", second);
            // The warning has to be queued before Ok is clicked, because it appears during the
            // click.
            if (!c.accepted)
                prompts.ExpectMessage(Refused, mbCancel);
            const int result = Click(d, "bbOk");
            if (c.accepted)
                return result;
            // Click gives -1 while the dialog stays open; otherwise it gives the dialog's result.
            EXPECT_EQ(result, -1) << "still open";
            EXPECT_EQ(prompts.Records().last().buttons, mbCancel);
            return Click(d, "bbCancel");
        });
        // Starting from "old" shows that a refused or cancelled edit leaves the caller's password
        // untouched.
        QString password = QStringLiteral("old");
        EXPECT_EQ(EditProjectPassword(password), c.accepted);
        EXPECT_EQ(password, c.accepted ? first : QStringLiteral("old"));
        // Done confirms that every queued dialog and message was used.
        EXPECT_TRUE(prompts.Done());
    }
}

// A project with a password opens the dialog as Protected, with the edit filled and masked.
// Choosing Unprotected disables the edit, and Ok returns true with an empty password.
TEST(SetPassword, UnprotectedGivesAnEmptyPasswordAndDisablesTheEdits)
{
    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmSetPassword"), [](QDialog &d) {
        auto *protectedButton = d.findChild<QRadioButton *>(QStringLiteral("rgProtected"));
        auto *edit = d.findChild<QLineEdit *>(QStringLiteral("edPass1"));
        EXPECT_TRUE(protectedButton->isChecked()) << "a project with a password starts protected";
        EXPECT_EQ(edit->text(), QStringLiteral("secret"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(edit->isEnabled());
        uitest::Screenshot(&d, QStringLiteral("set-password-protected"));
        d.findChild<QRadioButton *>(QStringLiteral("rgUnprotected"))->click();
        EXPECT_FALSE(edit->isEnabled());
        uitest::Screenshot(&d, QStringLiteral("set-password-unprotected"));
        return Click(d, "bbOk");
    });
    QString password = QStringLiteral("secret");
    EXPECT_TRUE(EditProjectPassword(password));
    EXPECT_EQ(password, QString());
}

// The dialog says plainly what the password does not do, whole and in
// view, whichever way the project is protected.
TEST(SetPassword, SaysThePasswordIsNoEncryption)
{
    // Both states are covered: an empty password (unprotected) and a set one (protected).
    for (const QString &password : {QString(), QStringLiteral("secret")}) {
        SCOPED_TRACE(password.toStdString());
        ScriptedPrompter prompts;
        prompts.ExpectDialog(QStringLiteral("fmSetPassword"), [&](QDialog &d) {
            const auto *note = d.findChild<QLabel *>(QStringLiteral("laPasswordNote"));
            EXPECT_NE(note, nullptr);
            // The EXPECT above does not stop the script, so a missing label is handled by
            // cancelling instead of dereferencing null.
            if (!note)
                return Click(d, "bbCancel");
            EXPECT_TRUE(note->isVisible());
            for (const char *said :
                 {"inside Tessaly only", "not encryption", "anyone with the program can read the file",
                  "not use a password that you use anywhere else"})
                EXPECT_TRUE(note->text().contains(QLatin1String(said))) << said;
            // The note must lie wholly inside the dialog.
            EXPECT_TRUE(d.rect().contains(note->geometry()));
            // heightForWidth is the height the wrapped text needs at the label's current width, so
            // any smaller height would clip lines.
            EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "every line shown";
            // One screenshot is taken, from the protected pass only.
            if (!password.isEmpty())
                uitest::Screenshot(&d, QStringLiteral("set-password-note"));
            return Click(d, "bbCancel");
        });
        QString kept = password;
        // Cancelling returns false, and the password copy is left as it was.
        EXPECT_FALSE(EditProjectPassword(kept));
        EXPECT_TRUE(prompts.Done());
    }
}

// A protected project saved by the program, opened again through the
// password prompt of the user interface.
TEST(GetPassword, AnswersTheDataModulesThreeTries)
{
    // The configuration file lives in a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    TUserInterface ui(dir.filePath(QStringLiteral("Tessaly.conf")));
    uitest::DataModuleFixture fixture(&ui);
    TdmMarlo &dm = fixture.dm();
    const QString file = fixture.FilePath(QStringLiteral("protected.ruq"));
    ASSERT_TRUE(dm.NewProject(false));
    dm.Project()->CaptionProp()->SetAsText(QStringLiteral("Protected project"));
    dm.Project()->SetPassword(QStringLiteral("right"));
    dm.SaveProject(file);
    // Saving must leave the project unmodified before each case replaces it with a new project.
    ASSERT_FALSE(dm.Project()->IsModifiedDeep());

    // The prompt after a wrong answer says so, and how many tries remain;
    // the first says nothing of the kind.
    const QString notes[] = {QString(), QStringLiteral("The password given was not right. 2 tries remain."),
                             QStringLiteral("The password given was not right. This is the last try.")};
    // Builds the script for one prompt. It types the given password, and the prompt index (0 to 2)
    // selects which note that prompt must show. The note is copied into the script.
    auto answer = [&notes](const QString &password, int prompt) {
        return [password, note = notes[prompt]](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Password protected file"));
            const auto *wrong = d.findChild<QLabel *>(QStringLiteral("laWrongPassword"));
            // The wrong-password label is hidden exactly when no note is expected.
            EXPECT_EQ(!wrong->isHidden(), !note.isEmpty());
            EXPECT_EQ(wrong->text(), note);
            if (!note.isEmpty())
                uitest::Screenshot(&d, QStringLiteral("get-password-again"));
            Type(d, "edPass", password);
            return Click(d, "bbOk");
        };
    };
    // Escape closes the prompt as cancelled. In the "cancelled" case this is the second prompt.
    auto cancel = [](QDialog &d) {
        uitest::Screenshot(&d, QStringLiteral("get-password"));
        return PressKey(d, Qt::Key_Escape);
    };
    const struct
    {
        const char *name;
        // The scripts are queued in order, one per expected prompt. No more than three prompts
        // ever appear.
        QList<ScriptedPrompter::TDialogScript> prompts;
        bool opens;
        // The error is queued after the prompts, since it appears only after the third wrong
        // answer. A cancel shows no message.
        QString error; // the message shown, if any
    } cases[] = {
        {"right at once", {answer(QStringLiteral("right"), 0)}, true, {}},
        {"right at the third try",
         {answer(QStringLiteral("a"), 0), answer(QStringLiteral("b"), 1), answer(QStringLiteral("right"), 2)},
         true,
         {}},
        {"wrong three times",
         {answer(QStringLiteral("a"), 0), answer(QStringLiteral("b"), 1), answer(QStringLiteral("c"), 2)},
         false,
         QStringLiteral("The project \"%1\" could not be opened.\r\n(unable to load the file, password unknow)")
             .arg(file)},
        {"cancelled", {answer(QStringLiteral("wrong"), 0), cancel}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new project, so the caption shows whether the file replaced it.
        // A failed or cancelled open keeps the new project's caption, "My project name".
        ASSERT_TRUE(dm.NewProject(false));
        ScriptedPrompter prompts;
        for (const auto &script : c.prompts)
            prompts.ExpectDialog(QStringLiteral("fmGetPassword"), script);
        if (!c.error.isEmpty())
            prompts.ExpectMessage(c.error, mbOK);
        EXPECT_EQ(dm.OpenProject(file) == TdmMarlo::TOpenResult::Opened, c.opens);
        EXPECT_TRUE(prompts.Done());
        EXPECT_EQ(dm.Project()->CaptionProp()->AsText(),
                  c.opens ? QStringLiteral("Protected project") : QStringLiteral("My project name"));
    }
}

} // namespace
