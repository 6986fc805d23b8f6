#include "uvykFuelperbiofuel.h"

#include "uConversionSupport.h"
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
        return Owner() ? double(plant::ItemNumber(FuelType, "FuelEF")) : 0.0;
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
    return Owner() ? plant::ItemNumber(FuelType, "FuelLHVperLitre") : 0.0L;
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

plant::TUseRowProperties Columns(const TvykFuelperbiofuel *row)
{
    return {row->FuelType, row->rowDesc, row->FuelUseMJperbiofuel, row->FuelEF};
}

} // namespace

void TvykFuelperbiofuel::SetupGridColumns(TGridColumns &grid) const
{
    plant::SetupUseRowColumns(grid);
}

TColumnEditorKind TvykFuelperbiofuel::ColumnEditorKind(int column) const
{
    return plant::UseRowEditorKind(column);
}

TVYKProperty *TvykFuelperbiofuel::ColumnProperty(int column) const
{
    return plant::UseRowProperty(Columns(this), column);
}

TCellEditorSpec TvykFuelperbiofuel::CellEditorSpec(int column) const
{
    return plant::UseRowEditorSpec(Columns(this), column, 4);
}

bool TvykFuelperbiofuel::ApplyCellEditor(const QVariant &value, int column)
{
    return plant::ApplyUseRowEdit(Columns(this), value, column, {FuelEF});
}

QString TvykFuelperbiofuel::CellText(int column) const
{
    return plant::UseRowCellText(Columns(this), column, RowEmissions());
}
