#pragma once

// A fuel used per hectare of crop.

#include "uCultivationRow.h"

class TvykFuelperhectare : public TCultivationRow
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Fuelperhectare"); }
    TRowFactory CloneClass() const override { return &RowFactory<TvykFuelperhectare>; }
    QString ModuleTitle() const override { return QStringLiteral("Fuels per hectare"); }
    // Kind 2, energy per litre: the heating value of the selected fuel.
    double ConversionFactor(TFactorKind kind, double aDefault) const override;

    // FuelEF x FuelUseMJperha / yield.
    double Emissions() const override;

    TVYKfloatWithUnit *FuelEF = nullptr;
    TvykFueltype *FuelType = nullptr;
    TVYKfloatWithUnit *FuelUseMJperha = nullptr;
    TVYKString *RowDesc = nullptr;

protected:
    std::span<const TRowColumn> Columns() const override;
    bool ClearsAcceptedOnEdit() const override { return true; }
    void TypeChosen() override;
};
