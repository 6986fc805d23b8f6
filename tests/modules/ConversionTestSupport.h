#pragma once

// A year and a month holding real fuel chains, plants and depots on the
// conversion defaults file, and stand-ins for the modules of other kinds
// that a chain passes through.

#include "ModuleTestSupport.h"
#include "TestSupport.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemConversion2.h"
#include "uElemConversion3.h"
#include "uElemConversionETBE.h"
#include "uElemFillingStation.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uElemYear.h"

#include <gtest/gtest.h>

#include <memory>

// Item indices of the fixture's fuel list.
enum TFuel { fBiodiesel = 0, fBiomethaneLiquid, fBiomethaneGas, fLiquidH2, fCompressedH2, fUncoded };

// A reporting year: its caption is the year.
class ConvTestYear : public TElemYear
{
public:
    TDefVersion *DefaultsVersion() override { return nullptr; }
};

// A month of that year, on the version the test pins rather than the one
// its dates would choose.
class ConvTestMonth : public TElemMonth
{
public:
    TDefVersion *DefaultsVersion() override { return version; }
    bool ApplyDefaults(bool force) override { return ApplyMonthDefaults(force); }

    TDefVersion *version = nullptr;
};

// A module of another kind (crop, transport ...) with the results the test sets.
class ConvTestStage : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Stage"); }
    TKind Kind() const override { return kind; }
    TExtended Yield() override { return yield; }
    TExtended ModuleTotal() override { return total; }

    TKind kind = TKind::CropProduction1;
    TExtended yield = 1;
    TExtended total = 0;
};

class ConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRegistry = TClassRegistry::Global();
        RegisterFuelChainClasses();
        RegisterConversionClasses();
        RegisterDepotClasses();
        defaults.LoadFromFile(testsupport::fixturePath(QStringLiteral("conversion/defaults.xml")));
        current = defaults.Versions->FindByIdent(QStringLiteral("20130415000000"));
        old = defaults.Versions->FindByIdent(QStringLiteral("20100415000000"));
        ASSERT_NE(current, nullptr);
        ASSERT_NE(old, nullptr);
        ASSERT_EQ(current->Methodology(), 4);
        ASSERT_EQ(old->Methodology(), 1);
        year.reset(CreateElement<ConvTestYear>(nullptr));
        year->CaptionProp()->SetAsText(QStringLiteral("2023"));
        month = CreateElement<ConvTestMonth>(year.get());
        month->CaptionProp()->SetAsText(QStringLiteral("1"));
        month->version = current;
    }
    void TearDown() override
    {
        year.reset();
        TClassRegistry::Global() = m_savedRegistry;
    }

    // The GUID of item `index` of a value list of the current version.
    QString Guid(const char *list, int index) { return current->ItemGuidByIndex(QLatin1String(list), index); }

    template <class Chain = TElemFuelChain1>
    Chain *NewChain(int fuelType, int feedstock = 0, int process = 1)
    {
        auto *chain = CreateElement<Chain>(month);
        chain->FuelTypeProduced->SetAsText(Guid("FuelTypeProduced", fuelType));
        chain->FeedstockType->SetAsText(Guid("FeedstockType", feedstock));
        chain->ProcessType->SetAsText(Guid("processType", process));
        chain->CountryOrigin->SetAsText(Guid("Country", 2));
        return chain;
    }

    ConvTestStage *NewStage(TKind kind, TExtended total = 0, TExtended yield = 1)
    {
        auto *stage = CreateElement<ConvTestStage>(month);
        stage->kind = kind;
        stage->total = total;
        stage->yield = yield;
        return stage;
    }

    // Links each element to the next; fails the test when a link is refused.
    static void Link(std::initializer_list<TElement *> chain)
    {
        TElement *previous = nullptr;
        for (TElement *e : chain) {
            if (previous) {
                ASSERT_TRUE(previous->LinkTo(e))
                    << previous->ElementType().toStdString() << " -> " << e->ElementType().toStdString();
            }
            previous = e;
        }
    }

    TDefDefaults defaults;
    TDefVersion *current = nullptr;
    TDefVersion *old = nullptr;
    std::unique_ptr<ConvTestYear> year;
    ConvTestMonth *month = nullptr;

private:
    TClassRegistry m_savedRegistry;
};
