#pragma once

// Small reports made for the report engine tests: a list of consignments
// over two pages, grouped tables with totals, and mixed page orientations.

#include "MemTable.h"
#include "ReportDefinition.h"

#include <memory>

namespace reportdemo {

// Rows "Batch 1" .. "Batch n" with a quantity of 100 × i litres.
void fillBatches(TMemTable &table, int rows);

// Fuel / feedstock / country rows with a volume and a share meeting a standard.
void fillSummary(TMemTable &table);

// Page header with company and date, page footer with "page N of M".
void addHeaderAndFooter(TReportPage &page);

// A memory table with its data source, filled by one of the above.
struct TDemoData
{
    TMemTable table;
    TMemTableSource source{&table};
    static std::unique_ptr<TDemoData> batches(int rows);
    static std::unique_ptr<TDemoData> summary();
};

// One portrait page definition: page header and footer, a column header and
// a master band over the batches (6 mm a row).
std::unique_ptr<TReport> batchList(const TReportDataSource &batches);

// The summary grouped by fuel then feedstock, with sub-totals and
// volume-weighted means; keepTogether applies to the feedstock groups.
std::unique_ptr<TReport> groupedSummary(const TReportDataSource &summary, bool keepTogether, double rowHeightMm);

// Portrait, landscape and portrait page definitions, each with its own text.
std::unique_ptr<TReport> mixedOrientation(const TReportDataSource &batches);

// "Line 1" .. "Line n".
QStringList numberedLines(int count);

// A page header with a child band, then a framed description that grows
// with its text (lines joined by CR LF), then a band "after".
std::unique_ptr<TReport> longDescription(const QStringList &lines);

} // namespace reportdemo
