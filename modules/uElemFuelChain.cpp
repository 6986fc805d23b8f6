#include "uElemFuelChain.h"

#include "SimpleXml.h"
#include "uCalendar.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool SameTextNoCase(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

TExtended ColumnNumber(const QString &text)
{
    double value = 0;
    return TryStrToFloatInv(TrimBlanks(text), value) ? TExtended(value) : 0.0L;
}

} // namespace

// ---------------------------------------------------------------------------
// Properties

void TElemFuelChain::CreateProperties()
{
    CreateChainProperties(false);
}

void TElemFuelChain::CreateChainProperties(bool volumeQuantities)
{
    auto text = [](const char *s) { return QString::fromUtf8(s); };
    auto quantity = [&](const char *massCaption, const char *volumeCaption, const char *name) {
        if (volumeQuantities)
            return AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("1:"),
                                                     &MakeUnit<TVYKUnitVolumeOfFuelProduced>, text(volumeCaption),
                                                     text(name)));
        return AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QString(), &MakeUnit<TVYKUnitMass>,
                                                 text(massCaption), text(name)));
    };
    if (volumeQuantities) {
        FuelQuantity = quantity("Mass of biofuel", "Volume of biofuel", "FuelQuantity");
        FuelQuantityOutput =
            quantity("Final reported quantity of fuel", "Final reported volume of fuel", "FuelQuantityOutput");
    }

    accLallDataInAllModulActual = AddProperty(new TVYKBoolean(
        this, false, text("All data reported in all modules are actual data"), text("accLallDataInAllModulActual")));
    AdmConsigmntNo =
        AddProperty(new TVYKString(this, QString(), text("Administrative consignment n°"), text("AdmConsigmntNo")));
    CertificateNr = AddProperty(new TVYKString(this, QString(), text("Certificate number"), text("CertificateNr")));
    CountryOrigin = AddProperty(new TvykCountry(this, text("Feedstock country of origin"), text("CountryOrigin")));
    CountryPurchase = AddProperty(new TvykCountry(this, text("Country of purchase"), text("CountryPurchase")));
    DefaultAccuracyLevelWhenAlone =
        AddProperty(new TVYKInteger(this, 0, text("Default Fuel Chain accuracy level, when Fuel module is alone"),
                                    text("DefaultAccuracyLevelWhenAlone")));
    DefaultChainCarbonIntensity =
        AddProperty(new TVYKfloat(this, 3, QString(), QString(), text("DefaultChainCarbonIntensity")));
    ElectricityRFNBO = AddProperty(new TvykYesNoUnkNA(this, 0, QString(), text("ElectricityRFNBO")));
    EndUse = AddProperty(new TvykEndUse(this, text("End use application"), text("EndUse")));
    EnvLevel = AddProperty(new TVYKInteger(this, 0, text("Environmental level"), text("EnvLevel")));
    EquivalenceTrading =
        AddProperty(new TVYKBoolean(this, false, text("Equivalence trading"), text("EquivalenceTrading")));
    FeedstockType = AddProperty(new TvykFeedstockType(this, text("Biofuel feedstock"), text("FeedstockType")));
    if (!volumeQuantities) {
        FuelQuantity = quantity("Mass of biofuel", "Volume of biofuel", "FuelQuantity");
        FuelQuantityOutput =
            quantity("Final reported quantity of fuel", "Final reported volume of fuel", "FuelQuantityOutput");
    }
    FuelTypeProduced = AddProperty(new TvykFuelTypeProduced(this, text("Biofuel type"), text("FuelTypeProduced")));
    GHGdataType = AddProperty(new TvykGHGdataType(this, text("Type of GHG data"), text("GHGdataType")));
    InternalBatch = AddProperty(new TVYKString(this, QString(), text("Internal reference n°"), text("InternalBatch")));
    IntroductionText =
        AddProperty(new TVYKString(this, QString(), text("Module Introduction"), text("IntroductionText")));
    LandUse301105 = AddProperty(new TvykLandUse301105(this, text("Land use on 01 Jan 2008"), text("LandUse301105")));
    ModuleAccuracyLevel = AddProperty(new TVYKInteger(this, 0, text("Accuracy level"), text("ModuleAccuracyLevel")));
    NUTS2Compliant = AddProperty(new TVYKInteger(this, 0, text("0..2: N, Y, U/K"), text("NUTS2Compliant")));
    NUTS2Region = AddProperty(new TvykNUTS2Region(this, text("NUTS 2 region"), text("NUTS2Region")));
    OtherFuelDensity = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("0.1:"),
                                                         &MakeUnit<TVYKUnitMassPerVolume>, text("Density"),
                                                         text("OtherFuelDensity")));
    OtherFuelLHV = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("0.1:"),
                                                     &MakeUnit<TVYKUnitEnergyPerMass>, text("Lower heating value"),
                                                     text("OtherFuelLHV")));
    PlantInOp = AddProperty(new TvykPlantInOp(this, text("Plant was in operation"), text("PlantInOp")));
    PlantInOp2008 =
        AddProperty(new TvykYesNoUnk(this, 0, text("Plant was in operation on 23 Jan 2008"), text("PlantInOp2008")));
    PlantInOperationOn080123 = AddProperty(new TVYKBoolean(this, false, text("Plant was in operation on 23 Jan 2008"),
                                                           text("PlantInOperationOn080123")));
    ProcessType = AddProperty(new TvykProcessType(this, text("Biofuel production process"), text("ProcessType")));
    RestoredDegradedLand =
        AddProperty(new TvykYesNoUnkNA(this, 0, text("Restored degraded land"), text("RestoredDegradedLand")));
    SocialLevel = AddProperty(new TVYKInteger(this, 0, text("Social level"), text("SocialLevel")));
    SoilCarbonAccumulation =
        AddProperty(new TvykYesNoUnkNA(this, 0, text("Soil Carbon Accumulation"), text("SoilCarbonAccumulation")));
    Standard = AddProperty(new TvykStandard(this, text("Sustainability standard met"), text("Standard")));
    SupplierName = AddProperty(
        new TVYKString(this, QString(), text("Supplier name (company that produced the PoS)"), text("SupplierName")));
    SupportConsignment = AddProperty(new TvykYesNoUnkNA(this, 0, QString(), text("SupportConsignment")));
    SupportConsignmentInfo = AddProperty(new TVYKString(this, QString(), QString(), text("SupportConsignmentInfo")));
    // "0%" is no tolerance (a tolerance begins with "%"): this value never warns as out of range.
    TotalContributionMJWhenAlone = AddProperty(new TVYKfloatWithUnit(
        this, 3, QStringLiteral("0%"), QStringLiteral("1:(CO2e)"), &MakeUnit<TVYKUnitMassPerEnergy>,
        text("Fuel chain default carbon intensity"), text("TotalContributionMJWhenAlone")));
    VoluntaryScheme1 = AddProperty(new TvykStandard(this, text("Voluntary scheme 1"), text("VoluntaryScheme1")));
    VoluntaryScheme2 = AddProperty(new TvykStandard(this, text("Voluntary scheme 2"), text("VoluntaryScheme2")));
    VoluntaryScheme3 = AddProperty(new TvykStandard(this, text("Voluntary scheme 3"), text("VoluntaryScheme3")));
    WarnIfAllDefaultProp =
        AddProperty(new TVYKBoolean(this, false, text("If true, User must fill all values."), text("WarnIfAllDefault")));
}

void TElemFuelChain::AfterCreate()
{
    TElement::AfterCreate();
    for (TVYKProperty *p : std::initializer_list<TVYKProperty *>{FuelQuantity, FuelQuantityOutput, InternalBatch,
                                                                  FeedstockType, FuelTypeProduced, CountryOrigin})
        p->SetReportable(false);

    EnvLevel->OnGetDefault = [this](TVYKProperty *) { return EnvLevelDefault(); };
    SocialLevel->OnGetDefault = [this](TVYKProperty *) { return SocialLevelDefault(); };
    CountryOrigin->OnGetDefault = [this](TVYKProperty *) { return CountryDefault(); };
    FuelTypeProduced->OnGetDefault = [this](TVYKProperty *) { return FuelTypeDefault(); };
    ModuleAccuracyLevel->OnGetDefault = [this](TVYKProperty *) { return AccuracyDefault(); };
    LandUse301105->OnGetDefault = [this](TVYKProperty *) { return LandUseDefault(); };
    SoilCarbonAccumulation->OnGetDefault = [this](TVYKProperty *) { return SoilCarbonDefault(); };

    FuelTypeProduced->OnFilter = [this](TDefMap *map, int index, const QString &) {
        return map && FuelTypeAllowed(ColumnInteger(map->ItemColumnText(index, QStringLiteral("FuelTypeType")), -1));
    };
    NUTS2Region->OnFilter = [this](TDefMap *map, int index, const QString &) {
        return map && NUTS2RegionMatchesCountry(CountryNUTS2Code(), map->ItemColumnText(index, QStringLiteral("Code")));
    };

    auto validate = [this](TVYKProperty *p, QString &message) { return ValidateProperty(p, message); };
    for (TVYKProperty *p : std::initializer_list<TVYKProperty *>{PlantInOp, SoilCarbonAccumulation, VoluntaryScheme1,
                                                                  VoluntaryScheme2, VoluntaryScheme3,
                                                                  TotalContributionMJWhenAlone, FuelTypeProduced})
        p->OnValidate = validate;

    Standard->AddDependent(EnvLevel);
    Standard->AddDependent(SocialLevel);
    FuelTypeProduced->AddDependent(LandUse301105);
    FuelTypeProduced->AddDependent(SoilCarbonAccumulation);
}

// ---------------------------------------------------------------------------
// Where the chain is

TElement *TElemFuelChain::ProjectRoot()
{
    TElement *root = Root();
    return root != this && root->Kind() == TKind::Project ? root : nullptr;
}

bool TElemFuelChain::MonthDates(QDate &start, QDate &end) const
{
    start = end = QDate();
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
    return MonthDates(start, end) ? start.year() : 0;
}

bool TElemFuelChain::IsFrom2018() const
{
    const TSchemeType scheme = SchemeInForce();
    if (scheme == stUK)
        return ObligationYear() > 10;
    if (scheme == stIrish)
        return CalendarYear() > 2017;
    return false;
}

int TElemFuelChain::Methodology()
{
    TDefVersion *version = DefaultsVersion();
    return version ? version->Methodology() : 0;
}

QString TElemFuelChain::ModuleTagList()
{
    QStringList tags{ElementType()};
    QList<const TElement *> seen{this};
    for (const TElement *e = this; !e->Downstream().isEmpty();) {
        e = e->Downstream().first();
        if (seen.contains(e))
            break;
        seen.append(e);
        tags << e->ElementType();
    }
    return tags.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------
// Fuel type

QString TElemFuelChain::FuelTypeText()
{
    return FuelTypeProduced->ItemText();
}

TExtended TElemFuelChain::FuelTypeColumnNumber(const char *column)
{
    return ColumnNumber(FuelTypeProduced->ColumnText(nullptr, QLatin1String(column)));
}

bool TElemFuelChain::FuelTypeAllowed(int fuelTypeBits) const
{
    return FuelTypeAllowedFor(fuelTypeBits, Kind(), CompanyInForce());
}

bool TElemFuelChain::IsOtherFuel()
{
    const int bits = ColumnInteger(FuelTypeProduced->ColumnText(nullptr, QStringLiteral("FuelTypeType")), -1);
    return bits >= 0 && (bits & ftOther) != 0;
}

TExtended TElemFuelChain::FuelLHVPerKg()
{
    if (IsOtherFuel())
        return TExtended(OtherFuelLHV->AsFloat()) / 1000.0L;
    return FuelTypeColumnNumber("FuelLHVperkg");
}

TExtended TElemFuelChain::FuelDensity()
{
    if (IsOtherFuel())
        return TExtended(OtherFuelDensity->AsFloat()) / 1000.0L;
    return FuelTypeColumnNumber("FuelProdTonnesPerm3");
}

double TElemFuelChain::ConversionFactor(TFactorKind kind, double aDefault) const
{
    // Reading the density asks the month for its defaults version, which it may cache.
    return kind == TFactorKind::Density ? double(const_cast<TElemFuelChain *>(this)->FuelDensity()) : aDefault;
}

// ---------------------------------------------------------------------------
// Default handlers

QVariant TElemFuelChain::EnvLevelDefault()
{
    return ColumnInteger(Standard->ColumnText(nullptr, QStringLiteral("EnvLevel")), 0);
}

QVariant TElemFuelChain::SocialLevelDefault()
{
    return ColumnInteger(Standard->ColumnText(nullptr, QStringLiteral("SocialLevel")), 0);
}

QVariant TElemFuelChain::CountryDefault()
{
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
    TDefVersion *version = DefaultsVersion();
    const TVYKProperty *fuel = project->FindProperty(QStringLiteral("FuelTypeProduced"));
    QString guid = fuel ? fuel->AsText() : QString();
    if (FuelTypeProduced->IndexOfGuid(guid, version) < 0)
        guid.clear();
    int bits = -1;
    if (version && !guid.isEmpty())
        bits = ColumnInteger(version->Maps->MapByIdent(FuelTypeProduced->MapName())
                             ->ItemColumnTextByGuid(guid, QStringLiteral("FuelTypeType"), QString()),
                         -1);
    if (FuelTypeAllowed(bits))
        return guid;
    return FuelTypeProduced->DefaultItemGuid(version);
}

bool TElemFuelChain::FeedstockUnknown()
{
    return IsUnknownCode(FeedstockType->ColumnText(nullptr, QStringLiteral("code")));
}

bool TElemFuelChain::CountryUnknown()
{
    return IsUnknownCode(CountryOrigin->ColumnText(nullptr, QStringLiteral("code")));
}

bool TElemFuelChain::ProcessUnknown()
{
    const QString code = ProcessType->ColumnText(nullptr, QStringLiteral("code"));
    return IsUnknownCode(code) || SameTextNoCase(code, "N/A");
}

QVariant TElemFuelChain::AccuracyDefault()
{
    int level = 0;
    if (Methodology() >= 1) {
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

bool TElemFuelChain::RFNBOFrom2018()
{
    return IsFrom2018() && FuelTypeProduced->ColumnText(nullptr, QStringLiteral("RFNBO")) == QLatin1String("1");
}

QVariant TElemFuelChain::LandUseDefault()
{
    if (RFNBOFrom2018())
        return QString::fromLatin1(SchemeInForce() == stIrish ? FuelChainGuids::LandUseRFNBOIrish
                                                              : FuelChainGuids::LandUseRFNBOUK);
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
    message.clear();
    const TSchemeType scheme = SchemeInForce();
    const QString certificate =
        QString::fromLatin1(SchemeData[size_t(scheme == stIrish ? stIrish : stUK)].CertificateName);
    if (property == PlantInOp) {
        if (SameTextNoCase(PlantInOp->AsText(), FuelChainGuids::PlantNoDate))
            message = QStringLiteral("Please select date at which plant was in operation");
    } else if (property == SoilCarbonAccumulation) {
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
        if (!AnyVoluntarySchemeGiven()) {
            if (scheme == stIrish)
                message = QStringLiteral(
                    "Please ensure you have reported the voluntary schemes, if any, the biofuel has been certified by.");
            else
                message = QStringLiteral("You have not supplied information on whether a voluntary scheme has been "
                                         "used.\r\n\r\nAlthough this is not required for ") +
                          certificate +
                          QStringLiteral(" applications, it is a legal requirement\r\nfor this information to be "
                                         "verified annually.\r\n\r\nIf you do not provide this information here, you "
                                         "will have to verify it separately\r\nat the end of the reporting year.");
        }
    } else if (property == TotalContributionMJWhenAlone) {
        if (DefaultCIWithoutNUTS2())
            message = QStringLiteral(
                "You cannot use a default value for carbon intensity without selecting a compliant NUTS2 region.");
    } else if (property == FuelTypeProduced) {
        message = NotComputableReason();
    }
    return !message.isEmpty();
}

// ---------------------------------------------------------------------------
// Defaults application

bool TElemFuelChain::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    bool changed = TElement::ApplyInheritedDefaults(version, force, filter);
    // The filter is the caller's own record, handed down to be completed
    // with the keys this chain gives its modules.
    auto &keys = const_cast<TFilterGUID &>(filter);
    keys.FuelTypeProduced = FuelTypeProduced->AsText();
    keys.Country = CountryOrigin->AsText();
    if (FeedstockType->GetDefaultValue().toString().isEmpty()) {
        const QString first = FeedstockType->DefaultItemGuid(version);
        if (FeedstockType->ApplyNewDefaultFromString(first, force, -1, QString(), QString(), false))
            changed = true;
    }
    const QString feedstock = FeedstockType->AsText();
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
        if (p->IsDefault() && !guid.isEmpty())
            p->SetAsText(guid);
    }
    return changed;
}

QString TElemFuelChain::CountryGuid()
{
    const QString own = CountryOrigin->AsText();
    if (!CountryOrigin->IsDefault() && CountryOrigin->IndexOfGuid(own) >= 0)
        return own;
    if (TElement *project = ProjectRoot()) {
        const TVYKProperty *country = project->FindProperty(QStringLiteral("CountryOrigin"));
        return country ? country->AsText() : QString();
    }
    return CountryOrigin->IndexOfGuid(own) >= 0 ? own : QString();
}

// ---------------------------------------------------------------------------
// Accuracy

int TElemFuelChain::AccuracyLevel()
{
    if (HasNoModules())
        return ModuleAccuracyLevel->AsInteger();
    int level = AccuracyDefault().toInt();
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
    const QString none = QStringLiteral("---");
    QString hint = QStringLiteral("Fuel chain carbon intensity: <b>") + FormatSignificant(3, none, ChainTotal()) +
                   QStringLiteral("</b> kg(CO2e)/t(biofuel) <br>");
    const QString reason = NotComputableReason();
    if (!reason.isEmpty())
        return hint + QStringLiteral("Carbon intensity: <b>") + none + QStringLiteral("</b> grams(CO2e)/MJ <br>") +
               QStringLiteral("GHG Saving: <b>") + none + QStringLiteral("</b> % <br>") + reason.toHtmlEscaped() +
               QStringLiteral("<br>");
    const TExtended ci = CarbonIntensity();
    if (FuelTypeProduced->AsText().compare(QLatin1String(PowertrainHintFuelGuid), Qt::CaseInsensitive) != 0) {
        hint += QStringLiteral("Carbon intensity: <b>") + FormatSignificant(3, none, ci) +
                QStringLiteral("</b> grams(CO2e)/MJ <br>");
    } else {
        hint += QStringLiteral("Carbon intensity: <b>") + FormatSignificant(3, none, ci / HydrogenPowertrainFactor) +
                QStringLiteral("</b> grams(CO2e)/MJ <br>") +
                QStringLiteral("Carbon intensity (inc. powertrain efficiency factor): <b>") +
                FormatSignificant(3, none, ci) + QStringLiteral("</b> grams(CO2e)/MJ <br>");
    }
    return hint + QStringLiteral("GHG Saving: <b>") + FormatSignificant(3, none, GHGSaving() * 100) +
           QStringLiteral("</b> % <br>");
}

QString TElemFuelChain::LandUseCaption(int methodology)
{
    return methodology == 0 ? QStringLiteral("Land use on 30 Nov 2005") : QStringLiteral("Land use on 01 Jan 2008");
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
    auto is = [&name](const char *n) { return SameTextNoCase(name, n); };
    if (is("LandUse301105Text"))
        return LandUseCaption(Methodology());
    if (is("NUTS2CompliantCode")) {
        const int code = NUTS2ComplianceCode();
        return code >= 0 && code <= 2 ? QString::fromLatin1(NoYesUnknownTexts[size_t(code)]) : QString();
    }
    if (is("NUTS2Compliancy")) {
        quint8 status = 2;
        QString country, region;
        if (Methodology() < 2 || IsByProduct() != 0)
            return QStringLiteral("0");
        CheckNUTS2(status, country, region);
        return status != 2 ? QStringLiteral("1") : QStringLiteral("0");
    }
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
            return QString();
        return FormatSignificant(3, QStringLiteral("0"), CarbonIntensity());
    }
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
    TConsignmentHider(TVYKString *property, bool active, bool &modified)
        : m_property(active ? property : nullptr), m_modified(modified), m_wasModified(modified)
    {
        if (!m_property)
            return;
        m_text = m_property->AsText();
        if (!m_text.isEmpty())
            m_property->SetAsText(QString());
    }
    ~TConsignmentHider()
    {
        if (!m_property || m_text.isEmpty())
            return;
        m_property->SetAsText(m_text);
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
    TConsignmentHider hider(AdmConsigmntNo, headsCopy, FModified);
    return TElement::SaveToXML(parent, pairs);
}

bool TElemFuelChain::LoadFromXML(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    const bool result = TElement::LoadFromXML(elem, version, map);
    if (!elem)
        return result;
    bool hasPlantInOp = false;
    bool hasOldAnswer = false;
    for (int i = 0; i < elem->AttributeCount(); ++i) {
        const QString name = elem->AttributeName(i);
        hasPlantInOp = hasPlantInOp || SameTextNoCase(name, "PlantInOp");
        hasOldAnswer = hasOldAnswer || SameTextNoCase(name, "PlantInOp2008");
    }
    if (!hasPlantInOp && hasOldAnswer) {
        static const char *const mapped[] = {FuelChainGuids::PlantNoDate, FuelChainGuids::PlantBefore,
                                             FuelChainGuids::PlantAfter};
        const int answer = PlantInOp2008->AsInteger();
        if (answer >= 0 && answer <= 2)
            PlantInOp->SetAsText(QString::fromLatin1(mapped[answer]));
    }
    return result;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterFuelChainClasses()
{
    TClassRegistry &registry = TClassRegistry::Global();
    registry.RegisterElementClass(QStringLiteral("FuelChain"), &ElementFactory<TElemFuelChain>);
    registry.RegisterElementClass(QStringLiteral("FuelChain1"), &ElementFactory<TElemFuelChain1>);
    registry.RegisterElementClass(QStringLiteral("FuelChain2"), &ElementFactory<TElemFuelChain2>);
}
