#pragma once

// What the four cultivation rows of the crop modules share: their emissions
// per tonne of crop through the owning module's yield, defaults read from
// the selected item or a lookup, and a grid served from a column table.

#include "uElement.h"
#include "uvykListProperties.h"

#include <span>

class TElemCropProduction;

// How a cell shows its column.
enum class TCellTextKind {
    Item,        // item text of the list property
    Description, // rowDesc
    General,     // display value, shortest general text
    Significant, // display value with the property's significant digits
    UnitName,    // current unit name of the property
    Emissions    // the row's emissions, 3 significant digits
};

struct TRowColumn
{
    const char *Caption;
    int Width;
    TColumnAlignment Alignment;
    TColumnEditorKind Editor;
    const char *Property; // the property edited or shown; nullptr for the total
    int Decimals;         // numeric editors only
    TCellTextKind Text;
};

class TCultivationRow : public TArrayElement
{
public:
    // kg CO2e per tonne of crop, rounded half away from zero to 2 decimals.
    virtual double Emissions() const = 0;

    QString FieldText(const QString &name, bool display) override;
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    bool ApplyCellEditor(const QVariant &value, int column) override;
    QString CellText(int column) const override;

    // The owner when it is a crop production module.
    TElemCropProduction *CropOwner() const;
    // The owner's crop yield (t/ha); 0 without a crop module as owner.
    double OwnerCropYield() const;

protected:
    virtual std::span<const TRowColumn> Columns() const = 0;
    // Whether an edit clears the accepted mark of the column's property first.
    virtual bool ClearsAcceptedOnEdit() const = 0;
    // Runs after the user chose another item in the type column.
    virtual void TypeChosen() = 0;

    // factor x amount (per hectare) / yield, rounded; 0 without crop owner or yield.
    double PerTonne(TExtended factor, TExtended amountPerHectare) const;
    // The column of the selected item read as an invariant number; 0 when
    // empty, not a number or the row has no owner.
    double ItemColumnDefault(const TVYKList *list, const QString &column) const;

private:
    const TRowColumn *ColumnAt(int column) const;
};
