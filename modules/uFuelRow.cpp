/*
 * Fuel rows that charge the energy of a chosen fuel: the row owns the fuel type, its emission
 * factor, an amount used and a description. The factor defaults to a column of the chosen fuel's
 * value-list item. Each grid call is passed to a TFuelRowGrid built on the column table the
 * subclass returns from Columns(), together with the row's own properties. TFuelRowGrid holds only
 * a reference to that table, so the table must outlive every call. Subclasses supply the use
 * property, the columns and Emissions.
 */
#include "uFuelRow.h"

#include "uHelpers.h"
#include "uModuleSupport.h"

using namespace Qt::StringLiterals;

void TFuelRow::CreateProperties()
{
    FuelEF = AddFloatWithUnit(FuelEFSpec());
    FuelType = AddList<TvykFueltype>(FuelTypeSpec());
    // The amount used comes from the subclass, so its unit depends on the row class.
    FUse = AddUseProperty();
    rowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
}

void TFuelRow::AfterCreate()
{
    // The default is read again from the fuel type's current item each time it is asked for.
    FuelEF->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnNumber(FuelType, QStringLiteral("FuelEF")));
    };
    // Registering FuelEF as a dependent of FuelType lets a change of fuel reach the factor's
    // default.
    FuelType->AddDependent(FuelEF);
}

double TFuelRow::ConversionFactor(TFactorKind kind, double aDefault) const
{
    // Any other kind of factor returns the caller's default unchanged.
    if (kind != TFactorKind::EnergyPerLitre)
        return aDefault;
    return Owner() ? ItemColumnNumber(FuelType, QStringLiteral("FuelLHVperLitre")) : 0;
}

TExtended TFuelRow::FuelEmissions() const
{
    // The product is rounded to two decimals half away from zero. Example: factor 0.5 × use 2.25 =
    // 1.125, which becomes 1.13.
    return RoundHalfAway(TExtended(FuelEF->AsFloat()) * FUse->AsFloat(), 2);
}

QString TFuelRow::FieldText(const QString &name, bool display)
{
    // The field name is matched without case and gives the same three-significant-figure text as
    // the total column. Every other name goes to the base class.
    if (name.compare(QStringLiteral("Emissions"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), Emissions());
    return TArrayElement::FieldText(name, display);
}

void TFuelRow::SetupGridColumns(TGridColumns &grid) const
{
    TFuelRowGrid(Columns()).SetupGridColumns(grid);
}

TColumnEditorKind TFuelRow::ColumnEditorKind(int column) const
{
    return TFuelRowGrid(Columns()).ColumnEditorKind(column);
}

TVYKProperty *TFuelRow::ColumnProperty(int column) const
{
    return TFuelRowGrid(Columns()).ColumnProperty(column, FuelType, FUse, FuelEF);
}

TCellEditorSpec TFuelRow::CellEditorSpec(int column) const
{
    return TFuelRowGrid(Columns()).CellEditorSpec(column, FuelType, rowDesc, FUse, FuelEF);
}

QString TFuelRow::CellText(int column) const
{
    // Emissions are only computed for the total column. Every other cell passes 0, which CellText
    // ignores.
    return TFuelRowGrid(Columns()).CellText(column, FuelType, rowDesc, FUse, FuelEF,
                                            column == fcTotal ? Emissions() : 0);
}

bool TFuelRow::ApplyPlainColumn(const QVariant &value, int column)
{
    return TFuelRowGrid(Columns()).ApplyPlainColumn(value, column, rowDesc, FUse, FuelEF);
}

// ---------------------------------------------------------------------------
// TFuelRowGrid

void TFuelRowGrid::SetupGridColumns(TGridColumns &grid) const
{
    // The grid is rebuilt from scratch in table order, so grid indices equal the fcType..fcTotal
    // values.
    grid.clear();
    for (const TFuelRowColumn &column : FColumns)
        AddGridColumn(grid, QString::fromLatin1(column.Caption), TColumnColour::Window, column.Width, column.Alignment);
    // The table always has fcCount entries, so back() exists and is the fcTotal column.
    grid.back().Colour = TColumnColour::TotalGrey; // the total
}

TColumnEditorKind TFuelRowGrid::ColumnEditorKind(int column) const
{
    // A column outside 0..fcCount-1 has no editor. CellEditorSpec returns before indexing the
    // table in that case.
    return column >= 0 && column < fcCount ? FColumns[column].Editor : TColumnEditorKind::None;
}

TVYKProperty *TFuelRowGrid::ColumnProperty(int column, TVYKProperty *type, TVYKProperty *use,
                                           TVYKProperty *factor) const
{
    switch (column) {
    case fcType:
        return type;
    case fcUse:
    case fcUseUnit:
        return use;
    case fcFactor:
    case fcFactorUnit:
        return factor;
    default:
        return nullptr;
    }
}

TCellEditorSpec TFuelRowGrid::CellEditorSpec(int column, TVYKProperty *type, TVYKString *description, TVYKProperty *use,
                                             TVYKProperty *factor) const
{
    TCellEditorSpec spec;
    spec.Kind = ColumnEditorKind(column);
    if (spec.Kind == TColumnEditorKind::None)
        return spec;
    // ColumnProperty has no entry for the description, so it is passed in separately here.
    spec.Property = column == fcDescription ? description : ColumnProperty(column, type, use, factor);
    spec.AnySign = false;
    spec.Decimals = FColumns[column].Decimals;
    return spec;
}

QString TFuelRowGrid::CellText(int column, TVYKList *type, TVYKString *description, TVYKfloatWithUnit *use,
                               TVYKfloatWithUnit *factor, long double emissions) const
{
    switch (column) {
    case fcType:
        return type->ItemText();
    case fcDescription:
        return description->AsText();
    case fcUse:
        // Numbers and unit names are shown in the property's display unit, not in its base unit.
        return FloatToStr(VariantToFloat(use->GetDisplayValue()));
    case fcUseUnit:
        return use->Unit()->CurrentUnitName();
    case fcFactor:
        return FloatToStr(VariantToFloat(factor->GetDisplayValue()));
    case fcFactorUnit:
        return factor->Unit()->CurrentUnitName();
    case fcTotal:
        return FormatSignificant(3, QStringLiteral("0"), emissions);
    default:
        return QString();
    }
}

// The type column is left to the row. The unit columns take the new unit as an integer.
bool TFuelRowGrid::ApplyPlainColumn(const QVariant &value, int column, TVYKString *description, TVYKfloatWithUnit *use,
                                    TVYKfloatWithUnit *factor) const
{
    switch (column) {
    case fcDescription:
        description->SetAsText(value.toString());
        return true;
    case fcUse:
        use->SetDisplayValue(value);
        return true;
    case fcFactor:
        factor->SetDisplayValue(value);
        return true;
    case fcUseUnit:
        use->SetDisplayUnit(VariantToInteger(value));
        return true;
    case fcFactorUnit:
        factor->SetDisplayUnit(VariantToInteger(value));
        return true;
    default:
        return false;
    }
}
