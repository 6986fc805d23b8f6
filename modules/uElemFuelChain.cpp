/*
 * Represents a fuel chain, which heads a row of modules under a month. It builds the chain's
 * properties and, in AfterCreate, attaches default, filter and validation handlers to them, so
 * AfterCreate needs the properties CreateChainProperties made. It also answers questions about
 * where the chain sits (month dates, obligation year, scheme period), what fuel it carries, and
 * what accuracy level it reaches. Defaults pass downward: ApplyInheritedDefaults completes the
 * caller's filter record with the chain's fuel type, country and feedstock, and ChainFilterGuids
 * gives modules the same keys. Saving blanks the consignment number when the chain heads a copy,
 * and loading turns the older yes/no/unknown plant answer into the plant list.
 */
#include "uElemFuelChain.h"

#include "SimpleXml.h"
#include "uCalendar.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uElemYear.h"
#include "uModuleSupport.h"
#include "udmMarlo.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// Properties

void TElemFuelChain::CreateProperties()
{
    // Counts the fuel by mass, so the two quantity properties are created in their alphabetical
    // place between FeedstockType and FuelTypeProduced, not first.
    CreateChainProperties(false);
}

// The order of the Add calls is the order of the properties. volumeQuantities only moves
// FuelQuantity and FuelQuantityOutput to the front and switches their caption and unit from mass
// to volume.
void TElemFuelChain::CreateChainProperties(bool volumeQuantities)
{
    // A chain that counts its fuel by volume lists its quantities first.
    auto quantity = [&](const QString &name, const QString &massCaption, const QString &volumeCaption) {
        // Only the volume form carries a unit spec. The mass form uses the mass unit with no spec.
        if (volumeQuantities)
            return AddFloatWithUnit({.name = name,
                                     .caption = volumeCaption,
                                     .unitSpec = u"1:"_s,
                                     .unit = UnitOf<TVYKUnitVolumeOfFuelProduced>});
        return AddFloatWithUnit({.name = name, .caption = massCaption, .unit = UnitOf<TVYKUnitMass>});
    };
    if (volumeQuantities) {
        FuelQuantity = quantity(u"FuelQuantity"_s, u"Mass of biofuel"_s, u"Volume of biofuel"_s);
        FuelQuantityOutput =
            quantity(u"FuelQuantityOutput"_s, u"Final reported quantity of fuel"_s, u"Final reported volume of fuel"_s);
    }

    accLallDataInAllModulActual = AddBoolean(
        {.name = u"accLallDataInAllModulActual"_s, .caption = u"All data reported in all modules are actual data"_s});
    AdmConsigmntNo = AddString({.name = u"AdmConsigmntNo"_s, .caption = u"Administrative consignment n°"_s});
    CertificateNr = AddString({.name = u"CertificateNr"_s, .caption = u"Certificate number"_s});
    CountryOrigin = AddList<TvykCountry>({.name = u"CountryOrigin"_s, .caption = u"Feedstock country of origin"_s});
    CountryPurchase = AddList<TvykCountry>({.name = u"CountryPurchase"_s, .caption = u"Country of purchase"_s});
    DefaultAccuracyLevelWhenAlone =
        AddInteger({.name = u"DefaultAccuracyLevelWhenAlone"_s,
                    .caption = u"Default Fuel Chain accuracy level, when Fuel module is alone"_s});
    DefaultChainCarbonIntensity = AddFloat({.name = u"DefaultChainCarbonIntensity"_s});
    ElectricityRFNBO = AddInteger<TvykYesNoUnkNA>({.name = u"ElectricityRFNBO"_s});
    EndUse = AddList<TvykEndUse>({.name = u"EndUse"_s, .caption = u"End use application"_s});
    EnvLevel = AddInteger({.name = u"EnvLevel"_s, .caption = u"Environmental level"_s});
    EquivalenceTrading = AddBoolean({.name = u"EquivalenceTrading"_s, .caption = u"Equivalence trading"_s});
    FeedstockType = AddList<TvykFeedstockType>({.name = u"FeedstockType"_s, .caption = u"Biofuel feedstock"_s});
    // The names are otherwise in case-insensitive alphabetical order, and the mass quantities keep
    // their place in that order.
    if (!volumeQuantities) {
        FuelQuantity = quantity(u"FuelQuantity"_s, u"Mass of biofuel"_s, u"Volume of biofuel"_s);
        FuelQuantityOutput =
            quantity(u"FuelQuantityOutput"_s, u"Final reported quantity of fuel"_s, u"Final reported volume of fuel"_s);
    }
    FuelTypeProduced = AddList<TvykFuelTypeProduced>({.name = u"FuelTypeProduced"_s, .caption = u"Biofuel type"_s});
    GHGdataType = AddList<TvykGHGdataType>({.name = u"GHGdataType"_s, .caption = u"Type of GHG data"_s});
    InternalBatch = AddString({.name = u"InternalBatch"_s, .caption = u"Internal reference n°"_s});
    IntroductionText = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
    LandUse301105 = AddList<TvykLandUse301105>({.name = u"LandUse301105"_s, .caption = u"Land use on 01 Jan 2008"_s});
    ModuleAccuracyLevel = AddInteger({.name = u"ModuleAccuracyLevel"_s, .caption = u"Accuracy level"_s});
    NUTS2Compliant = AddInteger({.name = u"NUTS2Compliant"_s, .caption = u"0..2: N, Y, U/K"_s});
    NUTS2Region = AddList<TvykNUTS2Region>({.name = u"NUTS2Region"_s, .caption = u"NUTS 2 region"_s});
    // OtherFuelDensity and OtherFuelLHV are read only when the chosen fuel type has the ftOther
    // bit. FuelDensity and FuelLHVPerKg divide them by 1000.
    OtherFuelDensity = AddFloatWithUnit({.name = u"OtherFuelDensity"_s,
                                         .caption = u"Density"_s,
                                         .unitSpec = u"0.1:"_s,
                                         .unit = UnitOf<TVYKUnitMassPerVolume>});
    OtherFuelLHV = AddFloatWithUnit({.name = u"OtherFuelLHV"_s,
                                     .caption = u"Lower heating value"_s,
                                     .unitSpec = u"0.1:"_s,
                                     .unit = UnitOf<TVYKUnitEnergyPerMass>});
    PlantInOp = AddList<TvykPlantInOp>({.name = u"PlantInOp"_s, .caption = u"Plant was in operation"_s});
    // PlantInOp2008 is the older yes/no/unknown form of PlantInOp. AfterValuesRead converts it
    // when a file has only this one.
    PlantInOp2008 =
        AddInteger<TvykYesNoUnk>({.name = u"PlantInOp2008"_s, .caption = u"Plant was in operation on 23 Jan 2008"_s});
    PlantInOperationOn080123 =
        AddBoolean({.name = u"PlantInOperationOn080123"_s, .caption = u"Plant was in operation on 23 Jan 2008"_s});
    ProcessType = AddList<TvykProcessType>({.name = u"ProcessType"_s, .caption = u"Biofuel production process"_s});
    RestoredDegradedLand =
        AddInteger<TvykYesNoUnkNA>({.name = u"RestoredDegradedLand"_s, .caption = u"Restored degraded land"_s});
    SocialLevel = AddInteger({.name = u"SocialLevel"_s, .caption = u"Social level"_s});
    SoilCarbonAccumulation =
        AddInteger<TvykYesNoUnkNA>({.name = u"SoilCarbonAccumulation"_s, .caption = u"Soil Carbon Accumulation"_s});
    Standard = AddList<TvykStandard>({.name = u"Standard"_s, .caption = u"Sustainability standard met"_s});
    SupplierName =
        AddString({.name = u"SupplierName"_s, .caption = u"Supplier name (company that produced the PoS)"_s});
    SupportConsignment = AddInteger<TvykYesNoUnkNA>({.name = u"SupportConsignment"_s});
    SupportConsignmentInfo = AddString({.name = u"SupportConsignmentInfo"_s});
    // "0%" is no tolerance (a tolerance begins with "%"): this value never warns as out of range.
    TotalContributionMJWhenAlone = AddFloatWithUnit({.name = u"TotalContributionMJWhenAlone"_s,
                                                     .caption = u"Fuel chain default carbon intensity"_s,
                                                     .tolerance = u"0%"_s,
                                                     .unitSpec = u"1:(CO2e)"_s,
                                                     .unit = UnitOf<TVYKUnitMassPerEnergy>});
    VoluntaryScheme1 = AddList<TvykStandard>({.name = u"VoluntaryScheme1"_s, .caption = u"Voluntary scheme 1"_s});
    VoluntaryScheme2 = AddList<TvykStandard>({.name = u"VoluntaryScheme2"_s, .caption = u"Voluntary scheme 2"_s});
    VoluntaryScheme3 = AddList<TvykStandard>({.name = u"VoluntaryScheme3"_s, .caption = u"Voluntary scheme 3"_s});
    // The member is WarnIfAllDefaultProp, but files store it under the name "WarnIfAllDefault".
    WarnIfAllDefaultProp =
        AddBoolean({.name = u"WarnIfAllDefault"_s, .caption = u"If true, User must fill all values."_s});
}

void TElemFuelChain::AfterCreate()
{
    // The base set-up runs first, so the handlers below are added to a fully created element.
    TElement::AfterCreate();
    // These six are marked not reportable.
    for (TVYKProperty *p : std::initializer_list<TVYKProperty *>{FuelQuantity, FuelQuantityOutput, InternalBatch,
                                                                 FeedstockType, FuelTypeProduced, CountryOrigin})
        p->SetReportable(false);

    // These defaults are computed from other properties each time they are asked for, instead of
    // being stored. The lambdas capture this, so they are only valid while the chain exists.
    EnvLevel->Handlers().OnGetDefault = [this](TVYKProperty *) { return EnvLevelDefault(); };
    SocialLevel->Handlers().OnGetDefault = [this](TVYKProperty *) { return SocialLevelDefault(); };
    CountryOrigin->Handlers().OnGetDefault = [this](TVYKProperty *) { return CountryDefault(); };
    FuelTypeProduced->Handlers().OnGetDefault = [this](TVYKProperty *) { return FuelTypeDefault(); };
    ModuleAccuracyLevel->Handlers().OnGetDefault = [this](TVYKProperty *) { return AccuracyDefault(); };
    LandUse301105->Handlers().OnGetDefault = [this](TVYKProperty *) { return LandUseDefault(); };
    SoilCarbonAccumulation->Handlers().OnGetDefault = [this](TVYKProperty *) { return SoilCarbonDefault(); };

    // Keeps a fuel type item only if its FuelTypeType bits are allowed for this element's kind and
    // the company in force. A missing column is passed on as -1, and a missing map rejects every
    // item.
    FuelTypeProduced->SetOnFilter([this](TDefMap *map, int index, const QString &) {
        return map && FuelTypeAllowed(map->ItemColumnNumber(index, QStringLiteral("FuelTypeType")).IntegerOr(-1));
    });
    // Shows a NUTS2 region only when its Code matches the NUTS2 code of the chain's country.
    // PickFilterKey names that same input.
    NUTS2Region->SetOnFilter([this](TDefMap *map, int index, const QString &) {
        return map && NUTS2RegionMatchesCountry(CountryNUTS2Code(), map->ItemColumnText(index, QStringLiteral("Code")));
    });

    // One validator serves seven properties. ValidateProperty works out which property it was
    // given and returns true only when it leaves a message.
    auto validate = [this](TVYKProperty *p, QString &message) { return ValidateProperty(p, message); };
    for (TVYKProperty *p :
         std::initializer_list<TVYKProperty *>{PlantInOp, SoilCarbonAccumulation, VoluntaryScheme1, VoluntaryScheme2,
                                               VoluntaryScheme3, TotalContributionMJWhenAlone, FuelTypeProduced})
        p->Handlers().OnValidate = validate;

    // Each default read by a dependent comes from its source: EnvLevel and SocialLevel read
    // columns of Standard, and the land use and soil carbon defaults depend on whether the fuel
    // type is RFNBO.
    Standard->AddDependent(EnvLevel);
    Standard->AddDependent(SocialLevel);
    FuelTypeProduced->AddDependent(LandUse301105);
    FuelTypeProduced->AddDependent(SoilCarbonAccumulation);
}

// ---------------------------------------------------------------------------
// Where the chain is

TElement *TElemFuelChain::ProjectRoot()
{
    // Null when the chain is the root itself or the root is not a project. The default handlers
    // then fall back to an empty GUID.
    TElement *root = Root();
    return root != this && root->Kind() == TKind::Project ? root : nullptr;
}

bool TElemFuelChain::MonthDates(QDate &start, QDate &end) const
{
    // Both dates are reset first, so a false return never leaves dates from an earlier call.
    start = end = QDate();
    // Only a chain whose direct owner is a month has dates.
    const auto *month = dynamic_cast<const TElemMonth *>(Owner());
    if (!month)
        return false;
    start = month->StartDate();
    end = month->EndDate();
    return start.isValid() && end.isValid();
}

int TElemFuelChain::ObligationYear() const
{
    const auto *month = dynamic_cast<const TElemMonth *>(Owner());
    // The year is counted from 2007. A year captioned 2011.5 truncates to 2011 and gives 4, and
    // 2018 gives 11. Without a month or year the result is 0.
    const TElemYear *year = month ? month->Year() : nullptr;
    if (!year)
        return 0;
    // The half year 2011.5 counts as 2011. The caption comes from the file:
    // a number far outside any year must not overflow.
    const double years = std::trunc(CaptionValue(year)) - 2007;
    return int(std::clamp(years, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

int TElemFuelChain::CalendarYear() const
{
    QDate start, end;
    // The calendar year of the month's start date, or 0 when the chain has no valid month dates.
    return MonthDates(start, end) ? start.year() : 0;
}

bool TElemFuelChain::IsFrom2018() const
{
    // UK counts obligation years, so > 10 means captions from 2018 on. Irish tests the calendar
    // year instead, and any other scheme is never from 2018.
    const TSchemeType scheme = SchemeInForce(*this);
    if (scheme == stUK)
        return ObligationYear() > 10;
    if (scheme == stIrish)
        return CalendarYear() > 2017;
    return false;
}

int TElemFuelChain::Methodology()
{
    // Without a defaults version the methodology is 0.
    TDefVersion *version = DefaultsVersion();
    return version ? version->Methodology() : 0;
}

QString TElemFuelChain::ModuleTagList()
{
    // Lists this chain's type, then follows only the first downstream module of each element,
    // joined by commas, e.g. "FuelChain,A,B". Other branches are not listed.
    QStringList tags{ElementType()};
    for (const TElement *e = FirstDownstream(); e; e = e->FirstDownstream())
        tags << e->ElementType();
    return tags.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------
// Fuel type

QString TElemFuelChain::FuelTypeText()
{
    return FuelTypeProduced->ItemText();
}

TExtended TElemFuelChain::FuelTypeColumnNumber(const QString &column)
{
    return ItemColumnNumbers(FuelTypeProduced, column).BlankValue;
}

bool TElemFuelChain::FuelTypeAllowed(int fuelTypeBits) const
{
    return FuelTypeAllowedFor(fuelTypeBits, Kind(), CompanyInForce(*this));
}

bool TElemFuelChain::IsOtherFuel()
{
    // -1 means no item or no column. The bits >= 0 guard matters because -1 has every bit set and
    // would otherwise always test as other.
    const int bits = ItemColumnNumbers(FuelTypeProduced, QStringLiteral("FuelTypeType")).IntegerOr(-1);
    return bits >= 0 && (bits & ftOther) != 0;
}

TExtended TElemFuelChain::FuelLHVPerKg()
{
    // An other fuel uses the entered LHV divided by 1000, so 27000 gives 27. Otherwise the
    // FuelLHVperkg column of the chosen fuel type is used.
    if (IsOtherFuel())
        return TExtended(OtherFuelLHV->AsFloat()) / 1000.0L;
    return FuelTypeColumnNumber(u"FuelLHVperkg"_s);
}

TExtended TElemFuelChain::FuelDensity()
{
    // The same for density: an entered 850 gives 0.85. Otherwise the FuelProdTonnesPerm3 column is
    // used.
    if (IsOtherFuel())
        return TExtended(OtherFuelDensity->AsFloat()) / 1000.0L;
    return FuelTypeColumnNumber(u"FuelProdTonnesPerm3"_s);
}

// The chain only supplies the density factor. Any other kind returns the caller's aDefault
// unchanged.
double TElemFuelChain::ConversionFactor(TFactorKind kind, double aDefault) const
{
    // Reading the density asks the month for its defaults version, which it may cache.
    return kind == TFactorKind::Density ? double(const_cast<TElemFuelChain *>(this)->FuelDensity()) : aDefault;
}

// ---------------------------------------------------------------------------
// Default handlers

QVariant TElemFuelChain::EnvLevelDefault()
{
    // Both levels are columns of the selected standard, with 0 when no standard or column is
    // found.
    return ItemColumnNumbers(Standard, QStringLiteral("EnvLevel")).IntegerOr(0);
}

QVariant TElemFuelChain::SocialLevelDefault()
{
    return ItemColumnNumbers(Standard, QStringLiteral("SocialLevel")).IntegerOr(0);
}

QVariant TElemFuelChain::CountryDefault()
{
    // Takes the project's country only when that GUID is an item of this chain's list. Otherwise,
    // and outside a project, the result is empty.
    TElement *project = ProjectRoot();
    if (!project)
        return QString();
    const TVYKProperty *country = project->FindProperty(QStringLiteral("CountryOrigin"));
    const QString guid = country ? country->AsText() : QString();
    return CountryOrigin->IndexOfGuid(guid) >= 0 ? guid : QString();
}

QVariant TElemFuelChain::FuelTypeDefault()
{
    TElement *project = ProjectRoot();
    if (!project)
        return QString();
    // Keeps the project's fuel type only if it exists in this version's list and its FuelTypeType
    // bits are allowed here. Otherwise the list's default item for the version is used.
    TDefVersion *version = DefaultsVersion();
    const TVYKProperty *fuel = project->FindProperty(QStringLiteral("FuelTypeProduced"));
    QString guid = fuel ? fuel->AsText() : QString();
    if (FuelTypeProduced->IndexOfGuid(guid, version) < 0)
        guid.clear();
    // bits stays -1 when the GUID is empty or there is no version, so the choice then rests on
    // what FuelTypeAllowed says for -1.
    int bits = -1;
    if (version && !guid.isEmpty())
        bits = version->Maps->MapByIdent(FuelTypeProduced->MapName())
                   ->ItemColumnNumberByGuid(guid, QStringLiteral("FuelTypeType"))
                   .IntegerOr(-1);
    if (FuelTypeAllowed(bits))
        return guid;
    return FuelTypeProduced->DefaultItemGuid(version);
}

bool TElemFuelChain::FeedstockUnknown()
{
    return IsUnknownCode(ItemColumnText(FeedstockType, QStringLiteral("code")));
}

bool TElemFuelChain::CountryUnknown()
{
    return IsUnknownCode(ItemColumnText(CountryOrigin, QStringLiteral("code")));
}

bool TElemFuelChain::ProcessUnknown()
{
    const QString code = ItemColumnText(ProcessType, QStringLiteral("code"));
    // For the process, the code "N/A" counts as unknown too, in any letter case.
    return IsUnknownCode(code) || SameTextIgnoringCase(code, "N/A");
}

QVariant TElemFuelChain::AccuracyDefault()
{
    int level = 0;
    // From mtRedReady2010 on, the stored level-when-alone is raised one step at a time. 0 becomes
    // 1 if the feedstock is known, then 1 becomes 2 if the process is known. A stored 0 with known
    // feedstock and unknown process gives 1, and a stored 2 or more stays. Earlier methodologies
    // give 0 for unknown feedstock, 1 for unknown country, else 2.
    if (Methodology() >= mtRedReady2010) {
        level = DefaultAccuracyLevelWhenAlone->AsInteger();
        if (level == 0 && !FeedstockUnknown())
            ++level;
        if (level == 1 && !ProcessUnknown())
            ++level;
    } else if (!FeedstockUnknown()) {
        level = CountryUnknown() ? 1 : 2;
    }
    return level;
}

bool TElemFuelChain::IsRFNBO(TDefVersion *version)
{
    // RFNBO only when the fuel type's RFNBO column text is exactly "1".
    return FuelTypeProduced->ColumnText(version, QStringLiteral("RFNBO")) == QLatin1String("1");
}

bool TElemFuelChain::RFNBOFrom2018()
{
    return IsFrom2018() && IsRFNBO();
}

QString TElemFuelChain::RFNBOLandUseGuid(TSchemeType scheme)
{
    // The Irish scheme gets the Irish GUID, and every other scheme the UK one.
    return QString::fromLatin1(scheme == stIrish ? FuelChainGuids::LandUseRFNBOIrish : FuelChainGuids::LandUseRFNBOUK);
}

QVariant TElemFuelChain::LandUseDefault()
{
    // RFNBO fuels from 2018 get a fixed land use. Every other chain falls back to the stored
    // default.
    if (RFNBOFrom2018())
        return RFNBOLandUseGuid(SchemeInForce(*this));
    return LandUse301105->GetStoredDefault();
}

QVariant TElemFuelChain::SoilCarbonDefault()
{
    if (RFNBOFrom2018())
        return 3; // n/a
    return SoilCarbonAccumulation->GetStoredDefault();
}

// ---------------------------------------------------------------------------
// Validation

bool TElemFuelChain::ValidateProperty(TVYKProperty *property, QString &message)
{
    // The message is cleared first, so a property with no case below always validates without a
    // message.
    message.clear();
    const TSchemeType scheme = SchemeInForce(*this);
    // The certificate name comes from the Irish row of SchemeData for the Irish scheme and from
    // the UK row for any other scheme.
    const QString certificate =
        QString::fromLatin1(SchemeData[size_t(scheme == stIrish ? stIrish : stUK)].CertificateName);
    if (property == PlantInOp) {
        // a code the period does not offer (an import can bring one) counts as no date
        const int code = ItemColumnNumbers(PlantInOp, QStringLiteral("code")).IntegerOr(0);
        // Warns on the explicit no-date item, and also when PlantCodeOfPeriod maps the code to a
        // different one for this period.
        if (SameTextIgnoringCase(PlantInOp->AsText(), FuelChainGuids::PlantNoDate) ||
            PlantCodeOfPeriod(scheme, PeriodIndex(), code) != code)
            message = QStringLiteral("Please select date at which plant was in operation");
    } else if (property == SoilCarbonAccumulation) {
        // Only the value 0 draws the message. The other answers, including 3 (n/a), pass.
        if (SoilCarbonAccumulation->AsInteger() == 0) {
            message = QStringLiteral("You have not supplied information as to whether there has been Soil Carbon "
                                     "Accumulation.\r\n\r\nAlthough this is not required for ") +
                      certificate +
                      QStringLiteral(" applications, it is a legal requirement for this\r\ninformation to be verified "
                                     "annually.\r\n");
            if (scheme == stIrish)
                message += QStringLiteral("\r\nIf you do not provide this information here, you will have to verify "
                                          "it separately in the\r\nIndependent Verification Report or the Annual "
                                          "Information Report.");
            else
                message += QStringLiteral("\r\nIf you do not provide this information here, you will have to verify "
                                          "it separately at the\r\nend of the reporting year.");
        }
    } else if (property == VoluntaryScheme1) {
        // The check covers all three schemes but hangs only on VoluntaryScheme1, so the message
        // appears once. VoluntaryScheme2 and 3 fall through with no message.
        if (!AnyVoluntarySchemeGiven()) {
            if (scheme == stIrish)
                message = QStringLiteral("Please ensure you have reported the voluntary schemes, if any, the biofuel "
                                         "has been certified by.");
            else
                message = QStringLiteral("You have not supplied information on whether a voluntary scheme has been "
                                         "used.\r\n\r\nAlthough this is not required for ") +
                          certificate +
                          QStringLiteral(" applications, it is a legal requirement\r\nfor this information to be "
                                         "verified annually.\r\n\r\nIf you do not provide this information here, you "
                                         "will have to verify it separately\r\nat the end of the reporting year.");
        }
    } else if (property == TotalContributionMJWhenAlone) {
        // The message depends only on DefaultCIWithoutNUTS2, not on the value entered.
        if (DefaultCIWithoutNUTS2())
            message = QStringLiteral(
                "You cannot use a default value for carbon intensity without selecting a compliant NUTS2 region.");
    } else if (property == FuelTypeProduced) {
        // The fuel type carries why the chain cannot be computed, and stays valid (empty message)
        // when it can.
        message = NotComputableReason();
    }
    return !message.isEmpty();
}

// ---------------------------------------------------------------------------
// Defaults application

bool TElemFuelChain::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    // The base defaults are applied first, so the keys below read the values they may have just
    // set.
    bool changed = TElement::ApplyInheritedDefaults(version, force, filter);
    // The filter is the caller's own record, handed down to be completed
    // with the keys this chain gives its modules.
    auto &keys = const_cast<TFilterGUID &>(filter);
    keys.FuelTypeProduced = FuelTypeProduced->AsText();
    keys.Country = CountryOrigin->AsText();
    // A feedstock with no default gets the version's default item. The return value records
    // whether that changed anything.
    if (FeedstockType->GetDefaultValue().toString().isEmpty()) {
        const QString first = FeedstockType->DefaultItemGuid(version);
        if (FeedstockType->ApplyNewDefaultFromString(first, force, -1, QString(), QString(), false))
            changed = true;
    }
    const QString feedstock = FeedstockType->AsText();
    // The feedstock key is set only when the GUID exists in this version's list, else it is empty.
    keys.FeedstockType = FeedstockType->IndexOfGuid(feedstock, version) >= 0 ? feedstock : QString();
    return changed;
}

bool TElemFuelChain::ApplyDefaults(bool force)
{
    const bool changed = TElement::ApplyDefaults(force);
    // From the first application on, fuel type and country no longer follow
    // later default changes. An empty default is left to follow: the chain
    // may not be in a project yet.
    for (TVYKList *p : {static_cast<TVYKList *>(FuelTypeProduced), static_cast<TVYKList *>(CountryOrigin)}) {
        const QString guid = p->AsText();
        // Writing the chain's own value back replaces the followed default with a fixed value.
        if (p->IsDefault() && !guid.isEmpty())
            p->SetAsText(guid);
    }
    return changed;
}

// What the filters set in AfterCreate read besides the item they look at.
QString TElemFuelChain::PickFilterKey(const TVYKList *list)
{
    // The key names every input the filter reads besides the item, so a change of country, kind or
    // company gives a different key.
    if (list == NUTS2Region)
        return u"NUTS2 "_s + CountryNUTS2Code();
    if (list == FuelTypeProduced)
        return u"fuel type %1 %2"_s.arg(int(Kind())).arg(int(CompanyInForce(*this)));
    return TElement::PickFilterKey(list);
}

void TElemFuelChain::ChainFilterGuids(TFilterGUID &filter)
{
    // Each module asks: the chain's own properties, not a search by name.
    filter.Country = CountryOrigin->AsText();
    filter.FuelTypeProduced = FuelTypeProduced->AsText();
    filter.FeedstockType = FeedstockType->AsText();
    filter.ProcessType = ProcessType->AsText();
}

// Uses the chain's own country when it was set explicitly and is in the list. Otherwise it uses
// the project's country as the project holds it, and outside a project the own value only if it is
// in the list. It always returns true.
bool TElemFuelChain::OwnCountryGuid(QString &guid)
{
    const QString own = CountryOrigin->AsText();
    if (!CountryOrigin->IsDefault() && CountryOrigin->IndexOfGuid(own) >= 0) {
        guid = own;
    } else if (TElement *project = ProjectRoot()) {
        const TVYKProperty *country = project->FindProperty(QStringLiteral("CountryOrigin"));
        guid = country ? country->AsText() : QString();
    } else {
        guid = CountryOrigin->IndexOfGuid(own) >= 0 ? own : QString();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Accuracy

int TElemFuelChain::AccuracyLevel()
{
    // With no modules the stored level is the answer. Otherwise it is the highest of the default
    // and every module's level.
    if (HasNoModules())
        return ModuleAccuracyLevel->AsInteger();
    int level = AccuracyDefault().toInt();
    // allActual starts from the chain's flag and turns false on any module below 3 or any generic
    // module whose replacement is incomplete. If it survives, the level is 7. Example: default 2,
    // modules at 3 and 5, flag set gives 7; flag cleared gives 5.
    bool allActual = accLallDataInAllModulActual->AsBoolean();
    QList<TElement *> modules;
    CollectDownstream(modules, true);
    for (TElement *module : std::as_const(modules)) {
        const int c = module->AccuracyLevel();
        level = std::max(level, c);
        if (c < 3)
            allActual = false;
        if (allActual && module->Kind() == TKind::Generic)
            if (auto *replacement = dynamic_cast<IReplacementState *>(module))
                if (replacement->ReplacementIncomplete())
                    allActual = false;
    }
    return allActual ? 7 : level;
}

// ---------------------------------------------------------------------------
// Hints and report values

QString TElemFuelChain::HintHeader() const
{
    // The header is built as HTML: the title in bold, the caption, then caption-value pairs for
    // batch, fuel type, quantities, country and feedstock, and the description in italics.
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionProp()->AsText() +
           QStringLiteral("<br><br>") + InternalBatch->Caption() + QStringLiteral(": <b>") + InternalBatch->AsText() +
           QStringLiteral("</b><br>") + FuelTypeProduced->Caption() + QStringLiteral(": <b>") +
           FuelTypeProduced->ItemText() + QStringLiteral("</b><br>") + FuelQuantity->Caption() +
           QStringLiteral(" / Reported: <b>") + FuelQuantity->DisplayText() + QStringLiteral(" / ") +
           FuelQuantityOutput->DisplayText() + QStringLiteral("</b><br>") + CountryOrigin->Caption() +
           QStringLiteral(": <b>") + CountryOrigin->ItemText() + QStringLiteral("</b><br>") + FeedstockType->Caption() +
           QStringLiteral(": <b>") + FeedstockType->ItemText() + QStringLiteral("</b><br>") + QStringLiteral("<i>") +
           DescriptionProp()->AsText() + QStringLiteral("</i><br>");
}

QString TElemFuelChain::ResultsHint()
{
    // The reading object lives to the end of the method, so every value below is read while it
    // exists.
    const TDefaultsReading reading;
    const QString none = QStringLiteral("---");
    QString hint = QStringLiteral("Fuel chain carbon intensity: <b>") + FormatSignificant(3, none, ChainTotal()) +
                   QStringLiteral("</b> kg(CO2e)/t(biofuel) <br>");
    // A chain that cannot be computed shows "---" for carbon intensity and saving, followed by the
    // reason, escaped for HTML.
    const QString reason = NotComputableReason();
    if (!reason.isEmpty())
        return hint + QStringLiteral("Carbon intensity: <b>") + none + QStringLiteral("</b> grams(CO2e)/MJ <br>") +
               QStringLiteral("GHG Saving: <b>") + none + QStringLiteral("</b> % <br>") + reason.toHtmlEscaped() +
               QStringLiteral("<br>");
    // The chain has a result here: a carbon intensity or saving of 0 is one.
    const QString zero = QStringLiteral("0");
    const TExtended ci = CarbonIntensity();
    // For powertrain hint fuels, CarbonIntensity already includes the factor. Both the value
    // divided by HydrogenPowertrainFactor and the value with the factor are shown.
    if (!IsPowertrainHintFuel(FuelTypeProduced->AsText())) {
        hint += QStringLiteral("Carbon intensity: <b>") + FormatSignificant(3, zero, ci) +
                QStringLiteral("</b> grams(CO2e)/MJ <br>");
    } else {
        hint += QStringLiteral("Carbon intensity: <b>") + FormatSignificant(3, zero, ci / HydrogenPowertrainFactor) +
                QStringLiteral("</b> grams(CO2e)/MJ <br>") +
                QStringLiteral("Carbon intensity (inc. powertrain efficiency factor): <b>") +
                FormatSignificant(3, zero, ci) + QStringLiteral("</b> grams(CO2e)/MJ <br>");
    }
    // GHGSavingOf gives a fraction, shown as a percentage: 0.6 shows as 60.
    return hint + QStringLiteral("GHG Saving: <b>") + FormatSignificant(3, zero, GHGSavingOf(ci) * 100) +
           QStringLiteral("</b> % <br>");
}

QString TElemFuelChain::LandUseCaption(int methodology)
{
    // mtVantor uses the 2005 land-use date, and every other methodology uses 2008.
    return methodology == mtVantor ? QStringLiteral("Land use on 30 Nov 2005")
                                   : QStringLiteral("Land use on 01 Jan 2008");
}

QString TElemFuelChain::EnvLevelText()
{
    return TdmMarlo::VoluntarySchemeName(EnvLevel->AsInteger(), Methodology());
}

QString TElemFuelChain::SocialLevelText()
{
    return TdmMarlo::VoluntarySchemeName(SocialLevel->AsInteger(), Methodology());
}

QString TElemFuelChain::FieldText(const QString &name, bool display)
{
    // Field names are matched ignoring case, and names not handled here go to the base class.
    auto is = [&name](const char *n) { return SameTextIgnoringCase(name, n); };
    if (is("LandUse301105Text"))
        return LandUseCaption(Methodology());
    if (is("NUTS2CompliantCode")) {
        const int code = NUTS2ComplianceCode();
        // Codes 0 to 2 index NoYesUnknownTexts. Any other code, including a negative one, gives an
        // empty string.
        return code >= 0 && code <= 2 ? QString::fromLatin1(NoYesUnknownTexts[size_t(code)]) : QString();
    }
    if (is("NUTS2Compliancy")) {
        // "1" only when NUTS2 data applies to the methodology, the chain is not a by-product, and
        // CheckNUTS2 moves status away from its starting 2.
        quint8 status = 2;
        QString country, region;
        if (!NUTS2DataApply(Methodology()) || IsByProduct() != 0)
            return QStringLiteral("0");
        CheckNUTS2(status, country, region);
        return status != 2 ? QStringLiteral("1") : QStringLiteral("0");
    }
    // These fields give the standard's name, whereas EnvLevelText and SocialLevelText give the
    // voluntary scheme name for the same number.
    if (is("EnvLevel"))
        return TdmMarlo::StandardName(EnvLevel->AsInteger());
    if (is("SocialLevel"))
        return TdmMarlo::StandardName(SocialLevel->AsInteger());
    if (is("TotalContribution"))
        return FormatSignificant(3, QStringLiteral("0"), ChainTotal());
    if (is("OtherFuel"))
        return IsOtherFuel() ? QStringLiteral("1") : QStringLiteral("0");
    if (is("TotalContributionMJ")) {
        // No number at all rather than a 0 that reads as a perfect fuel.
        if (!IsComputable())
            return QStringLiteral("---");
        return FormatSignificant(3, QStringLiteral("0"), CarbonIntensity());
    }
    if (is("NotComputableReason"))
        return NotComputableReason();
    return TElement::FieldText(name, display);
}

// ---------------------------------------------------------------------------
// Saving and loading

namespace {

// Empties the consignment number for one write and puts it back however the
// write ends; writing a copy leaves the chain as modified as it was.
class TConsignmentHider
{
public:
    // When not active the property pointer is null and the hider does nothing. It holds a
    // reference to the caller's modified flag and remembers its value at construction.
    TConsignmentHider(TVYKString *property, bool active, bool &modified)
        : m_property(active ? property : nullptr), m_modified(modified), m_wasModified(modified)
    {
        if (!m_property)
            return;
        m_text = m_property->AsText();
        // Only a non-empty number is cleared. An empty one has nothing to restore, so the
        // destructor leaves it and the flag alone.
        if (!m_text.isEmpty())
            m_property->SetAsText(QString());
    }
    ~TConsignmentHider()
    {
        if (!m_property || m_text.isEmpty())
            return;
        m_property->SetAsText(m_text);
        // The flag goes back to its value from before the hider cleared the number, so the clear
        // and restore leave no trace in it.
        m_modified = m_wasModified;
    }
    TConsignmentHider(const TConsignmentHider &) = delete;
    TConsignmentHider &operator=(const TConsignmentHider &) = delete;

private:
    TVYKString *m_property;
    bool &m_modified;
    bool m_wasModified;
    QString m_text;
};

} // namespace

TSimpleXmlElem *TElemFuelChain::SaveToXML(TSimpleXmlElem *parent, const QStringList *pairs)
{
    // The chain heads a copy when it is written straight under a clipboard
    // root or with a list of kept links (a selection of modules); under a
    // copied month or year it is written without either and keeps its number.
    const bool headsCopy =
        pairs != nullptr || (parent && parent->Name().compare(QLatin1String("vykclipboard"), Qt::CaseInsensitive) == 0);
    // The hider lives until the base write returns, so the number is blanked only in the written
    // copy and is restored even if the write throws.
    TConsignmentHider hider(AdmConsigmntNo, headsCopy, FModified);
    return TElement::SaveToXML(parent, pairs);
}

void TElemFuelChain::AfterValuesRead(const std::function<bool(QStringView)> &named)
{
    // Converts only files that have PlantInOp2008 but no PlantInOp. Answers 0, 1 and 2 map to no
    // date, before and after, and any other answer leaves PlantInOp alone.
    if (!named(u"PlantInOp") && named(u"PlantInOp2008")) {
        static const char *const mapped[] = {FuelChainGuids::PlantNoDate, FuelChainGuids::PlantBefore,
                                             FuelChainGuids::PlantAfter};
        const int answer = PlantInOp2008->AsInteger();
        if (answer >= 0 && answer <= 2)
            PlantInOp->SetAsText(QString::fromLatin1(mapped[answer]));
    }
}

// ---------------------------------------------------------------------------
// Registration

void RegisterFuelChainClasses()
{
    // Binds each stored element type name to the factory of its class, one name per chain class.
    TClassRegistry &registry = TClassRegistry::Global();
    registry.RegisterElementClass(QStringLiteral("FuelChain"), &ElementFactory<TElemFuelChain>);
    registry.RegisterElementClass(QStringLiteral("FuelChain1"), &ElementFactory<TElemFuelChain1>);
    registry.RegisterElementClass(QStringLiteral("FuelChain2"), &ElementFactory<TElemFuelChain2>);
}
