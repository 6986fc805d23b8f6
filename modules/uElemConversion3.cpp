/*
 * Builds the gaseous renewable fuel plant. Its losses, manure credit and own yield are created
 * before the shared set. The manure credit's default is computed from the chain and the database
 * text. Its total scales the summed terms by allocation, a per-methodology scale and the
 * conservative factor. It then subtracts carbon capture and a manure credit that only the first
 * gaseous plant of an eligible chain earns.
 */
#include "uElemConversion3.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"
#include "uElemFuelChain.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"

using namespace Qt::StringLiterals;

void TElemConversion3::CreateProperties()
{
    // The order is losses, manure credit, this plant's own yield, then the shared set.
    CreateLossesProperties(Losses, LossesEF);
    ManureCreditProp = AddFloatWithUnit({.name = u"ManureCredit"_s,
                                         .caption = u"Manure credit"_s,
                                         .unitSpec = u"0.1:(CO2e)?(dry input)"_s,
                                         .unit = UnitOf<TVYKUnitMassPerEnergy>});
    // Its default handler reads the database's text back.
    ManureCreditProp->KeepLastDefaultText();
    // This plant's yield is built here rather than through NewPlantYield, with its own unit spec
    // and unit class.
    PlantYield = AddFloatWithUnit({.name = u"PlantYield"_s,
                                   .caption = u"Plant yield"_s,
                                   .tolerance = u"%30"_s,
                                   .unitSpec = u"0.1:(output)?(input)"_s,
                                   .unit = UnitOf<TVYKUnitGazMassPerMass>});
    CreatePlantProperties(false);
}

void TElemConversion3::AfterCreate()
{
    TElemConversion::AfterCreate();
    RelateYieldToCoproducts(PlantYield);
    // Each request for the default is answered by ManureCreditDefault.
    ManureCreditProp->Handlers().OnGetDefault = [this](TVYKProperty *) { return ManureCreditDefault(); };
}

bool TElemConversion3::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    return ApplyPlantInheritedDefaults(version, force, filter);
}

double TElemConversion3::ConversionFactor(TFactorKind kind, double aDefault) const
{
    // The yield is shown in MJ of gas per tonne of input.
    auto *self = const_cast<TElemConversion3 *>(this);
    // Energy per mass comes from the chain's LHV, the yield's energy per mass comes from the
    // product's energy content, and other kinds keep the caller's default.
    if (kind == TFactorKind::EnergyPerMass)
        return double(self->ChainLHVPerKg());
    if (kind == TFactorKind::PlantYieldEnergyPerMass)
        return double(self->ProductEnergyContent());
    return aDefault;
}

QString TElemConversion3::FollowRule(TElement *target)
{
    const TVYKList *fuelType = FuelTypeProducedProperty();
    // A filling station is refused when the plant sits in a chain that names a fuel produced; the
    // general list below admits it otherwise.
    if (target->Kind() == TKind::FillingStation && FuelChain() && fuelType && !fuelType->AsText().isEmpty())
        return QStringLiteral("a filling station follows a gaseous renewable fuel plant only in a chain that names "
                              "no fuel");
    return FollowedOnlyBy(
        target,
        {TKind::GaseousFuelTrans, TKind::Conversion1, TKind::Conversion3, TKind::FillingStation, TKind::Generic},
        QStringLiteral("a gaseous renewable fuel plant is followed only by gaseous fuel transport, a renewable fuel "
                       "plant, a filling station or a generic module"));
}

TExtended TElemConversion3::Yield()
{
    return PlantYield->AsFloat();
}

TExtended TElemConversion3::MethaneLosses()
{
    TExtended losses = TExtended(Losses->AsFloat()) * TExtended(LossesEF->AsFloat());
    // Losses count for every fuel here. Per-MJ methodologies scale them by the product's
    // EnergyContent from the map, times 1000.
    if (MethaneLossesPerMJ(Methodology()))
        losses *= InvariantNumber(MapCellText(QStringLiteral("ConvProduct"), ConvProduct->ItemText(),
                                              QStringLiteral("EnergyContent"))) *
                  1000;
    return losses;
}

QVariant TElemConversion3::ManureCreditDefault()
{
    // Without a chain the default is 0.
    if (!FuelChain())
        return 0.0;
    // The default is also 0 when the user declares actual data and has left the credit at its
    // default.
    if (AllReportedDataActual->AsBoolean() && ManureCreditProp->IsDefault())
        return 0.0;
    // Otherwise it is the database text kept by KeepLastDefaultText, read as an invariant number.
    return double(InvariantNumber(ManureCreditProp->LastDefaultText()));
}

TExtended TElemConversion3::ManureCredit()
{
    TElemFuelChain *chain = plant::ChainOf(this);
    // Only chains that ManureCreditChain accepts for their period, feedstock and fuel earn the
    // credit.
    if (!chain || !ManureCreditChain(chain->PeriodIndex(), chain->FeedstockType->ItemText(), ChainFuelTypeText()))
        return 0;
    // The manure counts once, at the first gaseous plant of the chain.
    if (FindKind(TKind::Conversion3, false, false, true))
        return 0;
    const TExtended yield = Yield();
    // A yield of 0 or less gives no credit, which also keeps 1 / yield from dividing by zero.
    if (yield <= 0)
        return 0;
    // For example, a credit of 5 and a yield of 0.5 give 5 × 0.1 × 2 × 12 × 1000 = 12000.
    return TExtended(ManureCreditProp->AsFloat()) * 0.1L * (1 / yield) * 12 * 1000;
}

TExtended TElemConversion3::ModuleTotal()
{
    if (!FuelTypeKnown())
        return 0;
    // Methodologies with per-tonne gas figures use a scale of 1; the others use the chain's LHV
    // per kg times 1000.
    const TExtended scale = GasPlantFiguresPerTonne(Methodology()) ? 1.0L : ChainLHVPerKg() * 1000;
    // Carbon capture and the manure credit are subtracted after allocation, scale and the
    // conservative factor, so neither is scaled.
    return (ChemicalEmissions() + FuelEmissions() + ElectricityEmissions() + CoproductCredits() + MethaneLosses()) *
               AllocationFactor() * scale * ConservativeFactor() -
           TExtended(CarbonCapture->AsFloat()) - ManureCredit();
}

bool TElemConversion3::KeyDataDefault()
{
    if (KeyDataAlwaysDefault(Methodology()))
        return true;
    // Chemicals are not among this plant's key data.
    return AllShowDefaults({ElectricityUsed, PlantYield}, {Coproducts, Fuelperbiofuels});
}

QString TElemConversion3::FieldText(const QString &name, bool display)
{
    if (SameTextIgnoringCase(name, "EmissionsLosses"))
        return plant::Sig3(MethaneLosses());
    // The product field always reads "Biomethane", whatever item is chosen.
    if (SameTextIgnoringCase(name, "convproduct"))
        return QStringLiteral("Biomethane");
    return TElemConversion::FieldText(name, display);
}
