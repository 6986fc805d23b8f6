/*
 * Sets up crop module tests: SetUp loads the crop defaults fixture and picks two versions by
 * ident. It checks their methodology numbers, then builds a CropMonth that reports the current
 * version as its defaults and creates a liquid fuel chain under it. Tests then fill the chain with
 * SetChain, create crop modules under the month with NewCrop, and set properties by name through
 * Set, SetInt and Choose. Guid, SetChain and Choose read the value lists of the current version
 * only, so they rely on SetUp having found it.
 */
#pragma once

// A month with the crop defaults fixture, a liquid fuel chain in it, and
// crop modules linked below the chain.

#include "KindTestSupport.h"
#include "TestSupport.h"
#include "uElemFuelChain1.h"
#include "uElemCropProduction.h"
#include "uElemCropProduction1.h"
#include "uElemCropProduction2.h"
#include "uvykFertiliser.h"
#include "uvykFuelperhectare.h"
#include "uvykOtherInput.h"
#include "uvykResidue.h"

#include <gtest/gtest.h>

// A minimal element that answers as a month; its defaults version is whatever the public field
// holds, so a test can switch a month between the current and the old version by assigning it.
class CropMonth : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Month"); }
    TKind Kind() const override { return TKind::Month; }
    TDefVersion *DefaultsVersion() override { return version; }

    TDefVersion *version = nullptr;
};

// Any module kind a crop module may or may not be followed by.
class KindModule : public TElement
{
public:
    // The kind is a plain field, so one class can stand in for any module kind a test needs.
    TKind Kind() const override { return kind; }
    TKind kind = TKind::Element;
};

class CropTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        defaults.LoadFromFile(testsupport::fixturePath(QStringLiteral("crop/defaults.xml")));
        current = defaults.Versions->FindByIdent(QStringLiteral("20110415000000"));
        old = defaults.Versions->FindByIdent(QStringLiteral("20090415000000"));
        // A failed assert here ends SetUp, and gtest then skips the test body, so no test runs
        // against a missing version or one with an unexpected methodology.
        ASSERT_NE(current, nullptr);
        ASSERT_NE(old, nullptr);
        ASSERT_EQ(current->Methodology(), 2);
        ASSERT_EQ(old->Methodology(), 0);
        // The month must exist before the chain, which is created with it as parent; the fixture
        // owns the month but keeps only a raw pointer to the chain.
        month.reset(CreateElement<CropMonth>(nullptr));
        month->version = current;
        chain = CreateElement<TElemFuelChain1>(month.get());
    }

    // Item GUID of a value list of the current version.
    QString Guid(const char *list, int index) { return current->ItemGuidByIndex(QLatin1String(list), index); }
    // The chain: feedstock, declared land use, country and NUTS2 region as
    // item indices (-1 leaves it empty).
    void SetChain(int feedstock, int landUse = -1, int country = -1, int region = -1)
    {
        // A negative index gives an empty text instead of a lookup, so each defaulted argument
        // leaves that chain property empty.
        auto guid = [this](const char *list, int index) { return index < 0 ? QString() : Guid(list, index); };
        chain->FeedstockType->SetAsText(guid("FeedstockType", feedstock));
        chain->LandUse301105->SetAsText(guid("LandUse301105", landUse));
        chain->CountryOrigin->SetAsText(guid("Country", country));
        chain->NUTS2Region->SetAsText(guid("NUTS2Region", region));
    }
    template <class T>
    T *NewCrop(bool linked = true)
    {
        T *crop = CreateElement<T>(month.get());
        // With linked false the crop module stays outside the chain; EXPECT_TRUE records a refused
        // link without stopping the test.
        if (linked) {
            EXPECT_TRUE(chain->LinkTo(crop));
        }
        return crop;
    }
    static void Set(TElement *e, const char *name, double value)
    {
        TVYKProperty *p = e->FindProperty(QLatin1String(name));
        // An ASSERT in a void helper returns only from the helper, not from the calling test; the
        // property name is streamed into the failure message to show which lookup failed.
        ASSERT_NE(p, nullptr) << name;
        p->SetAsFloat(value);
    }
    static void SetInt(TElement *e, const char *name, int value)
    {
        TVYKProperty *p = e->FindProperty(QLatin1String(name));
        ASSERT_NE(p, nullptr) << name;
        p->SetAsInteger(value);
    }
    // Sets a list-valued property to the GUID of the given item of the named list, failing as Set
    // does when the property is unknown.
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
    TElemFuelChain1 *chain = nullptr;
};
