/*
 * Keeps the default chain chooser's state apart from any widget: four filter combos, the item
 * index chosen in each, and the templates matching those choices. The constructor loads each
 * combo's value list, builds EU and non-EU country lists when the process combo is shown, fills
 * the fuel types and then runs the same cascade a user's choice runs. Select stores a combo
 * position, turns it into an item index in m_chosen, refills every combo later in the enum order
 * and rebuilds the chain list. Later combos read the choices of earlier ones, so that order
 * matters. Two free functions give the non-RED09 warning text and the guidance note.
 */
#include "ChainChooser.h"

#include "uCalendar.h"
#include "uHelpers.h"

#include <algorithm>

// Empty, so ChainGuidanceNote strips the link marks from the note of every scheme other than
// stIrish.
const QString UKGuidanceAddress = QString();
const QString WellToTankReportAddress =
    QStringLiteral("https://publications.jrc.ec.europa.eu/repository/handle/JRC121213");

namespace {

using TFilter = TChainChooser::TFilter;

// The template key column each combo filters.
constexpr std::array<int, TChainChooser::FilterCount> KeyColumn{0, 2, 3, 1};

// The value list each combo takes its items from.
constexpr std::array<const char *, TChainChooser::FilterCount> ListName{"FuelTypeProduced", "FeedstockType",
                                                                        "ProcessType", "country"};

// Orders pick items by caption ignoring case; used with std::stable_sort, so captions equal
// ignoring case keep the order the list had.
bool ByText(const TPickItem &a, const TPickItem &b)
{
    return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
}

// A whole number after removing blanks; `fallback` when there is none.
int IntegerOf(const QString &text, int fallback)
{
    // "12" gives 12, while "", "x" or "3.5" fail toInt, which takes whole numbers only, and give
    // `fallback`.
    bool ok = false;
    const int n = TrimBlanks(text).toInt(&ok);
    return ok ? n : fallback;
}

// The position of the first item whose item index is `index`, or -1 when none has it; an `index`
// of -1 finds the item standing for any, if the list has one.
int PositionOfIndex(const TPickItems &items, int index)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].Index == index)
            return i;
    return -1;
}

} // namespace

// Without a version only the caller's fuel type and country are stored: the combos stay empty, the
// methodology is 0 and Select answers nothing.
TChainChooser::TChainChooser(TDefVersion *version, int fuelType, int country, bool bioliquidsOnly)
    : m_version(version), m_bioliquidsOnly(bioliquidsOnly), m_methodology(version ? version->Methodology() : 0)
{
    m_chosen[cfFuelType] = fuelType;
    m_chosen[cfCountry] = country;
    if (!m_version)
        return;
    // The process list is loaded only when the process combo is shown, so m_lists[cfProcess] stays
    // null otherwise.
    for (int f = 0; f < FilterCount; ++f)
        if (f != cfProcess || ShowsProcess())
            m_lists[f] = m_version->Maps->MapByIdent(QLatin1String(ListName[f]));
    // Must follow the loop above, since BuildCountryLists reads both the country and the feedstock
    // lists.
    if (ShowsProcess())
        BuildCountryLists();
    // FillFuelTypes only positions the combo; FilterChange then copies that item's index into
    // m_chosen and refills the other combos, so a fuel type the combo doesn't offer is replaced by
    // its first item.
    FillFuelTypes(fuelType);
    FilterChange(cfFuelType);
}

// Countries by their "EUnion" mark: 1 EU, 0 outside, 3 both; those used in
// chains only are offered nowhere. Feedstocks: 1 grown in the EU, 2 outside.
void TChainChooser::BuildCountryLists()
{
    const TDefMap *countries = m_lists[cfCountry];
    for (int i = 0; i < countries->Count(); ++i) {
        if (TrimBlanks(countries->ItemColumnText(i, QStringLiteral("InChainOnly"))) == QLatin1String("1"))
            continue;
        const TPickItem item{countries->ItemText(i, 0), i};
        // A mark that doesn't parse counts as 0. A country marked 3 goes into both lists, and one
        // marked 2 into neither, so it is offered only when the feedstock has no EU mark.
        const int eu = IntegerOf(countries->ItemColumnText(i, QStringLiteral("EUnion")), 0);
        if (eu == 1 || eu == 3)
            m_euCountries.append(item);
        if (eu == 0 || eu == 3)
            m_nonEuCountries.append(item);
        m_allCountries.append(item);
    }
    for (TPickItems *list : {&m_euCountries, &m_nonEuCountries, &m_allCountries})
        std::stable_sort(list->begin(), list->end(), ByText);
    const TDefMap *feedstocks = m_lists[cfFeedstock];
    for (int i = 0; i < feedstocks->Count(); ++i) {
        const int eu = IntegerOf(feedstocks->ItemColumnText(i, QStringLiteral("EUnion")), 0);
        // Feedstocks with any other mark are in neither list, and CountriesOfFeedstock then offers
        // all countries for them.
        if (eu == 1)
            m_euFeedstocks.append(i);
        else if (eu == 2)
            m_nonEuFeedstocks.append(i);
    }
}

void TChainChooser::FillFuelTypes(int fuelType)
{
    TPickItems items = TemplateItems(cfFuelType);
    if (m_bioliquidsOnly) {
        const TDefMap *fuels = m_lists[cfFuelType];
        // Keeps only real items whose FuelTypeType is odd: 3 stays, while 2, 0, an unparsable
        // value and the item standing for any are removed.
        items.removeIf([fuels](const TPickItem &item) {
            const int type = IntegerOf(fuels->ItemColumnText(item.Index, QStringLiteral("FuelTypeType")), 0);
            return item.Index < 0 || type % 2 == 0;
        });
    }
    std::stable_sort(items.begin(), items.end(), ByText);
    TCombo &combo = m_combos[cfFuelType];
    combo.Items = items;
    // Only the position is set here; m_chosen[cfFuelType] is written by the FilterChange that
    // follows in the constructor. An empty list leaves the position at -1.
    combo.Selected = PositionOfIndex(items, fuelType);
    if (combo.Selected < 0 && !items.isEmpty())
        combo.Selected = 0;
}

QList<TFilter> TChainChooser::Select(TFilter filter, int position)
{
    if (!m_version)
        return {};
    TCombo &combo = m_combos[filter];
    // A position outside the items, such as -1 or Items.size(), clears the selection, so the
    // choice becomes -1 (any).
    combo.Selected = position >= 0 && position < combo.Items.size() ? position : -1;
    return FilterChange(filter);
}

QList<TFilter> TChainChooser::FilterChange(TFilter filter)
{
    const TCombo &changed = m_combos[filter];
    // Turns the position into the item's index in its value list, which is what the other combos
    // and the template search key on.
    m_chosen[filter] = changed.Selected >= 0 ? changed.Items[changed.Selected].Index : -1;
    QList<TFilter> refilled;
    // Only combos later in the enum order than the changed one are refilled: changing the
    // feedstock refills the process (when shown) and country, while changing the country refills
    // none and answers an empty list. The chain list is rebuilt in every case.
    if (filter < cfFeedstock) {
        FillFilterCombo(cfFeedstock, TemplateItems(cfFeedstock));
        refilled.append(cfFeedstock);
    }
    // A hidden process combo is never filled, so its choice stays -1 and matches any template.
    if (ShowsProcess() && filter < cfProcess) {
        FillFilterCombo(cfProcess, TemplateItems(cfProcess));
        refilled.append(cfProcess);
    }
    if (filter < cfCountry) {
        // FillFilterCombo may already have moved m_chosen[cfFeedstock] to the feedstock combo's
        // first item, so CountriesOfFeedstock follows the feedstock actually selected.
        FillFilterCombo(cfCountry, ShowsProcess() ? CountriesOfFeedstock() : TemplateItems(cfCountry));
        refilled.append(cfCountry);
    }
    FillChains();
    return refilled;
}

// Fuel types come from every template; the other combos from the templates
// of the fuel type and feedstock chosen (a combo's own column counts as any).
TPickItems TChainChooser::TemplateItems(TFilter filter) const
{
    TPickItems items;
    const std::array<int, 4> any{-1, -1, -1, -1};
    // Slots follow the key columns: 0 fuel type, 1 country, 2 feedstock, 3 process. Only fuel type
    // and feedstock narrow the items; country and process always count as any.
    const std::array<int, 4> chosen{m_chosen[cfFuelType], -1, m_chosen[cfFeedstock], -1};
    m_version->Chains->FillFilterItems(KeyColumn[filter], filter == cfFuelType ? any : chosen, m_bioliquidsOnly,
                                       m_lists[filter], &items);
    return items;
}

// An EU-grown feedstock offers EU countries, one grown outside offers non-EU countries, and any
// (-1) or an unmarked feedstock offers all of them.
TPickItems TChainChooser::CountriesOfFeedstock() const
{
    const int feedstock = m_chosen[cfFeedstock];
    if (m_euFeedstocks.contains(feedstock))
        return m_euCountries;
    if (m_nonEuFeedstocks.contains(feedstock))
        return m_nonEuCountries;
    return m_allCountries;
}

// The chosen item stays selected; else the first item becomes the choice;
// an empty combo leaves the choice as it was.
void TChainChooser::FillFilterCombo(TFilter filter, TPickItems items)
{
    std::stable_sort(items.begin(), items.end(), ByText);
    TCombo &combo = m_combos[filter];
    combo.Items = items;
    combo.Selected = PositionOfIndex(items, m_chosen[filter]);
    if (combo.Selected < 0 && !items.isEmpty()) {
        combo.Selected = 0;
        // Writing the fallback into m_chosen lets the combos FilterChange refills after this one
        // key on it.
        m_chosen[filter] = items.first().Index;
    }
}

void TChainChooser::FillChains()
{
    // Both lists are cleared first, so a missing version or no matching template leaves the
    // chooser with no chains.
    m_chains.clear();
    m_templates.clear();
    if (!m_version)
        return;
    // The key is ordered by column (fuel type 0, country 1, feedstock 2, process 3), unlike the
    // filter enum.
    m_version->Chains->ChainInfos(
        {m_chosen[cfFuelType], m_chosen[cfCountry], m_chosen[cfFeedstock], m_chosen[cfProcess]}, m_templates);
    for (int i = 0; i < m_templates.size(); ++i) {
        const TChainInfo &info = m_templates[i];
        // Modules "FuelChain1,CropProduction1" become the caption "FuelChain1 -> CropProduction1".
        // The tag is the template's position in m_templates, which is never sorted, so tags stay
        // valid after the captions are sorted below. The RED09 mark is shown only under
        // mtRedReady2011.
        m_chains.append({QString(info.Modules).replace(u',', QStringLiteral(" -> ")), i,
                         info.RED09 && m_methodology == mtRedReady2011});
    }
    std::stable_sort(m_chains.begin(), m_chains.end(), [](const TChainItem &a, const TChainItem &b) {
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
}

QString TChainChooser::LoadWarning(int tag) const
{
    // A tag outside the templates or a RED09 template gives no warning; otherwise the
    // methodology's text, itself empty for methodologies without one.
    if (tag < 0 || tag >= m_templates.size() || m_templates[tag].RED09)
        return {};
    return NonRED09ChainWarning(m_methodology);
}

QString NonRED09ChainWarning(int methodology)
{
    // mt2021 and mt2023 share one text, and any methodology not listed gives an empty one.
    switch (methodology) {
    case mtRedReady2011:
        return QStringLiteral(
            "For the pre-RED implementation period of reporting\r\nyear 2011/2012, you are permitted to use the "
            "fuel\r\n"
            "chain you have selected for reporting to the\r\nRuq.\r\n\r\nFollowing the implementation of the "
            "Renewable\r\nEnergy Directive in the UK Vantor order, this fuel chain can no longer\r\nbe selected for "
            "reporting purposes.\r\n\r\nOnly default values for fuel chains included in Annex\r\nV of the RED and "
            "subsequent updates to this annex\r\ncan be used for reporting. Please consult the Technical\r\nGuidance "
            "for more information on what to do if your\r\nfuel chain is not included in Annex V of the RED.");
    case mtRedCompliant:
        return QStringLiteral(
            "The carbon default for this fuel chain does not meet the required 35% GHG saving threshold; however the "
            "use of actual data in the calculation may increase the GHG savings above the threshold.\r\n\r\n"
            "Alternatively this biofuel may be grandfathered.");
    case mt2013:
        return QStringLiteral(
            "The carbon default for this fuel chain does not meet the required 35% GHG saving threshold; however the "
            "use of actual data in the calculation may increase the GHG savings above the threshold.");
    case mt2021:
    case mt2023:
        return QStringLiteral(
            "The carbon default for this fuel chain may not meet the required GHG savings; however, the use of actual "
            "data in the calculation and/or voluntary scheme approval may improve this. Note, RFNBO hydrogen chains "
            "cannot currently be verified under any of the existing voluntary schemes.");
    default:
        return {};
    }
}

TLinkNote ChainGuidanceNote(TSchemeType schemeType)
{
    TLinkNote note;
    // stIrish gets the note pointing to the well-to-tank report; every other scheme gets the
    // guidance page note.
    if (schemeType == stIrish) {
        note.Message = QStringLiteral(
            "This default chain provides a structure for the fuel chain selected. Emissions factors are built into "
            "the chain but the user must provide all data related to process inputs and outputs. Should actual data "
            "not be available, refer to supporting literature such as <LINK>JRC Well-to-Tank Report v5</LINK>");
        note.Address = WellToTankReportAddress;
    } else {
        note.Message = QStringLiteral(
            "If you lack any data for process steps, the outputs from the tessaly can be combined with the Vyk's "
            "Disaggregated Default Values (note: these are provided on a per final fuel basis, so may assume "
            "different process efficiencies). Please refer to the <LINK>guidance page</LINK> for details");
        note.Address = UKGuidanceAddress;
    }
    // The <LINK> and </LINK> marks are removed but their words stay, so the sentence still reads
    // whole.
    if (note.Address.isEmpty())
        note.Message.remove(QStringLiteral("<LINK>")).remove(QStringLiteral("</LINK>"));
    return note;
}
