// How months, years and projects hand their fuel chains to the report
// records.

#include "TessalyError.h"
#include "uCalendar.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uVYKSharedTypes.h"
#include "uvykListProperties.h"

#include <cmath>
#include <utility>

namespace {

// The reader installed by SetChainFiguresReader. While it is null, ChainReportFigures throws
// instead of answering.
TChainFiguresReader g_chainFigures = nullptr;

// What the reports read of a chain's properties; a property the chain
// lacks reads as empty or 0.
QString ItemText(const TElement *chain, const char *name)
{
    // Only a property that is a TVYKList gives its item text. A missing property, or one of
    // another class, reads as empty.
    const auto *list = dynamic_cast<const TVYKList *>(chain->FindProperty(QLatin1String(name)));
    return list ? list->ItemText() : QString();
}

QString ColumnText(const TElement *chain, const char *name, const char *column)
{
    // Follows the same rule as ItemText, but answers the text of the named column from the list.
    const auto *list = dynamic_cast<const TVYKList *>(chain->FindProperty(QLatin1String(name)));
    return list ? list->ColumnText(nullptr, QLatin1String(column)) : QString();
}

// A missing property counts as 0, so a chain without this quantity adds nothing to the sums it is
// weighed in.
TExtended Amount(const TElement *chain, const char *name)
{
    const TVYKProperty *p = chain->FindProperty(QLatin1String(name));
    return p ? p->AsFloat() : 0;
}

int Integer(const TElement *chain, const char *name)
{
    const TVYKProperty *p = chain->FindProperty(QLatin1String(name));
    return p ? p->AsInteger() : 0;
}

QString Text(const TElement *chain, const char *name)
{
    const TVYKProperty *p = chain->FindProperty(QLatin1String(name));
    return p ? p->AsText() : QString();
}

// Where a chain without a result lies, for the list of the report.
TChainWithoutResult WithoutResult(const TElemMonth &month, int yearCode, quint8 periodType, const TElement *chain,
                                  int position, const QString &reason)
{
    TChainWithoutResult c;
    // The year code is ten times the year, so 20150 gives 2015 and the half-year code 20115 gives
    // 2011.5.
    c.Year = FloatToStr(yearCode / 10.0L);
    c.Month = PeriodLabel(month.Number(), periodType, yearCode / 10.0, CompanyContextOf(&month));
    // The position is counted from 1 by the callers and shows only when the chain has neither a
    // batch nor a caption.
    c.Chain = ChainLabel(chain, position);
    c.Reason = reason;
    return c;
}

} // namespace

QString ChainLabel(const TElement *chain, int position)
{
    // The batch wins once trimmed, so "  B12 " gives "B12". A chain with no batch, a blank caption
    // and position 3 gives "Fuel chain 3".
    const QString batch = TrimBlanks(Text(chain, "InternalBatch"));
    if (!batch.isEmpty())
        return batch;
    const QString caption = chain->CaptionProp() ? TrimBlanks(chain->CaptionProp()->AsText()) : QString();
    return caption.isEmpty() ? QStringLiteral("Fuel chain %1").arg(position) : caption;
}

QString ChainsWithoutResultText(qsizetype count)
{
    // Only a count of exactly 1 takes the singular, so 0 reads "0 fuel chains have no carbon
    // intensity."
    return count == 1 ? QStringLiteral("1 fuel chain has no carbon intensity.")
                      : QStringLiteral("%1 fuel chains have no carbon intensity.").arg(count);
}

void SetChainFiguresReader(TChainFiguresReader reader)
{
    // Passing nullptr removes the reader, after which ChainReportFigures throws again.
    g_chainFigures = reader;
}

TChainReportFigures ChainReportFigures(TElement *fuelChain)
{
    // Throwing keeps a report from being built with zeros in place of results it never read.
    if (!g_chainFigures)
        throw ETessaly(QStringLiteral("The results of the fuel chains are not available."));
    return g_chainFigures(fuelChain);
}

void TElemMonth::FeedAnnualReport(TAnnualReport &report)
{
    // Generators report what they burn, everyone else what they supplied.
    const bool generator = CompanyContextOf(this) == ctBioliquidsGenerator;
    // The same chain can carry both quantities. Which one is weighed in the year overview depends
    // only on the company context of this month.
    const char *quantity = generator ? "FuelQuantity" : "FuelQuantityOutput";
    const TElemYear *year = Year();
    // A month that is not inside a year reads year code 0.
    const int yearCode = year ? year->YearCode() : 0;
    QList<TElement *> chains;
    CollectFuelChains(chains);
    // The position i + 1 names a chain without a result by its place among this month's chains, so
    // the order of CollectFuelChains matters.
    for (int i = 0; i < chains.size(); ++i) {
        TElement *chain = chains[i];
        const TChainReportFigures f = ChainReportFigures(chain);
        // A figure that is not a result is no part of any average.
        if (!f.Computable) {
            // The period type is worked out only for chains that are listed without a result.
            // Computable chains never need it here.
            const quint8 periodType = quint8(PeriodTypeOfYear(yearCode / 10.0, CompanyContextOf(this)));
            report.WithoutResult << WithoutResult(*this, yearCode, periodType, chain, i + 1, f.NotComputable);
            continue;
        }
        AddAnnualReportChain(report, ItemText(chain, "FuelTypeProduced"), ItemText(chain, "CountryOrigin"), f.GHGSaving,
                             f.CarbonIntensity, Amount(chain, quantity), f.DataReportedShare,
                             f.MeetsVoluntaryScheme ? 1 : 0, Integer(chain, "SocialLevel"), Integer(chain, "EnvLevel"),
                             ItemText(chain, "LandUse301105"), ItemText(chain, "Standard"),
                             ItemText(chain, "FeedstockType"));
    }
}

void TElemMonth::FeedProjectReport(TProjectReport &report, int yearCode, int &counter)
{
    // The year code comes from the caller rather than from Year(), so every month of one year gets
    // the same code and period type.
    const quint8 periodType = quint8(PeriodTypeOfYear(yearCode / 10.0, CompanyContextOf(this)));
    const int number = Number();
    const TDefVersion *version = DefaultsVersion();
    // When the month has no defaults version, the identifier passed on is empty.
    const QString versionIdent = version ? version->Ident : QString();

    QList<TElement *> chains;
    CollectFuelChains(chains);
    for (int i = 0; i < chains.size(); ++i) {
        TElement *chain = chains[i];
        const TChainReportFigures f = ChainReportFigures(chain);
        // Listed apart, with what is missing, and left out of every figure.
        if (!f.Computable) {
            report.WithoutResult << WithoutResult(*this, yearCode, periodType, chain, i + 1, f.NotComputable);
            continue;
        }
        // A chain without a batch takes the next value of the counter. The counter is shared by
        // reference across all the months of a report, so batchless chains are numbered 1, 2, 3…
        // across months, not per month.
        QString batch = TrimBlanks(Text(chain, "InternalBatch"));
        if (batch.isEmpty())
            batch = QString::number(++counter);
        // Both quantities go to the summary. The chain kind alone decides whether the detail row
        // is counted as gas.
        AddProjectDetail(report, yearCode, number, f.GHGSaving, f.CarbonIntensity, chain->Kind() == TKind::FuelChain2,
                         Amount(chain, "FuelQuantityOutput"), Amount(chain, "FuelQuantity"), f.DataReportedShare,
                         chain->AccuracyLevel(), f.MeetsVoluntaryScheme ? 1 : 0, Integer(chain, "SocialLevel"),
                         Integer(chain, "EnvLevel"), ItemText(chain, "LandUse301105"),
                         ColumnText(chain, "Standard", "code"), ItemText(chain, "FeedstockType"),
                         ItemText(chain, "CountryOrigin"), ItemText(chain, "FuelTypeProduced"), versionIdent, batch,
                         periodType);

        // Rows sort by chain, then by position in the chain.
        QList<TElement *> modules{chain};
        // The chain itself sits at index 0, so its own non-default data comes first, followed by
        // the modules collected downstream.
        chain->CollectDownstream(modules, false);
        for (int k = 0; k < modules.size(); ++k) {
            TNonDefaultData rows;
            // The order key k + 10000 * i puts module 3 of chain 2 at 20003. Chains stay apart as
            // long as each has fewer than 10000 modules.
            modules[k]->ListNonDefaultData(rows, yearCode, batch, k + 10000 * i, periodType, number);
            // With -1, the first row of each module finds or creates that module's entry. The
            // index it returns is then reused for the module's remaining rows.
            int entry = -1;
            for (const TNonDefaultDataRow &row : rows)
                entry = AddProjectDataRow(report.Datas, yearCode, number, entry, row.EmptyTable, row.RowNumber,
                                          row.TableName, row.Value, row.Unit, row.FieldName, row.ModuleDescription,
                                          row.ModuleCaption, row.ModuleTitle, modules[k], row.ModuleOrder, batch,
                                          periodType);
        }
    }
}

void TElemYear::FeedAnnualReport(TAnnualReport &report)
{
    // Children that are not months are skipped. The months feed in child order.
    for (int i = 0; i < ChildCount(); ++i)
        if (auto *month = dynamic_cast<TElemMonth *>(ChildElement(i)))
            month->FeedAnnualReport(report);
}

bool TElemProject::FeedProjectReport(TProjectReport &report, int fromYear, int fromNumber, int toYear, int toNumber,
                                     int &counter, TFedMonths *fed)
{
    // The flag stays false until one month falls inside the range. It decides both the return
    // value and whether the span is written.
    bool any = false;
    TFedMonths span;
    for (int i = 0; i < ChildCount(); ++i) {
        auto *year = dynamic_cast<TElemYear *>(ChildElement(i));
        if (!year)
            continue;
        const double yearValue = CaptionValue(year);
        // A caption value such as 2011.5 is compared with the bounds as 2011, but is kept whole in
        // the span.
        const double y = std::trunc(yearValue);
        if (y < fromYear || y > toYear)
            continue;
        // The month bounds apply only in the first and last year of the range. A year strictly
        // inside takes the period range of its code, from First to Last.
        const TPeriodRange range = ::PeriodRange(year->YearCode(), ptAutomatic, CompanyContextOf(this));
        const int lo = y > fromYear ? range.First : fromNumber;
        const int hi = y < toYear ? range.Last : toNumber;
        for (int j = 0; j < year->ChildCount(); ++j) {
            auto *month = dynamic_cast<TElemMonth *>(year->ChildElement(j));
            if (!month)
                continue;
            const int v = month->Number();
            // A bound of -1 is open, so every month passes that side.
            if ((v >= lo || lo == -1) && (v <= hi || hi == -1)) {
                month->FeedProjectReport(report, year->YearCode(), counter);
                // The pairs compare by year value first, then by month number, so the span ends up
                // holding the earliest and latest months that were fed.
                const std::pair at(yearValue, v);
                if (!any || at < std::pair(span.FirstYear, span.FirstNumber)) {
                    span.FirstYear = yearValue;
                    span.FirstNumber = v;
                }
                if (!any || at > std::pair(span.LastYear, span.LastNumber)) {
                    span.LastYear = yearValue;
                    span.LastNumber = v;
                }
                any = true;
            }
        }
    }
    // When no month was fed, *fed keeps whatever it held before.
    if (any && fed)
        *fed = span;
    return any;
}
