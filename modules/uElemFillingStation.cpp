/*
 * Filling station at a chain's end: a depot with a hydrogen compression choice and hydrogen
 * emissions, added before the shared depot properties. For compressed hydrogen the electricity
 * used defaults to a lookup keyed by the chain's fuel, its process type and the chosen
 * compression, and the hints explain the compression. For RFNBO hydrogen a leakage term joins the
 * depot total before rounding. Nothing may follow a filling station.
 */
#include "uElemFillingStation.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"
#include "uElemFuelChain.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"

using namespace Qt::StringLiterals;

void TElemFillingStation::CreateProperties()
{
    H2compression = AddList<TvykH2Compression>({.name = u"H2compression"_s, .caption = u"H2 compression"_s});
    H2emissions = AddFloatWithUnit({.name = u"H2emissions"_s,
                                    .caption = u"Hydrogen emissions"_s,
                                    .unitSpec = u"0.0:(H2)?(biofuel)"_s,
                                    .unit = UnitOf<TVYKUnitEnergyPerEnergy>});
    CreateDepotProperties();
}

void TElemFillingStation::AfterCreate()
{
    TElemDepots::AfterCreate();
    // Making electricity used dependent on the compression lets a new compression choice update
    // its default.
    ElectricityUsed->Handlers().OnGetDefault = [this](TVYKProperty *) { return CompressionElectricityDefault(); };
    H2compression->AddDependent(ElectricityUsed);

    ElectricityEF->Handlers().OnFormatHint = [this](TVYKProperty *, int part, QString &text) {
        if (part != hpWhole || !IsCompressedHydrogen(plant::ChainFuelTypeText(this)))
            return;
        TElemFuelChain *chain = plant::ChainOf(this);
        if (chain && SameTextIgnoringCase(chain->ProcessType->ItemText(), "w/ c production on retail site"))
            text += QStringLiteral("<br>") +
                    QStringLiteral("Assume renewable electricity used for compression as occuring onsite");
    };
    ElectricityUsed->Handlers().OnFormatHint = [this](TVYKProperty *, int part, QString &text) {
        if (part != hpWhole)
            return;
        const QString fuel = plant::ChainFuelTypeText(this);
        QString description;
        if (IsCompressedHydrogen(fuel) && CompressionLookup("H2ElecCompressionDesc", description))
            text += QStringLiteral("<br>") + description.toHtmlEscaped();
        else if (IsLiquidHydrogen(fuel))
            text += QStringLiteral("<br>") +
                    QStringLiteral("Liquified hydrogen pumped into vehicle tank and compressed at a maximum of 35 Mpa");
    };
}

QString TElemFillingStation::FollowRule(TElement *target)
{
    Q_UNUSED(target);
    // Every target gets this text, so no module may follow.
    return QStringLiteral("a filling station ends a chain");
}

bool TElemFillingStation::CompressionLookup(const char *lookup, QString &text)
{
    // The text is emptied first, so a false result leaves it empty.
    text.clear();
    TElemFuelChain *chain = plant::ChainOf(this);
    TDefVersion *version = DefaultsVersion();
    if (!chain || !version)
        return false;
    TDefLookup *table = version->Lookups->LookupByIdent(QLatin1String(lookup));
    // Asking for a lookup the data lack adds an empty one.
    if (!table || table->FilterLists.isEmpty())
        return false;
    // The value is picked by the chain's fuel type, the chain's process type and this station's
    // compression, each given as its stored text.
    text = table->ValueByGuids(
        version->Maps,
        {QStringLiteral("FuelTypeProduced"), QStringLiteral("ProcessType"), QStringLiteral("H2Compression")},
        {chain->FuelTypeProduced->AsText(), chain->ProcessType->AsText(), H2compression->AsText()});
    return true;
}

QVariant TElemFillingStation::CompressionElectricityDefault()
{
    // Fuels other than compressed hydrogen keep the stored default.
    if (!IsCompressedHydrogen(plant::ChainFuelTypeText(this)))
        return ElectricityUsed->GetStoredDefault();
    QString text;
    double value = 0;
    // The lookup text is trimmed and parsed as an invariant number; a missing lookup or unparsable
    // text gives 0.
    if (CompressionLookup("H2ElecCompression", text) && TryStrToFloatInv(TrimBlanks(text), value))
        return value;
    return 0.0;
}

TExtended TElemFillingStation::HydrogenLeakage()
{
    const QString fuel = plant::ChainFuelTypeText(this);
    // Leakage counts only when a fuel type property exists and the fuel is RFNBO hydrogen; other
    // fuels add 0.
    if (!FuelTypeProducedProperty() || !IsRFNBOHydrogen(fuel))
        return 0;
    const TExtended ef =
        InvariantNumber(MapCellText(QStringLiteral("Fueltype"), QStringLiteral("Hydrogen"), QStringLiteral("FuelEF")));
    const TExtended lhv =
        InvariantNumber(MapCellText(QStringLiteral("FuelTypeProduced"), fuel, QStringLiteral("FuelLHVperkg")));
    // e.g. an LHV of 120, a factor of 5 and H2 emissions of 0.01 give 120 x (5 x 0.01) x 1000 =
    // 6000.
    return lhv * (ef * TExtended(H2emissions->AsFloat())) * 1000;
}

TExtended TElemFillingStation::UnroundedTotal()
{
    // Added before rounding, so ModuleTotal rounds the depot and leakage terms together.
    return TElemDepots::UnroundedTotal() + HydrogenLeakage();
}
