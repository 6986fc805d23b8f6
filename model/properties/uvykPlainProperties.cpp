/*
 * Implements text, whole-number, yes/no-code and boolean properties on the value-property base.
 * Each keeps a held value and a default, and IsDefault decides which one is read. The setters
 * store the held value, clear the default flag and then call NotifyDependents. Defaults arrive as
 * database text and are parsed with invariant notation. XML text that cannot be read falls back to
 * the current default.
 */
#include "uvykPlainProperties.h"

#include "uSharedText_p.h"
#include "uvykProperties_p.h"
#include "uvykPropertiesInternal.h"
#include "uCalendar.h"
#include "uHelpers.h"

#include <cmath>

using namespace propertiesinternal;

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The answers of the yes/no properties by code; "-" for anything unanswered.
QString unknownNoYesNAText(int code)
{
    // A code outside the table, such as -1 or 7, falls back to entry 0, so the lookup never
    // indexes past the table.
    if (code < 0 || code >= int(UnknownNoYesNATexts.size()))
        code = 0;
    return QLatin1String(UnknownNoYesNATexts[code]);
}

} // namespace

// ---------------------------------------------------------------------------
// TVYKString

TVYKString::TVYKString(IVYKPropertyOwner *owner, const TStringSpec &spec)
    : TVYKValueProperty(owner, spec.caption, spec.name, spec.defaultText)
{
    // Only a non-empty default text marks the default as found.
    if (!spec.defaultText.isEmpty())
        SetDefaultFound(true);
}

QString TVYKString::DefaultAsText() const
{
    return GetDefaultValue().toString();
}

void TVYKString::SetDefaultValueAsString(const QString &text)
{
    SetStoredDefault(text);
    // Clearing the default text also marks the default as not found.
    SetDefaultFound(!text.isEmpty());
}

QString TVYKString::AsText() const
{
    QString spare;
    // TextRef, the held text read in place.
    const QString &text = IsDefault() ? DefaultTextRef(spare) : TSharedText::TStore::Text(Held());
    // When the reference points at `spare`, the text was worked out for this call, so it is moved
    // out; otherwise the referenced text, which outlives the call, is copied.
    return &text == &spare ? std::move(spare) : text;
}

const QString &TVYKString::DefaultTextRef(QString &spare) const
{
    // The stored default is the text itself: no round trip through a variant.
    if (!TLayout::HasDefaultHandler(*this))
        return TSharedText::TStore::Text(StoredDefault());
    QVariant spareValue;
    const QVariant &value = DefaultValueRef(spareValue);
    // A kept answer outlives this call; one worked out and not kept does not.
    if (&value != &spareValue && value.metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString *>(value.constData());
    // A non-string default, or one not kept past this call, is converted into the caller's `spare`
    // so that the returned reference stays valid.
    spare = value.toString();
    return spare;
}

int TVYKString::AsInteger() const
{
    // The integer goes through the float reading, so text that is not a number gives 0.
    return roundEven(AsFloat());
}

double TVYKString::AsFloat() const
{
    // A default comes from the defaults database and is written invariantly;
    // what the user typed follows the user's notation.
    const QString text = AsText();
    if (IsDefault())
        return StrToFloatDefInv(text.trimmed(), 0);
    // A locale parse that fails gives 0, never a partial number.
    double value = 0;
    return TryLocaleTextToFloat(text, value) ? value : 0;
}

QVariant TVYKString::GetValue() const
{
    return AsText();
}

void TVYKString::SetAsText(const QString &text)
{
    // The value is held and the flag cleared before dependents are notified, so they read the new
    // text.
    SetHeld(text);
    SetIsDefault(false);
    NotifyDependents();
}

void TVYKString::SetAsInteger(int value)
{
    SetAsText(QString::number(value));
}

void TVYKString::SetAsFloat(double value)
{
    SetAsText(FloatToStrInv(value));
}

void TVYKString::SetValue(const QVariant &value)
{
    SetAsText(value.toString());
}

bool TVYKString::ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                           const QString &magnitude, bool found)
{
    // The raw text is recorded before it is applied as the new default.
    SetLastDefaultText(text);
    return ApplyNewValueDefault(text, force, referenceIndex, detail, magnitude, found);
}

QVariant TVYKString::DefaultFromDatabaseValue(bool &found)
{
    QString text;
    // An empty database text counts as not found.
    found = DefaultFromDatabase(text) && !text.isEmpty();
    return found ? QVariant(text) : QVariant();
}

void TVYKString::HoldSameText(const QString &text)
{
    const QString &held = TSharedText::TStore::Text(Held());
    // Only an equal text in a different buffer is swapped, so the held value comes to share the
    // caller's storage. A different text, or a default (which has no held text), is left alone.
    if (IsDefault() || held.constData() == text.constData() || held != text)
        return;
    // Let go first: while held, the kept text would be found again for `text`.
    SetHeld(TSharedText());
    SetHeld(text);
}

// ---------------------------------------------------------------------------
// TVYKInteger

namespace {

// A whole number written with a decimal point ("3.0") becomes its integer text;
// database numbers are invariant whatever the user's locale.
QString wholeNumberText(const QString &text)
{
    // Text without a point, such as "12", passes through unchanged.
    if (!text.contains(QLatin1Char('.')))
        return text;
    double value = 0;
    // "3.0" becomes "3", while "3.5" and "1e10" (beyond the int range) stay as written.
    if (TryStrToFloatInv(text, value) && std::trunc(value) == value && std::abs(value) <= 2147483647.0)
        return QString::number(qint64(value));
    return text;
}

// The number formed by a leading sign and digits; 0 when there are none.
int leadingInteger(const QString &text)
{
    int i = 0;
    QString digits;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        digits += text[i++];
    // Only ASCII digits count: "+12abc" gives "+12", and "abc" gives no digits.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        digits += text[i++];
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Empty digits, a lone sign or a number too long for 64 bits fail to parse, and all give 0.
    if (!ok)
        return 0;
    // A result beyond the int range is clamped, so "99999999999" gives 2147483647.
    return int(qBound<qint64>(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

} // namespace

TVYKInteger::TVYKInteger(IVYKPropertyOwner *owner, const TIntegerSpec &spec)
    : TVYKWholeNumberProperty(owner, spec.caption, spec.name, spec.defaultValue)
{
}

QString TVYKInteger::DefaultAsText() const
{
    return QString::number(VariantToInteger(GetDefaultValue()));
}

void TVYKInteger::SetDefaultValueAsString(const QString &text)
{
    int value = 0;
    if (tryDecimalInt(text, value)) {
        SetStoredDefault(value);
        return;
    }
    // Any float notation of a whole number counts, "1E3" as well as "3.0".
    double number = 0;
    if (TryStrToFloatInv(text, number) && std::trunc(number) == number && std::abs(number) <= 2147483647.0) {
        SetStoredDefault(int(number));
        return;
    }
    SetStoredDefault(leadingInteger(text));
}

int TVYKInteger::AsInteger() const
{
    // The sources are tried in order: the held value, then the stored default when there is no
    // handler, then a kept integer answer, and only then a default worked out through a variant.
    if (!IsDefault())
        return Held();
    if (!TLayout::HasDefaultHandler(*this))
        return StoredDefault();
    if (int kept = 0; TLayout::KeptDefaultInt(*this, kept))
        return kept;
    QVariant spare;
    return VariantToInteger(DefaultValueRef(spare));
}

QVariant TVYKInteger::GetValue() const
{
    return AsInteger();
}

void TVYKInteger::SetAsInteger(int value)
{
    SetHeld(value);
    SetIsDefault(false);
    NotifyDependents();
}

void TVYKInteger::SetValue(const QVariant &value)
{
    SetAsInteger(VariantToInteger(value));
}

bool TVYKInteger::SetFromXMLText(QStringView text)
{
    int value = 0;
    const bool read = tryDecimalInt(text, value);
    // Unreadable text holds the current default value and returns false; the default flag is left
    // as it is.
    SetHeld(read ? value : VariantToInteger(GetDefaultValue()));
    NotifyDependents();
    return read;
}

bool TVYKInteger::ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                            const QString &magnitude, bool found)
{
    // A database "3.0" becomes "3" before it is recorded and parsed. Text that cannot be parsed
    // keeps the current default value.
    const QString whole = wholeNumberText(text);
    SetLastDefaultText(whole);
    int value = 0;
    if (!tryDecimalInt(whole, value))
        value = VariantToInteger(GetDefaultValue());
    return ApplyNewValueDefault(value, force, referenceIndex, detail, magnitude, found);
}

QVariant TVYKInteger::DefaultFromDatabaseValue(bool &found)
{
    QString text;
    int value = 0;
    // Only a plain decimal integer counts here, so "3.0" is not found.
    found = DefaultFromDatabase(text) && !text.isEmpty() && tryDecimalInt(text, value);
    return found ? QVariant(value) : QVariant();
}

// ---------------------------------------------------------------------------
// Yes/no properties

namespace {

// The answer a yes/no property shows: the held one, or its current default
// while nothing is held. A chain works some answers out itself (n/a for some
// fuels); a report must not print "-" for an answer the sums take as given.
int shownAnswer(const TVYKInteger &property)
{
    // While the property is default and the held value is 0, the default as worked out is shown.
    // For example, held 0 with default 2 shows 2. Otherwise the held value is shown.
    return property.IsDefault() && property.HeldValue() == 0 ? property.AsInteger() : property.HeldValue();
}

} // namespace

QString TvykYesNoUnk::ValueText() const
{
    const int code = shownAnswer(*this);
    // Only codes 1 and 2 get their own text; any other code shows entry 0.
    return (code == 1 || code == 2) ? unknownNoYesNAText(code) : unknownNoYesNAText(0);
}

QString TvykYesNoUnk::DisplayText(bool) const
{
    return ValueText();
}

bool TvykYesNoUnk::IsValue(int code) const
{
    return code >= 0 && code <= 2 && AsInteger() == code;
}

QString TvykYesNoUnkNA::ValueText() const
{
    return unknownNoYesNAText(shownAnswer(*this));
}

QString TvykYesNoUnkNA::DisplayText(bool) const
{
    return ValueText();
}

bool TvykYesNoUnkNA::IsValue(int code) const
{
    // Code -1 matches either a stored 0 or a stored 3.
    if (code == -1)
        return AsInteger() == 0 || AsInteger() == 3;
    return code >= 0 && code <= 3 && AsInteger() == code;
}

// ---------------------------------------------------------------------------
// TVYKBoolean

namespace {

// The part before the first "." as a decimal integer.
bool integerBeforePoint(const QString &text, int &value)
{
    // "1.7" reads as 1, while ".5" or "abc" fail.
    return tryDecimalInt(text.section(QLatin1Char('.'), 0, 0), value);
}

} // namespace

TVYKBoolean::TVYKBoolean(IVYKPropertyOwner *owner, const TBooleanSpec &spec)
    : TVYKWholeNumberProperty(owner, spec.caption, spec.name, spec.defaultValue)
{
}

QString TVYKBoolean::DefaultAsText() const
{
    return yesNo(VariantToBoolean(GetDefaultValue()));
}

void TVYKBoolean::SetDefaultValueAsString(const QString &text)
{
    int value = 0;
    // Values other than 0 or 1, and unparsable text, leave the stored default unchanged.
    if (integerBeforePoint(text, value) && (value == 0 || value == 1))
        SetStoredDefault(value == 1);
}

int TVYKBoolean::AsInteger() const
{
    return GetValue().toBool() ? 1 : 0;
}

QVariant TVYKBoolean::GetValue() const
{
    return IsDefault() ? VariantToBoolean(GetDefaultValue()) : Held();
}

QVariant TVYKBoolean::GetDisplayValue() const
{
    return AsInteger();
}

void TVYKBoolean::SetAsInteger(int value)
{
    // Any value other than 1 holds false, so 2 is held as false.
    SetHeld(value == 1);
    SetIsDefault(false);
    NotifyDependents();
}

void TVYKBoolean::SetValue(const QVariant &value)
{
    SetAsInteger(VariantToBoolean(value) ? 1 : 0);
}

void TVYKBoolean::SetDisplayValue(const QVariant &value)
{
    SetAsInteger(VariantToInteger(value));
}

bool TVYKBoolean::SetFromXMLText(QStringView text)
{
    int value = 0;
    const bool read = tryDecimalInt(text, value);
    if (!read)
        value = VariantToBoolean(GetDefaultValue()) ? 1 : 0;
    // Unreadable text holds the current default; the return value tells the caller whether the
    // text was read.
    SetHeld(value == 1);
    NotifyDependents();
    return read;
}

bool TVYKBoolean::ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                            const QString &magnitude, bool found)
{
    SetLastDefaultText(text);
    int value = 0;
    // "1.0" gives true and "2" gives false, while unparsable text keeps the current default.
    if (!integerBeforePoint(text, value))
        value = VariantToBoolean(GetDefaultValue()) ? 1 : 0;
    return ApplyNewValueDefault(value == 1, force, referenceIndex, detail, magnitude, found);
}

QVariant TVYKBoolean::DefaultFromDatabaseValue(bool &found)
{
    QString text;
    int value = -1;
    // Only exactly 0 or 1 counts as found, so "1.0" is not found here.
    found = DefaultFromDatabase(text) && tryDecimalInt(text, value) && (value == 0 || value == 1);
    return found ? QVariant(value == 1) : QVariant();
}

QString TVYKBoolean::DisplayText(bool) const
{
    return yesNo(GetValue().toBool());
}
