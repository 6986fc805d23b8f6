// The prompt seam: a scripted test fails on a prompt it did not expect
// instead of hanging, the report preview asks through the seam, an
// exception reaching the event loop is shown once, and the program's
// user interface routes the model's questions through it.

#include "FormRoutines.h"
#include "Prompter.h"
#include "ReportDefinition.h"
#include "ReportPreview.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uElemProject.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace {

TEST(PrompterSeam, UnexpectedPromptFailsTheTestAndLosesNothing)
{
    // Each prompt, unexpected, fails the test and gets the answer that
    // changes nothing; a dialog is never shown.
    TPrompter *outer = &Prompter();
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter prompts;
            answer = Prompter().Message(TMsgKind::Warning, QStringLiteral("Save?"), mbYes | mbNo | mbCancel);
        },
        "unexpected message: Save?");
    EXPECT_EQ(answer, mbCancel);
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter prompts;
            answer = Prompter().Message(TMsgKind::Confirmation, QStringLiteral("Go on?"), mbYes | mbNo);
        },
        "unexpected message");
    EXPECT_EQ(answer, mbNo);

    QString file = QStringLiteral("unchanged");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter prompts;
            file = Prompter().OpenFile({.caption = QStringLiteral("Open")});
        },
        "unexpected open file dialog");
    EXPECT_TRUE(file.isEmpty());

    QDialog dialog;
    dialog.setObjectName(QStringLiteral("fmSomething"));
    bool shown = false;
    QObject::connect(&dialog, &QDialog::finished, [&] { shown = true; });
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter prompts;
            answer = Prompter().Exec(dialog);
        },
        "unexpected dialog: fmSomething");
    EXPECT_EQ(answer, QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());

    // Another prompt than the one expected, and one that never came.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter prompts;
            prompts.ExpectMessage(QStringLiteral("Save?"), mbYes);
            answer = Prompter().Message(TMsgKind::Warning, QStringLiteral("Delete?"), mbYes | mbNo);
        },
        "expected message \"Save?\" but got message \"Delete?\"");
    EXPECT_EQ(answer, mbNo);
    EXPECT_NONFATAL_FAILURE({ ScriptedPrompter().ExpectOpenFile(QStringLiteral("a.ruq")); },
                            "expected open file dialog never came");
    EXPECT_EQ(&Prompter(), outer) << "each script leaves the seam as it found it";
}

TEST(PrompterSeam, ReportPreviewAsksThroughTheSeam)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    TReport report;
    report.title = QStringLiteral("Year overview");
    report.openAfterExport = true;
    TReportPage &page = report.addPage(QStringLiteral("P"), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    page.addBand(QStringLiteral("line"), 10)
        .addText(QStringLiteral("text"), QRectF(0, 0, 80, 6), QStringLiteral("One line of the report"));

    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("ReportPreview"), [&](QDialog &preview) {
        EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("laPage"))->text(), QStringLiteral("1 / 1"));
        uitest::Screenshot(&preview, QStringLiteral("report-preview"));
        // Export: the file name, then the desktop opens the file.
        prompts.ExpectSaveFile(pdf).ExpectOpenExternally(pdf);
        preview.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
        // Print: the printer dialog, cancelled.
        prompts.ExpectDialog(QStringLiteral("QPrintDialog"), [](QDialog &) { return int(QDialog::Rejected); });
        preview.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        preview.findChild<QAction *>(QStringLiteral("actClose"))->trigger();
        EXPECT_FALSE(preview.isVisible());
        return preview.result();
    });
    TReportPreviewDialog::showReport(report);
    EXPECT_TRUE(prompts.Done());
    EXPECT_TRUE(testsupport::readAll(pdf).startsWith("%PDF-"));
    ASSERT_GE(prompts.Records().size(), 2);
    EXPECT_EQ(prompts.Records()[1].filter, QStringLiteral("PDF files (*.pdf);;All files (*)"));
}

TEST(PrompterSeam, ExceptionReachingTheEventLoopShowsOneErrorBox)
{
    const struct
    {
        const char *name;
        std::function<void()> thrower;
        QString shown; // empty: nothing is shown
    } cases[] = {
        {"own error", [] { throw ETessaly(QStringLiteral("The file \"a.ruq\" is damaged.")); },
         QStringLiteral("The file \"a.ruq\" is damaged.")},
        {"standard error", [] { throw std::runtime_error("out of range"); }, QStringLiteral("out of range")},
        {"cancelled prompt", [] { throw EAbort(); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompts;
        if (!c.shown.isEmpty())
            prompts.ExpectMessage(c.shown, mbOK);
        QObject receiver;
        bool after = false;
        QTimer::singleShot(0, &receiver, c.thrower);
        QTimer::singleShot(0, &receiver, [&] { after = true; });
        for (int i = 0; i < 5 && !after; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(after) << "the program goes on";
        ASSERT_EQ(prompts.Records().size(), c.shown.isEmpty() ? 0 : 1);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(prompts.Records()[0].messageKind, TMsgKind::Error);
        }
    }
}

TEST(PrompterSeam, UserInterfaceRoutesTheModelsQuestions)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("Tessaly.conf"));
    const QString manual = dir.filePath(QStringLiteral("UserManual_Tessaly.pdf"));
    const QString missing = dir.filePath(QStringLiteral("missing.pdf"));
    testsupport::writeAll(conf, "<Configuration><scheme>");
    testsupport::writeAll(manual, "%PDF-1.4");

    ScriptedPrompter prompts;
    // A damaged settings file is named at once, with the name it is kept under.
    prompts.ExpectMessageContaining(QStringLiteral("It is kept as \"%1.bad\"").arg(conf), mbOK);
    TUserInterface ui(conf);

    prompts.ExpectMessage(QStringLiteral("Do you want to save your project?"), mbNo);
    EXPECT_EQ(
        ui.ShowMessage(TMsgKind::Warning, QStringLiteral("Do you want to save your project?"), mbYes | mbNo | mbCancel),
        mbNo);

    prompts.ExpectOpenFile(manual);
    EXPECT_EQ(ui.AskOpenProjectFile(), manual);
    EXPECT_EQ(prompts.Records().last().filter, ProjectFileFilter);

    // Opening with the desktop: what cannot be opened is named in a warning.
    const struct
    {
        QString target;
        bool opens;
        QString warning;
    } opens[] = {
        {manual, true, {}},
        {QStringLiteral("https://example.org/guidance"), true, {}},
        {manual, false, QStringLiteral("\"%1\" could not be opened.").arg(manual)},
        {missing, false, QStringLiteral("The file \"%1\" was not found.").arg(missing)},
    };
    for (const auto &o : opens) {
        SCOPED_TRACE(o.target.toStdString());
        if (o.target != missing)
            prompts.ExpectOpenExternally(o.target, o.opens);
        if (!o.warning.isEmpty())
            prompts.ExpectMessage(o.warning, mbOK);
        EXPECT_EQ(ShellOpen(o.target), o.opens);
        EXPECT_TRUE(prompts.Done());
    }
    prompts.ExpectOpenExternally(manual);
    ui.ShellOpen(manual);
    EXPECT_TRUE(prompts.Done());
}

} // namespace

namespace {

// The main window as the data module reaches it: the Save action of the
// save question, the tree rebuilt after each project change.
class SavingMainWindow : public IMainWindowHost
{
public:
    explicit SavingMainWindow(TdmMarlo &dm, QString file) : m_dm(dm), m_file(std::move(file)) {}
    int rebuilds = 0;
    void ExecuteSaveAction() override { m_dm.SaveProject(m_file); }
    void RebuildProjectTree() override { ++rebuilds; }

private:
    TdmMarlo &m_dm;
    QString m_file;
};

TEST(PrompterSeam, DataModuleReachesTheMainWindowThroughTheHost)
{
    QTemporaryDir dir;
    TUserInterface ui(dir.filePath(QStringLiteral("Tessaly.conf")));
    uitest::DataModuleFixture fixture(&ui);
    TdmMarlo &dm = fixture.dm();
    ScriptedPrompter prompts;
    const QString question = QStringLiteral("Do you want to save your project?");

    // Before the main window exists the Save action does nothing, so the
    // modified project stays.
    ASSERT_TRUE(dm.NewProject(false));
    dm.Project()->SetModified();
    prompts.ExpectMessage(question, mbYes);
    EXPECT_FALSE(dm.CloseProject(true));
    ASSERT_NE(dm.Project(), nullptr);

    const QString file = fixture.FilePath(QStringLiteral("saved.ruq"));
    SavingMainWindow host(dm, file);
    ui.SetHost(&host);
    prompts.ExpectMessage(question, mbYes);
    EXPECT_TRUE(dm.CloseProject(true));
    EXPECT_EQ(dm.Project(), nullptr);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(host.rebuilds, 1);
}

} // namespace

// The real file dialogs start in the documents folder the first time, never
// in the working directory, and in the folder last chosen afterwards.
TEST(FileDialogStart, DocumentsFirstThenTheFolderLastChosen)
{
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString elsewhere = home.filePath(QStringLiteral("reports"));
    QDir().mkpath(documents);
    QDir().mkpath(elsewhere);
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    ForgetFileDialogChoice();

    const QString absolute = QStringLiteral("/data/fuels.ruq");
    const struct
    {
        const char *name;
        QString chosenBefore; // a file chosen in an earlier dialog; empty: first use
        QString proposed;
        QString start;
    } cases[] = {
        {"first use", {}, {}, documents},
        {"first use, a proposed name",
         {},
         QStringLiteral("New Tessaly project.ruq"),
         documents + QStringLiteral("/New Tessaly project.ruq")},
        {"a proposed path stays", {}, absolute, absolute},
        {"after a choice", elsewhere + QStringLiteral("/a.csv"), {}, elsewhere},
        {"after a choice, a proposed name", elsewhere + QStringLiteral("/a.csv"), QStringLiteral("b.pdf"),
         elsewhere + QStringLiteral("/b.pdf")},
        {"after a choice, a proposed path stays", elsewhere + QStringLiteral("/a.csv"), absolute, absolute},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ForgetFileDialogChoice();
        if (!c.chosenBefore.isEmpty())
            RememberFileDialogChoice(c.chosenBefore);
        EXPECT_EQ(FileDialogStart(c.proposed), c.start);
    }
    // A chosen folder is itself the next start; one removed since is not.
    RememberFileDialogChoice(elsewhere, true);
    EXPECT_EQ(FileDialogStart({}), elsewhere);
    QDir(elsewhere).removeRecursively();
    EXPECT_EQ(FileDialogStart({}), documents);
    // Without a documents folder, the home folder.
    QDir(documents).removeRecursively();
    EXPECT_EQ(FileDialogStart({}), home.path());

    ForgetFileDialogChoice();
    qputenv("HOME", savedHome);
}
