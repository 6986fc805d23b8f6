// The binding engine on real modules of a project (a crop module on the
// crop fixture, a feedstock transport on the transport fixture) through a
// small form made with the form builder: the name rule, loading that is no
// edit, typing, dependent fields, units, warnings, balloons and help texts.

#include "../../model/CommaLocale.h"
#include "BindingTestForm.h"
#include "Clock.h"
#include "ProjectFileTestSupport.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "uElemCropProduction1.h"
#include "uElemFeedstockTrans.h"
#include "uNumericEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// Every element carrying the attribute loses it.
void RemoveAttributeEverywhere(TSimpleXmlElem *elem, const QString &name)
{
    // The attribute is removed from this element first, then from each child, depth first, so the
    // whole tree loses it.
    elem->RemoveAttribute(name);
    for (int i = 0; i < elem->ChildCount(); ++i)
        RemoveAttributeEverywhere(elem->Child(i), name);
}

// The value of the first element's attribute of that name, in document order.
QString FindAttribute(const TSimpleXmlElem *elem, const QString &name)
{
    // An element's own attribute wins over any in its children; the search returns a null QString
    // when no element has it.
    if (elem->HasAttribute(name))
        return elem->Attribute(name);
    for (int i = 0; i < elem->ChildCount(); ++i)
        if (QString value = FindAttribute(elem->Child(i), name); !value.isNull())
            return value;
    return {};
}

class BindingEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(data.dm, nullptr);
        ASSERT_NE(data.month->DefaultsVersion(), nullptr);
        ASSERT_EQ(data.month->DefaultsVersion()->Methodology(), 2);
        crop = UsedCookingOilCrop(data);
        yield = dynamic_cast<TVYKfloatWithUnit *>(crop->FindProperty(QStringLiteral("CropYield")));
        ASSERT_NE(yield, nullptr);
        ASSERT_EQ(yield->AsFloat(), 7);
    }
    // Without arguments the form shows the crop with the crop fields. ASSERT inside a helper only
    // leaves the helper, so a failed activation lets the test go on.
    void Open(const TfmBindingTest::TBuild &build = BuildCropFields, TElement *element = nullptr)
    {
        form = std::make_unique<TfmBindingTest>(element ? element : crop, build);
        form->show();
        // The form is made the active window because the focus moves used by TypeAndLeave take
        // effect only in the active window.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Values are loaded only after the window is active and shown.
        form->ShowElement();
    }
    TNumericEdit *Edit(const char *name) { return form->Control<TNumericEdit>(name); }
    // Types over the field's text and leaves it with Tab, as a person does.
    void TypeAndLeave(const char *name, const QString &text)
    {
        QLineEdit *edit = form->Control<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus(Qt::TabFocusReason);
        // Selecting all first makes the typed text replace the shown value instead of being
        // inserted into it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Moving focus to the caption field is the "leave" that makes the numeric field commit.
        form->Control<QLineEdit>("edCaption")->setFocus(Qt::TabFocusReason);
    }
    static void Hover(QWidget *control)
    {
        // The enter event is sent straight to the control, so no real pointer is needed on the
        // offscreen platform.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), control->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(control, &enter);
    }
    static void Unhover(QWidget *control)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(control, &leave);
    }
    // This is null until a balloon has been created, so callers check for null before using it.
    QWidget *Balloon() const { return form->findChild<QWidget *>(QStringLiteral("BalloonHint")); }

    BoundProject data{"crop/defaults.xml", 20110, "6"};
    TElemCropProduction1 *crop = nullptr;
    TVYKfloatWithUnit *yield = nullptr;
    std::unique_ptr<TfmBindingTest> form;
};

// ---------------------------------------------------------------------------

TEST_F(BindingEngine, ControlsBindByTheirNamesAlone)
{
    QWidget container;
    // Created edit first: the walk still meets the image before it.
    auto make = [&container](QWidget *control, const char *name) {
        control->setParent(&container);
        control->setObjectName(QLatin1String(name));
        return control;
    };
    struct Case
    {
        QWidget *control;
        const char *property; // nullptr: not bound to a property
        TBindingRole role;
    };
    QWidget *edPesticide = make(new TNumericEdit, "enPesticide");
    QWidget *imPesticide = make(new ImageLabel, "im__Pesticide");
    // The roles come from the object names alone. "la__" gives a help label, "img__warn" a warning
    // image, "cb__Unit" and also "la__Unit" a unit combo, and "en" an editor. "edCAPTION" binding
    // to Caption shows that the property name is matched whatever its case.
    const Case properties[] = {
        {make(new QLabel, "la__CropYield"), "CropYield", TBindingRole::HelpLabel},
        {make(new ImageLabel, "img__warnCropYield"), "CropYield", TBindingRole::WarningImage},
        {make(new TNumericEdit, "enCropYield"), "CropYield", TBindingRole::Editor},
        {make(new QComboBox, "cb__UnitCropYield"), "CropYield", TBindingRole::UnitCombo},
        {make(new QLabel, "la__Pesticide__x"), "Pesticide", TBindingRole::HelpLabel},
        {make(new QLabel, "la__UnitPesticide"), "Pesticide", TBindingRole::UnitCombo},
        {edPesticide, "Pesticide", TBindingRole::Editor},
        {imPesticide, nullptr, TBindingRole::None}, // lost the editor role to the edit
        {make(new ImageLabel, "im__N2OEmissionsRate"), "N2OEmissionsRate", TBindingRole::Editor},
        {make(new QLineEdit, "edCAPTION"), "Caption", TBindingRole::Editor},
        {make(new ImageButton, "bbClose"), nullptr, TBindingRole::None},
        {make(new QRadioButton, "rbModuleAcc_3"), nullptr, TBindingRole::None},
        {make(new QLabel, "la__Group1"), nullptr, TBindingRole::None},
        {make(new QCheckBox, "ck"), nullptr, TBindingRole::None},
    };
    // A table binding gathers its parts by the table's name: the "vt" grid, the "bbAdd", "bbDel"
    // and "bbReset" buttons, the "imWarn" image and the "la__" label.
    auto *grid = static_cast<QTableView *>(make(new QTableView, "vtFertilisers"));
    auto *add = static_cast<ImageButton *>(make(new ImageButton, "bbAddFertilisers"));
    auto *del = static_cast<ImageButton *>(make(new ImageButton, "bbDelFertilisers"));
    auto *reset = static_cast<ImageButton *>(make(new ImageButton, "bbResetFertilisers"));
    QWidget *warn = make(new ImageLabel, "imWarnFertilisers");
    QWidget *label = make(new QLabel, "la__Fertilisers");

    // The null host means that no renaming hook runs.
    TfmAncestor binding(&container, nullptr);
    binding.BindControls(crop, &container);
    for (const Case &c : properties) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        const TBindingFound found = binding.FindBinding(c.control);
        EXPECT_EQ(found.role, c.role);
        TVYKProperty *property = binding.PropertyOfControl(c.control);
        EXPECT_EQ(property, c.property ? crop->FindProperty(QLatin1String(c.property)) : nullptr);
    }
    // The result is an index into TableBindings, negative when the table has no binding.
    const int table = binding.FindTableBinding(crop->Fertilisers());
    ASSERT_GE(table, 0);
    const TTableBinding &t = binding.TableBindings().at(table);
    EXPECT_EQ(t.Grid, grid);
    EXPECT_EQ(t.AddButton, add);
    EXPECT_EQ(t.DeleteButton, del);
    EXPECT_EQ(t.ResetButton, reset);
    EXPECT_EQ(t.WarningImage, warn);
    EXPECT_EQ(t.HelpLabel, label);
    EXPECT_EQ(binding.TableBindings().size(), 1);

    // Only the text between the first and the second "__" counts.
    QWidget alone;
    // Binding a second container adds that container's controls to the same binding object.
    auto *suffixed = new QLabel(&alone);
    suffixed->setObjectName(QStringLiteral("la__CropYield__x"));
    binding.BindControls(crop, &alone);
    EXPECT_EQ(binding.FindBinding(suffixed).role, TBindingRole::HelpLabel);
    EXPECT_EQ(binding.PropertyOfControl(suffixed), yield);
}

TEST_F(BindingEngine, TheFormMayRenameAControlBeforeItBinds)
{
    // GetBindingName may rewrite a control's name before it is parsed. Clearing the name leaves
    // the control unbound. AfterBind receives the element that was just bound.
    struct Renaming : IBindingHost
    {
        void GetBindingName(TVYKElement *, QWidget *, QString &name) override
        {
            if (name == QLatin1String("enYield"))
                name = QStringLiteral("enCropYield");
            if (name == QLatin1String("enSkipped"))
                name.clear();
        }
        void AfterBind(TVYKElement *element) override { boundAfter = element; }
        TVYKElement *boundAfter = nullptr;
    } host;
    QWidget container;
    auto *renamed = new TNumericEdit(&container);
    renamed->setObjectName(QStringLiteral("enYield"));
    auto *skipped = new TNumericEdit(&container);
    skipped->setObjectName(QStringLiteral("enSkipped"));
    TfmAncestor binding(&container, &host);
    binding.BindControls(crop, &container);
    EXPECT_EQ(binding.PropertyOfControl(renamed), yield);
    EXPECT_EQ(binding.PropertyOfControl(skipped), nullptr);
    EXPECT_EQ(host.boundAfter, crop);
}

TEST_F(BindingEngine, ShowingAndClosingTheFormIsNoEdit)
{
    // The saved document is taken before the form opens. The modified mark is then cleared, so
    // later checks see only what the form did.
    const QByteArray before = NormalisedProjectDocument(data.Save("before.ruq"));
    data.project->ClearModified();
    Open();
    // The form shows three decimals; normal weight marks a value that is still the default.
    EXPECT_EQ(Edit("enCropYield")->text(), QStringLiteral("7.000"));
    EXPECT_FALSE(Edit("enCropYield")->font().bold());
    EXPECT_EQ(form->Control<QComboBox>("cb__UnitCropYield")->currentText(), yield->Unit()->UnitName(1));
    EXPECT_EQ(Edit("enN2OEmissionsRate")->text(), QStringLiteral("1234.5"));
    EXPECT_EQ(form->Control<QComboBox>("cbR09LUSoilType")->count(), 2);
    EXPECT_EQ(form->Control<RadioGroup>("rgNUTS2CultImpactCalcType")->itemIndex(), 0);
    // Through every field without typing.
    for (const char *name :
         {"edCaption", "enCropYield", "enPesticide", "enN2OEmissionsRate", "enModuleAccuracyLevel"}) {
        form->Control<QWidget>(name)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    form->close();
    // Destroying the form makes any store it does on closing happen before the checks.
    form.reset();
    EXPECT_FALSE(crop->IsModified());
    EXPECT_FALSE(data.project->IsModifiedDeep());
    // Only looking at a default does not accept it.
    EXPECT_FALSE(yield->DefaultAccepted());
    EXPECT_TRUE(yield->IsDefault());
    EXPECT_EQ(NormalisedProjectDocument(data.Save("after.ruq")), before);
}

TEST_F(BindingEngine, TypingAValueMakesItTheUsersOwn)
{
    const QString beforePath = data.Save("before.ruq");
    data.project->ClearModified();
    // Under a comma locale, "7,5" is read as 7.5, while the file below must still hold "7.5".
    CommaLocale german;
    Open();
    TypeAndLeave("enCropYield", QStringLiteral("7,5"));
    EXPECT_TRUE(Edit("enCropYield")->font().bold());
    EXPECT_FALSE(yield->IsDefault());
    EXPECT_EQ(yield->AsFloat(), 7.5);
    EXPECT_TRUE(crop->IsModified());
    // refreshes counts the form's refreshes after a store; at least one is expected.
    EXPECT_GT(form->refreshes, 0);
    EXPECT_FALSE(Edit("enPesticide")->font().bold()) << "the other fields stay as they were";

    // The saved file gains exactly CropYield="7.5", in the invariant notation.
    const QString afterPath = data.Save("after.ruq");
    TSimpleXml after;
    after.LoadFromFile(afterPath);
    EXPECT_EQ(FindAttribute(after.Root(), QStringLiteral("CropYield")), QStringLiteral("7.5"));
    // Removing CropYield everywhere and comparing whole documents proves that no other attribute
    // changed.
    RemoveAttributeEverywhere(after.Root(), QStringLiteral("CropYield"));
    after.SaveToFile(afterPath);
    EXPECT_EQ(NormalisedProjectDocument(afterPath), NormalisedProjectDocument(beforePath));
}

// Text that is no number stores the range minimum at once, without a
// message (any prompt would fail the test), and shows it on leaving.
// Text that is no number is refused on a module form's field: the property
// keeps the value it had (a user value stays one), the field shows it again,
// and the warning balloon says why.
TEST_F(BindingEngine, UnreadableTextIsRefusedAndThePropertyKept)
{
    Open();
    TNumericEdit *edit = Edit("enCropYield");
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    // The value is stored while keys are typed, before the field is left, as the 8.5 here shows.
    QTest::keyClicks(edit, QStringLiteral("8.5"));
    ASSERT_DOUBLE_EQ(yield->AsFloat(), 8.5);
    ASSERT_FALSE(yield->IsDefault());
    form->Control<QLineEdit>("edCaption")->setFocus(Qt::TabFocusReason);
    // The mark is cleared so that the check below sees only what the refused text did.
    crop->ClearModified();

    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    // While the text is not a number, nothing is stored.
    QTest::keyClicks(edit, QStringLiteral("=500+100*2"));
    EXPECT_DOUBLE_EQ(yield->AsFloat(), 8.5) << "nothing is stored while the text is no number";
    form->Control<QLineEdit>("edCaption")->setFocus(Qt::TabFocusReason);
    // On leaving, the field shows the kept 8.5 again in its three-decimal form.
    EXPECT_EQ(edit->text(), QStringLiteral("8.500"));
    EXPECT_DOUBLE_EQ(yield->AsFloat(), 8.5);
    EXPECT_FALSE(yield->IsDefault());
    EXPECT_FALSE(crop->IsModified());
    const auto *balloon = form->findChild<QLabel *>(QStringLiteral("laBalloonHeader"));
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->text(), QStringLiteral("\"=500+100*2\" is not a number: the field keeps the value it had."));
}

TEST_F(BindingEngine, EveryEditorKindStoresWhatTheUserChose)
{
    Open();
    TypeAndLeave("edCaption", QStringLiteral("Farm A"));
    EXPECT_EQ(crop->CaptionProp()->AsText(), QStringLiteral("Farm A"));

    QTest::keyClicks(form->Control<QPlainTextEdit>("meDescription"), QStringLiteral("Invoices"));
    EXPECT_EQ(crop->DescriptionProp()->AsText(), QStringLiteral("Invoices"));

    auto *soil = form->Control<QComboBox>("cbR09LUSoilType");
    soil->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a person's choice, so it is
    // emitted by hand.
    Q_EMIT soil->activated(1); // as a person's choice does
    // The combo stores the GUID of item 1 from the fixture, not the shown text.
    EXPECT_EQ(crop->FindProperty(QStringLiteral("R09LUSoilType"))->AsText(), data.Guid("R09LUSoilType", 1));
    EXPECT_TRUE(soil->font().bold());

    form->Control<QCheckBox>("ckWarnIfAllDefault")->click();
    EXPECT_EQ(crop->FindProperty(QStringLiteral("WarnIfAllDefault"))->AsInteger(), 1);

    auto *radios = form->Control<RadioGroup>("rgNUTS2CultImpactCalcType");
    // The third button stores 2; on this group the button's index is the stored value.
    radios->findChildren<QRadioButton *>().at(2)->click();
    EXPECT_EQ(crop->FindProperty(QStringLiteral("NUTS2CultImpactCalcType"))->AsInteger(), 2);

    // Shown again from the model, every editor shows what was stored.
    form->Binding.LoadAllValues();
    EXPECT_EQ(soil->currentIndex(), 1);
    EXPECT_TRUE(form->Control<QCheckBox>("ckWarnIfAllDefault")->isChecked());
    EXPECT_EQ(radios->itemIndex(), 2);
    EXPECT_EQ(form->Control<QLineEdit>("edCaption")->text(), QStringLiteral("Farm A"));
}

// A checkable group box holds a yes/no value; a radio button holds its tag.
TEST_F(BindingEngine, CheckableGroupsAndTaggedRadioButtons)
{
    QWidget container;
    auto *group = new QGroupBox(&container);
    group->setObjectName(QStringLiteral("gbWarnIfAllDefault"));
    group->setCheckable(true);
    auto *radio = new QRadioButton(&container);
    radio->setObjectName(QStringLiteral("rbNUTS2CultImpactCalcType"));
    SetTag(radio, 2);
    TfmAncestor binding(&container, nullptr);
    // This bare container has no form, so each editor's user change is wired to ControlChanged by
    // hand.
    for (QWidget *editor : {static_cast<QWidget *>(group), static_cast<QWidget *>(radio)})
        ConnectUserChange(editor, &container, [&](QWidget *c) { binding.ControlChanged(crop, c); });
    binding.BindControls(crop, &container);
    // The radio button is checked before loading so that the load has to uncheck it.
    radio->setChecked(true);
    binding.LoadAllValues();
    EXPECT_FALSE(group->isChecked());
    EXPECT_FALSE(radio->isChecked()) << "the value 0 is not this button's tag";

    group->setChecked(true);
    // setChecked alone does not emit clicked, and clicked is what counts as a user change.
    Q_EMIT group->clicked(true); // as a click on its check box does
    radio->click();
    EXPECT_EQ(crop->FindProperty(QStringLiteral("WarnIfAllDefault"))->AsInteger(), 1);
    EXPECT_EQ(crop->FindProperty(QStringLiteral("NUTS2CultImpactCalcType"))->AsInteger(), 2);
    EXPECT_TRUE(radio->font().bold());
    EXPECT_TRUE(crop->IsModified());
}

TEST_F(BindingEngine, AResetValueShowsInNormalWeightAfterTheNextLoad)
{
    Open();
    TypeAndLeave("enCropYield", QStringLiteral("8"));
    ASSERT_TRUE(Edit("enCropYield")->font().bold());
    // Resetting in the model does not touch the editor; the weight follows only on the next load.
    yield->ResetToDefault();
    form->Binding.LoadAllValues();
    EXPECT_FALSE(Edit("enCropYield")->font().bold());
    EXPECT_EQ(Edit("enCropYield")->text(), QStringLiteral("7.000"));
    yield->AcceptDefault();
    form->Binding.LoadAllValues();
    EXPECT_FALSE(Edit("enCropYield")->font().bold()) << "an accepted default is no user value";
}

TEST_F(BindingEngine, AUnitChangeKeepsTheNumberAndIsSaved)
{
    Open();
    auto *unit = form->Control<QComboBox>("cb__UnitCropYield");
    ASSERT_TRUE(unit->isEnabled());
    ASSERT_GE(unit->count(), 2);
    // The item data is the unit index, and the unit with index 0 is kg/ha.
    const int kgPerHa = unit->findData(0);
    unit->setCurrentIndex(kgPerHa);
    // The refresh count is taken after setCurrentIndex, so only the activation's refresh is
    // counted.
    const int refreshes = form->refreshes;
    ASSERT_FALSE(crop->IsModified());
    // The number 7 is kept and read in the new unit: 7 kg/ha is 7 / 1000 = 0.007 t/ha, the base
    // unit.
    Q_EMIT unit->activated(kgPerHa);
    EXPECT_EQ(Edit("enCropYield")->text(), QStringLiteral("7.000")) << "the shown number stays";
    EXPECT_DOUBLE_EQ(yield->AsFloat(), 0.007) << "7 kg/ha in the base unit, tonnes per hectare";
    EXPECT_FALSE(yield->IsDefault()) << "the default's number is now the user's, in the new unit";
    EXPECT_TRUE(crop->IsModified()) << "a unit change alone must ask to be saved";
    EXPECT_GT(form->refreshes, refreshes);
    TSimpleXml saved;
    saved.LoadFromFile(data.Save("unit.ruq"));
    // A value in a unit other than the base one is saved as "number|unit name", with the unit's
    // name form UnitName(0, true).
    EXPECT_EQ(FindAttribute(saved.Root(), QStringLiteral("CropYield")),
              QStringLiteral("0.007|") + yield->Unit()->UnitName(0, true));
}

TEST_F(BindingEngine, UnitCombosOfPropertiesWithoutUnitsAreDisabled)
{
    Open();
    // The accuracy level has no units, so its unit combo is disabled; the pesticide has units.
    EXPECT_FALSE(form->Control<QComboBox>("cb__UnitModuleAccuracyLevel")->isEnabled());
    EXPECT_TRUE(form->Control<QComboBox>("cb__UnitPesticide")->isEnabled());
}

TEST_F(BindingEngine, WarningIconsFollowTheTolerance)
{
    Open();
    ImageLabel *icon = form->Control<ImageLabel>("img__warnCropYield");
    EXPECT_TRUE(icon->isHidden());
    const struct
    {
        const char *typed;
        bool warns;
    } cases[] = {{"10", true}, {"9", false}, {"4.8", true}, {"5", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TypeAndLeave("enCropYield", QLatin1String(c.typed));
        EXPECT_EQ(icon->isHidden(), !c.warns);
        if (c.warns) {
            EXPECT_TRUE(icon->toolTip().contains(QStringLiteral("by more than \u00B130%")));
            // The model's warning uses CRLF line ends and the tooltip uses LF, so they are made
            // alike before comparing.
            EXPECT_EQ(icon->toolTip(), yield->Warning().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
    }

    // A form silences an icon by disabling it, through load, store and refresh.
    TypeAndLeave("enCropYield", QStringLiteral("10"));
    // A disabled icon stays hidden through refresh, store and load, even while the value is out of
    // tolerance.
    icon->setEnabled(false);
    form->Binding.RefreshWarnings();
    EXPECT_TRUE(icon->isHidden());
    TypeAndLeave("enCropYield", QStringLiteral("11"));
    EXPECT_TRUE(icon->isHidden());
    form->Binding.LoadAllValues();
    EXPECT_TRUE(icon->isHidden());
    icon->setEnabled(true);
    form->Binding.RefreshWarnings();
    EXPECT_FALSE(icon->isHidden());
}

TEST_F(BindingEngine, LeavingAFieldOutOfToleranceShowsTheBalloonForItsTime)
{
    // The clock is advanced by hand, which makes the balloon's time exact: it is visible after
    // 7499 ms and gone after 7500 ms.
    TManualClock clock;
    Open();
    TypeAndLeave("enCropYield", QStringLiteral("8"));
    EXPECT_TRUE(!Balloon() || Balloon()->isHidden()) << "within the tolerance";
    TypeAndLeave("enCropYield", QStringLiteral("12"));
    ASSERT_NE(Balloon(), nullptr);
    EXPECT_TRUE(Balloon()->isVisible());
    EXPECT_EQ(Balloon()->findChild<QLabel *>()->text(),
              yield->Warning().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The expected position puts the balloon's bottom edge at the editor's top-left corner.
    const QPoint above = Edit("enCropYield")->mapToGlobal(QPoint(0, -Balloon()->height()));
    EXPECT_EQ(Balloon()->pos(), above) << "it points at the editor";
    clock.Advance(7499);
    EXPECT_TRUE(Balloon()->isVisible());
    clock.Advance(1);
    EXPECT_FALSE(Balloon()->isVisible());

    // A click on the warning icon shows it again, at the editor.
    QTest::mouseClick(form->Control<ImageLabel>("img__warnCropYield"), Qt::LeftButton);
    EXPECT_TRUE(Balloon()->isVisible());
    EXPECT_EQ(Balloon()->pos(), above);
    // Hiding the form also hides the balloon.
    form->hide();
    EXPECT_FALSE(Balloon()->isVisible()) << "it goes with its form";
}

TEST_F(BindingEngine, HelpTextsOfLabelsAndFieldsFollowTheMouse)
{
    Open();
    QLabel *yieldLabel = form->Control<QLabel>("la__CropYield");
    Hover(yieldLabel);
    // The caption part joins the field's name, default with unit, magnitude and range, followed by
    // the field's own hint with its limits.
    EXPECT_EQ(
        form->shownHelp,
        QStringLiteral("<b>Crop yield:</b><br>default value: 7 Tonnes(feedstock)/ha, magnitude: Typical, range: 30 %"
                       "<br><i>Min value: 5 <br>Max value: 10</i>"));
    Unhover(yieldLabel);
    EXPECT_EQ(form->shownHelp, QStringLiteral("Point at a field to see its help."));
    // A default of 0 has no caption part, only the field's own hint.
    Hover(form->Control<QLabel>("la__Pesticide"));
    // The pesticide's default is 0, so no caption part is shown.
    EXPECT_EQ(form->shownHelp, QStringLiteral("<br><i>Active ingredient per hectare</i>"));
    // The numeric edit shows the help of its property too; a plain edit does not.
    Hover(Edit("enN2OEmissionsRate"));
    EXPECT_TRUE(
        form->shownHelp.startsWith(QStringLiteral("<b>Rate of nitrous oxide (N2O) emissions per hectare:</b><br>")));
    Hover(form->Control<QLineEdit>("edCaption"));
    // A plain line edit does not replace the help text, so the previous field's help is still
    // shown.
    EXPECT_TRUE(form->shownHelp.startsWith(QStringLiteral("<b>Rate of nitrous oxide")));
}

TEST_F(BindingEngine, AClickPinsTheHelpTextUntilTheMouseMovesOverThePane)
{
    Open();
    QLabel *yieldLabel = form->Control<QLabel>("la__CropYield");
    QLabel *pesticideLabel = form->Control<QLabel>("la__Pesticide");
    QLabel *nameLabel = form->Control<QLabel>("la__Caption"); // no help text

    // A label with no help text cannot pin anything, so the help keeps following the mouse.
    QTest::mouseClick(nameLabel, Qt::LeftButton);
    EXPECT_TRUE(form->Binding.HelpFollowsMouse()) << "nothing to pin";

    Hover(yieldLabel);
    QTest::mouseClick(yieldLabel, Qt::LeftButton);
    const QString pinned = form->shownHelp;
    EXPECT_FALSE(form->Binding.HelpFollowsMouse());
    Unhover(yieldLabel);
    Hover(pesticideLabel);
    // While the help is pinned, hovering over or clicking another label leaves the pinned text in
    // place.
    QTest::mouseClick(pesticideLabel, Qt::LeftButton);
    EXPECT_EQ(form->shownHelp, pinned);

    QTest::mouseMove(form->htmInfo->viewport(), QPoint(10, 10));
    // A move event is also sent straight to the viewport, so the help pane sees a mouse move on
    // the offscreen platform.
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), form->htmInfo->viewport()->mapToGlobal(QPointF(12, 12)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->htmInfo->viewport(), &move);
    EXPECT_TRUE(form->Binding.HelpFollowsMouse());
    Hover(pesticideLabel);
    EXPECT_EQ(form->shownHelp, QStringLiteral("<br><i>Active ingredient per hectare</i>"));
}

TEST_F(BindingEngine, BindingAgainForgetsPropertiesAndCompletesTables)
{
    Open();
    const auto tables = form->Binding.TableBindings().size();
    // Binding the same element again leaves the number of table bindings unchanged, so tables are
    // not duplicated.
    form->Binding.BindControls(crop, form->sbDetails);
    EXPECT_EQ(form->Binding.TableBindings().size(), tables);
    // Binding a null element clears the property bindings, so any later edit has no property to
    // reach.
    form->Binding.BindControls(nullptr, form->sbDetails);
    EXPECT_TRUE(form->Binding.PropertyBindings().isEmpty());
    // Without records a change goes nowhere.
    TypeAndLeave("enCropYield", QStringLiteral("9"));
    EXPECT_TRUE(yield->IsDefault());
    EXPECT_FALSE(crop->IsModified());
}

// ---------------------------------------------------------------------------

// A change of the transport mode reloads the energy intensity that follows it.
TEST(BindingDependents, ADependentFieldReloads)
{
    BoundProject data("transport/defaults.xml", 20150, "0");
    ASSERT_NE(data.month->DefaultsVersion(), nullptr);
    auto *transport = data.Below<TElemFeedstockTrans>();
    // The form has three fields: the mode as a combo, the energy intensity with a unit, a warning
    // and three decimals, and the distance with a unit.
    TfmBindingTest form(transport, [](TFormBuilder &b) {
        b.Field({.name = QStringLiteral("Mode"), .editor = TEditorKind::Combo});
        b.Field({.name = QStringLiteral("EnergyIntensity"), .unit = true, .warning = true, .numeric = {.decimals = 3}});
        b.Field({.name = QStringLiteral("Distance"), .unit = true});
    });
    form.ShowElement();
    auto *mode = form.Control<QComboBox>("cbMode");
    auto *intensity = form.Control<TNumericEdit>("enEnergyIntensity");
    // Truck is the loaded mode, with its default intensity of 0.500.
    EXPECT_EQ(mode->currentText(), QStringLiteral("Truck"));
    EXPECT_EQ(intensity->text(), QStringLiteral("0.500"));

    mode->setCurrentIndex(mode->findText(QStringLiteral("Ship")));
    // The activation is emitted by hand, as a person's choice would emit it.
    Q_EMIT mode->activated(mode->currentIndex());
    EXPECT_EQ(transport->Mode->ItemText(), QStringLiteral("Ship"));
    // The intensity is reloaded with the ship's default of 0.200 and shows in normal weight
    // because it is still a default.
    EXPECT_EQ(intensity->text(), QStringLiteral("0.200"));
    EXPECT_FALSE(intensity->font().bold()) << "still the default, now the ship's";
    EXPECT_TRUE(mode->font().bold());
    EXPECT_TRUE(transport->IsModified());
}

} // namespace
