/*
 * Defines a per-hectare fuel row of crop cultivation. CreateProperties makes the fuel, its use per
 * hectare, its emission factor and a description, and AfterCreate makes the factor's default come
 * from the chosen fuel's table column. The column table ties grid columns to those properties by
 * name, ConversionFactor answers energy per litre from the same fuel table, and TypeChosen
 * re-accepts the factor's default when a fuel is picked.
 */
#include "uvykFuelperhectare.h"

#include "uHelpers.h"
#include "uModuleSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Each entry names its property by the name given in CreateProperties; Use and its Unit share
// FuelUseMJperha, the factor and its Unit share FuelEF, and the total has no property.
constexpr TRowColumn kColumns[] = {
    {"Type", 110, TColumnAlignment::Left, TColumnEditorKind::ListCombo, "FuelType", 0, TCellTextKind::Item},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, "rowDesc", 0, TCellTextKind::Description},
    {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FuelUseMJperha", 2, TCellTextKind::Significant},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FuelUseMJperha", 0, TCellTextKind::UnitName},
    {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FuelEF", 4, TCellTextKind::General},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FuelEF", 0, TCellTextKind::UnitName},
    {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None, nullptr, 0, TCellTextKind::Emissions},
};

} // namespace

void TvykFuelperhectare::CreateProperties()
{
    FuelEF = AddFloatWithUnit(FuelEFSpec());
    FuelType = AddList<TvykFueltype>(FuelTypeSpec());
    FuelUseMJperha = AddFloatWithUnit({.name = u"FuelUseMJperha"_s,
                                       .caption = u"Fuel used"_s,
                                       .tolerance = u"%50"_s,
                                       .unitSpec = u"0.2:(fuel)"_s,
                                       .unit = UnitOf<TVYKUnitFuelPerArea>});
    RowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
}

void TvykFuelperhectare::AfterCreate()
{
    TCultivationRow::AfterCreate();
    // Evaluated each time the default is asked for, so it follows whichever fuel is selected at
    // that moment.
    FuelEF->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnDefault(FuelType, QStringLiteral("FuelEF")));
    };
    FuelType->AddDependent(FuelEF);
}

double TvykFuelperhectare::ConversionFactor(TFactorKind kind, double aDefault) const
{
    // Any other kind returns the caller's default unchanged.
    if (kind != TFactorKind::EnergyPerLitre)
        return aDefault;
    return ItemColumnDefault(FuelType, QStringLiteral("FuelLHVperLitre"));
}

double TvykFuelperhectare::Emissions() const
{
    return PerTonne(FuelEF->AsFloat(), FuelUseMJperha->AsFloat());
}

std::span<const TRowColumn> TvykFuelperhectare::Columns() const
{
    return kColumns;
}

void TvykFuelperhectare::TypeChosen()
{
    FuelEF->AcceptDefault();
}
