// Saves and loads a large project and prints the figures: file size, save
// time, load time (defaults applied), peak memory, whether saving the loaded
// project gives the same bytes, the time of a bare XML pass over the same
// file, and last the ratio load / bare pass.
//
// bench_projectfile [years [chains per month]]   (default 10 years, 40 chains)
// With BENCH_KEEP set to a folder, both saved files are copied there (the
// benchmarks that open the same project read its bench.ruq).
// Every chain has the eight real modules of a liquid chain, linked in
// order. Defaults come from the shipped UK database.

#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uModuleClasses.h"
#include "uvykListProperties.h"
#include "udmMarlo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// The modules of a chain, in chain order.
constexpr const char *ChainModules[] = {"FuelChain1",  "CropProduction1", "DryingStorage", "FeedstockTrans",
                                        "Conversion1", "LiquidFuelTrans", "BlendingDepot", "FillingStation"};

void SetText(TVYKElement *element, const char *name, const QString &value)
{
    if (TVYKProperty *property = element->FindProperty(QLatin1String(name)))
        property->SetAsText(value);
}

void SetFloat(TVYKElement *element, const char *name, double value)
{
    if (TVYKProperty *property = element->FindProperty(QLatin1String(name)))
        property->SetAsFloat(value);
}

TElement *NewModule(int k, TElement *month)
{
    const TElementClass *cls = TdmMarlo::ElementClassByTag(QLatin1String(ChainModules[k]));
    return cls->CreateElement(month, dmNone);
}

std::unique_ptr<TElemProject> BuildProject(int years, int chains, TDefVersion *version)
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
                    TElement *module = NewModule(k, month);
                    module->XPosProp()->SetAsInteger(20 + 105 * k);
                    module->YPosProp()->SetAsInteger(20 + 105 * c);
                    SetFloat(module, "Distance", 10.0 * (k + 1) + c);
                    if (k == 0) {
                        SetText(module, "CountryOrigin",
                                version->ItemGuidByIndex(QStringLiteral("Country"), 1 + c % 5));
                        SetText(module, "FuelTypeProduced",
                                version->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), c % 3));
                        SetText(module, "FeedstockType",
                                version->ItemGuidByIndex(QStringLiteral("FeedstockType"), c % 7));
                        SetFloat(module, "FuelQuantity", 1000.0 + c);
                        SetText(module, "InternalBatch", QStringLiteral("B-%1-%2-%3").arg(y).arg(m).arg(c));
                    }
                    if (k == 1)
                        SetFloat(module, "CropYield", 3.5 + 0.1 * c);
                    for (const char *name : {"Fertilisers", "Coproducts"}) {
                        TVYKArray *table = module->FindArray(QLatin1String(name));
                        if (!table)
                            continue;
                        table->SetIsDefault(false);
                        for (int r = 0; r < 3; ++r)
                            SetFloat(table->AddRow(), name[0] == 'F' ? "FertRate" : "CoproductYield", 40.5 * (r + 1));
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

// The file's bytes with the save stamps blanked: every save writes the time it ran.
QByteArray WithoutSaveStamps(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    for (const QByteArray key : {QByteArray(" date=\""), QByteArray(" LastModificationDate=\"")}) {
        const qsizetype at = bytes.indexOf(key);
        if (at < 0)
            continue;
        const qsizetype from = at + key.size();
        bytes.remove(from, bytes.indexOf('"', from) - from);
    }
    return bytes;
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

    std::printf("project: %d years x 12 months x %d chains x 8 modules\n", years, chains);
    const QString path = dir.filePath(QStringLiteral("bench.ruq"));
    QElapsedTimer timer;
    double saveMs = 0;
    {
        auto project = BuildProject(years, chains, dm.DefaultsVersionAt(0.0));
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

    // Saving what was loaded must give the same file back.
    const QString again = dir.filePath(QStringLiteral("again.ruq"));
    loaded->SaveToFile(again);
    std::printf("save after load:  %s\n",
                WithoutSaveStamps(path) == WithoutSaveStamps(again) ? "same bytes" : "DIFFERENT BYTES");
    if (const char *keep = getenv("BENCH_KEEP")) {
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("bench.ruq")));
        QFile::copy(again, QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("again.ruq")));
    }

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
