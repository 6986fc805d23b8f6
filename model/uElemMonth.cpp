#include "uElemMonth.h"

#include "uCalendar.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <QLocale>

namespace {

// Fuel chains of every class: the base kind and the liquid and gas chains.
constexpr TKindSet ksAnyFuelChain = ksFuelChains | TKindSet{TKind::FuelChain};

} // namespace

TElemYear *TElemMonth::Year() const
{
    return dynamic_cast<TElemYear *>(Owner());
}

int TElemMonth::Number() const
{
    return CaptionNumber(this);
}

QDate TElemMonth::StartDate() const
{
    try {
        return ::PeriodStart(Number(), ptAutomatic, CaptionValue(Owner()), CompanyContextOf(this));
    } catch (const EConvertError &) {
        return QDate();
    }
}

QDate TElemMonth::EndDate() const
{
    try {
        return ::PeriodEnd(Number(), ptAutomatic, CaptionValue(Owner()), CompanyContextOf(this));
    } catch (const EConvertError &) {
        return QDate();
    }
}

QString TElemMonth::CalendarYearText() const
{
    // The year's own value, not its rounded number: the half year 2011.5
    // starts in December 2011.
    const QDate start = StartDate();
    return start.isValid() ? QString::number(start.year()) : QString();
}

QString TElemMonth::CaptionText() const
{
    const QLocale locale;
    return locale.toString(StartDate(), QStringLiteral("MMM dd (yyyy)")) + QStringLiteral(" to ") +
           locale.toString(EndDate(), QStringLiteral("MMM dd"));
}

QString TElemMonth::Path() const
{
    return Owner() ? Owner()->Path() + QLatin1Char('\\') + CaptionText() : CaptionText();
}

TDefVersion *TElemMonth::DefaultsVersion()
{
    TdmMarlo *dm = dmMarlo();
    if (!dm)
        return nullptr;
    if (FDefaultsVersion && FDefaultsGeneration == dm->DefaultsGeneration())
        return FDefaultsVersion;
    return LookUpDefaultsVersion(dm);
}

[[gnu::noinline]] TDefVersion *TElemMonth::LookUpDefaultsVersion(TdmMarlo *dm)
{
    if (!Owner())
        return dm->DefaultsVersionAt(0.0);

    QDate at = StartDate();
    // Bioliquid periods start on the 1st, defaults versions mid-month. The
    // look-up stays inside the period: 1 to 14 December 2011 ended the year
    // 2011, and the 15th already belongs to the half year.
    if (at.isValid() && PeriodTypeOfCompanyType(CompanyContextOf(this).value_or(ctFossilSupplier)) == ptWholeMonths) {
        const QDate end = EndDate();
        at = at.addDays(14);
        if (end.isValid() && end < at)
            at = end;
    }
    FDefaultsVersion = TdmMarlo::DefaultsVersionAt(DefaultsOf(this), at);
    FDefaultsGeneration = dm->DefaultsGeneration();
    return FDefaultsVersion;
}

bool TElemMonth::ApplyDefaults(bool force)
{
    // The version is looked up again, and may be another one now.
    FDefaultsVersion = nullptr;
    TDefaultsReading::ForgetAll();
    return ApplyMonthDefaults(force);
}

void TElemMonth::CollectFuelChains(QList<TElement *> &list) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        TElement *child = ChildElement(i);
        if (ksAnyFuelChain.Contains(child->Kind()) && !list.contains(child))
            list.append(child);
    }
}

int TElemMonth::FuelChainCount() const
{
    QList<TElement *> chains;
    CollectFuelChains(chains);
    return int(chains.size());
}

TElement *TElemMonth::FuelChain(int n) const
{
    QList<TElement *> chains;
    CollectFuelChains(chains);
    return n >= 0 && n < chains.size() ? chains.at(n) : nullptr;
}

bool TElemMonth::BlockExtent(int &smallestX, int &largestY) const
{
    smallestX = 0;
    largestY = 0;
    if (ChildCount() == 0)
        return true;
    for (int i = 0; i < ChildCount(); ++i) {
        const TElement *child = ChildElement(i);
        const int x = child->XPosProp()->AsInteger();
        const int y = child->YPosProp()->AsInteger();
        if (i == 0 || x < smallestX)
            smallestX = x;
        if (i == 0 || y > largestY)
            largestY = y;
    }
    return false;
}
