/*
 * Extends the common crop production module with residue rows and a crop market value, and shares
 * the module's emissions between crop and residues by value. MarketValues feeds both
 * AllocationUndefined, which the ProductMV validator uses to warn, and ResidueAllocationFactor,
 * which ModuleTotal applies unless NUTS2Values finds regional values. FieldText gives reports the
 * residue emissions and the factor.
 */
#include "uElemCropProduction1.h"

#include "uHelpers.h"
#include "uvykResidue.h"

using namespace Qt::StringLiterals;

void TElemCropProduction1::CreateProperties()
{
    FProductMV = AddFloat({.name = u"ProductMV"_s});
    FResidues = AddArray(QStringLiteral("Residues"), QString(), &RowFactory<TvykResidue>);
    CreateCommonProperties();
}

void TElemCropProduction1::AfterCreate()
{
    TElemCropProduction::AfterCreate();
    // The validator flags ProductMV only when allocation is undefined, and the message then
    // explains why no share goes to the residues.
    FProductMV->Handlers().OnValidate = [this](TVYKProperty *, QString &message) {
        if (!AllocationUndefined())
            return false;
        message = QStringLiteral("The market values of the crop and its residues add up to zero: the emissions "
                                 "are not shared with the residues.");
        return true;
    };
}

TElementFactory TElemCropProduction1::ElementClass() const
{
    return &ElementFactory<TElemCropProduction1>;
}

QString TElemCropProduction1::FollowRule(TElement *target)
{
    return FollowedOnlyBy(
        target, {TKind::DryingStorage, TKind::FeedstockTrans, TKind::Generic},
        QStringLiteral("crop production is followed only by drying and storage, feedstock transport or a generic "
                       "module"));
}

TExtended TElemCropProduction1::ResidueEmissions()
{
    TExtended sum = 0;
    for (const TvykResidue *row : FResidues->Rows<TvykResidue>())
        sum += row->Emissions();
    return sum;
}

void TElemCropProduction1::MarketValues(TExtended &product, TExtended &residues)
{
    // A crop market value of zero counts as 1, so an unset value still lets residues take a share:
    // with residues worth 3 in total, the crop keeps 1/(1+3) = 0.25.
    product = FProductMV->AsFloat() == 0.0 ? 1.0L : TExtended(FProductMV->AsFloat());
    residues = 0;
    for (const TvykResidue *row : FResidues->Rows<TvykResidue>())
        residues += TExtended(row->ResidueMV->AsFloat()) * row->ResidueYield->AsFloat();
}

bool TElemCropProduction1::AllocationUndefined()
{
    // Without residue rows there is nothing to share, so allocation is never undefined.
    if (FResidues->Count() == 0)
        return false;
    TExtended product = 0, residues = 0;
    MarketValues(product, residues);
    return product + residues == 0;
}

TExtended TElemCropProduction1::ResidueAllocationFactor()
{
    if (FResidues->Count() == 0)
        return 1;
    TExtended product = 0, residues = 0;
    MarketValues(product, residues);
    // Values that cancel out leave nothing to share by: the crop keeps everything.
    if (product + residues == 0)
        return 1;
    // e.g. crop 300 and residues 100 give 300 / 400 = 0.75 as the crop's share.
    return product / (product + residues);
}

TExtended TElemCropProduction1::ModuleTotal()
{
    TExtended impact = 0, yield = 0;
    // When regional values are found they replace the calculated total, and the residue allocation
    // is not applied to them.
    if (NUTS2Values(impact, yield))
        return LandUseChangePerTonne(yield) + impact;
    // Residue emissions, negative credits included, join the crop's total before the share is
    // taken: (40 + -4) x 0.75 gives 27.
    return (CalculatedTotal() + ResidueEmissions()) * ResidueAllocationFactor();
}

bool TElemCropProduction1::KeyDataDefault()
{
    if (!TElemCropProduction::KeyDataDefault())
        return false;
    // Past the common check, key data count as default when the methodology always says so or when
    // the residue rows are still default.
    return KeyDataAlwaysDefault(Methodology()) || FResidues->IsDefault();
}

QString TElemCropProduction1::FieldText(const QString &name, bool display)
{
    if (name.compare(QStringLiteral("EmissionsResidues"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), ResidueEmissions());
    if (name.compare(QStringLiteral("ResidueAllocationFactor"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), ResidueAllocationFactor());
    return TElemCropProduction::FieldText(name, display);
}
