#include "uvykFloatProperties.h"

#include "uvykProperties_p.h"
#include "uvykPropertiesInternal.h"
#include "TessalyError.h"
#include "uHelpers.h"
#include "uKeptAnswers.h"
#include "uModelHost.h"

#include <cmath>

using namespace propertiesinternal;

// ---------------------------------------------------------------------------
// TVYKfloat

TVYKfloat::TVYKfloat(IVYKPropertyOwner *owner, const TFloatSpec &spec)
    : TVYKfloat(owner, Describe(spec.name, spec.caption, spec.digits, spec.tolerance))
{
}

TVYKfloat::TVYKfloat(IVYKPropertyOwner *owner, const TPropertyDescription *description)
    : TVYKValueProperty(owner, description, 0.0)
{
}

const TPropertyDescription *TVYKfloat::Describe(const QString &name, const QString &caption, int digits,
                                                const QString &tolerance)
{
    TPropertyDescription description{.name = name, .caption = caption, .digits = digits};
    // Read in place: every property of every element made asks again.
    QStringView trimmed(tolerance);
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed = trimmed.sliced(1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    double percent = 0;
    if (trimmed.startsWith(u'%') && TryStrToFloatInv(trimmed.sliced(1), percent)) {
        description.hasTolerance = true;
        description.tolerance = percent / 100;
    }
    return TPropertyDescription::Shared(description);
}

QString TVYKfloat::DefaultAsText() const
{
    return FloatToStr(VariantToFloat(GetDefaultValue()));
}

void TVYKfloat::SetDefaultValueAsString(const QString &text)
{
    double value = 0;
    if (TryStrToFloatInv(text, value))
        SetStoredDefault(value);
}

QString TVYKfloat::AsText() const
{
    return FloatToStr(AsFloat());
}

int TVYKfloat::AsInteger() const
{
    return truncToInt(AsFloat());
}

double TVYKfloat::AsFloat() const
{
    if (!IsDefault())
        return Held();
    // The stored default is the number itself: no round trip through a variant.
    if (!TLayout::HasDefaultHandler(*this))
        return TKeptDefault::TStore::Value(StoredDefault());
    return DefaultHandlerNumber();
}

QVariant TVYKfloat::GetValue() const
{
    return AsFloat();
}

void TVYKfloat::SetAsText(const QString &text)
{
    double value = 0;
    if (!TryLocaleTextToFloat(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    SetAsFloat(value);
}

void TVYKfloat::SetAsInteger(int value)
{
    SetAsFloat(value);
}

void TVYKfloat::SetAsFloat(double value)
{
    SetHeld(value);
    SetIsDefault(false);
    NotifyDependents();
}

void TVYKfloat::SetValue(const QVariant &value)
{
    SetAsFloat(VariantToFloat(value));
}

QString TVYKfloat::XMLText() const
{
    return FloatToStrInv(Held());
}

bool TVYKfloat::SetFromXMLText(QStringView text)
{
    double value = 0;
    const bool read = TryStrToFloatInv(text, value);
    SetHeld(read ? value : VariantToFloat(GetDefaultValue()));
    NotifyDependents();
    return read;
}

QString TVYKfloat::Hint() const
{
    return BuildHint(HasTolerance() ? QStringLiteral(", range: ") + FloatToStr(Tolerance() * 100) + QStringLiteral(" %")
                                    : QString());
}

namespace {

// A text of the defaults database read as a number. A pass gives the same
// few cells to float after float: what each was read as is kept by where its
// characters lie. A slot holds its string, and characters that are shared
// are never changed in place, so while it does no other text lies there; a
// string that does not own its characters is read anew.
bool ReadDefaultNumber(const QString &text, double &value)
{
    if (text.isEmpty())
        return false;
    struct TRead
    {
        QString text;
        double value = 0;
        bool read = false;
    };
    constexpr quintptr kSlots = 64;
    thread_local TRead slots[kSlots];
    const quintptr at = quintptr(text.constData());
    TRead &slot = slots[((at >> 4) ^ (at >> 10) ^ quintptr(text.size())) % kSlots];
    if (slot.text.constData() == text.constData() && slot.text.size() == text.size()) {
        value = slot.value;
        return slot.read;
    }
    const bool read = TryStrToFloatInv(text, value);
    if (kKeepAnswers && text.capacity() > 0) {
        slot.text = text;
        slot.value = value;
        slot.read = read;
    }
    return read;
}

} // namespace

bool TVYKfloat::ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                          const QString &magnitude, bool found)
{
    SetLastDefaultText(text);
    // The default in force is worked out only for a text that is no number;
    // without a handler it is the number kept.
    double value = 0;
    if (!ReadDefaultNumber(text, value))
        value = HasDefaultHandler() ? VariantToFloat(GetDefaultValue()) : double(StoredDefault());
    return ApplyNewValueDefault(value, force, referenceIndex, detail, magnitude, found);
}

QVariant TVYKfloat::DefaultFromDatabaseValue(bool &found)
{
    QString text;
    double value = 0;
    found = DefaultFromDatabase(text) && TryStrToFloatInv(text, value);
    return found ? QVariant(value) : QVariant();
}

bool TVYKfloat::OutOfTolerance() const
{
    if (!HasTolerance())
        return false;
    const double value = AsFloat();
    const double aDefault = StoredDefault();
    if (value == 0 || aDefault == 0)
        return false;
    // Bounds as default -/+ a share of its size, so that they come out exact
    // for the usual whole defaults and percentages; the bounds are inside.
    const double margin = Tolerance() * std::abs(aDefault);
    return value < aDefault - margin || value > aDefault + margin;
}

QString TVYKfloat::ToleranceText() const
{
    if (!HasTolerance())
        return QString();
    return QString::number(qint64(std::nearbyint(Tolerance() * 100)));
}

bool TVYKfloat::IsIncomplete() const
{
    return TVYKProperty::IsIncomplete() || OutOfTolerance();
}

QString TVYKfloat::Warning() const
{
    QString text;
    if (OutOfTolerance())
        text =
            QStringLiteral("The input data you have provided is different \r\nfrom the default value by more than ") +
            QChar(0x00B1) + ToleranceText() + QStringLiteral("%\r\nPlease check that your value is correct.");
    const QString base = BaseWarning();
    if (!base.isEmpty())
        text = text.isEmpty() ? base : text + QStringLiteral("\r\n\r\n") + base;
    return text;
}

QString TVYKfloat::DisplayText(bool) const
{
    return FormatSignificant(Digits(), QStringLiteral("0"), AsFloat());
}

// ---------------------------------------------------------------------------
// TVYKfloatWithUnit

TVYKfloatWithUnit::TVYKfloatWithUnit(IVYKPropertyOwner *owner, const TFloatWithUnitSpec &spec)
    : TVYKfloat(owner, Describe(spec.name, spec.caption, spec.digits, spec.tolerance))
{
    if (!spec.unit)
        throw ETessaly(QStringLiteral("The value \"%1\" has no unit family").arg(spec.name));
    static_assert(sizeof(void *) != 8 || (sizeof(TVYKfloat) == 40 && sizeof(TVYKfloatWithUnit) == 40),
                  "a float's unit fits in the room its number leaves over");
    // The name is set by now: some units look at it.
    [[maybe_unused]] TVYKUnit *unit = spec.unit(FUnitSpace, this, spec.unitSpec);
    Q_ASSERT(unit == Unit());
    // Else the unit keeps its owner apart, which is right but costs memory.
    Q_ASSERT(Unit()->Owner().Property() == this);
}

TVYKfloatWithUnit::~TVYKfloatWithUnit()
{
    TVYKUnit::Destroy(Unit());
}

TSchemeType TVYKfloatWithUnit::UnitOwnerSchemeType() const
{
    if (IVYKPropertyOwner *owner = Owner())
        return owner->SchemeType();
    const IModelHost *dm = ModelHost();
    return dm ? dm->SchemeType() : stUK;
}

// ---------------------------------------------------------------------------
// TVYKUnitOwnerRef: a unit's owner, the property it is made inside or one apart

QString TVYKUnitOwnerRef::Name() const
{
    if (FProperty)
        return FProperty->Name();
    return FApart ? FApart->UnitOwnerName() : QString();
}

double TVYKUnitOwnerRef::ConversionFactor(TFactorKind kind, double aDefault) const
{
    if (FProperty)
        return FProperty->OwnerConversionFactor(kind, aDefault);
    return FApart ? FApart->OwnerConversionFactor(kind, aDefault) : aDefault;
}

TSchemeType TVYKUnitOwnerRef::SchemeType() const
{
    if (FProperty)
        return FProperty->UnitOwnerSchemeType();
    return FApart ? FApart->UnitOwnerSchemeType() : stUK;
}

QString TVYKfloatWithUnit::DefaultAsText() const
{
    return TVYKfloat::DefaultAsText() + QLatin1Char(' ') + Unit()->BaseUnitName();
}

QVariant TVYKfloatWithUnit::GetDisplayValue() const
{
    return Unit()->FromBase(-1, AsFloat());
}

void TVYKfloatWithUnit::SetDisplayValue(const QVariant &value)
{
    SetAsFloat(Unit()->ToBase(-1, VariantToFloat(value)));
}

QString TVYKfloatWithUnit::XMLText() const
{
    return (IsDefault() ? QString() : FloatToStrInv(Held())) + Unit()->StoredSuffix();
}

bool TVYKfloatWithUnit::SetFromXMLText(QStringView text)
{
    // The number in the file is always in the base unit.
    const QStringView valueText = Unit()->SetFromStored(text);
    SetIsDefault(valueText.isEmpty());
    return IsDefault() || TVYKfloat::SetFromXMLText(valueText);
}

bool TVYKfloatWithUnit::ResetToDefault()
{
    const bool result = TVYKfloat::ResetToDefault();
    Unit()->SetCurrentIndex(Unit()->InitialIndex());
    return result;
}

QString TVYKfloatWithUnit::DisplayText(bool storedName) const
{
    return FormatInUnit(true, storedName, AsFloat());
}

QString TVYKfloatWithUnit::FormatInUnit(bool convert, bool storedName, double value) const
{
    const double shown = convert ? Unit()->FromBase(-1, value) : value;
    return FormatSignificant(Digits(), QStringLiteral("0"), shown) + QLatin1Char(' ') +
           Unit()->CurrentUnitName(storedName);
}

void TVYKfloatWithUnit::SetDisplayUnit(int unitIndex)
{
    // The shown number stays and is read in the new unit.
    const QVariant shown = GetDisplayValue();
    Unit()->SetCurrentIndex(unitIndex);
    SetDisplayValue(shown);
    SetDefaultAccepted(false);
}
