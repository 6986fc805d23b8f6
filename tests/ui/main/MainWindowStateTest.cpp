// The main window's state: which actions the facts enable (the rule as a
// table), the captions and visibilities that go with it, and the window
// putting that state on its actions, menus and tool bar.

#include "MainWindowSupport.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "uElemProject.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolBar>

namespace {

// An empty optional of TKind: the "nothing selected" row of the paste table below, where
// SelectedKind names no kind.
constexpr std::optional<TKind> None;

// Enabled whatever the facts (ac__HelpUpdateDefaults and ac__HelpUpgrade
// included: their online side is another matter).
const QStringList Always = {"ac__FileNew",
                            "ac__FileOpen",
                            "ac__FileQuit",
                            "ac__BlockImportFromFile",
                            "ac__BlockImportFromModel",
                            "ac__BlockImportFromCSV",
                            "ac__ReportProjects",
                            "ac__OptionsDefaultValues",
                            "ac__SelectScheme",
                            "ac__HelpSearch",
                            "ac__HelpUpdateDefaults",
                            "ac__HelpUpgrade",
                            "ac__HelpAbout"};

// The facts of an open project that every case below starts from: default country and fuel type
// selected and a supplier company type. Whether it is modified is the only choice; the other
// fields keep TUIFacts' defaults.
TUIFacts OpenProject(bool modified = false)
{
    TUIFacts f;
    f.HasProject = true;
    f.Modified = modified;
    f.CountrySelected = f.FuelTypeSelected = true;
    f.CompanyType = ctRenewableSupplier;
    return f;
}

// Walks the rule's Enabled map and keeps each name whose value is true and that Always does not
// hold. An action the map names as false, or does not name at all, is left out. The list is
// sorted, so comparing it with a sorted expectation does not depend on the order the map yields
// its keys.
QStringList EnabledBeyondAlways(const TUIState &state)
{
    QStringList names;
    for (auto it = state.Enabled.begin(); it != state.Enabled.end(); ++it)
        if (it.value() && !Always.contains(it.key()))
            names << it.key();
    names.sort();
    return names;
}

// Each case is one set of facts and the actions it enables beyond Always. The loop also checks
// that Always stays enabled, that CanAddYear agrees with ac__FileNewYear, and which visibilities
// and page go with the facts.
TEST(MainWindowState, ActionsFollowProjectSelectionAndCompanyType)
{
    struct Case
    {
        const char *name;
        TUIFacts facts;
        QStringList enabled; // besides Always
    };
    // Copies the facts, applies the change to the copy and returns it, so each case reads as
    // OpenProject() with one difference written in place.
    auto with = [](TUIFacts f, auto change) {
        change(f);
        return f;
    };
    // The table expects these two together or not at all. They come with a company type (-1 drops
    // them, 255 keeps them) and both default selections; dropping either selection drops them too.
    const QStringList yearActions = {"ac__FileNewYear", "ac__FileNewYearFromFile"};
    // Only "modified" adds ac__FileSave. With no project nothing beyond Always is enabled, not
    // even ac__FileSaveAs.
    const Case cases[] = {
        {"no project", TUIFacts(), {}},
        {"unmodified", OpenProject(), yearActions + QStringList{"ac__FileSaveAs"}},
        {"modified", OpenProject(true), yearActions + QStringList{"ac__FileSave", "ac__FileSaveAs"}},
        {"no company type", with(OpenProject(), [](TUIFacts &f) { f.CompanyType = -1; }), {"ac__FileSaveAs"}},
        {"company type 255", with(OpenProject(), [](TUIFacts &f) { f.CompanyType = 255; }),
         yearActions + QStringList{"ac__FileSaveAs"}},
        {"generator", with(OpenProject(), [](TUIFacts &f) { f.CompanyType = ctBioliquidsGenerator; }),
         yearActions + QStringList{"ac__FileSaveAs"}},
        {"Irish supplier", with(OpenProject(), [](TUIFacts &f) { f.CompanyType = ctIrishSupplier; }),
         yearActions + QStringList{"ac__FileSaveAs"}},
        {"no default country", with(OpenProject(), [](TUIFacts &f) { f.CountrySelected = false; }), {"ac__FileSaveAs"}},
        {"no default fuel type",
         with(OpenProject(), [](TUIFacts &f) { f.FuelTypeSelected = false; }),
         {"ac__FileSaveAs"}},
        {"project selected", with(OpenProject(), [](TUIFacts &f) { f.SelectedKind = TKind::Project; }),
         yearActions + QStringList{"ac__FileSaveAs"}},
        {"year selected", with(OpenProject(), [](TUIFacts &f) { f.SelectedKind = TKind::Year; }),
         yearActions + QStringList{"ac__FileSaveAs", "ac__FileNewMonth", "ac__FileNewMonthFromFile", "ac__FilePrint",
                                   "ac__ElemEdit", "ac__ElemCopy", "ac__ElemDelete", "ac__ReportAnnual"}},
        {"month selected", with(OpenProject(), [](TUIFacts &f) { f.SelectedKind = TKind::Month; }),
         yearActions + QStringList{"ac__FileSaveAs", "ac__FileNewMonth", "ac__FileNewMonthFromFile", "ac__FilePrint",
                                   "ac__ElemEdit", "ac__ElemCut", "ac__ElemCopy", "ac__ElemDelete", "ac__ReportAnnual",
                                   "ac__ReportMonthlyCSV"}},
        {"month selected, no company type",
         with(OpenProject(),
              [](TUIFacts &f) {
                  // Only the company type differs from "month selected". The expected list loses
                  // the year actions and both New month actions, but keeps print, the element
                  // actions and both reports.
                  f.SelectedKind = TKind::Month;
                  f.CompanyType = -1;
              }),
         {"ac__FileSaveAs", "ac__FilePrint", "ac__ElemEdit", "ac__ElemCut", "ac__ElemCopy", "ac__ElemDelete",
          "ac__ReportAnnual", "ac__ReportMonthlyCSV"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rule is a pure function of the facts, so no window is needed here.
        const TUIState state = ComputeUIState(c.facts);
        // Sorted like EnabledBeyondAlways' result; otherwise the comparison would depend on the
        // order each case lists its names in.
        QStringList expected = c.enabled;
        expected.sort();
        EXPECT_EQ(EnabledBeyondAlways(state), expected);
        for (const QString &name : Always)
            EXPECT_TRUE(state.Enabled.value(name)) << name.toStdString();
        // The flag must agree with the action in every case. With month selected and no company
        // type, for example, both are off.
        EXPECT_EQ(state.CanAddYear, c.enabled.contains(QStringLiteral("ac__FileNewYear")));
        // Only the generator company type hides the annual report and the CSV import. The other
        // types, -1 and 255 included, leave both shown.
        const bool generator = c.facts.CompanyType == ctBioliquidsGenerator;
        EXPECT_EQ(state.ReportAnnualVisible, !generator);
        EXPECT_EQ(state.CsvImportVisible, !generator);
        // None of these facts sets HasYear, and the captions test below shows the group hidden
        // once it is set.
        EXPECT_EQ(state.NewProjectGroupVisible, true) << "no project has a year here";
        // Project selects the Project page, Year the data sheet results, and Month the diagram's
        // design page. With no selection the rule answers Keep, and the shown page stays.
        EXPECT_EQ(state.Page, c.facts.SelectedKind == TKind::Project ? TMainPage::Project
                              : c.facts.SelectedKind == TKind::Year  ? TMainPage::DataSheetResults
                              : c.facts.SelectedKind == TKind::Month ? TMainPage::Design
                                                                     : TMainPage::Keep);
    }
}

// Crosses the four selections with the four clipboard kinds: 0 nothing, 1 modules, 2 a year, 3 a
// month. Read from the table: a year pastes into the project or a year, and a month pastes into a
// year or a month. Modules never paste into the tree.
TEST(MainWindowState, PasteFollowsClipboardKindAndSelection)
{
    // Rows: nothing, the project, a year, a month selected; columns: the
    // clipboard holds nothing, modules, a year, a month.
    const bool elementPaste[4][4] = {{false, false, false, false},
                                     {false, false, true, false},
                                     {false, false, true, true},
                                     {false, false, false, true}};
    // Indexed like the table's rows, so selections[kind] is the selection of row kind.
    const std::optional<TKind> selections[4] = {None, TKind::Project, TKind::Year, TKind::Month};
    for (int kind = 0; kind < 4; ++kind)
        for (int clip = 0; clip <= 3; ++clip) {
            SCOPED_TRACE(testing::Message() << "selection " << kind << ", clipboard " << clip);
            TUIFacts f = OpenProject();
            f.SelectedKind = selections[kind];
            // The clipboard kind is a plain number, used in the table's column order.
            f.ClipboardKind = clip;
            const TUIState state = ComputeUIState(f);
            EXPECT_EQ(state.Enabled.value(QStringLiteral("ac__ElemPaste")), elementPaste[kind][clip]);
            // Modules paste only into the diagram a month shows: modules or a month.
            EXPECT_EQ(state.Enabled.value(QStringLiteral("ac__BlockPaste")),
                      selections[kind] == TKind::Month && (clip == 1 || clip == 3));
        }
}

// By the case names, the three diagram values go as the count of selected modules, whether
// anything is selected, and whether the diagram has anything. Edit needs exactly one module, link
// editing exactly two, and delete any selection, a line included. Select all needs only a diagram
// that is not empty, and none of these is enabled on another page.
TEST(MainWindowState, DiagramActionsFollowItsSelection)
{
    const QStringList diagramActions = {"ac__BlockEdit",      "ac__BlockCut",    "ac__BlockCopy",
                                        "ac__BlockSelectAll", "ac__BlockDelete", "ac__BlockEditLink2Blocks"};
    const struct
    {
        const char *name;
        TMainPage page;
        TDiagramFacts diagram;
        QStringList enabled;
    } cases[] = {
        {"empty diagram", TMainPage::Design, {0, false, false}, {}},
        {"nothing selected", TMainPage::Design, {0, false, true}, {"ac__BlockSelectAll"}},
        {"a line selected", TMainPage::Design, {0, true, true}, {"ac__BlockSelectAll", "ac__BlockDelete"}},
        {"one module",
         TMainPage::Design,
         {1, true, true},
         {"ac__BlockEdit", "ac__BlockCut", "ac__BlockCopy", "ac__BlockSelectAll", "ac__BlockDelete"}},
        {"two modules",
         TMainPage::Design,
         {2, true, true},
         {"ac__BlockCut", "ac__BlockCopy", "ac__BlockSelectAll", "ac__BlockDelete", "ac__BlockEditLink2Blocks"}},
        {"another page", TMainPage::Project, {2, true, true}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TUIFacts f = OpenProject();
        f.Page = c.page; // nothing selected in the tree: the page stays
        f.Diagram = c.diagram;
        const TUIState state = ComputeUIState(f);
        // Only the six diagram actions are compared; the others follow the rules checked above.
        for (const QString &name : diagramActions)
            EXPECT_EQ(state.Enabled.value(name), c.enabled.contains(name)) << name.toStdString();
    }
}

// One set of facts, taken first as it is, then with four facts changed, and last with no project
// at all.
TEST(MainWindowState, CaptionsLabelsAndCompanyTypesFollowSchemeAndProject)
{
    TUIFacts f = OpenProject();
    f.VersionText = QStringLiteral("1.0 (build 100)");
    f.ProjectCaption = QStringLiteral("Acme");
    f.FuelTypeText = QStringLiteral("Biodiesel");
    f.HasDefaults = true;
    f.DefaultsLastmodification = QStringLiteral("20150601000000");
    f.HasPassword = true;
    f.HasYear = true;
    // SchemeType keeps its default here, and the UK captions and company types are what come of
    // it.
    TUIState uk = ComputeUIState(f);
    EXPECT_EQ(uk.UpdateDefaultsCaption, QStringLiteral("Check for &background data updates for UK version..."));
    EXPECT_TRUE(uk.UKCompanyTypesVisible);
    EXPECT_FALSE(uk.IrishCompanyTypeVisible);
    // The panel caption is the project caption, a colon and the fuel type text.
    EXPECT_EQ(uk.PanelCaption, QStringLiteral("Acme: Biodiesel"));
    EXPECT_EQ(uk.VersionLabel, QStringLiteral("ver 1.0 (build 100)"));
    EXPECT_EQ(uk.DefaultsLabel, QStringLiteral("20150601000000"));
    EXPECT_EQ(uk.PasswordText, QStringLiteral("The project is protected"));
    EXPECT_TRUE(uk.LastModificationLabel.isEmpty()) << "never saved";
    // Hidden because HasYear is set, unlike the tables above and the empty facts below.
    EXPECT_FALSE(uk.NewProjectGroupVisible);
    EXPECT_FALSE(uk.CountryPink || uk.FuelTypePink);

    // The other facts stay as above. Clearing the country selection colours only the country pink;
    // the fuel type stays plain.
    f.SchemeType = stIrish;
    f.HasDefaults = false;
    f.HasPassword = false;
    f.CountrySelected = false;
    const TUIState irish = ComputeUIState(f);
    EXPECT_EQ(irish.UpdateDefaultsCaption, QStringLiteral("Check for &background data updates for Irish version..."));
    EXPECT_FALSE(irish.UKCompanyTypesVisible);
    EXPECT_TRUE(irish.IrishCompanyTypeVisible);
    EXPECT_EQ(irish.DefaultsLabel, QStringLiteral("No background data"));
    EXPECT_EQ(irish.PasswordText, QStringLiteral("The project is unprotected"));
    EXPECT_TRUE(irish.CountryPink);
    EXPECT_FALSE(irish.FuelTypePink);

    const TUIState none = ComputeUIState(TUIFacts());
    EXPECT_TRUE(none.PanelCaption.isEmpty());
    EXPECT_TRUE(none.NewProjectGroupVisible);
}

// One entry per action: "-" for a visible separator, "(-)" for a hidden one, else the object name.
// An unnamed action gives an empty string, as the File menu and the tree popup below show.
QStringList MenuNames(const QMenu *menu)
{
    QStringList names;
    for (const QAction *a : menu->actions())
        names << (a->isSeparator() ? (a->isVisible() ? QStringLiteral("-") : QStringLiteral("(-)")) : a->objectName());
    return names;
}

TEST(MainWindowState, WindowPutsTheStateOnItsActions)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    // The window is made active so that the Ctrl+S key clicks below reach the window's shortcut.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction *save = window.Action(QStringLiteral("ac__FileSave"));

    // Every action as the rule says, unless its handler is not there yet.
    auto expectStateOnActions = [&] {
        const TUIState state = ComputeUIState(window.GatherUIFacts());
        for (auto it = state.Enabled.begin(); it != state.Enabled.end(); ++it) {
            const QAction *action = window.Action(it.key());
            // Inside the lambda this ends only the lambda's run, not the test.
            ASSERT_NE(action, nullptr) << it.key().toStdString();
            if (action->isEnabled()) {
                EXPECT_TRUE(it.value()) << it.key().toStdString();
            }
        }
        for (const char *handled : {"ac__FileNew", "ac__FileOpen", "ac__FileSave", "ac__FileSaveAs", "ac__FileQuit",
                                    "ac__SelectScheme", "ac__HelpSearch", "ac__HelpAbout", "ac__OptionsDefaultValues"})
            EXPECT_EQ(window.Action(QLatin1String(handled))->isEnabled(), state.Enabled.value(QLatin1String(handled)))
                << handled;
    };
    expectStateOnActions();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(window.Action(QStringLiteral("ac__FileNewYear"))->isEnabled())
        << "a new project has its first fuel type and country and the scheme's company type";
    EXPECT_FALSE(window.Action(QStringLiteral("ac__HelpUpgrade"))->isEnabled()) << "no online updates yet";

    // Ctrl+S on an unmodified project does nothing (no prompt comes).
    ScriptedPrompter prompts;
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    // The project is marked modified by hand. The window is then asked to gather its facts again
    // and apply them before the next check.
    program.dm->Project()->SetModified();
    window.UpdateUIState();
    expectStateOnActions();
    EXPECT_TRUE(save->isEnabled());
    prompts.ExpectSaveFile(QString()); // a project never saved asks for its file
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompts.Done());

    // The wizards become available with online updates that offer them.
    program.checks->wizards = true;
    window.UpdateUIState();
    EXPECT_TRUE(window.Action(QStringLiteral("ac__HelpUpgrade"))->isEnabled());
    EXPECT_EQ(window.Action(QStringLiteral("ac__HelpUpdateDefaults"))->text(),
              QStringLiteral("Check for &background data updates for UK version..."));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Tessaly 1.0 (build 100) - UK version")));
}

TEST(MainWindowState, EditMenuAndToolButtonsSwitchBetweenElementsAndModules)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    const QMenu *edit = window.findChild<QMenu *>(QStringLiteral("meEdit"));
    const QToolBar *tools = window.findChild<QToolBar *>(QStringLiteral("tbMain"));
    // True when the tool bar holds the named action itself, not a copy or a button for it.
    auto inToolBar = [&](const char *name) { return tools->actions().contains(window.Action(QLatin1String(name))); };

    // The element list has a hidden separator where the module list has a shown one, and
    // ac__ElemSelectAll is hidden, as checked further down.
    const QStringList elements = {"ac__ElemEdit",      "-",   "ac__ElemCut",   "ac__ElemCopy", "ac__ElemPaste", "-",
                                  "ac__ElemSelectAll", "(-)", "ac__ElemDelete"};
    const QStringList modules = {"ac__BlockEdit",      "-", "ac__BlockCut",   "ac__BlockCopy", "ac__BlockPaste", "-",
                                 "ac__BlockSelectAll", "-", "ac__BlockDelete"};
    EXPECT_EQ(MenuNames(edit), elements);
    EXPECT_TRUE(inToolBar("ac__ElemEdit") && inToolBar("ac__ElemDelete"));

    // Swaps both the Edit menu and the tool bar's edit buttons to the module actions.
    window.SwitchEditActions(true);
    EXPECT_EQ(MenuNames(edit), modules);
    EXPECT_TRUE(inToolBar("ac__BlockEdit") && inToolBar("ac__BlockDelete"));
    EXPECT_FALSE(inToolBar("ac__ElemEdit") || inToolBar("ac__ElemDelete"));
    // The tool buttons keep their place: after New month and its separator.
    const QList<QAction *> bar = tools->actions();
    EXPECT_EQ(bar.indexOf(window.Action(QStringLiteral("ac__BlockEdit"))),
              bar.indexOf(window.Action(QStringLiteral("ac__FileNewMonth"))) + 2);

    // Leaving the diagram page brings the element actions back.
    TUIState onDiagram;
    onDiagram.Page = TMainPage::Design;
    window.ApplyUIState(onDiagram);
    window.SwitchEditActions(true);
    TUIState onProject;
    onProject.Page = TMainPage::Project;
    window.ApplyUIState(onProject);
    EXPECT_FALSE(window.EditActionsAreModules());
    EXPECT_EQ(MenuNames(edit), elements);
    EXPECT_TRUE(inToolBar("ac__ElemEdit") && inToolBar("ac__ElemDelete"));
}

TEST(MainWindowState, MenusToolBarAndPopupsInTheirOrder)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    auto menu = [&](const char *name) { return MenuNames(window.findChild<QMenu *>(QLatin1String(name))); };
    EXPECT_EQ(menu("meFile"),
              QStringList({"ac__FileNew", "ac__FileOpen", "", "-", "ac__FileNewYear", "ac__FileNewMonth", "-",
                           "ac__FileSave", "ac__FileSaveAs", "-", "ac__FileQuit"}));
    EXPECT_EQ(menu("meReports"), QStringList({"ac__ReportProjects", "ac__ReportDetailed", "ac__ReportData", "-",
                                              "ac__ReportMonthlyCSV", "ac__ReportAnnual"}));
    EXPECT_EQ(menu("meOptions"), QStringList({"ac__OptionsDefaultValues", "meOptionsAutoOpenLastProject",
                                              "meOptionShowsplashscreenOnStart", "ac__SelectScheme"}));
    EXPECT_EQ(menu("meHelp"), QStringList({"ac__HelpIndex", "ac__HelpSearch", "-", "ac__HelpUpdateDefaults",
                                           "ac__HelpUpgrade", "-", "ac__HelpAbout"}));
    EXPECT_EQ(menu("pmProjectTree"),
              QStringList({"", "", "-", "ac__ElemEdit", "-", "ac__ElemCut", "ac__ElemCopy", "ac__ElemPaste", "-",
                           "ac__ElemDelete", "-", "ac__ReportMonthlyCSV"}));
    EXPECT_EQ(menu("pmDiagram"),
              QStringList({"ac__BlockEdit", "-", "ac__BlockCut", "ac__BlockCopy", "ac__BlockPaste", "-",
                           "ac__BlockDelete", "-", "ac__BlockEditLink2Blocks", "-", "ac__BlockImportFromFile",
                           "ac__BlockImportFromModel", "ac__BlockImportFromCSV"}));
    // A fresh program has no recent files, so the submenu holds nothing and is disabled.
    EXPECT_EQ(MenuNames(window.findChild<QMenu *>(QStringLiteral("meFileOpenRecent"))), QStringList());
    EXPECT_FALSE(window.findChild<QMenu *>(QStringLiteral("meFileOpenRecent"))->isEnabled()) << "empty";
    QStringList tools;
    // Unlike MenuNames, every separator here reads "-", shown or not.
    for (const QAction *a : window.findChild<QToolBar *>(QStringLiteral("tbMain"))->actions())
        tools << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(tools, QStringList({"ac__FileNew", "ac__FileOpen", "ac__FileSave", "ac__FilePrint", "-",
                                  "ac__FileNewYear", "ac__FileNewMonth", "-", "ac__ElemEdit", "ac__ElemDelete", "-",
                                  "ac__OptionsDefaultValues"}));
    EXPECT_EQ(window.Action(QStringLiteral("ac__HelpAbout"))->text(), QStringLiteral("&About Tessaly..."));
    EXPECT_EQ(window.Action(QStringLiteral("ac__FileSave"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    // Both actions exist in the menus above but are hidden.
    EXPECT_FALSE(window.Action(QStringLiteral("ac__ElemSelectAll"))->isVisible());
    EXPECT_FALSE(window.Action(QStringLiteral("ac__ReportDetailed"))->isVisible());
}

// The tags 1 to 15 map to a module class each; 0, 16 and -1 map to none.
TEST(MainWindowState, ModuleClassOfTag)
{
    const struct
    {
        int tag;
        const char *type; // nullptr: none
    } cases[] = {{0, nullptr},           {1, "FuelChain1"},      {2, "FuelChain2"},
                 {3, "CropProduction1"}, {4, "CropProduction2"}, {5, "DryingStorage"},
                 {6, "FeedstockTrans"},  {7, "LiquidFuelTrans"}, {8, "GaseousFuelTrans"},
                 {9, "Conversion1"},     {10, "Conversion2"},    {11, "Conversion3"},
                 {12, "ConversionETBE"}, {13, "BlendingDepot"},  {14, "FillingStation"},
                 {15, "Generic"},        {16, nullptr},          {-1, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        const TElementClass *found = ModuleClassOfTag(c.tag);
        // A null type name means no class is expected, and the TypeName check is skipped.
        if (!c.type) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        // Stops the case before a null class would be read on the next line.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->TypeName, QLatin1String(c.type));
    }
}

} // namespace

namespace {

// The window with one of its menus open at a point of the window, as a
// person sees it (the offscreen screen may be smaller than the window).
QImage WithMenuOpen(QWidget &window, QMenu &menu, QPoint at)
{
    // The popup is a window of its own, so a grab of the main window leaves it out. The menu's own
    // grab is painted on top at the same point. The painter is ended before the image is returned,
    // and the menu is hidden so the next one opens alone.
    menu.popup(window.mapToGlobal(at));
    QTest::qWait(10);
    QImage shot = window.grab().toImage();
    QPainter painter(&shot);
    painter.drawPixmap(at, menu.grab());
    painter.end();
    menu.hide();
    return shot;
}

// Saves the window and then each menu-bar menu, opened below its title in window coordinates. The
// Edit menu is saved again with the module actions, and the two popups are shown over the page
// control at 40, 40.
TEST(MainWindowScreenshots, WindowAndItsMenus)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    uitest::Screenshot(&window, QStringLiteral("main-window"));

    QMenuBar *bar = window.menuBar();
    for (QAction *item : bar->actions()) {
        QMenu *menu = item->menu();
        const QPoint at = bar->mapTo(&window, bar->actionGeometry(item).bottomLeft());
        uitest::SaveScreenshot(WithMenuOpen(window, *menu, at), QStringLiteral("main-window-") + menu->objectName());
    }
    window.SwitchEditActions(true);
    QMenu *edit = window.findChild<QMenu *>(QStringLiteral("meEdit"));
    uitest::SaveScreenshot(
        WithMenuOpen(window, *edit, bar->mapTo(&window, bar->actionGeometry(edit->menuAction()).bottomLeft())),
        QStringLiteral("main-window-meEdit-modules"));
    // Back to the element actions, so the tree popup shows them as a user would see it.
    window.SwitchEditActions(false);
    QWidget *pages = window.findChild<QWidget *>(QStringLiteral("pcMain"));
    for (const char *popup : {"pmProjectTree", "pmDiagram"}) {
        QMenu *menu = window.findChild<QMenu *>(QLatin1String(popup));
        uitest::SaveScreenshot(WithMenuOpen(window, *menu, pages->mapTo(&window, QPoint(40, 40))),
                               QStringLiteral("main-window-") + QLatin1String(popup));
    }
}

} // namespace
