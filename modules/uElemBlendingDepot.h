/*
 * Declares the blending depot, a depot module that adds nothing to the shared depot properties but
 * its own type name, title and kind.
 */
#pragma once

// The blending depot, where the biofuel is stored and blended.

#include "uElemDepots.h"

class TElemBlendingDepot : public TElemDepots
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("BlendingDepot"); }
    QString ModuleTitle() const override { return QStringLiteral("Depot"); }
    TKind Kind() const override { return TKind::BlendingDepot; }

protected:
    // The default constructor is protected, so the friend CreateElement builds it.
    TElemBlendingDepot() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
