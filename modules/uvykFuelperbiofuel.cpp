#include "uvykFuelperbiofuel.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"
#include "uHelpers.h"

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
}

void TvykFuelperbiofuel::AfterCreate()
{
    TArrayElement::AfterCreate();
    FuelEF->OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return Owner() ? double(ItemColumnNumber(FuelType, QStringLiteral("FuelEF"))) : 0.0;
    };
    FuelType->AddDependent(FuelEF);
}

TRowFactory TvykFuelperbiofuel::CloneClass() const
{
    return &RowFactory<TvykFuelperbiofuel>;
}

TExtended TvykFuelperbiofuel::RowEmissions() const
{
    if (!Owner())
        return 0;
    return TExtended(FuelEF->AsFloat()) * TExtended(FuelUseMJperbiofuel->AsFloat());
}

TExtended TvykFuelperbiofuel::FuelLHVPerLitre() const
{
    return Owner() ? ItemColumnNumber(FuelType, QStringLiteral("FuelLHVperLitre")) : 0.0L;
}

double TvykFuelperbiofuel::ConversionFactor(int kind, double aDefault) const
{
    return kind == 2 ? double(FuelLHVPerLitre()) : aDefault;
}

QString TvykFuelperbiofuel::FieldText(const QString &name, bool display)
{
    if (plant::SameText(name, "Emissions"))
        return plant::Sig3(RowEmissions());
    return TArrayElement::FieldText(name, display);
}

// ---------------------------------------------------------------------------
// Grid

namespace {

const TFuelRowColumn kColumns[fcCount] = {
    {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, 0},
    {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric, 2},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric, 4},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None, 0},
};
const TFuelRowGrid kGrid(kColumns);

} // namespace

void TvykFuelperbiofuel::SetupGridColumns(TGridColumns &grid) const
{
    kGrid.SetupGridColumns(grid);
}

TColumnEditorKind TvykFuelperbiofuel::ColumnEditorKind(int column) const
{
    return kGrid.ColumnEditorKind(column);
}

TVYKProperty *TvykFuelperbiofuel::ColumnProperty(int column) const
{
    return kGrid.ColumnProperty(column, FuelType, FuelUseMJperbiofuel, FuelEF);
}

TCellEditorSpec TvykFuelperbiofuel::CellEditorSpec(int column) const
{
    return kGrid.CellEditorSpec(column, FuelType, rowDesc, FuelUseMJperbiofuel, FuelEF);
}

bool TvykFuelperbiofuel::ApplyCellEditor(const QVariant &value, int column)
{
    if (ColumnEditorKind(column) == TColumnEditorKind::None)
        return false;
    if (TVYKProperty *property = ColumnProperty(column))
        property->SetDefaultAccepted(false);
    if (column == fcType) {
        FuelType->SelectItemIndex(VariantToInteger(value));
        FuelEF->AcceptDefault();
        return true;
    }
    return kGrid.ApplyPlainColumn(value, column, rowDesc, FuelUseMJperbiofuel, FuelEF);
}

QString TvykFuelperbiofuel::CellText(int column) const
{
    return kGrid.CellText(column, FuelType, rowDesc, FuelUseMJperbiofuel, FuelEF, RowEmissions());
}
