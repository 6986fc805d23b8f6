/*
 * Defines small element and row classes with fixed type names, kinds and titles, plus two fixtures
 * for tests that use them. ElementTest copies the global class registry, registers seven element
 * classes and two row classes under their type names, and TearDown assigns the copy back, so
 * registrations never carry over into the next test. ElementDefaultsTest runs that setup first,
 * then loads the defaults fixture, requires exactly two versions, finds both by ident and creates
 * a month that answers the current one. Guid and NewChain read item GUIDs from that current
 * version, so they are only usable once SetUp has succeeded.
 */
#pragma once

// Small element classes for the element tests, registered under the type
// names of the real classes for the length of one test (the registry is
// restored afterwards), and a fixture with the element defaults file.

#include "KindTestSupport.h"
#include "TestSupport.h"
#include "uElement.h"
#include "uvykListProperties.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// Stands in for a month: answers the version the test sets and visits its
// children chain by chain when defaults are applied.
class TestMonth : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Month"); }
    TKind Kind() const override { return TKind::Month; }
    TDefVersion *DefaultsVersion() override { return version; }
    // Passes the force flag unchanged to ApplyMonthDefaults and returns its answer.
    bool ApplyDefaults(bool force) override { return ApplyMonthDefaults(force); }

    // Null until a fixture assigns it; DefaultsVersion returns this field as it is, null included.
    TDefVersion *version = nullptr;
};

// A module whose results the test sets directly.
class TestModule : public TElement
{
public:
    TExtended AllocationFactor() override { return allocation; }
    TExtended InputShare() override { return inputShare; }
    TExtended Yield() override { return yield; }
    TExtended ModuleTotal() override { return total; }

    // Allocation, input share and yield start at 1 and the total at 0; each getter above returns
    // its field unchanged, so a test sets a field and reads it back through the module interface.
    TExtended allocation = 1;
    TExtended inputShare = 1;
    TExtended yield = 1;
    TExtended total = 0;
};

class TestGeneric : public TestModule
{
public:
    QString ElementType() const override { return QStringLiteral("Generic"); }
    QString ModuleTitle() const override { return QStringLiteral("Generic module"); }
    TKind Kind() const override { return TKind::Generic; }
};

class TestFuelChain : public TestModule
{
public:
    QString ElementType() const override { return QStringLiteral("FuelChain1"); }
    QString ModuleTitle() const override { return QStringLiteral("Liquid fuel chain"); }
    TKind Kind() const override { return TKind::FuelChain1; }
    // Creates the four list properties of a chain; NewChain fills country, fuel type and feedstock
    // by GUID and leaves the process list untouched.
    void CreateProperties() override
    {
        country = AddList<TvykCountry>({.name = QStringLiteral("CountryOrigin"), .caption = QStringLiteral("Country")});
        fuelType = AddList<TvykFuelTypeProduced>(
            {.name = QStringLiteral("FuelTypeProduced"), .caption = QStringLiteral("Fuel type")});
        feedstock = AddList<TvykFeedstockType>(
            {.name = QStringLiteral("FeedstockType"), .caption = QStringLiteral("Feedstock")});
        process =
            AddList<TvykProcessType>({.name = QStringLiteral("ProcessType"), .caption = QStringLiteral("Process")});
    }

    TvykCountry *country = nullptr;
    TvykFuelTypeProduced *fuelType = nullptr;
    TvykFeedstockType *feedstock = nullptr;
    TvykProcessType *process = nullptr;
};

class TestFertiliser : public TArrayElement
{
public:
    QString ElementType() const override { return QStringLiteral("Fertiliser"); }
    QString ModuleTitle() const override { return QStringLiteral("Fertilisers"); }
    // Returns the factory of this same class, so a clone of a fertiliser row is again a
    // TestFertiliser.
    TRowFactory CloneClass() const override { return &RowFactory<TestFertiliser>; }
    void CreateProperties() override
    {
        // The property names FertType and FertRate are the column names in default value texts
        // such as "FertType,FertRate|0,120", and CellText finds a cell by them without regard to
        // case.
        type =
            AddList<TvykFertType>({.name = QStringLiteral("FertType"), .caption = QStringLiteral("Fertiliser type")});
        rate = AddFloat({.name = QStringLiteral("FertRate"), .caption = QStringLiteral("Rate")});
    }

    TvykFertType *type = nullptr;
    TVYKfloat *rate = nullptr;
};

// Another row class, found in the wrong table of a damaged file.
class TestResidue : public TArrayElement
{
public:
    QString ElementType() const override { return QStringLiteral("Residue"); }
    // Has no CloneClass override, and its Amount property is not kept in a field.
    void CreateProperties() override
    {
        AddFloat({.name = QStringLiteral("Amount"), .caption = QStringLiteral("Amount")});
    }
};

class TestCrop : public TestModule
{
public:
    QString ElementType() const override { return QStringLiteral("CropProduction1"); }
    QString ModuleTitle() const override { return QStringLiteral("Crop production"); }
    TKind Kind() const override { return TKind::CropProduction1; }
    void CreateProperties() override
    {
        cropYield = AddFloat({.name = QStringLiteral("CropYield"), .caption = QStringLiteral("Crop yield")});
        notes = AddString({.name = QStringLiteral("Notes"), .caption = QStringLiteral("Notes")});
        accuracy =
            AddInteger({.name = QStringLiteral("ModuleAccuracyLevel"), .caption = QStringLiteral("Accuracy level")});
        // WarnIfAllDefault has no caption and starts with a default value of 1.
        warn = AddInteger({.name = QStringLiteral("WarnIfAllDefault"), .defaultValue = 1});
        haulage = AddList<TvykMode>({.name = QStringLiteral("Haulage"), .caption = QStringLiteral("Haulage")});
        // Its name is lower case, unlike CountryOrigin in the fuel chain, which uses the same list
        // class.
        origin = AddList<TvykCountry>({.name = QStringLiteral("countryorigin"), .caption = QStringLiteral("Origin")});
        // Created with a null caption and TestFertiliser rows; the table tests reach it only
        // through this field.
        fertilisers = AddArray(QStringLiteral("Fertilisers"), QString(), &RowFactory<TestFertiliser>);
    }
    // Key data count as default only while both the yield and the fertiliser table are default;
    // one user value in either makes this false.
    bool KeyDataDefault() override { return cropYield->IsDefault() && fertilisers->IsDefault(); }
    // Answers 0 whenever the key data are default, whatever the accuracy property holds; otherwise
    // it answers that property's integer, e.g. 3 once the yield is set and accuracy holds 3.
    int AccuracyLevel() override { return KeyDataDefault() ? 0 : accuracy->AsInteger(); }

    TVYKfloat *cropYield = nullptr;
    TVYKString *notes = nullptr;
    TVYKInteger *accuracy = nullptr;
    TVYKInteger *warn = nullptr;
    TvykMode *haulage = nullptr;
    TvykCountry *origin = nullptr;
    TVYKArray *fertilisers = nullptr;
};

class TestTransport : public TestModule
{
public:
    QString ElementType() const override { return QStringLiteral("FeedstockTrans"); }
    QString ModuleTitle() const override { return QStringLiteral("Feedstock transport"); }
    TKind Kind() const override { return TKind::FeedstockTrans; }
    void CreateProperties() override
    {
        distance = AddFloat({.name = QStringLiteral("Distance"), .caption = QStringLiteral("Distance")});
        mode = AddList<TvykMode>({.name = QStringLiteral("Mode"), .caption = QStringLiteral("Mode")});
    }

    TVYKfloat *distance = nullptr;
    TvykMode *mode = nullptr;
};

class TestConversion : public TestModule
{
public:
    QString ElementType() const override { return QStringLiteral("Conversion1"); }
    TKind Kind() const override { return TKind::Conversion1; }
    void CreateProperties() override
    {
        efficiency = AddFloat({.name = QStringLiteral("Efficiency"), .caption = QStringLiteral("Efficiency")});
    }

    TVYKfloat *efficiency = nullptr;
};

// Ends a chain: nothing may follow it.
class TestFillingStation : public TestModule
{
public:
    QString ElementType() const override { return QStringLiteral("FillingStation"); }
    TKind Kind() const override { return TKind::FillingStation; }
    bool CanLinkTo(TElement *target) override
    {
        // The target is never read, so the answer is false for a null target as well.
        Q_UNUSED(target);
        return false;
    }
};

// Registers the test classes for one test and puts the registry back after.
class ElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copies the whole registry before registering anything; copying after the registrations
        // would save the test classes too, and TearDown could then not remove them.
        m_savedRegistry = TClassRegistry::Global();
        TClassRegistry &r = TClassRegistry::Global();
        // Element classes and row classes go through separate calls; each name given here is the
        // same text that class answers from ElementType.
        r.RegisterElementClass(QStringLiteral("Month"), &ElementFactory<TestMonth>);
        r.RegisterElementClass(QStringLiteral("Generic"), &ElementFactory<TestGeneric>);
        r.RegisterElementClass(QStringLiteral("FuelChain1"), &ElementFactory<TestFuelChain>);
        r.RegisterElementClass(QStringLiteral("CropProduction1"), &ElementFactory<TestCrop>);
        r.RegisterElementClass(QStringLiteral("FeedstockTrans"), &ElementFactory<TestTransport>);
        r.RegisterElementClass(QStringLiteral("Conversion1"), &ElementFactory<TestConversion>);
        r.RegisterElementClass(QStringLiteral("FillingStation"), &ElementFactory<TestFillingStation>);
        r.RegisterRowClass(QStringLiteral("Fertiliser"), &RowFactory<TestFertiliser>);
        r.RegisterRowClass(QStringLiteral("Residue"), &RowFactory<TestResidue>);
    }
    // Assigns the saved copy back, dropping every registration made since SetUp, including any
    // made in the test body.
    void TearDown() override { TClassRegistry::Global() = m_savedRegistry; }

private:
    TClassRegistry m_savedRegistry;
};

// ElementTest with the element defaults file loaded and a month using its
// newest version.
class ElementDefaultsTest : public ElementTest
{
protected:
    void SetUp() override
    {
        // Registration comes first, before the defaults file is loaded or any element is created.
        ElementTest::SetUp();
        defaults.LoadFromFile(testsupport::fixturePath(QStringLiteral("elements/defaults.xml")));
        // The fixture file must hold exactly two versions; both are then found by ident, and a
        // missing one fails the setup.
        ASSERT_EQ(defaults.Versions->Count(), 2);
        current = defaults.Versions->FindByIdent(QStringLiteral("20130415000000"));
        old = defaults.Versions->FindByIdent(QStringLiteral("20090415000000"));
        ASSERT_NE(current, nullptr);
        ASSERT_NE(old, nullptr);
        // Created without a parent and held for the whole test, so elements created with
        // month.get() as parent have it throughout.
        month.reset(CreateElement<TestMonth>(nullptr));
        // Assigned after creation; until this line runs, DefaultsVersion answers null.
        month->version = current;
    }

    // The GUID of item `index` of a value list of the current version.
    QString Guid(const char *list, int index) { return current->ItemGuidByIndex(QLatin1String(list), index); }

    // A fuel chain keyed by item indices of country, fuel type and feedstock.
    TestFuelChain *NewChain(int country, int fuelType, int feedstock)
    {
        // Each key is set as the GUID text of an item of the current version, not as the index;
        // e.g. NewChain(0, 1, 2) sets item 0 of Country, item 1 of FuelTypeProduced and item 2 of
        // FeedstockType.
        auto *chain = CreateElement<TestFuelChain>(month.get());
        chain->country->SetAsText(Guid("Country", country));
        chain->fuelType->SetAsText(Guid("FuelTypeProduced", fuelType));
        chain->feedstock->SetAsText(Guid("FeedstockType", feedstock));
        return chain;
    }

    // Holds the loaded fixture; current and old are found in its version list, and Guid and
    // NewChain read through current.
    TDefDefaults defaults;
    TDefVersion *current = nullptr;
    TDefVersion *old = nullptr;
    std::unique_ptr<TestMonth> month;
};
