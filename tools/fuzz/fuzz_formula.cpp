// The formula evaluator behind "=" in a numeric field, given any text with
// two variables. A formula is accepted exactly when it has no error text;
// evaluating gives a finite value or raises ECalcError; the one-call form
// agrees with it; the formula as kept (lower case) of one that evaluates
// gives the same value again.

#include "FuzzSupport.h"
#include "uCalcExpress.h"

#include <cmath>
#include <optional>

namespace {

const QList<long double> Values = {2.5L, -3.0L};

// The value, or nothing when the formula is refused or evaluating raises.
std::optional<long double> ValueOf(const QString &text, QString *kept = nullptr, bool withVariables = true)
{
    TCalcExpress calc;
    if (withVariables)
        calc.Variables() << QStringLiteral("x") << QStringLiteral("y");
    calc.SetFormula(text);
    if (kept)
        *kept = calc.Formula();
    fuzzsupport::Require(calc.Accepted() == calc.ErrorText().isEmpty(), "accepted exactly without an error text");
    try {
        const long double value = calc.Evaluate(withVariables ? Values : QList<long double>());
        fuzzsupport::Require(calc.Accepted(), "only an accepted formula evaluates");
        fuzzsupport::Require(std::isfinite(value), "a value is finite");
        return value;
    } catch (const ECalcError &) {
        return std::nullopt;
    }
}

bool Same(const std::optional<long double> &a, const std::optional<long double> &b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzsupport::Bytes(data, size));
    QString kept;
    const std::optional<long double> value = ValueOf(text, &kept);
    if (value)
        fuzzsupport::Require(Same(ValueOf(kept), value), "the kept formula gives the same value");

    long double direct = 0;
    const bool ok = EvaluateFormula(text, direct);
    const std::optional<long double> plain = ValueOf(text, nullptr, false);
    fuzzsupport::Require(ok == (plain.has_value() && !text.isEmpty()), "the one-call form agrees");
    if (ok)
        fuzzsupport::Require(direct == *plain, "the one-call form gives the same value");
    return 0;
}
