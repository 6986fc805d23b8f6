/*
 * Creates a chain of modules in a month from a list of type names. ChainStart picks the first cell
 * below whatever the month already holds. Each module then goes one column right of the one before
 * and is linked to it, and any break in the chain starts a new row at the same left edge. A fuel
 * chain's list properties also take the key's items.
 */
#include "uChainInsertion.h"

#include "uElemFuelChain.h"
#include "uElemMonth.h"
#include "uElementTransfer.h"
#include "udmMarlo.h"

namespace {

// Only the types drawn in the diagram; the abstract ones ("FuelChain",
// "Conversion", ...) are never made.
const TElementClass *ModuleClass(const QString &name)
{
    // Names with no element class, or with a class that IsDiagramModuleClass rejects, come back as
    // nullptr.
    const TElementClass *c = TdmMarlo::ElementClassByTag(name);
    return IsDiagramModuleClass(c) ? c : nullptr;
}

void SelectIfOther(TVYKList *property, int index)
{
    // A negative index leaves the list's own choice, and an index that is already selected is not
    // selected again.
    if (index >= 0 && property->ItemIndex() != index)
        property->SelectItemIndex(index);
}

} // namespace

void ChainStart(const TElemMonth *month, int &x0, int &y)
{
    int smallestX = 0, largestY = 0;
    // When BlockExtent reports true, the chain starts at one grid step in each direction;
    // otherwise it starts at the smallest x, one row below the largest y.
    if (month->BlockExtent(smallestX, largestY)) {
        x0 = ChainGridStep;
        y = ChainGridStep;
    } else {
        x0 = smallestX;
        y = largestY + ChainRowStep;
    }
}

TInsertedChain InsertChainElements(TElemMonth *month, const QStringList &names, const TChainKey &key,
                                   const TLinkRefused &refused)
{
    TInsertedChain result;
    if (names.isEmpty())
        return result;
    int x0 = 0, y = 0;
    ChainStart(month, x0, y);
    int x = x0;
    TElement *previous = nullptr;
    for (const QString &name : names) {
        const TElementClass *elementClass = ModuleClass(name);
        // An unusable name breaks the chain, so the next module starts a new row with nothing to
        // link to. From (15, 15), the names A, B, an unknown name and C put A at (15, 15), B at
        // (120, 15), and C unlinked at (15, 105).
        if (!elementClass) {
            previous = nullptr;
            x = x0;
            y += ChainRowStep;
            continue;
        }
        TElement *element = elementClass->CreateElement(month, dmForce);
        const bool linkable = previous && previous->CanLinkTo(element);
        // A module that cannot follow the previous one is still made, but it moves to a new row
        // and is reported to refused rather than linked.
        if (previous && !linkable) {
            x = x0;
            y += ChainRowStep;
        }
        element->XPosProp()->SetAsInteger(x);
        x += ChainColumnStep;
        element->YPosProp()->SetAsInteger(y);
        if (auto *chain = dynamic_cast<TElemFuelChain *>(element)) {
            SelectIfOther(chain->FuelTypeProduced, key.FuelType);
            SelectIfOther(chain->CountryOrigin, key.Country);
            SelectIfOther(chain->FeedstockType, key.Feedstock);
            SelectIfOther(chain->ProcessType, key.Process);
        }
        result.Elements << element;
        if (previous) {
            // LinkTo can still fail after CanLinkTo; the pair is then reported as refused, though
            // the module keeps its place in the row.
            if (linkable && previous->LinkTo(element))
                result.Links << qMakePair(previous, element);
            else if (refused)
                refused(previous, element);
        }
        previous = element;
    }
    return result;
}
