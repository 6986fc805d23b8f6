// The main window's clipboard and chain imports: years and months copied,
// cut and pasted in the project tree as clipboard documents; chains put
// into the shown month from a default chain, from another project file and
// from a monthly CSV file.

#include "ufmMain.h"

#include "DiagramBlock.h"
#include "DiagramSideLine.h"
#include "DiagramView.h"
#include "Prompter.h"
#include "SimpleXml.h"
#include "TessalyError.h"
#include "uChainInsertion.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uElementTransfer.h"
#include "uMonthlyCSVImport.h"
#include "uSimplePageControl.h"
#include "udmMarlo.h"
#include "ufmChainModels.h"
#include "ufmProjectbrowser.h"

#include <QClipboard>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <QFile>
#include <QGuiApplication>

namespace {

// Filter of the CSV open dialog: the first entry lists only .csv files, the second lets the user
// pick any file.
const QString CSVFileFilter = QStringLiteral("Monthly CSV reports files (*.csv);;All files (*)");

// Runs a function on every double click on the widget it watches.
class TDoubleClickWatch : public QObject
{
public:
    // The watch is a child of `parent`, so Qt frees it together with the object it was created
    // for.
    TDoubleClickWatch(QObject *parent, std::function<void()> run) : QObject(parent), m_run(std::move(run)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Every event of the watched object passes through here, and only a mouse double click
        // runs the function.
        if (event->type() == QEvent::MouseButtonDblClick)
            m_run();
        // Answering false passes the event on to the widget, so the watch never swallows a click.
        return false;
    }

private:
    std::function<void()> m_run;
};

} // namespace

// ---------------------------------------------------------------------------
// The clipboard

TClipboardContent TfmMain::ReadClipboard() const
{
    // The system clipboard is read as plain text and parsed on every call, with nothing cached, so
    // text copied in another program is seen at once.
    return ParseClipboardText(QGuiApplication::clipboard()->text());
}

int TfmMain::ClipboardKind() const
{
    // The kind comes from a fresh parse of the clipboard text each time it is asked.
    return int(ReadClipboard().Kind);
}

void TfmMain::PutOnClipboard(const QString &text)
{
    // An empty text leaves the clipboard as it was, so an element that yields no XML text does not
    // clear what the user copied before.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TfmMain::ElementCopyClick()
{
    TElement *selected = SelectedElement();
    // Copy takes a year or a month only; any other selection, or none, leaves the clipboard and
    // the window state untouched.
    if (!selected || (selected->Kind() != TKind::Year && selected->Kind() != TKind::Month))
        return;
    PutOnClipboard(selected->SaveToXMLText(nullptr, nullptr));
    UpdateUIState();
}

void TfmMain::ElementCutClick()
{
    // Cut takes a month only. It goes onto the clipboard as XML and is then freed.
    auto *month = dynamic_cast<TElemMonth *>(SelectedElement());
    if (!month)
        return;
    PutOnClipboard(month->SaveToXMLText(nullptr, nullptr));
    // The year is taken before the delete because `month` must not be used after it; the tree is
    // then rebuilt with that year selected.
    TElemYear *year = month->Year();
    delete month;
    RefreshProjectTree(year);
    UpdateUIState();
}

void TfmMain::ElementPasteClick()
{
    // A month goes into the selected year, or the year of the selected month, under that year's
    // next month number. A year goes into the project under the project's next year code.
    TElemProject *project = dmMarlo()->Project();
    const TClipboardContent clip = ReadClipboard();
    if (!project || (clip.Kind != TClipboardKind::Year && clip.Kind != TClipboardKind::Month))
        return;
    TElement *pasted = nullptr;
    {
        // Busy stays set while the copy is loaded, so the change and selection handlers do nothing
        // during the load.
        TBusyRestoring busy(*this);
        // The copied year or month is the first child of the clipboard document's root.
        TSimpleXmlElem *copy = clip.Root()->Child(0);
        if (clip.Kind == TClipboardKind::Month) {
            TElement *selected = SelectedElement();
            if (auto *month = dynamic_cast<TElemMonth *>(selected))
                selected = month->Year();
            auto *year = dynamic_cast<TElemYear *>(selected);
            if (!year)
                return;
            // If the number NextMonthNumber proposes already belongs to a month of this year, the
            // paste stops with a warning.
            const int number = year->NextMonthNumber();
            // A second month of one number would be left out of the reports.
            if (year->MonthByNumber(number)) {
                Prompter().Message(TMsgKind::Warning,
                                   QStringLiteral("\"%1\" has no free period for the month.").arg(year->CaptionText()),
                                   mbOK);
                return;
            }
            // The copy is loaded with the version read from the clipboard document.
            pasted = LoadMonthCopy(year, copy, clip.Version(), number);
        } else {
            pasted = LoadYearCopy(project, copy, clip.Version(), project->NextYearCode());
        }
    }
    // This runs after busy has ended. The pasted node is selected, or no node if the load answered
    // nullptr.
    RefreshProjectTree(pasted);
    UpdateUIState();
}

// ---------------------------------------------------------------------------
// Years and months from another project file

void TfmMain::NewYearFromFileClick()
{
    // A nullptr answer means nothing was taken from the other file, so only the window state is
    // refreshed.
    if (TElemYear *year = BrowseYearFromFile()) {
        RefreshProjectTree(year);
        ShowYearPage(year);
    }
    UpdateUIState();
}

void TfmMain::NewMonthFromFileClick()
{
    // As when pasting, a selected month stands for its year. With neither selected nothing
    // happens, not even a state refresh.
    TElement *selected = SelectedElement();
    if (auto *month = dynamic_cast<TElemMonth *>(selected))
        selected = month->Year();
    auto *year = dynamic_cast<TElemYear *>(selected);
    if (!year)
        return;
    if (TElemMonth *month = BrowseMonthFromFile(year)) {
        RefreshProjectTree(month);
        // The month's own year is passed, so the page opens on the year the month went into.
        ShowMonthPage(month->Year(), month);
    }
    UpdateUIState();
}

// ---------------------------------------------------------------------------
// Chains into the shown month

TElemMonth *TfmMain::ImportTargetMonth() const
{
    // Chains go only into the month of the diagram page, and only while that page is active. On
    // any other page every import below does nothing.
    return pcMain->ActivePage() == tsDesign ? ShownMonth() : nullptr;
}

void TfmMain::RedrawMonth(TElemMonth *month, const QList<TElement *> &select)
{
    // Only the shown month's diagram is rebuilt. An import into another month draws nothing.
    if (month == ShownMonth())
        RebuildDiagram(select);
}

TElement *TfmMain::InsertChain(const QStringList &names, const TChainKey &key, QList<TElement *> *inserted)
{
    // Inserts the named modules as one chain and appends the new elements to `inserted` when it is
    // given. It answers the first element, or nullptr when none was made, since QList::value(0)
    // answers a default value.
    TElemMonth *month = ImportTargetMonth();
    if (!month)
        return nullptr;
    // Each pair of neighbouring modules that cannot be linked is reported through this callback in
    // its own warning box.
    const TInsertedChain chain = InsertChainElements(month, names, key, [](TElement *previous, TElement *element) {
        Prompter().Message(TMsgKind::Warning,
                           QStringLiteral("You cannot link ") + previous->ModuleTitle() + QStringLiteral(" to ") +
                               element->ModuleTitle(),
                           mbOK);
    });
    if (inserted)
        *inserted << chain.Elements;
    return chain.Elements.value(0);
}

void TfmMain::StoreDefaultChainIntensity(TElement *first)
{
    // The chain's fuel-chain module: the first block itself, as a rule.
    auto *chain = dynamic_cast<TElemFuelChain *>(first ? first->FindUpstream(ksFuelChains, true) : nullptr);
    if (!chain)
        return;
    const QString reason = chain->NotComputableReason();
    if (!reason.isEmpty()) {
        // A 0 would read as a real figure.
        Prompter().Message(TMsgKind::Warning, reason, mbOK);
        return;
    }
    chain->DefaultChainCarbonIntensity->SetAsFloat(double(chain->CarbonIntensity()));
}

void TfmMain::ImportFromModelClick()
{
    TElemMonth *month = ImportTargetMonth();
    TElemProject *project = dmMarlo()->Project();
    // Without a shown month in the active diagram, a defaults version or a project, nothing is
    // asked.
    TDefVersion *version = month ? month->DefaultsVersion() : nullptr;
    if (!version || !project)
        return;
    TChainChoice choice;
    // The chooser starts on the project's own fuel type and country, as indexes into this defaults
    // version's lists.
    choice.FuelType = project->FuelTypeProducedProp()->ItemIndexIn(version);
    choice.Country = project->CountryOriginProp()->ItemIndexIn(version);
    // A cancelled chooser, or a choice with no modules, leaves the month untouched.
    if (!ChooseDefaultChain(version, choice, month) || choice.Modules.isEmpty())
        return;
    {
        // Busy is held through insertion, defaults and redraw, so the diagram's handlers ignore
        // the blocks as they appear.
        TBusyClearing busy(*this);
        QList<TElement *> inserted;
        TElement *first = InsertChain(choice.Modules,
                                      {.FuelType = choice.FuelType,
                                       .Process = choice.Process,
                                       .Feedstock = choice.Feedstock,
                                       .Country = choice.Country},
                                      &inserted);
        // Defaults are applied before the intensity is stored, so the figure is read from the
        // chain with its default values filled in.
        month->ApplyDefaults(false);
        StoreDefaultChainIntensity(first);
        RedrawMonth(month, inserted);
    }
    UpdateUIState();
}

void TfmMain::InsertEveryDefaultChain()
{
    TElemMonth *month = ImportTargetMonth();
    TDefVersion *version = month ? month->DefaultsVersion() : nullptr;
    // Developer mode only: one chain goes in for each line of the version's chain table, with no
    // chooser.
    if (!version || !dmMarlo()->IsDeveloperMode())
        return;
    {
        TBusyClearing busy(*this);
        QList<TElement *> inserted;
        for (int line = 0; line < version->Chains->Lines.size(); ++line) {
            // Each line starts from four -1 slots, which ChainTemplate fills.
            std::array<int, 4> key{-1, -1, -1, -1};
            bool red09 = false;
            const QString modules = version->Chains->ChainTemplate(line, QStringLiteral(","), key, red09);
            // The key array's order differs from the chain key's: slot 0 is the fuel type, 1 the
            // country, 2 the feedstock and 3 the process. The template is joined with the same
            // comma it is split on here.
            InsertChain(modules.split(u','),
                        {.FuelType = key[0], .Process = key[3], .Feedstock = key[2], .Country = key[1]}, &inserted);
        }
        month->ApplyDefaults(false);
        RedrawMonth(month, inserted);
    }
    UpdateUIState();
}

void TfmMain::WatchDiagramPanel()
{
    // The panel is found by the object name CreateDesignPage gives it, so this must run after
    // that. If the panel is not there, nothing is watched.
    if (auto *panel = findChild<QWidget *>(QStringLiteral("paDiagramTools")))
        panel->installEventFilter(new TDoubleClickWatch(panel, [this] { InsertEveryDefaultChain(); }));
}

void TfmMain::ImportFromFileClick()
{
    TElemMonth *month = ImportTargetMonth();
    if (!month)
        return;
    // Only a non-empty result redraws the month, with the added modules selected.
    const QList<TElement *> added = BrowseChainsFromFile(month);
    if (!added.isEmpty()) {
        TBusyClearing busy(*this);
        RedrawMonth(month, added);
    }
    UpdateUIState();
}

void TfmMain::ImportFromCSVClick()
{
    TElemMonth *month = ImportTargetMonth();
    if (!month)
        return;
    const QString fileName = Prompter().OpenFile(
        {.caption = QStringLiteral("Open"), .filter = CSVFileFilter, .defaultSuffix = QStringLiteral("csv")});
    // An empty name leaves the month untouched.
    if (fileName.isEmpty())
        return;
    QStringList lines;
    // A file that cannot be read is reported as one error, and nothing is imported.
    try {
        lines = ReadMonthlyCSVFile(fileName);
    } catch (const ETessaly &e) {
        Prompter().Message(TMsgKind::Error, e.message(), mbOK);
        return;
    }
    // ChainStart fills x0 and y0 with the place where the imported chains begin, and the import
    // receives both.
    int x0 = 0, y0 = 0;
    ChainStart(month, x0, y0);
    {
        TBusyClearing busy(*this);
        const TCSVImportContext context{month->DefaultsVersion(), DefaultsOf(month), SchemeOf(month)};
        // Each bad CSV line is reported in its own error box, with its line number and reason.
        ImportMonthlyCSV(month, lines, context, x0, y0, [](int line, const QString &reason) {
            Prompter().Message(TMsgKind::Error, CSVLineErrorText(line, reason), mbOK);
        });
        month->ApplyDefaults(false);
        // The new chains are drawn, the selection left empty.
        RedrawMonth(month, {});
    }
    UpdateUIState();
}

// ---------------------------------------------------------------------------
// Modules of the diagram

void TfmMain::CopySelectedModules()
{
    // From the last selected block to the first.
    QList<TElement *> modules = SelectedModules();
    std::reverse(modules.begin(), modules.end());
    // Only links whose two modules are copied go with them.
    QStringList pairs;
    // Selected links without both ends among the copied modules are deselected, so the selection
    // shows what went onto the clipboard. Each kept link is written as upstream UID=downstream
    // UID.
    for (TDiagramSideLine *line : atDesign->SelectedLines()) {
        TElement *from = line->StartBlock() ? line->StartBlock()->Element() : nullptr;
        TElement *to = line->EndBlock() ? line->EndBlock()->Element() : nullptr;
        if (from && to && modules.contains(from) && modules.contains(to))
            pairs << from->UID() + u'=' + to->UID();
        else
            line->setSelected(false);
    }
    // With no module selected the clipboard is left as it was.
    if (!modules.isEmpty())
        PutOnClipboard(ModulesClipboardText(modules, pairs));
    UpdateUIState();
}

void TfmMain::BlockCutClick()
{
    // Cut is a copy followed by a delete without the question that the Delete action asks.
    CopySelectedModules();
    DeleteSelectedModules();
    UpdateUIState();
}

void TfmMain::BlockPasteClick()
{
    TElemMonth *month = ShownMonth();
    const TClipboardContent clip = ReadClipboard();
    // Modules are pasted only into the shown month, and only when the clipboard holds modules.
    TSimpleXmlElem *modules = month ? ModulesOfClipboard(clip) : nullptr;
    if (!modules)
        return;
    {
        TBusyRestoring busy(*this);
        // Pasting replaces the selection.
        DeleteSelectedModules();
        const QList<TElement *> pasted = LoadModuleCopies(month, modules, clip.Version());
        // The pasted modules are shifted by PasteOffset() in x and in y.
        MoveElements(pasted, PasteOffset(), PasteOffset());
        month->ApplyDefaults(false);
        // The rebuild selects the pasted modules' blocks and the lines at them, and scrolls to the
        // first.
        RebuildDiagram(pasted);
    }
    UpdateUIState();
}
