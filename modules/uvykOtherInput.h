#pragma once

// Another input applied per hectare (lime, seed and the like).

#include "uCultivationRow.h"

class TvykOtherInput : public TCultivationRow
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("OtherInput"); }
    TRowFactory CloneClass() const override { return &RowFactory<TvykOtherInput>; }
    QString ModuleTitle() const override { return QStringLiteral("Other inputs"); }

    // EmissionFactor x OtherUsed / yield.
    double Emissions() const override;

    TVYKfloatWithUnit *EmissionFactor = nullptr;
    TvykOtherType *OtherType = nullptr;
    TVYKfloatWithUnit *OtherUsed = nullptr;
    TVYKString *RowDesc = nullptr;

protected:
    std::span<const TRowColumn> Columns() const override;
    // A number typed over an accepted default is the user's.
    bool ClearsAcceptedOnEdit() const override { return true; }
    void TypeChosen() override;
};
