// Scrolls the fertiliser grid of a crop module with 1,000 rows through its
// whole length, a screen at a time, on the module's form, and prints the
// paint time per screen (each screen painted at once, as a scroll does).
//
// bench_grid [rows]   (default 1000; offscreen unless QT_QPA_PLATFORM says otherwise)

#include "Application.h"
#include "ModuleEditors.h"
#include "UserInterface.h"
#include "uElemCropProduction1.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"
#include "uvykFertiliser.h"
#include "ufmSimpleModule.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Builds a project of one month holding a fuel chain linked to a crop module, fills the crop
// module's fertiliser table with the requested number of user rows, and opens the module's own
// editor form on it. The data module reads the test fixture defaults copied into a temporary
// folder, and the project is its open project before defaults are applied. The fertiliser grid is
// then stepped from top to bottom a page at a time, and only each synchronous repaint is timed.
int main(int argc, char **argv)
{
    // Set before the application object is made, because Qt picks the platform plugin when it is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    TApplication app(argc, argv);
    RegisterAllElementClasses();

    QTemporaryDir dir;
    QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/fixtures/moduleforms/defaults.xml"),
                dir.filePath(QStringLiteral("defaults.xml")));
    TUserInterface ui(dir.filePath(QStringLiteral("Tessaly.conf")));
    TdmMarlo::TLocations locations;
    locations.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
    locations.ShippedDefaultsFolders = {dir.path()};
    TdmMarlo dm(&ui, locations);

    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    dm.SetOpenProject(project->AsOpenProject());
    auto *year = CreateElement<TElemYear>(project.get());
    year->SetYearCode(20110);
    auto *month = CreateElement<TElemMonth>(year);
    auto *chain = CreateElement<TElemFuelChain1>(month);
    chain->FeedstockType->SetAsText(month->DefaultsVersion()->ItemGuidByIndex(QStringLiteral("FeedstockType"), 0));
    auto *crop = CreateElement<TElemCropProduction1>(month);
    chain->LinkTo(crop);
    project->ApplyDefaults(false);
    TVYKArray *table = crop->Fertilisers();
    table->SetIsDefault(false);
    // Each rate is 100 plus the row count modulo 97, so the first row added gets 101 and rows do
    // not all paint the same figure.
    while (table->Count() < rows)
        table->AddRow<TvykFertiliser>()->FertRate->SetAsFloat(100 + table->Count() % 97);

    std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(crop->EditorFormClass(), crop));
    form->resize(588, 900);
    form->show();
    QCoreApplication::processEvents();
    auto *grid = form->findChild<QTableView *>(QStringLiteral("vtFertilisers"));
    // Keeps the grid tall enough that each page holds many rows, whatever height the form's layout
    // would give it.
    grid->setMinimumHeight(500);
    QCoreApplication::processEvents();

    QScrollBar *bar = grid->verticalScrollBar();
    std::vector<double> ms;
    QElapsedTimer timer;
    // The last step may pass the maximum; the scroll bar clamps it, so the bottom page is always
    // painted, e.g. maximum 950 and step 20 end at 960, shown as 950.
    for (int at = 0;; at += bar->pageStep()) {
        bar->setValue(at);
        // Started after the scroll, so the figure is the paint alone.
        timer.start();
        grid->viewport()->repaint();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (at >= bar->maximum())
            break;
    }
    std::vector<double> sorted = ms;
    // With an even count this takes the upper of the two middle values.
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    std::printf("grid of %d rows, %d rows a screen, %zu screens\n", table->Count(), bar->pageStep(), ms.size());
    std::printf("paint per screen: mean %.3f ms, median %.3f ms, max %.3f ms\n", sum / double(ms.size()),
                sorted[sorted.size() / 2], sorted.back());
    form.reset();
    return 0;
}
