/*
 * Builds and refreshes the editor for depot elements. The constructor lays out a basic-data group
 * with a hydrogen panel, then the shared electricity and fuel rows, and keeps the two subtotal
 * labels those rows return. FormShown picks the default help once the form is shown. Refresh,
 * after the base refresh, rewrites both subtotals from the depot's own emissions and shows the
 * hydrogen parts only for the fuel types that need them. It stops after the base refresh when the
 * element is not a TElemDepots.
 */
#include "ufmDepots.h"

#include "uElemDepots.h"
#include "uElemFuelChain.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"

#include <QComboBox>
#include <QLabel>

TfmDepots::TfmDepots(TElement *element, QWidget *parent) : TfmModuleForm(parent)
{
    TFormBuilder b = DetailsBuilder(element);
    b.BeginGroup(QStringLiteral("gbBasicData"), QStringLiteral("Depot"));
    AddNameAndDescription(b);
    b.Field({.name = QStringLiteral("CountryOrigin"), .editor = TEditorKind::Combo, .warning = true});
    // Shown for compressed hydrogen only.
    FH2Compression = b.Field({.name = QStringLiteral("H2Compression"),
                              .editor = TEditorKind::Combo,
                              .caption = QStringLiteral("H2 compression:"),
                              .warning = true});
    // The panel is kept so Refresh can hide the hydrogen emissions field as a whole. The two End
    // calls close the panel first, then the group.
    paH2 = b.BeginPanel(QStringLiteral("paH2"));
    NumberField(b, element, QStringLiteral("H2Emissions"), {}, QStringLiteral("Hydrogen emissions:"));
    b.End();
    b.End();

    const TEnergySubtotals subtotals = AddElectricityAndFuels(b, element, QStringLiteral("Fuelperbiofuels"),
                                                              QStringLiteral("Fuel used per tonne of biofuel:"));
    laTotalElectricityEFemm = subtotals.Electricity;
    laTotalFuelperbiofuels = subtotals.Fuels;
}

void TfmDepots::FormShown()
{
    auto *chain = dynamic_cast<TElemFuelChain *>(FElement->FuelChain());
    // Only a filling station whose chain produces biohydrogen gets the refuelling help. Any other
    // depot, or one without a fuel chain, gets an empty default help.
    const bool biohydrogen =
        FElement->Kind() == TKind::FillingStation && chain &&
        FuelTypeIs(chain->FuelTypeProduced->ItemText(), FuelTypeTexts::Biohydrogen, TTextCase::Counts);
    SetDefaultHelp(biohydrogen ? QStringLiteral("Refuelling at 350 bar") : QString());
}

void TfmDepots::Refresh(TfmAncestor &binding, bool warnings)
{
    TfmModuleForm::Refresh(binding, warnings);
    auto *depot = dynamic_cast<TElemDepots *>(FElement);
    if (!depot)
        return;
    RefreshSummary();
    laTotalFuelperbiofuels->setText(SubtotalText(depot->FuelEmissions(), 2));
    laTotalElectricityEFemm->setText(SubtotalText(depot->ElectricityEmissions(), 2));
    const QString fuelType = FuelTypeText();
    const bool compressed = IsCompressedHydrogen(fuelType);
    // The two tests differ: the emissions panel follows RFNBO hydrogen, while the compression row
    // follows compressed hydrogen only.
    paH2->setVisible(IsRFNBOHydrogen(fuelType));
    FH2Compression.SetVisible(compressed);
    RefreshAccuracyPanel();
}
