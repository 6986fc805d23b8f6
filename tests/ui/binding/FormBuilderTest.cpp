// The form builder: the controls of a field row and a table block, their
// names, classes, captions and settings, and that each binds to what its
// name says; hiding a row; a screenshot of the test form.

#include "BindingTestForm.h"
#include "UiTestSupport.h"
#include "uNumericEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// Fixture: gtest builds a new one for each test, so every test starts from freshly loaded project
// data, its own crop element and a test form that is shown, active and displaying the element.
class FormBuilder : public ::testing::Test
{
protected:
    // The steps run in order: show the form, make it active, wait until it is active, then
    // ShowElement. An ASSERT failure in SetUp makes gtest skip the test body, so no
    // focus-dependent check runs on an inactive window.
    void SetUp() override
    {
        // data is declared before crop and form, so it is built first; crop is derived from it
        // here.
        crop = UsedCookingOilCrop(data);
        form = std::make_unique<TfmBindingTest>(crop, BuildCropFields);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->ShowElement();
    }

    // Declared first, so it is constructed before crop and form and destroyed after them.
    BoundProject data{"crop/defaults.xml", 20110, "6"};
    // Not owned by the fixture; set in SetUp from data.
    TElemCropProduction1 *crop = nullptr;
    std::unique_ptr<TfmBindingTest> form;
};

// A table of expected controls is checked one case at a time: the name exists exactly once, the
// runtime class matches, the binding role matches, and the control maps to the named property or
// to none.
TEST_F(FormBuilder, EveryControlExistsAndBindsToWhatItsNameSays)
{
    struct Case
    {
        const char *name;
        const char *className;
        const char *property; // nullptr: a table's control or unbound
        TBindingRole role;
    };
    // Controls with a null property, such as the Fertilisers table's parts, must resolve to no
    // property and role None. The table parts are instead checked against the table binding after
    // the loop.
    const Case cases[] = {
        {"la__Caption", "QLabel", "Caption", TBindingRole::HelpLabel},
        {"edCaption", "QLineEdit", "Caption", TBindingRole::Editor},
        {"la__Description", "QLabel", "Description", TBindingRole::HelpLabel},
        {"meDescription", "QPlainTextEdit", "Description", TBindingRole::Editor},
        {"la__CropYield", "QLabel", "CropYield", TBindingRole::HelpLabel},
        {"img__warnCropYield", "ImageLabel", "CropYield", TBindingRole::WarningImage},
        {"enCropYield", "TNumericEdit", "CropYield", TBindingRole::Editor},
        {"cb__UnitCropYield", "QComboBox", "CropYield", TBindingRole::UnitCombo},
        {"la__Pesticide", "QLabel", "Pesticide", TBindingRole::HelpLabel},
        {"img__warnPesticide", "ImageLabel", "Pesticide", TBindingRole::WarningImage},
        {"enPesticide", "TNumericEdit", "Pesticide", TBindingRole::Editor},
        {"cb__UnitPesticide", "QComboBox", "Pesticide", TBindingRole::UnitCombo},
        {"enN2OEmissionsRate", "TNumericEdit", "N2OEmissionsRate", TBindingRole::Editor},
        {"la__R09LUSoilType", "QLabel", "R09LUSoilType", TBindingRole::HelpLabel},
        {"cbR09LUSoilType", "QComboBox", "R09LUSoilType", TBindingRole::Editor},
        {"ckWarnIfAllDefault", "QCheckBox", "WarnIfAllDefault", TBindingRole::Editor},
        {"rgNUTS2CultImpactCalcType", "RadioGroup", "NUTS2CultImpactCalcType", TBindingRole::Editor},
        {"enModuleAccuracyLevel", "TNumericEdit", "ModuleAccuracyLevel", TBindingRole::Editor},
        {"cb__UnitModuleAccuracyLevel", "QComboBox", "ModuleAccuracyLevel", TBindingRole::UnitCombo},
        {"la__NUTS2lookupCropYield", "QLabel", nullptr, TBindingRole::None},
        {"enNUTS2lookupCropYield", "TNumericEdit", nullptr, TBindingRole::None},
        {"laUnitNUTS2lookupCropYield", "QLabel", nullptr, TBindingRole::None},
        {"la__Fertilisers", "QLabel", nullptr, TBindingRole::None},
        {"imWarnFertilisers", "ImageLabel", nullptr, TBindingRole::None},
        {"bbAddFertilisers", "ImageButton", nullptr, TBindingRole::None},
        {"bbDelFertilisers", "ImageButton", nullptr, TBindingRole::None},
        {"bbResetFertilisers", "ImageButton", nullptr, TBindingRole::None},
        {"vtFertilisers", "QTableView", nullptr, TBindingRole::None},
        {"rbModuleAcc_3", "QRadioButton", nullptr, TBindingRole::None},
        {"bbClose", "ImageButton", nullptr, TBindingRole::None},
        {"gbBasic", "QGroupBox", nullptr, TBindingRole::None},
        {"gbChoices", "QGroupBox", nullptr, TBindingRole::None},
        {"paButtons", "QWidget", nullptr, TBindingRole::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // findChildren searches all descendants by objectName. A duplicate name would make lookup
        // by name ambiguous. An ASSERT inside the loop ends the whole test, not just this case,
        // before first() could run on an empty list.
        const QList<QWidget *> found = form->findChildren<QWidget *>(QLatin1String(c.name));
        ASSERT_EQ(found.size(), 1) << "exactly one control of the name";
        QWidget *control = found.first();
        // className() reports the most-derived class that declares Q_OBJECT, so the expected names
        // are Qt meta-class names.
        EXPECT_STREQ(control->metaObject()->className(), c.className);
        const TBindingFound binding = form->Binding.FindBinding(control);
        EXPECT_EQ(binding.role, c.role);
        TVYKProperty *property = form->Binding.PropertyOfControl(control);
        // Properties are compared by pointer identity with the crop's own objects; an unbound
        // control must give nullptr.
        EXPECT_EQ(property, c.property ? crop->FindProperty(QLatin1String(c.property)) : nullptr);
    }
    // A negative index means the table has no binding, and the assert keeps at() below from being
    // reached then.
    const int table = form->Binding.FindTableBinding(crop->Fertilisers());
    ASSERT_GE(table, 0);
    const TTableBinding &t = form->Binding.TableBindings().at(table);
    // Each part of the table binding must be the very widget found by that name.
    EXPECT_EQ(t.HelpLabel, form->Control<QLabel>("la__Fertilisers"));
    EXPECT_EQ(t.WarningImage, form->Control<QWidget>("imWarnFertilisers"));
    EXPECT_EQ(t.AddButton, form->Control<ImageButton>("bbAddFertilisers"));
    EXPECT_EQ(t.DeleteButton, form->Control<ImageButton>("bbDelFertilisers"));
    EXPECT_EQ(t.ResetButton, form->Control<ImageButton>("bbResetFertilisers"));
    EXPECT_EQ(t.Grid, form->Control<QTableView>("vtFertilisers"));
}

TEST_F(FormBuilder, CaptionsSettingsAndTags)
{
    const std::pair<const char *, const char *> captions[] = {
        {"la__Caption", "Name:"},         // given
        {"la__CropYield", "Crop yield:"}, // the property's caption + ":"
        {"la__N2OEmissionsRate", "Rate of nitrous oxide (N2O) emissions per hectare:"},
        {"la__R09LUSoilType", "Soil type:"},
        {"la__NUTS2lookupCropYield", "ITL2 Crop yield:"},
        {"la__Fertilisers", "Fertilisers:"},
    };
    for (const auto &[name, caption] : captions)
        EXPECT_EQ(form->Control<QLabel>(name)->text(), QLatin1String(caption)) << name;
    EXPECT_EQ(form->Control<QGroupBox>("gbBasic")->title(), QStringLiteral("Basic data"));

    // From the checks below, CropYield's settings are a float editor that accepts positive or null
    // values, shows 3 decimals and warns below 5 or above 10.
    auto *yield = form->Control<TNumericEdit>("enCropYield");
    EXPECT_EQ(yield->ValueType(), vtFloat);
    EXPECT_EQ(yield->ValueRange(), vrPositiveOrNull);
    EXPECT_EQ(yield->Decimal(), 3);
    EXPECT_EQ(yield->MinWarningValue(), 5);
    EXPECT_EQ(yield->MaxWarningValue(), 10);
    EXPECT_EQ(form->Control<TNumericEdit>("enModuleAccuracyLevel")->ValueType(), vtInteger);
    // The hint text repeats those warning bounds, giving "Min value: 5 <br>Max value: 10".
    EXPECT_EQ(ControlHint(form->Control<QLabel>("la__CropYield")), QStringLiteral("Min value: 5 <br>Max value: 10"));
    EXPECT_TRUE(form->Control<QLabel>("la__CropYield")->toolTip().isEmpty()) << "no tool tip pops up over a label";
    // The tag 3 matches the suffix in the button's name.
    EXPECT_EQ(Tag(form->Control<QRadioButton>("rbModuleAcc_3")), 3);
    EXPECT_EQ(form->Control<RadioGroup>("rgNUTS2CultImpactCalcType")->Items().size(), 3);
    // autoDefault and isDefault are QPushButton settings that let Enter press a button; no
    // ImageButton on the form may carry either.
    for (auto *button : form->findChildren<ImageButton *>())
        EXPECT_FALSE(button->autoDefault() || button->isDefault()) << button->objectName().toStdString();
}

// Labels and images come before the editors beside them, as the engine's walk expects.
TEST_F(FormBuilder, LabelsAndImagesAreMadeBeforeTheirEditors)
{
    // children() keeps insertion order, so a lower index means the widget was added to that parent
    // earlier.
    auto position = [](QWidget *control) { return control->parent()->children().indexOf(control); };
    QWidget *label = form->Control<QWidget>("la__CropYield");
    QWidget *image = form->Control<QWidget>("img__warnCropYield");
    QWidget *editor = form->Control<QWidget>("enCropYield");
    QWidget *unit = form->Control<QWidget>("cb__UnitCropYield");
    // The label is compared with the editor's container, not the editor: the editor, its warning
    // image and its unit combo share one parent, and the label sits beside that parent.
    EXPECT_LT(position(label), position(editor->parentWidget()));
    EXPECT_EQ(image->parent(), editor->parent());
    EXPECT_LT(position(image), position(editor));
    EXPECT_LT(position(editor), position(unit));
    EXPECT_LT(position(form->Control<QWidget>("la__Fertilisers")), position(form->Control<QWidget>("vtFertilisers")));
}

TEST_F(FormBuilder, AHiddenRowTakesNoRoomAndKeepsItsWarningState)
{
    form->Control<TNumericEdit>("enCropYield")->setFocus();
    form->Control<TNumericEdit>("enCropYield")->selectAll();
    // 70 is well above the maximum warning value of 10. Focus then moves to edCaption, leaving the
    // editor before the warning is checked.
    QTest::keyClicks(form->Control<TNumericEdit>("enCropYield"), QStringLiteral("70"));
    form->Control<QLineEdit>("edCaption")->setFocus();
    QWidget *cropWarning = form->Control<QWidget>("img__warnCropYield");
    QWidget *pesticideWarning = form->Control<QWidget>("img__warnPesticide");
    ASSERT_TRUE(cropWarning->isVisible()) << "70 is far beyond the tolerance";
    ASSERT_FALSE(pesticideWarning->isVisible());

    // The row is described only by its label and gbBasic's layout; qobject_cast gives null if that
    // layout is not a QFormLayout.
    TFieldRow row{.label = form->Control<QLabel>("la__CropYield"),
                  .layout = qobject_cast<QFormLayout *>(form->Control<QWidget>("gbBasic")->layout())};
    QWidget *next = form->Control<QWidget>("la__Pesticide");
    // Pending events are processed first so that the y position is taken from settled geometry.
    QApplication::processEvents();
    const int before = next->y();
    row.SetVisible(false);
    QApplication::processEvents();
    EXPECT_FALSE(form->Control<QWidget>("enCropYield")->isVisible());
    EXPECT_FALSE(row.label->isVisible());
    // The Pesticide label must rise, which shows the hidden row gave up its space instead of
    // leaving a gap.
    EXPECT_LT(next->y(), before) << "the rows below move up";

    // The engine may set the icon while its row is hidden: it stays out of sight.
    form->Binding.RefreshWarnings();
    EXPECT_FALSE(cropWarning->isVisible());
    row.SetVisible(true);
    // Showing the row again brings back the warning that was due all along.
    EXPECT_TRUE(cropWarning->isVisible());
    EXPECT_FALSE(pesticideWarning->isVisible());

    // A second row on the same layout checks the opposite case: a row whose value raised no
    // warning.
    TFieldRow pesticide{.label = form->Control<QLabel>("la__Pesticide"), .layout = row.layout};
    pesticide.SetVisible(false);
    pesticide.SetVisible(true);
    EXPECT_FALSE(pesticideWarning->isVisible()) << "showing a row shows no warning that is not due";
}

// Screenshot test: it sets a warning and a pinned help text, then captures the form at the top and
// after scrolling to the bottom.
TEST_F(FormBuilder, ScreenshotOfTheTestForm)
{
    // A warning showing, a help text pinned: the states a person meets.
    auto *yield = form->Control<TNumericEdit>("enCropYield");
    yield->setFocus();
    yield->selectAll();
    // 12 is above the maximum warning value of 10, so the CropYield warning shows; focus moves
    // away before the click.
    QTest::keyClicks(yield, QStringLiteral("12"));
    form->Control<QLineEdit>("edCaption")->setFocus();
    // Clicking the help label pins its help, so help stops following the mouse, which the assert
    // confirms.
    QTest::mouseClick(form->Control<QLabel>("la__CropYield"), Qt::LeftButton);
    ASSERT_FALSE(form->Binding.HelpFollowsMouse());
    QApplication::processEvents();
    EXPECT_FALSE(uitest::Screenshot(form.get(), QStringLiteral("binding-test-form")).isEmpty());
    // The details area is scrolled to its maximum so that the second shot shows the lower rows.
    form->sbDetails->verticalScrollBar()->setValue(form->sbDetails->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_FALSE(uitest::Screenshot(form.get(), QStringLiteral("binding-test-form-bottom")).isEmpty());
}

} // namespace
