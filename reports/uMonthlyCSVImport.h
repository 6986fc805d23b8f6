#pragma once

// Reading monthly consignment CSV files back into fuel chains: the file's
// lines, the header, the fields of a data line, and what a line sets on the
// fuel chain it becomes. No widgets: the main window asks for the file,
// shows the failures and draws the chains.
//
// A line is checked whole before its chain is made, so a line that fails
// leaves nothing behind in the month.

#include "uCalendar.h"
#include "uVYKSharedTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class TDefDefaults;
class TDefVersion;
class TElemFuelChain;
class TElemMonth;

// The member of each column of a file, in column order; an ignored column
// (an empty title in the header) holds CSVIgnoredColumn.
using TCSVColumns = QList<int>;
inline constexpr int CSVIgnoredColumn = -1;
// One text per member of TMonthlyCSVField.
using TCSVSlots = std::array<QString, MonthlyCSVFieldCount>;

// The file's lines: Windows-1252, or UTF-8 after a byte-order mark; lines
// end with CR LF or LF.
QStringList MonthlyCSVLines(const QByteArray &bytes);
// The lines of the file, read as the program reads its documents: a file
// larger than MaxDocumentSize is refused before it is read. Raises
// EInOutError with the reason.
QStringList ReadMonthlyCSVFile(const QString &fileName);

// Upper case, then only 0-9 and A-Z kept.
QString NormalizeCSVTitle(const QString &title);
// Cuts the first field (and its comma) off the line and answers it without
// its surrounding quotes: a quoted field may hold commas, and "" in it is
// one quote.
QString NextCSVField(QString &line);
// The columns of a header line: every title found in the UK, early or Irish
// title table (in that order of search). Empty when the line is not a
// header: a title that no table has, or no title at all.
TCSVColumns ParseCSVHeader(const QString &line);
// The columns of a file without header.
const TCSVColumns &DefaultCSVColumns();
// The line's fields, trimmed of blanks and tabs, in the slots of their
// columns; missing fields leave slots empty, extra fields are ignored.
TCSVSlots ReadCSVLine(const QString &line, const TCSVColumns &columns);

// The GUID of a biofuel type code in a version (empty when unknown) and the
// end-use index the Irish code names (-1 when none). Irish codes are looked
// up first in the "EndUseCode" lookup by its result text.
QString ResolveBiofuelTypeCode(TDefVersion *version, TSchemeType scheme, const QString &code, int &endUseIndex);
// The item index of the GUID in the version's fuel-type list (-1 when
// absent) and its FuelTypeType number (-1 when absent).
void FuelTypeIndexAndType(TDefVersion *version, const QString &guid, int &index, int &fuelTypeType);

// What one line sets on its fuel chain; list choices as item indices of
// the month's defaults version (-1 none).
struct TCSVChainValues
{
    bool Liquid = true;
    double Quantity = 0;
    int FuelType = -1;
    int EndUse = -1;
    int Country = -1;
    int Feedstock = -1;
    QString AdmConsigmntNo;
    QString InternalBatch;
    int LandUse = -1;
    int Standard = -1;
    int EnvLevel = 0;
    int SocialLevel = 0;
    std::array<int, 3> VoluntarySchemes{-1, -1, -1};
    int GHGdataType = -1;
    double CarbonIntensity = 0;
    int AccuracyLevel = 0;
    int Process = -1;
    bool PlantInOperation = false;
    int PlantInOp = -1; // the item of the plant answer (see PlantCodeOfAnswer)
    bool EquivalenceTrading = false;
    int SoilCarbon = 0;
    std::optional<int> NUTS2Compliant; // none: left as it is
    int NUTS2Region = -1;
};

// Where a line finds its lists: the month's version, the database whose
// versions (newest first) are tried for codes the month's version lacks,
// and the scheme of the codes.
struct TCSVImportContext
{
    TDefVersion *Version = nullptr;
    const TDefDefaults *Defaults = nullptr;
    TSchemeType Scheme = stUK;
    // The minimum-saving period of the month the chains go to (0..7), which
    // the plant answer of a file is given for; -1 when not known.
    int Period = -1;
};

// The plant-in-operation code a file's answer stands for: the code itself
// when it is a number; the texts the report writes for a period of the
// scheme that name a date (UK "Yes" the code of the plant age threshold;
// Irish "before 2015", "between 2015 and 2021", "after 2021"); 0 (no date)
// for anything else. A UK "No" names no date (an unanswered chain is
// written "No" too), so an import never gives a plant answer the file lacks.
int PlantCodeOfAnswer(const QString &text, TSchemeType scheme, int periodIndex);

// The values of a line's slots. Raises ETessaly with the reason when the
// line cannot become a chain.
TCSVChainValues CSVChainValues(const TCSVSlots &slots, const TCSVImportContext &context);
// A new fuel chain under the month (defaults applied) holding the values.
TElemFuelChain *CreateCSVChain(TElemMonth *month, const TCSVChainValues &values);

// The whole import into a month: one chain per data line at (x0, i * 90 + y0)
// for line i, counted from 0. A line that fails makes no chain; onError gets
// its index and reason and the import goes on. Answers the new chains; the
// caller re-applies the month's defaults.
using TCSVLineError = std::function<void(int line, const QString &reason)>;
QList<TElemFuelChain *> ImportMonthlyCSV(TElemMonth *month, const QStringList &lines, const TCSVImportContext &context,
                                         int x0, int y0, const TCSVLineError &onError);
// The text of the box that shows a failed line.
QString CSVLineErrorText(int line, const QString &reason);
