#pragma once

// The main window's clipboard and chain imports: years and months copied,
// cut and pasted in the project tree, modules in the diagram, as clipboard
// documents; chains put into the month the diagram shows from a default
// chain, from another project file and from a monthly CSV file. It follows
// the system clipboard (Refresh), not the model: it keeps the kind of what
// the clipboard holds for the window state.

#include "MainBusy.h"
#include "uChainInsertion.h"
#include "uElementTransfer.h"

#include <QList>
#include <QObject>
#include <QStringList>

class TDiagramPage;
class TElement;
class TElemMonth;
class TProjectTree;

class TMainClipboard : public QObject
{
    Q_OBJECT

public:
    TMainClipboard(TBusy &busy, TProjectTree &tree, TDiagramPage &diagram, QObject *parent);

    // Reads the kind of what the clipboard holds anew; run on every change
    // of the clipboard (reading it is a round trip to its owner on X11).
    void Refresh();
    // The kind as last read: 0 none, 1 modules, 2 a year, 3 a month.
    int Kind() const { return m_kind; }
    // The clipboard's document and its kind, read now.
    TClipboardContent Read() const;
    int ReadKind() const;

    // --- years and months of the tree ---
    void CopyElement();
    void CutElement();
    void PasteElement();

    // --- modules of the diagram ---
    // Puts the selected modules on the clipboard, with the links among them.
    void CopyModules();
    void CutModules();
    void PasteModules();

    // --- chains into the month the diagram shows ---
    void ImportDefaultChain();
    void ImportChainsFromFile();
    void ImportFromCSV();
    // Developer mode: every default chain of the shown month's version.
    void InsertEveryDefaultChain();

Q_SIGNALS:
    // The model or the clipboard changed here: the window state follows.
    void Changed();

private:
    void Put(const QString &text);
    // The tree made anew with the element selected.
    void ShowInTree(TElement *element);
    // The chain of module type names into the month (a warning for each
    // module that cannot follow the one before); the first element made,
    // and every element made appended to `inserted`.
    TElement *InsertChain(TElemMonth *month, const QStringList &names, const TChainKey &key,
                          QList<TElement *> *inserted = nullptr);
    // The default chain's carbon intensity stored in its fuel chain, or the
    // reason it cannot be computed shown.
    void StoreDefaultChainIntensity(TElement *first);
    // The diagram of the month again, the elements selected.
    void Redraw(TElemMonth *month, const QList<TElement *> &select);

    TBusy &m_busy;
    TProjectTree &m_tree;
    TDiagramPage &m_diagram;
    int m_kind = 0;
};
