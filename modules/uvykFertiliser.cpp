/*
 * Describes a fertiliser row on the TCultivationRow base. The column table maps each grid column
 * to the property it edits and the kind of text it shows. The type's item supplies the factor and
 * nitrogen content defaults. The row computes its emissions through PerTonne and an N2O term from
 * the nitrogen applied, and choosing a type reaccepts rate, factor and nitrogen content.
 */
#include "uvykFertiliser.h"

using namespace Qt::StringLiterals;

namespace {

// Each entry names the property behind the column by its property name; the unit columns name the
// same property as the number before them, and the total column has none.
constexpr TRowColumn kColumns[] = {
    {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo, "FertType", 0, TCellTextKind::Item},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, "rowDesc", 0, TCellTextKind::Description},
    {"Application rate", 75, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FertRate", 2,
     TCellTextKind::General},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FertRate", 0, TCellTextKind::UnitName},
    {"Emissions factor", 75, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FertEF", 3, TCellTextKind::General},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FertEF", 0, TCellTextKind::UnitName},
    {"Nitrogen content", 75, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FertNcontent", 3,
     TCellTextKind::General},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FertNcontent", 0, TCellTextKind::UnitName},
    {"Total emissions", 80, TColumnAlignment::Right, TColumnEditorKind::None, nullptr, 0, TCellTextKind::Emissions},
};

// kg CO2e per kg N applied, as the methodology fixes it.
constexpr double kN2OFactor = 6.163;

} // namespace

void TvykFertiliser::CreateProperties()
{
    FertEF = AddFloatWithUnit({.name = u"FertEF"_s,
                               .caption = u"Fertiliser emissions factor"_s,
                               .tolerance = u"%100"_s,
                               .unitSpec = u"0:(CO2e)?(nutrient)"_s,
                               .unit = UnitOf<TVYKUnitMassPerMass>});
    FertNcontent = AddFloatWithUnit({.name = u"FertNcontent"_s,
                                     .caption = u"Nitrogen content of the fertiliser applied"_s,
                                     .tolerance = u"%15"_s,
                                     .unitSpec = u"0:(N)?(product)"_s,
                                     .unit = UnitOf<TVYKUnitMassPerMass>});
    FertRate = AddFloatWithUnit({.name = u"FertRate"_s,
                                 .caption = u"Fertiliser application rate"_s,
                                 .tolerance = u"%50"_s,
                                 .unitSpec = u"0:(nutrient)"_s,
                                 .unit = UnitOf<TVYKUnitMassPerArea>});
    FertType = AddList<TvykFertType>({.name = u"FertType"_s, .caption = u"Fertiliser type"_s});
    RowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
}

void TvykFertiliser::AfterCreate()
{
    TCultivationRow::AfterCreate();
    // Each default is read from the type's item through ItemColumnDefault; FertNcontent reads the
    // column named FertNContent.
    FertEF->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnDefault(FertType, QStringLiteral("FertEF")));
    };
    FertNcontent->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnDefault(FertType, QStringLiteral("FertNContent")));
    };
    // Both defaults depend on the type and follow a new choice.
    FertType->AddDependent(FertEF);
    FertType->AddDependent(FertNcontent);
}

double TvykFertiliser::Emissions() const
{
    // Combines factor and rate through PerTonne.
    return PerTonne(FertEF->AsFloat(), FertRate->AsFloat());
}

double TvykFertiliser::N2OTerm() const
{
    // A nitrogen content of 0.46 at a rate of 100 gives 0.46 × 100 × 6.163 = 283.498.
    return FertNcontent->AsFloat() * FertRate->AsFloat() * kN2OFactor;
}

std::span<const TRowColumn> TvykFertiliser::Columns() const
{
    return kColumns;
}

void TvykFertiliser::TypeChosen()
{
    // A new type resets the rate as well as both item defaults.
    FertRate->AcceptDefault();
    FertEF->AcceptDefault();
    FertNcontent->AcceptDefault();
}
