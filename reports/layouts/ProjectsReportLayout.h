#pragma once

// The printed projects report on the report engine: four A4 page
// definitions with 10 mm margins, each with the same page header (company,
// covered range, date of printing) and footer (versions, "page N of M").
// Page1 lists the projects; Page2 is the summary by fuel type, feedstock
// and origin; Page3 (landscape) the detailed list of consignments; Page4
// the non-default data used. The variable ReportType (1 summary, 2 detail,
// 4 data) chooses the pages after Page1; for a bioliquids generator
// (Bioliquid) the detail, the final-reported quantities and the
// sustainability and carbon sections are left out. When the figures add
// consignments of both schemes (schemesnote), every page header says so.
//
//   TProjectsReportLayout layout(report.Files(), report.Summary(), report.Detailed(), report.Data());
//   layout.SetVariables(1 + 4, report.Texts());
//   TReportLayout pages = TReportEngine::run(layout.Report());

#include "ReportDefinition.h"
#include "ReportLayoutSupport.h"

class TMemTable;
struct TProjectsReportTexts;

class TProjectsReportLayout
{
public:
    // The four tables must outlive the layout.
    TProjectsReportLayout(const TMemTable &files, const TMemTable &summary, const TMemTable &detailed,
                          const TMemTable &data);
    ~TProjectsReportLayout();
    TProjectsReportLayout(const TProjectsReportLayout &) = delete;
    TProjectsReportLayout &operator=(const TProjectsReportLayout &) = delete;

    TReport &Report() { return m_report; }
    void SetVariables(int reportType, const TProjectsReportTexts &texts);

private:
    struct TSummaryColumn;
    TReportPage &AddPage(const QString &name, QPageLayout::Orientation orientation);
    void BuildProjects(TReportPage &page);
    void BuildSummary(TReportPage &page);
    TReportBand &BuildSummarySection(TReportPage &page, const QString &name, const QString &title,
                                     const std::vector<TSummaryColumn> &columns, reportlayout::TTableColumns &widths);
    void BuildDetailed(TReportPage &page);
    void BuildData(TReportPage &page);
    // Runs when the report starts: the pages and columns of ReportType and
    // Bioliquid.
    void Arrange(const TReportContext &ctx);
    // Before each period of the detail: the columns of its methodology.
    void ArrangeDetail(int methodology);

    TMemTableSource m_files;
    TMemTableSource m_summary;
    TMemTableSource m_detailed;
    TMemTableSource m_data;
    TReport m_report;
    reportlayout::TTableColumns m_fuelColumns;
    reportlayout::TTableColumns m_sustainabilityColumns;
    reportlayout::TTableColumns m_carbonColumns;
    reportlayout::TTableColumns m_detailColumns;
    reportlayout::TTableColumns m_dataColumns;

    TReportBand *m_sustainability = nullptr;
    TReportBand *m_carbon = nullptr;
    std::vector<TReportBand *> m_fuelHeaders;
    TReportBand *m_detailHeader = nullptr;
    TReportObject *m_standardTitle = nullptr;
    // The page headers' line on projects of both schemes.
    std::vector<TReportBand *> m_schemesNotes;
};
