#pragma once

// A transport fuel row: a fuel, the energy used per tonne moved and the
// fuel's emission factor. By default the fuel is the one of the transport
// mode and the energy is distance times the mode's energy intensity.

#include "uFuelRow.h"

#include <optional>

class TvykTransportFuel : public TFuelRow
{
public:
    void AfterCreate() override;
    void AfterLoad(TUidMap *map) override;
    QString ElementType() const override { return QStringLiteral("TransportFuel"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Transports fuel"); }
    bool ApplyCellEditor(const QVariant &value, int column) override;

    TExtended Emissions() const override;
    // Installs the default suppliers of FuelType and FuelUsed.
    void WireFuelDefaults();
    // GUID of the fuel of the owner's transport mode; nothing without a mode
    // item, an empty text when the mode names no fuel item.
    std::optional<QString> ModeFuelType() const;
    // MJ per tonne: the owner's distance × energy intensity; 0 without owner.
    double DistanceTimesIntensity() const;
    // Whether the mode's fuel and energy are the row's defaults: yes in every
    // chain but one making hydrogen gas carried by a gaseous fuel transport,
    // whose rows keep the fuel of their default table.
    bool UsesModeDefaults() const;
    // Whether distance × energy intensity is the default of FuelUsed.
    bool FuelUsedFromDistance() const;

    TVYKfloatWithUnit *FuelUsed = nullptr;

protected:
    TvykTransportFuel() = default;
    template <class T>
    friend T *CreateRow(TVYKElement *owner);

    TVYKfloatWithUnit *AddUseProperty() override;
    const TFuelRowColumns &Columns() const override;

private:
    TElement *Module() const;
};
