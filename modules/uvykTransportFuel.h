#pragma once

// A transport fuel row: a fuel, the energy used per tonne moved and the
// fuel's emission factor. By default the fuel is the one of the transport
// mode and the energy is distance times the mode's energy intensity.

#include "uElement.h"
#include "uvykListProperties.h"

#include <optional>

class TvykTransportFuel : public TArrayElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    void AfterLoad(TUidMap *map) override;
    QString ElementType() const override { return QStringLiteral("TransportFuel"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Transports fuel"); }
    double ConversionFactor(int kind, double aDefault) const override;
    QString FieldText(const QString &name, bool display) override;
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    bool ApplyCellEditor(const QVariant &value, int column) override;
    QString CellText(int column) const override;

    // kg CO2e per tonne, rounded half away from zero to 2 decimals.
    TExtended Emissions() const;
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

    TVYKfloatWithUnit *FuelEF = nullptr;
    TvykFueltype *FuelType = nullptr;
    TVYKfloatWithUnit *FuelUsed = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TvykTransportFuel() = default;
    template <class T>
    friend T *CreateRow(TVYKElement *owner);

private:
    TElement *Module() const;
};
