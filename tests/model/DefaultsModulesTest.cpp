/*
 * Checks the defaults model from the bottom up: TDefProperty lines keyed by filter indices and the
 * decoding of their cells, module and value-set lookup in TDefVersion with fallback sets and with
 * answers that must follow later edits, resolving filter GUIDs to indices, and the chain
 * templates, chain infos and filter pick lists of TDefChains. The Prop and Chains helpers build
 * small properties and chains in place. The other tests read the UK fixture through LoadUkFixture
 * and work on version 20130415000000. The value-set test calls TChangeNotice::RaiseAll after each
 * edit and before it asks again.
 */
#include "DefaultsTestSupport.h"
#include "uvykProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Puts the indices in the order country, fuel, feedstock, conversion, process. The last two
// default to -1, and a -1 field acts as a star in the wanted key, so it matches any value in a
// line's key.
TFilterIndices Idx(int country, int fuel, int feedstock, int conv = -1, int process = -1)
{
    return {country, fuel, feedstock, conv, process};
}

// Makes a property named P from a comma-separated column list and key=cells lines. The tests pass
// an empty cols for single-value properties and column names for tables.
std::unique_ptr<TDefProperty> Prop(const QString &cols, const QStringList &lines)
{
    auto p = std::make_unique<TDefProperty>();
    p->Ident = QStringLiteral("P");
    SplitText(cols, QLatin1Char(','), p->Cols);
    p->Lines = lines;
    return p;
}

// Reads row 0 under the property's own name, which is how a single value is asked for.
QString Value(const std::unique_ptr<TDefProperty> &p, const TFilterIndices &indices)
{
    return p->DefaultFor(p->Ident, indices, 0).Value;
}

} // namespace

// Lines are tried in list order and the first whose key matches answers. A general line placed
// first therefore hides every specific line after it.
TEST(DefProperty, FirstMatchingLineWinsInFileOrder)
{
    const auto specificFirst = Prop("", {"3,*,*=specific", "*,*,*=general"});
    EXPECT_EQ(Value(specificFirst, Idx(3, 1, 1)), "specific");
    EXPECT_EQ(Value(specificFirst, Idx(4, 1, 1)), "general");
    EXPECT_EQ(Value(specificFirst, Idx(-1, 1, 1)), "specific") << "an unknown country is a star";

    const auto generalFirst = Prop("", {"*,*,*=general", "3,*,*=specific"});
    EXPECT_EQ(Value(generalFirst, Idx(3, 1, 1)), "general");
}

// The lines and columns are public: an edit after a default was read must show.
TEST(DefProperty, EditedLinesAndColumnsAreReadAfresh)
{
    const auto p = Prop("", {"3,*,*=first", "*,*,*=general"});
    ASSERT_EQ(Value(p, Idx(3, 1, 1)), "first");
    // The next read must follow the edited text. An answer kept from the first read would still
    // say first.
    p->Lines[0] = QStringLiteral("3,*,*=changed");
    EXPECT_EQ(Value(p, Idx(3, 1, 1)), "changed");
    p->Lines.removeFirst();
    EXPECT_EQ(Value(p, Idx(3, 1, 1)), "general");

    const auto table = Prop("A,B", {"*,*,*=1,2;3,4"});
    // Row 1 is the cells 3,4 and B is the second column, so the answer is 4. After Cols becomes
    // B,A, B is the first column and the same row gives 3.
    ASSERT_EQ(table->DefaultFor("B", Idx(1, 1, 1), 1).Value, "4");
    table->Cols = QStringList{"B", "A"};
    EXPECT_EQ(table->DefaultFor("B", Idx(1, 1, 1), 1).Value, "3");
    // An empty name with row -1 asks for the whole table: the current column list, a bar, then the
    // cell text of the matched line.
    EXPECT_EQ(table->DefaultFor(QString(), Idx(1, 1, 1), -1).Value, "B,A|1,2;3,4");
}

TEST(DefProperty, AlternativesMatchOnTheWantedFieldsOnly)
{
    struct Case
    {
        const char *key;
        TFilterIndices wanted;
        bool matches;
    };
    // The wanted key is the indices written out with -1 as a star, so Idx(3,5,2,-1,1) reads
    // 3,5,2,*,1. The key 3,5,2,4,2 fails only in the process field, while 3,5,2,4 stops before
    // that field and matches. Semicolons separate alternatives, and any one of them may match. A
    // leading zero fails because fields are compared as text, and an empty key matches nothing.
    const Case cases[] = {
        {"3,5,2,4,1", Idx(3, 5, 2), true}, // fields beyond the wanted ones are not looked at
        {"3,5,2", Idx(3, 5, 2), true},
        {"3,5,2,4,2", Idx(3, 5, 2, -1, 1), false}, // wanted key 3,5,2,*,1
        {"3,5,2,4", Idx(3, 5, 2, -1, 1), true},
        {"3,5,2,4", Idx(3, 5, 2, 4), true},
        {"3,5,2,*,1", Idx(3, 5, 2, 7, 1), true},
        {"3,5,2,*,1", Idx(3, 5, 2, 7, 2), false},
        {"07,5,2", Idx(7, 5, 2), false}, // exact text
        {"9,9,9;3,*,2", Idx(3, 5, 2), true},
        {"9,9,9;3,*,1", Idx(3, 5, 2), false},
        {"", Idx(3, 5, 2), false},
    };
    for (const Case &c : cases) {
        // Each key gets a property of its own with a single line, so only that key can produce
        // hit.
        const auto p = Prop("", {QStringLiteral("%1=hit").arg(c.key)});
        EXPECT_EQ(Value(p, c.wanted) == "hit", c.matches) << c.key;
    }
}

TEST(DefProperty, CellsDecodeIntoValueMagnitudeReferenceAndDetail)
{
    struct Case
    {
        const char *cell;
        TDefCell expected;
    };
    // A cell reads value|magnitude|reference|detail, with the escapes undone in the detail. The
    // magnitude keeps only its first character, parts after the detail are dropped, and the
    // reference is trimmed; an empty or non-numeric reference becomes -1.
    const Case cases[] = {
        {"7.5|M|2|German\\x2C average", {"7.5", "M", 2, "German, average"}},
        {"x|MH|abc|d|e", {"x", "M", -1, "d"}},
        {"1|| 4 |", {"1", "", 4, ""}},
        {"a\\\\b", {"a\\b", "", -1, ""}},
        {"", {"", "", -1, ""}},
    };
    for (const Case &c : cases) {
        const TDefCell cell = DecodeCell(c.cell);
        EXPECT_EQ(cell.Value, c.expected.Value) << c.cell;
        EXPECT_EQ(cell.Magnitude, c.expected.Magnitude) << c.cell;
        EXPECT_EQ(cell.Reference, c.expected.Reference) << c.cell;
        EXPECT_EQ(cell.Detail, c.expected.Detail) << c.cell;
    }
}

TEST(DefProperty, TableDefaultAsAWholeAndCellByCell)
{
    // Row 0 has two cells and row 1 only one. The reference of row 1's cell is empty and comes out
    // as -1.
    const auto p = Prop("FertType,FertRate", {"*,*,*=1|H|2|a,5|M|3|b;7|L||"});
    // The whole-table texts keep the row and cell shape. Magnitudes and references are joined by
    // commas within a row and by semicolons between rows. Details are joined by U+00A6 within a
    // row and by a bar between rows.
    const TDefaultTexts whole = p->DefaultFor("", Idx(0, 0, 0), -1);
    EXPECT_EQ(whole.Value, "FertType,FertRate|1,5;7");
    EXPECT_EQ(whole.Magnitude, "H,M;L");
    EXPECT_EQ(whole.Reference, "2,3;-1");
    EXPECT_EQ(whole.Detail, QStringLiteral("a\u00A6b|"));

    struct Case
    {
        const char *column;
        int row;
        TDefaultTexts expected;
    };
    // Column names match regardless of case. A row past the line's cells gives empty texts with
    // reference -1, while an unknown or empty column name gives all four texts empty.
    const Case cases[] = {
        {"fertrate", 0, {"5", "M", "3", "b"}},
        {"FertType", 1, {"7", "L", "-1", ""}},
        {"FertRate", 1, {"", "", "-1", ""}}, // no such cell
        {"Other", 0, {"", "", "", ""}},      // no such column
        {"", 0, {"", "", "", ""}},           // a table needs a column name
    };
    for (const Case &c : cases) {
        const TDefaultTexts t = p->DefaultFor(c.column, Idx(0, 0, 0), c.row);
        EXPECT_EQ(t.Value, c.expected.Value) << c.column << c.row;
        EXPECT_EQ(t.Magnitude, c.expected.Magnitude) << c.column << c.row;
        EXPECT_EQ(t.Reference, c.expected.Reference) << c.column << c.row;
        EXPECT_EQ(t.Detail, c.expected.Detail) << c.column << c.row;
    }

    // The whole-table texts come apart again into rows of exactly as many cells as columns.
    QStringList cols{"Existing"};
    // The header's column names are appended to the list passed in, after Existing. Each row is
    // padded to as many cells as the header has columns, so row 1 gains an empty second cell.
    const TAAString values = SplitTableDefault(whole.Value, &cols);
    EXPECT_EQ(cols, (QStringList{"Existing", "FertType", "FertRate"}));
    EXPECT_EQ(values, (TAAString{{"1", "5"}, {"7", ""}}));
    // Rows are also cut down to the header's width. The empty text after a trailing semicolon
    // still makes a row of one empty cell.
    EXPECT_EQ(SplitTableDefault("A|1,2,3;"), (TAAString{{"1"}, {""}}));
    EXPECT_EQ(SplitMatrix(whole.Detail, QLatin1Char('|'), QChar(0x00A6)), (TAAString{{"a", "b"}, {""}}));
    EXPECT_EQ(SplitMatrix(whole.Reference, QLatin1Char(';'), QLatin1Char(',')), (TAAString{{"2", "3"}, {"-1"}}));
    EXPECT_TRUE(SplitMatrix("", QLatin1Char(';'), QLatin1Char(',')).isEmpty());
}

TEST(DefProperty, SingleValuesAndRawLines)
{
    // A single-value line may hold several cells separated by semicolons, and the row argument
    // picks one of them.
    const auto p = Prop("", {"1,*,*=4.2|H|0|measured;9|L|1|", "*,*,*=x"});
    const TDefaultTexts t = p->DefaultFor("P", Idx(1, 0, 0), 0);
    EXPECT_EQ(t.Value, "4.2");
    EXPECT_EQ(t.Magnitude, "H");
    EXPECT_EQ(t.Reference, "0");
    EXPECT_EQ(t.Detail, "measured");
    EXPECT_EQ(p->DefaultFor("P", Idx(1, 0, 0), 1).Value, "9");
    // An empty name also reads a single value. For a table, an empty name asks for the whole table
    // instead.
    EXPECT_EQ(p->DefaultFor("", Idx(1, 0, 0), 0).Value, "4.2");
    EXPECT_EQ(p->LineKey(0), "1,*,*");
    // LineKey gives the text before the equals sign, and LineCells decodes the cell of the line
    // given by number. A bare x has no reference, so its reference is -1.
    EXPECT_EQ(p->LineCells(1).Value, "x");
    EXPECT_EQ(p->LineCells(1).Reference, -1);

    const auto table = Prop("A", {"*,*,*=1|H|0|,2"});
    EXPECT_EQ(table->LineCells(0).Value, "1|H|0|,2") << "a table line is given raw";
    // A property with no lines answers empty.
    EXPECT_EQ(TDefProperty().DefaultFor("P", Idx(1, 0, 0), 0).Value, "");
}

TEST(DefModules, ValueSetsFromTheFixture)
{
    auto db = LoadUkFixture();
    TDefVersion *v = db->Versions->FindByIdent("20130415000000");
    struct Case
    {
        int occurrence;
        const char *distance;
    };
    // Each case is an occurrence number asked for with set 1 as the fallback, paired with the
    // distance its set holds.
    const Case cases[] = {{1, "100"}, {2, "250"}, {3, "100"}, {0, "100"}};
    for (const Case &c : cases) {
        TDefValues *set = v->ModuleValues("FeedstockTrans", c.occurrence, 1);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->PropByName("Distance")->DefaultFor("Distance", Idx(0, 0, 0), 0).Value, c.distance)
            << c.occurrence;
    }
    EXPECT_EQ(v->ModuleValues("Conversion1", 3, 1)->Ident, "1");
    // Occurrence 3 finds no set here, and the fallback set 5 does not exist either, so the answer
    // is nullptr.
    EXPECT_EQ(v->ModuleValues("FeedstockTrans", 3, 5), nullptr) << "a fallback that does not exist";

    TDefValues *crop = v->ModuleValues("CropProduction1", 1, 1);
    // The property is looked up by the lower-case name yield while DefaultFor gets Yield. The
    // cell's reference number then picks the version's reference line.
    const TDefaultTexts yield = crop->PropByName("yield")->DefaultFor("Yield", Idx(3, 0, 0), 0);
    EXPECT_EQ(yield.Value, "7.5");
    EXPECT_EQ(v->ReferenceText(yield.Reference.toInt()), "Crop survey 2012");

    TDefValues *conversion = v->ModuleValues("Conversion1", 1, 1);
    struct Eff
    {
        TFilterIndices indices;
        const char *value;
    };
    // A conversion of -1 matches like a star, so process 1 gives 0.55. Process 2 with conversion 0
    // gives 0.5. Conversion 1 alone, or no conversion and process at all, falls through to 0.45.
    const Eff effs[] = {{Idx(0, 1, 0, -1, 1), "0.55"}, // an unknown conversion product is a star
                        {Idx(0, 1, 0, 0, 2), "0.5"},
                        {Idx(0, 1, 0, 1), "0.45"},
                        {Idx(0, 0, 0), "0.45"}};
    for (const Eff &e : effs)
        EXPECT_EQ(conversion->PropByName("Efficiency")->DefaultFor("Efficiency", e.indices, 0).Value, e.value);
}

TEST(DefModules, MissingNamesAddEmptyEntries)
{
    TDefVersion v;
    TDefModule *m = v.Modules->ModuleByName("Generic");
    EXPECT_EQ(m->Ident, "Generic");
    // Module names match regardless of case, so the second lookup finds the same entry and adds
    // nothing.
    EXPECT_EQ(v.Modules->ModuleByName("GENERIC"), m);
    EXPECT_EQ(v.Modules->Count(), 1);
    // The new module has no value sets yet, so ModuleValues finds nothing.
    EXPECT_EQ(v.ModuleValues("Generic", 1, 1), nullptr);

    // ValuesByNumber adds a missing set only when its second argument is true. Asking again then
    // returns that same set.
    EXPECT_EQ(m->ValuesByNumber(2, false), nullptr);
    TDefValues *two = m->ValuesByNumber(2, true);
    EXPECT_EQ(two->Ident, "2");
    EXPECT_EQ(m->ValuesByNumber(2, true), two);
    EXPECT_EQ(v.ModuleValues("Generic", 1, 2), nullptr) << "set 1 is asked for and missing";
    EXPECT_EQ(v.ModuleValues("Generic", 5, 2), two);

    // The entry's name is made an identifier, so such a name never matches again.
    TDefProperty *p = two->PropByName("Yield / ha");
    // The new entry's Ident is the name with the space and slash removed and the next letter
    // capitalised.
    EXPECT_EQ(p->Ident, "YieldHa");
    EXPECT_EQ(p->DefaultFor("Yield", Idx(0, 0, 0), 0).Value, "");
    EXPECT_NE(two->PropByName("Yield / ha"), p);
    // The second lookup by the same name added another entry rather than finding YieldHa.
    EXPECT_EQ(two->Count(), 2);
}

// Every element of a chain asks for its value set on every change, by the
// same name text: the set found is known again by it. Each edit of the
// modules between two asks must show in the second.
TEST(DefModules, ValueSetFoundBeforeFollowsEveryEdit)
{
    // Holds the whole model for one case, so that each edit can reach the module named Generic and
    // its sets numbered 1 and 2.
    struct TModules
    {
        TDefVersion version;
        TDefModule *generic = nullptr;
        TDefValues *one = nullptr;
        TDefValues *two = nullptr;
    };
    // Appends a value set and names it by its number. The cast is there because AddNew's result is
    // used as a TDefValues.
    const auto addSet = [](TDefModule *module, const char *number) {
        auto *set = static_cast<TDefValues *>(module->AddNew());
        set->Ident = QString::fromLatin1(number);
        return set;
    };
    // Appends a module with sets 1 and 2, the state every case starts from.
    const auto addModule = [&addSet](TDefModules *modules, const char *name) {
        auto *module = static_cast<TDefModule *>(modules->AddNew());
        module->Ident = QString::fromLatin1(name);
        addSet(module, "1");
        addSet(module, "2");
        return module;
    };
    struct Case
    {
        const char *what;
        int occurrence;                               // asked for with set 1 as the fallback
        std::function<TDefValues *(TModules &)> edit; // the set expected after it, nullptr for none
    };
    const Case cases[] = {
        {"nothing", 2, [](TModules &m) { return m.two; }},
        {"the set renamed", 2,
         [](TModules &m) {
             m.two->Ident = QStringLiteral("3");
             return nullptr;
         }},
        {"an earlier set renamed to its number", 2,
         [](TModules &m) {
             // Set 1 now also carries number 2 and comes first in the list. It is found in place
             // of m.two, so the first set of the number in list order wins.
             m.one->Ident = QStringLiteral("2");
             return m.one;
         }},
        {"the same set renamed to the same name again", 2,
         [](TModules &m) {
             // Assigning the same text again still counts as an edit, and the answer stays m.two.
             m.two->Ident = QString::fromLatin1("2");
             return m.two;
         }},
        {"the set for the occurrence added", 3, [&addSet](TModules &m) { return addSet(m.generic, "3"); }},
        {"the set freed", 2,
         [](TModules &m) {
             // After the delete, the fallback set 1 is expected. The pointer to the deleted set
             // must not be returned again.
             delete m.two;
             return m.one;
         }},
        {"the sets swapped, both of the number", 2,
         [](TModules &m) {
             // Once set 1 is renamed to 2 and swapped behind m.two, both sets carry number 2 and
             // m.two comes first in the list.
             m.one->Ident = QStringLiteral("2");
             m.generic->Exchange(0, 1);
             return m.two;
         }},
        {"the module read anew", 2,
         [](TModules &m) {
             // The module is loaded again from a snippet holding one set numbered 2, and the
             // expected answer is the module's first set after the load.
             LoadSnippet(*m.generic, QStringLiteral("<module ident='Generic'><values ident='2'/></module>"));
             return m.generic->Values(0);
         }},
        {"the module renamed", 2,
         [](TModules &m) {
             // No module is named Generic any more, so the answer is nullptr.
             m.generic->Ident = QStringLiteral("Renamed");
             return nullptr;
         }},
        {"the module freed and made again", 2,
         [&addModule](TModules &m) {
             // A fresh module of the same name is appended, and its set 2 is expected.
             delete m.generic;
             return addModule(m.version.Modules, "Generic")->Values(1);
         }},
        {"a module of the name put before it", 2,
         [&addModule](TModules &m) {
             // A second module named GENERIC is moved to the front of the list. Names match
             // regardless of case, so the first module in list order answers with its set 2.
             TDefModule *first = addModule(m.version.Modules, "GENERIC");
             m.version.Modules->Children.move(m.version.Modules->Count() - 1, 0);
             return first->Values(1);
         }},
    };
    const QString name = QStringLiteral("Generic");
    // Under an open reading as well: the edit is a change, which ends the
    // answers kept for the model's state before it.
    for (const bool underReading : {false, true}) {
        for (const Case &c : cases) {
            // The reading is open for the whole case, but only in the second pass.
            std::optional<TDefaultsReading> reading;
            if (underReading)
                reading.emplace();
            TModules m;
            // Generic sits after a module named Other, which no case asks for.
            m.version.Modules->AddNew()->Ident = QStringLiteral("Other");
            m.generic = addModule(m.version.Modules, "Generic");
            m.one = m.generic->Values(0);
            m.two = m.generic->Values(1);
            // Before the edit, occurrence 2 finds set 2. Occurrence 3 has no set and falls back to
            // set 1.
            const TDefValues *before = c.occurrence == 2 ? m.two : m.one;
            // Each question is asked twice, so the second ask goes through whatever the first one
            // kept.
            for (int ask = 0; ask < 2; ++ask)
                ASSERT_EQ(m.version.ModuleValues(name, c.occurrence, 1), before) << c.what;
            TDefValues *expected = c.edit(m);
            // Announces the edit as a change. The answers after it must match the edited model.
            TChangeNotice::RaiseAll();
            for (int ask = 0; ask < 2; ++ask)
                EXPECT_EQ(m.version.ModuleValues(name, c.occurrence, 1), expected)
                    << c.what << (underReading ? " under a reading" : "") << ", ask " << ask;
        }
    }
}

TEST(DefModules, LoadingPermutesEntriesWithoutSortKey)
{
    // Entries are applied in list order, and the list goes through the sort
    // with every comparison equal.
    struct Case
    {
        const char *props;
        QStringList expected;
    };
    // Two entries come out reversed, and four come out as c,d,a,b: the halves swap places and each
    // half keeps its own order.
    const Case cases[] = {
        {"<prop ident='a'/><prop ident='b'/>", {"b", "a"}},
        {"<prop ident='a'/><prop ident='b'/><prop ident='c'/><prop ident='d'/>", {"c", "d", "a", "b"}},
    };
    for (const Case &c : cases) {
        TDefValues values;
        LoadSnippet(values, QStringLiteral("<values ident='1'>%1</values>").arg(c.props));
        QStringList order;
        for (int i = 0; i < values.Count(); ++i)
            order << values.Prop(i)->Ident;
        EXPECT_EQ(order, c.expected);
        EXPECT_EQ(values.Ident, "1");
    }
}

TEST(DefVersion, FilterIndicesStopAtTheFirstUnknownGuid)
{
    auto db = LoadUkFixture();
    TDefVersion *v = db->Versions->FindByIdent("20130415000000");
    TFilterGUID filter;
    // The GUIDs are taken from known items by index, so FilterIndices should map them back to the
    // same indices.
    filter.Country = v->ItemGuidByIndex("Country", 3);
    filter.FuelTypeProduced = v->ItemGuidByIndex("FuelTypeProduced", 1);
    filter.FeedstockType = v->ItemGuidByIndex("FeedstockType", 2);
    filter.ProcessType = v->ItemGuidByIndex("processType", 1);
    TFilterIndices indices;
    // No conversion GUID is set and its index comes back -1. The process GUID after it is still
    // resolved to 1.
    EXPECT_TRUE(v->FilterIndices(filter, indices));
    EXPECT_EQ(indices, Idx(3, 1, 2, -1, 1));

    filter.FuelTypeProduced = "INV";
    // An unknown fuel GUID makes the call return false. The country before it keeps 3, and every
    // field from fuel on is -1.
    EXPECT_FALSE(v->FilterIndices(filter, indices));
    EXPECT_EQ(indices, Idx(3, -1, -1, -1, -1));

    filter = TFilterGUID();
    filter.Country = "INV";
    filter.FeedstockType = v->ItemGuidByIndex("FeedstockType", 2);
    // With an unknown country, even the known feedstock GUID after it is left at -1.
    EXPECT_FALSE(v->FilterIndices(filter, indices));
    EXPECT_EQ(indices, Idx(-1, -1, -1, -1, -1));
}

// ---------------------------------------------------------------------------

namespace {

// Loads chains from a snippet whose modules attribute lists the module names and whose text holds
// one template line per line of the list.
std::unique_ptr<TDefChains> Chains(const QString &modules, const QStringList &lines)
{
    auto c = std::make_unique<TDefChains>();
    LoadSnippet(*c, QStringLiteral("<chains modules='%1'>%2</chains>").arg(modules, lines.join('\n')));
    return c;
}

} // namespace

TEST(DefChains, TemplateValuesAndTheRed09Prefix)
{
    const auto c =
        Chains("FuelChain1,\"Crop Production\",Depot CHP,X,Y", {"1,0,0,0=1:0,1,2", "1,0,0,0=0:0,1", "1,0,0,0=0,2",
                                                                "1,0,0,0= 1 :2,9,-1,x,1", " 2, 3 ,*,=7:0", "1,0,0,0="});
    // Names are split at commas and spaces, and the quotes keep Crop Production as one name.
    EXPECT_EQ(c->Modules, (QStringList{"FuelChain1", "Crop Production", "Depot", "CHP", "X", "Y"}));
    struct Case
    {
        int line;
        const char *modules;
        bool red09;
    };
    // A line reads key=prefix:indices, and the prefix is trimmed. A prefix of 1 sets red09, any
    // other prefix clears it, and a line without a colon sets it. The indices pick names from
    // Modules, and any index out of range or not a number is skipped, so 2,9,-1,x,1 gives Depot
    // and then Crop Production.
    const Case cases[] = {
        {0, "FuelChain1 -> Crop Production -> Depot", true},
        {1, "FuelChain1 -> Crop Production", false},
        {2, "FuelChain1 -> Depot", true},      // no prefix
        {3, "Depot -> Crop Production", true}, // 9, -1 and x skipped
        {4, "FuelChain1", false},
        {5, "", true},
        {6, "", false}, // out of range
    };
    for (const Case &ca : cases) {
        // red09 starts as the opposite of the expected value, so the test sees ChainTemplate set
        // it in every case.
        bool red09 = !ca.red09;
        std::array<int, 4> key;
        EXPECT_EQ(c->ChainTemplate(ca.line, QStringLiteral(" -> "), key, red09), ca.modules) << ca.line;
        EXPECT_EQ(red09, ca.red09) << ca.line;
    }

    std::array<int, 4> key{};
    bool red09 = true;
    EXPECT_EQ(c->ChainTemplate(4, "+", key, red09), "FuelChain1");
    EXPECT_EQ(key, (std::array<int, 4>{-1, -1, -1, -1})) << "read without trimming";
    EXPECT_EQ(c->ChainTemplate(0, ",", key, red09), "FuelChain1,Crop Production,Depot");
    EXPECT_EQ(key, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(c->ChainTemplate(9, ",", key, red09), "");
    // A line number past the end gives an empty text, a key of zeros and red09 false.
    EXPECT_EQ(key, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(red09);

    TAChainInfo infos;
    EXPECT_EQ(c->ChainInfos({-1, -1, -1, -1}, infos), 5) << "the line without modules is skipped";
    EXPECT_EQ(c->ChainInfos({2, 3, -1, -1}, infos), 1);
    EXPECT_EQ(infos.last().LineIndex, 4);
    EXPECT_EQ(infos.last().Key, (std::array<int, 4>{2, 3, -1, -1})) << "infos trim the key";
}

TEST(DefChains, ChainInfosFromTheFixture)
{
    auto db = LoadUkFixture();
    const TDefChains *c = db->Versions->FindByIdent("20130415000000")->Chains;
    TAChainInfo infos;
    EXPECT_EQ(c->ChainInfos({-1, -1, -1, -1}, infos), 4) << "line 3 repeats the modules of line 0";
    ASSERT_EQ(infos.size(), 4);
    EXPECT_EQ(infos[0].LineIndex, 0);
    EXPECT_EQ(infos[0].Modules, "FuelChain1,CropProduction1,FeedstockTrans,Conversion1,BlendingDepot,FillingStation");
    EXPECT_TRUE(infos[0].RED09);
    EXPECT_EQ(infos[1].LineIndex, 1);
    EXPECT_FALSE(infos[1].RED09);
    EXPECT_EQ(infos[2].LineIndex, 2);
    EXPECT_EQ(infos[2].Key, (std::array<int, 4>{0, -1, 3, -1}));
    EXPECT_EQ(infos[3].LineIndex, 4);

    EXPECT_EQ(c->ChainInfos({1, 0, -1, -1}, infos), 2);
    EXPECT_EQ(c->ChainInfos({0, 2, 3, 0}, infos), 1);
    EXPECT_EQ(infos[0].LineIndex, 2);
    EXPECT_EQ(c->ChainInfos({2, 2, 2, 0}, infos), 0);
}

TEST(DefChains, FilterItemsPerColumn)
{
    auto db = LoadUkFixture();
    TDefVersion *v = db->Versions->FindByIdent("20130415000000");
    const TDefChains *c = v->Chains;
    TDefMap *fuel = v->Maps->MapByIdent("FuelTypeProduced");
    TDefMap *country = v->Maps->MapByIdent("Country");
    TPickItems items;
    TPickItems modules;

    // Without a list to fill, the call returns 0. The same call with a list returns 3.
    EXPECT_EQ(c->FillFilterItems(0, {-1, -1, -1, -1}, false, fuel, nullptr), 0);
    EXPECT_EQ(c->FillFilterItems(0, {-1, -1, -1, -1}, false, fuel, &items), 3);
    EXPECT_EQ(items, (TPickItems{{"Bioethanol", 1}, {"Biodiesel", 0}, {"Biomethane", 2}}));
    // The wanted fuel type of the column itself is ignored; RED09 only drops line 1.
    EXPECT_EQ(c->FillFilterItems(0, {2, 0, -1, -1}, true, fuel, &items), 2);
    EXPECT_EQ(items, (TPickItems{{"Bioethanol", 1}, {"Biodiesel", 0}}));
    EXPECT_EQ(c->FillFilterItems(4, {-1, -1, -1, -1}, false, fuel, &items), 0);

    EXPECT_EQ(c->FillFilterItems(1, {-1, -1, -1, -1}, false, country, &items), 4);
    // A line whose key has -1 in the country column gives an entry with empty text and index -1.
    EXPECT_EQ(items, (TPickItems{{"United Kingdom", 0}, {"", -1}, {"France", 1}, {"Brazil", 2}}));

    // When module lists are asked for as well, five entries come back, and each modules entry
    // belongs to the items entry at the same position.
    EXPECT_EQ(c->FillFilterItems(1, {-1, -1, -1, -1}, false, country, &items, &modules), 5);
    EXPECT_EQ(modules.size(), 5) << "both lists stay parallel";
    EXPECT_EQ(items[1], (TPickItem{"United Kingdom", 0}));
    EXPECT_EQ(modules[1].Text, "FuelChain1,CropProduction1,FeedstockTrans,Conversion1,BlendingDepot");
    EXPECT_EQ(modules[2].Index, -1);
}

TEST(DefChains, FilterItemsForAModuleList)
{
    auto db = LoadUkFixture();
    TDefVersion *v = db->Versions->FindByIdent("20130415000000");
    const TDefChains *c = v->Chains;
    TDefMap *country = v->Maps->MapByIdent("Country");
    TPickItems items;
    // The given module list matches the lines' lists regardless of case, as the lower-case
    // fuelchain1 shows.
    const QString full = "fuelchain1,CropProduction1,FeedstockTrans,Conversion1,BlendingDepot,FillingStation";
    EXPECT_EQ(c->FillFilterItemsForModules(1, {-1, -1, -1, -1}, country, full, &items), 2);
    EXPECT_EQ(items, (TPickItems{{"United Kingdom", 0}, {"France", 1}}));

    // A template for any country offers the whole list.
    EXPECT_EQ(c->FillFilterItemsForModules(1, {0, -1, -1, -1}, country,
                                           "FuelChain1,FeedstockTrans,Conversion1,BlendingDepot,FillingStation",
                                           &items),
              6);
    EXPECT_EQ(items.first(), (TPickItem{"United Kingdom", 0}));
    EXPECT_EQ(items.last(), (TPickItem{"Other", 5}));
    // A module list that no line carries yields no items.
    EXPECT_EQ(c->FillFilterItemsForModules(1, {-1, -1, -1, -1}, country, "FuelChain1", &items), 0);
}
