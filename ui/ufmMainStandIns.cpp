// Stand-in for the member of the main window that the unit of the
// clipboard defines. It goes when that unit defines the member; until then
// the window behaves as one with an empty clipboard.

#include "ufmMain.h"

int TfmMain::ReadClipboardKind() const { return 0; }
