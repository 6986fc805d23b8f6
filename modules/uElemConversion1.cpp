/*
 * Builds the renewable fuel plant. Its losses and yield are created before the shared set. Its
 * total allocates chemicals, fuels, electricity, methane losses and co-product credits, scales the
 * result by the conservative factor and subtracts carbon capture.
 */
#include "uElemConversion1.h"

#include "uConversionSupport.h"
#include "uFuelChainRules.h"
#include "uModuleSupport.h"

void TElemConversion1::CreateProperties()
{
    // The losses come first, then the yield, then the shared set without a second yield.
    CreateLossesProperties(Losses, LossesEF);
    PlantYield = NewPlantYield();
    CreatePlantProperties(false);
}

void TElemConversion1::AfterCreate()
{
    TElemConversion::AfterCreate();
    RelateYieldToCoproducts(PlantYield);
    ElectricityEF->Handlers().OnFormatHint = [this](TVYKProperty *, int part, QString &text) {
        // Only the whole hint of the electricity factor gains this line, and only when the chain
        // makes liquid hydrogen.
        if (part == hpWhole && IsLiquidHydrogen(ChainFuelTypeText()))
            text += QStringLiteral("<br>") +
                    QStringLiteral("Assume renewable electricity used for liquefaction as occuring onsite");
    };
}

bool TElemConversion1::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    return ApplyPlantInheritedDefaults(version, force, filter);
}

QString TElemConversion1::FollowRule(TElement *target)
{
    return FollowedOnlyBy(target, {TKind::FeedstockTrans, TKind::LiquidFuelTrans, TKind::Conversion1, TKind::Generic},
                          QStringLiteral("a renewable fuel plant is followed only by feedstock or liquid fuel "
                                         "transport, another renewable fuel plant or a generic module"));
}

TExtended TElemConversion1::Yield()
{
    return PlantYield->AsFloat();
}

TExtended TElemConversion1::MethaneLosses()
{
    // Exact text: only liquefied biomethane loses methane here.
    if (!FuelTypeIs(ChainFuelTypeText(), FuelTypeTexts::BiomethaneLiquid, TTextCase::Counts))
        return 0;
    TExtended losses = TExtended(Losses->AsFloat()) * TExtended(LossesEF->AsFloat());
    // Methodologies that count losses per MJ scale them by the chain's LHV per kg times 1000. For
    // example, 2 × 25 = 50 times an LHV of 50 gives 2,500,000.
    if (MethaneLossesPerMJ(Methodology()))
        losses *= ChainLHVPerKg() * 1000;
    return losses;
}

TExtended TElemConversion1::ModuleTotal()
{
    // An unknown fuel type makes the whole plant 0, carbon capture included.
    if (!FuelTypeKnown())
        return 0;
    return AllocationFactor() *
               (ChemicalEmissions() + FuelEmissions() + ElectricityEmissions() + MethaneLosses() + CoproductCredits()) *
               ConservativeFactor() -
           TExtended(CarbonCapture->AsFloat());
}

bool TElemConversion1::KeyDataDefault()
{
    if (KeyDataAlwaysDefault(Methodology()))
        return true;
    // Outside those methodologies, the key data are default only while the electricity used, the
    // yield and all three tables still show defaults.
    return AllShowDefaults({ElectricityUsed, PlantYield}, {Chemicals, Coproducts, Fuelperbiofuels});
}
