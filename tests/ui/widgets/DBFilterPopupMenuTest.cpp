// The grid filter menu on a small memory table: the filter texts its
// actions write and the rows they leave, the items enabled by where the menu
// opens, its events, its sorts, and the filter texts the grid's rows read.

#include "MemTable.h"
#include "MemTableFilterProxy.h"
#include "MemTableModel.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "uDBFilterPopupMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include <optional>

namespace {

using Menu = TDBFilterPopupMenu;

// Id, Country, FuelTypeProduced, Name; Id 4 has no country.
class SmallGrid
{
public:
    // Chains table, model, filter proxy and view in that order, then shows the grid and processes
    // events so that cell rectangles and viewport sizes are real before any test clicks.
    SmallGrid()
    {
        table.addField(QStringLiteral("Id"), TMemFieldType::Integer);
        table.addField(QStringLiteral("Country"), TMemFieldType::String, 40);
        table.addField(QStringLiteral("FuelTypeProduced"), TMemFieldType::String, 80);
        table.addField(QStringLiteral("Name"), TMemFieldType::String, 40);
        table.appendRow({1, "France", "Biodiesel HVO", "Alpha"});
        table.appendRow({2, "France", "Bioethanol", "O'Brien"});
        table.appendRow({3, "Germany", "Biodiesel HVO", "beta"});
        // The null QVariant is the empty Country cell that the null and empty-text cases aim at.
        table.appendRow({4, QVariant(), "Biodiesel HVO", "Gamma"});
        table.appendRow({5, "France", "Biodiesel HVO", "Bio_x"});
        rows.SetTableModel(&model);
        grid.setModel(&rows);
        grid.resize(640, 240);
        grid.show();
        // Without this pass the view has no laid-out geometry, and visualRect could place clicks
        // wrongly.
        QApplication::processEvents();
    }

    // The menu opened over the cell of the table row and field.
    void RightClick(Menu &menu, int id, const QString &field)
    {
        // Walks the shown rows until TableRow answers a negative index or the row whose Id (field
        // 0) equals id. For an Id the filter hides, such as 4 under "(Id <> 4)", the walk runs
        // past the last row and the cell below is invalid.
        int row = 0;
        while (rows.TableRow(row) >= 0 && table.value(rows.TableRow(row), 0).toInt() != id)
            ++row;
        const QModelIndex cell = rows.index(row, rows.ColumnOfField(field));
        ASSERT_TRUE(cell.isValid()) << "Id " << id << " is not shown";
        // The click point is the cell's centre in viewport coordinates, the same point a right
        // click on that cell would report.
        menu.PreparePopup(grid.viewport(), grid.visualRect(cell).center());
    }

    // Reads each shown row's Id through TableRow, so the list follows both the proxy's filter and
    // its sort order.
    QList<int> ShownIds() const
    {
        QList<int> ids;
        for (int row = 0; row < rows.rowCount(); ++row)
            ids.append(table.value(rows.TableRow(row), 0).toInt());
        return ids;
    }

    TMemTable table;
    // Declared after table and built from its address, so this member order must stay.
    TMemTableModel model{&table};
    TMemTableFilterProxy rows;
    QTableView grid;
};

// One right click on a record's cell followed by one menu item.
struct Step
{
    int id;            // the record right-clicked
    const char *field; // in the column of this field
    Menu::TItem item;
    std::optional<QString> typed = std::nullopt; // "Filter For ..." answer; nullopt cancels
};

// An empty original means no filter is in force when the menu takes the grid. filter, filtered and
// shown are expected after all steps have run.
struct FilterCase
{
    const char *name;
    QString original; // the filter in force when the grid is assigned
    QList<Step> steps;
    QString filter;
    bool filtered;
    QList<int> shown;
};

// gtest prints each parameter by its name instead of its raw bytes.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

// Filter texts are compared character by character, so spacing and brackets are part of each
// expectation. Examples: excluding France keeps Germany (3) and the null cell (4); "b%" ignores
// case and matches beta and Bio_x; "bio_" matches nothing because the underscore stands for
// exactly one character and Bio_x has five.
const FilterCase FilterCases[] = {
    {"SelectionTwiceJoinsWithAnd",
     {},
     {{1, "Country", Menu::piFilterBySelection}, {1, "FuelTypeProduced", Menu::piFilterBySelection}},
     "(Country = 'France') and (FuelTypeProduced = 'Biodiesel HVO')",
     true,
     {1, 5}},
    {"SelectionOfNull", {}, {{4, "Country", Menu::piFilterBySelection}}, "(Country= null)", true, {4}},
    {"ExcludingKeepsNullCells",
     {},
     {{1, "Country", Menu::piFilterByExcludingSelection}},
     "([Country] <> 'France')",
     true,
     {3, 4}},
    {"ExcludingNull",
     {},
     {{4, "Country", Menu::piFilterByExcludingSelection}},
     "([Country]<> null)",
     true,
     {1, 2, 3, 5}},
    {"ApostropheIsDoubled", {}, {{2, "Name", Menu::piFilterBySelection}}, "(Name = 'O''Brien')", true, {2}},
    {"PatternIgnoresCase", {}, {{1, "Name", Menu::piFilterFor, "b%"}}, "(Name like 'b%')", true, {3, 5}},
    {"PatternWithOneCharacterAndApostrophe",
     {},
     {{1, "Name", Menu::piFilterFor, "o'_rien"}},
     "(Name like 'o''_rien')",
     true,
     {2}},
    {"PatternUnderscoreMatchesOneCharacterOnly",
     {},
     {{1, "Name", Menu::piFilterFor, "bio_"}},
     "(Name like 'bio_')",
     true,
     {}},
    {"CancelledPatternChangesNothing", {}, {{1, "Name", Menu::piFilterFor, std::nullopt}}, "", false, {1, 2, 3, 4, 5}},
    {"RemoveRestoresTheFilterAtAssignment",
     "(Id <> 4)",
     {{1, "Country", Menu::piFilterBySelection},
      {1, "FuelTypeProduced", Menu::piFilterBySelection},
      {1, "Name", Menu::piFilterRemove}},
     "(Id <> 4)",
     true,
     {1, 2, 3, 5}},
    {"FilterAddsToTheOriginal",
     "(Id <> 4)",
     {{3, "FuelTypeProduced", Menu::piFilterBySelection}},
     "(Id <> 4) and (FuelTypeProduced = 'Biodiesel HVO')",
     true,
     {1, 3, 5}},
};

class FilterMenuActions : public ::testing::TestWithParam<FilterCase>
{
};

// Runs each case's steps through the menu, then checks the proxy's filter text, its on/off state
// and the Ids left in view.
TEST_P(FilterMenuActions, WriteTheFilterTextAndShowOnlyMatchingRows)
{
    const FilterCase &c = GetParam();
    SmallGrid g;
    // The original filter is set before setDbgrid, because the menu keeps the filter in force at
    // assignment, which removal brings back.
    if (!c.original.isEmpty()) {
        g.rows.SetFilter(c.original);
        g.rows.SetFiltered(true);
    }
    Menu menu;
    menu.setDbgrid(&g.grid);
    ScriptedPrompter prompts;
    for (const Step &step : c.steps) {
        g.RightClick(menu, step.id, QLatin1String(step.field));
        ASSERT_EQ(menu.SelectedField(), QLatin1String(step.field));
        // An answer is queued only for "Filter For ..."; the other items run without a prompt.
        if (step.item == Menu::piFilterFor)
            prompts.ExpectTextInput(step.typed);
        menu.Click(step.item);
    }
    EXPECT_EQ(g.rows.Filter(), c.filter);
    EXPECT_EQ(g.rows.Filtered(), c.filtered);
    EXPECT_EQ(g.ShownIds(), c.shown);
    // Where a prompt was shown, its caption is checked as well.
    if (!prompts.Records().isEmpty()) {
        EXPECT_EQ(prompts.Records().first().text, QStringLiteral("Please set your filter"));
    }
}

// The name lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(Cases, FilterMenuActions, ::testing::ValuesIn(FilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FilterMenu, HasSixItemsWithTheirCaptionsAndPictures)
{
    Menu menu;
    EXPECT_EQ(menu.Menu()->objectName(), QStringLiteral("FilterPopup"));
    const QStringList captions{"Filter By Selection", "Filter Excluding Selection",
                               "Filter For ...",      "Remove Filter/Sort",
                               "Sort Ascending",      "Sort descending"};
    QStringList shown;
    for (QAction *action : menu.Menu()->actions())
        shown.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // Four filter items come first, then a separator, then the two sorts. Item indexes follow
    // caption order, so captions[i] belongs to item i.
    EXPECT_EQ(shown, QStringList({captions[0], captions[1], captions[2], captions[3], "-", captions[4], captions[5]}));
    for (int i = 0; i < Menu::ItemCount; ++i) {
        EXPECT_EQ(menu.Caption(i), captions[i]);
        // Only "Filter Excluding Selection" and "Filter For ..." carry no icon.
        const bool pictured = i != Menu::piFilterByExcludingSelection && i != Menu::piFilterFor;
        EXPECT_EQ(!menu.Item(Menu::TItem(i))->icon().isNull(), pictured) << i;
    }
    menu.setCaptionSortDesc(QStringLiteral("Z to A"));
    EXPECT_EQ(menu.Item(Menu::piSortDesc)->text(), QStringLiteral("Z to A"));
    // Index 7 lies beyond the items, and Caption answers an empty string for it.
    EXPECT_EQ(menu.Caption(7), QString());
}

// allEnabled is expected of every item except Remove, which has its own flag; an empty selected
// means no field is chosen.
struct WhereCase
{
    const char *name;
    enum { Cell, Title, RowTitle, BeyondColumns, ClosedRows, NoProxy } where;
    bool allEnabled;
    bool removeEnabled;
    const char *selected;
};

void PrintTo(const WhereCase &c, std::ostream *os)
{
    *os << c.name;
}

class FilterMenuOpening : public ::testing::TestWithParam<WhereCase>
{
};

TEST_P(FilterMenuOpening, EnablesItemsByTheColumnClicked)
{
    const WhereCase &c = GetParam();
    SmallGrid g;
    // Narrowing the last column ensures that a point two pixels from the viewport's right edge
    // lies past every column.
    g.grid.setColumnWidth(3, 60);
    // A model without the filter proxy, used only by the NoProxy case.
    TMemTableModel plain(&g.table);
    if (c.where == WhereCase::NoProxy)
        g.grid.setModel(&plain);
    // A table with no fields is expected to disable every item, Remove included.
    if (c.where == WhereCase::ClosedRows)
        g.table.clearFields();
    Menu menu;
    menu.setDbgrid(&g.grid);
    if (c.where != WhereCase::NoProxy && c.where != WhereCase::ClosedRows)
        g.RightClick(menu, 1, QStringLiteral("Name")); // a field selected before, which opening forgets
    QStringList told;
    // Set after that first click, so told counts only the opening under test.
    menu.OnFieldSelected = [&](Menu *, QString &field) { told.append(field); };

    // Five pixels into column 1 (Country), or two pixels short of the viewport's right edge for
    // BeyondColumns.
    const int x =
        c.where == WhereCase::BeyondColumns ? g.grid.viewport()->width() - 2 : g.grid.columnViewportPosition(1) + 5;
    switch (c.where) {
    case WhereCase::Title:
        // The same x works in the horizontal header, because its sections line up with the
        // viewport's columns when nothing is scrolled.
        menu.PreparePopup(g.grid.horizontalHeader(), {x, 5});
        break;
    case WhereCase::RowTitle:
        menu.PreparePopup(g.grid.verticalHeader()->viewport(), {5, 5});
        break;
    default:
        menu.PreparePopup(g.grid.viewport(), {x, 5});
        break;
    }
    for (int i = 0; i < Menu::ItemCount; ++i)
        EXPECT_EQ(menu.Item(Menu::TItem(i))->isEnabled(), i == Menu::piFilterRemove ? c.removeEnabled : c.allEnabled)
            << menu.Caption(i).toStdString();
    EXPECT_EQ(menu.SelectedField(), QLatin1String(c.selected));
    // The field event fires once exactly when opening selects a field.
    EXPECT_EQ(told.size(), *c.selected ? 1 : 0);
}

// On row titles and past the last column, Remove stays enabled while the field items do not, since
// removing a filter needs no field.
const WhereCase WhereCases[] = {
    {"DataCell", WhereCase::Cell, true, true, "Country"},
    {"ColumnTitle", WhereCase::Title, true, true, "Country"},
    {"RowTitles", WhereCase::RowTitle, false, true, ""},
    {"BeyondTheLastColumn", WhereCase::BeyondColumns, false, true, ""},
    {"ClosedRows", WhereCase::ClosedRows, false, false, ""},
    {"GridWithoutFilterRows", WhereCase::NoProxy, false, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Where, FilterMenuOpening, ::testing::ValuesIn(WhereCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FilterMenu, ABeforeEventAnsweringFalseStopsTheActionButNotTheAfterEvent)
{
    // Runs every item in turn on a fresh grid and menu, so no earlier action leaves a filter or
    // sort behind.
    for (int i = 0; i < Menu::ItemCount; ++i) {
        const auto item = Menu::TItem(i);
        SCOPED_TRACE(i);
        SmallGrid g;
        g.rows.SetFilter(QStringLiteral("(Id <> 4)"));
        Menu menu;
        menu.setDbgrid(&g.grid);
        g.rows.SetFiltered(true); // the menu remembers "off": a removal would switch it off
        QStringList asked, after;
        auto refuse = [&](Menu *, const QString &field) {
            asked.append(field);
            return false;
        };
        // The chained assignment gives all six before-events the same refusing handler.
        menu.OnFilterBySelection = menu.OnFilterByExcludingSelection = menu.OnFilterFor = menu.OnFilterRemove =
            menu.OnSortAsc = menu.OnSortDesc = refuse;
        menu.OnAfterFilter = [&](Menu *, const QString &field) {
            after.append(field);
            return false;
        };
        g.RightClick(menu, 3, QStringLiteral("Name"));
        ScriptedPrompter noPrompt; // "Filter For ..." must not ask
        menu.Click(item);
        EXPECT_EQ(asked, QStringList{"Name"});
        EXPECT_EQ(after, QStringList{"Name"});
        EXPECT_EQ(g.rows.Filter(), QStringLiteral("(Id <> 4)"));
        EXPECT_TRUE(g.rows.Filtered());
        // Ids in table order together with an empty SortField show that no sort ran either.
        EXPECT_EQ(g.ShownIds(), QList<int>({1, 2, 3, 5})) << "nor sorted";
        EXPECT_EQ(menu.SortField(), QString());
    }
}

// OnFieldSelected receives the field by reference; replacing it makes a click in record 2's
// Country column filter on that record's fuel, Bioethanol.
TEST(FilterMenu, TheFieldSelectedEventMayReplaceTheField)
{
    SmallGrid g;
    Menu menu;
    menu.setDbgrid(&g.grid);
    menu.OnFieldSelected = [](Menu *, QString &field) { field = QStringLiteral("FuelTypeProduced"); };
    g.RightClick(menu, 2, QStringLiteral("Country"));
    menu.Click(Menu::piFilterBySelection);
    EXPECT_EQ(g.rows.Filter(), QStringLiteral("(FuelTypeProduced = 'Bioethanol')"));
}

TEST(FilterMenu, SortsTheTableAndTheGridsTitleClickSelectsItsField)
{
    SmallGrid g;
    QStringList gridSorts;
    // The grid's own sort handler, set before the menu takes the grid.
    g.rows.OnUserSort = [&](const QString &sortText) {
        gridSorts.append(sortText);
        return g.rows.DefaultSort(sortText);
    };
    Menu menu;
    menu.setDbgrid(&g.grid);

    g.RightClick(menu, 1, QStringLiteral("Name"));
    menu.Click(Menu::piSortDesc);
    // Names are Alpha, O'Brien, beta, Gamma and Bio_x. Compared case-sensitively, lowercase "beta"
    // sorts above every capital, so descending order gives 3, 2, 4, 5, 1 and ascending gives the
    // reverse.
    EXPECT_EQ(g.ShownIds(), QList<int>({3, 2, 4, 5, 1})) << "case-sensitive, descending";
    EXPECT_EQ(menu.SortField(), QStringLiteral("Name"));
    EXPECT_FALSE(menu.SortAscending());
    menu.Click(Menu::piSortAsc);
    EXPECT_EQ(g.ShownIds(), QList<int>({1, 5, 4, 2, 3}));
    EXPECT_TRUE(menu.SortAscending());
    // Sorting from the menu goes straight to the table, not through the grid's OnUserSort.
    EXPECT_TRUE(gridSorts.isEmpty()) << "the menu sorts the table itself";

    // A header sort goes through OnUserSort as "[Country] DESC", and the menu takes Country as its
    // selected field.
    g.grid.setSortingEnabled(true);
    g.grid.sortByColumn(g.rows.ColumnOfField(QStringLiteral("Country")), Qt::DescendingOrder);
    EXPECT_EQ(gridSorts.value(gridSorts.size() - 1), QStringLiteral("[Country] DESC"));
    EXPECT_EQ(menu.SelectedField(), QStringLiteral("Country"));
    EXPECT_EQ(g.ShownIds().first(), 3) << "Germany first";

    // The rows outlive a menu: their title sorts still work.
    auto *gone = new Menu;
    gone->setDbgrid(&g.grid);
    delete gone;
    g.grid.sortByColumn(g.rows.ColumnOfField(QStringLiteral("Id")), Qt::AscendingOrder);
    EXPECT_EQ(g.ShownIds(), QList<int>({1, 2, 3, 4, 5}));
}

struct ParseCase
{
    const char *filter;
    int conditions; // -1: refused
};

TEST(FilterRows, ReadTheFilterTextsOrRefuseThemKeepingTheFilterInForce)
{
    // Counted conditions are joined by "and". Refused texts include an open bracket, an unclosed
    // quote, "==", "like null", "or", an unquoted non-number and an unclosed field bracket.
    const ParseCase cases[] = {
        {"", 0},
        {"Id=3", 1},
        {"(Country = 'France') and ([Fuel Type] <> 'it''s') and (Name like '%') and (Detail= null)", 4},
        {"((Id = 1)) AND ([Name]<> null)", 2},
        {"(Country = 'France'", -1},
        {"(Country = 'France) and (Id = 1)", -1},
        {"Country == 'France'", -1},
        {"(Name like null)", -1},
        {"(Id = 1) or (Id = 2)", -1},
        {"(Id = abc)", -1},
        {"[Country = 'France'", -1},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = QString::fromUtf8(c.filter);
        if (c.conditions >= 0) {
            EXPECT_EQ(int(ParseFilter(filter).size()), c.conditions);
        } else {
            EXPECT_THROW(ParseFilter(filter), EFilterError);
        }
    }
    // The square brackets are stripped from the field name, and the doubled apostrophe reads as a
    // single one.
    const auto parts = ParseFilter(QStringLiteral("([Fuel Type] <> 'it''s')"));
    EXPECT_EQ(parts[0].field, QStringLiteral("Fuel Type"));
    EXPECT_EQ(parts[0].value, QStringLiteral("it's"));

    SmallGrid g;
    g.rows.SetFilter(QStringLiteral("(Id = 2)"));
    g.rows.SetFiltered(true);
    // A refused text, whether malformed or naming an unknown field, throws and leaves "(Id = 2)"
    // in force with only record 2 shown.
    EXPECT_THROW(g.rows.SetFilter(QStringLiteral("(Id = 2")), EFilterError);
    EXPECT_THROW(g.rows.SetFilter(QStringLiteral("(NoSuchField = 2)")), EFilterError);
    EXPECT_EQ(g.rows.Filter(), QStringLiteral("(Id = 2)"));
    EXPECT_EQ(g.ShownIds(), QList<int>{2});
}

TEST(FilterRows, CompareNumbersAsNumbersAndPatternsLiterallyButForTheWildcards)
{
    // '3.0' matches Id 3 as a number; "like" ignores case and treats only % and _ as wildcards,
    // while "=" respects case, so 'france' matches nothing; '%''%' finds the apostrophe in
    // O'Brien.
    const QList<QPair<QString, QList<int>>> cases{
        {"Id=3", {3}},
        {"(Id = '3.0')", {3}},
        {"(Id <> 3)", {1, 2, 4, 5}},
        {"(Name like 'B%')", {3, 5}},
        {"(Name like 'bio\\_x')", {}}, // no escapes: the backslash is a character
        {"(Name like 'o.brien')", {}}, // "." is no wildcard
        {"(Name like '%''%')", {2}},
        {"(Country = '')", {4}}, // a null cell reads as empty text
        {"(Country = 'france')", {}},
    };
    for (const auto &[filter, shown] : cases) {
        SCOPED_TRACE(filter.toStdString());
        SmallGrid g;
        g.rows.SetFilter(filter);
        // Setting a filter alone hides nothing; rows are hidden only once SetFiltered(true) is
        // called.
        EXPECT_EQ(g.ShownIds().size(), 5) << "not filtered until switched on";
        g.rows.SetFiltered(true);
        EXPECT_EQ(g.ShownIds(), shown);
    }
}

} // namespace
