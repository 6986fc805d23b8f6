// How an element finds and applies its defaults: the version in force, the
// value set of its module type and position in the chain, and the filter
// taken from the fuel chain at the head of its chain; the country of each
// element, whose answers a month's pass keeps.

#include "uElement.h"

#include "udmMarlo.h"
#include "uvykListProperties.h"

#include <QVarLengthArray>

#include <optional>
#include <typeinfo>
#include <unordered_map>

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
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

thread_local TElement::TCountryAnswers *t_countryAnswers = nullptr;

} // namespace

TDefVersion *TElement::DefaultsVersion()
{
    if (TElement *owner = Owner())
        if (TDefVersion *version = owner->DefaultsVersion())
            return version;
    return dmMarlo() ? dmMarlo()->DefaultsVersionAt(0.0) : nullptr;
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
    if (set && version && version->FilterIndices(filter, indices))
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

    // The list properties by position; a list the value set names is done
    // when its entry is met, the others after every entry.
    const int count = PropertyCount();
    QVarLengthArray<TVYKList *, 64> lists(count);
    QVarLengthArray<bool, 64> named(count);
    for (int i = 0; i < count; ++i) {
        lists[i] = AsList(Property(i));
        named[i] = false;
    }

    std::vector<std::pair<TVYKProperty *, TDefProperty *>> scalars;
    for (int e = 0; e < set->Count(); ++e) {
        TDefProperty *entry = set->Prop(e);
        if (!entry)
            continue;
        if (const int i = IndexOfProperty(entry->Ident); i >= 0) {
            if (TVYKList *list = lists[i]) {
                ApplyListDefault(list, entry, version, indices, force, changed);
                named[i] = true;
            } else {
                scalars.emplace_back(Property(i), entry);
            }
        } else if (TVYKArray *table = FindArray(entry->Ident)) {
            ApplyArrayDefault(table, entry, indices, force, changed);
        }
    }
    for (int i = 0; i < count; ++i)
        if (lists[i] && !named[i] && !KeepsListValue(lists[i]->Name()))
            ApplyListDefault(lists[i], nullptr, version, indices, force, changed);
    for (const auto &[p, entry] : scalars)
        ApplyScalarDefault(p, entry, indices, force, changed);

    for (int i = 0; i < PropertyCount(); ++i) {
        TVYKProperty *p = Property(i);
        const bool heldUserValue = !p->IsDefault();
        if ((force && heldUserValue) || (p->IsDefault() && p->HasDefaultHandler())) {
            p->ResetToDefault();
            changed = true;
        }
    }
    return changed;
}

void TElement::ApplyListDefault(TVYKList *property, TDefProperty *entry, TDefVersion *version,
                                const TFilterIndices &indices, bool force, bool &changed)
{
    TDefaultTexts cell;
    if (entry)
        cell = entry->DefaultFor(property->Name(), indices, 0);
    bool isIndex = false;
    const int index = cell.Value.trimmed().toInt(&isIndex);
    const QString guid = isIndex ? property->ItemGuidOfIndex(index, version)
                                 : property->DefaultItemGuid(version, 0, PickFilterKey(property));
    if (property->ApplyNewDefaultFromString(guid, force, ReferenceOf(cell.Reference), cell.Detail, cell.Magnitude,
                                            isIndex))
        changed = true;
}

QString TElement::PickFilterKey(const TVYKList *list)
{
    Q_UNUSED(list);
    return QString();
}

void TElement::ApplyArrayDefault(TVYKArray *table, TDefProperty *entry, const TFilterIndices &indices, bool force,
                                 bool &changed)
{
    TDefaultTexts whole;
    if (entry)
        whole = entry->DefaultFor(QString(), indices, -1);
    if (table->SetDefaults(whole.Value, force, whole.Magnitude, whole.Detail, whole.Reference))
        changed = true;
}

void TElement::ApplyScalarDefault(TVYKProperty *property, TDefProperty *entry, const TFilterIndices &indices,
                                  bool force, bool &changed)
{
    const TDefaultTexts cell = entry->DefaultFor(property->Name(), indices, 0);
    if (property->ApplyNewDefaultFromString(cell.Value, force, ReferenceOf(cell.Reference), cell.Detail, cell.Magnitude,
                                            true))
        changed = true;
}

bool TElement::ApplyDefaults(bool force)
{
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
    bool changed = ApplyModuleDefaults(DefaultsVersion(), false);
    QList<TElement *> order;
    CollectDefaultsOrder(order);
    // Without force no user value changes, and in a project a module's
    // country depends on nothing else this pass changes (outside one it may
    // follow its own default).
    std::optional<TCountryAnswers> countries;
    const TElement *root = Root();
    if (!force && root != this && root->Kind() == TKind::Project)
        countries.emplace();
    for (TElement *e : order)
        if (e->ApplyDefaults(force))
            changed = true;
    return changed;
}

// ---------------------------------------------------------------------------
// Country answers

TElement::TCountryAnswers::TCountryAnswers() : m_outer(t_countryAnswers)
{
    t_countryAnswers = this;
}

TElement::TCountryAnswers::~TCountryAnswers()
{
    t_countryAnswers = m_outer;
}

void TElement::TCountryAnswers::ForgetAll()
{
    for (TCountryAnswers *a = t_countryAnswers; a; a = a->m_outer)
        a->m_answers.clear();
}

QString TElement::CountryGuid()
{
    QHash<const TElement *, QString> *known = t_countryAnswers ? &t_countryAnswers->m_answers : nullptr;
    std::vector<TElement *> asking;
    QString guid;
    for (TElement *e = this; e; e = e->FirstUpstream()) {
        if (known && known->contains(e)) {
            guid = known->value(e);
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
