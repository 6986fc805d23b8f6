#pragma once

// A chain of modules put into a month from a list of module type names, as
// a default chain template names them: the modules laid out left to right,
// each linked to the one before. The diagram draws the result.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TElement;
class TElemMonth;

// The diagram's grid: a module picture is 75 pixels square, the grid step 15.
inline constexpr int ChainGridStep = 15;
inline constexpr int ChainRowStep = 90;     // picture height + one grid step
inline constexpr int ChainColumnStep = 105; // picture width + two grid steps

// Item indices of a default chain's key in the month's lists; -1 leaves the
// fuel chain's own choice.
struct TChainKey
{
    int FuelType = -1;
    int Process = -1;
    int Feedstock = -1;
    int Country = -1;
};

struct TInsertedChain
{
    QList<TElement *> Elements;                 // in list order
    QList<QPair<TElement *, TElement *>> Links; // made, upstream first
};

// Told of a module that cannot follow the one before (it starts a new row
// and stays unlinked).
using TLinkRefused = std::function<void(TElement *previous, TElement *element)>;

// Where a new row of chains starts: (15, 15) in an empty month, else at the
// smallest xPos, one row below the largest yPos.
void ChainStart(const TElemMonth *month, int &x0, int &y);

// Creates the named modules under the month (defaults applied), from
// ChainStart on. An unknown name, or a type without a picture, makes no
// module and starts a new row; so does a module that cannot link to the one
// before. A fuel chain takes the key's items.
TInsertedChain InsertChainElements(TElemMonth *month, const QStringList &names, const TChainKey &key,
                                   const TLinkRefused &refused);
