#include "uElemMonth.h"

#include "uCalendar.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uKeptAnswers.h"
#include "uModelHost.h"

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

QString TElemMonth::CaptionText() const
{
    const QLocale locale;
    return locale.toString(StartDate(), QStringLiteral("MMM dd (yyyy)")) + QStringLiteral(" to ") +
           locale.toString(EndDate(), QStringLiteral("MMM dd"));
}

namespace {

// The version in force for a month: its start date comes from its own
// number, its year's and the company type of its project, and the version
// from the database of the project's scheme. Kept while nothing changes;
// after another change it still holds while no database was replaced and
// the scheme in force is the same, and so is what it was worked out from
// (a file read or a defaults pass changes values by the million and makes
// elements by the thousand, few of them these): that is compared before the
// version is worked out anew. A defaults pass changes no value of a project,
// a year or a month (the database holds no defaults for them): while one
// runs, a version kept since it started holds without a comparison.
constexpr TKeptKind kMonthVersion{"a month's defaults version", TChanges::All()};
constexpr TKeptKind kMonthVersionChecked{"a month's defaults version, what it comes from checked",
                                         {TChange::Defaults, TChange::Scheme}};

} // namespace

QString TElemMonth::Path() const
{
    return Owner() ? Owner()->Path() + QLatin1Char('\\') + CaptionText() : CaptionText();
}

TDefVersion *TElemMonth::DefaultsVersion()
{
    IModelHost *dm = ModelHost();
    if (!dm)
        return nullptr;
    if (FDefaultsVersion && kMonthVersion.Holds(FDefaultsKeptAt))
        return FDefaultsVersion;
    return DefaultsVersionAfterChange(dm);
}

[[gnu::noinline]] TDefVersion *TElemMonth::DefaultsVersionAfterChange(IModelHost *dm)
{
    const quint64 passStart = DefaultsPassStart();
    if (FDefaultsVersion && passStart && FDefaultsKeptAt >= passStart && kMonthVersionChecked.Holds(FDefaultsCheckedAt))
        return FDefaultsVersion;
    return LookUpDefaultsVersion(dm);
}

[[gnu::noinline]] TDefVersion *TElemMonth::LookUpDefaultsVersion(IModelHost *dm)
{
    if (!Owner())
        return dm->DefaultsVersionAt(0.0);
    const quint64 before = kMonthVersion.Now();
    const quint64 beforeChecked = kMonthVersionChecked.Now();
    const bool checked = FDefaultsVersion && kMonthVersionChecked.Holds(FDefaultsCheckedAt);
    // As CompanyContextOf and DefaultsOf find them, the project found once.
    const TElemProject *project = ProjectOf(this);
    QString spare[2];
    const TMonthSource source{CaptionProp()->TextRef(spare[0]), Owner(), Owner()->CaptionProp()->TextRef(spare[1]),
                              project ? TCompanyContext(project->CompanyType()) : dm->CompanyContext(),
                              project ? project->Defaults() : dm->Defaults()};
    if (checked && source == FDefaultsSource) {
        FDefaultsKeptAt = before;
        return FDefaultsVersion;
    }

    QDate at = StartDate();
    // Bioliquid periods start on the 1st, defaults versions mid-month. The
    // look-up stays inside the period: 1 to 14 December 2011 ended the year
    // 2011, and the 15th already belongs to the half year.
    if (at.isValid() && PeriodTypeOfCompanyType(source.company.value_or(ctFossilSupplier)) == ptWholeMonths) {
        const QDate end = EndDate();
        at = at.addDays(14);
        if (end.isValid() && end < at)
            at = end;
    }
    TDefVersion *version = DefaultsVersionAt(source.defaults, at);
    FDefaultsVersion = kMonthVersion.MayKeep(before) ? version : nullptr;
    FDefaultsKeptAt = before;
    FDefaultsCheckedAt = beforeChecked;
    FDefaultsSource = source;
    return version;
}

bool TElemMonth::ApplyDefaults(bool force)
{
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
