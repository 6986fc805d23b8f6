// The Excel 2003 and CSV writers given hostile text: the first byte picks
// the scheme, methodology and company type of the CSV columns, the rest are
// lines of TAB-separated cell texts. The workbook must be well-formed XML
// whose string cells read back as written (where XML can carry them); each
// CSV line must read back into its columns, its text cells as written.

#include "FuzzSupport.h"
#include "uExcel2003.h"
#include "uReportMonthlyCSV.h"

#include <QXmlStreamReader>

#include <optional>

namespace {

// The fields of one CSV record, quotes undone; nullopt when it is not one
// well-formed record.
std::optional<QStringList> ParseCsvRecord(const QString &line)
{
    // Fields are built one at a time; after each field only the end of the line or a comma may
    // follow, so text after a closing quote, as in "a"b, refuses the record.
    QStringList fields;
    QString field;
    qsizetype i = 0;
    for (;;) {
        field.clear();
        // A field that opens with a quote runs to the next lone quote, and a doubled quote inside
        // stands for one quote: "a""b" gives a"b. Running off the end before the closing quote
        // refuses the line.
        if (i < line.size() && line.at(i) == u'"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    return std::nullopt;
                if (line.at(i) == u'"') {
                    if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i);
            }
        } else {
            // An unquoted field runs to the next comma and may not hold a quote, CR or LF. So a,b
            // gives two fields, a, gives "a" and an empty field, and an empty line gives one empty
            // field.
            while (i < line.size() && line.at(i) != u',') {
                if (line.at(i) == u'"' || line.at(i) == u'\r' || line.at(i) == u'\n')
                    return std::nullopt;
                field += line.at(i++);
            }
        }
        fields << field;
        if (i == line.size())
            return fields;
        if (line.at(i) != u',')
            return std::nullopt;
        ++i;
    }
}

// Text XML 1.0 carries as it is: no control characters but TAB and LF, no
// lone surrogates, no U+FFFE or U+FFFF.
bool PlainXmlText(const QString &text)
{
    // A character fails if it is a control below U+0020 other than TAB and LF (CR fails because
    // XML turns it into LF), a surrogate code, or U+FFFE or U+FFFF.
    for (const char32_t c : text.toUcs4())
        if ((c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return false;
    return true;
}

// Puts every row into one sheet as string cells with the same style, then reads every Data
// element's text in document order and compares it with the flattened input.
void CheckWorkbook(const QList<QStringList> &rows, const QString &sheetName, const QString &style)
{
    TExcel2003Export workbook;
    TExcel2003Worksheet *sheet = workbook.AddWorksheet(sheetName);
    for (const QStringList &cells : rows) {
        TExcel2003Row *row = sheet->AddRow();
        for (const QString &text : cells)
            row->AddString(text, style);
    }
    QXmlStreamReader xml(workbook.DocumentXML());
    QStringList read;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Data"))
            read << xml.readElementText();
    if (xml.hasError())
        std::fprintf(stderr, "%s\n", qPrintable(xml.errorString()));
    fuzzsupport::Require(!xml.hasError(), "the workbook is well-formed XML");
    // The input cells flattened row by row give the same order as the Data elements in the
    // document.
    QStringList written;
    for (const QStringList &cells : rows)
        written << cells;
    fuzzsupport::Require(read.size() == written.size(), "every cell is in the workbook");
    // Cells whose text XML cannot carry must still be present, which the count above checks, but
    // are not compared.
    for (qsizetype i = 0; i < read.size(); ++i)
        if (PlainXmlText(written.at(i)))
            fuzzsupport::Require(read.at(i) == written.at(i), "a cell reads back as written");
}

void CheckCsv(const QList<QStringList> &rows, TSchemeType scheme, int methodology, TCompanyType companyType)
{
    TMemTable table;
    CreateMonthlyCSVFields(table);
    const TMonthlyCSVColumns columns = MonthlyCSVColumnSet(scheme, methodology, companyType);
    if (MonthlyCSVHasHeader(methodology))
        fuzzsupport::Require(
            ParseCsvRecord(BuildHeaderLine(columns, MonthlyCSVTitlesInForce(scheme, methodology))).has_value(),
            "the header reads back");
    for (const QStringList &cells : rows) {
        const int row = table.append();
        int next = 0;
        // Cells fill only String and Memo fields, in field order; other fields keep what append
        // gave them, and cells beyond the last text field are dropped.
        for (int f = 0; f < table.fieldCount() && next < cells.size(); ++f) {
            const TMemFieldType type = table.field(f).type;
            if (type != TMemFieldType::String && type != TMemFieldType::Memo)
                continue;
            table.setValue(row, f, cells.at(next++));
        }
        const auto record = ParseCsvRecord(BuildDataLine(table, row, columns));
        fuzzsupport::Require(record.has_value(), "a line reads back as one record");
        int column = 0;
        // Columns in the set follow field order, so the record's fields match the chosen columns
        // one to one. Text columns must match exactly; other columns are only counted.
        for (int i = 0; i < MonthlyCSVFieldCount; ++i) {
            if (!columns.test(size_t(i)))
                continue;
            const int field = table.fieldIndexOrThrow(CSVFieldOf(TMonthlyCSVField(i)));
            const TMemFieldType type = table.field(field).type;
            fuzzsupport::Require(column < record->size(), "a line holds every column");
            if (type == TMemFieldType::String || type == TMemFieldType::Memo)
                fuzzsupport::Require(record->at(column) == table.text(row, field), "a text reads back as written");
            ++column;
        }
        fuzzsupport::Require(column == record->size(), "a line holds only its columns");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

// Byte 0 sets the CSV options: bit 0 is the scheme, byte>>1 mod 7 the methodology (0..6), and bits
// 4-5 the company type. For example 0x35 gives scheme 1, methodology 26 mod 7 = 5, and company
// type 3.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QStringList lines = QString::fromUtf8(fuzzsupport::Bytes(data + 1, size - 1)).split(u'\n');
    QList<QStringList> rows;
    for (const QString &line : lines.mid(2, 32))
        rows << line.split(u'\t').mid(0, 40);
    CheckWorkbook(rows, lines.value(0), lines.value(1));
    CheckCsv(rows, TSchemeType(data[0] & 1), (data[0] >> 1) % 7, TCompanyType((data[0] >> 4) % 4));
    return 0;
}
