// Stand-ins for the members of the main window that the units of the
// diagram and the clipboard define. Each goes when its unit defines the
// member; until then the window behaves as one with no diagram and an
// empty clipboard.

#include "ufmMain.h"

#include "uSimplePageControl.h"

void TfmMain::ShowMonthDiagram(TElemMonth *month)
{
    Q_UNUSED(month);
    pcMain->SetActivePage(tsDesign);
}

void TfmMain::ResetDiagramState() {}

void TfmMain::ClearDiagram() {}

TDiagramFacts TfmMain::DiagramFacts() const { return {}; }
