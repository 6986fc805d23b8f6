/*
 * Builds and drives the editor of a crop-production element: basic data, a three-way choice of how
 * cultivation emissions are found, cane burning, farming, fuel and other inputs, and land-use
 * change with two linked cascades of combo boxes (the reference side and the actual side).
 * ReloadAll reads the element under an updating guard, sets the radio buttons, fetches the default
 * lookups and refills both cascades from the top. Each cascade combo carries a tag, and
 * cbR09ComboChange turns it into a side and a level so that RefillLandUse rebuilds only the lists
 * below the changed one. RefillLandUse stores its allowed item indices in FAllowedIndices, and
 * FillListCombo narrows the lists to those indices. Refresh then shows, enables and totals the
 * panels for the element's methodology and chosen calculation types.
 */
#include "ufmCrop.h"

#include "BoundWidgets.h"
#include "FormRoutines.h"
#include "uDefaults.h"
#include "uElemCropProduction2.h"
#include "uElemProject.h"
#include "uUnits.h"
#include "uvykListProperties.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

namespace {

// Text of the label that stands in for a cascade combo the chosen land use does not need.
const QString kNotApplicable = QStringLiteral("Not applicable");

// Per cascade slot: the property (less its "Ref"/"Act"), the caption and
// the reference side's tag (the actual side's is 100 more).
struct TCascadeLevel
{
    const char *property;
    const char *caption;
    int refTag;
};
// Indexed by the slot constants (kCascade[csLandUse], kCascade[slot]), so the entries must stay in
// slot order. A refTag of 0 means the combo gets no tag at all.
constexpr TCascadeLevel kCascade[] = {
    {"R09LULandUse", "Land use:", 101},        {"R09LUCropManagement", "Land management practice:", 102},
    {"R09LUCropInput", "Input to land:", 103}, {"R09LUEcologicalZone", "Ecological zone:", 105},
    {"R09LUContinent", "Continent:", 0}, // no cascade below the continent
};

// Suffix joined to property and widget names, so one builder serves both cascades.
QString SideName(bool actual)
{
    return actual ? QStringLiteral("Act") : QStringLiteral("Ref");
}

// The label is owned by the row's cell and goes in at layout position 1, right after the cell's
// first widget. It starts hidden; RefreshLandUseNeeds shows it whenever the combo is not needed.
// The cast assumes the cell has a horizontal box layout.
QLabel *NotApplicableLabel(const TFieldRow &row, const QString &name)
{
    auto *label = new QLabel(kNotApplicable, row.cell);
    label->setObjectName(name);
    label->hide();
    static_cast<QHBoxLayout *>(row.cell->layout())->insertWidget(1, label);
    return label;
}

} // namespace

// FBuildElement is the element the Number helper reads while the form is built. The groups appear
// on the form in the order they are begun here.
TfmCrop::TfmCrop(TElement *element, QWidget *parent) : TfmModuleForm(parent), FBuildElement(element)
{
    TFormBuilder b = DetailsBuilder(element);
    b.BeginGroup(QStringLiteral("gbBasicData"), QStringLiteral("Basic data"));
    AddNameAndDescription(b);
    // The warning limits raise nothing: no warning handler is set.
    FCropYieldRow = b.Field({.name = QStringLiteral("CropYield"),
                             .unit = true,
                             .warning = true,
                             .numeric = {.decimals = 3, .minWarning = 5, .maxWarning = 10},
                             .hint = QStringLiteral("Min value: 5 <br>Max value: 10")});
    b.End();

    BuildCultivation(b);

    // Visible only for the CropProduction2 kind (see FormShown). Enabled only when cultivation is
    // calculated from actual data.
    paSugarCane = b.BeginGroup(QStringLiteral("paSugarCane"), QStringLiteral("Burning of cane trash"));
    // Edited as a percentage (scale 100) with one decimal.
    NumberField(b, element, QStringLiteral("AreaBurnt"), {.decimals = 1, .scale = 100},
                QStringLiteral("Area of cane burnt during harvest (%):"));
    Number(b, "BurningEF");
    Number(b, "TrashYield");
    laTotalEmissionsBurning =
        AddSubtotal(b, QStringLiteral("laTotalEmissionsBurning"), QStringLiteral("Emissions from burning:"))
            .Editor<QLabel>();
    b.End();

    paFarming = b.BeginGroup(QStringLiteral("paFarming"), QStringLiteral("Farming inputs"));
    b.Table({.name = QStringLiteral("Fertilisers"), .caption = QStringLiteral("Fertilisers:")});
    laTotalFertilisersEmm =
        AddSubtotal(b, QStringLiteral("laTotalFertilisersEmm"), QStringLiteral("Emissions from fertilisers:"))
            .Editor<QLabel>();
    Number(b, "N2OEmissionsRate");
    // Kept as a whole row so RefreshCultivationLayout can hide the N2O subtotal together with its
    // caption.
    FTotalN2O = AddSubtotal(b, QStringLiteral("laTotalN2OEmissionsRateEmm"), QStringLiteral("Emissions of N2O:"));
    laTotalN2OEmissionsRateEmm = FTotalN2O.Editor<QLabel>();
    Number(b, "Pesticide");
    Number(b, "PesticideEF");
    laTotalPesticideEmm =
        AddSubtotal(b, QStringLiteral("laTotalPesticideEmm"), QStringLiteral("Emissions from pesticides:"))
            .Editor<QLabel>();
    b.End();

    paFuelInfo = b.BeginGroup(QStringLiteral("paFuelInfo"), QStringLiteral("On-farm fuel use"));
    b.Table({.name = QStringLiteral("Fuelperhectares"), .caption = QStringLiteral("Fuel used per hectare:")});
    laTotalFuelperhectares =
        AddSubtotal(b, QStringLiteral("laTotalFuelperhectares"), QStringLiteral("Emissions from fuel use:"))
            .Editor<QLabel>();
    b.End();

    paOtherInput = b.BeginGroup(QStringLiteral("paOtherInput"), QStringLiteral("Other inputs"));
    b.Table({.name = QStringLiteral("OtherInputs"), .caption = QStringLiteral("Other inputs:")});
    laTotalOtherInputs =
        AddSubtotal(b, QStringLiteral("laTotalOtherInputs"), QStringLiteral("Emissions from other inputs:"))
            .Editor<QLabel>();
    b.End();

    BuildLandUse(b);

    // Reset to default value on a cultivation or land-use radio button.
    connect(me__ResetToDefault, &QAction::triggered, this, &TfmCrop::ResetRadioToDefault);
    // Each of the six radios remembers itself in FPopupControl before the menu opens.
    // ResetRadioToDefault reads FPopupControl to tell which calculation-type property to reset.
    for (QRadioButton *radio : {rbNUTS2CultImpactByGHGcalc, rbNUTS2CultImpactByLookup, rbNUTS2CultImpactByAverages,
                                rb__R09LUCalcTypeNoChange, rb__R09LUCalcTypeActual, rb__R09LUCalcTypeRED09Calc}) {
        radio->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(radio, &QWidget::customContextMenuRequested, this, [this, radio](const QPoint &at) {
            FPopupControl = radio;
            popupValue->popup(radio->mapToGlobal(at));
        });
    }
}

// Each radio is given its TCultImpactCalcType value. The click handler reads that value back with
// Tag and writes it to the element.
void TfmCrop::BuildCultivation(TFormBuilder &b)
{
    paNUTS2Choice = b.BeginGroup(QStringLiteral("paNUTS2Choice"), QStringLiteral("Cultivation emissions"));
    rbNUTS2CultImpactByGHGcalc =
        b.Radio(QStringLiteral("rbNUTS2CultImpactByGHGcalc"), QStringLiteral("Use actual data for cultivation"),
                int(TCultImpactCalcType::ByGHGcalc));
    rbNUTS2CultImpactByLookup =
        b.Radio(QStringLiteral("rbNUTS2CultImpactByLookup"), QStringLiteral("Use ITL2 cultivation emissions"),
                int(TCultImpactCalcType::ByLookup));
    // Editable inputs. Refresh shows them only when the element reports NUTS2 as not applicable,
    // and shows the read-only lookup rows otherwise.
    FNUTS2Rows[0] = Number(b, "NUTS2CropYield");
    FNUTS2Rows[1] = Number(b, "NUTS2CultImpact");
    enNUTS2lookupCropYield = b.Make<TNumericEdit>(QStringLiteral("enNUTS2lookupCropYield"));
    enNUTS2lookupCultImpact = b.Make<TNumericEdit>(QStringLiteral("enNUTS2lookupCultImpact"));
    // The lookup values come from the upstream chain, so their editors are read-only but can still
    // take focus by click, e.g. for copying.
    for (TNumericEdit *lookup : {enNUTS2lookupCropYield, enNUTS2lookupCultImpact}) {
        ApplyNumericSettings(lookup, {.decimals = 3});
        lookup->setReadOnly(true);
        lookup->setFocusPolicy(Qt::ClickFocus);
        // The width fits twelve zero digits plus two average character widths of margin, whatever
        // the font.
        lookup->setFixedWidth(lookup->fontMetrics().horizontalAdvance(QString(12, u'0')) +
                              2 * lookup->fontMetrics().averageCharWidth());
    }
    laUnitNUTS2lookupCropYield = b.Make<QLabel>(QStringLiteral("laUnitNUTS2lookupCropYield"));
    laUnitNUTS2lookupCultImpact = b.Make<QLabel>(QStringLiteral("laUnitNUTS2lookupCultImpact"));
    FNUTS2LookupRows[0] = b.Row(QStringLiteral("la__NUTS2lookupCropYield"), QStringLiteral("ITL2 Crop yield:"),
                                {enNUTS2lookupCropYield, laUnitNUTS2lookupCropYield});
    FNUTS2LookupRows[1] = b.Row(QStringLiteral("la__NUTS2lookupCultImpact"), QStringLiteral("ITL2 cultivation impact:"),
                                {enNUTS2lookupCultImpact, laUnitNUTS2lookupCultImpact});
    // Shown only when the lookup choice is active (RefreshCultivationLayout).
    FTotalByLookup =
        AddSubtotal(b, QStringLiteral("laTotalNUTS2CultImpactByLookup"), QStringLiteral("Cultivation emissions:"));
    laTotalNUTS2CultImpactByLookup = FTotalByLookup.Editor<QLabel>();
    rbNUTS2CultImpactByAverages =
        b.Radio(QStringLiteral("rbNUTS2CultImpactByAverages"), QStringLiteral("Use regional averages"),
                int(TCultImpactCalcType::ByAverages));
    FAverageRows[0] = Number(b, "RegionalAverageCropYield");
    FAverageRows[1] = Number(b, "RegionalAverageCultImpact");
    FTotalByAverage =
        AddSubtotal(b, QStringLiteral("laTotalNUTS2CultImpactByAVG"), QStringLiteral("Cultivation emissions:"));
    laTotalNUTS2CultImpactByAVG = FTotalByAverage.Editor<QLabel>();
    b.End();
    // clicked fires only on a user click, not on setChecked. Setting the radios in ReloadAll
    // therefore writes nothing back to the element.
    for (QRadioButton *radio : {rbNUTS2CultImpactByGHGcalc, rbNUTS2CultImpactByLookup, rbNUTS2CultImpactByAverages})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { CultivationRadioClick(radio); });
}

void TfmCrop::BuildLandUse(TFormBuilder &b)
{
    paLandUseValue = b.BeginGroup(QStringLiteral("paLandUseValue"), QStringLiteral("Land use change"));
    rb__R09LUCalcTypeNoChange =
        b.Radio(QStringLiteral("rb__R09LUCalcTypeNoChange"),
                QStringLiteral("No change in land use or land carbon stock"), int(TLandUseCalcType::NoChange));
    rb__R09LUCalcTypeActual =
        b.Radio(QStringLiteral("rb__R09LUCalcTypeActual"),
                QStringLiteral("Use actual data for land use change emissions:"), int(TLandUseCalcType::Actual));
    // Editable only when the Actual radio is checked. Its caption is hidden while the 2011
    // cascades are shown.
    FLandUseChangeImpactRow = Number(b, "LandUseChangeImpact", QStringLiteral("Emissions from land use:"));
    rb__R09LUCalcTypeRED09Calc =
        b.Radio(QStringLiteral("rb__R09LUCalcTypeRED09Calc"),
                QStringLiteral("Use the default methodology to calculate emissions from land use change"),
                int(TLandUseCalcType::RED09Calc));
    b.End();
    for (QRadioButton *radio : {rb__R09LUCalcTypeNoChange, rb__R09LUCalcTypeActual, rb__R09LUCalcTypeRED09Calc})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { LandUseRadioClick(radio); });

    paLandCalculation =
        b.BeginGroup(QStringLiteral("paLandCalculation"), QStringLiteral("Additional information on land use"));
    // Every field built from here up to the next OnChange routes its changes through
    // cbR09ComboChange. That handler stores the value first and then refills the cascades.
    b.OnChange([this](QWidget *combo) { cbR09ComboChange(combo); });
    b.Field({.name = QStringLiteral("R09LUClimateRegion"),
             .editor = TEditorKind::Combo,
             .caption = QStringLiteral("Climate region:")});
    b.Field({.name = QStringLiteral("R09LUSoilType"),
             .editor = TEditorKind::Combo,
             .caption = QStringLiteral("Soil type:")});
    const TFieldRow domain = b.Field(
        {.name = QStringLiteral("R09LUDomain"), .editor = TEditorKind::Combo, .caption = QStringLiteral("Domain:")});
    cbR09LUDomain = domain.Editor<QComboBox>();
    // Tag 4 is below 100, so a domain change refills both sides from level 4: the ecological zone
    // and continent lists. The domain is one of the continent lookup's keys.
    SetTag(cbR09LUDomain, 4);
    laNotApplicableR09LUDomain = NotApplicableLabel(domain, QStringLiteral("laNotApplicableR09LUDomain"));
    // The reference side is FSides[0] and the actual side is FSides[1]. CascadeIndex and
    // RefillLandUse rely on this order.
    BuildCascade(b, false);
    BuildCascade(b, true);
    // Later fields go back to the plain change handler.
    b.OnChange([this](QWidget *control) { OnDetailValueChange(control); });
    b.End();
    laTotalLandUseEmm =
        AddSubtotal(b, QStringLiteral("laTotalLandUseEmm"), QStringLiteral("Emissions from land use change:"))
            .Editor<QLabel>();
}

// Builds one side's column: a bold heading, the land-use combo, the land-use type, the remaining
// cascade slots and a carbon-stock label. Reference tags are 101 to 105; the actual side adds 100,
// e.g. its management combo is 202.
void TfmCrop::BuildCascade(TFormBuilder &b, bool actual)
{
    const QString side = SideName(actual);
    auto *heading = b.Label(QStringLiteral("laHeading") + side,
                            actual ? QStringLiteral("Current land use") : QStringLiteral("Land use in January 2008"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    TCascadeSide &s = FSides[actual ? 1 : 0];
    auto combo = [&](const QString &property, const char *caption, int tag, QLabel **notApplicable) {
        const TFieldRow row =
            b.Field({.name = property + side, .editor = TEditorKind::Combo, .caption = QLatin1String(caption)});
        auto *box = row.Editor<QComboBox>();
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Keeps the combos at least 16 characters wide however long their items are.
        box->setMinimumContentsLength(16);
        if (tag > 0)
            SetTag(box, actual ? tag + 100 : tag);
        if (notApplicable)
            *notApplicable = NotApplicableLabel(row, QStringLiteral("laNotApplicable") + property + side);
        return box;
    };
    s.combos[csLandUse] = combo(QLatin1String(kCascade[csLandUse].property), kCascade[csLandUse].caption, 101, nullptr);
    // The land-use type takes tag 105 (205 on the actual side), the same level as the ecological
    // zone. A change to it therefore refills only from level 5, which is just the continent list.
    s.landUseType = combo(QStringLiteral("R09LULandUseType"), "Land use type:", 105, &s.landUseTypeNotApplicable);
    // Starts after the land-use slot, which was added above without a not-applicable label.
    for (int slot = csManagement; slot < csCount; ++slot)
        s.combos[size_t(slot)] = combo(QLatin1String(kCascade[slot].property), kCascade[slot].caption,
                                       kCascade[slot].refTag, &s.notApplicable[slot]);
    s.carbonStock = b.Make<QLabel>(QStringLiteral("laCarbonStock") + side);
    b.Row(QStringLiteral("la__CarbonStockCaption") + side, QStringLiteral("Carbon stock:"), {s.carbonStock});
}

// Adds a three-decimal number field for a property of the element given to the constructor.
TFieldRow TfmCrop::Number(TFormBuilder &b, const char *name, const QString &caption)
{
    return NumberField(b, FBuildElement, QLatin1String(name), {.decimals = 3}, caption);
}

// ---------------------------------------------------------------------------
// Showing and reloading

void TfmCrop::FormShown()
{
    // Cane burning applies only to the CropProduction2 kind. The UK scheme names regions ITL2, and
    // other schemes name them NUTS2.
    paSugarCane->setVisible(FElement->Kind() == TKind::CropProduction2);
    const bool uk = Scheme() == stUK;
    rbNUTS2CultImpactByGHGcalc->setText(uk ? QStringLiteral("Use actual data for cultivation")
                                           : QStringLiteral("Use the RED cultivation GHG emission calculations"));
    rbNUTS2CultImpactByLookup->setText(uk ? QStringLiteral("Use ITL2 cultivation emissions")
                                          : QStringLiteral("Use NUTS2 cultivation emissions"));
    FNUTS2LookupRows[0].label->setText(uk ? QStringLiteral("ITL2 Crop yield:") : QStringLiteral("NUTS2 Crop yield:"));
    FNUTS2LookupRows[1].label->setText(uk ? QStringLiteral("ITL2 cultivation impact:")
                                          : QStringLiteral("NUTS2 cultivation impact:"));
}

TVYKList *TfmCrop::ListProperty(const QString &name) const
{
    // Gives null when there is no element or the property is not a list.
    return FElement ? dynamic_cast<TVYKList *>(FElement->FindProperty(name)) : nullptr;
}

int TfmCrop::ListIndex(const QString &name) const
{
    // Gives -1 when the list property is absent.
    const TVYKList *list = ListProperty(name);
    return list ? list->ItemIndex() : -1;
}

void TfmCrop::ReloadAll()
{
    // Elements that are not crop productions get only the base reload.
    auto *crop = dynamic_cast<TElemCropProduction *>(FElement);
    if (!crop) {
        TfmModuleForm::ReloadAll();
        return;
    }
    {
        // The guard makes the combo and radio handlers return while this block sets widgets. It
        // ends before the base reload below.
        auto updating = FBinding.Updating();
        // The reference land-use list is narrowed by the chain's land use except for bioliquids
        // generator companies. For those, FillListCombo shows the full list.
        FFilterRefLandUse = CompanyTypeOf(crop) != ctBioliquidsGenerator;
        TDefVersion *version = crop->DefaultsVersion();
        const int m = Methodology();
        // Cleared on each reload, so indices from an earlier chain do not outlive it when there is
        // no upstream chain.
        FChainLandUseIndex = -1;
        FChainFeedstockIndex = -1;
        FLandUseCategories = TLandUseIndices();
        // Gives null for every lookup when the element has no defaults version. match in
        // RefillLandUse then leaves the allowed lists empty.
        auto lookup = [version](const char *ident) {
            return version ? version->Lookups->LookupByIdent(QLatin1String(ident)) : nullptr;
        };
        FLU3011052R09LU = lookup("LU3011052R09LU");
        FFeedsk2R09LU = lookup("Feedsk2R09LU");
        FR09LU2R09CropManagement = lookup("R09LU2R09CropManagement");
        FR09CropManagement2R09CropInput = lookup("R09CropManagement2R09CropInput");
        FR09LU2R09EcoZone = lookup("R09LU2R09EcoZone");
        FR09LU2R09Continent = lookup("R09LU2R09Continent");
        // The regional cultivation and land-use choices of the 2011 methodology.
        if (m >= mtRedReady2011) {
            const TCultImpactCalcType calcType = crop->CultImpactCalcType();
            rbNUTS2CultImpactByGHGcalc->setChecked(calcType == TCultImpactCalcType::ByGHGcalc);
            rbNUTS2CultImpactByLookup->setChecked(calcType == TCultImpactCalcType::ByLookup);
            rbNUTS2CultImpactByAverages->setChecked(calcType == TCultImpactCalcType::ByAverages);
            // The lookup rows borrow the base unit names of the regional-average properties.
            for (auto [label, name] : {std::pair{laUnitNUTS2lookupCropYield, "RegionalAverageCropYield"},
                                       std::pair{laUnitNUTS2lookupCultImpact, "RegionalAverageCultImpact"}})
                if (auto *p = dynamic_cast<TVYKfloatWithUnit *>(crop->FindProperty(QLatin1String(name))))
                    label->setText(p->Unit()->BaseUnitName());
            const TLandUseCalcType landUseType = crop->LandUseCalcType();
            rb__R09LUCalcTypeNoChange->setChecked(landUseType == TLandUseCalcType::NoChange);
            rb__R09LUCalcTypeActual->setChecked(landUseType == TLandUseCalcType::Actual);
            rb__R09LUCalcTypeRED09Calc->setChecked(landUseType == TLandUseCalcType::RED09Calc);
            if (version)
                TElemCropProduction::LandUseCategoryIndices(version->Maps, FLandUseCategories);
            // Only with an upstream chain are its land use and feedstock read and both cascades
            // refilled from level 0.
            if (TElemFuelChain *chain = crop->UpstreamChain()) {
                FChainLandUseIndex = chain->LandUse301105->ItemIndex();
                FChainFeedstockIndex = chain->FeedstockType->ItemIndex();
                RefillRefLandUse(0);
                RefillActLandUse(0);
            }
        }
        // Forgets the last laid-out calculation type, so the next Refresh reapplies
        // RefreshCultivationLayout.
        FShownCalcType.reset();
    }
    TfmModuleForm::ReloadAll();
}

// ---------------------------------------------------------------------------
// The cascades

void TfmCrop::RefillRefLandUse(int level)
{
    RefillLandUse(false, level);
}

void TfmCrop::RefillActLandUse(int level)
{
    RefillLandUse(true, level);
}

void TfmCrop::RefillLandUse(bool actual, int level)
{
    // Levels above 5 refill nothing. Level 5 refills only the continent list, which is rebuilt at
    // every level.
    TDefVersion *version = FElement ? FElement->DefaultsVersion() : nullptr;
    if (!version || level > 5)
        return;
    const QString side = SideName(actual);
    const TCascadeSide &s = FSides[actual ? 1 : 0];
    // Each side owns csCount consecutive lists in FAllowedIndices: the reference side from 0 and
    // the actual side from csCount. This is the same layout CascadeIndex returns, so FillListCombo
    // finds the side's lists.
    QList<int> *allowed = &FAllowedIndices[size_t(actual ? csCount : 0)];
    TDefMaps *maps = version->Maps;
    auto match = [maps](const TDefLookup *lookup, const char *result, const QStringList &keys, const QList<int> &wanted,
                        QList<int> &into) {
        // The list is cleared first, so a missing lookup leaves no allowed items.
        into.clear();
        if (lookup)
            lookup->MatchingResults(maps, QLatin1String(result), keys, wanted, into);
    };
    auto refill = [&](int slot) {
        if (TVYKList *property = ListProperty(QLatin1String(kCascade[slot].property) + side))
            FillListCombo(property, s.combos[size_t(slot)], version);
    };
    // The index of the side's choice; -2 (matching only rows open to any
    // item) when it is not among the allowed ones.
    auto checked = [&](int slot, bool filtered) {
        const int index = ListIndex(QLatin1String(kCascade[slot].property) + side);
        return filtered && !allowed[slot].contains(index) ? -2 : index;
    };

    // The actual side is always filtered. The reference side is filtered only when
    // FFilterRefLandUse is set, and otherwise its land-use choice is used unchecked.
    const bool filterLandUse = actual || FFilterRefLandUse;
    if (level <= 0) {
        // The actual land use follows the chain's feedstock type, and the reference land use
        // follows the chain's land use.
        if (actual)
            match(FFeedsk2R09LU, "R09LULandUse", {QStringLiteral("FeedstockType")}, {FChainFeedstockIndex},
                  allowed[csLandUse]);
        else if (FFilterRefLandUse)
            match(FLU3011052R09LU, "R09LULandUse", {QStringLiteral("LandUse301105")}, {FChainLandUseIndex},
                  allowed[csLandUse]);
        refill(csLandUse);
    }
    const int landUse = checked(csLandUse, filterLandUse);
    // Each step below is keyed by the choice above it. Level 3 (the crop input) has no step of its
    // own, so refilling from 3 rebuilds the zone and continent lists. For example, a change to the
    // actual management combo (tag 202) gives level 2 and rebuilds the input, zone and continent
    // lists.
    if (level <= 1) {
        match(FR09LU2R09CropManagement, "R09LUCropManagement", {QStringLiteral("R09LULandUse")}, {landUse},
              allowed[csManagement]);
        refill(csManagement);
    }
    const int management = checked(csManagement, true);
    if (level <= 2) {
        match(FR09CropManagement2R09CropInput, "R09LUCropInput", {QStringLiteral("R09LUCropManagement")}, {management},
              allowed[csInput]);
        refill(csInput);
    }
    if (level <= 4) {
        match(FR09LU2R09EcoZone, "R09LUEcologicalZone", {QStringLiteral("R09LULandUse")}, {landUse}, allowed[csZone]);
        refill(csZone);
    }
    const int zone = checked(csZone, true);
    // The domain has no allowed list and is passed as stored.
    const int domain = ListIndex(QStringLiteral("R09LUDomain"));
    // The continent needs all three keys, so it is recomputed whatever the level.
    match(FR09LU2R09Continent, "R09LUContinent",
          {QStringLiteral("R09LULandUse"), QStringLiteral("R09LUDomain"), QStringLiteral("R09LUEcologicalZone")},
          {landUse, domain, zone}, allowed[csContinent]);
    refill(csContinent);
}

int TfmCrop::CascadeIndex(const QComboBox *combo) const
{
    // Reference slots map to 0 to csCount-1 and actual slots to csCount plus the slot. Other
    // combos, such as the land-use type, domain, climate and soil, give -1.
    for (int side = 0; side < 2; ++side)
        for (int slot = 0; slot < csCount; ++slot)
            if (FSides[side].combos[size_t(slot)] == combo)
                return side * csCount + slot;
    return -1;
}

void TfmCrop::FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version)
{
    if (!property || !combo)
        return;
    // The in-place editors of the tables fill as everywhere else.
    if (FBinding.FindBinding(combo).role != TBindingRole::Editor) {
        TfmModuleForm::FillListCombo(property, combo, version);
        return;
    }
    // Disabled while it refills. It is enabled again only if at least one item was added.
    combo->setEnabled(false);
    // -1 when there is no version.
    const int m = version ? version->Methodology() : -1;
    const int cascade = CascadeIndex(combo);
    TPickItems items;
    // The allowed indices narrow the list only where the methodology computes land-use change.
    // They are not used for the unfiltered reference land use (cascade index csLandUse), whose
    // allowed list RefillLandUse never fills.
    if (LandUseChangeComputed(m) && cascade >= 0 && !(cascade == csLandUse && !FFilterRefLandUse))
        property->FillPickListByIndices(items, version, 0, FAllowedIndices[size_t(cascade)]);
    else
        property->FillPickList(items, version);
    // From the RED-compliant methodology on, the unknown item shows as "-".
    if (m >= mtRedCompliant)
        ReplaceUnknownItem(&items, QStringLiteral("-"));
    FillCombo(combo, items);
    if (!items.isEmpty()) {
        FitComboDropDownWidth(combo);
        const int index = property->ItemIndexIn(version);
        // findData gives -1 when the stored item is not among the allowed ones, and
        // setCurrentIndex(-1) then leaves no item selected.
        if (index >= 0)
            combo->setCurrentIndex(combo->findData(index));
    }
    combo->setEnabled(combo->count() > 0);
}

void TfmCrop::cbR09ComboChange(QWidget *sender)
{
    if (FBinding.IsUpdating() || !FElement)
        return;
    OnDetailValueChange(sender);
    const int tag = Tag(sender);
    // Tags above 200 are actual-side combos, e.g. 201 refills the actual side from level 1. Tags
    // 101 to 200 are reference-side combos, e.g. 102 refills the reference side from level 2. The
    // domain's tag 4 refills both sides from level 4.
    if (tag > 200) {
        RefillActLandUse(tag - 200);
    } else if (tag <= 100) {
        RefillRefLandUse(tag);
        RefillActLandUse(tag);
    } else {
        RefillRefLandUse(tag - 100);
    }
}

// ---------------------------------------------------------------------------
// Radio buttons

void TfmCrop::CultivationRadioClick(QRadioButton *sender)
{
    ChooseCalcType(QStringLiteral("NUTS2CultImpactCalcType"), Tag(sender));
}

void TfmCrop::LandUseRadioClick(QRadioButton *sender)
{
    ChooseCalcType(QStringLiteral("R09LUCalcType"), Tag(sender));
}

void TfmCrop::ChooseCalcType(const QString &property, int value)
{
    // Ignored while ReloadAll sets the radios, and when there is no element.
    if (FBinding.IsUpdating() || !FElement)
        return;
    TVYKProperty *type = FElement->FindProperty(property);
    if (!type)
        return;
    type->SetDisplayValue(value);
    // The person's choice, not an accepted default any more.
    type->SetDefaultAccepted(false);
    // Properties that depend on the calculation type are refreshed before the whole form refreshes
    // with warnings on.
    FBinding.RefreshDependents(type);
    FElement->SetModified();
    FBinding.Refresh(true);
}

void TfmCrop::ResetRadioToDefault()
{
    // FPopupControl is set only when a radio's context menu opens. Without one there is nothing to
    // reset.
    if (FBinding.IsUpdating() || !FElement || !FPopupControl)
        return;
    QString property;
    if (FPopupControl == rbNUTS2CultImpactByGHGcalc || FPopupControl == rbNUTS2CultImpactByLookup ||
        FPopupControl == rbNUTS2CultImpactByAverages)
        property = QStringLiteral("NUTS2CultImpactCalcType");
    else if (FPopupControl == rb__R09LUCalcTypeNoChange || FPopupControl == rb__R09LUCalcTypeActual ||
             FPopupControl == rb__R09LUCalcTypeRED09Calc)
        property = QStringLiteral("R09LUCalcType");
    TVYKProperty *type = property.isEmpty() ? nullptr : FElement->FindProperty(property);
    if (!type)
        return;
    type->ResetToDefault();
    // The buttons show the choice the property now holds.
    ReloadAll();
}

// ---------------------------------------------------------------------------
// Refresh

void TfmCrop::Refresh(TfmAncestor &binding, bool warnings)
{
    // The base refresh runs first, and the crop-specific parts follow for crop elements only.
    TfmModuleForm::Refresh(binding, warnings);
    auto *crop = dynamic_cast<TElemCropProduction *>(FElement);
    if (!crop)
        return;
    const int m = Methodology();
    // The regional cultivation choice, the land-use radios and the cascades exist only from the
    // 2011 methodology on.
    const bool cascades = m >= mtRedReady2011;
    paLandCalculation->setVisible(cascades);
    for (QRadioButton *radio : {rb__R09LUCalcTypeNoChange, rb__R09LUCalcTypeActual, rb__R09LUCalcTypeRED09Calc})
        radio->setVisible(cascades);
    paNUTS2Choice->setVisible(cascades);
    FLandUseChangeImpactRow.label->setVisible(!cascades);

    const bool notApplicable = crop->NUTS2NotApplicable();
    for (const TFieldRow &row : FNUTS2Rows)
        row.SetVisible(notApplicable);
    for (const TFieldRow &row : FNUTS2LookupRows)
        row.SetVisible(!notApplicable);

    TExtended yield = 0;
    if (cascades) {
        TExtended lookupImpact = 0, lookupYield = 0;
        const bool looked = crop->ChainNUTS2Values(lookupImpact, lookupYield);
        enNUTS2lookupCultImpact->SetValue(double(lookupImpact));
        enNUTS2lookupCropYield->SetValue(double(lookupYield));
        // Lookup can be chosen when NUTS2 does not apply or the chain gave lookup values.
        rbNUTS2CultImpactByLookup->setEnabled(notApplicable || looked);

        TExtended impact = 0;
        // Gives the yield used below for the land-use change subtotal per tonne. Before 2011 the
        // crop-yield property is used instead.
        crop->CultivationValues(impact, yield);

        const TLandUseCalcType landUseType = crop->LandUseCalcType();
        // SetPanelEnabled enables all children, so the next loop disables again any cascade list
        // left empty.
        SetPanelEnabled(paLandCalculation, landUseType == TLandUseCalcType::RED09Calc);
        // A cascade list that nothing matched stays disabled.
        for (auto *combo : paLandCalculation->findChildren<QComboBox *>())
            if (combo->count() == 0)
                combo->setEnabled(false);
        FLandUseChangeImpactRow.editor->setEnabled(landUseType == TLandUseCalcType::Actual);
        FLandUseChangeImpactRow.unitCombo->setEnabled(landUseType == TLandUseCalcType::Actual);

        const TCultImpactCalcType calcType = crop->CultImpactCalcType();
        // When NUTS2 does not apply, the subtotal shows the entered NUTS2 impact instead of the
        // computed cultivation impact.
        laTotalNUTS2CultImpactByLookup->setText(SubtotalText(
            notApplicable ? TExtended(crop->FindProperty(QStringLiteral("NUTS2CultImpact"))->AsFloat()) : impact, 3));
        laTotalNUTS2CultImpactByAVG->setText(
            SubtotalText(crop->FindProperty(QStringLiteral("RegionalAverageCultImpact"))->AsFloat(), 3));
        // The layout changes only when the calculation type changes, not on every refresh.
        if (calcType != FShownCalcType) {
            FShownCalcType = calcType;
            RefreshCultivationLayout(calcType);
        }
        RefreshLandUseNeeds();

        TExtended reference = 0, actual = 0;
        crop->CarbonStocks(reference, actual);
        const auto *impactUnit =
            dynamic_cast<TVYKfloatWithUnit *>(crop->FindProperty(QStringLiteral("LandUseChangeImpact")));
        const QString unit = impactUnit ? impactUnit->Unit()->UnitName(1, true) : QString();
        // Stocks are divided by 1000 and shown with two decimals and the land-use impact's unit
        // name, e.g. 45678 shows as "45.68" then the unit. With no unit the text ends in a space.
        FSides[0].carbonStock->setText(RoundedFloatToStr(reference / 1000, 2) + u' ' + unit);
        FSides[1].carbonStock->setText(RoundedFloatToStr(actual / 1000, 2) + u' ' + unit);
    } else {
        yield = crop->CropYieldProp()->AsFloat();
    }

    RefreshSummary();
    laTotalFertilisersEmm->setText(SubtotalText(crop->FertiliserEmissions(), 3));
    laTotalFuelperhectares->setText(SubtotalText(crop->FuelEmissions(), 3));
    laTotalPesticideEmm->setText(SubtotalText(crop->PesticideEmissions(), 3));
    laTotalOtherInputs->setText(SubtotalText(crop->OtherInputEmissions(), 3));
    laTotalLandUseEmm->setText(SubtotalText(crop->LandUseChangePerTonne(yield), 3));
    laTotalN2OEmissionsRateEmm->setText(SubtotalText(crop->N2OEmissions(), 3));
    if (auto *cane = dynamic_cast<TElemCropProduction2 *>(crop))
        laTotalEmissionsBurning->setText(SubtotalText(cane->CaneBurningEmissions(), 2));
    RefreshAccuracyPanel();
}

void TfmCrop::RefreshCultivationLayout(TCultImpactCalcType calcType)
{
    // Only the actual-data choice enables the input panels, the crop-yield row and the N2O
    // subtotal. The average rows are editable only for the averages choice.
    const bool calculated = calcType == TCultImpactCalcType::ByGHGcalc;
    const bool averages = calcType == TCultImpactCalcType::ByAverages;
    for (QWidget *panel : {paFarming, paOtherInput, paFuelInfo, paSugarCane})
        SetPanelEnabled(panel, calculated);
    FTotalByLookup.SetVisible(calcType == TCultImpactCalcType::ByLookup);
    FTotalByAverage.SetVisible(averages);
    for (QWidget *control :
         {static_cast<QWidget *>(FCropYieldRow.label), FCropYieldRow.editor,
          static_cast<QWidget *>(FCropYieldRow.unitCombo), static_cast<QWidget *>(FCropYieldRow.warningImage)})
        control->setEnabled(calculated);
    FTotalN2O.SetVisible(calculated);
    for (const TFieldRow &row : FAverageRows) {
        row.editor->setEnabled(averages);
        row.unitCombo->setEnabled(averages);
    }
}

void TfmCrop::RefreshLandUseNeeds()
{
    // The climate region is shared by both sides. Each side's own land use decides, through
    // LandUseNeeds, which of its combos are needed.
    const int climate = ListIndex(QStringLiteral("R09LUClimateRegion"));
    bool domainNeeded = false;
    for (int side = 0; side < 2; ++side) {
        const TCascadeSide &s = FSides[side];
        TLandUseNeedFlags needs;
        const bool typeNeeded = TElemCropProduction::LandUseNeeds(
            FLandUseCategories, ListIndex(QStringLiteral("R09LULandUse") + SideName(side == 1)), climate, needs);
        // The domain is a single combo, shown if either side needs it.
        domainNeeded = domainNeeded || needs.Domain;
        // Each combo that is not needed is replaced by its "Not applicable" label.
        auto show = [](QComboBox *combo, QLabel *notApplicable, bool needed) {
            combo->setVisible(needed);
            notApplicable->setVisible(!needed);
        };
        show(s.landUseType, s.landUseTypeNotApplicable, typeNeeded);
        // The management and input combos share one flag and are shown or hidden together.
        show(s.combos[csManagement], s.notApplicable[csManagement], needs.CropManagementAndInput);
        show(s.combos[csInput], s.notApplicable[csInput], needs.CropManagementAndInput);
        show(s.combos[csZone], s.notApplicable[csZone], needs.EcologicalZone);
        show(s.combos[csContinent], s.notApplicable[csContinent], needs.Continent);
    }
    cbR09LUDomain->setVisible(domainNeeded);
    laNotApplicableR09LUDomain->setVisible(!domainNeeded);
}
