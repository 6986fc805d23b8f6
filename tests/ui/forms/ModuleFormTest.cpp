// The base form of the module editors and the registry that opens it: the
// forms are opened on the modules of small projects, directly or through
// the element as the diagram does (the modal run answered by a script).

#include "BindingTestForm.h"
#include "FormTestSupport.h"
#include "ModuleEditors.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemConversion3.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemFillingStation.h"
#include "uElemFuelChain2.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "ufmSimpleModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTableView>
#include <QTextBrowser>
#include <QWheelEvent>

namespace {

// The base form with what a module form would add: a bound field, a shown
// accuracy panel, and a count of its reloads.
class TfmProbe : public TfmSimpleModule
{
public:
    // Adds a numeric CropYield field with its unit and 3 decimals only when the element has that
    // property; the reset test reads its "7.000" from those decimals. SetElement comes last, after
    // every control exists, so the binding reaches the added field too.
    explicit TfmProbe(TElement *element, bool withAccuracy = false)
    {
        TFormBuilder b = DetailsBuilder(element);
        if (element->FindProperty(QStringLiteral("CropYield")))
            b.Field({.name = QStringLiteral("CropYield"), .unit = true, .numeric = {.decimals = 3}});
        if (withAccuracy)
            paAccuracyLevel->show();
        SetElement(element);
    }
    // Counts each reload before the base reload, so tests can tell how many reloads a reset
    // caused.
    void ReloadAll() override
    {
        ++reloads;
        TfmSimpleModule::ReloadAll();
    }
    // Stands in for opening the context menu on a control: the reset menu item acts on whichever
    // control FPopupControl holds.
    void PopupOn(QWidget *control) { FPopupControl = control; }
    QWidget *AccuracyPanel() const { return paAccuracyLevel; }

    // Starts at 0 and also counts reloads made while the form is built and shown, so tests compare
    // differences, not absolute values.
    int reloads = 0;
};

// Closes the form the way a person does, by turns.
enum class TCloseBy { CloseButton, Escape, WindowClose, ScriptEnds };

// Builds a script that ends the modal form in the chosen way and returns the dialog's result;
// ScriptEnds leaves the dialog untouched and only returns Rejected.
ScriptedPrompter::TDialogScript Closing(TCloseBy how)
{
    return [how](QDialog &d) {
        switch (how) {
        case TCloseBy::CloseButton:
            return Click(d, "bbClose");
        case TCloseBy::Escape:
            return PressKey(d, Qt::Key_Escape);
        case TCloseBy::WindowClose:
            // close() goes through the form's close handling, and whatever result that leaves is
            // reported.
            d.close();
            return d.result();
        case TCloseBy::ScriptEnds:
            break;
        }
        return int(QDialog::Rejected);
    };
}

class ModuleForm : public ::testing::Test
{
protected:
    // ShowEditor opens module forms only through this factory; TearDown clears it and the report
    // printer so that no later test inherits them, then destroys queued widgets.
    void SetUp() override { SetEditorFactory(&MakeModuleEditor); }
    void TearDown() override
    {
        SetEditorFactory(nullptr);
        SetModuleReportPrinter(nullptr);
        DeleteLaterNow();
    }

    // Creates a module of type T under the owner at the given diagram position.
    template <class T>
    static T *Placed(TElement *owner, int x, int y)
    {
        T *module = CreateElement<T>(owner);
        module->XPosProp()->SetAsInteger(x);
        module->YPosProp()->SetAsInteger(y);
        return module;
    }
    // Links each module to the next one in order; the first is only remembered. A failed link is
    // reported with the downstream module's element type.
    static void Chain(std::initializer_list<TElement *> modules)
    {
        TElement *previous = nullptr;
        for (TElement *module : modules) {
            EXPECT_TRUE(!previous || previous->LinkTo(module)) << module->ElementType().toStdString();
            previous = module;
        }
    }
};

// ---------------------------------------------------------------------------

TEST_F(ModuleForm, OpeningAndClosingEveryModuleChangesNothing)
{
    // Three chains cover every module kind that has a form, opened by the diagram's route through
    // ShowEditor.
    BoundProject data("conversion/defaults.xml", 20130, "3");
    ASSERT_TRUE(data.dm);
    TElemMonth *month = data.month;
    data.chain->XPosProp()->SetAsInteger(10);
    data.chain->YPosProp()->SetAsInteger(10);
    QList<TElement *> modules;
    // Records the module and hands it back, so it can be listed inside a Chain call.
    auto add = [&](TElement *module) {
        modules.append(module);
        return module;
    };
    // Rapeseed through every stage to the filling station.
    Chain({data.chain, add(Placed<TElemCropProduction1>(month, 120, 10)),
           add(Placed<TElemDryingStorage>(month, 230, 10)), add(Placed<TElemFeedstockTrans>(month, 340, 10)),
           add(Placed<TElemConversion1>(month, 450, 10)), add(Placed<TElemLiquidFuelTrans>(month, 560, 10)),
           add(Placed<TElemBlendingDepot>(month, 670, 10)), add(Placed<TElemFillingStation>(month, 780, 10))});
    // Compressed hydrogen from a gas plant through two gaseous transports.
    auto *hydrogen = Placed<TElemFuelChain2>(month, 10, 120);
    // Takes the fixture's FuelTypeProduced entry at index 4 for the second chain.
    hydrogen->FuelTypeProduced->SetAsText(data.Guid("FuelTypeProduced", 4));
    Chain({add(hydrogen), add(Placed<TElemConversion3>(month, 120, 120)),
           add(Placed<TElemGaseousFuelTrans>(month, 230, 120)), add(Placed<TElemGaseousFuelTrans>(month, 340, 120))});
    // A chain with a generic module.
    Chain({add(Placed<TElemFuelChain1>(month, 10, 230)), add(Placed<TElemGeneric>(month, 120, 230))});
    // The first chain is added last but opened first.
    modules.prepend(data.chain);
    data.project->ApplyDefaults(false);
    data.project->ClearModified();
    // The baseline is saved after defaults are applied and flags cleared, so opening and closing
    // the forms is the only thing that could change the saved document.
    const QByteArray untouched = NormalisedProjectDocument(data.Save("untouched.ruq"));

    ScriptedPrompter prompts;
    const TCloseBy ways[] = {TCloseBy::CloseButton, TCloseBy::Escape, TCloseBy::WindowClose, TCloseBy::ScriptEnds};
    // The close ways rotate with the index (0 close button, 1 Escape, 2 window close, 3 script
    // end, 4 close button again), so every kind of module is closed in more than one way.
    for (int i = 0; i < modules.size(); ++i) {
        TElement *module = modules.at(i);
        SCOPED_TRACE(module->ElementType().toStdString());
        prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), Closing(ways[i % 4]));
        // Runs the form modally and returns once the script has closed it; the element must then
        // hold no form.
        module->ShowEditor();
        EXPECT_EQ(module->EditorForm(), nullptr);
        // Queued deletions are carried out before the modified check, so changes made while the
        // form is torn down are caught as well.
        DeleteLaterNow();
        EXPECT_FALSE(data.project->IsModifiedDeep());
    }
    EXPECT_TRUE(prompts.Done());
    // No module form may be left at top level after all the forms are closed.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmSimpleModule *>(w), nullptr);
    EXPECT_EQ(NormalisedProjectDocument(data.Save("opened.ruq")), untouched);
}

TEST_F(ModuleForm, AccuracyRadiosFollowMethodologyAndKind)
{
    // Per radio 3, 4, 5, 6: '-' hidden, 'e' shown and enabled, 'd' shown
    // and disabled.
    enum TModule { Crop, Drying, Plant, FuelChain };
    struct Case
    {
        int yearCode;
        TModule module;
        const char *radios;
    };
    // Each string gives radios 3 to 6 in order: "ddee" means 3 and 4 shown but disabled, 5 and 6
    // enabled.
    const Case cases[] = {
        {20090, Crop, "eee-"},      {20090, Drying, "eee-"}, {20090, FuelChain, "----"},
        {20110, Crop, "ddee"},      {20110, Drying, "eddd"}, {20110, Plant, "dedd"},
        {20110, FuelChain, "----"}, {20120, Crop, "----"},   {20120, Drying, "----"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.yearCode << " module " << c.module);
        BoundProject data("moduleforms/defaults.xml", c.yearCode, "6");
        ASSERT_TRUE(data.dm);
        // For the fuel chain the comma operator calls Below<TElemDryingStorage>() and discards its
        // result, then takes the chain itself.
        TElement *element = c.module == Crop     ? static_cast<TElement *>(data.Below<TElemCropProduction1>())
                            : c.module == Drying ? static_cast<TElement *>(data.Below<TElemDryingStorage>())
                            : c.module == Plant  ? static_cast<TElement *>(data.Below<TElemConversion1>())
                                                 : (data.Below<TElemDryingStorage>(), data.chain);
        // The probe always shows the panel, so the hidden marks come from the form's own per-radio
        // rules.
        TfmProbe form(element, true);
        form.show();
        QString shown;
        for (int level = 3; level <= 6; ++level) {
            const auto *radio = Find<QRadioButton>(form, QStringLiteral("rbModuleAcc_%1").arg(level));
            shown += radio->isHidden() ? u'-' : radio->isEnabled() ? u'e' : u'd';
        }
        EXPECT_EQ(shown, QLatin1String(c.radios));
        EXPECT_FALSE(form.AccuracyPanel()->isHidden());
        if (c.yearCode == 20110 && c.module == Crop) {
            EXPECT_EQ(Find<QRadioButton>(form, QStringLiteral("rbModuleAcc_5"))->text(),
                      QStringLiteral("5: NUTS 2 or other regional cultivation emissions"));
            QApplication::processEvents();
            uitest::Screenshot(&form, QStringLiteral("module-form-accuracy"));
        }
        if (c.yearCode == 20090 && c.module == Crop) {
            EXPECT_EQ(Find<QRadioButton>(form, QStringLiteral("rbModuleAcc_3"))->text(),
                      QStringLiteral("3: Selected defaults - Ruq defined"));
        }
        // Showing the level is no edit.
        EXPECT_FALSE(data.project->IsModifiedDeep());
    }
}

TEST_F(ModuleForm, AccuracyPanelHiddenForCompanyTypesWithoutLevels)
{
    // The panel is built shown; the form hides it only for the bioliquids generator.
    for (const int companyType : {ctRenewableSupplier, ctBioliquidsGenerator}) {
        SCOPED_TRACE(companyType);
        BoundProject data("moduleforms/defaults.xml", 20110, "6");
        data.project->CompanyTypeProp()->SetAsInteger(companyType);
        TfmProbe form(data.Below<TElemDryingStorage>(), true);
        form.show();
        EXPECT_EQ(form.AccuracyPanel()->isHidden(), companyType == ctBioliquidsGenerator);
    }
}

TEST_F(ModuleForm, ChoosingAnAccuracyLevelIsAnEdit)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    auto *drying = data.Below<TElemDryingStorage>();
    TfmProbe form(drying, true);
    form.show();
    TVYKProperty *level = drying->FindProperty(QStringLiteral("ModuleAccuracyLevel"));
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->IsDefault());
    // A click counts as a person's choice: the level becomes 3, stops being a default and marks
    // the module modified.
    Find<QRadioButton>(form, QStringLiteral("rbModuleAcc_3"))->click();
    EXPECT_EQ(level->AsInteger(), 3);
    EXPECT_FALSE(level->IsDefault());
    EXPECT_TRUE(drying->IsModified());
}

TEST_F(ModuleForm, StatusBarIntroductionAndCaption)
{
    BoundProject data("moduleforms/defaults.xml", 20230, "6");
    ASSERT_TRUE(data.dm);
    auto *plant = data.Below<TElemConversion1>();
    auto *drying = data.Below<TElemDryingStorage>();
    struct Case
    {
        TElement *element;
        QString introduction; // set before the form shows
        bool memoShown;
    };
    // The introduction memo shows only for non-empty text; the drying module has no
    // IntroductionText property, so nothing is set for it.
    const Case cases[] = {
        {plant, QString(), false},
        {plant, QStringLiteral("Enter the plant's own figures.\r\nLeave the rest."), true},
        {drying, QString(), false}, // no introduction at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.introduction.toStdString());
        if (TVYKProperty *intro = c.element->FindProperty(QStringLiteral("IntroductionText")))
            intro->SetAsText(c.introduction);
        TfmProbe form(c.element);
        form.show();
        const auto *memo = Find<QPlainTextEdit>(form, QStringLiteral("meIntroductionText"));
        EXPECT_EQ(!memo->isHidden(), c.memoShown);
        if (c.memoShown) {
            // The memo shows the introduction's CRLF line ends as plain newlines.
            EXPECT_EQ(memo->toPlainText(), QStringLiteral("Enter the plant's own figures.\nLeave the rest."));
        }
        EXPECT_EQ(Find<QLabel>(form, QStringLiteral("statusPanel1"))->text(), QStringLiteral("2023.01.01"));
        EXPECT_EQ(Find<QLabel>(form, QStringLiteral("statusPanel3"))->text(), QStringLiteral("2024.03.15"));
        // The caption is the element's path.
        EXPECT_EQ(form.windowTitle(), c.element->Path());
    }
}

// Reset reloads the form only when applying defaults changed a value; the count is compared
// against the value taken just before the click.
TEST_F(ModuleForm, ResetReloadsOnlyWhenTheDefaultsChangedSomething)
{
    // A drying module without defaults data of its own has nothing to
    // reset; a plant whose electricity was typed over its default has.
    {
        BoundProject data("moduleforms/defaults.xml", 20110, "6");
        TfmProbe form(data.Below<TElemDryingStorage>());
        form.show();
        const int before = form.reloads;
        Find<QPushButton>(form, QStringLiteral("bbReset"))->click();
        EXPECT_EQ(form.reloads, before);
    }
    BoundProject data("conversion/defaults.xml", 20130, "3");
    auto *plant = data.Below<TElemConversion1>();
    TVYKProperty *electricity = plant->FindProperty(QStringLiteral("ElectricityUsed"));
    // The fixture's default for the plant's electricity is 200; 250 is typed over it, and reset
    // must restore 200 with the default mark and exactly one reload.
    ASSERT_DOUBLE_EQ(electricity->AsFloat(), 200);
    TfmProbe form(plant);
    form.show();
    electricity->SetAsFloat(250);
    const int before = form.reloads;
    Find<QPushButton>(form, QStringLiteral("bbReset"))->click();
    EXPECT_EQ(form.reloads - before, 1);
    EXPECT_TRUE(electricity->IsDefault());
    EXPECT_DOUBLE_EQ(electricity->AsFloat(), 200);
}

// The reset item acts only on the control the popup was opened on, and only when that control is
// bound to a property.
TEST_F(ModuleForm, ResetToDefaultValueActsOnBoundControlsOnly)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    auto *crop = data.Below<TElemCropProduction1>();
    TfmProbe form(crop);
    form.show();
    auto *yield = Find<QLineEdit>(form, QStringLiteral("enCropYield"));
    crop->CropYieldProp()->SetAsFloat(9);
    auto *menuItem = form.findChild<QAction *>(QStringLiteral("me__ResetToDefault"));
    ASSERT_NE(menuItem, nullptr);
    EXPECT_EQ(menuItem->text(), QStringLiteral("Reset to default value"));

    // An unbound control: nothing happens.
    form.PopupOn(Find<QWidget>(form, QStringLiteral("bbClose")));
    const int before = form.reloads;
    menuItem->trigger();
    EXPECT_DOUBLE_EQ(crop->CropYieldProp()->AsFloat(), 9);
    EXPECT_EQ(form.reloads, before);

    // The menu opened on the bound editor resets its property.
    Q_EMIT yield->customContextMenuRequested(QPoint(2, 2));
    auto *menu = form.findChild<QMenu *>(QStringLiteral("popupValue"));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    menuItem->trigger();
    EXPECT_TRUE(crop->CropYieldProp()->IsDefault());
    EXPECT_EQ(yield->text(), QStringLiteral("7.000"));
}

// The feedstock is changed while the form is open, but the fertiliser rows are only brought up to
// date when the form closes, whichever of the three ways is used.
TEST_F(ModuleForm, ClosingAppliesTheChainDefaults)
{
    for (const TCloseBy how : {TCloseBy::CloseButton, TCloseBy::Escape, TCloseBy::WindowClose}) {
        SCOPED_TRACE(int(how));
        BoundProject data("moduleforms/defaults.xml", 20110, "6");
        data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", 0)); // wheat: fertiliser defaults
        auto *crop = data.Below<TElemCropProduction1>();
        ASSERT_EQ(crop->Fertilisers()->Count(), 1);

        ScriptedPrompter prompts;
        // Inside the modal run: the changed feedstock must not yet drop the wheat fertiliser row.
        prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), [&](QDialog &d) {
            // What the chain's form would store: used cooking oil needs no fertiliser.
            data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", 2));
            EXPECT_EQ(crop->Fertilisers()->Count(), 1);
            return Closing(how)(d);
        });
        data.chain->ShowEditor();
        EXPECT_TRUE(prompts.Done());
        // Once closed, the chain defaults for used cooking oil leave no fertiliser row.
        EXPECT_EQ(crop->Fertilisers()->Count(), 0);
        DeleteLaterNow();
    }
}

TEST_F(ModuleForm, OneFormPerElement)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    auto *crop = data.Below<TElemCropProduction1>();
    ScriptedPrompter prompts;
    // A second ShowEditor while the form is open must return the same form, and only one module
    // form may exist at top level.
    prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), [&](QDialog &d) {
        IElementEditor *open = crop->EditorForm();
        EXPECT_NE(open, nullptr);
        crop->ShowEditor(); // brought to the front; no second form
        EXPECT_EQ(crop->EditorForm(), open);
        int forms = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            forms += qobject_cast<TfmSimpleModule *>(w) != nullptr;
        EXPECT_EQ(forms, 1);
        return Click(d, "bbClose");
    });
    crop->ShowEditor();
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(crop->EditorForm(), nullptr);
}

// Deleting the element while its form is open must close the form, and an edit left in the grid
// must not reach the deleted table.
TEST_F(ModuleForm, ElementDeletedWhileItsFormIsOpen)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", 0)); // wheat: a fertiliser row
    auto *crop = data.Below<TElemCropProduction1>();
    QPointer<QDialog> shown;
    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), [&](QDialog &d) {
        shown = &d;
        // A number typed into a cell, not yet applied: its queued end must
        // not reach the table that goes with the module.
        auto *grid = d.findChild<QTableView *>(QStringLiteral("vtFertilisers"));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 2));
        QApplication::processEvents();
        QWidget *editor = QApplication::focusWidget();
        EXPECT_NE(qobject_cast<TNumericEdit *>(editor), nullptr);
        // Tab leaves the cell after the editor has opened, queueing the end of its edit; the crop
        // is deleted before that end is handled.
        if (editor)
            QTest::keyClick(editor, Qt::Key_Tab);
        delete crop;
        EXPECT_FALSE(d.isVisible());
        QApplication::processEvents();
        return d.result();
    });
    crop->ShowEditor();
    EXPECT_TRUE(prompts.Done());
    DeleteLaterNow();
    // The dialog is destroyed once queued deletions have run, and the chain has nothing left below
    // it.
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(data.chain->Downstream().isEmpty());
}

TEST_F(ModuleForm, RegistryOpensTheBaseFormForFormsStillToCome)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    auto *crop = data.Below<TElemCropProduction1>();
    // Every registered form class, including those without a form of their own yet, opens a form
    // on the given element; an unknown class name gives null.
    for (const QString &formClass : ModuleFormClasses) {
        SCOPED_TRACE(formClass.toStdString());
        std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(formClass, crop));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Element(), crop);
    }
    EXPECT_EQ(CreateModuleForm(QStringLiteral("TfmNoSuchForm"), crop), nullptr);

    // The base form shows the element's tables.
    std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(QStringLiteral("TfmSimpleModule"), crop));
    // The base form shows one grid per element table, named "vt" plus the table's name.
    for (int i = 0; i < crop->ArrayCount(); ++i)
        EXPECT_NE(form->findChild<QTableView *>(QStringLiteral("vt") + crop->ArrayName(i)), nullptr);
}

TEST_F(ModuleForm, PrintRunsTheModuleReportOnceItExists)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    auto *crop = data.Below<TElemCropProduction1>();
    {
        TfmProbe form(crop);
        // Without a report printer the print button stays disabled.
        EXPECT_FALSE(Find<QPushButton>(form, QStringLiteral("bbPrint"))->isEnabled());
    }
    // Static, so the captureless lambda can record the printed element without capturing it.
    static TElement *printed = nullptr;
    SetModuleReportPrinter([](TElement *element) { printed = element; });
    TfmProbe form(crop);
    form.show();
    auto *print = Find<QPushButton>(form, QStringLiteral("bbPrint"));
    EXPECT_TRUE(print->isEnabled());
    print->click();
    EXPECT_EQ(printed, crop);
}

// In a dialog, Return presses the default or auto-default button; none is set, so Return stays
// with editors such as grid cells.
TEST_F(ModuleForm, ButtonsAreNeverDefault)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    TfmProbe form(data.Below<TElemCropProduction1>());
    for (const QPushButton *button : form.findChildren<QPushButton *>())
        EXPECT_FALSE(button->autoDefault() || button->isDefault()) << button->objectName().toStdString();
    EXPECT_GE(form.minimumWidth(), 580);
    EXPECT_GE(form.minimumHeight(), 400);
    EXPECT_EQ(form.width(), 588);
}

// The new position is the position minus delta/120 times step, rounded half to even: 100 -
// (120/120)*20 = 80, and 180 with step 1 gives 1.5, rounded to 2, so 98.
TEST(ModuleFormWheel, ScrollsByDeltaTimesStepHalvesToEven)
{
    struct Case
    {
        int position, delta, step, expected;
    };
    const Case cases[] = {
        {100, 120, 20, 80}, {100, -240, 20, 140}, {100, 60, 1, 100}, // 0.5 -> 0
        {100, 180, 1, 98},                                           // 1.5 -> 2
        {100, -60, 3, 102},                                          // -1.5 -> -2
    };
    for (const Case &c : cases)
        EXPECT_EQ(WheelScrollPosition(c.position, c.delta, c.step), c.expected)
            << c.position << " " << c.delta << " " << c.step;
}

// A wheel over an unfocused grid scrolls the details area by one step, not the grid; the bar
// starts at its maximum so that a scroll up can move it.
TEST_F(ModuleForm, WheelOverAnUnfocusedComboScrollsTheDetails)
{
    BoundProject data("moduleforms/defaults.xml", 20110, "6");
    auto *crop = data.Below<TElemCropProduction1>();
    std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(crop->EditorFormClass(), crop));
    form->resize(588, 420); // the tables need scrolling
    form->show();
    QApplication::processEvents();
    auto *details = Find<QScrollArea>(*form, QStringLiteral("sbDetails"));
    QScrollBar *bar = details->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    auto *grid = Find<QTableView>(*form, QStringLiteral("vtFertilisers"));
    const QPoint at = grid->viewport()->rect().center();
    // A vertical delta of 120 is one wheel notch up.
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const int before = bar->value();
    QApplication::sendEvent(grid->viewport(), &wheel);
    // max(0, …) keeps the expected value inside the bar's range when one step would pass its top.
    EXPECT_EQ(bar->value(), std::max(0, before - bar->singleStep()));
}

} // namespace
