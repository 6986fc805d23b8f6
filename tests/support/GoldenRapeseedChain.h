#pragma once

// The golden rapeseed chain of the conversion fixture's 2013 version
// (methodology 4): rapeseed grown with diesel and a fertiliser, dried and
// stored, carried to a renewable fuel plant with its co-product, the
// biodiesel carried to a blending depot and a filling station. Every figure
// below is worked out by hand from the inputs the builder gives; the chain
// tests of the modules check each module against them.

#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemCropProduction1.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemFillingStation.h"
#include "uElemFuelChain1.h"
#include "uElemLiquidFuelTrans.h"
#include "uElemMonth.h"
#include "uvykFertiliser.h"
#include "uvykFuelperhectare.h"
#include "uvykTransportFuel.h"

#include <gtest/gtest.h>

namespace golden {

// Allocation to the biodiesel: 1 / 1.05 of the value, 37 / 38.6 of the
// energy (glycerine to feed, 0.1 t per tonne): 37 / 40.53 = 0.912904...
inline constexpr long double AllocationFactor = (1.0L / 1.05L) * (37.0L / 38.6L);
// Crop at 5 t/ha, its rows rounded to 2 decimals per tonne of seed:
//   diesel      0.0876 × 2000 MJ/ha / 5 = 35.04
//   fertiliser  5.881 × 120 kg/ha / 5 = 141.144, rounded 141.14
//   N2O, left to its default: the row's 0.34 × 120 × 6.163 = 251.4504
//               kg/ha, / 5 = 50.29008 (not rounded)
//   no residues, so nothing is shared off: total 226.47008.
inline constexpr long double CropTotal = 35.04L + 141.14L + 251.4504L / 5;
// The plant on its defaults: yield 0.4; methanol 1.98 × 10 = 19.8, natural
// gas 0.0672 × 1000 = 67.2, electricity 0.02 × 200 = 4; allocated, and
// × 1.2 as not all its data are actual: 99.69.
inline constexpr long double PlantTotal = AllocationFactor * 91.0L * 1.2L;

// Contributions per tonne of biodiesel, in chain order: the crop and the
// drying pass through the drying loss (0.98) and the plant's yield (0.4):
// 527.41, 0.91, 99.96, 99.69, then 26.28 + 5 + 0.6; 759.86 kg/t in all.
inline constexpr long double Contributions[] = {
    CropTotal * AllocationFactor / (0.98L * 0.4L), // crop
    0.4L * AllocationFactor / 0.4L,                // drying: electricity 0.02 × 20
    43.8L * AllocationFactor / 0.4L,               // feedstock transport: 0.0876 × 500
    PlantTotal,                                    // plant
    26.28L,                                        // liquid transport: 0.0876 × 300
    5,                                             // depot: 0.1 × 50
    0.6L,                                          // filling station: 30 MJ × 0.02
};

inline constexpr long double ChainTotal = Contributions[0] + Contributions[1] + Contributions[2] + Contributions[3] +
                                          Contributions[4] + Contributions[5] + Contributions[6];
// Biodiesel of 37 MJ/kg against the comparator of 94 g/MJ: 20.54 g/MJ and
// a saving of 78.2 %.
inline constexpr long double CarbonIntensity = ChainTotal / 37;
inline constexpr long double Saving = (94 - CarbonIntensity) / 94;

struct TChain
{
    TElemFuelChain1 *chain = nullptr;
    TElemCropProduction1 *crop = nullptr;
    TElemDryingStorage *drying = nullptr;
    TElemFeedstockTrans *feedstock = nullptr;
    TElemConversion1 *plant = nullptr;
    TElemLiquidFuelTrans *liquid = nullptr;
    TElemBlendingDepot *depot = nullptr;
    TElemFillingStation *station = nullptr;
};

inline void DieselRow(TElemTransport *transport, double megajoules)
{
    auto *row = transport->TransportFuels->AddRow<TvykTransportFuel>();
    row->FuelEF->SetAsFloat(0.0876);
    row->FuelUsed->SetAsFloat(megajoules);
}

// The chain in the month, whose defaults version must be the fixture's
// 2013 one: biodiesel from French rapeseed, 1000 litres supplied.
inline TChain BuildChain(TElemMonth *month)
{
    TDefVersion *version = month->DefaultsVersion();
    EXPECT_NE(version, nullptr);
    if (!version)
        return {};
    EXPECT_EQ(version->Ident, QStringLiteral("20130415000000"));
    auto guid = [version](const char *list, int index) { return version->ItemGuidByIndex(QLatin1String(list), index); };

    TChain c;
    c.chain = CreateElement<TElemFuelChain1>(month);
    c.chain->InternalBatch->SetAsText(QStringLiteral("golden"));
    c.chain->FuelTypeProduced->SetAsText(guid("FuelTypeProduced", 0));
    c.chain->FeedstockType->SetAsText(guid("FeedstockType", 0));
    c.chain->ProcessType->SetAsText(guid("processType", 1));
    c.chain->CountryOrigin->SetAsText(guid("Country", 2));
    c.chain->FuelQuantity->SetAsFloat(1000);
    c.chain->FuelQuantityOutput->SetAsFloat(1000);
    c.crop = CreateElement<TElemCropProduction1>(month);
    c.drying = CreateElement<TElemDryingStorage>(month);
    c.feedstock = CreateElement<TElemFeedstockTrans>(month);
    c.plant = CreateElement<TElemConversion1>(month);
    c.liquid = CreateElement<TElemLiquidFuelTrans>(month);
    c.depot = CreateElement<TElemBlendingDepot>(month);
    c.station = CreateElement<TElemFillingStation>(month);
    TElement *previous = c.chain;
    for (TElement *next :
         std::initializer_list<TElement *>{c.crop, c.drying, c.feedstock, c.plant, c.liquid, c.depot, c.station}) {
        EXPECT_TRUE(previous->LinkTo(next)) << next->ElementType().toStdString();
        previous = next;
    }
    month->ApplyDefaults(false);

    c.crop->CropYieldProp()->SetAsFloat(5);
    auto *tractor = c.crop->Fuelperhectares()->AddRow<TvykFuelperhectare>();
    tractor->FuelEF->SetAsFloat(0.0876);
    tractor->FuelUseMJperha->SetAsFloat(2000);
    c.crop->Fuelperhectares()->SetIsDefault(false);
    auto *nitrate = c.crop->Fertilisers()->AddRow<TvykFertiliser>();
    nitrate->FertEF->SetAsFloat(5.881);
    nitrate->FertRate->SetAsFloat(120);
    nitrate->FertNcontent->SetAsFloat(0.34);
    c.crop->Fertilisers()->SetIsDefault(false);
    c.drying->ElectricityUsed->SetAsFloat(20);
    c.drying->Efficiency->SetAsFloat(0.98);
    DieselRow(c.feedstock, 500);
    c.feedstock->Efficiency->SetAsFloat(1);
    DieselRow(c.liquid, 300);
    c.liquid->Efficiency->SetAsFloat(1);
    c.depot->ElectricityEF->SetAsFloat(0.1);
    c.depot->ElectricityUsed->SetAsFloat(50);
    return c;
}

} // namespace golden
