#include "uElemFeedstockTrans.h"

TElementFactory TElemFeedstockTrans::ElementClass() const
{
    return &ElementFactory<TElemFeedstockTrans>;
}

bool TElemFeedstockTrans::CanLinkTo(TElement *target)
{
    return CanLinkToKinds(target, {TKind::DryingStorage, TKind::FeedstockTrans, TKind::Conversion1, TKind::Conversion2,
                                   TKind::Conversion3, TKind::BlendingDepot, TKind::Generic});
}

bool TElemFeedstockTrans::KeyDataDefault()
{
    return TransportKeyDataDefault(false);
}
