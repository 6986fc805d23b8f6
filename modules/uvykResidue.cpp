#include "uvykResidue.h"

#include "uElemCropProduction.h"
#include "uHelpers.h"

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
    ResidueCredit = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("2:(CO2e)?(residue)"),
                                                      &MakeUnit<TVYKUnitMassPerMass>,
                                                      QStringLiteral("Credit or debit from residue use"),
                                                      QStringLiteral("ResidueCredit")));
    ResidueMV = AddProperty(new TVYKfloatWithUnit(this, 3, QStringLiteral("%0"), QStringLiteral("0:(residue)"),
                                                  &MakeUnit<TVYKUnitMoneyPerMass>,
                                                  QStringLiteral("Residue Market Value"), QStringLiteral("ResidueMV")));
    ResidueUse = AddProperty(new TvykResidueUse(this, QStringLiteral("Residue use"), QStringLiteral("ResidueUse")));
    ResidueYield = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("1:(crop residue)"),
                                                     &MakeUnit<TVYKUnitMassPerArea>, QStringLiteral("Residue yield"),
                                                     QStringLiteral("ResidueYield")));
    RowDesc = AddProperty(new TVYKString(this, QString(), QStringLiteral("Description"), QStringLiteral("rowDesc")));
}

void TvykResidue::AfterCreate()
{
    TCultivationRow::AfterCreate();
    ResidueCredit->OnGetDefault = [this](TVYKProperty *) {
        return QVariant(LookupDefault(QStringLiteral("ResidueCredit")));
    };
    ResidueMV->OnGetDefault = [this](TVYKProperty *) { return QVariant(LookupDefault(QStringLiteral("ResidueMV"))); };
    ResidueUse->AddDependent(ResidueCredit);
    ResidueUse->AddDependent(ResidueMV);
}

double TvykResidue::LookupDefault(const QString &lookupName) const
{
    TElemCropProduction *crop = CropOwner();
    TDefVersion *version = crop ? crop->DefaultsVersion() : nullptr;
    if (!version)
        return 0.0;
    const QString text = version->Lookups->LookupByIdent(lookupName)->ValueByGuids(
        version->Maps, {QStringLiteral("FeedstockType"), QStringLiteral("ResidueUse")},
        {crop->FeedstockGuid(), ResidueUse->AsText()});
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
    ResidueYield->AcceptDefault();
    ResidueCredit->AcceptDefault();
    ResidueMV->AcceptDefault();
}
