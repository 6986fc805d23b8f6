// Saves and loads a large project and prints the figures: file size, save
// time, load time (defaults applied), peak memory, the time of a bare XML
// pass over the same file, and last the ratio load / bare pass.
//
// bench_projectfile [years [chains per month]]   (default 10 years, 40 chains)
// The module classes are stand-ins until the real ones are linked here: each
// carries the properties and tables a module of its kind typically writes.

#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uvykListProperties.h"
#include "udmMarlo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

class BenchRow : public TArrayElement
{
public:
    QString ElementType() const override { return QStringLiteral("Fertiliser"); }
    TRowFactory CloneClass() const override { return &RowFactory<BenchRow>; }
    void CreateProperties() override
    {
        type = AddProperty(new TvykFertType(this, QStringLiteral("Type"), QStringLiteral("FertType")));
        rate = AddProperty(new TVYKfloat(this, 3, QString(), QStringLiteral("Rate"), QStringLiteral("FertRate")));
        AddProperty(new TVYKString(this, QString(), QStringLiteral("Note"), QStringLiteral("Note")));
    }
    TvykFertType *type = nullptr;
    TVYKfloat *rate = nullptr;
};

// One stand-in per module kind of a chain, in chain order.
struct TKindInfo
{
    const char *type;
    int kind;
    bool table;
};
constexpr TKindInfo ChainKinds[] = {
    {"FuelChain1", 5, false},       {"CropProduction1", 8, true}, {"DryingStorage", 10, false},
    {"FeedstockTrans", 12, false},  {"Conversion1", 16, true},    {"LiquidFuelTrans", 13, false},
    {"BlendingDepot", 21, false},   {"FillingStation", 22, false},
};

template <int Index>
class BenchModule : public TElement
{
public:
    QString ElementType() const override { return QLatin1String(ChainKinds[Index].type); }
    int Kind() const override { return ChainKinds[Index].kind; }
    void CreateProperties() override
    {
        if (Index == 0) {
            AddProperty(new TvykCountry(this, QStringLiteral("Country"), QStringLiteral("CountryOrigin")));
            AddProperty(new TvykFuelTypeProduced(this, QStringLiteral("Fuel"), QStringLiteral("FuelTypeProduced")));
            AddProperty(new TvykFeedstockType(this, QStringLiteral("Feedstock"), QStringLiteral("FeedstockType")));
            AddProperty(new TVYKfloat(this, 3, QString(), QStringLiteral("Quantity"), QStringLiteral("FuelQuantity")));
            AddProperty(new TVYKString(this, QString(), QStringLiteral("Batch"), QStringLiteral("InternalBatch")));
        }
        AddProperty(new TVYKfloat(this, 3, QString(), QStringLiteral("Yield"), QStringLiteral("CropYield")));
        AddProperty(new TVYKfloat(this, 3, QString(), QStringLiteral("Distance"), QStringLiteral("Distance")));
        AddProperty(new TVYKfloat(this, 3, QString(), QStringLiteral("Efficiency"), QStringLiteral("Efficiency")));
        AddProperty(new TvykMode(this, QStringLiteral("Mode"), QStringLiteral("Mode")));
        AddProperty(new TVYKInteger(this, 0, QStringLiteral("Accuracy"), QStringLiteral("ModuleAccuracyLevel")));
        if (ChainKinds[Index].table)
            AddArray(QStringLiteral("Fertilisers"), QString(), &RowFactory<BenchRow>);
    }
};

template <int... I>
void RegisterModules(std::integer_sequence<int, I...>)
{
    (TClassRegistry::Global().RegisterElementClass(QLatin1String(ChainKinds[I].type), &ElementFactory<BenchModule<I>>),
     ...);
}

template <int I>
TElement *NewModule(TElement *month)
{
    return CreateElement<BenchModule<I>>(month);
}
using TNewModule = TElement *(*)(TElement *);
constexpr TNewModule ModuleMakers[] = {&NewModule<0>, &NewModule<1>, &NewModule<2>, &NewModule<3>,
                                       &NewModule<4>, &NewModule<5>, &NewModule<6>, &NewModule<7>};

std::unique_ptr<TElemProject> BuildProject(int years, int chains)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    project->CompanyTypeProp()->SetAsInteger(ctIrishSupplier);
    project->FindProperty(QStringLiteral("CompanyName"))->SetAsText(QStringLiteral("Bench fuels plc"));
    for (int y = 0; y < years; ++y) {
        auto *year = CreateElement<TElemYear>(project.get());
        year->SetYearCode((2015 + y) * 10);
        for (int m = 1; m <= 12; ++m) {
            auto *month = CreateElement<TElemMonth>(year);
            month->CaptionProp()->SetAsText(QString::number(m));
            for (int c = 0; c < chains; ++c) {
                TElement *previous = nullptr;
                for (int k = 0; k < 8; ++k) {
                    TElement *module = ModuleMakers[k](month);
                    module->XPosProp()->SetAsInteger(20 + 105 * k);
                    module->YPosProp()->SetAsInteger(20 + 105 * c);
                    module->FindProperty(QStringLiteral("Distance"))->SetAsFloat(10.0 * (k + 1) + c);
                    if (k == 0) {
                        module->FindProperty(QStringLiteral("CountryOrigin"))
                            ->SetAsText(QStringLiteral("C0000000-0000-0000-0000-000000000001"));
                        module->FindProperty(QStringLiteral("FeedstockType"))
                            ->SetAsText(QStringLiteral("D0000000-0000-0000-0000-000000000001"));
                        module->FindProperty(QStringLiteral("InternalBatch"))
                            ->SetAsText(QStringLiteral("B-%1-%2-%3").arg(y).arg(m).arg(c));
                    }
                    if (TVYKArray *table = module->FindArray(QStringLiteral("Fertilisers"))) {
                        table->SetIsDefault(false);
                        for (int r = 0; r < 3; ++r)
                            static_cast<BenchRow *>(table->AddRow())->rate->SetAsFloat(40.5 * (r + 1));
                    }
                    if (previous)
                        previous->LinkTo(module);
                    previous = module;
                }
            }
        }
    }
    project->ApplyDefaults(false);
    return project;
}

int CountElements(const TElement *element)
{
    int n = 1;
    for (int i = 0; i < element->ChildCount(); ++i)
        n += CountElements(element->ChildElement(i));
    return n;
}

long PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int chains = argc > 2 ? std::max(1, atoi(argv[2])) : 40;

    QTemporaryDir dir;
    QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/fixtures/projectfile/defaults.xml"),
                dir.filePath(QStringLiteral("defaults.xml")));
    TdmMarlo::TLocations locations;
    locations.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
    locations.ShippedDefaultsFolders = {dir.path()};
    TdmMarlo dm(nullptr, locations);

    RegisterProjectElementClasses();
    RegisterModules(std::make_integer_sequence<int, 8>());
    TClassRegistry::Global().RegisterRowClass(QStringLiteral("Fertiliser"), &RowFactory<BenchRow>);

    std::printf("project: %d years x 12 months x %d chains x 8 modules\n", years, chains);
    const QString path = dir.filePath(QStringLiteral("bench.ruq"));
    QElapsedTimer timer;
    double saveMs = 0;
    {
        auto project = BuildProject(years, chains);
        dm.SetOpenProject(project->AsOpenProject());
        timer.start();
        project->SaveToFile(path);
        saveMs = timer.nsecsElapsed() / 1e6;
    }
    std::printf("file size:        %.1f MiB\n", QFileInfo(path).size() / 1048576.0);
    std::printf("save:             %.0f ms\n", saveMs);

    timer.start();
    std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
    dm.SetOpenProject(loaded->AsOpenProject());
    loaded->LoadFromFile(path);
    const double loadMs = timer.nsecsElapsed() / 1e6;
    std::printf("load:             %.0f ms (with defaults applied; %d elements)\n", loadMs,
                CountElements(loaded.get()));
    std::printf("peak memory:      %.0f MiB\n", PeakMemoryKiB() / 1024.0);

    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(file.readAll());
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    const double bareMs = timer.nsecsElapsed() / 1e6;
    std::printf("bare XML pass:    %.0f ms (%lld tokens%s)\n", bareMs, static_cast<long long>(tokens),
                reader.hasError() ? ", with errors" : "");
    std::printf("load / bare pass: %.1f\n", loadMs / bareMs);
    return 0;
}
