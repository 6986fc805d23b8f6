/*
 * Generic module behaviour. The user's total emissions per output, the share allocated to the
 * output and the efficiency give the module's contribution. The answers on what it replaces give
 * both the accuracy level and whether the replacement data are incomplete. AccuracyLevel and
 * ReplacementIncomplete read the same three flags and three answers, but by different rules. The
 * share is shown as a percentage in the field text and in the hint.
 */
#include "uElemGeneric.h"

#include "uHelpers.h"
#include "uModuleSupport.h"

using namespace Qt::StringLiterals;

void TElemGeneric::CreateProperties()
{
    Efficiency = AddFloatWithUnit({.name = u"Efficiency"_s,
                                   .caption = u"Module efficiency"_s,
                                   .unitSpec = u"1:(output)?(input)"_s,
                                   .unit = UnitOf<TVYKUnitMassPerMass>});
    genConvAccLev = AddInteger(
        {.name = u"genConvAccLev"_s, .caption = u"The total emissions for the replaced conversion module were:"_s});
    genCropAccLev = AddInteger(
        {.name = u"genCropAccLev"_s, .caption = u"The total emissions for the replaced cultivation module were:"_s});
    genOtherAccLev =
        AddInteger({.name = u"genOtherAccLev"_s, .caption = u"The total emissions for the replaced modules were:"_s});
    genReplaceConv = AddBoolean(
        {.name = u"genReplaceConv"_s, .caption = u"The generic module replaces at least one conversion module"_s});
    genReplaceCrop = AddBoolean(
        {.name = u"genReplaceCrop"_s, .caption = u"The generic module replaces a crop cultivation module"_s});
    genReplaceOther =
        AddBoolean({.name = u"genReplaceOther"_s, .caption = u"The generic module replaces other types of modules"_s});
    IntroductionText = AddString({.name = u"IntroductionText"_s, .caption = u"Module Introduction"_s});
    ShareOfEmissions =
        AddFloat({.name = u"ShareOfEmissions"_s, .caption = u"Share of emissions allocated to output"_s});
    TotalEmissions = AddFloatWithUnit({.name = u"TotalEmissions"_s,
                                       .caption = u"Total emissions"_s,
                                       .unitSpec = u"2:(CO2e)?(output)"_s,
                                       .unit = UnitOf<TVYKUnitMassPerMass>});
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
    // E.g. a total of 500 kg CO2e per tonne with a share of 0.6 gives 300.
    return AllocationFactor() * TotalEmissionsValue();
}

QString TElemGeneric::ShareText(TExtended share)
{
    // Three significant figures of the percentage, so a share of 0.6 shows as 60%.
    return FormatSignificant(3, QStringLiteral("0"), share * 100) + QLatin1Char('%');
}

int TElemGeneric::CropReplacementLevel()
{
    // Answer 1 maps to level 5 and answer 2 to level 6; any other value, the unanswered 0
    // included, gives 0.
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
    // Both answers give level 4, whereas the crop answers keep two separate levels.
    return answer == 1 || answer == 2 ? 4 : 0;
}

int TElemGeneric::OtherReplacementLevel()
{
    const int answer = genOtherAccLev->AsInteger();
    // Both answers give level 3.
    return answer == 1 || answer == 2 ? 3 : 0;
}

int TElemGeneric::AccuracyLevel()
{
    // The crop answer wins over the conversion answer, which wins over the rest.
    if (genReplaceCrop->AsBoolean() && CropReplacementLevel() > 0)
        return CropReplacementLevel();
    if (genReplaceConv->AsBoolean() && ConversionReplacementLevel() > 0)
        return ConversionReplacementLevel();
    // A crop or conversion flag whose answer gives 0 falls through to here; e.g. crop set with
    // answer 0 and other set with answer 2 gives 3, and other unset gives 0.
    if (genReplaceOther->AsBoolean())
        return OtherReplacementLevel();
    return 0;
}

bool TElemGeneric::ReplacementIncomplete()
{
    // Other and conversion replacements count as complete only with answer 1, while a crop
    // replacement needs only some answer, so 1 or 2 both pass.
    if (genReplaceOther->AsBoolean() && genOtherAccLev->AsInteger() != 1)
        return true;
    if (genReplaceConv->AsBoolean() && genConvAccLev->AsInteger() != 1)
        return true;
    return genReplaceCrop->AsBoolean() && genCropAccLev->AsInteger() == 0;
}

QString TElemGeneric::FieldText(const QString &name, bool display)
{
    // Both field names read the same allocation share, shown as a percentage; every other field
    // goes to the base element.
    if (name.compare(QStringLiteral("ShareOfEmissions"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("CoproductAllocationFactor"), Qt::CaseInsensitive) == 0)
        return ShareText(AllocationFactor());
    return TElement::FieldText(name, display);
}

QString TElemGeneric::HintHeader() const
{
    // Lists the efficiency in its base unit, then the share as a percentage, then the description
    // in italics.
    return QStringLiteral("<b>") + ModuleTitle() + QStringLiteral("</b><br>") + CaptionText() +
           QStringLiteral("<br><br>") + HintLineWithBaseUnit(Efficiency) +
           HintLine(ShareOfEmissions->Caption(), ShareText(ShareOfEmissions->AsFloat())) + QStringLiteral("<i>") +
           DescriptionProp()->AsText() + QStringLiteral("</i><br>");
}

QString TElemGeneric::ResultsHint()
{
    // Two blanks before the tag, as the program always showed it.
    return OutputResultsHint(this, QStringLiteral("Contribution of this module to fuel chain:  <b>"));
}

void RegisterGenericClasses()
{
    // Makes the generic module creatable by its element type name.
    TClassRegistry::Global().RegisterElementClass(QStringLiteral("Generic"), &ElementFactory<TElemGeneric>);
}
