#include "FakePropertyOwner.h"
#include "SimpleXml.h"
#include "uDefaults.h"
#include "uvykListProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString guid(int n)
{
    return QStringLiteral("00000000-0000-0000-0000-0000000000%1").arg(n, 2, 10, QLatin1Char('0'));
}

const QString kNotInVersion = QStringLiteral("DEADBEEF-0000-0000-0000-000000000000");

// One version: a country list with an unknown item and "Other", a fuel-type
// list whose unknown item is spelled "Unknown", two references and one
// module default.
const char kDefaults[] = R"(<?xml version="1.0"?>
<VYK>
 <versions Lastmodification="20240101000000">
  <version ident="20230101000000">
   <References>Ref zero\nRef &lt;one&gt;</References>
   <maps>
    <map ident="Country" subcols="Code,EF">00000000-0000-0000-0000-000000000000=|Wheatland|WL|1.5
00000000-0000-0000-0000-000000000001=|U/K|UK|
00000000-0000-0000-0000-000000000002=|Barleyshire|BS|2
00000000-0000-0000-0000-000000000003=|Otherland|OL|3
00000000-0000-0000-0000-000000000004=|Other|OT|</map>
    <map ident="Fueltype">00000000-0000-0000-0000-000000000010=|Unknown
00000000-0000-0000-0000-000000000011=|Diesel
ABCDEF00-0000-0000-0000-000000000012=|Petrol</map>
   </maps>
   <modules>
    <module ident="TestModule">
     <values ident="1">
      <prop ident="Yield">*,*,*=12.5|C|1|from trials</prop>
      <prop ident="Count">*,*,*=3.0||-1|</prop>
     </values>
    </module>
   </modules>
  </version>
 </versions>
</VYK>
)";

class ListProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults.LoadFromXMLString(QString::fromUtf8(kDefaults));
        version = defaults.Versions->Version(0);
        ASSERT_NE(version, nullptr);
        owner.version = version;
        owner.moduleName = QStringLiteral("TestModule");
    }

    TDefDefaults defaults;
    TDefVersion *version = nullptr;
    FakePropertyOwner owner;
};

TEST(ListMapName, ClassNameLessItsPrefix)
{
    const std::pair<std::unique_ptr<TVYKList>, const char *> cases[] = {
        {std::make_unique<TvykCountry>(nullptr, TListSpec{}), "Country"},
        {std::make_unique<TvykFuelTypeProduced>(nullptr, TListSpec{}), "FuelTypeProduced"},
        {std::make_unique<TvykR09LUSoilType>(nullptr, TListSpec{}), "R09LUSoilType"},
        {std::make_unique<TvykLandUse301105>(nullptr, TListSpec{}), "LandUse301105"},
        {std::make_unique<TvykGHGdataType>(nullptr, TListSpec{}), "GHGdataType"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.first->MapName(), QLatin1String(c.second));
}

TEST_F(ListProperties, ItemTextColumnsAndIndex)
{
    struct Case
    {
        QString value;
        const char *item;
        const char *display;
        const char *code;
        int index;
    };
    const Case cases[] = {
        {guid(0), "Wheatland", "Wheatland", "WL", 0},
        {guid(3), "Otherland", "Otherland", "OL", 3},
        {guid(1), "U/K", "-", "UK", 1},
        {QString(), "", "", "", -1},
        // A project opened under a version that lacks the item: empty, never a crash.
        {kNotInVersion, "", "", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
        if (!c.value.isEmpty())
            p.SetAsText(c.value);
        EXPECT_EQ(p.ItemText(), QLatin1String(c.item));
        EXPECT_EQ(p.DisplayText(), QLatin1String(c.display));
        EXPECT_EQ(p.ColumnText(nullptr, QStringLiteral("Code")), QLatin1String(c.code));
        EXPECT_EQ(p.ColumnText(version, QStringLiteral("NoSuchColumn")), QString());
        EXPECT_EQ(p.ItemIndex(), c.index);
        EXPECT_EQ(p.ValidGuid(), c.index >= 0 ? c.value : QString());
    }
}

// Where an item was found is known again after a change of the model only
// while it still holds: each edit below moves the item, ends its list or
// gives the property another version or value.
TEST_F(ListProperties, RowFoundBeforeAChangeFollowsEveryEdit)
{
    TDefDefaults other;
    other.LoadFromXMLString(QString::fromUtf8(kDefaults));
    TDefVersion *otherVersion = other.Versions->Version(0);
    ASSERT_NE(otherVersion, nullptr);
    otherVersion->Maps->MapByIdent(u"Country"_s)->Lines.move(2, 0);

    struct Case
    {
        const char *edit;
        std::function<void(TVYKList &p, TDefMap *countries)> apply;
        int index; // of guid(2) (Barleyshire) after the edit
    };
    const Case cases[] = {
        {"none", [](TVYKList &, TDefMap *) {}, 2},
        {"lines swapped", [](TVYKList &, TDefMap *m) { m->Lines.swapItemsAt(2, 4); }, 4},
        {"the same GUID in other letters first",
         [](TVYKList &, TDefMap *m) { m->Lines.prepend(guid(2).toLower() + u"=|Early"_s); }, 0},
        {"the same GUID first, the row still holding it",
         [](TVYKList &, TDefMap *m) { m->Lines[0] = guid(2) + u"=|Early"_s; }, 0},
        {"another value of the same length", [](TVYKList &p, TDefMap *) { p.SetAsText(guid(3)); }, 3},
        {"another version", [&](TVYKList &, TDefMap *) { owner.version = otherVersion; }, 0},
        {"the list renamed", [](TVYKList &, TDefMap *m) { m->Ident = u"Renamed"_s; }, -1},
        {"the list renamed in place", [](TVYKList &, TDefMap *m) { m->Ident[0] = u'K'; }, -1},
        {"the list freed", [](TVYKList &, TDefMap *m) { delete m; }, -1},
        {"the lines read again", [](TVYKList &, TDefMap *m) { m->Lines = QStringList{guid(2) + u"=|Alone"_s}; }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        TDefDefaults fresh;
        fresh.LoadFromXMLString(QString::fromUtf8(kDefaults));
        owner.version = fresh.Versions->Version(0);
        TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
        // Another list, read first after the edit: it meets the change of
        // the lines before p does.
        TvykCountry other(&owner, {.name = u"CountryOrigin"_s});
        p.SetAsText(guid(2));
        other.SetAsText(guid(2));
        for (int round = 0; round < 2; ++round) {
            const TDefaultsReading reading;
            EXPECT_EQ(p.ItemIndex(), 2);
        }
        // Found again once after a change, so that what that check keeps is
        // kept before the edit.
        TChangeNotice::RaiseAll();
        {
            const TDefaultsReading reading;
            EXPECT_EQ(p.ItemIndex(), 2);
            EXPECT_EQ(other.ItemIndex(), 2);
        }
        c.apply(p, owner.version->Maps->MapByIdent(u"Country"_s));
        TChangeNotice::RaiseAll();
        for (int round = 0; round < 2; ++round) {
            const TDefaultsReading reading;
            other.ItemIndex();
            EXPECT_EQ(p.ItemIndex(), c.index);
        }
        EXPECT_EQ(p.ItemIndex(), c.index) << "with no reading open";
    }
    owner.version = version;
}

// Where an item was found is kept in a few bits: an item further down a
// long list than they can name is found each time, never at another row.
TEST_F(ListProperties, RowsFarDownALongListAreFoundEveryTime)
{
    QStringList lines;
    for (int row = 0; row < 5000; ++row)
        lines.append(guid(row % 100) + u"-%1=|Row %1"_s.arg(row));
    version->Maps->MapByIdent(u"Country"_s)->Lines = lines;
    for (const int row : {0, 2047, 2048, 4999}) {
        SCOPED_TRACE(row);
        TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
        p.SetAsText(lines.at(row).section(u'=', 0, 0));
        for (int round = 0; round < 2; ++round) {
            const TDefaultsReading reading;
            EXPECT_EQ(p.ItemIndex(), row);
            EXPECT_EQ(p.ItemText(), u"Row %1"_s.arg(row));
        }
        TChangeNotice::RaiseAll();
        {
            const TDefaultsReading reading;
            EXPECT_EQ(p.ItemIndex(), row);
        }
        EXPECT_EQ(p.ItemIndex(), row) << "with no reading open";
    }
}

// A kept row names its value list by a number. Once every number is taken
// they are given anew: a row kept before names no other list after that.
TEST_F(ListProperties, RowKeptBeforeListsAreNumberedAnewNamesItsOwnList)
{
    TvykCountry kept(&owner, {.name = u"CountryOrigin"_s});
    TvykCountry looking(&owner, {.name = u"CountryOrigin"_s});
    kept.SetAsText(guid(2));
    looking.SetAsText(guid(2));
    TDefMap *first = version->Maps->MapByIdent(u"Country"_s);
    {
        const TDefaultsReading reading;
        ASSERT_EQ(kept.ItemIndex(), 2);
    }
    // More lists than numbers, each found outside a reading (so looked for
    // every time) with no change of the model between.
    TDefMap *last = nullptr;
    for (int n = 0; n < 5000; ++n) {
        version->Maps->MapByIdent(u"Country"_s)->Ident = u"Old"_s;
        last = version->Maps->MapByIdent(u"Country"_s);
        last->Lines = QStringList{guid(2) + u"=|Filler"_s};
        ASSERT_EQ(looking.ItemIndex(), 0);
    }
    const TDefaultsReading reading;
    int index = -1;
    TDefMap *map = kept.ItemRow(index);
    // Kept as found, or found again in the list of the name now.
    EXPECT_TRUE((map == first && index == 2) || (map == last && index == 0)) << "list " << map << " row " << index;
}

TEST_F(ListProperties, UnknownGuidIsKeptInTheFile)
{
    TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
    p.SetAsText(kNotInVersion);
    TSimpleXmlElem node(QStringLiteral("FuelChain1"));
    p.SaveToXML(&node);
    EXPECT_EQ(node.Attribute(QStringLiteral("CountryOrigin")), kNotInVersion);

    TvykCountry q(&owner, {.name = u"CountryOrigin"_s});
    q.LoadXMLText(node.Attribute(QStringLiteral("CountryOrigin")));
    EXPECT_EQ(q.AsText(), kNotInVersion);
    EXPECT_EQ(q.DisplayText(), QString());
    EXPECT_FALSE(q.IsUnknown());
}

// A value read from a file is held and written back as the file spelled
// it, whether the version lists the item in the same letters, in others, or
// not at all.
TEST_F(ListProperties, ValueReadFromAFileIsKeptAsWritten)
{
    const QString petrol = u"ABCDEF00-0000-0000-0000-000000000012"_s;
    const std::pair<QString, const char *> cases[] = {
        {petrol, "Petrol"}, {petrol.toLower(), "Petrol"}, {kNotInVersion, ""}};
    for (const auto &[written, item] : cases) {
        SCOPED_TRACE(written.toStdString());
        TvykFueltype p(&owner, {.name = u"FuelType"_s});
        p.LoadXMLText(written);
        EXPECT_EQ(p.AsText(), written);
        EXPECT_EQ(p.ItemText(), QLatin1String(item));
        TSimpleXmlElem node(QStringLiteral("Module"));
        p.SaveToXML(&node);
        EXPECT_EQ(node.Attribute(QStringLiteral("FuelType")), written);
    }
}

TEST_F(ListProperties, WithoutVersionEverythingIsEmpty)
{
    owner.isElement = false;
    TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
    p.SetAsText(guid(0));
    EXPECT_EQ(p.ItemText(), QString());
    EXPECT_EQ(p.ColumnText(nullptr, QStringLiteral("Code")), QString());
    EXPECT_EQ(p.ItemIndex(), -1);
    EXPECT_EQ(p.ItemGuidOfIndex(0), QString());
    TPickItems items{{QStringLiteral("stale"), 0}};
    p.FillPickList(items, nullptr);
    EXPECT_TRUE(items.isEmpty());
    p.SelectFirstItem();
    EXPECT_EQ(p.AsText(), guid(0));
    // A version given by the caller still serves.
    EXPECT_EQ(p.ColumnText(version, QStringLiteral("Code")), QStringLiteral("WL"));
}

TEST_F(ListProperties, UnknownSpellings)
{
    TvykCountry country(&owner, {});
    TvykFueltype fuel(&owner, {});
    const QString item = QStringLiteral("Item");
    EXPECT_EQ(country.IndexOfItemText(nullptr, item, QStringLiteral("-")), 1);
    EXPECT_EQ(country.IndexOfItemText(nullptr, item, QStringLiteral("Unknown")), -1);
    EXPECT_EQ(country.IndexOfItemText(nullptr, item, QStringLiteral("barleyshire")), 2);
    EXPECT_EQ(fuel.IndexOfItemText(nullptr, item, QStringLiteral("-")), -1);

    fuel.SelectItemIndex(0);
    EXPECT_TRUE(fuel.IsUnknown());
    EXPECT_EQ(fuel.DisplayText(), QStringLiteral("-"));
    EXPECT_EQ(fuel.ItemText(), QStringLiteral("Unknown"));
    EXPECT_FALSE(fuel.IsDefault());
}

TEST_F(ListProperties, DefaultFromTableCell)
{
    TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
    EXPECT_FALSE(p.HasDefault());
    p.SetDefaultFromTable(QStringLiteral("3"), false, 1, QStringLiteral("detail"), QStringLiteral("T"));
    EXPECT_TRUE(p.IsDefault());
    EXPECT_EQ(p.AsText(), guid(3));
    EXPECT_EQ(p.DefaultAsText(), QStringLiteral("Otherland"));
    EXPECT_EQ(p.MagnitudeText(), QStringLiteral("Typical"));
    EXPECT_EQ(p.ReferenceIndex(), 1);
    EXPECT_EQ(p.Hint(), QStringLiteral("default value: Otherland, magnitude: Typical<br>reference: Ref &lt;one&gt;"
                                       "<br>default detail: detail"));

    p.SetDefaultFromTable(QStringLiteral("x"), false, -1, QString(), QString());
    EXPECT_EQ(p.AsText(), QString());

    // A user value survives unless forced.
    p.SelectItemIndex(2);
    p.SetDefaultFromTable(QStringLiteral("0"), false, -1, QString(), QString());
    EXPECT_EQ(p.AsText(), guid(2));
    EXPECT_EQ(p.GetStoredDefault().toString(), QString());
    p.SetDefaultFromTable(QStringLiteral("0"), true, -1, QString(), QString());
    EXPECT_TRUE(p.IsDefault());
    EXPECT_EQ(p.AsText(), guid(0));
}

TEST_F(ListProperties, PickListsFiltersAndFirstItem)
{
    TvykCountry p(&owner, {});
    TPickItems items;
    p.FillPickList(items, nullptr);
    const TPickItems expected{{QStringLiteral("U/K"), 1},
                              {QStringLiteral("Barleyshire"), 2},
                              {QStringLiteral("Otherland"), 3},
                              {QStringLiteral("Wheatland"), 0},
                              {QStringLiteral("Other"), 4}};
    EXPECT_EQ(items, expected);

    p.SetOnFilter([](TDefMap *, int index, const QString &) { return index == 0 || index == 3; });
    p.FillPickList(items, nullptr);
    EXPECT_EQ(items, (TPickItems{{QStringLiteral("Otherland"), 3}, {QStringLiteral("Wheatland"), 0}}));
    // A filter given by the caller wins over the property's own.
    p.FillPickList(items, nullptr, [](TDefMap *, int index, const QString &) { return index == 2; });
    EXPECT_EQ(items, (TPickItems{{QStringLiteral("Barleyshire"), 2}}));
    EXPECT_EQ(p.DefaultItemGuid(nullptr), guid(3));
    p.FillPickListByIndices(items, nullptr, 1, {0, 2});
    EXPECT_EQ(items, (TPickItems{{QStringLiteral("BS"), 2}, {QStringLiteral("WL"), 0}}));

    p.SelectFirstItem();
    EXPECT_EQ(p.AsText(), guid(3));
    p.SetOnFilter([](TDefMap *, int, const QString &) { return false; });
    p.SelectFirstItem();
    EXPECT_EQ(p.AsText(), guid(3));
}

// Few lists filter, so the filter is held apart from the list: it must hold
// whatever the list keeps of where its item was found, and end with the list.
TEST_F(ListProperties, OwnFilterHoldsWhateverTheRowKeptAndEndsWithTheList)
{
    QStringList lines;
    for (int row = 0; row < 5000; ++row)
        lines.append(guid(row % 100) + u"-%1=|Row %1"_s.arg(row));
    struct Case
    {
        const char *label;
        QString item; // selected, then found in and out of a reading
    };
    const Case cases[] = {
        {"found near the top", lines.at(2).section(u'=', 0, 0)},
        {"found too far down to keep", lines.at(4999).section(u'=', 0, 0)},
        {"not in the list", kNotInVersion},
        {"none", QString()},
    };
    version->Maps->MapByIdent(u"Country"_s)->Lines = lines;
    const auto onlyRow3 = [](TDefMap *, int index, const QString &) { return index == 3; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
        p.SetOnFilter(onlyRow3);
        p.SetAsText(c.item);
        for (int round = 0; round < 2; ++round) {
            const TDefaultsReading reading;
            p.ItemIndex();
        }
        TChangeNotice::RaiseAll();
        p.ItemIndex();
        EXPECT_TRUE(p.HasOnFilter());
        TPickItems items;
        p.FillPickList(items, nullptr);
        EXPECT_EQ(items, (TPickItems{{u"Row 3"_s, 3}}));
        EXPECT_EQ(p.DefaultItemGuid(nullptr), lines.at(3).section(u'=', 0, 0));
    }

    const auto held = std::make_shared<int>(0);
    // A filter holding `held`: its count tells whether the filter still lives.
    const auto holding = [&held] { return [held](TDefMap *, int, const QString &) { return true; }; };
    {
        TvykCountry p(&owner, {.name = u"CountryOrigin"_s});
        p.SetOnFilter(holding());
        p.SetOnFilter(onlyRow3);
        EXPECT_EQ(held.use_count(), 1) << "a filter set again ends the one before";
        p.SetOnFilter(holding());
        p.SetOnFilter({});
        EXPECT_EQ(held.use_count(), 1) << "an empty filter ends the one before";
        EXPECT_FALSE(p.HasOnFilter());
        TPickItems items;
        p.FillPickList(items, nullptr);
        EXPECT_EQ(items.size(), lines.size());
        p.SetOnFilter(holding());
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1) << "the filter ends with its list";
}

TEST_F(ListProperties, ScalarDefaultsReadFromTheModuleDefaults)
{
    TVYKfloat yield(&owner, {.name = u"Yield"_s});
    bool found = false;
    EXPECT_DOUBLE_EQ(yield.DefaultFromDatabaseValue(found).toDouble(), 12.5);
    EXPECT_TRUE(found);

    TVYKInteger count(&owner, {.name = u"Count"_s});
    count.DefaultFromDatabaseValue(found);
    EXPECT_FALSE(found); // "3.0" is not an integer text

    TVYKString missing(&owner, {.name = u"Missing"_s});
    missing.DefaultFromDatabaseValue(found);
    EXPECT_FALSE(found);

    // A chain item the version lacks gives no default at all.
    owner.filter.Country = kNotInVersion;
    yield.DefaultFromDatabaseValue(found);
    EXPECT_FALSE(found);
}

} // namespace
