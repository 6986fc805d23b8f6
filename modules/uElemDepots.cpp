/*
 * Base for the depots near a chain's end: it builds the shared property set, ties the electricity
 * factor to the country of origin, and totals the fuel rows and the electricity into a rounded
 * module total. UnroundedTotal is virtual, so subclasses such as the filling station add terms
 * that ModuleTotal then rounds with the rest. The country is filled from the chain during
 * inherited defaults and, if it is still the unknown item, again after the final defaults. The
 * file also registers the depot element classes and the fuel row class.
 */
#include "uElemDepots.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"
#include "uElemBlendingDepot.h"
#include "uElemFillingStation.h"
#include "uHelpers.h"
#include "uvykFuelperbiofuel.h"

using namespace Qt::StringLiterals;

void TElemDepots::CreateProperties()
{
    CreateDepotProperties();
}

// Subclasses call this after adding their own properties, so the shared set keeps the same order
// in each depot.
void TElemDepots::CreateDepotProperties()
{
    CountryOrigin = AddList<TvykCountry>({.name = u"CountryOrigin"_s, .caption = u"Country of origin"_s});
    ElectricityEF = AddFloatWithUnit(ElectricityEFSpec());
    ElectricityUsed = AddFloatWithUnit({.name = u"ElectricityUsed"_s,
                                        .caption = u"Amount of electricity used"_s,
                                        .tolerance = u"%30"_s,
                                        .unitSpec = u"0:(Electricity)?(output)"_s,
                                        .unit = UnitOf<TVYKUnitEnergyPerMass>});
    Fuelperbiofuels = AddArray(QStringLiteral("Fuelperbiofuels"), QString(), &RowFactory<TvykFuelperbiofuel>);
    IntroductionText = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
    ModuleAccuracyLevel = AddInteger({.name = u"ModuleAccuracyLevel"_s, .caption = u"Accuracy level"_s});
    WarnIfAllDefaultProp =
        AddBoolean({.name = u"WarnIfAllDefault"_s, .caption = u"If true, User must fill all values."_s});
}

void TElemDepots::AfterCreate()
{
    TElement::AfterCreate();
    // Links the electricity factor to the country of origin; both are created in
    // CreateDepotProperties.
    plant::WireElectricityFactor(this, CountryOrigin, ElectricityEF);
}

// ---------------------------------------------------------------------------
// Country and defaults

bool TElemDepots::OwnCountryGuid(QString &guid)
{
    return OwnUserCountryGuid(CountryOrigin, guid);
}

QString TElemDepots::CountryFromUpstream(const QString &upstreamGuid)
{
    return plant::CountryFromUpstreamOf(this, CountryOrigin, upstreamGuid);
}

bool TElemDepots::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    const bool changed = TElement::ApplyInheritedDefaults(version, force, filter);
    // The country call sits left of the || so it runs even when the base already changed
    // something; the result is true if either step changed a value.
    return ApplyInheritedCountry(this, CountryOrigin, force) || changed;
}

bool TElemDepots::ApplyFinalDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    bool changed = TElement::ApplyFinalDefaults(version, force, filter);
    // An unknown country the database did not choose gives way to the chain's.
    if (SameTextIgnoringCase(CountryOrigin->AsText(), UnknownCountryGuid) && !CountryOrigin->HasDefault())
        if (ApplyInheritedCountry(this, CountryOrigin, force))
            changed = true;
    return changed;
}

// ---------------------------------------------------------------------------
// Results

TExtended TElemDepots::ElectricityEmissions()
{
    return TExtended(ElectricityEF->AsFloat()) * TExtended(ElectricityUsed->AsFloat());
}

TExtended TElemDepots::FuelEmissions()
{
    TExtended sum = 0;
    for (const TvykFuelperbiofuel *row : Fuelperbiofuels->Rows<TvykFuelperbiofuel>())
        sum += row->RowEmissions();
    return sum;
}

TExtended TElemDepots::UnroundedTotal()
{
    // Subclasses extend this sum, and ModuleTotal rounds whatever it returns.
    return FuelEmissions() + ElectricityEmissions();
}

TExtended TElemDepots::ModuleTotal()
{
    // Rounds once at the end, e.g. 12.3456 becomes 12.35.
    return RoundHalfAway(UnroundedTotal(), 2);
}

bool TElemDepots::KeyDataDefault()
{
    if (KeyDataAlwaysDefault(MethodologyOf(this)))
        return true;
    // Key data stay default only while both the electricity used and the fuel rows are default.
    return ElectricityUsed->IsDefault() && Fuelperbiofuels->IsDefault();
}

int TElemDepots::AccuracyLevel()
{
    // Default key data give accuracy level 0, whatever level was entered.
    return KeyDataDefault() ? 0 : ModuleAccuracyLevel->AsInteger();
}

// ---------------------------------------------------------------------------
// Hints and report values

QString TElemDepots::HintHeader() const
{
    // Builds the bold title, caption, country line, electricity line with its base unit and italic
    // description, in that order.
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionProp()->AsText() +
           QStringLiteral("<br><br>") + HintLine(CountryOrigin->Caption(), CountryOrigin->ItemText()) +
           HintLineWithBaseUnit(ElectricityUsed) + QStringLiteral("<i>") + DescriptionProp()->AsText() +
           QStringLiteral("</i><br>");
}

QString TElemDepots::ResultsHint()
{
    return plant::ResultsHintOf(this, true);
}

QString TElemDepots::FieldText(const QString &name, bool display)
{
    if (SameTextIgnoringCase(name, "EmissionsElectricity"))
        return plant::Sig3(ElectricityEmissions());
    if (SameTextIgnoringCase(name, "EmissionsFuelperbiofuels"))
        return plant::Sig3(FuelEmissions());
    return TElement::FieldText(name, display);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterDepotClasses()
{
    TClassRegistry &registry = TClassRegistry::Global();
    // Maps each type name to the factory that builds its class.
    registry.RegisterElementClass(QStringLiteral("Depots"), &ElementFactory<TElemDepots>);
    registry.RegisterElementClass(QStringLiteral("BlendingDepot"), &ElementFactory<TElemBlendingDepot>);
    registry.RegisterElementClass(QStringLiteral("FillingStation"), &ElementFactory<TElemFillingStation>);
    registry.RegisterRowClass(QStringLiteral("Fuelperbiofuel"), &RowFactory<TvykFuelperbiofuel>);
}
