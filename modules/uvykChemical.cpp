#include "uvykChemical.h"

#include "uConversionSupport.h"
#include "uHelpers.h"

void TvykChemical::CreateProperties()
{
    ChemicalEF = AddProperty(new TVYKfloatWithUnit(
        this, 3, QStringLiteral("%30"), QStringLiteral("0:(CO2e)?(chemical)"), &MakeUnit<TVYKUnitMassPerMass>,
        QStringLiteral("Chemical emissions factor"), QStringLiteral("ChemicalEF")));
    ChemicalType = AddProperty(
        new TvykChemicalType(this, QStringLiteral("Type of chemical used"), QStringLiteral("ChemicalType")));
    ChemicalUsed = AddProperty(new TVYKfloatWithUnit(
        this, 3, QStringLiteral("%50"), QStringLiteral("2:(chemical)?(output)"), &MakeUnit<TVYKUnitMassPerMass>,
        QStringLiteral("Rate of chemical usage"), QStringLiteral("ChemicalUsed")));
    rowDesc = AddProperty(new TVYKString(this, QString(), QStringLiteral("Description"), QStringLiteral("rowDesc")));
}

void TvykChemical::AfterCreate()
{
    TArrayElement::AfterCreate();
    ChemicalEF->OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return Owner() ? double(plant::ItemNumber(ChemicalType, "ChemicalEF")) : 0.0;
    };
    ChemicalType->AddDependent(ChemicalEF);
}

TRowFactory TvykChemical::CloneClass() const
{
    return &RowFactory<TvykChemical>;
}

TExtended TvykChemical::RowEmissions() const
{
    if (!Owner())
        return 0;
    return TExtended(ChemicalEF->AsFloat()) * TExtended(ChemicalUsed->AsFloat());
}

QString TvykChemical::FieldText(const QString &name, bool display)
{
    if (plant::SameText(name, "Emissions"))
        return plant::Sig3(RowEmissions());
    return TArrayElement::FieldText(name, display);
}

// ---------------------------------------------------------------------------
// Grid

namespace {

plant::TUseRowProperties Columns(const TvykChemical *row)
{
    return {row->ChemicalType, row->rowDesc, row->ChemicalUsed, row->ChemicalEF};
}

} // namespace

void TvykChemical::SetupGridColumns(TGridColumns &grid) const
{
    plant::SetupUseRowColumns(grid);
}

TColumnEditorKind TvykChemical::ColumnEditorKind(int column) const
{
    return plant::UseRowEditorKind(column);
}

TVYKProperty *TvykChemical::ColumnProperty(int column) const
{
    return plant::UseRowProperty(Columns(this), column);
}

TCellEditorSpec TvykChemical::CellEditorSpec(int column) const
{
    return plant::UseRowEditorSpec(Columns(this), column, 3);
}

bool TvykChemical::ApplyCellEditor(const QVariant &value, int column)
{
    // A new chemical brings its own usual rate and factor.
    return plant::ApplyUseRowEdit(Columns(this), value, column, {ChemicalUsed, ChemicalEF});
}

QString TvykChemical::CellText(int column) const
{
    return plant::UseRowCellText(Columns(this), column, RowEmissions());
}
