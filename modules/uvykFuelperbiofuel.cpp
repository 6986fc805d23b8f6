#include "uvykFuelperbiofuel.h"

void TvykFuelperbiofuel::CreateProperties()
{
    FuelEF = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%50"), QStringLiteral("0:(CO2e)"),
                                               &MakeUnit<TVYKUnitMassPerEnergy>,
                                               QStringLiteral("Fuel emissions factor"), QStringLiteral("FuelEF")));
    FuelType = AddProperty(new TvykFueltype(this, QStringLiteral("Type of fuel used"), QStringLiteral("FuelType")));
    FuelUseMJperbiofuel = AddProperty(new TVYKfloatWithUnit(
        this, 3, QStringLiteral("%50"), QStringLiteral("0:(fuel)"), &MakeUnit<TVYKUnitEnergyPerBiofuel>,
        QStringLiteral("Fuel used"), QStringLiteral("FuelUseMJperbiofuel")));
    rowDesc = AddProperty(new TVYKString(this, QString(), QStringLiteral("Description"), QStringLiteral("rowDesc")));
    FType = FuelType;
    FDescription = rowDesc;
    FUse = FuelUseMJperbiofuel;
    FFactor = FuelEF;
}

void TvykFuelperbiofuel::AfterCreate()
{
    TUseRow::AfterCreate();
    FuelEF->OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return Owner() ? ItemColumnNumber(FuelType, QStringLiteral("FuelEF")) : 0.0;
    };
    FuelType->AddDependent(FuelEF);
}

TRowFactory TvykFuelperbiofuel::CloneClass() const
{
    return &RowFactory<TvykFuelperbiofuel>;
}

TExtended TvykFuelperbiofuel::FuelLHVPerLitre() const
{
    return Owner() ? ItemColumnNumber(FuelType, QStringLiteral("FuelLHVperLitre")) : 0.0;
}

double TvykFuelperbiofuel::ConversionFactor(TFactorKind kind, double aDefault) const
{
    return kind == TFactorKind::EnergyPerLitre ? double(FuelLHVPerLitre()) : aDefault;
}

const TFuelRowGrid &TvykFuelperbiofuel::Grid() const
{
    return GridWithFactorDecimals(4);
}

void TvykFuelperbiofuel::AcceptTypeDefaults()
{
    // A new fuel keeps the amount used.
    FuelEF->AcceptDefault();
}
