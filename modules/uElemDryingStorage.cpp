/*
 * Drying and storage step: emissions are the fuel rows per tonne of feedstock plus electricity
 * used times its factor, rounded once to two decimals. The efficiency serves as the module's
 * yield. The electricity factor defaults to a column of the chosen country and is refreshed when
 * the country changes. The country comes from the step before it or from the project, and
 * inherited defaults fill it. Which inputs count as key data depends on the methodology, and only
 * the kinds listed in FollowRule may come next.
 */
#include "uElemDryingStorage.h"

#include "uHelpers.h"
#include "uModuleSupport.h"
#include "uvykFuelpertfeedstock.h"

using namespace Qt::StringLiterals;

void TElemDryingStorage::CreateProperties()
{
    CountryOrigin =
        AddList<TvykCountry>({.name = u"CountryOrigin"_s, .caption = u"Drying and storage country of origin"_s});
    Efficiency = AddFloatWithUnit({.name = u"Efficiency"_s,
                                   .caption = u"Module efficiency"_s,
                                   .unitSpec = u"1:(output)?(input)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerMass>});
    ElectricityEF = AddFloatWithUnit(ElectricityEFSpec());
    ElectricityUsed = AddFloatWithUnit({.name = u"ElectricityUsed"_s,
                                        .caption = u"Amount of electricity used"_s,
                                        .tolerance = u"%30"_s,
                                        .unitSpec = u"0:(Electricity)?(Feedstock)"_s,
                                        .unit = UnitOf<TVYKUnitEnergyPerMass>});
    Fuelpertfeedstocks = AddArray(QStringLiteral("Fuelpertfeedstocks"), QString(), &RowFactory<TvykFuelpertfeedstock>);
    IntroductionText = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
    ModuleAccuracyLevel = AddInteger({.name = u"ModuleAccuracyLevel"_s, .caption = u"Accuracy level"_s});
    MoistureRemoved = AddFloat({.name = u"MoistureRemoved"_s, .caption = u"Moisture removed"_s});
    WarnIfAllDefault = AddBoolean({.name = u"WarnIfAllDefault"_s, .caption = u"If true, User must fill all values."_s});
}

void TElemDryingStorage::AfterCreate()
{
    // The default factor is read from the ElectricityEF column of the selected country item.
    ElectricityEF->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnNumber(CountryOrigin, QStringLiteral("ElectricityEF")));
    };
    // Registering the factor as a dependent of the country lets a country change reach the
    // factor's default.
    CountryOrigin->AddDependent(ElectricityEF);
    ElectricityEF->Handlers().OnValidate = [this](TVYKProperty *property, QString &message) {
        return CheckElectricityFactor(property, message);
    };
}

TElementFactory TElemDryingStorage::ElementClass() const
{
    return &ElementFactory<TElemDryingStorage>;
}

TExtended TElemDryingStorage::FuelEmissions()
{
    TExtended sum = 0;
    for (const TvykFuelpertfeedstock *row : Fuelpertfeedstocks->Rows<TvykFuelpertfeedstock>())
        sum += row->Emissions();
    return sum;
}

TExtended TElemDryingStorage::ElectricityEmissions()
{
    return TExtended(ElectricityEF->AsFloat()) * ElectricityUsed->AsFloat();
}

TExtended TElemDryingStorage::ModuleTotal()
{
    // Fuel and electricity terms are summed unrounded and rounded once, e.g. 3.214 plus 1.5 gives
    // 4.71.
    return RoundHalfAway(FuelEmissions() + ElectricityEmissions(), 2);
}

TExtended TElemDryingStorage::Yield()
{
    // The yield is the efficiency, output per unit of input as its unit spec sets.
    return Efficiency->AsFloat();
}

QString TElemDryingStorage::FieldText(const QString &name, bool display)
{
    if (name.compare(QStringLiteral("EmissionsFuelpertfeedstocks"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), FuelEmissions());
    if (name.compare(QStringLiteral("EmissionsElectricity"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), ElectricityEmissions());
    return TElement::FieldText(name, display);
}

bool TElemDryingStorage::OwnCountryGuid(QString &guid)
{
    return OwnUserCountryGuid(CountryOrigin, guid);
}

QString TElemDryingStorage::CountryFromUpstream(const QString &upstreamGuid)
{
    return UpstreamOrProjectCountryGuid(this, upstreamGuid);
}

bool TElemDryingStorage::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    // Both results are stored before they are combined, so the country is applied even when the
    // base already reported a change.
    const bool inherited = TElement::ApplyInheritedDefaults(version, force, filter);
    const bool country = ApplyInheritedCountry(this, CountryOrigin, force);
    return inherited || country;
}

bool TElemDryingStorage::KeyDataDefault()
{
    const int methodology = MethodologyOf(this);
    if (KeyDataAlwaysDefault(methodology))
        return true;
    // For methodologies below mtRedReady2011 only the fuel rows decide; from it on, efficiency and
    // electricity used must also be default.
    if (methodology < mtRedReady2011)
        return Fuelpertfeedstocks->IsDefault();
    return Fuelpertfeedstocks->IsDefault() && Efficiency->IsDefault() && ElectricityUsed->IsDefault();
}

int TElemDryingStorage::AccuracyLevel()
{
    // Default key data force accuracy level 0.
    return KeyDataDefault() ? 0 : ModuleAccuracyLevel->AsInteger();
}

QString TElemDryingStorage::FollowRule(TElement *target)
{
    // Lists the kinds allowed next and the text that states the rule.
    return FollowedOnlyBy(target,
                          {TKind::FeedstockTrans, TKind::Conversion1, TKind::Conversion2, TKind::Conversion3,
                           TKind::ConversionETBE, TKind::Generic},
                          QStringLiteral("drying and storage is followed only by feedstock transport, a conversion "
                                         "plant or a generic module"));
}

QString TElemDryingStorage::HintHeader() const
{
    // Same layout as the depots' header: title, caption, country, electricity used with its base
    // unit, then the italic description.
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionText() +
           QStringLiteral("<br><br>") + HintLine(CountryOrigin->Caption(), CountryOrigin->ItemText()) +
           HintLineWithBaseUnit(ElectricityUsed) + QStringLiteral("<i>") + DescriptionProp()->AsText() +
           QStringLiteral("</i><br>");
}

void RegisterDryingStorageClasses()
{
    TClassRegistry &registry = TClassRegistry::Global();
    // Registers the element and its fuel row class, each under its type name.
    registry.RegisterElementClass(QStringLiteral("DryingStorage"), &ElementFactory<TElemDryingStorage>);
    registry.RegisterRowClass(QStringLiteral("Fuelpertfeedstock"), &RowFactory<TvykFuelpertfeedstock>);
}
