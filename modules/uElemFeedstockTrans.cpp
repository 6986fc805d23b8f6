/*
 * Feedstock transport reuses the transport module and sets only its factory, the kinds that may
 * follow it, and how key data are judged.
 */
#include "uElemFeedstockTrans.h"

TElementFactory TElemFeedstockTrans::ElementClass() const
{
    return &ElementFactory<TElemFeedstockTrans>;
}

QString TElemFeedstockTrans::FollowRule(TElement *target)
{
    // Listing FeedstockTrans lets transport legs follow one another.
    return FollowedOnlyBy(target,
                          {TKind::DryingStorage, TKind::FeedstockTrans, TKind::Conversion1, TKind::Conversion2,
                           TKind::Conversion3, TKind::BlendingDepot, TKind::Generic},
                          QStringLiteral("feedstock transport is followed only by drying and storage, feedstock "
                                         "transport, a plant other than bioETBE, a depot or a generic module"));
}

bool TElemFeedstockTrans::KeyDataDefault()
{
    return TransportKeyDataDefault(false);
}
