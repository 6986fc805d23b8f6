// Stand-ins for the members of the main window that the units of the
// project tree and pages, the diagram and the clipboard define. Each goes
// when its unit defines the member; until then the window behaves as one
// with an empty tree, empty pages, no diagram and an empty clipboard.

#include "ufmMain.h"

#include "uSimplePageControl.h"

TElement *TfmMain::SelectedElement() const { return nullptr; }

void TfmMain::RefreshProjectTree(TElement *select) { Q_UNUSED(select); }

void TfmMain::FillProjectPage() {}

void TfmMain::ApplyProjectPageState(const TUIState &state) { Q_UNUSED(state); }

void TfmMain::FillYearsCombo() {}

void TfmMain::ShowYearOverviewPage() { pcMain->SetActivePage(tsDataSheetResults); }

void TfmMain::ShowMonthDiagram(TElemMonth *month)
{
    Q_UNUSED(month);
    pcMain->SetActivePage(tsDesign);
}

void TfmMain::ResetDiagramState() {}

void TfmMain::ClearDiagram() {}

TDiagramFacts TfmMain::DiagramFacts() const { return {}; }

int TfmMain::ReadClipboardKind() const { return 0; }
