#pragma once

// The formula evaluator behind "=" in a numeric field: numbers in the
// user's notation, + - * / and ^, parentheses, eighteen named functions
// and positional variables, parsed into a tree and evaluated in long double.
//
//   long double x;
//   if (EvaluateFormula(QStringLiteral("2*(3+4)^2"), x)) ...   // 98
//
// Precedence, lowest first: binary + and - (left to right); * and / (left to
// right); a sign at the very start or just after "(" (it applies to the whole
// term that follows); ^ (left to right, its right operand one number or
// variable, optionally in parentheses); function calls and parentheses. A
// minus directly before a digit at the start or after "(" is part of the
// number, so -2^2 is 4. A sign anywhere else (2*-3, 3--2, 2^-1) is refused.

#include "TessalyError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The token codes of the lexer; Negate appears only in the tree.
enum class TCalcToken {
    End = 0,
    Open = 1,
    Close = 2,
    Plus = 3,
    Minus = 4,
    Times = 5,
    Divide = 6,
    Number = 7,
    Variable = 8,
    Negate = 9,
    Cos = 10,
    Sin,
    Tg,
    Ctg,
    Abs,
    Sgn,
    Sqrt,
    Ln,
    Exp,
    ArcSin,
    ArcCos,
    ArcTg,
    ArcCtg,
    Sh,
    Ch,
    Th,
    Cth,
    Heaviside = 27,
    Power = 31,
};

// What every refused formula reports.
inline const QString CalcFormulaError = QStringLiteral("Error in formula.");

// A refused formula, or an arithmetic fault while evaluating.
class ECalcError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

class TCalcExpress
{
public:
    // Holds the formula "0".
    TCalcExpress();
    ~TCalcExpress();
    TCalcExpress(const TCalcExpress &) = delete;
    TCalcExpress &operator=(const TCalcExpress &) = delete;

    // Parses the text; a refused formula leaves no tree and the error text.
    void SetFormula(const QString &text);
    // The formula as parsed: lower case.
    const QString &Formula() const { return m_formula; }
    bool Accepted() const { return m_tree != nullptr; }
    // Empty while the formula is accepted.
    const QString &ErrorText() const { return m_errorText; }

    // Variable names; a name's index is its position among the values given
    // to Evaluate. Names must be in the list before the formula is set.
    QStringList &Variables() { return m_variables; }

    // The value of the formula; raises ECalcError for a refused formula, a
    // missing variable value or a result that is not finite (1/0, ln(0),
    // sqrt(-1), overflow).
    long double Evaluate(const QList<long double> &values = {}) const;

private:
    struct TNode;
    struct TLexeme
    {
        TCalcToken code = TCalcToken::End;
        QString text = {};
    };

    void NextToken();
    bool ReadNumber(QString &text);
    void Fail() { m_failed = true; }
    std::unique_ptr<TNode> ParseExpression();
    std::unique_ptr<TNode> ParseTerm();
    std::unique_ptr<TNode> ParseFactor();
    long double Value(const TNode *node, const QList<long double> &values) const;

    QString m_formula;
    QString m_errorText;
    bool m_failed = false;
    int m_depth = 0;
    TCalcToken m_previous = TCalcToken::End;
    TLexeme m_current;
    qsizetype m_position = 0;
    std::unique_ptr<TNode> m_tree;
    QStringList m_variables;
};

// The value of the formula without variables: false for an empty text, a
// refused formula or an arithmetic fault (a result that is not finite).
bool EvaluateFormula(const QString &text, long double &value);
