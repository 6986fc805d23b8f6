#pragma once

// The blending depot, where the biofuel is stored and blended.

#include "uElemDepots.h"

class TElemBlendingDepot : public TElemDepots
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("BlendingDepot"); }
    QString ModuleTitle() const override { return QStringLiteral("Depot"); }
    int Kind() const override { return 21; }

protected:
    TElemBlendingDepot() = default;
    template <class T> friend T *CreateElement(TElement *owner, int defaultsMode);
};
