#pragma once

// What the benches share: the shipped defaults in a data module of their
// own, the large project they time (real module classes, one user row per
// table), CPU-time rounds and peak memory.
//
// Times are CPU time of the process, not wall time: the machine may be
// shared, and another program's load must not count. Every figure is the
// minimum (and the median) of several rounds.

#include "uElemFuelChain.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"
#include "uvykListProperties.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace bench {

// The data module on a copy of the shipped UK defaults; every element class registered.
class TBenchDefaults
{
public:
    TBenchDefaults()
    {
        QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"),
                    m_dir.filePath(QStringLiteral("defaults.xml")));
        TdmMarlo::TLocations locations;
        locations.ProgramFile = m_dir.filePath(QStringLiteral("tessaly"));
        locations.ShippedDefaultsFolders = {m_dir.path()};
        m_dm = std::make_unique<TdmMarlo>(nullptr, locations);
        RegisterAllElementClasses();
    }
    bool Ok() const { return m_dm->Defaults() != nullptr; }
    TdmMarlo &Dm() const { return *m_dm; }
    TDefVersion *Version() const { return m_dm->DefaultsVersionAt(0.0); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TdmMarlo> m_dm;
};

// The modules of a chain, in chain order.
inline constexpr const char *ChainTypes[] = {"FuelChain1",  "CropProduction1", "DryingStorage", "FeedstockTrans",
                                             "Conversion1", "LiquidFuelTrans", "BlendingDepot", "FillingStation"};
inline constexpr int ChainLength = int(std::size(ChainTypes));

// One user row in each table a module has, so that every term counts.
inline void AddUserRows(TElement *module, TDefVersion *version)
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

struct TBenchProject
{
    std::unique_ptr<TElemProject> Project;
    QList<TElemFuelChain *> Chains;
    int Links = 0;
};

// `years` reporting years back from 2023, each of 12 months of `chainsPerMonth`
// linked chains of the eight modules above; defaults applied.
inline TBenchProject BuildBenchProject(int years, int chainsPerMonth, TDefVersion *version)
{
    TBenchProject built;
    built.Project.reset(CreateElement<TElemProject>(nullptr));
    built.Project->CompanyTypeProp()->SetAsInteger(ctIrishSupplier);
    built.Project->FindProperty(QStringLiteral("CompanyName"))->SetAsText(QStringLiteral("Bench fuels plc"));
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
                    module->XPosProp()->SetAsInteger(20 + 105 * k);
                    module->YPosProp()->SetAsInteger(20 + 105 * c);
                    if (auto *chain = dynamic_cast<TElemFuelChain *>(module)) {
                        chain->CountryOrigin->SetAsText(version->ItemGuidByIndex(QStringLiteral("Country"), c % 5));
                        chain->FuelTypeProduced->SetAsText(
                            version->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), c % 3));
                        chain->FeedstockType->SetAsText(
                            version->ItemGuidByIndex(QStringLiteral("FeedstockType"), c % 7));
                        chain->FuelQuantity->SetAsFloat(1000.0 + c);
                        if (TVYKProperty *batch = chain->FindProperty(QStringLiteral("InternalBatch")))
                            batch->SetAsText(QStringLiteral("B-%1-%2-%3").arg(y).arg(m).arg(c));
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

// CPU time of the whole process in milliseconds.
inline double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The CPU milliseconds of several rounds of one thing, or other figures
// of several runs.
class TRounds
{
public:
    // Times one run of f.
    template <class F>
    void Time(F &&f)
    {
        const double start = CpuMs();
        f();
        m_ms.push_back(CpuMs() - start);
    }
    // One figure measured elsewhere (a child process, wall time, a ratio).
    void Add(double value) { m_ms.push_back(value); }
    double Min() const { return m_ms.empty() ? 0 : *std::min_element(m_ms.begin(), m_ms.end()); }
    double Median() const
    {
        if (m_ms.empty())
            return 0;
        std::vector<double> s = m_ms;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
    int Count() const { return int(m_ms.size()); }

private:
    std::vector<double> m_ms;
};

inline void PrintRounds(const char *what, const TRounds &r)
{
    std::printf("%-22s min %8.1f ms  median %8.1f ms  (%d rounds, CPU time)\n", what, r.Min(), r.Median(), r.Count());
}

inline void PrintRatio(const char *what, const TRounds &a, const TRounds &b)
{
    std::printf("%-22s min %6.2f  median %6.2f\n", what, a.Min() / b.Min(), a.Median() / b.Median());
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 when unknown.
inline long StatusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the peak-memory mark afresh at the present size; false when the kernel cannot.
inline bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

inline void PrintMachine()
{
    double load[3] = {0, 0, 0};
    QFile avg(QStringLiteral("/proc/loadavg"));
    if (avg.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = avg.readAll().split(' ');
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            load[i] = parts.at(i).toDouble();
    }
    std::printf("machine: %d cores, load average %.2f %.2f %.2f\n", QThread::idealThreadCount(), load[0], load[1],
                load[2]);
}

} // namespace bench
