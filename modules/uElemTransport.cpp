/*
 * Common transport module. It builds the distance, mode, efficiency, energy-intensity and
 * transport-fuel-row properties, and it ties the mode to the energy-intensity default and to the
 * rows. The rows' emissions are summed as the module total. It decides which properties really
 * enter the figures, flags a default energy intensity that would give zero fuel use, inherits the
 * country of origin and judges key data per methodology. The liquid and gaseous transports reuse
 * CreateTransportSet and TransportKeyDataDefault.
 */
#include "uElemTransport.h"

#include "uElemFeedstockTrans.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemLiquidFuelTrans.h"
#include "uHelpers.h"
#include "uModuleSupport.h"
#include "udmMarlo.h"
#include "uvykTransportFuel.h"

using namespace Qt::StringLiterals;

void TElemTransport::CreateEnergyIntensity()
{
    EnergyIntensity = AddFloatWithUnit({.name = u"EnergyIntensity"_s,
                                        .caption = u"Energy intensity of transport"_s,
                                        .tolerance = u"%30"_s,
                                        .unitSpec = u"0:(Fuel)?t-"_s,
                                        .unit = UnitOf<TVYKUnitEnergyPerDistance>});
}

void TElemTransport::CreateTransportSet()
{
    CountryOrigin = AddList<TvykCountry>({.name = u"CountryOrigin"_s, .caption = u"Transport country of origin"_s});
    Distance = AddFloatWithUnit(
        {.name = u"Distance"_s, .caption = u"Distance transported"_s, .unit = UnitOf<TVYKUnitDistance>});
    Efficiency = AddFloatWithUnit({.name = u"Efficiency"_s,
                                   .caption = u"Module efficiency"_s,
                                   .unitSpec = u"1:(output)?(input)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerMass>});
    // A subclass that already created EnergyIntensity keeps its own, so the module holds only one
    // of them whichever side creates it.
    if (!EnergyIntensity)
        CreateEnergyIntensity();
    IntroductionText = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
    Mode = AddList<TvykMode>({.name = u"Mode"_s, .caption = u"Transport mode"_s});
    ModuleAccuracyLevel = AddInteger({.name = u"ModuleAccuracyLevel"_s, .caption = u"Accuracy level"_s});
    TransportFuels = AddArray(QStringLiteral("TransportFuels"), QString(), &RowFactory<TvykTransportFuel>);
    WarnIfAllDefault = AddBoolean({.name = u"WarnIfAllDefault"_s, .caption = u"If true, User must fill all values."_s});
}

void TElemTransport::CreateProperties()
{
    CreateTransportSet();
}

void TElemTransport::AfterCreate()
{
    // The default energy intensity is the selected mode's EnergyIntensity column, computed
    // whenever the default is asked for.
    EnergyIntensity->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnNumber(Mode, QStringLiteral("EnergyIntensity")));
    };
    Mode->AddDependent(EnergyIntensity);
    // The rows' fuel and energy follow the mode: a form shows them again.
    Mode->AddDependentArray(TransportFuels);
    // Intensity and distance also reach the rows, whose default fuel use is worked out from them
    // (see RowsUseDistance).
    EnergyIntensity->AddDependentArray(TransportFuels);
    Distance->AddDependentArray(TransportFuels);
}

TElementFactory TElemTransport::ElementClass() const
{
    return &ElementFactory<TElemTransport>;
}

TExtended TElemTransport::TransportFuelEmissions()
{
    TExtended sum = 0;
    for (const TvykTransportFuel *row : TransportFuels->Rows<TvykTransportFuel>())
        sum += row->Emissions();
    return sum;
}

TExtended TElemTransport::ModuleTotal()
{
    return TransportFuelEmissions();
}

TExtended TElemTransport::Yield()
{
    return Efficiency->AsFloat();
}

bool TElemTransport::RowsUseDistance()
{
    for (const TvykTransportFuel *row : TransportFuels->Rows<TvykTransportFuel>())
        if (row->FuelUsed->IsDefault() && row->FuelUsedFromDistance())
            return true;
    return false;
}

bool TElemTransport::EntersFigures(const TVYKProperty *property)
{
    // Distance, intensity and mode only give the defaults of the rows' fuel
    // use and fuel: rows the user filled in take nothing from them.
    if (property == Distance || property == EnergyIntensity)
        return RowsUseDistance();
    if (property == Mode) {
        for (const TvykTransportFuel *row : TransportFuels->Rows<TvykTransportFuel>())
            if (row->FuelType->IsDefault() || row->FuelUsed->IsDefault())
                return true;
        return false;
    }
    return TElement::EntersFigures(property);
}

const TVYKProperty *TElemTransport::DefaultWithoutFigure(QString &source)
{
    // A mode whose energy intensity is for the user to give (none is
    // published for it) would make every row's default fuel use 0.
    // The mode's column is looked for last: the look-up costs more than
    // the rows' own answer, and rows the user filled in need none.
    if (!EnergyIntensity->IsDefault() || EnergyIntensity->DefaultAccepted() || !RowsUseDistance() ||
        ItemColumnNumber(Mode, QStringLiteral("EnergyIntensity")) > 0)
        return nullptr;
    // The source names the mode by its text, and the caller gets EnergyIntensity as the default
    // that lacks a figure.
    source = QStringLiteral("the transport mode \"") + Mode->ItemText() + QLatin1Char('"');
    return EnergyIntensity;
}

QString TElemTransport::FieldText(const QString &name, bool display)
{
    // This computed field is the sum of the rows' emissions to three significant figures.
    if (name.compare(QStringLiteral("EmissionsTransportFuel"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), TransportFuelEmissions());
    return TElement::FieldText(name, display);
}

bool TElemTransport::OwnCountryGuid(QString &guid)
{
    return OwnUserCountryGuid(CountryOrigin, guid);
}

QString TElemTransport::CountryFromUpstream(const QString &upstreamGuid)
{
    return UpstreamOrProjectCountryGuid(this, upstreamGuid);
}

bool TElemTransport::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    // Both calls run before the results are combined, so the country is applied even when the base
    // already applied something; || on the calls themselves would skip it.
    const bool inherited = TElement::ApplyInheritedDefaults(version, force, filter);
    const bool country = ApplyInheritedCountry(this, CountryOrigin, force);
    return inherited || country;
}

int TElemTransport::AccuracyLevel()
{
    // A module judged to hold only default key data reports level 0, whatever accuracy level was
    // entered.
    return KeyDataDefault() ? 0 : ModuleAccuracyLevel->AsInteger();
}

bool TElemTransport::TransportKeyDataDefault(bool defaultBefore2011)
{
    const int methodology = MethodologyOf(this);
    // Methodologies for which KeyDataAlwaysDefault holds count as default, and before 2011 so does
    // a caller passing true.
    if (KeyDataAlwaysDefault(methodology) || (methodology < mtRedReady2011 && defaultBefore2011))
        return true;
    const bool keyDefault = Distance->IsDefault() && EnergyIntensity->IsDefault() && Mode->IsDefault();
    // Before 2011 only distance, intensity and mode decide; from then on efficiency and the rows
    // must also be default, so e.g. a user-set efficiency makes key data not default.
    if (methodology < mtRedReady2011)
        return keyDefault;
    return keyDefault && Efficiency->IsDefault() && TransportFuels->IsDefault();
}

QString TElemTransport::HintHeader() const
{
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionText() +
           QStringLiteral("<br><br>") + HintLine(CountryOrigin->Caption(), CountryOrigin->ItemText()) +
           HintLineWithBaseUnit(Distance) + HintLine(Mode->Caption(), Mode->ItemText()) + QStringLiteral("<i>") +
           DescriptionProp()->AsText() + QStringLiteral("</i><br>");
}

QString TElemTransport::ResultsHint()
{
    return OutputResultsHint(this, QStringLiteral("Contribution of this module to fuel chain: <b>"));
}

void RegisterTransportClasses()
{
    TClassRegistry &registry = TClassRegistry::Global();
    // Registers the base transport, the three specialised transports and the transport fuel row
    // class by their type names.
    registry.RegisterElementClass(QStringLiteral("Transport"), &ElementFactory<TElemTransport>);
    registry.RegisterElementClass(QStringLiteral("FeedstockTrans"), &ElementFactory<TElemFeedstockTrans>);
    registry.RegisterElementClass(QStringLiteral("LiquidFuelTrans"), &ElementFactory<TElemLiquidFuelTrans>);
    registry.RegisterElementClass(QStringLiteral("GaseousFuelTrans"), &ElementFactory<TElemGaseousFuelTrans>);
    registry.RegisterRowClass(QStringLiteral("TransportFuel"), &RowFactory<TvykTransportFuel>);
}
