#pragma once

// The editor of the four conversion plants (renewable fuel plant, plant of
// waste oils, gaseous fuel plant, ETBE plant): energy and chemicals used,
// co-products with their credit and allocation, and the panels each plant
// kind, fuel type and scheme calls for: methane losses, bioethanol input,
// credits and debits, the conservative factor and the manure credit.

#include "ufmModuleForm.h"

class QCheckBox;
class QGroupBox;

class TfmConversion : public TfmModuleForm
{
    Q_OBJECT

public:
    explicit TfmConversion(TElement *element, QWidget *parent = nullptr);

    void Refresh(TfmAncestor &binding, bool warnings) override;

protected:
    void FormShown() override;

private:
    void AllReportedDataActualClick(QWidget *sender);
    bool ManureCreditOffered();

    TFieldRow FPlantYield;
    QLabel *la__Fuelperbiofuels;
    QWidget *paGas;
    QWidget *paEthanolInput;
    QGroupBox *paCreditsTitle;
    QWidget *paCreditETBE;
    QWidget *paCreditAWM;
    QWidget *paConservativeFactor;
    QLabel *laConservativeFactor;
    TFieldRow FAllReportedDataActual;
    QWidget *paManureCredit;
    TFieldRow FManureCredit;
    TFieldRow FManureCreditCalc;
    QLabel *laManureCreditNotAPossibleAnymore;
    QLabel *laTotalFuelperbiofuels;
    QLabel *laTotalChemicals;
    QLabel *laTotalElectricityEmm;
    QLabel *laTotalCredit;
    QLabel *laTotalAllocationFactor;
    QLabel *laManureCreditCalc;
};
