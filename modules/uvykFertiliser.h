#pragma once

// A fertiliser applied to the crop.

#include "uCultivationRow.h"

class TvykFertiliser : public TCultivationRow
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Fertiliser"); }
    TRowFactory CloneClass() const override { return &RowFactory<TvykFertiliser>; }
    QString ModuleTitle() const override { return QStringLiteral("Fertilisers"); }

    // FertEF x FertRate / yield.
    double Emissions() const override;
    // FertNcontent x FertRate x 6.163, kg CO2e per hectare, not rounded.
    double N2OTerm() const;

    TVYKfloatWithUnit *FertEF = nullptr;
    TVYKfloatWithUnit *FertNcontent = nullptr;
    TVYKfloatWithUnit *FertRate = nullptr;
    TvykFertType *FertType = nullptr;
    TVYKString *RowDesc = nullptr;

protected:
    std::span<const TRowColumn> Columns() const override;
    bool ClearsAcceptedOnEdit() const override { return true; }
    void TypeChosen() override;
};
