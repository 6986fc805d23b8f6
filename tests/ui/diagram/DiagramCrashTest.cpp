// No block outlives its element: the shown month freed in every way the
// program frees one, with a block the user moved (so that clearing the
// diagram would write its position), then another month shown and the
// program ended. test.sh runs this once more under AddressSanitizer.

#include "DiagramBlock.h"
#include "DiagramTestSupport.h"
#include "DiagramView.h"
#include "MainWindowSupport.h"
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <functional>

namespace {

TEST(DiagramCrash, FreedShownMonthLeavesNoBlockBehind)
{
    struct Case
    {
        const char *name;
        std::function<void(MainWindowProgram &, TElemMonth *, const QString &)> free;
    };
    const Case cases[] = {
        {"month deleted in the tree",
         [](MainWindowProgram &program, TElemMonth *, const QString &) {
             ScriptedPrompter prompts;
             prompts.ExpectMessageContaining(QStringLiteral("Do you really want to delete"), mbYes);
             program.window->Action(QStringLiteral("ac__ElemDelete"))->trigger();
             EXPECT_TRUE(prompts.Done());
         }},
        {"month cut", [](MainWindowProgram &, TElemMonth *month, const QString &) { delete month; }},
        {"year cut", [](MainWindowProgram &, TElemMonth *month, const QString &) { delete month->Year(); }},
        {"another project opened",
         [](MainWindowProgram &program, TElemMonth *, const QString &file) { program.window->OpenProjectFile(file); }},
        {"new project",
         [](MainWindowProgram &program, TElemMonth *, const QString &) { program.window->StartNewProject(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowProgram program;
        program.QuietStart();
        TfmMain &window = program.Start();
        TElemProject *project = program.dm->Project();
        TElemMonth *month = uitest::DiagramMonth(project, 1);
        uitest::Chain(month, {"FuelChain1", "Conversion1", "LiquidFuelTrans"}, 15, 30);
        TElemMonth *later = uitest::DiagramMonth(project, 2);
        uitest::Chain(later, {"FuelChain1", "Conversion1"}, 15, 30);
        const QString file = program.FilePath(QStringLiteral("other.ruq"));
        program.dm->SaveProject(file);
        window.RefreshProjectTree(month);
        window.UpdateUIState();
        auto *view = window.findChild<TDiagramView *>(QStringLiteral("atDesign"));
        ASSERT_EQ(view->Blocks().size(), 3);
        // A move the window was not told of: clearing the diagram writes it.
        for (TDiagramBlock *block : view->Blocks()) {
            block->setPos(block->pos() + QPointF(15, 15));
            block->SetUserMoved();
        }
        view->Blocks().first()->setSelected(true);

        c.free(program, month, file);

        EXPECT_EQ(window.Diagram().ShownMonth(), nullptr);
        EXPECT_TRUE(view->Blocks().isEmpty());
        EXPECT_TRUE(view->Lines().isEmpty());
        TElemProject *now = program.dm->Project();
        TElemMonth *other = nullptr;
        for (int y = 0; y < now->ChildCount() && !other; ++y)
            for (int m = 0; m < now->ChildElement(y)->ChildCount() && !other; ++m)
                other = static_cast<TElemMonth *>(now->ChildElement(y)->ChildElement(m));
        if (other) {
            window.RefreshProjectTree(other);
            window.UpdateUIState();
            EXPECT_EQ(window.Diagram().ShownMonth(), other);
            EXPECT_FALSE(view->Blocks().isEmpty());
            for (TDiagramBlock *block : view->Blocks()) {
                block->setPos(block->pos() + QPointF(15, 0));
                block->SetUserMoved();
            }
        }
        program.Stop(); // as the program ends: the data module first
    }
}

} // namespace
