#pragma once

// A crop residue and the credit or debit of its use.

#include "uCultivationRow.h"

class TvykResidue : public TCultivationRow
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Residue"); }
    TRowFactory CloneClass() const override { return &RowFactory<TvykResidue>; }
    QString ModuleTitle() const override { return QStringLiteral("Residues"); }

    // ResidueYield x ResidueCredit / yield; a credit is negative.
    double Emissions() const override;

    TVYKfloatWithUnit *ResidueCredit = nullptr;
    TVYKfloatWithUnit *ResidueMV = nullptr;
    TvykResidueUse *ResidueUse = nullptr;
    TVYKfloatWithUnit *ResidueYield = nullptr;
    TVYKString *RowDesc = nullptr;

protected:
    std::span<const TRowColumn> Columns() const override;
    bool ClearsAcceptedOnEdit() const override { return false; }
    void TypeChosen() override;

private:
    // The lookup for the owning crop's feedstock and this residue use.
    double LookupDefault(const QString &lookupName) const;
};
