#include "uvykChemical.h"

#include "uConversionSupport.h"
#include "uModuleSupport.h"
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
        return Owner() ? double(ItemColumnNumber(ChemicalType, QStringLiteral("ChemicalEF"))) : 0.0;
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

const TFuelRowColumn kColumns[fcCount] = {
    {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo, 0},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, 0},
    {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric, 2},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric, 3},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, 0},
    {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None, 0},
};
const TFuelRowGrid kGrid(kColumns);

} // namespace

void TvykChemical::SetupGridColumns(TGridColumns &grid) const
{
    kGrid.SetupGridColumns(grid);
}

TColumnEditorKind TvykChemical::ColumnEditorKind(int column) const
{
    return kGrid.ColumnEditorKind(column);
}

TVYKProperty *TvykChemical::ColumnProperty(int column) const
{
    return kGrid.ColumnProperty(column, ChemicalType, ChemicalUsed, ChemicalEF);
}

TCellEditorSpec TvykChemical::CellEditorSpec(int column) const
{
    return kGrid.CellEditorSpec(column, ChemicalType, rowDesc, ChemicalUsed, ChemicalEF);
}

bool TvykChemical::ApplyCellEditor(const QVariant &value, int column)
{
    if (ColumnEditorKind(column) == TColumnEditorKind::None)
        return false;
    if (TVYKProperty *property = ColumnProperty(column))
        property->SetDefaultAccepted(false);
    if (column == fcType) {
        ChemicalType->SelectItemIndex(VariantToInteger(value));
        // A new chemical brings its own usual rate and factor.
        ChemicalUsed->AcceptDefault();
        ChemicalEF->AcceptDefault();
        return true;
    }
    return kGrid.ApplyPlainColumn(value, column, rowDesc, ChemicalUsed, ChemicalEF);
}

QString TvykChemical::CellText(int column) const
{
    return kGrid.CellText(column, ChemicalType, rowDesc, ChemicalUsed, ChemicalEF, RowEmissions());
}
