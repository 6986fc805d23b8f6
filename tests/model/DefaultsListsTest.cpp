/*
 * Tests the value lists, pick lists and look-up tables of the defaults model. Each test builds a
 * list, version or look-up from an inline snippet, from FillList or from the loaded fixture, then
 * checks what the query methods answer. Many tests edit the public Lines, SubCols, Ident or
 * FilterLists fields between two asks. They expect the next answer to equal what a fresh read
 * would give, so anything TDefMap, TDefMaps or TDefLookup remembers must follow those edits.
 * Several tests pass GUIDs and names as QStrings whose storage is reused or overwritten in place,
 * so remembered places must be checked against the characters they hold.
 */
#include "DefaultsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns the fixture's version with this ident. Callers dereference the result at once, so the
// fixture must hold a version with this ident.
TDefVersion *Rich(TDefDefaults &db)
{
    return db.Versions->FindByIdent("20130415000000");
}

// A version holding one value list whose items have the given texts.
void FillList(TDefVersion &v, const QString &name, const QStringList &texts)
{
    // MapByIdent adds an empty list for a missing name (see
    // ListsAreSortedByNameAndAMissingNameAddsAnEmptyList), so this works on a fresh TDefVersion as
    // well.
    TDefMap *map = v.Maps->MapByIdent(name);
    // Clearing first makes the list hold exactly the given items, even when it already had lines.
    map->Lines.clear();
    // Each GUID ends in the item's index padded to 12 decimal digits, so index 3 ends in
    // 000000000003 and every item's GUID differs. The text after "=|" becomes column 0.
    for (int i = 0; i < texts.size(); ++i)
        map->Lines << QStringLiteral("00000000-0000-0000-0000-%1=|%2").arg(i, 12, 10, QLatin1Char('0')).arg(texts[i]);
}

} // namespace

TEST(DefMap, ItemLinesSplitIntoGuidItemAndSubColumns)
{
    TDefMap map;
    // The subcols attribute makes EF column 1 and Unit column 2. Line G2 ends in a carriage return
    // and line feed, and a line break comes before the closing tag.
    LoadSnippet(map, "<map ident='FertType' subcols='EF,Unit'>G0=|Urea|3.3|\n"
                     "G1=\n"
                     "G2=|a\\\\x7Cb|x\\\\x3Dy\r\n"
                     "NoEquals\n</map>");
    ASSERT_EQ(map.Count(), 4) << "a trailing line break adds no line";
    // Column -1 is the GUID before "=", column 0 the item text and columns from 1 up the
    // sub-columns in order. Any other column, or a row outside the lines, reads as empty.
    struct Case
    {
        int index;
        int column;
        const char *text;
    };
    // On "G0=|Urea|3.3|" the item is Urea and EF is 3.3, and the trailing bar leaves Unit (column
    // 2) empty. Columns 3 and -2 name nothing. NoEquals has no "=", so the whole line is its GUID
    // and its item is empty.
    const Case cases[] = {
        {0, -1, "G0"},       {0, 0, "Urea"}, {0, 1, "3.3"}, {0, 2, ""},
        {0, 3, ""},          {0, -2, ""},    {1, 0, ""},    {1, 1, ""}, // ends right after "="
        {2, 0, "a|b"},       {2, 1, "x=y"},                             // escaped twice: a bar inside one field
        {3, -1, "NoEquals"}, {3, 0, ""},     {4, 0, ""},    {-1, -1, ""},
    };
    // Each cell is checked on its own, labelled index/column, so one wrong cell does not hide the
    // others.
    for (const Case &c : cases)
        EXPECT_EQ(map.ItemText(c.index, c.column), c.text) << c.index << "/" << c.column;
}

TEST(DefMap, ColumnsByName)
{
    TDefMap map;
    // Only two sub-columns are kept from "EF,Unit,", so Unit stays column 2.
    LoadSnippet(map, "<map ident='FertType' subcols='EF,Unit,'>G0=|Urea|3.3|kg N</map>");
    EXPECT_EQ(map.SubCols, (QStringList{"EF", "Unit"})) << "a trailing comma adds nothing";
    // Names match without regard to case. "guid" is -1, "item" is 0, the sub-columns count from 1,
    // and a name no column has gives -2.
    const std::pair<const char *, int> cases[] = {{"guid", -1}, {"ITEM", 0}, {"ef", 1}, {"Unit", 2}, {"Rate", -2}};
    for (auto [name, index] : cases)
        EXPECT_EQ(map.ColumnIndex(name), index) << name;
    // The name is resolved first, so "unit" reads column 2 of row 0. An unknown column reads as
    // empty text.
    EXPECT_EQ(map.ItemColumnText(0, "unit"), "kg N");
    EXPECT_EQ(map.ItemColumnText(0, "Rate"), "");
    // The GUID also matches without regard to case. The third argument comes back only when no
    // item has the GUID, as G9 shows.
    EXPECT_EQ(map.ItemColumnTextByGuid("g0", "EF", "def"), "3.3");
    EXPECT_EQ(map.ItemColumnTextByGuid("G9", "EF", "def"), "def");
    // The column name and the searched text are both compared without case, so "KG n" finds "kg N"
    // in row 0. An unknown column finds no row.
    EXPECT_EQ(map.IndexOfColumnText("unit", "KG n"), 0);
    EXPECT_EQ(map.IndexOfColumnText("Rate", "kg N"), -1);
}

// The numbers the arithmetic reads are parsed once, as each reader parsed
// the text: any white space trimmed, only blanks and tabs trimmed, or a
// decimal integer; a cell without a number reads 0.
TEST(DefMap, ColumnNumbersAsTheirTextsRead)
{
    TDefMap map;
    // EF is column 1, so each line below holds its case's cell in that column.
    map.SubCols = {QStringLiteral("EF")};
    struct Case
    {
        const char16_t *cell;
        double value;
        double blankValue;
        int integer; // -99: no integer
    };
    // A no-break space before 5 is white space but neither a blank nor a tab, so Value reads 5 and
    // BlankValue reads 0. "1e3" and "3.25" are numbers but not integers. "0x10" is not read as
    // hex, so all three readings give 0.
    const Case cases[] = {
        {u"3.25", 3.25, 3.25, -99}, {u" 12\t", 12, 12, 12}, {u"-4", -4, -4, -4}, {u"1e3", 1000, 1000, -99},
        {u"\u00a05", 5, 0, -99},    {u"x", 0, 0, -99},      {u"", 0, 0, -99},    {u"0x10", 0, 0, -99},
    };
    // Line i has GUID Gi and item text Item, so case i is found by its GUID.
    for (int i = 0; i < int(std::size(cases)); ++i)
        map.Lines << QStringLiteral("G%1=|Item|").arg(i) + QString::fromUtf16(cases[i].cell);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        // The GUID and the column name are asked in lower case, so both lookups must ignore case.
        const TItemNumber n = map.ItemColumnNumberByGuid(QStringLiteral("g%1").arg(i), QStringLiteral("ef"));
        EXPECT_EQ(n.Value, c.value) << i;
        EXPECT_EQ(n.BlankValue, c.blankValue) << i;
        EXPECT_EQ(n.IntegerOr(-99), c.integer) << i;
    }
    // A missing GUID, a missing column and rows -1 and 99 (there are eight lines) all give an
    // empty number: both values 0 and no integer.
    for (const TItemNumber &none : {map.ItemColumnNumberByGuid("G9", "EF"), map.ItemColumnNumberByGuid("G0", "Rate"),
                                    map.ItemColumnNumber(-1, "EF"), map.ItemColumnNumber(99, "EF")})
        EXPECT_TRUE(none.Value == 0 && none.BlankValue == 0 && !none.IsInteger);

    // Same GUID, new EF text. Numbers read before must not be served for the edited line.
    map.Lines[0] = QStringLiteral("G0=|Item|7.5");
    EXPECT_EQ(map.ItemColumnNumber(0, "EF").Value, 7.5) << "an edited line is parsed afresh";
    // EF moves to column 2, which row 0 does not have, so EF now reads 0 while Rate names column 1
    // holding 7.5.
    map.SubCols = {QStringLiteral("Rate"), QStringLiteral("EF")};
    EXPECT_EQ(map.ItemColumnNumber(0, "Rate").Value, 7.5) << "a renamed column is looked up afresh";
    EXPECT_EQ(map.ItemColumnNumber(0, "EF").Value, 0);
}

TEST(DefMap, FindingItemsByGuidAndText)
{
    auto db = LoadUkFixture();
    // The list name is given in lower case. MapByIdent finds the fixture's "Country" list because
    // names match without case.
    TDefMap *country = Rich(*db)->Maps->MapByIdent("country");
    ASSERT_EQ(country->Count(), 6);
    const QString france = country->ItemGuid(1);
    // The GUID is asked in lower case and still finds row 1.
    EXPECT_EQ(country->IndexOfGuid(france.toLower()), 1);
    EXPECT_EQ(country->IndexOfGuid("00000000-0000-0000-0000-000000000000"), -1);
    // Item texts are compared after trimming blanks and tabs and without case. A text that trims
    // to nothing finds no row.
    EXPECT_EQ(country->IndexOfItemText(" \tfrance "), 1);
    EXPECT_EQ(country->IndexOfItemText("  "), -1);
    EXPECT_EQ(country->IndexOfItemText("Spain"), -1);
    // Column 1 of France reads FR. An empty GUID reads empty text and has index -1.
    EXPECT_EQ(Rich(*db)->ItemTextByGuid("Country", france, 1), "FR");
    EXPECT_EQ(Rich(*db)->ItemTextByGuid("Country", "", 0), "");
    EXPECT_EQ(Rich(*db)->ItemIndexOfGuid("Country", ""), -1);
    EXPECT_EQ(Rich(*db)->ItemGuidByIndex("Country", 1), france);
    // Index 6 is one past the last of the six items and -1 lies before the first. Both give an
    // empty GUID.
    EXPECT_EQ(Rich(*db)->ItemGuidByIndex("Country", 6), "");
    EXPECT_EQ(Rich(*db)->ItemGuidByIndex("Country", -1), "");
}

TEST(DefMaps, ListsAreSortedByNameAndAMissingNameAddsAnEmptyList)
{
    auto db = LoadUkFixture();
    TDefMaps *maps = Rich(*db)->Maps;
    QStringList names;
    // Collects the idents in the stored order, which is the order being checked.
    for (int i = 0; i < maps->Count(); ++i)
        names << maps->Map(i)->Ident;
    // Names compare without case: convproduct comes before Country, FeedstockType before FertType,
    // and processType sorts last.
    EXPECT_EQ(names, (QStringList{"convproduct", "Country", "FeedstockType", "FertType", "FuelTypeProduced", "Mode",
                                  "processType"}));

    const int before = maps->Count();
    // An unknown name adds an empty list that keeps the asked text as its Ident, so the caller
    // never gets null. Asking again in another case returns that same list, and the count grows
    // only once.
    TDefMap *missing = maps->MapByIdent("Nowhere list");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Ident, "Nowhere list");
    EXPECT_EQ(missing->Count(), 0);
    EXPECT_EQ(maps->Count(), before + 1);
    EXPECT_EQ(maps->MapByIdent("NOWHERE LIST"), missing);
    EXPECT_EQ(maps->MapIndexOfGuid("Nowhere list", "x"), -1);
}

TEST(PickList, OrderIsSortedWithUnknownFirstAndOtherLast)
{
    struct Case
    {
        QStringList items;
        const char *expected;
    };
    // Unknown and "-" go first and Other last, while U/K sorts among the plain texts, as the first
    // and third cases show. All other texts sort without regard to case or accents.
    const Case cases[] = {
        {{"Wheat", "Other", "Barley", "Unknown", "U/K"}, "Unknown;Barley;U/K;Wheat;Other"},
        {{"Other"}, "Other"},
        {{"b", "U/K", "a", "-"}, "-;a;b;U/K"},
        {{"Banana", "apple", "Cherry"}, "apple;Banana;Cherry"}, // case is ignored
        {{"other", "Zeta", "u/k"}, "u/k;Zeta;other"},
        {{QStringLiteral("Estonia"), QStringLiteral("\u00C9ire"), QStringLiteral("Ecuador")},
         "Ecuador;\u00C9ire;Estonia"}, // accents sort with their letter, not after "z"
        {{}, ""},
    };
    for (const Case &c : cases) {
        // A fresh version for each case, so no list or remembered answer carries over between
        // cases.
        TDefVersion v;
        FillList(v, "Crop", c.items);
        TPickItems items;
        // With no filter every item is added, so the returned count equals the number of items.
        EXPECT_EQ(v.FillPickList("Crop", 0, nullptr, &items), c.items.size());
        EXPECT_EQ(PickTexts(items), c.expected) << c.items.join(',').toStdString();
        // Index points back at the item's line, so the pick list can be sorted without losing its
        // items.
        for (const TPickItem &item : items)
            EXPECT_EQ(c.items.at(item.Index), item.Text) << "each entry keeps its item index";
        // The default is the list's first entry, also when a filter leaves the first item out.
        const QString first = items.isEmpty() ? QString() : v.ItemGuidByIndex("Crop", items.first().Index);
        EXPECT_EQ(v.FirstPickItemGuid("Crop", 0, nullptr), first) << c.expected;
        if (items.isEmpty())
            continue;
        // This filter refuses only the item that sorted first. The rest must be the old list
        // without its head, and the default must move to the new head.
        const int left = items.first().Index;
        const TPickFilter notFirst = [left](TDefMap *, int index, const QString &) { return index != left; };
        TPickItems rest;
        v.FillPickList("Crop", 0, notFirst, &rest);
        EXPECT_EQ(rest.size(), items.size() - 1);
        EXPECT_EQ(v.FirstPickItemGuid("Crop", 0, notFirst),
                  rest.isEmpty() ? QString() : v.ItemGuidByIndex("Crop", rest.first().Index))
            << c.expected;
    }
}

// The lines are public: an edit after a list was read must show in every answer.
// A column asked for by name is known again by where the name's text lies:
// a name changed where it lies, columns renamed or edited lines are read as
// they now stand, and more names than the list keeps places for all answer.
TEST(DefMap, ColumnTextsAskedByTheSameNameFollowEveryEdit)
{
    TDefMap map;
    map.SubCols = {QStringLiteral("EF"), QStringLiteral("Unit")};
    map.Lines = {QStringLiteral("G0=|Urea|3.3|kg")};
    // ef and unit are plain strings that the steps change. The cases hold pointers to them, so
    // each ask sees the name as it stands after the step's edit.
    QString ef = QString::fromLatin1("EF");
    QString unit = QString::fromLatin1("Unit");
    // The steps run in order and each one builds on the edits before it. After its edit, a step
    // asks row index for the column *name names.
    const struct
    {
        const char *step;
        std::function<void()> edit;
        QString *name;
        int index;
        const char *text;
    } cases[] = {
        {"a sub-column", [] {}, &ef, 0, "3.3"},
        {"another", [] {}, &unit, 0, "kg"},
        {"the same name again", [] {}, &ef, 0, "3.3"},
        {"no such row", [] {}, &ef, 1, ""},
        {"the name changed where it lies",
         [&] {
             // Rewrites Unit into Item through data(), keeping the same storage. A name remembered
             // by its place must be read again by its characters: Item is column 0, which gives
             // Urea.
             unit.data()[0] = QLatin1Char('I'), unit.data()[1] = QLatin1Char('t'), unit.data()[2] = QLatin1Char('e'),
             unit.data()[3] = QLatin1Char('m');
         },
         &unit, 0, "Urea"},
        {"the columns renamed",
         [&] {
             // After the swap EF is column 2, which holds kg on the unchanged line.
             map.SubCols = {QStringLiteral("Unit"), QStringLiteral("EF")};
         },
         &ef, 0, "kg"},
        {"the line edited", [&] { map.Lines[0] = QStringLiteral("G0=|Urea|4.1|t"); }, &ef, 0, "t"},
        {"a name no column has", [&] { ef = QString::fromLatin1("Rate"); }, &ef, 0, ""},
        {"then a column of that name", [&] { map.SubCols = {QStringLiteral("Rate")}; }, &ef, 0, "4.1"},
        {"the GUID", [&] { ef = QString::fromLatin1("guid"); }, &ef, 0, "G0"},
    };
    for (const auto &c : cases) {
        c.edit();
        EXPECT_EQ(map.ItemColumnText(c.index, *c.name), QString::fromLatin1(c.text)) << c.step;
    }

    QStringList names;
    // Forty sub-columns C0 to C39 with values v0 to v39 on one line.
    QString line = QStringLiteral("G0=|Item");
    for (int k = 0; k < 40; ++k) {
        names << QStringLiteral("C%1").arg(k);
        line += QStringLiteral("|v%1").arg(k);
    }
    map.SubCols = names;
    map.Lines = {line};
    // Two passes over all forty names: every name must answer right on the second ask as well as
    // on the first.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < int(names.size()); ++k)
            EXPECT_EQ(map.ItemColumnText(0, names[k]), QStringLiteral("v%1").arg(k)) << pass << "/" << k;
}

TEST(DefMap, EditedLinesAreReadAfresh)
{
    TDefVersion v;
    FillList(v, "Crop", {"Wheat", "Barley"});
    TDefMap *map = v.Maps->MapByIdent("Crop");
    TPickItems items;
    // Reads the list into a pick list once, before the edits below.
    v.FillPickList("Crop", 0, nullptr, &items);
    const QString wheat = map->ItemGuid(0);
    ASSERT_EQ(map->IndexOfGuid(wheat), 0);
    ASSERT_EQ(v.FirstPickItemGuid("Crop", 0, nullptr), map->ItemGuid(1));

    map->Lines[0] = QStringLiteral("AAAA=|Apple");
    map->Lines << wheat.toLower() + QStringLiteral("=|Wheat") << QStringLiteral("aaaa=|Again");
    EXPECT_EQ(map->IndexOfGuid(wheat), 2);
    EXPECT_EQ(map->IndexOfGuid("aaaa"), 0) << "the first of two GUIDs equal but for case";
    EXPECT_EQ(map->ItemText(0, 0), "Apple");
    // All four lines are counted and Again sorts before Apple. The default is Again's GUID, given
    // as it is written in its line.
    EXPECT_EQ(v.FillPickList("Crop", 0, nullptr, &items), 4);
    EXPECT_EQ(PickTexts(items), "Again;Apple;Barley;Wheat");
    EXPECT_EQ(v.FirstPickItemGuid("Crop", 0, nullptr), "aaaa");

    // With no lines, no GUID is found and the default is empty.
    map->Lines.clear();
    EXPECT_EQ(map->IndexOfGuid(wheat), -1);
    EXPECT_EQ(v.FirstPickItemGuid("Crop", 0, nullptr), "");
}

TEST(PickList, FilterIndicesAndFirstGuid)
{
    TDefVersion v;
    FillList(v, "Crop", {"Wheat", "Barley", "Maize", "Unknown"});
    TPickItems items;
    // Without an output list nothing is filled and 0 is returned, although the list has four
    // items.
    EXPECT_EQ(v.FillPickList("Crop", 0, nullptr, nullptr), 0);

    const TPickFilter evenOnly = [](TDefMap *, int index, const QString &) { return index % 2 == 0; };
    EXPECT_EQ(v.FillPickList("Crop", 0, evenOnly, &items), 2);
    EXPECT_EQ(PickTexts(items), "Maize;Wheat");
    EXPECT_EQ(v.FirstPickItemGuid("Crop", 0, evenOnly), v.ItemGuidByIndex("Crop", 2));
    EXPECT_EQ(v.FirstPickItemGuid("Crop", 0, nullptr), v.ItemGuidByIndex("Crop", 3)) << "Unknown comes first";
    EXPECT_EQ(v.FirstPickItemGuid("No such list", 0, nullptr), "");

    // By-indices keeps the given order, Unknown (3) and then Barley (1), without sorting. It also
    // replaces what items held before.
    EXPECT_EQ(v.FillPickListByIndices("Crop", 0, {3, 1}, &items), 2);
    EXPECT_EQ(PickTexts(items), "Unknown;Barley");
    // An empty index list gives 0 and leaves items empty.
    EXPECT_EQ(v.FillPickListByIndices("Crop", 0, {}, &items), 0);
    EXPECT_TRUE(items.isEmpty());
}

// A filter's first item is kept under the key that names what the filter
// reads: the same key answers without asking the filter, another key and an
// edit of the list are worked out afresh.
TEST(PickList, FirstItemOfAFilterIsKeptPerKey)
{
    TDefVersion v;
    FillList(v, "Crop", {"Wheat", "Barley", "Maize"});
    QString refused; // what the filter reads besides the list
    int asked = 0;
    // Counts the calls, so the test can tell whether an answer came from the filter or from what
    // was kept.
    const TPickFilter notRefused = [&](TDefMap *, int, const QString &text) {
        ++asked;
        return text != refused;
    };
    // The item text of the default that the filter leaves, kept under key.
    auto first = [&](const QString &key) {
        return v.ItemTextByGuid("Crop", v.FirstPickItemGuid("Crop", 0, notRefused, key), 0);
    };

    // Barley is refused, so Barley, Maize, Wheat gives Maize first. The next ask refuses Maize and
    // gives Barley.
    refused = "Barley";
    EXPECT_EQ(first("refuse Barley"), "Maize");
    refused = "Maize";
    EXPECT_EQ(first("refuse Maize"), "Barley");
    // refused is now Maize, but the answer kept for "refuse Barley" was Maize. That kept answer
    // must come back without calling the filter.
    asked = 0;
    EXPECT_EQ(first("refuse Barley"), "Maize") << "kept for its key";
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(first(QString()), "Barley") << "without a key the filter is asked";
    EXPECT_GT(asked, 0);

    v.Maps->MapByIdent("Crop")->Lines[1] = QStringLiteral("00000000-0000-0000-0000-000000000001=|Apple");
    EXPECT_EQ(first("refuse Barley"), "Apple") << "an edited list is read afresh";
    v.Maps->MapByIdent("Crop")->Lines.clear();
    EXPECT_EQ(first("refuse Barley"), "");
}

// Lists, modules and look-up tables asked for by the same name text are
// remembered by where that text lies: each change to the children must be
// seen by the next ask, as if nothing were remembered.
TEST(DefMaps, ChildrenAskedForByTheSameTextFollowEveryChange)
{
    TDefVersion v;
    const QString name = QStringLiteral("Crop");
    const QString other = QStringLiteral("Soil");
    // Both names are missing from a fresh version, so both lists are added here.
    TDefMap *crop = v.Maps->MapByIdent(name);
    TDefMap *soil = v.Maps->MapByIdent(other);
    ASSERT_EQ(v.Maps->MapByIdent(name), crop);

    // Exchange swaps the two lists' places. The same name text must still find crop.
    v.Maps->Exchange(0, 1);
    EXPECT_EQ(v.Maps->MapByIdent(name), crop) << "moved";
    EXPECT_EQ(v.Maps->MapByIdent(other), soil);

    // Once crop is renamed, no list has the Ident Crop, so the ask adds a new empty list.
    crop->Ident = QStringLiteral("Fruit");
    TDefMap *found = v.Maps->MapByIdent(name);
    EXPECT_NE(found, crop) << "renamed";
    EXPECT_EQ(found->Ident, name);

    // The test deletes the list after Remove, so Remove hands ownership back. The next ask must
    // add another list and not return the deleted one.
    ASSERT_TRUE(v.Maps->Remove(found));
    delete found;
    found = v.Maps->MapByIdent(name);
    EXPECT_EQ(found->Ident, name) << "removed";
    EXPECT_EQ(found->Count(), 0);

    const QString module = QStringLiteral("Generic");
    TDefModule *generic = v.Modules->ModuleByName(module);
    generic->Ident = QStringLiteral("Special");
    // The old name must not return a module whose Ident has changed; the look-up table below is
    // held to the same rule.
    EXPECT_NE(v.Modules->ModuleByName(module), generic) << "a renamed module";

    const QString lookup = QStringLiteral("LandUseChangeImpact");
    TDefLookup *luc = v.Lookups->LookupByIdent(lookup);
    luc->Ident = QStringLiteral("Other");
    EXPECT_NE(v.Lookups->LookupByIdent(lookup), luc) << "a renamed look-up table";
}

// A list property holds the list's own text of its item: the item is found
// by where that text lies, and found afresh once the lines change.
TEST(DefMap, AnItemHeldAsTheListsOwnTextFollowsEditedLines)
{
    TDefVersion v;
    FillList(v, "Crop", {"Wheat", "Maize", "Barley"});
    TDefMap *map = v.Maps->MapByIdent("Crop");
    // Holds Maize's GUID as the list's own text.
    const QString maize = map->ItemGuid(1);
    const QString ef = QStringLiteral("EF");
    ASSERT_EQ(map->IndexOfGuid(maize), 1);

    // Swapping moves Maize to row 0. Removing that row leaves no item with its GUID.
    map->Lines.swapItemsAt(0, 1);
    EXPECT_EQ(map->IndexOfGuid(maize), 0);
    map->Lines.removeAt(0);
    EXPECT_EQ(map->IndexOfGuid(maize), -1);

    // The same ef text is asked while SubCols and Lines change: 2.5 from column 1, then 3.5 once
    // Rate pushes EF to column 2.
    map->SubCols = {ef};
    map->Lines = {QStringLiteral("G0=|Wheat|1.5"), QStringLiteral("G1=|Maize|2.5")};
    EXPECT_EQ(map->ItemColumnNumber(1, ef).Value, 2.5);
    map->SubCols = {QStringLiteral("Rate"), ef};
    map->Lines = {QStringLiteral("G0=|Wheat|9|1.5"), QStringLiteral("G1=|Maize|9|3.5")};
    EXPECT_EQ(map->ItemColumnNumber(1, ef).Value, 3.5) << "the column moved";
    // No column is named EF any more, so the number reads 0.
    map->SubCols = {QStringLiteral("Rate")};
    EXPECT_EQ(map->ItemColumnNumber(1, ef).Value, 0) << "the column is gone";
}

// A GUID text of its own (another version's list holds it, say) is found by
// hashing and then remembered by where it lies; an empty GUID is answered at
// once. Both must follow every edit of the lines, asked once or twice.
TEST(DefMap, AGuidOfItsOwnAndAnEmptyGuidFollowEditedLines)
{
    TDefVersion v;
    FillList(v, "Crop", {"Wheat", "Maize", "Barley"});
    TDefMap *map = v.Maps->MapByIdent("Crop");
    const QString listText = map->ItemGuid(1);
    // Copies the characters into new storage, so the text matches but does not share the list's
    // data.
    const QString maize(listText.constData(), listText.size()); // same text, lying elsewhere
    ASSERT_NE(maize.constData(), listText.constData());
    struct Case
    {
        const char *edit;
        std::function<void()> apply;
        int maizeIndex;
        int emptyIndex;
    };
    const Case cases[] = {
        {"none", [] {}, 1, -1},
        {"swapped", [&] { map->Lines.swapItemsAt(0, 1); }, 0, -1},
        {"an empty GUID added", [&] { map->Lines << QStringLiteral("=|Blank"); }, 0, 3},
        {"removed", [&] { map->Lines.removeAt(0); }, -1, 2},
        {"back in another case", [&] { map->Lines << maize.toLower() + QStringLiteral("=|Maize"); }, 3, 2},
        {"all new", [&] { map->Lines = {maize + QStringLiteral("=|Maize")}; }, 0, -1},
        {"cleared", [&] { map->Lines.clear(); }, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        c.apply();
        // A second ask checks that any answer remembered by the first still follows the edit.
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(map->IndexOfGuid(maize), c.maizeIndex);
            // A null QString and an empty literal give the same answer: the index of the line
            // whose GUID is empty.
            EXPECT_EQ(map->IndexOfGuid(QString()), c.emptyIndex);
            EXPECT_EQ(map->IndexOfGuid(QStringLiteral("")), c.emptyIndex);
        }
    }
}

// A GUID text of a project is remembered by where it lies but never held, so
// that it goes with its project; a text changed in that place, or made anew
// there, is told apart by its characters.
TEST(DefMap, AGuidTextAskedForIsNotHeldAndIsToldApartWhereItLies)
{
    TDefVersion v;
    FillList(v, "Crop", {"Wheat", "Maize", "Barley"});
    TDefMap *map = v.Maps->MapByIdent("Crop");
    const QString wheat = map->ItemGuid(0);
    // A copy of Maize's GUID in storage of its own, which the test later writes into.
    QString guid(map->ItemGuid(1).constData(), map->ItemGuid(1).size());
    ASSERT_EQ(wheat.size(), guid.size());
    const QChar *at = guid.constData();

    ASSERT_EQ(map->IndexOfGuid(guid), 1);
    ASSERT_EQ(map->IndexOfGuid(guid), 1);
    // isDetached holds only while guid's data is not shared, so the list must not have kept a
    // QString sharing it.
    EXPECT_TRUE(guid.isDetached()) << "the list holds no copy of the text";

    // Writes Wheat's GUID over guid in place. The length and the address stay the same, so an
    // answer kept by address must be checked against the characters.
    std::copy(wheat.cbegin(), wheat.cend(), guid.begin());
    ASSERT_EQ(guid.constData(), at);
    EXPECT_EQ(map->IndexOfGuid(guid), 0) << "another item's GUID in the same place";
    // Changing the first character leaves a text that no item's GUID matches.
    guid[0] = u'#';
    EXPECT_EQ(map->IndexOfGuid(guid), -1) << "no item's GUID in the same place";
    const QString longer = guid + QStringLiteral("-and-more-than-a-guid");
    EXPECT_EQ(map->IndexOfGuid(longer), -1);
    // A fresh lower-case temporary still finds Wheat, since case is ignored.
    EXPECT_EQ(map->IndexOfGuid(wheat.toLower() + QString()), 0);
}

// A text lying elsewhere that spells an item's GUID is known at that item,
// asked once or twice, and at no other; a text over characters it does not
// own is told apart by them once they change in place.
TEST(DefMap, AGuidSpeltElsewhereIsKnownAtItsItemOnly)
{
    TDefVersion v;
    FillList(v, "Crop", {"Wheat", "Maize", "Barley"});
    TDefMap *map = v.Maps->MapByIdent("Crop");
    const QString wheat = map->ItemGuid(0);
    const QString maize(map->ItemGuid(1).constData(), map->ItemGuid(1).size());
    ASSERT_EQ(wheat.size(), maize.size());
    // HasGuidAt is true only for the item whose GUID the text spells. Other items, a text one
    // character short and index 3, past the end, all give false.
    for (int ask = 0; ask < 2; ++ask) {
        SCOPED_TRACE(ask);
        EXPECT_TRUE(map->HasGuidAt(1, maize));
        EXPECT_FALSE(map->HasGuidAt(0, maize));
        EXPECT_FALSE(map->HasGuidAt(2, maize));
        EXPECT_FALSE(map->HasGuidAt(1, maize.left(maize.size() - 1)));
        EXPECT_FALSE(map->HasGuidAt(3, maize));
    }

    QString characters = maize;
    characters.detach();
    // fromRawData makes borrowed a view over characters' buffer without copying. Writing into
    // characters changes what borrowed reads, while its address stays the same.
    const QString borrowed = QString::fromRawData(characters.constData(), characters.size());
    ASSERT_TRUE(map->HasGuidAt(1, borrowed));
    ASSERT_TRUE(map->HasGuidAt(1, borrowed));
    // borrowed now spells Wheat's GUID, so only item 0 may accept it.
    std::copy(wheat.cbegin(), wheat.cend(), characters.begin());
    ASSERT_EQ(borrowed.constData(), characters.constData());
    EXPECT_FALSE(map->HasGuidAt(1, borrowed)) << "another item's GUID in the same place";
    EXPECT_TRUE(map->HasGuidAt(0, borrowed));
}

TEST(PickList, UnknownItemHelpers)
{
    // Only "-", "unknown" and "U/K" count as unknown, with case ignored. A trailing blank, an
    // empty text or another text does not.
    for (const char *text : {"-", "unknown", "U/K", "u/k"})
        EXPECT_TRUE(IsUnknownItemText(text)) << text;
    for (const char *text : {"", "Unknown ", "n/a"})
        EXPECT_FALSE(IsUnknownItemText(text)) << text;

    TPickItems items{{"U/K", 0}, {"Wheat", 1}, {"-", 2}};
    // An empty replacement changes nothing, and a null list is accepted without effect.
    ReplaceUnknownItem(&items, "");
    ReplaceUnknownItem(nullptr, "x");
    EXPECT_EQ(PickTexts(items), "U/K;Wheat;-");
    // Both U/K and "-" are present, but only "-" is replaced, so a single entry changes.
    ReplaceUnknownItem(&items, "?");
    EXPECT_EQ(PickTexts(items), "U/K;Wheat;?") << "'-' has the highest priority";
}

TEST(DefLookup, ValueByGuidsNeedsTheExactIndices)
{
    auto db = LoadUkFixture();
    TDefVersion *v = Rich(*db);
    TDefLookup *luc = v->Lookups->LookupByIdent("LandUseChangeImpact");
    const QString brazil = v->ItemGuidByIndex("Country", 2);
    const QString germany = v->ItemGuidByIndex("Country", 3);
    const QString wheat = v->ItemGuidByIndex("FeedstockType", 0);
    const QString rape = v->ItemGuidByIndex("FeedstockType", 1);
    // The GUIDs in each case are given in the same order as the names.
    const QStringList names{"Country", "FeedstockType"};
    struct Case
    {
        QStringList names;
        QStringList guids;
        const char *value;
    };
    // Names are matched to the table's filter lists without case and in any order. A name given
    // twice, a GUID no item has, too few names, or a list the table does not filter on all give
    // empty text.
    const Case cases[] = {
        {names, {brazil, rape}, "1250"},
        {names, {brazil, wheat}, "1250"}, // second alternative of the same line
        {{"FeedstockType", "Country"}, {rape, brazil}, "1250"},
        {{"country", "COUNTRY"}, {brazil, brazil}, ""}, // a name twice
        {names, {germany, wheat}, ""},                  // "3,*" matches only table queries
        {names, {brazil, "not-a-guid"}, ""},
        {{"Country"}, {brazil}, ""},
        {{"Country", "Mode"}, {brazil, rape}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(luc->ValueByGuids(v->Maps, c.names, c.guids), c.value) << c.names.join(',').toStdString();

    // TryFloatByGuids gives false where ValueByGuids finds no line.
    double value = 0;
    EXPECT_TRUE(luc->TryFloatByGuids(v->Maps, names, {brazil, rape}, value));
    EXPECT_DOUBLE_EQ(value, 1250);
    EXPECT_FALSE(luc->TryFloatByGuids(v->Maps, names, {germany, wheat}, value));
    // Blanks and a fraction in the value check that the number comes from the current line, with
    // the blanks trimmed.
    for (QString &line : luc->Lines)
        line.replace(QStringLiteral("=1250|"), QStringLiteral("= 980.5 |"));
    EXPECT_TRUE(luc->TryFloatByGuids(v->Maps, names, {brazil, rape}, value)) << "an edited line is read afresh";
    EXPECT_DOUBLE_EQ(value, 980.5);

    // Asked in lower case, this finds the fixture's FuelEndUse table.
    TDefLookup *endUse = v->Lookups->LookupByIdent("fuelenduse");
    EXPECT_EQ(endUse->ValueByGuids(v->Maps, {"FuelTypeProduced"}, {v->ItemGuidByIndex("FuelTypeProduced", 2)}), "Gas");
    // Gas is found as text but is not a number, so TryFloatByGuids gives false.
    EXPECT_FALSE(
        endUse->TryFloatByGuids(v->Maps, {"FuelTypeProduced"}, {v->ItemGuidByIndex("FuelTypeProduced", 2)}, value));
}

// Where the names asked with stand in the filter lists is kept per list of
// names: each edit between two asks shows in the answer.
TEST(DefLookup, PlacesOfNamesFollowEveryEdit)
{
    struct Case
    {
        const char *edit;
        std::function<void(TDefLookup *, QStringList &)> change;
        const char *after; // for the same items, given in the order of the names
    };
    // The cases change the table but not its lines. After the filter lists are swapped, Country's
    // index is compared with the FeedstockType column and no line matches. Renaming one filter
    // list to Mode leaves FeedstockType with no column. Swapping the names in place, with the
    // GUIDs reordered to match, still finds 1250.
    const Case cases[] = {
        {"nothing", [](TDefLookup *, QStringList &) {}, "1250"},
        {"the filter lists swapped",
         [](TDefLookup *luc, QStringList &) {
             luc->FilterLists = {"FeedstockType", "Country"};
         },
         ""},
        {"a filter list renamed", [](TDefLookup *luc, QStringList &) { luc->FilterLists[1] = "Mode"; }, ""},
        {"the names swapped in place",
         [](TDefLookup *, QStringList &names) {
             names[0] = "FeedstockType";
             names[1] = "Country";
         },
         "1250"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        // A fresh fixture for each case, since every case edits the look-up.
        auto db = LoadUkFixture();
        TDefVersion *v = Rich(*db);
        TDefLookup *luc = v->Lookups->LookupByIdent("LandUseChangeImpact");
        QStringList names{"Country", "FeedstockType"};
        const QString country = v->ItemGuidByIndex("Country", 2);
        const QString feedstock = v->ItemGuidByIndex("FeedstockType", 0);
        const QStringList before{country, feedstock};
        // Asking twice first lets the places of the names be remembered before the edit.
        for (int ask = 0; ask < 2; ++ask)
            ASSERT_EQ(luc->ValueByGuids(v->Maps, names, before), "1250");
        c.change(luc, names);
        // Orders the GUIDs to follow the names as they now stand.
        const bool countryFirst = names[0] == QStringLiteral("Country");
        const QStringList after = countryFirst ? QStringList{country, feedstock} : QStringList{feedstock, country};
        EXPECT_EQ(luc->ValueByGuids(v->Maps, names, after), c.after);
    }
}

TEST(DefLookup, LineParts)
{
    auto db = LoadUkFixture();
    TDefLookup *endUse = Rich(*db)->Lookups->LookupByIdent("FuelEndUse");
    ASSERT_EQ(endUse->LineCount(), 4);
    EXPECT_EQ(endUse->LineKey(2), "2");
    // LineValue gives the value, the reference number and the detail of a line. The edited line
    // "7=Diesel|5|" shows the layout: key, then value, reference and detail separated by bars.
    const TDefCell gas = endUse->LineValue(2);
    EXPECT_EQ(gas.Value, "Gas");
    EXPECT_EQ(gas.Reference, -1);
    EXPECT_EQ(gas.Detail, "grid, injected");
    EXPECT_EQ(endUse->LineValue(0).Reference, 1);
    EXPECT_EQ(endUse->IndexOfValue("unknown"), 3);
    EXPECT_EQ(endUse->IndexOfValue("Diesel"), -1);
    endUse->Lines[2] = QStringLiteral("7=Diesel|5|");
    EXPECT_EQ(endUse->LineKey(2), "7") << "an edited line is read afresh";
    EXPECT_EQ(endUse->LineValue(2).Reference, 5);
    EXPECT_EQ(endUse->IndexOfValue("Diesel"), 2);

    TDefLookup *luc = Rich(*db)->Lookups->LookupByIdent("LandUseChangeImpact");
    EXPECT_EQ(luc->LineIndexText(0, "feedstocktype"), "1;2") << "the whole key is cut at commas";
    EXPECT_EQ(luc->LineIndexText(1, "Country"), "3");
    // Mode is not one of this table's filter lists, so its part is empty.
    EXPECT_EQ(luc->LineIndexText(1, "Mode"), "");
}

TEST(DefLookup, TableQueriesTreatMinusOneAsAnyItem)
{
    TDefMaps maps;
    TDefLookup lookup;
    // Each alternative is a row: 1,2 is row 0, 4,5 row 1, "3,*" row 2 and "*,7" row 3. With no
    // result list named, a result is its line's place: 0, 0, 1 and 2.
    LoadSnippet(lookup, "<lookup ident='L' FilterLists='A,B'>1,2;4,5=first\n3,*=second\n*,7=third\n</lookup>");
    const QStringList names{"A", "B"};
    struct Case
    {
        TAInteger wanted;
        int row;
        int result;
    };
    // A wanted -1 matches any item. {-1,-1} therefore stops at row 0, and {3,7} stops at row 2
    // before row 3.
    const Case cases[] = {
        {{4, -1}, 1, 0},                                                    // the second alternative of line 0
        {{1, 2}, 0, 0},  {{3, 7}, 2, 1},                                    // "*" in the table matches
        {{9, 7}, 3, 2},  {{9, 8}, -1, -1}, {{-1, -1}, 0, 0}, {{1}, -1, -1}, // too few wanted indices
    };
    for (const Case &c : cases) {
        // Starts at 99, so a failed Find must also write -1 into result.
        int result = 99;
        EXPECT_EQ(lookup.Find(&maps, "", names, c.wanted, result), c.row);
        EXPECT_EQ(result, c.result);
    }
    // FindRow looks for a row giving result 2, the third line. {-1,7} matches "*,7" at row 3, but
    // nothing matches B 6.
    EXPECT_EQ(lookup.FindRow(&maps, "", names, 2, {-1, 7}), 3);
    EXPECT_EQ(lookup.FindRow(&maps, "", names, 2, {-1, 6}), -1);
    TAInteger results;
    // Gathers the distinct results of every matching row. A any with B 7 matches rows 2 and 3,
    // giving 1 and 2. All any gives 0 once, though rows 0 and 1 both give it.
    lookup.MatchingResults(&maps, "", names, {-1, 7}, results);
    EXPECT_EQ(results, (TAInteger{1, 2}));
    lookup.MatchingResults(&maps, "", names, {-1, -1}, results);
    EXPECT_EQ(results, (TAInteger{0, 1, 2}));
}

// A look-up's table holds the results as places in their value list: the
// list read anew with its items in another order moves them.
TEST(DefLookup, ResultsFollowTheirValueListReadAnew)
{
    TDefVersion v;
    TDefMap *results = v.Maps->MapByIdent("R");
    LoadSnippet(*results, "<map ident='R'>G0=|first\nG1=|second</map>");
    TDefLookup lookup;
    // The results are the texts first and second. When R is named, they are found as items of R.
    LoadSnippet(lookup, "<lookup ident='L' FilterLists='A'>1=first\n2=second\n</lookup>");
    int result = -1;
    // Key 2 matches row 1, whose result "second" is item 1 of R.
    EXPECT_EQ(lookup.Find(v.Maps, "R", {"A"}, {2}, result), 1);
    EXPECT_EQ(result, 1);
    // Reloading R with its items in the other order must move the result to place 0.
    LoadSnippet(*results, "<map ident='R'>G1=|second\nG0=|first</map>");
    EXPECT_EQ(lookup.Find(v.Maps, "R", {"A"}, {2}, result), 1);
    EXPECT_EQ(result, 0) << "the place of \"second\" now";
}

TEST(DefLookup, QueryNamesFixTheColumnsAndEachNameOrderHasItsOwnTable)
{
    auto db = LoadUkFixture();
    TDefVersion *v = Rich(*db);
    TDefLookup *luc = v->Lookups->LookupByIdent("LandUseChangeImpact");
    int result = 0;
    // With Country first, country 3 and feedstock 5 match row 2, whose result is 1.
    EXPECT_EQ(luc->Find(v->Maps, "", {"Country", "FeedstockType"}, {3, 5}, result), 2);
    EXPECT_EQ(result, 1);
    // Another caller with the names the other way round must not see the first table.
    EXPECT_EQ(luc->Find(v->Maps, "", {"FeedstockType", "Country"}, {5, 3}, result), 2);
    // In the swapped name order these indices mean feedstock 3 and country 5, which no row has.
    EXPECT_EQ(luc->Find(v->Maps, "", {"FeedstockType", "Country"}, {3, 5}, result), -1);
    EXPECT_EQ(luc->Find(v->Maps, "", {"Country", "Mode"}, {3, 5}, result), -1) << "a filter list not named";
}

TEST(DefLookup, ResultListSkipsLinesWhoseResultIsNotAnItem)
{
    auto db = LoadUkFixture();
    TDefVersion *v = Rich(*db);
    TDefLookup *process = v->Lookups->LookupByIdent("Feedstock2Process");
    const QStringList names{"FeedstockType", "FuelTypeProduced"};
    TAInteger results;
    // The results are places in processType. A line whose result text is no item there gives no
    // result, so only 0 and 1 come back.
    process->MatchingResults(v->Maps, "processType", names, {-1, -1}, results);
    EXPECT_EQ(results, (TAInteger{0, 1})) << "\"Not a process\" gives no rows";
    process->MatchingResults(v->Maps, "processType", names, {1, 0}, results);
    EXPECT_TRUE(results.isEmpty());
    process->MatchingResults(v->Maps, "processType", names, {2, 0}, results);
    EXPECT_EQ(results, (TAInteger{1}));
    // The row giving result 1 for feedstock 2 and fuel 1 is row 1.
    EXPECT_EQ(process->FindRow(v->Maps, "processType", names, 1, {2, 1}), 1);
}

TEST(DefLookup, MissingLookupFindsNothing)
{
    auto db = LoadUkFixture();
    TDefVersion *v = Rich(*db);
    // Two rounds: the missing name adds an empty look-up on the first round and finds that same
    // one on the second.
    for (int round = 0; round < 2; ++round) {
        TDefLookup *none = v->Lookups->LookupByIdent("NoSuchLookup");
        int result = 0;
        EXPECT_EQ(none->Find(v->Maps, "", {"Country"}, {1}, result), -1);
        EXPECT_EQ(none->ValueByGuids(v->Maps, {"Country"}, {v->ItemGuidByIndex("Country", 1)}), "");
    }
    EXPECT_EQ(v->Lookups->Count(), 4) << "one empty entry, added once";
}
