/*
 * Unit tests for the number, date, text, escaping, array, file, XML and version helpers declared
 * in uHelpers.h, mostly driven by tables of inputs and expected results. Several tests run their
 * tables twice, the second time with a CommaLocale alive, to show which helpers follow the user's
 * decimal comma (display formatting) and which keep the invariant '.' form (stored text and its
 * parsing). The date test changes the TZ environment variable for one check and puts it back
 * before the test ends. File tests work inside a QTemporaryDir, and the version test reads the
 * project's CMakeLists.txt from the source tree.
 */
#include "uHelpers.h"
#include "CommaLocale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <cfloat>
#include <clocale>
#include <ctime>
#include <cmath>
#include <string>

using namespace testsupport;

namespace {

// Converts to std::string so that a failed EXPECT_EQ prints readable text.
std::string s(const QString &q)
{
    return q.toStdString();
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers

TEST(Helpers, RoundingTables)
{
    // RoundHalfAway keeps n decimal places and sends ties away from zero for both signs; a
    // negative n rounds left of the point, so 1234.5 at -2 gives 1200.
    const struct
    {
        long double x;
        int n;
        double expected;
    } halfAway[] = {
        {2.5L, 0, 3},      {-2.5L, 0, -3},      {2.4999L, 0, 2}, {1.25L, 1, 1.3},     {-1.25L, 1, -1.3},
        {2.375L, 2, 2.38}, {-2.375L, 2, -2.38}, {0, 2, 0},       {1234.5L, -2, 1200}, {0.5L, 0, 1},
    };
    for (const auto &c : halfAway)
        EXPECT_DOUBLE_EQ(double(RoundHalfAway(c.x, c.n)), c.expected) << double(c.x) << " to " << c.n;

    // RoundSignificant keeps the given count of significant digits and sends exact ties to even:
    // 2.5 at one digit gives 2, 3.5 gives 4, and 0.125 at two gives 0.12; 999.6 at three crosses a
    // power of ten to 1000.
    const struct
    {
        long double x;
        int digits;
        double expected;
    } significant[] = {
        // clang-format off
        {0.00012345L, 3, 0.000123}, {123.45L, 2, 120},  {-0.5678L, 2, -0.57}, {0, 3, 0},
        {2.5L, 1, 2},               {3.5L, 1, 4},       {0.125L, 2, 0.12},    {1000, 2, 1000},
        {999.6L, 3, 1000},          {-1e-30L, 2, -1e-30},
        // Ties above the last kept digit's unit still go to even.
        {2500, 1, 2000},            {450, 1, 400},      {-450, 1, -400},      {135, 2, 140},
        {1.5e20L, 1, 2e20},         {2.5e20L, 1, 2e20},
        // clang-format on
    };
    for (const auto &c : significant)
        EXPECT_DOUBLE_EQ(double(RoundSignificant(c.x, c.digits)), c.expected) << double(c.x) << " to " << c.digits;
}

// Going by these cases, SafeDivide(a, b, default, bound) divides only when |b| reaches the bound
// and otherwise returns the default, whatever the sign of b: -1e-13 gives 7 while -2 divides to
// -1.5.
TEST(Helpers, SafeDivide)
{
    EXPECT_DOUBLE_EQ(double(SafeDivide(1, 1e-13L, 0, 1e-12L)), 0);
    EXPECT_DOUBLE_EQ(double(SafeDivide(1, 1e-12L, 0, 1e-12L)), 1e12); // the bound itself divides
    EXPECT_DOUBLE_EQ(double(SafeDivide(3, -1e-13L, 7, 1e-12L)), 7);
    EXPECT_DOUBLE_EQ(double(SafeDivide(3, -2, 7, 1e-12L)), -1.5);
}

// The first block runs under the default locale; the CommaLocale created below switches display
// formats to a decimal comma for the rest of this test.
TEST(Helpers, DisplayFormatsFollowTheUserLocale)
{
    EXPECT_EQ(s(FormatSignificant(3, QStringLiteral("---"), 0)), "---");
    EXPECT_EQ(s(FormatSignificant(3, QStringLiteral("0"), 1e-30L)),
              "1E-30"); // only an exact zero gives the placeholder
    // At three significant digits 123456.7 prints in plain digits as 123000, not in E notation.
    EXPECT_EQ(s(FormatSignificant(3, QStringLiteral("-"), 123456.7L)), "123000");
    // 1e-13 gives the placeholder while 0.004, which also rounds to 0 at two places, prints "0",
    // so the placeholder does not follow from the rounded result alone.
    EXPECT_EQ(s(RoundedFloatToStrOr(QStringLiteral("-"), 1e-13L, 2)), "-");
    EXPECT_EQ(s(RoundedFloatToStrOr(QStringLiteral("-"), 0.004L, 2)), "0");
    EXPECT_EQ(s(RoundedFloatToStr(2.375L, 2)), "2.38");

    // The object stays alive to the end of the test, so each line below is formatted under the
    // comma locale.
    CommaLocale german;
    EXPECT_EQ(s(FormatSignificant(3, QStringLiteral("---"), 0.56789L)), "0,568");
    EXPECT_EQ(s(FormatSignificant(3, QStringLiteral("---"), 12345.6L)), "12300"); // no group separator
    EXPECT_EQ(s(RoundedFloatToStr(-1234.5678L, 2)), "-1234,57");
    EXPECT_EQ(s(FloatToStr(2.5e-7L)), "2,5E-7");
    // Stored numbers keep the invariant form.
    EXPECT_EQ(s(FloatToStrInv(-1234.5678L)), "-1234.5678");
}

// FloatToStrInv writes at most 15 significant digits with a '.' and switches to E notation outside
// a range: 0.00001 stays plain but 0.000001 becomes 1E-6, and 15 integer digits stay plain while
// 16 become E15.
TEST(Helpers, InvariantNumberText)
{
    const struct
    {
        long double x;
        const char *text;
    } cases[] = {
        {0.1L, "0.1"},
        {0, "0"},
        {-2.5L, "-2.5"},
        {100, "100"},
        {0.00001L, "0.00001"},
        {0.000001L, "1E-6"},
        {1e20L, "1E20"},
        {-1.5e-7L, "-1.5E-7"},
        {123456789012345.0L, "123456789012345"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {1.0L / 3.0L, "0.333333333333333"},
        {double(0.1) + double(0.2), "0.3"}, // 15 digits hide the binary noise
        {DBL_MAX, "1.79769313486232E308"},
        {-DBL_MAX, "-1.79769313486232E308"},
        {DBL_TRUE_MIN, "4.94065645841247E-324"},
    };
    // The second pass runs under a system locale with a decimal comma, as a
    // German user's program does.
    for (int pass = 0; pass < 2; ++pass) {
        // Empty on pass 0 and destroyed at the end of pass 1, so the first pass runs without the
        // comma locale.
        std::unique_ptr<CommaLocale> german;
        if (pass == 1) {
            german = std::make_unique<CommaLocale>();
            // When this is false the machine has no such C locale, and the second pass does not
            // exercise a comma C runtime.
            EXPECT_TRUE(german->CLibraryActive()) << "no German C locale to test with";
        }
        for (const auto &c : cases) {
            EXPECT_EQ(s(FloatToStrInv(c.x)), c.text) << "pass " << pass;
            // The text reads back to the value it came from, to 15 digits.
            double back = 0;
            EXPECT_TRUE(TryStrToFloatInv(FloatToStrInv(c.x), back)) << c.text;
            // The tolerance is relative: zero must read back exactly, and for DBL_TRUE_MIN the
            // product underflows to 0, so the denormal must come back exactly too.
            EXPECT_NEAR(back, double(c.x), std::fabs(double(c.x)) * 1e-14) << c.text;
        }
    }
}

// The parser takes blanks and tabs around the number, an optional sign, a missing integer or
// fraction part and an exponent; it refuses commas, group marks, hex, inf and nan, a CR, a leading
// line break, more than one trailing line break, and overflow past DBL_MAX after rounding, while
// underflow reads as the nearest double.
TEST(Helpers, InvariantParsingIgnoresTheUserLocale)
{
    const struct
    {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        // clang-format off
        {"1.5", true, 1.5},   {" 1.5\t", true, 1.5}, {"-0.25", true, -0.25}, {"+3", true, 3},
        {".5", true, 0.5},    {"5.", true, 5},       {"1e3", true, 1000},    {"1E-3", true, 0.001},
        {"1,5", false, 0},    {"", false, 0},        {"  ", false, 0},       {"1.5.2", false, 0},
        {"abc", false, 0},    {"inf", false, 0},     {"nan", false, 0},      {"-INF", false, 0},
        {"1e", false, 0},     {"1'000", false, 0},   {"0x10", false, 0},     {"1e999", false, 0},
        {"1.5\r", false, 0},  {"1 000", false, 0},
        {".", false, 0},      {"1.e2", true, 100},   {"-.5e1", true, -5},    {"1e+2", true, 100},
        {"+-1", false, 0},    {"1e2.5", false, 0},   {"\n1.5", false, 0},   {"1.5\n\n", false, 0},
        // One line break at the very end is taken, as ever.
        {"1.5\n", true, 1.5}, {" 2 \t\n", true, 2},
        // Beyond the range of a double: too small reads as the nearest double,
        // the largest double's own 15-digit text as that double.
        {"1e-400", true, 0},  {"-1E-400", true, -0.0}, {"2e-324", true, 0}, {"1E-310", true, 1e-310},
        {"1.79769313486232E308", true, DBL_MAX}, {"-1.79769313486232E308", true, -DBL_MAX},
        {"1.79769313486233E308", false, 0}, {"-1e309", false, 0},
        // clang-format on
    };
    // Same two-pass pattern as above; here the test does not check whether the C locale could be
    // switched.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<CommaLocale> german;
        if (pass == 1)
            german = std::make_unique<CommaLocale>();
        for (const auto &c : cases) {
            const QString text = QString::fromLatin1(c.text);
            // The -99 sentinel lets the check below see that a failed parse leaves the output
            // untouched.
            double v = -99;
            EXPECT_EQ(TryStrToFloatInv(text, v), c.ok) << c.text << " pass " << pass;
            // StrToFloatDefInv returns its default, 7, for every text that TryStrToFloatInv
            // refuses.
            EXPECT_DOUBLE_EQ(StrToFloatDefInv(text, 7), c.ok ? c.value : 7) << c.text;
            // Untouched on failure.
            EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -99) << c.text;
        }
    }
}

// Day numbers count from 1899-12-30 midnight with the time of day as the fraction: noon on
// 2024-02-29 is 45351.5. Before that epoch the fraction points away from zero, so 06:00 on 29 Dec
// is -1.25, not -0.75.
TEST(Helpers, DatesAsDayNumbers)
{
    const struct
    {
        QDateTime dt;
        double value;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},       {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2},
        {QDateTime(QDate(2024, 2, 29), QTime(12, 0)), 45351.5}, {QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 45351.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},   {QDateTime(QDate(1899, 12, 28), QTime(18, 0)), -2.75},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(DateTimeToDouble(c.dt), c.value) << s(c.dt.toString(Qt::ISODate));
        // The inverse is checked on every case, negative encodings included.
        EXPECT_EQ(DoubleToDateTime(c.value), c.dt) << c.value;
    }
    // A second's worth of milliseconds survives; a hair below midnight rounds to it.
    const QDateTime precise(QDate(2023, 7, 1), QTime(13, 14, 15, 678));
    // Millisecond precision survives the round trip.
    EXPECT_EQ(DoubleToDateTime(DateTimeToDouble(precise)), precise);
    // The value falls about 8.6 microseconds short of midnight and rounds to the nearest
    // millisecond, which is midnight starting 1 March.
    EXPECT_EQ(DoubleToDateTime(45351.9999999999), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    // NaN gives an invalid QDateTime rather than a date.
    EXPECT_FALSE(DoubleToDateTime(std::nan("")).isValid());

    // 01:30 on the night clocks go forward in London does not exist locally;
    // the stored value still comes back with its numbers.
    const QByteArray savedTz = qgetenv("TZ");
    // tzset makes the C library reread TZ. The checks below use EXPECT, not ASSERT, so the restore
    // after them is always reached.
    qputenv("TZ", "Europe/London");
    tzset();
    // Midnight plus 1.5/24 of a day is 01:30, inside the hour skipped that night.
    const double gap = DateTimeToDouble(QDateTime(QDate(2024, 3, 31), QTime(0, 0))) + 1.5 / 24;
    const QDateTime inGap = DoubleToDateTime(gap);
    EXPECT_TRUE(inGap.isValid());
    EXPECT_EQ(inGap.date(), QDate(2024, 3, 31));
    EXPECT_EQ(inGap.time(), QTime(1, 30));
    // Converting back gives the same number, so the value was not shifted to 02:30.
    EXPECT_DOUBLE_EQ(DateTimeToDouble(inGap), gap);
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
    // An invalid QDateTime converts to 0, the epoch value.
    EXPECT_DOUBLE_EQ(DateTimeToDouble(QDateTime()), 0);
}

// ---------------------------------------------------------------------------
// Text and fields

TEST(Helpers, TrimmingTouchesOnlyBlanksAndTabs)
{
    // Only spaces and tabs count as blanks; CR, line feed and the no-break space U+00A0 are kept
    // at either end.
    const struct
    {
        const char16_t *text, *trimmed;
    } cases[] = {
        {u" \tab \t", u"ab"}, {u" a\r", u"a\r"}, // a trailing CR stays
        {u"\t \t ", u""},     {u"\u00a0x\n", u"\u00a0x\n"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrimBlanks(QString::fromUtf16(c.text)), QString::fromUtf16(c.trimmed));
}

// FetchField returns the text before the first separator and removes it and the separator from t;
// with no separator it returns all of t and empties it, and a leading separator gives an empty
// field.
TEST(Helpers, FetchField)
{
    QString t = QStringLiteral("a,b");
    EXPECT_EQ(s(FetchField(t, u',')), "a");
    EXPECT_EQ(s(t), "b");
    t = QStringLiteral("abc");
    EXPECT_EQ(s(FetchField(t, u',')), "abc");
    EXPECT_TRUE(t.isEmpty());
    t = QStringLiteral(",x");
    EXPECT_EQ(s(FetchField(t, u',')), "");
    EXPECT_EQ(s(t), "x");
}

// SplitText clears the output list first, so "old" is gone; it keeps empty fields between
// separators but adds none after a trailing one, and empty input leaves the list empty.
TEST(Helpers, SplitText)
{
    TAString items{QStringLiteral("old")};
    SplitText(QStringLiteral("a,,b,"), u',', items);
    EXPECT_EQ(items, (TAString{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    SplitText(QString(), u',', items);
    EXPECT_TRUE(items.isEmpty());
}

// Blanks and slashes join words, capitalising later words when asked, and operators become words
// (">" to Gt, "&" to And); a leading digit or dash gets a "_" prefix, "." becomes "_", and the
// non-ASCII é is dropped.
TEST(Helpers, MakeIdentifier)
{
    const struct
    {
        const char16_t *text;
        bool capitalise;
        const char *expected;
    } cases[] = {
        {u"Yield <= 5.5", true, "YieldLt25_5"},
        {u"fuel type / MJ", true, "fuelTypeMJ"},
        {u"2nd crop", true, "_2ndCrop"},
        {u"2nd crop", false, "_2ndcrop"},
        {u"", true, ""},
        {u" \t ", true, ""},
        {u"a > b & c", false, "aGtbAndc"},
        {u"x >= 1", true, "xGte1"},
        {u"_under score", true, "_underScore"},
        {u"caf\u00e9 au lait", true, "cafAuLait"},
        {u"-dash", true, "_Dash"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(MakeIdentifier(QString::fromUtf16(c.text), c.capitalise)), c.expected);
}

// ---------------------------------------------------------------------------
// Escaping

namespace {
// Sets passed to EscapeText: keep lists characters written as they are, though they would
// otherwise be escaped, and extra lists characters escaped as well. With both sets empty, ",;'"
// are escaped as hex.
const QString kPropertyKeep = QStringLiteral("',;");
const QString kPropertyExtra = QStringLiteral("\"<>");
const QString kReferencesKeep = QStringLiteral("\r\n,");
const QString kReferencesExtra = QStringLiteral("<>");
} // namespace

TEST(Helpers, EscapeTextWithTheCallersSets)
{
    const struct
    {
        const char16_t *text;
        const QString &keep, &extra;
        const char16_t *expected;
    } cases[] = {
        {u"a\\b", kPropertyKeep, kPropertyExtra, u"a\\\\b"},
        {u"x,y;z'", kPropertyKeep, kPropertyExtra, u"x,y;z'"},
        {u"\"<>", kPropertyKeep, kPropertyExtra, u"\\x22\\x3C\\x3E"},
        {u"\r\n\t\b\f", kPropertyKeep, kPropertyExtra, u"\\r\\n\\t\\b\\f"},
        {u"l1\r\nl2,x\"", kReferencesKeep, kReferencesExtra, u"l1\r\nl2,x\\x22"},
        {u",;'\x01\x7f\x1f\x0b", QString(), QString(), u"\\x2C\\x3B\\x27\\x01\\x7F\\x1F\\x0B"},
        {u"\u00a2\u00e9\u20ac\u03a9", QString(), QString(), u"\u00a2\u00e9\u20ac\u03a9"},
        // Extra characters beyond ASCII: their code page byte, or \u when it has none.
        {u"\u20ac\u03a9", QString(), QStringLiteral(u"\u20ac\u03a9"), u"\\x80\\u03A9"},
        // What no XML document can hold is escaped, whole pairs stand as they are.
        {u"a\xd800"
         u"b",
         kPropertyKeep, kPropertyExtra, u"a\\uD800b"},
        {u"\xdc00\xd83d", kPropertyKeep, kPropertyExtra, u"\\uDC00\\uD83D"},
        {u"\xd83d\xde00\xd83d", kPropertyKeep, kPropertyExtra, u"\U0001F600\\uD83D"},
        {u"x\xfffe\xffff", QString(), QString(), u"x\\uFFFE\\uFFFF"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // The escape character is the backslash in every case.
        const QString escaped = EscapeText(text, u'\\', c.keep, c.extra);
        EXPECT_EQ(s(escaped), s(QString::fromUtf16(c.expected)));
        EXPECT_EQ(s(UnescapeText(escaped, u'\\')), s(text));
    }
}

TEST(Helpers, UnescapeText)
{
    const struct
    {
        const char16_t *text, *expected;
    } cases[] = {
        // clang-format off
        {u"\\x4", u"\\x4"},         {u"\\x4G", u"\\x4G"},       {u"\\101", u"A"},        {u"\\u0041", u"A"},
        {u"ab\\", u"ab\\"},         {u"\\q", u"q"},              {u"\\x80", u"\u20ac"},   {u"\\200", u"\u20ac"},
        {u"\\xa2", u"\u00a2"},      {u"\\u20ac", u"\u20ac"},    {u"\\U03a9", u"\u03a9"}, {u"\\18", u"\\18"},
        {u"\\\\n", u"\\n"},         {u"\\777", u"\u00ff"},      {u"\\u12", u"\\u12"},    {u"\\r\\n", u"\r\n"},
        {u"\\uD83D\\uDE00", u"\U0001F600"},
        // clang-format on
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(UnescapeText(QString::fromUtf16(c.text), u'\\')), s(QString::fromUtf16(c.expected)))
            << s(QString::fromUtf16(c.text));
}

// Every text is tried against every keep and extra pair, including a set holding the backslash
// itself and texts that already look like escapes; the round trip must hold in all of them.
TEST(Helpers, EscapeRoundTripsWhateverTheSets)
{
    const QString texts[] = {
        QStringLiteral(u"plain"),
        QStringLiteral(u"\u00a2 accepted default"),
        QStringLiteral(u"\\x41 \\u0041 \\101 \\"),
        QStringLiteral(u"a\r\nb\tc\x01\x7f,;'\"<>|="),
        QStringLiteral(u"\u20ac \u03a9 \U0001F600"),
        QString(),
    };
    const QString sets[] = {QString(),
                            kPropertyKeep,
                            kPropertyExtra,
                            kReferencesKeep,
                            QStringLiteral(u"\\\u20ac"),
                            QStringLiteral(u"\u03a9\r")};
    for (const QString &text : texts)
        for (const QString &keep : sets)
            for (const QString &extra : sets)
                EXPECT_EQ(s(UnescapeText(EscapeText(text, u'\\', keep, extra), u'\\')), s(text))
                    << s(text) << " keep " << s(keep) << " extra " << s(extra);
}

// NewGuidText gives 36 upper-case hex characters in 8-4-4-4-12 groups that QUuid can parse; two
// calls must differ.
TEST(Helpers, GuidText)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString a = NewGuidText(), b = NewGuidText();
    for (const QString &g : {a, b}) {
        EXPECT_EQ(g.size(), 36);
        EXPECT_TRUE(form.match(g).hasMatch()) << s(g);
        // The hyphen positions are 1-based, hence pos - 1.
        for (int pos : {9, 14, 19, 24})
            EXPECT_EQ(g.at(pos - 1), u'-');
        EXPECT_FALSE(QUuid::fromString(g).isNull());
    }
    EXPECT_NE(a, b);
}

// ---------------------------------------------------------------------------
// Arrays

// Two meanings of "equal but for case": names the program writes fold the
// ASCII letters only (and sort as capitals); people's texts fold every letter.
TEST(Helpers, TextsEqualButForCase)
{
    // The ASCII fold leaves É and é apart and the full fold joins them; neither maps ß to "SS",
    // and a length difference always fails.
    const struct
    {
        const char16_t *a, *b;
        bool ascii, unicode;
    } cases[] = {
        {u"FuelChain1", u"fuelchain1", true, true},
        {u"\u00c9t\u00e9", u"\u00e9t\u00e9", false, true},
        {u"Stra\u00dfe", u"STRASSE", false, false},
        {u"abc", u"abcd", false, false},
        {u"", u"", true, true},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        SCOPED_TRACE((a + u'|' + b).toStdString());
        EXPECT_EQ(SameTextIgnoringAsciiCase(a, b), c.ascii);
        EXPECT_EQ(SameTextIgnoringCase(a, b), c.unicode);
    }
    // Mixed argument types: a char16_t literal against a char literal.
    EXPECT_TRUE(SameTextIgnoringCase(u"n/A", "N/a"));
    // Sorting: capitals, then the rest by code, so "_" comes after every letter.
    EXPECT_LT(CompareTextIgnoringAsciiCase(u"ab", u"AC"), 0);
    // Letters fold to capitals, and "_" has a higher code than "Z", so "a_" sorts after "AZ".
    EXPECT_GT(CompareTextIgnoringAsciiCase(u"a_", u"AZ"), 0);
    // A prefix sorts before the longer text.
    EXPECT_LT(CompareTextIgnoringAsciiCase(u"Ab", u"abc"), 0);
}

// IndexOfText folds ASCII letters only and returns its third argument when nothing matches, as 7
// shows.
TEST(Helpers, IndexOfText)
{
    const TAString names{QStringLiteral("Alpha"), QStringLiteral(u"\u00c9t\u00e9"), QStringLiteral("beta")};
    EXPECT_EQ(IndexOfText(names, QStringLiteral("BETA"), -1), 2);
    EXPECT_EQ(IndexOfText(names, QStringLiteral("alpha"), -1), 0);
    EXPECT_EQ(IndexOfText(names, QStringLiteral(u"\u00e9t\u00e9"), -1), -1); // ASCII letters only
    EXPECT_EQ(IndexOfText(names, QStringLiteral("gamma"), 7), 7);
}

// ---------------------------------------------------------------------------
// Files

TEST(Helpers, ReadAndWriteFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    // Nine bytes including a NUL, 0xFF and CR LF, so the checks prove bytes are written unchanged,
    // without text-mode translation.
    const QByteArray bytes("a\0b\xFF\r\nend", 9);
    WriteFileText(path, bytes);
    EXPECT_EQ(readAll(path), bytes);
    WriteFileText(path, "short"); // replaces, no tail of the old content
    EXPECT_EQ(readAll(path), QByteArray("short"));

    EXPECT_EQ(ReadFileText(path), QByteArray("short"));
    // The second argument caps the bytes read; a cap above the file size returns the whole file.
    EXPECT_EQ(ReadFileText(path, 3), QByteArray("sho"));
    EXPECT_EQ(ReadFileText(path, 100), QByteArray("short"));
    // A missing file throws EInOutError instead of returning empty data.
    EXPECT_THROW(ReadFileText(dir.filePath(QStringLiteral("missing"))), EInOutError);

    const QString bad = dir.filePath(QStringLiteral("no/such/dir/file"));
    // Missing directories are not created; the write throws.
    EXPECT_THROW(WriteFileText(bad, "x"), EInOutError);
}

TEST(Helpers, MakeFileWritable)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // A missing file gives false and is not created, whatever the flag.
    EXPECT_FALSE(MakeFileWritable(missing, true));
    EXPECT_FALSE(QFile::exists(missing));

    const QString path = dir.filePath(QStringLiteral("f.txt"));
    writeAll(path, "x");
    // A writable file gives true even when the flag is false.
    EXPECT_TRUE(MakeFileWritable(path, false));
    // Clears all four write bits so the file is read-only for everyone.
    const QFile::Permissions readOnly = QFile::permissions(path) & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                                     QFileDevice::WriteGroup | QFileDevice::WriteOther);
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    // With the flag false a read-only file is reported and left as it was; with true the owner
    // write bit is added.
    EXPECT_FALSE(MakeFileWritable(path, false));
    EXPECT_FALSE(QFile::permissions(path) & QFileDevice::WriteOwner);
    EXPECT_TRUE(MakeFileWritable(path, true));
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOwner); // other bits kept
}

// ---------------------------------------------------------------------------
// XML shortcuts

TEST(Helpers, XmlShortcuts)
{
    TSimpleXml doc;
    // The first <a> carries a padded number and a non-numeric attribute for the XmlReadInt checks
    // below.
    doc.LoadFromString(QStringLiteral("<root><a n=\" 42 \" bad=\"4x\"><b v=\"deep\">text</b></a><a n=\"2\"/></root>"));
    TSimpleXmlElem *root = doc.Root();

    const struct
    {
        const char *path;
        const char *expectedName; // nullptr: nothing found
    } paths[] = {
        {"", "root"}, {"a/b", "b"}, {" a / / b ", "b"}, {"/a/", "a"}, {"a/zz", nullptr}, {"x/b", nullptr},
    };
    for (const auto &p : paths) {
        const TSimpleXmlElem *found = XmlPath(root, QString::fromLatin1(p.path));
        EXPECT_EQ(found ? s(found->Name()) : std::string("(none)"), p.expectedName ? p.expectedName : "(none)")
            << p.path;
    }
    // A null start element gives null instead of failing.
    EXPECT_EQ(XmlPath(nullptr, QString()), nullptr);

    // A named attribute gives its value, an empty name the element's text, and a missing
    // attribute, missing element or null root the default.
    EXPECT_EQ(s(XmlReadText(root, QStringLiteral("a/b"), QStringLiteral("v"), QStringLiteral("d"))), "deep");
    EXPECT_EQ(s(XmlReadText(root, QStringLiteral("a/b"), QString(), QStringLiteral("d"))), "text");
    EXPECT_EQ(s(XmlReadText(root, QStringLiteral("a/b"), QStringLiteral("none"), QStringLiteral("d"))), "d");
    EXPECT_EQ(s(XmlReadText(root, QStringLiteral("q"), QString(), QStringLiteral("d"))), "d");
    EXPECT_EQ(s(XmlReadText(nullptr, QString(), QString(), QStringLiteral("d"))), "d");
    // The padded " 42 " reads as 42; "4x", a missing attribute and b's non-numeric text "text" all
    // give the default.
    EXPECT_EQ(XmlReadInt(root, QStringLiteral("a"), QStringLiteral("n"), -1), 42);
    EXPECT_EQ(XmlReadInt(root, QStringLiteral("a"), QStringLiteral("bad"), -1), -1);
    EXPECT_EQ(XmlReadInt(root, QStringLiteral("a"), QStringLiteral("none"), -1), -1);
    EXPECT_EQ(XmlReadInt(root, QStringLiteral("a/b"), QString(), 3), 3);
}

// ---------------------------------------------------------------------------
// Version

TEST(Helpers, VersionTextComesFromTheBuildVersion)
{
    // Reads the project version from the source tree's CMakeLists.txt and captures its four
    // numbers.
    const QString cmake = QString::fromUtf8(readAll(QStringLiteral(TESSALY_SOURCE_DIR "/CMakeLists.txt")));
    const auto m =
        QRegularExpression(QStringLiteral("project\\(Tessaly VERSION (\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)")).match(cmake);
    ASSERT_TRUE(m.hasMatch());
    // The text shows major.minor and the fourth number as the build; the third number is not used
    // here.
    EXPECT_EQ(s(FileVersionText()),
              s(m.captured(1) + u'.' + m.captured(2) + QStringLiteral(" (build ") + m.captured(4) + u')'));
    int a = -1, b = -1, c = -1;
    // FileVersionNumbers fills major, minor and build, the same three parts.
    FileVersionNumbers(a, b, c);
    EXPECT_EQ(a, m.captured(1).toInt());
    EXPECT_EQ(b, m.captured(2).toInt());
    EXPECT_EQ(c, m.captured(4).toInt());
}
