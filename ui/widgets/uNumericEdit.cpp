/*
 * Converts between numbers and their text and builds on that a line edit for one number. Text
 * becomes a value through TextToValue, which divides by the format's Factor(); a value becomes
 * text through ClampToRange, FormatValue and FloatToText, which multiply by it again. TNumericEdit
 * keeps no value of its own: Value() rereads its text each time, and every programmatic write goes
 * through WriteText so the textChanged signal is ignored. Typed changes reach changed() at once or
 * through a timer, compared with the last reported value and formula. Leaving the field refuses
 * unreadable text, normalises the rest and flushes any pending report.
 */
#include "uNumericEdit.h"

#include "uCalcExpress.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The user's locale with group separators off both ways.
QLocale NumberLocale()
{
    QLocale locale;
    // OmitGroupSeparator makes toString write "1234567" rather than "1,234,567";
    // RejectGroupSeparator makes the readers fail on "1,234", so text with group separators is
    // refused.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

bool AllDigits(const QString &text)
{
    // Empty text gives false, so callers check emptiness on their own where an empty part is
    // allowed; only ASCII digits pass.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4), kept in range.
qint64 RoundEven(double x)
{
    // Clamping keeps the result inside the qint64 range so the conversion cannot overflow; under
    // the default rounding mode nearbyint rounds halves to even.
    constexpr double limit = 9.2e18;
    return qint64(std::nearbyint(std::clamp(x, -limit, limit)));
}

double TruncatedIf(bool integer, double x)
{
    return integer ? std::trunc(x) : x;
}

// "d.ddd" (C notation) and the decimal exponent of x to `significant` digits.
struct TScientific
{
    QString mantissa;
    int exponent;
};

TScientific Scientific(double x, int significant)
{
    // With significant = 3, 1234.5 gives "1.23e+03": the mantissa is "1.23" and "+03" reads as the
    // exponent 3.
    const QString text = QString::number(x, 'e', significant - 1);
    const qsizetype e = text.indexOf(u'e');
    return {text.left(e), text.mid(e + 1).toInt()};
}

QString Localised(QString cNumber, const QLocale &locale)
{
    // Swaps the C decimal point and minus sign for the locale's own.
    cNumber.replace(u'.', locale.decimalPoint());
    if (cNumber.startsWith(u'-'))
        cNumber = locale.negativeSign() + cNumber.mid(1);
    return cNumber;
}

QString WithoutTrailingZeros(QString number, const QString &point)
{
    // Without a point the zeros belong to the whole number, so "100" stays as it is.
    if (!number.contains(point))
        return number;
    // "1.500" becomes "1.5"; "2.000" becomes "2." and then "2".
    while (number.endsWith(u'0'))
        number.chop(1);
    if (number.endsWith(point))
        number.chop(point.size());
    return number;
}

QString ExponentText(int exponent, int digits, bool plusSign)
{
    // The exponent is zero-padded to `digits` places, at most 4: exponent 5 with digits 2 gives
    // "05", then "E+05" when plusSign is set; a negative exponent always has its "-".
    const QString magnitude = QString::number(std::abs(exponent)).rightJustified(std::clamp(digits, 0, 4), u'0');
    return u'E' + QString(exponent < 0 ? QStringLiteral("-") : plusSign ? QStringLiteral("+") : QString()) + magnitude;
}

// Fixed notation while the number has at most `precision` whole digits and
// is at least 0.00001, else scientific; trailing zeros dropped.
QString GeneralText(double x, int precision, int digits, const QLocale &locale)
{
    if (x == 0)
        return QStringLiteral("0");
    TScientific s = Scientific(x, precision);
    // With precision 6, 1234.5 has exponent 3 and is shown fixed with 6-1-3 = 2 decimals,
    // "1234.50", then "1234.5"; 1e7 has exponent 7 and becomes "1" + "E7"; 0.0000012 has exponent
    // -6 and also goes scientific.
    if (s.exponent < precision && s.exponent >= -5)
        return WithoutTrailingZeros(locale.toString(x, 'f', std::max(0, precision - 1 - s.exponent)),
                                    locale.decimalPoint());
    return Localised(WithoutTrailingZeros(s.mantissa, QStringLiteral(".")), locale) +
           ExponentText(s.exponent, digits, false);
}

// The value's IPv4 address: the first number is the lowest byte.
QString AddressText(qint64 value)
{
    const auto bits = quint32(value);
    const quint32 hostOrder = ((bits & 0xFF) << 24) | ((bits & 0xFF00) << 8) | ((bits >> 8) & 0xFF00) | (bits >> 24);
    return QHostAddress(hostOrder).toString();
}

double AddressValue(QString text)
{
    while (text.endsWith(u'.'))
        text.chop(1);
    QHostAddress address;
    // Text that is no address, or an IPv6 address, reads as -1.
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return -1;
    const quint32 h = address.toIPv4Address();
    return qint32(((h & 0xFF) << 24) | ((h & 0xFF00) << 8) | ((h >> 8) & 0xFF00) | (h >> 24));
}

// Keys that would change the text.
bool ChangesText(const QKeyEvent *event)
{
    // Copying and selecting leave the text alone, so they pass even when typing is blocked.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll))
        return false;
    for (QKeySequence::StandardKey key :
         {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Delete,
          QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine,
          QKeySequence::DeleteCompleteLine, QKeySequence::Backspace})
        if (event->matches(key))
            return true;
    // Plain Backspace and Delete count even where the platform's key bindings do not match them.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    // A printable character would be inserted; keys with no text, such as arrows, pass.
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

// ---------------------------------------------------------------------------
// Formatting and reading

double ClampToRange(const TNumericFormat &format, double x)
{
    // The bounds are divided by Factor() so they are compared with the unscaled value: with a
    // Factor() of 100, minValue 0 and maxValue 500 keep x within 0..5.
    const double f = format.Factor();
    // Equal or reversed bounds mean no bounds.
    if (format.minValue < format.maxValue) {
        if (x < format.minValue / f)
            x = format.minValue / f;
        else if (x > format.maxValue / f)
            x = format.maxValue / f;
    }
    switch (format.valueRange) {
    case vrNegative:
        // A negative-only range turns zero or more into -1/f, the value shown as -1; vrPositive
        // below does the same with 1/f.
        return x >= 0 ? -1 / f : x;
    case vrNegativeOrNull:
        return x > 0 ? 0 : x;
    case vrPositive:
        return x <= 0 ? 1 / f : x;
    case vrPositiveOrNull:
        return x < 0 ? 0 : x;
    case vrAll:
        break;
    }
    return x;
}

QString FloatToText(double x, TFloatFormat format, int precision, int digits)
{
    const QLocale locale = NumberLocale();
    // Kept within the 1..17 significant digits a double can carry.
    precision = std::clamp(precision, 1, 17);
    switch (format) {
    case ffGeneral:
        return GeneralText(x, precision, digits, locale);
    case ffExponent: {
        const TScientific s = Scientific(x, precision);
        return Localised(s.mantissa, locale) + ExponentText(s.exponent, digits, true);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        // A number with more whole digits than `precision` falls back to general notation with an
        // unpadded exponent.
        if (std::fabs(x) >= std::pow(10.0, precision))
            return GeneralText(x, precision, 0, locale);
        // A shown number never rounds away the figure in use: at least three
        // significant digits where the decimals alone would show fewer.
        const int decimals = std::clamp(digits, 0, 18);
        // The decimals that would show three significant digits: 0.001234 has floor(log10) = -3,
        // so needed is 5, and with digits 2 it shows "0.00123" instead of "0.00"; 12.5 needs 1 and
        // shows "12.50".
        const int needed = x != 0 && std::isfinite(x) ? 2 - int(std::floor(std::log10(std::fabs(x)))) : 0;
        if (needed <= decimals)
            return locale.toString(x, 'f', decimals);
        QString text = locale.toString(x, 'f', std::min(needed, 18));
        // The extra digits only as far as they say something.
        const QString point = locale.decimalPoint();
        // Only the extra digits are trimmed: 0.001 with digits 2 is written "0.00100" and its
        // three extra places lose two zeros, giving "0.001".
        for (qsizetype extra = std::min(needed, 18) - decimals; extra > 0 && text.endsWith(u'0'); --extra)
            text.chop(1);
        // With no decimals asked, trimming every extra digit can leave a bare point, which goes
        // too.
        if (text.endsWith(point))
            text.chop(point.size());
        return text;
    }
    }
    return {};
}

QString FormatValue(const TNumericFormat &format, bool scaled, double x)
{
    // The stored value is clamped, then multiplied by Factor() only when `scaled`; asFloat asks
    // for the unscaled figure.
    const double y = ClampToRange(format, x) * (scaled ? format.Factor() : 1);
    switch (format.valueType) {
    case vtInteger:
        return NumberLocale().toString(RoundEven(y));
    case vtFloat:
        // Negative precision or decimal settings act as their magnitude.
        return FloatToText(y, format.floatFormat, std::abs(format.precision), std::abs(format.decimal));
    case vtHex:
        // Low 32 bits in uppercase hex with no prefix, so -1 shows "FFFFFFFF".
        return QString::number(quint32(RoundEven(y)), 16).toUpper();
    case vtIP:
        return AddressText(RoundEven(y));
    }
    return {};
}

TTextValue TextToValue(const TNumericFormat &format, const QString &text)
{
    const double f = format.Factor();
    const bool integer = format.valueType != vtFloat;
    // Unreadable text reads as the least value, truncated for the whole-number types; an emptied
    // field reads the same way.
    const double minimum = TruncatedIf(integer, format.minValue / f);
    bool ok = false;
    switch (format.valueType) {
    case vtInteger: {
        const qlonglong n = NumberLocale().toLongLong(text.trimmed(), &ok);
        // Whole-number text is divided by the factor and truncated toward zero: "7" with a factor
        // of 2 reads as 3.
        return {ok ? std::trunc(double(n) / f) : minimum};
    }
    case vtFloat: {
        if (format.acceptFormula && text.startsWith(u'=')) {
            long double result = 0;
            const QString formula = text.mid(1);
            // The formula after "=" is evaluated, reading 0 when evaluation fails; its text goes
            // back with the result so the edit can keep it.
            return {EvaluateFormula(formula, result) ? double(result) : 0.0, formula};
        }
        double x = 0;
        return {TryTextToFloat(text, x) ? x / f : minimum};
    }
    case vtHex: {
        const qlonglong n = text.trimmed().toLongLong(&ok, 16);
        return {ok ? std::trunc(double(n) / f) : minimum};
    }
    case vtIP:
        // An address is read without scaling.
        return {AddressValue(text.trimmed())};
    }
    return {minimum};
}

bool TextReadsAsNumber(const TNumericFormat &format, const QString &text)
{
    const QString trimmed = text.trimmed();
    // Empty text counts as readable here, although TextToValue reads it as the least value.
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    switch (format.valueType) {
    case vtInteger:
        NumberLocale().toLongLong(trimmed, &ok);
        return ok;
    case vtFloat: {
        // Any text after "=" passes here; a formula that fails to evaluate shows up only as the
        // value 0.
        if (format.acceptFormula && text.startsWith(u'='))
            return true;
        double x = 0;
        return TryTextToFloat(text, x);
    }
    case vtHex:
        trimmed.toLongLong(&ok, 16);
        return ok;
    case vtIP:
        return true; // an invalid address reads as -1, as it always has
    }
    return true;
}

bool TryTextToFloat(const QString &text, double &value)
{
    const QLocale locale = NumberLocale();
    bool ok = false;
    // A strict locale parse first; infinite and NaN results fall through to the lenient rebuild.
    double x = locale.toDouble(text, &ok);
    if (ok && std::isfinite(x)) {
        value = x;
        return true;
    }

    // Rebuilt in the locale's form, taking the other of "." and "," as the
    // separator when the text lacks the locale's own.
    QString rest = text.trimmed().toUpper();
    QString sign;
    if (rest.startsWith(u'-')) {
        sign = locale.negativeSign();
        rest.remove(0, 1);
    } else if (rest.startsWith(u'+')) {
        rest.remove(0, 1);
    }
    const QString point = locale.decimalPoint();
    QString separator = point;
    // In a locale whose point is ",", "1.5" has no "," so "." is taken as the point and the text
    // is rebuilt as "1,5"; a locale point that is neither leaves no separator.
    if (!rest.contains(point))
        separator = point == QStringLiteral(".")   ? QStringLiteral(",")
                    : point == QStringLiteral(",") ? QStringLiteral(".")
                                                   : QString();
    const qsizetype at = separator.isEmpty() ? -1 : rest.indexOf(separator);
    QString integerPart;
    if (at >= 0) {
        integerPart = rest.left(at);
        // Only digits before the point: "1,234.5" in a "." locale fails here, since group
        // separators are not accepted.
        if (!integerPart.isEmpty() && !AllDigits(integerPart))
            return false;
        rest = rest.mid(at + separator.size());
    }
    const qsizetype e = rest.indexOf(u'E');
    const QString mantissa = e < 0 ? rest : rest.left(e);
    if (!mantissa.isEmpty() && !AllDigits(mantissa))
        return false;
    const QString fraction = at >= 0 ? mantissa : QString();
    if (at < 0)
        integerPart = mantissa;
    // A missing whole part gets a "0", so ".5" is rebuilt as "0.5".
    QString rebuilt = sign + (integerPart.isEmpty() && !fraction.isEmpty() ? QStringLiteral("0") : integerPart);
    if (!fraction.isEmpty())
        rebuilt += point + fraction;
    if (e >= 0) {
        QString exponent = rest.mid(e + 1);
        QString exponentSign;
        if (exponent.startsWith(u'-')) {
            exponentSign = locale.negativeSign();
            exponent.remove(0, 1);
        } else if (exponent.startsWith(u'+')) {
            exponent.remove(0, 1);
        }
        // A bare "E" with no digits is dropped, so "5E" reads as 5.
        if (!exponent.isEmpty()) {
            if (!AllDigits(exponent))
                return false;
            rebuilt += u'E' + exponentSign + exponent;
        }
    }
    x = locale.toDouble(rebuilt, &ok);
    // An exponent too large for a double gives an infinite result, which is refused.
    if (!ok || !std::isfinite(x))
        return false;
    value = x;
    return true;
}

// ---------------------------------------------------------------------------
// The control

TNumericEdit::TNumericEdit(QWidget *parent) : QLineEdit(parent)
{
    // Written through WriteText, so the initial "0" triggers no change report.
    WriteText(QStringLiteral("0"));
    m_deferredTimer.setInterval(DeferredChangeMs);
    connect(this, &QLineEdit::textChanged, this, &TNumericEdit::TextChanged);
    connect(&m_deferredTimer, &TClockTimer::timeout, this, [this] {
        // The timer reports only a real difference, recording it before emitting so a handler sees
        // the state as already reported; an exception from a handler is swallowed.
        if (!DiffersFromNotified())
            return;
        RememberNotified();
        // A failing handler must not break the timer's caller.
        try {
            Q_EMIT changed();
        } catch (...) {
        }
    });
}

TNumericEdit::~TNumericEdit()
{
    // Suppressing changes and stopping the timer keeps a destroyed edit from emitting changed.
    m_suppressChange = true;
    m_deferredTimer.stop();
}

double TNumericEdit::Value() const
{
    // No cached value: every call parses the current text under the current format.
    return TextToValue(m_format, text()).value;
}

void TNumericEdit::SetValue(double value)
{
    // A value set by code clears the formula, cancels any pending deferred report and becomes both
    // the reported and the entered baseline, so it emits nothing and a later refusal returns to
    // it.
    m_formula.clear();
    WriteValue(value);
    m_deferredTimer.stop();
    RememberNotified();
    RememberEntered();
}

double TNumericEdit::asFloat() const
{
    double shown = 0;
    // The value as the field shows it unscaled, re-read from its own text: a whole-number field
    // holding 2.5 answers 2. Text that does not parse as a float, such as hex, gives Value()
    // instead.
    return TryTextToFloat(FormatValue(m_format, false, Value()), shown) ? shown : Value();
}

void TNumericEdit::SetValueType(TValueType type)
{
    // The format changes before Reread, so the current text is read under the new format and
    // rewritten; the text, not the earlier value, carries across. The setters below do the same.
    if (type != m_format.valueType) {
        m_format.valueType = type;
        Reread();
    }
}

void TNumericEdit::SetValueRange(TValueRange range)
{
    if (range != m_format.valueRange) {
        m_format.valueRange = range;
        Reread();
    }
}

void TNumericEdit::SetMinValue(double value)
{
    // The bounds do not rewrite the text; they take effect at the next formatting or normalising.
    m_format.minValue = value;
}

void TNumericEdit::SetMaxValue(double value)
{
    m_format.maxValue = value;
}

void TNumericEdit::SetScaleValue(double scale)
{
    // A zero scale is ignored.
    if (scale != 0 && scale != m_format.scaleValue) {
        m_format.scaleValue = scale;
        Reread();
    }
}

void TNumericEdit::SetDecimal(int decimals)
{
    if (decimals != m_format.decimal) {
        m_format.decimal = decimals;
        Reread();
    }
}

void TNumericEdit::SetFloatFormat(TFloatFormat format)
{
    if (format != m_format.floatFormat) {
        m_format.floatFormat = format;
        Reread();
    }
}

void TNumericEdit::SetFormula(const QString &formula)
{
    m_formula = formula;
    long double result = 0;
    // Only a float field accepting formulas evaluates it; the field shows the result, and the "="
    // text appears on the next focus in.
    if (m_format.valueType == vtFloat && m_format.acceptFormula && !formula.isEmpty())
        WriteValue(EvaluateFormula(formula, result) ? double(result) : 0.0);
    // Quiet, so normalising reports nothing, and the result becomes the reported baseline.
    const QScopedValueRollback quiet(m_quiet, true);
    NormalizeText();
    RememberNotified();
}

void TNumericEdit::SetDeferredChange(bool deferred)
{
    m_deferred = deferred;
    // Switching the mode sends any pending deferred report at once.
    FlushChange();
}

void TNumericEdit::NormalizeText()
{
    const double v = Value();
    const QString shown = text();
    // Rewrites text that is out of range, empty or not in its formatted form; an emptied field
    // gets the least value.
    if (ClampToRange(m_format, v) != v || shown.trimmed().isEmpty() || shown != FormatValue(m_format, true, v)) {
        WriteValue(v);
        CheckChange();
    }
    CheckWarning();
}

void TNumericEdit::Reread()
{
    WriteValue(Value());
    // While a deferred report waits, the old baseline stays so the flush still sends it; otherwise
    // the rewritten value counts as reported and a format change emits nothing.
    if (!m_deferredTimer.isActive())
        RememberNotified();
}

void TNumericEdit::WriteValue(double value)
{
    // The text now shows a number, not the formula.
    m_formulaShown = false;
    WriteText(FormatValue(m_format, true, value));
}

void TNumericEdit::WriteText(const QString &text)
{
    // The rollback restores the flag's earlier state, so nested writes stay suppressed;
    // TextChanged ignores the signal setText raises.
    const QScopedValueRollback quiet(m_suppressChange, true);
    setText(text);
}

void TNumericEdit::TextChanged()
{
    if (m_suppressChange)
        return;
    // A typed number replaces the formula; a typed formula becomes it.
    if (m_format.valueType == vtFloat && m_format.acceptFormula)
        m_formula = TextToValue(m_format, text()).formula.value_or(QString());
    CheckChange();
}

void TNumericEdit::CheckChange()
{
    // Quiet writes and values equal to the last report emit nothing.
    if (m_quiet || !DiffersFromNotified())
        return;
    if (m_deferred)
        m_deferredTimer.start();
    else
        Notify();
}

void TNumericEdit::Notify()
{
    // Recorded before emitting, so a handler that reads the field or writes it back finds no new
    // difference.
    RememberNotified();
    Q_EMIT changed();
}

void TNumericEdit::FlushChange()
{
    // Acts only on a pending deferred report, sending it if it still differs; handler exceptions
    // are swallowed as in the timer.
    if (!m_deferredTimer.isActive())
        return;
    m_deferredTimer.stop();
    if (DiffersFromNotified()) {
        RememberNotified();
        try {
            Q_EMIT changed();
        } catch (...) {
        }
    }
}

void TNumericEdit::RememberNotified()
{
    m_notifiedValue = Value();
    m_notifiedFormula = m_formula;
}

bool TNumericEdit::DiffersFromNotified() const
{
    // Text that is no number (yet: an emptied field too) changes nothing
    // until it is refused, mended or left.
    if (text().trimmed().isEmpty() || !TextReadsAsNumber(m_format, text()))
        return false;
    // Exact comparison: any change in the parsed value or formula counts.
    return Value() != m_notifiedValue || m_formula != m_notifiedFormula;
}

bool TNumericEdit::RefuseUnreadable()
{
    if (TextReadsAsNumber(m_format, text()))
        return false;
    // The whole entry goes: back to the value the field held when the user
    // came in, also where typing on the way (a number before the letters)
    // already reported another.
    const QString typed = text();
    // The pending report of the number typed on the way is dropped; changed fires only if the
    // restored value differs from the last report, and refused carries the text that was thrown
    // away.
    m_deferredTimer.stop();
    m_formula = m_enteredFormula;
    WriteValue(m_enteredValue);
    if (DiffersFromNotified())
        Notify();
    Q_EMIT refused(typed);
    return true;
}

void TNumericEdit::RememberEntered()
{
    // The baseline at focus in is what a refusal returns to.
    m_enteredValue = m_notifiedValue;
    m_enteredFormula = m_notifiedFormula;
}

void TNumericEdit::CaptureFormula()
{
    // Acts only when the formula was shown on entry: text still starting with "=" becomes the
    // formula, anything else means a number replaced it and the formula is cleared.
    if (!m_formulaShown)
        return;
    const bool takesFormula = m_format.valueType == vtFloat && m_format.acceptFormula && text().startsWith(u'=');
    m_formula = takesFormula ? text().mid(1) : QString();
}

void TNumericEdit::CheckWarning()
{
    // Warning limits with min not below max are off; the warning reports only and never changes
    // the value.
    if (m_minWarning >= m_maxWarning)
        return;
    const double v = Value();
    if (v > m_maxWarning)
        Q_EMIT valueWarning(true, v);
    else if (v < m_minWarning)
        Q_EMIT valueWarning(false, v);
}

// ---------------------------------------------------------------------------
// Events

// Switching windows or opening the context menu is no leaving: the formula
// stays shown and nothing is normalised.
static bool LeavesWindowOnly(const QFocusEvent *event)
{
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

void TNumericEdit::focusInEvent(QFocusEvent *event)
{
    if (!LeavesWindowOnly(event)) {
        // On entry a stored formula replaces the number as "=formula", written without a change
        // report; the value and formula then become both baselines.
        if (m_format.valueType == vtFloat && m_format.acceptFormula && !m_formula.isEmpty()) {
            WriteText(u'=' + m_formula);
            m_formulaShown = true;
        }
        RememberNotified();
        RememberEntered();
    }
    QLineEdit::focusInEvent(event);
}

void TNumericEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!LeavesWindowOnly(event)) {
        Q_EMIT exited();
        // The formula is captured before the refusal rewrites the text, and unreadable text is
        // refused before normalising, which would otherwise turn it into the least value.
        CaptureFormula();
        RefuseUnreadable();
        NormalizeText();
        CheckChange(); // an emptied field now shows its least value
    } else {
        CaptureFormula();
    }
    // Leaving, even just the window, sends any pending deferred report.
    FlushChange();
}

void TNumericEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The line edit leaves the key to the dialog (default button).
        FlushChange();
        QLineEdit::keyPressEvent(event);
        return;
    }
    // When Typable() is false, keys that would edit are swallowed, while navigation and copying
    // pass.
    if (!Typable() && ChangesText(event)) {
        event->accept();
        return;
    }
    const QLocale locale;
    QString typed = event->text();
    // A typed "." becomes the locale's decimal point, unless "." is that locale's group separator.
    if (typed == QStringLiteral(".") && locale.groupSeparator() != QStringLiteral("."))
        typed = locale.decimalPoint();
    // One separator per number: a second one moves the caret behind the first
    // (a formula may hold several numbers).
    if (m_format.valueType == vtFloat && typed == locale.decimalPoint() && !text().startsWith(u'=')) {
        const qsizetype at = text().indexOf(typed);
        // A selection covering the present separator is being replaced, so the new separator goes
        // in.
        const bool replaced = hasSelectedText() && selectionStart() <= at && at < selectionEnd();
        if (at >= 0 && !replaced) {
            setCursorPosition(int(at + typed.size()));
            event->accept();
            return;
        }
    }
    if (typed != event->text()) {
        // The translated character is inserted by hand, since the event still carries the
        // original.
        insert(typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumericEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Input-method composition is blocked under the same condition as keys.
    if (Typable())
        QLineEdit::inputMethodEvent(event);
    else
        event->accept();
}

void TNumericEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // The editing entries are found by their object names and disabled; copying and selecting stay
    // available.
    if (!m_editorEnabled)
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String("edit-cut") ||
                action->objectName() == QLatin1String("edit-paste") ||
                action->objectName() == QLatin1String("edit-delete") ||
                action->objectName() == QLatin1String("edit-undo") ||
                action->objectName() == QLatin1String("edit-redo"))
                action->setEnabled(false);
    // The menu deletes itself on close, since popup does not wait for it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TNumericEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection on X11.
    if (event->button() == Qt::MiddleButton && !Typable()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TNumericEdit::dropEvent(QDropEvent *event)
{
    // Drops are refused when typing is blocked, so dragged text cannot change the value.
    if (Typable())
        QLineEdit::dropEvent(event);
    else
        event->ignore();
}
