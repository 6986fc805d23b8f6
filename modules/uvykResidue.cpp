/*
 * Defines a cultivation row for a crop residue: its use, yield per area, market value, and the
 * credit or debit of that use. The credit and the market value take their defaults from named
 * lookups keyed by the owning crop's feedstock and the chosen residue use. TypeChosen re-accepts
 * the defaults of yield, credit and market value when a use is picked, and Emissions passes yield
 * and credit to PerTonne.
 */
#include "uvykResidue.h"

#include "uElemCropProduction.h"
#include "uHelpers.h"

using namespace Qt::StringLiterals;

namespace {

constexpr TRowColumn kColumns[] = {
    {"Residue Use", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo, "ResidueUse", 0, TCellTextKind::Item},
    {"Description", 100, TColumnAlignment::Left, TColumnEditorKind::Text, "rowDesc", 0, TCellTextKind::Description},
    {"Yield", 70, TColumnAlignment::Right, TColumnEditorKind::Numeric, "ResidueYield", 3, TCellTextKind::General},
    {"Unit", 75, TColumnAlignment::Left, TColumnEditorKind::UnitCombo, "ResidueYield", 0, TCellTextKind::UnitName},
    {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None, nullptr, 0, TCellTextKind::Emissions},
};

} // namespace

void TvykResidue::CreateProperties()
{
    ResidueCredit = AddFloatWithUnit({.name = u"ResidueCredit"_s,
                                      .caption = u"Credit or debit from residue use"_s,
                                      .unitSpec = u"2:(CO2e)?(residue)"_s,
                                      .unit = UnitOf<TVYKUnitMassPerMass>});
    ResidueMV = AddFloatWithUnit({.name = u"ResidueMV"_s,
                                  .caption = u"Residue Market Value"_s,
                                  .tolerance = u"%0"_s,
                                  .unitSpec = u"0:(residue)"_s,
                                  .unit = UnitOf<TVYKUnitMoneyPerMass>});
    ResidueUse = AddList<TvykResidueUse>({.name = u"ResidueUse"_s, .caption = u"Residue use"_s});
    ResidueYield = AddFloatWithUnit({.name = u"ResidueYield"_s,
                                     .caption = u"Residue yield"_s,
                                     .unitSpec = u"1:(crop residue)"_s,
                                     .unit = UnitOf<TVYKUnitMassPerArea>});
    RowDesc = AddString({.name = u"rowDesc"_s, .caption = u"Description"_s});
}

void TvykResidue::AfterCreate()
{
    TCultivationRow::AfterCreate();
    // Both suppliers share LookupDefault and differ only in the lookup's name.
    ResidueCredit->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(LookupDefault(QStringLiteral("ResidueCredit")));
    };
    ResidueMV->Handlers().OnGetDefault = [this](TVYKProperty *) {
        return QVariant(LookupDefault(QStringLiteral("ResidueMV")));
    };
    ResidueUse->AddDependent(ResidueCredit);
    ResidueUse->AddDependent(ResidueMV);
}

double TvykResidue::LookupDefault(const QString &lookupName) const
{
    // Without a crop owner or a defaults version, both defaults read 0.0.
    TElemCropProduction *crop = CropOwner();
    TDefVersion *version = crop ? crop->DefaultsVersion() : nullptr;
    if (!version)
        return 0.0;
    // The lookup is read for the pair of feedstock GUID and residue-use text, in that key order.
    const QString text =
        version->Lookups->LookupByIdent(lookupName)
            ->ValueByGuids(version->Maps, {QStringLiteral("FeedstockType"), QStringLiteral("ResidueUse")},
                           {crop->FeedstockGuid(), ResidueUse->AsText()});
    // Surrounding spaces are dropped before parsing; for example " -0.25 " gives -0.25, and text
    // that is no number falls back to the 0.0 passed here.
    return StrToFloatDefInv(text.trimmed(), 0.0);
}

double TvykResidue::Emissions() const
{
    return PerTonne(ResidueYield->AsFloat(), ResidueCredit->AsFloat());
}

std::span<const TRowColumn> TvykResidue::Columns() const
{
    return kColumns;
}

void TvykResidue::TypeChosen()
{
    // All three numbers go back to their defaults when a new use is chosen; the description is
    // kept.
    ResidueYield->AcceptDefault();
    ResidueCredit->AcceptDefault();
    ResidueMV->AcceptDefault();
}
