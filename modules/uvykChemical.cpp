#include "uvykChemical.h"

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
    FType = ChemicalType;
    FDescription = rowDesc;
    FUse = ChemicalUsed;
    FFactor = ChemicalEF;
}

void TvykChemical::AfterCreate()
{
    TUseRow::AfterCreate();
    ChemicalEF->OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return Owner() ? ItemColumnNumber(ChemicalType, QStringLiteral("ChemicalEF")) : 0.0;
    };
    ChemicalType->AddDependent(ChemicalEF);
}

TRowFactory TvykChemical::CloneClass() const
{
    return &RowFactory<TvykChemical>;
}

const TFuelRowGrid &TvykChemical::Grid() const
{
    // Chemical factors are entered with one decimal fewer than fuel factors.
    return GridWithFactorDecimals(3);
}

void TvykChemical::AcceptTypeDefaults()
{
    // A new chemical brings its own usual rate and factor.
    ChemicalUsed->AcceptDefault();
    ChemicalEF->AcceptDefault();
}
