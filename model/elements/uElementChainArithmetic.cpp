// The chain arithmetic: each module's contribution to its chain, with the
// factors of the modules below it.

#include "uElement.h"

#include "uHelpers.h"
#include "uKeptAnswers.h"

#include <cmath>

namespace {

// Each chain's total, kept while a reading is open and nothing changes: the
// computability check, the carbon intensity and each module's share of the
// total all ask for it.
constexpr TKeptKind kChainTotals{"a chain's total", TChanges::All(), TKeptKind::sInReading};
thread_local TKeptByAddress<TElement, TExtended> t_keptTotals;

// Whether the methodology of the element's version rounds its figures.
bool RoundsFigures(TElement *element)
{
    TDefVersion *version = element->DefaultsVersion();
    return !(version && UnroundedChainFigures(version->Methodology()));
}

TExtended Rounded(TExtended value, bool rounds)
{
    // The default rounding mode rounds ties to the even neighbour.
    return rounds ? std::nearbyint(value) : value;
}

// A factor of 0 stands for none. Here, where the chain sums inline it: in
// position-independent code the exported member counts as replaceable, so
// calls to it are never inlined.
TExtended Times(TExtended a, TExtended b)
{
    if (b == 0)
        return a;
    if (a == 0)
        return b;
    return a * b;
}

} // namespace

// ---------------------------------------------------------------------------
// Chain arithmetic

TExtended TElement::MulPresent(TExtended a, TExtended b)
{
    return Times(a, b);
}

// Each module below along the first links, nearest first.
QVarLengthArray<TElement *, 16> TElement::ModulesBelow() const
{
    QVarLengthArray<TElement *, 16> below;
    for (TElement *e = FirstDownstream(); e; e = e->FirstDownstream())
        below.push_back(e);
    return below;
}

TElement::TDownstreamFactors TElement::DownstreamFactors()
{
    // Each product multiplied from the last module up.
    const auto below = ModulesBelow();
    TDownstreamFactors f;
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        f.Allocation = Times(f.Allocation, (*it)->AllocationFactor());
        f.InputShare = Times(f.InputShare, (*it)->InputShare());
        f.Yield = Times(f.Yield, (*it)->Yield());
    }
    return f;
}

// The three named products are those the contribution takes, from one walk.
TExtended TElement::DownstreamAllocation()
{
    return DownstreamFactors().Allocation;
}

TExtended TElement::DownstreamInputShare()
{
    return DownstreamFactors().InputShare;
}

TExtended TElement::DownstreamYield()
{
    return DownstreamFactors().Yield;
}

TExtended TElement::RoundForMethodology(TExtended value)
{
    return Rounded(value, RoundsFigures(this));
}

TExtended TElement::Contribution()
{
    const TDefaultsReading reading;
    const TDownstreamFactors below = DownstreamFactors();
    return RoundForMethodology(ModuleTotal() * below.Allocation * below.InputShare / below.Yield);
}

TExtended TElement::ChainTotal()
{
    const TDefaultsReading reading;
    const quint64 serial = kChainTotals.Now();
    if (const TExtended *kept = t_keptTotals.Find(this, serial))
        return *kept;
    // One pass from the last module up: each module's contribution takes the
    // factors of the modules below it, gathered on the way.
    const auto workOut = [this] {
        const auto below = ModulesBelow();
        if (below.empty())
            return RoundForMethodology(0.0L);
        // Each module's rounding is asked for once, not at each of its sums;
        // the modules of a chain mostly share their version.
        TDefVersion *lastVersion = nullptr;
        bool lastRounds = true;
        const auto roundsFigures = [&](TElement *element) {
            TDefVersion *version = element->DefaultsVersion();
            if (!version)
                return true;
            if (version != lastVersion) {
                lastVersion = version;
                lastRounds = !UnroundedChainFigures(version->Methodology());
            }
            return lastRounds;
        };
        QVarLengthArray<bool, 16> rounds(below.size());
        for (qsizetype i = 0; i < below.size(); ++i)
            rounds[i] = roundsFigures(below[i]);
        const bool selfRounds = roundsFigures(this);
        TExtended allocation = 1.0L;
        TExtended inputShare = 1.0L;
        TExtended yield = 1.0L;
        TExtended total = Rounded(0.0L, rounds.back());
        for (qsizetype i = below.size(); i-- > 0;) {
            TElement *next = below[i];
            const TExtended contribution = Rounded(next->ModuleTotal() * allocation * inputShare / yield, rounds[i]);
            total = Rounded(contribution + total, i > 0 ? rounds[i - 1] : selfRounds);
            allocation = Times(allocation, next->AllocationFactor());
            inputShare = Times(inputShare, next->InputShare());
            yield = Times(yield, next->Yield());
        }
        return total;
    };
    const TExtended total = workOut();
    // Working it out may have changed something.
    if (kChainTotals.MayKeep(serial))
        t_keptTotals.Keep(this, total, serial);
    return total;
}

TExtended TElement::ContributionShare()
{
    const TDefaultsReading reading;
    TElement *chain = FindUpstream(ksFuelChains, true);
    if (!chain)
        return 0.0L;
    const TExtended total = chain->ChainTotal();
    return total > 0 ? Contribution() / total : 0.0L;
}

// From the top of the chain down to this module.
TExtended TElement::CumulativeTotal()
{
    const TDefaultsReading reading;
    std::vector<TElement *> path;
    for (TElement *e = this; e; e = e->FirstUpstream())
        path.push_back(e);
    TExtended total = 0.0L;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        TElement *e = *it;
        TExtended upstream = 0.0L;
        if (it != path.rbegin()) {
            upstream = SafeDivide(total, e->Yield(), total, 1e-12L);
            if (upstream != 0)
                upstream = Times(upstream, e->CombinedFactor());
        }
        total = e->RoundForMethodology(e->ModuleTotal() + upstream);
    }
    return total;
}

TExtended TElement::CombinedFactor()
{
    return Times(Times(1.0L, AllocationFactor()), InputShare());
}
