/*
 * Reads version stamps as day numbers, works out a version's methodology from its identifier, and
 * picks versions from the database by identifier or by date. Versions are sorted newest first by
 * Ident, so FindByDate walks from the front and takes the first version dated on or before the
 * date asked, falling back to the last one. Each TDefVersion owns its maps, lookups, modules and
 * chains, and the root owns the version list and compares minimum program versions and
 * modification stamps.
 */
#include "uDefaults.h"

#include "uDefaultsInternal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

using namespace defaultsinternal;

// ---------------------------------------------------------------------------
// Versions

double StampToDate(const QString &stamp)
{
    // Shorter stamps read as malformed; characters after the fourteenth are ignored.
    if (stamp.size() < 14)
        return 0;
    // Fields are read in turn at offsets 0, 4, 6, 8, 10 and 12: "20110315120000" gives 2011, 3,
    // 15, 12, 0, 0.
    static const int widths[6] = {4, 2, 2, 2, 2, 2};
    int parts[6];
    int pos = 0;
    for (int k = 0; k < 6; ++k) {
        if (!StrictInt(stamp.mid(pos, widths[k]), parts[k]))
            return 0;
        pos += widths[k];
    }
    // Qt has dates before year 1; the stamps' calendar starts there.
    if (parts[0] < 1)
        return 0;
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    // QDate and QTime reject parts such as month 13 or hour 24, which then make the whole stamp
    // read as 0.
    if (!date.isValid() || !time.isValid())
        return 0;
    // A naive wall-clock value: no time zone, so no daylight-saving gaps.
    return DateTimeToDouble(QDateTime(date, time, Qt::UTC));
}

TDefVersion::TDefVersion(TBaseElem *owner)
    : TBaseElem(owner), Maps(new TDefMaps(this)), Lookups(new TDefLookups(this)), Modules(new TDefModules(this)),
      Chains(new TDefChains(this))
{
}

TDefVersion::~TDefVersion()
{
    // Each part's owner is this version, which is no list, so their destructors have nothing to
    // unlink from.
    delete Chains;
    delete Modules;
    delete Lookups;
    delete Maps;
}

double TDefVersion::VersionDate() const
{
    return StampToDate(Ident);
}

double TDefVersion::ListLastModification() const
{
    const auto *versions = dynamic_cast<const TDefVersions *>(Owner);
    // A version that is not held in a TDefVersions list reads 0.
    return versions ? versions->LastModificationDate() : 0;
}

int TDefVersion::Methodology() const
{
    // Every rounding of every module asks: worked out once per name. The
    // kept copy shares the name's text, which so cannot change in place.
    if (!m_methodologyOf.isNull() && SamePlace(m_methodologyOf, Ident))
        return m_methodology;
    const QStringView ident(Ident);
    int year = 0;
    if (!StrictInt(ident.left(4), year))
        year = 0;
    // Only the first four characters give the year, times ten; if they are no integer the code is
    // 0. From the 15th of December 2011 on, the code becomes 20115: "20111215…" gives 20115,
    // "20111214…" stays 20110.
    int code = year * 10;
    if (code == 20110 && ident.mid(4, 2) == u"12") {
        int day = 0;
        if (StrictInt(ident.mid(6, 2), day) && day >= 15)
            code = 20115;
    }
    // Assigned so that it shares Ident's text, which SamePlace then recognises on the next call.
    m_methodologyOf = Ident;
    m_methodology = MethodologyOfCode(code);
    return m_methodology;
}

int TDefVersion::MethodologyOfCode(int code)
{
    // The thresholds rise, so a code takes the first band it lies below: 0 falls in the first,
    // 20115 in the fourth.
    if (code < 20100)
        return mtVantor;
    if (code < 20110)
        return mtRedReady2010;
    if (code < 20115)
        return mtRedReady2011;
    if (code < 20130)
        return mtRedCompliant;
    if (code < 20210)
        return mt2013;
    if (code < 20230)
        return mt2021;
    return mt2023;
}

QString TDefVersion::ReferenceText(int index) const
{
    return index >= 0 && index < References.size() ? References.at(index) : QString();
}

int TDefVersions::CompareItems(int i, int j) const
{
    // Arguments are swapped, comparing j against i, which gives descending order, so with
    // stamp-like Idents the newest version comes first.
    return CompareTextIgnoringAsciiCase(Item(j)->Ident, Item(i)->Ident);
}

TDefVersion *TDefVersions::Version(int i) const
{
    return dynamic_cast<TDefVersion *>(Item(i));
}

TDefVersion *TDefVersions::FindByIdent(const QString &ident) const
{
    if (Count() == 0)
        return nullptr;
    // An empty identifier asks for the newest, which Sort keeps at index 0.
    if (ident.isEmpty())
        return Version(0);
    for (int i = 0; i < Count(); ++i)
        if (SameTextIgnoringAsciiCase(Item(i)->Ident, ident))
            return Version(i);
    return nullptr;
}

TDefVersion *TDefVersions::FindByDate(double date) const
{
    if (Count() == 0)
        return nullptr;
    // Written as not-greater so that NaN, 0 and negative dates all take the newest version.
    if (!(date > 0))
        return Version(0);
    // The last version is never tested, so a date older than every other version still gets the
    // oldest.
    for (int i = 0; i < Count() - 1; ++i) {
        TDefVersion *version = Version(i);
        if (version && version->VersionDate() <= date)
            return version;
    }
    return Version(Count() - 1);
}

TDefVersion *DefaultsVersionAt(const TDefDefaults *defaults, double date)
{
    return defaults ? defaults->Versions->FindByDate(date) : nullptr;
}

TDefVersion *DefaultsVersionAt(const TDefDefaults *defaults, QDate date)
{
    // The day's midnight as a wall clock, as version stamps are read: local
    // time may skip midnight, and the start of a period is the whole day.
    return DefaultsVersionAt(defaults, date.isValid() ? DateTimeToDouble(QDateTime(date, QTime(0, 0), Qt::UTC)) : 0.0);
}

double TDefVersions::LastModificationDate() const
{
    return StampToDate(Lastmodification);
}

// ---------------------------------------------------------------------------
// Root

TDefDefaults::TDefDefaults(const QString &fileName) : TBaseProject(fileName), Versions(new TDefVersions(this))
{
}

TDefDefaults::~TDefDefaults()
{
    delete Versions;
}

bool TDefDefaults::NeedsNewerProgram(int major, int minor) const
{
    // 64-bit, so that absurd limits cannot wrap round and pass.
    const qint64 program = qint64(major) * 1000 + minor;
    for (int i = 0; i < Versions->Count(); ++i) {
        const TDefVersion *version = Versions->Version(i);
        // Major 2 minor 5 gives 2005, so a version needing 2.10 (2010) makes this true.
        if (version && qint64(version->MinAppVersionMajor) * 1000 + version->MinAppVersionMinor > program)
            return true;
    }
    return false;
}

bool TDefDefaults::IsNewerThan(const TDefDefaults *other) const
{
    if (!other)
        return true;
    // Only a strictly newer stamp counts: equal stamps, or two malformed ones both reading 0, give
    // false.
    return other->Versions->LastModificationDate() < Versions->LastModificationDate();
}
