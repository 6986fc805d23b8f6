#pragma once

// A fuel row of a conversion plant or depot: a fuel, the energy of it used
// per tonne of the module's output and the fuel's emission factor.

#include "uElement.h"
#include "uvykListProperties.h"

class TvykFuelperbiofuel : public TArrayElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Fuelperbiofuel"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Fuels per biofuel"); }
    double ConversionFactor(int kind, double aDefault) const override;
    QString FieldText(const QString &name, bool display) override;
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    bool ApplyCellEditor(const QVariant &value, int column) override;
    QString CellText(int column) const override;

    // kg CO2e per tonne of output; 0 for a row without owner.
    TExtended RowEmissions() const;
    // The "FuelLHVperLitre" column of the fuel; 0 without owner.
    TExtended FuelLHVPerLitre() const;

    TVYKfloatWithUnit *FuelEF = nullptr;
    TvykFueltype *FuelType = nullptr;
    TVYKfloatWithUnit *FuelUseMJperbiofuel = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TvykFuelperbiofuel() = default;
    template <class T> friend T *CreateRow(TVYKElement *owner);
};
