// The formula evaluator: precedence, the sign rules, functions, numbers in
// the user's notation, refused formulas and arithmetic faults.

#include "../../model/CommaLocale.h"
#include "uCalcExpress.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

struct Accepted
{
    const char *formula;
    long double value;
};

TEST(CalcExpress, AcceptedFormulasFollowThePrecedenceAndSignRules)
{
    EnglishLocale english;
    const Accepted cases[] = {
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"2^3^2", 64}, // left to right
        {"-2^2", 4},   // the minus belongs to the number
        {"SIN(0)", 0},
        {"sin(0)", 0},
        {"h(0)", 1},
        {"heaviside(-0.5)", 0},
        {"sgn(-5)", -1},
        {"sign(0)", 0},
        {"2^(-1)", 0.5},
        {"1.5e+2", 150},
        {"1.5E-1", 0.15},
        {" 7 - 2 - 1 ", 4}, // left to right, blanks skipped
        {"12/4/3", 1},
        {"-(2+3)*2", -10}, // the sign applies to the whole term
        {"-sqrt(16)*2", -8},
        {"+5", 5},
        {"(-3)*2", -6},
        {"abs(-2.5)", 2.5},
        {"ln(exp(2))", 2},
        {"arcctg(0)*2/arccos(-1)", 1},
        {"cosh(0)+sinh(0)+tanh(0)", 1},
        {"coth(1)*th(1)", 1},
        {"ctg(1)*tg(1)", 1},
        {"arctan(1)*4", std::acos(-1.0L)},
        {"arcsin(1)*2-arctg(1)*4", 0},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(c.formula);
        TCalcExpress calc;
        calc.SetFormula(QLatin1String(c.formula));
        ASSERT_TRUE(calc.Accepted()) << calc.ErrorText().toStdString();
        EXPECT_TRUE(calc.ErrorText().isEmpty());
        EXPECT_NEAR(double(calc.Evaluate()), double(c.value), 1e-12);
        long double viaFunction = 0;
        EXPECT_TRUE(EvaluateFormula(QLatin1String(c.formula), viaFunction));
        EXPECT_NEAR(double(viaFunction), double(c.value), 1e-12);
    }
}

TEST(CalcExpress, MalformedFormulasAreRefusedWithOneMessage)
{
    EnglishLocale english;
    const char *cases[] = {
        "(1+2", "1+2)", "1.5e",    "1.",  "2^(1+1)", "2*-3", "3--2", "2^-1", "",    "   ",
        "2$3",  "2 3",  "unknown", "x+1", "sin 0",   "()",   "2+",   "*2",   "1,5", // a comma is no separator under
                                                                                    // this locale
    };
    for (const char *formula : cases) {
        SCOPED_TRACE(formula);
        TCalcExpress calc;
        calc.SetFormula(QLatin1String(formula));
        EXPECT_FALSE(calc.Accepted());
        EXPECT_EQ(calc.ErrorText(), QStringLiteral("Error in formula."));
        EXPECT_THROW(calc.Evaluate(), ECalcError);
        long double value = 99;
        EXPECT_FALSE(EvaluateFormula(QLatin1String(formula), value));
        EXPECT_EQ(value, 99) << "a refused formula leaves the value alone";
    }
}

TEST(CalcExpress, ResultsThatAreNotFiniteAreFaults)
{
    EnglishLocale english;
    for (const char *formula : {"1/0", "ln(0)", "sqrt(-1)", "1/(1/0)", "exp(100000)", "arcsin(2)", "0/0"}) {
        SCOPED_TRACE(formula);
        long double value = 0;
        EXPECT_FALSE(EvaluateFormula(QLatin1String(formula), value));
    }
}

// Numbers are read with the user's decimal separator; the C library's
// locale (also German here) never decides how a number reads.
TEST(CalcExpress, NumbersUseTheLocaleSeparator)
{
    CommaLocale german;
    long double value = 0;
    ASSERT_TRUE(EvaluateFormula(QStringLiteral("1,5*2"), value));
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(EvaluateFormula(QStringLiteral("-2,5e1"), value));
    EXPECT_EQ(value, -25);
    EXPECT_FALSE(EvaluateFormula(QStringLiteral("1.5*2"), value));
}

TEST(CalcExpress, VariablesArePositional)
{
    TCalcExpress calc;
    calc.Variables() << QStringLiteral("x") << QStringLiteral("Y");
    calc.SetFormula(QStringLiteral("-x^2 + y"));
    ASSERT_TRUE(calc.Accepted());
    EXPECT_EQ(calc.Evaluate({3, 1}), -8); // -(x^2), not (-x)^2
    EXPECT_THROW(calc.Evaluate({3}), ECalcError) << "y has no value";
    calc.SetFormula(QStringLiteral("z"));
    EXPECT_FALSE(calc.Accepted());
}

} // namespace
