#include "uvykFertiliser.h"

namespace {

constexpr TRowColumn kColumns[] = {
    {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo, "FertType", 0, TCellTextKind::Item},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, "rowDesc", 0, TCellTextKind::Description},
    {"Application rate", 75, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FertRate", 2,
     TCellTextKind::General},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "FertRate", 0, TCellTextKind::UnitName},
    {"Emissions factor", 75, TColumnAlignment::Right, TColumnEditorKind::Numeric, "FertEF", 3,
     TCellTextKind::General},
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
    FertEF = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%100"), QStringLiteral("0:(CO2e)?(nutrient)"),
                                               &MakeUnit<TVYKUnitMassPerMass>,
                                               QStringLiteral("Fertiliser emissions factor"), QStringLiteral("FertEF")));
    FertNcontent = AddProperty(new TVYKfloatWithUnit(
        this, 3, QStringLiteral("%15"), QStringLiteral("0:(N)?(product)"), &MakeUnit<TVYKUnitMassPerMass>,
        QStringLiteral("Nitrogen content of the fertiliser applied"), QStringLiteral("FertNcontent")));
    FertRate = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%50"), QStringLiteral("0:(nutrient)"),
                                                 &MakeUnit<TVYKUnitMassPerArea>,
                                                 QStringLiteral("Fertiliser application rate"),
                                                 QStringLiteral("FertRate")));
    FertType = AddProperty(new TvykFertType(this, QStringLiteral("Fertiliser type"), QStringLiteral("FertType")));
    RowDesc = AddProperty(new TVYKString(this, QString(), QStringLiteral("Description"), QStringLiteral("rowDesc")));
}

void TvykFertiliser::AfterCreate()
{
    TCultivationRow::AfterCreate();
    FertEF->OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnDefault(FertType, QStringLiteral("FertEF")));
    };
    FertNcontent->OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnDefault(FertType, QStringLiteral("FertNContent")));
    };
    FertType->AddDependent(FertEF);
    FertType->AddDependent(FertNcontent);
}

double TvykFertiliser::Emissions() const
{
    return PerTonne(FertEF->AsFloat(), FertRate->AsFloat());
}

double TvykFertiliser::N2OTerm() const
{
    return FertNcontent->AsFloat() * FertRate->AsFloat() * kN2OFactor;
}

std::span<const TRowColumn> TvykFertiliser::Columns() const
{
    return kColumns;
}

void TvykFertiliser::TypeChosen()
{
    FertRate->AcceptDefault();
    FertEF->AcceptDefault();
    FertNcontent->AcceptDefault();
}
