#pragma once

// The printed module report: one A4 portrait page definition (15 mm left
// and right, 10 mm top and bottom) whose master band prints each listed
// module's title, Caption and Description, followed by the bands of its
// kind: its values, its tables row by row and its totals. Every value is
// asked of the module by name (FieldText, display flag false) and every
// cell of a table row by column name (CellText, display flag true), so the
// report reads no model object directly.
//
//   TModuleReportLayout layout({crop});
//   TReportLayout pages = TReportEngine::run(layout.Report());

#include "ReportDefinition.h"

#include <QList>
#include <QStringList>

#include <functional>

class TElement;
class TVYKArray;
struct TModuleBandSpec;

// Reads a named value of a module; tests give a table instead.
using TModuleFieldReader = std::function<QString(const QString &field)>;

// The two texts on two lines when both are given, else the one that is.
QString AddCRLFInMiddle(const QString &first, const QString &second);
// The trimmed text as an integer; the default for an empty or non-numeric text.
int strToIntDef(const QString &text, int defaultValue = 0);
// The text, or "Not applicable" when the item `id` (1 land use ... 9
// continent) is not needed by the actual (or reference) land use; id 0 is
// always needed. The need masks are read only for LandUseCalcType 2.
QString getLUC(const TModuleFieldReader &module, const QString &text, bool actual, int id);

// The bands printed after a module's title, Caption and Description, in
// print order: a pure function of the module's values. Empty for a module
// type the report does not know.
QStringList ModuleReportBands(const TModuleFieldReader &module, bool simpleFuelChain);
// The module values and table columns a band asks for (for checks).
QStringList ModuleReportBandFields(const QString &band);
// The table a band prints ("Fertilisers" ...); empty for a band of values.
QString ModuleReportBandTable(const QString &band);
// Every band, in the report's order.
QStringList ModuleReportAllBands();

// The report's data sets over the listed modules: the module at the cursor
// and its tables (data set "ds" + table name).
class TModuleReportData
{
public:
    explicit TModuleReportData(QList<TElement *> modules) : m_modules(std::move(modules)) {}

    int ModuleCount() const { return int(m_modules.size()); }
    int Cursor() const { return m_cursor; }
    void SetCursor(int cursor) { m_cursor = cursor; }
    TElement *CurrentModule() const;
    // FieldText(field, false) of the module at the cursor; empty outside. A
    // fuel chain's plant date ("PlantInOp") is the caption its form offers.
    QString ModuleValue(const QString &field) const;

    // The table named by the data set's name without its first two
    // characters (case ignored) of the module at the cursor; false without
    // a module there or without such a table.
    bool CurrentReportArray(const QString &dataSetName, TVYKArray *&table) const;
    // Rows of the data set: the table's rows, and one empty row for an
    // empty table; 0 without a table.
    int TableRowCount(const QString &dataSetName) const;
    // The cell's CellText(row, field, true); empty for the empty row.
    QString TableValue(const QString &dataSetName, int row, const QString &field) const;

private:
    QList<TElement *> m_modules;
    int m_cursor = 0;
};

class TModuleReportLayout
{
public:
    // The modules must outlive the layout.
    explicit TModuleReportLayout(QList<TElement *> modules);
    ~TModuleReportLayout();
    TModuleReportLayout(const TModuleReportLayout &) = delete;
    TModuleReportLayout &operator=(const TModuleReportLayout &) = delete;

    TReport &Report() { return m_report; }
    const TModuleReportData &Data() const { return m_data; }

private:
    void AddBand(TReportBand &master, const TModuleBandSpec &spec);

    TModuleReportData m_data;
    TCallbackSource m_modules;
    std::vector<std::unique_ptr<TCallbackSource>> m_tables;
    TReport m_report;
};
