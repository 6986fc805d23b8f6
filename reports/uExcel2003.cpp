/*
 * Builds an XML Spreadsheet 2003 workbook in memory and writes it as one file. The export keeps
 * worksheets; a worksheet keeps rows and columns; a row keeps its cells. Each cell carries a style
 * as text such as "HAlign: Center; fontstyle: Bold". TExcel2003Style parses that text and renders
 * it as XML, and the export gives every distinct rendering an ID. SaveToFile calls DocumentXML,
 * which first rebuilds the style list by walking every cell, then writes the worksheets, whose
 * cells only look up IDs that already exist.
 */
#include "uExcel2003.h"

#include "TessalyError.h"
#include "WholeFile.h"
#include "uHelpers.h"

#include <QSaveFile>
#include <QStringEncoder>

#include <cmath>

namespace {

// Every line the document writes ends in CR LF.
const QString kCrLf = QStringLiteral("\r\n");

// Index 0, the empty name, is the all-sides entry: the key "Borders" has no ".<side>" part, so
// key.mid(8) is empty and matches it. The other indexes match the order of the Borders array that
// Render walks.
const char *const kBorderPositions[] = {"", "Top", "Left", "Bottom", "Right", "DiagonalLeft", "DiagonalRight"};
// The position in this table is the LineStyle stored in a border, and Render maps it back to the
// same name.
const char *const kLineStyles[] = {"Continuous", "Dot", "DashDot", "DashDotDot", "SlantDashDot"};
const char *const kVAligns[] = {"Top", "Center", "Bottom", "Justify", "Distributed"};
const char *const kHAligns[] = {"Left", "Center", "Right"};
// This table is parallel to kVAligns, as kHAlignFlags is to kHAligns. Render's loops of 5 and 3
// rely on those sizes.
const TExcel2003Style::Flag kVAlignFlags[] = {TExcel2003Style::VTop, TExcel2003Style::VCenter, TExcel2003Style::VBottom,
                                              TExcel2003Style::VJustify, TExcel2003Style::VDistributed};
const TExcel2003Style::Flag kHAlignFlags[] = {TExcel2003Style::HLeft, TExcel2003Style::HCenter,
                                              TExcel2003Style::HRight};

// Maps one word of a "fontstyle" value to the flag it sets.
struct FontWord
{
    const char *word;
    TExcel2003Style::Flag flag;
};
const FontWord kFontWords[] = {
    {"Bold", TExcel2003Style::Bold},
    {"Italic", TExcel2003Style::Italic},
    {"StrikeThrough", TExcel2003Style::StrikeThrough},
    {"UnderlineAccounting", TExcel2003Style::UnderlineAccounting},
    {"UnderlineSingle", TExcel2003Style::UnderlineSingle},
    {"UnderlineDouble", TExcel2003Style::UnderlineDouble},
    {"Superscript", TExcel2003Style::Superscript},
    {"Subscript", TExcel2003Style::Subscript},
};

// A case-insensitive linear search that answers the first matching index, or -1 when nothing
// matches.
template <size_t N>
int indexIn(const char *const (&table)[N], const QString &text)
{
    for (size_t i = 0; i < N; ++i)
        if (SameTextIgnoringCase(text, table[i]))
            return int(i);
    return -1;
}

// Only space and tab count as blanks, so line breaks inside a value survive trimming.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

QString trimRightBlanks(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlank(s.at(e - 1)))
        --e;
    return s.left(e);
}

// The text between the opening quote and its closing partner; a doubled
// quote inside stands for one.
QString unquote(const QString &s)
{
    // The caller must pass a non-empty text that starts with the quote. With no closing quote, the
    // rest of the text is kept. For example, 'It''s' gives It's.
    const QChar quote = s.at(0);
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s.at(i) == quote) {
            if (i + 1 < s.size() && s.at(i + 1) == quote) {
                out += quote;
                ++i;
                continue;
            }
            break;
        }
        out += s.at(i);
    }
    return out;
}

// Accepts base-10 integers only, so "2.5" or "abc" fails. QString::toInt leaves 0 in value on
// failure.
bool parseWholeNumber(const QString &s, int &value)
{
    bool ok = false;
    value = s.toInt(&ok, 10);
    return ok;
}

// Drops what XML 1.0 does not allow in a document at all (most control
// characters, unpaired surrogates, U+FFFE and U+FFFF): one such character in
// a feedstock name would make the whole workbook unreadable.
QString withoutForbiddenCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A high surrogate followed by a low one is a valid pair and is copied whole. Only lone
        // halves are dropped below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Tab, LF and CR are the only control characters XML allows, so they are kept.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += c;
    }
    return out;
}

// Sheet names, number formats and font families are the caller's texts: a
// quote or an ampersand in one must not end the attribute early.
QString escapeAttribute(const QString &value)
{
    // The ampersand is replaced first, so the entities added after it are not escaped again. Tab,
    // LF and CR become character references because a parser would turn them into plain spaces
    // inside an attribute.
    QString s = withoutForbiddenCharacters(value);
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    s.replace(u'\t', QStringLiteral("&#9;"));
    s.replace(u'\n', QStringLiteral("&#10;"));
    s.replace(u'\r', QStringLiteral("&#13;"));
    return s;
}

QString attribute(const char *name, const QString &value)
{
    return u' ' + QLatin1String(name) + QStringLiteral("=\"") + escapeAttribute(value) + u'"';
}

QString escapeText(const QString &text)
{
    QString s = withoutForbiddenCharacters(text);
    // CR LF is replaced before a lone CR; otherwise one CR LF would become two line breaks. Each
    // break is then written as &#10; so the cell keeps it.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    s.replace(u'\n', QStringLiteral("&#10;"));
    return s;
}

// Style texts that differ only in case share one cache entry in StyleIndex.
QString styleKey(const QString &styleText)
{
    return styleText.toLower();
}

} // namespace

// Fifteen significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
QString Excel2003NumberText(double value)
{
    // QString::number always uses the C locale.
    return QString::number(value, 'g', 15);
}

// ---- style ------------------------------------------------------------------

TExcel2003Style::TExcel2003Style(const QString &styleText)
{
    // Each entry is "key: value". An entry without a colon has an empty value, and unknown keys
    // are ignored. Flags add up across entries, while a later FontFamily or NumberFormat replaces
    // an earlier one. For example, "fontstyle: Bold, Italic; HAlign: Center" gives Bold | Italic |
    // HCenter.
    const QStringList entries = styleText.split(u';');
    for (const QString &entry : entries) {
        const qsizetype colon = entry.indexOf(u':');
        const QString key = trimBlanks(colon < 0 ? entry : entry.left(colon));
        QString value = colon < 0 ? QString() : trimBlanks(entry.mid(colon + 1));
        // A value in single or double quotes is unquoted and then trimmed again.
        if (!value.isEmpty() && (value.at(0) == u'"' || value.at(0) == u'\''))
            value = trimBlanks(unquote(value));

        if (SameTextIgnoringCase(key, "fontstyle")) {
            const QStringList words = value.split(u',');
            for (const QString &w : words) {
                const QString word = trimBlanks(w);
                for (const FontWord &f : kFontWords)
                    if (SameTextIgnoringCase(word, f.word))
                        Flags |= f.flag;
            }
        } else if (SameTextIgnoringCase(key, "VAlign")) {
            // Naming VAlign twice sets both flags. Render then writes only the first of them in
            // table order.
            const int i = indexIn(kVAligns, value);
            if (i >= 0)
                Flags |= kVAlignFlags[i];
        } else if (SameTextIgnoringCase(key, "HAlign")) {
            const int i = indexIn(kHAligns, value);
            if (i >= 0)
                Flags |= kHAlignFlags[i];
        } else if (SameTextIgnoringCase(key, "WrapText")) {
            // Any WrapText entry sets the flag; its value is not read.
            Flags |= WrapText;
        } else if (SameTextIgnoringCase(key, "fontFamilly")) {
            FontFamily = value;
        } else if (SameTextIgnoringCase(key, "NumberFormat")) {
            NumberFormat = value;
        } else if (SameTextIgnoringCase(key, "Borders") || SameTextIgnoringCase(key.left(8), "Borders.")) {
            const int position = indexIn(kBorderPositions, trimRightBlanks(key.mid(8)));
            const qsizetype comma = value.indexOf(u',');
            const int lineStyle = indexIn(kLineStyles, trimBlanks(comma < 0 ? value : value.left(comma)));
            const QString weightText = comma < 0 ? QString() : trimBlanks(value.mid(comma + 1));
            if (position < 0 || lineStyle < 0)
                continue;
            int weight = 1;
            if (!weightText.isEmpty() && !parseWholeNumber(weightText, weight))
                continue;
            // A weight of 0 or below is stored as given. Render treats 0 on a side as "use the
            // all-sides entry" and a negative weight as "no border here".
            Borders[size_t(position)] = {lineStyle, weight};
        }
    }
}

// Writes up to four child elements (Alignment, Borders, Font, NumberFormat), each preceded by CR
// LF. StyleID also compares these strings to decide whether two style texts are the same style.
QString TExcel2003Style::Render() const
{
    QString out;

    QString align;
    // Only the first horizontal flag found is written; Render handles the vertical flags the same
    // way.
    for (int i = 0; i < 3; ++i)
        if (Has(kHAlignFlags[i])) {
            align += attribute("ss:Horizontal", QLatin1String(kHAligns[i]));
            break;
        }
    for (int i = 0; i < 5; ++i)
        if (Has(kVAlignFlags[i])) {
            align += attribute("ss:Vertical", QLatin1String(kVAligns[i]));
            break;
        }
    if (Has(WrapText))
        align += attribute("ss:WrapText", QStringLiteral("1"));
    // mid(1) drops the leading space that attribute() puts before the first attribute.
    if (!align.isEmpty())
        out += kCrLf + QStringLiteral("  <Alignment ") + align.mid(1) + QStringLiteral("/>");

    QString borders;
    // The loop starts at Top, so the all-sides entry is never written as a position of its own.
    // For example, with "Borders: Continuous; Borders.Left: Dot, 3", Left is Dot 3. Any other side
    // still at weight 0 takes Continuous 1.
    for (int position = Top; position < BorderPositionCount; ++position) {
        TBorder border = Borders[size_t(position)];
        // The four sides fall back to the all-sides entry; the diagonals do not.
        if (border.Weight == 0 && position <= Right)
            border = Borders[AllSides];
        if (border.Weight <= 0)
            continue;
        const QString attrs = attribute("ss:Position", QLatin1String(kBorderPositions[position])) +
                              attribute("ss:LineStyle", QLatin1String(kLineStyles[border.LineStyle])) +
                              attribute("ss:Weight", QString::number(border.Weight));
        borders += QStringLiteral("    <Border ") + attrs.mid(1) + QStringLiteral("/>") + kCrLf;
    }
    if (!borders.isEmpty())
        out += kCrLf + QStringLiteral("  <Borders>") + kCrLf + borders + QStringLiteral("  </Borders>");

    QString font;
    if (!FontFamily.isEmpty())
        font += attribute("x:Family", FontFamily);
    if (Has(Bold))
        font += attribute("ss:Bold", QStringLiteral("1"));
    if (Has(Italic))
        font += attribute("ss:Italic", QStringLiteral("1"));
    if (Has(StrikeThrough))
        font += attribute("ss:StrikeThrough", QStringLiteral("1"));
    // Single wins over Double. Accounting is only appended to one of them, giving
    // "SingleAccounting" or "DoubleAccounting"; on its own it writes nothing.
    QString underline;
    if (Has(UnderlineSingle))
        underline = QStringLiteral("Single");
    else if (Has(UnderlineDouble))
        underline = QStringLiteral("Double");
    if (!underline.isEmpty())
        font += attribute("ss:Underline",
                          underline + (Has(UnderlineAccounting) ? QStringLiteral("Accounting") : QString()));
    // Superscript wins when both vertical positions are set.
    if (Has(Superscript))
        font += attribute("ss:VerticalAlign", QStringLiteral("Superscript"));
    else if (Has(Subscript))
        font += attribute("ss:VerticalAlign", QStringLiteral("Subscript"));
    if (!font.isEmpty())
        out += kCrLf + QStringLiteral("  <Font ") + font.mid(1) + QStringLiteral("/>");

    if (!NumberFormat.isEmpty())
        out += kCrLf + QStringLiteral("  <NumberFormat ") + attribute("ss:Format", NumberFormat).mid(1) +
               QStringLiteral("/>");

    // Drops the CR LF in front of the first element; a style with nothing set renders as "".
    return out.mid(2);
}

// ---- cells ------------------------------------------------------------------

TExcel2003Cell::TExcel2003Cell(TExcel2003Row *row, const QString &styleText) : Row(row), StyleText(styleText)
{
}

// A count of 0 or below is ignored, so the earlier MergeCount stays.
void TExcel2003Cell::SetMergeAcross(int n)
{
    if (n > 0)
        MergeCount = n;
}

// Answers null for a cell detached from its row or a row detached from its worksheet; such a cell
// then gets no style.
TExcel2003Export *TExcel2003Cell::Export() const
{
    if (!Row || !Row->Worksheet)
        return nullptr;
    return Row->Worksheet->Export;
}

void TExcel2003Cell::RegisterStyle() const
{
    if (TExcel2003Export *e = Export(); e && !StyleText.isEmpty())
        e->RegisterStyle(StyleText);
}

// Looks up without registering, so it relies on StylesXML having registered this text first. A
// text that was never registered gets no StyleID attribute.
QString TExcel2003Cell::StyleAttributeXML() const
{
    TExcel2003Export *e = Export();
    if (!e || StyleText.isEmpty())
        return {};
    const QString id = e->StyleID(StyleText, false);
    return id.isEmpty() ? QString() : attribute("ss:StyleID", id);
}

QString TExcel2003Cell::DataXML() const
{
    // Both the base cell and a non-finite float write this empty string.
    return QStringLiteral("<Data ss:Type=\"String\"></Data>");
}

QString TExcel2003Cell::XML() const
{
    // MergeCount counts every cell the merge spans, but the format counts only the extra ones.
    // SetMergeAcross(3) therefore writes ss:MergeAcross="2", and a count of 1 writes nothing.
    const QString merge = MergeCount >= 2 ? attribute("ss:MergeAcross", QString::number(MergeCount - 1)) : QString();
    return QStringLiteral("<Cell") + merge + StyleAttributeXML() + u'>' + DataXML() + QStringLiteral("</Cell>") + kCrLf;
}

TExcel2003CellString::TExcel2003CellString(TExcel2003Row *row, const QString &text, const QString &styleText)
    : TExcel2003Cell(row, styleText), Text(text)
{
}

QString TExcel2003CellString::DataXML() const
{
    return QStringLiteral("<Data ss:Type=\"String\">") + escapeText(Text) + QStringLiteral("</Data>");
}

TExcel2003CellFloat::TExcel2003CellFloat(TExcel2003Row *row, double value, const QString &styleText)
    : TExcel2003Cell(row, styleText), Value(value)
{
}

QString TExcel2003CellFloat::DataXML() const
{
    // A spreadsheet program refuses a whole workbook over a NaN or an
    // infinity in a number cell; such a value is left blank.
    if (!std::isfinite(Value))
        return TExcel2003Cell::DataXML();
    return QStringLiteral("<Data ss:Type=\"Number\">") + Excel2003NumberText(Value) + QStringLiteral("</Data>");
}

// ---- rows, columns, worksheets ------------------------------------------------

TExcel2003Row::TExcel2003Row(TExcel2003Worksheet *worksheet) : Worksheet(worksheet)
{
}

TExcel2003CellString *TExcel2003Row::AddString(const QString &text, const QString &styleText)
{
    // The cell is returned so the caller can, for example, set a merge on it.
    auto *cell = new TExcel2003CellString(this, text, styleText);
    Cells.emplace_back(cell);
    return cell;
}

TExcel2003CellFloat *TExcel2003Row::AddFloat(double value, const QString &styleText)
{
    auto *cell = new TExcel2003CellFloat(this, value, styleText);
    Cells.emplace_back(cell);
    return cell;
}

void TExcel2003Row::Clear()
{
    Cells.clear();
    // A Height of -1 means the row fits its own height; XML() writes a fixed height only for
    // values of 0 and above.
    Height = -1;
}

void TExcel2003Row::RegisterStyles() const
{
    for (const auto &cell : Cells)
        cell->RegisterStyle();
}

QString TExcel2003Row::XML() const
{
    QString out;
    // AutoFitHeight="0" keeps the spreadsheet program from resizing a row that has a fixed height.
    if (Height >= 0)
        out = QStringLiteral("   <Row") + attribute("ss:AutoFitHeight", QStringLiteral("0")) +
              attribute("ss:Height", Excel2003NumberText(Height)) + u'>' + kCrLf;
    else
        out = QStringLiteral("   <Row>") + kCrLf;
    for (const auto &cell : Cells)
        out += QStringLiteral("    ") + cell->XML();
    out += QStringLiteral("   </Row>") + kCrLf;
    return out;
}

TExcel2003Column::TExcel2003Column(TExcel2003Worksheet *worksheet) : Worksheet(worksheet)
{
}

QString TExcel2003Column::XML() const
{
    if (!Worksheet)
        return {};
    // A Width below 0 means the worksheet's DefaultColumnWidth.
    const double width = Width >= 0 ? Width : Worksheet->DefaultColumnWidth;
    return QStringLiteral("   <Column") + attribute("ss:Width", Excel2003NumberText(width)) + QStringLiteral("/>") +
           kCrLf;
}

TExcel2003Worksheet::TExcel2003Worksheet(TExcel2003Export *exportOwner, const QString &name)
    : Export(exportOwner), Name(name)
{
    if (Export)
        Export->Worksheets.emplace_back(this);
    // N counts the sheets including this one, so the third sheet becomes "Sheet3". A sheet with no
    // export becomes "Sheet1".
    if (Name.isEmpty())
        Name = QStringLiteral("Sheet") + QString::number(Export ? Export->Worksheets.size() : 1);
}

TExcel2003Row *TExcel2003Worksheet::AddRow()
{
    Rows.push_back(std::make_unique<TExcel2003Row>(this));
    return Rows.back().get();
}

TExcel2003Column *TExcel2003Worksheet::AddColumn()
{
    Columns.push_back(std::make_unique<TExcel2003Column>(this));
    return Columns.back().get();
}

void TExcel2003Worksheet::Clear()
{
    Rows.clear();
    Columns.clear();
    Name.clear();
}

void TExcel2003Worksheet::RegisterStyles() const
{
    for (const auto &row : Rows)
        row->RegisterStyles();
}

QString TExcel2003Worksheet::XML() const
{
    QString out =
        QStringLiteral(" <Worksheet") + attribute("ss:Name", Name) + u'>' + kCrLf + QStringLiteral("  <Table>") + kCrLf;
    // Columns are written before rows inside Table.
    for (const auto &column : Columns)
        out += column->XML();
    for (const auto &row : Rows)
        out += row->XML();
    out += QStringLiteral("  </Table>") + kCrLf + QStringLiteral(" </Worksheet>") + kCrLf;
    return out;
}

// ---- workbook -----------------------------------------------------------------

TExcel2003Export::~TExcel2003Export()
{
    Clear();
}

void TExcel2003Export::Clear()
{
    Worksheets.clear();
    ClearStyles();
}

void TExcel2003Export::ClearStyles()
{
    Styles.clear();
    StyleIndex.clear();
}

TExcel2003Worksheet *TExcel2003Export::AddWorksheet(const QString &name)
{
    // The worksheet appends itself to Worksheets, which then owns it.
    return new TExcel2003Worksheet(this, name);
}

QString TExcel2003Export::StyleID(const QString &styleText, bool doRegister)
{
    // IDs are "s" plus the style's index plus 21, so the first style is s21.
    const auto idOf = [](qsizetype index) { return u's' + QString::number(index + 21); };
    const QString key = styleKey(styleText);
    if (const auto it = StyleIndex.constFind(key); it != StyleIndex.constEnd())
        return idOf(*it);

    auto style = std::make_unique<TExcel2003Style>(styleText);
    const QString rendering = style->Render();
    // A new text whose rendering equals that of a registered style shares its ID. For example,
    // "HAlign:Center;fontstyle:Bold" and "fontstyle: bold; HAlign: center" both end up as one
    // style.
    for (size_t i = 0; i < Styles.size(); ++i) {
        if (Styles[i]->Render() == rendering) {
            StyleIndex.insert(key, int(i));
            return idOf(qsizetype(i));
        }
    }
    // A text with no matching rendering gets an empty ID when registering is off.
    if (!doRegister)
        return {};
    Styles.push_back(std::move(style));
    const int index = int(Styles.size()) - 1;
    StyleIndex.insert(key, index);
    return idOf(index);
}

QString TExcel2003Export::StylesXML()
{
    // The style list is rebuilt on every call from a walk of all cells. IDs therefore follow the
    // order of first use: the first styled cell of the first sheet gets s21.
    ClearStyles();
    for (const auto &sheet : Worksheets)
        sheet->RegisterStyles();
    // With no styles, no Styles element is written at all.
    if (Styles.empty())
        return {};
    QString out = QStringLiteral("<Styles>") + kCrLf;
    for (size_t i = 0; i < Styles.size(); ++i)
        out += QStringLiteral("<Style") + attribute("ss:ID", u's' + QString::number(i + 21)) + u'>' + kCrLf +
               Styles[i]->Render() + kCrLf + QStringLiteral("</Style>") + kCrLf;
    out += QStringLiteral("</Styles>") + kCrLf;
    return out;
}

QString TExcel2003Export::WorksheetsXML() const
{
    QString out;
    for (const auto &sheet : Worksheets)
        out += sheet->XML();
    return out;
}

QString TExcel2003Export::DocumentXML()
{
    const QString header = QStringLiteral("<?xml version=\"1.0\"?>") + kCrLf +
                           QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>") + kCrLf +
                           QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"") + kCrLf +
                           QStringLiteral(" xmlns:o=\"urn:schemas-microsoft-com:office:office\"") + kCrLf +
                           QStringLiteral(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"") + kCrLf +
                           QStringLiteral(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"") + kCrLf +
                           QStringLiteral(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">") + kCrLf;
    // Built in its own statement because the operands of + may be evaluated in any order.
    // StylesXML must run before WorksheetsXML, whose cells only look IDs up.
    const QString styles = StylesXML();
    return header + styles + WorksheetsXML() + QStringLiteral("</Workbook>");
}

void TExcel2003Export::SaveToFile(const QString &fileName)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    // The XML declaration names no encoding, so the FF FE byte order mark tells the reader the
    // text is UTF-16 little-endian.
    QByteArray bytes("\xFF\xFE", 2);
    bytes += encoder.encode(DocumentXML());
    // Written to a temporary file and renamed, so a failed export leaves an
    // earlier workbook of that name intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    // A short write reports the file's error text. Otherwise CommitWholeFile's answer is used, and
    // an empty answer counts as success. Either failure raises EInOutError.
    const QString reason = file.write(bytes) == bytes.size() ? CommitWholeFile(file) : file.errorString();
    if (!reason.isEmpty())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, reason));
}
