// The numeric field: formatting, reading and clamping under an English and
// a German locale, and the control's focus, key, formula and change rules.

#include "../../model/CommaLocale.h"
#include "Clock.h"
#include "UiTestSupport.h"
#include "uNumericEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// Runs the check under both locales; `german` tells which one is on.
void UnderBothLocales(const std::function<void(bool german)> &check)
{
    {
        // Each locale guard lives only inside its block, so the German run starts after the
        // English guard is gone.
        SCOPED_TRACE("English locale");
        EnglishLocale english;
        check(false);
    }
    {
        SCOPED_TRACE("German locale");
        CommaLocale german;
        check(true);
    }
}

// An English number text in the locale's notation.
QString Local(const char *text, bool german)
{
    QString s = QLatin1String(text);
    // Only points are replaced, so "1.5e-1" becomes "1,5e-1", while "1,5" stays as it is: the
    // locale's own separator under German, the other one under English.
    return german ? s.replace(u'.', u',') : s;
}

TNumericFormat Float(int decimals = 2)
{
    TNumericFormat f;
    f.valueType = vtFloat;
    f.decimal = decimals;
    return f;
}

// A default-built format, which the integer cases below use as their integer type.
TNumericFormat Integer()
{
    return TNumericFormat{};
}

// ---------------------------------------------------------------------------
// Pure functions

TEST(NumericFormat, ScaleDecimalsRangesAndClamping)
{
    struct Case
    {
        const char *what;
        TNumericFormat format;
        const char *typed; // English notation
        double value;      // what the text reads as
        const char *shown; // FormatValue of that value, scaled
    };
    // Scale 100 with one decimal reads a typed "50" as 0.5 and shows 0.5 as "50.0". The integer
    // version reads 0.5, truncates it to 0, and shows "0".
    TNumericFormat percent = Float(1);
    percent.scaleValue = 100;
    TNumericFormat integerPercent = Integer();
    integerPercent.scaleValue = 100;
    TNumericFormat positive = Float();
    positive.valueRange = vrPositiveOrNull;
    TNumericFormat tenToTwenty = Integer();
    tenToTwenty.minValue = 10;
    tenToTwenty.maxValue = 20;
    TNumericFormat negative = Float();
    negative.valueRange = vrNegative;
    TNumericFormat zeroScale = Float();
    // The case below expects a scale of 0 to read and show like a scale of 1.
    zeroScale.scaleValue = 0;
    const Case cases[] = {
        {"float x100 reads a percentage", percent, "50", 0.5, "50.0"},
        {"integer x100 truncates 0.5", integerPercent, "50", 0, "0"},
        {"positive-or-null clamps -3", positive, "-3", -3, "0.00"},
        {"integer range 10..20 clamps 25", tenToTwenty, "25", 25, "20"},
        {"unreadable integer reads the minimum", tenToTwenty, "abc", 10, "10"},
        {"integer text 2.7 is no integer", Integer(), "2.7", 0, "0"},
        {"integer text 3", Integer(), "3", 3, "3"},
        {"negative turns 0 into -1", negative, "0", 0, "-1.00"},
        {"scale 0 counts as 1", zeroScale, "1.5", 1.5, "1.50"},
        {"unreadable float reads 0", Float(), "abc", 0, "0.00"},
    };
    UnderBothLocales([&](bool german) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_DOUBLE_EQ(TextToValue(c.format, Local(c.typed, german)).value, c.value);
            EXPECT_EQ(FormatValue(c.format, true, c.value), Local(c.shown, german));
        }
        // Scaled, 0.25 shows as 25.0 with the single decimal.
        EXPECT_EQ(FormatValue(percent, true, 0.25), Local("25.0", german));
        // Unscaled: one decimal would show 0.3 for the 0.25 in use.
        EXPECT_EQ(FormatValue(percent, false, 0.25), Local("0.25", german)) << "unscaled, three significant digits";
    });
}

// A shown number never rounds away the figure in use: where the field's
// decimals would show fewer than three significant digits, it shows three,
// without zeros that say nothing.
TEST(NumericFormat, FixedDecimalsShowAtLeastThreeSignificantDigits)
{
    // Where the field's decimals give three significant digits, they stand (1.2345 to 1.23, 0.5 at
    // four decimals to 0.5000). Otherwise three significant digits appear, without trailing zeros
    // but never fewer digits than the decimals: 0.02449 gives 0.0245, 0.02 stays 0.02, and 0.09999
    // gives 0.10.
    const struct
    {
        double value;
        int decimals;
        const char *shown;
    } cases[] = {
        {0.024, 2, "0.024"},
        {-0.024, 2, "-0.024"},
        {0.0245, 2, "0.0245"},
        {0.02, 2, "0.02"},
        {0.02449, 2, "0.0245"},
        {0.09999, 2, "0.10"},
        {0.000123456, 2, "0.000123"},
        {1.2345, 2, "1.23"},
        {12.3456, 2, "12.35"},
        {512.6, 0, "513"},
        {0.4, 0, "0.4"},
        {1.5, 0, "1.5"},
        {2, 0, "2"},
        {0, 2, "0.00"},
        {0.5, 4, "0.5000"},
    };
    UnderBothLocales([&](bool german) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.value);
            const QString shown = FloatToText(c.value, ffFixed, 15, c.decimals);
            EXPECT_EQ(shown, Local(c.shown, german));
            double back = 0;
            ASSERT_TRUE(TryTextToFloat(shown, back));
            // Reading the shown text back must land within 0.5% of the value.
            EXPECT_NEAR(back, c.value, std::abs(c.value) * 5e-3);
        }
    });

    // In a field as a form shows it: an electricity factor of 0.024 kg/MJ.
    TNumericEdit edit;
    edit.SetValueType(vtFloat);
    edit.SetDecimal(2);
    edit.SetValue(0.024);
    EXPECT_EQ(edit.text(), QStringLiteral("0.024"));
    EXPECT_DOUBLE_EQ(edit.Value(), 0.024);
}

TEST(NumericFormat, IntegersRoundHalvesToEven)
{
    // Halves go to the even neighbour on both sides of zero: 2.5 gives 2, 3.5 gives 4, and -2.5
    // gives -2.
    const std::pair<double, const char *> cases[] = {{2.5, "2"}, {3.5, "4"}, {2.7, "3"}, {-2.5, "-2"}, {-3.5, "-4"}};
    for (const auto &[value, shown] : cases)
        EXPECT_EQ(FormatValue(Integer(), true, value), QLatin1String(shown)) << value;
}

TEST(NumericFormat, TextToFloatTakesEitherSeparator)
{
    struct Case
    {
        const char *text;
        bool read;
        double value;
    };
    auto check = [](std::initializer_list<Case> cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            double value = -7;
            EXPECT_EQ(TryTextToFloat(QLatin1String(c.text), value), c.read);
            if (c.read) {
                EXPECT_DOUBLE_EQ(value, c.value);
            }
        }
    };
    // Each text here holds at most one separator, so both locales read it the same way. A bare
    // exponent mark, as in "1E" or "1E+", reads as 1, while "inf" and "nan" are refused.
    UnderBothLocales([&](bool) {
        check({
            {"1.", true, 1},
            {".5", true, 0.5},
            {"1,5E3", true, 1500},
            {"-.5", true, -0.5},
            {"1E", true, 1},
            {"+2", true, 2},
            {"1,5e-1", true, 0.15},
            {"1E+", true, 1},
            {"abc", false, 0},
            {"", false, 0},
            {".", false, 0},
            {"E5", false, 0},
            {"--1", false, 0},
            {"1x", false, 0},
            {"1.5.5", false, 0},
            {"1E5x", false, 0},
            {"inf", false, 0},
            {"nan", false, 0},
        });
    });
    // The locale's own separator comes first; the other only when the text has none.
    {
        EnglishLocale english;
        // "1,234" has no point, so its comma counts as the decimal separator. "1,000.5" holds the
        // locale's point, so its comma is not read as a group mark and the text is refused.
        check({{"1,234", true, 1.234}, {"1.5", true, 1.5}, {"1,000.5", false, 0}});
    }
    {
        CommaLocale german;
        // "1.500" reads as 1.5, never as fifteen hundred.
        check({{"1.5", true, 1.5}, {"1,5", true, 1.5}, {"1.500", true, 1.5}, {"1.000,5", false, 0}});
    }
}

TEST(NumericFormat, FloatFormatsReadBack)
{
    EnglishLocale english;
    struct Case
    {
        double value;
        TFloatFormat format;
        int precision;
        int digits;
        const char *text;
    };
    // ffGeneral and ffFixed switch to an exponent for 1e-6 and 1e20. ffExponent pads the exponent
    // to `digits` places, so digits 3 gives "-5.00E-001".
    const Case cases[] = {
        {1234.5678, ffGeneral, 15, 2, "1234.5678"}, {0.00001234, ffGeneral, 15, 2, "0.00001234"},
        {0.000001, ffGeneral, 15, 2, "1E-06"},      {1e20, ffGeneral, 15, 0, "1E20"},
        {2.0 / 3, ffGeneral, 4, 2, "0.6667"},       {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {-0.5, ffExponent, 3, 3, "-5.00E-001"},     {1e20, ffFixed, 15, 2, "1E20"},
        {1234.5, ffNumber, 15, 1, "1234.5"}, // no group separators
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = FloatToText(c.value, c.format, c.precision, c.digits);
        EXPECT_EQ(text, QLatin1String(c.text));
        double back = 0;
        ASSERT_TRUE(TryTextToFloat(text, back));
        EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-3);
    }
}

TEST(NumericFormat, HexadecimalAndAddresses)
{
    TNumericFormat hex;
    hex.valueType = vtHex;
    EXPECT_EQ(FormatValue(hex, true, 255), QStringLiteral("FF"));
    // Hex text reads without regard to case, and unreadable text reads as 0.
    EXPECT_EQ(TextToValue(hex, QStringLiteral("1f")).value, 31);
    EXPECT_EQ(TextToValue(hex, QStringLiteral("xyz")).value, 0);

    TNumericFormat ip;
    ip.valueType = vtIP;
    // The first number is the lowest byte of the value.
    const double localhost = 0x0100007F;
    EXPECT_EQ(FormatValue(ip, true, localhost), QStringLiteral("127.0.0.1"));
    // A trailing dot is accepted.
    EXPECT_EQ(TextToValue(ip, QStringLiteral("127.0.0.1.")).value, localhost);
    // The highest byte is 200, so the value is expected as the negative signed 32-bit number.
    EXPECT_EQ(TextToValue(ip, QStringLiteral("192.168.1.200")).value, double(qint32(0xC801A8C0)));
    // A part above 255 reads as -1.
    EXPECT_EQ(TextToValue(ip, QStringLiteral("300.1.1.1")).value, -1);
}

// ---------------------------------------------------------------------------
// The control

class NumericEdit : public ::testing::Test
{
protected:
    // A second line edit stands ready to take the focus. The window is shown and made active so
    // that focus changes deliver real focus events to the field.
    void SetUp() override
    {
        layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        Fresh();
    }
    // A new float field in the window.
    void Fresh(const std::function<void(TNumericEdit *)> &setup = {})
    {
        // Deleting nullptr on the first call is a no-op. Each later call replaces the field and
        // leaves the other edit in place.
        delete edit;
        edit = new TNumericEdit(&window);
        layout->insertWidget(0, edit);
        edit->show();
        edit->SetValueType(vtFloat);
        if (setup)
            setup(edit);
        // The spy is created after setup, so it counts only the changes that the test's own
        // actions cause.
        changes = std::make_unique<QSignalSpy>(edit, &TNumericEdit::changed);
    }
    // Tab as the focus reason makes entering behave like tabbing in.
    void Enter() { edit->setFocus(Qt::TabFocusReason); }
    void Leave() { other->setFocus(Qt::TabFocusReason); }
    // Types over the whole text, as a person who tabbed in does.
    void TypeOver(const QString &text)
    {
        Enter();
        edit->selectAll();
        // keyClicks with an empty string types nothing, so Delete is what clears the selected
        // text.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    TNumericEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(NumericEdit, LeavingShowsTheValueNormalisedAndReportsIt)
{
    struct Case
    {
        const char *what;
        std::function<void(TNumericEdit *)> setup;
        const char *typed; // English notation
        double value;      // after leaving
        const char *shown;
    };
    const Case cases[] = {
        {"float x100",
         [](TNumericEdit *e) {
             e->SetDecimal(1);
             e->SetScaleValue(100);
         },
         "50", 0.5, "50.0"},
        {"positive or null", [](TNumericEdit *e) { e->SetValueRange(vrPositiveOrNull); }, "-3", 0, "0.00"},
        {"integer 10..20",
         [](TNumericEdit *e) {
             e->SetValueType(vtInteger);
             e->SetMinValue(10);
             e->SetMaxValue(20);
         },
         "25", 20, "20"},
        {"integer without range", [](TNumericEdit *e) { e->SetValueType(vtInteger); }, "25", 25, "25"},
        {"empty text", {}, "", 0, "0.00"},
        {"the other separator", {}, "1,5", 1.5, "1.50"},
    };
    UnderBothLocales([&](bool german) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            Fresh(c.setup);
            // Starting from 7 shows that empty text reads as 0 and does not keep the earlier
            // value.
            edit->SetValue(7); // what the field showed before
            TypeOver(Local(c.typed, german));
            Leave();
            EXPECT_EQ(edit->text(), Local(c.shown, german));
            EXPECT_DOUBLE_EQ(edit->Value(), c.value);
            ASSERT_FALSE(changes->isEmpty());
            // What a bound property got last is what the field shows.
            QSignalSpy none(edit, &TNumericEdit::changed);
            Enter();
            Leave();
            EXPECT_TRUE(none.isEmpty());
        }
    });
}

// Text that is no number is never taken for the range minimum: no change
// notice while it stands (also deferred, also on Enter), and leaving puts
// back the value the field held and says what was refused.
TEST_F(NumericEdit, UnreadableTextIsRefusedAndTheValueKept)
{
    const struct
    {
        const char *typed;
        bool deferred;
    } cases[] = {
        {"x", false}, {"=500+100*2", false}, {"1-2", false}, {"12abc", false}, {"--4", false}, {"abc", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Fresh([&](TNumericEdit *e) {
            e->SetDeferredChange(c.deferred);
            // With 1 as the minimum, any unreadable text that were taken for the minimum would
            // show 1.00 instead of 7.00.
            e->SetMinValue(1);
            e->SetMaxValue(1000);
        });
        edit->SetValue(7); // what the field held
        QSignalSpy refused(edit, &TNumericEdit::refused);
        TypeOver(QLatin1String(c.typed));
        QTest::keyClick(edit, Qt::Key_Return); // flushes a waiting notice
        Leave();
        EXPECT_EQ(edit->text(), QStringLiteral("7.00"));
        EXPECT_DOUBLE_EQ(edit->Value(), 7);
        // Reported last: the value the field held ("12abc" reported 1 and 12 on the way).
        if (!changes->isEmpty()) {
            EXPECT_DOUBLE_EQ(edit->Value(), 7);
        }
        QSignalSpy none(edit, &TNumericEdit::changed);
        Enter();
        Leave();
        EXPECT_TRUE(none.isEmpty()) << "what a bound property got last is what the field shows";
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused.first().first().toString(), QLatin1String(c.typed));
    }
    // A number mended from unreadable text is taken as any number is.
    Fresh();
    edit->SetValue(7);
    TypeOver(QStringLiteral("8x"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(changes->size(), 1);
    Leave();
    EXPECT_DOUBLE_EQ(edit->Value(), 8);
    // Where formulas are on, "=" and a formula is no refusal.
    Fresh([](TNumericEdit *e) { e->SetAcceptFormula(true); });
    QSignalSpy refused(edit, &TNumericEdit::refused);
    TypeOver(QStringLiteral("=500+100*2"));
    Leave();
    // With formulas on, the formula evaluates to 500 + 200 = 700.
    EXPECT_DOUBLE_EQ(edit->Value(), 700);
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(NumericEdit, EnteringAndLeavingWithoutTypingRaisesNoChange)
{
    for (const bool formula : {false, true}) {
        SCOPED_TRACE(formula ? "with a formula" : "a number");
        Fresh([&](TNumericEdit *e) {
            e->SetAcceptFormula(true);
            e->SetScaleValue(100);
        });
        // Scale 100 with two decimals shows 0.123456 as 12.35, and the formula 1+2 gives 3, shown
        // as 300.00. Neither text reads back to the held value, yet entering and leaving must
        // report no change.
        edit->SetValue(0.123456); // shown rounded: "12.35"
        if (formula)
            edit->SetFormula(QStringLiteral("1+2"));
        for (int i = 0; i < 3; ++i) {
            Enter();
            Leave();
        }
        EXPECT_EQ(changes->count(), 0);
        // A formula's result is the value itself, shown scaled.
        EXPECT_EQ(edit->text(), formula ? QStringLiteral("300.00") : QStringLiteral("12.35"));
    }
}

TEST_F(NumericEdit, ASecondSeparatorOnlyMovesTheCaret)
{
    UnderBothLocales([&](bool german) {
        Fresh();
        edit->SetValue(1.25);
        Enter();
        edit->setCursorPosition(int(edit->text().size()));
        QTest::keyClicks(edit, german ? QStringLiteral(",") : QStringLiteral("."));
        EXPECT_EQ(edit->text(), Local("1.25", german));
        // The caret starts at the end of "1.25", and the typed separator only moves it to position
        // 2, just after the existing one.
        EXPECT_EQ(edit->cursorPosition(), 2);
        // Typed over a selection holding it, the separator replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, Local("2.5", german));
        EXPECT_EQ(edit->text(), Local("2.5", german));
    });
    // A formula holds several numbers.
    EnglishLocale english;
    Fresh([](TNumericEdit *e) { e->SetAcceptFormula(true); });
    TypeOver(QStringLiteral("=1.5*2.5"));
    EXPECT_EQ(edit->text(), QStringLiteral("=1.5*2.5"));
    EXPECT_DOUBLE_EQ(edit->Value(), 3.75);
}

TEST_F(NumericEdit, APointBecomesTheDecimalSeparatorWhereItGroupsNothing)
{
    // The previous default locale is saved here and restored at the end of the test.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); // "," decimal, blank groups
    Fresh();
    TypeOver(QStringLiteral("1.5"));
    EXPECT_EQ(edit->text(), QStringLiteral("1,5"));
    QLocale::setDefault(saved);
}

TEST_F(NumericEdit, AFormulaShowsItsResultAndComesBackOnEntering)
{
    EnglishLocale english;
    Fresh([](TNumericEdit *e) { e->SetAcceptFormula(true); });
    TypeOver(QStringLiteral("=2*3"));
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("6.00"));
    EXPECT_DOUBLE_EQ(edit->Value(), 6);
    // The formula is kept without its leading "=".
    EXPECT_EQ(edit->Formula(), QStringLiteral("2*3"));
    Enter();
    EXPECT_EQ(edit->text(), QStringLiteral("=2*3"));
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("6.00"));

    // A refused formula reads 0 and waits to be corrected.
    TypeOver(QStringLiteral("=2*"));
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("0.00"));
    Enter();
    EXPECT_EQ(edit->text(), QStringLiteral("=2*"));

    // A typed number replaces the formula.
    TypeOver(QStringLiteral("5"));
    Leave();
    Enter();
    EXPECT_EQ(edit->text(), QStringLiteral("5.00"));
    EXPECT_TRUE(edit->Formula().isEmpty());
}

TEST_F(NumericEdit, ADeferredChangeFiresOnceAfterThePauseAndAtOnceOnLeaving)
{
    // The expected pause is 450 ms: 449 ms sends nothing and 1 ms more sends the notice.
    TManualClock clock;
    Fresh([](TNumericEdit *e) { e->SetDeferredChange(true); });
    TypeOver(QStringLiteral("12"));
    EXPECT_EQ(changes->count(), 0);
    clock.Advance(449);
    EXPECT_EQ(changes->count(), 0);
    clock.Advance(1);
    EXPECT_EQ(changes->count(), 1);
    EXPECT_DOUBLE_EQ(edit->Value(), 12);

    QTest::keyClicks(edit, QStringLiteral("3"));
    clock.Advance(200);
    QTest::keyClicks(edit, QStringLiteral("4")); // typing on restarts the pause
    // The keystroke at 200 ms restarts the pause, so the 300 ms that follow fall short of 450 ms.
    clock.Advance(300);
    EXPECT_EQ(changes->count(), 1);
    Leave();
    EXPECT_EQ(changes->count(), 2) << "leaving sends the waiting notice";
    clock.Advance(1000);
    EXPECT_EQ(changes->count(), 2);

    TypeOver(QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(changes->count(), 3) << "Enter sends it too";
}

TEST_F(NumericEdit, EnterAndEscapeReachTheDialog)
{
    for (const auto &[key, result] :
         {std::pair{Qt::Key_Return, QDialog::Accepted}, std::pair{Qt::Key_Escape, QDialog::Rejected}}) {
        QDialog dialog;
        auto *field = new TNumericEdit(&dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        auto *box = new QVBoxLayout(&dialog);
        box->addWidget(field);
        box->addWidget(ok);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();
        // -1 is neither Accepted nor Rejected, so the result shows what the key did to the dialog.
        dialog.setResult(-1);
        QTest::keyClick(field, key);
        EXPECT_EQ(dialog.result(), int(result)) << key;
    }
}

TEST_F(NumericEdit, ALockedEditorTakesNoTypingCuttingOrPasting)
{
    EnglishLocale english;
    edit->SetValue(1.5);
    edit->SetEditorEnabled(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    Enter();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("9"));
    for (const QKeySequence::StandardKey key : {QKeySequence::Paste, QKeySequence::Cut})
        QTest::keySequence(edit, key);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Typing, paste, cut and Backspace all leave "1.50".
    EXPECT_EQ(edit->text(), QStringLiteral("1.50"));
    edit->selectAll();
    QTest::keySequence(edit, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1.50")) << "copying still works";
    EXPECT_EQ(changes->count(), 0);

    edit->SetEditorEnabled(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    edit->selectAll();
    QTest::keySequence(edit, QKeySequence::Paste);
    // Once unlocked, pasting over the selection puts in the clipboard's 7.
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

TEST_F(NumericEdit, WarningLimitsSpeakOnLeaving)
{
    Fresh([](TNumericEdit *e) {
        e->SetMinWarningValue(5);
        e->SetMaxWarningValue(10);
    });
    QSignalSpy warnings(edit, &TNumericEdit::valueWarning);
    // Limits are 5 to 10: 12 gives one warning flagged above, 3 gives one flagged below, and 7 and
    // the limit 10 itself give none.
    const std::tuple<const char *, int, bool> cases[] = {
        {"12", 1, true}, {"3", 1, false}, {"7", 0, false}, {"10", 0, false}};
    for (const auto &[typed, count, above] : cases) {
        SCOPED_TRACE(typed);
        // Clearing the spy makes each case count only its own warnings.
        warnings.clear();
        TypeOver(QLatin1String(typed));
        EXPECT_TRUE(warnings.isEmpty()) << "not while typing";
        Leave();
        ASSERT_EQ(warnings.count(), count);
        if (count) {
            EXPECT_EQ(warnings.first().at(0).toBool(), above);
        }
    }
}

TEST_F(NumericEdit, CodeThatSetsValuesRaisesNoChange)
{
    EnglishLocale english;
    edit->SetDecimal(1);
    edit->SetValue(0.5);
    EXPECT_EQ(edit->text(), QStringLiteral("0.5"));
    // A new scale keeps the shown number; the value follows.
    edit->SetScaleValue(100);
    EXPECT_EQ(edit->text(), QStringLiteral("0.5"));
    // The shown 0.5 under scale 100 means a value of 0.005.
    EXPECT_DOUBLE_EQ(edit->Value(), 0.005);
    edit->SetValueType(vtInteger);
    // As an integer, the scaled 0.5 shows as "0", and none of these calls report a change.
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_EQ(changes->count(), 0);
}

} // namespace
