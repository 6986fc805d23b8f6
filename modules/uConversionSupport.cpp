#include "uConversionSupport.h"

#include "uElemFuelChain.h"
#include "uHelpers.h"

namespace plant {

int Methodology(TElement *element)
{
    TDefVersion *version = element ? element->DefaultsVersion() : nullptr;
    return version ? version->Methodology() : 0;
}

TExtended DataNumber(const QString &text)
{
    double value = 0;
    return TryStrToFloatInv(TrimBlanks(text), value) ? TExtended(value) : 0.0L;
}

TExtended ItemNumber(const TVYKList *list, const char *columnName)
{
    return list ? DataNumber(list->ColumnText(nullptr, QLatin1String(columnName))) : 0.0L;
}

bool SameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString ChainFuelTypeText(TElement *element)
{
    const TVYKList *fuelType = element ? element->FuelTypeProducedProperty() : nullptr;
    return fuelType ? fuelType->ItemText() : QString();
}

TElemFuelChain *ChainOf(TElement *element)
{
    return element ? dynamic_cast<TElemFuelChain *>(element->FuelChain()) : nullptr;
}

QString InheritedCountryGuid(TElement *element, TvykCountry *country)
{
    const QString own = country->AsText();
    const bool ownValid = country->IndexOfGuid(own) >= 0;
    if (!country->IsDefault() && ownValid)
        return own;
    // A module has at most one element upstream.
    if (!element->Upstream().isEmpty()) {
        const QString upstream = element->Upstream().first()->CountryGuid();
        if (!upstream.isEmpty())
            return upstream;
    }
    TElement *root = element->Root();
    if (root && root != element && root->Kind() == 1) {
        const TVYKProperty *projectCountry = root->FindProperty(QStringLiteral("CountryOrigin"));
        return projectCountry ? projectCountry->AsText() : QString();
    }
    return ownValid ? own : QString();
}

bool ApplyInheritedCountry(TElement *element, TvykCountry *country, bool force)
{
    return country->ApplyNewDefaultFromString(element->CountryGuid(), force, -1, QString(), QString(), false);
}

QString HintLine(const QString &caption, const QString &value)
{
    return caption + QStringLiteral(": <b>") + value + QStringLiteral("</b><br>");
}

QString HintLineWithUnit(const TVYKfloatWithUnit *property)
{
    return HintLine(property->Caption(), property->AsText() + QLatin1Char(' ') + property->Unit()->BaseUnitName());
}

QString ModuleResultsHint(TElement *element, const QString &lastCaption)
{
    const QString none = QStringLiteral("---");
    return QStringLiteral("Total for this module: <b>") + FormatSignificant(3, none, element->ModuleTotal()) +
           QStringLiteral("</b> kg(CO2e)/t(output) <br>") +
           QStringLiteral("Contribution of this module to fuel chain:  <b>") + Sig3(element->Contribution()) +
           QStringLiteral("</b> kg(CO2e)/t(biofuel) <br>") + QStringLiteral("Percentage contribution to chain: <b>") +
           RoundedFloatToStr(element->ContributionShare() * 100, 0) + QStringLiteral("</b> % <br>") + lastCaption +
           FormatSignificant(3, none, element->CumulativeTotal()) + QStringLiteral("</b> kg(CO2e)/t(output) <br>");
}

QString Sig3(TExtended value)
{
    return FormatSignificant(3, QStringLiteral("0"), value);
}

// ---------------------------------------------------------------------------
// Grid of the chemical and fuel rows

namespace {

struct TUseColumn
{
    const char *Caption;
    int Width;
    TColumnAlignment Alignment;
    TColumnEditorKind Editor;
};

constexpr TUseColumn kUseColumns[ucCount] = {
    {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo},
    {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text},
    {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo},
    {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric},
    {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo},
    {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None},
};

} // namespace

void SetupUseRowColumns(TGridColumns &grid)
{
    grid.clear();
    for (const TUseColumn &column : kUseColumns)
        AddGridColumn(grid, QString::fromLatin1(column.Caption), TColumnColour::Window, column.Width, column.Alignment);
}

TColumnEditorKind UseRowEditorKind(int column)
{
    return column >= 0 && column < ucCount ? kUseColumns[column].Editor : TColumnEditorKind::None;
}

TVYKProperty *UseRowProperty(const TUseRowProperties &row, int column)
{
    switch (column) {
    case ucType:
        return row.Type;
    case ucUse:
    case ucUseUnit:
        return row.Use;
    case ucFactor:
    case ucFactorUnit:
        return row.Factor;
    default:
        return nullptr;
    }
}

TCellEditorSpec UseRowEditorSpec(const TUseRowProperties &row, int column, int factorDecimals)
{
    TCellEditorSpec spec;
    spec.Kind = UseRowEditorKind(column);
    if (spec.Kind == TColumnEditorKind::None)
        return spec;
    spec.Property = column == ucDescription ? row.Description : UseRowProperty(row, column);
    spec.AnySign = false;
    spec.Decimals = column == ucFactor ? factorDecimals : 2;
    return spec;
}

QString UseRowCellText(const TUseRowProperties &row, int column, TExtended emissions)
{
    switch (column) {
    case ucType:
        return row.Type->ItemText();
    case ucDescription:
        return row.Description->AsText();
    case ucUse:
        return FloatToStr(VariantToFloat(row.Use->GetDisplayValue()));
    case ucUseUnit:
        return row.Use->Unit()->CurrentUnitName();
    case ucFactor:
        return FloatToStr(VariantToFloat(row.Factor->GetDisplayValue()));
    case ucFactorUnit:
        return row.Factor->Unit()->CurrentUnitName();
    case ucTotal:
        return Sig3(emissions);
    default:
        return QString();
    }
}

bool ApplyUseRowEdit(const TUseRowProperties &row, const QVariant &value, int column,
                     std::initializer_list<TVYKProperty *> accepted)
{
    if (UseRowEditorKind(column) == TColumnEditorKind::None)
        return false;
    if (TVYKProperty *property = UseRowProperty(row, column))
        property->SetDefaultAccepted(false);
    switch (column) {
    case ucType:
        row.Type->SelectItemIndex(VariantToInteger(value));
        for (TVYKProperty *p : accepted)
            p->AcceptDefault();
        break;
    case ucDescription:
        row.Description->SetAsText(value.toString());
        break;
    case ucUse:
        row.Use->SetDisplayValue(value);
        break;
    case ucFactor:
        row.Factor->SetDisplayValue(value);
        break;
    case ucUseUnit:
        row.Use->SetDisplayUnit(VariantToInteger(value));
        break;
    case ucFactorUnit:
        row.Factor->SetDisplayUnit(VariantToInteger(value));
        break;
    }
    return true;
}

} // namespace plant
