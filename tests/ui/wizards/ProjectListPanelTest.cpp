// The report wizards' project list: the open project first, files added
// through the open dialog (once each), several removed at a time, and the
// remove button enabled only while a row is selected.

#include "ProjectListPanel.h"

#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uElemProject.h"
#include "uReportProjectList.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Builds one string per top-level row as "column 0|column 1", which for this panel is the file (or
// open-project label) and its status, so a whole list can be compared with one expectation.
QStringList Rows(const TProjectListPanel &panel)
{
    QStringList rows;
    for (int i = 0; i < panel.List()->topLevelItemCount(); ++i)
        rows << panel.List()->topLevelItem(i)->text(0) + u'|' + panel.List()->topLevelItem(i)->text(1);
    return rows;
}

TEST(ProjectListPanel, AddsOnceRemovesTheSelectedAndShowsEachStatus)
{
    // Everything the test writes, the configuration and both project files, lives in this
    // temporary folder and is deleted with it.
    QTemporaryDir dir;
    TUserInterface ui(dir.filePath(QStringLiteral("Tessaly.conf")));
    uitest::DataModuleFixture fixture(&ui);
    // Opens a fresh project in the data module; AddOpenProject below lists that project.
    ASSERT_TRUE(fixture.dm().NewProject(false));
    const QString a = dir.filePath(QStringLiteral("a.ruq"));
    // This path is never written, so adding it gives a row whose status reports a failed load.
    const QString missing = dir.filePath(QStringLiteral("missing.ruq"));
    {
        // The inner scope destroys the project right after saving, so only the file a.ruq stands
        // for "Project A".
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
        project->CaptionProp()->SetAsText(QStringLiteral("Project A"));
        project->SaveToFile(a);
    }

    // A status rule of the list's owner: here the project's title.
    TReportProjectList list([](const TElemProject &p) { return p.CaptionProp()->AsText(); });
    // The panel works on the list given here, so list.Count() below sees the rows the panel
    // removes.
    TProjectListPanel panel(list);
    QSignalSpy changed(&panel, &TProjectListPanel::ListChanged);
    auto *remove = panel.findChild<QPushButton *>(QStringLiteral("bbRemove"));
    auto *add = panel.findChild<QPushButton *>(QStringLiteral("bbAdd"));
    ScriptedPrompter prompts;

    panel.AddOpenProject();
    // The unsaved open project is labelled with its caption plus " (not saved)", and the status
    // rule gives its title as the second column.
    const QString open = QStringLiteral("My project name (not saved)|My project name");
    EXPECT_EQ(Rows(panel), QStringList{open});
    // Four answers for four clicks: a is added, missing is added with a load error, a again is
    // refused as a duplicate, and the empty answer is a cancelled dialog.
    prompts.ExpectOpenFile(a).ExpectOpenFile(missing).ExpectOpenFile(a).ExpectOpenFile(QString());
    for (int i = 0; i < 4; ++i)
        add->click();
    EXPECT_TRUE(prompts.Done());
    const QStringList rows = Rows(panel);
    ASSERT_EQ(rows.size(), 3) << "a file listed already and a cancelled dialog add nothing";
    EXPECT_EQ(rows[1], a + QStringLiteral("|Project A"));
    EXPECT_TRUE(rows[2].startsWith(missing + QStringLiteral("|not loaded: "))) << rows[2].toStdString();
    // Three signals: the open project plus the two files actually added; the duplicate and the
    // cancel emit nothing.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(panel.List()->topLevelItem(2)->isSelected()) << "a new row is selected";
    EXPECT_TRUE(remove->isEnabled());

    // Clearing the selection must disable Remove, since Remove acts only on selected rows.
    panel.List()->clearSelection();
    EXPECT_FALSE(remove->isEnabled());
    // Rows 0 and 2 (the open project and the missing file) are selected together to show that one
    // click removes several rows and leaves row 1.
    panel.List()->topLevelItem(0)->setSelected(true);
    panel.List()->topLevelItem(2)->setSelected(true);
    remove->click();
    EXPECT_EQ(Rows(panel), QStringList{a + QStringLiteral("|Project A")});
    EXPECT_EQ(list.Count(), 1);
    // After a removal no row is left selected, so Remove is disabled again.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(panel.HasProjects());

    panel.List()->topLevelItem(0)->setSelected(true);
    remove->click();
    EXPECT_FALSE(panel.HasProjects());
    // Five in all: the three additions plus one per Remove click, even though the first click
    // removed two rows.
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(fixture.dm().Project()->CaptionProp()->AsText(), QStringLiteral("My project name"))
        << "the open project is only referred to";
}

} // namespace
