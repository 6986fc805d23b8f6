#pragma once

// The editor of the drying and storage module: its electricity and the
// fuels burnt per tonne of feedstock.

#include "ufmModuleForm.h"

class TfmDryingStorage : public TfmModuleForm
{
    Q_OBJECT

public:
    explicit TfmDryingStorage(TElement *element, QWidget *parent = nullptr);

    void Refresh(TfmAncestor &binding, bool warnings) override;

private:
    QLabel *laTotalElectricityEFemm;
    QLabel *laTotalFuelpertfeedstocks;
};
