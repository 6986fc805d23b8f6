#include "uElemGeneric.h"

#include "uHelpers.h"
#include "uModuleSupport.h"

void TElemGeneric::CreateProperties()
{
    Efficiency = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("1:(output)?(input)"),
                                                   &MakeUnit<TVYKUnitMassPerMass>, QStringLiteral("Module efficiency"),
                                                   QStringLiteral("Efficiency")));
    genConvAccLev = AddProperty(new TVYKInteger(
        this, 0, QStringLiteral("The total emissions for the replaced conversion module were:"),
        QStringLiteral("genConvAccLev")));
    genCropAccLev = AddProperty(new TVYKInteger(
        this, 0, QStringLiteral("The total emissions for the replaced cultivation module were:"),
        QStringLiteral("genCropAccLev")));
    genOtherAccLev = AddProperty(new TVYKInteger(this, 0,
                                                 QStringLiteral("The total emissions for the replaced modules were:"),
                                                 QStringLiteral("genOtherAccLev")));
    genReplaceConv = AddProperty(new TVYKBoolean(
        this, false, QStringLiteral("The generic module replaces at least one conversion module"),
        QStringLiteral("genReplaceConv")));
    genReplaceCrop = AddProperty(new TVYKBoolean(this, false,
                                                 QStringLiteral("The generic module replaces a crop cultivation module"),
                                                 QStringLiteral("genReplaceCrop")));
    genReplaceOther = AddProperty(new TVYKBoolean(this, false,
                                                  QStringLiteral("The generic module replaces other types of modules"),
                                                  QStringLiteral("genReplaceOther")));
    IntroductionText = AddProperty(
        new TVYKString(this, QString(), QStringLiteral("Module Introduction"), QStringLiteral("IntroductionText")));
    ShareOfEmissions = AddProperty(new TVYKfloat(this, 3, QString(), QStringLiteral("Share of emissions allocated to output"),
                                                 QStringLiteral("ShareOfEmissions")));
    TotalEmissions = AddProperty(new TVYKfloatWithUnit(this, 3, QString(), QStringLiteral("2:(CO2e)?(output)"),
                                                       &MakeUnit<TVYKUnitMassPerMass>, QStringLiteral("Total emissions"),
                                                       QStringLiteral("TotalEmissions")));
}

TElementFactory TElemGeneric::ElementClass() const
{
    return &ElementFactory<TElemGeneric>;
}

TExtended TElemGeneric::TotalEmissionsValue()
{
    return TotalEmissions->AsFloat();
}

TExtended TElemGeneric::AllocationFactor()
{
    return ShareOfEmissions->AsFloat();
}

TExtended TElemGeneric::Yield()
{
    return Efficiency->AsFloat();
}

TExtended TElemGeneric::ModuleTotal()
{
    return AllocationFactor() * TotalEmissionsValue();
}

QString TElemGeneric::ShareText(TExtended share)
{
    return FormatSignificant(3, QStringLiteral("0"), share * 100) + QLatin1Char('%');
}

int TElemGeneric::CropReplacementLevel()
{
    switch (genCropAccLev->AsInteger()) {
    case 1:
        return 5;
    case 2:
        return 6;
    default:
        return 0;
    }
}

int TElemGeneric::ConversionReplacementLevel()
{
    const int answer = genConvAccLev->AsInteger();
    return answer == 1 || answer == 2 ? 4 : 0;
}

int TElemGeneric::OtherReplacementLevel()
{
    const int answer = genOtherAccLev->AsInteger();
    return answer == 1 || answer == 2 ? 3 : 0;
}

int TElemGeneric::AccuracyLevel()
{
    // The crop answer wins over the conversion answer, which wins over the rest.
    if (genReplaceCrop->AsBoolean() && CropReplacementLevel() > 0)
        return CropReplacementLevel();
    if (genReplaceConv->AsBoolean() && ConversionReplacementLevel() > 0)
        return ConversionReplacementLevel();
    if (genReplaceOther->AsBoolean())
        return OtherReplacementLevel();
    return 0;
}

bool TElemGeneric::ReplacementIncomplete()
{
    if (genReplaceOther->AsBoolean() && genOtherAccLev->AsInteger() != 1)
        return true;
    if (genReplaceConv->AsBoolean() && genConvAccLev->AsInteger() != 1)
        return true;
    return genReplaceCrop->AsBoolean() && genCropAccLev->AsInteger() == 0;
}

QString TElemGeneric::FieldText(const QString &name, bool display)
{
    if (name.compare(QStringLiteral("ShareOfEmissions"), Qt::CaseInsensitive) == 0
        || name.compare(QStringLiteral("CoproductAllocationFactor"), Qt::CaseInsensitive) == 0)
        return ShareText(AllocationFactor());
    return TElement::FieldText(name, display);
}

QString TElemGeneric::HintHeader() const
{
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionText()
        + QStringLiteral("<br><br>") + HintLineWithBaseUnit(Efficiency)
        + HintLine(ShareOfEmissions->Caption(), ShareText(ShareOfEmissions->AsFloat()))
        + QStringLiteral("<i>") + DescriptionProp()->AsText() + QStringLiteral("</i><br>");
}

QString TElemGeneric::ResultsHint()
{
    // Two blanks before the tag, as the program always showed it.
    return OutputResultsHint(this, QStringLiteral("Contribution of this module to fuel chain:  <b>"));
}

void RegisterGenericClasses()
{
    TClassRegistry::Global().RegisterElementClass(QStringLiteral("Generic"), &ElementFactory<TElemGeneric>);
}
