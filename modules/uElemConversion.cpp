/*
 * Gathers what the conversion plants share: it creates the common properties, wires the
 * electricity factor and the co-product check after creation, and works out the terms each plant's
 * total draws on. The chemical, fuel and co-product terms are summed row by row through SumRows.
 * The allocation factor splits emissions between the product and its co-products by market value
 * and energy content. It is kept per reading, so a plant's total and the chain's walk compute it
 * once. Inherited defaults run the element's step and then the country, and for the plants they
 * also complete the caller's filter with the product.
 */
#include "uElemConversion.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"
#include "uElemConversion1.h"
#include "uElemConversion2.h"
#include "uElemConversion3.h"
#include "uElemConversionETBE.h"
#include "uElemFuelChain.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"
#include "uKeptAnswers.h"
#include "uvykChemical.h"
#include "uvykCoproduct.h"
#include "uvykFuelperbiofuel.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Below this a denominator counts as zero.
constexpr TExtended kZero = 1e-12L;

// A plant's allocation factor, kept on the plant in a reading: its total and
// the chain's walk both ask for it.
constexpr TKeptKind kAllocationFactors{"a conversion plant's allocation factor", TChanges::All(),
                                       TKeptKind::sInReading};

// Row is best the table's own row class, not a base of it: the table then
// knows its rows' class at once, without a cast.
template <class Row>
TExtended SumRows(const TVYKArray *table, TExtended (Row::*term)() const)
{
    // Each row's term is read through a pointer to a member of the row class, so one loop serves
    // the emissions, credit, market value and energy sums.
    TExtended sum = 0;
    for (const Row *row : table->Rows<Row>())
        sum += (row->*term)();
    return sum;
}

} // namespace

// ---------------------------------------------------------------------------
// Properties

void TElemConversion::CreateProperties()
{
    // The base plant keeps PlantYield in its place in the shared set; the plants that register
    // their yield or losses first pass false.
    CreatePlantProperties(true);
}

TVYKfloatWithUnit *TElemConversion::NewPlantYield()
{
    return AddFloatWithUnit({.name = u"PlantYield"_s,
                             .caption = u"Plant yield"_s,
                             .tolerance = u"%30"_s,
                             .unitSpec = u"1:(output)?(input)"_s,
                             .unit = UnitOf<TVYKUnitMassPerMass>});
}

void TElemConversion::CreateLossesProperties(TVYKfloatWithUnit *&losses, TVYKfloatWithUnit *&lossesEF)
{
    losses = AddFloatWithUnit({.name = u"Losses"_s,
                               .caption = u"Methane losses"_s,
                               .tolerance = u"%50"_s,
                               .unitSpec = u"0.1:(CO2e)?(biofuel)"_s,
                               .unit = UnitOf<TVYKUnitMassPerEnergy>});
    // "0%" is no tolerance: a tolerance begins with "%".
    lossesEF = AddFloatWithUnit({.name = u"LossesEF"_s,
                                 .caption = u"Methane losses emissions factor"_s,
                                 .tolerance = u"0%"_s,
                                 .unitSpec = u"0:(CO2e)?(CH4)"_s,
                                 .unit = UnitOf<TVYKUnitMassPerMass>});
}

void TElemConversion::CreatePlantProperties(bool withPlantYield)
{
    AllReportedDataActual = AddBoolean(
        {.name = u"AllReportedDataActual"_s, .caption = u"All data reported in this module are actual data"_s});
    CarbonCapture = AddFloat({.name = u"CarbonCapture"_s, .caption = u"Carbon capture & Replacement / Storage"_s});
    Chemicals = AddArray(QStringLiteral("Chemicals"), QString(), &RowFactory<TvykChemical>);
    ConvConservativeFactor = AddFloat({.name = u"ConvConservativeFactor"_s});
    ConvProduct = AddList<TvykConvProduct>({.name = u"ConvProduct"_s, .caption = u"Product produced by this module"_s});
    Coproducts = AddArray(QStringLiteral("Coproducts"), QString(), &RowFactory<TvykCoproduct>);
    CountryOrigin = AddList<TvykCountry>({.name = u"CountryOrigin"_s, .caption = u"Conversion country of origin"_s});
    DefaultAccuracyLevel =
        AddInteger({.name = u"DefaultAccuracyLevel"_s, .caption = u"default module accuracy level"_s});
    ElectricityEF = AddFloatWithUnit(ElectricityEFSpec());
    ElectricityUsed = AddFloatWithUnit({.name = u"ElectricityUsed"_s,
                                        .caption = u"Amount of electricity used"_s,
                                        .tolerance = u"%30"_s,
                                        .unitSpec = u"0:(Electricity)?(output)"_s,
                                        .unit = UnitOf<TVYKUnitEnergyPerMass>});
    Fuelperbiofuels = AddArray(QStringLiteral("Fuelperbiofuels"), QString(), &RowFactory<TvykFuelperbiofuel>);
    IntroductionText = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
    ModuleAccuracyLevel = AddInteger({.name = u"ModuleAccuracyLevel"_s, .caption = u"Accuracy level"_s});
    // Callers that pass false create PlantYield themselves, and each plant here does so before
    // this call.
    if (withPlantYield)
        PlantYield = NewPlantYield();
    ProductMV = AddFloat({.name = u"ProductMV"_s});
    WarnIfAllDefaultProp =
        AddBoolean({.name = u"WarnIfAllDefault"_s, .caption = u"If true, User must fill all values."_s});
}

void TElemConversion::AfterCreate()
{
    // The element's own after-create step runs first, before the plant adds its relations and
    // handlers.
    TElement::AfterCreate();
    plant::WireElectricityFactor(this, CountryOrigin, ElectricityEF);
    ElectricityUsed->AddRelatedArray(Fuelperbiofuels, QStringLiteral("Fuel per biofuels"));
    // A zero allocation denominator is shown on the product it concerns.
    ConvProduct->Handlers().OnValidate = [this](TVYKProperty *, QString &message) {
        // The handler returns false when the allocation is complete, and true with the message set
        // when the factor fell back on 1.
        if (!AllocationIncomplete())
            return false;
        message = QStringLiteral("The co-product allocation is incomplete: the energy contents or market values "
                                 "sum to zero, so all emissions are allocated to the product.");
        return true;
    };
}

void TElemConversion::RelateYieldToCoproducts(TVYKProperty *yield)
{
    yield->AddRelatedArray(Coproducts, QStringLiteral("Coproducts yield"));
}

bool TElemConversion::CheckElectricityFactor(const TVYKProperty *factor, QString &message) const
{
    // RFNBO hydrogen plants use renewable electricity of their own.
    const QString fuel = plant::ChainFuelTypeText(const_cast<TElemConversion *>(this));
    // For RFNBO hydrogen the base check is skipped: the message is cleared and false is returned.
    if (IsRFNBOHydrogen(fuel)) {
        message.clear();
        return false;
    }
    return TElement::CheckElectricityFactor(factor, message);
}

// ---------------------------------------------------------------------------
// Country and defaults

bool TElemConversion::OwnCountryGuid(QString &guid)
{
    return OwnUserCountryGuid(CountryOrigin, guid);
}

QString TElemConversion::CountryFromUpstream(const QString &upstreamGuid)
{
    return plant::CountryFromUpstreamOf(this, CountryOrigin, upstreamGuid);
}

bool TElemConversion::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    const bool changed = TElement::ApplyInheritedDefaults(version, force, filter);
    // The country step sits on the left of ||, so it runs even when the element's step already
    // changed something; the result is true if either step did.
    return ApplyInheritedCountry(this, CountryOrigin, force) || changed;
}

bool TElemConversion::ApplyPlantInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    // The call is qualified because an unqualified one would dispatch to the plant's own
    // ApplyInheritedDefaults, which calls this method again.
    const bool changed = TElemConversion::ApplyInheritedDefaults(version, force, filter);
    // The filter is the caller's record, completed here with the plant's product.
    const QString product = ConvProduct->AsText();
    // The product goes into the filter only when this defaults version knows its guid; otherwise
    // the filter's product is emptied.
    const_cast<TFilterGUID &>(filter).ConvProduct =
        ConvProduct->IndexOfGuid(product, version) >= 0 ? product : QString();
    return changed;
}

// ---------------------------------------------------------------------------
// Chain facts

int TElemConversion::Methodology()
{
    return MethodologyOf(this);
}

QString TElemConversion::ChainFuelTypeText()
{
    return plant::ChainFuelTypeText(this);
}

TExtended TElemConversion::ChainLHVPerKg()
{
    TElemFuelChain *chain = plant::ChainOf(this);
    return chain ? chain->FuelLHVPerKg() : 1.0L;
}

bool TElemConversion::FuelTypeKnown()
{
    TElemFuelChain *chain = plant::ChainOf(this);
    // Without a fuel chain upstream there is no fuel to check, so the plant counts as known.
    if (!chain)
        return true;
    TDefVersion *version = DefaultsVersion();
    if (!version)
        return false;
    int index = -1;
    // In the chain's own version the chain's list keeps the item's row.
    TDefMap *map = chain->DefaultsVersion() == version ? chain->FuelTypeProduced->ItemRow(index) : nullptr;
    if (!map) {
        map = version->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
        index = map->IndexOfGuid(chain->FuelTypeProduced->AsText());
    }
    // The fuel is known only when its guid is found and the item's column 1 text is not empty.
    return index >= 0 && !map->ItemText(index, 1).isEmpty();
}

bool TElemConversion::AllShowDefaults(std::initializer_list<const TVYKProperty *> properties,
                                      std::initializer_list<const TVYKArray *> tables)
{
    // Any property or table edited away from its default makes the answer false; empty lists give
    // true.
    for (const TVYKProperty *p : properties)
        if (!p->IsDefault())
            return false;
    for (const TVYKArray *t : tables)
        if (!t->IsDefault())
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Terms

TExtended TElemConversion::ElectricityEmissions()
{
    // Factor times amount in extended precision; for example 0.5 × 200 gives 100.
    return TExtended(ElectricityEF->AsFloat()) * TExtended(ElectricityUsed->AsFloat());
}

TExtended TElemConversion::ChemicalEmissions()
{
    return SumRows<TvykChemical>(Chemicals, &TvykChemical::RowEmissions);
}

TExtended TElemConversion::FuelEmissions()
{
    return SumRows<TvykFuelperbiofuel>(Fuelperbiofuels, &TvykFuelperbiofuel::RowEmissions);
}

TExtended TElemConversion::CoproductCredits()
{
    // The row class is deduced from the member pointer.
    return SumRows(Coproducts, &TvykCoproduct::CreditTerm);
}

TExtended TElemConversion::ProductEnergyContent()
{
    return ItemColumnNumber(ConvProduct, QStringLiteral("EnergyContent"));
}

TExtended TElemConversion::AllocationFactorOf(bool &incomplete)
{
    // The plant's total and the chain's walk both ask for it in one reading.
    const quint64 reading = kAllocationFactors.Now();
    // A reading of 0 means none is open, so nothing kept is used. Otherwise a factor kept under
    // the same serial is returned together with its incomplete flag.
    if (reading && m_allocationReading == reading) {
        incomplete = m_allocationIncomplete;
        return m_allocation;
    }
    const TExtended allocation = ComputeAllocationFactor(incomplete);
    // The result is kept only when the kept kind allows it for this reading.
    if (kAllocationFactors.MayKeep(reading)) {
        m_allocation = allocation;
        m_allocationIncomplete = incomplete;
        m_allocationReading = reading;
    }
    return allocation;
}

TExtended TElemConversion::ComputeAllocationFactor(bool &incomplete)
{
    incomplete = false;
    TExtended mv = ProductMV->AsFloat();
    // A zero market value counts as 1, so the market-value share still weighs against the
    // co-products.
    if (mv == 0)
        mv = 1;
    const TExtended e = ProductEnergyContent();
    const TExtended sumMV = SumRows(Coproducts, &TvykCoproduct::MarketValueTerm);
    const TExtended sumE = SumRows(Coproducts, &TvykCoproduct::EnergyTerm);
    // Without the product's energy content, the product gets nothing when the co-products carry
    // energy and everything when they carry none.
    if (e == 0)
        return sumE != 0 ? 0.0L : 1.0L;
    // Negative values can cancel a share out; all emissions then stay with
    // the product rather than turning into an infinite factor.
    if (std::fabs(mv + sumMV) < kZero || std::fabs(e + sumE) < kZero) {
        incomplete = true;
        return 1;
    }
    // Market-value share times energy share. For example, mv 100, co-product values 25, e 37 and
    // co-product energy 37 give 0.8 × 0.5 = 0.4.
    return (mv / (mv + sumMV)) * e / (e + sumE);
}

TExtended TElemConversion::AllocationFactor()
{
    bool incomplete = false;
    return AllocationFactorOf(incomplete);
}

bool TElemConversion::AllocationIncomplete()
{
    bool incomplete = false;
    AllocationFactorOf(incomplete);
    return incomplete;
}

TExtended TElemConversion::ConservativeFactor()
{
    TDefVersion *version = DefaultsVersion();
    // If a defaults version's methodology asks about actual data, the user's AllReportedDataActual
    // answer decides. Otherwise KeyDataDefault decides.
    const bool notAllActual =
        version && AllDataActualAsked(version->Methodology()) ? !AllReportedDataActual->AsBoolean() : KeyDataDefault();
    const TExtended factor = ConvConservativeFactor->AsFloat();
    // The stored factor applies only to data that is not all actual, and only when it is positive;
    // otherwise the result is 1.
    return notAllActual && factor > 0 ? factor : 1.0L;
}

int TElemConversion::AccuracyLevel()
{
    // Actual key data use the level the user set. Default data use 0 before mtRedReady2011 and the
    // default level from then on.
    if (!KeyDataDefault())
        return ModuleAccuracyLevel->AsInteger();
    return Methodology() < mtRedReady2011 ? 0 : DefaultAccuracyLevel->AsInteger();
}

// ---------------------------------------------------------------------------
// Hints and report values

QString TElemConversion::HintHeader() const
{
    QString hint = QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionProp()->AsText() +
                   QStringLiteral("<br><br>") + HintLine(CountryOrigin->Caption(), CountryOrigin->ItemText());
    const QString product = HintLine(ConvProduct->Caption(), ConvProduct->ItemText());
    // The lines after the country depend on the kind. Plants 1 and 2 show product and yield, plant
    // 3 shows only its yield, and ETBE shows product and EthanolInput when that property exists as
    // a float with unit.
    switch (Kind()) {
    case TKind::Conversion1:
    case TKind::Conversion2:
        hint += product + HintLineWithBaseUnit(PlantYield);
        break;
    case TKind::Conversion3:
        hint += HintLineWithBaseUnit(PlantYield);
        break;
    case TKind::ConversionETBE:
        if (auto *ethanol = dynamic_cast<const TVYKfloatWithUnit *>(FindProperty(QStringLiteral("EthanolInput"))))
            hint += product + HintLineWithBaseUnit(ethanol);
        break;
    default:
        break;
    }
    return hint + QStringLiteral("<i>") + DescriptionProp()->AsText() + QStringLiteral("</i><br>");
}

QString TElemConversion::ResultsHint()
{
    return plant::ResultsHintOf(this, false);
}

QString TElemConversion::FieldText(const QString &name, bool display)
{
    // Names match without regard to case; unmatched names fall through to the element's own
    // fields.
    auto is = [&name](const char *n) { return SameTextIgnoringCase(name, n); };
    if (is("EmissionsElectricity"))
        return plant::Sig3(ElectricityEmissions());
    if (is("EmissionsChemicals"))
        return plant::Sig3(ChemicalEmissions());
    if (is("EmissionsFuelperbiofuels"))
        return plant::Sig3(FuelEmissions());
    // Shown as a percentage, so a factor of 0.4 reads "40%".
    if (is("CoproductAllocationFactor"))
        return plant::Sig3(AllocationFactor() * 100) + QLatin1Char('%');
    if (is("CoproductCredit"))
        return plant::Sig3(CoproductCredits());
    // The conservative factor is shown with two significant digits, unlike the three used for the
    // other terms.
    if (is("ConservativeFactor"))
        return FormatSignificant(2, QStringLiteral("0"), ConservativeFactor());
    return TElement::FieldText(name, display);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterConversionClasses()
{
    // Each name is bound to the factory that builds its element or row class.
    TClassRegistry &registry = TClassRegistry::Global();
    registry.RegisterElementClass(QStringLiteral("Conversion"), &ElementFactory<TElemConversion>);
    registry.RegisterElementClass(QStringLiteral("Conversion1"), &ElementFactory<TElemConversion1>);
    registry.RegisterElementClass(QStringLiteral("Conversion2"), &ElementFactory<TElemConversion2>);
    registry.RegisterElementClass(QStringLiteral("Conversion3"), &ElementFactory<TElemConversion3>);
    registry.RegisterElementClass(QStringLiteral("ConversionETBE"), &ElementFactory<TElemConversionETBE>);
    registry.RegisterRowClass(QStringLiteral("Chemical"), &RowFactory<TvykChemical>);
    registry.RegisterRowClass(QStringLiteral("Fuelperbiofuel"), &RowFactory<TvykFuelperbiofuel>);
    registry.RegisterRowClass(QStringLiteral("CoProduct"), &RowFactory<TvykCoproduct>);
}
