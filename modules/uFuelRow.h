#pragma once

// The common part of the two rows that burn fuel per tonne (transport fuel,
// fuel per tonne of feedstock): a fuel, the energy used, the fuel's factor
// by default from its value-list item, a description, and the same grid.

#include "uElement.h"
#include "uvykListProperties.h"

// Columns of the grid.
enum TFuelRowColumnIndex { fcType = 0, fcDescription, fcUse, fcUseUnit, fcFactor, fcFactorUnit, fcTotal, fcCount };

struct TFuelRowColumn
{
    const char *Caption;
    int Width;
    TColumnAlignment Alignment;
    TColumnEditorKind Editor;
    int Decimals; // numeric columns
};
using TFuelRowColumns = TFuelRowColumn[fcCount];

// The grid behaviour shared by every row of this shape (the fuel rows here,
// the chemical and fuel rows of plants and depots): the row hands in the
// properties behind its columns.
class TFuelRowGrid
{
public:
    TFuelRowGrid(const TFuelRowColumns &columns) : FColumns(columns) {}

    void SetupGridColumns(TGridColumns &grid) const;
    TColumnEditorKind ColumnEditorKind(int column) const;
    // The property each column shows; nullptr for description and total.
    TVYKProperty *ColumnProperty(int column, TVYKProperty *type, TVYKProperty *use, TVYKProperty *factor) const;
    TCellEditorSpec CellEditorSpec(int column, TVYKProperty *type, TVYKString *description, TVYKProperty *use,
                                   TVYKProperty *factor) const;
    QString CellText(int column, TVYKList *type, TVYKString *description, TVYKfloatWithUnit *use,
                     TVYKfloatWithUnit *factor, long double emissions) const;
    // Stores an edit of the description, number and unit columns; false for
    // the type column (the row handles it) and columns without an editor.
    bool ApplyPlainColumn(const QVariant &value, int column, TVYKString *description, TVYKfloatWithUnit *use,
                          TVYKfloatWithUnit *factor) const;

private:
    const TFuelRowColumns &FColumns;
};

class TFuelRow : public TArrayElement
{
public:
    // FuelEF, FuelType, the row class's use, rowDesc.
    void CreateProperties() override;
    // FuelEF defaults to the "FuelEF" column of the chosen fuel.
    void AfterCreate() override;
    // Energy per litre of the chosen fuel; 0 without owner.
    double ConversionFactor(TFactorKind kind, double aDefault) const override;
    QString FieldText(const QString &name, bool display) override;
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    QString CellText(int column) const override;

    // kg CO2e per tonne, rounded half away from zero to 2 decimals.
    virtual TExtended Emissions() const = 0;

    TVYKfloatWithUnit *FuelEF = nullptr;
    TvykFueltype *FuelType = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TFuelRow() = default;
    // Adds the amount of fuel used, in the unit of the row class.
    virtual TVYKfloatWithUnit *AddUseProperty() = 0;
    virtual const TFuelRowColumns &Columns() const = 0;
    // FuelEF × use, rounded.
    TExtended FuelEmissions() const;
    // Stores an edit of the description, number and unit columns; false for
    // the type column and columns without an editor.
    bool ApplyPlainColumn(const QVariant &value, int column);

    TVYKfloatWithUnit *FUse = nullptr;
};
