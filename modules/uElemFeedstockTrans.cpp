#include "uElemFeedstockTrans.h"

TElementFactory TElemFeedstockTrans::ElementClass() const
{
    return &ElementFactory<TElemFeedstockTrans>;
}

bool TElemFeedstockTrans::CanLinkTo(TElement *target)
{
    // Drying and storage, feedstock transport, the renewable, UCO/tallow and
    // gaseous plants, depot, generic module.
    return CanLinkToKinds(target, KindBit(10) | KindBit(12) | KindBit(16) | KindBit(17) | KindBit(18) | KindBit(21)
                                      | KindBit(23));
}

bool TElemFeedstockTrans::KeyDataDefault()
{
    return TransportKeyDataDefault(false);
}
