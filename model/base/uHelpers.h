#pragma once

// Free routines without state that every unit uses: invariant number text,
// rounding, display formatting, blank trimming, delimited fields, the
// backslash escape format of stored texts, GUID text, whole-file reading and
// writing, XML shortcuts and the program's version.

#include "SimpleXml.h"
#include "TessalyError.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <limits>

// The shared dynamic arrays: value-like, implicitly shared; empty is "nothing".
using TAString = QStringList;
using TAAString = QList<TAString>;
using TAInteger = QList<qint32>;
using TAAInteger = QList<TAInteger>;

// ---------------------------------------------------------------------------
// Numbers and rounding

// The default when abs(divisor) < eps, else dividend / divisor.
long double SafeDivide(long double dividend, long double divisor, long double defaultValue, long double eps);
// The int nearest to x: sums of values read from a file (block positions)
// must not wrap round.
int ClampToInt(qint64 x);
// Rounds to `decimals` places, halves away from zero.
long double RoundHalfAway(long double x, int decimals);
// General text of x (up to 15 significant digits) in the user's locale, without
// group separators.
QString FloatToStr(long double x);
QString RoundedFloatToStr(long double x, int decimals);
// The placeholder when abs(x) < 1e-12.
QString RoundedFloatToStrOr(const QString &placeholder, long double x, int decimals);
// Rounds to `digits` significant digits, ties to even; 0 stays 0.
long double RoundSignificant(long double x, int digits);
// RoundSignificant, shown in the user's locale; an exact 0 gives the placeholder.
QString FormatSignificant(int digits, const QString &placeholder, long double x);

// Shortest general text of x with up to 15 significant digits and "." as
// decimal separator, whatever the user's locale (e.g. "0.1", "0.00001", "1E-6", "-2.5").
QString FloatToStrInv(long double x);
// Invariant parsing: optional sign, digits with an optional "." fraction and
// an optional exponent; blanks around are allowed, nothing else (no ",", no
// group separators, no inf/nan).
bool TryStrToFloatInv(const QString &text, double &value);
bool TryStrToFloatInv(QStringView text, double &value);
double StrToFloatDefInv(const QString &text, double defaultValue);

// Dates stored as numbers: days since 1899-12-30, the time of day as the
// fraction (before that day the fraction still counts forward from midnight,
// so -1.25 is 1899-12-29 06:00). The wall-clock date and time are used as
// they are; no time zone is applied. Milliseconds are the finest unit.
// DoubleToDateTime answers local time, or the same wall clock as UTC when
// local time skips it; an invalid value for a number that is not a date.
double DateTimeToDouble(const QDateTime &dateTime);
QDateTime DoubleToDateTime(double value);
// The user's locale's default text of a date and time: the short date
// format, a blank, the long time format.
QString DateTimeText(const QDateTime &dateTime);

// The same characters, compared as memory: short texts asked over and over
// (GUIDs, names) compare faster so than through the general comparison.
inline bool SameCharacters(QStringView a, QStringView b)
{
    return a.size() == b.size() &&
           (a.data() == b.data() || std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0);
}

// The same text (or list) at the same place: a kept copy shares its data
// until the original is changed, so this tells an unchanged one without
// reading it.
template <class T>
bool SamePlace(const T &a, const T &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// How many steps of `step` bytes `at` lies after `from`, when it lies a whole
// number of them after it and the count fits in Steps; else 0. An object
// that keeps this count instead of a pointer finds `from` from its own place.
template <class Steps>
Steps StepsAfter(const void *at, const void *from, uintptr_t step)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(at);
    const uintptr_t f = reinterpret_cast<uintptr_t>(from);
    if (a <= f || (a - f) % step != 0 || (a - f) / step > std::numeric_limits<Steps>::max())
        return 0;
    return Steps((a - f) / step);
}

// ---------------------------------------------------------------------------
// Texts equal but for letter case. Two meanings, one helper each: names the
// program itself writes and sorts (tags, keys of the defaults database) fold
// the ASCII letters only, so that they compare as they always have; texts
// people and lists supply fold every letter.

bool SameTextIgnoringCase(QStringView a, QStringView b);
bool SameTextIgnoringCase(QStringView a, QLatin1StringView b);
bool SameTextIgnoringCase(QStringView a, const char *latin1);
// Negative, 0 or positive: ASCII letters compared as capitals, any other
// character by its code; a text before the longer texts it begins.
int CompareTextIgnoringAsciiCase(QStringView a, QStringView b);
bool SameTextIgnoringAsciiCase(QStringView a, QStringView b);

// ---------------------------------------------------------------------------
// Text and fields (blanks are TAB and space only)

QString TrimBlanks(const QString &text);
// The text before the first delimiter, removed from `text` with the delimiter.
QString FetchField(QString &text, QChar delimiter);
void SplitText(const QString &text, QChar delimiter, TAString &items);
QString MakeIdentifier(const QString &text, bool capitalise);

// The backslash escape format of stored texts. \xHH and octal \ooo name
// Windows-1252 bytes; a character outside that code page is written as
// \uHHHH (or two of them for a character beyond 16 bits) and read back as
// itself.
QString EscapeText(const QString &text, QChar escape, const QString &keep, const QString &extra);
QString UnescapeText(const QString &text, QChar escape);
// The same for a view: copied once, when it holds no escape.
QString UnescapeText(QStringView text, QChar escape);

// 36 upper-case hexadecimal characters in groups 8-4-4-4-12, no braces.
QString NewGuidText();

// ---------------------------------------------------------------------------
// Dynamic arrays

// Compares ignoring the case of ASCII letters.
int IndexOfText(const TAString &items, const QString &text, int defaultIndex);

// ---------------------------------------------------------------------------
// Files, XML and version

// The first maxBytes bytes of the file (all when maxBytes is 0 or beyond the
// end). Raises EInOutError when the file cannot be read.
QByteArray ReadFileText(const QString &fileName, qint64 maxBytes = 0);
// Replaces the file with the bytes (through a temporary file, so a failure
// leaves the old file). Raises EInOutError.
void WriteFileText(const QString &fileName, const QByteArray &text);
bool MakeFileWritable(const QString &fileName, bool clear);

// Follows "/"-separated child names (blanks trimmed, empty steps skipped).
TSimpleXmlElem *XmlPath(const TSimpleXmlElem *elem, const QString &path);
// The attribute of the element at the path, or its text for an empty attribute name.
QString XmlReadText(const TSimpleXmlElem *elem, const QString &path, const QString &attrName,
                    const QString &defaultText);
int XmlReadInt(const TSimpleXmlElem *elem, const QString &path, const QString &attrName, int defaultValue);

// The program's version as built: "1.0 (build 100)". The numbers come from
// the version of the project in CMakeLists.txt (the unit made from
// uVersion.cpp.in).
QString FileVersionText();
void FileVersionNumbers(int &major, int &minor, int &build);
