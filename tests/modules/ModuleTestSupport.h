#pragma once

// Small stand-ins for the elements around the process modules (project,
// month, fuel chain) and a fixture with the transport defaults loaded.

#include "KindTestSupport.h"
#include "SimpleXml.h"
#include "TestSupport.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "uElement.h"
#include "uvykListProperties.h"
#include "QStringPrinting.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

// Kept apart from the stand-ins of the other module tests in this program.
namespace moduletest {

class TestProject : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Project"); }
    TKind Kind() const override { return TKind::Project; }
    void CreateProperties() override
    {
        country = AddList<TvykCountry>({.name = QStringLiteral("CountryOrigin"), .caption = QStringLiteral("Country")});
    }
    TvykCountry *country = nullptr;
};

// Answers the version the test sets; applies defaults chain by chain.
class TestMonth : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Month"); }
    TKind Kind() const override { return TKind::Month; }
    TDefVersion *DefaultsVersion() override { return version ? version : TElement::DefaultsVersion(); }
    bool ApplyDefaults(bool force) override { return ApplyMonthDefaults(force); }
    TDefVersion *version = nullptr;
};

// The head of a chain: its country and the fuel it makes.
class TestFuelChain : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("FuelChain1"); }
    TKind Kind() const override { return TKind::FuelChain1; }
    void CreateProperties() override
    {
        country = AddList<TvykCountry>({.name = QStringLiteral("CountryOrigin"), .caption = QStringLiteral("Country")});
        fuelType = AddList<TvykFuelTypeProduced>(
            {.name = QStringLiteral("FuelTypeProduced"), .caption = QStringLiteral("Fuel type")});
    }
    bool OwnCountryGuid(QString &guid) override
    {
        guid = country->ValidGuid();
        return true;
    }
    TVYKList *OwnFuelTypeProducedProperty() override { return fuelType; }

    TvykCountry *country = nullptr;
    TvykFuelTypeProduced *fuelType = nullptr;
};

// Stands for a module of any kind, to test which modules may follow which.
class TestKindModule : public TElement
{
public:
    TKind Kind() const override { return kind; }
    TKind kind = TKind::Element;
};

// Item indices of the fixture's value lists.
enum { ukCountry = 0, franceCountry = 1, brazilCountry = 2 };
enum { biodiesel = 0, liquidHydrogen = 1, compressedHydrogen = 2, biohydrogen = 3, biomethane = 4 };
enum { diesel = 0, hfo = 1, electricity = 2, hydrogen = 3, naturalGas = 4, lng = 5 };
enum { truck = 0, ship = 1, pipeline = 2, barge = 3 };

class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRegistry = TClassRegistry::Global();
        RegisterTransportClasses();
        RegisterDryingStorageClasses();
        RegisterGenericClasses();
        TClassRegistry &r = TClassRegistry::Global();
        r.RegisterElementClass(QStringLiteral("Month"), &ElementFactory<TestMonth>);
        r.RegisterElementClass(QStringLiteral("FuelChain1"), &ElementFactory<TestFuelChain>);

        // Number texts in the C notation whatever the machine's locale.
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale::c());
        defaults.LoadFromFile(testsupport::fixturePath(QStringLiteral("transport/defaults.xml")));
        current = defaults.Versions->FindByIdent(QStringLiteral("20130415000000"));
        ASSERT_NE(current, nullptr);
        month.reset(CreateElement<TestMonth>(nullptr));
        month->version = current;
    }
    void TearDown() override
    {
        month.reset();
        TClassRegistry::Global() = m_savedRegistry;
        QLocale::setDefault(m_savedLocale);
    }

    QString Guid(const char *list, int index) { return current->ItemGuidByIndex(QLatin1String(list), index); }

    TestFuelChain *NewChain(int fuelType, int country = ukCountry, TElement *owner = nullptr)
    {
        auto *chain = CreateElement<TestFuelChain>(owner ? owner : month.get());
        chain->country->SetAsText(Guid("Country", country));
        chain->fuelType->SetAsText(Guid("FuelTypeProduced", fuelType));
        return chain;
    }

    // A module of class T linked below `upstream`, then the month's defaults.
    template <class T>
    T *Below(TElement *upstream)
    {
        T *module = CreateElement<T>(upstream->Owner());
        EXPECT_TRUE(upstream->LinkTo(module));
        upstream->Owner()->ApplyDefaults(false);
        return module;
    }

    // Saves the month and reads it back as a project file is read.
    std::unique_ptr<TestMonth> Reopen(TestMonth *source)
    {
        TSimpleXml doc;
        doc.LoadFromString(QStringLiteral("<root/>"));
        TSimpleXmlElem *saved = source->SaveToXML(doc.Root(), nullptr);
        std::unique_ptr<TestMonth> copy(CreateElement<TestMonth>(nullptr));
        copy->version = source->version;
        copy->LoadFromXML(saved, 0, nullptr);
        TUidMap map;
        copy->CollectUids(map);
        copy->ResolveLinks(&map);
        copy->AfterLoad(&map);
        copy->ApplyDefaults(false);
        return copy;
    }

    // The first child of class T.
    template <class T>
    static T *Find(TElement *owner)
    {
        for (int i = 0; i < owner->ChildCount(); ++i)
            if (auto *found = dynamic_cast<T *>(owner->ChildElement(i)))
                return found;
        return nullptr;
    }

    TDefDefaults defaults;
    TDefVersion *current = nullptr;
    std::unique_ptr<TestMonth> month;

private:
    TClassRegistry m_savedRegistry;
    QLocale m_savedLocale;
};

} // namespace moduletest
