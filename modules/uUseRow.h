#pragma once

// A table row that multiplies the amount of something used per tonne of
// output by its emission factor (the chemical and fuel rows of plants and
// depots), with the grid through which the user edits it.

#include "uElement.h"
#include "uFuelRow.h"
#include "uModuleSupport.h"

class TUseRow : public TArrayElement
{
public:
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    bool ApplyCellEditor(const QVariant &value, int column) override;
    QString CellText(int column) const override;
    QString FieldText(const QString &name, bool display) override;

    // kg CO2e per tonne of output: factor × use; 0 for a row without owner.
    TExtended RowEmissions() const;

protected:
    TUseRow() = default;

    // The grid of the row class; the row class sets the four properties in CreateProperties.
    virtual const TFuelRowGrid &Grid() const = 0;
    // The plants' grid, its factor entered with 3 or 4 decimals.
    static const TFuelRowGrid &GridWithFactorDecimals(int decimals);
    // After the user chose another type: the values that take its defaults.
    virtual void AcceptTypeDefaults() = 0;

    TVYKList *FType = nullptr;
    TVYKString *FDescription = nullptr;
    TVYKfloatWithUnit *FUse = nullptr;
    TVYKfloatWithUnit *FFactor = nullptr;
};
