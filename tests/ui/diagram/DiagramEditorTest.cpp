// The fuel-chain diagram on the real main window: the rebuild from a
// month, drawing and refusing links, linking two selected modules, adding a
// module from the tool bar and editing it, deleting, moving, the plain-letter
// keys, the pixels of a chain and screenshots of a full month.

#include "DiagramBlock.h"
#include "DiagramSideLine.h"
#include "DiagramTestSupport.h"
#include "DiagramView.h"
#include "MainWindowSupport.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "uSimplePageControl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

using uitest::DiagramMonth;
using uitest::Module;

// The exact warning that EditingWithoutAFuelChainUpstreamOnlyWarns scripts with ExpectMessage, so
// any change to the wording shown to the user must be made here too.
const QString LinkFirstText =
    QStringLiteral("To edit this module, please link it first to a chain containing a fuel chain module!");
// Both delete tests script this question; each ExpectMessage call answers one showing of it, in
// the order the calls were made.
const QString DeleteQuestion = QStringLiteral("Do you really want to delete all the selected elements?");

// Each test gets its own MainWindowProgram with the window started, the diagram view found by its
// object name and the zoom put back to 100 %, so scene points and pixels agree one to one in the
// checks.
class DiagramEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QuietStart comes before Start here, as in every other test in these files.
        program.QuietStart();
        window = &program.Start();
        view = window->findChild<TDiagramView *>(QStringLiteral("atDesign"));
        // A fatal failure in SetUp skips the test body, so no test goes on to use a null view.
        ASSERT_NE(view, nullptr);
        // ZoomCyclesAndTheWheelOnlyScrolls asserts that 100 % is current, and the grid and pixel
        // expectations assume that scale.
        window->findChild<QComboBox *>(QStringLiteral("cbZoom"))->setCurrentText(QStringLiteral("100%"));
    }

    // Read again on every call, because OpenProjectFile puts another project into the data module.
    TElemProject *project() { return program.dm->Project(); }
    QAction *Action(const char *name) const { return window->Action(QLatin1String(name)); }
    // Looping tests pass a new number for each case, so every case works on a month of its own.
    TElemMonth *NewMonth(int number = 1) { return DiagramMonth(project(), number); }
    // Selects the month in the tree, which shows its diagram.
    void Show(TElemMonth *month)
    {
        // Selecting the month in the tree and updating the UI state together make the window show
        // that month's diagram; the assertion checks that it did.
        window->RefreshProjectTree(month);
        window->UpdateUIState();
        ASSERT_EQ(window->Diagram().ShownMonth(), month);
    }
    // A month shown with nothing in the project modified.
    void ShowUnmodified(TElemMonth *month)
    {
        Show(month);
        // Clearing the flags after showing means the later expectations on IsModified see only
        // what the test's own action changed.
        project()->ClearModified();
    }
    // Yields null when the element has no block of this type, so
    // RefreshDrawsWhatTheMonthHoldsKeepingTheSelection asserts non-null before using the block of
    // a module it added.
    static TDiagramBlock *BlockOf(const TElement *element) { return dynamic_cast<TDiagramBlock *>(element->Block()); }
    // QTest mouse events go to the viewport, in viewport coordinates, so every scene point is
    // mapped first.
    QPoint At(const QPointF &scenePoint) const { return view->mapFromScene(scenePoint); }
    void Drag(const QPointF &from, const QPointF &to)
    {
        // A press, a move halfway, a move to the end and a release: the view gets motion between
        // the press and the release, as a real drag gives it.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, At(from));
        QTest::mouseMove(view->viewport(), At((from + to) / 2));
        QTest::mouseMove(view->viewport(), At(to));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, At(to));
    }
    // From link point 0 of the first block onto the middle of the second.
    void DrawLink(const TElement *from, const TElement *to)
    {
        // StartPoint is where a drag starts a link outside drawing mode;
        // LinkButtonLinksTheTwoSelectedOrLetsTheUserDrawOne shows that in drawing mode the block's
        // centre works as well.
        Drag(BlockOf(from)->StartPoint(), BlockOf(to)->sceneBoundingRect().center());
    }
    void SelectInOrder(std::initializer_list<const TElement *> elements)
    {
        // The selection is cleared first, and the order of setSelected is the order in which the
        // blocks are selected, which LinkingTheTwoSelectedModulesPointsDownstream varies.
        view->ClearSelection();
        for (const TElement *element : elements)
            BlockOf(element)->setSelected(true);
    }
    // Which block each line joins, by the blocks' elements.
    QList<QPair<TElement *, TElement *>> LineEnds() const
    {
        // Follows the order of view->Lines(), so a test that compares with a whole list depends on
        // the order in which the view keeps its lines.
        QList<QPair<TElement *, TElement *>> ends;
        for (const TDiagramSideLine *line : view->Lines())
            ends.append(qMakePair(line->StartBlock()->Element(), line->EndBlock()->Element()));
        return ends;
    }

    // Owns the window; window and view point into it and stay valid for the whole test.
    MainWindowProgram program;
    TfmMain *window = nullptr;
    TDiagramView *view = nullptr;
};

TEST_F(DiagramEditor, ShowsOneBlockPerModuleAtItsPositionAndOneLinePerLink)
{
    TElemMonth *month = NewMonth();
    // Chain links the listed kinds left to right; the expectations below show chain[1] at (135,
    // 45).
    const QList<TElement *> chain = uitest::Chain(month, {"FuelChain1", "Conversion1", "LiquidFuelTrans"}, 30, 45);
    // Passing -1 for both coordinates gives a module with no stored position.
    TElement *unplaced = Module(month, "Generic", -1, -1, "Spare");
    ShowUnmodified(month);

    EXPECT_EQ(window->findChild<TSimplePageControl *>(QStringLiteral("pcMain"))->ActivePage()->objectName(),
              QStringLiteral("tsDesign"));
    ASSERT_EQ(view->Blocks().size(), 4);
    EXPECT_EQ(BlockOf(chain[1])->pos(), QPointF(135, 45));
    // 81 is the 75 points of the block plus 6 for the selection frame.
    EXPECT_EQ(BlockOf(chain[1])->sceneBoundingRect().size(), QSizeF(81, 81)) << "75 x 75 and the selection frame";
    EXPECT_EQ(BlockOf(unplaced)->Text(), QStringLiteral("Spare"));
    // 45 + 75 = 120 is the bottom edge of the placed blocks, which all sit at y 45.
    EXPECT_GE(BlockOf(unplaced)->pos().y(), 45 + 75) << "the view puts an unplaced block below the others";
    // The view's placing of the unplaced block must not write a position over the -1.
    EXPECT_EQ(unplaced->XPosProp()->AsInteger(), -1) << "placing is no move";
    EXPECT_EQ(LineEnds(), (QList<QPair<TElement *, TElement *>>{{chain[0], chain[1]}, {chain[1], chain[2]}}));
    // Block names are M and eight hex digits; line names are L and eight hex digits.
    for (const TDiagramBlock *block : view->Blocks())
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^M[0-9A-F]{8}$")).match(block->Name()).hasMatch());
    for (const TDiagramSideLine *line : view->Lines())
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^L[0-9A-F]{8}$")).match(line->Name()).hasMatch());
    // Merely showing the month must leave the whole project unmodified.
    EXPECT_FALSE(project()->IsModifiedDeep());
}

TEST_F(DiagramEditor, DrawnLinksFollowTheModelRules)
{
    struct Case
    {
        const char *name;
        std::initializer_list<const char *> types; // the first ones linked in a chain beforehand
        // The setup loop links each module to the next below this count, so 3 gives 0→1→2, 2 gives
        // 0→1, and 0 (or 1) links nothing.
        int linkedBefore;                          // how many of them
        int from, to;                              // the link the user draws
        bool linked;
        // Checked with contains, not whole, so a case may give just the telling part of the
        // sentence.
        const char *why; // what the status bar says of a refusal
    };
    const Case cases[] = {
        {"fuel chain to plant", {"FuelChain1", "Conversion1"}, 0, 0, 1, true, ""},
        {"nothing ends on a fuel chain",
         {"Conversion1", "FuelChain1"},
         0,
         0,
         1,
         false,
         "a fuel chain starts a chain, so \"Fuel chain Liquid\" cannot follow \"Renewable fuel plant or oil seed "
         "crush/mill\"."},
        {"nothing follows a filling station",
         {"FillingStation", "CropProduction1"},
         0,
         0,
         1,
         false,
         "Link refused: a filling station ends a chain, so \"Crop production\" cannot follow \"Fuel filling "
         "station\"."},
        {"no cycle", {"Conversion1", "Conversion1", "Conversion1"}, 3, 2, 0, false, "would close a loop"},
        {"a loop", {"Conversion1", "LiquidFuelTrans", "Conversion1"}, 2, 1, 0, false, "would close a loop"},
        {"no second element upstream",
         {"FuelChain1", "Conversion1", "Conversion1"},
         2,
         2,
         1,
         false,
         "a module follows one module only"},
        {"a kind the module may not feed",
         {"Conversion1", "BlendingDepot"},
         0,
         0,
         1,
         false,
         "Link refused: a renewable fuel plant is followed only by feedstock or liquid fuel transport, another "
         "renewable fuel plant or a generic module, so \"Depot\" cannot follow"},
    };
    // Starts at 1 and grows by one per case, so no two cases share a month.
    int number = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TElemMonth *month = NewMonth(number++);
        QList<TElement *> modules;
        // Modules 150 points apart at y 150; each block is 75 wide, so none overlap.
        int x = 15;
        for (const char *type : c.types) {
            modules << Module(month, type, x, 150);
            x += 150;
        }
        for (int i = 1; i < c.linkedBefore; ++i)
            ASSERT_TRUE(modules[i - 1]->LinkTo(modules[i]));
        // A pair the model links, for after the case.
        TElement *chain = Module(month, "FuelChain1", 15, 300);
        TElement *plant = Module(month, "Conversion1", 165, 300);
        ShowUnmodified(month);

        // Cleared so that the message read after the draw comes from this draw only.
        window->statusBar()->clearMessage();
        DrawLink(modules[c.from], modules[c.to]);

        // A refusal says why, naming both modules; a link says nothing.
        const QString said = window->statusBar()->currentMessage();
        if (c.linked) {
            EXPECT_EQ(said, QString());
        } else {
            EXPECT_TRUE(said.startsWith(QStringLiteral("Link refused: "))) << said.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(c.why))) << said.toStdString();
            for (TElement *named : {modules[c.from], modules[c.to]})
                EXPECT_TRUE(said.contains(named->ModuleTitle())) << said.toStdString();
        }
        EXPECT_EQ(modules[c.from]->Downstream().contains(modules[c.to]), c.linked);
        // Lines before plus the new one. For "no cycle": 3 linked gives 2 lines, the draw 2→0 is
        // refused, and 3 + 0 - 1 = 2 lines stay.
        EXPECT_EQ(view->Lines().size(), c.linkedBefore + (c.linked ? 1 : 0) - (c.linkedBefore > 0 ? 1 : 0))
            << "a refused line is never kept";
        // Both ends are marked modified only when the link was made.
        EXPECT_EQ(modules[c.from]->IsModified() && modules[c.to]->IsModified(), c.linked);
        EXPECT_EQ(LineEnds().contains(qMakePair(modules[c.from], modules[c.to])), c.linked);
        // A refusal holds for that line only, and is said until a later
        // action succeeds.
        DrawLink(chain, plant);
        EXPECT_TRUE(LineEnds().contains(qMakePair(chain, plant)));
        EXPECT_EQ(window->statusBar()->currentMessage(), QString());
    }
}

TEST_F(DiagramEditor, LinkingTheTwoSelectedModulesPointsDownstream)
{
    struct Case
    {
        const char *name;
        bool downstreamFirst;
        bool linkable;
    };
    const Case cases[] = {
        {"upstream selected first", false, true},
        {"downstream selected first: swapped", true, true},
        {"neither way: no link, and the status bar says why", false, false},
    };
    int number = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TElemMonth *month = NewMonth(number++);
        // When not linkable, a filling station ends a chain and a fuel chain starts one, by the
        // rules the refusals above state, so no direction works.
        TElement *up = Module(month, c.linkable ? "FuelChain1" : "FillingStation", 15, 30);
        TElement *down = Module(month, c.linkable ? "Conversion1" : "FuelChain2", 165, 30);
        ShowUnmodified(month);
        // Both branches must build the same initializer_list type for the conditional operator to
        // compile.
        SelectInOrder(c.downstreamFirst ? std::initializer_list<const TElement *>{down, up}
                                        : std::initializer_list<const TElement *>{up, down});
        // The action must be enabled with exactly these two blocks selected, or triggering it
        // would test nothing.
        ASSERT_TRUE(Action("ac__BlockEditLink2Blocks")->isEnabled());
        window->statusBar()->clearMessage();

        Action("ac__BlockEditLink2Blocks")->trigger();

        const QString said = window->statusBar()->currentMessage();
        EXPECT_EQ(said.isEmpty(), c.linkable) << said.toStdString();
        if (!c.linkable) {
            EXPECT_TRUE(said.contains(up->ModuleTitle()) && said.contains(down->ModuleTitle())) << said.toStdString();
        }
        EXPECT_EQ(up->Downstream().contains(down), c.linkable);
        // Whatever the selection order, a link is never made from the downstream module back to
        // the upstream one.
        EXPECT_FALSE(down->Downstream().contains(up));
        const QList<QPair<TElement *, TElement *>> expected =
            c.linkable ? QList<QPair<TElement *, TElement *>>{{up, down}} : QList<QPair<TElement *, TElement *>>{};
        EXPECT_EQ(LineEnds(), expected);
        EXPECT_EQ(up->IsModified(), c.linkable);
        EXPECT_EQ(down->IsModified(), c.linkable);
        // Save is enabled only once the link has modified the project.
        EXPECT_EQ(Action("ac__FileSave")->isEnabled(), c.linkable) << "closing would ask to save the link";
    }
}

TEST_F(DiagramEditor, DeletingTheMiddleBlockUnlinksBothNeighbours)
{
    TElemMonth *month = NewMonth();
    const QList<TElement *> chain = uitest::Chain(month, {"FuelChain1", "Conversion1", "LiquidFuelTrans"}, 15, 30);
    ShowUnmodified(month);
    SelectInOrder({chain[1]});

    ScriptedPrompter prompts;
    // The first Delete is answered No and the second Yes, in that order.
    prompts.ExpectMessage(DeleteQuestion, mbNo).ExpectMessage(DeleteQuestion, mbYes);
    QTest::keyClick(view, Qt::Key_Delete);
    // After No, both lines and all three modules are still there.
    EXPECT_EQ(view->Lines().size(), 2) << "No keeps everything";
    EXPECT_EQ(month->ChildCount(), 3);

    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(month->ChildCount(), 2);
    EXPECT_EQ(view->Blocks().size(), 2);
    EXPECT_TRUE(view->Lines().isEmpty());
    EXPECT_TRUE(chain[0]->Downstream().isEmpty());
    EXPECT_TRUE(chain[2]->Upstream().isEmpty());
    EXPECT_TRUE(project()->IsModified());
    // Deleting the only selected block leaves nothing for the action to act on.
    EXPECT_FALSE(Action("ac__BlockDelete")->isEnabled()) << "nothing selected any more";
}

TEST_F(DiagramEditor, DeletingASelectedLineOnlyUnlinks)
{
    TElemMonth *month = NewMonth();
    const QList<TElement *> chain = uitest::Chain(month, {"FuelChain1", "Conversion1"}, 15, 30);
    ShowUnmodified(month);
    view->ClearSelection();
    view->Lines().first()->setSelected(true);
    ASSERT_TRUE(Action("ac__BlockDelete")->isEnabled());
    ScriptedPrompter prompts;
    prompts.ExpectMessage(DeleteQuestion, mbYes);
    // Deleting a selected line removes the link only; both blocks stay and both ends are marked
    // modified.
    Action("ac__BlockDelete")->trigger();
    EXPECT_TRUE(prompts.Done());
    EXPECT_TRUE(chain[0]->Downstream().isEmpty());
    EXPECT_EQ(view->Blocks().size(), 2);
    EXPECT_TRUE(view->Lines().isEmpty());
    EXPECT_TRUE(chain[0]->IsModified());
    EXPECT_TRUE(chain[1]->IsModified());
}

TEST_F(DiagramEditor, LinkButtonLinksTheTwoSelectedOrLetsTheUserDrawOne)
{
    TElemMonth *month = NewMonth();
    TElement *chain = Module(month, "FuelChain1", 15, 30);
    TElement *plant = Module(month, "Conversion1", 165, 30);
    TElement *transport = Module(month, "LiquidFuelTrans", 315, 30);
    ShowUnmodified(month);
    auto *link = window->findChild<QToolButton *>(QStringLiteral("tbLink"));
    // Plant is selected before chain, yet the link runs from chain to plant, as the model's
    // direction requires.
    SelectInOrder({plant, chain});
    link->click();
    EXPECT_TRUE(chain->Downstream().contains(plant));
    EXPECT_FALSE(view->InLinkDraw());

    // With one block selected, the button enters drawing mode instead of linking.
    SelectInOrder({plant});
    link->click();
    EXPECT_TRUE(view->InLinkDraw());
    // Drawing mode: the drag may start anywhere on the block.
    Drag(BlockOf(plant)->sceneBoundingRect().center(), BlockOf(transport)->sceneBoundingRect().center());
    EXPECT_TRUE(plant->Downstream().contains(transport));
    // Drawing mode ends after one line, so each further line needs another click.
    EXPECT_FALSE(view->InLinkDraw()) << "one line per click";
    EXPECT_EQ(view->Lines().size(), 2);
}

TEST_F(DiagramEditor, ZoomCyclesAndTheWheelOnlyScrolls)
{
    TElemMonth *month = NewMonth();
    // A module at y 2400 makes the scene taller than the view, so the wheel has room to scroll.
    Module(month, "FuelChain1", 15, 2400);
    ShowUnmodified(month);
    auto *zoom = window->findChild<QComboBox *>(QStringLiteral("cbZoom"));
    QAction *next = window->findChild<QAction *>(QStringLiteral("tbZoom"));
    ASSERT_EQ(zoom->currentText(), QStringLiteral("100%"));
    // At 100 %, the last entry, the next step wraps round to 25 %, which is applied as the view's
    // scale.
    next->trigger();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("25%")) << "the first after the last";
    EXPECT_EQ(view->transform().m11(), 0.25);
    next->trigger();
    EXPECT_EQ(view->Zoom(), 50);
    zoom->setCurrentText(QStringLiteral("100%"));

    // Plain wheel and Ctrl-wheel must both scroll and leave the zoom at 100.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        const int before = view->verticalScrollBar()->value();
        // An angle delta of -120 is one notch down, which should raise the vertical scroll bar's
        // value.
        QWheelEvent wheel(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        EXPECT_GT(view->verticalScrollBar()->value(), before);
        EXPECT_EQ(view->Zoom(), 100);
        EXPECT_EQ(view->transform().m11(), 1.0);
    }

    // Escape gives up a pending insert.
    window->findChild<QAction *>(QStringLiteral("tbModule9"))->trigger();
    EXPECT_NE(window->Diagram().PendingModuleClass(), nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->InBlockInsert());
    EXPECT_EQ(window->Diagram().PendingModuleClass(), nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, At(QPointF(300, 30)));
    EXPECT_EQ(month->ChildCount(), 1);
}

// The editor form, as the registry would open it: the user types a caption
// and closes it.
QString g_typedCaption;
// Counts ShowModal calls across tests; EditingWithoutAFuelChainUpstreamOnlyWarns sets it to zero
// first.
int g_editorsShown = 0;

// ShowModal does the whole edit at once: it counts the call, writes g_typedCaption as the caption,
// reports EditorClosed and deletes itself.
class CaptionEditor : public IElementEditor
{
public:
    explicit CaptionEditor(TElement *element) : m_element(element) {}
    void BringToFront() override {}
    void ShowModal() override
    {
        ++g_editorsShown;
        m_element->CaptionProp()->SetAsText(g_typedCaption);
        m_element->EditorClosed();
        // The object owns itself, having been created with new by MakeCaptionEditor, so nothing
        // may touch it after ShowModal returns.
        delete this;
    }

private:
    TElement *m_element;
};

// Registered with SetEditorFactory by the tests that use it and removed with nullptr at their end;
// the first argument is ignored.
IElementEditor *MakeCaptionEditor(const QString &, TElement *element)
{
    return new CaptionEditor(element);
}

TEST_F(DiagramEditor, RefreshDrawsWhatTheMonthHoldsKeepingTheSelection)
{
    TElemMonth *month = NewMonth();
    const QList<TElement *> chain = uitest::Chain(month, {"FuelChain1", "Conversion1"}, 15, 30);
    ShowUnmodified(month);
    BlockOf(chain[0])->setSelected(true);

    // Behind the diagram's back: a module added and linked, a caption changed.
    TElement *added = Module(month, "LiquidFuelTrans", 225, 30);
    ASSERT_TRUE(chain[1]->LinkTo(added));
    chain[0]->CaptionProp()->SetAsText(QStringLiteral("North mill"));
    window->Diagram().Refresh();
    EXPECT_EQ(view->Blocks().size(), 3);
    EXPECT_EQ(view->Lines().size(), 2);
    ASSERT_NE(BlockOf(added), nullptr);
    EXPECT_EQ(BlockOf(added)->pos(), QPointF(225, 30));
    // The selection made before the Refresh survives the rebuild.
    EXPECT_EQ(window->Diagram().SelectedModules(), QList<TElement *>{chain[0]});
    EXPECT_EQ(BlockOf(chain[0])->Text(), QStringLiteral("North mill"));

    // Only a caption changed: the same blocks, the caption shown.
    TDiagramBlock *kept = BlockOf(chain[1]);
    chain[1]->CaptionProp()->SetAsText(QStringLiteral("Plant"));
    window->Diagram().Refresh();
    EXPECT_EQ(BlockOf(chain[1]), kept);
    EXPECT_EQ(kept->Text(), QStringLiteral("Plant"));
    EXPECT_EQ(window->Diagram().SelectedModules(), QList<TElement *>{chain[0]});
}

TEST_F(DiagramEditor, ToolBarInsertsAModuleThatShowsItsCaptionOnceEdited)
{
    SetEditorFactory(&MakeCaptionEditor);
    TElemMonth *month = NewMonth();
    ShowUnmodified(month);
    auto *tools = window->findChild<QToolBar *>(QStringLiteral("tbModules"));
    // tbModule1 is the fuel chain button, as the Kind check below confirms.
    QAction *fuelChainButton = tools->findChild<QAction *>(QStringLiteral("tbModule1"));
    ASSERT_NE(fuelChainButton, nullptr);

    fuelChainButton->trigger();
    EXPECT_TRUE(view->InBlockInsert());
    // (62, 47) lands at (60, 45); the drag test's 52 and 82 land at 45 and 75, and each of these
    // is a multiple of 15.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, At(QPointF(62, 47)));
    EXPECT_FALSE(view->InBlockInsert()) << "one block per button";
    EXPECT_EQ(window->Diagram().PendingModuleClass(), nullptr);

    ASSERT_EQ(month->ChildCount(), 1);
    TElement *added = month->ChildElement(0);
    EXPECT_EQ(added->Kind(), TKind::FuelChain1);
    EXPECT_TRUE(added->IsModified());
    ASSERT_EQ(view->Blocks().size(), 1);
    TDiagramBlock *block = view->Blocks().first();
    EXPECT_EQ(block->Element(), added);
    // A new module with no caption shows "-".
    EXPECT_EQ(block->Text(), QStringLiteral("-"));
    EXPECT_EQ(block->pos(), QPointF(60, 45)) << "on the grid";
    EXPECT_EQ(added->XPosProp()->AsInteger(), 60);
    EXPECT_EQ(added->YPosProp()->AsInteger(), 45);
    EXPECT_TRUE(window->EditActionsAreModules());

    // Run once with a caption and once with an empty one; either way the block must show what
    // CaptionText gives after the editor has closed.
    for (const QString &caption : {QStringLiteral("Wheat chain 7"), QString()}) {
        g_typedCaption = caption;
        block->setSelected(true);
        // Return on the selected block opens the editor through the registered factory.
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(block->Text(), added->CaptionText()) << "after the editor closed, as it then is";
    }
    EXPECT_EQ(g_editorsShown, 2);
    // Removed so that the factory does not reach other tests.
    SetEditorFactory(nullptr);
}

TEST_F(DiagramEditor, EditingWithoutAFuelChainUpstreamOnlyWarns)
{
    SetEditorFactory(&MakeCaptionEditor);
    g_editorsShown = 0;
    TElemMonth *month = NewMonth();
    TElement *plant = Module(month, "Conversion1", 15, 30);
    ShowUnmodified(month);
    SelectInOrder({plant});
    ScriptedPrompter prompts;
    prompts.ExpectMessage(LinkFirstText);
    // Without a fuel chain upstream, Return shows only the warning: no editor opens and nothing is
    // modified.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(g_editorsShown, 0);
    EXPECT_FALSE(project()->IsModifiedDeep());
    SetEditorFactory(nullptr);
}

TEST_F(DiagramEditor, PlainLettersRunTheirActionsOnlyWhenEnabled)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *action;
    };
    // V is tried with and without Ctrl; both must reach the paste action.
    const Case cases[] = {
        {Qt::Key_V, Qt::NoModifier, "ac__BlockPaste"},     {Qt::Key_V, Qt::ControlModifier, "ac__BlockPaste"},
        {Qt::Key_C, Qt::NoModifier, "ac__BlockCopy"},      {Qt::Key_X, Qt::NoModifier, "ac__BlockCut"},
        {Qt::Key_A, Qt::NoModifier, "ac__BlockSelectAll"},
    };
    TElemMonth *month = NewMonth();
    Module(month, "FuelChain1", 15, 30);
    ShowUnmodified(month);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QKeySequence(c.key | c.modifiers).toString(), c.action).toStdString());
        // Cut and paste act for real: one module of those there now is selected.
        if (month->ChildCount() == 0)
            Module(month, "FuelChain1", 15, 30);
        // Refresh gives a module added since the last showing its block before it is selected.
        window->Diagram().Refresh();
        window->Diagram().SelectModules({month->ChildElement(0)});
        QAction *action = Action(c.action);
        QSignalSpy runs(action, &QAction::triggered);
        // Disabled, the key must not trigger the action; enabled again, one press triggers it
        // exactly once.
        action->setEnabled(false);
        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(runs.size(), 0) << "disabled";
        action->setEnabled(true);
        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(runs.size(), 1);
    }
    window->UpdateUIState();
}

TEST_F(DiagramEditor, MovesAreWrittenBackAndViewingModifiesNothing)
{
    TElemMonth *first = NewMonth(1);
    const QList<TElement *> chain = uitest::Chain(first, {"FuelChain1", "Conversion1"}, 15, 30);
    TElement *unplaced = Module(first, "Generic", -1, -1);
    TElemMonth *second = NewMonth(2);
    Module(second, "FuelChain2", 300, 300);
    // Saved and opened again, so the test works on elements read back from the file.
    const QString file = program.FilePath(QStringLiteral("months.ruq"));
    program.dm->SaveProject(file);
    window->OpenProjectFile(file);
    // The first and second months of the first year of the reopened project.
    TElemMonth *month = static_cast<TElemMonth *>(program.dm->Project()->ChildElement(0)->ChildElement(0));
    TElemMonth *other = static_cast<TElemMonth *>(program.dm->Project()->ChildElement(0)->ChildElement(1));

    // Switching between months and to the project page and back must write no position.
    Show(month);
    Show(other);
    window->ShowProjectPage();
    Show(month);
    EXPECT_FALSE(program.dm->Project()->IsModifiedDeep()) << "viewing months writes no position";
    EXPECT_FALSE(Action("ac__FileSave")->isEnabled());

    // Selecting the shown month again keeps the diagram as it is.
    TElement *plant = month->ChildElement(1);
    // QPointer goes null if the block is deleted, so the comparison below would catch a rebuilt
    // diagram.
    const QPointer<TDiagramBlock> block = BlockOf(plant);
    // The block moves without the element being told; reselecting the same month must keep both
    // the block and the stored 120.
    block->setPos(block->pos() + QPointF(40, 0)); // a move the window was not told of
    block->SetUserMoved();
    window->ProjectTree().Select(month);
    window->UpdateUIState();
    EXPECT_EQ(BlockOf(plant), block.data());
    EXPECT_EQ(plant->XPosProp()->AsInteger(), 120);

    // Clearing writes what the user moved, and only that.
    Show(other);
    // The stored 120 plus 40 is 160; the expected 165 is the multiple of 15 nearest to it, as with
    // the drag below.
    EXPECT_EQ(plant->XPosProp()->AsInteger(), 165);
    EXPECT_TRUE(plant->IsModified());
    // Only the moved block is written, so the fuel chain module stays unmodified and the unplaced
    // module keeps -1.
    EXPECT_FALSE(month->ChildElement(0)->IsModified());
    EXPECT_EQ(month->ChildElement(2)->XPosProp()->AsInteger(), -1);

    // A drag writes at once and snaps to the grid.
    Show(month);
    TDiagramBlock *chainBlock = BlockOf(month->ChildElement(0));
    const QPointF centre = chainBlock->sceneBoundingRect().center();
    // The centre moves by (37, 52) from (15, 30); the block lands at (45, 75) and the position is
    // written at once.
    Drag(centre, centre + QPointF(37, 52));
    EXPECT_EQ(chainBlock->pos(), QPointF(15 + 30, 30 + 45));
    EXPECT_EQ(month->ChildElement(0)->XPosProp()->AsInteger(), 45);
    EXPECT_EQ(month->ChildElement(0)->YPosProp()->AsInteger(), 75);
    EXPECT_TRUE(month->ChildElement(0)->IsModified());
    EXPECT_EQ(LineEnds().size(), 1);
    // The line starts at the middle of the block's right edge: 45 + 75 across and 75 + 37.5 down.
    EXPECT_EQ(view->Lines().first()->path().elementAt(0), QPointF(45 + 75, 75 + 37.5)) << "the line follows";
    // The checks above read the reopened elements through month, not through these.
    Q_UNUSED(chain);
    Q_UNUSED(unplaced);
}

TEST_F(DiagramEditor, HoverLabelsShowTheModuleUnderTheMouse)
{
    TElemMonth *month = NewMonth();
    TElement *chain = Module(month, "FuelChain1", 15, 30);
    ShowUnmodified(month);
    auto *info = window->findChild<QLabel *>(QStringLiteral("laModuleInfo"));
    auto *results = window->findChild<QLabel *>(QStringLiteral("laIntermediateResults"));
    // Hovering on the block fills both labels; hovering at (400, 400), away from the block at (15,
    // 30), empties them.
    uitest::HoverAt(view->viewport(), At(BlockOf(chain)->sceneBoundingRect().center()));
    EXPECT_EQ(info->text(), QStringLiteral("Module: ") + chain->HintHeader());
    EXPECT_TRUE(results->text().startsWith(QStringLiteral("<b>Intermediate results:</b><br><br>")));
    uitest::HoverAt(view->viewport(), At(QPointF(400, 400)));
    EXPECT_TRUE(info->text().isEmpty());
    EXPECT_TRUE(results->text().isEmpty());
}

// The labels follow the model while the mouse rests on a block: a chain
// linked under the mouse shows the results (and the reason for "---") of
// the chain it now is, as its form and the reports do. On the shipped UK
// defaults, whose chains have reasons to give.
TEST(DiagramLabels, FollowAChangeMadeUnderTheMouse)
{
    // Uses the shipped defaults file, given by a path relative to the test's working directory.
    MainWindowProgram program(QStringLiteral("../../data/defaults.xml"));
    program.QuietStart();
    TfmMain &window = program.Start();
    auto *view = window.findChild<TDiagramView *>(QStringLiteral("atDesign"));
    auto *results = window.findChild<QLabel *>(QStringLiteral("laIntermediateResults"));
    TElemMonth *month = DiagramMonth(program.dm->Project(), 1);
    TElement *chain = Module(month, "FuelChain1", 15, 30);
    TElement *step = Module(month, "Generic", 150, 30);
    ASSERT_NE(month->DefaultsVersion(), nullptr);
    // The fuel type is set by looking up the item with this text in the FuelTypeProduced map and
    // storing its GUID; ApplyDefaults then fills the month from the defaults.
    const TDefMap *fuels = month->DefaultsVersion()->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
    chain->FindProperty(QStringLiteral("FuelTypeProduced"))
        ->SetAsText(fuels->ItemGuid(fuels->IndexOfItemText(QStringLiteral("Biodiesel (FAME)"))));
    month->ApplyDefaults(false);
    window.RefreshProjectTree(month);
    window.UpdateUIState();
    ASSERT_EQ(window.Diagram().ShownMonth(), month);
    const auto blockOf = [](const TElement *element) { return dynamic_cast<TDiagramBlock *>(element->Block()); };
    const QString heading = QStringLiteral("<b>Intermediate results:</b><br><br>");

    uitest::HoverAt(view->viewport(), view->mapFromScene(blockOf(chain)->sceneBoundingRect().center()));
    // The chain's hint before linking, kept to show that linking changes it.
    const QString alone = chain->ResultsHint();
    EXPECT_EQ(results->text(), heading + alone);
    view->ClearSelection();
    blockOf(chain)->setSelected(true);
    blockOf(step)->setSelected(true);
    window.Action(QStringLiteral("ac__BlockEditLink2Blocks"))->trigger();
    ASSERT_EQ(chain->Downstream().size(), 1);
    EXPECT_NE(chain->ResultsHint(), alone) << "linked, the chain has another reason";
    // The label must follow the change while the mouse rests on the block, without a new hover.
    EXPECT_EQ(results->text(), heading + chain->ResultsHint());
}

TEST_F(DiagramEditor, TwoBlockChainPixelsAtFullSize)
{
    TElemMonth *month = NewMonth();
    const QList<TElement *> chain = uitest::Chain(month, {"FuelChain1", "Conversion1"}, 30, 45);
    // Set on the property before showing, so the block appears at x 210 without any move being
    // made.
    chain[1]->XPosProp()->SetAsInteger(210);
    ShowUnmodified(month);
    view->ClearSelection();
    // Lets the viewport paint before it is grabbed.
    QApplication::processEvents();
    const QImage shot = view->viewport()->grab().toImage();
    uitest::SaveScreenshot(shot, QStringLiteral("diagram-two-blocks-100"));
    // The connector's colour, which every sample along it must match exactly.
    const QColor line(112, 122, 104);
    // The connector: right from (105, 82.5) to the middle, down nothing, on to the arrow.
    for (int x = 110; x < 195; x += 5)
        EXPECT_EQ(shot.pixelColor(x, 82), line) << "x " << x;
    // The arrow head's tip at the left edge of the second block.
    EXPECT_EQ(shot.pixelColor(206, 82), line);
    // The blocks cover 75 x 75 from their stored positions and no more.
    const QRectF first = BlockOf(chain[0])->mapRectToScene(QRectF(0, 0, 75, 75));
    // The first block covers x 30 to 105 and y 45 to 120; the connector runs at y 82.5, the middle
    // of the block.
    EXPECT_EQ(first, QRectF(30, 45, 75, 75));
    // Treats white and the grey (160, 160, 160) as background; any other colour counts as ink.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (shot.pixelColor(x, y) != Qt::white && shot.pixelColor(x, y) != QColor(160, 160, 160))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(30, 45, 105, 120));
    // Rows from 124 to 139, starting 4 pixels below the block's bottom at 120, must show no ink.
    EXPECT_FALSE(inked(30, 124, 105, 140)) << "nothing below the block";
    EXPECT_EQ(BlockOf(chain[0])->Text(), QStringLiteral("-"));
}

// What a person sees: a month with a full liquid chain and a gaseous chain
// at 80 % and 100 %, one module warning, the labels of the module under the
// mouse filled.
TEST(DiagramScreenshots, FullMonthAtBothZooms)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    // TwoChainMonth fills the month with the 14 blocks asserted below.
    TElemMonth *month = DiagramMonth(program.dm->Project(), 3);
    uitest::TwoChainMonth(month);
    month->ChildElement(3)->CaptionProp()->SetAsText(QStringLiteral("Lorry to the mill at Hull"));
    window.RefreshProjectTree(month);
    window.UpdateUIState();
    auto *view = window.findChild<TDiagramView *>(QStringLiteral("atDesign"));
    ASSERT_EQ(view->Blocks().size(), 14);
    // One module warning, as its element would when all its data are defaults.
    auto *warned = static_cast<TDiagramBlock *>(month->ChildElement(4)->Block());
    // The second argument turns on the warning look for this block.
    warned->SetPicture(month->ChildElement(4)->ModuleImageIndex(), true);
    auto *zoom = window.findChild<QComboBox *>(QStringLiteral("cbZoom"));
    for (const char *percent : {"80%", "100%"}) {
        zoom->setCurrentText(QLatin1String(percent));
        // The mouse rests on the warned block, so the labels are filled in the screenshot.
        uitest::HoverAt(view->viewport(), view->mapFromScene(warned->sceneBoundingRect().center()));
        ASSERT_FALSE(window.findChild<QLabel *>(QStringLiteral("laModuleInfo"))->text().isEmpty());
        QApplication::processEvents();
        // chopped(1) drops the "%", giving names such as diagram-month-80.
        uitest::Screenshot(&window, QStringLiteral("diagram-month-%1").arg(QString::fromLatin1(percent).chopped(1)));
    }
}

} // namespace
