/*
 * Turns a formula text into a tree of nodes by recursive descent, then evaluates that tree in long
 * double whenever values are supplied. SetFormula lower-cases the text, resets all lexer state and
 * starts ParseExpression. The three parse levels share a one-token lookahead in m_current, and
 * m_previous holds the token before it, so a sign at the start or after "(" can be told from a
 * binary operator. m_failed lets any level abandon the parse. Variable names become indices while
 * lexing, so Variables must be filled before SetFormula. Evaluate walks the tree and reads number
 * texts anew on each call.
 */
#include "uCalcExpress.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <numbers>

// Binary operators use both children, functions and Negate use first only, and numbers and
// variables use neither.
struct TCalcExpress::TNode
{
    TCalcToken code;
    QString text;                      // a number's characters, a variable's index
    std::unique_ptr<TNode> first = {}; // also the argument of a function or of negation
    std::unique_ptr<TNode> second = {};
};

namespace {

struct TFunctionName
{
    const char *name;
    TCalcToken code;
};

// Several names map to the same code as aliases. Names are matched against the lower-cased
// formula, so "SIN" works. The lexer tries this table before the variable list, so a variable
// named "h" or "sin" can never be reached.
constexpr TFunctionName Functions[] = {
    {"cos", TCalcToken::Cos},     {"sin", TCalcToken::Sin},       {"tg", TCalcToken::Tg},
    {"ctg", TCalcToken::Ctg},     {"abs", TCalcToken::Abs},       {"sgn", TCalcToken::Sgn},
    {"sign", TCalcToken::Sgn},    {"sqrt", TCalcToken::Sqrt},     {"ln", TCalcToken::Ln},
    {"exp", TCalcToken::Exp},     {"arcsin", TCalcToken::ArcSin}, {"arccos", TCalcToken::ArcCos},
    {"arctg", TCalcToken::ArcTg}, {"arctan", TCalcToken::ArcTg},  {"arcctg", TCalcToken::ArcCtg},
    {"sh", TCalcToken::Sh},       {"sinh", TCalcToken::Sh},       {"ch", TCalcToken::Ch},
    {"cosh", TCalcToken::Ch},     {"th", TCalcToken::Th},         {"tanh", TCalcToken::Th},
    {"cth", TCalcToken::Cth},     {"coth", TCalcToken::Cth},      {"heaviside", TCalcToken::Heaviside},
    {"h", TCalcToken::Heaviside},
};

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool IsNameStart(QChar c)
{
    // Only ASCII letters start a name; any other letter falls to the lexer's branch for unknown
    // characters.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
bool IsNamePart(QChar c)
{
    return IsNameStart(c) || IsDigit(c);
}

bool IsFunction(TCalcToken code)
{
    // This relies on the function codes in TCalcToken running without a gap from Cos (10) to
    // Heaviside (27). Negate (9) and Power (31) lie outside that range.
    return code >= TCalcToken::Cos && code <= TCalcToken::Heaviside;
}

bool IsOperand(TCalcToken code)
{
    return code == TCalcToken::Number || code == TCalcToken::Variable;
}

// The number's text in the user's notation; read whatever the C library's locale.
long double NumberValue(const QString &text)
{
    QString plain = text;
    // std::from_chars always expects ".", so the user's separator is swapped for it first. With a
    // "," locale, "2,5" becomes "2.5".
    plain.replace(QLocale().decimalPoint(), QStringLiteral("."));
    const QByteArray bytes = plain.toLatin1();
    long double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // The whole text must be consumed; a partial read is treated as a refused formula.
    if (error != std::errc() || end != bytes.constData() + bytes.size())
        throw ECalcError(CalcFormulaError);
    return value;
}

long double FunctionValue(TCalcToken code, long double x)
{
    switch (code) {
    case TCalcToken::Cos:
        return std::cos(x);
    case TCalcToken::Sin:
        return std::sin(x);
    case TCalcToken::Tg:
        return std::tan(x);
    case TCalcToken::Ctg:
        // tan(0) is 0, so ctg(0) is infinite, and Value rejects that as not finite.
        return 1 / std::tan(x);
    case TCalcToken::Abs:
        return std::fabs(x);
    case TCalcToken::Sgn:
        return x > 0 ? 1 : x == 0 ? 0 : -1;
    case TCalcToken::Sqrt:
        return std::sqrt(x);
    case TCalcToken::Ln:
        return std::log(x);
    case TCalcToken::Exp:
        return std::exp(x);
    case TCalcToken::ArcSin:
        return std::asin(x);
    case TCalcToken::ArcCos:
        return std::acos(x);
    case TCalcToken::ArcTg:
        return std::atan(x);
    case TCalcToken::ArcCtg:
        // Computed as pi/2 - atan(x), which keeps the result between 0 and pi.
        return std::numbers::pi_v<long double> / 2 - std::atan(x);
    case TCalcToken::Sh:
        return (std::exp(x) - std::exp(-x)) / 2;
    case TCalcToken::Ch:
        return (std::exp(x) + std::exp(-x)) / 2;
    case TCalcToken::Th:
        return (std::exp(x) - std::exp(-x)) / (std::exp(x) + std::exp(-x));
    case TCalcToken::Cth:
        return (std::exp(x) + std::exp(-x)) / (std::exp(x) - std::exp(-x));
    case TCalcToken::Heaviside:
        // The value at 0 is 1, not 0 or 1/2.
        return x >= 0 ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

TCalcExpress::TCalcExpress()
{
    // Parsing "0" makes a new object accepted, and it evaluates to 0.
    SetFormula(QStringLiteral("0"));
}

TCalcExpress::~TCalcExpress() = default;

void TCalcExpress::SetFormula(const QString &text)
{
    // Every piece of parse state is reset so that a refused earlier formula cannot leak into this
    // one. m_previous and m_current both start at End, so the first token counts as being at the
    // start for the sign rules.
    m_tree.reset();
    m_failed = false;
    m_errorText.clear();
    m_formula = text.toLower();
    m_previous = TCalcToken::End;
    m_current = {};
    m_position = 0;
    m_depth = 0;
    std::unique_ptr<TNode> tree = ParseExpression();
    // The depth check catches unbalanced parentheses in both directions. "(1+2" leaves the depth
    // at 1 because no Close decrements it. In "1+2)" the top-level ParseExpression stops at the
    // Close and drives the depth to -1.
    if (m_depth != 0 || m_failed || !tree)
        m_errorText = CalcFormulaError;
    else
        m_tree = std::move(tree);
}

// ---------------------------------------------------------------------------
// Lexer

void TCalcExpress::NextToken()
{
    // Only spaces are skipped; a tab falls to the branch for unknown characters.
    while (m_position < m_formula.size() && m_formula.at(m_position) == u' ')
        ++m_position;
    TLexeme next;
    if (m_position >= m_formula.size()) {
        next.code = TCalcToken::End;
    } else {
        const QChar c = m_formula.at(m_position);
        // At the end of the text this is the null QChar, for which IsDigit is false.
        const QChar after = m_position + 1 < m_formula.size() ? m_formula.at(m_position + 1) : QChar();
        switch (c.unicode()) {
        case u'(':
            next.code = TCalcToken::Open;
            ++m_position;
            break;
        case u')':
            next.code = TCalcToken::Close;
            ++m_position;
            break;
        case u'+':
            next.code = TCalcToken::Plus;
            ++m_position;
            break;
        case u'*':
            next.code = TCalcToken::Times;
            ++m_position;
            break;
        case u'/':
            next.code = TCalcToken::Divide;
            ++m_position;
            break;
        case u'^':
            next.code = TCalcToken::Power;
            ++m_position;
            break;
        case u'-':
            ++m_position;
            // m_current is still the token before the minus. "(-2)" or a leading "-2" therefore
            // lexes as the number -2, while in "3-2" the previous token is a Number, so the minus
            // stays Minus. Because of this, "-2^2" raises -2 and gives 4.
            if (IsDigit(after) && (m_current.code == TCalcToken::End || m_current.code == TCalcToken::Open)) {
                next.code = TCalcToken::Number;
                next.text = QStringLiteral("-");
                // m_position already points at the digit after the minus, so ReadNumber appends
                // the digits to the "-".
                if (!ReadNumber(next.text))
                    Fail();
            } else {
                next.code = TCalcToken::Minus;
            }
            break;
        default:
            if (IsDigit(c)) {
                next.code = TCalcToken::Number;
                if (!ReadNumber(next.text))
                    Fail();
            } else if (IsNameStart(c)) {
                const qsizetype start = m_position;
                while (m_position < m_formula.size() && IsNamePart(m_formula.at(m_position)))
                    ++m_position;
                const QString name = m_formula.mid(start, m_position - start);
                next.code = TCalcToken::Variable;
                // A function name takes precedence over any variable of the same name.
                for (const TFunctionName &f : Functions)
                    if (name == QLatin1String(f.name))
                        next.code = f.code;
                if (next.code == TCalcToken::Variable) {
                    // The search runs from the end and ignores case, so with duplicate names the
                    // later index wins. Variables may be written in any case even though the
                    // formula is lower-cased.
                    qsizetype index = m_variables.size() - 1;
                    while (index >= 0 && m_variables.at(index).compare(name, Qt::CaseInsensitive) != 0)
                        --index;
                    // A name nobody gave a value has none: the formula is refused.
                    if (index < 0)
                        Fail();
                    // An unknown name still produces a Variable token with text "-1", but m_failed
                    // stops the parse at its next check, so it never reaches the tree.
                    next.text = QString::number(index);
                }
            } else {
                // Skipped; the token stays what it was, so the parse fails where it stands.
                ++m_position;
                // For example, in "2 $ 3" the "$" is skipped while m_current stays Number.
                // ParseExpression then meets a Number where it wants + or - and fails.
                m_current.text.clear();
                return;
            }
        }
    }
    // ParseTerm reads m_previous to decide whether a leading sign is allowed.
    m_previous = m_current.code;
    m_current = next;
}

// Digits, then the decimal separator and digits, then "e", a sign and
// digits; appends to `text`. False when a separator or "e" has no digit after it.
bool TCalcExpress::ReadNumber(QString &text)
{
    auto digits = [this, &text] {
        const qsizetype start = m_position;
        while (m_position < m_formula.size() && IsDigit(m_formula.at(m_position)))
            text += m_formula.at(m_position++);
        // The lambda reports whether at least one digit was read, which the separator and exponent
        // rules need.
        return m_position > start;
    };
    // The result is ignored because callers come here only with a digit next.
    digits();
    const QString separator = QLocale().decimalPoint();
    // Only the locale's separator counts. In a "," locale, "2.5" reads "2", and the "." is then
    // skipped as an unknown character, so the formula is refused.
    if (m_formula.mid(m_position, separator.size()) == separator) {
        text += separator;
        m_position += separator.size();
        if (!digits())
            return false;
    }
    // Directly after digits, "e" is always taken as an exponent. "1e3" is read as a number, but
    // "2e" or "2exp(1)" finds no exponent digits and is refused.
    if (m_position < m_formula.size() && m_formula.at(m_position) == u'e') {
        text += u'e';
        ++m_position;
        if (m_position < m_formula.size() && (m_formula.at(m_position) == u'+' || m_formula.at(m_position) == u'-'))
            text += m_formula.at(m_position++);
        if (!digits())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Parser: every level gives up at the first error, so the whole formula is
// refused.

std::unique_ptr<TCalcExpress::TNode> TCalcExpress::ParseExpression()
{
    // ParseTerm reads the first token itself.
    std::unique_ptr<TNode> left = ParseTerm();
    while (!m_failed && m_current.code != TCalcToken::End && m_current.code != TCalcToken::Close) {
        const TCalcToken op = m_current.code;
        // Anything else after a complete term is refused, for example "2 3" or "2(3)".
        if (op != TCalcToken::Plus && op != TCalcToken::Minus) {
            Fail();
            return nullptr;
        }
        // The next term starts after an operator, so m_previous is not End or Open, and "3--2" is
        // refused when ParseFactor meets the second Minus.
        std::unique_ptr<TNode> right = ParseTerm();
        if (m_failed)
            return nullptr;
        // Folding into left makes the operators left-associative: "8-3-2" is (8-3)-2 = 3.
        left = std::make_unique<TNode>(TNode{op, {}, std::move(left), std::move(right)});
    }
    // This is the only place that decrements the depth; ParseFactor increments it for each "(" it
    // opens.
    if (m_current.code == TCalcToken::Close)
        --m_depth;
    return m_failed ? nullptr : std::move(left);
}

std::unique_ptr<TCalcExpress::TNode> TCalcExpress::ParseTerm()
{
    NextToken();
    bool negate = false;
    // A sign is accepted only at the start or right after "(", including the "(" of a function
    // call.
    if (m_previous == TCalcToken::End || m_previous == TCalcToken::Open) {
        if (m_current.code == TCalcToken::Minus) {
            negate = true;
            NextToken();
        } else if (m_current.code == TCalcToken::Plus) {
            NextToken();
        }
    }
    std::unique_ptr<TNode> left = ParseFactor();
    while (!m_failed && (m_current.code == TCalcToken::Times || m_current.code == TCalcToken::Divide)) {
        const TCalcToken op = m_current.code;
        NextToken();
        std::unique_ptr<TNode> right = ParseFactor();
        if (m_failed)
            return nullptr;
        left = std::make_unique<TNode>(TNode{op, {}, std::move(left), std::move(right)});
    }
    if (m_failed)
        return nullptr;
    // Negation wraps the whole term, so "-a*b" is -(a*b).
    if (negate)
        left = std::make_unique<TNode>(TNode{TCalcToken::Negate, {}, std::move(left)});
    return left;
}

std::unique_ptr<TCalcExpress::TNode> TCalcExpress::ParseFactor()
{
    std::unique_ptr<TNode> factor;
    const TCalcToken code = m_current.code;
    if (code == TCalcToken::Open) {
        ++m_depth;
        // ParseExpression returns while standing on the matching Close, and the NextToken below
        // steps past it.
        factor = ParseExpression();
    } else if (IsOperand(code)) {
        factor = std::make_unique<TNode>(TNode{code, m_current.text});
    } else if (IsFunction(code)) {
        NextToken();
        // A function name must be followed directly by "(": "sin 2" is refused.
        if (m_current.code != TCalcToken::Open) {
            Fail();
            return nullptr;
        }
        ++m_depth;
        factor = std::make_unique<TNode>(TNode{code, {}, ParseExpression()});
    } else {
        Fail();
    }
    if (m_failed)
        return nullptr;
    // This reads the token after the number, variable or closing ")".
    NextToken();
    while (!m_failed && m_current.code == TCalcToken::Power) {
        NextToken();
        const bool parenthesised = m_current.code == TCalcToken::Open;
        // A parenthesised exponent is matched on the spot without touching m_depth. "2^(-1)" works
        // because the "-" directly after "(" joins the number, while "2^(1+1)" fails at the Plus
        // and "2^-1" fails at the Minus.
        if (parenthesised)
            NextToken();
        if (!IsOperand(m_current.code)) {
            Fail();
            return nullptr;
        }
        auto exponent = std::make_unique<TNode>(TNode{m_current.code, m_current.text});
        // Powers fold to the left: "2^3^2" is (2^3)^2 = 64.
        factor = std::make_unique<TNode>(TNode{TCalcToken::Power, {}, std::move(factor), std::move(exponent)});
        if (parenthesised) {
            NextToken();
            if (m_current.code != TCalcToken::Close) {
                Fail();
                return nullptr;
            }
        }
        NextToken();
    }
    return m_failed ? nullptr : std::move(factor);
}

// ---------------------------------------------------------------------------
// Evaluation

long double TCalcExpress::Evaluate(const QList<long double> &values) const
{
    if (!m_tree)
        throw ECalcError(CalcFormulaError);
    return Value(m_tree.get(), values);
}

long double TCalcExpress::Value(const TNode *node, const QList<long double> &values) const
{
    if (!node)
        throw ECalcError(CalcFormulaError);
    long double result = 0;
    switch (node->code) {
    case TCalcToken::Plus:
        result = Value(node->first.get(), values) + Value(node->second.get(), values);
        break;
    case TCalcToken::Minus:
        result = Value(node->first.get(), values) - Value(node->second.get(), values);
        break;
    case TCalcToken::Times:
        result = Value(node->first.get(), values) * Value(node->second.get(), values);
        break;
    case TCalcToken::Divide:
        result = Value(node->first.get(), values) / Value(node->second.get(), values);
        break;
    case TCalcToken::Power:
        result = std::pow(Value(node->first.get(), values), Value(node->second.get(), values));
        break;
    case TCalcToken::Number:
        // The number's text is read again on every evaluation, using the locale that is current at
        // that moment.
        result = NumberValue(node->text);
        break;
    case TCalcToken::Variable: {
        // The index was stored as text while lexing. If fewer values are passed than there are
        // variables, this throws.
        const int index = node->text.toInt();
        if (index < 0 || index >= values.size())
            throw ECalcError(CalcFormulaError);
        result = values.at(index);
        break;
    }
    case TCalcToken::Negate:
        result = -Value(node->first.get(), values);
        break;
    default:
        // The function's argument is evaluated first and must itself be finite.
        if (IsFunction(node->code))
            result = FunctionValue(node->code, Value(node->first.get(), values));
        break;
    }
    // Division by zero, logarithms and roots out of their domain and
    // overflow are faults, as the user would expect of a calculator.
    if (!std::isfinite(result))
        throw ECalcError(QStringLiteral("Invalid floating point operation"));
    return result;
}

bool EvaluateFormula(const QString &text, long double &value)
{
    // An empty text is refused before any parsing.
    if (text.isEmpty())
        return false;
    // This object has no variables, so any name that is not a function refuses the formula.
    TCalcExpress calc;
    calc.SetFormula(text);
    try {
        value = calc.Evaluate();
        return true;
    } catch (const ETessaly &) {
        // Both a refused formula and an arithmetic fault arrive here as ECalcError, an ETessaly;
        // value is then left unchanged.
        return false;
    }
}
