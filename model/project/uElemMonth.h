#pragma once

// A reporting month: one obligation period of its year. Its Caption holds
// the period number, whose meaning depends on the period type of the year
// (see uCalendar). It puts in force, for everything below it, the defaults
// version of its start date, and holds the fuel chains and modules drawn in
// its diagram.

#include "uElement.h"
#include "uVYKSharedTypes.h"

#include <QDate>

class TElemYear;
class IModelHost;

class TElemMonth : public TElement
{
public:
    QString ElementType() const override { return QStringLiteral("Month"); }
    TKind Kind() const override { return TKind::Month; }

    // The owning year, or nullptr.
    TElemYear *Year() const;
    int Number() const;

    // First and last day of the period; a null date when the number names no
    // period of the year.
    QDate StartDate() const;
    QDate EndDate() const;

    // "Apr 15 (2015) to May 14".
    QString CaptionText() const override;
    QString Path() const override;

    // The version in force at the start of the period (for bioliquids, whose
    // periods start on the 1st, at the 15th), kept while nothing it is
    // worked out from changes; without an owner the newest version.
    TDefVersion *DefaultsVersion() override;
    // The month's own defaults (never forced), then its children chain by chain.
    bool ApplyDefaults(bool force) override;

    // Appends every fuel-chain child not yet in the list, in children order.
    void CollectFuelChains(QList<TElement *> &list) const;
    int FuelChainCount() const;
    // The n-th fuel chain (from 0), or nullptr.
    TElement *FuelChain(int n) const;

    // True (both 0) when the month has no children; otherwise false with the
    // smallest xPos and the largest yPos over the children.
    bool BlockExtent(int &smallestX, int &largestY) const;

    // Adds every fuel chain, in CollectFuelChains order, to a year overview.
    void FeedAnnualReport(TAnnualReport &report);
    // Adds every fuel chain and its non-default data to a project report.
    // A chain without batch text is numbered from the counter.
    void FeedProjectReport(TProjectReport &report, int yearCode, int &counter);

private:
    // The version after a change: the one kept while what it comes from is
    // the same, else looked up afresh. Apart, so that the kept answer is
    // read without their cost.
    TDefVersion *DefaultsVersionAfterChange(IModelHost *dm);
    TDefVersion *LookUpDefaultsVersion(IModelHost *dm);
    // What the version is worked out from: the month's number and its
    // year's as written, the company type and the database.
    struct TMonthSource
    {
        QString number;
        const TElement *year = nullptr;
        QString yearNumber;
        TCompanyContext company;
        const TDefDefaults *defaults = nullptr;
        bool operator==(const TMonthSource &) const = default;
    };
    // The kept version and what it was worked out from.
    TDefVersion *FDefaultsVersion = nullptr;
    quint64 FDefaultsKeptAt = 0;
    quint64 FDefaultsCheckedAt = 0;
    TMonthSource FDefaultsSource;
};
