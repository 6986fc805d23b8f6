/*
 * Helpers shared by the module elements: reading an element's methodology, parsing numbers,
 * building the HTML hint lines of property and result hints, resolving which country an element
 * inherits, reading number or text columns of a list's chosen value-list item, and the
 * specifications of the fuel and electricity factor properties.
 */
#include "uModuleSupport.h"

#include "uHelpers.h"

using namespace Qt::StringLiterals;

int MethodologyOf(TElement *element)
{
    // A null element or an element without a defaults version gives methodology 0.
    TDefVersion *version = element ? element->DefaultsVersion() : nullptr;
    return version ? version->Methodology() : 0;
}

double InvariantNumber(const QString &text)
{
    // Surrounding blanks are stripped. Text that does not parse as an invariant-locale number
    // gives 0.
    return StrToFloatDefInv(text.trimmed(), 0);
}

QString HintLine(const QString &caption, const QString &value)
{
    // The result is one HTML line with the value in bold, for example "Fuel: <b>Diesel</b><br>".
    return caption + QStringLiteral(": <b>") + value + QStringLiteral("</b><br>");
}

QString HintLineWithBaseUnit(const TVYKfloatWithUnit *property)
{
    return HintLine(property->Caption(), property->AsText() + QLatin1Char(' ') + property->Unit()->BaseUnitName());
}

QString OutputResultsHint(TElement *element, const QString &contributionCaption)
{
    const QString none = QStringLiteral("---");
    // Module and cumulative totals show "---" when there is no figure, while the contribution
    // shows "0". The caption is followed directly by the figure and a closing </b>, so it supplies
    // its own opening tag. The share is a fraction, so 0.237 prints as 24 %.
    return QStringLiteral("Total for this module: <b>") + FormatSignificant(3, none, element->ModuleTotal()) +
           QStringLiteral("</b> kg(CO2e)/t(output) <br>") + contributionCaption +
           FormatSignificant(3, QStringLiteral("0"), element->Contribution()) +
           QStringLiteral("</b> kg(CO2e)/t(biofuel) <br>") + QStringLiteral("Percentage contribution to chain: <b>") +
           RoundedFloatToStr(element->ContributionShare() * 100, 0) + QStringLiteral("</b> % <br>") +
           QStringLiteral("Total emissions up to this module: <b>") +
           FormatSignificant(3, none, element->CumulativeTotal()) + QStringLiteral("</b> kg(CO2e)/t(output) <br>");
}

bool OwnUserCountryGuid(const TvykCountry *country, QString &guid)
{
    // A null country, one still on its default, or one with no item chosen returns false and
    // leaves guid untouched.
    if (!country || country->IsDefault() || country->ItemIndex() < 0)
        return false;
    guid = country->AsText();
    return true;
}

QString UpstreamOrProjectCountryGuid(TElement *element, const QString &upstreamGuid)
{
    // A non-empty upstream country always wins. Otherwise the country comes from the root
    // project's CountryOrigin, provided the element is not itself the root.
    if (!upstreamGuid.isEmpty())
        return upstreamGuid;
    TElement *root = element->Root();
    if (root && root != element && root->Kind() == TKind::Project)
        if (TVYKProperty *projectCountry = root->FindProperty(QStringLiteral("CountryOrigin")))
            return projectCountry->AsText();
    // When there is no project country, the empty upstream value is returned.
    return upstreamGuid;
}

bool ApplyInheritedCountry(TElement *element, TvykCountry *country, bool force)
{
    return country->ApplyNewDefaultFromString(element->CountryGuid(), force, -1, QString(), QString(), false);
}

namespace {

// Both exported forms inline it: in position-independent code one exported
// function never inlines another.
TItemNumber ItemNumbers(const TVYKList *list, const QString &columnName)
{
    // Without an owner there is no version and so no item.
    int index = -1;
    // ItemRow fills index with the chosen item's row, which is then used to read the column.
    TDefMap *map = list ? list->ItemRow(index) : nullptr;
    return map ? map->ItemColumnNumber(index, columnName) : TItemNumber();
}

} // namespace

double ItemColumnNumber(const TVYKList *list, const QString &columnName)
{
    // Only the value is kept. With no list or row this is the value of a default-constructed
    // TItemNumber.
    return ItemNumbers(list, columnName).Value;
}

TItemNumber ItemColumnNumbers(const TVYKList *list, const QString &columnName)
{
    return ItemNumbers(list, columnName);
}

QString ItemColumnText(const TVYKList *list, const QString &columnName)
{
    int index = -1;
    const TDefMap *map = list ? list->ItemRow(index) : nullptr;
    // An empty text is returned when there is no list or no row for the chosen item.
    return map ? map->ItemColumnText(index, columnName) : QString();
}

TFloatWithUnitSpec ElectricityEFSpec()
{
    // The electricity factor has a tighter tolerance than the fuel factor, and its unit is per
    // energy of electricity.
    return {.name = u"ElectricityEF"_s,
            .caption = u"Electricity emissions factor"_s,
            .tolerance = u"%15"_s,
            .unitSpec = u"0:(CO2e)?(electricity)"_s,
            .unit = UnitOf<TVYKUnitMassPerEnergy>};
}

TFloatWithUnitSpec FuelEFSpec()
{
    return {.name = u"FuelEF"_s,
            .caption = u"Fuel emissions factor"_s,
            .tolerance = u"%50"_s,
            .unitSpec = u"0:(CO2e)"_s,
            .unit = UnitOf<TVYKUnitMassPerEnergy>};
}

TListSpec FuelTypeSpec()
{
    return {.name = u"FuelType"_s, .caption = u"Type of fuel used"_s};
}
