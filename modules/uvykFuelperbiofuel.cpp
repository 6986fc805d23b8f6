/*
 * Binds a fuel row to the TUseRow grid with four-decimal factors: fuel type, energy used and
 * emissions factor become the base's type, use and factor. The factor's default and the fuel's
 * energy per litre both come from the chosen fuel's item, and only the energy-per-litre conversion
 * uses the row's own number.
 */
#include "uvykFuelperbiofuel.h"

#include "uModuleSupport.h"

using namespace Qt::StringLiterals;

void TvykFuelperbiofuel::CreateProperties()
{
    FuelEF = AddFloatWithUnit(FuelEFSpec());
    FuelType = AddList<TvykFueltype>(FuelTypeSpec());
    FuelUseMJperbiofuel = AddFloatWithUnit({.name = u"FuelUseMJperbiofuel"_s,
                                            .caption = u"Fuel used"_s,
                                            .tolerance = u"%50"_s,
                                            .unitSpec = u"0:(fuel)"_s,
                                            .unit = UnitOf<TVYKUnitEnergyPerBiofuel>});
    rowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
    // The base's grid and emissions read these pointers, so they are set as soon as the properties
    // exist.
    FType = FuelType;
    FDescription = rowDesc;
    FUse = FuelUseMJperbiofuel;
    FFactor = FuelEF;
}

void TvykFuelperbiofuel::AfterCreate()
{
    TUseRow::AfterCreate();
    FuelEF->Handlers().OnGetDefault = [this](TVYKProperty *) -> QVariant {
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
    // 0 for a row without an owner, as with the factor default.
    return Owner() ? ItemColumnNumber(FuelType, QStringLiteral("FuelLHVperLitre")) : 0.0;
}

double TvykFuelperbiofuel::ConversionFactor(TFactorKind kind, double aDefault) const
{
    // Any other kind returns aDefault unchanged.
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
