/*
 * Builds the annual year overview. TYearOverview lists projects under a rule that checks each one
 * can report the chosen year. Build feeds the year of every listed project into one TAnnualReport,
 * fills the fuel and feedstock tables from it and, when no fuel row results, records why.
 * WriteWorkbook then writes Table 1 and Table 2 through ExportTable1 and ExportTable2, and refuses
 * while any chain lacks a result. The exporters read the tables by the field names defined here,
 * and one methodology test switches both tables between standards columns and a voluntary-scheme
 * column.
 */
#include "uYearOverview.h"

#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "TessalyError.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uExcel2003.h"
#include "uHelpers.h"
#include "uVYKSharedTypes.h"

// ---------------------------------------------------------------------------
// Texts of a year

QString YearValueText(int yearCode)
{
    // The year code is the year times ten, so dividing by ten restores the year: 20115 gives
    // 2011.5.
    return FloatToStr(yearCode / 10.0L);
}

QString TargetText(int year)
{
    // Only years up to 2010 get a target text; 2009 gives "Target (2009/2010)", and 2011 gives
    // empty, which ExportTable1 reads as having no target rows.
    if (year > 2010)
        return QString();
    return QStringLiteral("Target (%1/%2)").arg(year).arg(year + 1);
}

QString LandUseTitle(int yearCode)
{
    // The land-use caption depends on the methodology in force for the year code, not on the year
    // alone.
    return TElemFuelChain::LandUseCaption(TDefVersion::MethodologyOfCode(yearCode));
}

// ---------------------------------------------------------------------------
// Tables

namespace {

// One table field: the name the fillers and exporters look it up by, its type, a size (0 for
// floats) and the preview title.
struct TFieldDef
{
    const char *Name;
    TMemFieldType Type;
    int Size;
    const char *Title;
};

// In the order the report fillers write them.
const TFieldDef FuelFields[] = {
    {"FuelType", TMemFieldType::String, 50, "Fuel"},
    {"FeedstockType", TMemFieldType::String, 40, "Feedstock"},
    {"QtyPercent", TMemFieldType::Float, 0, "% fuel by feedstock"},
    {"DataReportedPercent", TMemFieldType::Float, 0, "% data reported"},
    {"MeetingStandardsPercent", TMemFieldType::Float, 0, "Env standard, % qualifying "},
    {"MeetingSocStdPercent", TMemFieldType::Float, 0, "Social standard, % qualifying"},
    {"MeetingVScPercent", TMemFieldType::Float, 0, "% meeting a voluntary scheme"},
    {"AvgCarbonIntensity", TMemFieldType::Float, 0, "Carbon intensity (per MJ)"},
    {"AvgGHGSaving", TMemFieldType::Float, 0, "GHG saving (%)"},
    {"OverallVolumePercentage", TMemFieldType::Float, 0, ""},
};

// The LandUse title is left empty because Build sets it from the year before each fill.
const TFieldDef FeedstockFields[] = {
    {"FeedstockType", TMemFieldType::String, 40, "Feedstock"},
    {"QtyPercent", TMemFieldType::Float, 0, "% of total fuel for feedstock"},
    {"Country", TMemFieldType::String, 40, "Origin"},
    {"Standard", TMemFieldType::String, 40, ""},
    {"EnvLevel", TMemFieldType::String, 15, "Env level"},
    {"SocLevel", TMemFieldType::String, 15, "Social level"},
    {"VScLevel", TMemFieldType::String, 4, "voluntary sch."},
    {"LandUse", TMemFieldType::String, 40, ""},
    {"CarbonIntensity", TMemFieldType::Float, 0, "Carbon intensity (per MJ)"},
    {"GHGSaving", TMemFieldType::Float, 0, "GHG saving (%)"},
};

template <std::size_t N>
void CreateFields(TMemTable &table, const TFieldDef (&fields)[N])
{
    // Clearing first lets the tables be rebuilt without duplicating fields; N is deduced from the
    // array, so adding an entry needs no count.
    table.clearFields();
    for (const TFieldDef &f : fields)
        table.addField(QLatin1String(f.Name), f.Type, f.Size, QString::fromUtf8(f.Title));
}

} // namespace

void CreateAnnualReportFields(TMemTable &fuels, TMemTable &feedstocks)
{
    CreateFields(fuels, FuelFields);
    // OverallVolumePercentage only weights the averages of Table 1 and is never shown.
    fuels.setFieldVisible(QStringLiteral("OverallVolumePercentage"), false);
    CreateFields(feedstocks, FeedstockFields);
}

void ShowAnnualReportColumns(TMemTable &fuels, TMemTable &feedstocks, int methodology)
{
    // The two column sets are exclusive: methodologies reporting voluntary schemes show the scheme
    // column and hide the environmental and social standard columns, while the others do the
    // opposite.
    const bool standards = !VoluntarySchemesReported(methodology);
    for (const char *name : {"MeetingStandardsPercent", "MeetingSocStdPercent"})
        fuels.setFieldVisible(QLatin1String(name), standards);
    fuels.setFieldVisible(QStringLiteral("MeetingVScPercent"), !standards);
    for (const char *name : {"Standard", "EnvLevel", "SocLevel"})
        feedstocks.setFieldVisible(QLatin1String(name), standards);
    feedstocks.setFieldVisible(QStringLiteral("VScLevel"), !standards);
}

// ---------------------------------------------------------------------------
// The workbook

namespace {

// Cell style strings passed to TExcel2003; the three B variants are used together by AddGroupRow
// to draw a group row as one box.
const QString H0 = QStringLiteral("Fontstyle:bold;borders:Continuous;HAlign:Center");
const QString HWrap = H0 + QStringLiteral(";WrapText;VAlign:Top");
const QString B = QStringLiteral("Fontstyle:bold;borders:Continuous");
const QString P = QStringLiteral("borders:Continuous");
const QString BRightOnly = B + QStringLiteral(";borders.right:Continuous,-1");
const QString BMiddle = B + QStringLiteral(";borders.left:Continuous,-1;borders.right:Continuous,-1");
const QString BLeftOnly = B + QStringLiteral(";borders.left:Continuous,-1");

double R1(double x)
{
    // Rounds to one decimal with halves going away from zero: 2.25 gives 2.3, and -2.25 gives
    // -2.3.
    return double(RoundHalfAway(x, 1));
}

double Number(const TMemTable &table, int row, const char *field)
{
    return table.value(row, QLatin1String(field)).toDouble();
}

QString Text(const TMemTable &table, int row, const char *field)
{
    return table.text(row, QLatin1String(field));
}

// A group row in bold: the name, then `middle` empty cells and a last one,
// drawn as one box.
void AddGroupRow(TExcel2003Worksheet *sheet, const QString &name, int middle)
{
    TExcel2003Row *row = sheet->AddRow();
    row->AddString(name, BRightOnly);
    for (int i = 0; i < middle; ++i)
        row->AddString(QString(), BMiddle);
    row->AddString(QString(), BLeftOnly);
}

bool NewGroup(const QString &name, QString &last, bool first)
{
    // Only adjacent rows are compared, so each fuel or feedstock name heads a single group only if
    // the fillers write its rows together; the first row always opens a group.
    if (!first && name.compare(last, Qt::CaseInsensitive) == 0)
        return false;
    last = name;
    return true;
}

} // namespace

void ExportTable1(TExcel2003Export &workbook, const TMemTable &fuels, int yearCode, const QString &nothingToReport)
{
    const int index = TDefVersion::MethodologyOfCode(yearCode);
    const bool standards = !VoluntarySchemesReported(index);
    // Integer division drops the half year: 20115 gives 2011, and so no target row.
    const int year = yearCode / 10;
    TExcel2003Worksheet *sheet = workbook.AddWorksheet(QStringLiteral("Table 1"));
    sheet->DefaultColumnWidth = 100;
    // Seven columns are made for every methodology; with voluntary schemes only six are filled.
    for (int i = 0; i < 7; ++i)
        sheet->AddColumn();

    TExcel2003Row *row = sheet->AddRow();
    row->AddString(QStringLiteral("Feedstock"), H0 + QStringLiteral(";borders.bottom:Continuous,-1"));
    row->AddString(QStringLiteral("General"), H0)->SetMergeAcross(2);
    if (standards) {
        row->AddString(QStringLiteral("Environmental"), H0);
        row->AddString(QStringLiteral("Social"), H0);
    } else {
        row->AddString(QStringLiteral("voluntary scheme"), H0);
    }
    row->AddString(QStringLiteral("Carbon"), H0)->SetMergeAcross(2);

    row = sheet->AddRow();
    row->AddString(QString(), HWrap + QStringLiteral(";borders.top:Continuous,-1"));
    row->AddString(QStringLiteral("% Fuel supplied by feedstock type (by volume)"), HWrap);
    row->AddString(QStringLiteral("% Data reported on biofuel characteristics"), HWrap);
    if (standards) {
        for (int i = 0; i < 2; ++i)
            row->AddString(QStringLiteral("% Meeting\r\nQualifying and/or Vantor\r\nstandard"), HWrap);
    } else {
        row->AddString(QStringLiteral("% Meeting a\r\nvoluntary scheme"), HWrap);
    }
    row->AddString(QStringLiteral("Average carbon intensity\r\ng CO2e / MJ"), HWrap);
    row->AddString(QStringLiteral("Average % GHG\r\nsaving"), HWrap);

    // Each sum adds the row figure times its OverallVolumePercentage and is written unscaled as
    // the weighted average; for example, weights 0.25 and 0.75 with intensities 20 and 40 give 35.
    // The standards and scheme sums are all kept, but only the pair in force is written.
    double reported = 0, environmental = 0, social = 0, scheme = 0, intensity = 0, saving = 0;
    QString lastFuel;
    for (int r = 0; r < fuels.rowCount(); ++r) {
        if (NewGroup(Text(fuels, r, "FuelType"), lastFuel, r == 0))
            AddGroupRow(sheet, lastFuel, standards ? 5 : 4);
        row = sheet->AddRow();
        row->AddString(Text(fuels, r, "FeedstockType"), P);
        row->AddFloat(R1(Number(fuels, r, "QtyPercent")), P);
        row->AddFloat(R1(Number(fuels, r, "DataReportedPercent")), P);
        if (standards) {
            row->AddFloat(R1(Number(fuels, r, "MeetingStandardsPercent")), P);
            row->AddFloat(R1(Number(fuels, r, "MeetingSocStdPercent")), P);
        } else {
            row->AddFloat(R1(Number(fuels, r, "MeetingVScPercent")), P);
        }
        row->AddFloat(R1(Number(fuels, r, "AvgCarbonIntensity")), P);
        row->AddFloat(R1(Number(fuels, r, "AvgGHGSaving")), P);

        const double w = Number(fuels, r, "OverallVolumePercentage");
        reported += w * Number(fuels, r, "DataReportedPercent");
        environmental += w * Number(fuels, r, "MeetingStandardsPercent");
        social += w * Number(fuels, r, "MeetingSocStdPercent");
        scheme += w * Number(fuels, r, "MeetingVScPercent");
        intensity += w * Number(fuels, r, "AvgCarbonIntensity");
        saving += w * Number(fuels, r, "AvgGHGSaving");
    }

    row = sheet->AddRow();
    // When there are no rows and a reason is given, the reason replaces the averages row; when
    // there are no rows and no reason, a row of zero averages is still written.
    if (fuels.rowCount() == 0 && !nothingToReport.isEmpty()) {
        // Averages of nothing would be figures of nothing.
        row->AddString(nothingToReport, P + QStringLiteral(";wraptext"))->SetMergeAcross(standards ? 7 : 6);
    } else {
        row->AddString(QStringLiteral("Weighted average (all fuels)"), B + QStringLiteral(";wraptext"));
        row->AddString(QString(), B);
        row->AddFloat(R1(reported), B);
        if (standards) {
            row->AddFloat(R1(environmental), B);
            row->AddFloat(R1(social), B);
        } else {
            row->AddFloat(R1(scheme), B);
        }
        row->AddFloat(R1(intensity), B);
        row->AddFloat(R1(saving), B);
    }

    const QString target = TargetText(year);
    if (!target.isEmpty()) {
        row = sheet->AddRow();
        row->AddString(target, B + QStringLiteral(";wraptext"));
        // One cell for each column after the title; the starred ones refer to the footnote added
        // at the end of the sheet.
        for (const char *mark : {"", "*", "*", "*", "", "*"})
            row->AddString(QLatin1String(mark), P);
    }
    // The disclaimer appears only for methodologies that report voluntary schemes, and it sits
    // between the target row and its footnote.
    if (!standards) {
        row = sheet->AddRow();
        row->Height = 45;
        row->AddString(QStringLiteral("Disclaimer: these reports are accurate and complete only insofar as the data "
                                      "entered is accurate and complete.\r\nIn particular, the volumes used to "
                                      "calculated the data in this report must be manually verified between the "
                                      "Vantor Operating System and the Tessaly."),
                       QStringLiteral("fontstyle:bold;wraptext;HAlign:Left;VAlign:Top"))
            ->SetMergeAcross(7);
    }
    if (!target.isEmpty())
        sheet->AddRow()->AddString(
            QStringLiteral("* Please add relevant information on targets for the reporting year"));
}

void ExportTable2(TExcel2003Export &workbook, const TMemTable &feedstocks, int yearCode, const QString &nothingToReport)
{
    const int index = TDefVersion::MethodologyOfCode(yearCode);
    const bool standards = !VoluntarySchemesReported(index);
    TExcel2003Worksheet *sheet = workbook.AddWorksheet(QStringLiteral("Table 2"));
    sheet->DefaultColumnWidth = 100;
    sheet->AddColumn();
    sheet->AddColumn();
    // The level and scheme columns are narrowed to 50 while the others keep the default of 100.
    if (standards) {
        sheet->AddColumn();
        sheet->AddColumn()->Width = 50;
        sheet->AddColumn()->Width = 50;
    } else {
        sheet->AddColumn()->Width = 50;
    }
    sheet->AddColumn();
    sheet->AddColumn();

    TExcel2003Row *row = sheet->AddRow();
    row->AddString(QStringLiteral("General information"), H0)->SetMergeAcross(2);
    // The sustainability heading spans three or one columns, matching the standards or scheme
    // cells written in each data row.
    row->AddString(QStringLiteral("Sustainability information"), H0)->SetMergeAcross(standards ? 3 : 1);
    row->AddString(QStringLiteral("Average carbon information"), H0)->SetMergeAcross(3);

    row = sheet->AddRow();
    row->AddString(QStringLiteral("% of total feedstocktype"), HWrap);
    row->AddString(QStringLiteral("Feedstock origin"), HWrap);
    if (standards) {
        row->AddString(QStringLiteral("Standard"), HWrap);
        row->AddString(QStringLiteral("Env Level"), HWrap);
        row->AddString(QStringLiteral("Social Level"), HWrap);
    } else {
        row->AddString(QStringLiteral("Voluntary scheme"), HWrap);
    }
    row->AddString(LandUseTitle(yearCode), HWrap);
    row->AddString(QStringLiteral("Carbon intensity incl LUC (g CO2e / MJ)"), HWrap);
    row->AddString(QStringLiteral("GHG saving (%)"), HWrap);

    QString lastFeedstock;
    for (int r = 0; r < feedstocks.rowCount(); ++r) {
        if (NewGroup(Text(feedstocks, r, "FeedstockType"), lastFeedstock, r == 0))
            AddGroupRow(sheet, lastFeedstock, standards ? 6 : 4);
        row = sheet->AddRow();
        // Unlike Table 1, the figures of Table 2 are written without rounding.
        row->AddFloat(Number(feedstocks, r, "QtyPercent"), P);
        row->AddString(Text(feedstocks, r, "Country"), P);
        if (standards) {
            row->AddString(Text(feedstocks, r, "Standard"), P);
            row->AddString(Text(feedstocks, r, "EnvLevel"), P);
            row->AddString(Text(feedstocks, r, "SocLevel"), P);
        } else {
            row->AddString(Text(feedstocks, r, "VScLevel"), P);
        }
        row->AddString(Text(feedstocks, r, "LandUse"), P);
        row->AddFloat(Number(feedstocks, r, "CarbonIntensity"), P);
        row->AddFloat(Number(feedstocks, r, "GHGSaving"), P);
    }
    if (feedstocks.rowCount() == 0 && !nothingToReport.isEmpty())
        sheet->AddRow()->AddString(nothingToReport, P + QStringLiteral(";wraptext"))->SetMergeAcross(standards ? 8 : 6);
}

// ---------------------------------------------------------------------------
// The report

TYearOverview::TYearOverview(int yearCode)
    : m_yearCode(yearCode), m_projects([this](const TElemProject &project) {
          // Every year is reportable; a project without it adds nothing.
          QString message;
          // m_yearCode is read when the rule runs, not when the list is made, so statuses follow
          // SetYearCode; message holds the reason when the check fails.
          return project.CheckYearReportable(m_yearCode, message) ? QStringLiteral("ok") : message;
      })
{
    CreateAnnualReportFields(m_fuels, m_feedstocks);
    // The fields are made at construction so the preview has its columns before the first Build.
    ShowAnnualReportColumns(m_fuels, m_feedstocks, Methodology());
}

TYearOverview::~TYearOverview() = default;

void TYearOverview::SetYearCode(int yearCode)
{
    m_yearCode = yearCode;
    // The status rule reads m_yearCode, so every entry is judged again for the new year.
    m_projects.RefreshStatuses();
}

int TYearOverview::Methodology() const
{
    return TDefVersion::MethodologyOfCode(m_yearCode);
}

QString TYearOverview::SuggestBaseName() const
{
    if (m_projects.IsEmpty())
        return QString();
    // A first file "/data/a.ruq" and year code 20115 give "/data/Year overview 2011.5"; no
    // extension is added here.
    return m_projects.FirstFolder() + QStringLiteral("Year overview ") + YearValueText(m_yearCode);
}

void TYearOverview::Build()
{
    TAnnualReport report;
    bool anyYear = false;
    int chains = 0;
    for (int i = 0; i < m_projects.Count(); ++i) {
        TElemProject *project = m_projects.Entry(i).Project;
        // Entries that failed to load have no project and are skipped, as are projects without
        // this year.
        TElemYear *year = project ? project->YearByCode(m_yearCode) : nullptr;
        if (!year)
            continue;
        anyYear = true;
        // The chains of every month are counted only to explain an empty report below.
        for (int m = 0; m < year->ChildCount(); ++m)
            if (auto *month = dynamic_cast<TElemMonth *>(year->ChildElement(m))) {
                QList<TElement *> found;
                month->CollectFuelChains(found);
                chains += int(found.size());
            }
        // The count before feeding marks where this project's chains without a result begin, so
        // only those get this project's label.
        const qsizetype known = report.WithoutResult.size();
        year->FeedAnnualReport(report);
        for (qsizetype k = known; k < report.WithoutResult.size(); ++k)
            report.WithoutResult[k].Project = ReportProjectLabel(m_projects.Entry(i));
    }
    m_withoutResult = report.WithoutResult;
    // The title is set before the fill so that it matches the year being reported.
    m_feedstocks.setFieldLabel(QStringLiteral("LandUse"), LandUseTitle(m_yearCode));
    FillAnnualReportTables(&m_fuels, &m_feedstocks, report);
    // The columns are shown again because the year, and with it the methodology, may have changed
    // since construction.
    ShowAnnualReportColumns(m_fuels, m_feedstocks, Methodology());

    // An empty report says why, in the wizard and on paper.
    m_nothingToReport.clear();
    // The reasons are tried in order: no year in any project, then no chains, then every chain
    // without a result; any other empty report gets the quantity message.
    if (m_fuels.rowCount() > 0)
        return;
    const QString year = YearValueText(m_yearCode);
    if (!anyYear)
        m_nothingToReport = QStringLiteral("No listed project has the year %1: there is nothing to report.").arg(year);
    else if (chains == 0)
        m_nothingToReport = QStringLiteral("No month of %1 has a fuel chain: there is nothing to report.").arg(year);
    else if (chains == m_withoutResult.size())
        m_nothingToReport =
            QStringLiteral("No fuel chain of %1 has a carbon intensity: there is nothing to report.").arg(year);
    else
        m_nothingToReport = QStringLiteral("No fuel chain of %1 has a quantity: there is nothing to report.").arg(year);
}

void TYearOverview::WriteWorkbook(const QString &fileName) const
{
    // A figure left out would make every average a false one.
    if (!m_withoutResult.isEmpty())
        throw ETessaly(QStringLiteral("The workbook is not written: ") +
                       ChainsWithoutResultText(m_withoutResult.size()));
    // Both sheets receive the same reason, so an empty report says why on each of them.
    TExcel2003Export workbook;
    ExportTable1(workbook, m_fuels, m_yearCode, m_nothingToReport);
    ExportTable2(workbook, m_feedstocks, m_yearCode, m_nothingToReport);
    workbook.SaveToFile(fileName);
}
