/*
 * Builds the bioETBE conversion module: three ETBE properties are added next to the shared plant
 * properties, the yield is tied to coproducts through the ethanol input, and the module total is
 * computed. ModuleTotal adds the ETBE credit and debit to the plant's emission terms, scales that
 * sum by the allocation and conservative factors, and then takes off carbon capture. InputShare
 * passes on the ethanol-per-ETBE input, and FieldText reports it as EthanolAllocationFactor.
 * AfterCreate needs CreateProperties to have run first, because it uses EthanolInput.
 */
#include "uElemConversionETBE.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"

using namespace Qt::StringLiterals;

void TElemConversionETBE::CreateProperties()
{
    // "%0": any value other than the default warns.
    ETBECredit = AddFloatWithUnit({.name = u"ETBECredit"_s,
                                   .caption = u"Credit for displacing methanol"_s,
                                   .tolerance = u"%0"_s,
                                   .unitSpec = u"0:(CO2e)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerBiofuel>});
    ETBEDebit = AddFloatWithUnit({.name = u"ETBEDebit"_s,
                                  .caption = u"Debit for fossil carbon content of isobutene"_s,
                                  .tolerance = u"%0"_s,
                                  .unitSpec = u"0:(CO2e)"_s,
                                  .unit = UnitOf<TVYKUnitMassPerBiofuel>});
    EthanolInput = AddFloatWithUnit({.name = u"EthanolInput"_s,
                                     .caption = u"Bioethanol used"_s,
                                     .tolerance = u"%30"_s,
                                     .unitSpec = u"1:(ethanol)?(ETBE)"_s,
                                     .unit = UnitOf<TVYKUnitMassPerMass>});
    // The shared plant properties are registered after the three ETBE-specific ones.
    CreatePlantProperties(true);
}

void TElemConversionETBE::AfterCreate()
{
    TElemConversion::AfterCreate();
    // The base AfterCreate runs first. The yield is then related to coproducts through
    // EthanolInput, which must already exist.
    RelateYieldToCoproducts(EthanolInput);
}

bool TElemConversionETBE::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    return ApplyPlantInheritedDefaults(version, force, filter);
}

QString TElemConversionETBE::FollowRule(TElement *target)
{
    return FollowedOnlyBy(
        target, {TKind::LiquidFuelTrans, TKind::Generic},
        QStringLiteral("a bioETBE plant is followed only by liquid fuel transport or a generic module"));
}

TExtended TElemConversionETBE::InputShare()
{
    return EthanolInput->AsFloat();
}

TExtended TElemConversionETBE::ModuleTotal()
{
    // Carbon capture is divided by 1000 and is not scaled by the factors. For example, terms
    // summing to 50 with credit -10 and debit 5 give 45; allocation 0.8 and conservative 1 give
    // 36; a capture of 2000 then leaves 34.
    return (ChemicalEmissions() + FuelEmissions() + ElectricityEmissions() + CoproductCredits() +
            TExtended(ETBECredit->AsFloat()) + TExtended(ETBEDebit->AsFloat())) *
               AllocationFactor() * ConservativeFactor() -
           TExtended(CarbonCapture->AsFloat()) / 1000;
}

bool TElemConversionETBE::KeyDataDefault()
{
    if (KeyDataAlwaysDefault(Methodology()))
        return true;
    // Otherwise key data count as default only when electricity and ethanol input, and all three
    // arrays, still show their defaults.
    return AllShowDefaults({ElectricityUsed, EthanolInput}, {Chemicals, Coproducts, Fuelperbiofuels});
}

QString TElemConversionETBE::FieldText(const QString &name, bool display)
{
    // The field name is matched without regard to case. Every other name falls through to the base
    // conversion.
    if (SameTextIgnoringCase(name, "EthanolAllocationFactor"))
        return plant::Sig3(InputShare());
    return TElemConversion::FieldText(name, display);
}
