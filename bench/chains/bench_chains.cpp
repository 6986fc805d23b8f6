// Computes the carbon intensity and GHG saving of every chain of a large
// project built from the real module classes on the shipped UK defaults,
// and prints the CPU time for the whole project (minimum and median of the
// rounds) and per chain, twice: for the first round after a change, with no
// kept default, and for a round that reads the defaults the one before kept.
//
// bench_chains [years [chains per month [rounds]]]   (default 10 years, 40 chains, 5 rounds)
// With BENCH_SHOW set it also prints the module totals of the first chain;
// with BENCH_DUMP set to a file name it writes there every chain's carbon
// intensity and saving and every module's total and contribution, exactly
// (hexadecimal floating point), to compare the figures of two builds.
// Every chain runs fuel chain, crop production, drying and storage,
// feedstock transport, renewable fuel plant, liquid fuel transport,
// blending depot and filling station, each with one user row per table;
// the years run back from 2023.
//
// The two kinds of round run inside functions of their own names, so that a
// profiler can count one kind alone:
//   valgrind --tool=callgrind --collect-atstart=no \
//       --toggle-collect='*FirstRoundAfterChange*' bench_chains 1 40

#include "../BenchSupport.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>

using namespace bench;

namespace {

void DumpFigures(const TBenchProject &built, const char *fileName)
{
    FILE *out = std::fopen(fileName, "w");
    if (!out)
        return;
    for (TElemFuelChain *chain : built.Chains) {
        const bool computable = chain->IsComputable();
        std::fprintf(out, "chain %d %La %La\n", computable ? 1 : 0, chain->CarbonIntensity(), chain->GHGSaving());
        QList<TElement *> modules;
        chain->CollectDownstream(modules, true);
        for (TElement *e : std::as_const(modules))
            std::fprintf(out, "  %s %La %La\n", qPrintable(e->ElementType()), e->ModuleTotal(), e->Contribution());
    }
    std::fclose(out);
}

// Neither inlined nor folded into the other, so that each kind of round
// keeps its name in a profile.
[[gnu::noipa]] void FirstRoundAfterChange(TRounds &rounds, const std::function<void()> &computeAll)
{
    rounds.Time(computeAll);
}

[[gnu::noipa]] void RoundWithAnswersKept(TRounds &rounds, const std::function<void()> &computeAll)
{
    rounds.Time(computeAll);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int chainsPerMonth = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    const int rounds = argc > 3 ? std::max(5, atoi(argv[3])) : 5;

    TBenchDefaults defaults;
    if (!defaults.Ok()) {
        std::fprintf(stderr, "no defaults database\n");
        return 1;
    }
    PrintMachine();

    TRounds build;
    TBenchProject built;
    build.Time([&] { built = BuildBenchProject(years, chainsPerMonth, defaults.Version()); });
    if (getenv("BENCH_SHOW")) {
        QList<TElement *> modules;
        built.Chains.first()->CollectDownstream(modules, true);
        for (TElement *e : std::as_const(modules))
            std::printf("  %-16s %10.3Lf\n", qPrintable(e->ElementType()), e->ModuleTotal());
    }
    defaults.Dm().SetOpenProject(built.Project->AsOpenProject());
    const qsizetype chains = built.Chains.size();
    std::printf("project: %d years x 12 months x %d chains x %d modules (%d of %lld links made)\n", years,
                chainsPerMonth, ChainLength, built.Links, static_cast<long long>(chains * (ChainLength - 1)));
    std::printf("build with defaults: %.0f ms\n", build.Min());

    // The results are computed on demand, never stored. Defaults worked out
    // by handlers are kept while nothing changes: each cold round starts as
    // the first round after a user's edit does, with nothing kept; the warm
    // round after it reads the answers the cold one kept.
    TRounds cold;
    TRounds warm;
    long double checksum = 0;
    qsizetype computable = 0;
    const auto computeAll = [&] {
        checksum = 0;
        computable = 0;
        for (TElemFuelChain *chain : std::as_const(built.Chains)) {
            // As the reports read a chain: its defaults worked out once for all three figures.
            const TDefaultsReading reading;
            if (!chain->IsComputable())
                continue;
            ++computable;
            const TExtended ci = chain->CarbonIntensity();
            checksum += ci + chain->GHGSavingOf(ci);
        }
    };
    for (int r = 0; r < rounds; ++r) {
        TChangeNotice::Raise(TChange::Value);
        FirstRoundAfterChange(cold, computeAll);
        const long double coldChecksum = checksum;
        RoundWithAnswersKept(warm, computeAll);
        if (checksum != coldChecksum)
            std::fprintf(stderr, "kept answers changed the figures\n");
    }
    std::printf("chains computable: %lld of %lld (checksum %.17Lg)\n", static_cast<long long>(computable),
                static_cast<long long>(chains), checksum);
    const auto printPerChain = [chains](const char *what, const TRounds &r) {
        PrintRounds(what, r);
        std::printf("  time per chain:    %.1f us (minimum), %.1f us (median)\n", r.Min() * 1000.0 / double(chains),
                    r.Median() * 1000.0 / double(chains));
    };
    printPerChain("whole project, first round after a change (nothing kept)", cold);
    printPerChain("whole project, answers kept", warm);
    if (const char *dump = getenv("BENCH_DUMP"))
        DumpFigures(built, dump);
    defaults.Dm().SetOpenProject(nullptr);
    return 0;
}
