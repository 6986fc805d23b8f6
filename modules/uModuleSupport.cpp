#include "uModuleSupport.h"

#include "uHelpers.h"

int MethodologyOf(TElement *element)
{
    TDefVersion *version = element ? element->DefaultsVersion() : nullptr;
    return version ? version->Methodology() : 0;
}

double InvariantNumber(const QString &text)
{
    return StrToFloatDefInv(text.trimmed(), 0);
}

QString HintLine(const QString &caption, const QString &value)
{
    return caption + QStringLiteral(": <b>") + value + QStringLiteral("</b><br>");
}

QString HintLineWithBaseUnit(const TVYKfloatWithUnit *property)
{
    return HintLine(property->Caption(), property->AsText() + QLatin1Char(' ') + property->Unit()->BaseUnitName());
}

QString OutputResultsHint(TElement *element, const QString &contributionCaption)
{
    const QString none = QStringLiteral("---");
    return QStringLiteral("Total for this module: <b>") + FormatSignificant(3, none, element->ModuleTotal())
        + QStringLiteral("</b> kg(CO2e)/t(output) <br>") + contributionCaption
        + FormatSignificant(3, QStringLiteral("0"), element->Contribution())
        + QStringLiteral("</b> kg(CO2e)/t(biofuel) <br>") + QStringLiteral("Percentage contribution to chain: <b>")
        + RoundedFloatToStr(element->ContributionShare() * 100, 0) + QStringLiteral("</b> % <br>")
        + QStringLiteral("Total emissions up to this module: <b>")
        + FormatSignificant(3, none, element->CumulativeTotal()) + QStringLiteral("</b> kg(CO2e)/t(output) <br>");
}

QString InheritedCountryGuid(TElement *element, TvykCountry *country)
{
    if (country && !country->IsDefault() && country->ItemIndex() >= 0)
        return country->AsText();
    // A module has at most one element upstream.
    QString guid;
    if (!element->Upstream().isEmpty())
        guid = element->Upstream().first()->CountryGuid();
    if (guid.isEmpty()) {
        TElement *root = element->Root();
        if (root && root != element && root->Kind() == 1)
            if (TVYKProperty *projectCountry = root->FindProperty(QStringLiteral("CountryOrigin")))
                guid = projectCountry->AsText();
    }
    return guid;
}

bool ApplyInheritedCountry(TElement *element, TvykCountry *country, bool force)
{
    return country->ApplyNewDefaultFromString(element->CountryGuid(), force, -1, QString(), QString(), false);
}

double ItemColumnNumber(const TVYKList *list, const QString &columnName)
{
    // Without an owner there is no version and so no item.
    return list ? InvariantNumber(list->ColumnText(nullptr, columnName)) : 0;
}

// ---------------------------------------------------------------------------
// TFuelRowGrid

void TFuelRowGrid::SetupGridColumns(TGridColumns &grid) const
{
    grid.clear();
    for (const TFuelRowColumn &column : FColumns)
        AddGridColumn(grid, QString::fromLatin1(column.Caption), TColumnColour::Window, column.Width,
                      column.Alignment);
}

TColumnEditorKind TFuelRowGrid::ColumnEditorKind(int column) const
{
    return column >= 0 && column < fcCount ? FColumns[column].Editor : TColumnEditorKind::None;
}

TVYKProperty *TFuelRowGrid::ColumnProperty(int column, TVYKProperty *fuelType, TVYKProperty *use,
                                           TVYKProperty *factor) const
{
    switch (column) {
    case fcType:
        return fuelType;
    case fcUse:
    case fcUseUnit:
        return use;
    case fcFactor:
    case fcFactorUnit:
        return factor;
    default:
        return nullptr;
    }
}

TCellEditorSpec TFuelRowGrid::CellEditorSpec(int column, TVYKProperty *fuelType, TVYKString *description,
                                             TVYKProperty *use, TVYKProperty *factor) const
{
    TCellEditorSpec spec;
    spec.Kind = ColumnEditorKind(column);
    if (spec.Kind == TColumnEditorKind::None)
        return spec;
    spec.Property = column == fcDescription ? description : ColumnProperty(column, fuelType, use, factor);
    spec.AnySign = false;
    spec.Decimals = FColumns[column].Decimals;
    return spec;
}

QString TFuelRowGrid::CellText(int column, TVYKList *fuelType, TVYKString *description, TVYKfloatWithUnit *use,
                               TVYKfloatWithUnit *factor, long double emissions) const
{
    switch (column) {
    case fcType:
        return fuelType->ItemText();
    case fcDescription:
        return description->AsText();
    case fcUse:
        return FloatToStr(VariantToFloat(use->GetDisplayValue()));
    case fcUseUnit:
        return use->Unit()->CurrentUnitName();
    case fcFactor:
        return FloatToStr(VariantToFloat(factor->GetDisplayValue()));
    case fcFactorUnit:
        return factor->Unit()->CurrentUnitName();
    case fcTotal:
        return FormatSignificant(3, QStringLiteral("0"), emissions);
    default:
        return QString();
    }
}

bool TFuelRowGrid::ApplyPlainColumn(const QVariant &value, int column, TVYKString *description,
                                    TVYKfloatWithUnit *use, TVYKfloatWithUnit *factor) const
{
    switch (column) {
    case fcDescription:
        description->SetAsText(value.toString());
        return true;
    case fcUse:
        use->SetDisplayValue(value);
        return true;
    case fcFactor:
        factor->SetDisplayValue(value);
        return true;
    case fcUseUnit:
        use->SetDisplayUnit(VariantToInteger(value));
        return true;
    case fcFactorUnit:
        factor->SetDisplayUnit(VariantToInteger(value));
        return true;
    default:
        return false;
    }
}
