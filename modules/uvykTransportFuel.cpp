/*
 * Defines the transport fuel row on top of the shared fuel row. AddUseProperty and Columns supply
 * its use property and grid layout, and WireFuelDefaults installs default suppliers for the fuel
 * type and the fuel used, once after creation and again after loading. The suppliers consult the
 * owning transport module: its mode names a fuel by index into the FuelType list, and its distance
 * times energy intensity gives the energy used. ApplyCellEditor routes grid edits and re-accepts
 * the factor's default when a fuel is chosen.
 */
#include "uvykTransportFuel.h"

#include "uElemGaseousFuelTrans.h"
#include "uElemTransport.h"
#include "uFuelChainRules.h"
#include "uModuleSupport.h"

using namespace Qt::StringLiterals;

namespace {

const TFuelRowColumns kColumns = {
    {"Type", 105, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, 0},
    {"Use", 80, TColumnAlignment::Right, TColumnEditorKind::Numeric, 2},
    {"Unit", 80, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Emissions factor", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric, 4},
    {"Unit", 80, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Total emissions", 80, TColumnAlignment::Right, TColumnEditorKind::None, 0},
};

} // namespace

TVYKfloatWithUnit *TvykTransportFuel::AddUseProperty()
{
    return FuelUsed = AddFloatWithUnit({.name = u"FuelUsed"_s,
                                        .caption = u"Fuel used"_s,
                                        .unitSpec = u"0:(Fuel)"_s,
                                        .unit = UnitOf<TVYKUnitEnergyPerMass>});
}

const TFuelRowColumns &TvykTransportFuel::Columns() const
{
    return kColumns;
}

void TvykTransportFuel::AfterCreate()
{
    TFuelRow::AfterCreate();
    WireFuelDefaults();
}

void TvykTransportFuel::AfterLoad(TUidMap *map)
{
    TFuelRow::AfterLoad(map);
    // Installed here as well, so a row read from a file gets the same suppliers as a new one.
    WireFuelDefaults();
}

TRowFactory TvykTransportFuel::CloneClass() const
{
    return &RowFactory<TvykTransportFuel>;
}

TElement *TvykTransportFuel::Module() const
{
    return dynamic_cast<TElement *>(Owner());
}

TExtended TvykTransportFuel::Emissions() const
{
    // Counted in whatever module holds the row.
    return FuelEmissions();
}

std::optional<QString> TvykTransportFuel::ModeFuelType() const
{
    auto *transport = dynamic_cast<TElemTransport *>(Module());
    if (!transport)
        return std::nullopt;
    TDefVersion *version = transport->DefaultsVersion();
    // A mode whose item is not in this defaults version gives nothing, as does a missing owner or
    // version.
    if (!version || transport->Mode->ItemIndexIn(version) < 0)
        return std::nullopt;
    bool ok = false;
    int n = transport->Mode->ColumnText(version, QStringLiteral("FuelTypeType")).trimmed().toInt(&ok);
    // Column text that is not an integer falls back to a fixed index.
    if (!ok)
        n = 5;
    return version->ItemGuidByIndex(QStringLiteral("FuelType"), n);
}

double TvykTransportFuel::DistanceTimesIntensity() const
{
    auto *transport = dynamic_cast<TElemTransport *>(Module());
    if (!transport)
        return 0;
    return transport->Distance->AsFloat() * transport->EnergyIntensity->AsFloat();
}

bool TvykTransportFuel::UsesModeDefaults() const
{
    TElement *module = Module();
    TVYKList *fuel = module ? module->FuelTypeProducedProperty() : nullptr;
    if (!fuel)
        return false;
    // False only when the product is hydrogen gas and the owner is a gaseous fuel transport, or
    // when there is no owner or no produced-fuel property.
    return !IsHydrogenGas(fuel->ItemText()) || !dynamic_cast<TElemGaseousFuelTrans *>(module);
}

bool TvykTransportFuel::FuelUsedFromDistance() const
{
    if (UsesModeDefaults())
        return true;
    // Hydrogen gas: the mode's energy only for the mode's own fuel.
    const std::optional<QString> modeFuel = ModeFuelType();
    // Here FuelType's default is its stored one, since UsesModeDefaults is false; for example,
    // with distance 200 and intensity 0.75, a stored fuel equal to the mode's fuel gets 150 as its
    // default use.
    return modeFuel && FuelType->GetDefaultValue().toString() == *modeFuel;
}

void TvykTransportFuel::WireFuelDefaults()
{
    // The suppliers decide at every read, so that a change of the chain's
    // fuel type takes effect at once, as it would after reopening the file.
    // Otherwise they give the default the table supplied.
    FuelType->Handlers().OnGetDefault = [this](TVYKProperty *property) {
        if (UsesModeDefaults())
            return QVariant(ModeFuelType().value_or(QString()));
        return property->GetStoredDefault();
    };
    FuelUsed->Handlers().OnGetDefault = [this](TVYKProperty *property) {
        if (FuelUsedFromDistance())
            return QVariant(DistanceTimesIntensity());
        return property->GetStoredDefault();
    };
}

bool TvykTransportFuel::ApplyCellEditor(const QVariant &value, int column)
{
    if (ColumnEditorKind(column) == TColumnEditorKind::None)
        return false;
    if (TVYKProperty *property = ColumnProperty(column))
        property->SetDefaultAccepted(false);
    // Unlike the other columns, choosing a fuel puts the factor back on its accepted default.
    if (column == fcType) {
        FuelType->SelectItemIndex(VariantToInteger(value));
        FuelEF->AcceptDefault();
        return true;
    }
    return ApplyPlainColumn(value, column);
}
