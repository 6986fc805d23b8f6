// The project tree and the pages beside it on the real main window: the
// tree's nodes and keys, the project page with the company data, the page
// that creates and edits years and months (its modes, its period lists and
// the duplicates it refuses) and the year-overview page's columns.

#include "MainWindowSupport.h"
#include "ReportProjectBuilders.h"
#include "ScriptedPrompter.h"
#include "UnwritableFolder.h"
#include "UiTestSupport.h"
#include "Clock.h"
#include "DiagramBlock.h"
#include "DiagramView.h"
#include "uChangeNotice.h"
#include "uElemFeedstockTrans.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uSimplePageControl.h"
#include "uvykListProperties.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

// Each item's data as an integer, in list order; an empty combo gives an empty list. The year
// tests compare these codes rather than the titles, which YearTitle derives from them.
QList<int> Objects(const QComboBox *combo)
{
    QList<int> objects;
    for (int i = 0; i < combo->count(); ++i)
        objects << combo->itemData(i).toInt();
    return objects;
}

// Year codes are the year times ten, so YearCodes(2008, 2011) gives 20080, 20090, 20100, 20110; a
// `from` past `to` gives an empty list. Half years such as 20115 are never produced here and are
// added by hand where a list has them.
QList<int> YearCodes(int from, int to)
{
    QList<int> codes;
    for (int year = from; year <= to; ++year)
        codes << year * 10;
    return codes;
}

// YearComboItems is checked directly, without a window: the codes it lists for each scheme and
// current year, and that every title matches YearTitle. The UK list runs one year past the current
// one; the Irish list starts at 2014, so before 2010 its range is empty.
TEST(YearComboItems, FirstYearHalfYearAndLastYearBySchemeAndToday)
{
    struct Case
    {
        const char *name;
        TSchemeType scheme;
        int currentYear;
        QList<int> codes;
    };
    // Twenty codes: four from 2008 to 2011, the half year 20115 right after 20110, then fifteen
    // from 2012 to 2026.
    const QList<int> ukTo2026 = YearCodes(2008, 2011) + QList<int>{20115} + YearCodes(2012, 2026);
    const Case cases[] = {
        {"UK in 2025", stUK, 2025, ukTo2026},
        {"Irish in 2025", stIrish, 2025, YearCodes(2014, 2026)},
        {"UK in 2010", stUK, 2010, YearCodes(2008, 2011)},
        {"UK before 2010 ends at 2011", stUK, 2009, YearCodes(2008, 2011) + QList<int>{20115}},
        {"Irish before 2010: nothing from 2014 to 2011", stIrish, 2009, {}},
    };
    for (const Case &c : cases) {
        const TComboItems items = YearComboItems(c.scheme, c.currentYear);
        // 2010 itself: up to 2011, which the half year follows.
        QList<int> expected = c.codes;
        // The UK case for 2010 lists only whole years in the table and gets the half year appended
        // here. Its expected list then equals that of the UK case for 2009.
        if (c.scheme == stUK && c.currentYear == 2010)
            expected << 20115;
        EXPECT_EQ(Objects(items), expected) << c.name;
        // The object divided by ten is the year YearTitle takes, so 20115 becomes 2011.5 and 20150
        // becomes 2015.0.
        for (const TComboItem &item : items)
            EXPECT_EQ(item.Text, YearTitle(item.Object / 10.0, c.scheme)) << c.name;
    }
}

// YearOverviewFieldShown decides for each methodology and company type which optional columns the
// year overview has. Only the fields in `touched` vary. The expected lists keep the order of
// `touched`, because `shown` is filled by walking it. None of these cases shows
// OverallVolumePercentage.
TEST(YearOverviewColumns, ByMethodologyAndCompanyType)
{
    struct Case
    {
        int methodology;
        int companyType;
        QStringList shown; // of the fields the rule touches
    };
    const QStringList touched = {"DataReportedPercent",
                                 "MeetingStandardsPercent",
                                 "MeetingSocStdPercent",
                                 "Standard",
                                 "EnvLevel",
                                 "SocLevel",
                                 "MeetingVScPercent",
                                 "VScLevel",
                                 "OverallVolumePercentage"};
    // The five standards fields. Methodology 2 with a renewable supplier and methodology 0 with an
    // Irish supplier both show them, after DataReportedPercent.
    const QStringList standards = {"MeetingStandardsPercent", "MeetingSocStdPercent", "Standard", "EnvLevel",
                                   "SocLevel"};
    const Case cases[] = {
        {2, ctRenewableSupplier, QStringList{"DataReportedPercent"} + standards},
        {2, ctBioliquidsGenerator, {}},
        {3, ctFossilSupplier, {"DataReportedPercent", "MeetingVScPercent", "VScLevel"}},
        {6, ctBioliquidsGenerator, {}},
        {0, ctIrishSupplier, QStringList{"DataReportedPercent"} + standards},
    };
    for (const Case &c : cases) {
        QStringList shown;
        for (const QString &field : touched)
            if (YearOverviewFieldShown(field, c.methodology, c.companyType))
                shown << field;
        EXPECT_EQ(shown, c.shown) << "methodology " << c.methodology << " company type " << c.companyType;
        // These seven fields are expected to be shown whatever the methodology and company type,
        // including for the bioliquids generator, which shows none of the touched fields.
        for (const char *always :
             {"FuelType", "FeedstockType", "QtyPercent", "Country", "LandUse", "AvgCarbonIntensity", "GHGSaving"})
            EXPECT_TRUE(YearOverviewFieldShown(QLatin1String(always), c.methodology, c.companyType)) << always;
    }
}

// The window on the project file fixture's defaults (versions of 15 April
// and 10 May 2015), on 10 June 2025.
class ProjectTreePages : public ::testing::Test
{
protected:
    // Runs before each test. The program starts quietly before its window is created, and the
    // pending change notices are delivered once, so the first assertion sees pages that already
    // follow the new project.
    void SetUp() override
    {
        // The clipboard is the process's: what an earlier test copied would
        // enable Paste here.
        QGuiApplication::clipboard()->clear();
        program.QuietStart();
        window = &program.Start();
        // The turn of the event loop after start-up: the pages follow the
        // project it made.
        TChangeNotice::Deliver();
    }

    // The data module and its project, as the program holds them now. After dm().NewProject the
    // project() accessor returns the new project, because it is looked up on every call.
    TdmMarlo &dm() { return *program.dm; }
    TElemProject &project() { return *program.dm->Project(); }
    // A named child of the window. A missing one is recorded as a failure under its name, but the
    // null pointer is still returned to the caller.
    template <class W>
    W *Find(const char *name) const
    {
        W *found = window->findChild<W *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The project tree, the window's action of that name, and the page the main page control now
    // shows. Tests identify pages by object name, for example tsProject or tsEditYearMonth.
    QTreeView *Tree() const { return Find<QTreeView>("vtProject"); }
    QAction *Action(const char *name) const { return window->Action(QLatin1String(name)); }
    QWidget *ActivePage() const { return Find<TSimplePageControl>("pcMain")->ActivePage(); }
    // The GUID of the item at `index` in the named list of the project's defaults version.
    // ReadyForYears passes index 0 to pick the first fuel type and the first country.
    QString Guid(const char *list, int index)
    {
        return project().DefaultsVersion()->ItemGuidByIndex(QLatin1String(list), index);
    }

    // Default fuel type, default country and the company type chosen, so
    // that years may be added; the project page shown.
    void ReadyForYears(int companyType = ctRenewableSupplier)
    {
        project().FuelTypeProducedProp()->SetAsText(Guid("FuelTypeProduced", 0));
        project().CountryOriginProp()->SetAsText(Guid("Country", 0));
        project().CompanyTypeProp()->SetAsInteger(companyType);
        // The project page is shown and the change notices are delivered, so the page's controls
        // and the New year action reflect the three choices before the test goes on.
        window->ShowProjectPage();
        TChangeNotice::Deliver();
    }
    // Creates a year under the project with the given code and sorts the project's children. The
    // tests then index tree rows and read Shape in that sorted order. The tree itself is not
    // rebuilt here: tests call RefreshProjectTree or deliver the change notices.
    TElemYear *AddYear(int code)
    {
        auto *year = CreateElement<TElemYear>(&project());
        year->SetYearCode(code);
        project().SortChildren();
        return year;
    }
    // A month is created under `year` with its caption set to the number as text, and the year's
    // children are re-sorted.
    TElemMonth *AddMonth(TElemYear *year, int number)
    {
        auto *month = CreateElement<TElemMonth>(year);
        month->CaptionProp()->SetAsText(QString::number(number));
        year->SortChildren();
        return month;
    }
    // A feedstock transport in a fuel chain of `month`, the defaults applied.
    TElemFeedstockTrans *ChainedTransport(TElemMonth *month)
    {
        // The chain and the transport are both children of the month. The defaults are applied
        // only after the link, with ApplyDefaults(false), so the transport's Distance takes the
        // value of the month's defaults version. The version tests then read that value, 0 or 100
        // km.
        auto *chain = CreateElement<TElemFuelChain1>(month);
        auto *transport = CreateElement<TElemFeedstockTrans>(month);
        chain->LinkTo(transport);
        project().ApplyDefaults(false);
        return transport;
    }
    // The tree's texts, depth first, a month indented.
    QStringList Nodes() const
    {
        // Only two levels are walked, top rows and their direct children, which matches the tree's
        // project/year/month shape. The project appears first as "General information", and each
        // month follows its year with a two-space indent.
        QStringList texts;
        const QAbstractItemModel *model = Tree()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex node = model->index(r, 0);
            texts << node.data().toString();
            for (int m = 0; m < model->rowCount(node); ++m)
                texts << QStringLiteral("  ") + model->index(m, 0, node).data().toString();
        }
        return texts;
    }
    // Year codes and month numbers: "20150: 1 2; 20160:".
    QString Shape()
    {
        // Built from the project model, not from the tree, so it shows what a Create or Ok
        // actually changed even when the tree was not rebuilt. Every project child is taken to be
        // a year and every year child a month.
        QStringList years;
        for (int y = 0; y < project().ChildCount(); ++y) {
            const auto *year = static_cast<const TElemYear *>(project().ChildElement(y));
            QString text = QString::number(year->YearCode()) + u':';
            for (int m = 0; m < year->ChildCount(); ++m)
                text += u' ' + QString::number(static_cast<const TElemMonth *>(year->ChildElement(m))->Number());
            years << text;
        }
        return years.join(QStringLiteral("; "));
    }
    void Select(TElement *element)
    {
        // Selection goes through the window's ProjectTree, then focus moves to the tree view, so
        // later key clicks reach the tree.
        window->ProjectTree().Select(element);
        Tree()->setFocus();
    }

    // Declared before `program`, so the manual clock exists while the program is built and is
    // destroyed after it (members are constructed in declaration order). The year list's
    // preselected 20250 derives from this clock.
    TManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0))};
    MainWindowProgram program;
    // Null until SetUp starts the program.
    TfmMain *window = nullptr;
};

TEST_F(ProjectTreePages, TreeShowsProjectYearsAndMonthsAndFollowsTheSelection)
{
    // A fresh project has only the project node, and the new-project group box shows until a year
    // exists.
    EXPECT_EQ(Nodes(), QStringList{"General information"}) << "a project without years";
    EXPECT_TRUE(Find<QGroupBox>("gbNewProject")->isVisibleTo(window));

    ReadyForYears();
    TElemYear *y2015 = AddYear(20150);
    TElemMonth *may = AddMonth(y2015, 1);
    TElemYear *y2016 = AddYear(20160);
    // Refreshing with the month rebuilds the tree, selects the month and expands its year, which
    // is row 1 after the project row.
    window->RefreshProjectTree(may);
    EXPECT_EQ(Nodes(), QStringList({"General information", y2015->CaptionText(), "  " + may->CaptionText(),
                                    y2016->CaptionText()}));
    EXPECT_TRUE(Tree()->isExpanded(Tree()->model()->index(1, 0)));
    EXPECT_EQ(window->ProjectTree().SelectedElement(), may);

    // Each selection shows its page; the project page for the project.
    Select(y2015);
    window->UpdateUIState();
    EXPECT_EQ(ActivePage()->objectName(), QStringLiteral("tsDataSheetResults"));
    // Only the current index changes here, with no UpdateUIState call, yet the page switches to
    // the project page.
    Tree()->setCurrentIndex(Tree()->model()->index(0, 0));
    EXPECT_EQ(ActivePage()->objectName(), QStringLiteral("tsProject")) << "a new current node updates the state";
    EXPECT_FALSE(Find<QGroupBox>("gbNewProject")->isVisibleTo(window)) << "the project has a year";

    // An element freed behind the tree's back is never answered.
    Select(y2016);
    // The selected year is deleted directly, not through the tree. The tree then reports no
    // selection, and a refresh leaves three nodes: the project, 2015 and its month.
    delete y2016;
    EXPECT_EQ(window->ProjectTree().SelectedElement(), nullptr);
    window->RefreshProjectTree(nullptr);
    EXPECT_EQ(Nodes().size(), 3);
}

TEST_F(ProjectTreePages, RefreshFollowsTheProjectKeepingTheSelectionAndTheCollapsedYears)
{
    ReadyForYears();
    TElemYear *y2015 = AddYear(20150);
    TElemMonth *first = AddMonth(y2015, 1);
    TElemYear *y2016 = AddYear(20160);
    AddMonth(y2016, 1);
    window->RefreshProjectTree(first);
    // Row 2 is the 2016 year (rows: project, 2015, 2016). Flattened, Nodes() lists the project,
    // 2015, its month, 2016 and its month, so Nodes().value(2) is the month `first`.
    Tree()->collapse(Tree()->model()->index(2, 0));
    // The spy counts Changed signals. The refreshes below must emit none, because a refresh is not
    // a selection made by the user.
    QSignalSpy told(&window->ProjectTree(), &TProjectTree::Changed);

    // A caption changed: the nodes stay as they are, with the caption new.
    first->CaptionProp()->SetAsText(QStringLiteral("2"));
    window->ProjectTree().Refresh();
    EXPECT_EQ(Nodes().value(2), QStringLiteral("  ") + first->CaptionText());
    EXPECT_FALSE(Tree()->isExpanded(Tree()->model()->index(2, 0))) << "a collapsed year stays collapsed";
    EXPECT_EQ(window->ProjectTree().SelectedElement(), first);

    // A month added: the tree anew, the same month selected.
    TElemMonth *added = AddMonth(y2016, 3);
    window->ProjectTree().Refresh();
    EXPECT_TRUE(Nodes().contains(QStringLiteral("  ") + added->CaptionText()));
    EXPECT_EQ(window->ProjectTree().SelectedElement(), first);
    EXPECT_EQ(told.size(), 0) << "a refresh is no selection of the person";

    // The selected month gone: nothing selected.
    delete first;
    window->ProjectTree().Refresh();
    // After `first` is deleted, five nodes remain: the project, 2015, 2016 and 2016's months 1 and
    // 3.
    EXPECT_EQ(Nodes().size(), 5);
    EXPECT_EQ(window->ProjectTree().SelectedElement(), nullptr);
}

TEST_F(ProjectTreePages, TheTreeAndTheDiagramFollowTheModelWithNoRefreshByHand)
{
    ReadyForYears();
    TElemYear *year = AddYear(20150);
    TElemMonth *month = AddMonth(year, 1);
    window->RefreshProjectTree(month);
    window->UpdateUIState();
    // The diagram shows the selected month, which has no modules yet, so the later block and line
    // counts come only from ChainedTransport.
    ASSERT_EQ(window->Diagram().ShownMonth(), month);
    const auto *view = window->findChild<TDiagramView *>(QStringLiteral("atDesign"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Blocks().size(), 0);

    // Changed behind the window, as an import or a wizard changes the model:
    // one turn of the event loop later the window shows it.
    TElemMonth *added = AddMonth(year, 3);
    TElemFeedstockTrans *transport = ChainedTransport(month);
    // One delivery of the change notices brings the tree and the diagram up to date with the new
    // month, the chain and its link. No refresh call is made.
    TChangeNotice::Deliver();
    EXPECT_TRUE(Nodes().contains(QStringLiteral("  ") + added->CaptionText())) << "a month added";
    EXPECT_EQ(window->ProjectTree().SelectedElement(), month);
    ASSERT_EQ(view->Blocks().size(), 2) << "the chain's modules";
    EXPECT_EQ(view->Lines().size(), 1) << "and their link";

    transport->CaptionProp()->SetAsText(QStringLiteral("Barge to the plant"));
    TChangeNotice::Deliver();
    // The block shown for the transport must be a TDiagramBlock for its text to be read. A null
    // from the cast stops the test there.
    const TDiagramBlock *block = dynamic_cast<TDiagramBlock *>(transport->Block());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->Text().contains(QStringLiteral("Barge"))) << "a caption changed";

    delete added;
    TChangeNotice::Deliver();
    // With month 3 deleted, three nodes remain: the project, the year and month 1.
    EXPECT_FALSE(Nodes().contains(QStringLiteral("  ") + QStringLiteral("3"))) << "a month deleted";
    EXPECT_EQ(Nodes().size(), 3);
}

TEST_F(ProjectTreePages, AtItsDefaultWidthTheTreeShowsMonthCaptionsWhole)
{
    ReadyForYears(ctFossilSupplier);
    TElemYear *year = AddYear(20150);
    // Twelve months numbered 0 to 11 for the fossil supplier. The widest of their captions decides
    // the width asserted below.
    for (int number = 0; number < 12; ++number)
        AddMonth(year, number);
    window->RefreshProjectTree(nullptr);
    QTreeView *tree = Tree();
    // The width the widest node needs, its indentation included.
    const int needed = static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0);
    EXPECT_LE(needed, tree->viewport()->width());
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    window->UpdateUIState(); // what the idle loop does before the user sees it
    uitest::Screenshot(window, QStringLiteral("project-tree-months"));
}

TEST_F(ProjectTreePages, TreeKeys)
{
    // Paste is offered by what the clipboard holds: nothing, whatever ran before.
    QGuiApplication::clipboard()->clear();
    ReadyForYears();
    TElemYear *year = AddYear(20150);
    TElemMonth *month = AddMonth(year, 1);
    window->RefreshProjectTree(month);
    Tree()->setFocus();
    QAction *paste = Action("ac__ElemPaste");
    QSignalSpy pasted(paste, &QAction::triggered);

    // V, A, C and X without Ctrl are consumed and do nothing; the tree
    // would otherwise jump to a node starting with the letter, as it does
    // for other letters ("General information").
    QStringList monthCaptions;
    // Months 2 to 12 bring the year to twelve children. At least one caption must begin with A, so
    // the A key would have had a node to jump to if it were not consumed.
    for (int n = 2; n <= 12; ++n)
        monthCaptions << AddMonth(year, n)->CaptionText();
    window->RefreshProjectTree(month);
    ASSERT_FALSE(monthCaptions.filter(QRegularExpression(QStringLiteral("^A"))).isEmpty());
    for (Qt::Key key : {Qt::Key_V, Qt::Key_A, Qt::Key_C, Qt::Key_X})
        QTest::keyClick(Tree(), key);
    EXPECT_EQ(window->ProjectTree().SelectedElement(), month);
    // G is not consumed. The tree's keyboard search jumps to "General information", which selects
    // the project.
    QTest::keyClick(Tree(), Qt::Key_G);
    EXPECT_EQ(window->ProjectTree().SelectedElement(), &project()) << "a letter of the tree's own";
    Select(month);
    EXPECT_EQ(pasted.count(), 0);
    // Ctrl+V runs the paste only when it is enabled.
    QTest::keyClick(Tree(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pasted.count(), 0) << "disabled";
    paste->setEnabled(true);
    QTest::keyClick(Tree(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pasted.count(), 1);

    // Enter edits; Insert adds a month to a year, a year elsewhere.
    struct Case
    {
        const char *name;
        TElement *selected;
        Qt::Key key;
        int mode;
    };
    const Case cases[] = {
        {"Enter on a month", month, Qt::Key_Return, 3},
        {"Enter on a year", year, Qt::Key_Enter, 1},
        {"Insert on a year", year, Qt::Key_Insert, 2},
        {"Insert on a month", month, Qt::Key_Insert, 0},
        {"Insert on the project", &project(), Qt::Key_Insert, 0},
    };
    for (const Case &c : cases) {
        window->ShowProjectPage();
        Select(c.selected);
        QTest::keyClick(Tree(), c.key);
        EXPECT_EQ(ActivePage()->objectName(), QStringLiteral("tsEditYearMonth")) << c.name;
        EXPECT_EQ(window->YearMonthPage().Mode(), c.mode) << c.name;
    }

    // Delete asks; No keeps the element, Yes frees it and selects its owner.
    const QString question =
        QStringLiteral("Do you really want to delete \"%1\" and all its sub-items?").arg(month->CaptionText());
    ScriptedPrompter prompts;
    // Two answers are scripted for the same question: No first, which keeps the month, then Yes,
    // which deletes it.
    prompts.ExpectMessage(question, mbNo).ExpectMessage(question, mbYes);
    // The modified flag is cleared first, so IsModifiedDeep afterwards reflects the deletion
    // alone.
    project().ClearModified();
    Select(month);
    QTest::keyClick(Tree(), Qt::Key_Delete);
    EXPECT_EQ(year->ChildCount(), 12);
    QTest::keyClick(Tree(), Qt::Key_Delete);
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(year->ChildCount(), 11);
    EXPECT_EQ(year->MonthByNumber(1), nullptr);
    EXPECT_EQ(window->ProjectTree().SelectedElement(), year);
    EXPECT_TRUE(project().IsModifiedDeep()) << "the deletion is saved with the project";
    // Thirteen nodes remain: the project, the year and its eleven months.
    EXPECT_EQ(Nodes().size(), 13);
    // The project itself cannot be deleted.
    Select(&project());
    // The project node gets Delete after both scripted answers are used, and it must stay.
    QTest::keyClick(Tree(), Qt::Key_Delete);
}

TEST_F(ProjectTreePages, NewYearWaitsForFuelTypeCountryAndCompanyType)
{
    // As a project of an older file may be: nothing chosen (a new project
    // starts with the first items and the scheme's company type).
    project().FuelTypeProducedProp()->SetAsText(QString());
    project().CountryOriginProp()->SetAsText(QString());
    // A company type of -1 means no choice. Together with the empty fuel type and country, it
    // leaves the New year action disabled.
    project().CompanyTypeProp()->SetAsInteger(-1);
    project().ClearModified();
    window->ShowProjectPage();
    QAction *newYear = Action("ac__FileNewYear");
    auto *fuel = Find<QComboBox>("cbFuelTypeProduced");
    auto *country = Find<QComboBox>("cbCountryOrigin");
    auto *newYearButton = Find<QPushButton>("bbNewYear");
    // The unset fuel type and country lists show this pink button colour, and each loses it once a
    // value is chosen.
    const QColor pink(249, 213, 233);
    EXPECT_EQ(fuel->palette().color(QPalette::Button), pink);
    EXPECT_EQ(country->palette().color(QPalette::Button), pink);
    EXPECT_FALSE(project().IsModifiedDeep()) << "showing the page";

    // As the person chooses them, each through its own control.
    ASSERT_GT(fuel->count(), 0);
    // setCurrentIndex does not emit QComboBox::activated, which Qt emits only for a user's choice,
    // so the test emits it by hand to make the page store the value. findData(1) picks the item
    // whose data is 1, and ItemIndex then reads 1.
    fuel->setCurrentIndex(fuel->findData(1));
    Q_EMIT fuel->activated(fuel->currentIndex());
    EXPECT_EQ(project().FuelTypeProducedProp()->ItemIndex(), 1);
    EXPECT_NE(fuel->palette().color(QPalette::Button), pink);
    EXPECT_FALSE(newYear->isEnabled());
    country->setCurrentIndex(country->findData(2));
    Q_EMIT country->activated(country->currentIndex());
    EXPECT_EQ(project().CountryOriginProp()->ItemIndex(), 2);
    EXPECT_FALSE(newYear->isEnabled()) << "no company type yet";
    EXPECT_FALSE(newYearButton->isEnabled());
    // The flag is cleared before the radio click, so the modified state seen afterwards comes from
    // the company-type choice alone. CTHO10 is the fossil supplier's button.
    project().ClearModified();
    Find<QRadioButton>("rbCompanyType__CTHO10")->click();
    EXPECT_EQ(project().CompanyTypeProp()->AsInteger(), ctFossilSupplier);
    EXPECT_TRUE(newYear->isEnabled());
    EXPECT_TRUE(newYearButton->isEnabled());
    EXPECT_TRUE(project().IsModifiedDeep()) << "the person's choice is saved with the project";
    EXPECT_TRUE(Find<QPushButton>("bbSaveCompanyData")->isEnabled());

    // The name goes into the project and the left panel's caption.
    Find<QLineEdit>("edProjectName")->setText(QStringLiteral("North mill"));
    EXPECT_EQ(project().CaptionProp()->AsText(), QStringLiteral("North mill"));
    EXPECT_TRUE(Find<QLabel>("laObjectInspectorCaption")->text().startsWith(QStringLiteral("North mill: ")));

    newYearButton->click();
    EXPECT_EQ(ActivePage()->objectName(), QStringLiteral("tsEditYearMonth"));
    EXPECT_EQ(window->YearMonthPage().Mode(), 0);
}

TEST_F(ProjectTreePages, ShowingAndSelectingNeverModifyTheProject)
{
    ReadyForYears();
    TElemMonth *month = AddMonth(AddYear(20150), 1);
    const QString file = program.FilePath(QStringLiteral("shown.ruq"));
    // Saving and reopening gives a project that starts unmodified. Every tree row is then made
    // current and expanded, the month under row 1 is selected, and the project and new-year pages
    // are shown. None of this may set the modified flag or enable Save.
    dm().SaveProject(file);
    window->OpenProjectFile(file);
    ASSERT_FALSE(project().IsModifiedDeep());
    Q_UNUSED(month);
    for (int r = 0; r < Tree()->model()->rowCount(); ++r) {
        Tree()->setCurrentIndex(Tree()->model()->index(r, 0));
        Tree()->expand(Tree()->model()->index(r, 0));
    }
    Tree()->setCurrentIndex(Tree()->model()->index(0, 0, Tree()->model()->index(1, 0)));
    window->ShowProjectPage();
    window->YearMonthPage().ShowYear(nullptr);
    window->UpdateUIState();
    EXPECT_FALSE(project().IsModifiedDeep());
    EXPECT_FALSE(Action("ac__FileSave")->isEnabled());
}

// The period list of the year page with today 10 June 2025: refilled when
// the company type or the scheme changes, keeping the chosen year.
// The company type chooses the months' periods and so their defaults: a
// person choosing another type gets the project's defaults applied again,
// and the page showing the type already held leaves the project as it is.
TEST_F(ProjectTreePages, ChoosingAnotherCompanyTypeAppliesTheDefaultsAgain)
{
    ReadyForYears(ctRenewableSupplier);
    // Month number 2 of 2015 falls under the defaults version 20150510000000, whose transport
    // distance is 100. CTHO930 is the renewable supplier's button, which the project already
    // holds.
    TElemMonth *month = AddMonth(AddYear(20150), 2);
    TElemFeedstockTrans *transport = ChainedTransport(month);
    ASSERT_EQ(month->DefaultsVersion()->Ident, QStringLiteral("20150510000000"));
    ASSERT_EQ(transport->Distance->AsFloat(), 100);
    window->ShowProjectPage();
    ASSERT_TRUE(Find<QRadioButton>("rbCompanyType__CTHO930")->isChecked());

    // A default gone stale, as if the database had changed under it.
    transport->Distance->SetDefaultValue(7.0);
    ASSERT_EQ(transport->Distance->AsFloat(), 7);
    project().ClearModified();
    window->ShowProjectPage();
    EXPECT_FALSE(project().IsModifiedDeep()) << "showing the type held is no change";

    Find<QRadioButton>("rbCompanyType__CTHO10")->click();
    EXPECT_EQ(project().CompanyTypeProp()->AsInteger(), ctFossilSupplier);
    EXPECT_NE(transport->Distance->AsFloat(), 7) << "the fossil supplier's defaults applied";
    Find<QRadioButton>("rbCompanyType__CTHO930")->click();
    EXPECT_EQ(project().CompanyTypeProp()->AsInteger(), ctRenewableSupplier);
    EXPECT_EQ(transport->Distance->AsFloat(), 100);
    EXPECT_TRUE(transport->Distance->IsDefault());
    EXPECT_TRUE(project().IsModifiedDeep());
}

TEST_F(ProjectTreePages, YearListFollowsCompanyTypeAndKeepsTheChosenYear)
{
    auto *years = Find<QComboBox>("cbYears");
    const QList<int> uk = YearCodes(2008, 2011) + QList<int>{20115} + YearCodes(2012, 2026);
    EXPECT_EQ(Objects(years), uk);
    // With the clock's June 2025 date, the preselected code is 20250.
    EXPECT_EQ(years->currentData().toInt(), 20250) << "the year of the month before today";

    years->setCurrentIndex(years->findData(20120));
    // Changing the company type refills the list. The chosen 20120 is still in the refilled list,
    // so it stays selected.
    ReadyForYears(ctFossilSupplier);
    EXPECT_EQ(years->currentData().toInt(), 20120) << "refilled for the company type, the choice kept";

    // The Irish scheme: its list; 2012 is not in it, so the last year. The
    // page follows the change notice; no one refreshes it.
    dm().SetSchemeType(stIrish);
    TChangeNotice::Deliver();
    EXPECT_EQ(Objects(years), YearCodes(2014, 2026));
    EXPECT_EQ(years->currentData().toInt(), 20260);
    EXPECT_EQ(years->currentText(), QStringLiteral("2026"));
}

TEST_F(ProjectTreePages, YearMonthPageModes)
{
    ReadyForYears();
    // The renewable supplier's 2015 periods are 0 (April) to 11; the run
    // 0, 1 leaves 2 as the next free one.
    TElemYear *year = AddYear(20150);
    // Periods 0, 1 and 3 exist, so the new-month modes preselect period 2, the lowest free one.
    AddMonth(year, 0);
    AddMonth(year, 1);
    TElemMonth *third = AddMonth(year, 3);
    window->RefreshProjectTree(nullptr);
    auto *create = Find<QPushButton>("bbCreate");
    auto *ok = Find<QPushButton>("bbOk");
    auto *years = Find<QComboBox>("cbYears");
    auto *description = Find<QLineEdit>("edYearDescription");
    auto *monthGroup = Find<QGroupBox>("gbMonth");
    auto *months = Find<QComboBox>("cbMonths");

    struct Case
    {
        const char *name;
        std::function<void()> show;
        int mode;
        bool createShown;
        bool yearEnabled;
        bool monthShown;
        int yearCode;
        // A `period` of 0 means the first item is expected, whatever its data, so both the item's
        // data and index 0 are checked. Any other value is compared with the selected item's data.
        int period; // the selected period; 0 the first item
    };
    // ShowMonth with a null year uses the last year, here 2015. Show with mode 3 but no month
    // falls back to a new month (mode 2). Show with a month but no year falls back to a new year
    // (mode 0), for which 20160, the year after the project's 2015, is preselected.
    const Case cases[] = {
        {"new year", [&] { window->YearMonthPage().ShowYear(nullptr); }, 0, true, true, true, 20160, 0},
        {"edit year", [&] { window->YearMonthPage().ShowYear(year); }, 1, false, true, false, 20150, 0},
        {"new month", [&] { window->YearMonthPage().ShowMonth(year, nullptr); }, 2, true, false, true, 20150, 2},
        {"new month of the last year", [&] { window->YearMonthPage().ShowMonth(nullptr, nullptr); }, 2, true, false,
         true, 20150, 2},
        {"edit month", [&] { window->YearMonthPage().ShowMonth(year, third); }, 3, false, false, true, 20150, 3},
        {"edit month without a month", [&] { window->YearMonthPage().Show(year, nullptr, 3); }, 2, true, false, true,
         20150, 2},
        {"edit month without a year", [&] { window->YearMonthPage().Show(nullptr, third, 3); }, 0, true, true, true,
         20160, 0},
    };
    for (const Case &c : cases) {
        window->ShowProjectPage();
        c.show();
        EXPECT_EQ(ActivePage()->objectName(), QStringLiteral("tsEditYearMonth")) << c.name;
        EXPECT_EQ(window->YearMonthPage().Mode(), c.mode) << c.name;
        // Create and Ok are shown alternately: Create in the two new modes, Ok in the two edit
        // modes. The year fields are enabled only when a year is being made or edited.
        EXPECT_EQ(!create->isHidden(), c.createShown) << c.name;
        EXPECT_EQ(!ok->isHidden(), !c.createShown) << c.name;
        EXPECT_EQ(years->isEnabled(), c.yearEnabled) << c.name;
        EXPECT_EQ(description->isEnabled(), c.yearEnabled) << c.name;
        EXPECT_EQ(!monthGroup->isHidden(), c.monthShown) << c.name;
        EXPECT_EQ(years->currentData().toInt(), c.yearCode) << c.name;
        if (c.monthShown) {
            EXPECT_EQ(months->currentData().toInt(), c.period ? c.period : months->itemData(0).toInt()) << c.name;
        }
        if (c.monthShown && !c.period) {
            EXPECT_EQ(months->currentIndex(), 0) << c.name;
        }
    }

    // A project without years has no month page.
    dm().NewProject(false);
    window->ShowProjectPage();
    window->YearMonthPage().ShowMonth(nullptr, nullptr);
    EXPECT_EQ(ActivePage()->objectName(), QStringLiteral("tsProject"));
}

TEST_F(ProjectTreePages, CreateMakesTheYearWithItsFirstMonthAndRefusesDuplicates)
{
    ReadyForYears();
    window->YearMonthPage().ShowYear(nullptr);
    auto *years = Find<QComboBox>("cbYears");
    years->setCurrentIndex(years->findData(20150));
    // Leading and trailing whitespace, a tab included, is trimmed, so the description is stored as
    // "first year".
    Find<QLineEdit>("edYearDescription")->setText(QStringLiteral("\t first year  "));
    auto *months = Find<QComboBox>("cbMonths");
    ASSERT_GT(months->count(), 1);
    ASSERT_EQ(months->currentIndex(), 0) << "a new year preselects its first period";
    const int firstPeriod = months->currentData().toInt();
    Find<QPushButton>("bbCreate")->click();

    ASSERT_EQ(project().ChildCount(), 1);
    auto *year = dynamic_cast<TElemYear *>(project().ChildElement(0));
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->YearCode(), 20150);
    EXPECT_EQ(year->DescriptionProp()->AsText(), QStringLiteral("first year"));
    ASSERT_EQ(year->ChildCount(), 1);
    auto *month = dynamic_cast<TElemMonth *>(year->ChildElement(0));
    EXPECT_EQ(month->Number(), firstPeriod);
    // Create makes the year together with the preselected first period as its month, rebuilds the
    // tree and selects that month.
    EXPECT_EQ(window->ProjectTree().SelectedElement(), month) << "the new month selected in the rebuilt tree";
    EXPECT_EQ(Nodes(), QStringList({"General information", year->CaptionText(), "  " + month->CaptionText()}));

    // The same year again, or the same month of it: a warning, nothing made.
    struct Case
    {
        const char *name;
        std::function<void()> show;
        int yearCode;
        int period;
        QString warning;
    };
    const QString yearWarning =
        QStringLiteral("This project already has \"%1\". Please choose another year.").arg(year->CaptionText());
    const QString monthWarning = QStringLiteral("\"%1\" already has the period \"%2\". Please choose another period.")
                                     .arg(year->CaptionText(), month->CaptionText());
    // A second month, period 2, and a 2016 year are added, so the move cases below have something
    // to move onto the existing 2015 and its first period.
    TElemMonth *second = AddMonth(year, 2);
    TElemYear *y2016 = AddYear(20160);
    window->RefreshProjectTree(nullptr);
    // A period of -1 leaves the month list as it is; the year-move case needs no period. Each case
    // selects its year and period, presses Create in modes 0 and 2 or Ok in modes 1 and 3, and
    // expects the scripted warning with Shape unchanged.
    const Case cases[] = {
        {"create a year twice", [&] { window->YearMonthPage().ShowYear(nullptr); }, 20150, 1, yearWarning},
        {"create a month twice", [&] { window->YearMonthPage().ShowMonth(year, nullptr); }, 20150, firstPeriod,
         monthWarning},
        {"move a year onto another",
         [&] {
             Select(y2016);
             window->YearMonthPage().ShowYear(y2016);
         },
         20150, -1, yearWarning},
        {"move a month onto another",
         [&] {
             Select(second);
             window->YearMonthPage().ShowMonth(year, second);
         },
         20150, firstPeriod, monthWarning},
    };
    for (const Case &c : cases) {
        c.show();
        years->setCurrentIndex(years->findData(c.yearCode));
        // Refills the period list for the year just set, before a period is picked from it.
        window->YearMonthPage().FillMonthsCombo();
        if (c.period >= 0)
            months->setCurrentIndex(months->findData(c.period));
        ScriptedPrompter prompts;
        prompts.ExpectMessage(c.warning);
        const QString before = Shape();
        Find<QPushButton>(window->YearMonthPage().Mode() % 2 == 0 ? "bbCreate" : "bbOk")->click();
        EXPECT_TRUE(prompts.Done()) << c.name;
        EXPECT_EQ(Shape(), before) << c.name;
    }

    // Without a period chosen, nothing happens.
    window->YearMonthPage().ShowYear(nullptr);
    // With no year selected, Create makes nothing, and the project keeps its two years, 2015 and
    // 2016.
    years->setCurrentIndex(-1);
    Find<QPushButton>("bbCreate")->click();
    EXPECT_EQ(project().ChildCount(), 2);
}

// A month moved to a period of another defaults version computes with it:
// the renewable supplier's first 2015 period starts on 1 May (the version
// of 15 April, without module defaults), the second on 1 June (that of
// 10 May, whose feedstock transport goes 100 km).
TEST_F(ProjectTreePages, OkMovingAMonthAcrossVersionsAppliesTheNewVersion)
{
    ReadyForYears(ctRenewableSupplier);
    TElemMonth *month = AddMonth(AddYear(20150), 1);
    TElemFeedstockTrans *transport = ChainedTransport(month);
    // Month 1 falls under the version 20150415000000, which has no module defaults, so the
    // transport's distance is 0. Moving to period 2 puts it under 20150510000000, whose transport
    // distance of 100 is applied and marked as a default.
    ASSERT_EQ(month->DefaultsVersion()->Ident, QStringLiteral("20150415000000"));
    ASSERT_EQ(transport->Distance->AsFloat(), 0);
    window->RefreshProjectTree(month);

    window->YearMonthPage().ShowMonth(month->Year(), month);
    auto *months = Find<QComboBox>("cbMonths");
    months->setCurrentIndex(months->findData(2));
    Find<QPushButton>("bbOk")->click();
    EXPECT_EQ(month->Number(), 2);
    EXPECT_EQ(month->DefaultsVersion()->Ident, QStringLiteral("20150510000000"));
    EXPECT_EQ(transport->Distance->AsFloat(), 100);
    EXPECT_TRUE(transport->Distance->IsDefault());
    EXPECT_EQ(window->ProjectTree().SelectedElement(), month);
    // Flattened, row 2 of the nodes is this month: the project, 2015, then its only month.
    EXPECT_EQ(Nodes().value(2), QStringLiteral("  ") + month->CaptionText());
}

TEST_F(ProjectTreePages, CompanyDataSavedToAndLoadedFromTheSettings)
{
    dm().SetSchemeType(stIrish);
    window->ShowProjectPage();
    // Under the Irish scheme the BOS company-type button is visible and the UK renewable
    // supplier's button is hidden.
    auto *irish = Find<QRadioButton>("rbCompanyType__BOS");
    EXPECT_TRUE(irish->isVisibleTo(window));
    EXPECT_FALSE(Find<QRadioButton>("rbCompanyType__CTHO930")->isVisibleTo(window));
    auto *save = Find<QPushButton>("bbSaveCompanyData");
    const QStringList fields = {"edCompanyName",    "meCompanyAddress", "edCompanyZip",   "edCompanyCity",
                                "edCompanyCountry", "edCompanyContact", "edCompanyPhone", "edCompanyEmail"};
    const QStringList texts = {"Fuels Éire", "1 Quay St\nCork", "T12",       "Cork", "Ireland",
                               "Áine",       "+353 21",         "a@fuels.ie"};
    // As typed: the memo's every change, an edit's user edits.
    for (int i = 0; i < fields.size(); ++i) {
        // setPlainText emits the memo's change signal. QLineEdit::setText does not emit
        // textEdited, which Qt emits only for a user's edits, so it is emitted by hand. Both paths
        // must reach the project's properties.
        if (auto *memo = window->findChild<QPlainTextEdit *>(fields[i])) {
            memo->setPlainText(texts[i]);
        } else {
            auto *edit = window->findChild<QLineEdit *>(fields[i]);
            edit->setText(texts[i]);
            Q_EMIT edit->textEdited(texts[i]);
        }
    }
    EXPECT_EQ(project().FindProperty(QStringLiteral("CompanyAddress"))->AsText(), texts[1]);
    EXPECT_EQ(project().FindProperty(QStringLiteral("CompanyEmail"))->AsText(), texts[7]);
    irish->click();
    EXPECT_TRUE(save->isEnabled());
    save->click();
    // A successful save disables the button until the company data changes again.
    EXPECT_FALSE(save->isEnabled());

    // Read back by another XML reader.
    QProcess python;
    // The settings file is parsed by Python's ElementTree. Each Company child is printed with
    // repr, with an empty element printed as ''. The test needs python3 on the path and fails if
    // it does not finish within ten seconds.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                        "c = E.parse(sys.argv[1]).getroot().find('Company')\n"
                        "for k in ['CompanyType','Name','Address','Zip','City','Country','Contact','Phone','Email']:\n"
                        "    print(repr(c.find(k).text or ''))\n"),
         program.SettingsFile()});
    ASSERT_TRUE(python.waitForFinished(10000));
    // The Irish button's company type is written as 3. Newlines are expected escaped as \n,
    // because Python's repr prints them that way.
    QStringList expected = {"'3'"};
    for (const QString &text : texts)
        expected << QStringLiteral("'%1'").arg(QString(text).replace(u'\n', QStringLiteral("\\n")));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n'), expected)
        << python.readAllStandardError().toStdString();

    // A new project without them takes them back.
    dm().NewProject(false);
    for (const char *name : {"CompanyName", "CompanyAddress"})
        project().FindProperty(QLatin1String(name))->SetAsText(QString());
    project().CompanyTypeProp()->SetAsInteger(-1);
    // The new project has no company type and an empty name, so nothing is checked. Load reads the
    // saved data back into the controls and the project, and the Save button stays disabled, since
    // the data then match the settings.
    window->ShowProjectPage();
    EXPECT_FALSE(irish->isChecked());
    EXPECT_EQ(Find<QLineEdit>("edCompanyName")->text(), QString());
    Find<QPushButton>("bbLoadCompanyData")->click();
    EXPECT_TRUE(irish->isChecked());
    EXPECT_EQ(project().CompanyTypeProp()->AsInteger(), ctIrishSupplier);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(Find<QLineEdit>("edCompanyName")->text(), texts[0]);
    EXPECT_EQ(project().FindProperty(QStringLiteral("CompanyName"))->AsText(), texts[0]);
    EXPECT_EQ(project().FindProperty(QStringLiteral("CompanyAddress"))->AsText(), texts[1]);
}

TEST_F(ProjectTreePages, YearOverviewPageColumnsAndButtons)
{
    struct Case
    {
        int yearCode;
        int companyType;
        QStringList table1;
        QStringList table2;
        bool buttons;
    };
    const QStringList head1 = {"Fuel", "Feedstock", "% fuel by feedstock"};
    const QStringList tail1 = {"Carbon intensity (per MJ)", "GHG saving (%)"};
    const QStringList head2 = {"Feedstock", "% of total fuel for feedstock", "Origin"};
    const QStringList tail2 = {"Land use 01/01/08", "Carbon intensity (per MJ)", "GHG saving (%)"};
    // The 2011 renewable supplier gets the standards columns, the 2015 fossil supplier the
    // voluntary-scheme ones, and the bioliquids generator neither and no buttons. A title keeps
    // its trailing space as the page gives it.
    const Case cases[] = {
        {20110, ctRenewableSupplier,
         head1 + QStringList{"% data reported", "Env standard, % qualifying ", "Social standard, % qualifying"} + tail1,
         head2 + QStringList{"Standard", "Env level", "Social level"} + tail2, true},
        {20110, ctBioliquidsGenerator, head1 + tail1, head2 + tail2, false},
        {20150, ctFossilSupplier, head1 + QStringList{"% data reported", "% meeting a voluntary scheme"} + tail1,
         head2 + QStringList{"Meeting voluntary scheme"} + tail2, true},
        {20150, ctBioliquidsGenerator, head1 + tail1, head2 + tail2, false},
    };
    // The titles come from the table's model for all its columns, so a column left out must be
    // absent from the model, not just hidden in the header.
    auto headers = [](const QTableView *grid) {
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    };
    for (const Case &c : cases) {
        dm().NewProject(false);
        ReadyForYears(c.companyType);
        TElemYear *year = AddYear(c.yearCode);
        window->RefreshProjectTree(year);
        window->UpdateUIState();
        EXPECT_EQ(ActivePage()->objectName(), QStringLiteral("tsDataSheetResults"));
        EXPECT_EQ(headers(Find<QTableView>("grAnnualReport1")), c.table1) << c.yearCode << " " << c.companyType;
        EXPECT_EQ(headers(Find<QTableView>("grAnnualReport2")), c.table2) << c.yearCode << " " << c.companyType;
        EXPECT_EQ(!Find<QWidget>("paYearOverviewButtons")->isHidden(), c.buttons);
    }
}

// With a font wider than the tests' own, as Linux desktops have: no column
// title is cut inside a word, and the year combo is as wide as its titles
// (four digits under the Irish scheme), not the page.
TEST_F(ProjectTreePages, YearPagesFitTheirTexts)
{
    const QFont font = QApplication::font();
    QFont wider = font;
    // Three points larger than the application font. The original font is restored at the end of
    // the test.
    wider.setPointSize(font.pointSize() + 3);
    QApplication::setFont(wider);
    dm().SetSchemeType(stIrish);
    dm().NewProject(false);
    ReadyForYears(ctIrishSupplier);
    TElemYear *year = AddYear(20150);
    window->RefreshProjectTree(year);
    window->UpdateUIState();
    for (const char *name : {"grAnnualReport1", "grAnnualReport2"}) {
        SCOPED_TRACE(name);
        const auto *grid = Find<QTableView>(name);
        const QHeaderView *header = grid->horizontalHeader();
        const QFontMetrics metrics(header->font());
        // Hidden sections are skipped. A visible section must be wider than each word of its title
        // and tall enough for the title word-wrapped into its width less 8 pixels.
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
            for (const QString &word : title.split(u' ', Qt::SkipEmptyParts))
                EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(word)) << title.toStdString();
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, header->sectionSize(column) - 8, 10000),
                                                       Qt::AlignCenter | Qt::TextWordWrap, title);
            EXPECT_GE(header->height(), wrapped.height()) << title.toStdString();
        }
    }
    uitest::Screenshot(window, QStringLiteral("year-overview-page-wider-font"));

    window->YearMonthPage().ShowYear(nullptr);
    // Posted layout events run now, so the combo's and the fields' geometry is final before it is
    // measured.
    QCoreApplication::sendPostedEvents(); // the layouts settle
    const auto *years = Find<QComboBox>("cbYears");
    int widest = 0;
    for (int i = 0; i < years->count(); ++i)
        widest = std::max(widest, years->fontMetrics().horizontalAdvance(years->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(years);
    // The combo's text field, without its frame and arrow, must fit the widest title, while the
    // combo as a whole stays less than 80 pixels wider than that title.
    const QRect field =
        years->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, years);
    EXPECT_GE(field.width(), widest) << "the titles show whole";
    EXPECT_LT(years->width(), widest + 80) << "no wider than its titles";
    EXPECT_GT(Find<QLineEdit>("edYearDescription")->width(), years->width());
    EXPECT_EQ(Find<QComboBox>("cbMonths")->mapTo(window, QPoint()).x(), years->mapTo(window, QPoint()).x())
        << "the month's field starts below the year's";
    uitest::Screenshot(window, QStringLiteral("year-page-wider-font"));

    // A UK year before 2019 has its obligation period's dates in its title:
    // the chosen one shows whole, and a year of four digits takes no more.
    // The longest (Year 4.0, which also names its guidance) stays within
    // the page.
    dm().SetSchemeType(stUK);
    dm().NewProject(false);
    ReadyForYears(ctRenewableSupplier);
    window->RefreshProjectTree(nullptr);
    window->UpdateUIState();
    window->YearMonthPage().ShowYear(nullptr);
    auto *ukYears = Find<QComboBox>("cbYears");
    const auto *description = Find<QLineEdit>("edYearDescription");
    // The UK codes 20150, 20115, 20200 and 20110 are each selected in turn. Every title's combo
    // must end no further right than the description field. 20110 skips the width checks that
    // follow, since the longest title is only required to stay within the page.
    for (const int yearCode : {20150, 20115, 20200, 20110}) {
        ukYears->setCurrentIndex(ukYears->findData(yearCode));
        QCoreApplication::sendPostedEvents();
        const QString title = ukYears->currentText();
        EXPECT_LE(ukYears->mapTo(window, QPoint(ukYears->width(), 0)).x(),
                  description->mapTo(window, QPoint(description->width(), 0)).x())
            << title.toStdString();
        uitest::Screenshot(window, QStringLiteral("year-page-uk-%1").arg(yearCode));
        if (yearCode == 20110)
            continue;
        const int text = ukYears->fontMetrics().horizontalAdvance(title);
        QStyleOptionComboBox ukOption;
        ukOption.initFrom(ukYears);
        const QRect ukField =
            ukYears->style()->subControlRect(QStyle::CC_ComboBox, &ukOption, QStyle::SC_ComboBoxEditField, ukYears);
        EXPECT_GE(ukField.width(), text) << title.toStdString();
        EXPECT_LT(ukYears->width(), text + 80) << title.toStdString();
    }
    QApplication::setFont(font);
}

TEST_F(ProjectTreePages, PasswordButtonProtectsTheProject)
{
    window->ShowProjectPage();
    auto *state = Find<QLabel>("laPasswordState");
    EXPECT_EQ(state->text(), QStringLiteral("The project is unprotected"));
    ScriptedPrompter prompts;
    // The scripted dialog chooses protected, types the same password twice and presses OK. The
    // dialog's result is returned as the prompt's answer.
    prompts.ExpectDialog(QStringLiteral("fmSetPassword"), [](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rgProtected"))->click();
        for (const char *name : {"edPass1", "edPass2"})
            d.findChild<QLineEdit *>(QLatin1String(name))->setText(QStringLiteral("secret"));
        d.findChild<QPushButton *>(QStringLiteral("bbOk"))->click();
        return d.result();
    });
    Find<QPushButton>("bbProtectProject")->click();
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(project().Password(), QStringLiteral("secret"));
    EXPECT_TRUE(project().IsModifiedDeep());
    // Once a password is set, the project is modified and the state label reads protected.
    EXPECT_EQ(state->text(), QStringLiteral("The project is protected"));
}

// Print runs the report of the selected element, as do the year-overview
// page's two buttons (each after the update reminder, which asks nothing
// here: the fixture names no update addresses).
TEST_F(ProjectTreePages, PrintRunsTheReportOfTheSelection)
{
    ReadyForYears();
    TElemYear *year = AddYear(20150);
    TElemMonth *month = AddMonth(year, 1);
    window->RefreshProjectTree(year);
    window->UpdateUIState();
    struct Case
    {
        const char *name;
        TElement *selected;
        std::function<void()> run;
        const char *wizard;
    };
    // A year opens the annual report wizard, a month the monthly CSV wizard, and the page's Print
    // and Export both run the year's. Each wizard is answered Rejected, so only its opening is
    // checked.
    const Case cases[] = {
        {"Print on a year", year, [&] { Action("ac__FilePrint")->trigger(); }, "fmReportAnnual"},
        {"Print on a month", month, [&] { Action("ac__FilePrint")->trigger(); }, "fmReportMonthlyCSV"},
        {"the page's Print", year, [&] { Find<QPushButton>("bbPrint")->click(); }, "fmReportAnnual"},
        {"the page's Export", year, [&] { Find<QPushButton>("bbExport")->click(); }, "fmReportAnnual"},
    };
    for (const Case &c : cases) {
        window->ProjectTree().Select(c.selected);
        ScriptedPrompter prompts;
        prompts.ExpectDialog(QLatin1String(c.wizard), [](QDialog &) { return int(QDialog::Rejected); });
        c.run();
        EXPECT_TRUE(prompts.Done()) << c.name;
    }
}

// A settings file that cannot be written: the store's warning, the button
// stays for another try, and the project is as it was.
TEST_F(ProjectTreePages, CompanyDataThatCannotBeSavedIsToldAndKept)
{
    window->ShowProjectPage();
    auto *name = Find<QLineEdit>("edCompanyName");
    name->setText(QStringLiteral("Kept Ltd"));
    Q_EMIT name->textEdited(name->text());
    auto *save = Find<QPushButton>("bbSaveCompanyData");
    ASSERT_TRUE(save->isEnabled());
    // The name edit has already modified the project. The flag is cleared so the failed save can
    // be seen not to modify it again, while the name it holds stays.
    project().ClearModified();
    testsupport::UnwritableFolder locked(QFileInfo(program.SettingsFile()).absolutePath());
    // When the folder cannot be made unwritable on this platform, the test is skipped rather than
    // run against a writable file.
    if (!locked.Active())
        GTEST_SKIP() << "no way to make a folder unwritable here";
    ScriptedPrompter prompts;
    prompts.ExpectMessageContaining(QStringLiteral("The settings could not be saved to"));
    save->click();
    EXPECT_TRUE(prompts.Done());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(project().IsModifiedDeep());
    EXPECT_EQ(project().FindProperty(QStringLiteral("CompanyName"))->AsText(), QStringLiteral("Kept Ltd"));
}

// The pages as a person meets them, on the report fixture's defaults: a
// new project (pink lists), a filled one, the year page for a new year and
// for a month, a year overview with rows, and the Irish project page.
// The window once a shown page has been laid out, as a person sees it.
void Shot(QWidget &window, const char *name)
{
    // Pending events run first, so a newly shown page is laid out and painted before the window is
    // captured.
    QApplication::processEvents();
    uitest::Screenshot(&window, QLatin1String(name));
}

TEST(ProjectTreePagesScreenshots, EveryPageInItsStates)
{
    // Its own clock and program, not the fixture's. The default locale is saved at construction
    // and restored at the end, so the screenshots are formatted in UK English.
    TManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0))};
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    MainWindowProgram program(QStringLiteral("csvreport/defaults.xml"), QStringLiteral("csvreport/defaults.irish.xml"));
    program.QuietStart();
    TfmMain &window = program.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.ShowProjectPage();
    Shot(window, "project-page-uk-new");

    TElemProject *project = program.dm->Project();
    project->CaptionProp()->SetAsText(QStringLiteral("North mill biodiesel"));
    project->DescriptionProp()->SetAsText(QStringLiteral("Biodiesel from wheat and used cooking oil, 2015."));
    for (const auto &[name, text] :
         {std::pair{"CompanyName", "North Mill Fuels Ltd"}, std::pair{"CompanyAddress", "Unit 4, Mill Lane\nHull"},
          std::pair{"CompanyZip", "HU1 2AB"}, std::pair{"CompanyCity", "Hull"},
          std::pair{"CompanyCountry", "United Kingdom"}, std::pair{"CompanyContact", "J. Smith"},
          std::pair{"CompanyPhone", "+44 1482 000000"}, std::pair{"CompanyEmail", "fuels@northmill.example"}})
        project->FindProperty(QLatin1String(name))->SetAsText(QString::fromUtf8(text));
    testsupport::Pick(project->FuelTypeProducedProp(), "Biodiesel");
    testsupport::Pick(project->CountryOriginProp(), "Spain");
    project->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
    // Months 3 and 4 of 2015, each with a chain from the helpers. The second names its feedstock
    // and a quantity.
    TElemMonth *month = testsupport::Month(project, 20150, 3);
    testsupport::Chain(month, "B-1", 30.5);
    testsupport::Chain(testsupport::Month(project, 20150, 4), "B-2", 21.2, "Used cooking oil", 2500);
    TElemYear *year = month->Year();
    project->SortChildren();
    window.RefreshProjectTree(nullptr);
    window.ShowProjectPage();
    Shot(window, "project-page-uk");

    window.ProjectTree().Select(year);
    window.UpdateUIState();
    ASSERT_GT(window.findChild<QTableView *>(QStringLiteral("grAnnualReport1"))->model()->rowCount(), 0);
    EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("laYearOverviewNote"))->isHidden());
    Shot(window, "year-overview-page");

    // A chain without a carbon intensity: the tables count none of it and say so.
    const int rows = window.findChild<QTableView *>(QStringLiteral("grAnnualReport1"))->model()->rowCount();
    // A chain the overview cannot compute. Its quantity adds no row, and the note counts it, names
    // it and gives its reason.
    TElemFuelChain *draft = testsupport::IncompleteChain(month, "draft", 9000);
    // The selection moves to the month and back, so the year is selected anew and its overview is
    // rebuilt with the incomplete chain.
    window.ProjectTree().Select(month);
    window.ProjectTree().Select(year);
    window.UpdateUIState();
    auto *note = window.findChild<QLabel *>(QStringLiteral("laYearOverviewNote"));
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("1 fuel chain has no carbon intensity.")));
    EXPECT_TRUE(note->text().contains(QStringLiteral("draft (")));
    EXPECT_TRUE(note->text().contains(draft->NotComputableReason()));
    EXPECT_EQ(window.findChild<QTableView *>(QStringLiteral("grAnnualReport1"))->model()->rowCount(), rows);
    Shot(window, "year-overview-page-without-result");
    // The chain is deleted before the year page screenshots, which then show the project without
    // it.
    delete draft;

    window.YearMonthPage().ShowYear(nullptr);
    Shot(window, "year-page-new-year");
    window.ProjectTree().Select(month);
    window.YearMonthPage().ShowMonth(year, month);
    Shot(window, "year-page-edit-month");

    program.dm->SetSchemeType(stIrish);
    // The scheme is changed first, then the Irish supplier's company type is set, so the project
    // page is shot in its Irish state.
    project->CompanyTypeProp()->SetAsInteger(ctIrishSupplier);
    window.ShowProjectPage();
    Shot(window, "project-page-irish");
    QLocale::setDefault(saved);
}

} // namespace
