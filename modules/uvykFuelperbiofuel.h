#pragma once

// A fuel row of a conversion plant or depot: a fuel, the energy of it used
// per tonne of the module's output and the fuel's emission factor.

#include "uUseRow.h"
#include "uvykListProperties.h"

class TvykFuelperbiofuel : public TUseRow
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Fuelperbiofuel"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Fuels per biofuel"); }
    double ConversionFactor(TFactorKind kind, double aDefault) const override;

    // The "FuelLHVperLitre" column of the fuel; 0 without owner.
    TExtended FuelLHVPerLitre() const;

    TVYKfloatWithUnit *FuelEF = nullptr;
    TvykFueltype *FuelType = nullptr;
    TVYKfloatWithUnit *FuelUseMJperbiofuel = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TvykFuelperbiofuel() = default;
    template <class T>
    friend T *CreateRow(TVYKElement *owner);

    const TFuelRowGrid &Grid() const override;
    void AcceptTypeDefaults() override;
};
