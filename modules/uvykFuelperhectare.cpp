#include "uvykFuelperhectare.h"

#include "uHelpers.h"

namespace {

constexpr TRowColumn kColumns[] = {
    {"Type", 110, TColumnAlignment::Left, TColumnEditorKind::ListCombo, "FuelType", 0, TCellTextKind::Item},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, "rowDesc", 0, TCellTextKind::Description},
    {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FuelUseMJperha", 2,
     TCellTextKind::Significant},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FuelUseMJperha", 0,
     TCellTextKind::UnitName},
    {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FuelEF", 4,
     TCellTextKind::General},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FuelEF", 0, TCellTextKind::UnitName},
    {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None, nullptr, 0, TCellTextKind::Emissions},
};

} // namespace

void TvykFuelperhectare::CreateProperties()
{
    FuelEF = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%50"), QStringLiteral("0:(CO2e)"),
                                               &MakeUnit<TVYKUnitMassPerEnergy>,
                                               QStringLiteral("Fuel emissions factor"), QStringLiteral("FuelEF")));
    FuelType = AddProperty(new TvykFueltype(this, QStringLiteral("Type of fuel used"), QStringLiteral("FuelType")));
    FuelUseMJperha = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%50"), QStringLiteral("0.2:(fuel)"),
                                                       &MakeUnit<TVYKUnitFuelPerArea>, QStringLiteral("Fuel used"),
                                                       QStringLiteral("FuelUseMJperha")));
    RowDesc = AddProperty(new TVYKString(this, QString(), QStringLiteral("Description"), QStringLiteral("rowDesc")));
}

void TvykFuelperhectare::AfterCreate()
{
    TCultivationRow::AfterCreate();
    FuelEF->OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnDefault(FuelType, QStringLiteral("FuelEF")));
    };
    FuelType->AddDependent(FuelEF);
}

double TvykFuelperhectare::ConversionFactor(TFactorKind kind, double aDefault) const
{
    if (kind != TFactorKind::EnergyPerLitre)
        return aDefault;
    return ItemColumnDefault(FuelType, QStringLiteral("FuelLHVperLitre"));
}

double TvykFuelperhectare::Emissions() const
{
    return PerTonne(FuelEF->AsFloat() * FuelUseMJperha->AsFloat());
}

std::span<const TRowColumn> TvykFuelperhectare::Columns() const
{
    return kColumns;
}

void TvykFuelperhectare::TypeChosen()
{
    FuelEF->AcceptDefault();
}
