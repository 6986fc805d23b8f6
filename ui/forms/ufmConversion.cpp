/*
 * Builds the conversion module's form and keeps it in step with the element's kind, fuel, scheme
 * and methodology. The constructor lays out every group and panel once through the form builder
 * and keeps pointers to those whose visibility or text changes later. FormShown sets what depends
 * on the element's kind and fuel type. Refresh fills the computed subtotals and shows or hides the
 * manure-credit, conservative-factor and all-data-actual controls. A change to the all-data-actual
 * answer reloads every field.
 */
#include "ufmConversion.h"

#include "uElemConversion.h"
#include "uElemFuelChain.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

TfmConversion::TfmConversion(TElement *element, QWidget *parent) : TfmModuleForm(parent)
{
    TFormBuilder b = DetailsBuilder(element);
    b.BeginGroup(QStringLiteral("gbBasicData"), QStringLiteral("Conversion"));
    AddNameAndDescription(b);
    b.Field({.name = QStringLiteral("CountryOrigin"), .editor = TEditorKind::Combo, .warning = true});
    // Its warning tells of an allocation that cannot be made.
    b.Field({.name = QStringLiteral("ConvProduct"), .editor = TEditorKind::Combo, .warning = true});
    FPlantYield = NumberField(b, element, QStringLiteral("PlantYield"), {.decimals = 3});
    paEthanolInput = b.BeginPanel(QStringLiteral("paEthanolInput"));
    NumberField(b, element, QStringLiteral("EthanolInput"), {.decimals = 3}, QStringLiteral("Bioethanol used:"));
    b.End();
    paConservativeFactor = b.BeginPanel(QStringLiteral("paConservativeFactor"));
    laConservativeFactor = b.Make<QLabel>(QStringLiteral("laConservativeFactor"));
    b.Row(QStringLiteral("la__ConservativeFactorCaption"), QStringLiteral("Conservative factor:"),
          {laConservativeFactor});
    // OnChange applies to fields added after it. This call gives the all-data-actual check box its
    // own handler, and the next call restores the normal handler for the fields that follow.
    b.OnChange([this](QWidget *control) { AllReportedDataActualClick(control); });
    FAllReportedDataActual = b.Field({.name = QStringLiteral("AllReportedDataActual"), .editor = TEditorKind::Check});
    b.OnChange([this](QWidget *control) { OnDetailValueChange(control); });
    b.End();
    b.End();

    b.BeginGroup(QStringLiteral("gbEnergy"), QStringLiteral("Energy"));
    NumberField(b, element, QStringLiteral("ElectricityUsed"));
    NumberField(b, element, QStringLiteral("ElectricityEF"));
    laTotalElectricityEmm = AddSubtotal(b, QStringLiteral("laTotalElectricityEmm")).Editor<QLabel>();
    la__Fuelperbiofuels = b.Table({.name = QStringLiteral("Fuelperbiofuels"),
                                   .caption = QStringLiteral("Fuel used per tonne of output:")})
                              .label;
    laTotalFuelperbiofuels = AddSubtotal(b, QStringLiteral("laTotalFuelperbiofuels")).Editor<QLabel>();
    paGas = b.BeginPanel(QStringLiteral("paGas"));
    NumberField(b, element, QStringLiteral("Losses"), {}, QStringLiteral("Methane losses:"));
    b.End();
    b.End();

    b.BeginGroup(QStringLiteral("gbChemicals"), QStringLiteral("Chemicals"));
    b.Table({.name = QStringLiteral("Chemicals"), .caption = QStringLiteral("Chemicals used:")});
    laTotalChemicals = AddSubtotal(b, QStringLiteral("laTotalChemicals")).Editor<QLabel>();
    b.End();

    b.BeginGroup(QStringLiteral("gbCoproducts"), QStringLiteral("Co-products"));
    b.Table({.name = QStringLiteral("Coproducts"), .caption = QStringLiteral("Co-products:")});
    laTotalCredit =
        AddSubtotal(b, QStringLiteral("laTotalCredit"), QStringLiteral("Co-product credits:")).Editor<QLabel>();
    laTotalAllocationFactor =
        AddSubtotal(b, QStringLiteral("laTotalAllocationFactor"), QStringLiteral("Allocation factor:"))
            .Editor<QLabel>();
    b.End();

    // A doubled ampersand shows as one.
    paCreditsTitle = b.BeginGroup(QStringLiteral("paCreditsTitle"), QStringLiteral("Credits && Debits"));
    paCreditETBE = b.BeginPanel(QStringLiteral("paCreditETBE"));
    NumberField(b, element, QStringLiteral("ETBECredit"));
    NumberField(b, element, QStringLiteral("ETBEDebit"));
    b.End();
    paCreditAWM = b.BeginPanel(QStringLiteral("paCreditAWM"));
    NumberField(b, element, QStringLiteral("CreditAWM"));
    b.End();
    b.End();

    b.BeginGroup(QStringLiteral("gbCarbonCapture"), QStringLiteral("Carbon capture"));
    NumberField(b, element, QStringLiteral("CarbonCapture"));
    b.End();

    paManureCredit = b.BeginGroup(QStringLiteral("paManureCredit"), QStringLiteral("Manure credit"));
    FManureCredit = NumberField(b, element, QStringLiteral("ManureCredit"), {.decimals = 3});
    laManureCreditCalc = b.Make<QLabel>(QStringLiteral("laManureCreditCalc"));
    FManureCreditCalc = b.Row(QStringLiteral("la__ManureCreditCalcCaption"), QStringLiteral("Credit for this module:"),
                              {laManureCreditCalc, b.Make<QLabel>(QStringLiteral("laUnitManureCreditCalc"))});
    // The unit label has no field of its own, so it is found inside the row's cell and given its
    // text here.
    FManureCreditCalc.cell->findChild<QLabel *>(QStringLiteral("laUnitManureCreditCalc"))
        ->setText(QStringLiteral("kg(CO2e)/t(output)"));
    laManureCreditNotAPossibleAnymore =
        b.Label(QStringLiteral("laManureCreditNotAPossibleAnymore"),
                QStringLiteral("Manure credit is no longer applicable under the UK Vantor"));
    b.End();
}

void TfmConversion::FormShown()
{
    const TKind k = FElement->Kind();
    // The output counts as gas for the third numbered kind always, and for the first kind only
    // when its fuel type is liquid biomethane, compared without case.
    const bool gas =
        k == TKind::Conversion3 ||
        (k == TKind::Conversion1 && FuelTypeIs(FuelTypeText(), FuelTypeTexts::BiomethaneLiquid, TTextCase::Ignored));
    // Plant yield shows only for the three numbered conversion kinds, and the bioethanol input
    // only for the ETBE kind.
    FPlantYield.SetVisible(TKindSet{TKind::Conversion1, TKind::Conversion2, TKind::Conversion3}.Contains(k));
    paEthanolInput->setVisible(k == TKind::ConversionETBE);
    // The caption switches to per MJ only for gas; otherwise the constructor's per-tonne caption
    // stays.
    if (gas)
        la__Fuelperbiofuels->setText(QStringLiteral("Fuel used per MJ of output:"));
    paGas->setVisible(gas);
    // The credits group shows for the second kind and for ETBE. Inside it, each kind sees only its
    // own panel.
    paCreditsTitle->setVisible(k == TKind::Conversion2 || k == TKind::ConversionETBE);
    paCreditETBE->setVisible(k == TKind::ConversionETBE);
    paCreditAWM->setVisible(k == TKind::Conversion2);

    QString help;
    // Default help is set only for the first kind inside a chain making pyrolysis oil or liquid
    // biomethane; every other case passes empty text.
    if (FElement->FuelChain() && k == TKind::Conversion1) {
        const QString fuelType = FuelTypeText();
        if (FuelTypeIs(fuelType, FuelTypeTexts::PyrolysisOil, TTextCase::Ignored))
            help =
                QStringLiteral("This processing module covers shredding of tyres and conversion into pyrolysis oil.");
        else if (FuelTypeIs(fuelType, FuelTypeTexts::BiomethaneLiquid, TTextCase::Ignored))
            help = QStringLiteral("This module covers liquefaction of biomethane");
    }
    SetDefaultHelp(help);
}

bool TfmConversion::ManureCreditOffered()
{
    // Without a fuel chain the answer is false. Otherwise the chain's period, feedstock and fuel
    // must qualify, and no third-kind conversion may lie upstream.
    auto *chain = dynamic_cast<TElemFuelChain *>(FElement->FuelChain());
    return chain && ManureCreditChain(chain->PeriodIndex(), chain->FeedstockType->ItemText(), FuelTypeText()) &&
           !FElement->FindUpstream({TKind::Conversion3}, false);
}

void TfmConversion::Refresh(TfmAncestor &binding, bool warnings)
{
    // The base refresh runs first. Everything after it needs the element as a TElemConversion and
    // stops silently otherwise.
    TfmModuleForm::Refresh(binding, warnings);
    auto *plant = dynamic_cast<TElemConversion *>(FElement);
    if (!plant)
        return;
    RefreshSummary();
    const TExtended factor = plant->ConservativeFactor();
    // A factor of exactly 1 shows as "---" rather than a number.
    laConservativeFactor->setText(factor != 1 ? RoundedFloatToStr(factor, 1) : QStringLiteral("---"));
    laTotalCredit->setText(SubtotalText(plant->CoproductCredits(), 2));
    // A zero denominator leaves the factor at 1 in the totals and warns on
    // the product; a share is not shown for it.
    laTotalAllocationFactor->setText(
        (plant->AllocationIncomplete() ? QStringLiteral("---") : SubtotalText(plant->AllocationFactor() * 100, 2)) +
        u'%');
    laTotalFuelperbiofuels->setText(SubtotalText(plant->FuelEmissions(), 2));
    laTotalChemicals->setText(SubtotalText(plant->ChemicalEmissions(), 2));
    laTotalElectricityEmm->setText(SubtotalText(plant->ElectricityEmissions(), 2));
    laManureCreditCalc->setText(SubtotalText(plant->ManureCredit(), 2));

    // The whole manure panel follows ManureCreditOffered. Inside it, the Irish scheme shows the
    // input and its computed credit, and any other scheme shows only the note.
    paManureCredit->setVisible(ManureCreditOffered());
    const bool irish = Scheme() == stIrish;
    FManureCredit.SetVisible(irish);
    FManureCreditCalc.SetVisible(irish);
    laManureCreditNotAPossibleAnymore->setVisible(!irish);

    // Under the Vantor methodology the conservative-factor panel is hidden, and the
    // all-data-actual box with it. Otherwise the box shows where AllDataActualAsked says it is
    // asked.
    const int m = Methodology();
    FAllReportedDataActual.SetVisible(AllDataActualAsked(m));
    paConservativeFactor->setVisible(m != mtVantor);
    RefreshAccuracyPanel();

    const QString fuelType = FuelTypeText();
    // There is no yield for compressed hydrogen in any kind, or for liquid hydrogen in the third
    // kind. In those cases the yield's label, editor and unit combo are disabled, and the combo is
    // skipped when the field has none.
    const bool noYield =
        IsCompressedHydrogen(fuelType) || (IsLiquidHydrogen(fuelType) && plant->Kind() == TKind::Conversion3);
    for (QWidget *control :
         {static_cast<QWidget *>(FPlantYield.label), FPlantYield.editor, static_cast<QWidget *>(FPlantYield.unitCombo)})
        if (control)
            control->setEnabled(!noYield);
}

void TfmConversion::AllReportedDataActualClick(QWidget *sender)
{
    if (!FElement)
        return;
    // The binding stores the new answer first, so that ReloadAll reads it.
    FBinding.ControlChanged(FElement, sender);
    // The factor and the defaults behind other fields follow the answer.
    ReloadAll();
}
