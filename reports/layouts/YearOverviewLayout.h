#pragma once

// The printed year overview on the report engine: one A4 landscape page
// definition with 15 mm margins and no page header or footer. Table 1 lists
// each fuel type (a bold group line) with its feedstocks, then the weighted
// averages of all fuels, the target lines of the early years and the
// disclaimer; table 2 starts on a new page and lists each feedstock with its
// origins. From methodology index 3 on, voluntary schemes take the place of
// the standards and their levels.
//
//   TYearOverviewLayout layout(overview.FuelTable(), overview.FeedstockTable());
//   layout.SetYear(20150);
//   TReportLayout pages = TReportEngine::run(layout.Report());
//
// The report reads its variables when it runs, as its design did: reportyear,
// method (the methodology index), targetText and LandUseText.

#include "ReportDefinition.h"
#include "ReportLayoutSupport.h"

class TMemTable;

class TYearOverviewLayout
{
public:
    // The two tables of the year overview; they must outlive the layout.
    TYearOverviewLayout(const TMemTable &fuels, const TMemTable &feedstocks);
    ~TYearOverviewLayout();
    TYearOverviewLayout(const TYearOverviewLayout &) = delete;
    TYearOverviewLayout &operator=(const TYearOverviewLayout &) = delete;

    TReport &Report() { return m_report; }

    // The variables of a year, the document's title "Year overview" and its
    // subject "Year overview <year>".
    void SetYear(int yearCode);

private:
    void BuildTable1(TReportPage &page);
    void BuildTable2(TReportPage &page);
    // Runs when the report starts: the columns, titles and bands of the
    // year's methodology and target.
    void Arrange(const TReportContext &ctx);

    TMemTableSource m_fuels;
    TMemTableSource m_feedstocks;
    TReport m_report;
    reportlayout::TTableColumns m_columns1;
    reportlayout::TTableColumns m_columns2;

    // What changes with the methodology and the year.
    TReportBand *m_header1 = nullptr;
    TReportBand *m_header2 = nullptr;
    TReportObject *m_envTitle = nullptr;
    TReportObject *m_envSubtitle = nullptr;
    TReportObject *m_envCell = nullptr;
    TReportObject *m_envAverage = nullptr;
    TReportBand *m_targetBand = nullptr;
    TReportBand *m_disclaimerBand = nullptr;
    TReportObject *m_standardTitle = nullptr;
    TReportObject *m_standardCell = nullptr;
    TReportObject *m_landUseTitle = nullptr;
};
