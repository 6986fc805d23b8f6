#pragma once

// A fuel burnt per tonne of feedstock, in drying and storage and in the
// renewable and UCO/tallow plants.

#include "uElement.h"
#include "uvykListProperties.h"

class TvykFuelpertfeedstock : public TArrayElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Fuelpertfeedstock"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Fuels per feedstock"); }
    double ConversionFactor(int kind, double aDefault) const override;
    QString FieldText(const QString &name, bool display) override;
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    bool ApplyCellEditor(const QVariant &value, int column) override;
    QString CellText(int column) const override;

    // kg CO2e per tonne of feedstock, rounded half away from zero to 2
    // decimals; 0 in a module that does not burn fuel per feedstock.
    TExtended Emissions() const;

    TVYKfloatWithUnit *FuelEF = nullptr;
    TvykFueltype *FuelType = nullptr;
    TVYKfloatWithUnit *FuelUseMJpertfeedstock = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TvykFuelpertfeedstock() = default;
    template <class T>
    friend T *CreateRow(TVYKElement *owner);
};
