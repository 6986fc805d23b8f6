/*
 * Checks a defaults XML document against the rules its loader relies on, and returns each problem
 * with the file line it concerns. Run parses the bytes with TSimpleXml, then reads them again with
 * QXmlStreamReader to learn where each start tag ends. It pairs the two readings by visiting the
 * elements in document order. Each <version> under the first <versions> is then checked: CheckMaps
 * records each value list's item count, and the lookup, module and chain checks test key indexes
 * against those counts and test reference fields against the number of References lines. Problems
 * collect in one list, which is sorted by line before it is returned.
 */
#include "DefaultsLint.h"

#include "SimpleXml.h"
#include "uDefaults.h"
#include "uHelpers.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Value lists named by the fields of property-default keys and of chain keys.
const char *const kPropKeyLists[] = {"Country", "FuelTypeProduced", "FeedstockType", "convproduct", "processType"};
// Entry k names the list that field k of a key indexes; CheckProp reads at most five fields and
// CheckChains at most four, which keeps both inside these arrays.
const char *const kChainKeyLists[] = {"FuelTypeProduced", "Country", "FeedstockType", "ProcessType"};

// Properties whose value list is not named like the property.
const std::pair<const char *, const char *> kListAliases[] = {{"CountryOrigin", "Country"}};

// Only space and tab count as blanks; line breaks are handled by RawLines instead.
bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool HasBlank(const QString &text)
{
    return std::any_of(text.begin(), text.end(), IsBlank);
}

// The pattern allows at most nine digits after an optional sign, so toInt cannot overflow: the
// largest accepted value, 999999999, is below 2^31. Surrounding blanks are rejected, so callers
// that tolerate them trim first. On failure value is left unchanged, which CheckVersion relies on
// to keep its defaults.
bool WholeNumber(const QString &text, int &value)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!re.match(text).hasMatch())
        return false;
    value = text.toInt();
    return true;
}

// Lines of an element text as the loader splits them (a final line break adds none).
QStringList RawLines(const QString &text)
{
    // CRLF is replaced before lone CR, so one CRLF becomes one line break, not two. For "a\r\nb\r"
    // the text becomes "a\nb\n" and splits into "a", "b" and "", and the trailing empty piece is
    // dropped. An empty text yields no lines rather than one empty line.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.isEmpty())
        return {};
    QStringList lines = t.split(QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

// Holds the state of one lint run; Run fills m_lines before any check reads it, and every check
// appends to m_problems through Problem.
class TLinter
{
public:
    TLinter(int major, int minor) : m_major(major), m_minor(minor) {}

    QList<TLintProblem> Run(const QByteArray &data);

private:
    struct TListInfo
    {
        int Count = 0;
    };
    using TLists = QHash<QString, TListInfo>; // by lower-case name

    void Problem(int line, const QString &message) { m_problems.append({line, message}); }
    int LineOf(const TSimpleXmlElem *elem) const { return m_lines.value(elem, 0); }
    QList<const TSimpleXmlElem *> Children(const TSimpleXmlElem *elem, const char *name) const;

    // The lines of the element's text with their line numbers in the file;
    // blank and indented lines are reported here and left out.
    QList<std::pair<int, QString>> TextLines(const TSimpleXmlElem *elem);
    // The "key=value" lines of the element's text; a line without "=" or with
    // a blank in its key is reported.
    struct TKeyedLine
    {
        int Line;
        QString Key;
        QString Value;
    };
    QList<TKeyedLine> KeyedLines(const TSimpleXmlElem *elem);
    void CheckVersion(const TSimpleXmlElem *version);
    void CheckMaps(const TSimpleXmlElem *maps, TLists &lists);
    void CheckLookups(const TSimpleXmlElem *lookups, const TLists &lists, int references);
    void CheckModules(const TSimpleXmlElem *modules, const TLists &lists, int references);
    void CheckProp(const TSimpleXmlElem *prop, const TLists &lists, int references);
    void CheckChains(const TSimpleXmlElem *chains, const TLists &lists);
    void CheckIndex(int line, const QString &field, const QString &list, const TLists &lists, bool anyAllowed);
    void CheckReference(int line, const QString &field, int references);
    void CheckCommaList(const TSimpleXmlElem *elem, const char *attribute);
    void CheckListValue(int line, const QString &value, const QString &propName, const TLists &lists);

    // The program version that each version's MinAppVersionMajor and MinAppVersionMinor are
    // compared against.
    int m_major;
    int m_minor;
    // The line where each element's start tag ends, filled by Run.
    QHash<const TSimpleXmlElem *, int> m_lines;
    QList<TLintProblem> m_problems;
    // Maps each version ident to the line where it first appeared; it is shared across all
    // versions of the run so that repeats are caught.
    QHash<QString, int> m_versionIdents;
};

QList<const TSimpleXmlElem *> TLinter::Children(const TSimpleXmlElem *elem, const char *name) const
{
    QList<const TSimpleXmlElem *> out;
    // A null element yields no children, so callers may pass the result of FindChild without
    // testing it.
    for (int i = 0; elem && i < elem->ChildCount(); ++i)
        if (SameTextIgnoringAsciiCase(elem->Child(i)->Name(), QString::fromLatin1(name)))
            out.append(elem->Child(i));
    return out;
}

QList<std::pair<int, QString>> TLinter::TextLines(const TSimpleXmlElem *elem)
{
    QList<std::pair<int, QString>> out;
    const QStringList lines = RawLines(elem->Text());
    for (int i = 0; i < lines.size(); ++i) {
        // Line i of the text is counted i lines below the line where the start tag ends; this
        // holds because RawLines splits on every line-break form.
        const int line = LineOf(elem) + i;
        const QString &text = lines.at(i);
        // A line of only blanks is reported and skipped, as is a line that starts with a blank, so
        // neither reaches the key or item checks.
        if (TrimBlanks(text).isEmpty())
            Problem(line, QStringLiteral("blank line inside <%1>: it shifts the lines after it").arg(elem->Name()));
        else if (IsBlank(text.at(0)))
            Problem(line, QStringLiteral("indented line inside <%1>").arg(elem->Name()));
        else
            out.append({line, text});
    }
    return out;
}

QList<TLinter::TKeyedLine> TLinter::KeyedLines(const TSimpleXmlElem *elem)
{
    QList<TKeyedLine> out;
    for (const auto &[line, text] : TextLines(elem)) {
        // Only the first "=" splits the line, so a value may itself contain "=".
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0) {
            Problem(line, QStringLiteral("line without \"=\" inside <%1>").arg(elem->Name()));
            continue;
        }
        const QString key = text.left(eq);
        // A key with a blank is reported but still returned, so its fields are checked too.
        if (HasBlank(key))
            Problem(line, QStringLiteral("blank inside the key \"%1\"").arg(key));
        out.append({line, key, text.mid(eq + 1)});
    }
    return out;
}

void TLinter::CheckCommaList(const TSimpleXmlElem *elem, const char *attribute)
{
    if (HasBlank(elem->Attribute(QLatin1String(attribute))))
        Problem(LineOf(elem), QStringLiteral("blank inside the list \"%1\"").arg(QLatin1String(attribute)));
}

void TLinter::CheckIndex(int line, const QString &field, const QString &list, const TLists &lists, bool anyAllowed)
{
    int index = 0;
    // With anyAllowed, "*" and an empty field stand for any item and pass; any other non-number is
    // reported.
    if (!WholeNumber(field, index)) {
        if (!anyAllowed || (field != QLatin1String("*") && !field.isEmpty()))
            Problem(line, QStringLiteral("\"%1\" is not an item index of the list \"%2\"").arg(field, list));
        return;
    }
    // Lists are looked up by lower-case name, which matches how CheckMaps stores them.
    const auto it = lists.constFind(list.toLower());
    if (it == lists.constEnd()) {
        Problem(line, QStringLiteral("index %1 names the list \"%2\", which this version lacks").arg(index).arg(list));
        return;
    }
    // The valid range is 0 to Count-1: with a three-item list, "2" passes while "3" and "-1" are
    // reported.
    if (index < 0 || index >= it->Count)
        Problem(line,
                QStringLiteral("index %1 is outside the list \"%2\" (%3 items)").arg(index).arg(list).arg(it->Count));
}

void TLinter::CheckReference(int line, const QString &field, int references)
{
    int index = -1;
    // An empty reference field means no reference and is not checked.
    if (field.isEmpty())
        return;
    if (!WholeNumber(TrimBlanks(field), index)) {
        Problem(line, QStringLiteral("reference \"%1\" is not a number").arg(field));
        return;
    }
    // -1 is accepted, as well as 0 to references-1; with four References lines, "-1" and "3" pass
    // and "4" is reported.
    if (index < -1 || index >= references)
        Problem(line, QStringLiteral("reference %1 is outside the References (%2 lines)").arg(index).arg(references));
}

void TLinter::CheckListValue(int line, const QString &value, const QString &propName, const TLists &lists)
{
    // The alias table maps a property name to the list it draws from, for example CountryOrigin to
    // Country; any other property must share its list's name.
    QString list = propName;
    for (auto [prop, alias] : kListAliases)
        if (SameTextIgnoringAsciiCase(propName, QString::fromLatin1(prop)))
            list = QLatin1String(alias);
    if (!lists.contains(list.toLower()))
        return; // not a list-valued property
    int index;
    // Only numeric values are checked as indexes; a non-numeric value for a list-valued property
    // passes without a report.
    if (WholeNumber(value, index))
        CheckIndex(line, value, list, lists, false);
}

void TLinter::CheckMaps(const TSimpleXmlElem *maps, TLists &lists)
{
    static const QRegularExpression guid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // Each <map> is one value list named by its ident. Its item lines are checked one by one, and
    // its count is then taken from TDefMap.
    for (const TSimpleXmlElem *map : Children(maps, "map")) {
        const QString name = map->Attribute(QStringLiteral("ident"));
        if (name.isEmpty())
            Problem(LineOf(map), QStringLiteral("value list without a name"));
        CheckCommaList(map, "subcols");
        QHash<QString, int> seen;
        for (const auto &[line, raw] : TextLines(map)) {
            // Backslash escapes are resolved before the form is checked, so an escaped line break
            // appears here as a real one.
            const QString text = UnescapeText(raw, QLatin1Char('\\'));
            if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
                Problem(line, QStringLiteral("an escaped line break splits this item into two lines"));
                continue;
            }
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? text : text.left(eq);
            // The character right after the first "=" must be "|", so a valid line is a GUID
            // followed by "=|" and the item fields.
            if (eq < 0 || !guid.match(key).hasMatch() || text.mid(eq + 1, 1) != QLatin1String("|")) {
                Problem(line, QStringLiteral("item line is not of the form GUID=|Item|..."));
                continue;
            }
            // GUIDs are compared in upper case, so two spellings that differ only in letter case
            // count as duplicates.
            const auto first = seen.constFind(key.toUpper());
            if (first != seen.constEnd())
                Problem(line, QStringLiteral("duplicate GUID %1 (first on line %2)").arg(key).arg(*first));
            else
                seen.insert(key.toUpper(), line);
        }
        // The item count as the program reads it.
        TDefMap loaded;
        // Counting with TDefMap means the index checks use the count the program reads, even for
        // maps with lines reported above.
        loaded.LoadFromXML(map);
        // When two maps share a name, the first one's count is kept.
        if (!lists.contains(name.toLower()))
            lists.insert(name.toLower(), {int(loaded.Count())});
    }
}

void TLinter::CheckLookups(const TSimpleXmlElem *lookups, const TLists &lists, int references)
{
    // FilterLists names, in order, the list that each comma field of a lookup key indexes.
    for (const TSimpleXmlElem *lookup : Children(lookups, "lookup")) {
        CheckCommaList(lookup, "FilterLists");
        TAString filters;
        SplitText(lookup->Attribute(QStringLiteral("FilterLists")), QLatin1Char(','), filters);
        for (const auto &[line, key, value] : KeyedLines(lookup)) {
            // A key may hold several alternatives separated by ";", and each is checked on its
            // own.
            for (const QString &alternative : key.split(QLatin1Char(';'))) {
                const QStringList fields = alternative.split(QLatin1Char(','));
                // Fields beyond the FilterLists entries are reported and are not index-checked.
                if (fields.size() > filters.size())
                    Problem(line, QStringLiteral("key \"%1\" has more fields than FilterLists").arg(alternative));
                for (int k = 0; k < fields.size() && k < filters.size(); ++k)
                    CheckIndex(line, fields.at(k), filters.at(k), lists, true);
            }
            // In the value, the second "|"-separated part is a reference; for "5|2" the reference
            // is "2".
            const QStringList parts = value.split(QLatin1Char('|'));
            if (parts.size() > 1)
                CheckReference(line, parts.at(1), references);
        }
    }
}

void TLinter::CheckProp(const TSimpleXmlElem *prop, const TLists &lists, int references)
{
    // The ident names the list for a property without columns; a cols attribute instead gives one
    // list name per cell.
    const QString name = prop->Attribute(QStringLiteral("ident"));
    CheckCommaList(prop, "cols");
    TAString cols;
    SplitText(prop->Attribute(QStringLiteral("cols")), QLatin1Char(','), cols);
    for (const auto &[line, key, value] : KeyedLines(prop)) {
        for (const QString &alternative : key.split(QLatin1Char(';'))) {
            const QStringList fields = alternative.split(QLatin1Char(','));
            // Every alternative is still index-checked, up to five fields, even when its field
            // count is reported.
            if (fields.size() < 3 || fields.size() > 5)
                Problem(line, QStringLiteral("key \"%1\" needs three to five fields").arg(alternative));
            for (int k = 0; k < fields.size() && k < 5; ++k)
                CheckIndex(line, fields.at(k), QLatin1String(kPropKeyLists[k]), lists, true);
        }
        const QStringList rows = value.split(QLatin1Char(';'));
        for (const QString &row : rows) {
            // Without cols the whole row is one cell; with cols it is split at commas, and an
            // empty row is not reported for its cell count.
            const QStringList cells = cols.isEmpty() ? QStringList{row} : row.split(QLatin1Char(','));
            if (!cols.isEmpty() && !row.isEmpty() && cells.size() > cols.size())
                Problem(line, QStringLiteral("row \"%1\" has more cells than columns").arg(row));
            for (int c = 0; c < cells.size(); ++c) {
                const QStringList parts = cells.at(c).split(QLatin1Char('|'));
                // In a cell the third "|"-separated part is the reference, unlike lookups, where
                // it is the second.
                if (parts.size() > 2)
                    CheckReference(line, parts.at(2), references);
                const QString cellValue = DecodeCell(cells.at(c)).Value;
                // Cells beyond the named columns get an empty list name.
                CheckListValue(line, cellValue, cols.isEmpty() ? name : (c < cols.size() ? cols.at(c) : QString()),
                               lists);
            }
        }
    }
}

void TLinter::CheckModules(const TSimpleXmlElem *modules, const TLists &lists, int references)
{
    for (const TSimpleXmlElem *module : Children(modules, "module"))
        for (const TSimpleXmlElem *values : Children(module, "values")) {
            int number = 0;
            if (!WholeNumber(values->Attribute(QStringLiteral("ident")), number) || number < 1)
                Problem(LineOf(values), QStringLiteral("value set number must be 1, 2, ..."));
            for (const TSimpleXmlElem *prop : Children(values, "prop"))
                CheckProp(prop, lists, references);
        }
}

void TLinter::CheckChains(const TSimpleXmlElem *chains, const TLists &lists)
{
    CheckCommaList(chains, "modules");
    TDefChains loaded;
    // The module count comes from loading the element with TDefChains, not from the modules
    // attribute text.
    loaded.LoadFromXML(chains);
    const int moduleCount = int(loaded.Modules.size());
    for (const auto &[line, key, text] : KeyedLines(chains)) {
        const QStringList fields = key.split(QLatin1Char(','));
        if (fields.size() != 4)
            Problem(line, QStringLiteral("key \"%1\" needs four fields").arg(key));
        for (int k = 0; k < fields.size() && k < 4; ++k)
            CheckIndex(line, fields.at(k), QLatin1String(kChainKeyLists[k]), lists, true);
        QString value = text;
        // Any text up to the first ":" is skipped; the rest is a comma list of module indexes.
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            value = value.mid(colon + 1);
        for (const QString &field : value.split(QLatin1Char(','))) {
            int index = 0;
            // Each index must lie in 0 to moduleCount-1. For "x:0,2" with two modules, "2" is
            // reported. An empty value is reported too, because its single empty field is not a
            // number.
            if (!WholeNumber(TrimBlanks(field), index) || index < 0 || index >= moduleCount)
                Problem(line, QStringLiteral("module index \"%1\" is outside the chain modules (%2)")
                                  .arg(field)
                                  .arg(moduleCount));
        }
    }
}

void TLinter::CheckVersion(const TSimpleXmlElem *version)
{
    const int line = LineOf(version);
    const QString ident = version->Attribute(QStringLiteral("ident"));
    static const QRegularExpression stamp(QStringLiteral("^[0-9]{14}$"));
    // The ident must be exactly 14 digits, and StampToDate must not return 0 for it.
    if (!stamp.match(ident).hasMatch() || StampToDate(ident) == 0)
        Problem(line, QStringLiteral("version ident \"%1\" is not a 14-digit time stamp").arg(ident));
    if (m_versionIdents.contains(ident))
        Problem(line, QStringLiteral("version ident %1 also on line %2").arg(ident).arg(m_versionIdents.value(ident)));
    else
        m_versionIdents.insert(ident, line);

    // An absent attribute leaves the minimum at 1.0; a value that fails to parse is reported and
    // also leaves its default.
    int needMajor = 1;
    int needMinor = 0;
    for (auto [attr, target] :
         {std::pair{"MinAppVersionMajor", &needMajor}, std::pair{"MinAppVersionMinor", &needMinor}}) {
        if (!version->HasAttribute(QLatin1String(attr)))
            continue;
        if (!WholeNumber(TrimBlanks(version->Attribute(QLatin1String(attr))), *target))
            Problem(line, QStringLiteral("%1 is not a whole number").arg(QLatin1String(attr)));
    }
    // Versions are compared as major*1000+minor in 64 bits, so nine-digit majors cannot overflow.
    // Needing 2.5 gives 2005, which exceeds 2004 for a program at 2.4, so it is reported.
    if (qint64(needMajor) * 1000 + needMinor > qint64(m_major) * 1000 + m_minor)
        Problem(line, QStringLiteral("needs program %1.%2, newer than this one (%3.%4)")
                          .arg(needMajor)
                          .arg(needMinor)
                          .arg(m_major)
                          .arg(m_minor));

    int references = 0;
    if (const TSimpleXmlElem *refs = version->FindChild(QStringLiteral("References"))) {
        // TextLines runs here only to report blank and indented References lines; the count comes
        // from TDefVersion. Without a References element the count stays 0, so any reference other
        // than -1 is reported.
        TextLines(refs);
        TDefVersion loaded;
        loaded.LoadFromXML(version);
        references = int(loaded.References.size());
    }
    TLists lists;
    // Maps must be checked first, because lists is filled only there and the later checks read it.
    CheckMaps(version->FindChild(QStringLiteral("maps")), lists);
    if (const TSimpleXmlElem *lookups = version->FindChild(QStringLiteral("lookups")))
        CheckLookups(lookups, lists, references);
    if (const TSimpleXmlElem *modules = version->FindChild(QStringLiteral("modules")))
        CheckModules(modules, lists, references);
    if (const TSimpleXmlElem *chains = version->FindChild(QStringLiteral("chains")))
        CheckChains(chains, lists);
}

QList<TLintProblem> TLinter::Run(const QByteArray &data)
{
    TSimpleXml doc;
    try {
        // A parse failure ends the run with one problem. Its line is taken from "line N" in the
        // message, or is 0 if the message holds none.
        doc.LoadFromBytes(data);
    } catch (const ETessaly &e) {
        static const QRegularExpression lineRe(QStringLiteral("line (\\d+)"));
        const auto m = lineRe.match(e.message());
        return {{m.hasMatch() ? m.captured(1).toInt() : 0, e.message()}};
    }

    // Where each element's start tag ends, which is where its text begins.
    // Both readers see the elements in the same order.
    QList<int> tagLines;
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            tagLines.append(int(reader.lineNumber()));
    int next = 0;
    // The numbering visits an element before its children, the same order in which the stream
    // reader met the start tags, so the k-th visited element gets the k-th recorded line. Missing
    // entries fall back to 0.
    std::function<void(const TSimpleXmlElem *)> number = [&](const TSimpleXmlElem *elem) {
        m_lines.insert(elem, tagLines.value(next++, 0));
        for (int i = 0; i < elem->ChildCount(); ++i)
            number(elem->Child(i));
    };
    number(doc.Root());

    const TSimpleXmlElem *root = doc.Root();
    if (!SameTextIgnoringAsciiCase(root->Name(), TDefDefaults::ClassTagName())) {
        Problem(LineOf(root), QStringLiteral("the root element is not <VYK>"));
        return m_problems;
    }
    const auto versionsList = Children(root, "versions");
    if (versionsList.isEmpty())
        Problem(LineOf(root), QStringLiteral("no <versions> element"));
    // Only the first <versions> element is checked; later ones are only reported.
    for (int i = 1; i < versionsList.size(); ++i)
        Problem(LineOf(versionsList.at(i)), QStringLiteral("a second <versions> element is ignored"));
    if (!versionsList.isEmpty()) {
        const auto versions = Children(versionsList.first(), "version");
        if (versions.isEmpty())
            Problem(LineOf(versionsList.first()), QStringLiteral("no <version> element"));
        for (const TSimpleXmlElem *version : versions)
            CheckVersion(version);
    }
    // The stable sort orders problems by line and keeps the report order of problems on the same
    // line.
    std::stable_sort(m_problems.begin(), m_problems.end(),
                     [](const TLintProblem &a, const TLintProblem &b) { return a.Line < b.Line; });
    return m_problems;
}

} // namespace

QList<TLintProblem> LintDefaultsText(const QByteArray &data, int programMajor, int programMinor)
{
    // A fresh TLinter per call keeps problems and seen idents from carrying over between runs.
    return TLinter(programMajor, programMinor).Run(data);
}

QList<TLintProblem> LintDefaultsFile(const QString &fileName, int programMajor, int programMinor)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {{0, QStringLiteral("cannot read the file: %1").arg(file.errorString())}};
    return LintDefaultsText(file.readAll(), programMajor, programMinor);
}
