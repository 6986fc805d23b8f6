#include "uElemConversionETBE.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"

void TElemConversionETBE::CreateProperties()
{
    auto perBiofuel = [this](const char *caption, const char *name) {
        // "%0": any value other than the default warns.
        return AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%0"), QStringLiteral("0:(CO2e)"),
                                                 &MakeUnit<TVYKUnitMassPerBiofuel>, QString::fromLatin1(caption),
                                                 QString::fromLatin1(name)));
    };
    ETBECredit = perBiofuel("Credit for displacing methanol", "ETBECredit");
    ETBEDebit = perBiofuel("Debit for fossil carbon content of isobutene", "ETBEDebit");
    EthanolInput = AddProperty(new TVYKfloatWithUnit(
        this, 3, QStringLiteral("%30"), QStringLiteral("1:(ethanol)?(ETBE)"), &MakeUnit<TVYKUnitMassPerMass>,
        QStringLiteral("Bioethanol used"), QStringLiteral("EthanolInput")));
    CreatePlantProperties(true);
}

void TElemConversionETBE::AfterCreate()
{
    TElemConversion::AfterCreate();
    RelateYieldToCoproducts(EthanolInput);
}

bool TElemConversionETBE::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    return ApplyPlantInheritedDefaults(version, force, filter);
}

bool TElemConversionETBE::CanLinkTo(TElement *target)
{
    return CanLinkToKinds(target, {TKind::LiquidFuelTrans, TKind::Generic});
}

TExtended TElemConversionETBE::InputShare()
{
    return EthanolInput->AsFloat();
}

TExtended TElemConversionETBE::ModuleTotal()
{
    return (ChemicalEmissions() + FuelEmissions() + ElectricityEmissions() + CoproductCredits() +
            TExtended(ETBECredit->AsFloat()) + TExtended(ETBEDebit->AsFloat())) *
               AllocationFactor() * ConservativeFactor() -
           TExtended(CarbonCapture->AsFloat()) / 1000;
}

bool TElemConversionETBE::KeyDataDefault()
{
    if (Methodology() > 2)
        return true;
    return AllShowDefaults({ElectricityUsed, EthanolInput}, {Chemicals, Coproducts, Fuelperbiofuels});
}

QString TElemConversionETBE::FieldText(const QString &name, bool display)
{
    if (plant::SameText(name, "EthanolAllocationFactor"))
        return plant::Sig3(InputShare());
    return TElemConversion::FieldText(name, display);
}
