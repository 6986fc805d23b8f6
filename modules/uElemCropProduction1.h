#pragma once

// Crop production: the common cultivation inputs plus crop residues, whose
// market value takes a share of the emissions (allocation by value).

#include "uElemCropProduction.h"

class TElemCropProduction1 : public TElemCropProduction
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("CropProduction1"); }
    QString ModuleTitle() const override { return QStringLiteral("Crop production"); }
    QString FieldText(const QString &name, bool display) override;
    TElementFactory ElementClass() const override;
    TKind Kind() const override { return TKind::CropProduction1; }
    QString FollowRule(TElement *target) override;
    TExtended ModuleTotal() override;
    bool KeyDataDefault() override;

    // Sum of the residue rows' emissions; a credit is negative.
    TExtended ResidueEmissions();
    // The crop's share of the market value of crop and residues.
    TExtended ResidueAllocationFactor();
    // The market values of crop and residues add up to zero: nothing to share by.
    bool AllocationUndefined();

    TVYKArray *Residues() const { return FResidues; }

protected:
    TElemCropProduction1() = default;
    // The crop's market value (1 when none is given) and the residues' one.
    void MarketValues(TExtended &product, TExtended &residues);

    TVYKfloat *FProductMV = nullptr;
    TVYKArray *FResidues = nullptr;

    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};
