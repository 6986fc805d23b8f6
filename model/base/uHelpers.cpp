/*
 * Gathers the model's small shared helpers: rounding and number-to-text conversion in the user's
 * locale or with a fixed point, a strict reader for invariant numbers, date serial numbers counted
 * from 1899-12-30, blank trimming and field splitting, an escape writer with its reader, simple
 * file access, and path lookups in a TSimpleXml tree. Apart from constant tables and one compiled
 * pattern, the helpers share no state, so each call stands alone. FloatToStrInv and
 * TryStrToFloatInv pair up for stored values, as do EscapeText and UnescapeText, while FloatToStr
 * and DateTimeText follow the user's locale for display.
 */
#include "uHelpers.h"

#include "WholeFile.h"
#include "Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------
// Numbers and rounding

long double SafeDivide(long double dividend, long double divisor, long double defaultValue, long double eps)
{
    // The default is chosen when the divisor lies within eps of zero on either side, so
    // SafeDivide(1, 1e-20, 0, 1e-12) answers 0 rather than 1e20.
    return std::fabs(divisor) < eps ? defaultValue : dividend / divisor;
}

int ClampToInt(qint64 x)
{
    // Saturates instead of wrapping: 3000000000 gives 2147483647 and -3000000000 gives
    // -2147483648.
    return int(std::clamp<qint64>(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

long double RoundHalfAway(long double x, int decimals)
{
    // Figures round to a few decimals, on every read: their powers of ten
    // are held exactly, without a call of pow.
    static constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L};
    // Decimals 0 to 8 come from the table; any other count, including a negative one such as -2 (p
    // = 0.01, rounding to hundreds), goes to pow.
    const long double p =
        decimals >= 0 && decimals < int(std::size(kPowers)) ? kPowers[decimals] : std::pow(10.0L, decimals);
    // Adding a signed half and then truncating toward zero rounds ties away from zero: 2.5 with 0
    // decimals gives trunc(3.0) = 3, -2.5 gives -3, and 0 stays 0.
    const long double half = x > 0 ? 0.5L : (x < 0 ? -0.5L : 0.0L);
    return std::trunc(x * p + half) / p;
}

namespace {

// General format with up to 15 significant digits: fixed notation while the
// value has at most 15 integer digits and is at least 1E-5, else "dE[-]x".
QString generalText(long double x, QChar decimalPoint)
{
    // Zero, NaN and the infinities are answered before the digit scan, which expects a finite
    // nonzero mantissa.
    if (x == 0 || !std::isfinite(x))
        return std::isnan(x) ? QStringLiteral("NAN")
               : x == 0      ? QStringLiteral("0")
               : x > 0       ? QStringLiteral("INF")
                             : QStringLiteral("-INF");
    // Not printf: the C library's number format follows the system locale
    // (Qt sets it at start-up), and a German one writes a decimal comma here.
    // Most values are doubles, which convert without the long double's
    // detour through the C library; both round the same exact value.
    char buf[64];
    const double d = double(x);
    const auto res = static_cast<long double>(d) == x
                         ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14)
                         : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    // buf: [-]d.dddddddddddddde[+-]xx
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Precision 14 in scientific form yields 15 significant digits. Trailing zeros are dropped,
    // but one digit is always kept, so 1234.5 leaves digits 12345 (count 5) and 100 leaves 1
    // (count 1).
    char digits[32];
    int count = 0;
    for (; p != res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    // to_chars always writes a sign after the 'e', so the exponent's digits start two places past
    // it: e+03 gives 3 and e-06 gives -6.
    const bool negativeExponent = p + 1 < res.ptr && p[1] == '-';
    int exponent = 0;
    std::from_chars(p + 2, res.ptr, exponent);
    if (negativeExponent)
        exponent = -exponent;

    char16_t out[64];
    int n = 0;
    const auto put = [&](char16_t c) { out[n++] = c; };
    const auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            put(char16_t(digits[i]));
    };
    if (negative)
        put(u'-');
    // Scientific form has no exponent padding and no plus sign: 1.5e20 is written 1.5E20 and 1e-6
    // is written 1E-6.
    if (exponent >= 15 || exponent < -5) {
        putDigits(0, 1);
        if (count > 1) {
            put(decimalPoint.unicode());
            putDigits(1, count);
        }
        put(u'E');
        char e[8];
        const auto eRes = std::to_chars(e, e + sizeof e, exponent);
        for (const char *q = e; q != eRes.ptr; ++q)
            put(char16_t(*q));
    } else if (exponent < 0) {
        // For a small fraction such as 0.00012 (exponent -4), -exponent - 1 = 3 zeros follow the
        // point before the digits 12.
        put(u'0');
        put(decimalPoint.unicode());
        for (int i = 0; i < -exponent - 1; ++i)
            put(u'0');
        putDigits(0, count);
    } else if (count <= exponent + 1) {
        // For a whole number such as 100 (digits 1, exponent 2), the digits are padded with two
        // zeros and no decimal point is written.
        putDigits(0, count);
        for (int i = count; i < exponent + 1; ++i)
            put(u'0');
    } else {
        // For 1234.5 (exponent 3), exponent + 1 = 4 digits go before the point and the rest after
        // it.
        putDigits(0, exponent + 1);
        put(decimalPoint.unicode());
        putDigits(exponent + 1, count);
    }
    return QString(reinterpret_cast<const QChar *>(out), n);
}

QChar userDecimalPoint()
{
    const QString p = QLocale().decimalPoint();
    return p.isEmpty() ? QChar(u'.') : p.at(0);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool parseDecimalInt(const QString &text, int &value)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    // The pattern rejects blanks, points and hex, so toInt sees only plain decimal text; on
    // overflow toInt fails and value keeps its old contents.
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

} // namespace

// Folding letter case keeps every UTF-16 unit one unit: texts of other
// lengths differ, and texts written alike need no folding.
bool SameTextIgnoringCase(QStringView a, QStringView b)
{
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

bool SameTextIgnoringCase(QStringView a, QLatin1StringView b)
{
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

bool SameTextIgnoringCase(QStringView a, const char *latin1)
{
    return SameTextIgnoringCase(a, QLatin1StringView(latin1));
}

int CompareTextIgnoringAsciiCase(QStringView a, QStringView b)
{
    // Letters a-z are folded to upper case before comparing, so "abc" against "ABD" gives 'C' -
    // 'D' = -1. Other characters compare by code unit, which puts '_' (95) after every folded
    // letter. When one text is a prefix of the other, the shorter one sorts first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a.at(i).unicode();
        char16_t cb = b.at(i).unicode();
        if (ca >= u'a' && ca <= u'z')
            ca -= 32;
        if (cb >= u'a' && cb <= u'z')
            cb -= 32;
        if (ca != cb)
            return int(ca) - int(cb);
    }
    return int(a.size() - b.size());
}

bool SameTextIgnoringAsciiCase(QStringView a, QStringView b)
{
    return a.size() == b.size() && (a == b || CompareTextIgnoringAsciiCase(a, b) == 0);
}

QString FloatToStr(long double x)
{
    return generalText(x, userDecimalPoint());
}

QString RoundedFloatToStr(long double x, int decimals)
{
    return FloatToStr(RoundHalfAway(x, decimals));
}

QString RoundedFloatToStrOr(const QString &placeholder, long double x, int decimals)
{
    // The placeholder is chosen on the unrounded value: 0.004 with 2 decimals lies above 1e-12, so
    // it is rounded and written as 0, not as the placeholder.
    return std::fabs(x) < 1e-12L ? placeholder : RoundedFloatToStr(x, decimals);
}

namespace {
// 10^n for n >= 0, exact up to 10^27 (the largest power a long double holds
// exactly).
long double powerOfTen(int n)
{
    // Above 27 the loop would no longer be exact, so pow takes over.
    if (n > 27)
        return std::pow(10.0L, n);
    long double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}
} // namespace

long double RoundSignificant(long double x, int digits)
{
    if (x == 0)
        return 0;
    const long double ax = std::fabs(x);
    // shift is the number of places the point must move so that `digits` digits sit before it:
    // 2500 with one digit has floor(log10) = 3 and shift = -3, and 0.125 with two digits has
    // floor(log10) = -1 and shift = 2.
    const int shift = digits - int(std::floor(std::log10(ax))) - 1;
    // Scale by an exact power of ten: multiplying by an inexact 10^-n (0.1,
    // 0.01, ...) moves ties such as 2500 to one digit off their halfway point.
    const long double p = powerOfTen(std::abs(shift));
    const long double scaled = shift >= 0 ? ax * p : ax / p;
    // With those examples, 2500 scales to 2.5 and rounds to 2, giving 2000; 0.125 scales to 12.5
    // and rounds to 12, giving 0.12.
    const long double r = std::nearbyint(scaled); // ties to even in the default rounding mode
    return std::copysign(shift >= 0 ? r / p : r * p, x);
}

QString FormatSignificant(int digits, const QString &placeholder, long double x)
{
    const long double r = RoundSignificant(x, digits);
    // The placeholder stands for a result that rounds to 0, as it does for x = 0.
    return r == 0 ? placeholder : FloatToStr(r);
}

QString FloatToStrInv(long double x)
{
    // Always writes '.', so the text reads back through TryStrToFloatInv whatever the locale.
    return generalText(x, QChar(u'.'));
}

namespace {

// The invariant number in `text`: blanks or tabs around it, a sign, digits
// with one optional point and at least one digit, an optional exponent, and
// at most one line break at the very end. Writes the sign ("-" only) and the
// number into `out` and answers whether the text is such a number.
bool ScanInvariantNumber(QStringView text, char *out, qsizetype capacity, qsizetype &length)
{
    const qsizetype n = text.size();
    auto at = [&text](qsizetype i) { return text[i].unicode(); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < n && (at(i) == u' ' || at(i) == u'\t'))
        ++i;
    bool negative = false;
    // The sign is recorded, but a '+' is never copied out, because from_chars rejects a leading
    // plus.
    if (i < n && (at(i) == u'+' || at(i) == u'-')) {
        negative = at(i) == u'-';
        ++i;
    }
    const qsizetype start = i;
    qsizetype digits = 0;
    while (i < n && isDigit(at(i)))
        ++i, ++digits;
    if (i < n && at(i) == u'.') {
        ++i;
        while (i < n && isDigit(at(i)))
            ++i, ++digits;
    }
    // A lone point, or no digits at all, fails; "5." and ".5" both pass with one digit each.
    if (digits == 0)
        return false;
    // An 'e' counts as an exponent only when digits follow it, after an optional sign. Otherwise
    // end stays before the 'e', and the trailing check below refuses texts such as "1e" or "1e+".
    if (i < n && (at(i) == u'e' || at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (at(j) == u'+' || at(j) == u'-'))
            ++j;
        if (j < n && isDigit(at(j))) {
            while (j < n && isDigit(at(j)))
                ++j;
            i = j;
        }
    }
    const qsizetype end = i;
    while (i < n && (at(i) == u' ' || at(i) == u'\t'))
        ++i;
    // Only blanks or tabs may follow, then at most one final line feed: " -1.5e3 \n" is accepted
    // and copied out as -1.5e3, while "1 2" and "1\r\n" are refused.
    if (!(i == n || (i == n - 1 && at(i) == u'\n')))
        return false;
    const qsizetype size = (negative ? 1 : 0) + end - start;
    // The copy never holds more units than the text itself, so the caller's buffer of text size
    // plus one fits it; the capacity is still checked before anything is written.
    if (size > capacity)
        return false;
    length = 0;
    if (negative)
        out[length++] = '-';
    for (qsizetype k = start; k < end; ++k)
        out[length++] = char(at(k));
    return true;
}

} // namespace

bool TryStrToFloatInv(const QString &text, double &value)
{
    return TryStrToFloatInv(QStringView(text), value);
}

bool TryStrToFloatInv(QStringView text, double &value)
{
    // Numbers are read by the million when a project opens: no expression
    // engine, and no heap for a number of ordinary length.
    QVarLengthArray<char, 64> buffer(text.size() + 1);
    qsizetype length = 0;
    if (!ScanInvariantNumber(text, buffer.data(), buffer.size(), length))
        return false;
    const char *first = buffer.constData();
    const char *last = first + length;
    double v = 0;
    // from_chars ignores the C locale's decimal separator, unlike strtod.
    const auto res = std::from_chars(first, last, v);
    // An out-of-range result that still consumed the whole text is read again as a long double, to
    // tell underflow from a slight overflow: "1e-400" becomes 0, "1.79769313486232e308" becomes
    // the largest double, and "1e400" is refused.
    if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
        // Too small for a double: the nearest double (0 or a denormal). Too
        // large only by the rounding of a 15-digit text: the largest double,
        // whose own text FloatToStrInv rounds up beyond the range.
        long double wide = 0;
        const auto wideRes = std::from_chars(first, last, wide);
        if (wideRes.ec != std::errc() || wideRes.ptr != last)
            return false;
        // This is the largest double rounded to 15 significant digits, slightly above the double
        // itself, so it bounds what may be clamped.
        constexpr long double largestText = 1.79769313486232e308L;
        if (std::fabs(wide) < std::numeric_limits<double>::min())
            v = double(wide);
        else if (std::fabs(wide) <= largestText)
            v = wide < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        else
            return false;
    } else if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v)) {
        // Trailing text, a parse error and a non-finite result all fail; value is written only on
        // success.
        return false;
    }
    value = v;
    return true;
}

double StrToFloatDefInv(const QString &text, double defaultValue)
{
    double v = 0;
    return TryStrToFloatInv(text, v) ? v : defaultValue;
}

namespace {
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

double DateTimeToDouble(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    // Days count from 1899-12-30, so 1900-01-01 12:00 is 2.5. Before day zero the time of day is
    // subtracted rather than added, so 1899-12-29 06:00 is -1 - 0.25 = -1.25, which
    // DoubleToDateTime reads back.
    const qint64 days = kDayZero.daysTo(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime DoubleToDateTime(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) // beyond year 10000
        return QDateTime();
    // The integer part, truncated toward zero, is the day and the magnitude of the fraction is the
    // time, so -1.25 gives day -1 at 6 hours.
    qint64 days = qint64(std::trunc(value));
    qint64 ms = std::llround(std::fabs(value - double(days)) * double(kMsPerDay));
    if (ms >= kMsPerDay) { // rounded up to the next midnight
        ms -= kMsPerDay;
        days += 1;
    }
    const QDate date = kDayZero.addDays(days);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
    QDateTime local(date, time);
    // A wall-clock time that local time skips (the hour clocks go forward) is
    // still a stored value: keep its numbers rather than lose it.
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

QString DateTimeText(const QDateTime &dateTime)
{
    const QLocale locale;
    // The locale's short date format and its long time format are joined with a space.
    return locale.toString(dateTime,
                           locale.dateFormat(QLocale::ShortFormat) + u' ' + locale.timeFormat(QLocale::LongFormat));
}

// ---------------------------------------------------------------------------
// Text and fields

namespace {

QString trimLeftBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return text.mid(i);
}

QString trimRightBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && isBlank(text.at(n - 1)))
        --n;
    return text.left(n);
}

} // namespace

QString TrimBlanks(const QString &text)
{
    // Only spaces and tabs count as blanks here; line breaks and other white space are kept.
    return trimLeftBlanks(trimRightBlanks(text));
}

QString FetchField(QString &text, QChar delimiter)
{
    // Splits at the first delimiter and removes the field and the delimiter from text: "a,b" gives
    // "a" and leaves "b". Without a delimiter the whole text is returned and text becomes empty.
    const qsizetype i = text.indexOf(delimiter);
    QString field;
    if (i < 0) {
        field = text;
        text.clear();
    } else {
        field = text.left(i);
        text.remove(0, i + 1);
    }
    return field;
}

void SplitText(const QString &text, QChar delimiter, TAString &items)
{
    items.clear();
    QString rest = text;
    // The loop stops once the rest is empty, so a trailing delimiter adds no item: "a,b," gives a
    // and b, "a,,b" gives a, an empty item and b, and an empty text gives no items.
    while (!rest.isEmpty())
        items.append(FetchField(rest, delimiter));
}

QString MakeIdentifier(const QString &text, bool capitalise)
{
    QString s = TrimBlanks(text);
    if (s.isEmpty())
        return QString();
    // Two-character operators are replaced before their one-character prefixes; otherwise "<="
    // would become "Lt=".
    s.replace(QStringLiteral("<="), QStringLiteral("Lt2"))
        .replace(QStringLiteral("<"), QStringLiteral("Lt"))
        .replace(QStringLiteral(">="), QStringLiteral("Gte"))
        .replace(QStringLiteral(">"), QStringLiteral("Gt"))
        .replace(QStringLiteral("."), QStringLiteral("_"))
        .replace(QStringLiteral("&"), QStringLiteral("And"));
    const auto isAsciiLetter = [](char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    QString out;
    qsizetype i = 0;
    // A first character that is not an ASCII letter or underscore gets a '_' in front and then
    // runs through the loop like the rest, so "1x" becomes "_1x".
    if (isAsciiLetter(s.at(0).unicode()) || s.at(0) == u'_') {
        out += s.at(0);
        i = 1;
    } else {
        out += u'_';
    }
    bool pending = false;
    // Anything other than ASCII letters, digits and '_' is dropped. With capitalise, the next
    // lower-case letter after a dropped run is raised, so "a <= b.c" becomes "aLt2B_c", or
    // "aLt2b_c" without capitalise.
    for (; i < s.size(); ++i) {
        char16_t c = s.at(i).unicode();
        if (isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_') {
            if (pending && c >= 'a' && c <= 'z')
                c -= 32;
            out += QChar(c);
            pending = false;
        } else if (capitalise) {
            pending = true;
        }
    }
    return out;
}

namespace {

int hexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

namespace {

bool isHexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isOctalDigit(QChar ch)
{
    return ch.unicode() >= '0' && ch.unicode() <= '7';
}

QString hexEscape(QChar escape, QChar c)
{
    const char16_t u = c.unicode();
    // A character with a Windows-1252 byte is written as the escape, x and two upper-case hex
    // digits; any other character as the escape, u and four hex digits.
    const int b = CharToWindows1252Byte(u);
    if (b >= 0)
        return escape + QStringLiteral("x") + QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return escape + QStringLiteral("u") + QStringLiteral("%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString EscapeText(const QString &text, QChar escape, const QString &keep, const QString &extra)
{
    // Nearly every text is written as it stands: it is returned shared, not copied.
    // A surrogate is looked at in the loop, which sees its neighbour.
    const auto changes = [&](QChar c) {
        const char16_t u = c.unicode();
        // The escape character, any surrogate, and U+FFFE or U+FFFF always send the text to the
        // slow path, which copies a paired surrogate unchanged.
        if (c == escape || c.isSurrogate() || u >= 0xFFFE)
            return true;
        // Control characters, the double quote, apostrophe, comma, semicolon, DEL and the
        // characters in extra need escaping unless they appear in keep.
        if (u >= 32 && u != 34 && u != 39 && u != 44 && u != 59 && u != 127 && !extra.contains(c))
            return false;
        return !keep.contains(c);
    };
    const auto first = std::find_if(text.cbegin(), text.cend(), changes);
    if (first == text.cend())
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    out.append(QStringView(text.cbegin(), first));
    for (qsizetype i = first - text.cbegin(); i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // The escape character is always doubled, even in the keep set:
        // otherwise unescaping could not give the text back.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate() || u >= 0xFFFE) {
            // No XML document can hold these: escaped, they are written and
            // read back as they were.
            out += hexEscape(escape, c);
        } else if (c == escape) {
            out += escape;
            out += escape;
        } else if (keep.contains(c)) {
            out += c;
        } else if (u == 8 || u == 9 || u == 10 || u == 12 || u == 13) {
            // Backspace, tab, line feed, form feed and carriage return take the letter escapes b,
            // t, n, f and r, which UnescapeText maps back.
            out += escape;
            out += QChar(u == 8 ? u'b' : u == 9 ? u't' : u == 10 ? u'n' : u == 12 ? u'f' : u'r');
        } else if (u < 32 || u == 34 || u == 39 || u == 44 || u == 59 || u == 127 || extra.contains(c)) {
            out += hexEscape(escape, c);
        } else {
            out += c;
        }
    }
    return out;
}

QString UnescapeText(QStringView text, QChar escape)
{
    // A text with no escape is copied into a new string; any other text, and the empty text, goes
    // through the QString overload.
    return !text.isEmpty() && !text.contains(escape) ? text.toString() : UnescapeText(text.toString(), escape);
}

QString UnescapeText(const QString &text, QChar escape)
{
    // Nearly every value read holds no escape: it is shared, not copied.
    if (!text.isEmpty() && !text.contains(escape))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // An escape as the very last character has nothing to introduce, so it is copied as it
        // stands.
        if (c != escape || i == n - 1) {
            out += c;
            ++i;
            continue;
        }
        const QChar d = text.at(i + 1);
        switch (d.unicode()) {
        case u'b':
            out += QChar(8);
            i += 2;
            continue;
        case u't':
            out += QChar(9);
            i += 2;
            continue;
        case u'n':
            out += QChar(10);
            i += 2;
            continue;
        case u'f':
            out += QChar(12);
            i += 2;
            continue;
        case u'r':
            out += QChar(13);
            i += 2;
            continue;
        default:
            break;
        }
        if (d == escape) {
            out += escape;
            i += 2;
        } else if (isOctalDigit(d)) {
            // Exactly three octal digits make a byte, taken modulo 256 and looked up as
            // Windows-1252; escape 101 is 1*64 + 0*8 + 1 = 65. With fewer digits the escape is
            // copied and the digits follow as plain text.
            if (i + 3 < n && isOctalDigit(text.at(i + 2)) && isOctalDigit(text.at(i + 3))) {
                const int code =
                    (d.unicode() - '0') * 64 + (text.at(i + 2).unicode() - '0') * 8 + (text.at(i + 3).unicode() - '0');
                out += Windows1252ByteToChar(static_cast<unsigned char>(code & 0xFF));
                i += 4;
            } else {
                out += escape;
                ++i;
            }
        } else if (d == u'x') {
            // Exactly two hex digits after x make a Windows-1252 byte; a shorter form such as
            // escape x4 is kept as plain text, escape included.
            if (i + 3 < n && isHexDigit(text.at(i + 2)) && isHexDigit(text.at(i + 3))) {
                const int code = hexDigitValue(text.at(i + 2)) * 16 + hexDigitValue(text.at(i + 3));
                out += Windows1252ByteToChar(static_cast<unsigned char>(code));
                i += 4;
            } else {
                out += escape;
                ++i;
            }
        } else if (d == u'u' || d == u'U') {
            if (i + 5 < n && isHexDigit(text.at(i + 2)) && isHexDigit(text.at(i + 3)) && isHexDigit(text.at(i + 4)) &&
                isHexDigit(text.at(i + 5))) {
                int code = 0;
                for (int k = 2; k < 6; ++k)
                    code = code * 16 + hexDigitValue(text.at(i + k));
                // The four hex digits become one UTF-16 unit directly, which is how the u escapes
                // that hexEscape writes come back.
                out += QChar(char16_t(code));
                i += 6;
            } else {
                out += escape;
                ++i;
            }
        } else {
            ++i; // an unknown escape drops the escape character
        }
    }
    return out;
}

QString NewGuidText()
{
    // Upper case without braces: 36 characters in 8-4-4-4-12 groups.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---------------------------------------------------------------------------
// Dynamic arrays

int IndexOfText(const TAString &items, const QString &text, int defaultIndex)
{
    // The first match wins, compared with ASCII letter case folded, so a later duplicate is never
    // found.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (SameTextIgnoringAsciiCase(items.at(i), text))
            return int(i);
    return defaultIndex;
}

// ---------------------------------------------------------------------------
// Files

QByteArray ReadFileText(const QString &fileName, qint64 maxBytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, f.errorString()));
    // A positive maxBytes reads at most that many bytes from the start, while zero or less reads
    // the whole file. Failing to open or read throws EInOutError instead of returning partial
    // data.
    const QByteArray data = maxBytes > 0 ? f.read(maxBytes) : f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, f.errorString()));
    return data;
}

void WriteFileText(const QString &fileName, const QByteArray &text)
{
    WriteWholeFileOrRaise(fileName, text);
}

bool MakeFileWritable(const QString &fileName, bool clear)
{
    QFileInfo info(fileName);
    if (!info.exists())
        return false;
    // Only the owner's write permission is checked and set. A missing file answers false, and so
    // does a read-only one when clear is false, without any change.
    const QFile::Permissions perms = QFile::permissions(fileName);
    if (perms & QFileDevice::WriteOwner)
        return true;
    if (!clear)
        return false;
    return QFile::setPermissions(fileName, perms | QFileDevice::WriteOwner);
}

// ---------------------------------------------------------------------------
// XML shortcuts

TSimpleXmlElem *XmlPath(const TSimpleXmlElem *elem, const QString &path)
{
    if (!elem)
        return nullptr;
    TSimpleXmlElem *current = const_cast<TSimpleXmlElem *>(elem);
    // Blank and empty steps are skipped, so "a//b" walks to a and then b, "/a/" walks to a only,
    // and an empty path answers elem itself.
    const QStringList steps = path.split(u'/');
    for (const QString &step : steps) {
        const QString name = TrimBlanks(step);
        if (name.isEmpty())
            continue;
        current = current->FindChild(name);
        if (!current)
            return nullptr;
    }
    return current;
}

QString XmlReadText(const TSimpleXmlElem *elem, const QString &path, const QString &attrName,
                    const QString &defaultText)
{
    const TSimpleXmlElem *found = XmlPath(elem, path);
    if (!found)
        return defaultText;
    // An empty attrName reads the element's text; otherwise the attribute is read, and its default
    // applies when it is missing.
    return attrName.isEmpty() ? found->Text() : found->Attribute(attrName, defaultText);
}

int XmlReadInt(const TSimpleXmlElem *elem, const QString &path, const QString &attrName, int defaultValue)
{
    int v = defaultValue;
    // The default goes in as text so that a missing path or attribute parses back to it. Blanks
    // are trimmed, and any text that is not a plain decimal int, such as "4.2" or "0x10", also
    // yields defaultValue.
    return parseDecimalInt(TrimBlanks(XmlReadText(elem, path, attrName, QString::number(defaultValue))), v)
               ? v
               : defaultValue;
}

// ---------------------------------------------------------------------------
// Version

QString FileVersionText()
{
    int major, minor, build;
    FileVersionNumbers(major, minor, build);
    return QStringLiteral("%1.%2 (build %3)").arg(major).arg(minor).arg(build);
}
