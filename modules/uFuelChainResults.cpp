// The chain-level numbers of a fuel chain (carbon intensity, GHG saving,
// period and maximum carbon intensity) and its compliance results.

#include "uElemFuelChain.h"

#include "uCalendar.h"
#include "uModuleSupport.h"
#include "uKeptAnswers.h"

#include <QVarLengthArray>

#include <cmath>
#include <unordered_map>

namespace {

// Every caller of one lookup passes the same query names in the same order:
// the lookup keeps the index table of the first query.
const TAString &RED09QueryNames()
{
    static const TAString names{QStringLiteral("FeedstockType"), QStringLiteral("FuelTypeProduced"),
                                QStringLiteral("ProcessType")};
    return names;
}

const TAString &NUTS2QueryNames()
{
    static const TAString names{QStringLiteral("FeedstockType"), QStringLiteral("NUTS2Region")};
    return names;
}

constexpr TExtended Tiny = 1e-12L;

// The filter of a chain's defaults, as its modules would find it: they all
// take it from the chain at their head.
struct TChainFilter
{
    TDefVersion *Version = nullptr;
    bool Found = false;
    TFilterIndices Wanted{};
};

// The items a key's GUIDs name, kept in a reading for the model's state in
// force: the chains of a project share a handful of keys, and finding five
// items costs more than comparing five texts. The answer depends on the
// texts alone.
constexpr TKeptKind kChainFilters{"the items a chain's key names", TChanges::All(), TKeptKind::sInReading};

struct TKeptFilter
{
    quint64 Serial = 0;
    const TDefVersion *Version = nullptr;
    const TDefMaps *Maps = nullptr;
    TFilterGUID Guids;
    bool Found = false;
    TFilterIndices Wanted{};

    bool Holds(quint64 serial, const TDefVersion *version, const TFilterGUID &guids) const
    {
        return serial && Serial == serial && Version == version && Maps == version->Maps &&
               SameCharacters(Guids.Country, guids.Country) &&
               SameCharacters(Guids.FuelTypeProduced, guids.FuelTypeProduced) &&
               SameCharacters(Guids.FeedstockType, guids.FeedstockType) &&
               SameCharacters(Guids.ConvProduct, guids.ConvProduct) &&
               SameCharacters(Guids.ProcessType, guids.ProcessType);
    }
};

// Room for a few hundred keys and versions: a project's months share them.
using TKeptFilters = TKeptPairs<TKeptFilter, 256>;
thread_local TKeptFilters t_keptFilters;

// A key's texts are mostly shared by every chain that names the item: where
// they lie, with the version, picks a pair of slots.
size_t KeptFilterPair(const TDefVersion *version, const TFilterGUID &guids)
{
    quint64 h = quint64(quintptr(version));
    for (const QString *text :
         {&guids.Country, &guids.FuelTypeProduced, &guids.FeedstockType, &guids.ConvProduct, &guids.ProcessType})
        h = TKeptFilters::Mix(h, text->constData());
    return TKeptFilters::PairOf(h);
}

TChainFilter FilterOf(TElement *element)
{
    TChainFilter f;
    f.Version = element->DefaultsVersion();
    if (!f.Version)
        return f;
    TFilterGUID guids;
    element->GetFilterGuid(guids);
    const quint64 serial = kChainFilters.Now();
    const size_t pair = KeptFilterPair(f.Version, guids);
    if (const TKeptFilter *kept =
            t_keptFilters.Find(pair, [&](const TKeptFilter &entry) { return entry.Holds(serial, f.Version, guids); })) {
        f.Found = kept->Found;
        f.Wanted = kept->Wanted;
        return f;
    }
    f.Found = f.Version->FilterIndices(guids, f.Wanted);
    // Finding an item may parse a list anew, which counts as a change of the lists.
    if (kChainFilters.MayKeep(serial))
        t_keptFilters.Keep(pair, {serial, f.Version, f.Version->Maps, std::move(guids), f.Found, f.Wanted});
    return f;
}

constexpr TKeptKind kUnpublishedEntries{"the entries of a value set the directive publishes no line for",
                                        TChanges::All(), TKeptKind::sInReading};

// Why a chain cannot be computed, kept on the chain.
constexpr TKeptKind kComputableReasons{"why a chain cannot be computed", TChanges::All(), TKeptKind::sInReading};

// The entries of a value set that have lines for the chain's fuel and
// feedstock (for its fuel alone when `anyFeedstock`) but none for the
// chain's whole key. They depend on the set and the chain's key alone, which
// many chains share: they are worked out once for each and kept while
// nothing changes.
const QList<const TDefProperty *> &UnpublishedEntries(const TDefValues *set, const TFilterIndices &wanted,
                                                      bool anyFeedstock)
{
    struct TKey
    {
        const TDefValues *Set;
        TFilterIndices Wanted;
        bool AnyFeedstock;
        bool operator==(const TKey &) const = default;
    };
    struct TKeyHash
    {
        // Asked for every module of every chain, for a handful of keys that
        // the table's prime number of buckets spreads well enough.
        size_t operator()(const TKey &k) const noexcept
        {
            size_t h = size_t(quintptr(k.Set));
            for (const int w : k.Wanted)
                h = h * 31 + size_t(uint(w));
            return h * 2 + size_t(k.AnyFeedstock);
        }
    };
    thread_local std::unordered_map<TKey, QList<const TDefProperty *>, TKeyHash> kept;
    thread_local quint64 keptAt = 0;

    // Without a reading nothing is kept: the answer is made afresh.
    thread_local QList<const TDefProperty *> unkept;
    const quint64 serial = kUnpublishedEntries.Now();
    if (serial != keptAt) {
        kept.clear();
        keptAt = serial;
    }
    QList<const TDefProperty *> &entries = serial ? kept[TKey{set, wanted, anyFeedstock}] : unkept;
    if (serial && !entries.isEmpty())
        return entries;
    entries.clear();
    TFilterIndices published = wanted;
    published[0] = -1;
    published[4] = -1;
    if (anyFeedstock)
        published[2] = -1;
    for (int e = 0; e < set->Count(); ++e) {
        const TDefProperty *entry = set->Prop(e);
        if (!entry || entry->LineCount() == 0)
            continue;
        if (entry->FindLine(wanted) < 0 && entry->FindLine(published) >= 0)
            entries.append(entry);
    }
    // An empty list is kept as one null entry, so that it is not sought again.
    if (entries.isEmpty())
        entries.append(nullptr);
    return entries;
}

// A value of an element that still shows its default although the
// directive publishes none for the chain: the value would count as 0, or as
// the figure of another process.
struct TMissingFigure
{
    TElement *Element = nullptr;
    QString Value;
};

// Still the default: neither a value the user gave nor a default the user
// took as actual data.
bool ShowsDefault(const TVYKProperty *property)
{
    return property->IsDefault() && !property->DefaultAccepted();
}

// The tables by the names the forms give them.
QString TableName(const QString &ident)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("fertilisers"), QStringLiteral("fertilisers")},
        {QStringLiteral("fuelperhectares"), QStringLiteral("fuels used per hectare")},
        {QStringLiteral("otherinputs"), QStringLiteral("other inputs")},
        {QStringLiteral("residues"), QStringLiteral("residues")},
        {QStringLiteral("transportfuels"), QStringLiteral("fuels used")},
        {QStringLiteral("fuelpertfeedstocks"), QStringLiteral("fuels used per tonne of feedstock")},
        {QStringLiteral("fuelperbiofuels"), QStringLiteral("fuels used per tonne of output")},
        {QStringLiteral("chemicals"), QStringLiteral("chemicals")},
        {QStringLiteral("coproducts"), QStringLiteral("co-products")},
    };
    return names.value(ident.toLower(), ident);
}

// Defaults exist only where the directive publishes a figure: the first
// value of the element that still shows its default and has lines for the
// chain's fuel and feedstock (its fuel, when the feedstock is unknown) but
// none for the chain's key.
TMissingFigure LacksPublishedDefault(TElement *element, const TChainFilter &chain, bool unknownFeedstock)
{
    const TChainFilter own = element->DefaultsVersion() == chain.Version ? chain : FilterOf(element);
    TDefValues *set = own.Version ? element->ModuleDefaultValues(own.Version) : nullptr;
    if (!set || !own.Found)
        return {};
    // Most entries have a line for the chain: the element is asked only about the others.
    for (const TDefProperty *entry : UnpublishedEntries(set, own.Wanted, unknownFeedstock)) {
        if (!entry)
            continue;
        if (const TVYKProperty *p = element->FindProperty(entry->Ident)) {
            // Only a value that enters a figure as the chain stands can be missing.
            if (ShowsDefault(p) && element->EntersFigures(p))
                return {element, QLatin1Char('"') + p->Caption() + QLatin1Char('"')};
        } else if (const TVYKArray *table = element->FindArray(entry->Ident)) {
            if (table->IsDefault())
                return {element, TableName(entry->Ident)};
        }
    }
    return {};
}

int PlantCode(TElemFuelChain &chain)
{
    return ItemColumnNumbers(chain.PlantInOp, QStringLiteral("code")).IntegerOr(0);
}

// What a chain standing alone lacks: nothing, a figure for its process or
// origin (the directive publishes one for its fuel and feedstock), or any
// figure at all. Its default carbon intensity is then no figure.
enum class TAloneFigure { Published, NotForProcessOrOrigin, None };

TAloneFigure AloneFigure(TElemFuelChain *chain, const TChainFilter &filter)
{
    if (!ShowsDefault(chain->TotalContributionMJWhenAlone))
        return TAloneFigure::Published;
    TDefValues *set = filter.Version ? chain->ModuleDefaultValues(filter.Version) : nullptr;
    // Without its fuel or feedstock a chain's key matches every line of the
    // rest: none of them is published for it.
    if (!set || !filter.Found || filter.Wanted[1] < 0 || filter.Wanted[2] < 0)
        return TAloneFigure::None;
    // Asked by position: a query by name would add the entry it misses.
    for (int e = 0; e < set->Count(); ++e) {
        const TDefProperty *entry = set->Prop(e);
        if (!entry || !SameTextIgnoringAsciiCase(entry->Ident, u"TotalContributionMJWhenAlone"))
            continue;
        if (entry->FindLine(filter.Wanted) >= 0)
            return TAloneFigure::Published;
        TFilterIndices fuelAndFeedstock = filter.Wanted;
        fuelAndFeedstock[0] = -1;
        fuelAndFeedstock[4] = -1;
        return entry->FindLine(fuelAndFeedstock) >= 0 ? TAloneFigure::NotForProcessOrOrigin : TAloneFigure::None;
    }
    return TAloneFigure::None;
}

const QString ProcessOrOrigin = QStringLiteral("the process or the country of origin of the chain");

// The element and its value named, with what the user can do about it.
QString MissingFigureReason(const TMissingFigure &missing, bool unknownFeedstock, const QString &what)
{
    QString name = missing.Element->ModuleTitle();
    const QString caption = TrimBlanks(missing.Element->CaptionProp()->AsText());
    if (!caption.isEmpty() && caption != name)
        name += QStringLiteral(" \"") + caption + QLatin1Char('"');
    if (unknownFeedstock)
        return QStringLiteral("%1: no default value is published for an unknown feedstock. Choose the feedstock "
                              "of the chain, or enter the actual %2.")
            .arg(name, missing.Value);
    return QStringLiteral("%1: no default value is published for %2. Enter the actual %3.")
        .arg(name, what, missing.Value);
}

// The first value of the chain standing alone, or of one of its modules,
// that takes a default the directive does not publish for the chain, or
// that its chosen item gives no figure for; empty when there is none.
QString UnpublishedDefaultReason(TElemFuelChain *chain)
{
    const TChainFilter filter = FilterOf(chain);
    const bool unknownFeedstock = chain->FeedstockUnknown();
    if (chain->HasNoModules()) {
        // A feedstock not chosen is as unknown as the "unknown" one.
        const bool noFeedstock = unknownFeedstock || filter.Wanted[2] < 0;
        const TAloneFigure figure = AloneFigure(chain, filter);
        if (figure == TAloneFigure::Published)
            return QString();
        const QString value = QLatin1Char('"') + chain->TotalContributionMJWhenAlone->Caption() +
                              QStringLiteral("\", or link the modules of the chain");
        return MissingFigureReason({chain, value}, noFeedstock,
                                   figure == TAloneFigure::NotForProcessOrOrigin
                                       ? ProcessOrOrigin
                                       : QStringLiteral("the biofuel and feedstock of the chain"));
    }
    // One walk down the chain, depth first in link order as CollectDownstream
    // lists the modules: with one element upstream at most, each is met once.
    QVarLengthArray<TElement *, 16> pending(chain->Downstream().crbegin(), chain->Downstream().crend());
    while (!pending.isEmpty()) {
        TElement *module = pending.last();
        pending.removeLast();
        if (const TMissingFigure missing = LacksPublishedDefault(module, filter, unknownFeedstock); missing.Element)
            return MissingFigureReason(missing, unknownFeedstock, ProcessOrOrigin);
        QString source;
        if (const TVYKProperty *value = module->DefaultWithoutFigure(source))
            return MissingFigureReason({module, QLatin1Char('"') + value->Caption() + QLatin1Char('"')}, false, source);
        const TLinkView below = module->Downstream();
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            pending.append(*it);
    }
    return QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Carbon intensity and saving

TExtended TElemFuelChain::PlainCarbonIntensity()
{
    const TDefaultsReading reading;
    if (HasNoModules())
        return TExtended(TotalContributionMJWhenAlone->AsFloat());
    const TExtended lhv = FuelLHVPerKg();
    // Without a heating value there is no intensity to give: the chain is not
    // computable (kg per tonne must never pass for g per MJ).
    if (std::fabs(lhv) < Tiny)
        return 0;
    return ChainTotal() / lhv;
}

TExtended TElemFuelChain::CarbonIntensity()
{
    return HasNoModules() ? TExtended(TotalContributionMJWhenAlone->AsFloat()) : 0.0L;
}

TExtended TElemFuelChain::FossilComparator()
{
    return FuelTypeColumnNumber(CompanyInForce(*this) == ctBioliquidsGenerator
                                    ? QStringLiteral("BioliqComparator")
                                    : QStringLiteral("FossilCarbonIntensity"));
}

QString TElemFuelChain::NotComputableReason()
{
    // Every report and every figure asks first: the answer is kept, as
    // defaults are, while nothing changes.
    const TDefaultsReading reading;
    const quint64 serial = kComputableReasons.Now();
    if (serial && m_reasonKept == serial)
        return m_reason;
    QString reason = WorkOutNotComputableReason();
    if (kComputableReasons.MayKeep(serial)) {
        m_reason = reason;
        m_reasonKept = serial;
    }
    return reason;
}

QString TElemFuelChain::WorkOutNotComputableReason()
{
    QStringList missing;
    TDefVersion *version = DefaultsVersion();
    if (!version) {
        missing << QStringLiteral("there is no background data");
    } else if (FuelTypeProduced->ItemIndex() < 0) {
        // Found in the chain's version as the reads after it find it, which then take the kept row.
        missing << QStringLiteral("the biofuel type is not in the background data in force for this month");
    } else {
        if (!HasNoModules() && std::fabs(FuelLHVPerKg()) < Tiny)
            missing << (IsOtherFuel() ? QStringLiteral("no lower heating value was entered")
                                      : QStringLiteral("the biofuel type has no lower heating value"));
        if (std::fabs(FossilComparator()) < Tiny)
            missing << QStringLiteral("the biofuel type has no fossil fuel comparator");
    }
    if (!missing.isEmpty())
        return QStringLiteral("The carbon intensity cannot be computed: ") + missing.join(QStringLiteral("; ")) +
               QStringLiteral(".");
    const QString unpublished = UnpublishedDefaultReason(this);
    if (!unpublished.isEmpty())
        return unpublished;
    // Modules that count nothing give no carbon intensity, only a 0 that
    // would read as a perfect fuel.
    if (!HasNoModules() && ChainTotal() == 0) {
        TElement *first = FirstDownstream();
        return QStringLiteral("No module of the chain counts any emissions. Enter the actual values of its modules, "
                              "starting with the %1.")
            .arg(first->ModuleTitle());
    }
    return QString();
}

TExtended TElemFuelChain::GHGSaving()
{
    const TDefaultsReading reading;
    if (!IsComputable())
        return 0;
    const TExtended c = FossilComparator();
    if (std::fabs(c) < Tiny)
        return 0;
    return (c - CarbonIntensity()) / c;
}

TExtended TElemFuelChain::GHGSavingOf(TExtended carbonIntensity)
{
    const TExtended c = FossilComparator();
    if (std::fabs(c) < Tiny)
        return 0;
    // The carbon intensity already carries any powertrain factor; applying
    // it again here would count the same efficiency twice.
    return (c - carbonIntensity) / c;
}

quint8 TElemFuelChain::PeriodIndex()
{
    QDate start, end;
    if (!MonthDates(start, end))
        return 0;
    return quint8(PeriodIndexOfDates(start, end, SchemeInForce(*this)));
}

TExtended TElemFuelChain::MaximumCarbonIntensity()
{
    const int p = PeriodIndex();
    const TExtended comparator = p < 6 ? FuelTypeColumnNumber(QStringLiteral("BiofuelCIMax")) / 0.65L
                                       : FuelTypeColumnNumber(QStringLiteral("FossilCarbonIntensity"));
    double required = HydrogenRequiredSaving(FuelTypeText(), p);
    if (required < 0)
        required =
            RequiredSaving(SchemeInForce(*this), p, PlantCodeOfPeriod(SchemeInForce(*this), p, PlantCode(*this)));
    return MaximumCarbonIntensityOf(comparator, required);
}

// ---------------------------------------------------------------------------
// NUTS2

QString TElemFuelChain::CountryNUTS2Code()
{
    TDefVersion *version = DefaultsVersion();
    return version ? TrimBlanks(CountryOrigin->ColumnText(version, QStringLiteral("Nuts2Code"))) : QString();
}

int TElemFuelChain::CheckNUTS2(quint8 &status, QString &countryText, QString &regionText)
{
    regionText = QStringLiteral("N/A");
    countryText.clear();
    status = 2;
    TDefVersion *version = DefaultsVersion();
    if (!version)
        return 0;
    if (CountryOrigin->IsUnknown())
        return 2;
    countryText = CountryNUTS2Code();
    if (countryText.isEmpty())
        return 0;
    regionText = TrimBlanks(NUTS2Region->ColumnText(version, QStringLiteral("Code")));
    if (IsUnknownRegionCode(regionText)) {
        status = 1;
        return NUTS2Compliant->AsInteger();
    }
    status = 0;
    TDefLookup *lookup = version->Lookups->LookupByIdent(QStringLiteral("NUTS2Compliant"));
    if (!lookup)
        return 0;
    return ColumnInteger(
        lookup->ValueByGuids(version->Maps, NUTS2QueryNames(), {FeedstockType->AsText(), NUTS2Region->AsText()}), 0);
}

int TElemFuelChain::NUTS2ComplianceCode()
{
    quint8 status = 2;
    QString country, region;
    return CheckNUTS2(status, country, region);
}

quint8 TElemFuelChain::NUTS2State(int methodology, int &code, int &effectiveCode)
{
    if (IsFrom2018() || !NUTS2DataApply(methodology) || IsByProduct() != 0) {
        code = 2;
        effectiveCode = 255;
        return 2;
    }
    quint8 status = 2;
    QString country, region;
    code = CheckNUTS2(status, country, region);
    effectiveCode = status == 2 && code != 2 ? 255 : code;
    return status;
}

bool TElemFuelChain::NUTS2CultivationValues(TExtended &impact, TExtended &cropYield)
{
    impact = 0;
    cropYield = 0;
    TDefVersion *version = DefaultsVersion();
    if (!version || CountryNUTS2Code().isEmpty())
        return false;
    if (IsUnknownRegionCode(NUTS2Region->ColumnText(version, QStringLiteral("Code"))))
        return false;
    const TAString guids{FeedstockType->AsText(), NUTS2Region->AsText()};
    double value = 0;
    TDefLookup *impacts = version->Lookups->LookupByIdent(QStringLiteral("NUTS2CultImpact"));
    if (!impacts || !impacts->TryFloatByGuids(version->Maps, NUTS2QueryNames(), guids, value))
        return false;
    impact = value;
    TDefLookup *yields = version->Lookups->LookupByIdent(QStringLiteral("NUTS2CropYield"));
    if (!yields || !yields->TryFloatByGuids(version->Maps, NUTS2QueryNames(), guids, value))
        return false;
    cropYield = value;
    return true;
}

// ---------------------------------------------------------------------------
// Codes of the chain's items

bool TElemFuelChain::IsRED09DefaultChain()
{
    TDefVersion *version = DefaultsVersion();
    if (!version)
        return false;
    TDefLookup *lookup = version->Lookups->LookupByIdent(QStringLiteral("RED09Chain"));
    if (!lookup)
        return false;
    // An item without value matches only the lines that accept any item
    // (-1 would match every line).
    auto key = [version](const TVYKList *p) {
        const int index = p->ItemIndexIn(version);
        return index >= 0 ? index : -2;
    };
    const TAInteger wanted{key(FeedstockType), key(FuelTypeProduced), key(ProcessType)};
    int line = -1;
    if (lookup->Find(version->Maps, QString(), RED09QueryNames(), wanted, line) < 0 || line < 0)
        return false;
    return TrimBlanks(lookup->LineValue(line).Value) == QLatin1String("1");
}

int TElemFuelChain::IsByProduct()
{
    return ItemColumnNumbers(FeedstockType, QStringLiteral("ByProduct")).IntegerOr(0);
}

int TElemFuelChain::LandUseColumnInt(const char *column)
{
    return ItemColumnNumbers(LandUse301105, QLatin1String(column)).IntegerOr(0);
}

int TElemFuelChain::StandardColumnInt(const char *column)
{
    return ItemColumnNumbers(Standard, QLatin1String(column)).IntegerOr(0);
}

int TElemFuelChain::BiodiversityCode(bool ofStandard)
{
    return ofStandard ? StandardColumnInt("REDbiodiv") : LandUseColumnInt("REDbiodiv");
}

int TElemFuelChain::CarbonStockCode(bool ofStandard)
{
    return ofStandard ? StandardColumnInt("REDCstock") : LandUseColumnInt("REDCstock");
}

// ---------------------------------------------------------------------------
// Voluntary schemes and reported data

TvykStandard *TElemFuelChain::Scheme(int i) const
{
    switch (i) {
    case 0:
        return VoluntaryScheme1;
    case 1:
        return VoluntaryScheme2;
    default:
        return VoluntaryScheme3;
    }
}

namespace {

// A scheme counts as given only when it names an item of the list that is
// not an unknown answer; a scheme that was never set is not given.
bool SchemeGiven(const TvykStandard *scheme)
{
    return scheme->ItemIndex() >= 0 && !scheme->IsUnknown();
}

bool AnySchemeColumnIsOne(const TElemFuelChain &chain, const char *column)
{
    for (const TvykStandard *s : {chain.VoluntaryScheme1, chain.VoluntaryScheme2, chain.VoluntaryScheme3})
        if (s->ColumnText(nullptr, QLatin1String(column)) == QLatin1String("1"))
            return true;
    return false;
}

} // namespace

bool TElemFuelChain::MeetsVoluntaryScheme()
{
    for (int i = 0; i < 3; ++i) {
        const TvykStandard *s = Scheme(i);
        if (SchemeGiven(s) && !IsNotApplicableCode(s->ColumnText(nullptr, QStringLiteral("Code"))))
            return true;
    }
    return false;
}

bool TElemFuelChain::AnyVoluntarySchemeGiven()
{
    for (int i = 0; i < 3; ++i)
        if (SchemeGiven(Scheme(i)))
            return true;
    return false;
}

TExtended TElemFuelChain::DataReportedShare()
{
    int count = 0;
    if (!IsUnknownCode(ItemColumnText(FeedstockType, QStringLiteral("code"))))
        ++count;
    if (!IsUnknownCode(ItemColumnText(CountryOrigin, QStringLiteral("code"))))
        ++count;
    const QString standard = ItemColumnText(Standard, QStringLiteral("code"));
    if (!IsUnknownCode(standard) && standard.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
        ++count;
    if (!IsUnknownCode(ItemColumnText(LandUse301105, QStringLiteral("code"))))
        ++count;
    return TExtended(count) / 4.0L;
}

bool TElemFuelChain::DefaultCIWithoutNUTS2()
{
    if (SchemeInForce(*this) != stIrish)
        return false;
    const TExtended ci = CarbonIntensity();
    const TExtended chainDefault = DefaultChainCarbonIntensity->AsFloat();
    const TExtended aloneDefault = TotalContributionMJWhenAlone->AsFloat();
    const bool equal2 = chainDefault > 0 && RoundHalfAway(ci, 2) == RoundHalfAway(chainDefault, 2);
    const bool isDefault = aloneDefault > 0 && (equal2 || RoundHalfAway(ci, 1) == RoundHalfAway(aloneDefault, 1));
    if (!isDefault)
        return false;
    TREDResults results;
    GetREDResults(Methodology(), results);
    return results.NUTS2Status != 2 && NUTS2ComplianceCode() != 1;
}

// ---------------------------------------------------------------------------
// Compliance results

bool TElemFuelChain::FillChainResults(int methodology, TREDResults &results)
{
    results.NotComputable = NotComputableReason();
    results.Computable = results.NotComputable.isEmpty();
    results.ChainCI = CarbonIntensity();
    results.MaxCI = MaximumCarbonIntensity();
    results.ByProduct = IsByProduct();
    results.Accuracy = AccuracyLevel();
    results.Methodology = quint8(methodology);
    return results.Computable && results.ChainCI <= results.MaxCI;
}

void TElemFuelChain::GetREDResults(int methodology, TREDResults &results)
{
    const TDefaultsReading reading;
    if (methodology < mtRedCompliant) {
        GetREDResultsOld(methodology, results);
        return;
    }
    const bool met = FillChainResults(methodology, results);

    int code = 2, effective = 255;
    results.NUTS2Status = NUTS2State(methodology, code, effective);
    results.NUTS2Code = code;
    const bool nutsOK = effective == 1 || effective == 255;
    const bool red09 = IsRED09DefaultChain();
    int ghgType = ItemColumnNumbers(GHGdataType, QStringLiteral("SchemeGHG")).IntegerOr(0);
    if (ghgType < 0 || ghgType > 2)
        ghgType = 0;
    const bool vsGHG = AnySchemeColumnIsOne(*this, "SchemeGHG");
    // The directive exempted the plants in operation on 23 January 2008 (code 1)
    // until 1 April 2013; no other.
    const bool plant =
        methodology < mt2013 && PlantCodeOfPeriod(SchemeInForce(*this), PeriodIndex(), PlantCode(*this)) == 1;

    const bool byData = (red09 && nutsOK) || (red09 && !nutsOK && (vsGHG || ghgType == 1 || ghgType == 2)) ||
                        (!red09 && (vsGHG || ghgType == 2));
    // A chain without a computable intensity meets no GHG rule.
    results.GHGReady = results.Computable && (plant || (met && byData));
    results.Biodiversity = AnySchemeColumnIsOne(*this, "redbioDiv") || BiodiversityCode(false) == 1;
    const int landStock = CarbonStockCode(false);
    results.CarbonStock = landStock == 1 || AnySchemeColumnIsOne(*this, "REDCstock") || (landStock == 2 && met);
    results.REDReady = results.GHGReady && results.Biodiversity && results.CarbonStock;
}

void TElemFuelChain::GetREDResultsOld(int methodology, TREDResults &results)
{
    const bool met = FillChainResults(methodology, results);

    results.NUTS2Code = 2;
    if (!NUTS2DataApply(methodology) || results.ByProduct != 0) {
        results.NUTS2Status = 2;
    } else {
        results.NUTS2CountryText.clear();
        results.NUTS2RegionText.clear();
        quint8 status = 2;
        results.NUTS2Code = CheckNUTS2(status, results.NUTS2CountryText, results.NUTS2RegionText);
        results.NUTS2Status = status;
    }
    const int d = results.NUTS2Status == 2 ? 255 : results.NUTS2Code;
    const bool red09 = IsRED09DefaultChain();
    const bool trading = EquivalenceTrading->AsBoolean();

    if (trading || !results.Computable)
        results.GHGReady = false;
    else if (PlantInOperationOn080123->AsBoolean())
        results.GHGReady = true;
    else if (!met)
        results.GHGReady = false;
    else if (IsUnknownCode(ItemColumnText(CountryOrigin, QStringLiteral("code"))))
        results.GHGReady = false;
    else if (red09)
        results.GHGReady = d == 1 || d == 255 || (results.Accuracy >= 5 && results.Accuracy <= 7);
    else
        results.GHGReady = results.Accuracy == 7;

    results.Biodiversity = !trading && (BiodiversityCode(false) == 1 || BiodiversityCode(true) == 1);
    const int landStock = CarbonStockCode(false);
    results.CarbonStock = !trading && (landStock == 1 || CarbonStockCode(true) == 1 || (landStock == 2 && met));
    results.REDReady = results.GHGReady && results.Biodiversity && results.CarbonStock;
}
