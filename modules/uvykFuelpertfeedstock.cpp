/*
 * Supplies the per-feedstock fuel row to the shared fuel-row code. AddUseProperty creates its use
 * property, Columns gives the seven-column grid layout and ApplyCellEditor routes grid edits to
 * properties. Emissions counts the row's fuel emissions only inside a drying-and-storage or
 * conversion module.
 */
#include "uvykFuelpertfeedstock.h"

using namespace Qt::StringLiterals;

namespace {

const TFuelRowColumns kColumns = {
    {"Type", 90, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0},
    {"Description", 100, TColumnAlignment::Left, TColumnEditorKind::Text, 0},
    {"Use", 60, TColumnAlignment::Right, TColumnEditorKind::Numeric, 2},
    {"Unit", 120, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Emissions factor", 90, TColumnAlignment::Right, TColumnEditorKind::Numeric, 4},
    {"Unit", 90, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Total emissions", 90, TColumnAlignment::Right, TColumnEditorKind::None, 0},
};

}

TVYKfloatWithUnit *TvykFuelpertfeedstock::AddUseProperty()
{
    return FuelUseMJpertfeedstock = AddFloatWithUnit({.name = u"FuelUseMJpertfeedstock"_s,
                                                      .caption = u"Fuel used"_s,
                                                      .tolerance = u"%50"_s,
                                                      .unitSpec = u"0:(fuel)?(feedstock)"_s,
                                                      .unit = UnitOf<TVYKUnitEnergyPerMass>});
}

const TFuelRowColumns &TvykFuelpertfeedstock::Columns() const
{
    return kColumns;
}

TRowFactory TvykFuelpertfeedstock::CloneClass() const
{
    return &RowFactory<TvykFuelpertfeedstock>;
}

TExtended TvykFuelpertfeedstock::Emissions() const
{
    auto *module = dynamic_cast<TElement *>(Owner());
    // An owner that is not a TElement, or a module of any other kind, makes the row contribute 0.
    const bool counts =
        module && TKindSet{TKind::DryingStorage, TKind::Conversion1, TKind::Conversion2}.Contains(module->Kind());
    return counts ? FuelEmissions() : 0;
}

bool TvykFuelpertfeedstock::ApplyCellEditor(const QVariant &value, int column)
{
    // What the user enters is no accepted default; choosing a fuel makes its
    // factor a plain user value and leaves the factor's mark as it was.
    if (ColumnEditorKind(column) == TColumnEditorKind::None)
        return false;
    // The edited column's property loses its accepted-default mark before the value is stored.
    if (TVYKProperty *property = ColumnProperty(column))
        property->SetDefaultAccepted(false);
    if (column == fcType) {
        FuelType->SelectItemIndex(VariantToInteger(value));
        // Copies the default of the newly selected fuel into the factor's value in one step.
        FuelEF->SetValue(FuelEF->GetDefaultValue());
        return true;
    }
    // Every other editable column goes through the shared handling.
    return ApplyPlainColumn(value, column);
}
