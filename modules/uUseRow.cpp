/*
 * Gives the chemical and fuel rows their shared grid behaviour. Each grid call is passed on to the
 * TFuelRowGrid that the row class returns from Grid, together with FType, FDescription, FUse and
 * FFactor, which the row class must set before any grid call. Two grids are built once, and they
 * differ only in the decimals of the emissions factor column. A row's emissions are its factor
 * times its use.
 */
#include "uUseRow.h"

#include "uConversionSupport.h"

namespace {

struct TUseRowColumns
{
    TFuelRowColumns Columns;
};

constexpr TUseRowColumns MakeColumns(int factorDecimals)
{
    return {{
        {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0},
        {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, 0},
        {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric, 2},
        {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
        {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric, factorDecimals},
        {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
        {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None, 0},
    }};
}

constexpr TUseRowColumns kThreeDecimals = MakeColumns(3);
constexpr TUseRowColumns kFourDecimals = MakeColumns(4);
const TFuelRowGrid kThreeDecimalsGrid(kThreeDecimals.Columns);
const TFuelRowGrid kFourDecimalsGrid(kFourDecimals.Columns);

} // namespace

// Any value other than 3 gives the four-decimal grid; 5, for instance, returns kFourDecimalsGrid.
const TFuelRowGrid &TUseRow::GridWithFactorDecimals(int decimals)
{
    return decimals == 3 ? kThreeDecimalsGrid : kFourDecimalsGrid;
}

TExtended TUseRow::RowEmissions() const
{
    // A row that is not yet placed in an owner has no emissions.
    if (!Owner())
        return 0;
    // The product is worked in TExtended: a use of 2 with a factor of 1.5 gives 3.
    return TExtended(FFactor->AsFloat()) * TExtended(FUse->AsFloat());
}

QString TUseRow::FieldText(const QString &name, bool display)
{
    if (SameTextIgnoringCase(name, "Emissions"))
        return plant::Sig3(RowEmissions());
    return TArrayElement::FieldText(name, display);
}

void TUseRow::SetupGridColumns(TGridColumns &grid) const
{
    Grid().SetupGridColumns(grid);
}

TColumnEditorKind TUseRow::ColumnEditorKind(int column) const
{
    return Grid().ColumnEditorKind(column);
}

TVYKProperty *TUseRow::ColumnProperty(int column) const
{
    return Grid().ColumnProperty(column, FType, FUse, FFactor);
}

TCellEditorSpec TUseRow::CellEditorSpec(int column) const
{
    return Grid().CellEditorSpec(column, FType, FDescription, FUse, FFactor);
}

bool TUseRow::ApplyCellEditor(const QVariant &value, int column)
{
    // Total emissions has no editor, so edits to it are refused before any property is touched.
    if (ColumnEditorKind(column) == TColumnEditorKind::None)
        return false;
    if (TVYKProperty *property = ColumnProperty(column))
        property->SetDefaultAccepted(false);
    // A new type first selects the item, then lets the row class accept the defaults that follow
    // from it.
    if (column == fcType) {
        FType->SelectItemIndex(VariantToInteger(value));
        AcceptTypeDefaults();
        return true;
    }
    return Grid().ApplyPlainColumn(value, column, FDescription, FUse, FFactor);
}

QString TUseRow::CellText(int column) const
{
    return Grid().CellText(column, FType, FDescription, FUse, FFactor, RowEmissions());
}
