#include "uFuelRow.h"

#include "uHelpers.h"
#include "uModuleSupport.h"

void TFuelRow::CreateProperties()
{
    FuelEF = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%50"), QStringLiteral("0:(CO2e)"),
                                               &MakeUnit<TVYKUnitMassPerEnergy>, QStringLiteral("Fuel emissions factor"),
                                               QStringLiteral("FuelEF")));
    FuelType = AddProperty(new TvykFueltype(this, QStringLiteral("Type of fuel used"), QStringLiteral("FuelType")));
    FUse = AddProperty(CreateUseProperty());
    rowDesc = AddProperty(new TVYKString(this, QString(), QStringLiteral("Description"), QStringLiteral("rowDesc")));
}

void TFuelRow::AfterCreate()
{
    FuelEF->OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnNumber(FuelType, QStringLiteral("FuelEF")));
    };
    FuelType->AddDependent(FuelEF);
}

double TFuelRow::ConversionFactor(int kind, double aDefault) const
{
    if (kind != 2)
        return aDefault;
    return Owner() ? ItemColumnNumber(FuelType, QStringLiteral("FuelLHVperLitre")) : 0;
}

TExtended TFuelRow::FuelEmissions() const
{
    return RoundHalfAway(TExtended(FuelEF->AsFloat()) * FUse->AsFloat(), 2);
}

QString TFuelRow::FieldText(const QString &name, bool display)
{
    if (name.compare(QStringLiteral("Emissions"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), Emissions());
    return TArrayElement::FieldText(name, display);
}

void TFuelRow::SetupGridColumns(TGridColumns &grid) const
{
    grid.clear();
    for (const TFuelRowColumn &column : Columns())
        AddGridColumn(grid, QString::fromLatin1(column.Caption), TColumnColour::Window, column.Width,
                      column.Alignment);
    if (!grid.empty())
        grid.back().Colour = TColumnColour::TotalGrey; // the total
}

TColumnEditorKind TFuelRow::ColumnEditorKind(int column) const
{
    return column >= 0 && column < fcCount ? Columns()[column].Editor : TColumnEditorKind::None;
}

TVYKProperty *TFuelRow::ColumnProperty(int column) const
{
    switch (column) {
    case fcType:
        return FuelType;
    case fcUse:
    case fcUseUnit:
        return FUse;
    case fcFactor:
    case fcFactorUnit:
        return FuelEF;
    default:
        return nullptr;
    }
}

TCellEditorSpec TFuelRow::CellEditorSpec(int column) const
{
    TCellEditorSpec spec;
    spec.Kind = ColumnEditorKind(column);
    if (spec.Kind == TColumnEditorKind::None)
        return spec;
    spec.Property = column == fcDescription ? rowDesc : ColumnProperty(column);
    spec.AnySign = false;
    spec.Decimals = Columns()[column].Decimals;
    return spec;
}

QString TFuelRow::CellText(int column) const
{
    switch (column) {
    case fcType:
        return FuelType->ItemText();
    case fcDescription:
        return rowDesc->AsText();
    case fcUse:
        return FloatToStr(VariantToFloat(FUse->GetDisplayValue()));
    case fcUseUnit:
        return FUse->Unit()->CurrentUnitName();
    case fcFactor:
        return FloatToStr(VariantToFloat(FuelEF->GetDisplayValue()));
    case fcFactorUnit:
        return FuelEF->Unit()->CurrentUnitName();
    case fcTotal:
        return FormatSignificant(3, QStringLiteral("0"), Emissions());
    default:
        return QString();
    }
}

bool TFuelRow::ApplyPlainColumn(const QVariant &value, int column)
{
    switch (column) {
    case fcDescription:
        rowDesc->SetAsText(value.toString());
        return true;
    case fcUse:
        FUse->SetDisplayValue(value);
        return true;
    case fcFactor:
        FuelEF->SetDisplayValue(value);
        return true;
    case fcUseUnit:
        FUse->SetDisplayUnit(VariantToInteger(value));
        return true;
    case fcFactorUnit:
        FuelEF->SetDisplayUnit(VariantToInteger(value));
        return true;
    default:
        return false;
    }
}
