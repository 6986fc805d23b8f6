#pragma once

// A chemical row of a conversion plant: a chemical, the mass of it used per
// tonne of the plant's output and its emission factor.

#include "uElement.h"
#include "uvykListProperties.h"

class TvykChemical : public TArrayElement
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("Chemical"); }
    TRowFactory CloneClass() const override;
    QString ModuleTitle() const override { return QStringLiteral("Chemicals"); }
    QString FieldText(const QString &name, bool display) override;
    void SetupGridColumns(TGridColumns &grid) const override;
    TColumnEditorKind ColumnEditorKind(int column) const override;
    TVYKProperty *ColumnProperty(int column) const override;
    TCellEditorSpec CellEditorSpec(int column) const override;
    bool ApplyCellEditor(const QVariant &value, int column) override;
    QString CellText(int column) const override;

    // kg CO2e per tonne of output; 0 for a row without owner.
    TExtended RowEmissions() const;

    TVYKfloatWithUnit *ChemicalEF = nullptr;
    TvykChemicalType *ChemicalType = nullptr;
    TVYKfloatWithUnit *ChemicalUsed = nullptr;
    TVYKString *rowDesc = nullptr;

protected:
    TvykChemical() = default;
    template <class T> friend T *CreateRow(TVYKElement *owner);
};
