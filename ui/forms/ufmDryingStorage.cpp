/*
 * Builds and refreshes the drying-and-storage editor. The constructor lays out a basic-data group
 * with the country and efficiency, then the shared electricity and fuel rows, and keeps the two
 * subtotal labels. Refresh, after the base refresh, writes the element's fuel and electricity
 * emissions into those labels with two decimals. For an element that is not a TElemDryingStorage
 * it stops after the base refresh.
 */
#include "ufmDryingStorage.h"

#include "uElemDryingStorage.h"

#include <QLabel>

TfmDryingStorage::TfmDryingStorage(TElement *element, QWidget *parent) : TfmModuleForm(parent)
{
    TFormBuilder b = DetailsBuilder(element);
    b.BeginGroup(QStringLiteral("gbBasicData"), QStringLiteral("Drying and storage"));
    AddNameAndDescription(b);
    b.Field({.name = QStringLiteral("CountryOrigin"),
             .editor = TEditorKind::Combo,
             .caption = QStringLiteral("Country in which this processing step takes place:"),
             .warning = true});
    NumberField(b, element, QStringLiteral("Efficiency"));
    b.End();

    const TEnergySubtotals subtotals = AddElectricityAndFuels(b, element, QStringLiteral("Fuelpertfeedstocks"),
                                                              QStringLiteral("Fuel used per tonne of feedstock:"));
    laTotalElectricityEFemm = subtotals.Electricity;
    laTotalFuelpertfeedstocks = subtotals.Fuels;
}

void TfmDryingStorage::Refresh(TfmAncestor &binding, bool warnings)
{
    TfmModuleForm::Refresh(binding, warnings);
    auto *drying = dynamic_cast<TElemDryingStorage *>(FElement);
    if (!drying)
        return;
    RefreshSummary();
    laTotalFuelpertfeedstocks->setText(SubtotalText(drying->FuelEmissions(), 2));
    laTotalElectricityEFemm->setText(SubtotalText(drying->ElectricityEmissions(), 2));
    RefreshAccuracyPanel();
}
