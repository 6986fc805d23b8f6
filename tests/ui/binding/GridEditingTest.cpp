// In-place editing of module tables: the base form opened on a crop module
// (its own form has not come yet), keys on the grids and their editors as
// a person presses them, and what reaches the module and the saved file.

#include "ArrayTableModel.h"
#include "BindingTestForm.h"
#include "GridEditing.h"
#include "ModuleEditors.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "ufmSimpleModule.h"
#include "uvykFertiliser.h"
#include "uvykFuelperhectare.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

namespace {

// Fertiliser columns: type, description, rate, unit, factor, unit, nitrogen
// content, unit, total.
constexpr int ColType = 0, ColDescription = 1, ColRate = 2, ColLastEditable = 7, ColTotal = 8;
// Fuel per hectare: type, description, use, unit, factor, unit, total.
constexpr int ColUse = 2;

class GridEditing : public ::testing::Test
{
protected:
    // A crop module of wheat (one default row in each table) or of used
    // cooking oil (empty tables), the base form's table blocks shown and
    // active.
    void Open(bool wheat)
    {
        ASSERT_TRUE(data.dm);
        data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", wheat ? 0 : 2));
        crop = data.Below<TElemCropProduction1>();
        form.reset(CreateModuleForm(QStringLiteral("TfmSimpleModule"), crop));
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    QTableView *Grid(const char *table) const
    {
        return form->findChild<QTableView *>(QStringLiteral("vt") + QLatin1String(table));
    }
    TGridEditing *Editing(const char *table) const
    {
        return form->Binding().GridEditingOf(crop->FindArray(QLatin1String(table)));
    }
    // Focuses the cell, which starts editing it; answers the editor.
    QWidget *EditCell(const char *table, int row, int column)
    {
        QTableView *grid = Grid(table);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        Settle();
        return Editing(table)->Editor();
    }
    // A key in the open editor of the table, then its queued work.
    void Key(const char *table, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *editor = Editing(table)->Editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, key, modifiers);
        Settle();
    }
    TVYKArray *Fertilisers() const { return crop->Fertilisers(); }
    template <class T>
    static T *RowOf(const TVYKArray *table, int i)
    {
        auto at = table->Rows<T>().begin();
        std::advance(at, i);
        return *at;
    }

    BoundProject data{"moduleforms/defaults.xml", 20110, "6"};
    TElemCropProduction1 *crop = nullptr;
    std::unique_ptr<TfmSimpleModule> form;
};

TEST_F(GridEditing, CtrlNOnAnEmptyTableAddsARowInEdit)
{
    Open(false);
    ASSERT_EQ(Fertilisers()->Count(), 0);
    QTableView *grid = Grid("Fertilisers");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Fertilisers()->Count(), 1);
    EXPECT_FALSE(Fertilisers()->IsDefault());
    EXPECT_TRUE(crop->IsModified());
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, ColType));
    QWidget *editor = Editing("Fertilisers")->Editor();
    ASSERT_NE(qobject_cast<QComboBox *>(editor), nullptr);
    EXPECT_EQ(Editing("Fertilisers")->EditedIndex(), grid->model()->index(0, ColType));
    EXPECT_TRUE(editor->hasFocus());
}

TEST_F(GridEditing, AddAndDeleteButtonsAreTheKeys)
{
    Open(false);
    form->findChild<QPushButton *>(QStringLiteral("bbAddFertilisers"))->click();
    Settle();
    EXPECT_EQ(Fertilisers()->Count(), 1);
    EXPECT_NE(Editing("Fertilisers")->Editor(), nullptr);
    crop->ClearModified();
    form->findChild<QPushButton *>(QStringLiteral("bbDelFertilisers"))->click();
    Settle();
    EXPECT_EQ(Fertilisers()->Count(), 0);
    EXPECT_TRUE(crop->IsModified());
}

TEST_F(GridEditing, TabMovesToTheNextEditableColumnOnly)
{
    Open(true);
    ASSERT_NE(EditCell("Fertilisers", 0, ColRate), nullptr);
    Key("Fertilisers", Qt::Key_Tab);
    EXPECT_EQ(Editing("Fertilisers")->EditedIndex().column(), ColRate + 1);
    ASSERT_NE(EditCell("Fertilisers", 0, ColLastEditable), nullptr);
    Key("Fertilisers", Qt::Key_Tab);
    // The total is no editable column: the edit ends, none starts.
    EXPECT_EQ(Editing("Fertilisers")->Editor(), nullptr);
    EXPECT_EQ(Grid("Fertilisers")->currentIndex().column(), ColLastEditable);
    EXPECT_NE(Grid("Fertilisers")->currentIndex().column(), ColTotal);
}

TEST_F(GridEditing, TabbingThroughCellsWritesNothing)
{
    Open(true);
    for (const char *table : {"Fertilisers", "Fuelperhectares"}) {
        SCOPED_TRACE(table);
        ASSERT_NE(EditCell(table, 0, ColType), nullptr);
        for (int column = ColType; column < ColLastEditable && Editing(table)->Editor(); ++column)
            Key(table, Qt::Key_Tab);
    }
    // The fuel use default of 2984.4 MJ/ha shows in litres as "83.1" and
    // in the editor as 83.13: it stays a default that follows new defaults.
    auto *fuel = RowOf<TvykFuelperhectare>(crop->Fuelperhectares(), 0);
    EXPECT_EQ(fuel->CellText(ColUse), QStringLiteral("83.1"));
    EXPECT_TRUE(fuel->FuelUseMJperha->IsDefault());
    EXPECT_DOUBLE_EQ(fuel->FuelUseMJperha->AsFloat(), 2984.4);
    EXPECT_TRUE(fuel->FuelType->IsDefault());
    EXPECT_TRUE(Fertilisers()->IsDefault());
    EXPECT_TRUE(crop->Fuelperhectares()->IsDefault());
    EXPECT_FALSE(data.project->IsModifiedDeep());
    // Default tables are not written.
    TSimpleXml saved;
    saved.LoadFromFile(data.Save("tabbed.ruq"));
    QList<TSimpleXmlElem *> found;
    std::function<void(TSimpleXmlElem *)> walk = [&](TSimpleXmlElem *e) {
        if (e->Name() == QLatin1String("Fertiliser") || e->Name() == QLatin1String("Fertilisers"))
            found.append(e);
        for (int i = 0; i < e->ChildCount(); ++i)
            walk(e->Child(i));
    };
    walk(saved.Root());
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(GridEditing, EnterWritesATextEscapeWritesNothing)
{
    Open(true);
    struct Case
    {
        Qt::Key key;
        const char *written;
    };
    // Escape first: the row stays default for the Enter case.
    for (const Case &c : {Case{Qt::Key_Escape, ""}, Case{Qt::Key_Return, "Barn store"}}) {
        SCOPED_TRACE(c.written);
        auto *line = qobject_cast<QLineEdit *>(EditCell("Fertilisers", 0, ColDescription));
        ASSERT_NE(line, nullptr);
        line->clear();
        QTest::keyClicks(line, QStringLiteral("Barn store"));
        Key("Fertilisers", c.key);
        auto *row = RowOf<TvykFertiliser>(Fertilisers(), 0);
        EXPECT_EQ(row->CellText(ColDescription), QLatin1String(c.written));
        EXPECT_EQ(crop->IsModified(), *c.written != 0);
        EXPECT_EQ(Fertilisers()->IsDefault(), *c.written == 0);
        EXPECT_EQ(Editing("Fertilisers")->Editor(), nullptr);
        EXPECT_TRUE(Grid("Fertilisers")->hasFocus());
        // Away and back: the next focus starts an edit again.
        Grid("Fertilisers")->setCurrentIndex(Grid("Fertilisers")->model()->index(0, ColTotal));
        Settle();
    }
}

TEST_F(GridEditing, ANumberTypedIsStoredAndShownBold)
{
    Open(true);
    // A crop yield of its own with default fertilisers warns; a fertiliser
    // typed ends the warning once the table is no longer default.
    crop->CropYieldProp()->SetAsFloat(8);
    form->ReloadAll();
    QWidget *warning = form->findChild<QWidget *>(QStringLiteral("imWarnFertilisers"));
    ASSERT_TRUE(warning->isVisible());
    auto *edit = qobject_cast<TNumericEdit *>(EditCell("Fertilisers", 0, ColRate));
    ASSERT_NE(edit, nullptr);
    EXPECT_DOUBLE_EQ(edit->Value(), 120);
    EXPECT_EQ(edit->Decimal(), 2);
    const double n2oBefore = crop->FindProperty(QStringLiteral("N2OEmissionsRate"))->AsFloat();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("150"));
    Key("Fertilisers", Qt::Key_Return);
    auto *row = RowOf<TvykFertiliser>(Fertilisers(), 0);
    EXPECT_DOUBLE_EQ(row->FertRate->AsFloat(), 150);
    EXPECT_FALSE(row->FertRate->IsDefault());
    const QModelIndex cell = Grid("Fertilisers")->model()->index(0, ColRate);
    EXPECT_TRUE(cell.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(Grid("Fertilisers")->model()->index(0, ColType).data(Qt::FontRole).value<QFont>().bold());
    // The dependent N2O rate follows the table.
    EXPECT_NE(crop->FindProperty(QStringLiteral("N2OEmissionsRate"))->AsFloat(), n2oBefore);
    EXPECT_FALSE(Fertilisers()->IsDefault());
    EXPECT_FALSE(warning->isVisible());
}

// In a grid cell, text that is no number leaves the cell's value as it was
// and the balloon says why; the row stays as it was.
TEST_F(GridEditing, UnreadableTextInACellIsRefused)
{
    Open(true);
    auto *edit = qobject_cast<TNumericEdit *>(EditCell("Fertilisers", 0, ColRate));
    ASSERT_NE(edit, nullptr);
    auto *row = RowOf<TvykFertiliser>(Fertilisers(), 0);
    const double before = row->FertRate->AsFloat();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("=500+100*2"));
    Key("Fertilisers", Qt::Key_Return);
    EXPECT_DOUBLE_EQ(row->FertRate->AsFloat(), before);
    EXPECT_TRUE(row->FertRate->IsDefault());
    EXPECT_TRUE(Fertilisers()->IsDefault());
    EXPECT_FALSE(crop->IsModified());
    const auto *balloon = form->findChild<QLabel *>(QStringLiteral("laBalloonHeader"));
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_TRUE(balloon->text().startsWith(QStringLiteral("\"=500+100*2\" is not a number")))
        << balloon->text().toStdString();
}

TEST_F(GridEditing, UpAndDownInAClosedComboMoveRows)
{
    Open(true);
    QTableView *grid = Grid("Fertilisers");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier); // a second row, its type in edit
    Settle();
    ASSERT_EQ(Fertilisers()->Count(), 2);
    ASSERT_NE(qobject_cast<QComboBox *>(Editing("Fertilisers")->Editor()), nullptr);
    Key("Fertilisers", Qt::Key_Up);
    EXPECT_EQ(Editing("Fertilisers")->EditedIndex(), grid->model()->index(0, ColType));
    Key("Fertilisers", Qt::Key_Down);
    EXPECT_EQ(Editing("Fertilisers")->EditedIndex(), grid->model()->index(1, ColType));
    // The first row kept its type: moving is no choice.
    EXPECT_TRUE(RowOf<TvykFertiliser>(Fertilisers(), 0)->FertType->IsDefault());

    // In an open list the keys move in the list.
    auto *combo = qobject_cast<QComboBox *>(Editing("Fertilisers")->Editor());
    combo->showPopup();
    Settle();
    QTest::keyClick(combo->view(), Qt::Key_Up);
    Settle();
    EXPECT_EQ(Editing("Fertilisers")->EditedIndex(), grid->model()->index(1, ColType));
    combo->hidePopup();
}

TEST_F(GridEditing, DeleteAndResetFollowTheDependents)
{
    Open(true);
    TVYKProperty *n2o = crop->FindProperty(QStringLiteral("N2OEmissionsRate"));
    const double withRow = n2o->AsFloat();
    ASSERT_NE(withRow, 0);
    QTableView *grid = Grid("Fertilisers");
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, ColTotal));
    Settle();
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Fertilisers()->Count(), 0);
    EXPECT_TRUE(crop->IsModified());
    EXPECT_NE(n2o->AsFloat(), withRow);

    form->findChild<QPushButton *>(QStringLiteral("bbResetFertilisers"))->click();
    Settle();
    EXPECT_EQ(Fertilisers()->Count(), 1);
    EXPECT_TRUE(Fertilisers()->IsDefault());
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_DOUBLE_EQ(n2o->AsFloat(), withRow);
}

TEST_F(GridEditing, ColumnsFromTheRowClassTotalPaintedGrey)
{
    Open(true);
    QTableView *grid = Grid("Fertilisers");
    const auto *model = grid->model();
    ASSERT_EQ(model->columnCount(), ColTotal + 1);
    EXPECT_EQ(model->headerData(ColRate, Qt::Horizontal).toString(), QStringLiteral("Application rate"));
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(ColType), 100);
    EXPECT_TRUE(model->flags(model->index(0, ColRate)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, ColTotal)) & Qt::ItemIsEditable);
    grid->scrollTo(model->index(0, ColTotal));
    const QRect total = grid->visualRect(model->index(0, ColTotal));
    const QImage painted = grid->viewport()->grab().toImage();
    EXPECT_EQ(painted.pixelColor(total.left() + 3, total.top() + 3), QColor(231, 231, 231));
}

TEST_F(GridEditing, FocusedCellShowsItsHelp)
{
    Open(true);
    EditCell("Fuelperhectares", 0, ColUse);
    auto *help = form->findChild<QTextBrowser *>(QStringLiteral("htmInfo"));
    EXPECT_TRUE(help->toPlainText().startsWith(QStringLiteral("Fuel used:"))) << help->toPlainText().toStdString();
    uitest::Screenshot(form.get(), QStringLiteral("module-form-cell-help"));
}

} // namespace

namespace {

// What a person meets: a crop module before its own form, with the
// fertiliser warning (a crop yield of its own but default fertilisers) from
// the moment the form shows, a help text pinned by a click on the table's
// label, and the fuel use in edit.
TEST_F(GridEditing, ScreenshotOfTheBaseFormEditingACell)
{
    data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", 0));
    auto *wheat = data.Below<TElemCropProduction1>();
    wheat->CropYieldProp()->SetAsFloat(8);
    crop = wheat;
    form.reset(CreateModuleForm(crop->EditorFormClass(), crop));
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Settle();
    EXPECT_TRUE(form->findChild<QWidget *>(QStringLiteral("imWarnFertilisers"))->isVisible());

    ASSERT_NE(EditCell("Fuelperhectares", 0, ColUse), nullptr);
    auto *label = form->findChild<QLabel *>(QStringLiteral("la__Fertilisers"));
    SetControlHint(label, QStringLiteral("Every fertiliser applied to the crop, one row each."));
    // A click on a label pins its help and leaves the cell in edit.
    QTest::mouseClick(label, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(form->Binding().HelpFollowsMouse());
    EXPECT_NE(Editing("Fuelperhectares")->Editor(), nullptr);
    EXPECT_TRUE(form->findChild<QTextBrowser *>(QStringLiteral("htmInfo"))
                    ->toPlainText()
                    .contains(QStringLiteral("one row each")));
    uitest::Screenshot(form.get(), QStringLiteral("module-form-base"));

    // The mouse over the help pane releases the pin.
    QWidget *pane = form->findChild<QTextBrowser *>(QStringLiteral("htmInfo"))->viewport();
    QTest::mouseMove(pane, pane->rect().center());
    Settle();
    EXPECT_TRUE(form->Binding().HelpFollowsMouse());
}

} // namespace
