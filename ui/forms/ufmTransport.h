#pragma once

// The editor of the three transport modules (feedstock, liquid fuel,
// gaseous fuel): route, mode and fuels, the methane losses of liquefied
// biomethane and the hydrogen emissions of liquid hydrogen.

#include "ufmModuleForm.h"

class TfmTransport : public TfmModuleForm
{
    Q_OBJECT

public:
    explicit TfmTransport(TElement *element, QWidget *parent = nullptr);

    void Refresh(TfmAncestor &binding, bool warnings) override;

protected:
    void FormShown() override;

private:
    QWidget *paGas;
    QWidget *paH2;
    QLabel *laTotalTransportFuel;
};
