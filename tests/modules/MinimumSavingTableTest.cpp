// The minimum-saving rules read whole: every cell of the table of required
// savings, every period's plant codes, and one chain in each period of each
// scheme reading its row of the table.

#include "FuelChainTestSupport.h"
#include "uFuelChainRules.h"

#include <array>
#include <set>

namespace {

// Required saving by period (rows) and plant-in-operation code 0..6
// (columns), one table per scheme.
using TSavings = std::array<std::array<double, 7>, 8>;

constexpr TSavings UkSavings = {{
    {1.0, 0, 0, 0, 0, 0, 0},
    {1.0, 0, 0.35, 0, 0, 0, 0},
    {1.0, 0.35, 0.35, 0, 0, 0, 0},
    {1.0, 0.5, 0.5, 0.5, 0.35, 0.6, 0.6},
    {1.0, 0.5, 0.5, 0.6, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.55, 0.65, 0.65},
    {1.0, 0, 0, 0, 0.55, 0.65, 0.65},
}};

constexpr TSavings IrishSavings = {{
    {1.0, 0, 0, 0, 0, 0, 0},
    {1.0, 0, 0.35, 0, 0, 0, 0},
    {1.0, 0.35, 0.35, 0, 0, 0, 0},
    {1.0, 0.5, 0.5, 0.5, 0.35, 0.6, 0.6},
    {1.0, 0.5, 0.5, 0.6, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.6},
    {1.0, 0, 0, 0, 0.5, 0.6, 0.65},
}};

const TSavings &SavingsOf(TSchemeType scheme)
{
    return scheme == stUK ? UkSavings : IrishSavings;
}

// The plant codes the editor offers in each period, UK and Irish.
using TOffered = std::array<std::array<std::set<int>, 2>, 8>;

const TOffered Offered = {{
    {{{0}, {0}}},
    {{{0, 1, 2}, {0, 1, 2}}},
    {{{0, 1, 2}, {0, 1, 2}}},
    {{{0, 1, 2, 3}, {0, 4, 5}}},
    {{{0, 1, 2, 3}, {0, 4, 5}}},
    {{{0, 4, 5}, {0, 4, 5}}},
    {{{0, 4, 5}, {0, 4, 5}}},
    {{{0, 4, 5}, {0, 4, 5, 6}}},
}};

const std::set<int> &OfferedIn(TSchemeType scheme, int period)
{
    return Offered[size_t(period)][scheme == stUK ? 0 : 1];
}

TEST(MinimumSavingTable, EveryCellBySchemePeriodAndPlantCode)
{
    for (const TSchemeType scheme : {stUK, stIrish})
        for (int period = 0; period < 8; ++period)
            for (int code = 0; code < 7; ++code)
                EXPECT_DOUBLE_EQ(RequiredSaving(scheme, period, code), SavingsOf(scheme)[size_t(period)][size_t(code)])
                    << "scheme " << scheme << " period " << period << " plant code " << code;
}

// A code the period does not offer (an import can bring one) counts as no
// date chosen, whose saving nobody can meet.
TEST(MinimumSavingTable, EveryPeriodKeepsOnlyTheCodesItOffers)
{
    for (const TSchemeType scheme : {stUK, stIrish})
        for (int period = 0; period < 8; ++period)
            for (int code = 0; code <= 7; ++code) {
                const int expected = OfferedIn(scheme, period).count(code) ? code : 0;
                EXPECT_EQ(PlantCodeOfPeriod(scheme, period, code), expected)
                    << "scheme " << scheme << " period " << period << " plant code " << code;
            }
}

// A chain reads the row of the scheme in force, its month's period and its
// plant's code: comparator × (1 − required saving).
using MinimumSavingOfAChain = FuelChainTest;

TEST_F(MinimumSavingOfAChain, ReadsTheRowOfItsSchemeAndPeriod)
{
    struct Case
    {
        TSchemeType scheme;
        TCompanyType company;
        const char *year;
        int periodNumber;
        int period; // the month's period of the rules
    };
    // Months from the 15th before 2019 (fossil supplier), calendar months
    // for the Irish supplier.
    const Case cases[] = {
        {stUK, ctFossilSupplier, "2009", 0, 0},   {stUK, ctFossilSupplier, "2011", 0, 1},
        {stUK, ctFossilSupplier, "2015", 0, 2},   {stUK, ctFossilSupplier, "2017", 5, 3},
        {stUK, ctFossilSupplier, "2017", 9, 4},   {stUK, ctFossilSupplier, "2019", 6, 5},
        {stUK, ctFossilSupplier, "2022", 6, 6},   {stUK, ctFossilSupplier, "2023", 1, 7},
        {stIrish, ctIrishSupplier, "2009", 5, 0}, {stIrish, ctIrishSupplier, "2011", 5, 1},
        {stIrish, ctIrishSupplier, "2015", 5, 2}, {stIrish, ctIrishSupplier, "2017", 5, 3},
        {stIrish, ctIrishSupplier, "2018", 2, 4}, {stIrish, ctIrishSupplier, "2019", 5, 5},
        {stIrish, ctIrishSupplier, "2022", 5, 6}, {stIrish, ctIrishSupplier, "2023", 5, 7},
    };
    // The fixture's plant items by code.
    const char *const plants[] = {
        "No date selected",
        "In operation on 23 January 2008",
        "Started after 23 January 2008",
        "Before October 2015 (old)",
        "Before October 2015",
        "After October 2015",
        "After 2020",
    };
    for (const Case &c : cases) {
        open.scheme = c.scheme;
        open.company = c.company;
        PlaceMonth(QString::fromLatin1(c.year), c.periodNumber);
        TElemFuelChain1 *chain = Liquid("Biodiesel");
        ASSERT_EQ(chain->PeriodIndex(), c.period) << c.year << " " << c.periodNumber;
        // "BiofuelCIMax" / 0.65 up to period 5, "FossilCarbonIntensity" after.
        const double comparator = c.period < 6 ? 83.8 / 0.65 : 94;
        for (const int code : OfferedIn(c.scheme, c.period)) {
            Pick(chain->PlantInOp, plants[code]);
            EXPECT_NEAR(double(chain->MaximumCarbonIntensity()),
                        comparator * (1 - SavingsOf(c.scheme)[size_t(c.period)][size_t(code)]), 1e-9)
                << "scheme " << c.scheme << " period " << c.period << " plant code " << code;
        }
        delete chain;
    }
}

} // namespace
