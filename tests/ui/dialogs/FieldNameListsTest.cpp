// The hand-kept field-name tables: their sizes, order and ends, how they
// append and are looked up, and a cross-check against the element classes
// and the shipped value lists, since nothing else compares the two.

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "uClassRegistry.h"
#include "uDefaults.h"
#include "uElement.h"
#include "uFillFieldNamesToList.h"
#include "uHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// One row per hand-kept table: the function that fills it, the expected entry count, and the exact
// first and last entries. A change at either end or in the size then fails here.
struct TableCase
{
    const char *name;
    void (*fill)(QStringList &);
    int count;
    const char *first;
    const char *last;
};

// gtest finds this overload by argument-dependent lookup in the same namespace, so failure output
// shows the table name rather than the raw bytes of the struct.
void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.name;
}

// Counts and ends must change together with the tables. For example, adding one module name that
// sorts after "Year" makes ModuleNames 19 entries long and moves its last entry.
const TableCase Tables[] = {
    {"ModuleNames", FillModuleNames, 18, "BlendingDepot", "Year"},
    {"PropertyValueLists", FillPropertyValueLists, 150, "BlendingDepot.CountryOrigin=Country",
     "Transport.TransportFuels.FuelType=Fueltype"},
    {"PropertyModules", FillPropertyModules, 111, "accLallDataInAllModulActual=FuelChain1,FuelChain2",
     "YieldMoistureContent=CropProduction1,CropProduction2"},
    {"TableModules", FillTableModules, 9, "Chemicals=Conversion1,Conversion2,Conversion3,ConversionETBE",
     "TransportFuels=FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans"},
};

class FieldNameTable : public ::testing::TestWithParam<TableCase>
{
};

// Entries are compared by the text before the first '=' without regard to case, using a strict
// less-than. Two names that differ only in case therefore count as a repeat. No entry may hold a
// space anywhere, in its name or its value.
TEST_P(FieldNameTable, HasItsEntriesSortedByNameWithoutRepeats)
{
    const TableCase &c = GetParam();
    QStringList list;
    c.fill(list);
    ASSERT_EQ(list.size(), c.count);
    EXPECT_EQ(list.first(), QLatin1String(c.first));
    EXPECT_EQ(list.last(), QLatin1String(c.last));
    // Starting at 1 compares each adjacent pair. An empty table never gets this far, because the
    // size assertion above fails first.
    for (int i = 1; i < list.size(); ++i)
        EXPECT_LT(NameOfEntry(list[i - 1]).compare(NameOfEntry(list[i]), Qt::CaseInsensitive), 0)
            << "out of order or repeated: " << list[i].toStdString();
    for (const QString &entry : list)
        EXPECT_FALSE(entry.contains(u' ')) << entry.toStdString();
}

TEST_P(FieldNameTable, AppendsWithoutClearingAndTheLookupFindsTheFirstCopy)
{
    const TableCase &c = GetParam();
    // A line already in the list shows that filling appends to what the caller passed instead of
    // clearing it.
    QStringList list{QStringLiteral("Kept=by the caller")};
    c.fill(list);
    c.fill(list);
    // For ModuleNames this is 1 + 2 * 18 = 37 entries: the kept line and then two whole copies of
    // the table.
    ASSERT_EQ(list.size(), 1 + 2 * c.count);
    EXPECT_EQ(list.first(), QStringLiteral("Kept=by the caller"));
    const QString last = NameOfEntry(QLatin1String(c.last));
    // The kept line sits at index 0 and the first copy fills indexes 1 to count, so its last entry
    // is at index count. The second copy's match would be at 2 * count. Searching with the
    // upper-cased name shows that the lookup ignores case.
    EXPECT_EQ(IndexOfName(list, last.toUpper()), c.count) << "the first copy, found ignoring case";
    EXPECT_EQ(IndexOfName(list, QStringLiteral("NoSuchName")), -1);
}

INSTANTIATE_TEST_SUITE_P(Tables, FieldNameTable, ::testing::ValuesIn(Tables),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FieldNameLists, NameValueAccessReadsTheTextAroundTheFirstEquals)
{
    QStringList list;
    FillPropertyValueLists(list);
    // The lower-case name still matches, and the value returned is the text after the first '='.
    EXPECT_EQ(ValueOfName(list, QStringLiteral("fuelchain1.voluntaryscheme2")), QStringLiteral("Standard"));
    EXPECT_EQ(ValueOfName(list, QStringLiteral("CropProduction1.Residues.ResidueUse")), QStringLiteral("ResidueUse"));
    // A name that has no entry gives a null QString, not an error.
    EXPECT_EQ(ValueOfName(list, QStringLiteral("CropProduction2.Residues.ResidueUse")), QString());
    // Only the first '=' splits an entry, so "a=b=c" has the name "a" and the value "b=c".
    EXPECT_EQ(ValueOfEntry(QStringLiteral("a=b=c")), QStringLiteral("b=c"));
    EXPECT_EQ(NameOfEntry(QStringLiteral("no equals")), QStringLiteral("no equals"));

    QStringList modules;
    FillPropertyModules(modules);
    // A PropertyModules value is a comma-separated list of module type names; CountryOrigin names
    // 13 of them.
    const QStringList countryOrigin = ValueOfName(modules, QStringLiteral("CountryOrigin")).split(u',');
    EXPECT_EQ(countryOrigin.size(), 13);
    EXPECT_TRUE(countryOrigin.contains(QStringLiteral("Project")));
}

// An element of each registered concrete class, made once.
class ElementsByType
{
public:
    // Each type name is looked up in the registry and created at most once. A failed lookup is
    // cached as a null element too, so later calls return null without retrying.
    TVYKElement *Of(const QString &typeName)
    {
        auto found = m_elements.find(typeName);
        if (found != m_elements.end())
            return found->second.get();
        const TElementClass *cls = TClassRegistry::Global().ElementClassByTag(typeName);
        // A tag with no registered class, or a class without a CreateElement function, yields
        // null. Elements are made with no parent and dmNone.
        TElement *element = cls && cls->CreateElement ? cls->CreateElement(nullptr, dmNone) : nullptr;
        return m_elements.emplace(typeName, std::unique_ptr<TElement>(element)).first->second.get();
    }

private:
    // The map owns every element it made, and they are destroyed with this object at the end of
    // each test.
    std::map<QString, std::unique_ptr<TElement>> m_elements;
};

// The abstract type names name no class that makes elements.
bool IsAbstract(const QString &typeName)
{
    // The match is exact and case-sensitive against these five names.
    for (const char *name : {"Conversion", "CropProduction", "Depots", "FuelChain", "Transport"})
        if (typeName == QLatin1String(name))
            return true;
    return false;
}

// For each entry, every module type listed after '=' must be a creatable class whose element has a
// property (or a table, in the second loop) named by the text before '='.
TEST(FieldNameLists, EveryPropertyAndTableNamedExistsOnItsModuleClass)
{
    ElementsByType elements;
    QStringList properties;
    FillPropertyModules(properties);
    for (const QString &entry : properties)
        for (const QString &type : ValueOfEntry(entry).split(u',')) {
            TVYKElement *element = elements.Of(type);
            // ASSERT stops the whole test at the first type that cannot be made, since the element
            // would be dereferenced next.
            ASSERT_NE(element, nullptr) << type.toStdString();
            EXPECT_NE(element->FindProperty(NameOfEntry(entry)), nullptr)
                << entry.toStdString() << " on " << type.toStdString();
        }

    QStringList tables;
    FillTableModules(tables);
    for (const QString &entry : tables)
        for (const QString &type : ValueOfEntry(entry).split(u',')) {
            TVYKElement *element = elements.Of(type);
            ASSERT_NE(element, nullptr) << type.toStdString();
            EXPECT_NE(element->FindArray(NameOfEntry(entry)), nullptr)
                << entry.toStdString() << " on " << type.toStdString();
        }
}

TEST(FieldNameLists, EveryListValuedFieldExistsAndItsValueListIsShipped)
{
    TDefDefaults shipped;
    // The source directory macro is joined with the literal at compile time, so the shipped file
    // is read from the source tree, not an installed copy.
    shipped.LoadFromFile(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"));
    ASSERT_GT(shipped.Versions->Count(), 0);
    // Only the maps of the first version in the shipped defaults are searched.
    const TDefMaps *maps = shipped.Versions->Version(0)->Maps;
    // A linear search over every map, comparing Ident with the list name while ignoring ASCII
    // case.
    auto shippedList = [&](const QString &name) {
        for (int i = 0; i < maps->Count(); ++i)
            if (SameTextIgnoringAsciiCase(maps->Map(i)->Ident, name))
                return true;
        return false;
    };

    ElementsByType elements;
    QStringList lists;
    FillPropertyValueLists(lists);
    for (const QString &entry : lists) {
        SCOPED_TRACE(entry.toStdString());
        // The value list is checked against the shipped defaults for every entry, including those
        // skipped below as abstract.
        EXPECT_TRUE(shippedList(ValueOfEntry(entry)));
        // A name is either "Module.Property" (two parts) or "Module.Table.Column" (three parts),
        // such as "Transport.TransportFuels.FuelType".
        const QStringList path = NameOfEntry(entry).split(u'.');
        if (IsAbstract(path[0]))
            continue;
        TVYKElement *element = elements.Of(path[0]);
        ASSERT_NE(element, nullptr);
        if (path.size() == 2) {
            EXPECT_NE(element->FindProperty(path[1]), nullptr);
            continue;
        }
        ASSERT_EQ(path.size(), 3);
        TVYKArray *table = element->FindArray(path[1]);
        ASSERT_NE(table, nullptr);
        // A row is made through the table's RowClass factory with the element as its argument, so
        // that the column can be looked up on a real row. The unique_ptr frees the row after the
        // check.
        std::unique_ptr<TArrayElement> row(table->RowClass()(element));
        EXPECT_NE(row->FindProperty(path[2]), nullptr);
    }
}

} // namespace
