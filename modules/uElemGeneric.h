#pragma once

// The generic module stands for steps whose result the user knows: a total
// per tonne of output, the share of it the output carries and an
// efficiency. What it replaces sets the accuracy level the chain reports.

#include "uElemFuelChain.h"
#include "uElement.h"

class TElemGeneric : public TElement, public IReplacementState
{
public:
    void CreateProperties() override;
    QString ElementType() const override { return QStringLiteral("Generic"); }
    QString ModuleTitle() const override { return QStringLiteral("Generic module"); }
    QString FieldText(const QString &name, bool display) override;
    QString EditorFormClass() const override { return QStringLiteral("TfmGeneric"); }
    TElementFactory ElementClass() const override;
    int AccuracyLevel() override;
    TKind Kind() const override { return TKind::Generic; }
    QString HintHeader() const override;
    QString ResultsHint() override;
    TExtended AllocationFactor() override;
    TExtended Yield() override;
    TExtended ModuleTotal() override;
    // Never counts as holding only defaults.
    bool KeyDataDefault() override { return false; }

    // kg CO2e per tonne of output, in the base unit.
    TExtended TotalEmissionsValue();
    int CropReplacementLevel();
    int ConversionReplacementLevel();
    int OtherReplacementLevel();
    // A replacement whose question is not answered as the all-actual-data
    // rule needs it.
    bool ReplacementIncomplete() override;

    TVYKfloatWithUnit *Efficiency = nullptr;
    // Answers 1 or 2 to their questions; 0 not answered.
    TVYKInteger *genConvAccLev = nullptr;
    TVYKInteger *genCropAccLev = nullptr;
    TVYKInteger *genOtherAccLev = nullptr;
    TVYKBoolean *genReplaceConv = nullptr;
    TVYKBoolean *genReplaceCrop = nullptr;
    TVYKBoolean *genReplaceOther = nullptr;
    TVYKString *IntroductionText = nullptr;
    TVYKfloat *ShareOfEmissions = nullptr; // fraction: 0.6 = 60 %
    TVYKfloatWithUnit *TotalEmissions = nullptr;

protected:
    TElemGeneric() = default;
    // A share as the reports show it: "60%".
    static QString ShareText(TExtended share);
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);
};

void RegisterGenericClasses();
