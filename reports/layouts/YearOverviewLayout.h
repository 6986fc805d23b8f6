#pragma once

// The printed year overview on the report engine: one A4 landscape page
// definition with 15 mm margins and no page header or footer. Its title
// "Year overview <year>" heads table 1, which lists each fuel type (a bold
// group line) with its feedstocks, then the weighted averages of all fuels,
// the target lines of the early years and the disclaimer; table 2 starts on
// a new page and lists each feedstock with its origins. From methodology
// index 3 on, voluntary schemes take the place of the standards and their
// levels. An empty table still prints its column titles, with a line saying
// why there is nothing to report in place of its rows and averages.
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
    // The line an empty table prints instead of its rows.
    void SetNothingToReport(const QString &text);

private:
    void BuildTable1(TReportPage &page);
    void BuildTable2(TReportPage &page);
    // Runs when the report starts: the columns, titles and bands of the
    // year's methodology and target.
    void Arrange(const TReportContext &ctx);

    // A table that answers one empty row when it has none, so that its
    // column titles and the line saying why still print.
    class TAtLeastOneRow : public TReportDataSource
    {
    public:
        explicit TAtLeastOneRow(const TMemTable *table) : m_table(table) {}
        bool Empty() const { return m_table.rowCount() == 0; }
        int rowCount() const override;
        bool hasField(const QString &field) const override { return m_table.hasField(field); }
        QVariant value(int row, const QString &field) const override;

    private:
        TMemTableSource m_table;
    };

    TAtLeastOneRow m_fuels;
    TAtLeastOneRow m_feedstocks;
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
    // What an empty table shows and hides.
    std::vector<TReportObject *> m_averages;
    TReportObject *m_nothing1 = nullptr;
    TReportObject *m_nothing2 = nullptr;
    std::vector<TReportObject *> m_cells2;
};
