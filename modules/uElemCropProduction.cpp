/*
 * Implements the crop production module. It registers its properties, then hooks the default,
 * incompleteness and hint handlers in AfterCreate, and it finds the fuel chain upstream to get the
 * feedstock and the NUTS2 cultivation values. CultImpactCalcType chooses the source of the
 * cultivation data: the module's own inputs, a NUTS2 lookup through the chain, or regional
 * averages. CropYieldInUse and CultImpactInUse follow that choice, and they feed both the land-use
 * change term and the report fields. ModuleTotal sums six per-tonne terms, FieldText exposes
 * computed values to reports by name, and RegisterCropProductionClasses registers the element and
 * row classes under their type names.
 */
#include "uElemCropProduction.h"

#include "uElemCropProduction1.h"
#include "uElemCropProduction2.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uHelpers.h"
#include "uModuleSupport.h"
#include "uvykFertiliser.h"
#include "uvykFuelperhectare.h"
#include "uvykOtherInput.h"
#include "uvykResidue.h"

using namespace Qt::StringLiterals;

namespace {

// Feedstocks the methodology treats apart: an N-fixing crop whose soil N2O
// is added to the fertiliser terms, and a waste that needs no fertiliser data.
const QString kNFixingFeedstock = QStringLiteral("14664C91-AE75-4E52-81F0-BE54B6E02A2A");
const QString kNoFertiliserFeedstock = QStringLiteral("06595B4A-030B-4673-ADE8-42AD39C41C97");

// Every Emissions* report field is formatted through this helper to three significant figures.
QString FS(TExtended x)
{
    return FormatSignificant(3, QStringLiteral("0"), x);
}

// A null or empty table gives 0. Otherwise the result is the sum of each row's Emissions(); rows
// of 10, 20 and 5 give 35.
TExtended SumRows(const TVYKArray *table)
{
    TExtended sum = 0;
    if (!table)
        return sum;
    for (const TCultivationRow *row : table->Rows<TCultivationRow>())
        sum += row->Emissions();
    return sum;
}

} // namespace

// ---------------------------------------------------------------------------
// Properties

void TElemCropProduction::CreateProperties()
{
    // The properties are created in a separate protected method so that subclasses can build the
    // same common set.
    CreateCommonProperties();
}

void TElemCropProduction::CreateCommonProperties()
{
    // The crop yield is the divisor of the pesticide and N2O per-tonne terms.
    FCropYield = AddFloatWithUnit({.name = u"CropYield"_s,
                                   .caption = u"Crop yield"_s,
                                   .tolerance = u"%30"_s,
                                   .unitSpec = u"1:(feedstock)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerArea>});
    // The rows of these three arrays are summed by SumRows into the fertiliser, fuel and
    // other-input terms.
    FFertilisers = AddArray(QStringLiteral("Fertilisers"), QString(), &RowFactory<TvykFertiliser>);
    FFuelperhectares = AddArray(QStringLiteral("Fuelperhectares"), QString(), &RowFactory<TvykFuelperhectare>);
    FIntroductionText = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
    FLandUseChangeImpact = AddFloatWithUnit({.name = u"LandUseChangeImpact"_s,
                                             .caption = u"Emissions from changes in land use"_s,
                                             .unitSpec = u"0:(CO2e)"_s,
                                             .unit = UnitOf<TVYKUnitMassPerArea>});
    FModuleAccuracyLevel = AddInteger({.name = u"ModuleAccuracyLevel"_s, .caption = u"Accuracy level"_s});
    FN2OEmissionsRate = AddFloatWithUnit({.name = u"N2OEmissionsRate"_s,
                                          .caption = u"Rate of nitrous oxide (N2O) emissions per hectare"_s,
                                          .unitSpec = u"0:(CO2e)"_s,
                                          .unit = UnitOf<TVYKUnitMassPerArea>});
    // N2ODefaultRate reads the database's text back.
    FN2OEmissionsRate->KeepLastDefaultText();
    // The module's own NUTS2 values are read only when the chain reports NUTS2 as not applicable.
    FNUTS2CropYield = AddFloatWithUnit({.name = u"NUTS2CropYield"_s,
                                        .caption = u"NUTS2 Crop yield"_s,
                                        .unitSpec = u"1:(feedstock)"_s,
                                        .unit = UnitOf<TVYKUnitMassPerArea>});
    FNUTS2CultImpact = AddFloatWithUnit({.name = u"NUTS2CultImpact"_s,
                                         .caption = u"NUTS2 cultivation impact"_s,
                                         .unitSpec = u"2:(CO2e)?(feedstock)"_s,
                                         .unit = UnitOf<TVYKUnitMassPerMass>});
    // The stored integer is cast to TCultImpactCalcType: 0 means calculate, 1 means lookup, 2
    // means regional averages.
    FNUTS2CultImpactCalcType =
        AddInteger({.name = u"NUTS2CultImpactCalcType"_s,
                    .caption = u"Calculate impact using lookups, regional average or calculation"_s});
    FOtherInputs = AddArray(QStringLiteral("OtherInputs"), QString(), &RowFactory<TvykOtherInput>);
    FPesticide = AddFloatWithUnit({.name = u"Pesticide"_s,
                                   .caption = u"Pesticide application rate"_s,
                                   .tolerance = u"%30"_s,
                                   .unitSpec = u"0:(active ingredient)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerArea>});
    FPesticideEF = AddFloatWithUnit({.name = u"PesticideEF"_s,
                                     .caption = u"Pesticide emissions factor"_s,
                                     .tolerance = u"%15"_s,
                                     .unitSpec = u"0:(CO2e)?(active ingredient)"_s,
                                     .unit = UnitOf<TVYKUnitMassPerMass>});
    // The Ref and Act lists describe the reference and the actual land use that the land-use
    // change calculation compares.
    FR09LUCalcType = AddInteger({.name = u"R09LUCalcType"_s, .caption = u"Land use calculation type"_s});
    FR09LUClimateRegion =
        AddList<TvykR09LUClimateRegion>({.name = u"R09LUClimateRegion"_s, .caption = u"Climate Region"_s});
    FR09LUContinentAct =
        AddList<TvykR09LUContinent>({.name = u"R09LUContinentAct"_s, .caption = u"Actual Continent"_s});
    FR09LUContinentRef =
        AddList<TvykR09LUContinent>({.name = u"R09LUContinentRef"_s, .caption = u"Reference Continent"_s});
    FR09LUCropInputAct =
        AddList<TvykR09LUCropInput>({.name = u"R09LUCropInputAct"_s, .caption = u"Actual Input to land"_s});
    FR09LUCropInputRef =
        AddList<TvykR09LUCropInput>({.name = u"R09LUCropInputRef"_s, .caption = u"Reference Input to land"_s});
    FR09LUCropManagementAct = AddList<TvykR09LUCropManagement>(
        {.name = u"R09LUCropManagementAct"_s, .caption = u"Actual Land management practice"_s});
    FR09LUCropManagementRef = AddList<TvykR09LUCropManagement>(
        {.name = u"R09LUCropManagementRef"_s, .caption = u"Reference Land management practice"_s});
    FR09LUDomain = AddList<TvykR09LUDomain>({.name = u"R09LUDomain"_s, .caption = u"Domain"_s});
    FR09LUEcologicalZoneAct =
        AddList<TvykR09LUEcologicalZone>({.name = u"R09LUEcologicalZoneAct"_s, .caption = u"Actual Ecological zone"_s});
    FR09LUEcologicalZoneRef = AddList<TvykR09LUEcologicalZone>(
        {.name = u"R09LUEcologicalZoneRef"_s, .caption = u"Reference Ecological zone"_s});
    FR09LULandUseAct = AddList<TvykR09LULandUse>(
        {.name = u"R09LULandUseAct"_s, .caption = u"Additional information on actual land use"_s});
    FR09LULandUseRef = AddList<TvykR09LULandUse>(
        {.name = u"R09LULandUseRef"_s, .caption = u"Additional information on land use in January 2008"_s});
    FR09LULandUseTypeAct = AddList<TvykR09LULandUseType>({.name = u"R09LULandUseTypeAct"_s});
    FR09LULandUseTypeRef = AddList<TvykR09LULandUseType>({.name = u"R09LULandUseTypeRef"_s});
    FR09LUSoilType = AddList<TvykR09LUSoilType>({.name = u"R09LUSoilType"_s, .caption = u"Soil type"_s});
    // These two regional averages are used when the calculation type is ByAverages.
    FRegionalAverageCropYield = AddFloatWithUnit({.name = u"RegionalAverageCropYield"_s,
                                                  .caption = u"Regional average crop yield"_s,
                                                  .unitSpec = u"1:(feedstock)"_s,
                                                  .unit = UnitOf<TVYKUnitMassPerArea>});
    FRegionalAverageCultImpact = AddFloatWithUnit({.name = u"RegionalAverageCultImpact"_s,
                                                   .caption = u"Regional average cultivation impact"_s,
                                                   .unitSpec = u"2:(CO2e)?(feedstock)"_s,
                                                   .unit = UnitOf<TVYKUnitMassPerMass>});
    FWarnIfAllDefault =
        AddBoolean({.name = u"WarnIfAllDefault"_s, .caption = u"If true, User must fill all values."_s});
    // This value appears only in the crop yield's hint, so EntersFigures excludes it.
    FYieldMoistureContent = AddFloatWithUnit({.name = u"YieldMoistureContent"_s,
                                              .caption = u"What moisture content the default yield assumes"_s,
                                              .unit = UnitOf<TVYKUnitMassPerMass>});
}

void TElemCropProduction::AfterCreate()
{
    // The base AfterCreate runs before the handlers are attached. The handlers capture this, so
    // they are tied to this element.
    TElement::AfterCreate();
    // The N2O rate's default is computed on each request from the fertiliser rows and the database
    // text.
    FN2OEmissionsRate->Handlers().OnGetDefault = [this](TVYKProperty *) { return QVariant(N2ODefaultRate()); };
    FLandUseChangeImpact->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(LandUseChangeImpactDefault());
    };
    // N2O is made a dependent of the fertilisers, so a change to the fertilisers reaches the N2O
    // rate, whose default derives from them.
    FFertilisers->AddDependent(FN2OEmissionsRate);
    FCropYield->AddRelatedArray(FFertilisers, QStringLiteral("Fertilisers Rate"));
    // The crop yield and the fertiliser array share one incompleteness rule.
    FCropYield->Handlers().OnIsIncomplete = [this](TVYKProperty *) { return FertiliserDataIncomplete(); };
    FFertilisers->OnIsIncomplete = [this](const TVYKArray *) { return FertiliserDataIncomplete(); };
    FCropYield->Handlers().OnFormatHint = [this](TVYKProperty *property, int part, QString &text) {
        CropYieldHintPart(property, part, text);
    };
}

TElementFactory TElemCropProduction::ElementClass() const
{
    return &ElementFactory<TElemCropProduction>;
}

// ---------------------------------------------------------------------------
// The chain above

TVYKList *TElemCropProduction::FeedstockProperty()
{
    // The search starts at the module itself. The result is null when no chain is found or the
    // chain is of neither known chain type.
    auto *chain = CastDown<TElemFuelChain, TElemFuelChain1, TElemFuelChain2>(FindUpstream(ksFuelChains, true));
    return chain ? chain->FeedstockType : nullptr;
}

QString TElemCropProduction::FeedstockGuid()
{
    const TVYKList *feedstock = FeedstockProperty();
    // Without a feedstock the GUID is empty, so it matches neither special feedstock constant.
    return feedstock ? feedstock->AsText() : QString();
}

int TElemCropProduction::Methodology()
{
    TDefVersion *version = DefaultsVersion();
    return version ? version->Methodology() : -1;
}

// ---------------------------------------------------------------------------
// Per-tonne terms and totals

TExtended TElemCropProduction::FuelEmissions()
{
    return SumRows(FFuelperhectares);
}

TExtended TElemCropProduction::OtherInputEmissions()
{
    return SumRows(FOtherInputs);
}

TExtended TElemCropProduction::FertiliserEmissions()
{
    return SumRows(FFertilisers);
}

TExtended TElemCropProduction::PesticideEmissions()
{
    const double yield = FCropYield->AsFloat();
    // A zero yield gives 0 instead of dividing. For example, 2 kg/ha of pesticide with an EF of 10
    // and a yield of 4 gives 5 per tonne.
    return yield == 0.0 ? 0.0L : TExtended(FPesticide->AsFloat()) * FPesticideEF->AsFloat() / yield;
}

TExtended TElemCropProduction::N2OEmissions()
{
    const double yield = FCropYield->AsFloat();
    // For example, a rate of 400 per ha and a yield of 8 give 50 per tonne.
    return yield == 0.0 ? 0.0L : TExtended(FN2OEmissionsRate->AsFloat()) / yield;
}

TExtended TElemCropProduction::LandUseChangeEmissions()
{
    // Unlike the pesticide and N2O terms, which use FCropYield, land-use change uses the yield of
    // the chosen source: NUTS2 or the regional average.
    return LandUseChangePerTonne(CropYieldInUse());
}

TExtended TElemCropProduction::CalculatedTotal()
{
    // The six terms are summed in TExtended so the running total keeps its extended precision.
    TExtended total = FuelEmissions();
    total += FertiliserEmissions();
    total += OtherInputEmissions();
    total += PesticideEmissions();
    total += N2OEmissions();
    total += LandUseChangeEmissions();
    return total;
}

TExtended TElemCropProduction::ModuleTotal()
{
    return CalculatedTotal();
}

// ---------------------------------------------------------------------------
// Which cultivation values are used

TCultImpactCalcType TElemCropProduction::CultImpactCalcType()
{
    // Before NUTS2 data apply, the type is forced to ByGHGcalc. After that, the stored integer is
    // cast as it stands, so values outside 0 to 2 reach the callers.
    return !NUTS2DataApply(Methodology()) ? TCultImpactCalcType::ByGHGcalc
                                          : TCultImpactCalcType(FNUTS2CultImpactCalcType->AsInteger());
}

TExtended TElemCropProduction::CropYieldInUse()
{
    switch (CultImpactCalcType()) {
    case TCultImpactCalcType::ByLookup: {
        TExtended impact = 0, yield = 0;
        // A failed lookup gives a yield of 0.
        return ChainNUTS2Values(impact, yield) ? yield : 0.0L;
    }
    case TCultImpactCalcType::ByAverages:
        return FRegionalAverageCropYield->AsFloat();
    default:
        return FCropYield->AsFloat();
    }
}

TExtended TElemCropProduction::CultImpactInUse()
{
    switch (CultImpactCalcType()) {
    case TCultImpactCalcType::ByLookup: {
        TExtended impact = 0, yield = 0;
        // The success flag is ignored here. ChainNUTS2Values zeroes impact first, so a failure
        // returns 0.
        ChainNUTS2Values(impact, yield);
        return impact;
    }
    case TCultImpactCalcType::ByAverages:
        return FRegionalAverageCultImpact->AsFloat();
    default:
        // When the module calculates, no cultivation impact is taken over, because the terms come
        // from the module's own inputs.
        return 0.0L;
    }
}

bool TElemCropProduction::ChainNUTS2Values(TExtended &impact, TExtended &yield)
{
    // Both outputs are zeroed first, so every false return leaves them at 0.
    impact = 0;
    yield = 0;
    if (!Owner())
        return false;
    TDefVersion *version = DefaultsVersion();
    TElemFuelChain *chain = UpstreamChain();
    // The lookup needs a version whose methodology uses NUTS2 data, and it needs a chain.
    if (!version || !NUTS2DataApply(version->Methodology()) || !chain)
        return false;
    return chain->NUTS2CultivationValues(impact, yield);
}

bool TElemCropProduction::NUTS2NotApplicable()
{
    TElemFuelChain *chain = UpstreamChain();
    if (!chain)
        return true;
    int code = 0, effectiveCode = 0;
    // A missing chain counts as not applicable. Otherwise only the chain's state value 2 does; the
    // two codes that the call fills are discarded.
    return chain->NUTS2State(chain->Methodology(), code, effectiveCode) == 2;
}

bool TElemCropProduction::CultivationValues(TExtended &impact, TExtended &yield)
{
    impact = 0;
    // This reads the stored choice directly, without the methodology gate in CultImpactCalcType.
    // Impact is zeroed here; yield is set only in the three known cases.
    switch (TCultImpactCalcType(FNUTS2CultImpactCalcType->AsInteger())) {
    case TCultImpactCalcType::ByGHGcalc:
        yield = FCropYield->AsFloat();
        return true;
    case TCultImpactCalcType::ByLookup:
        // When the chain says NUTS2 does not apply, the module's own NUTS2 fields supply the
        // values.
        if (NUTS2NotApplicable()) {
            yield = FNUTS2CropYield->AsFloat();
            impact = FNUTS2CultImpact->AsFloat();
            return true;
        }
        return ChainNUTS2Values(impact, yield);
    case TCultImpactCalcType::ByAverages:
        yield = FRegionalAverageCropYield->AsFloat();
        impact = FRegionalAverageCultImpact->AsFloat();
        return true;
    default:
        // An unknown choice still reports success, with impact left at 0.
        return true;
    }
}

bool TElemCropProduction::NUTS2Values(TExtended &impact, TExtended &yield)
{
    impact = 0;
    yield = 0;
    // Nothing looked up while the module calculates (or holds no known choice).
    if (int(CultImpactCalcType()) <= int(TCultImpactCalcType::ByGHGcalc))
        return false;
    // For example, ByAverages with regional values 7 and 30 returns true, with yield 7 and impact
    // 30.
    return CultivationValues(impact, yield);
}

QString TElemCropProduction::CropYieldText()
{
    // The label names the source that CropYieldInUse takes its yield from.
    switch (CultImpactCalcType()) {
    case TCultImpactCalcType::ByLookup:
        return QStringLiteral("NUTS2 Crop yield");
    case TCultImpactCalcType::ByAverages:
        return QStringLiteral("Regional average Crop yield");
    default:
        return QStringLiteral("Crop yield");
    }
}

QString TElemCropProduction::CultImpactText()
{
    switch (CultImpactCalcType()) {
    case TCultImpactCalcType::ByLookup:
        return QStringLiteral("NUTS2 cultivation impact");
    case TCultImpactCalcType::ByAverages:
        return QStringLiteral("Regional average cultivation impact");
    default:
        // When the module calculates there is no separate cultivation impact, so the label is
        // empty.
        return QString();
    }
}

// ---------------------------------------------------------------------------
// Default suppliers and rules

double TElemCropProduction::N2ODefaultRate()
{
    // The text is the one that KeepLastDefaultText kept when the database default was last read.
    const QString databaseText = FN2OEmissionsRate->LastDefaultText();
    if (!databaseText.isEmpty()) {
        TDefVersion *version = DefaultsVersion();
        // The database text is used when there is no version, when the methodology is before
        // mtRedReady2011, or when the fertilisers are untouched. Text that cannot be parsed gives
        // 0.
        if (!version || version->Methodology() < mtRedReady2011 || FFertilisers->IsDefault())
            return StrToFloatDefInv(databaseText.trimmed(), 0.0);
    }
    // Otherwise the rate is the sum of each fertiliser row's N2O term.
    double rate = 0.0;
    for (const TvykFertiliser *row : FFertilisers->Rows<TvykFertiliser>())
        rate += row->N2OTerm();
    if (FeedstockGuid().compare(kNFixingFeedstock, Qt::CaseInsensitive) == 0)
        rate += 141.9 + FCropYield->AsFloat() * 136.851;
    return rate;
}

double TElemCropProduction::LandUseChangeImpactDefault()
{
    // Both the chain and the version are reached only through an owner, so an element without an
    // owner gets 0.
    TElemFuelChain *chain = Owner() ? UpstreamChain() : nullptr;
    TDefVersion *version = Owner() ? Owner()->DefaultsVersion() : nullptr;
    if (!chain || !version)
        return 0.0;
    // Only GUIDs of items of their lists take part; anything else stays empty.
    auto itemGuid = [version](const TVYKList *list) {
        return list->ItemIndexIn(version) < 0 ? QString() : list->AsText();
    };
    // The land-use change value is looked up by three GUIDs: land use, feedstock type and country
    // of origin. The text is trimmed and parsed, and empty or unparseable text gives 0.
    const QString text =
        version->Lookups->LookupByIdent(QStringLiteral("LandUseChangeImpact"))
            ->ValueByGuids(
                version->Maps,
                {QStringLiteral("LandUse301105"), QStringLiteral("FeedstockType"), QStringLiteral("Country")},
                {itemGuid(chain->LandUse301105), itemGuid(chain->FeedstockType), itemGuid(chain->CountryOrigin)});
    return StrToFloatDefInv(text.trimmed(), 0.0);
}

bool TElemCropProduction::FertiliserDataIncomplete()
{
    // The exempt feedstock, or fertilisers that have been edited, are never incomplete. Otherwise
    // the data are incomplete only when a crop yield was entered while the fertilisers were left
    // at their default.
    if (FeedstockGuid().compare(kNoFertiliserFeedstock, Qt::CaseInsensitive) == 0 || !FFertilisers->IsDefault())
        return false;
    return FCropYield->HasActualData();
}

void TElemCropProduction::CropYieldHintPart(TVYKProperty *property, int part, QString &text)
{
    Q_UNUSED(property);
    // Only the default-value part of the hint gets the moisture note.
    if (part != hpDefaultValue)
        return;
    const double moisture = FYieldMoistureContent->AsFloat();
    // A moisture content of 0.15 appends " at 15% moisture content". Zero or negative values add
    // nothing.
    if (moisture > 0)
        text += QStringLiteral(" at ") + FS(TExtended(moisture) * 100) + QStringLiteral("% moisture content");
}

// ---------------------------------------------------------------------------
// Key data, accuracy, warning and hint

bool TElemCropProduction::KeyDataDefault()
{
    if (KeyDataAlwaysDefault(Methodology()))
        return true;
    // All five must still be default. Pesticide, other inputs and land use are not checked here.
    return FCropYield->IsDefault() && FN2OEmissionsRate->IsDefault() && FFertilisers->IsDefault() &&
           FFuelperhectares->IsDefault() && FNUTS2CultImpactCalcType->IsDefault();
}

bool TElemCropProduction::EntersFigures(const TVYKProperty *property)
{
    // The moisture of the yield is told in the yield's hint only.
    return property != FYieldMoistureContent && TElement::EntersFigures(property);
}

int TElemCropProduction::AccuracyLevel()
{
    // Key data left at their defaults give accuracy level 0, whatever the stored level is.
    return KeyDataDefault() ? 0 : FModuleAccuracyLevel->AsInteger();
}

bool TElemCropProduction::ShowsWarning()
{
    // The checks run in order: the all-default warning, then a chosen lookup that the chain cannot
    // answer, then a land-use change that cannot be computed.
    if (WarnIfAllDefault())
        return true;
    TExtended impact = 0, yield = 0;
    if (TCultImpactCalcType(FNUTS2CultImpactCalcType->AsInteger()) == TCultImpactCalcType::ByLookup &&
        !ChainNUTS2Values(impact, yield))
        return true;
    TExtended value = 0;
    return !LandUseChangeValue(value);
}

QString TElemCropProduction::HintHeader() const
{
    // The upstream search is not const, so the const hint has to call it through a non-const
    // pointer.
    auto *self = const_cast<TElemCropProduction *>(this);
    QString hint = QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionProp()->AsText() +
                   QStringLiteral("<br><br>");
    // The feedstock line appears only when a chain exists above the module.
    if (self->UpstreamChain()) {
        if (const TVYKList *feedstock = self->FeedstockProperty())
            hint += feedstock->Caption() + QStringLiteral(": <b>") + feedstock->ItemText() + QStringLiteral("</b><br>");
    }
    hint += FCropYield->Caption() + QStringLiteral(": <b>") + FCropYield->AsText() + QLatin1Char(' ') +
            FCropYield->Unit()->BaseUnitName() + QStringLiteral(" </b><br>") + QStringLiteral("<i>") +
            DescriptionProp()->AsText() + QStringLiteral("</i><br>");
    return hint;
}

// ---------------------------------------------------------------------------
// Report values

QString TElemCropProduction::InUnit(const TVYKfloatWithUnit *property, TExtended value)
{
    return property->FormatInUnit(true, false, double(value));
}

QString TElemCropProduction::FieldText(const QString &name, bool display)
{
    // Names are matched without regard to case, and any name not handled here goes on to TElement.
    if (SameTextIgnoringCase(name, "CultImpactCalcType"))
        return QString::number(int(CultImpactCalcType()));
    if (SameTextIgnoringCase(name, "CultImpactText"))
        return CultImpactText();
    if (SameTextIgnoringCase(name, "NUTS2CultImpact"))
        return InUnit(FRegionalAverageCultImpact, CultImpactInUse());
    if (SameTextIgnoringCase(name, "LandUseCalcType"))
        return QString::number(int(LandUseCalcType()));
    if (SameTextIgnoringCase(name, "calcCropYield"))
        return InUnit(FCropYield, CropYieldInUse());
    if (SameTextIgnoringCase(name, "CropYieldText"))
        return CropYieldText();
    if (SameTextIgnoringCase(name, "calcLandUseChangeImpact")) {
        TExtended value = 0;
        // The value starts at 0, and the success flag is not checked.
        LandUseChangeValue(value);
        return InUnit(FLandUseChangeImpact, value);
    }
    if (SameTextIgnoringCase(name, "LandUseChangeImpactText")) {
        QString text;
        LandUseChangeText(text);
        return text;
    }
    if (SameTextIgnoringCase(name, "CarbonStockRef") || SameTextIgnoringCase(name, "CarbonStockAct")) {
        TExtended reference = 0, actual = 0;
        CarbonStocks(reference, actual);
        const TExtended stock = SameTextIgnoringCase(name, "CarbonStockRef") ? reference : actual;
        // The stock in kg per ha is divided by 1000 and shown to two decimals; 52000 becomes
        // 52.00, followed by part 1 of the land-use change unit's name.
        return RoundedFloatToStrOr(QStringLiteral("---"), stock / 1000, 2) + QLatin1Char(' ') +
               FLandUseChangeImpact->Unit()->UnitName(1);
    }
    // The same mask method serves both sides: true gives the actual side, false the reference
    // side.
    if (SameTextIgnoringCase(name, "LandUseNeedAct"))
        return QString::number(LandUseNeedMask(true));
    if (SameTextIgnoringCase(name, "LandUseNeedRef"))
        return QString::number(LandUseNeedMask(false));
    if (SameTextIgnoringCase(name, "EmissionsLandUseChangeImpact"))
        return FS(LandUseChangeEmissions());
    if (SameTextIgnoringCase(name, "EmissionsFertilisers"))
        return FS(FertiliserEmissions());
    if (SameTextIgnoringCase(name, "EmissionsFuelperhectare"))
        return FS(FuelEmissions());
    if (SameTextIgnoringCase(name, "EmissionsOtherInputs"))
        return FS(OtherInputEmissions());
    if (SameTextIgnoringCase(name, "EmissionsPesticide"))
        return FS(PesticideEmissions());
    if (SameTextIgnoringCase(name, "EmissionsN2O"))
        return FS(N2OEmissions());
    return TElement::FieldText(name, display);
}

// ---------------------------------------------------------------------------

void RegisterCropProductionClasses()
{
    // Each class is registered under the type name by which its elements or rows are created.
    TClassRegistry &registry = TClassRegistry::Global();
    registry.RegisterElementClass(QStringLiteral("CropProduction"), &ElementFactory<TElemCropProduction>);
    registry.RegisterElementClass(QStringLiteral("CropProduction1"), &ElementFactory<TElemCropProduction1>);
    registry.RegisterElementClass(QStringLiteral("CropProduction2"), &ElementFactory<TElemCropProduction2>);
    registry.RegisterRowClass(QStringLiteral("Fertiliser"), &RowFactory<TvykFertiliser>);
    registry.RegisterRowClass(QStringLiteral("Fuelperhectare"), &RowFactory<TvykFuelperhectare>);
    registry.RegisterRowClass(QStringLiteral("Residue"), &RowFactory<TvykResidue>);
    registry.RegisterRowClass(QStringLiteral("OtherInput"), &RowFactory<TvykOtherInput>);
}
