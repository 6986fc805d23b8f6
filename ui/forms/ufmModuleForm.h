#pragma once

// What the concrete module forms (crop, transport, drying and storage,
// conversion, depots, generic) share beyond the base form: a hook that runs
// once the base has shown the element, subtotal rows, the intermediate
// results, the accuracy panel's visibility and the form's default help text.

#include "FormBuilder.h"
#include "uCalendar.h"
#include "ufmSimpleModule.h"

class QLabel;

// Enables the edit controls, combo boxes, buttons, grids and subtotal
// labels ("laTotal...") among the container's own children, looking one
// level deeper into the unnamed cells of builder rows; everything else
// (help labels, radio buttons, nested groups) is left as it is.
void SetPanelEnabled(QWidget *container, bool enabled);

// "---" below 1e-12, else rounded half away from zero to `decimals`.
QString SubtotalText(TExtended value, int decimals);

class TfmModuleForm : public TfmSimpleModule
{
    Q_OBJECT

protected:
    explicit TfmModuleForm(QWidget *parent = nullptr);

    // Runs once, after the base form has bound and loaded the element.
    virtual void FormShown() {}

    // The element's name and its details memo ("Details and links to
    // verification evidence:").
    static void AddNameAndDescription(TFormBuilder &builder);
    // A number with its warning image, and with its unit combo when the
    // element's property has units.
    static TFieldRow NumberField(TFormBuilder &builder, TElement *element, const QString &name,
                                 const TNumericSettings &numeric = {}, const QString &caption = {});
    // A subtotal row: the caption and the value label `name`.
    TFieldRow AddSubtotal(TFormBuilder &builder, const QString &name, const QString &caption = {});
    // The subtotal labels of AddElectricityAndFuels.
    struct TEnergySubtotals
    {
        QLabel *Electricity;
        QLabel *Fuels;
    };
    // The groups "Electricity" (used, emission factor, subtotal
    // laTotalElectricityEFemm) and "Fuels" (the fuel table of that name and
    // caption, subtotal "laTotal" + table) of the depots and drying steps.
    TEnergySubtotals AddElectricityAndFuels(TFormBuilder &builder, TElement *element, const QString &fuelTable,
                                            const QString &fuelCaption);
    // "<b>Intermediate results:</b><br>" + the element's results hint.
    void RefreshSummary();
    // Shown exactly when the company type shows accuracy levels and the
    // module's key data are not all defaults.
    void RefreshAccuracyPanel();
    // The help text shown while no field is pointed at; kept over reloads.
    void SetDefaultHelp(const QString &text);
    // The item text of the chain's fuel type; empty without one.
    QString FuelTypeText();
    // The methodology index of the element's defaults version; -1 without.
    int Methodology();
    TSchemeType Scheme() const;

    void showEvent(QShowEvent *event) override;

private:
    bool FFormShown = false;
};
