/*
 * Checks the generic module: its total as the share of the total emissions entered, how its share
 * and efficiency scale what the modules above it contribute, and how its replacement flags and
 * their answers set its accuracy level and completeness. The last test checks that these survive
 * saving and reopening the month. Each test sets the module's inputs and then reads back figures,
 * field texts or hints.
 */
#include "ModuleTestSupport.h"

namespace moduletest {

class GenericTest : public ModuleTest
{
};

// 200 kg CO2e/t with 60 % carried by the output.
TEST_F(GenericTest, TotalIsShareOfTotalEmissions)
{
    auto *generic = Below<TElemGeneric>(NewChain(biodiesel));
    // The total is 200 × 0.6 = 120. The efficiency of 0.8 is read back as the yield and appears in
    // the hint as output tonnes per input tonne.
    generic->TotalEmissions->SetAsFloat(200);
    generic->ShareOfEmissions->SetAsFloat(0.6);
    generic->Efficiency->SetAsFloat(0.8);
    EXPECT_DOUBLE_EQ(double(generic->ModuleTotal()), 120);
    EXPECT_DOUBLE_EQ(double(generic->AllocationFactor()), 0.6);
    EXPECT_DOUBLE_EQ(double(generic->Yield()), 0.8);
    EXPECT_EQ(generic->FieldText(QStringLiteral("ShareOfEmissions"), true), QStringLiteral("60%"));
    // The co-product allocation factor field shows the share itself, formatted as a percentage
    // just like ShareOfEmissions.
    EXPECT_EQ(generic->FieldText(QStringLiteral("coproductallocationfactor"), true), QStringLiteral("60%"));
    EXPECT_EQ(generic->FieldText(QStringLiteral("TotalModule"), true), QStringLiteral("120"));
    // With the key values set explicitly, KeyDataDefault must report false.
    EXPECT_FALSE(generic->KeyDataDefault());

    // The caption becomes the hint header's second line, under the bold module name.
    generic->CaptionProp()->SetAsText(QStringLiteral("Known plant"));
    EXPECT_EQ(generic->HintHeader(), QStringLiteral("<b>Generic module</b><br>Known plant<br><br>"
                                                    "Module efficiency: <b>0.8 Tonnes(output)/Tonnes(input)</b><br>"
                                                    "Share of emissions allocated to output: <b>60%</b><br>"
                                                    "<i></i><br>"));
    // Two blanks before the contribution's tag.
    EXPECT_EQ(generic->ResultsHint(),
              QStringLiteral("Total for this module: <b>120</b> kg(CO2e)/t(output) <br>"
                             "Contribution of this module to fuel chain:  <b>120</b> kg(CO2e)/t(biofuel) <br>"
                             "Percentage contribution to chain: <b>100</b> % <br>"
                             "Total emissions up to this module: <b>120</b> kg(CO2e)/t(output) <br>"));
}

// The share of a generic module also scales what the modules before it bring.
TEST_F(GenericTest, ShareScalesUpstreamContributions)
{
    auto *transport = Below<TElemFeedstockTrans>(NewChain(biodiesel));
    auto *generic = Below<TElemGeneric>(transport);
    generic->ShareOfEmissions->SetAsFloat(0.5);
    generic->Efficiency->SetAsFloat(0.5);
    // 21.85 × 0.5 ÷ 0.5
    EXPECT_NEAR(double(transport->Contribution()), 21.85, 1e-9);
    // With efficiency 1 only the share acts: 21.85 × 0.5 ÷ 1 = 10.925.
    generic->Efficiency->SetAsFloat(1);
    EXPECT_NEAR(double(transport->Contribution()), 10.925, 1e-9);
}

TEST_F(GenericTest, ReplacementLevels)
{
    // Each row gives the three replacement flags, the answer for each, and the expected accuracy
    // level and completeness.
    struct Case
    {
        bool crop, conv, other;
        int cropAnswer, convAnswer, otherAnswer;
        int level;
        bool incomplete;
    };
    // In these rows an answer counts only when its flag is set. A crop answer of 1 or 2 gives
    // level 5 or 6, a conversion answer gives 4 and an other answer gives 3, with crop ranking
    // above conversion and conversion above other. A set flag left unanswered, or a conversion or
    // other answer of 2, marks the module incomplete.
    const Case cases[] = {
        {false, false, false, 2, 2, 2, 0, false},                                         // nothing replaced
        {true, true, false, 2, 1, 0, 6, false},                                           // crop wins over conversion
        {true, false, false, 1, 0, 0, 5, false},  {true, false, false, 0, 0, 0, 0, true}, // crop question unanswered
        {true, true, false, 0, 1, 0, 4, true}, // crop unanswered: conversion's level
        {false, true, false, 0, 2, 0, 4, true},   {false, true, false, 0, 1, 0, 4, false},
        {false, true, false, 0, 0, 0, 0, true},   {false, false, true, 0, 0, 1, 3, false},
        {false, false, true, 0, 0, 2, 3, true},   {false, false, true, 0, 0, 0, 0, true},
        {false, true, true, 0, 1, 2, 4, true},    // other's answer makes it incomplete
        {false, false, false, 7, 7, 7, 0, false}, // answers without flags count for nothing
    };
    for (const Case &c : cases) {
        // The trace prints the flags and answers so that a failing row can be told apart.
        SCOPED_TRACE(testing::Message() << c.crop << c.conv << c.other << " " << c.cropAnswer << c.convAnswer
                                        << c.otherAnswer);
        // A fresh module for each row keeps one row's settings from leaking into the next.
        auto *generic = CreateElement<TElemGeneric>(month.get());
        generic->genReplaceCrop->SetAsBoolean(c.crop);
        generic->genReplaceConv->SetAsBoolean(c.conv);
        generic->genReplaceOther->SetAsBoolean(c.other);
        generic->genCropAccLev->SetAsInteger(c.cropAnswer);
        generic->genConvAccLev->SetAsInteger(c.convAnswer);
        generic->genOtherAccLev->SetAsInteger(c.otherAnswer);
        EXPECT_EQ(generic->AccuracyLevel(), c.level);
        EXPECT_EQ(generic->ReplacementIncomplete(), c.incomplete);
    }
}

TEST_F(GenericTest, RegisteredAndRoundTripped)
{
    auto *generic = Below<TElemGeneric>(NewChain(biodiesel));
    generic->TotalEmissions->SetAsFloat(200);
    generic->ShareOfEmissions->SetAsFloat(0.6);
    generic->genReplaceCrop->SetAsBoolean(true);
    generic->genCropAccLev->SetAsInteger(2);
    // The reopened month's generic module must give the same total, and level 6 from the crop flag
    // answered 2.
    std::unique_ptr<TestMonth> reopened = Reopen(month.get());
    auto *again = Find<TElemGeneric>(reopened.get());
    ASSERT_NE(again, nullptr);
    EXPECT_DOUBLE_EQ(double(again->ModuleTotal()), 120);
    EXPECT_EQ(again->AccuracyLevel(), 6);
    EXPECT_EQ(again->Kind(), TKind::Generic);
    EXPECT_EQ(again->EditorFormClass(), QStringLiteral("TfmGeneric"));
}

} // namespace moduletest
