// Opens, computes and saves a project whose one month holds a fuel chain
// followed by a long line of linked modules of one type, on a worker thread
// with a 1 MB stack, and prints the time of each step for each type.
//
// bench_linkchain [modules [type...]]   (default 200000 modules; Generic,
// FeedstockTrans, LiquidFuelTrans, BlendingDepot)
// The shipped UK defaults are loaded; the file is written as the program
// writes it, with every link in the "linkedto" attribute of its source.

#include "uElemProject.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

QByteArray ChainFile(int modules, const QByteArray &type)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<vyk appversion=\"1.0 (build 100)\" xmlversion=\"4\" date=\"01/02/2024 10:00:00\">\n"
                     "<Project UID=\"P\" scheme=\"0\" CompanyType=\"0\">\n<Year UID=\"Y\" Caption=\"2023\">\n"
                     "<Month UID=\"M\" Caption=\"5\">\n<FuelChain1 UID=\"M0\" linkedto=\"M1\"/>\n";
    xml.reserve(xml.size() + qsizetype(modules) * 60);
    for (int i = 1; i <= modules; ++i) {
        xml += '<' + type + " UID=\"M" + QByteArray::number(i) + "\" linkedto=\"";
        if (i < modules)
            xml += 'M' + QByteArray::number(i + 1);
        xml += "\"/>\n";
    }
    return xml + "</Month>\n</Year>\n</Project>\n</vyk>\n";
}

struct TFigures
{
    qint64 Open = -1, Compute = -1, Save = -1;
    double Total = 0;
    QString Error;
};

TFigures Run(const QString &path, const QString &savedPath)
{
    TFigures f;
    QElapsedTimer t;
    try {
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
        dmMarlo()->SetOpenProject(project->AsOpenProject());
        t.start();
        project->LoadFromFile(path);
        f.Open = t.restart();
        TElement *chain = project->ChildElement(0)->ChildElement(0)->ChildElement(0);
        f.Total = double(chain->ChainTotal());
        f.Compute = t.restart();
        project->SaveToFile(savedPath);
        f.Save = t.restart();
        dmMarlo()->SetOpenProject(nullptr);
    } catch (const std::exception &e) {
        f.Error = QString::fromUtf8(e.what());
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int modules = argc > 1 ? std::atoi(argv[1]) : 200000;
    QList<QByteArray> types;
    for (int i = 2; i < argc; ++i)
        types.append(argv[i]);
    if (types.isEmpty())
        types = {"Generic", "FeedstockTrans", "LiquidFuelTrans", "BlendingDepot"};

    RegisterAllElementClasses();
    TdmMarlo::TLocations locations;
    locations.ProgramFile = QStringLiteral(TESSALY_SOURCE_DIR "/data/tessaly");
    locations.ShippedDefaultsFolders = {QStringLiteral(TESSALY_SOURCE_DIR "/data")};
    TdmMarlo dm(nullptr, locations);
    dm.LoadDefaults(stUK);

    QTemporaryDir dir;
    std::printf("%-18s %9s %9s %9s %9s\n", "modules of", "open ms", "total ms", "save ms", "MB");
    for (const QByteArray &type : types) {
        const QString path = dir.filePath(QStringLiteral("chain.ruq"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(ChainFile(modules, type));
        f.close();
        TFigures figures;
        QThread *worker = QThread::create([&] { figures = Run(path, dir.filePath(QStringLiteral("saved.ruq"))); });
        worker->setStackSize(1024 * 1024);
        worker->start();
        worker->wait();
        delete worker;
        if (!figures.Error.isEmpty())
            std::printf("%-18s %s\n", type.constData(), qPrintable(figures.Error));
        else
            std::printf("%-18s %9lld %9lld %9lld %9.1f\n", type.constData(), figures.Open, figures.Compute,
                        figures.Save, double(QFileInfo(path).size()) / 1e6);
    }
    return 0;
}
