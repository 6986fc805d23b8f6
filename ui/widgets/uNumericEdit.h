#pragma once

// The numeric field of every form and grid: a line edit that holds a number,
// shows it formatted by its value type (optionally scaled: a percentage field
// shows the value x 100), clamps it to a range when the user leaves, checks
// warning limits, can take a formula typed as "=" and an expression, and can
// defer its change notice until typing pauses.
//
// The number lives in the text: Value() reads it, SetValue() writes it.
// Formatting, reading and clamping are the pure functions below, so that the
// grids and the tests use exactly what the control shows. Numbers follow the
// user's locale (QLocale()) without group separators, both ways: "1.500"
// under a German locale is 1.5, never 1500.
//
//   auto *edit = new TNumericEdit(parent);
//   edit->SetValueType(vtFloat);
//   edit->SetValueRange(vrPositiveOrNull);
//   edit->SetDecimal(3);
//   connect(edit, &TNumericEdit::changed, ...);   // the user changed the value

#include "Clock.h"

#include <QLineEdit>
#include <QString>

#include <optional>

enum TValueType { vtInteger, vtFloat, vtHex, vtIP };
enum TValueRange { vrAll, vrNegative, vrNegativeOrNull, vrPositive, vrPositiveOrNull };
// Number and currency are shown as fixed: group separators and currency
// signs would keep the text from reading back.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// How a numeric field shows and reads its number.
struct TNumericFormat
{
    TValueType valueType = vtInteger;
    TValueRange valueRange = vrAll;
    double minValue = 0; // range in shown units, active only when min < max
    double maxValue = 0;
    double scaleValue = 1; // the text shows value x scale; 0 counts as 1
    int decimal = 2;       // decimals (fixed), exponent digits (general, exponent)
    int precision = 15;    // significant digits
    TFloatFormat floatFormat = ffFixed;
    bool acceptFormula = false; // a float field reads "=" and a formula

    double Factor() const { return scaleValue != 0 ? scaleValue : 1; }
};

// What a text reads as; `formula` is set when the text was "=" and a formula.
struct TTextValue
{
    double value = 0;
    std::optional<QString> formula = {};
};

// x (in value units) brought into the range and the sign restriction.
double ClampToRange(const TNumericFormat &format, double x);
// The text of x, clamped, times the scale factor when `scaled`.
QString FormatValue(const TNumericFormat &format, bool scaled, double x);
// The number a text stands for; unreadable text reads as the range minimum
// (0 with no range), a refused formula as 0.
TTextValue TextToValue(const TNumericFormat &format, const QString &text);
// Whether the text stands for a number of the field's kind. An empty text
// does (it shows the least value), and so does a formula where formulas are on.
bool TextReadsAsNumber(const TNumericFormat &format, const QString &text);
// Reads a number in the user's locale; when that fails, the other of "." and
// "," is taken as the decimal separator, so "1,5E3" reads 1500 under an
// English locale and "1.5" reads 1.5 under a German one.
bool TryTextToFloat(const QString &text, double &value);
// The platform's float-to-text in the user's locale, without group separators.
QString FloatToText(double x, TFloatFormat format, int precision, int digits);

class TNumericEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TNumericEdit(QWidget *parent = nullptr);
    ~TNumericEdit() override;

    // The number read from the text. Writing it shows it formatted, raises
    // no change notice and forgets a formula.
    double Value() const;
    void SetValue(double value);
    // The value rounded as it is shown, without the scale factor.
    double asFloat() const;
    void SetAsFloat(double value) { SetValue(value); }

    const TNumericFormat &Format() const { return m_format; }
    TValueType ValueType() const { return m_format.valueType; }
    void SetValueType(TValueType type);
    TValueRange ValueRange() const { return m_format.valueRange; }
    void SetValueRange(TValueRange range);
    void SetMinValue(double value);
    void SetMaxValue(double value);
    // A new scale keeps the shown number; the value changes.
    void SetScaleValue(double scale);
    int Decimal() const { return m_format.decimal; }
    void SetDecimal(int decimals);
    void SetFloatFormat(TFloatFormat format);

    // Limits compared with Value() when the user leaves; active when min < max.
    double MinWarningValue() const { return m_minWarning; }
    void SetMinWarningValue(double value) { m_minWarning = value; }
    double MaxWarningValue() const { return m_maxWarning; }
    void SetMaxWarningValue(double value) { m_maxWarning = value; }

    // A float field that accepts formulas shows "=" + Formula() while it has
    // the focus and the formula's result otherwise.
    void SetAcceptFormula(bool accept) { m_format.acceptFormula = accept; }
    const QString &Formula() const { return m_formula; }
    void SetFormula(const QString &formula);

    // With a deferred change the notice waits until typing pauses; leaving
    // the field and Enter send a waiting notice at once.
    void SetDeferredChange(bool deferred);

    // Off: the field can be selected and copied, not typed into, cut or pasted.
    void SetEditorEnabled(bool enabled) { m_editorEnabled = enabled; }

    // Shows the value in its canonical text when it is not (out of range,
    // empty, typed otherwise), then checks the warning limits.
    virtual void NormalizeText();
    // A text that is no number is never taken for one: no change notice goes
    // out while it stands, and this puts back the value the field held when
    // the user came in (reporting it again where typing on the way reported
    // another) and raises refused(). Leaving the field calls it; a grid calls it before it
    // takes the cell's value. True when it refused.
    bool RefuseUnreadable();

Q_SIGNALS:
    // The user changed the value or the formula (typing, pasting, or leaving
    // a field whose text normalised to another value).
    void changed();
    // The user left the field (before it normalises its text).
    void exited();
    // After leaving, the value lies beyond a warning limit.
    void valueWarning(bool above, double value);
    // The text typed was no number and was put back (RefuseUnreadable).
    void refused(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Re-sets the value from the text under new settings, silently.
    void Reread();
    // Shows the value formatted without forgetting the formula.
    void WriteValue(double value);
    void WriteText(const QString &text);
    void TextChanged();
    // The notice when value or formula differ from what was last reported.
    void CheckChange();
    void Notify();
    void FlushChange();
    void RememberNotified();
    // What the field held when the user came in: a refused entry returns to it.
    void RememberEntered();
    bool DiffersFromNotified() const;
    void CaptureFormula();
    void CheckWarning();
    bool Typable() const { return m_editorEnabled && !isReadOnly(); }

    TNumericFormat m_format;
    QString m_formula;
    double m_minWarning = 0;
    double m_maxWarning = 0;
    bool m_deferred = false;
    static constexpr int DeferredChangeMs = 450; // the pause in typing that sends the notice
    bool m_editorEnabled = true;

    bool m_suppressChange = false;
    bool m_formulaShown = false;
    bool m_quiet = false; // a setter at work: no change notice
    double m_notifiedValue = 0;
    QString m_notifiedFormula;
    double m_enteredValue = 0;
    QString m_enteredFormula;
    TClockTimer m_deferredTimer;
};
