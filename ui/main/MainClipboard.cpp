/*
 * Carries out the main window's copy, cut and paste of years and months in the project tree and of
 * modules in the diagram, and the chain imports into the month the diagram shows. Each operation
 * reads or writes the system clipboard as text, changes the model, brings the tree or the diagram
 * back in line, then emits Changed so the window state is computed again. Model changes run under
 * the shared Busy flag: the chain imports hold a TClearing and the two pastes a TRestoring, so the
 * window's change handlers stay quiet while controls are rebuilt. The cached clipboard kind is
 * read at construction and again on every clipboard change.
 */
#include "MainClipboard.h"

#include "DiagramPage.h"
#include "Prompter.h"
#include "ProjectTree.h"
#include "SimpleXml.h"
#include "TessalyError.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uMonthlyCSVImport.h"
#include "udmMarlo.h"
#include "ufmChainModels.h"
#include "ufmProjectbrowser.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <array>

namespace {

// Two filter entries separated by ';;', in the Qt file-dialog filter form.
const QString CSVFileFilter = QStringLiteral("Monthly CSV reports files (*.csv);;All files (*)");

} // namespace

TMainClipboard::TMainClipboard(TBusy &busy, TProjectTree &tree, TDiagramPage &diagram, QObject *parent)
    : QObject(parent), m_busy(busy), m_tree(tree), m_diagram(diagram)
{
    // Refresh runs on every later change of the system clipboard; the direct call below fills
    // m_kind once for what the clipboard already holds, since dataChanged does not fire for that.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TMainClipboard::Refresh);
    Refresh();
}

void TMainClipboard::ShowInTree(TElement *element)
{
    // The tree is rebuilt before selecting, so an element just made, or the year whose month was
    // just deleted, is in the tree to be selected.
    m_tree.Refresh();
    m_tree.Select(element);
}

// ---------------------------------------------------------------------------
// The clipboard

TClipboardContent TMainClipboard::Read() const
{
    // Parses the clipboard's plain text on each call; only the kind is cached, in m_kind.
    return ParseClipboardText(QGuiApplication::clipboard()->text());
}

int TMainClipboard::ReadKind() const
{
    return int(Read().Kind);
}

void TMainClipboard::Refresh()
{
    m_kind = ReadKind();
}

void TMainClipboard::Put(const QString &text)
{
    // An empty document never replaces what the clipboard holds.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TMainClipboard::CopyElement()
{
    TElement *selected = m_tree.SelectedElement();
    // Only years and months go on the clipboard; a project or any other selection does nothing and
    // emits no Changed.
    if (!selected || (selected->Kind() != TKind::Year && selected->Kind() != TKind::Month))
        return;
    Put(selected->SaveToXMLText(nullptr, nullptr));
    Q_EMIT Changed();
}

void TMainClipboard::CutElement()
{
    // Only a month may be cut: a selected year or project fails the cast and nothing happens.
    auto *month = dynamic_cast<TElemMonth *>(m_tree.SelectedElement());
    if (!month)
        return;
    Put(month->SaveToXMLText(nullptr, nullptr));
    // The year is taken before the delete, since the month pointer is gone after it; the tree then
    // shows the year that held the month.
    TElemYear *year = month->Year();
    delete month;
    ShowInTree(year);
    Q_EMIT Changed();
}

void TMainClipboard::PasteElement()
{
    TElemProject *project = dmMarlo()->Project();
    const TClipboardContent clip = Read();
    // A paste needs an open project and a year or month document; a modules document goes through
    // PasteModules instead.
    if (!project || (clip.Kind != TClipboardKind::Year && clip.Kind != TClipboardKind::Month))
        return;
    TElement *pasted = nullptr;
    {
        // Restoring rather than clearing: Busy ends as it was found, so a paste run while the
        // window is already busy does not clear the flag early.
        TBusy::TRestoring busy(m_busy);
        // The copied element is the first child of the clipboard document's root.
        TSimpleXmlElem *copy = clip.Root()->Child(0);
        if (clip.Kind == TClipboardKind::Month) {
            TElement *selected = m_tree.SelectedElement();
            // With a month selected the copy goes into that month's year, with a year selected
            // into the year itself; anything else returns with no change, no tree refresh and no
            // Changed.
            if (auto *month = dynamic_cast<TElemMonth *>(selected))
                selected = month->Year();
            auto *year = dynamic_cast<TElemYear *>(selected);
            if (!year)
                return;
            // NextMonthNumber proposes the number for the new month; if a month of that number
            // already exists, the paste is refused with a warning.
            const int number = year->NextMonthNumber();
            // A second month of one number would be left out of the reports.
            if (year->MonthByNumber(number)) {
                Prompter().Message(TMsgKind::Warning,
                                   QStringLiteral("\"%1\" has no free period for the month.").arg(year->CaptionText()),
                                   mbOK);
                return;
            }
            pasted = LoadMonthCopy(year, copy, clip.Version(), number);
        } else {
            // A pasted year takes the project's next year code, whatever code it was saved with.
            pasted = LoadYearCopy(project, copy, clip.Version(), project->NextYearCode());
        }
    }
    // Runs after the Busy scope closes, so the tree is rebuilt with Busy back as it was.
    ShowInTree(pasted);
    Q_EMIT Changed();
}

// ---------------------------------------------------------------------------
// Chains into the shown month

void TMainClipboard::Redraw(TElemMonth *month, const QList<TElement *> &select)
{
    // A month not on screen leaves the diagram alone.
    if (month != m_diagram.ShownMonth())
        return;
    m_diagram.Refresh();
    m_diagram.SelectModules(select);
}

TElement *TMainClipboard::InsertChain(TElemMonth *month, const QStringList &names, const TChainKey &key,
                                      QList<TElement *> *inserted)
{
    // Each module that cannot be linked to the one before it raises its own warning naming both
    // modules.
    const TInsertedChain chain = InsertChainElements(month, names, key, [](TElement *previous, TElement *element) {
        Prompter().Message(TMsgKind::Warning,
                           QStringLiteral("You cannot link ") + previous->ModuleTitle() + QStringLiteral(" to ") +
                               element->ModuleTitle(),
                           mbOK);
    });
    if (inserted)
        *inserted << chain.Elements;
    // value(0) gives null when no element was made, so callers get null as the first element in
    // that case.
    return chain.Elements.value(0);
}

void TMainClipboard::StoreDefaultChainIntensity(TElement *first)
{
    // The chain's fuel-chain module: the first block itself, as a rule.
    auto *chain = dynamic_cast<TElemFuelChain *>(first ? first->FindUpstream(ksFuelChains, true) : nullptr);
    // No fuel-chain module upstream of the first block: nothing is stored.
    if (!chain)
        return;
    // A non-empty reason means the intensity cannot be computed; the warning is shown and the
    // stored default is left as it was.
    const QString reason = chain->NotComputableReason();
    if (!reason.isEmpty()) {
        // A 0 would read as a real figure.
        Prompter().Message(TMsgKind::Warning, reason, mbOK);
        return;
    }
    // The chain's computed intensity becomes its default chain carbon intensity, converted to
    // double for SetAsFloat.
    chain->DefaultChainCarbonIntensity->SetAsFloat(double(chain->CarbonIntensity()));
}

void TMainClipboard::ImportDefaultChain()
{
    TElemMonth *month = m_diagram.MonthOnScreen();
    TElemProject *project = dmMarlo()->Project();
    // The defaults version comes from the month on screen; with no month, no version or no project
    // the import does nothing.
    TDefVersion *version = month ? month->DefaultsVersion() : nullptr;
    if (!version || !project)
        return;
    TChainChoice choice;
    // The project's default fuel type and country, as item indices in this version's lists, go in
    // as the starting choice.
    choice.FuelType = project->FuelTypeProducedProp()->ItemIndexIn(version);
    choice.Country = project->CountryOriginProp()->ItemIndexIn(version);
    // A cancelled choice or a chain with no modules returns before Busy is set, so nothing changes
    // and Changed is not emitted.
    if (!ChooseDefaultChain(version, choice, month) || choice.Modules.isEmpty())
        return;
    {
        TBusy::TClearing busy(m_busy);
        QList<TElement *> inserted;
        TElement *first = InsertChain(month, choice.Modules,
                                      {.FuelType = choice.FuelType,
                                       .Process = choice.Process,
                                       .Feedstock = choice.Feedstock,
                                       .Country = choice.Country},
                                      &inserted);
        // Defaults are applied to the month once all modules exist, and before
        // StoreDefaultChainIntensity reads the chain's computed intensity.
        month->ApplyDefaults(false);
        StoreDefaultChainIntensity(first);
        Redraw(month, inserted);
    }
    Q_EMIT Changed();
}

void TMainClipboard::InsertEveryDefaultChain()
{
    TElemMonth *month = m_diagram.MonthOnScreen();
    TDefVersion *version = month ? month->DefaultsVersion() : nullptr;
    // Outside developer mode this does nothing, even with a month on screen.
    if (!version || !dmMarlo()->IsDeveloperMode())
        return;
    {
        TBusy::TClearing busy(m_busy);
        QList<TElement *> inserted;
        for (int line = 0; line < version->Chains->Lines.size(); ++line) {
            // Each line starts with all four key indices at -1; ChainTemplate fills them, and the
            // mapping below reads them as key[0] fuel type, key[1] country, key[2] feedstock,
            // key[3] process.
            std::array<int, 4> key{-1, -1, -1, -1};
            bool red09 = false;
            const QString modules = version->Chains->ChainTemplate(line, QStringLiteral(","), key, red09);
            // The template is a comma-joined list of module names, split back into names here.
            InsertChain(month, modules.split(u','),
                        {.FuelType = key[0], .Process = key[3], .Feedstock = key[2], .Country = key[1]}, &inserted);
        }
        month->ApplyDefaults(false);
        Redraw(month, inserted);
    }
    Q_EMIT Changed();
}

void TMainClipboard::ImportChainsFromFile()
{
    TElemMonth *month = m_diagram.MonthOnScreen();
    if (!month)
        return;
    // Busy is held only for the redraw; BrowseChainsFromFile adds its elements before the scope
    // opens. Changed is emitted even when nothing was added.
    const QList<TElement *> added = BrowseChainsFromFile(month);
    if (!added.isEmpty()) {
        TBusy::TClearing busy(m_busy);
        Redraw(month, added);
    }
    Q_EMIT Changed();
}

void TMainClipboard::ImportFromCSV()
{
    TElemMonth *month = m_diagram.MonthOnScreen();
    if (!month)
        return;
    const QString fileName = Prompter().OpenFile(
        {.caption = QStringLiteral("Open"), .filter = CSVFileFilter, .defaultSuffix = QStringLiteral("csv")});
    if (fileName.isEmpty())
        return;
    QStringList lines;
    // A file that cannot be read as a monthly CSV ends in one error message, with the month
    // unchanged.
    try {
        lines = ReadMonthlyCSVFile(fileName);
    } catch (const ETessaly &e) {
        Prompter().Message(TMsgKind::Error, e.message(), mbOK);
        return;
    }
    int x0 = 0, y0 = 0;
    // ChainStart fills x0 and y0, the start position handed on to ImportMonthlyCSV.
    ChainStart(month, x0, y0);
    {
        TBusy::TClearing busy(m_busy);
        const TCSVImportContext context{month->DefaultsVersion(), DefaultsOf(month), SchemeOf(month)};
        // Each bad CSV line is reported in its own error box, by its line number and reason.
        ImportMonthlyCSV(month, lines, context, x0, y0, [](int line, const QString &reason) {
            Prompter().Message(TMsgKind::Error, CSVLineErrorText(line, reason), mbOK);
        });
        month->ApplyDefaults(false);
        // The new chains are drawn, the selection left empty.
        Redraw(month, {});
    }
    Q_EMIT Changed();
}

// ---------------------------------------------------------------------------
// Modules of the diagram

void TMainClipboard::CopyModules()
{
    // From the last selected block to the first.
    QList<TElement *> modules = m_diagram.SelectedModules();
    std::reverse(modules.begin(), modules.end());
    // Only links whose two modules are copied go with them.
    QStringList pairs;
    // A kept link is recorded as the two UIDs joined by '='.
    for (const auto &[from, to] : m_diagram.SelectedLinks())
        if (modules.contains(from) && modules.contains(to))
            pairs << from->UID() + u'=' + to->UID();
    // Links with only one end among the copied modules are deselected, leaving the diagram's
    // selection matched to what was copied.
    m_diagram.UnselectLinksLeaving(modules);
    // With no module selected the clipboard keeps its content, but Changed is still emitted.
    if (!modules.isEmpty())
        Put(ModulesClipboardText(modules, pairs));
    Q_EMIT Changed();
}

void TMainClipboard::CutModules()
{
    // The copy comes first so the modules are on the clipboard before they are deleted;
    // CopyModules emits Changed too, so a cut emits it twice.
    CopyModules();
    m_diagram.DeleteSelectedModules();
    Q_EMIT Changed();
}

void TMainClipboard::PasteModules()
{
    TElemMonth *month = m_diagram.ShownMonth();
    const TClipboardContent clip = Read();
    // With no month shown ModulesOfClipboard is not called; a null result (no modules in the
    // document) ends the paste with no change.
    TSimpleXmlElem *modules = month ? ModulesOfClipboard(clip) : nullptr;
    if (!modules)
        return;
    {
        TBusy::TRestoring busy(m_busy);
        // Pasting replaces the selection.
        m_diagram.DeleteSelectedModules();
        const QList<TElement *> pasted = LoadModuleCopies(month, modules, clip.Version());
        // The copies are shifted by PasteOffset on both axes, so they do not sit exactly on the
        // modules they were copied from.
        MoveElements(pasted, PasteOffset(), PasteOffset());
        month->ApplyDefaults(false);
        m_diagram.Refresh();
        m_diagram.SelectModules(pasted);
    }
    Q_EMIT Changed();
}
