/*
 * Builds the hover texts of the fuel-chain form's four compliance flags from a chain and the
 * results already computed for it. Each tip is a list of lines joined by newlines: a question
 * saying what the flag checks, the chain's figures or answers behind it, and a last line starting
 * "Green: " or "Red: " with the reason. The GHG tip takes its minimum from MinimumText. The two
 * land tips share the land-use answer and the named voluntary schemes, and the compliant tip names
 * every flag that is red. Nothing here decides a colour; the colours come from the results passed
 * in.
 */
#include "ComplianceTips.h"

#include "uElemFuelChain.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"
#include "uvykListProperties.h"

#include <QLocale>
#include <QStringList>

namespace {

// Uses the current locale and fixed notation, so the decimal separator follows the user's locale.
// Example: 65.0 with 0 decimals gives "65".
QString Number(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

// Day number, full month name and four-digit year, with the month name in the current locale.
QString Day(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("d MMMM yyyy"));
}

// Returns the trimmed text of the selected item in quotes. When there is no list or the text is
// blank, it returns `none` as given, unquoted.
QString Answer(const TVYKList *list, const QString &none)
{
    const QString text = list ? TrimBlanks(list->ItemText()) : QString();
    return text.isEmpty() ? none : QStringLiteral("\"%1\"").arg(text);
}

// Lists each of the three voluntary schemes that exists, has an item selected, is not unknown and
// is not blank, quoted and joined with ", ". If none qualifies, the text is "none".
QString Schemes(TElemFuelChain &chain)
{
    QStringList named;
    for (const TVYKList *scheme :
         {static_cast<TVYKList *>(chain.VoluntaryScheme1), static_cast<TVYKList *>(chain.VoluntaryScheme2),
          static_cast<TVYKList *>(chain.VoluntaryScheme3)})
        if (scheme && scheme->ItemIndex() >= 0 && !scheme->IsUnknown() && !TrimBlanks(scheme->ItemText()).isEmpty())
            named << QStringLiteral("\"%1\"").arg(TrimBlanks(scheme->ItemText()));
    return named.isEmpty() ? QStringLiteral("none") : named.join(QStringLiteral(", "));
}

// The minimum saving in force and why: the period of the consignment, and
// the plant's start of operation or the hydrogen rule.
QString MinimumText(TElemFuelChain &chain, const TREDResults &results)
{
    const int period = chain.PeriodIndex();
    const TSchemeType scheme = SchemeInForce(chain);
    const QString fuel = chain.FuelTypeProduced ? chain.FuelTypeProduced->ItemText() : QString();
    // A non-negative value from HydrogenRequiredSaving means the hydrogen rule sets the minimum; a
    // negative value hands the choice to the plant's start code below.
    double required = HydrogenRequiredSaving(fuel, period);
    QString why;
    const TPeriodBounds bounds = PeriodBounds(period);
    QString dates = QStringLiteral("this consignment's period");
    // Without a valid first day, the generic wording stays. A last day in year 2099 or later is
    // written as a period with no end.
    if (bounds.First.isValid())
        dates = bounds.Last.year() >= 2099
                    ? QStringLiteral("consignments from %1 on").arg(Day(bounds.First))
                    : QStringLiteral("consignments from %1 to %2").arg(Day(bounds.First), Day(bounds.Last));
    if (required >= 0) {
        why = QStringLiteral("the minimum for %1 in %2").arg(Answer(chain.FuelTypeProduced, fuel), dates);
    } else {
        // The plant's code is read from its "code" column. A missing answer, or text that is not a
        // number, gives 0.
        const int plant = chain.PlantInOp ? chain.PlantInOp->ColumnText(nullptr, QStringLiteral("code")).toInt() : 0;
        const int counted = PlantCodeOfPeriod(scheme, period, plant);
        required = RequiredSaving(scheme, period, counted);
        // A counted code of 0 picks the wording for a chain without a plant start date that
        // counts.
        if (counted == 0)
            why = QStringLiteral("the minimum for %1 when no plant start date that counts for them is given "
                                 "(plant in operation: %2)")
                      .arg(dates, Answer(chain.PlantInOp, QStringLiteral("not given")));
        else
            why = QStringLiteral("the minimum for %1 from a plant in operation %2")
                      .arg(dates, Answer(chain.PlantInOp, QString()));
    }
    // The carbon-intensity ceiling is added only when the results could be computed; otherwise
    // this part is empty.
    const QString most = results.Computable ? QStringLiteral(", so the carbon intensity may be at most %1 g CO2e/MJ")
                                                  .arg(Number(double(results.MaxCI), 1))
                                            : QString();
    // In "%%2", the first percent sign stays literal and %2 is filled in. Example: with required
    // 0.65 and MaxCI 32.94 in an English locale, the line reads "Minimum saving: 65 %, so the
    // carbon intensity may be at most 32.9 g CO2e/MJ. It is ...".
    return QStringLiteral("Minimum saving: %1 %%2. It is %3.").arg(Number(required * 100, 0), most, why);
}

} // namespace

TComplianceTips ComplianceTips(TElemFuelChain &chain, const TREDResults &results, const QString &compliantCaption)
{
    TComplianceTips tips;
    const auto flag = [](bool green) { return green ? QStringLiteral("Green: ") : QStringLiteral("Red: "); };

    // GHG: the saving against the minimum in force.
    QStringList ghg{QStringLiteral("GHG: does the chain's greenhouse-gas saving reach the minimum that applies?")};
    // met compares only the two figures. GHGReady comes from the results, and each way the two
    // combine gets its own reason below.
    const bool met = results.Computable && results.ChainCI <= results.MaxCI;
    if (results.Computable)
        ghg << QStringLiteral("Saving: %1 % (carbon intensity %2 g CO2e/MJ against a fossil fuel comparator of "
                              "%3 g CO2e/MJ).")
                   .arg(Number(double(chain.GHGSavingOf(results.ChainCI)) * 100, 1), Number(double(results.ChainCI), 1),
                        Number(double(chain.FossilComparator()), 1));
    ghg << MinimumText(chain, results);
    // The branches are tried in order. A chain that cannot be computed is red whatever else holds,
    // and shows the results' own reason when one is given.
    if (!results.Computable)
        ghg << flag(false) + (results.NotComputable.isEmpty()
                                  ? QStringLiteral("the carbon intensity cannot be computed.")
                                  : results.NotComputable);
    else if (results.GHGReady && !met)
        ghg << flag(true) + QStringLiteral("the plant was in operation on 23 January 2008, which exempts it from "
                                           "the minimum in this period.");
    else if (results.GHGReady)
        ghg << flag(true) + QStringLiteral("the saving reaches the minimum.");
    else if (!met)
        ghg << flag(false) + QStringLiteral("the saving is below the minimum.");
    else
        ghg << flag(false) +
                   QStringLiteral("the saving reaches the minimum, but the chain's data do not support it in the way "
                                  "the scheme asks (its type of GHG data, a voluntary scheme that covers GHG, its "
                                  "accuracy level or its country of origin).");
    // The GHG lines are joined with newlines, as are the lines of every other tip.
    tips.GHG = ghg.join(u'\n');

    // Computed once and shared by the biodiversity and carbon-stock tips.
    const QString landUse = Answer(chain.LandUse301105, QStringLiteral("not given"));
    const QString schemes = Schemes(chain);
    tips.Biodiversity =
        QStringList{QStringLiteral("Biodiversity: was the feedstock grown on land of no high biodiversity value?"),
                    QStringLiteral("Land use on 1 January 2008: %1. Voluntary schemes: %2.").arg(landUse, schemes),
                    flag(results.Biodiversity) +
                        (results.Biodiversity
                             ? QStringLiteral("the land use or a voluntary scheme that covers biodiversity shows it.")
                             : QStringLiteral("neither the land use nor a voluntary scheme that covers biodiversity "
                                              "shows it."))}
            .join(u'\n');
    tips.CarbonStock =
        QStringList{QStringLiteral("C-stock: was the feedstock grown on land that was not of high carbon stock?"),
                    QStringLiteral("Land use on 1 January 2008: %1. Voluntary schemes: %2.").arg(landUse, schemes),
                    flag(results.CarbonStock) +
                        (results.CarbonStock
                             ? QStringLiteral("the land use, a voluntary scheme that covers carbon stock, or a "
                                              "land-use change within the GHG minimum shows it.")
                             : QStringLiteral("neither the land use, a voluntary scheme that covers carbon stock, "
                                              "nor a land-use change within the GHG minimum shows it."))}
            .join(u'\n');

    QStringList red;
    // Collects the names of the red flags, in display order, for the compliant tip.
    if (!results.GHGReady)
        red << QStringLiteral("GHG");
    if (!results.Biodiversity)
        red << QStringLiteral("Biodiversity");
    if (!results.CarbonStock)
        red << QStringLiteral("C-stock");
    // With GHG and C-stock red, the last line reads "Red: GHG, C-stock are red."; a single name
    // takes "is".
    tips.Compliant =
        QStringList{TrimBlanks(compliantCaption) +
                        QStringLiteral(": green when GHG, Biodiversity and C-stock are all green."),
                    results.REDReady ? flag(true) + QStringLiteral("all three are green.")
                                     : flag(false) + red.join(QStringLiteral(", ")) +
                                           (red.size() == 1 ? QStringLiteral(" is red.") : QStringLiteral(" are red."))}
            .join(u'\n');
    return tips;
}
