/*
 * Builds the transport editor's fields into the details area in the constructor. FormShown then
 * picks the help text, and Refresh fills the fuel subtotal and shows the methane-loss or
 * hydrogen-emission panel to match the fuel type.
 */
#include "ufmTransport.h"

#include "uElemFuelChain.h"
#include "uElemTransport.h"
#include "uFuelChainRules.h"

#include <QLabel>

TfmTransport::TfmTransport(TElement *element, QWidget *parent) : TfmModuleForm(parent)
{
    // paGas, paH2 and laTotalTransportFuel are kept from the builder here because Refresh
    // dereferences all three on every call.
    TFormBuilder b = DetailsBuilder(element);
    b.BeginGroup(QStringLiteral("gbRoute"), QStringLiteral("Transport"));
    AddNameAndDescription(b);
    b.Field({.name = QStringLiteral("CountryOrigin"), .editor = TEditorKind::Combo, .warning = true});
    b.Field({.name = QStringLiteral("Mode"), .editor = TEditorKind::Combo, .warning = true});
    NumberField(b, element, QStringLiteral("Distance"), {.decimals = 0});
    NumberField(b, element, QStringLiteral("EnergyIntensity"));
    NumberField(b, element, QStringLiteral("Efficiency"));
    paGas = b.BeginPanel(QStringLiteral("paGas"));
    NumberField(b, element, QStringLiteral("Losses"), {}, QStringLiteral("Methane losses:"));
    b.End();
    paH2 = b.BeginPanel(QStringLiteral("paH2"));
    NumberField(b, element, QStringLiteral("H2Emissions"), {}, QStringLiteral("Hydrogen emissions:"));
    b.End();
    b.End();

    b.BeginGroup(QStringLiteral("gbFuels"), QStringLiteral("Fuels"));
    b.Table({.name = QStringLiteral("TransportFuels"), .caption = QStringLiteral("Fuels used:")});
    laTotalTransportFuel = AddSubtotal(b, QStringLiteral("laTotalTransportFuel")).Editor<QLabel>();
    b.End();
}

void TfmTransport::FormShown()
{
    QString help;
    auto *chain = dynamic_cast<TElemFuelChain *>(FElement->FuelChain());
    // The hydrogen help applies only to a gaseous-fuel transport whose chain produces compressed
    // hydrogen and whose occurrence number among gaseous-fuel transports is 2. In every other case
    // an empty text goes to SetDefaultHelp.
    if (FElement->Kind() == TKind::GaseousFuelTrans && chain &&
        IsCompressedHydrogenChainFuel(chain->FuelTypeProduced->AsText()) &&
        FElement->OccurrenceNumber({TKind::GaseousFuelTrans}, true) == 2)
        help = QStringLiteral("This module covers compression to 500 bar and transport of hydrogen");
    SetDefaultHelp(help);
}

void TfmTransport::Refresh(TfmAncestor &binding, bool warnings)
{
    TfmModuleForm::Refresh(binding, warnings);
    auto *transport = dynamic_cast<TElemTransport *>(FElement);
    // When the element is not a TElemTransport, only the base refresh runs, and the summary,
    // subtotal and panels keep their last state.
    if (!transport)
        return;
    RefreshSummary();
    laTotalTransportFuel->setText(SubtotalText(transport->TransportFuelEmissions(), 2));
    // Exact texts: these two fuel types are told apart by case.
    const QString fuelType = FuelTypeText();
    paGas->setVisible(FuelTypeIs(fuelType, FuelTypeTexts::BiomethaneLiquid, TTextCase::Counts));
    paH2->setVisible(FuelTypeIs(fuelType, FuelTypeTexts::LiquidHydrogenRFNBO, TTextCase::Counts));
    // The accuracy panel is refreshed last, after the panel visibility has changed.
    RefreshAccuracyPanel();
}
