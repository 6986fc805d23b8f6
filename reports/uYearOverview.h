#pragma once

// The year overview: one reporting year of one or more projects in two
// tables, table 1 by fuel type and feedstock (share of the fuel, data
// reported, standards or voluntary schemes met, average carbon intensity and
// GHG saving) and table 2 by feedstock and origin. This is the report's
// logic and its Excel 2003 workbook; the printed layout is in
// reports/layouts and the wizard in ui/.

#include "MemTable.h"
#include "uReportProjectList.h"
#include "uVYKSharedTypes.h"

#include <QString>

class TExcel2003Export;

// ---------------------------------------------------------------------------
// Texts of a year

// The year value of a code in the user's number format: "2015", "2011.5"
// ("2011,5" under a comma locale).
QString YearValueText(int yearCode);
// "Target (2009/2010)" for years up to 2010; empty after.
QString TargetText(int year);
// The title of the land-use column: the land-use date of the year's
// methodology.
QString LandUseTitle(int yearCode);

// ---------------------------------------------------------------------------
// Tables

// Gives the two tables their fields, text sizes and titles, in the order
// the report fillers write them. OverallVolumePercentage, the row's share of
// all fuel and the weight of the averages, is never shown.
void CreateAnnualReportFields(TMemTable &fuels, TMemTable &feedstocks);
// Standards and their levels below methodology index 3; voluntary schemes
// from 3 on.
void ShowAnnualReportColumns(TMemTable &fuels, TMemTable &feedstocks, int methodology);

// The sheets "Table 1" and "Table 2" of the workbook for the year code. An
// empty table writes `nothingToReport` where its rows (and averages) go.
void ExportTable1(TExcel2003Export &workbook, const TMemTable &fuels, int yearCode,
                  const QString &nothingToReport = QString());
void ExportTable2(TExcel2003Export &workbook, const TMemTable &feedstocks, int yearCode,
                  const QString &nothingToReport = QString());

// ---------------------------------------------------------------------------
// The report

class TYearOverview
{
public:
    explicit TYearOverview(int yearCode);
    ~TYearOverview();
    TYearOverview(const TYearOverview &) = delete;
    TYearOverview &operator=(const TYearOverview &) = delete;

    int YearCode() const { return m_yearCode; }
    // Changes the year and refreshes every status.
    void SetYearCode(int yearCode);
    int Methodology() const;

    // The projects; every loaded project shows "ok" (a project without the
    // year simply adds nothing).
    TReportProjectList &Projects() { return m_projects; }
    const TReportProjectList &Projects() const { return m_projects; }

    // "Year overview <year>" in the folder of the first listed file; empty
    // while nothing is listed.
    QString SuggestBaseName() const;

    // Feeds the year of every listed project into the two tables, titles
    // the land-use column and shows the columns of the year's methodology.
    // A chain whose carbon intensity is not a result is left out of the
    // tables and listed in WithoutResult.
    void Build();
    // The chains of the last Build without a result; nothing is exported or
    // printed while there is one.
    const TChainsWithoutResult &WithoutResult() const { return m_withoutResult; }
    // Why the tables of the last Build are empty ("" when they are not).
    const QString &NothingToReport() const { return m_nothingToReport; }
    TMemTable &FuelTable() { return m_fuels; }
    TMemTable &FeedstockTable() { return m_feedstocks; }
    const TMemTable &FuelTable() const { return m_fuels; }
    const TMemTable &FeedstockTable() const { return m_feedstocks; }

    // The workbook of both tables, written whole or not at all (UTF-16 with
    // byte-order mark). Raises EInOutError.
    void WriteWorkbook(const QString &fileName) const;

private:
    int m_yearCode;
    TReportProjectList m_projects;
    TMemTable m_fuels;
    TMemTable m_feedstocks;
    TChainsWithoutResult m_withoutResult;
    QString m_nothingToReport;
};
