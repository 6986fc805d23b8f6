#pragma once

// A fuel burnt per tonne of feedstock, in drying and storage and in the
// renewable and UCO/tallow plants.

#include "uFuelRow.h"

class TvykFuelpertfeedstock : public TFuelRow
{
public:
    QString ElementType() const override { return QStringLiteral("Fuelpertfeedstock"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Fuels per feedstock"); }
    bool ApplyCellEditor(const QVariant &value, int column) override;

    // 0 in a module that does not burn fuel per feedstock.
    TExtended Emissions() const override;

    TVYKfloatWithUnit *FuelUseMJpertfeedstock = nullptr;

protected:
    TvykFuelpertfeedstock() = default;
    template <class T>
    friend T *CreateRow(TVYKElement *owner);

    TVYKfloatWithUnit *AddUseProperty() override;
    const TFuelRowColumns &Columns() const override;
};
