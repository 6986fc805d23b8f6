#include "uvykFuelpertfeedstock.h"

#include "uHelpers.h"
#include "uModuleSupport.h"

namespace {

const TFuelRowColumn kColumns[fcCount] = {
    {"Type", 90, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0},
    {"Description", 100, TColumnAlignment::Left, TColumnEditorKind::Text, 0},
    {"Use", 60, TColumnAlignment::Right, TColumnEditorKind::Numeric, 2},
    {"Unit", 120, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Emissions factor", 90, TColumnAlignment::Right, TColumnEditorKind::Numeric, 4},
    {"Unit", 90, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Total emissions", 90, TColumnAlignment::Right, TColumnEditorKind::None, 0},
};
const TFuelRowGrid kGrid(kColumns);

}

void TvykFuelpertfeedstock::CreateProperties()
{
    FuelEF = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%50"), QStringLiteral("0:(CO2e)"),
                                               &MakeUnit<TVYKUnitMassPerEnergy>, QStringLiteral("Fuel emissions factor"),
                                               QStringLiteral("FuelEF")));
    FuelType = AddProperty(new TvykFueltype(this, QStringLiteral("Type of fuel used"), QStringLiteral("FuelType")));
    FuelUseMJpertfeedstock = AddProperty(new TVYKfloatWithUnit(
        this, 3, QStringLiteral("%50"), QStringLiteral("0:(fuel)?(feedstock)"), &MakeUnit<TVYKUnitEnergyPerMass>,
        QStringLiteral("Fuel used"), QStringLiteral("FuelUseMJpertfeedstock")));
    rowDesc = AddProperty(new TVYKString(this, QString(), QStringLiteral("Description"), QStringLiteral("rowDesc")));
}

void TvykFuelpertfeedstock::AfterCreate()
{
    FuelEF->OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnNumber(FuelType, QStringLiteral("FuelEF")));
    };
    FuelType->AddDependent(FuelEF);
}

TRowFactory TvykFuelpertfeedstock::CloneClass() const
{
    return &RowFactory<TvykFuelpertfeedstock>;
}

double TvykFuelpertfeedstock::ConversionFactor(int kind, double aDefault) const
{
    if (kind != 2)
        return aDefault;
    return Owner() ? ItemColumnNumber(FuelType, QStringLiteral("FuelLHVperLitre")) : 0;
}

TExtended TvykFuelpertfeedstock::Emissions() const
{
    // Drying and storage, and the renewable and UCO/tallow plants.
    auto *module = dynamic_cast<TElement *>(Owner());
    const int kind = module ? module->Kind() : -1;
    if (kind != 10 && kind != 16 && kind != 17)
        return 0;
    return RoundHalfAway(TExtended(FuelEF->AsFloat()) * FuelUseMJpertfeedstock->AsFloat(), 2);
}

QString TvykFuelpertfeedstock::FieldText(const QString &name, bool display)
{
    if (name.compare(QStringLiteral("Emissions"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), Emissions());
    return TArrayElement::FieldText(name, display);
}

void TvykFuelpertfeedstock::SetupGridColumns(TGridColumns &grid) const
{
    kGrid.SetupGridColumns(grid);
}

TColumnEditorKind TvykFuelpertfeedstock::ColumnEditorKind(int column) const
{
    return kGrid.ColumnEditorKind(column);
}

TVYKProperty *TvykFuelpertfeedstock::ColumnProperty(int column) const
{
    return kGrid.ColumnProperty(column, FuelType, FuelUseMJpertfeedstock, FuelEF);
}

TCellEditorSpec TvykFuelpertfeedstock::CellEditorSpec(int column) const
{
    return kGrid.CellEditorSpec(column, FuelType, rowDesc, FuelUseMJpertfeedstock, FuelEF);
}

bool TvykFuelpertfeedstock::ApplyCellEditor(const QVariant &value, int column)
{
    // The accepted mark stays: choosing a fuel makes its factor a plain user value.
    if (column == fcType) {
        FuelType->SelectItemIndex(VariantToInteger(value));
        FuelEF->SetValue(FuelEF->GetDefaultValue());
        return true;
    }
    return kGrid.ApplyPlainColumn(value, column, rowDesc, FuelUseMJpertfeedstock, FuelEF);
}

QString TvykFuelpertfeedstock::CellText(int column) const
{
    return kGrid.CellText(column, FuelType, rowDesc, FuelUseMJpertfeedstock, FuelEF, Emissions());
}
