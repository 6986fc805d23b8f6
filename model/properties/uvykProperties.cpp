// What a property does: its values as text, numbers and variants, its
// default and where it came from, its hints, warnings and XML. How its bytes
// are held is in uvykPropertyStorage.cpp, its handlers in
// uvykPropertyHandlers.cpp.

#include "uvykProperties.h"

#include "uvykProperties_p.h"
#include "uvykPropertiesInternal.h"
#include "SimpleXml.h"
#include "TessalyError.h"
#include "uHelpers.h"

#include <QLocale>

#include <typeinfo>
#include <utility>

using namespace propertiesinternal;

namespace {

// The accepted-default mark, as the first character of a stored value.
const QChar kAcceptedMark(0x00A2);

// Escape sets of a stored property value. The mark itself is escaped so that
// a user's text holding it can never be taken for the mark when read back.
const QString kKeepSet = QStringLiteral("',;");
// The accepted mark is in the extra set, so a user's text that begins with it is written escaped
// and LoadXMLText never reads it back as an accepted default.
const QString kExtraSet = QStringLiteral("\"<>") + kAcceptedMark;

// A value of more than this many characters goes into a child of "prop".
constexpr int kMaxAttributeLength = 50;

// Each hint part opens with this line break; BuildHint strips the first one so the hint does not
// start on an empty line.
const QString kBr = QStringLiteral("<br>");

QLocale userLocale()
{
    QLocale locale;
    // Group separators are neither written nor accepted: in an English locale "1,000" fails to
    // read instead of becoming 1000.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// Raised before anything changes, so a bad entry leaves the property as it was.
int decimalIntOrRaise(const QString &text)
{
    // The text is read as a plain decimal integer, not in the user's locale, so "12" gives 12 and
    // "12a" or "1.5" raise.
    int value = 0;
    if (!tryDecimalInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// Variants and locale numbers

bool TryLocaleTextToFloat(const QString &text, double &value)
{
    bool ok = false;
    // The text is trimmed first, so " 2.5 " reads like "2.5" in a locale with a decimal point.
    const double v = userLocale().toDouble(text.trimmed(), &ok);
    // The locale also reads "inf" and "nan"; neither is a value we can store.
    ok = ok && std::isfinite(v);
    if (ok)
        value = v;
    return ok;
}

// Empty or null variants give 0, booleans 1 or 0, and whole numbers are returned as they are.
// Floats are rounded with roundEven. A text is tried as a decimal integer first, then as a locale
// float that is rounded the same way. Anything else raises EConvertError.
int VariantToInteger(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toInt();
    case QMetaType::Double:
    case QMetaType::Float:
        return roundEven(value.toDouble());
    default:
        break;
    }
    const QString text = value.toString();
    int i = 0;
    if (tryDecimalInt(text.trimmed(), i))
        return i;
    double d = 0;
    if (TryLocaleTextToFloat(text, d))
        return roundEven(d);
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

double VariantToFloat(const QVariant &value)
{
    // What default handlers answer: read in place.
    if (HoldsExactly<double>(value))
        return *static_cast<const double *>(value.constData());
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    const QString text = value.toString();
    double d = 0;
    if (TryLocaleTextToFloat(text, d))
        return d;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// Numbers count as true when they are non-zero. Texts are compared with "true" and "false"
// ignoring case, then read as locale numbers, so "TRUE" is true and "0.0" is false. A text such as
// "yes" raises EConvertError.
bool VariantToBoolean(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0;
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (TryLocaleTextToFloat(text, d))
        return d != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// ---------------------------------------------------------------------------
// TVYKProperty

bool TVYKProperty::SetFromXMLText(QStringView text)
{
    // SetAsText already tells the dependents.
    SetAsText(UnescapeText(text, QLatin1Char('\\')));
    return true;
}

IVYKOwnerElement *TVYKProperty::OwnerElement() const
{
    // The owner comes from the property's layout, not from a field, and the element is looked up
    // through it on each call.
    IVYKPropertyOwner *owner = TLayout::Owner(*this);
    return owner ? owner->OwnerElement() : nullptr;
}

void TVYKProperty::NotifyOwnerModified()
{
    if (IVYKPropertyOwner *owner = Owner())
        owner->SetModified();
}

TDefVersion *TVYKProperty::OwnerDefaultsVersion() const
{
    IVYKOwnerElement *element = OwnerElement();
    return element ? element->DefaultsVersion() : nullptr;
}

TDefValues *TVYKProperty::OwnerModuleDefaults() const
{
    IVYKOwnerElement *element = OwnerElement();
    return element ? element->ModuleDefaultValues(nullptr) : nullptr;
}

TDefProperty *TVYKProperty::DefaultsEntry() const
{
    TDefValues *values = OwnerModuleDefaults();
    return values ? values->PropByName(Name()) : nullptr;
}

// The text is cleared first, so every false answer leaves it empty. This fails without an element,
// a defaults version or an entry for this name, and when the element's filter GUIDs have no
// indices in the version.
bool TVYKProperty::DefaultFromDatabase(QString &text) const
{
    text.clear();
    IVYKOwnerElement *element = OwnerElement();
    TDefVersion *version = OwnerDefaultsVersion();
    TDefProperty *entry = version ? DefaultsEntry() : nullptr;
    if (!element || !entry)
        return false;
    TFilterGUID filter;
    element->GetFilterGuid(filter);
    TFilterIndices indices;
    if (!version->FilterIndices(filter, indices))
        return false;
    text = entry->DefaultFor(Name(), indices, 0).Value;
    return true;
}

double TVYKProperty::OwnerConversionFactor(TFactorKind kind, double aDefault) const
{
    IVYKPropertyOwner *owner = Owner();
    return owner ? owner->ConversionFactor(kind, aDefault) : aDefault;
}

// With no related tables there is never actual data. A user value counts as data by itself. While
// the property shows its default, data means at least one related table is no longer default.
bool TVYKProperty::HasActualData() const
{
    const TLayout::TTablesNode *node = TLayout::TablesNode(*this);
    if (!node || node->related.empty())
        return false;
    if (!FIsDefault)
        return true;
    for (const auto &related : node->related)
        if (!Owner()->OwnedTable(related.second)->TableIsDefault())
            return true;
    return false;
}

// A hung IsIncomplete handler decides on its own. Otherwise actual data is needed when the
// property still shows its default while a related table holds supplied rows.
bool TVYKProperty::NeedsActualData() const
{
    const TLayout::TTablesNode *node = TLayout::TablesNode(*this);
    if (!node || node->related.empty())
        return false;
    if (TLayout::HasHandler(*this, TPropertyHandlers::wIsIncomplete))
        return TLayout::CallHandler<TIsIncompleteEvent>(*this, TPropertyHandlers::wIsIncomplete,
                                                        const_cast<TVYKProperty *>(this));
    return FIsDefault && HasActualData();
}

bool TVYKProperty::Validate(QString &message) const
{
    message.clear();
    // Without a Validate handler the value counts as valid and the message stays empty.
    if (TLayout::HasHandler(*this, TPropertyHandlers::wValidate))
        return TLayout::CallHandler<TValidateEvent>(*this, TPropertyHandlers::wValidate,
                                                    const_cast<TVYKProperty *>(this), message);
    return false;
}

// The property is incomplete when its validation fails or when it still needs actual data.
bool TVYKProperty::IsIncomplete() const
{
    QString message;
    if (Validate(message))
        return true;
    return NeedsActualData();
}

QString TVYKProperty::BaseWarning() const
{
    // The missing data takes precedence over a validation message. The message names each related
    // caption, as in: Please also provide actual data for "Rates, Yields".
    if (NeedsActualData()) {
        QStringList messages;
        for (const auto &related : TLayout::TablesNode(*this)->related)
            messages << related.first;
        return QStringLiteral("Please also provide actual data for \"") + messages.join(QStringLiteral(", ")) +
               QLatin1Char('"');
    }
    QString message;
    Validate(message);
    return message;
}

QString TVYKProperty::Warning() const
{
    return BaseWarning();
}

QString TVYKProperty::DisplayText(bool) const
{
    return AsText();
}

QString TVYKProperty::MagnitudeText() const
{
    const QString &magnitude = Magnitude();
    // The match is case-insensitive on the first letter only, so "cons" and "C" both give
    // "Conservative"; any other magnitude is shown as stored.
    if (magnitude.startsWith(QLatin1Char('C'), Qt::CaseInsensitive))
        return QStringLiteral("Conservative");
    if (magnitude.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        return QStringLiteral("Typical");
    return magnitude;
}

QString TVYKProperty::FormatHintPart(int part, const QString &text) const
{
    QString result = text;
    // The handler may rewrite the part in place. Parts are passed even when empty, so a handler
    // can also fill in a part the property left blank.
    if (TLayout::HasHandler(*this, TPropertyHandlers::wFormatHint))
        TLayout::CallHandler<TFormatHintEvent>(*this, TPropertyHandlers::wFormatHint, const_cast<TVYKProperty *>(this),
                                               part, result);
    return result;
}

QString TVYKProperty::BuildHint(const QString &rangePart) const
{
    // The hint is shown as HTML: texts from the defaults database are escaped,
    // only our own line breaks stay markup.
    QString hint =
        FormatHintPart(hpDefaultValue, kBr + QStringLiteral("default value: ") + DefaultAsText().toHtmlEscaped());
    hint += FormatHintPart(hpMagnitude, Magnitude().isEmpty()
                                            ? QString()
                                            : QStringLiteral(", magnitude: ") + MagnitudeText().toHtmlEscaped());
    hint += FormatHintPart(hpRange, rangePart);
    QString reference;
    // ReferenceIndex -1 means there is no reference. An empty reference text also leaves the part
    // empty.
    if (const int referenceIndex = ReferenceIndex(); referenceIndex != -1) {
        if (TDefVersion *version = OwnerDefaultsVersion()) {
            const QString line = version->ReferenceText(referenceIndex);
            if (!line.isEmpty())
                reference = kBr + QStringLiteral("reference: ") + line.toHtmlEscaped();
        }
    }
    hint += FormatHintPart(hpReference, reference);
    hint += FormatHintPart(hpDetail, DefaultDetail().isEmpty()
                                         ? QString()
                                         : kBr + QStringLiteral("default detail: ") + DefaultDetail().toHtmlEscaped());
    // Only the first leading "<br>" is dropped; the joined hint then goes through the handler once
    // more as hpWhole.
    return FormatHintPart(hpWhole, hint.mid(kBr.size()));
}

QString TVYKProperty::Hint() const
{
    return BuildHint(QString());
}

void TVYKProperty::Assign(const TVYKProperty &other)
{
    // Only a property of the very same dynamic type is copied from; anything else leaves this one
    // unchanged.
    if (&other == this || typeid(other) != typeid(*this))
        return;
    // A different name gives a new shared description that keeps this property's caption and
    // number settings.
    if (other.Name() != Name()) {
        TPropertyDescription renamed = Description();
        renamed.name = other.Name();
        FDescriptionIndex = TPropertyDescription::Shared(renamed)->index;
        NoteChange();
    }
    // The value, default and both flags are copied in this order, and the dependents are told once
    // at the end.
    SetValue(other.GetValue());
    SetDefaultValue(other.GetDefaultValue());
    SetIsDefault(other.FIsDefault);
    SetDefaultAccepted(other.FDefaultAccepted);
    NotifyDependents();
}

bool TVYKProperty::ResetWith(const std::function<void()> &clearHeld)
{
    // The property is back on its default before the held value is cleared. The owner is marked
    // modified only when a user value was dropped; the dependents are told in either case.
    const bool heldUserValue = !FIsDefault;
    SetIsDefault(true);
    SetDefaultAccepted(false);
    if (clearHeld)
        clearHeld();
    if (heldUserValue)
        NotifyOwnerModified();
    NotifyDependents();
    return heldUserValue;
}

bool TVYKProperty::ResetToDefault()
{
    return ResetWith(nullptr);
}

bool TVYKProperty::ApplyNewDefaultFromString(const QString &, bool, int referenceIndex, const QString &detail,
                                             const QString &magnitude, bool found)
{
    // The base keeps no value from the text: it records whether a default was found and where it
    // came from, and clears any kept last text.
    SetDefaultFound(found);
    SetProvenance(referenceIndex, detail, magnitude);
    SetLastDefaultText(QString());
    return false;
}

void TVYKProperty::SetDefaultFromTable(const QString &text, bool force, int referenceIndex, const QString &detail,
                                       const QString &magnitude, TDefVersion *)
{
    // A user value is kept unless `force` is set. When the property already shows its default, it
    // simply takes the new one.
    if (!FIsDefault && !force)
        return;
    SetProvenance(referenceIndex, detail, magnitude);
    SetIsDefault(true);
    SetDefaultValueAsString(text);
    NotifyDependents();
}

bool TVYKProperty::LoadXMLText(QStringView text)
{
    // An empty text means the default. The accepted flag is read only from a non-empty text, so an
    // empty text leaves it as it was.
    FIsDefault = text.isEmpty();
    // Only a leading mark counts; a mark inside a user's text is stored escaped.
    if (!FIsDefault)
        FDefaultAccepted = text.startsWith(kAcceptedMark);
    // The two flags were written directly, so one notice covers both.
    NoteChange();
    if (FIsDefault)
        return true;
    return SetFromXMLText(FDefaultAccepted ? text.sliced(1) : text);
}

void TVYKProperty::AcceptDefault()
{
    // The default's value becomes the held value only while the default is shown or was already
    // accepted; an entered user value is left alone.
    if (FIsDefault || FDefaultAccepted) {
        SetValue(GetDefaultValue());
        SetDefaultAccepted(true);
    }
}

bool TVYKProperty::SaveToXML(TSimpleXmlElem *node) const
{
    if (!node)
        return false;
    // A property that shows its default writes nothing unless AlwaysStore asks for it. In that
    // case an empty text is still left out.
    if (FIsDefault && !AlwaysStore())
        return true;
    QString text = EscapeText(XMLText(), QLatin1Char('\\'), kKeepSet, kExtraSet);
    if (AlwaysStore() && text.isEmpty())
        return true;
    // The mark goes only before a user value that came from an accepted default.
    if (FDefaultAccepted && !FIsDefault)
        text.prepend(kAcceptedMark);
    // The length counts the escapes and the mark. A 51-character text goes to
    // <prop><Name>text</Name></prop>, and later long values reuse the same "prop" child.
    if (text.size() <= kMaxAttributeLength) {
        node->SetAttribute(Name(), text);
    } else {
        TSimpleXmlElem *prop = node->FindChild(QStringLiteral("prop"));
        if (!prop)
            prop = node->AddChild(QStringLiteral("prop"));
        prop->AddChild(Name())->SetText(text);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Members shared by the value properties

namespace {

template <class V>
V FromVariant(const QVariant &value);
// Each value type reads variants through the matching converter, so a bad text raises
// EConvertError instead of storing a wrong value.
template <>
QString FromVariant<QString>(const QVariant &value)
{
    return value.toString();
}
template <>
int FromVariant<int>(const QVariant &value)
{
    return VariantToInteger(value);
}
template <>
bool FromVariant<bool>(const QVariant &value)
{
    return VariantToBoolean(value);
}
template <>
double FromVariant<double>(const QVariant &value)
{
    return VariantToFloat(value);
}

} // namespace

template <class V>
TVYKValueProperty<V>::TVYKValueProperty(IVYKPropertyOwner *owner, const QString &caption, const QString &name,
                                        V defaultValue)
    : TVYKProperty(owner, caption, name), FDefault(std::move(defaultValue))
{
}

template <class V>
TVYKValueProperty<V>::TVYKValueProperty(IVYKPropertyOwner *owner, const TPropertyDescription *description,
                                        V defaultValue)
    : TVYKProperty(owner, description), FDefault(std::move(defaultValue))
{
}

template <class V>
void TVYKValueProperty<V>::SetDefaultValue(const QVariant &value)
{
    // The conversion happens before anything is stored, so a text that fails to convert leaves the
    // default as it was.
    SetStoredDefault(FromVariant<V>(value));
    NotifyDependents();
}

template <class V>
bool TVYKValueProperty<V>::ResetToDefault()
{
    // The held value is reset to V() after the flags, so no user text or number remains behind the
    // shown default.
    return ResetWith([this] { SetHeld(V()); });
}

template <class V>
void TVYKValueProperty<V>::AdoptDefault()
{
    // The stored default becomes the user's own value, so later changes to the default no longer
    // reach this property.
    if (IsDefault()) {
        SetHeld(FDefault);
        SetIsDefault(false);
    }
}

template <class V>
void TVYKValueProperty<V>::RefreshDefault()
{
    // The current default, which may come from a handler, is written into the stored default. The
    // dependents are not told.
    SetStoredDefault(FromVariant<V>(GetDefaultValue()));
}

template <class V>
QVariant TVYKValueProperty<V>::GetStoredDefault() const
{
    // The store is read back as V, so a kept double or a shared text leaves the variant as a
    // double or a QString.
    return QVariant(static_cast<const V &>(FDefault));
}

template <class V>
bool TVYKValueProperty<V>::ApplyNewValueDefault(V value, bool force, int referenceIndex, const QString &detail,
                                                const QString &magnitude, bool found)
{
    // Example: user value 5, new default 7. Without `force` the property keeps 5, its default
    // becomes 7, and the call returns true. With `force` the held value is cleared, the property
    // shows 7, and the call still returns true.
    const bool heldUserValue = !IsDefault();
    SetDefaultFound(found);
    SetProvenance(referenceIndex, detail, magnitude);
    // A defaults pass does this for every property of every element: the
    // value and the default are written together, told once.
    FDefault = std::move(value);
    // A user value survives a new default unless forced.
    if (force || IsDefault()) {
        // Both fields are written directly instead of through SetHeld and SetStoredDefault, so
        // this pass raises one change notice.
        FValue = V();
        SetIsDefault(true);
    }
    NoteChange();
    // The dependents are told once, when the value they read is in place:
    // a defaults pass does this for every property of every element.
    NotifyDependents();
    return heldUserValue;
}

template <class V>
QString TVYKWholeNumberProperty<V>::AsText() const
{
    // Integers and booleans alike go through AsInteger, so a true boolean reads as "1" and 1.0.
    return QString::number(this->AsInteger());
}

template <class V>
double TVYKWholeNumberProperty<V>::AsFloat() const
{
    return this->AsInteger();
}

template <class V>
void TVYKWholeNumberProperty<V>::SetAsText(const QString &text)
{
    // An invalid text raises before SetAsInteger, so the property keeps its old value.
    this->SetAsInteger(decimalIntOrRaise(text));
}

template <class V>
void TVYKWholeNumberProperty<V>::SetAsFloat(double value)
{
    // A float is cut to a whole number with truncToInt, not rounded like the variant conversions.
    this->SetAsInteger(truncToInt(value));
}

// The templates are defined only in this file. The header's extern declarations depend on these
// instantiations, so any other value type needs its own line here.
template class TVYKValueProperty<QString>;
template class TVYKValueProperty<int>;
template class TVYKValueProperty<bool>;
template class TVYKValueProperty<double>;
template class TVYKWholeNumberProperty<int>;
template class TVYKWholeNumberProperty<bool>;
