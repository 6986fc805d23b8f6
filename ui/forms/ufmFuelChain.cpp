/*
 * Builds and drives the fuel chain editor. The constructor lays out the detail groups, the
 * accuracy-level panel and the compliance indicators, then sets the chain. On the first show not
 * sent by the window system, LayOut hides rows once by methodology and scheme; Refresh then
 * re-enables, relabels and recolours the form after every change. Key choices go through
 * DetailChanged, which stores the value, refills dependent combos and re-applies defaults.
 * FillListCombo narrows items with filters that read FAllowedCountries and FAllowedProcesses, so
 * RefreshAllowedLists must rebuild those lists before a refill. The accuracy combo is bound to no
 * property, so its change, reset and bold font are handled here.
 */
#include "ufmFuelChain.h"

#include "BoundWidgets.h"
#include "ComplianceTips.h"
#include "FormBuilder.h"
#include "FormRoutines.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemProject.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"
#include "udmMarlo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Items of the yes/no questions. The dash entry also replaces the unknown item in FillListCombo
// from mtRedCompliant on.
const QStringList YesNoItems = {QStringLiteral("-"), QStringLiteral("no"), QStringLiteral("yes"),
                                QStringLiteral("n/a")};
const QStringList LevelItems = {QStringLiteral("None"), QStringLiteral("Qualifying Standard"),
                                QStringLiteral("Vantor Meta-Standard")};

// Background colours of the compliance indicators: green when a check passes, red when it fails.
const QColor IndicatorRed(234, 55, 55);
const QColor IndicatorGreen(131, 205, 40);

// A chain drawn by hand: no default-chain template has its modules, so no
// template fixes its feedstock or narrows its countries and processes, and
// the person names them.
bool DrawnByHand(TElemFuelChain *chain, TDefVersion *version)
{
    // A chain without modules is never called drawn by hand; callers test HasNoModules separately.
    // Otherwise the chain counts as drawn by hand when asking column 0 with an all -1 key over its
    // module tags returns 0.
    if (!version || chain->HasNoModules())
        return false;
    TPickItems items;
    return version->Chains->FillFilterItemsForModules(0, {-1, -1, -1, -1},
                                                      version->Maps->MapByIdent(QStringLiteral("FuelTypeProduced")),
                                                      chain->ModuleTagList(), &items) == 0;
}

// A combo left without items is disabled, whatever else asks for it.
void EnableCombo(QComboBox *combo, bool enabled)
{
    combo->setEnabled(enabled && combo->count() > 0);
}

// The row of a field (its help label) in its form layout; a stacked
// question hides its editor row too.
void ShowRow(QLabel *label, bool visible)
{
    // findChild may find no label for a name; then nothing changes.
    if (!label)
        return;
    // Only rows of a QFormLayout can be hidden, so the label's parent must own that layout.
    auto *form = qobject_cast<QFormLayout *>(label->parentWidget()->layout());
    if (!form)
        return;
    form->setRowVisible(label, visible);
    // After Stack, the editor sits on a row of its own, found through stackedCell. Hiding only the
    // label row would leave the editor showing.
    if (auto *cell = qobject_cast<QWidget *>(label->property("stackedCell").value<QObject *>()))
        form->setRowVisible(cell, visible);
}

// A question too long for the label column: its text on a row of its own,
// the editor on the row below.
void Stack(const TFieldRow &row)
{
    // takeRow detaches the label and editor without deleting the widgets. Only the layout items
    // are freed, and each widget is added back as a full-width row.
    const QFormLayout::TakeRowResult taken = row.layout->takeRow(row.label);
    delete taken.labelItem;
    delete taken.fieldItem;
    row.layout->addRow(row.label);
    row.layout->addRow(row.cell);
    // ShowRow reads this property so it can hide the editor row together with its label.
    row.label->setProperty("stackedCell", QVariant::fromValue<QObject *>(row.cell));
}

void SetIndicator(QLabel *label, bool good)
{
    // The colour goes on the Window role. A label paints that role only with autoFillBackground,
    // which BuildIndicators sets.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, good ? IndicatorGreen : IndicatorRed);
    label->setPalette(palette);
}

} // namespace

// ---------------------------------------------------------------------------
// Texts

QString SchemeSiteLink(const TSchemeData &scheme)
{
    // The caption is HTML-escaped. With no URL it is returned as plain text. Otherwise both
    // caption and URL are escaped into an anchor, which laVoluntarySchemesNote opens through its
    // linkActivated handler.
    const QString caption = QString::fromUtf8(scheme.SiteCaption).toHtmlEscaped();
    const QString url = QString::fromUtf8(scheme.SiteURL);
    if (url.isEmpty())
        return caption;
    return QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\">") + caption +
           QStringLiteral("</a>");
}

// ---------------------------------------------------------------------------
// Creation

TfmFuelChain::TfmFuelChain(TElement *element) : FChain(dynamic_cast<TElemFuelChain *>(element))
{
    // SetElement comes last, after the detail, accuracy and indicator controls all exist.
    resize(680, 760);
    BuildDetails(element);
    BuildAccuracyPanel();
    BuildIndicators();
    SetElement(element);
}

void TfmFuelChain::BuildDetails(TElement *element)
{
    TFormBuilder b = DetailsBuilder(element);
    // Every bound field's change goes to DetailChanged, which routes the key choices to their
    // handlers.
    b.OnChange([this](QWidget *control) { DetailChanged(control); });
    auto combo = [&b](const char *name, bool warning = false, const QStringList &items = {}) {
        return b.Field({.name = QLatin1String(name), .editor = TEditorKind::Combo, .warning = warning, .items = items});
    };
    auto edit = [&b](const char *name, const QString &caption = {}) {
        return b.Field({.name = QLatin1String(name), .editor = TEditorKind::Edit, .caption = caption});
    };

    // Kept so LayOut can hide the consignment-number row below mtRedCompliant.
    FBasicLayout = qobject_cast<QFormLayout *>(
        b.BeginGroup(QStringLiteral("paBasicData"), QStringLiteral("Basic data"))->layout());
    edit("Caption", QStringLiteral("Module description:"));
    b.Field({.name = QStringLiteral("Description"),
             .editor = TEditorKind::Memo,
             .caption = QStringLiteral("Details and links to verification evidence:"),
             .lines = 2});
    edit("InternalBatch");
    // The consignment number is read only and not bound. LayOut copies its text from the chain
    // once.
    edAdmConsigmntNoManual = b.Make<QLineEdit>(QStringLiteral("edAdmConsigmntNoManual"));
    edAdmConsigmntNoManual->setReadOnly(true);
    b.Row(QStringLiteral("la__AdmConsigmntNoManual"), QStringLiteral("Administrative consignment n°:"),
          {edAdmConsigmntNoManual});
    cbFuelTypeProduced = combo("FuelTypeProduced").Editor<QComboBox>();
    b.End();

    paCountry = b.BeginGroup(QStringLiteral("paCountry"), QStringLiteral("Country of origin"));
    cbCountryOrigin = combo("CountryOrigin").Editor<QComboBox>();
    cbNUTS2Region = combo("NUTS2Region").Editor<QComboBox>();
    // Made outside Field, so it has no property binding. Refresh sets its index from the RED
    // results, and its user changes reach DetailChanged through ConnectUserChange.
    rbNUTS2Compliant = b.Make<RadioGroup>(QStringLiteral("rbNUTS2Compliant"));
    rbNUTS2Compliant->SetItems({QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Unknown")});
    ConnectUserChange(rbNUTS2Compliant, this, [this](QWidget *control) { DetailChanged(control); });
    b.Row(QStringLiteral("la__NUTS2Compliant"), QStringLiteral("NUTS 2 region compliant:"), {rbNUTS2Compliant});
    cbCountryPurchase = combo("CountryPurchase").Editor<QComboBox>();
    b.End();

    paOtherFuel = b.BeginGroup(QStringLiteral("paOtherFuel"), QStringLiteral("Other fuel"));
    b.Field({.name = QStringLiteral("OtherFuelLHV"), .unit = true});
    b.Field({.name = QStringLiteral("OtherFuelDensity"), .unit = true, .numeric = {.decimals = 4}});
    b.End();

    paGeneral = b.BeginGroup(QStringLiteral("paGeneral"), QStringLiteral("General"));
    cbFeedstockType = combo("FeedstockType").Editor<QComboBox>();
    cbProcessType = combo("ProcessType").Editor<QComboBox>();
    b.Field({.name = QStringLiteral("TotalContributionMJWhenAlone"), .unit = true, .warning = true});
    b.End();

    grSustainabilityInformation =
        b.BeginGroup(QStringLiteral("grSustainabilityInformation"), QStringLiteral("Sustainability information"));
    cbStandard = combo("Standard").Editor<QComboBox>();
    rgEnvLevel = b.Field({.name = QStringLiteral("EnvLevel"), .editor = TEditorKind::Radios, .items = LevelItems})
                     .Editor<RadioGroup>();
    rgSocialLevel = b.Field({.name = QStringLiteral("SocialLevel"), .editor = TEditorKind::Radios, .items = LevelItems})
                        .Editor<RadioGroup>();
    cbVoluntaryScheme1 = combo("VoluntaryScheme1", true).Editor<QComboBox>();
    edit("CertificateNr");
    edit("SupplierName");
    b.End();

    paGHGdataType = b.BeginGroup(QStringLiteral("paGHGdataType"), QStringLiteral("Type of GHG data"));
    combo("GHGdataType");
    b.End();

    grOtherEuro2011 = b.BeginGroup(QStringLiteral("grOtherEuro2011"), QStringLiteral("Other information"));
    ckPlantInOperationOn080123 =
        b.Field({.name = QStringLiteral("PlantInOperationOn080123"), .editor = TEditorKind::Check}).Editor<QCheckBox>();
    ckEquivalenceTrading =
        b.Field({.name = QStringLiteral("EquivalenceTrading"), .editor = TEditorKind::Check}).Editor<QCheckBox>();
    cbPlantInOp = combo("PlantInOp", true).Editor<QComboBox>();
    // Stacked so the long question Refresh puts on this label for the Irish scheme fits.
    const TFieldRow soil = combo("SoilCarbonAccumulation", true, YesNoItems);
    Stack(soil);
    cbSoilCarbonAccumulation = soil.Editor<QComboBox>();
    b.End();

    paEndUse = b.BeginGroup(QStringLiteral("paEndUse"), QStringLiteral("End use"));
    cbEndUse = combo("EndUse").Editor<QComboBox>();
    b.End();

    grOtherEuro2011Irish = b.BeginGroup(QStringLiteral("grOtherEuro2011Irish"), QStringLiteral("Further information"));
    // Every further question carries a warning and is stacked. Combos get the yes/no items; other
    // editors get none.
    auto question = [&b](const char *name, const QString &text, TEditorKind kind = TEditorKind::Combo) {
        const TFieldRow row = b.Field({.name = QLatin1String(name),
                                       .editor = kind,
                                       .caption = text,
                                       .warning = true,
                                       .items = kind == TEditorKind::Combo ? YesNoItems : QStringList()});
        Stack(row);
        return row;
    };
    question("RestoredDegradedLand",
             QStringLiteral("Was the bonus of 29 gCO2eq/MJ claimed when calculating any annual emissions from carbon "
                            "stock changes caused by land-use change?  "));
    cbSupportConsignment =
        question("SupportConsignment", QStringLiteral("Was support provided for the production of the consignment?"))
            .Editor<QComboBox>();
    question("SupportConsignmentInfo", QStringLiteral("Please provide information on the type of support system:"),
             TEditorKind::Edit);
    cbElectricityRFNBO =
        question("ElectricityRFNBO",
                 QStringLiteral("Was the electricity used to produce RFNBOs compliant with the requirements of "
                                "Article 3 or 4 in Delegated Regulation 2023/1184 and were GHG emissions from the "
                                "production of RFNBOs calculated in accordance with Delegated Regulation 2023/1185?"
                                "\u201C"))
            .Editor<QComboBox>();
    b.End();

    paQuantities = b.BeginGroup(QStringLiteral("paQuantities"), QStringLiteral("Quantities"));
    b.Field({.name = QStringLiteral("FuelQuantity"), .unit = true, .warning = true});
    b.Field({.name = QStringLiteral("FuelQuantityOutput"), .unit = true});
    // What the UK scheme reports beside the quantities; nothing of its own yet.
    paFuelQuantityReported = b.BeginPanel(QStringLiteral("paFuelQuantityReported"));
    paFuelQuantityReported->setFixedHeight(0);
    b.End();
    b.End();

    paSchemes = b.BeginGroup(QStringLiteral("paSchemes"), QStringLiteral("Further voluntary schemes and land use"));
    cbVoluntaryScheme2 = combo("VoluntaryScheme2", true).Editor<QComboBox>();
    cbVoluntaryScheme3 = combo("VoluntaryScheme3", true).Editor<QComboBox>();
    // Starts empty. LayOut appends the scheme's site link once, and the link opens through
    // ShellOpen.
    laVoluntarySchemesNote = b.Label(QStringLiteral("laVoluntarySchemesNote"), QString());
    laVoluntarySchemesNote->setWordWrap(true);
    connect(laVoluntarySchemesNote, &QLabel::linkActivated, this, [](const QString &link) { ShellOpen(link); });
    cbLandUse301105 = combo("LandUse301105", true).Editor<QComboBox>();
    b.End();

    // One label column for all groups: the fields line up.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("Administrative consignment n°:")) + 8;
    for (QFormLayout *form : FDetails->findChildren<QFormLayout *>())
        for (int i = 0; i < form->rowCount(); ++i)
            if (QLayoutItem *item = form->itemAt(i, QFormLayout::LabelRole); item && item->widget())
                item->widget()->setFixedWidth(labelWidth);
}

void TfmFuelChain::BuildAccuracyPanel()
{
    // The base form's radios rbModuleAcc_3 to rbModuleAcc_6 are disabled and hidden. In their
    // place, three disabled radios show the chain's default level, and a combo makes the only
    // choice.
    auto *layout = qobject_cast<QVBoxLayout *>(paAccuracyLevel->layout());
    if (auto *label = paAccuracyLevel->findChild<QLabel *>(QStringLiteral("laAccuracyLevel")))
        label->setText(QStringLiteral("Default accuracy level for the chain:"));
    for (QRadioButton *radio : {rbModuleAcc_3, rbModuleAcc_4, rbModuleAcc_5, rbModuleAcc_6}) {
        radio->setEnabled(false);
        radio->hide();
    }
    // The default level shows; only the combo below chooses.
    auto *defaults = new QWidget(paAccuracyLevel);
    defaults->setObjectName(QStringLiteral("paDefaultAccuracyLevel"));
    auto *defaultsLayout = new QHBoxLayout(defaults);
    defaultsLayout->setContentsMargins(0, 0, 0, 0);
    int level = 0;
    // Each radio's object name follows the counter, giving rbModuleAcc0 to rbModuleAcc2. Refresh
    // checks the one that matches the default level.
    for (QRadioButton **radio : {&rbModuleAcc0, &rbModuleAcc1, &rbModuleAcc2}) {
        *radio = new QRadioButton(defaults);
        (*radio)->setObjectName(QStringLiteral("rbModuleAcc%1").arg(level++));
        (*radio)->setEnabled(false);
        defaultsLayout->addWidget(*radio);
    }
    defaultsLayout->addStretch(1);
    // Index 1 puts the default radios second in the panel, above the combo bar and check box that
    // are appended below.
    layout->insertWidget(1, defaults);
    auto *bar = new QWidget(paAccuracyLevel);
    bar->setObjectName(QStringLiteral("paChainAccuracyLevel"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Fuel chain Accuracy Level:"), bar);
    label->setObjectName(QStringLiteral("laChainAccuracyLevel"));
    cbModuleAccuracyLevel = new QComboBox(bar);
    cbModuleAccuracyLevel->setObjectName(QStringLiteral("cbModuleAccuracyLevel"));
    cbModuleAccuracyLevel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    barLayout->addWidget(label);
    barLayout->addWidget(cbModuleAccuracyLevel);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    ck__accLallDataInAllModulActual =
        new QCheckBox(QStringLiteral("All data reported in all modules are actual data"), paAccuracyLevel);
    ck__accLallDataInAllModulActual->setObjectName(QStringLiteral("ck__accLallDataInAllModulActual"));
    layout->addWidget(ck__accLallDataInAllModulActual);

    // Tab reaches the chain's level before the buttons, as it reads.
    QWidget *beforeButtons = bbReset->previousInFocusChain();
    setTabOrder(beforeButtons, cbModuleAccuracyLevel);
    setTabOrder(cbModuleAccuracyLevel, ck__accLallDataInAllModulActual);
    setTabOrder(ck__accLallDataInAllModulActual, bbReset);

    // activated fires only on a user's choice, not when the code sets the index, so filling the
    // combo stores no value.
    connect(cbModuleAccuracyLevel, &QComboBox::activated, this, &TfmFuelChain::AccuracyComboActivated);
    connect(ck__accLallDataInAllModulActual, &QCheckBox::clicked, this, &TfmFuelChain::AllDataActualClicked);
    // The combo binds to nothing: its reset is the form's own.
    cbModuleAccuracyLevel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The shared value popup serves this combo too. FPopupControl tells AccuracyResetToDefault
    // that a reset is meant for the combo.
    connect(cbModuleAccuracyLevel, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        FPopupControl = cbModuleAccuracyLevel;
        popupValue->popup(cbModuleAccuracyLevel->mapToGlobal(at));
    });
    // me__ResetToDefault serves every control, so the handler acts only when the popup was opened
    // on this combo.
    connect(me__ResetToDefault, &QAction::triggered, this, &TfmFuelChain::AccuracyResetToDefault);
    paAccuracyLevel->show();
}

void TfmFuelChain::BuildIndicators()
{
    // The indicators are placed in paTotals. SetIndicator colours them and Refresh sets their
    // tooltips.
    paREdReady = new QWidget(paTotals);
    paREdReady->setObjectName(QStringLiteral("paREdReady"));
    auto *layout = new QHBoxLayout(paREdReady);
    layout->setContentsMargins(0, 0, 0, 0);
    auto indicator = [this, layout](const char *name, const char *caption) {
        auto *label = new QLabel(QString::fromUtf8(caption), paREdReady);
        label->setObjectName(QLatin1String(name));
        label->setAutoFillBackground(true);
        // The minimum width is measured on the Biodiversity caption, so the shorter check labels
        // get at least that width.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("  Biodiversity  ")));
        label->setContentsMargins(2, 2, 6, 2);
        layout->addWidget(label);
        return label;
    };
    la__REDCompliant = indicator("la__REDCompliant", "  RED compliant (indicative)");
    la__REDReadyCstock = indicator("la__REDReadyCstock", "  C-stock");
    la__REDReadyBiodiversity = indicator("la__REDReadyBiodiversity", "  Biodiversity");
    la__REDReadyGHG = indicator("la__REDReadyGHG", "  GHG");
    layout->addStretch(1);
    paTotals->layout()->addWidget(paREdReady);
}

// ---------------------------------------------------------------------------
// Showing

int TfmFuelChain::Methodology() const
{
    TDefVersion *version = FChain ? FChain->DefaultsVersion() : nullptr;
    // With no chain or no defaults version, the methodology falls back to 0.
    return version ? version->Methodology() : 0;
}

void TfmFuelChain::showEvent(QShowEvent *event)
{
    // Layout runs once, on the first show not sent by the window system, and only when there is a
    // chain. The base handler runs afterwards, so the form shows already laid out.
    if (!event->spontaneous() && !FLaidOut && FChain) {
        FLaidOut = true;
        LayOut();
    }
    TfmSimpleModule::showEvent(event);
}

void TfmFuelChain::LayOut()
{
    // LayOut only ever runs once, so rows it hides stay hidden for the form's life. Whatever
    // changes with the values is handled in Refresh.
    const int m = Methodology();
    const bool bioliquids = CompanyTypeOf(FChain) == ctBioliquidsGenerator;
    const bool irish = SchemeOf(FChain) == stIrish;
    auto label = [this](const char *name) { return findChild<QLabel *>(QStringLiteral("la__") + QLatin1String(name)); };
    auto row = [&label](const char *name, bool visible) { ShowRow(label(name), visible); };

    // Other information: the 2008 check boxes for the 2011 methodology, the
    // plant date and soil carbon after it.
    grOtherEuro2011->setVisible(!bioliquids && m >= mtRedReady2011);
    // From mtRedCompliant on, the 2008 check boxes are hidden. At exactly mtRedReady2011, the
    // plant date and soil carbon combos are hidden instead. Any other methodology keeps both.
    if (m >= mtRedCompliant) {
        for (const char *name : {"PlantInOperationOn080123", "EquivalenceTrading"})
            row(name, false);
        ckPlantInOperationOn080123->hide();
        ckEquivalenceTrading->hide();
    } else if (m == mtRedReady2011) {
        for (const char *name : {"PlantInOp", "SoilCarbonAccumulation"})
            row(name, false);
        cbPlantInOp->hide();
        cbSoilCarbonAccumulation->hide();
    }
    paREdReady->setVisible(!bioliquids && m >= mtRedReady2011);

    // Sustainability: standard and levels, or the voluntary schemes.
    grSustainabilityInformation->setVisible(!bioliquids);
    // A scheme reports either standard and levels, or the voluntary schemes, but not both.
    if (VoluntarySchemesReported(m)) {
        for (const char *name : {"Standard", "EnvLevel", "SocialLevel"})
            row(name, false);
        cbStandard->hide();
        rgEnvLevel->hide();
        rgSocialLevel->hide();
    } else {
        for (const char *name :
             {"VoluntaryScheme1", "CertificateNr", "SupplierName", "VoluntaryScheme2", "VoluntaryScheme3"})
            row(name, false);
        laVoluntarySchemesNote->hide();
        for (QComboBox *scheme : {cbVoluntaryScheme1, cbVoluntaryScheme2, cbVoluntaryScheme3})
            scheme->hide();
    }
    // These two lines come after both branches. With the Irish scheme, certificate number and
    // supplier show even where the schemes branch hid them.
    row("CertificateNr", irish);
    row("SupplierName", irish);

    row("FuelQuantityOutput", !bioliquids);

    // Fills the lists that the country and process filters read.
    RefreshAllowedLists();
    edAdmConsigmntNoManual->setText(FChain->AdmConsigmntNo->AsText());

    if (m >= mtRedCompliant) {
        la__REDCompliant->setText(irish ? QStringLiteral("  RED compliant (indicative)")
                                        : QStringLiteral("  Vantor compliant"));
    } else {
        la__REDCompliant->setText(QStringLiteral("  RED-Ready"));
        if (QLabel *batch = label("InternalBatch"))
            batch->setText(QStringLiteral("Internal batch number (optional):"));
        // The consignment-number row is hidden through the widget its field sits in, which is what
        // the form row holds.
        FBasicLayout->setRowVisible(edAdmConsigmntNoManual->parentWidget(), false);
        // A disabled warning image stays hidden.
        for (const char *name : {"SoilCarbonAccumulation", "VoluntaryScheme1", "VoluntaryScheme2", "VoluntaryScheme3"})
            if (auto *image = findChild<QWidget *>(QStringLiteral("img__warn") + QLatin1String(name)))
                image->setEnabled(false);
    }

    // The note keeps its text and has the Irish or the UK site link appended. Only the FLaidOut
    // guard in showEvent keeps this from being appended twice.
    laVoluntarySchemesNote->setText(laVoluntarySchemesNote->text() + QStringLiteral("To check, see the ") +
                                    SchemeSiteLink(SchemeData[irish ? stIrish : stUK]));
}

void TfmFuelChain::AfterBind(TVYKElement *element)
{
    // The all-data check box is bound only when the element being bound is the chain itself.
    if (FChain && element == FChain)
        FBinding.BindProperty(FChain->accLallDataInAllModulActual, ck__accLallDataInAllModulActual, nullptr, nullptr,
                              nullptr);
}

// ---------------------------------------------------------------------------
// Pick lists

void TfmFuelChain::RefreshAllowedLists()
{
    // Both lists are emptied first. With no version, or when the methodology chooses no process
    // type, they stay empty, and the filters then let only the current item through unless the
    // chain is free.
    FAllowedCountries.clear();
    FAllowedProcesses.clear();
    TDefVersion *version = FChain ? FChain->DefaultsVersion() : nullptr;
    if (!version || !ProcessTypeChosen(version->Methodology()))
        return;
    const QString modules = FChain->ModuleTagList();
    // The key holds the indices of fuel type, country, feedstock and process. Column 1 asks the
    // chain table for countries and column 3 for processes.
    const std::array<int, 4> key{
        FChain->FuelTypeProduced->ItemIndexIn(version), FChain->CountryOrigin->ItemIndexIn(version),
        FChain->FeedstockType->ItemIndexIn(version), FChain->ProcessType->ItemIndexIn(version)};
    auto fill = [&](int column, TVYKList *list, QStringList &target) {
        TPickItems items;
        version->Chains->FillFilterItemsForModules(column, key, version->Maps->MapByIdent(list->MapName()), modules,
                                                   &items);
        for (const TPickItem &item : std::as_const(items))
            target << item.Text;
    };
    fill(1, FChain->CountryOrigin, FAllowedCountries);
    fill(3, FChain->ProcessType, FAllowedProcesses);
}

void TfmFuelChain::FillListCombo(TVYKList *property, QComboBox *combo, TDefVersion *version)
{
    if (!property || !combo)
        return;
    // Without a chain, the plain pick list fills the combo and no filter applies.
    if (!FChain) {
        FillPickListCombo(property, combo, version);
        return;
    }
    const int m = version ? version->Methodology() : 0;
    const QString fuelType = FChain->FuelTypeProduced->ItemText();
    TPickFilter filter;
    // Countries are narrowed only when the methodology chooses a process type. A chain without
    // modules, or one drawn by hand, takes any country. The current country always stays, compared
    // case-insensitively, so a saved choice the table no longer lists is still offered.
    if (combo == cbCountryOrigin && ProcessTypeChosen(m)) {
        const bool free = FChain->HasNoModules() || DrawnByHand(FChain, version);
        const QString current = FChain->CountryOrigin->ItemText();
        filter = [this, free, current](TDefMap *, int, const QString &text) {
            return free || text.compare(current, Qt::CaseInsensitive) == 0 ||
                   FAllowedCountries.contains(text, Qt::CaseInsensitive);
        };
    } else if (combo == cbProcessType && ProcessTypeChosen(m)) {
        // Processes are narrowed for any RFNBO fuel type, and otherwise for chains with modules
        // that are not drawn by hand. The current process always stays.
        const bool narrowed = NamesRFNBO(fuelType) || (!FChain->HasNoModules() && !DrawnByHand(FChain, version));
        const QString current = FChain->ProcessType->ItemText();
        filter = [this, narrowed, current](TDefMap *, int, const QString &text) {
            return !narrowed || text.compare(current, Qt::CaseInsensitive) == 0 ||
                   FAllowedProcesses.contains(text, Qt::CaseInsensitive);
        };
    } else if (combo == cbPlantInOp) {
        const TSchemeType scheme = SchemeOf(FChain);
        const int period = FChain->PeriodIndex();
        // Items are kept by the integer in their Code column, checked against the scheme and
        // period. An item without a map is dropped.
        filter = [scheme, period](TDefMap *map, int index, const QString &) {
            return map && PlantInOpAllowed(scheme, period,
                                           ColumnInteger(map->ItemColumnText(index, QStringLiteral("Code")), 0));
        };
    } else if (combo == cbEndUse) {
        filter = [fuelType](TDefMap *map, int index, const QString &) {
            return map && EndUseAllowed(fuelType, ColumnInteger(map->ItemColumnText(index, QStringLiteral("Code")), 0));
        };
    } else if (combo == cbFeedstockType) {
        filter = [fuelType](TDefMap *map, int index, const QString &) {
            return map && FeedstockAllowed(fuelType, map->ItemColumnText(index, QStringLiteral("Code")));
        };
    }

    // A combo disabled only for being empty is enabled again by its items.
    const bool enabled = !combo->testAttribute(Qt::WA_ForceDisabled) || combo->property("emptyList").toBool();
    combo->setEnabled(false);
    TPickItems items;
    property->FillPickList(items, version, filter);
    if (combo == cbPlantInOp) {
        const TSchemeType scheme = SchemeOf(FChain);
        const int period = FChain->PeriodIndex();
        // Only the first item that PlantInOpRenamed gives a caption for is renamed; the loop stops
        // there.
        for (TPickItem &item : items)
            if (const QString caption = PlantInOpRenamed(scheme, period, item.Text); !caption.isEmpty()) {
                item.Text = caption;
                break;
            }
    }
    // From mtRedCompliant on, the unknown item shows as a dash.
    if (m >= mtRedCompliant)
        ReplaceUnknownItem(&items, QStringLiteral("-"));
    {
        // The binding is muted, so filling and reselecting raise no change back into
        // DetailChanged.
        auto quiet = FBinding.Updating();
        FillCombo(combo, items);
        // The choice stays shown; one the list no longer offers shows nothing.
        combo->setCurrentIndex(combo->findData(property->IndexOfGuid(property->AsText(), version)));
    }
    FitComboDropDownWidth(combo);
    // Recorded for the next fill: an empty list disables the combo here, and this flag lets a
    // later non-empty fill enable it again.
    combo->setProperty("emptyList", items.isEmpty());
    EnableCombo(combo, enabled);
}

void TfmFuelChain::RefillListCombos(TfmAncestor &binding, TDefVersion *version)
{
    TfmSimpleModule::RefillListCombos(binding, version);
    // The accuracy combo is filled only while it is empty, so later refills keep its items.
    // FillAccuracyCombo leaves it empty when no levels are reported, and then each refill tries
    // again.
    if (cbModuleAccuracyLevel->count() == 0)
        FillAccuracyCombo(version);
}

// ---------------------------------------------------------------------------
// Accuracy level

void TfmFuelChain::FillAccuracyCombo(TDefVersion *version)
{
    const int m = version ? version->Methodology() : 0;
    if (!FChain || !AccuracyLevelsReported(m))
        return;
    {
        auto quiet = FBinding.Updating();
        cbModuleAccuracyLevel->clear();
        // Levels 0 to 7 are offered where AccuracyLevelTexts has a non-empty caption for the
        // methodology. Each item's data is its level, so index and level differ once a level is
        // skipped: with level 1 missing, index 1 holds level 2.
        for (int level = 0; level <= 7; ++level)
            if (const char *caption = AccuracyLevelTexts[size_t(m)][size_t(level)]; *caption)
                cbModuleAccuracyLevel->addItem(QString::fromUtf8(caption), level);
    }
    QRadioButton *radios[] = {rbModuleAcc0, rbModuleAcc1, rbModuleAcc2};
    // The radios take the texts of the first three items, which are levels 0 to 2 only when all
    // three have captions. A missing item gives an empty text.
    for (int i = 0; i < 3; ++i)
        radios[i]->setText(cbModuleAccuracyLevel->itemText(i));
    FitComboDropDownWidth(cbModuleAccuracyLevel);
    // Only a chain without modules chooses its level here; otherwise the combo just shows it.
    cbModuleAccuracyLevel->setEnabled(FChain->HasNoModules());
    ShowAccuracyCombo();
}

void TfmFuelChain::ShowAccuracyCombo()
{
    if (!FChain || !AccuracyLevelsReported(Methodology()))
        return;
    auto quiet = FBinding.Updating();
    // The combo selects by level stored as item data, not by index.
    cbModuleAccuracyLevel->setCurrentIndex(cbModuleAccuracyLevel->findData(FChain->AccuracyLevel()));
    QFont font = cbModuleAccuracyLevel->font();
    // Bold marks a level chosen away from the default, and only while the combo can be changed.
    font.setBold(cbModuleAccuracyLevel->isEnabled() && !FChain->ModuleAccuracyLevel->IsDefault());
    cbModuleAccuracyLevel->setFont(font);
}

void TfmFuelChain::AccuracyComboActivated()
{
    if (FBinding.IsUpdating() || !FChain)
        return;
    // With nothing selected (-1), no value is stored, but the change is still passed on.
    if (cbModuleAccuracyLevel->currentIndex() >= 0) {
        FChain->ModuleAccuracyLevel->SetAsInteger(cbModuleAccuracyLevel->currentData().toInt());
        FChain->ModuleAccuracyLevel->SetDefaultAccepted(false);
        // The combo is no bound editor: the choice must still ask to be saved.
        FChain->SetModified();
    }
    OnDetailValueChange(cbModuleAccuracyLevel);
    ShowAccuracyCombo();
}

void TfmFuelChain::AccuracyResetToDefault()
{
    if (FBinding.IsUpdating() || !FChain || FPopupControl != cbModuleAccuracyLevel)
        return;
    // ResetToDefault's result says whether anything changed, and so whether the chain has to be
    // saved.
    if (FChain->ModuleAccuracyLevel->ResetToDefault())
        FChain->SetModified();
    ShowAccuracyCombo();
}

void TfmFuelChain::AllDataActualClicked()
{
    if (FBinding.IsUpdating() || !FChain)
        return;
    // The check box is bound in AfterBind. Here the change is only passed on, and the chain's
    // level is shown again.
    OnDetailValueChange(ck__accLallDataInAllModulActual);
    ShowAccuracyCombo();
}

// ---------------------------------------------------------------------------
// Key choices

void TfmFuelChain::DetailChanged(QWidget *control)
{
    // Changes arriving while the binding updates come from filling and are ignored. Key choices go
    // to their handlers; the second and third voluntary schemes also refresh the warnings.
    if (FBinding.IsUpdating() || !FChain)
        return;
    if (control == cbCountryOrigin || control == cbCountryPurchase)
        CountryChanged(control);
    else if (control == cbFeedstockType)
        FeedstockChanged();
    else if (control == cbFuelTypeProduced || control == cbEndUse)
        FuelTypeChanged(control);
    else if (control == cbProcessType)
        ProcessChanged();
    else if (control == cbVoluntaryScheme2 || control == cbVoluntaryScheme3) {
        OnDetailValueChange(control);
        FBinding.RefreshWarnings();
    } else
        OnDetailValueChange(control);
}

void TfmFuelChain::ReDefault()
{
    // Chain defaults are applied and the whole form reloaded only when ApplyDefaults reports a
    // change. Otherwise the combos the caller refilled stay as they are.
    if (FChain->ApplyDefaults(false)) {
        FChain->ApplyChainDefaults(false, FChain);
        ReloadAll();
    }
}

void TfmFuelChain::FocusIfEnabled(QWidget *control)
{
    if (control->isEnabled())
        control->setFocus();
}

void TfmFuelChain::CountryChanged(QWidget *control)
{
    // Under methodologies with NUTS 2 data, the region is reset first, before the country change
    // is passed on.
    if (NUTS2DataApply(Methodology()))
        FChain->NUTS2Region->ResetToDefault();
    OnDetailValueChange(control);
    ReDefault();
    // The regions follow the country, also when no other default changed.
    FillListCombo(FChain->NUTS2Region, cbNUTS2Region, FChain->DefaultsVersion());
    // The region's bound editor is reloaded from the property by hand, since FillListCombo filled
    // the combo under a muted binding.
    const int binding = FBinding.FindPropertyBinding(FChain->NUTS2Region);
    FBinding.LoadValue(FChain->NUTS2Region, binding, false);
    FBinding.Refresh(false);
    ShowAccuracyCombo();
    FocusIfEnabled(cbCountryOrigin);
}

void TfmFuelChain::FeedstockChanged()
{
    OnDetailValueChange(cbFeedstockType);
    // The allowed lists are rebuilt with the new feedstock before the process combo is filtered by
    // them.
    RefreshAllowedLists();
    FillListCombo(FChain->ProcessType, cbProcessType, FChain->DefaultsVersion());
    ReDefault();
    ShowAccuracyCombo();
    FocusIfEnabled(cbFeedstockType);
}

void TfmFuelChain::FuelTypeChanged(QWidget *control)
{
    OnDetailValueChange(control);
    RefreshAllowedLists();
    TDefVersion *version = FChain->DefaultsVersion();
    // Process, feedstock and end-use lists all depend on the fuel type, so all three are refilled
    // after the lists are rebuilt.
    FillListCombo(FChain->ProcessType, cbProcessType, version);
    // The feedstocks and end uses the fuel type offers, also when no default changes.
    FillListCombo(FChain->FeedstockType, cbFeedstockType, version);
    FillListCombo(FChain->EndUse, cbEndUse, version);
    ReDefault();
    ShowAccuracyCombo();
    FocusIfEnabled(cbFuelTypeProduced);
    // For an RFNBO from 2018, land use and soil carbon get fixed values and the form reloads.
    // Refresh disables both combos for an RFNBO chain from 2018.
    if (FChain->RFNBOFrom2018()) {
        FChain->LandUse301105->SetAsText(TElemFuelChain::RFNBOLandUseGuid(SchemeOf(FChain)));
        FChain->SoilCarbonAccumulation->SetAsInteger(3);
        ReloadAll();
    }
}

void TfmFuelChain::ProcessChanged()
{
    OnDetailValueChange(cbProcessType);
    ReDefault();
    ShowAccuracyCombo();
    FocusIfEnabled(cbProcessType);
}

// ---------------------------------------------------------------------------
// Refresh

void TfmFuelChain::Refresh(TfmAncestor &binding, bool warnings)
{
    // Runs after every change, unlike LayOut. It relabels by scheme, enables fields from the
    // current values, shows the rows that follow the RED results and recolours the indicators, all
    // under a muted binding.
    TfmSimpleModule::Refresh(binding, warnings);
    if (!FChain)
        return;
    auto quiet = FBinding.Updating();
    TDefVersion *version = FChain->DefaultsVersion();
    const int m = version ? version->Methodology() : 0;
    const bool irish = SchemeOf(FChain) == stIrish;
    const bool noModules = FChain->HasNoModules();
    auto label = [this](const char *name) { return findChild<QLabel *>(QStringLiteral("la__") + QLatin1String(name)); };
    // A field's label, warning image and editor together.
    auto enableField = [this](const char *name, bool enabled) {
        // The control is looked up under four prefixes: label, warning image, combo and edit.
        // Prefixes with no matching control are skipped.
        for (const char *prefix : {"la__", "img__warn", "cb", "ed"})
            if (auto *control = findChild<QWidget *>(QLatin1String(prefix) + QLatin1String(name)))
                control->setEnabled(enabled);
    };

    if (QLabel *country = label("CountryOrigin"))
        country->setText(irish ? QStringLiteral("Country of origin:") : QStringLiteral("Country:"));
    paFuelQuantityReported->setVisible(!irish);
    if (QLabel *soil = label("SoilCarbonAccumulation"))
        soil->setText(irish ? QStringLiteral("Were emission savings from soil carbon accumulation via improved "
                                             "agricultural management (Esca) applied in the GHG calculation?")
                            : QStringLiteral("Soil carbon accumulation:"));
    grOtherEuro2011Irish->setVisible(irish);
    // The support information can be typed only while SupportConsignment holds value 2.
    enableField("SupportConsignmentInfo", FChain->SupportConsignment->IsValue(2));

    const bool rfnbo = FChain->IsRFNBO(version);
    enableField("ElectricityRFNBO", rfnbo);
    EnableCombo(cbElectricityRFNBO, rfnbo);
    // For an RFNBO chain from 2018, the land use and soil carbon values are imposed, so their
    // combos are disabled.
    const bool imposed = FChain->IsFrom2018() && rfnbo;
    EnableCombo(cbLandUse301105, !imposed);
    EnableCombo(cbSoilCarbonAccumulation, !imposed);

    // Only a chain without modules may change its fuel type.
    EnableCombo(cbFuelTypeProduced, noModules);
    // A feedstock not yet named is never reported as unknown for want of a way to name it.
    EnableCombo(cbFeedstockType, noModules || FChain->FeedstockUnknown() || DrawnByHand(FChain, version));
    EnableCombo(cbCountryOrigin, noModules || ProcessTypeChosen(m));
    paOtherFuel->setVisible(FChain->IsOtherFuel());
    ShowRow(label("ProcessType"), ProcessTypeChosen(m));

    TREDResults results;
    FChain->GetREDResults(m, results);
    // NUTS2Status 2 hides both NUTS 2 rows. Only status 1 lets the person choose compliance;
    // otherwise the radios show the computed NUTS2Code, set only when it differs.
    const bool nuts2 = results.NUTS2Status != 2;
    ShowRow(label("NUTS2Region"), nuts2);
    ShowRow(label("NUTS2Compliant"), nuts2);
    rbNUTS2Compliant->setEnabled(results.NUTS2Status == 1);
    if (nuts2 && rbNUTS2Compliant->itemIndex() != results.NUTS2Code)
        rbNUTS2Compliant->setItemIndex(results.NUTS2Code);

    ShowRow(label("CountryPurchase"), irish);
    laElementSummary->setText(QStringLiteral("<b>Intermediate results:</b><br>") + FChain->ResultsHint());
    paTotals->setMinimumHeight(IsPowertrainHintFuel(FChain->FuelTypeProduced->ValidGuid()) ? 90 : 80);

    // The accuracy panel and the GHG data type group exclude each other.
    paAccuracyLevel->setVisible(AccuracyLevelsReported(m));
    paGHGdataType->setVisible(!AccuracyLevelsReported(m));
    if (AccuracyLevelsReported(m)) {
        const int level = FChain->ModuleAccuracyLevel->GetDefaultValue().toInt();
        QRadioButton *radios[] = {rbModuleAcc0, rbModuleAcc1, rbModuleAcc2};
        // The default level checks one of the three read-only radios. A default outside 0-2 leaves
        // them as they were.
        if (level >= 0 && level <= 2)
            radios[level]->setChecked(true);
    }

    SetIndicator(la__REDReadyGHG, results.GHGReady);
    SetIndicator(la__REDReadyBiodiversity, results.Biodiversity);
    SetIndicator(la__REDReadyCstock, results.CarbonStock);
    SetIndicator(la__REDCompliant, results.REDReady);
    // The tips are built from the compliant label's current text, which LayOut set by scheme and
    // methodology.
    const TComplianceTips tips = ComplianceTips(*FChain, results, la__REDCompliant->text());
    la__REDReadyGHG->setToolTip(tips.GHG);
    la__REDReadyBiodiversity->setToolTip(tips.Biodiversity);
    la__REDReadyCstock->setToolTip(tips.CarbonStock);
    la__REDCompliant->setToolTip(tips.Compliant);

    // Nm³ is recognised case-insensitively; any other unit gives an empty help.
    const QString help =
        FChain->FuelQuantityOutput->Unit()->CurrentUnitName().compare(QStringLiteral("Nm³"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("Nm³ refers to a m3 of gas at 20 degrees C and 1 atm")
            : QString();
    // The default help is replaced only when it changes. When help follows the mouse, the shown
    // text is also cleared.
    if (help != FBinding.DefaultHelpText()) {
        FBinding.SetDefaultHelpText(help);
        if (FBinding.HelpFollowsMouse())
            FBinding.ShowHelpText(QString());
    }

    const QString fuelType = FChain->FuelTypeProduced->ItemText();
    // The end-use group shows only for the Irish scheme, and only with a fuel type that has end
    // uses.
    paEndUse->setVisible(irish && FuelTypeHasEndUse(fuelType));
}
