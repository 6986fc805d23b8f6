/*
 * Parses a small filter language into a flat list of conditions joined by "and", and applies them
 * to the rows of a memory table through a Qt sort-filter proxy. ParseFilter runs a
 * recursive-descent parser over the text. SetFilter checks field names against an open table and
 * precompiles like patterns into a vector that parallels the conditions. filterAcceptsRow then
 * requires every condition to hold for a row. Sorting is handed to OnUserSort or, when that is
 * unset, to the table's own sort through DefaultSort.
 */
#include "MemTableFilterProxy.h"

#include "MemTable.h"
#include "MemTableModel.h"

namespace {

// Reads a filter text token by token.
class TFilterParser
{
public:
    explicit TFilterParser(const QString &text) : m_text(text) {}

    // Blank text yields no conditions, which filterAcceptsRow treats as accepting every row. Text
    // left over after the last term fails, so "a = 1 b = 2" stops after 1 and reports that "and"
    // was expected.
    std::vector<TMemTableFilterProxy::TCondition> Parse()
    {
        std::vector<TMemTableFilterProxy::TCondition> conditions;
        SkipBlanks();
        if (AtEnd())
            return conditions;
        Expression(conditions);
        if (!AtEnd())
            Fail(QStringLiteral("\"and\" expected"));
        return conditions;
    }

private:
    using TCondition = TMemTableFilterProxy::TCondition;
    using TOperator = TMemTableFilterProxy::TOperator;

    // Parentheses only group terms, and "and" is the only connective, so nested groups flatten
    // into one vector: "(a = 1 and b = 2) and c = 3" gives three conditions.
    void Expression(std::vector<TCondition> &conditions)
    {
        Term(conditions);
        while (Keyword("and"))
            Term(conditions);
    }

    void Term(std::vector<TCondition> &conditions)
    {
        if (Take(u'(')) {
            Expression(conditions);
            if (!Take(u')'))
                Fail(QStringLiteral("\")\" expected"));
            return;
        }
        TCondition c;
        c.field = Field();
        c.op = Operator();
        // "null" is tried as a keyword before a quote or number, so a bare null sets the null flag
        // and leaves the value empty; "like null" is rejected.
        if (Keyword("null")) {
            if (c.op == TOperator::Like)
                Fail(QStringLiteral("a pattern expected after \"like\""));
            c.null = true;
        } else if (Peek() == u'\'') {
            c.value = Quoted();
        } else if (c.op != TOperator::Like) {
            c.value = Number();
        } else {
            Fail(QStringLiteral("a pattern expected after \"like\""));
        }
        conditions.push_back(c);
    }

    QString Field()
    {
        if (Take(u'[')) {
            // Bracketed names may hold blanks or other characters that Word stops at. The name
            // ends at the first "]" and is trimmed, so "[ my field ]" gives "my field".
            const qsizetype end = m_text.indexOf(u']', m_pos);
            if (end < 0)
                Fail(QStringLiteral("\"]\" expected"));
            const QString name = m_text.mid(m_pos, end - m_pos).trimmed();
            m_pos = end + 1;
            SkipBlanks();
            if (name.isEmpty())
                Fail(QStringLiteral("a field name expected"));
            return name;
        }
        const QString name = Word();
        if (name.isEmpty())
            Fail(QStringLiteral("a field name expected"));
        return name;
    }

    TOperator Operator()
    {
        if (Take(u'='))
            return TOperator::Equal;
        // Both characters are compared before the position moves, so a lone "<" or ">" falls
        // through to the error.
        if (m_text.mid(m_pos, 2) == QLatin1String("<>")) {
            m_pos += 2;
            SkipBlanks();
            return TOperator::NotEqual;
        }
        if (Keyword("like"))
            return TOperator::Like;
        // Fail always throws, so no return is needed after it.
        Fail(QStringLiteral("\"=\", \"<>\" or \"like\" expected"));
    }

    // Expects Peek() to be an apostrophe. A doubled apostrophe inside the text stands for one, so
    // 'it''s' yields it's, which is the form QuotedFilterText produces.
    QString Quoted()
    {
        QString value;
        ++m_pos; // the opening apostrophe
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c != u'\'') {
                value += c;
            } else if (m_pos < m_text.size() && m_text.at(m_pos) == u'\'') {
                value += c;
                ++m_pos;
            } else {
                SkipBlanks();
                return value;
            }
        }
        Fail(QStringLiteral("the closing apostrophe is missing"));
    }

    QString Number()
    {
        const qsizetype start = m_pos;
        static const QString signs = QStringLiteral("+-.eE");
        while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || signs.contains(m_text.at(m_pos))))
            ++m_pos;
        const QString number = m_text.mid(start, m_pos - start);
        bool ok = false;
        number.toDouble(&ok);
        if (!ok) {
            m_pos = start;
            Fail(QStringLiteral("a quoted text, a number or null expected"));
        }
        SkipBlanks();
        return number;
    }

    QString Word()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
            ++m_pos;
        const QString word = m_text.mid(start, m_pos - start);
        SkipBlanks();
        return word;
    }

    // Takes the keyword when it comes next as a whole word.
    bool Keyword(const char *keyword)
    {
        // Word consumes only letters, digits and underscores, so "andx" is read as one word and
        // does not match "and". On a mismatch the position, including any blanks Word skipped, is
        // restored.
        const qsizetype start = m_pos;
        if (Word().compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
        m_pos = start;
        return false;
    }

    bool Take(QChar c)
    {
        if (Peek() != c)
            return false;
        ++m_pos;
        SkipBlanks();
        return true;
    }

    QChar Peek() const { return AtEnd() ? QChar() : m_text.at(m_pos); }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // The message reports a one-based position, while the second argument carries the zero-based
    // one.
    [[noreturn]] void Fail(const QString &what) const
    {
        throw EFilterError(QStringLiteral("Filter \"%1\": %2 at position %3").arg(m_text, what).arg(m_pos + 1),
                           int(m_pos));
    }

    // Only a reference is held, so the parser must not outlive the text. ParseFilter keeps this
    // true by using a temporary within one expression.
    const QString &m_text;
    qsizetype m_pos = 0;
};

// "%" any run of characters, "_" one character; everything else literally.
QRegularExpression LikePattern(const QString &pattern)
{
    // For example, "a_b%" becomes "a.b.*". Anchoring means the whole text must match, case is
    // ignored, and "." also matches newlines.
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'%')
            expression += QStringLiteral(".*");
        else if (c == u'_')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

bool ParseNumber(const QString &text, double &number)
{
    bool ok = false;
    number = text.trimmed().toDouble(&ok);
    return ok;
}

bool IsNumeric(TMemFieldType type)
{
    return type == TMemFieldType::Integer || type == TMemFieldType::Float;
}

} // namespace

std::vector<TMemTableFilterProxy::TCondition> ParseFilter(const QString &filter)
{
    return TFilterParser(filter).Parse();
}

QString QuotedFilterText(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Turns "[Name] DESC; Age" into Name and Age. The order suffix must follow a blank and is removed
// without regard to case. Brackets are stripped only when both are present.
QStringList SortTextFields(const QString &sortText)
{
    QStringList fields;
    for (QString part : sortText.split(u';', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        for (const char *order : {" ASC", " DESC"})
            if (part.endsWith(QLatin1String(order), Qt::CaseInsensitive))
                part.chop(qsizetype(strlen(order)));
        part = part.trimmed();
        if (part.startsWith(u'[') && part.endsWith(u']'))
            part = part.mid(1, part.size() - 2);
        if (!part.isEmpty())
            fields.append(part);
    }
    return fields;
}

TMemTableFilterProxy::TMemTableFilterProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
}

void TMemTableFilterProxy::SetTableModel(TMemTableModel *model)
{
    setSourceModel(model);
}

TMemTableModel *TMemTableFilterProxy::TableModel() const
{
    return qobject_cast<TMemTableModel *>(sourceModel());
}

TMemTable *TMemTableFilterProxy::Table() const
{
    return TableModel() ? TableModel()->table() : nullptr;
}

bool TMemTableFilterProxy::IsOpen() const
{
    return Table() && Table()->fieldCount() > 0;
}

void TMemTableFilterProxy::SetFilter(const QString &filter)
{
    // A parse error throws before any member changes, so the previous filter stays in effect.
    std::vector<TCondition> conditions = ParseFilter(filter);
    std::vector<QRegularExpression> patterns;
    for (const TCondition &c : conditions) {
        // Names are checked only when the table is open with fields. Otherwise unknown fields are
        // kept, and a condition whose field is missing later rejects every row of a present table.
        if (IsOpen() && Table()->fieldIndex(c.field) < 0)
            throw EFilterError(QStringLiteral("Filter \"%1\": no field \"%2\"").arg(filter, c.field), -1);
        // The pattern at each index belongs to the condition at the same index. Non-like
        // conditions get an empty placeholder so the indexes stay aligned.
        patterns.push_back(c.op == TOperator::Like ? LikePattern(c.value) : QRegularExpression());
    }
    m_filter = filter;
    m_conditions = std::move(conditions);
    m_patterns = std::move(patterns);
    // While filtering is off, the new filter is only stored, and it takes effect when
    // SetFiltered(true) invalidates the filter.
    if (m_filtered)
        invalidateFilter();
}

void TMemTableFilterProxy::SetFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    invalidateFilter();
}

int TMemTableFilterProxy::TableRow(int row) const
{
    // Maps a visible row to its table row, returning -1 for rows outside the proxy.
    if (row < 0 || row >= rowCount())
        return -1;
    return mapToSource(index(row, 0)).row();
}

QString TMemTableFilterProxy::FieldOfColumn(int column) const
{
    const TMemTableModel *model = TableModel();
    const int field = model ? model->fieldOfColumn(column) : -1;
    // Columns that the model maps to no field give an empty name, which sort treats as unsortable.
    return field >= 0 ? Table()->field(field).name : QString();
}

int TMemTableFilterProxy::ColumnOfField(const QString &field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (FieldOfColumn(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TMemTableFilterProxy::sort(int column, Qt::SortOrder order)
{
    const QString field = FieldOfColumn(column);
    if (field.isEmpty())
        return;
    // The table itself is sorted; the proxy keeps the table's order.
    const QString sortText = QStringLiteral("[%1] %2").arg(field, order == Qt::AscendingOrder ? "ASC" : "DESC");
    if (OnUserSort)
        OnUserSort(sortText);
    else
        DefaultSort(sortText);
}

QVariant TMemTableFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Blank vertical header text hides row numbers, while other roles pass through.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

QVariant TMemTableFilterProxy::data(const QModelIndex &index, int role) const
{
    // Tooltips show the same text as the cell's display role.
    return QSortFilterProxyModel::data(index, role == Qt::ToolTipRole ? int(Qt::DisplayRole) : role);
}

bool TMemTableFilterProxy::DefaultSort(const QString &sortText)
{
    TMemTable *table = Table();
    const QStringList fields = SortTextFields(sortText);
    if (!table || fields.isEmpty())
        return false;
    // The direction comes from the raw part at the same index. "[Name] DESC;Age" becomes
    // "Name:D;Age", and any unknown field returns false without sorting.
    const QStringList parts = sortText.split(u';', Qt::SkipEmptyParts);
    QStringList list;
    for (int i = 0; i < fields.size(); ++i) {
        if (table->fieldIndex(fields[i]) < 0)
            return false;
        const bool descending = parts.value(i).trimmed().endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive);
        list.append(descending ? fields[i] + QStringLiteral(":D") : fields[i]);
    }
    table->sort(list.join(u';'));
    return true;
}

bool TMemTableFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const TMemTable *table = Table();
    // With filtering off or no table, every row is accepted.
    if (!m_filtered || !table)
        return true;
    for (std::size_t i = 0; i < m_conditions.size(); ++i) {
        const TCondition &c = m_conditions[i];
        // A like condition matches the field's text form against the precompiled pattern at the
        // same index.
        if (c.op == TOperator::Like) {
            const int field = table->fieldIndex(c.field);
            if (field < 0 || !m_patterns[i].match(table->text(sourceRow, field)).hasMatch())
                return false;
        } else if (!Accepts(*table, sourceRow, c)) {
            return false;
        }
    }
    return true;
}

bool TMemTableFilterProxy::Accepts(const TMemTable &table, int row, const TCondition &c) const
{
    const int field = table.fieldIndex(c.field);
    if (field < 0)
        return false;
    bool equal;
    // A null condition tests only whether the cell is null. For numeric fields with a numeric
    // value, the comparison is by double, so "1.0" equals 1 and a null cell is never equal.
    // Otherwise the text is compared exactly, with case. "<>" inverts the result, so "<> 5" also
    // accepts null cells.
    if (c.null) {
        equal = table.isNull(row, field);
    } else if (double number = 0; IsNumeric(table.field(field).type) && ParseNumber(c.value, number)) {
        equal = !table.isNull(row, field) && table.value(row, field).toDouble() == number;
    } else {
        equal = table.text(row, field) == c.value;
    }
    return c.op == TOperator::Equal ? equal : !equal;
}
