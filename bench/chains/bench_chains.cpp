// Computes the carbon intensity and GHG saving of every chain of a large
// project built from the real module classes on the shipped UK defaults,
// and prints chains per second and the time for the whole project; the
// last line is the time per chain.
//
// bench_chains [years [chains per month [rounds]]]   (default 10 years, 40 chains, 3 rounds)
// With BENCH_SHOW set it also prints the module totals of the first chain.
// Every chain runs fuel chain, crop production, drying and storage,
// feedstock transport, renewable fuel plant, liquid fuel transport,
// blending depot and filling station, each with one user row per table;
// the years run back from 2023.

#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemCropProduction.h"
#include "uElemDryingStorage.h"
#include "uElemFillingStation.h"
#include "uElemFuelChain.h"
#include "uElemGeneric.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemTransport.h"
#include "uElemYear.h"
#include "udmMarlo.h"
#include "uModuleClasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

const char *const ChainTypes[] = {"FuelChain1",  "CropProduction1", "DryingStorage", "FeedstockTrans",
                                  "Conversion1", "LiquidFuelTrans", "BlendingDepot", "FillingStation"};
constexpr int ChainLength = int(std::size(ChainTypes));

// One user row in each table a module has, so that every term counts.
void AddUserRows(TElement *module, TDefVersion *version)
{
    const struct
    {
        const char *Table, *TypeProperty, *TypeList, *AmountProperty;
        double Amount;
    } rows[] = {
        {"Fertilisers", "FertType", "FertType", "FertRate", 120},
        {"Chemicals", "ChemicalType", "ChemicalType", "ChemicalUsed", 10},
        {"Fuelperbiofuels", "FuelType", "Fueltype", "FuelUseMJperbiofuel", 500},
        {"Coproducts", "CoproductType", "CoproductType", "CoproductYield", 0.3},
        {"TransportFuels", "FuelType", "Fueltype", "FuelUsed", 80},
    };
    for (const auto &r : rows) {
        TVYKArray *table = module->FindArray(QLatin1String(r.Table));
        if (!table)
            continue;
        table->SetIsDefault(false);
        TArrayElement *row = table->AddRow();
        row->FindProperty(QLatin1String(r.TypeProperty))
            ->SetAsText(version->ItemGuidByIndex(QLatin1String(r.TypeList), 0));
        row->FindProperty(QLatin1String(r.AmountProperty))->SetAsFloat(r.Amount);
    }
    const struct
    {
        const char *Name;
        double Value;
    } values[] = {{"CropYield", 3.5}, {"PlantYield", 0.4}, {"Efficiency", 0.98}, {"ElectricityUsed", 100}};
    for (const auto &v : values)
        if (TVYKProperty *property = module->FindProperty(QLatin1String(v.Name)))
            property->SetAsFloat(v.Value);
}

struct TBuilt
{
    std::unique_ptr<TElemProject> Project;
    QList<TElemFuelChain *> Chains;
    int Links = 0;
};

TBuilt BuildProject(int years, int chainsPerMonth, TDefVersion *version)
{
    TBuilt built;
    built.Project.reset(CreateElement<TElemProject>(nullptr));
    for (int y = 0; y < years; ++y) {
        auto *year = CreateElement<TElemYear>(built.Project.get());
        year->SetYearCode((2023 - y) * 10);
        for (int m = 1; m <= 12; ++m) {
            auto *month = CreateElement<TElemMonth>(year);
            month->CaptionProp()->SetAsText(QString::number(m));
            for (int c = 0; c < chainsPerMonth; ++c) {
                TElement *previous = nullptr;
                for (int k = 0; k < ChainLength; ++k) {
                    const TElementClass *cls = TdmMarlo::ElementClassByTag(QLatin1String(ChainTypes[k]));
                    TElement *module = cls->CreateElement(month, dmNone);
                    if (auto *chain = dynamic_cast<TElemFuelChain *>(module)) {
                        chain->CountryOrigin->SetAsText(version->ItemGuidByIndex(QStringLiteral("Country"), c % 5));
                        chain->FuelTypeProduced->SetAsText(
                            version->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), c % 3));
                        chain->FeedstockType->SetAsText(
                            version->ItemGuidByIndex(QStringLiteral("FeedstockType"), c % 7));
                        chain->FuelQuantity->SetAsFloat(1000.0 + c);
                        built.Chains << chain;
                    }
                    if (TVYKProperty *distance = module->FindProperty(QStringLiteral("Distance")))
                        distance->SetAsFloat(50.0 + 10 * k + c);
                    AddUserRows(module, version);
                    if (previous && previous->LinkTo(module))
                        ++built.Links;
                    previous = module;
                }
            }
        }
    }
    built.Project->ApplyDefaults(false);
    return built;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int chainsPerMonth = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    QTemporaryDir dir;
    QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"), dir.filePath(QStringLiteral("defaults.xml")));
    TdmMarlo::TLocations locations;
    locations.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
    locations.ShippedDefaultsFolders = {dir.path()};
    TdmMarlo dm(nullptr, locations);
    if (!dm.Defaults()) {
        std::fprintf(stderr, "no defaults database\n");
        return 1;
    }
    RegisterAllElementClasses();

    QElapsedTimer timer;
    timer.start();
    TBuilt built = BuildProject(years, chainsPerMonth, dm.DefaultsVersionAt(0.0));
    if (getenv("BENCH_SHOW")) {
        QList<TElement *> modules;
        built.Chains.first()->CollectDownstream(modules, true);
        for (TElement *e : std::as_const(modules))
            std::printf("  %-16s %10.3Lf\n", qPrintable(e->ElementType()), e->ModuleTotal());
    }
    dm.SetOpenProject(built.Project->AsOpenProject());
    const double buildMs = timer.nsecsElapsed() / 1e6;
    const qsizetype chains = built.Chains.size();
    std::printf("project: %d years x 12 months x %d chains x %d modules (%d of %lld links made)\n", years,
                chainsPerMonth, ChainLength, built.Links, static_cast<long long>(chains * (ChainLength - 1)));
    std::printf("build with defaults: %.0f ms\n", buildMs);

    // The results are computed on demand, never stored: every round does the whole work.
    double bestMs = 0;
    long double checksum = 0;
    qsizetype computable = 0;
    for (int r = 0; r < rounds; ++r) {
        checksum = 0;
        computable = 0;
        timer.start();
        for (TElemFuelChain *chain : std::as_const(built.Chains)) {
            if (!chain->IsComputable())
                continue;
            ++computable;
            checksum += chain->CarbonIntensity() + chain->GHGSaving();
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        bestMs = r == 0 ? ms : std::min(bestMs, ms);
    }
    std::printf("chains computable: %lld of %lld (checksum %.6Lg)\n", static_cast<long long>(computable),
                static_cast<long long>(chains), checksum);
    std::printf("whole project:     %.1f ms (best of %d)\n", bestMs, rounds);
    std::printf("chains per second: %.0f\n", chains / (bestMs / 1000.0));
    std::printf("time per chain:    %.1f us\n", bestMs * 1000.0 / double(chains));
    return 0;
}
