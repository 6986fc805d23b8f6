// A whole liquid chain through a renewable fuel plant, a blending depot and
// a filling station, with stand-ins for the crop and transport modules:
// module totals, contributions, the chain total, its carbon intensity and
// saving, worked out by hand from the plant's defaults.

#include "ConversionTestSupport.h"

#include <QLocale>

namespace {

TEST_F(ConversionTest, PlantAndDepotsCarryTheChainToItsCarbonIntensity)
{
    QLocale::setDefault(QLocale::c());
    auto *chain = NewChain(0); // biodiesel from France, 37 MJ/kg, comparator 94
    auto *crop = NewStage(TKind::CropProduction1, 800);
    auto *plant = CreateElement<TElemConversion1>(month);
    auto *transport = NewStage(TKind::LiquidFuelTrans, 10);
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    auto *station = CreateElement<TElemFillingStation>(month);
    Link({chain, crop, plant, transport, depot, station});
    month->ApplyDefaults(false);
    depot->ElectricityEF->SetAsFloat(0.1);
    depot->ElectricityUsed->SetAsFloat(50);

    // Plant: yield 0.4; methanol 1.98 × 10, natural gas 0.0672 × 1000,
    // electricity 0.02 × 200 = 91 in all; glycerine to feed, yield 0.1, gives
    // value share 1 / 1.05 and energy share 37 / (37 + 1.6); not all actual: × 1.2.
    const long double af = (1.0L / 1.05L) * (37.0L / 38.6L);
    const long double plantTotal = af * 91.0L * 1.2L;
    // Depot 0.1 × 50 = 5; station 30 MJ × 0.02 (France) = 0.6.
    const struct
    {
        TElement *module;
        long double total, contribution;
    } expected[] = {
        {crop, 800, 800 * af / 0.4L}, // per tonne of crop, carried through the plant
        {plant, plantTotal, plantTotal}, {transport, 10, 10}, {depot, 5, 5}, {station, 0.6L, 0.6L},
    };
    long double chainTotal = 0;
    for (const auto &e : expected) {
        SCOPED_TRACE(e.module->ElementType().toStdString());
        EXPECT_NEAR(double(e.module->ModuleTotal()), double(e.total), 1e-9);
        EXPECT_NEAR(double(e.module->Contribution()), double(e.contribution), 1e-9);
        chainTotal += e.contribution;
    }
    EXPECT_NEAR(double(chain->ChainTotal()), double(chainTotal), 1e-9);
    EXPECT_NEAR(double(plant->ContributionShare()), double(plantTotal / chainTotal), 1e-12);
    EXPECT_NEAR(double(plant->CumulativeTotal()), double(800 / 0.4L * af + plantTotal), 1e-9);

    ASSERT_TRUE(chain->IsComputable()) << chain->NotComputableReason().toStdString();
    const long double ci = chainTotal / 37;
    EXPECT_NEAR(double(chain->CarbonIntensity()), double(ci), 1e-9);
    EXPECT_NEAR(double(chain->GHGSaving()), double((94 - ci) / 94), 1e-9);
}

} // namespace
