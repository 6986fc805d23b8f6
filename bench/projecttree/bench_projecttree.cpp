// The time to open a large project in the main window, the project tree
// filled (the open rebuilds it), and the time of a tree rebuild alone and
// of a refresh that finds nothing changed.
//
// bench_projecttree FILE [rebuilds]   (default 5 rebuilds; offscreen unless
// QT_QPA_PLATFORM says otherwise)
// FILE is the large bench project (10 years x 12 months x 40 chains x 8
// modules) that the project-file bench keeps, so that this and the diagram
// benchmark open the same project:
//   BENCH_KEEP=DIR bench_projectfile 10 40; bench_projecttree DIR/bench.ruq

#include "../UiBenchSupport.h"
#include "uElemProject.h"
#include "uElemYear.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    const QString file = bench::ProjectFileArgument(argc, argv, "bench_projecttree FILE [rebuilds]");
    if (file.isEmpty())
        return 2;
    const int rebuilds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    bench::TBenchMainWindow started(argc, argv);
    TfmMain &window = started.Window();
    TdmMarlo &dm = started.Dm();
    if (!dm.Defaults()) {
        std::fprintf(stderr, "no defaults database\n");
        return 1;
    }

    // As the window's Open does: the data module opens the file and has the
    // tree rebuilt, then the project page is shown (which applies the
    // defaults once more, for the company type it checks).
    QElapsedTimer timer;
    timer.start();
    dm.OpenProject(file);
    const double openMs = timer.nsecsElapsed() / 1e6;
    timer.start();
    window.ShowProjectPage();
    const double pageMs = timer.nsecsElapsed() / 1e6;
    const auto *tree = window.findChild<QTreeView *>(QStringLiteral("vtProject"));
    const QAbstractItemModel *model = tree->model();
    int nodes = model->rowCount();
    for (int r = 0; r < model->rowCount(); ++r)
        nodes += model->rowCount(model->index(r, 0));

    // A refresh makes the tree anew only where the project's years and
    // months changed: a year added, timed, then taken away again.
    std::vector<double> rebuildMs;
    std::vector<double> refreshMs;
    for (int i = 0; i < rebuilds; ++i) {
        auto *year = CreateElement<TElemYear>(dm.Project(), dmNone);
        timer.start();
        window.RefreshProjectTree(dm.Project());
        rebuildMs.push_back(timer.nsecsElapsed() / 1e6);
        delete year;
        window.RefreshProjectTree(dm.Project());
        timer.start();
        window.RefreshProjectTree(dm.Project());
        refreshMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(rebuildMs.begin(), rebuildMs.end());
    std::sort(refreshMs.begin(), refreshMs.end());
    std::printf("project:          %s (%.1f MiB)\n", qPrintable(QFileInfo(file).fileName()),
                QFileInfo(file).size() / 1048576.0);
    std::printf("open and fill:    %.0f ms (tree of %d nodes)\n", openMs, nodes);
    std::printf("project page:     %.0f ms\n", pageMs);
    std::printf("together:         %.0f ms\n", openMs + pageMs);
    std::printf("tree rebuild:     %.2f ms (a year added; median of %d)\n", rebuildMs[rebuildMs.size() / 2], rebuilds);
    std::printf("tree refresh:     %.2f ms (nothing changed; median of %d)\n", refreshMs[refreshMs.size() / 2],
                rebuilds);
    return dm.Project() && nodes > 1 ? 0 : 1;
}
