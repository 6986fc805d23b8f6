// Scrolls the largest value list or lookup of the shipped UK defaults, as
// the defaults viewer shows it, from top to bottom a page at a time through
// the grid's filter rows: once unfiltered, once filtered by a pattern and
// once by two selections. Prints rows shown, milliseconds per pass and per
// page; the last line sums up.
//
// bench_filterproxy [passes]   (default 20; runs offscreen unless QT_QPA_PLATFORM is set)

#include "MemTable.h"
#include "MemTableFilterProxy.h"
#include "uDBFilterPopupMenu.h"
#include "uDefaults.h"
#include "ufmDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include <cstdio>

namespace {

struct TLargest
{
    QString page; // "vlLists" or "vlLookups"
    QString caption;
    QString grid;
    int rows = -1;
};

// Tries every value list and lookup; answers the one with the most rows.
TLargest FindLargest(TfmDefaults &viewer)
{
    TLargest largest;
    for (const auto &[page, grid] : {std::pair{"vlLists", "grLists"}, std::pair{"vlLookups", "grLookup"}}) {
        auto *list = viewer.findChild<QTreeWidget *>(QLatin1String(page));
        auto *view = viewer.findChild<QTableView *>(QLatin1String(grid));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            list->setCurrentItem(list->topLevelItem(i));
            if (view->model()->rowCount() > largest.rows)
                largest = {QLatin1String(page), list->topLevelItem(i)->text(0), QLatin1String(grid),
                           view->model()->rowCount()};
        }
    }
    return largest;
}

// Milliseconds for one pass over all rows, a page at a time, painting each.
double ScrollPass(QTableView *grid)
{
    QElapsedTimer timer;
    timer.start();
    QScrollBar *bar = grid->verticalScrollBar();
    for (int value = bar->minimum();; value += bar->pageStep()) {
        bar->setValue(std::min(value, bar->maximum()));
        grid->viewport()->repaint();
        if (value >= bar->maximum())
            break;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void Measure(const char *label, QTableView *grid, int passes)
{
    ScrollPass(grid); // warm-up
    double total = 0;
    for (int p = 0; p < passes; ++p)
        total += ScrollPass(grid);
    const int rows = grid->model()->rowCount();
    const QScrollBar *bar = grid->verticalScrollBar();
    const int pages = bar->maximum() / std::max(1, bar->pageStep()) + 1;
    std::printf("%-28s %6d rows  %8.2f ms per pass  %6.3f ms per page\n", label, rows, total / passes,
                total / passes / pages);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    TDefDefaults defaults;
    defaults.LoadFromFile(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"));
    TfmDefaults viewer;
    viewer.Defaults = &defaults;
    viewer.Version = defaults.Versions->FindByIdent(QString()); // the newest
    viewer.ShowDefaults();
    viewer.resize(1200, 700);
    viewer.show();

    const TLargest largest = FindLargest(viewer);
    auto *list = viewer.findChild<QTreeWidget *>(largest.page);
    auto *pages = viewer.findChild<QTabWidget *>(QStringLiteral("pcInfo"));
    pages->setCurrentIndex(largest.page == QLatin1String("vlLists") ? 1 : 2);
    list->setCurrentItem(list->findItems(largest.caption, Qt::MatchExactly).value(0));
    auto *grid = viewer.findChild<QTableView *>(largest.grid);
    auto *rows = static_cast<TMemTableFilterProxy *>(grid->model());
    QApplication::processEvents();
    std::printf("%s, version %s: %s \"%s\", %d rows, %d columns, %d passes\n", qPrintable(defaults.FileName),
                qPrintable(viewer.findChild<QComboBox *>(QStringLiteral("cbDefaultVersions"))->currentText()),
                largest.page == QLatin1String("vlLists") ? "value list" : "lookup", qPrintable(largest.caption),
                largest.rows, rows->columnCount(), passes);

    // The same rows straight from the table's model, for comparison.
    QTableView plain;
    plain.setModel(rows->sourceModel());
    plain.resize(grid->size());
    plain.horizontalHeader()->setStretchLastSection(true);
    plain.show();
    QApplication::processEvents();
    Measure("without filter rows", &plain, passes);
    plain.hide();

    Measure("unfiltered", grid, passes);

    // A pattern on the first column that keeps the rows holding an "a".
    const QString field = rows->FieldOfColumn(0);
    rows->SetFilter(QStringLiteral("(%1 like '%a%')").arg(field));
    rows->SetFiltered(true);
    Measure("filtered like '%a%'", grid, passes);

    // Two conditions through a filter menu, as the user makes them: the
    // first row's value of the second column excluded, of the last one selected.
    rows->SetFiltered(false);
    rows->SetFilter(QString());
    TDBFilterPopupMenu menu;
    menu.setDbgrid(grid);
    const std::pair<int, TDBFilterPopupMenu::TItem> clicks[] = {
        {1, TDBFilterPopupMenu::piFilterByExcludingSelection},
        {rows->columnCount() - 1, TDBFilterPopupMenu::piFilterBySelection}};
    for (const auto &[column, item] : clicks) {
        grid->scrollToTop();
        menu.PreparePopup(grid->viewport(), grid->visualRect(rows->index(0, column)).center());
        menu.Click(item);
    }
    Measure("filtered by the menu", grid, passes);
    std::printf("filter: %s\n", qPrintable(rows->Filter()));
    std::fflush(stdout);
    return 0;
}
