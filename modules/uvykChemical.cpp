/*
 * Binds a chemical row to the TUseRow grid. The chemical's type, usage rate and emissions factor
 * become the base's type, use and factor, and the factor's default is read from the chosen
 * chemical's item.
 */
#include "uvykChemical.h"

using namespace Qt::StringLiterals;

void TvykChemical::CreateProperties()
{
    ChemicalEF = AddFloatWithUnit({.name = u"ChemicalEF"_s,
                                   .caption = u"Chemical emissions factor"_s,
                                   .tolerance = u"%30"_s,
                                   .unitSpec = u"0:(CO2e)?(chemical)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerMass>});
    ChemicalType = AddList<TvykChemicalType>({.name = u"ChemicalType"_s, .caption = u"Type of chemical used"_s});
    ChemicalUsed = AddFloatWithUnit({.name = u"ChemicalUsed"_s,
                                     .caption = u"Rate of chemical usage"_s,
                                     .tolerance = u"%50"_s,
                                     .unitSpec = u"2:(chemical)?(output)"_s,
                                     .unit = UnitOf<TVYKUnitMassPerMass>});
    rowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
    // TUseRow's grid methods and RowEmissions read only these four pointers, so they must be set
    // here.
    FType = ChemicalType;
    FDescription = rowDesc;
    FUse = ChemicalUsed;
    FFactor = ChemicalEF;
}

void TvykChemical::AfterCreate()
{
    TUseRow::AfterCreate();
    // Reads the ChemicalEF column of the selected chemical's item; a row without an owner defaults
    // to 0.
    ChemicalEF->Handlers().OnGetDefault = [this](TVYKProperty *) -> QVariant {
        return Owner() ? ItemColumnNumber(ChemicalType, QStringLiteral("ChemicalEF")) : 0.0;
    };
    // Makes the factor a dependent of the type, so its default is taken anew when the chemical
    // changes.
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
