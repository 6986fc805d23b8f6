#pragma once

// A month with the crop defaults fixture, a stand-in fuel chain that holds
// the values a crop module reads from it, and a crop module linked below it.

#include "TestSupport.h"
#include "uElemCropProduction.h"
#include "uElemCropProduction1.h"
#include "uElemCropProduction2.h"
#include "uvykFertiliser.h"
#include "uvykFuelperhectare.h"
#include "uvykOtherInput.h"
#include "uvykResidue.h"

#include <gtest/gtest.h>

class CropMonth : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Month"); }
    int Kind() const override { return 3; }
    TDefVersion *DefaultsVersion() override { return version; }

    TDefVersion *version = nullptr;
};

// Holds what the crop module reads from its fuel chain; the chain's own
// rules are not needed here.
class CropChain : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("FuelChain1"); }
    int Kind() const override { return 5; }
    void CreateProperties() override
    {
        country = AddProperty(new TvykCountry(this, QStringLiteral("Country"), QStringLiteral("CountryOrigin")));
        feedstock = AddProperty(
            new TvykFeedstockType(this, QStringLiteral("Feedstock type"), QStringLiteral("FeedstockType")));
        landUse = AddProperty(
            new TvykLandUse301105(this, QStringLiteral("Land use"), QStringLiteral("LandUse301105")));
    }

    TvykCountry *country = nullptr;
    TvykFeedstockType *feedstock = nullptr;
    TvykLandUse301105 *landUse = nullptr;
    // What the installed chain queries answer for this chain.
    int nuts2State = 2;
    bool hasNUTS2Values = false;
    TExtended nuts2Impact = 0;
    TExtended nuts2Yield = 0;
};

// Any module kind a crop module may or may not be followed by.
class KindModule : public TElement
{
public:
    int Kind() const override { return kind; }
    int kind = 0;
};

class CropTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A case table may set the fixture up again; keep the first saved queries.
        if (!m_saved) {
            m_savedQueries = CropChainQueries();
            m_saved = true;
        }
        SetCropChainQueries({[](TElement *chain, int) { return static_cast<CropChain *>(chain)->nuts2State; },
                             [](TElement *chain, TExtended &impact, TExtended &yield) {
                                 auto *c = static_cast<CropChain *>(chain);
                                 impact = c->nuts2Impact;
                                 yield = c->nuts2Yield;
                                 return c->hasNUTS2Values;
                             }});
        defaults.LoadFromFile(testsupport::fixturePath(QStringLiteral("crop/defaults.xml")));
        current = defaults.Versions->FindByIdent(QStringLiteral("20110415000000"));
        old = defaults.Versions->FindByIdent(QStringLiteral("20090415000000"));
        ASSERT_NE(current, nullptr);
        ASSERT_NE(old, nullptr);
        ASSERT_EQ(current->Methodology(), 2);
        ASSERT_EQ(old->Methodology(), 0);
        month.reset(CreateElement<CropMonth>(nullptr));
        month->version = current;
        chain = CreateElement<CropChain>(month.get());
    }
    void TearDown() override { SetCropChainQueries(m_savedQueries); }

    // Item GUID of a value list of the current version.
    QString Guid(const char *list, int index) { return current->ItemGuidByIndex(QLatin1String(list), index); }
    // The chain: feedstock, declared land use and country as item indices (-1 leaves it empty).
    void SetChain(int feedstock, int landUse = -1, int country = -1)
    {
        chain->feedstock->SetAsText(feedstock < 0 ? QString() : Guid("FeedstockType", feedstock));
        chain->landUse->SetAsText(landUse < 0 ? QString() : Guid("LandUse301105", landUse));
        chain->country->SetAsText(country < 0 ? QString() : Guid("Country", country));
    }
    template <class T>
    T *NewCrop(bool linked = true)
    {
        T *crop = CreateElement<T>(month.get());
        if (linked)
            EXPECT_TRUE(chain->LinkTo(crop));
        return crop;
    }
    static void Set(TElement *e, const char *name, double value)
    {
        TVYKProperty *p = e->FindProperty(QLatin1String(name));
        ASSERT_NE(p, nullptr) << name;
        p->SetAsFloat(value);
    }
    static void SetInt(TElement *e, const char *name, int value)
    {
        TVYKProperty *p = e->FindProperty(QLatin1String(name));
        ASSERT_NE(p, nullptr) << name;
        p->SetAsInteger(value);
    }
    void Choose(TElement *e, const char *property, const char *list, int index)
    {
        TVYKProperty *p = e->FindProperty(QLatin1String(property));
        ASSERT_NE(p, nullptr) << property;
        p->SetAsText(Guid(list, index));
    }

    TDefDefaults defaults;
    TDefVersion *current = nullptr;
    TDefVersion *old = nullptr;
    std::unique_ptr<CropMonth> month;
    CropChain *chain = nullptr;

private:
    TCropChainQueries m_savedQueries;
    bool m_saved = false;
};
