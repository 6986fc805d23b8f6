/*
 * Tests the Excel 2003 XML workbook writer. Workbooks are built from worksheets, columns, rows and
 * cells, each cell with an optional style text of key:value entries split by ';'. The tests check
 * the saved UTF-16 file byte for byte against a fixture and check how style texts render. They
 * also check that equal renderings share one style identifier, that numbers are written the same
 * in any locale, and that a failed save keeps the earlier file. LibreOffice and Python's XML
 * parser then read the files back as independent readers.
 */
#include "uExcel2003.h"

#include "TessalyError.h"
#include "DiskFull.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

#include <clocale>
#include <limits>

using namespace testsupport;

namespace {

// The writer ends each line with CR LF; expected renderings are written with '|' and turned into
// these.
const QString kCrLf = QStringLiteral("\r\n");

// The workbook of tests/fixtures/excel2003/workbook.xml.
void fillGoldenWorkbook(TExcel2003Export &x)
{
    // Any change here changes the expected bytes, so the fixture must change with it. The workbook
    // covers keys in mixed case and with spaces, unknown values, merges of 3 and 0, CR LF and a
    // lone CR inside a cell, a number beyond fifteen digits, characters beyond ASCII, an empty row
    // and an unnamed sheet.
    TExcel2003Worksheet *sheet = x.AddWorksheet(QStringLiteral("Table 1"));
    sheet->DefaultColumnWidth = 100;
    sheet->AddColumn();
    sheet->AddColumn()->Width = 50;

    TExcel2003Row *r1 = sheet->AddRow();
    r1->AddString(QStringLiteral("Feedstock"),
                  QStringLiteral("Fontstyle:bold;borders:Continuous;HAlign:Center;borders.bottom:Continuous,-1"));
    r1->AddString(QStringLiteral("General"), QStringLiteral("fontstyle:bold;borders:Continuous;HAlign:Center"))
        ->SetMergeAcross(3);
    r1->AddString(QStringLiteral("Carbon"), QStringLiteral(" FONTSTYLE : BOLD ; BORDERS:CONTINUOUS ;HALIGN:center"));

    TExcel2003Row *r2 = sheet->AddRow();
    r2->Height = 45;
    r2->AddString(QStringLiteral("A & B <1>\r\nnext\rlast"),
                  QStringLiteral("fontstyle:bold;wraptext;HAlign:Left;VAlign:Top"));
    r2->AddFloat(1234.5);
    r2->AddFloat(0.1 + 0.2, QStringLiteral("NumberFormat:0.00"));
    r2->AddFloat(-2.5e-7, QStringLiteral("borders.top:Dot,2"));
    r2->AddFloat(123456789012345678.0, QStringLiteral("fontstyle:bold"));
    r2->AddString(QStringLiteral("x"), QStringLiteral("fontstyle:bold;HAlign:Nowhere"));
    r2->AddString(QStringLiteral("merge0"))->SetMergeAcross(0);

    sheet->AddRow()->AddString(QStringLiteral("Rapsöl – 5 µg"));
    sheet->AddRow();

    // The unnamed sheet is read back as "Sheet2", after its position.
    x.AddWorksheet(QString());

    TExcel2003Worksheet *fonts = x.AddWorksheet(QStringLiteral("Fonts"));
    fonts->AddColumn();
    fonts->AddColumn()->Width = 12.75;
    fonts->AddRow()->AddString(
        QStringLiteral("f"),
        QStringLiteral("fontFamilly:'Liberation Sans';fontstyle:italic, StrikeThrough ,UnderlineDouble,"
                       "UnderlineAccounting,Subscript,Shadow;VAlign:center;HAlign:right;NumberFormat:\"0.0%\";"
                       "borders.DiagonalLeft:DashDot,3;borders.left:Bogus,2;borders.right:Continuous,x;colour:red"));
}

// Runs a script over the workbook with Python's XML parser, an independent
// and strict reader: `root` is the parsed Workbook, `ss` and `x` the two
// namespaces; the script leaves its answer in `out`.
QString pythonReads(const QString &workbook, const char *script)
{
    // The header defines root, ss and x for the script, and the script must set out. The trailer
    // writes the UTF-8 bytes straight to stdout, so the console encoding does not matter.
    const QString program = QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                           "ss = '{urn:schemas-microsoft-com:office:spreadsheet}'\n"
                                           "x = '{urn:schemas-microsoft-com:office:excel}'\n"
                                           "root = ET.parse(sys.argv[1]).getroot()\n") +
                            QString::fromUtf8(script) +
                            QStringLiteral("sys.stdout.buffer.write(out.encode('utf-8'))\n");
    QByteArray out, err;
    // A failing script fails the test with its error output, and the result still goes back to the
    // caller, whose own comparison then fails too.
    const int rc = runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), program, workbook}, {}, &out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return QString::fromUtf8(out);
}

QString workbookText(const QByteArray &bytes)
{
    // Without the UTF-16 little-endian byte order mark the result is empty, so a file in another
    // encoding shows up as a plain mismatch in the text comparison.
    if (!bytes.startsWith("\xFF\xFE"))
        return {};
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    return utf16.decode(bytes.mid(2));
}

TEST(Excel2003Workbook, SavedFileEqualsTheExpectedWorkbookByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("overview.xml"));
    TExcel2003Export x;
    fillGoldenWorkbook(x);
    x.SaveToFile(path);

    const QByteArray expected = readAll(fixturePath(QStringLiteral("excel2003/workbook.xml")));
    const QByteArray actual = readAll(path);
    // Compare as text first for a readable failure, then byte for byte.
    EXPECT_EQ(workbookText(actual).toStdString(), workbookText(expected).toStdString());
    // The byte check uses EXPECT_TRUE so that binary data is not printed; the text comparison
    // above already shows where they differ.
    EXPECT_TRUE(actual == expected);

    // Writing again gives the same document: the style registry is rebuilt.
    EXPECT_EQ(x.DocumentXML(), workbookText(expected));
}

TEST(Excel2003Workbook, EmptyWorkbookAndUnstyledSheetHaveNoStylesElement)
{
    TExcel2003Export x;
    const QString header = QStringLiteral("<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
                                          "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
                                          " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
                                          " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
                                          " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
                                          " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n");
    // An empty workbook is only the header and the closing tag.
    EXPECT_EQ(x.DocumentXML(), header + QStringLiteral("</Workbook>"));

    TExcel2003Worksheet *sheet = x.AddWorksheet(QString());
    sheet->AddRow()->AddString(QStringLiteral("plain"));
    // No cell has a style, so no Styles element is written.
    EXPECT_TRUE(x.StylesXML().isEmpty());
    // The unnamed first sheet is named "Sheet1", and each nesting level is indented by one more
    // space.
    EXPECT_EQ(x.DocumentXML(), header + QStringLiteral(" <Worksheet ss:Name=\"Sheet1\">\r\n  <Table>\r\n   <Row>\r\n"
                                                       "    <Cell><Data ss:Type=\"String\">plain</Data></Cell>\r\n"
                                                       "   </Row>\r\n  </Table>\r\n </Worksheet>\r\n</Workbook>"));
}

struct StyleCase
{
    const char *text;
    const char *rendering; // lines joined with "|"
};

void PrintTo(const StyleCase &c, std::ostream *os)
{
    *os << c.text;
}

class Excel2003StyleRendering : public ::testing::TestWithParam<StyleCase>
{
};

// The comparison is done on std::string so that a failure prints both renderings readably.
TEST_P(Excel2003StyleRendering, RendersTheStyleText)
{
    const StyleCase c = GetParam();
    QString expected = QString::fromUtf8(c.rendering);
    expected.replace(u'|', kCrLf);
    EXPECT_EQ(TExcel2003Style(QString::fromUtf8(c.text)).Render().toStdString(), expected.toStdString());
}

// In the second case, values the parser does not know, an empty value and an unrecognized key each
// render nothing. In the Dot,0 case the all-sides entry with weight 0 writes no side, and a top
// entry given without a weight renders with weight 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Excel2003StyleRendering,
    ::testing::Values(
        StyleCase{"", ""}, StyleCase{"HAlign:Nowhere;VAlign:;colour:red", ""},
        // The bottom entry with a negative weight hides the all-sides bottom.
        StyleCase{"Fontstyle:bold;borders:Continuous;borders.bottom:Continuous,-1",
                  "  <Borders>|    <Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>|"
                  "    <Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>|"
                  "    <Border ss:Position=\"Right\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>|"
                  "  </Borders>|  <Font ss:Bold=\"1\"/>"},
        // Diagonals never fall back to the all-sides entry; a later entry replaces an earlier one.
        StyleCase{"borders:Dot,0;borders.diagonalright : slantdashdot , 4;borders.top:Dot,2;borders.top:DashDotDot",
                  "  <Borders>|    <Border ss:Position=\"Top\" ss:LineStyle=\"DashDotDot\" ss:Weight=\"1\"/>|"
                  "    <Border ss:Position=\"DiagonalRight\" ss:LineStyle=\"SlantDashDot\" ss:Weight=\"4\"/>|"
                  "  </Borders>"},
        StyleCase{"borders.top:Dot,2.5;borders.Middle:Dot;borders.left:Wavy", ""},
        // Single wins over Double, Superscript over Subscript; Accounting alone writes nothing.
        StyleCase{"fontstyle:UnderlineDouble,UnderlineSingle,Superscript,Subscript,UnderlineAccounting",
                  "  <Font ss:Underline=\"SingleAccounting\" ss:VerticalAlign=\"Superscript\"/>"},
        StyleCase{"fontstyle:UnderlineAccounting", ""},
        StyleCase{"HAlign:Right;HAlign:Left;VAlign:Distributed;VAlign:Bottom;WrapText:no",
                  "  <Alignment ss:Horizontal=\"Left\" ss:Vertical=\"Bottom\" ss:WrapText=\"1\"/>"},
        // A doubled quote inside a quoted value stands for one quote.
        StyleCase{"NumberFormat: ' #,##0.0 ''t'' ' trailing", "  <NumberFormat ss:Format=\"#,##0.0 't'\"/>"},
        StyleCase{"fontFamilly:\"Liberation Serif\";fontFamilly:Liberation Mono",
                  "  <Font x:Family=\"Liberation Mono\"/>"}));

TEST(Excel2003Workbook, EqualRenderingsShareOneIdentifierInOrderOfFirstUse)
{
    TExcel2003Export x;
    // Passing false looks up without registering, so an unknown rendering gives an empty
    // identifier and adds nothing.
    EXPECT_EQ(x.StyleID(QStringLiteral("fontstyle:italic"), false), QString());
    // Identifiers start at s21 and count up in order of first registration. Texts that differ only
    // in case, or in entries that render nothing, render the same and so get the same identifier.
    EXPECT_EQ(x.RegisterStyle(QStringLiteral("fontstyle:bold")), QStringLiteral("s21"));
    EXPECT_EQ(x.RegisterStyle(QStringLiteral("FONTSTYLE:BOLD")), QStringLiteral("s21"));
    EXPECT_EQ(x.RegisterStyle(QStringLiteral("fontstyle:bold;HAlign:Nowhere")), QStringLiteral("s21"));
    EXPECT_EQ(x.RegisterStyle(QStringLiteral("fontstyle:italic")), QStringLiteral("s22"));
    // Without registering, a known rendering is still found.
    EXPECT_EQ(x.StyleID(QStringLiteral("fontstyle:Italic;VAlign:Sideways"), false), QStringLiteral("s22"));
    // Five calls, but only two distinct renderings are stored.
    EXPECT_EQ(x.Styles.size(), 2u);
}

TEST(Excel2003Workbook, NumbersUseAPointAndFifteenDigitsInAnyLocale)
{
    // Both the Qt default locale and the C numeric locale are switched to German and restored at
    // the end, so a writer that followed either one would show a decimal comma.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // stays "C" when the locale is not installed

    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {45, "45"},
        {48.75, "48.75"},
        {-1234567.125, "-1234567.125"},
        {0.1 + 0.2, "0.3"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346e+15"},
        {0.0001, "0.0001"},
        {-2.5e-7, "-2.5e-07"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Excel2003NumberText(c.value).toStdString(), c.text) << c.value;

    TExcel2003Export x;
    TExcel2003Row *row = x.AddWorksheet(QString())->AddRow();
    row->Height = 12.5;
    EXPECT_EQ(row->AddFloat(1.5)->DataXML(), QStringLiteral("<Data ss:Type=\"Number\">1.5</Data>"));
    // A row with a height turns off auto-fit and writes the height with a decimal point.
    EXPECT_TRUE(row->XML().startsWith(QStringLiteral("   <Row ss:AutoFitHeight=\"0\" ss:Height=\"12.5\">\r\n")));

    std::setlocale(LC_NUMERIC, cLocale.c_str());
    QLocale::setDefault(previous);
}

TEST(Excel2003Workbook, NonFiniteNumberIsWrittenAsAnEmptyCell)
{
    TExcel2003Export x;
    TExcel2003Row *row = x.AddWorksheet(QString())->AddRow();
    // NaN and infinity cannot be written as a number, so the cell becomes an empty String.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(row->AddFloat(v)->DataXML(), QStringLiteral("<Data ss:Type=\"String\"></Data>"));
}

TEST(Excel2003Workbook, FailedSaveRaisesAFileErrorAndKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    TExcel2003Export x;
    x.AddWorksheet(QString());
    // The directory "missing" does not exist, so the save fails and no file appears.
    const QString path = dir.filePath(QStringLiteral("missing/overview.xml"));
    EXPECT_THROW(x.SaveToFile(path), EInOutError);
    EXPECT_FALSE(QFile::exists(path));

    // A disk that takes only the start of the workbook: an error, and the earlier one stays.
    const QString kept = dir.filePath(QStringLiteral("overview.xml"));
    // The first save gives the reference bytes. The added sheet of twenty cells makes the next
    // workbook longer than good.size() + 16, so the write runs out partway.
    x.SaveToFile(kept);
    const QByteArray good = testsupport::readAll(kept);
    TExcel2003Row *row = x.AddWorksheet(QStringLiteral("More"))->AddRow();
    for (int i = 0; i < 20; ++i)
        row->AddString(QStringLiteral("cell %1").arg(i));
    {
        testsupport::DiskFull full(good.size() + 16);
        EXPECT_THROW(x.SaveToFile(kept), EInOutError);
    }
    // The earlier file is unchanged byte for byte.
    EXPECT_EQ(testsupport::readAll(kept), good);
}

// A real spreadsheet program reads the workbook: LibreOffice converts its
// first sheet to CSV. (LibreOffice 7.4 misreads characters beyond ASCII in
// any UTF-16 document, so those are checked by the XML parser test below.)
TEST(Excel2003Workbook, LibreOfficeReadsTheCellValues)
{
    // soffice is preferred, then libreoffice; if neither is found the test is skipped.
    const QString soffice = haveProgram(QStringLiteral("soffice"))       ? QStringLiteral("soffice")
                            : haveProgram(QStringLiteral("libreoffice")) ? QStringLiteral("libreoffice")
                                                                         : QString();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";

    QTemporaryDir dir;
    TExcel2003Export x;
    fillGoldenWorkbook(x);
    const QString path = dir.filePath(QStringLiteral("overview.xml"));
    x.SaveToFile(path);

    // A private profile, and raw cell values rather than formatted ones.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    QByteArray out, err;
    const int rc = runProgram(soffice,
                              {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                               QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                               QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false"),
                               QStringLiteral("--outdir"), dir.path(), path},
                              {}, &out, &err, 300000);
    ASSERT_EQ(rc, 0) << out.toStdString() << err.toStdString();
    const QString csv = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("overview.csv"))));

    // "General" spans three columns, so "Carbon" lands in the fifth.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Feedstock,General,,,Carbon"))) << csv.toStdString();
    // Both the CR LF and the lone CR in the cell come back as a single LF each.
    const QString multiLine = QStringLiteral("\"A & B <1>\nnext\nlast\",");
    const qsizetype at = csv.indexOf(multiLine);
    ASSERT_GE(at, 0) << csv.toStdString();
    const QString rest = csv.mid(at + multiLine.size());
    // These are the six fields after the multi-line cell, up to the end of its line: four numbers,
    // "x" and "merge0".
    const QStringList fields = rest.left(rest.indexOf(u'\n')).split(u',');
    ASSERT_EQ(fields.size(), 6) << rest.toStdString();
    // The last value was written as 123456789012345678.0 and reads back rounded to fifteen digits,
    // 1.23456789012346e17.
    const double numbers[] = {1234.5, 0.3, -2.5e-7, 1.23456789012346e17};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(fields[i].toDouble(), numbers[i]) << fields[i].toStdString();
    EXPECT_EQ(fields[4], QStringLiteral("x"));
    EXPECT_EQ(fields[5], QStringLiteral("merge0"));
}

// An independent XML parser reads the UTF-16 file with its escapes and
// characters beyond ASCII.
TEST(Excel2003Workbook, PythonXmlParserReadsTheCells)
{
    QTemporaryDir dir;
    TExcel2003Export x;
    fillGoldenWorkbook(x);
    const QString path = dir.filePath(QStringLiteral("overview.xml"));
    x.SaveToFile(path);

    // The script lists each sheet's name, then each row as Type:text pairs joined by '|'. The
    // empty row becomes an empty line, and "or ''" covers Data with no text.
    const QString out = pythonReads(path, "out = []\n"
                                          "for ws in root.findall(ss + 'Worksheet'):\n"
                                          "    out.append('sheet ' + ws.get(ss + 'Name'))\n"
                                          "    for row in ws.iter(ss + 'Row'):\n"
                                          "        out.append('|'.join(d.get(ss + 'Type') + ':' + (d.text or '')"
                                          " for d in row.iter(ss + 'Data')))\n"
                                          "out = '\\n'.join(out)\n");
    EXPECT_EQ(out.toStdString(),
              "sheet Table 1\n"
              "String:Feedstock|String:General|String:Carbon\n"
              "String:A & B <1>\nnext\nlast|Number:1234.5|Number:0.3|Number:-2.5e-07|Number:1.23456789012346e+17"
              "|String:x|String:merge0\n"
              "String:Rapsöl – 5 µg\n"
              "\n"
              "sheet Sheet2\n"
              "sheet Fonts\n"
              "String:f");
}

} // namespace

namespace {

// Texts of the caller that XML does not take as they are: markup characters
// in attributes, control characters and an unpaired surrogate anywhere.
TEST(Excel2003Workbook, AnyTextOfTheCallerGivesAWellFormedWorkbook)
{
    QTemporaryDir dir;
    TExcel2003Export x;
    // The sheet name puts '&', '<' and '"' into an attribute.
    TExcel2003Worksheet *sheet = x.AddWorksheet(QStringLiteral("R&D \"<1>\""));
    TExcel2003Row *row = sheet->AddRow();
    // Both a quoted and an unquoted style value carry markup characters.
    row->AddFloat(2.5, QStringLiteral("NumberFormat:'0.0 \"kg\" & <x>';fontFamilly:A\"B & C"));
    const QChar lone = QChar(0xD800);
    // The text mixes the control characters U+0001, U+000B and U+001F, a lone high surrogate,
    // U+FFFE and a tab with an emoji stored as a surrogate pair.
    row->AddString(QStringLiteral("a\x01") + QChar(u'\x0B') + QStringLiteral("b\tc\x1F") + lone + QStringLiteral("d") +
                   QChar(0xFFFE) + QStringLiteral("e ") + QString::fromUcs4(U"\U0001F600"));
    const QString path = dir.filePath(QStringLiteral("overview.xml"));
    x.SaveToFile(path);

    const QString out = pythonReads(path, "out = [root.find(ss + 'Worksheet').get(ss + 'Name')]\n"
                                          "out.append(root.find('.//' + ss + 'NumberFormat').get(ss + 'Format'))\n"
                                          "out.append(root.find('.//' + ss + 'Font').get(x + 'Family'))\n"
                                          "out += [d.text for d in root.iter(ss + 'Data')]\n"
                                          "out = '|'.join(out)\n");
    // Markup characters come back unchanged. From the cell text only the tab, the letters, the
    // space and the paired emoji remain.
    EXPECT_EQ(out.toStdString(), "R&D \"<1>\"|0.0 \"kg\" & <x>|A\"B & C|2.5|ab\tcde \xF0\x9F\x98\x80");
}

} // namespace
