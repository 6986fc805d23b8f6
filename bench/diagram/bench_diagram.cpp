// The time to show the diagram of one month of the large bench project (40
// chains of 8 modules), and to scroll and zoom it, each step painted.
//
// bench_diagram FILE [repeats]   (default 5; offscreen unless QT_QPA_PLATFORM
// says otherwise)
// FILE is the large bench project the tree benchmark opens:
//   BENCH_KEEP=DIR bench_projectfile 10 40; bench_diagram DIR/bench.ruq

#include "DiagramView.h"
#include "../UiBenchSupport.h"
#include "uElemMonth.h"
#include "uElemProject.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median of `repeats` runs, in milliseconds.
double Median(int repeats, const std::function<void()> &run)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < repeats; ++i) {
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const QString file = bench::ProjectFileArgument(argc, argv, "bench_diagram FILE [repeats]");
    if (file.isEmpty())
        return 2;
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    bench::TBenchMainWindow started(argc, argv);
    TfmMain &window = started.Window();
    TdmMarlo &dm = started.Dm();
    if (!dm.Defaults() || dm.OpenProject(file) == TdmMarlo::TOpenResult::Failed || !dm.Project() ||
        dm.Project()->ChildCount() == 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    TElement *year = dm.Project()->ChildElement(0);
    auto *first = static_cast<TElemMonth *>(year->ChildElement(0));
    auto *second = static_cast<TElemMonth *>(year->ChildElement(1));
    auto *view = window.findChild<TDiagramView *>(QStringLiteral("atDesign"));
    auto *zoom = window.findChild<QComboBox *>(QStringLiteral("cbZoom"));
    view->resize(800, 500); // the view of the window as it opens
    zoom->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("80%"),
                    QStringLiteral("100%")});
    zoom->setCurrentIndex(3);

    // Each show rebuilds: the months alternate. The first paint is part of it.
    bool odd = false;
    const double showMs = Median(repeats, [&] {
        odd = !odd;
        window.Diagram().ShowMonth(odd ? first : second);
        view->viewport()->grab();
    });
    window.Diagram().ShowMonth(first);
    const int blocks = int(view->Blocks().size());
    const int lines = int(view->Lines().size());

    // Top to bottom, one page at a time, each page painted.
    QScrollBar *bar = view->verticalScrollBar();
    int pages = 0;
    const double scrollMs = Median(repeats, [&] {
        pages = 0;
        for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
            bar->setValue(v);
            view->viewport()->grab();
            ++pages;
        }
    });
    bar->setValue(0);
    // Through the five zoom steps, each painted.
    const double zoomMs = Median(repeats, [&] {
        for (int i = 0; i < zoom->count(); ++i) {
            zoom->setCurrentIndex(i);
            view->viewport()->grab();
        }
    });

    std::printf("project:          %s (%.1f MiB)\n", qPrintable(QFileInfo(file).fileName()),
                QFileInfo(file).size() / 1048576.0);
    std::printf("month shown:      %d blocks, %d lines\n", blocks, lines);
    std::printf("show month:       %.1f ms (rebuild and first paint, median of %d)\n", showMs, repeats);
    std::printf("scroll:           %.1f ms for %d pages at 80%% (%.1f ms a page)\n", scrollMs, pages,
                scrollMs / std::max(1, pages));
    std::printf("zoom:             %.1f ms for the 5 steps (%.1f ms a step)\n", zoomMs, zoomMs / 5);
    return blocks > 0 ? 0 : 1;
}
