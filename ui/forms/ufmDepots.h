#pragma once

// The editor of the blending depot and the filling station: electricity,
// fuels per tonne of biofuel and, for hydrogen, its emissions and the
// compression pressure.

#include "ufmModuleForm.h"

class TfmDepots : public TfmModuleForm
{
    Q_OBJECT

public:
    explicit TfmDepots(TElement *element, QWidget *parent = nullptr);

    void Refresh(TfmAncestor &binding, bool warnings) override;

protected:
    void FormShown() override;

private:
    TFieldRow FH2Compression;
    QWidget *paH2;
    QLabel *laTotalElectricityEFemm;
    QLabel *laTotalFuelperbiofuels;
};
