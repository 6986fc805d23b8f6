#pragma once

// Sugarcane production: the common cultivation inputs plus the burning of
// cane trash before harvest.

#include "uElemCropProduction.h"

class TElemCropProduction2 : public TElemCropProduction
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("CropProduction2"); }
    QString ModuleTitle() const override { return QStringLiteral("Sugarcane production"); }
    QString FieldText(const QString &name, bool display) override;
    TElementFactory ElementClass() const override;
    TKind Kind() const override { return TKind::CropProduction2; }
    QString FollowRule(TElement *target) override;
    TExtended ModuleTotal() override;

    // AreaBurnt x BurningEF x TrashYield, kg CO2e per tonne of cane.
    TExtended CaneBurningEmissions();

protected:
    TElemCropProduction2() = default;

    TVYKfloat *FAreaBurnt = nullptr;
    TVYKfloatWithUnit *FBurningEF = nullptr;
    TVYKfloatWithUnit *FTrashYield = nullptr;

    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
