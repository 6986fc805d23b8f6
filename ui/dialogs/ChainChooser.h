#pragma once

// What the default chain chooser offers, without widgets: the four filter
// combos (fuel type produced, feedstock, production process, country of
// origin) with their items and selection, the default chain templates that
// match them, and what loading a template warns about. The dialog
// (ufmChainModels) shows this state and passes the user's choices back.
//
//   TChainChooser chooser(version, fuelType, country, bioliquidsOnly);
//   chooser.Select(TChainChooser::cfFeedstock, 2);  // answers the combos it refilled
//   chooser.Chains();                               // captions sorted, each with its template
//   chooser.LoadWarning(chooser.Chains()[0].Tag);   // empty for a RED09 template

#include "uCalendar.h"
#include "uDefaults.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class TDefMap;
class TDefVersion;

class TChainChooser
{
public:
    // The combos by their tags, in the dialog's order.
    enum TFilter { cfFuelType, cfFeedstock, cfProcess, cfCountry };
    static constexpr int FilterCount = 4;

    struct TCombo
    {
        TPickItems Items;  // sorted by text; an index of -1 stands for any item
        int Selected = -1; // position in Items; -1 nothing selected
    };

    // One matching template: its caption ("FuelChain1 -> CropProduction1 -> ..."),
    // its position among the templates (the tag) and whether it shows the RED09 mark.
    struct TChainItem
    {
        QString Caption;
        int Tag = -1;
        bool RED09Mark = false;
    };

    // The fuel type and country come from the caller (item indices); the
    // feedstock and process start as any. `bioliquidsOnly` (company type 2)
    // feeds the combos from RED09 templates only and offers only fuel types
    // of an odd "FuelTypeType".
    TChainChooser(TDefVersion *version, int fuelType, int country, bool bioliquidsOnly);

    int Methodology() const { return m_methodology; }
    // The production process is chosen from the 2011 methodology on.
    bool ShowsProcess() const { return ProcessTypeChosen(m_methodology); }

    const TCombo &Combo(TFilter filter) const { return m_combos[filter]; }
    // The item index chosen in the combo; -1 for any.
    int Chosen(TFilter filter) const { return m_chosen[filter]; }
    // The user chose the item at `position` of the combo (-1: none); answers
    // the combos refilled as a consequence.
    QList<TFilter> Select(TFilter filter, int position);

    // The templates matching the four choices, sorted by caption.
    const QList<TChainItem> &Chains() const { return m_chains; }
    const TChainInfo &Template(int tag) const { return m_templates.at(tag); }
    // The warning that loading the template gives; empty for none.
    QString LoadWarning(int tag) const;

private:
    void BuildCountryLists();
    void FillFuelTypes(int fuelType);
    QList<TFilter> FilterChange(TFilter filter);
    // The distinct items the templates offer for the combo.
    TPickItems TemplateItems(TFilter filter) const;
    TPickItems CountriesOfFeedstock() const;
    void FillFilterCombo(TFilter filter, TPickItems items);
    void FillChains();

    TDefVersion *m_version;
    bool m_bioliquidsOnly;
    int m_methodology;
    std::array<TDefMap *, FilterCount> m_lists{};
    std::array<TCombo, FilterCount> m_combos;
    std::array<int, FilterCount> m_chosen{-1, -1, -1, -1};
    TPickItems m_euCountries, m_nonEuCountries, m_allCountries;
    QList<int> m_euFeedstocks, m_nonEuFeedstocks;
    TAChainInfo m_templates;
    QList<TChainItem> m_chains;
};

// The warning for loading a template without the RED09 flag under the
// methodology; empty where there is none.
QString NonRED09ChainWarning(int methodology);

// The note shown after a chain is chosen: its text (a "<LINK>" part is the
// link) and the address the link opens. Without an address the text comes
// without the link marks.
struct TLinkNote
{
    QString Message = {};
    QString Address = {};
};
TLinkNote ChainGuidanceNote(TSchemeType schemeType);

// Where the UK scheme's compliance guidance lives; empty until one is known.
extern const QString UKGuidanceAddress;
// The published well-to-tank report the Irish note refers to.
extern const QString WellToTankReportAddress;
