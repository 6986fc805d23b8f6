/*
 * Defines a cultivation row for an input applied per area: an amount, an emission factor whose
 * default comes from the chosen type's table column, and a description. The column table binds
 * grid columns to these properties by name, Emissions hands factor and amount to PerTonne, and
 * TypeChosen replaces both numbers with their defaults when a type is picked.
 */
#include "uvykOtherInput.h"

using namespace Qt::StringLiterals;

namespace {

// Property names here must match the names given in CreateProperties; each Unit column edits the
// unit of the number just before it, and the total column has no property.
constexpr TRowColumn kColumns[] = {
    {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo, "OtherType", 0, TCellTextKind::Item},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text, "rowDesc", 0, TCellTextKind::Description},
    {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric, "OtherUsed", 2, TCellTextKind::General},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "OtherUsed", 0, TCellTextKind::UnitName},
    {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric, "EmissionFactor", 3,
     TCellTextKind::General},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "EmissionFactor", 0, TCellTextKind::UnitName},
    {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None, nullptr, 0, TCellTextKind::Emissions},
};

} // namespace

void TvykOtherInput::CreateProperties()
{
    EmissionFactor = AddFloatWithUnit({.name = u"EmissionFactor"_s,
                                       .caption = u"Emissions factor"_s,
                                       .unitSpec = u"0:(CO2e)?(product)"_s,
                                       .unit = UnitOf<TVYKUnitMassPerMass>});
    OtherType = AddList<TvykOtherType>({.name = u"OtherType"_s, .caption = u"Type"_s});
    OtherUsed = AddFloatWithUnit({.name = u"OtherUsed"_s,
                                  .caption = u"Application rate"_s,
                                  .unitSpec = u"0:(product)"_s,
                                  .unit = UnitOf<TVYKUnitMassPerArea>});
    RowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
}

void TvykOtherInput::AfterCreate()
{
    TCultivationRow::AfterCreate();
    // The factor's default is looked up from the type selected at the time of each request, and
    // AddDependent below ties the factor to the type.
    EmissionFactor->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(ItemColumnDefault(OtherType, QStringLiteral("EmissionFactor")));
    };
    OtherType->AddDependent(EmissionFactor);
}

double TvykOtherInput::Emissions() const
{
    return PerTonne(EmissionFactor->AsFloat(), OtherUsed->AsFloat());
}

std::span<const TRowColumn> TvykOtherInput::Columns() const
{
    return kColumns;
}

void TvykOtherInput::TypeChosen()
{
    // A new type replaces whatever the user had: rate and factor belong to the type.
    for (TVYKProperty *p : {static_cast<TVYKProperty *>(OtherUsed), static_cast<TVYKProperty *>(EmissionFactor)}) {
        // The value is set first and the mark cleared after, so both numbers hold the type's
        // defaults but count as entered values.
        p->SetValue(p->GetDefaultValue());
        p->SetDefaultAccepted(false);
    }
}
