// How an element finds and applies its defaults: the version in force, the
// value set of its module type and position in the chain, and the filter
// taken from the fuel chain at the head of its chain; the country of each
// element, whose answers a month's pass keeps.

#include "uElement.h"

#include "uKeptAnswers.h"
#include "uvykProperties_p.h"
#include "uModelHost.h"
#include "uvykListProperties.h"

#include <QVarLengthArray>

#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace {

// List properties that keep their value when the value set has no entry
// for them: they are the chain's own keys.
bool KeepsListValue(const QString &name)
{
    for (const char *kept : {"CountryOrigin", "FeedStockType", "FuelTypeProduced", "Conversion"})
        if (SameTextIgnoringCase(name, kept))
            return true;
    return false;
}

// The property as a list property, or nullptr. Whether it is one depends on
// its class alone: the answer is kept per class, which spares a type search
// for every property of every element a load applies defaults to.
TVYKList *AsList(TVYKProperty *property)
{
    thread_local std::unordered_map<const std::type_info *, bool> isList;
    const std::type_info *type = &typeid(*property);
    auto known = isList.find(type);
    if (known == isList.end())
        known = isList.emplace(type, dynamic_cast<TVYKList *>(property) != nullptr).first;
    return known->second ? static_cast<TVYKList *>(property) : nullptr;
}

int ReferenceOf(const QString &text)
{
    // Most cells name no reference.
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// How the entries of one value set meet the properties of one class of
// element. Every element of the class meets them alike, so a pass works it
// out once for the pair, not once for every element: the search of each
// entry's property by name, and which lists no entry names.
using TProperties = QVarLengthArray<TVYKProperty *, 64>;

// A value set's default for one property, and its reference number.
struct TCell
{
    TDefaultTexts texts;
    int reference = -1;
};

struct TSetPlan
{
    // What the plan was made for: the number of the set's entries, and the
    // description and class of each property of the element, in order. An
    // element that differs is planned anew.
    int entryCount = 0;
    std::vector<std::pair<const TPropertyDescription *, const std::type_info *>> shape;
    // The set's entries in order, each with the position of its property;
    // -1 when none has its name (it may name a table).
    std::vector<std::pair<TDefProperty *, int>> entries;
    // By position: the list properties, which the class of each tells, and
    // the lists no entry names whose value is not kept.
    std::vector<bool> isList;
    std::vector<bool> unnamedList;
    // By the chain's filter: the default each entry gives, in the order of
    // `entries`, a cell for a property and the whole for a table, with its
    // reference number. The same for every element the plan fits, as long
    // as the pass runs.
    struct TIndicesHash
    {
        size_t operator()(const TFilterIndices &indices) const noexcept
        {
            size_t h = 0;
            for (int i : indices)
                h = h * 1000003u ^ size_t(unsigned(i));
            return h;
        }
    };
    std::unordered_map<TFilterIndices, std::vector<TCell>, TIndicesHash> cells;

    bool Fits(const TDefValues *set, const TProperties &properties) const
    {
        if (set->Count() != entryCount || size_t(properties.size()) != shape.size())
            return false;
        for (size_t i = 0; i < shape.size(); ++i)
            if (&TVYKProperty::TLayout::Description(*properties[i]) != shape[i].first ||
                &typeid(*properties[i]) != shape[i].second)
                return false;
        return true;
    }
};

// The plans of one defaults pass, by set and element class, what a pass
// reads over and over from the defaults database, and its country answers.
// They live while the outermost pass on the thread runs, and hold while the
// database is the same.
constexpr TKeptKind kPassPlans{"what a defaults pass reads of the database", TChange::Defaults};

// Each element's country, worked out once while a month's defaults are
// applied without force: such a pass changes no value a user entered and no
// country of the project (the keys the countries are read from), and a link
// or a move of an element would give another answer.
constexpr TKeptKind kCountries{"the country of an element's chain",
                               {TChange::Link, TChange::Element, TChange::Defaults, TChange::Scheme}};

// The state a pass started in, for what holds from then on while the pass
// runs (see TElement::DefaultsPassStart).
constexpr TKeptKind kPassStart{"the state a defaults pass started in", TChanges::All()};

class TPassPlans
{
public:
    TPassPlans() : m_startedAt(kPassStart.Now()), m_outer(t_plans) { t_plans = this; }
    ~TPassPlans() { t_plans = m_outer; }
    TPassPlans(const TPassPlans &) = delete;
    TPassPlans &operator=(const TPassPlans &) = delete;

    // The plans of the pass running on this thread; nullptr outside one.
    static TPassPlans *Current() { return t_plans; }
    quint64 StartedAt() const { return m_startedAt; }
    // The item indices of a filter's GUIDs in `version`, as FilterIndices
    // gives them. The elements of a chain follow one another in a pass and
    // share their chain's filter: the last answer is kept.
    bool FilterIndices(TDefVersion *version, const TFilterGUID &filter, TFilterIndices &indices)
    {
        const auto same = [](const TFilterGUID &a, const TFilterGUID &b) {
            return a.Country == b.Country && a.FuelTypeProduced == b.FuelTypeProduced &&
                   a.FeedstockType == b.FeedstockType && a.ConvProduct == b.ConvProduct &&
                   a.ProcessType == b.ProcessType;
        };
        FollowDatabase();
        if (!m_lastVersion || m_lastVersion != version || !same(m_lastFilter, filter)) {
            m_lastVersion = nullptr;
            m_lastFound = version->FilterIndices(filter, m_lastIndices);
            m_lastFilter = filter;
            m_lastVersion = version;
        }
        indices = m_lastIndices;
        return m_lastFound;
    }
    // The first item of an unfiltered list's pick list in `version`, as
    // DefaultItemGuid gives it: it depends on the value list alone, and a
    // pass asks it for the same few lists over and over. Kept while no value
    // list is made, read, parsed or freed.
    QString FirstItemGuid(TDefVersion *version, const TVYKList *list)
    {
        const QString name = list->MapName();
        const quint64 before = FollowDatabase();
        // The entry holds its name: no other name can lie at that place.
        const TPickKey key{version, name.constData(), name.size()};
        if (const auto known = m_firstItems.find(key); known != m_firstItems.end())
            return known->second.second;
        QString guid = list->DefaultItemGuid(version, 0, QString());
        if (kPassPlans.MayKeep(before))
            m_firstItems.try_emplace(key, name, guid);
        return guid;
    }
    // The plan kept for the pair; `made` says it is new and still to be
    // worked out. A kept plan never changes: an element may apply the
    // defaults of another while it goes through its plan.
    TSetPlan &PlanFor(const TDefValues *set, const std::type_info *elementClass, bool &made)
    {
        FollowDatabase();
        const auto [at, inserted] = m_plans.try_emplace({set, elementClass});
        made = inserted;
        return at->second;
    }

private:
    // Forgets what the pass kept once the database changed, and at every
    // question when nothing may be kept; answers the number of the
    // database's state kept with.
    quint64 FollowDatabase()
    {
        const quint64 now = kPassPlans.Now();
        if (now == 0 || now != m_keptAt) {
            // A plan in use further up the stack stays where it is until the pass ends.
            if (!m_plans.empty())
                m_retired.push_back(std::exchange(m_plans, {}));
            m_firstItems.clear();
            m_lastVersion = nullptr;
            m_keptAt = now;
        }
        return now;
    }

    struct TKeyHash
    {
        size_t operator()(const std::pair<const TDefValues *, const std::type_info *> &key) const noexcept
        {
            return std::hash<const void *>()(key.first) ^ (std::hash<const void *>()(key.second) << 1);
        }
    };
    using TPlans = std::unordered_map<std::pair<const TDefValues *, const std::type_info *>, TSetPlan, TKeyHash>;
    TPlans m_plans;
    std::vector<TPlans> m_retired;
    struct TPickKey
    {
        const TDefVersion *version;
        const QChar *name;
        qsizetype size;
        bool operator==(const TPickKey &) const = default;
    };
    struct TPickKeyHash
    {
        size_t operator()(const TPickKey &key) const noexcept
        {
            return std::hash<const void *>()(key.name) ^ (std::hash<const void *>()(key.version) << 1) ^
                   size_t(key.size);
        }
    };
    std::unordered_map<TPickKey, std::pair<QString, QString>, TPickKeyHash> m_firstItems; // name, GUID
    quint64 m_keptAt = 0;
    // A pass gives the same GUIDs and texts of the defaults database to
    // property after property.
    TSharedText::TRecentTexts m_texts;
    TDefVersion *m_lastVersion = nullptr;
    TFilterGUID m_lastFilter;
    TFilterIndices m_lastIndices{};
    bool m_lastFound = false;
    quint64 m_startedAt;
    TPassPlans *m_outer;
    static thread_local TPassPlans *t_plans;
};

thread_local TPassPlans *TPassPlans::t_plans = nullptr;

thread_local TElement::TCountryAnswers *t_countryAnswers = nullptr;

// What the running pass keeps of the countries; nullptr when it keeps none.
QHash<const TElement *, QString> *KeptCountries()
{
    TElement::TCountryAnswers *answers = t_countryAnswers;
    return answers ? answers->Kept() : nullptr;
}

void ApplyListCell(TElement *element, TVYKList *property, const TDefaultTexts &cell, int reference,
                   TDefVersion *version, bool force, bool &changed);

} // namespace

quint64 TElement::DefaultsPassStart()
{
    const TPassPlans *plans = TPassPlans::Current();
    return plans ? plans->StartedAt() : 0;
}

TDefVersion *TElement::DefaultsVersion()
{
    if (TElement *owner = Owner())
        if (TDefVersion *version = owner->DefaultsVersion())
            return version;
    return ModelHost() ? ModelHost()->DefaultsVersionAt(0.0) : nullptr;
}

void TElement::GetFilterGuid(TFilterGUID &filter)
{
    // "INV" is in no value list: an element outside a chain gets no defaults.
    const QString invalid = QStringLiteral("INV");
    filter = TFilterGUID{invalid, invalid, invalid, QString(), QString()};
    if (TElement *chain = FindUpstream(ksFuelChains, true))
        chain->ChainFilterGuids(filter);
}

void TElement::ChainFilterGuids(TFilterGUID &filter)
{
    auto guidOf = [this](const char *name) {
        const TVYKProperty *p = FindProperty(QLatin1String(name));
        return p ? p->AsText() : QString();
    };
    filter.Country = guidOf("CountryOrigin");
    filter.FuelTypeProduced = guidOf("FuelTypeProduced");
    filter.FeedstockType = guidOf("FeedstockType");
    filter.ProcessType = guidOf("ProcessType");
}

int TElement::OccurrenceNumber(TKindSet kinds, bool includeSelf)
{
    const int counted = KindCountFromTop(kinds);
    return !includeSelf && kinds.Contains(Kind()) ? counted - 1 : counted;
}

TDefValues *TElement::ModuleDefaultValues(TDefVersion *version)
{
    if (!version)
        version = DefaultsVersion();
    if (!version)
        return nullptr;
    return version->ModuleValues(ElementType(), OccurrenceNumber({Kind()}, true), 1);
}

bool TElement::ApplyInheritedDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    Q_UNUSED(version);
    Q_UNUSED(force);
    Q_UNUSED(filter);
    return false;
}

bool TElement::ApplyFinalDefaults(TDefVersion *version, bool force, const TFilterGUID &filter)
{
    Q_UNUSED(version);
    Q_UNUSED(force);
    Q_UNUSED(filter);
    return false;
}

bool TElement::ApplyModuleDefaults(TDefVersion *version, bool force)
{
    if (!version)
        version = DefaultsVersion();
    TFilterGUID filter;
    GetFilterGuid(filter);
    bool changed = ApplyInheritedDefaults(version, force, filter);
    TDefValues *set = ModuleDefaultValues(version);
    TFilterIndices indices;
    TPassPlans *plans = TPassPlans::Current();
    if (set && version &&
        (plans ? plans->FilterIndices(version, filter, indices) : version->FilterIndices(filter, indices)))
        changed = ApplyDefaultValues(set, version, indices, force) || changed;
    if (ApplyFinalDefaults(version, force, filter))
        changed = true;
    return changed;
}

bool TElement::ApplyDefaultValues(TDefValues *set, TDefVersion *version, const TFilterIndices &indices, bool force)
{
    if (!set)
        return false;
    bool changed = false;

    TProperties properties(PropertyCount());
    for (int i = 0; i < properties.size(); ++i)
        properties[i] = Property(i);

    TSetPlan local;
    bool made = true;
    TPassPlans *plans = TPassPlans::Current();
    TSetPlan *kept = plans ? &plans->PlanFor(set, &typeid(*this), made) : nullptr;
    TSetPlan &plan = kept && (made || kept->Fits(set, properties)) ? *kept : local;
    if (made || &plan == &local) {
        plan.entries.clear();
        std::vector<bool> named(size_t(properties.size()), false);
        for (int e = 0; e < set->Count(); ++e) {
            TDefProperty *entry = set->Prop(e);
            if (!entry)
                continue;
            const int i = IndexOfProperty(entry->Ident);
            plan.entries.emplace_back(entry, i);
            if (i >= 0)
                named[size_t(i)] = true;
        }
        plan.isList.assign(size_t(properties.size()), false);
        plan.unnamedList.assign(size_t(properties.size()), false);
        for (qsizetype i = 0; i < properties.size(); ++i) {
            plan.isList[size_t(i)] = AsList(properties[i]) != nullptr;
            plan.unnamedList[size_t(i)] =
                plan.isList[size_t(i)] && !named[size_t(i)] && !KeepsListValue(properties[i]->Name());
        }
        // Last: only a plan worked out to the end fits an element.
        plan.entryCount = set->Count();
        plan.shape.clear();
        for (TVYKProperty *p : properties)
            plan.shape.emplace_back(&TVYKProperty::TLayout::Description(*p), &typeid(*p));
    }

    // The entries' defaults for the chain's filter, worked out in full before
    // any is applied: applying one may run another element through the plan.
    std::vector<TCell> own;
    const std::vector<TCell> *cells = nullptr;
    if (&plan != &local)
        if (const auto known = plan.cells.find(indices); known != plan.cells.end())
            cells = &known->second;
    if (!cells) {
        own.reserve(plan.entries.size());
        for (const auto &[entry, i] : plan.entries) {
            TCell &cell = own.emplace_back();
            cell.texts = i >= 0 ? entry->DefaultFor(properties[i]->Name(), indices, 0)
                                : entry->DefaultFor(QString(), indices, -1);
            cell.reference = ReferenceOf(cell.texts.Reference);
        }
        cells = &own;
        if (&plan != &local)
            cells = &plan.cells.try_emplace(indices, std::move(own)).first->second;
    }

    // A list the value set names is done when its entry is met, the other
    // lists after every entry, then the other properties the set names.
    QVarLengthArray<std::pair<TVYKProperty *, const TCell *>, 32> scalars;
    for (size_t e = 0; e < plan.entries.size(); ++e) {
        const auto &[entry, i] = plan.entries[e];
        const TCell &cell = (*cells)[e];
        if (i >= 0) {
            if (plan.isList[size_t(i)])
                ApplyListCell(this, static_cast<TVYKList *>(properties[i]), cell.texts, cell.reference, version, force,
                              changed);
            else
                scalars.emplace_back(properties[i], &cell);
        } else if (TVYKArray *table = FindArray(entry->Ident)) {
            if (table->SetDefaults(cell.texts.Value, force, cell.texts.Magnitude, cell.texts.Detail,
                                   cell.texts.Reference))
                changed = true;
        }
    }
    for (qsizetype i = 0; i < properties.size(); ++i)
        if (plan.unnamedList[size_t(i)])
            ApplyListCell(this, static_cast<TVYKList *>(properties[i]), TDefaultTexts(), -1, version, force, changed);
    for (const auto &[p, cell] : scalars)
        if (p->ApplyNewDefaultFromString(cell->texts.Value, force, cell->reference, cell->texts.Detail,
                                         cell->texts.Magnitude, true))
            changed = true;

    for (TVYKProperty *p : properties) {
        const bool heldUserValue = !p->IsDefault();
        if ((force && heldUserValue) || (p->IsDefault() && p->HasDefaultHandler())) {
            p->ResetToDefault();
            changed = true;
        }
    }
    return changed;
}

namespace {

// A list's default from its value set's cell (empty when no entry names the
// list) and the cell's reference number: an item number, else the first
// item of its pick list.
void ApplyListCell(TElement *element, TVYKList *property, const TDefaultTexts &cell, int reference,
                   TDefVersion *version, bool force, bool &changed)
{
    bool isIndex = false;
    const int index = cell.Value.isEmpty() ? 0 : cell.Value.trimmed().toInt(&isIndex);
    QString guid;
    if (isIndex)
        guid = property->ItemGuidOfIndex(index, version);
    else if (TPassPlans *plans = TPassPlans::Current(); plans && version && !property->HasOnFilter())
        guid = plans->FirstItemGuid(version, property); // without a filter no key is read
    else
        guid = property->DefaultItemGuid(version, 0, element->PickFilterKey(property));
    if (property->ApplyNewDefaultFromString(guid, force, reference, cell.Detail, cell.Magnitude, isIndex))
        changed = true;
}

} // namespace

QString TElement::PickFilterKey(const TVYKList *list)
{
    Q_UNUSED(list);
    return QString();
}

bool TElement::ApplyDefaults(bool force)
{
    std::optional<TPassPlans> plans;
    if (kKeepAnswers && !TPassPlans::Current())
        plans.emplace();
    bool changed = ApplyModuleDefaults(DefaultsVersion(), force);
    // A child may remove or add children while its defaults are applied;
    // index the list afresh at every step.
    for (int i = 0; i < ChildCount(); ++i)
        if (ChildElement(i)->ApplyDefaults(force))
            changed = true;
    return changed;
}

bool TElement::ApplyChainDefaults(bool force, TElement *except)
{
    QList<TElement *> chain;
    CollectChain(chain, true);
    bool changed = false;
    for (TElement *e : chain)
        if (e != except && e->ApplyDefaults(force))
            changed = true;
    return changed;
}

void TElement::CollectDefaultsOrder(QList<TElement *> &list)
{
    list.clear();
    QSet<const TElement *> seen;
    // Most elements of the month are its children.
    seen.reserve(ChildCount());
    auto collect = [&](TElement *child) {
        seen.insert(child);
        list.append(child);
        child->CollectDownstream(list, seen);
    };
    for (int i = 0; i < ChildCount(); ++i) {
        TElement *child = ChildElement(i);
        if (ksFuelChains.Contains(child->Kind()) && !seen.contains(child))
            collect(child);
    }
    for (int i = 0; i < ChildCount(); ++i) {
        TElement *child = ChildElement(i);
        if (!seen.contains(child) && child->Upstream().isEmpty())
            collect(child);
    }
}

bool TElement::ApplyMonthDefaults(bool force)
{
    std::optional<TPassPlans> plans;
    if (kKeepAnswers && !TPassPlans::Current())
        plans.emplace();
    bool changed = ApplyModuleDefaults(DefaultsVersion(), false);
    QList<TElement *> order;
    CollectDefaultsOrder(order);
    // Without force no user value changes, and in a project a module's
    // country depends on nothing else this pass changes (outside one it may
    // follow its own default).
    std::optional<TCountryAnswers> countries;
    const TElement *root = Root();
    if (kKeepAnswers && !force && root != this && root->Kind() == TKind::Project) {
        countries.emplace();
        // About one answer per element of the month: no growing step by step.
        countries->m_answers.reserve(order.size());
    }
    for (TElement *e : order)
        if (e->ApplyDefaults(force))
            changed = true;
    return changed;
}

// ---------------------------------------------------------------------------
// Country answers

TElement::TCountryAnswers::TCountryAnswers() : m_keptAt(kCountries.Now()), m_outer(t_countryAnswers)
{
    t_countryAnswers = this;
}

TElement::TCountryAnswers::~TCountryAnswers()
{
    t_countryAnswers = m_outer;
}

QHash<const TElement *, QString> *TElement::TCountryAnswers::Kept()
{
    if (!kCountries.Holds(m_keptAt)) {
        m_answers.clear();
        m_keptAt = kCountries.Now();
    }
    return m_keptAt ? &m_answers : nullptr;
}

QString TElement::CountryGuid()
{
    QHash<const TElement *, QString> *known = KeptCountries();
    // A chain is short: the elements still to ask stay on the stack.
    QVarLengthArray<TElement *, 16> asking;
    QString guid;
    for (TElement *e = this; e; e = e->FirstUpstream()) {
        if (known)
            if (const auto answer = std::as_const(*known).find(e); answer != known->cend()) {
                guid = *answer;
                break;
            }
        QString own;
        if (e->OwnCountryGuid(own)) {
            guid = own;
            if (known)
                known->insert(e, guid);
            break;
        }
        asking.push_back(e);
    }
    for (auto it = asking.rbegin(); it != asking.rend(); ++it) {
        guid = (*it)->CountryFromUpstream(guid);
        if (known)
            known->insert(*it, guid);
    }
    return guid;
}

bool TElement::OwnCountryGuid(QString &guid)
{
    Q_UNUSED(guid);
    return false;
}
