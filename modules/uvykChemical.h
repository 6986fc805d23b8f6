#pragma once

// A chemical row of a conversion plant: a chemical, the mass of it used per
// tonne of the plant's output and its emission factor.

#include "uUseRow.h"
#include "uvykListProperties.h"

class TvykChemical : public TUseRow
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Chemical"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Chemicals"); }

    TVYKfloatWithUnit *ChemicalEF = nullptr;
    TvykChemicalType *ChemicalType = nullptr;
    TVYKfloatWithUnit *ChemicalUsed = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TvykChemical() = default;
    template <class T>
    friend T *CreateRow(TVYKElement *owner);

    const TFuelRowGrid &Grid() const override;
    void AcceptTypeDefaults() override;
};
