#pragma once

// A co-product row of a conversion plant. A co-product either earns a
// credit for its use, or shares the plant's emissions by its energy
// content; its market value shares them in any case.

#include "uElement.h"
#include "uvykListProperties.h"

class TvykCoproduct : public TArrayElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("CoProduct"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("co-products"); }
    QString FieldText(const QString &name, bool display) override;
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    bool ApplyCellEditor(const QVariant &value, int column) override;
    QString CellText(int column) const override;

    // kg CO2e per tonne of the plant's output.
    TExtended CreditTerm() const;
    TExtended MarketValueTerm() const;
    // 0 for a co-product that carries a credit.
    TExtended EnergyTerm() const;

    TVYKfloatWithUnit *CoproductCredit = nullptr;
    TVYKfloatWithUnit *CoproductEnergyContent = nullptr;
    TVYKfloatWithUnit *CoproductMV = nullptr;
    TvykCoproductType *CoproductType = nullptr;
    TvykCoproductUse *CoproductUse = nullptr;
    TVYKfloatWithUnit *CoproductYield = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TvykCoproduct() = default;
    template <class T>
    friend T *CreateRow(TVYKElement *owner);

private:
    // The number of a lookup of the owner's defaults version for the row's
    // items; 0 without owner or match.
    TExtended LookupNumber(const QString &lookup, bool withUse) const;
};
