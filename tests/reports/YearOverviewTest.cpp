// The year overview's texts and its Excel 2003 workbook, read back with
// Python's XML parser and once by LibreOffice. The tables are filled by
// hand here, so each case shows the rows it needs.

#include "uYearOverview.h"

#include "MemTable.h"
#include "TestSupport.h"
#include "uExcel2003.h"
#include "YearOverviewTables.h"
#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>

#include <ostream>

using namespace testsupport;

namespace {

// The user's number format for one scope.
class ScopedLocale
{
public:
    // The saved locale is taken before the new one is set. Nested scopes unwind in reverse: the
    // German scope restores English, then the English scope restores the locale from before the
    // test.
    explicit ScopedLocale(const QLocale &locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST(YearOverviewTexts, YearTargetAndLandUseTitles)
{
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const struct
    {
        int yearCode;
        const char *value, *target, *landUse;
    } cases[] = {
        {20080, "2008", "Target (2008/2009)", "Land use on 30 Nov 2005"},
        {20090, "2009", "Target (2009/2010)", "Land use on 30 Nov 2005"},
        {20100, "2010", "Target (2010/2011)", "Land use on 01 Jan 2008"},
        {20110, "2011", "", "Land use on 01 Jan 2008"},
        {20115, "2011.5", "", "Land use on 01 Jan 2008"},
        {20150, "2015", "", "Land use on 01 Jan 2008"}, // no "2,015"
    };
    for (const auto &c : cases) {
        // Whole years print without a decimal part, and 20115 prints as 2011.5.
        EXPECT_EQ(YearValueText(c.yearCode), QString::fromLatin1(c.value)) << c.yearCode;
        // TargetText takes the year, not the code, so 20115 / 10 gives 2011. Only 2008 to 2010
        // have a target.
        EXPECT_EQ(TargetText(c.yearCode / 10), QString::fromLatin1(c.target)) << c.yearCode;
        EXPECT_EQ(LandUseTitle(c.yearCode), QString::fromLatin1(c.landUse)) << c.yearCode;
    }
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    // The half year uses the locale's decimal comma.
    EXPECT_EQ(YearValueText(20115), QStringLiteral("2011,5"));
    EXPECT_EQ(YearValueText(20150), QStringLiteral("2015"));
}

// ---------------------------------------------------------------------------
// The workbook

// The workbook as Python's XML parser reads it: per sheet its name, then one
// line per row: "[h<height>] " and the cells as "text" or "text<-n" for a cell
// merged across n more columns; line breaks inside a cell as "/".
QString PythonReads(const QString &workbook)
{
    // The script fails unless the file starts with the UTF-16 little-endian byte-order mark. It
    // then walks each worksheet's rows in the spreadsheet XML namespace and prints them in the
    // form described above.
    const QString program = QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "ss = '{urn:schemas-microsoft-com:office:spreadsheet}'\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "assert raw[:2] == b'\\xff\\xfe', 'no UTF-16 byte-order mark'\n"
        "root = ET.fromstring(raw.decode('utf-16'))\n"
        "out = []\n"
        "for ws in root.findall(ss + 'Worksheet'):\n"
        "    out.append('sheet ' + ws.get(ss + 'Name'))\n"
        "    for row in ws.iter(ss + 'Row'):\n"
        "        cells = []\n"
        "        for cell in row.findall(ss + 'Cell'):\n"
        "            d = cell.find(ss + 'Data')\n"
        "            t = ((d.text or '') if d is not None else '').replace('\\r\\n', '/').replace('\\n', '/')\n"
        "            m = cell.get(ss + 'MergeAcross')\n"
        "            cells.append(t + ('<-' + m if m else ''))\n"
        "        h = row.get(ss + 'Height')\n"
        "        out.append(('[h' + h + '] ' if h else '') + '|'.join(cells))\n"
        "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n");
    QByteArray out, err;
    // The workbook path is passed as the script's sys.argv[1].
    EXPECT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), program, workbook}, {}, &out, &err), 0)
        << err.toStdString();
    return QString::fromUtf8(out);
}

class YearOverviewWorkbook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every workbook test reads through python3, so all of them skip without it.
        if (!haveProgram(QStringLiteral("python3")))
            GTEST_SKIP() << "python3 not installed";
        // The second fuel row spells "biodiesel" in lower case, yet the expected workbooks show
        // one fuel line spelt as the first row.
        CreateAnnualReportFields(fuels, feedstocks);
        // One fuel with two feedstocks: the weights of the averages add to 1.
        FillFuels(fuels, {
                             {"Biodiesel", "Rapeseed", 50, 10.04, 100, 0, 100, 10.05, 40.26, 0.5},
                             {"biodiesel", "Soy", 50, 10.04, 0, 100, 0, 10.04, 40.24, 0.5},
                         });
        // Rapeseed comes from two origins, 62.5 and 37.5, which add to 100 percent of that
        // feedstock type.
        FillFeedstocks(feedstocks, {
                                       {"Rapeseed", 62.5, "France", "RTFO", "QS", "", "yes", "Cropland", 30.25, 64.1},
                                       {"Rapeseed", 37.5, "Germany", "-", "", "", "no", "Cropland", 31, 63},
                                       {"Soy", 100, "Brazil", "-", "", "QS", "no", "Grassland", 45.5, 45.7},
                                   });
    }

    // Writes both sheets for the same year into one file in the fixture's temporary folder. Each
    // call overwrites the last.
    QString Export(int yearCode)
    {
        TExcel2003Export workbook;
        ExportTable1(workbook, fuels, yearCode);
        ExportTable2(workbook, feedstocks, yearCode);
        const QString path = dir.filePath(QStringLiteral("overview.xls"));
        workbook.SaveToFile(path);
        return path;
    }

    QTemporaryDir dir;
    TMemTable fuels;
    TMemTable feedstocks;
};

TEST_F(YearOverviewWorkbook, EarlyYearHasStandardsAndTargetRows)
{
    // The weighted averages come from the unrounded values: 10.04 and 10.04
    // give 10.04 (written 10), 10.05 and 10.04 give 10.045 (written 10, where
    // averaging the rounded 10.1 and 10 would give 10.1).
    const QString expected = QStringLiteral(
        "sheet Table 1\n"
        "Feedstock|General<-1|Environmental|Social|Carbon<-1\n"
        "|% Fuel supplied by feedstock type (by volume)|% Data reported on biofuel characteristics"
        "|% Meeting/Qualifying and/or Vantor/standard|% Meeting/Qualifying and/or Vantor/standard"
        "|Average carbon intensity/g CO2e / MJ|Average % GHG/saving\n"
        "Biodiesel||||||\n"
        "Rapeseed|50|10|100|0|10.1|40.3\n"
        "Soy|50|10|0|100|10|40.2\n"
        "Weighted average (all fuels)||10|50|50|10|40.3\n"
        "Target (2009/2010)||*|*|*||*\n"
        "* Please add relevant information on targets for the reporting year\n"
        "sheet Table 2\n"
        "General information<-1|Sustainability information<-2|Average carbon information<-2\n"
        "% of total feedstocktype|Feedstock origin|Standard|Env Level|Social Level|Land use on 30 Nov 2005"
        "|Carbon intensity incl LUC (g CO2e / MJ)|GHG saving (%)\n"
        "Rapeseed|||||||\n"
        "62.5|France|RTFO|QS||Cropland|30.25|64.1\n"
        "37.5|Germany|-|||Cropland|31|63\n"
        "Soy|||||||\n"
        "100|Brazil|-||QS|Grassland|45.5|45.7");
    // The saving average is 0.5 × 40.26 + 0.5 × 40.24 = 40.25, written 40.3 because the half
    // rounds away from zero. The target row puts stars under the data, environmental, social and
    // saving columns only.
    EXPECT_EQ(PythonReads(Export(20090)), expected);
}

TEST_F(YearOverviewWorkbook, FromMethodologyThreeVoluntarySchemesAndTheDisclaimer)
{
    const QString expected = QStringLiteral(
        "sheet Table 1\n"
        "Feedstock|General<-1|voluntary scheme|Carbon<-1\n"
        "|% Fuel supplied by feedstock type (by volume)|% Data reported on biofuel characteristics"
        "|% Meeting a/voluntary scheme|Average carbon intensity/g CO2e / MJ|Average % GHG/saving\n"
        "Biodiesel|||||\n"
        "Rapeseed|50|10|100|10.1|40.3\n"
        "Soy|50|10|0|10|40.2\n"
        "Weighted average (all fuels)||10|50|10|40.3\n"
        "[h45] Disclaimer: these reports are accurate and complete only insofar as the data entered is accurate "
        "and complete./In particular, the volumes used to calculated the data in this report must be manually "
        "verified between the Vantor Operating System and the Tessaly.<-6\n"
        "sheet Table 2\n"
        "General information<-1|Sustainability information|Average carbon information<-2\n"
        "% of total feedstocktype|Feedstock origin|Voluntary scheme|Land use on 01 Jan 2008"
        "|Carbon intensity incl LUC (g CO2e / MJ)|GHG saving (%)\n"
        "Rapeseed|||||\n"
        "62.5|France|yes|Cropland|30.25|64.1\n"
        "37.5|Germany|no|Cropland|31|63\n"
        "Soy|||||\n"
        "100|Brazil|no|Grassland|45.5|45.7");
    // From 2015 the environmental and social columns give way to one scheme column. Table 2 shows
    // the scheme field ("yes"/"no") instead of standard and levels, and a 45-point disclaimer row
    // replaces the target rows.
    EXPECT_EQ(PythonReads(Export(20150)), expected);
}

TEST_F(YearOverviewWorkbook, ColumnsAndStylesOfTheSheets)
{
    TExcel2003Export workbook;
    ExportTable1(workbook, fuels, 20090);
    // The two sheets are exported for different years here, 2009 and 2015.
    ExportTable2(workbook, feedstocks, 20150);
    // Worksheets are indexed in export order: table 1, then table 2.
    const TExcel2003Worksheet &t1 = *workbook.Worksheets.at(0);
    const TExcel2003Worksheet &t2 = *workbook.Worksheets.at(1);
    EXPECT_EQ(t1.DefaultColumnWidth, 100);
    EXPECT_EQ(t1.Columns.size(), 7u);
    std::vector<double> widths;
    for (const auto &c : t2.Columns)
        widths.push_back(c->Width);
    EXPECT_EQ(widths, (std::vector<double>{-1, -1, 50, -1, -1}));
    // The fuel row draws one box: no inner borders between its cells.
    const TExcel2003Row &fuel = *t1.Rows.at(2);
    ASSERT_EQ(fuel.Cells.size(), 7u);
    const QString bold = QStringLiteral("Fontstyle:bold;borders:Continuous");
    EXPECT_EQ(fuel.Cells.front()->StyleText, bold + QStringLiteral(";borders.right:Continuous,-1"));
    EXPECT_EQ(fuel.Cells.back()->StyleText, bold + QStringLiteral(";borders.left:Continuous,-1"));
    // Column titles are bold, boxed, centred, wrapped and top-aligned.
    EXPECT_EQ(t1.Rows.at(1)->Cells.at(1)->StyleText,
              QStringLiteral("Fontstyle:bold;borders:Continuous;HAlign:Center;WrapText;VAlign:Top"));
}

// A real spreadsheet program opens the 2015 workbook under the name the
// user gets (".xls" for an XML workbook): LibreOffice converts its first
// sheet to CSV.
TEST_F(YearOverviewWorkbook, LibreOfficeReadsTheValues)
{
    // Prefers "soffice" and falls back to "libreoffice".
    const QString soffice = haveProgram(QStringLiteral("soffice"))       ? QStringLiteral("soffice")
                            : haveProgram(QStringLiteral("libreoffice")) ? QStringLiteral("libreoffice")
                                                                         : QString();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString path = Export(20150);
    // Points LibreOffice at its own profile in the temporary folder, given as a file URL, so the
    // run does not use the user's profile.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    QByteArray out, err;
    ASSERT_EQ(runProgram(soffice,
                         {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                          QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false"),
                          QStringLiteral("--outdir"), dir.path(), path},
                         {}, &out, &err, 300000),
              0)
        << out.toStdString() << err.toStdString();
    // Titles with line breaks span several lines of the file: look rows up by their start.
    const QStringList lines =
        QString::fromUtf8(readAll(dir.filePath(QStringLiteral("overview.csv")))).split(u'\n', Qt::SkipEmptyParts);
    // Returns the index of the first line with that start. Otherwise it records a failure and
    // returns -1.
    auto at = [&](const QString &start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        ADD_FAILURE() << "no line " << start.toStdString() << " in\n" << lines.join(u'\n').toStdString();
        return -1;
    };
    EXPECT_EQ(lines.value(0).trimmed(), QStringLiteral("Feedstock,General,,voluntary scheme,Carbon,"));
    // If the fuel line is missing, fuel is -1 and lines.value() returns an empty string for -1 and
    // the lines after. The checks below then fail instead of reading out of range.
    const int fuel = at(QStringLiteral("Biodiesel,"));
    EXPECT_EQ(lines.value(fuel).trimmed(), QStringLiteral("Biodiesel,,,,,"));
    EXPECT_EQ(lines.value(fuel + 1).trimmed(), QStringLiteral("Rapeseed,50,10,100,10.1,40.3"));
    EXPECT_EQ(lines.value(fuel + 2).trimmed(), QStringLiteral("Soy,50,10,0,10,40.2"));
    EXPECT_EQ(lines.value(fuel + 3).trimmed(), QStringLiteral("Weighted average (all fuels),,10,50,10,40.3"));
    // The disclaimer cell holds a comma and a line break, so CSV quotes it and its line starts
    // with a double quote.
    EXPECT_GT(at(QStringLiteral("\"Disclaimer: these reports are accurate")), fuel + 3);
}

} // namespace
