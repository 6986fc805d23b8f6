/*
 * Builds the generic module's editor: a basic-data group with the name, the description and three
 * numbers, then a panel of three checkable groups, one per kind of replaced module, each holding a
 * radio group that asks how the replaced emissions were obtained. Each group's tick and each radio
 * group's answer go to the base's detail change handler, which writes the value through the
 * binding and refreshes the form. Once the element has been shown, FormShown hides the whole
 * accuracies panel for bioliquids generators, and each refresh also rewrites the
 * intermediate-results summary.
 */
#include "ufmGeneric.h"

#include "BoundWidgets.h"
#include "uElemProject.h"

#include <QGroupBox>
#include <QLabel>

TfmGeneric::TfmGeneric(TElement *element, QWidget *parent) : TfmModuleForm(parent)
{
    // The builder places its rows in the scrollable details page and sends their edits to
    // OnDetailValueChange.
    TFormBuilder b = DetailsBuilder(element);
    b.BeginGroup(QStringLiteral("gbBasicData"), QStringLiteral("Generic module"));
    AddNameAndDescription(b);
    NumberField(b, element, QStringLiteral("TotalEmissions"));
    NumberField(b, element, QStringLiteral("Efficiency"), {.decimals = 3});
    // The settings ask for one decimal and a scale of 100, matching the percent caption of this
    // row.
    NumberField(b, element, QStringLiteral("ShareOfEmissions"), {.decimals = 1, .scale = 100},
                QStringLiteral("Share of emissions allocated to output (%):"));
    b.End();

    // Kept as a member so that FormShown can hide this panel, with all three replacement groups in
    // it, in one call.
    paAccuracies = b.BeginPanel(QStringLiteral("paAccuracies"));
    auto *explanation = b.Label(
        QStringLiteral("laAccuraciesExplanation"),
        QStringLiteral("Tick the kinds of module that this generic module replaces and answer the question on the "
                       "data used for each, so that the accuracy level of the generic module can be estimated."));
    explanation->setWordWrap(true);
    // The conversion and "other" replacements share these three answers; the crop replacement gets
    // its own list, whose second answer is about regional estimates.
    const QStringList replacedAnswers = {QStringLiteral("default input data for all replaced modules"),
                                         QStringLiteral("actual input data for all replaced modules"),
                                         QStringLiteral("actual input data for only some replaced modules")};
    AddReplacement(b, QStringLiteral("Crop"), QStringLiteral("The generic module replaces a crop cultivation module. "),
                   QStringLiteral("Crop"),
                   QStringLiteral("The total emissions for the replaced cultivation module were:"),
                   {QStringLiteral("calculated from default input data only "),
                    QStringLiteral("based on NUTS 2 or other regional emissions estimates"),
                    QStringLiteral("calculated from at least some actual input data")});
    AddReplacement(b, QStringLiteral("Conv"),
                   QStringLiteral("The generic module replaces at least one conversion module.  "),
                   QStringLiteral("Conv"),
                   QStringLiteral("The total emissions for the replaced conversion modules were calculated from:"),
                   replacedAnswers);
    AddReplacement(b, QStringLiteral("Other"),
                   QStringLiteral("The generic module replaces other types of modules (transport, drying and storage, "
                                  "depot, etc.)."),
                   QStringLiteral("Other"),
                   QStringLiteral("The total emissions for the replaced modules were calculated from:"),
                   replacedAnswers);
    b.End();
}

// The control names are built from the arguments: kind "Crop" gives the group
// "gb__genReplaceCrop", and levelName "Crop" gives the radio group "rg__genCropAccLev".
void TfmGeneric::AddReplacement(TFormBuilder &b, const QString &kind, const QString &caption, const QString &levelName,
                                const QString &question, const QStringList &answers)
{
    QGroupBox *box = b.BeginGroup(QStringLiteral("gb__genReplace") + kind, caption);
    // Unticked, Qt disables the radio group inside; its value stays bound.
    box->setCheckable(true);
    box->setChecked(false);
    auto change = [this](QWidget *control) { OnDetailValueChange(control); };
    // Ticking or unticking the box counts as a user change, so it reaches the same handler as the
    // answers below.
    ConnectUserChange(box, this, change);
    // The radio group is made under the built name; the question becomes its title and the answers
    // its items, in the given order.
    auto *levels = b.Make<RadioGroup>(QStringLiteral("rg__gen") + levelName + QStringLiteral("AccLev"));
    levels->setTitle(question);
    levels->SetItems(answers);
    ConnectUserChange(levels, this, change);
    b.Add(levels);
    // Closes the group opened above, so the next replacement starts again at the level of the
    // accuracies panel.
    b.End();
}

void TfmGeneric::FormShown()
{
    // Runs once, after the base has loaded the element, so the company type is read for an element
    // that is already set.
    paAccuracies->setVisible(CompanyTypeOf(FElement) != ctBioliquidsGenerator);
}

void TfmGeneric::Refresh(TfmAncestor &binding, bool warnings)
{
    // The base refresh runs first, so the summary is rebuilt from the element's results as they
    // stand after it.
    TfmModuleForm::Refresh(binding, warnings);
    RefreshSummary();
}
