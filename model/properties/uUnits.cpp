#include "uUnits.h"

#include "TessalyError.h"
#include "uHelpers.h"
#include "uKeptPlaces.h"

#include <atomic>
#include <mutex>
#include <span>
#include <stdexcept>
#include <unordered_map>

namespace {

// How a value in one unit becomes a value in unit 0 of its family.
enum class Op { Multiply, Divide };

struct UnitStep
{
    const char16_t *name;
    Op op;
    double factor;
};

constexpr UnitStep Pivot(const char16_t *name)
{
    return {name, Op::Multiply, 1.0};
}
constexpr UnitStep Times(const char16_t *name, double f)
{
    return {name, Op::Multiply, f};
}
constexpr UnitStep Over(const char16_t *name, double f)
{
    return {name, Op::Divide, f};
}

// A division by zero leaves the value as it is rather than producing inf/nan.
double divideOrKeep(double value, double divisor)
{
    return divisor == 0.0 ? value : value / divisor;
}

double stepToPivot(std::span<const UnitStep> steps, int index, double value)
{
    if (index < 0 || index >= int(steps.size()))
        return value;
    const UnitStep &s = steps[index];
    return s.op == Op::Multiply ? value * s.factor : divideOrKeep(value, s.factor);
}

double stepFromPivot(std::span<const UnitStep> steps, int index, double value)
{
    if (index < 0 || index >= int(steps.size()))
        return value;
    const UnitStep &s = steps[index];
    return s.op == Op::Multiply ? divideOrKeep(value, s.factor) : value * s.factor;
}

QStringList namesOf(std::span<const UnitStep> steps)
{
    QStringList names;
    for (const UnitStep &s : steps)
        names.append(QString::fromUtf16(s.name));
    return names;
}

// A family's names, made once and kept for the program's life: every unit
// of the family points to them.
template <const auto &Steps>
const QStringList &familyNames()
{
    static const QStringList *names = new QStringList(namesOf(Steps));
    return *names;
}

// Fields between "?" marks; a trailing "?" adds no empty field, two in a row do.
QStringList splitQualifiers(QString text)
{
    QStringList fields;
    while (!text.isEmpty()) {
        const qsizetype at = text.indexOf(QLatin1Char('?'));
        if (at < 0) {
            fields.append(text);
            break;
        }
        fields.append(text.left(at));
        text.remove(0, at + 1);
    }
    return fields;
}

bool readIndex(const QString &text, int &index)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    index = text.toInt(&ok);
    return ok;
}

const QString UnknownUnitName = QStringLiteral("???");

constexpr UnitStep DistanceSteps[] = {Pivot(u"km"), Times(u"mile", 1.609344), Times(u"nautical mile", 1.852)};
constexpr UnitStep MassSteps[] = {Pivot(u"kg"), Times(u"Tonnes", 1000), Over(u"grams", 1000)};
constexpr UnitStep MassPerAreaSteps[] = {Pivot(u"kg?/ha?"), Times(u"Tonnes?/ha?", 1000), Over(u"grams?/ha?", 1000)};
constexpr UnitStep MassPerMassSteps[] = {Pivot(u"kg?/kg?"), Times(u"Tonnes?/Tonnes?", 1), Over(u"kg?/Tonnes?", 1000),
                                         Times(u"kg?/grams?", 1000), Over(u"g?/Tonnes?", 1000000)};
constexpr UnitStep CoproductSteps[] = {Pivot(u"kg?/kg?"), Times(u"Tonnes?/Tonnes?", 1), Over(u"kg?/Tonnes?", 1000),
                                       Times(u"kg?/grams?", 1000), Times(u"MJ?/kg?", 1)};
constexpr UnitStep Coproduct2Steps[] = {Pivot(u"kg?/kg?"), Times(u"Tonnes?/Tonnes?", 1), Over(u"kg?/Tonnes?", 1000),
                                        Times(u"kg?/grams?", 1000), Times(u"kg?/MJ?", 1)};
// Unit 1 depends on the fuel; it is converted apart.
constexpr UnitStep GazMassPerMassSteps[] = {Pivot(u"Tonnes?/Tonnes?"), Pivot(u"MJ?/Tonnes?"),
                                            Over(u"kg?/Tonnes?", 1000)};
constexpr UnitStep EnergyPerDistanceSteps[] = {Pivot(u"MJ?/?km"), Over(u"MJ?/?mile", 1.609344),
                                               Over(u"MJ?/?nautical mile", 1.852)};
// Unit 2 depends on the fuel; it is converted apart.
constexpr UnitStep FuelPerAreaSteps[] = {Pivot(u"MJ?/ha?"), Over(u"kJ?/ha?", 1000), Pivot(u"l?/ha?")};
constexpr UnitStep EnergyPerEnergySteps[] = {Pivot(u"MJ?/MJ?"), Over(u"kJ?/MJ?", 1000)};
constexpr UnitStep EnergyPerMassSteps[] = {Pivot(u"MJ?/Tonnes?"),       Times(u"MJ?/kg?", 1000),
                                           Times(u"kWh?/Tonnes?", 3.6), Times(u"MWh?/Tonnes?", 3600),
                                           Times(u"kWh?/kg?", 3600),    Times(u"MWh?/kg?", 3600000)};
constexpr UnitStep EnergyPerVolumeSteps[] = {Pivot(u"MJ?/m³?"), Times(u"kWh?/m³?", 3.6), Times(u"MWh?/m³?", 3600)};
constexpr UnitStep MassPerVolumeSteps[] = {Pivot(u"kg?/m³?"), Times(u"Tonnes?/m³?", 1000), Times(u"kg?/liter?", 1000),
                                           Times(u"g?/liter?", 1)};
constexpr UnitStep MassPerEnergySteps[] = {Pivot(u"kg?/MJ?"), Over(u"grams?/MJ?", 1000), Times(u"Tonnes?/MJ?", 1000)};
constexpr UnitStep MassPerBiofuelSteps[] = {Pivot(u"kg?/Tonnes(biofuel)"), Times(u"Tonnes?/Tonnes(biofuel)", 1000),
                                            Times(u"kg?/kg(biofuel)", 1000)};
constexpr UnitStep EnergyPerBiofuelSteps[] = {Pivot(u"MJ?/Tonnes(output)"), Over(u"kJ?/Tonnes(output)", 1000)};
// Unit 2 depends on the fuel; it is converted apart.
constexpr UnitStep VolumeOfFuelProducedSteps[] = {Pivot(u"m³"), Over(u"l", 1000), Pivot(u"Tonnes")};
constexpr UnitStep MoneyPerMassSteps[] = {Pivot(u"value/kg?"), Times(u"value/g?", 1000), Over(u"value/t?", 1000)};

} // namespace

// ---------------------------------------------------------------- TVYKUnit

struct TVYKUnit::TSpec
{
    int base = 0;
    int initial = 0;
    QStringList qualifiers;
};

namespace {

// Spec: optional "base[.initial]:" followed by the qualifiers separated by "?".
TVYKUnit::TSpec parseSpec(const QString &spec)
{
    TVYKUnit::TSpec parsed;
    QString qualifiers = spec;
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString head = spec.left(colon);
        const qsizetype dot = head.indexOf(QLatin1Char('.'));
        int base = 0;
        int initial = 0;
        bool ok;
        if (dot >= 0)
            ok = readIndex(head.left(dot), base) && readIndex(head.mid(dot + 1), initial);
        else
            ok = readIndex(head, base) && readIndex(head, initial);
        // A prefix that is not a unit index is taken as part of the qualifiers.
        if (ok) {
            parsed.base = base;
            parsed.initial = initial;
            qualifiers = spec.mid(colon + 1);
        }
    }
    parsed.qualifiers = splitQualifiers(qualifiers);
    return parsed;
}

// The properties of a class give the same few unit texts over and over:
// each is read once and kept while a unit holds it, every unit holding its
// number; the last unit to let go of a text gives its number back. Outside
// input makes units too (a spec read anew in each), so the texts kept grow
// only with the units alive, not with all ever made.
struct TKeptSpec
{
    TVYKUnit::TSpec spec;
    QString text;
    std::atomic<quint32> holders{0};
};

// 65,536 places: a unit holds its number in 16 bits. A number is written
// only while no unit holds it, so readers need no lock.
using TSpecRooms = TKeptRooms<TKeptSpec, 256, 256>;
constinit TSpecRooms g_unitTexts{};

struct TKeptSpecs
{
    std::mutex guard;
    std::unordered_map<QString, quint16> byText;
    TPlaceBook<TSpecRooms> book{0};
};

TKeptSpecs &keptSpecs()
{
    // Never destroyed: units may outlive every static.
    static auto *kept = new TKeptSpecs;
    return *kept;
}

quint16 sharedSpec(const QString &spec)
{
    TKeptSpecs &kept = keptSpecs();
    const std::lock_guard<std::mutex> lock(kept.guard);
    if (const auto known = kept.byText.find(spec); known != kept.byText.end()) {
        // A text whose last unit is letting go of it is read anew.
        if (HoldIfHeld(g_unitTexts[known->second].holders))
            return known->second;
        kept.byText.erase(known);
    }
    const auto number = quint16(kept.book.Take(g_unitTexts, "too many unit texts in use"));
    TKeptSpec &room = g_unitTexts[number];
    room.spec = parseSpec(spec);
    room.text = spec;
    room.holders.store(1, std::memory_order_release);
    kept.byText.emplace(spec, number);
    return number;
}

void releaseSpec(quint16 number)
{
    TKeptSpec &room = g_unitTexts[number];
    if (room.holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    TKeptSpecs &kept = keptSpecs();
    const std::lock_guard<std::mutex> lock(kept.guard);
    // The text may be kept anew at another number already.
    if (const auto known = kept.byText.find(room.text); known != kept.byText.end() && known->second == number)
        kept.byText.erase(known);
    room.spec = {};
    room.text = QString();
    kept.book.Give(number);
}

const QStringList kNoNames;

// What a unit does before its family has given it its names: nothing.
constexpr TVYKUnit::TFamily kNoFamily = {
    [](const TVYKUnit &, int, double value) { return value; },
    [](const TVYKUnit &, int, double value) { return value; },
    [](const TVYKUnit &, QStringList &) {},
    [](TVYKUnit &unit) { unit.~TVYKUnit(); },
};

// The name lists of the families, numbered in the order first used, each
// with the functions of its family; number 0 is no names. A handful exist,
// so a search is a few comparisons, and a list once numbered keeps its
// number, so readers need no lock.
struct TNameLists
{
    static constexpr int kMost = 64;
    std::atomic<const QStringList *> lists[kMost];
    std::atomic<const TVYKUnit::TFamily *> families[kMost];
    std::atomic<int> count;
    std::mutex guard;
};

// A unit holds the number of its list in 7 bits.
static_assert(TNameLists::kMost <= 0x80);

TNameLists &nameLists()
{
    static TNameLists *kept = [] {
        auto *lists = new TNameLists();
        lists->lists[0].store(&kNoNames);
        lists->families[0].store(&kNoFamily);
        lists->count.store(1);
        return lists;
    }();
    return *kept;
}

quint16 numberOfNames(const QStringList &names, const TVYKUnit::TFamily &family)
{
    TNameLists &kept = nameLists();
    const auto find = [&kept, &names](int count) {
        for (int i = 0; i < count; ++i)
            if (kept.lists[i].load(std::memory_order_relaxed) == &names)
                return i;
        return -1;
    };
    int found = find(kept.count.load(std::memory_order_acquire));
    if (found >= 0) {
        Q_ASSERT(kept.families[found].load(std::memory_order_relaxed) == &family);
        return quint16(found);
    }
    const std::lock_guard<std::mutex> lock(kept.guard);
    const int count = kept.count.load(std::memory_order_relaxed);
    found = find(count);
    if (found >= 0) {
        Q_ASSERT(kept.families[found].load(std::memory_order_relaxed) == &family);
        return quint16(found);
    }
    if (count == TNameLists::kMost)
        throw ETessaly(QStringLiteral("Too many lists of unit names"));
    kept.lists[count].store(&names, std::memory_order_relaxed);
    kept.families[count].store(&family, std::memory_order_relaxed);
    kept.count.store(count + 1, std::memory_order_release);
    return quint16(count);
}

} // namespace

const QStringList &TVYKUnit::UnitNames() const
{
    return *nameLists().lists[FNames].load(std::memory_order_relaxed);
}

const TVYKUnit::TFamily &TVYKUnit::Family() const
{
    return *nameLists().families[FNames].load(std::memory_order_relaxed);
}

void TVYKUnit::useNames(const QStringList &names, const TFamily &family)
{
    FNames = quint8(numberOfNames(names, family));
}

double TVYKUnit::ToPivot(int index, double value) const
{
    return Family().toPivot(*this, index, value);
}

double TVYKUnit::FromPivot(int index, double value) const
{
    return Family().fromPivot(*this, index, value);
}

void TVYKUnit::FillUnitNames(QStringList &list) const
{
    Family().fillUnitNames(*this, list);
}

void *TVYKUnit::operator new(size_t bytes)
{
    return ::operator new(bytes);
}

void TVYKUnit::operator delete(void *memory)
{
    ::operator delete(memory);
}

void TVYKUnit::operator delete(TVYKUnit *unit, std::destroying_delete_t)
{
    Destroy(unit);
    ::operator delete(unit);
}

void TVYKUnit::Destroy(TVYKUnit *unit)
{
    unit->Family().destroy(*unit);
}

namespace {

// The functions of family U, which its units reach through their names.
template <class U>
constexpr TVYKUnit::TFamily kFamilyOf = {
    [](const TVYKUnit &unit, int index, double value) { return static_cast<const U &>(unit).ToPivot(index, value); },
    [](const TVYKUnit &unit, int index, double value) { return static_cast<const U &>(unit).FromPivot(index, value); },
    [](const TVYKUnit &unit, QStringList &list) { static_cast<const U &>(unit).FillUnitNames(list); },
    [](TVYKUnit &unit) { static_cast<U &>(unit).~U(); },
};

} // namespace

namespace {

// The owners of units made far from them: units made alone, a few.
TKeptApart<TVYKUnit, TVYKUnitOwnerRef> &unitOwnersApart()
{
    static auto *apart = new TKeptApart<TVYKUnit, TVYKUnitOwnerRef>;
    return *apart;
}

} // namespace

TVYKUnit::TVYKUnit(TVYKUnitOwnerRef owner, const QString &spec) : FSpec(sharedSpec(spec))
{
    static_assert(sizeof(TVYKUnit) == 4, "a unit's numbers share 4 bytes, with no table of functions");
    SetCurrentIndex(Spec().initial);
    if (!owner)
        return;
    if (owner.Property())
        FInside = reinterpret_cast<uintptr_t>(this) - reinterpret_cast<uintptr_t>(owner.Property()) == kOwnerOffset;
    if (FInside)
        return;
    unitOwnersApart().Put(this, owner);
}

TVYKUnit::~TVYKUnit()
{
    releaseSpec(quint16(FSpec));
    if (FInside)
        return;
    unitOwnersApart().Drop(this);
}

qsizetype TVYKUnit::KeptTextCount()
{
    TKeptSpecs &kept = keptSpecs();
    const std::lock_guard<std::mutex> lock(kept.guard);
    return kept.book.Held();
}

TVYKUnitOwnerRef TVYKUnit::OwnerApart() const
{
    return unitOwnersApart().Find(this, nullptr);
}

const TVYKUnit::TSpec &TVYKUnit::Spec() const
{
    return g_unitTexts[FSpec].spec;
}

int TVYKUnit::BaseIndex() const
{
    return Spec().base;
}

int TVYKUnit::InitialIndex() const
{
    return Spec().initial;
}

const QStringList &TVYKUnit::Qualifiers() const
{
    return Spec().qualifiers;
}

double TVYKUnit::ToBase(int index, double value) const
{
    const int i = index == -1 ? FCurrentIndex : index;
    const int base = Spec().base;
    if (i == base)
        return value;
    if (i != 0)
        value = ToPivot(i, value);
    if (base != 0)
        value = FromPivot(base, value);
    return value;
}

double TVYKUnit::FromBase(int index, double value) const
{
    const int i = index == -1 ? FCurrentIndex : index;
    const int base = Spec().base;
    if (i == base)
        return value;
    if (base != 0)
        value = ToPivot(base, value);
    if (i != 0)
        value = FromPivot(i, value);
    return value;
}

QString TVYKUnit::StoredSuffix() const
{
    // A current unit outside the list has no name worth storing.
    if (FCurrentIndex == Spec().base || FCurrentIndex < 0 || FCurrentIndex >= UnitCount())
        return QString();
    return QLatin1Char('|') + UnitName(FCurrentIndex, true);
}

QString TVYKUnit::SetFromStored(const QString &text)
{
    const QStringView value = SetFromStored(QStringView(text));
    return value.size() == text.size() ? text : value.toString();
}

QStringView TVYKUnit::SetFromStored(QStringView text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return text;
    const QStringView unit = text.sliced(bar + 1);
    const QStringList &names = UnitNames();
    for (int i = 0; i < names.size(); ++i) {
        // A name is stored without its qualifiers' marks. Texts of other
        // lengths never match, even without case: only a name that may is
        // made to compare.
        const QString &name = names.at(i);
        const qsizetype marks = name.count(QLatin1Char('?'));
        if (name.size() - marks != unit.size())
            continue;
        const bool same = marks == 0 ? name.compare(unit, Qt::CaseInsensitive) == 0
                                     : UnitName(i, true).compare(unit, Qt::CaseInsensitive) == 0;
        if (same) {
            SetCurrentIndex(i);
            break;
        }
    }
    return text.first(bar);
}

QString TVYKUnit::UnitName(int index, bool stored) const
{
    if (index < 0 || index >= UnitCount())
        return UnknownUnitName;
    const QString &name = UnitNames().at(index);
    const QStringList &qualifiers = Spec().qualifiers;
    QString out;
    out.reserve(name.size());
    qsizetype q = 0;
    for (QChar c : name) {
        if (c != QLatin1Char('?')) {
            out.append(c);
            continue;
        }
        if (!stored && q < qualifiers.size())
            out.append(qualifiers.at(q));
        ++q;
    }
    return out;
}

QString TVYKUnit::CurrentUnitName(bool stored) const
{
    return UnitName(FCurrentIndex, stored);
}

QString TVYKUnit::BaseUnitName() const
{
    return UnitName(Spec().base, false);
}

double TVYKUnit::ownerFactor(TFactorKind kind, double aDefault) const
{
    return Owner().ConversionFactor(kind, aDefault);
}

// ---------------------------------------------------------------- families whose factors are constants

#define TESSALY_CONSTANT_FAMILY(Name, Steps)                                                                           \
    Name::Name(TVYKUnitOwnerRef owner, const QString &spec) : TVYKUnit(owner, spec)                                    \
    {                                                                                                                  \
        useNames(familyNames<Steps>(), kFamilyOf<Name>);                                                               \
    }                                                                                                                  \
    double Name::ToPivot(int index, double value) const                                                                \
    {                                                                                                                  \
        return stepToPivot(Steps, index, value);                                                                       \
    }                                                                                                                  \
    double Name::FromPivot(int index, double value) const                                                              \
    {                                                                                                                  \
        return stepFromPivot(Steps, index, value);                                                                     \
    }                                                                                                                  \
    void Name::FillUnitNames(QStringList &list) const                                                                  \
    {                                                                                                                  \
        list += familyNames<Steps>();                                                                                  \
    }

TESSALY_CONSTANT_FAMILY(TVYKUnitDistance, DistanceSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMassPerArea, MassPerAreaSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMassPerMass, MassPerMassSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMassPerMassForCoproducts, CoproductSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMassPerMassForCoproducts2, Coproduct2Steps)
TESSALY_CONSTANT_FAMILY(TVYKUnitEnergyPerDistance, EnergyPerDistanceSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitEnergyPerEnergy, EnergyPerEnergySteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitEnergyPerMass, EnergyPerMassSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitEnergyPerVolume, EnergyPerVolumeSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMassPerVolume, MassPerVolumeSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMassPerEnergy, MassPerEnergySteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMassPerBiofuel, MassPerBiofuelSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitEnergyPerBiofuel, EnergyPerBiofuelSteps)
TESSALY_CONSTANT_FAMILY(TVYKUnitMoneyPerMass, MoneyPerMassSteps)

#undef TESSALY_CONSTANT_FAMILY

// ---------------------------------------------------------------- families with a fuel-dependent unit

// "Nm³" (unit 3) exists only for the fuel quantities of an Irish project; the
// choice is made once, when the property is created.
TVYKUnitMass::TVYKUnitMass(TVYKUnitOwnerRef owner, const QString &spec) : TVYKUnit(owner, spec)
{
    static const QStringList *withNm3 = new QStringList(familyNames<MassSteps>() + QStringList{QStringLiteral("Nm³")});
    useNames(familyNames<MassSteps>(), kFamilyOf<TVYKUnitMass>);
    if (owner && owner.SchemeType() == stIrish) {
        const QString name = owner.Name();
        if (name.compare(QLatin1String("FuelQuantityOutput"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("FuelQuantity"), Qt::CaseInsensitive) == 0)
            useNames(*withNm3, kFamilyOf<TVYKUnitMass>);
    }
}

double TVYKUnitMass::ToPivot(int index, double value) const
{
    if (index == 3 && index < UnitCount())
        return value * ownerFactor(TFactorKind::Density, 1.0) * 1000.0;
    return stepToPivot(MassSteps, index, value);
}

double TVYKUnitMass::FromPivot(int index, double value) const
{
    if (index == 3 && index < UnitCount())
        return divideOrKeep(value, ownerFactor(TFactorKind::Density, 1.0) * 1000.0);
    return stepFromPivot(MassSteps, index, value);
}

void TVYKUnitMass::FillUnitNames(QStringList &list) const
{
    list += familyNames<MassSteps>();
}

TVYKUnitGazMassPerMass::TVYKUnitGazMassPerMass(TVYKUnitOwnerRef owner, const QString &spec) : TVYKUnit(owner, spec)
{
    useNames(familyNames<GazMassPerMassSteps>(), kFamilyOf<TVYKUnitGazMassPerMass>);
}

namespace {
// A plant's yield takes the element's own energy factor; every other property
// the general one. Without an element both answer the default.
double gazEnergyFactor(TVYKUnitOwnerRef owner)
{
    if (!owner)
        return 1.0;
    const bool plantYield = owner.Name().compare(QLatin1String("PlantYield"), Qt::CaseInsensitive) == 0;
    return owner.ConversionFactor(plantYield ? TFactorKind::PlantYieldEnergyPerMass : TFactorKind::EnergyPerMass, 1.0);
}
} // namespace

double TVYKUnitGazMassPerMass::ToPivot(int index, double value) const
{
    if (index == 1)
        return divideOrKeep(value, gazEnergyFactor(Owner()) * 1000.0);
    return stepToPivot(GazMassPerMassSteps, index, value);
}

double TVYKUnitGazMassPerMass::FromPivot(int index, double value) const
{
    if (index == 1)
        return value * gazEnergyFactor(Owner()) * 1000.0;
    return stepFromPivot(GazMassPerMassSteps, index, value);
}

void TVYKUnitGazMassPerMass::FillUnitNames(QStringList &list) const
{
    list += familyNames<GazMassPerMassSteps>();
}

TVYKUnitFuelPerArea::TVYKUnitFuelPerArea(TVYKUnitOwnerRef owner, const QString &spec) : TVYKUnit(owner, spec)
{
    useNames(familyNames<FuelPerAreaSteps>(), kFamilyOf<TVYKUnitFuelPerArea>);
}

double TVYKUnitFuelPerArea::ToPivot(int index, double value) const
{
    if (index == 2)
        return value * ownerFactor(TFactorKind::EnergyPerLitre, 0.0);
    return stepToPivot(FuelPerAreaSteps, index, value);
}

double TVYKUnitFuelPerArea::FromPivot(int index, double value) const
{
    // Without an energy content no quantity of litres can be given.
    if (index == 2) {
        const double perLitre = ownerFactor(TFactorKind::EnergyPerLitre, 0.0);
        return perLitre == 0.0 ? 0.0 : value / perLitre;
    }
    return stepFromPivot(FuelPerAreaSteps, index, value);
}

void TVYKUnitFuelPerArea::FillUnitNames(QStringList &list) const
{
    list += familyNames<FuelPerAreaSteps>();
}

TVYKUnitVolumeOfFuelProduced::TVYKUnitVolumeOfFuelProduced(TVYKUnitOwnerRef owner, const QString &spec)
    : TVYKUnit(owner, spec)
{
    useNames(familyNames<VolumeOfFuelProducedSteps>(), kFamilyOf<TVYKUnitVolumeOfFuelProduced>);
}

double TVYKUnitVolumeOfFuelProduced::ToPivot(int index, double value) const
{
    if (index == 2)
        return divideOrKeep(value, ownerFactor(TFactorKind::Density, 1.0));
    return stepToPivot(VolumeOfFuelProducedSteps, index, value);
}

double TVYKUnitVolumeOfFuelProduced::FromPivot(int index, double value) const
{
    if (index == 2)
        return value * ownerFactor(TFactorKind::Density, 1.0);
    return stepFromPivot(VolumeOfFuelProducedSteps, index, value);
}

void TVYKUnitVolumeOfFuelProduced::FillUnitNames(QStringList &list) const
{
    list += familyNames<VolumeOfFuelProducedSteps>();
}
