#pragma once

// A small project around fuel chains: stand-ins for the project, a year, a
// month and process modules whose totals the test sets, a data module over
// the hand-made defaults of tests/fixtures/fuelchains, and helpers that pick
// value-list items by their text.

#include "FakeUserInterface.h"
#include "KindTestSupport.h"
#include "TestSupport.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uElemYear.h"
#include "udmMarlo.h"
#include "QStringPrinting.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

class FakeOpenProject : public IOpenProject
{
public:
    TSchemeType scheme = stUK;
    TCompanyType company = ctFossilSupplier; // months from the 15th to the 14th before 2019
    TSchemeType SchemeType() const override { return scheme; }
    void SetSchemeType(TSchemeType s) override { scheme = s; }
    TCompanyType CompanyType() const override { return company; }
    void ApplyDefaults(bool) override {}
};

class TestProject : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Project"); }
    TKind Kind() const override { return TKind::Project; }
    void CreateProperties() override
    {
        country = AddList<TvykCountry>({.name = QStringLiteral("CountryOrigin"), .caption = QStringLiteral("Country")});
        fuelType = AddList<TvykFuelTypeProduced>(
            {.name = QStringLiteral("FuelTypeProduced"), .caption = QStringLiteral("Fuel type")});
    }
    TvykCountry *country = nullptr;
    TvykFuelTypeProduced *fuelType = nullptr;
};

// A month whose defaults version the test pins: the fixture has one version
// and the cases place the month anywhere from 2010 to 2023.
class TestMonth : public TElemMonth
{
public:
    TDefVersion *DefaultsVersion() override { return version; }
    TDefVersion *version = nullptr;
};

// A process module whose kind, total and accuracy the test sets.
class TestModule : public TElement
{
public:
    QString ElementType() const override { return typeName; }
    TKind Kind() const override { return kind; }
    TExtended ModuleTotal() override { return total; }
    int AccuracyLevel() override { return accuracy; }

    QString typeName = QStringLiteral("CropProduction1");
    TKind kind = TKind::CropProduction1;
    TExtended total = 0;
    int accuracy = 0;
};

class TestGeneric : public TestModule, public IReplacementState
{
public:
    TestGeneric()
    {
        typeName = QStringLiteral("Generic");
        kind = TKind::Generic;
    }
    bool ReplacementIncomplete() override { return incomplete; }
    bool incomplete = false;
};

// Public throughout: case tables reach the helpers through the fixture.
class FuelChainTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { RegisterFuelChainClasses(); }

    void SetUp() override
    {
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {testsupport::fixturePath(QStringLiteral("fuelchains"))};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        dm->SetOpenProject(&open);
        ASSERT_NE(dm->Defaults(), nullptr);
        version = dm->Defaults()->Versions->Version(0);
        ASSERT_NE(version, nullptr);

        project.reset(CreateElement<TestProject>(nullptr, dmNone));
        year = CreateElement<TElemYear>(project.get(), dmNone);
        month = CreateElement<TestMonth>(year, dmNone);
        month->version = version;
        PlaceMonth(QStringLiteral("2015"), 0); // 15 April 2015 to 14 May 2015
    }

    void PlaceMonth(const QString &yearCaption, int period)
    {
        year->CaptionProp()->SetAsText(yearCaption);
        month->CaptionProp()->SetAsText(QString::number(period));
    }

    QString Guid(const QString &mapName, const char *itemText) const
    {
        TDefMap *map = version->Maps->MapByIdent(mapName);
        const int index = map->IndexOfItemText(QString::fromUtf8(itemText));
        EXPECT_GE(index, 0) << mapName.toStdString() << ": " << itemText;
        return map->ItemGuid(index);
    }
    void Pick(TVYKList *property, const char *itemText) const
    {
        property->SetAsText(Guid(property->MapName(), itemText));
    }

    template <class T>
    T *NewChain(TElement *owner = nullptr)
    {
        return CreateElement<T>(owner ? owner : month, dmNone);
    }
    TElemFuelChain1 *Liquid(const char *fuel = "Biodiesel")
    {
        auto *chain = NewChain<TElemFuelChain1>();
        Pick(chain->FuelTypeProduced, fuel);
        return chain;
    }
    TElemFuelChain2 *Gas(const char *fuel = "Biomethane")
    {
        auto *chain = NewChain<TElemFuelChain2>();
        Pick(chain->FuelTypeProduced, fuel);
        return chain;
    }
    TestModule *AddModule(TElement *upstream, TExtended total, TKind kind = TKind::CropProduction1)
    {
        auto *module = CreateElement<TestModule>(month, dmNone);
        module->kind = kind;
        module->total = total;
        EXPECT_TRUE(upstream->LinkTo(module));
        return module;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    FakeOpenProject open;
    std::unique_ptr<TdmMarlo> dm;
    TDefVersion *version = nullptr;
    // Declared after the data module: the tree goes first.
    std::unique_ptr<TestProject> project;
    TElemYear *year = nullptr;
    TestMonth *month = nullptr;
};
