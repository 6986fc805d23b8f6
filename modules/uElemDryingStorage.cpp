#include "uElemDryingStorage.h"

#include "uHelpers.h"
#include "uModuleSupport.h"
#include "uvykFuelpertfeedstock.h"

void TElemDryingStorage::CreateProperties()
{
    CountryOrigin = AddProperty(new TvykCountry(this, QStringLiteral("Drying and storage country of origin"),
                                                QStringLiteral("CountryOrigin")));
    Efficiency = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("1:(output)?(input)"),
                                                   &MakeUnit<TVYKUnitMassPerMass>, QStringLiteral("Module efficiency"),
                                                   QStringLiteral("Efficiency")));
    ElectricityEF = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%15"),
                                                      QStringLiteral("0:(CO2e)?(electricity)"),
                                                      &MakeUnit<TVYKUnitMassPerEnergy>,
                                                      QStringLiteral("Electricity emissions factor"),
                                                      QStringLiteral("ElectricityEF")));
    ElectricityUsed = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%30"),
                                                        QStringLiteral("0:(Electricity)?(Feedstock)"),
                                                        &MakeUnit<TVYKUnitEnergyPerMass>,
                                                        QStringLiteral("Amount of electricity used"),
                                                        QStringLiteral("ElectricityUsed")));
    Fuelpertfeedstocks = AddArray(QStringLiteral("Fuelpertfeedstocks"), QString(), &RowFactory<TvykFuelpertfeedstock>);
    IntroductionText = AddProperty(
        new TVYKString(this, QString(), QStringLiteral("Module Introduction"), QStringLiteral("IntroductionText")));
    ModuleAccuracyLevel = AddProperty(
        new TVYKInteger(this, 0, QStringLiteral("Accuracy level"), QStringLiteral("ModuleAccuracyLevel")));
    MoistureRemoved =
        AddProperty(new TVYKfloat(this, 3, QString(), QStringLiteral("Moisture removed"), QStringLiteral("MoistureRemoved")));
    WarnIfAllDefault = AddProperty(new TVYKBoolean(this, false, QStringLiteral("If true, User must fill all values."),
                                                   QStringLiteral("WarnIfAllDefault")));
}

void TElemDryingStorage::AfterCreate()
{
    ElectricityEF->OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnNumber(CountryOrigin, QStringLiteral("ElectricityEF")));
    };
    CountryOrigin->AddDependent(ElectricityEF);
    ElectricityEF->OnValidate = [this](TVYKProperty *property, QString &message) {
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
    return RoundHalfAway(FuelEmissions() + ElectricityEmissions(), 2);
}

TExtended TElemDryingStorage::Yield()
{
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

QString TElemDryingStorage::CountryGuid()
{
    return InheritedCountryGuid(this, CountryOrigin);
}

bool TElemDryingStorage::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    const bool inherited = TElement::ApplyInheritedDefaults(version, force, filter);
    const bool country = ApplyInheritedCountry(this, CountryOrigin, force);
    return inherited || country;
}

bool TElemDryingStorage::KeyDataDefault()
{
    const int methodology = MethodologyOf(this);
    if (methodology > 2)
        return true;
    if (methodology < 2)
        return Fuelpertfeedstocks->IsDefault();
    return Fuelpertfeedstocks->IsDefault() && Efficiency->IsDefault() && ElectricityUsed->IsDefault();
}

int TElemDryingStorage::AccuracyLevel()
{
    return KeyDataDefault() ? 0 : ModuleAccuracyLevel->AsInteger();
}

bool TElemDryingStorage::CanLinkTo(TElement *target)
{
    return CanLinkToKinds(target, {TKind::FeedstockTrans, TKind::Conversion1, TKind::Conversion2, TKind::Conversion3,
                                   TKind::ConversionETBE, TKind::Generic});
}

QString TElemDryingStorage::HintHeader() const
{
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionText()
        + QStringLiteral("<br><br>") + HintLine(CountryOrigin->Caption(), CountryOrigin->ItemText())
        + HintLineWithBaseUnit(ElectricityUsed) + QStringLiteral("<i>") + DescriptionProp()->AsText()
        + QStringLiteral("</i><br>");
}

void RegisterDryingStorageClasses()
{
    TClassRegistry &registry = TClassRegistry::Global();
    registry.RegisterElementClass(QStringLiteral("DryingStorage"), &ElementFactory<TElemDryingStorage>);
    registry.RegisterRowClass(QStringLiteral("Fuelpertfeedstock"), &RowFactory<TvykFuelpertfeedstock>);
}
