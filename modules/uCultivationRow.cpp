/*
 * A row of a crop module's cultivation grid. A table of TRowColumn entries from Columns drives the
 * grid's captions, the editor of each cell, what a cell shows, and how an edit is written back to
 * the row's properties. Per-tonne figures divide by the owning crop module's yield and round to
 * two decimals.
 */
#include "uCultivationRow.h"

#include "uElemCropProduction.h"
#include "uElemCropProduction1.h"
#include "uElemCropProduction2.h"
#include "uHelpers.h"
#include "uModuleSupport.h"

#include <cmath>
#include <limits>

TElemCropProduction *TCultivationRow::CropOwner() const
{
    // FOwner is cast through CastDown with TElemCropProduction and its two subclasses.
    return CastDown<TElemCropProduction, TElemCropProduction1, TElemCropProduction2>(FOwner);
}

double TCultivationRow::OwnerCropYield() const
{
    const TElemCropProduction *crop = CropOwner();
    // A row without a crop owner reads a yield of 0.
    return crop ? crop->CropYieldProp()->AsFloat() : 0.0;
}

namespace {

// Rounded half away from zero to two decimals, a half as typed counting as a
// half: 1.76 t/ha, 0.056 kg/MJ and 2905.1 MJ/ha make 92.435, which binary
// arithmetic gives a few units in the last place short of the half.
TExtended RoundHalfAwayAsTyped(TExtended x)
{
    const TExtended scaled = x * 100;
    // The slack is eight doubles' epsilons of the scaled value. It lifts values a few units short
    // of .5 over the rounding line, while those clearly below it stay put.
    const TExtended slack = std::fabs(scaled) * 8 * std::numeric_limits<double>::epsilon();
    // Rounds magnitudes and restores the sign: 0.125 gives floor(12.5 + 0.5 + slack) = 13, so
    // 0.13, and -0.125 gives -0.13.
    return (x < 0 ? -std::floor(-scaled + 0.5L + slack) : std::floor(scaled + 0.5L + slack)) / 100;
}

} // namespace

double TCultivationRow::PerTonne(TExtended factor, TExtended amountPerHectare) const
{
    const TExtended yield = OwnerCropYield();
    // Without a crop owner, or with a zero yield, the figure is 0 instead of a division by zero.
    if (!CropOwner() || yield == 0)
        return 0.0;
    return double(RoundHalfAwayAsTyped(factor * amountPerHectare / yield));
}

double TCultivationRow::ItemColumnDefault(const TVYKList *list, const QString &column) const
{
    // Without an owner or a list the default is 0.
    if (!FOwner || !list)
        return 0.0;
    return ItemColumnNumbers(list, column).Value;
}

QString TCultivationRow::FieldText(const QString &name, bool display)
{
    // The field name is matched without regard to case, and the emissions value is formatted like
    // the Emissions column.
    if (name.compare(QStringLiteral("Emissions"), Qt::CaseInsensitive) == 0)
        return FormatSignificant(3, QStringLiteral("0"), Emissions());
    return TVYKElement::FieldText(name, display);
}

const TRowColumn *TCultivationRow::ColumnAt(int column) const
{
    const std::span<const TRowColumn> columns = Columns();
    // Out-of-range columns, negative ones included, give nullptr, which the callers below treat as
    // no editor and no text.
    return column >= 0 && column < int(columns.size()) ? &columns[size_t(column)] : nullptr;
}

void TCultivationRow::SetupGridColumns(TGridColumns &grid) const
{
    grid.clear();
    for (const TRowColumn &c : Columns())
        AddGridColumn(grid, QString::fromLatin1(c.Caption), TColumnColour::Window, c.Width, c.Alignment);
    // The last column holds the total and gets its own colour.
    if (!grid.empty())
        grid.back().Colour = TColumnColour::TotalGrey; // the total
}

TColumnEditorKind TCultivationRow::ColumnEditorKind(int column) const
{
    const TRowColumn *c = ColumnAt(column);
    return c ? c->Editor : TColumnEditorKind::None;
}

TVYKProperty *TCultivationRow::ColumnProperty(int column) const
{
    const TRowColumn *c = ColumnAt(column);
    // The description column edits rowDesc but shows no property of its own.
    if (!c || !c->Property || c->Text == TCellTextKind::Description)
        return nullptr;
    return FindProperty(QLatin1String(c->Property));
}

TCellEditorSpec TCultivationRow::CellEditorSpec(int column) const
{
    TCellEditorSpec spec;
    const TRowColumn *c = ColumnAt(column);
    if (!c || c->Editor == TColumnEditorKind::None)
        return spec;
    spec.Kind = c->Editor;
    spec.Property = c->Property ? FindProperty(QLatin1String(c->Property)) : nullptr;
    // These editors never allow negative input, and the property is looked up by name, so it may
    // be nullptr.
    spec.AnySign = false;
    spec.Decimals = c->Decimals;
    return spec;
}

bool TCultivationRow::ApplyCellEditor(const QVariant &value, int column)
{
    const TRowColumn *c = ColumnAt(column);
    if (!c || c->Editor == TColumnEditorKind::None)
        return false;
    // Without an editor or a resolvable property, nothing is written and false is returned.
    TVYKProperty *property = c->Property ? FindProperty(QLatin1String(c->Property)) : nullptr;
    if (!property)
        return false;
    // The default-accepted flag is cleared only when this row clears on edit and the column shows
    // a property. The description column is therefore edited without clearing it.
    if (ClearsAcceptedOnEdit() && ColumnProperty(column))
        property->SetDefaultAccepted(false);
    switch (c->Editor) {
    case TColumnEditorKind::ListCombo:
        if (auto *list = dynamic_cast<TVYKList *>(property)) {
            list->SelectItemIndex(VariantToInteger(value));
            // TypeChosen runs after the new item is selected, so it sees the new choice.
            TypeChosen();
        }
        break;
    case TColumnEditorKind::Text:
        property->SetAsText(value.toString());
        break;
    case TColumnEditorKind::Numeric:
        property->SetDisplayValue(VariantToFloat(value));
        break;
    case TColumnEditorKind::UnitCombo:
        // A property of an unexpected class is left untouched, but the edit still counts as
        // applied.
        if (auto *withUnit = dynamic_cast<TVYKfloatWithUnit *>(property))
            withUnit->SetDisplayUnit(VariantToInteger(value));
        break;
    case TColumnEditorKind::None:
        break;
    }
    return true;
}

QString TCultivationRow::CellText(int column) const
{
    const TRowColumn *c = ColumnAt(column);
    if (!c)
        return QString();
    // The emissions column needs no property of its own.
    if (c->Text == TCellTextKind::Emissions)
        return FormatSignificant(3, QStringLiteral("0"), Emissions());
    const TVYKProperty *property = c->Property ? FindProperty(QLatin1String(c->Property)) : nullptr;
    if (!property)
        return QString();
    switch (c->Text) {
    case TCellTextKind::Item:
        if (auto *list = dynamic_cast<const TVYKList *>(property))
            return list->ItemText();
        return QString();
    case TCellTextKind::Description:
        return property->AsText();
    case TCellTextKind::General:
        return FloatToStr(VariantToFloat(property->GetDisplayValue()));
    case TCellTextKind::Significant: {
        const auto *number = dynamic_cast<const TVYKfloat *>(property);
        // Uses the property's own digit count when it is a TVYKfloat, otherwise 3.
        return FormatSignificant(number ? number->Digits() : 3, QStringLiteral("0"),
                                 VariantToFloat(property->GetDisplayValue()));
    }
    case TCellTextKind::UnitName:
        if (auto *withUnit = dynamic_cast<const TVYKfloatWithUnit *>(property))
            return withUnit->Unit()->CurrentUnitName();
        return QString();
    case TCellTextKind::Emissions:
        break;
    }
    return QString();
}
