/*
 * Declares feedstock transport as a transport element that overrides only its type name, title,
 * kind, factory, follow rule and key-data check.
 */
#pragma once

// Transport of feedstock between the farm, drying and storage and the plant.

#include "uElemTransport.h"

class TElemFeedstockTrans : public TElemTransport
{
public:
    QString ElementType() const override { return QStringLiteral("FeedstockTrans"); }
    QString ModuleTitle() const override { return QStringLiteral("Feedstock transport"); }
    TElementFactory ElementClass() const override;
    TKind Kind() const override { return TKind::FeedstockTrans; }
    QString FollowRule(TElement *target) override;
    bool KeyDataDefault() override;

protected:
    // The protected constructor leaves creation to the CreateElement friend.
    TElemFeedstockTrans() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
