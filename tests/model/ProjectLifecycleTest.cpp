// The open project's life in the data module: new, close, save, open and
// browse, and the wizards it starts, against a scripted user interface.

#include "Clock.h"
#include "DiskFull.h"
#include "ProjectTestSupport.h"
#include "uProtectedFile.h"
#include "uvykListProperties.h"

#include <QRegularExpression>

#include <functional>
#include <optional>

namespace {

using TOpenResult = TdmMarlo::TOpenResult;

class LifecycleUi : public FakeUserInterface
{
public:
    // Runs after the base class has recorded the Save action. Tests use it to decide whether the
    // save really writes a file, or to make it fail.
    std::function<void()> onSave;
    // Runs before the base class takes the next answer from its password queue, so a test can see
    // the data module's state while the prompt is open.
    std::function<void()> onPassword;
    // Returned as the file the user picked. An empty string stands for a cancelled dialog.
    QString fileToOpen;
    QStringList shellOpened;
    // Filled by the last RunUpgradeWizard call. It stays default-constructed when the wizard is
    // never reached.
    TUpgradeWizardSetup upgradeSetup;
    // The scripted answer the upgrade wizard gives back.
    TUpgradeWizardResult upgradeResult;
    // What the defaults wizard returns. Only when this is true does the data module record a
    // defaults check.
    bool defaultsWizardOk = false;
    // Hold the times the data module records. They stay invalid (default QDateTime) until a check
    // is recorded.
    QDateTime lastDefaultsCheck, lastUpgradeCheck;
    // Counters that let tests check how often the project page was shown and the main window was
    // asked to close.
    int projectPages = 0;
    int windowCloses = 0;

    void ExecuteSaveAction() override
    {
        FakeUserInterface::ExecuteSaveAction();
        if (onSave)
            onSave();
    }
    bool AskPassword(QString &password, const TPasswordTry &attempt) override
    {
        if (onPassword)
            onPassword();
        return FakeUserInterface::AskPassword(password, attempt);
    }
    QString AskOpenProjectFile() override { return fileToOpen; }
    void ShellOpen(const QString &file) override { shellOpened << file; }
    bool RunDefaultsWizard() override { return defaultsWizardOk; }
    TUpgradeWizardResult RunUpgradeWizard(const TUpgradeWizardSetup &setup) override
    {
        upgradeSetup = setup;
        return upgradeResult;
    }
    void SetLastDefaultsCheck(const QDateTime &when) override { lastDefaultsCheck = when; }
    void SetLastUpgradeCheck(const QDateTime &when) override { lastUpgradeCheck = when; }
    void ShowProjectPage() override { ++projectPages; }
    void CloseMainWindow() override { ++windowCloses; }
};

class ProjectLifecycle : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Points the data module at this fixture's fake UI. Tests later reset it with "lui =
        // LifecycleUi()", which assigns in place, so the pointer given here stays valid.
        dm->SetUi(&lui);
    }
    void TearDown() override
    {
        // Unhooks the fake UI before the base teardown, so the data module holds no pointer to a
        // member that is about to be destroyed.
        dm->SetUi(nullptr);
        ProjectTest::TearDown();
    }

    // A project with one year, saved to `name`; the open project afterwards.
    QString SavedProject(const QString &name, const QString &password = QString())
    {
        // Every call starts from a fresh project, so the open project afterwards holds exactly one
        // year, coded 20150, with the caption "Saved".
        EXPECT_TRUE(dm->NewProject(false));
        AddYear(dm->Project(), 20150);
        dm->Project()->CaptionProp()->SetAsText(QStringLiteral("Saved"));
        // An empty password leaves the file plain. Any other password makes the saved file
        // protected.
        dm->Project()->SetPassword(password);
        dm->SaveProject(FilePath(name));
        // A successful save clears the modified flag, which later cases rely on as their
        // unmodified starting point.
        EXPECT_FALSE(dm->Project()->IsModifiedDeep());
        return FilePath(name);
    }
    QStringList MessageTexts() const
    {
        // Gathers only the message texts, so an assertion failure can print every message shown,
        // joined with "|".
        QStringList texts;
        for (const auto &m : lui.messages)
            texts << m.text;
        return texts;
    }

    LifecycleUi lui;
};

} // namespace

TEST_F(ProjectLifecycle, NewProjectTakesCompanyAndSchemeFromTheSettings)
{
    // The Irish case expects its defaults to be read from "defaults.irish.xml", so that file is
    // made as a copy of the UK defaults first.
    ASSERT_TRUE(QFile::copy(FilePath(QStringLiteral("defaults.xml")), FilePath(QStringLiteral("defaults.irish.xml"))));
    struct Case
    {
        // With no setting, or with "0", the test expects a renewable supplier and "defaults.xml".
        // With "1" it expects an Irish supplier and the Irish defaults file.
        const char *scheme; // setting "scheme\type"; nullptr = absent
        int companyType;
        const char *defaultsFile;
    };
    for (const Case &c :
         {Case{nullptr, ctRenewableSupplier, "defaults.xml"}, Case{"0", ctRenewableSupplier, "defaults.xml"},
          Case{"1", ctIrishSupplier, "defaults.irish.xml"}}) {
        SCOPED_TRACE(c.scheme ? c.scheme : "absent");
        // Each pass uses a fresh UI so that settings written by one case do not reach the next
        // one.
        LifecycleUi ui;
        dm->SetUi(&ui);
        if (c.scheme)
            ui.WriteSetting(QStringLiteral("scheme\\type"), QLatin1String(c.scheme));
        ui.WriteSetting(QStringLiteral("Company\\Name"), QStringLiteral("Fuels Ltd"));
        ui.WriteSetting(QStringLiteral("Company\\City"), QStringLiteral("Leeds"));
        ui.WriteSetting(QStringLiteral("Company\\Email"), QStringLiteral("office@fuels.example"));

        ASSERT_TRUE(dm->NewProject(true));
        TElemProject *p = dm->Project();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(dm->OpenProject(), p->AsOpenProject());
        EXPECT_EQ(p->CaptionProp()->AsText(), QStringLiteral("My project name"));
        EXPECT_EQ(p->FindProperty(QStringLiteral("CompanyName"))->AsText(), QStringLiteral("Fuels Ltd"));
        EXPECT_EQ(p->FindProperty(QStringLiteral("CompanyCity"))->AsText(), QStringLiteral("Leeds"));
        EXPECT_EQ(p->FindProperty(QStringLiteral("CompanyEmail"))->AsText(), QStringLiteral("office@fuels.example"));
        // No zip code setting is written, so the property is expected to stay empty rather than
        // take a value from elsewhere.
        EXPECT_EQ(p->FindProperty(QStringLiteral("CompanyZip"))->AsText(), QString());
        EXPECT_EQ(p->CompanyType(), c.companyType);
        EXPECT_EQ(dm->CompanyType(), c.companyType);
        ASSERT_NE(dm->Defaults(), nullptr);
        EXPECT_EQ(QFileInfo(dm->Defaults()->FileName).fileName(), QLatin1String(c.defaultsFile));
        EXPECT_FALSE(p->FuelTypeProducedProp()->ItemText().isEmpty());
        EXPECT_FALSE(p->CountryOriginProp()->ItemText().isEmpty());
        // A project made with NewProject(true) counts as unmodified and has no file name until it
        // is saved.
        EXPECT_FALSE(p->IsModifiedDeep());
        EXPECT_TRUE(dm->FileName().isEmpty());
        EXPECT_GE(ui.treeRebuilds, 1);
        EXPECT_TRUE(ui.messages.isEmpty());
        dm->CloseProject(false);
        // Points the data module back at the fixture's UI before this pass's local "ui" goes out
        // of scope, so the data module is never left holding a dangling pointer.
        dm->SetUi(&lui);
    }
}

TEST_F(ProjectLifecycle, CloseAsksWhenModified)
{
    struct Case
    {
        // The answer queued for the "save your project?" question.
        int answer;
        bool saveWorks; // what the Save action does after Yes
        bool closed;
        int saveActions;
    };
    // Yes followed by a working save closes the project. Yes followed by a save that writes
    // nothing leaves the project modified, so the close is refused. No closes without saving, and
    // Cancel refuses without saving. In both Yes cases the Save action runs once.
    const Case cases[] = {
        {mbYes, true, true, 1},
        {mbYes, false, false, 1},
        {mbNo, false, true, 0},
        {mbCancel, false, false, 0},
    };
    for (const Case &c : cases) {
        // Packs the answer and the save flag into one number, so a failing pass can be told apart
        // from the others.
        SCOPED_TRACE(c.answer * 10 + c.saveWorks);
        // Clears the recorded messages, the save count and the hooks from the previous pass. dm
        // still points at lui, so assigning in place keeps that link.
        lui = LifecycleUi();
        const QString file = SavedProject(QStringLiteral("close.ruq"));
        TElemProject *before = dm->Project();
        before->CaptionProp()->SetAsText(QStringLiteral("Changed"));
        before->SetModified();
        ASSERT_TRUE(before->IsModifiedDeep());
        lui.messageAnswers.enqueue(c.answer);
        // The lambda captures c and file by reference. Both outlive the CloseProject call below,
        // and onSave is replaced on the next pass.
        lui.onSave = [&] {
            if (c.saveWorks)
                dm->SaveProject(file);
        };

        EXPECT_EQ(dm->CloseProject(true), c.closed);
        // Exactly one message is expected, the question itself. A failed save in the second case
        // adds no message of its own here, because the hook's save either writes or is skipped.
        ASSERT_EQ(lui.messages.size(), 1);
        EXPECT_EQ(lui.messages[0].text, QStringLiteral("Do you want to save your project?"));
        EXPECT_EQ(lui.messages[0].kind, TMsgKind::Warning);
        EXPECT_EQ(lui.messages[0].buttons, mbYes | mbNo | mbCancel);
        EXPECT_EQ(lui.saveActions, c.saveActions);
        if (c.closed) {
            EXPECT_EQ(dm->Project(), nullptr);
            EXPECT_EQ(dm->OpenProject(), nullptr);
            EXPECT_TRUE(dm->FileName().isEmpty());
        } else {
            EXPECT_EQ(dm->Project(), before);
            EXPECT_EQ(dm->FileName(), file);
        }
    }

    // Not asked, or nothing changed: no question.
    lui = LifecycleUi();
    SavedProject(QStringLiteral("quiet.ruq"));
    // The project is unmodified right after SavedProject, so a close with asking enabled shows no
    // question.
    EXPECT_TRUE(dm->CloseProject(true));
    dm->NewProject(false);
    dm->Project()->SetModified();
    // Passing false skips the question even though the project is modified.
    EXPECT_TRUE(dm->CloseProject(false));
    EXPECT_TRUE(lui.messages.isEmpty());
    // Closing with nothing open still reports success.
    EXPECT_TRUE(dm->CloseProject(true)); // nothing open
}

TEST_F(ProjectLifecycle, SaveKeepsThePreviousFileAsBackup)
{
    const QString file = SavedProject(QStringLiteral("keep.ruq"));
    const QByteArray first = testsupport::readAll(file);
    // Puts an older backup in place first. The save must overwrite it with the previous version of
    // "keep.ruq", not leave it as it was.
    testsupport::writeAll(FilePath(QStringLiteral("keep.bak")), "an older backup");

    dm->Project()->CaptionProp()->SetAsText(QStringLiteral("Second"));
    dm->Project()->SetModified();
    dm->SaveProject(file);
    // The backup keeps the ".ruq" name with ".bak" in place of the extension, and it holds exactly
    // the bytes of the file as it was before this save.
    EXPECT_EQ(testsupport::readAll(FilePath(QStringLiteral("keep.bak"))), first);
    EXPECT_NE(testsupport::readAll(file), first);
    EXPECT_FALSE(dm->Project()->IsModifiedDeep());
    EXPECT_EQ(dm->FileName(), file);

    // A staging file left by a save that was stopped goes with the next save.
    testsupport::writeAll(file + QStringLiteral(".saving"), "half a project");
    testsupport::writeAll(FilePath(QStringLiteral("keep.bak.saving")), "half a backup");
    const QByteArray second = testsupport::readAll(file);
    dm->Project()->SetModified();
    EXPECT_TRUE(dm->SaveProject(file));
    EXPECT_EQ(testsupport::readAll(FilePath(QStringLiteral("keep.bak"))), second);
    // QDir::Hidden is included so that a leftover hidden temporary file would also show up and
    // fail the comparison. Only the project and its backup may remain.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("keep*")}, QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("keep.bak"), QStringLiteral("keep.ruq")}));

    // A project saved under a ".bak" name is not deleted as its own backup.
    const QString bak = FilePath(QStringLiteral("self.bak"));
    // The first save to "self.bak" writes the file. The second save's backup name would be the
    // file's own name, and the test expects the save to go through silently and leave a non-empty
    // file.
    dm->SaveProject(bak);
    dm->Project()->SetModified();
    dm->SaveProject(bak);
    EXPECT_TRUE(QFileInfo(bak).size() > 0);
    EXPECT_TRUE(lui.messages.isEmpty());
}

// A failed save tells why and leaves the project modified, the file saved
// before and its old backup as they were, with no temporary file beside them.
TEST_F(ProjectLifecycle, FailedSaveTellsWhyAndChangesNoFile)
{
    // MissingFolder aims the save at a folder that does not exist. DiskFull applies the default
    // limit of testsupport::DiskFull. The third case sets a byte limit that leaves room for a copy
    // of the old file but not for the larger new one.
    enum Fault { MissingFolder, DiskFull, DiskFullForTheNewFileOnly };
    const struct
    {
        const char *name;
        Fault fault;
    } cases[] = {{"missing folder", MissingFolder},
                 {"disk full", DiskFull},
                 {"room for the backup but not for the new file", DiskFullForTheNewFileOnly}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lui = LifecycleUi();
        const QString first = SavedProject(QStringLiteral("first.ruq"));
        const QString oldBackup = FilePath(QStringLiteral("first.bak"));
        testsupport::writeAll(oldBackup, "an older backup");
        const QByteArray before = testsupport::readAll(first);
        // A 2000-character caption makes the new file at least about 2000 bytes larger than the
        // old one. That is what lets the third case's limit of the old size plus 100 bytes fit the
        // backup but not the new file.
        dm->Project()->CaptionProp()->SetAsText(QString(2000, u'C'));
        dm->Project()->SetModified();
        // Only the first case changes the target. The disk cases save over "first.ruq" itself.
        const QString target =
            c.fault == MissingFolder ? FilePath(QStringLiteral("missing-folder/project.ruq")) : first;
        {
            std::optional<testsupport::DiskFull> full;
            if (c.fault == DiskFull)
                full.emplace();
            else if (c.fault == DiskFullForTheNewFileOnly)
                full.emplace(rlim_t(before.size() + 100));
            EXPECT_FALSE(dm->SaveProject(target));
        }
        // Only a file that was written becomes the project's file.
        EXPECT_EQ(dm->FileName(), first);

        ASSERT_EQ(lui.messages.size(), 1);
        const auto &m = lui.messages[0];
        EXPECT_EQ(m.kind, TMsgKind::Warning);
        EXPECT_EQ(m.buttons, mbOK);
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("An error occured during the save operation. Please re-try\r\n(")))
            << m.text.toStdString();
        EXPECT_TRUE(m.text.endsWith(u')'));
        // The fixed prefix plus the closing bracket comes to 61 characters. Requiring more than 62
        // means the reason inside the brackets has at least two characters.
        EXPECT_GT(m.text.size(), 62); // the reason is in the brackets
        EXPECT_TRUE(dm->Project()->IsModifiedDeep());
        EXPECT_EQ(testsupport::readAll(first), before);
        EXPECT_EQ(testsupport::readAll(oldBackup), "an older backup");
        // After the failure, neither a staging file nor a half-written file may remain beside the
        // project and its old backup.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("first*")}, QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("first.bak"), QStringLiteral("first.ruq")}));
        // The save must not create the missing folder as a side effect.
        EXPECT_FALSE(QFileInfo::exists(FilePath(QStringLiteral("missing-folder"))));
    }
}

// A save whose backup cannot be kept still saves, and says that the
// version it replaced is not kept and why; the old backup stays as it was.
TEST_F(ProjectLifecycle, SaveWithoutABackupSaysSo)
{
    const struct
    {
        const char *name;
        // When false, a byte limit is set below the size of the old file, so copying it as the
        // backup fails, but the much smaller new file still fits. When true, a folder stands where
        // the backup file would go.
        bool backupIsAFolder; // else the disk has room for the new file only
        // A fragment the warning text is expected to contain as its reason.
        const char *why;
    } cases[] = {
        {"no room for the backup", false, "File too large"},
        {"the backup's name is a folder", true, "is a folder"},
    };
    const QString file = FilePath(QStringLiteral("first.ruq"));
    const QString backup = FilePath(QStringLiteral("first.bak"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lui = LifecycleUi();
        // A large version, replaced by a small one.
        ASSERT_TRUE(dm->NewProject(false));
        // A 4000-character caption makes this version much larger than the "Small" one that
        // replaces it.
        dm->Project()->CaptionProp()->SetAsText(QString(4000, u'L'));
        ASSERT_TRUE(dm->SaveProject(file));
        // Clears any backup left by SaveProject above or by the previous pass, so this pass
        // controls exactly what sits at the backup's name.
        QFile::remove(backup);
        if (c.backupIsAFolder)
            ASSERT_TRUE(QDir().mkpath(backup));
        else
            testsupport::writeAll(backup, "an older backup");
        const QByteArray large = testsupport::readAll(file);
        dm->Project()->CaptionProp()->SetAsText(QStringLiteral("Small"));
        dm->Project()->SetModified();
        {
            std::optional<testsupport::DiskFull> full;
            if (!c.backupIsAFolder)
                full.emplace(rlim_t(large.size() - 2000));
            // Losing the backup does not fail the save. The result is true and the project ends up
            // unmodified.
            EXPECT_TRUE(dm->SaveProject(file));
        }
        EXPECT_FALSE(dm->Project()->IsModifiedDeep());
        EXPECT_TRUE(testsupport::readAll(file).contains("Small"));
        ASSERT_EQ(lui.messages.size(), 1);
        const auto &m = lui.messages[0];
        EXPECT_EQ(m.kind, TMsgKind::Warning);
        EXPECT_EQ(m.buttons, mbOK);
        EXPECT_TRUE(m.text.startsWith(
            QStringLiteral("The project was saved, but no backup of its previous version could be kept as \"%1\" (")
                .arg(backup)))
            << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String(c.why))) << m.text.toStdString();
        if (c.backupIsAFolder)
            EXPECT_TRUE(QFileInfo(backup).isDir());
        else
            EXPECT_EQ(testsupport::readAll(backup), "an older backup");
        // A folder is not listed with QDir::Files, so in the folder case only the project file is
        // expected.
        QStringList files{QStringLiteral("first.ruq")};
        if (!c.backupIsAFolder)
            files.prepend(QStringLiteral("first.bak"));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("first*")}, QDir::Files | QDir::Hidden), files);
        // Removes the folder made in the second case, so later tests in the same directory do not
        // find it.
        QDir(backup).removeRecursively();
    }
}

// The backup of a protected project is no plain copy of it: a plain earlier
// file is kept protected with the project's password, a protected one as it
// is; either is as open to others as the file it keeps.
TEST_F(ProjectLifecycle, TheBackupOfAProtectedProjectIsProtected)
{
    const struct
    {
        const char *name;
        // An empty string saves the earlier file plain. It is also used as a flag through
        // "*c.earlierPassword".
        const char *earlierPassword; // empty: the earlier file is plain
    } cases[] = {
        {"plain earlier file", ""},
        {"protected earlier file", "older"},
    };
    const QString backup = FilePath(QStringLiteral("record.bak"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lui = LifecycleUi();
        QFile::remove(backup);
        const QString file = SavedProject(QStringLiteral("record.ruq"), QLatin1String(c.earlierPassword));
        // Gives the earlier file owner-only permissions, so the test can check that the backup
        // keeps the same access as the file it replaces.
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray earlier = testsupport::readAll(file);

        // The new version is saved under the password "right", which differs from the earlier one
        // in the protected case.
        dm->Project()->SetPassword(QStringLiteral("right"));
        dm->Project()->CaptionProp()->SetAsText(QStringLiteral("Protected"));
        ASSERT_TRUE(dm->SaveProject(file));
        EXPECT_TRUE(lui.messages.isEmpty());

        const QByteArray kept = testsupport::readAll(backup);
        EXPECT_TRUE(IsProtectedDocument(kept));
        // Only a protected earlier file is kept byte for byte. A plain one is kept in protected
        // form, so its bytes differ from the earlier file.
        if (*c.earlierPassword) {
            EXPECT_EQ(kept, earlier);
        }
        // Masking out ReadUser and WriteUser compares only the owner, group and other bits. The
        // backup must have owner read and write only, the same as was set on the earlier file.
        EXPECT_EQ(QFileInfo(backup).permissions() & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
        // It opens with the password of the project that wrote it, as the earlier version.
        std::unique_ptr<TElemProject> opened(CreateElement<TElemProject>(nullptr, dmNone));
        // A plain earlier file is expected to open with the new project's password, because the
        // backup was protected with it. A protected earlier file opens with its own password.
        // Either way the content is the earlier "Saved" version.
        opened->LoadFromFile(backup, *c.earlierPassword ? QLatin1String(c.earlierPassword) : QStringLiteral("right"));
        EXPECT_EQ(opened->CaptionProp()->AsText(), QStringLiteral("Saved"));
    }
}

// A project the program could not open again is not saved: the save tells
// how large it is and what the limit is, and the file saved before stays.
TEST_F(ProjectLifecycle, SaveRefusesAProjectTooLargeToOpenAgain)
{
    for (const char *password : {"", "secret"}) {
        SCOPED_TRACE(*password ? "protected" : "plain");
        lui = LifecycleUi();
        const QString file = SavedProject(QStringLiteral("large.ruq"), QLatin1String(password));
        const QByteArray before = testsupport::readAll(file);
        // Every "&" is written as "&amp;": 260 MB and a little.
        dm->Project()->CaptionProp()->SetAsText(QString(52 << 20, u'&'));
        dm->Project()->SetModified();
        EXPECT_FALSE(dm->SaveProject(file));
        ASSERT_EQ(lui.messages.size(), 1);
        // The size and the limit are expected as the bracketed reason at the very end of the
        // message, with the size shown to one decimal place.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\\(The project is too large to be saved: it takes 260\\.\\d MB, "
                                              "and the program opens no project file of more than 256 MB\\.\\)$"))
                .match(lui.messages[0].text)
                .hasMatch())
            << lui.messages[0].text.toStdString();
        EXPECT_TRUE(dm->Project()->IsModifiedDeep());
        // The refused save leaves the file on disk byte for byte as it was, for both plain and
        // protected projects.
        EXPECT_EQ(testsupport::readAll(file), before);
        dm->Project()->CaptionProp()->SetAsText(QString());
    }
}

TEST_F(ProjectLifecycle, OpenReadsTheFileAndItsScheme)
{
    const QString file = SavedProject(QStringLiteral("open.ruq"));
    dm->CloseProject(false);
    // Resets the UI after the close, so the message and tree-rebuild checks below only count what
    // OpenProject does.
    lui = LifecycleUi();

    ASSERT_EQ(dm->OpenProject(file), TOpenResult::Opened);
    ASSERT_NE(dm->Project(), nullptr);
    EXPECT_EQ(dm->Project()->CaptionProp()->AsText(), QStringLiteral("Saved"));
    EXPECT_NE(dm->Project()->YearByCode(20150), nullptr);
    EXPECT_EQ(dm->FileName(), file);
    EXPECT_EQ(dm->OpenProject(), dm->Project()->AsOpenProject());
    EXPECT_FALSE(dm->Project()->IsModifiedDeep());
    // Opening a file rebuilds the UI's tree at least once.
    EXPECT_GE(lui.treeRebuilds, 1);
    EXPECT_TRUE(lui.messages.isEmpty());

    // A refused close, or a Yes whose save fails, abandons the open (the
    // main window tells this from a failed one) and leaves everything as it was.
    TElemProject *open = dm->Project();
    open->SetModified();
    lui.messageAnswers.enqueue(mbCancel);
    // Abandoned is a result distinct from Failed, and it comes with no error message. The project
    // object stays the same pointer.
    EXPECT_EQ(dm->OpenProject(file), TOpenResult::Abandoned);
    EXPECT_EQ(dm->Project(), open);
    lui.messageAnswers.enqueue(mbYes);
    // A save into the nonexistent folder "gone" fails, so the project stays modified. The Yes
    // answer therefore cannot close it, and the open is abandoned.
    lui.onSave = [&] { dm->SaveProject(FilePath(QStringLiteral("gone/open.ruq"))); };
    EXPECT_EQ(dm->OpenProject(file), TOpenResult::Abandoned);
    EXPECT_EQ(dm->Project(), open);
    EXPECT_TRUE(open->IsModifiedDeep());
    lui.onSave = nullptr;

    // Answered No: the file replaces the changed project.
    open->CaptionProp()->SetAsText(QStringLiteral("Dropped"));
    lui.messageAnswers.enqueue(mbNo);
    ASSERT_EQ(dm->OpenProject(file), TOpenResult::Opened);
    EXPECT_EQ(dm->Project()->CaptionProp()->AsText(), QStringLiteral("Saved"));
    EXPECT_FALSE(dm->Project()->IsModifiedDeep());
    EXPECT_EQ(dm->OpenProject(), dm->Project()->AsOpenProject());
    EXPECT_EQ(dm->FileName(), file);
}

// An opened project holds the defaults of its scheme; a file of a scheme
// with no defaults here keeps those held when it was read.
TEST_F(ProjectLifecycle, OpenAppliesTheDefaultsOfTheFilesScheme)
{
    // Both passes build the same chain and crop and expect the same default yield of 3.2. Only the
    // scheme written into the file differs.
    for (const TSchemeType fileScheme : {stUK, stIrish}) {
        ASSERT_TRUE(dm->NewProject(false));
        TElemProject *made = dm->Project();
        made->SetScheme(fileScheme);
        // Fossil supplier is the company type stored in each file, whichever scheme the file
        // carries.
        made->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
        TElemMonth *month = AddMonth(AddYear(made, 20150), QStringLiteral("1"));
        auto *chain = CreateElement<TestFuelChain>(month);
        chain->country->SetAsText(QStringLiteral("C0000000-0000-0000-0000-000000000001"));
        chain->fuelType->SetAsText(QStringLiteral("F0000000-0000-0000-0000-000000000000"));
        chain->feedstock->SetAsText(QStringLiteral("D0000000-0000-0000-0000-000000000001"));
        // The chain is created before the crop, so the crop is the month's second child. The
        // lookup below, child(0) then child(1) under the year, depends on this order.
        chain->LinkTo(CreateElement<TestCrop>(month));
        const QString file = FilePath(QStringLiteral("defaults-%1.ruq").arg(int(fileScheme)));
        dm->SaveProject(file);
        dm->CloseProject(false);
        // The data module holds the UK defaults when the file is read.
        dm->LoadDefaults(stUK);
        ASSERT_NE(dm->Defaults(), nullptr);

        ASSERT_EQ(dm->OpenProject(file), TOpenResult::Opened) << int(fileScheme);
        auto *opened = dm->Project()->YearByCode(20150)->ChildElement(0)->ChildElement(1);
        auto *crop = dynamic_cast<TestCrop *>(opened);
        ASSERT_NE(crop, nullptr);
        // The yield was never set, so its value must come from the defaults, and it is expected to
        // be marked as a default that has a default behind it.
        EXPECT_EQ(crop->cropYield->AsFloat(), 3.2) << int(fileScheme);
        EXPECT_TRUE(crop->cropYield->IsDefault());
        EXPECT_TRUE(crop->cropYield->HasDefault()) << int(fileScheme);
        // Applying defaults while opening does not count as a change to the project.
        EXPECT_FALSE(dm->Project()->IsModifiedDeep());
    }
}

// While a file is read (here at its password prompt, which the window
// stays painted under) the user's project is still the one in force, with
// its scheme and company type; the file's project takes over once read.
TEST_F(ProjectLifecycle, TheOpenProjectStaysInForceWhileAFileIsRead)
{
    const QString file = SavedProject(QStringLiteral("read.ruq"), QStringLiteral("secret"));
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "password given" : "prompt cancelled");
        ASSERT_TRUE(dm->NewProject(false));
        TElemProject *kept = dm->Project();
        kept->SetScheme(stIrish);
        // These values differ from those of the file's project, so a snapshot taken during the
        // read shows which project is in force.
        kept->CompanyTypeProp()->SetAsInteger(ctIrishSupplier);
        // Gone once the file opens.
        IOpenProject *const keptInForce = kept->AsOpenProject();
        lui = LifecycleUi();
        // With no password queued, the fake prompt is cancelled. The read then fails and the Irish
        // project stays open.
        if (right)
            lui.passwords.enqueue(QStringLiteral("secret"));
        // These stay empty unless the prompt is reached. The has_value check below therefore also
        // proves that the password was asked for.
        std::optional<IOpenProject *> inForce;
        std::optional<TSchemeType> scheme;
        std::optional<TCompanyType> company;
        lui.onPassword = [&] {
            inForce = dm->OpenProject();
            scheme = dm->SchemeType();
            company = dm->CompanyType();
        };

        EXPECT_EQ(dm->OpenProject(file), right ? TOpenResult::Opened : TOpenResult::Failed);
        ASSERT_TRUE(inForce.has_value());
        EXPECT_EQ(*inForce, keptInForce);
        EXPECT_EQ(scheme, stIrish);
        EXPECT_EQ(company, ctIrishSupplier);
        EXPECT_EQ(dm->OpenProject(), dm->Project()->AsOpenProject());
        // After a successful read, the file's project is in force with its own scheme, UK, as
        // saved by SavedProject. After a failure, the Irish project remains.
        EXPECT_EQ(dm->SchemeType(), right ? stUK : stIrish);
    }
}

TEST_F(ProjectLifecycle, FailedOpenTellsWhyAndKeepsTheOpenProject)
{
    const QString protectedFile = SavedProject(QStringLiteral("locked.ruq"), QStringLiteral("secret"));
    testsupport::writeAll(FilePath(QStringLiteral("garbage.ruq")), "this is not a project");
    testsupport::writeAll(FilePath(QStringLiteral("root.ruq")), "<?xml version=\"1.0\"?><other/>");
    testsupport::writeAll(FilePath(QStringLiteral("newer.ruq")),
                          "<?xml version=\"1.0\"?><vyk xmlversion=\"9\"><Project UID=\"P\"/></vyk>");

    // Work the user has not saved, and answers No to the save question.
    const QString keptFile = SavedProject(QStringLiteral("kept.ruq"));
    TElemProject *kept = dm->Project();
    kept->CaptionProp()->SetAsText(QStringLiteral("Unsaved work"));
    kept->SetModified();

    struct Case
    {
        const char *file;
        QStringList passwords; // answers to the prompt; when they run out, it is cancelled
        const char *reason;    // nullptr: no message besides the save question
    };
    // An empty reason still expects an error message, but checks no particular text, since every
    // string contains "". nullptr expects only the save question. Three wrong passwords give the
    // unknown-password reason, while one wrong password followed by a cancelled prompt gives no
    // error message.
    const Case cases[] = {
        {"nowhere.ruq", {}, ""},
        {"garbage.ruq", {}, ""},
        {"root.ruq", {}, SInvalidFileContent},
        {"newer.ruq", {}, "newer version of the program (file version 9;"},
        {"locked.ruq", {"wrong", "also wrong", "still wrong"}, SPasswordUnknown},
        {"locked.ruq", {"wrong"}, nullptr}, // cancelled at the second prompt
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        lui = LifecycleUi();
        // The kept project stays modified after each failed open, so every pass is asked the save
        // question again, and each time the answer is No.
        lui.messageAnswers.enqueue(mbNo);
        for (const QString &p : c.passwords)
            lui.passwords.enqueue(p);
        const QString file = FilePath(QLatin1String(c.file));

        EXPECT_EQ(dm->OpenProject(file), TOpenResult::Failed);
        // On failure, prints every message text shown, to make the wrong count visible.
        ASSERT_EQ(lui.messages.size(), c.reason ? 2 : 1) << MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(lui.messages[0].text, QStringLiteral("Do you want to save your project?"));
        if (c.reason) {
            EXPECT_EQ(lui.messages[1].kind, TMsgKind::Error);
            const QString text = lui.messages[1].text;
            // The path in the message uses native separators, so the expected text is built with
            // QDir::toNativeSeparators.
            EXPECT_TRUE(text.startsWith(
                QStringLiteral("The project \"%1\" could not be opened.\r\n(").arg(QDir::toNativeSeparators(file))))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        }
        // The user's project is still open, unsaved work and all.
        EXPECT_EQ(dm->Project(), kept);
        EXPECT_EQ(dm->OpenProject(), kept->AsOpenProject());
        EXPECT_EQ(kept->CaptionProp()->AsText(), QStringLiteral("Unsaved work"));
        EXPECT_NE(kept->YearByCode(20150), nullptr);
        EXPECT_TRUE(kept->IsModifiedDeep());
        EXPECT_EQ(dm->FileName(), keptFile);
        // A failed open leaves the kept project's UK scheme in force, not a scheme read from the
        // failed file.
        EXPECT_EQ(dm->SchemeType(), stUK);
    }
    // Failed password attempts leave the protected file in place.
    EXPECT_TRUE(QFileInfo::exists(protectedFile));

    // Without a project open, a failure leaves a new, empty one.
    dm->CloseProject(false);
    lui = LifecycleUi();
    EXPECT_EQ(dm->OpenProject(FilePath(QStringLiteral("garbage.ruq"))), TOpenResult::Failed);
    ASSERT_NE(dm->Project(), nullptr);
    EXPECT_EQ(dm->Project()->CaptionProp()->AsText(), QStringLiteral("My project name"));
    // The project made after the failure has no children and no file name. It is the same as one
    // made by NewProject.
    EXPECT_EQ(dm->Project()->ChildCount(), 0);
    EXPECT_TRUE(dm->FileName().isEmpty());
    EXPECT_EQ(dm->OpenProject(), dm->Project()->AsOpenProject());
}

TEST_F(ProjectLifecycle, BrowseLeavesTheOpenProjectAloneAndTellsWhyAFileFails)
{
    const QString file = SavedProject(QStringLiteral("other.ruq"));
    const QString locked = SavedProject(QStringLiteral("locked.ruq"), QStringLiteral("secret"));
    dm->NewProject(false);
    TElemProject *open = dm->Project();
    testsupport::writeAll(FilePath(QStringLiteral("bad.ruq")), "<other/>");

    struct Case
    {
        QString file;
        QStringList passwords; // answers to the prompt; when they run out, it is cancelled
        bool found;
        const char *reason; // nullptr: nothing is told
    };
    // The first case stands for a cancelled file dialog: nothing is returned and nothing is shown.
    // Browsing never asks the save question, so a successful browse shows no message at all.
    const Case cases[] = {
        {QString(), {}, false, nullptr},
        {file, {}, true, nullptr},
        {FilePath(QStringLiteral("bad.ruq")), {}, false, ""},
        {FilePath(QStringLiteral("nowhere.ruq")), {}, false, ""},
        {locked, {"secret"}, true, nullptr},
        {locked, {"wrong", "also wrong", "still wrong"}, false, SPasswordUnknown},
        {locked, {}, false, nullptr}, // the prompt cancelled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        lui = LifecycleUi();
        lui.fileToOpen = c.file;
        for (const QString &p : c.passwords)
            lui.passwords.enqueue(p);
        // The browsed project is returned to the caller as an owned object, separate from the open
        // project. The checks after it show the open project is never replaced.
        const std::unique_ptr<TElemProject> browsed = dm->BrowseProject();
        EXPECT_EQ(browsed != nullptr, c.found);
        if (browsed) {
            EXPECT_EQ(browsed->CaptionProp()->AsText(), QStringLiteral("Saved"));
            EXPECT_FALSE(browsed->IsModifiedDeep());
        }
        // Exactly one error message is expected when a reason is given, and none otherwise,
        // including when the password prompt is cancelled.
        ASSERT_EQ(lui.messages.size(), c.reason ? 1 : 0) << MessageTexts().join(u'|').toStdString();
        if (c.reason) {
            EXPECT_EQ(lui.messages[0].kind, TMsgKind::Error);
            const QString text = lui.messages[0].text;
            EXPECT_TRUE(text.startsWith(
                QStringLiteral("The project \"%1\" could not be opened.\r\n(").arg(QDir::toNativeSeparators(c.file))))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        }
        EXPECT_EQ(dm->Project(), open);
        EXPECT_EQ(dm->OpenProject(), open->AsOpenProject());
    }
}

TEST_F(ProjectLifecycle, UpgradeWizardListsTheLinuxPackageFiles)
{
    // The presence of this file is what sets the developer folder. The manual is listed only when
    // the PDF exists.
    const QString developerMark = FilePath(QStringLiteral("tessaly.dpr"));
    const QString manual = FilePath(QStringLiteral("UserManual_Tessaly.pdf"));
    using Files = QList<QPair<QString, QString>>;
    // These four entries are expected in every case, in this order, each paired with its name
    // inside the package. The manual is appended after them.
    const Files always = {{FilePath(QStringLiteral("tessaly")), QStringLiteral("tessaly")},
                          {FilePath(QStringLiteral("defaults.xml")), QStringLiteral("defaults.xml")},
                          {FilePath(QStringLiteral("defaults.irish.xml")), QStringLiteral("defaults.irish.xml")},
                          {FilePath(QStringLiteral("update")), QStringLiteral("update")}};
    struct Case
    {
        bool developer;
        bool withManual;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "developer " << c.developer << ", manual " << c.withManual);
        // Removes the files from the previous pass, so each case starts from only the files it
        // writes.
        QFile::remove(developerMark);
        QFile::remove(manual);
        if (c.developer)
            testsupport::writeAll(developerMark, "");
        if (c.withManual)
            testsupport::writeAll(manual, "%PDF-1.4");

        const TUpgradeWizardSetup s = dm->UpgradeWizardSetup();
        // With the developer mark present, packages are expected in a folder under the home
        // directory. Without it, the folder is empty.
        EXPECT_EQ(s.DeveloperFolder,
                  c.developer ? QDir::home().filePath(QStringLiteral("tessaly-packages")) : QString());
        Files expected = always;
        if (c.withManual)
            expected.append({manual, QStringLiteral("UserManual_Tessaly.pdf")});
        EXPECT_EQ(s.Files, expected);
        // No listed file may be a Windows binary (".exe" or ".dll") or carry the product code in
        // its name.
        for (const auto &file : s.Files)
            EXPECT_FALSE(file.second.contains(QLatin1String(".exe")) || file.second.contains(QLatin1String(".dll")) ||
                         file.second.contains(QLatin1String("Verdalis")))
                << file.second.toStdString();
    }
}

TEST_F(ProjectLifecycle, WizardsAndDialogs)
{
    dm->ShowUserManual();
    // Showing the manual hands the PDF path in the program's folder to the shell.
    EXPECT_EQ(lui.shellOpened, QStringList({FilePath(QStringLiteral("UserManual_Tessaly.pdf"))}));

    {
        // The check is dated by the program's clock.
        TManualClock clock(QDateTime(QDate(2031, 3, 4), QTime(9, 30)));
        dm->RunDefaultsWizard();
        // A wizard that returns false records no check time.
        EXPECT_FALSE(lui.lastDefaultsCheck.isValid());
        lui.defaultsWizardOk = true;
        dm->RunDefaultsWizard();
        EXPECT_EQ(lui.lastDefaultsCheck, clock.Now());
    }

    struct Case
    {
        TUpgradeWizardResult result;
        bool checkRecorded;
        int windowCloses;
    };
    // The test expects the first flag of the result to decide whether the check time is recorded,
    // and the second, together with the first, to close the main window. The project page is shown
    // once whatever the result.
    for (const Case &c : {Case{{false, false}, false, 0}, Case{{true, false}, true, 0}, Case{{true, true}, true, 1}}) {
        lui = LifecycleUi();
        lui.upgradeResult = c.result;
        // Each pass opens a saved, unmodified project, so the wizard's close asks nothing.
        // Afterwards a new project, with the default caption, is expected in its place.
        SavedProject(QStringLiteral("before-upgrade.ruq"));
        dm->RunUpgradeWizard();
        EXPECT_EQ(dm->Project()->CaptionProp()->AsText(), QStringLiteral("My project name"));
        EXPECT_EQ(lui.projectPages, 1);
        EXPECT_EQ(lui.lastUpgradeCheck.isValid(), c.checkRecorded);
        EXPECT_EQ(lui.windowCloses, c.windowCloses);
    }
    // Holds the setup passed to the last wizard run. Each pass gives the same product code and
    // language.
    const TUpgradeWizardSetup &s = lui.upgradeSetup;
    EXPECT_EQ(s.ProductCode, QStringLiteral("Verdalis"));
    EXPECT_EQ(s.Language, QStringLiteral("en"));

    // A refused close keeps the wizard shut.
    lui = LifecycleUi();
    // The project left by the loop is modified, so running the wizard asks the save question.
    // Cancel refuses the close.
    dm->Project()->SetModified();
    lui.messageAnswers.enqueue(mbCancel);
    dm->RunUpgradeWizard();
    EXPECT_EQ(lui.projectPages, 0);
    // The wizard never ran, so the setup stays default-constructed with an empty product code, and
    // no project page is shown.
    EXPECT_TRUE(lui.upgradeSetup.ProductCode.isEmpty());
}
