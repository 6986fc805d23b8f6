// The defaults viewer on a fixture database of three versions: the version
// combo, the value lists, lookups, chains and module defaults pages, title
// sorting, the row counts of every page checked by an outside script, and
// screenshots of every page filled from the shipped UK defaults.

#include "MainWindowSupport.h"
#include "MemTable.h"
#include "MemTableFilterProxy.h"
#include "MemTableModel.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UserInterface.h"
#include "uDBFilterPopupMenu.h"
#include "uElemProject.h"
#include "uDefaults.h"
#include "ufmDefaults.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>

namespace {

// Names the shared fixture database of three versions used by every viewer test here.
QString FixtureFile()
{
    return testsupport::fixturePath(QStringLiteral("viewer/odd-cases.xml"));
}

// A viewer shown on a database, as OpenDefaultsViewer prepares it.
class Viewer
{
public:
    // Loads the file and hands the database, version and developer flag to the form before
    // ShowDefaults fills its pages. With the default empty ident the form shows the newest
    // version, as the first test checks.
    explicit Viewer(const QString &file = FixtureFile(), bool developer = false, const QString &ident = {})
    {
        defaults.LoadFromFile(file);
        form.Defaults = &defaults;
        form.Version = defaults.Versions->FindByIdent(ident);
        form.DeveloperFlag = developer;
        form.ShowDefaults();
    }

    template <class W>
    W *Child(const char *name)
    {
        // Looks a widget up by object name and records a failure if it is missing, but still
        // returns null, so later calls on it crash the test.
        W *w = form.findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableView *Grid(const char *name) { return Child<QTableView>(name); }
    TMemTable *Table(const char *name) { return Child<TMemTable>(name); }

    // Sets the combo programmatically and then calls VersionChange directly, so every page refills
    // for that ident. An unknown ident gives -1 from findText, and setting -1 clears the combo.
    void SelectVersion(const QString &ident)
    {
        auto *combo = Child<QComboBox>("cbDefaultVersions");
        combo->setCurrentIndex(combo->findText(ident));
        form.VersionChange();
    }
    // Selects the item of the list with that caption (or, in vlModules, the
    // property item of that module type and name).
    QTreeWidgetItem *Select(const char *list, const QString &caption, const QString &module = {})
    {
        // Walks every item of the tree depth-first and makes the first match current. Column 0
        // must equal the caption; when a module is given, column 2 must equal it too. No match
        // records a failure and returns null.
        auto *tree = Child<QTreeWidget>(list);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == caption && (module.isEmpty() || (*it)->text(2) == module)) {
                tree->setCurrentItem(*it);
                return *it;
            }
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }

    TDefDefaults defaults;
    TfmDefaults form;
};

// Reads the horizontal header texts from the model the grid shows.
QStringList Headers(const QTableView *grid)
{
    QStringList headers;
    // Goes through the model, so it reports the sorted and filtered rows the user sees, not the
    // underlying table.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        headers.append(grid->model()->headerData(c, Qt::Horizontal).toString());
    return headers;
}

// The grid's rows as shown: its cells joined with "|".
QStringList Rows(const QTableView *grid)
{
    QStringList rows;
    const QAbstractItemModel *model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Only top-level items, not their children.
QStringList TopLevelTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.append(tree->topLevelItem(i)->text(0));
    return texts;
}

TEST(DefaultsViewer, ListsVersionsOldestFirstAndShowsTheNewest)
{
    Viewer v;
    // The title is the fixed prefix followed by the loaded file's path.
    EXPECT_EQ(v.form.windowTitle(), QStringLiteral("Default values ") + FixtureFile());
    auto *versions = v.Child<QComboBox>("cbDefaultVersions");
    // The versions are listed oldest first and the newest is current.
    ASSERT_EQ(versions->count(), 3);
    EXPECT_EQ(versions->itemText(0), QStringLiteral("20080101000000"));
    EXPECT_EQ(versions->itemText(1), QStringLiteral("20130415000000"));
    EXPECT_EQ(versions->itemText(2), QStringLiteral("20220101000000"));
    EXPECT_EQ(versions->currentText(), QStringLiteral("20220101000000"));
    EXPECT_EQ(v.Child<QTabWidget>("pcInfo")->currentIndex(), 0);
    EXPECT_EQ(Rows(v.Grid("grReferences")).value(2), QStringLiteral("Lookup source, table 2"));

    // Passing an ident opens that version instead of the newest one.
    Viewer older(FixtureFile(), false, QStringLiteral("20130415000000"));
    EXPECT_EQ(older.Child<QComboBox>("cbDefaultVersions")->currentText(), QStringLiteral("20130415000000"));
    EXPECT_EQ(older.Child<QLabel>("laMinApplicationVersionValue")->text(), QStringLiteral("1.3"));
    EXPECT_EQ(Rows(older.Grid("grReferences")), QStringList{"2013 reference"});
}

TEST(DefaultsViewer, ValueListsAreCaptionedAndShowTheirIndicesInDeveloperModeOnly)
{
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        // Both modes should give the same caption list; only the list grid differs.
        Viewer v(FixtureFile(), developer);
        auto *lists = v.Child<QTreeWidget>("vlLists");
        EXPECT_EQ(TopLevelTexts(lists),
                  QStringList({"Biofuel Production Process", "Biofuel feedstocks", "Biofuel types", "Countries",
                               "Fertiliser types", "Products produced by conversion modules"}));
        v.Select("vlLists", QStringLiteral("Biofuel feedstocks"));
        const QTableView *grid = v.Grid("grLists");
        QStringList headers{"display", "Code", "Reference"};
        QStringList rows{"Rapeseed|RSD|", "Sugar beet|SBT|Feedstock survey", "Used cooking oil|UCO|",
                         "Wheat|WHT|Feedstock survey"};
        // In developer mode an "id" column holds each item's index in the list. Sorting by it
        // gives file order, for example Wheat 0 and Rapeseed 3, instead of sorting by text.
        if (developer) {
            headers.prepend(QStringLiteral("id"));
            rows = QStringList{"0|Wheat|WHT|Feedstock survey", "1|Sugar beet|SBT|Feedstock survey",
                               "2|Used cooking oil|UCO|", "3|Rapeseed|RSD|"};
        }
        EXPECT_EQ(Headers(grid), headers);
        EXPECT_EQ(Rows(grid), rows) << "sorted by the first column";
    }
    Viewer v;
    v.Select("vlLists", QStringLiteral("Countries"));
    // A number column holding a text shows the text.
    EXPECT_EQ(Rows(v.Grid("grLists")).value(0), QStringLiteral("Brazil|BR|n/a|0|"));
    // ListTable exposes each list's column types: here the fourth country field is a String, while
    // the third fertiliser field is a Float.
    EXPECT_EQ(v.form.ListTable(QStringLiteral("country"))->field(3).type, TMemFieldType::String);
    EXPECT_EQ(v.form.ListTable(QStringLiteral("FertType"))->field(2).type, TMemFieldType::Float);
}

TEST(DefaultsViewer, LookupsShowItemTextsAndLeaveOutAlternativesThatAreNotAllNumbers)
{
    Viewer v;
    v.Select("vlLookups", QStringLiteral("LandUseChangeImpact"));
    const QTableView *grid = v.Grid("grLookup");
    // After the value come one column per filter list, captioned with that list's title, then
    // Reference and Detail.
    EXPECT_EQ(Headers(grid), QStringList({"Value", "Countries", "Biofuel feedstocks", "Reference", "Detail"}));
    // "3,*" leaves the feedstock empty; "1," and "x,1" are not shown.
    EXPECT_EQ(Rows(grid), QStringList({"1250|Germany|Sugar beet|Lookup source, table 2|cleared forest",
                                       "1250|Germany|Wheat|Lookup source, table 2|cleared forest",
                                       "40|United Kingdom||Table source|", "7|France|Rapeseed||partly"}));
    // The widths are fixed by the viewer: 75 for the value column and 120 for a key column.
    EXPECT_EQ(grid->columnWidth(0), 75);
    EXPECT_EQ(grid->columnWidth(1), 120);

    v.Select("vlLookups", QStringLiteral("FuelEndUse"));
    // "Road" and "road" compare equal ignoring case, so they keep their file order.
    EXPECT_EQ(Rows(grid), QStringList({"Road|Biodiesel HVO|Feedstock survey|", "road|Bioethanol|Feedstock survey|",
                                       "Unknown|||any fuel"}))
        << "sorted ignoring case, equal texts in file order";
}

TEST(DefaultsViewer, ChainsShowAnyAndEachKeyFromItsOwnList)
{
    Viewer v;
    const QTableView *grid = v.Grid("grChains");
    // One column per key list, then the RED09 column; a "*" key shows as "any".
    EXPECT_EQ(Headers(grid),
              QStringList({"Biofuel types", "Countries", "Biofuel feedstocks", "Process Type", "RED09"}));
    EXPECT_EQ(Rows(grid),
              QStringList({"Bioethanol|France|Rapeseed|any|True", "Biodiesel HVO|any|Used cooking oil|Straw CHP|False",
                           "any|Germany|Wheat|Natural gas boiler|True"}));
    auto *modules = v.Child<QTreeWidget>("vlChain");
    // vlChain lists the modules of the current chains row, and changing the row refills it.
    EXPECT_EQ(TopLevelTexts(modules), QStringList({"FuelChain1", "CropProduction1", "Conversion1", "LiquidFuelTrans"}));
    v.Grid("grChains")->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(TopLevelTexts(modules), QStringList({"FuelChain1", "Conversion1", "LiquidFuelTrans"}));

    v.SelectVersion(QStringLiteral("20080101000000"));
    // Before methodology 2 the grid has no process type or RED09 column.
    EXPECT_EQ(Headers(grid), QStringList({"Biofuel types", "Countries", "Biofuel feedstocks"}))
        << "no process type and RED09 before methodology 2";
    // The fuel and country cells are empty because this version lacks those lists, while the
    // feedstock is found in its own list.
    EXPECT_EQ(Rows(grid), QStringList{"||Wheat"}) << "the feedstock from its list; lists the version lacks";
}

TEST(DefaultsViewer, ModuleDefaultsShowKeyRecordsAndTheTableRowsOfTheCurrentOne)
{
    Viewer v;
    auto *modules = v.Child<QTreeWidget>("vlModules");
    // Fifteen module groups; Year, Month and Project are not listed.
    ASSERT_EQ(modules->topLevelItemCount(), 15) << "no Year, Month or Project group";
    EXPECT_EQ(modules->topLevelItem(0)->text(0), QStringLiteral("BlendingDepot"));
    EXPECT_TRUE(modules->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(modules->topLevelItem(1)->isExpanded());
    // The first group is expanded and its first property is current, so the property grids are
    // filled as soon as the viewer opens.
    EXPECT_EQ(modules->currentItem(), modules->topLevelItem(0)->child(0));

    // Two lines keyed by two alternatives each: four key records.
    v.Select("vlModules", QStringLiteral("CropYield"), QStringLiteral("CropProduction1"));
    EXPECT_EQ(v.Child<QLabel>("laModuleName")->text(), QStringLiteral("CropProduction1"));
    const QTableView *keys = v.Grid("grPropValues");
    EXPECT_FALSE(keys->isHidden());
    EXPECT_TRUE(v.Child<QWidget>("paArray")->isHidden());
    // The key columns come first, one per key list, then value, Magnitude, Reference and Detail.
    EXPECT_EQ(Headers(keys), QStringList({"Country", "FuelTypeProduced", "FeedstockType", "ConvProduct", "ProcessType",
                                          "value", "Magnitude", "Reference", "Detail"}));
    // "any" sorts before "France" when case is ignored.
    EXPECT_EQ(Rows(keys), QStringList({"any|Biodiesel HVO|any|any|any|6|L|Annex reference zero|EU average",
                                       "France|Bioethanol|Sugar beet|any|any|7.5|M|Feedstock survey|measured",
                                       "Germany|any|Wheat|any|any|7.5|M|Feedstock survey|measured",
                                       "United Kingdom|any|any|Ethanol|Straw CHP|6|L|Annex reference zero|EU average"}))
        << "sorted by country ignoring case";

    v.Select("vlModules", QStringLiteral("Biofuel types"), QStringLiteral("FuelChain1"));
    EXPECT_EQ(Rows(keys), QStringList{"any|any|any|any|any|Biomethane|H|Annex reference zero|"});

    // A table: its rows filtered to the default line of the current key record.
    v.Select("vlModules", QStringLiteral("Fertilisers (array)"), QStringLiteral("CropProduction1"));
    const QTableView *table = v.Grid("grPropArrayValues");
    EXPECT_FALSE(v.Child<QWidget>("paArray")->isHidden());
    EXPECT_EQ(Headers(table), QStringList({"Fertiliser types", "FertRate"}));
    EXPECT_EQ(Rows(keys), QStringList({"any|any|Wheat|any|any", "any|any|any|any|any"}));
    EXPECT_EQ(Rows(table), QStringList({"Ammonium nitrate|120", "Urea|90"})) << "the rows of line 0 only";
    EXPECT_EQ(v.Child<QLabel>("laColumnDetails")->text(), QStringLiteral("Details of Fertiliser types"));
    EXPECT_EQ(v.Child<QLineEdit>("deAReference")->text(), QStringLiteral("Lookup source, table 2"));
    // Clicking a cell in column 1 moves the detail fields to that column: FertRate with its own
    // magnitude, reference and detail.
    QTest::mouseClick(v.Grid("grPropArrayValues")->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 1)).center());
    EXPECT_EQ(v.Child<QLabel>("laColumnDetails")->text(), QStringLiteral("Details of FertRate"));
    EXPECT_EQ(v.Child<QLineEdit>("deAMagnitude")->text(), QStringLiteral("M"));
    EXPECT_EQ(v.Child<QLineEdit>("deAReference")->text(), QStringLiteral("Table source"));
    EXPECT_EQ(v.Child<QLineEdit>("deADetail")->text(), QStringLiteral("b"));
    v.Grid("grPropValues")->setCurrentIndex(keys->model()->index(1, 0));
    // Key record 1 belongs to another line, so the table refilters to that line's single row, Urea
    // 60.
    EXPECT_EQ(Rows(table), QStringList{"Urea|60"});
    EXPECT_EQ(v.Child<QLineEdit>("deAReference")->text(), QStringLiteral("Annex reference zero"));
    EXPECT_EQ(v.Child<QLineEdit>("deADetail")->text(), QString());

    // An occurrence without a value set empties the grids.
    v.Child<QSpinBox>("edOcc")->setValue(2);
    EXPECT_TRUE(v.Grid("grPropValues")->isHidden());
    EXPECT_TRUE(v.Child<QWidget>("paArray")->isHidden());
    EXPECT_EQ(v.Table("taPropValues")->fieldCount(), 0);
    EXPECT_EQ(v.Table("taPropArrayValues")->fieldCount(), 0);
    EXPECT_EQ(v.Child<QLabel>("laColumnDetails")->text(), QStringLiteral("nothing selected"));
    EXPECT_FALSE(v.Child<QLineEdit>("deADetail")->isEnabled());

    v.Select("vlModules", QStringLiteral("Products produced by conversion modules"), QStringLiteral("Conversion1"));
    EXPECT_EQ(Rows(keys), QStringList{"any|any|any|any|any|Ethanol|L|Annex reference zero|second plant"});
}

TEST(DefaultsViewer, TitleClicksSortTheTableIgnoringCaseAndSelectTheMenusField)
{
    // MemTableSortList turns the "[Field] ASC/DESC" clauses, joined by ";", into "Field:C" or
    // "Field:DC" entries in the same order; an empty text gives an empty list.
    const QList<QPair<QString, QString>> sorts{
        {"[Value] ASC", "Value:C"},
        {"[Value] DESC", "Value:DC"},
        {"[Country] ASC;[Value] DESC", "Country:C;Value:DC"},
        {"", ""},
    };
    for (const auto &[text, list] : sorts)
        EXPECT_EQ(MemTableSortList(text), list) << text.toStdString();

    Viewer v;
    v.Select("vlLookups", QStringLiteral("FuelEndUse"));
    QTableView *grid = v.Grid("grLookup");
    QHeaderView *titles = grid->horizontalHeader();
    // The click lands 10 pixels inside the second title, the FuelTypeProduced column. The first
    // click sorts ascending, so the empty cell comes first; the second click reverses the order.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      {titles->sectionViewportPosition(1) + 10, titles->height() / 2});
    EXPECT_EQ(Rows(grid).first(), QStringLiteral("Unknown|||any fuel")) << "an empty cell first";
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      {titles->sectionViewportPosition(1) + 10, titles->height() / 2});
    EXPECT_EQ(Rows(grid).first(), QStringLiteral("road|Bioethanol|Feedstock survey|")) << "descending";
    // The grid's filter menu follows the clicked title: it is bound to this grid and selects the
    // clicked field.
    auto *menu = v.form.findChild<TDBFilterPopupMenu *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->dbgrid(), grid);
    EXPECT_EQ(menu->SelectedField(), QStringLiteral("FuelTypeProduced"));
}

// Everything the database holds but empty entries, one text per entry, sorted.
QStringList Content(const TDefDefaults &defaults)
{
    QStringList content;
    for (int i = 0; i < defaults.Versions->Count(); ++i) {
        const TDefVersion *v = defaults.Versions->Version(i);
        const QString at = v->Ident + u'/';
        content.append(at + v->References.join(u'\n'));
        content.append(at + v->Chains->Modules.join(u',') + v->Chains->Lines.join(u'\n'));
        for (int m = 0; m < v->Maps->Count(); ++m)
            if (const TDefMap *map = v->Maps->Map(m); !map->Lines.isEmpty())
                content.append(at + map->Ident + map->SubCols.join(u',') + map->Lines.join(u'\n'));
        for (int l = 0; l < v->Lookups->Count(); ++l)
            if (const TDefLookup *lookup = v->Lookups->Lookup(l); !lookup->Lines.isEmpty())
                content.append(at + lookup->Ident + lookup->FilterLists.join(u',') + lookup->Lines.join(u'\n'));
        for (int m = 0; m < v->Modules->Count(); ++m)
            for (int k = 0; k < v->Modules->Module(m)->Count(); ++k) {
                const TDefValues *set = v->Modules->Module(m)->Values(k);
                for (int p = 0; p < set->Count(); ++p)
                    if (!set->Prop(p)->Lines.isEmpty())
                        content.append(at + v->Modules->Module(m)->Ident + u'/' + set->Ident + u'/' +
                                       set->Prop(p)->Ident + set->Prop(p)->Cols.join(u',') +
                                       set->Prop(p)->Lines.join(u'\n'));
            }
    }
    content.sort();
    return content;
}

TEST(DefaultsViewer, ChangesNothingInTheDatabaseButTheEmptyEntriesLookupsByNameAdd)
{
    Viewer v;
    // Taken before any browsing, so the comparison after it covers every page of every version.
    const QStringList before = Content(v.defaults);
    auto *versions = v.Child<QComboBox>("cbDefaultVersions");
    for (int i = 0; i < versions->count(); ++i) {
        v.SelectVersion(versions->itemText(i));
        for (const char *list : {"vlLists", "vlLookups", "vlModules"}) {
            auto *tree = v.Child<QTreeWidget>(list);
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                tree->setCurrentItem(*it);
        }
    }
    // Browsing by name added module entries to the version found for an empty ident, yet they hold
    // no lines, so Content is unchanged.
    EXPECT_GT(v.defaults.Versions->FindByIdent(QString())->Modules->Count(), 3) << "entries were added";
    EXPECT_EQ(Content(v.defaults), before);
    // The fixture yields 22 non-empty entries across its three versions; a different count means
    // the fixture or Content changed.
    EXPECT_EQ(before.size(), 22);
}

// ---------------------------------------------------------------------------
// Row counts checked by an outside script

void DumpTable(const TMemTable *table, const QString &file)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream text(&out);
    auto quoted = [](QString s) { return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    QStringList names;
    for (int f = 0; f < table->fieldCount(); ++f)
        names.append(quoted(table->field(f).name));
    text << names.join(u',') << "\n";
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < table->fieldCount(); ++f)
            cells.append(quoted(table->text(r, f)));
        text << cells.join(u',') << "\n";
    }
}

// Every viewer grid's model is a TMemTableFilterProxy, and the cast relies on that. The table
// returned still holds rows the proxy filters out.
const TMemTable *GridTable(QTableView *grid)
{
    return static_cast<TMemTableFilterProxy *>(grid->model())->Table();
}

// Every page of every version, as the viewer fills it.
void DumpViewer(Viewer &v, const QString &folder)
{
    auto *versions = v.Child<QComboBox>("cbDefaultVersions");
    for (int i = 0; i < versions->count(); ++i) {
        v.SelectVersion(versions->itemText(i));
        const QString dir = folder + u'/' + versions->itemText(i) + u'/';
        TDefVersion *version = v.defaults.Versions->FindByIdent(versions->itemText(i));
        DumpTable(GridTable(v.Grid("grReferences")), dir + QStringLiteral("references.csv"));
        DumpTable(GridTable(v.Grid("grChains")), dir + QStringLiteral("chains.csv"));
        auto *lists = v.Child<QTreeWidget>("vlLists");
        for (int k = 0; k < lists->topLevelItemCount(); ++k) {
            lists->setCurrentItem(lists->topLevelItem(k));
            const QString ident = version->Maps->Map(lists->topLevelItem(k)->data(0, Qt::UserRole).toInt())->Ident;
            DumpTable(GridTable(v.Grid("grLists")), dir + QStringLiteral("lists/") + ident + QStringLiteral(".csv"));
        }
        auto *lookups = v.Child<QTreeWidget>("vlLookups");
        for (int k = 0; k < lookups->topLevelItemCount(); ++k) {
            lookups->setCurrentItem(lookups->topLevelItem(k));
            const auto *lookup =
                static_cast<TDefLookup *>(lookups->topLevelItem(k)->data(0, Qt::UserRole).value<void *>());
            DumpTable(GridTable(v.Grid("grLookup")),
                      dir + QStringLiteral("lookups/") + lookup->Ident + QStringLiteral(".csv"));
        }
        auto *modules = v.Child<QTreeWidget>("vlModules");
        for (QTreeWidgetItemIterator it(modules); *it; ++it) {
            // Top-level items are module groups, not properties, so selecting them would dump
            // nothing.
            if (!(*it)->parent())
                continue;
            modules->setCurrentItem(*it);
            const QString name = (*it)->text(2) + u'.' + (*it)->text(1) + QStringLiteral(".csv");
            if (!v.Grid("grPropValues")->isHidden())
                DumpTable(v.Table("taPropValues"), dir + QStringLiteral("props/") + name);
            if (!v.Child<QWidget>("paArray")->isHidden())
                DumpTable(v.Table("taPropArrayValues"), dir + QStringLiteral("arrays/") + name);
        }
    }
}

TEST(DefaultsViewer, EveryPageHoldsTheRowsAnOutsideCountFinds)
{
    QTemporaryDir dump;
    Viewer v;
    DumpViewer(v, dump.path());
    QProcess check;
    // The script gets the fixture file and the dump folder and must agree with every row count
    // written; its output is shown on failure.
    check.start(QStringLiteral(TESSALY_PYTHON),
                {QStringLiteral(TESSALY_SOURCE_DIR "/tests/ui/viewer_row_counts.py"), FixtureFile(), dump.path()});
    // waitForFinished takes milliseconds, so the script gets at most 60 seconds.
    ASSERT_TRUE(check.waitForFinished(60000));
    const QString report = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
    EXPECT_EQ(check.exitCode(), 0) << report.toStdString();
    // Four CropYield rows, as in the key-record test.
    EXPECT_TRUE(report.contains(QStringLiteral("20220101000000/props/CropProduction1.CropYield.csv: 4 rows")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("20220101000000/arrays/CropProduction1.Fertilisers.csv: 3 rows")));
}

// ---------------------------------------------------------------------------
// The program's way in, and screenshots of the shipped defaults

TEST(DefaultsViewer, TheUserInterfaceOpensItOnTheDataModulesDatabase)
{
    TUserInterface ui;
    uitest::DataModuleFixture fixture(&ui);
    fixture.dm().LoadDefaults(stUK);
    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmDefaults"), [&](QDialog &d) {
        EXPECT_TRUE(d.windowTitle().endsWith(fixture.dm().Defaults()->FileName));
        EXPECT_EQ(d.findChild<QTableView *>(QStringLiteral("grLists"))->model()->headerData(0, Qt::Horizontal),
                  QStringLiteral("id"));
        return Click(d, "bbClose");
    });
    // The true argument asks for developer mode, so the list grid starts with the "id" column.
    ui.ShowDefaults(true);
    EXPECT_TRUE(prompts.Done());
    // Without a database and file name no viewer opens, so no dialog is queued for the prompter.
    OpenDefaultsViewer(nullptr, QString(), false); // nothing to show: no prompt
}

// The main window's Options entry opens the viewer on the scheme's database;
// a developer-mode file beside the program shows the item indices.
TEST(DefaultsViewer, TheMainWindowsOptionsEntryOpensIt)
{
    MainWindowProgram program;
    program.QuietStart();
    TfmMain &window = program.Start();
    QAction *action = window.Action(QStringLiteral("ac__OptionsDefaultValues"));
    ASSERT_TRUE(action->isEnabled());
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        if (developer) {
            // Creating this file beside the program turns on developer mode for the second pass
            // only.
            QFile marker(program.FilePath(QStringLiteral("tessaly.dpr")));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        ScriptedPrompter prompts;
        prompts.ExpectDialog(QStringLiteral("fmDefaults"), [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Default values ") + program.dm->Defaults()->FileName);
            const auto *lists = d.findChild<QTableView *>(QStringLiteral("grLists"));
            EXPECT_EQ(lists->model()->headerData(0, Qt::Horizontal) == QStringLiteral("id"), developer);
            return Click(d, "bbClose");
        });
        action->trigger();
        EXPECT_TRUE(prompts.Done());
    }
    // Opening and closing the viewer twice must leave the project unmodified.
    EXPECT_FALSE(program.dm->Project()->IsModifiedDeep()) << "looking changes nothing";
}

// Grabs the dialog with the menu drawn where it opened.
QImage WithMenu(QWidget *form, QMenu *menu)
{
    // form->grab does not include the popup menu, which is its own window, so the menu is grabbed
    // separately. It is then painted at its global position mapped into the form's coordinates.
    QImage image = form->grab().toImage();
    QPainter painter(&image);
    painter.drawImage(form->mapFromGlobal(menu->pos()), menu->grab().toImage());
    return image;
}

TEST(DefaultsViewer, ScreenshotsOfEveryPageOfTheShippedDefaults)
{
    Viewer v(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"));
    v.form.show();
    auto *pages = v.Child<QTabWidget>("pcInfo");
    // One screenshot name per tab, in tab order.
    const char *names[] = {"references", "lists", "lookups", "chains", "modules"};
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // Lets the newly shown tab lay out and paint before it is grabbed.
        QApplication::processEvents();
        uitest::Screenshot(&v.form, QStringLiteral("defaults-") + QLatin1String(names[page]));
    }
    // The newest version has few module defaults; the 2013 one has tables.
    v.SelectVersion(QStringLiteral("20130415000000"));
    v.Select("vlModules", QStringLiteral("ElectricityUsed"), QStringLiteral("Conversion1"));
    QApplication::processEvents();
    uitest::Screenshot(&v.form, QStringLiteral("defaults-modules-2013"));
    v.Select("vlModules", QStringLiteral("Coproducts (array)"), QStringLiteral("Conversion1"));
    QApplication::processEvents();
    uitest::Screenshot(&v.form, QStringLiteral("defaults-modules-array"));
    v.SelectVersion(QStringLiteral("20230101000000"));

    pages->setCurrentIndex(2);
    v.Select("vlLookups", QStringLiteral("FluFmgFI"));
    QTableView *grid = v.Grid("grLookup");
    QApplication::processEvents();
    auto *menu = v.form.findChild<TDBFilterPopupMenu *>();
    const QPoint cell = grid->visualRect(grid->model()->index(1, 5)).center(); // a climate region
    // The first popup filters by the value in row 1, column 5. The second, over row 0, column 3,
    // stays open for the screenshot and is then hidden.
    menu->Popup(grid->viewport(), cell);
    menu->Click(TDBFilterPopupMenu::piFilterBySelection);
    menu->Popup(grid->viewport(), grid->visualRect(grid->model()->index(0, 3)).center());
    QApplication::processEvents();
    uitest::SaveScreenshot(WithMenu(&v.form, menu->Menu()), QStringLiteral("defaults-lookup-filtered-menu"));
    menu->Menu()->hide();
    EXPECT_TRUE(static_cast<TMemTableFilterProxy *>(grid->model())->Filtered());
    // The proxy shows fewer rows than the lookup table holds, so filtering by selection hid rows
    // without removing them.
    EXPECT_LT(grid->model()->rowCount(), GridTable(grid)->rowCount());
}

} // namespace
