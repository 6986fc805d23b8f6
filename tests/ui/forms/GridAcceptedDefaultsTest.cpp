// A number typed over an accepted default in a module form's grid is the
// person's value: the cell's property loses the accepted mark and shows in
// bold, in every table a form edits.

#include "BindingTestForm.h"
#include "GridEditing.h"
#include "ModuleEditors.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemCropProduction1.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemLiquidFuelTrans.h"
#include "uNumericEdit.h"
#include "ufmSimpleModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// Runs five passes of the event loop so that events posted while earlier ones are handled
// (showing, focusing, opening a cell editor, committing it) are also handled before the test reads
// any state.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class GridAcceptedDefaults : public ::testing::Test
{
protected:
    // No event loop runs between tests, so objects queued with deleteLater, such as the closed
    // form's editors, are destroyed here rather than carried into the next test.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Each case opens the module's own form on a fresh project, marks one grid cell's property as an
// accepted default, types a different number into that cell and checks the value, the marks, the
// bold font and the module's modified flag.
TEST_F(GridAcceptedDefaults, ANumberTypedOverOneIsThePersons)
{
    // The module below a chain of the fixture's first fuel; the table and
    // the property of the column typed into.
    struct Case
    {
        const char *fixture;
        int yearCode;
        // Returns the module whose table is edited, found or built below the project's chain.
        std::function<TElement *(BoundProject &)> module;
        const char *table, *property;
    };
    const auto crop = [](BoundProject &d) { return d.Below<TElemCropProduction1>(); };
    const auto drying = [](BoundProject &d) { return d.Below<TElemDryingStorage>(); };
    const auto transport = [](BoundProject &d) { return d.Below<TElemFeedstockTrans>(); };
    const auto plant = [](BoundProject &d) { return d.Below<TElemConversion1>(); };
    // No depot is looked up below the chain here, so one is created, placed at 240,30 and linked
    // after the liquid fuel transport; applying the project's defaults afterwards fills its tables
    // the way the other modules' tables are filled.
    const auto depot = [](BoundProject &d) {
        auto *liquid = d.Below<TElemLiquidFuelTrans>();
        auto *depot = CreateElement<TElemBlendingDepot>(d.month);
        depot->XPosProp()->SetAsInteger(240);
        depot->YPosProp()->SetAsInteger(30);
        // A failed link is reported but the case goes on, so the later checks show what the form
        // does with an unlinked depot.
        EXPECT_TRUE(liquid->LinkTo(depot));
        d.project->ApplyDefaults(false);
        return depot;
    };
    // Two fixtures and year codes cover the older crop tables and the newer drying, transport,
    // plant and depot tables, one property per row.
    const Case cases[] = {
        {"moduleforms/defaults.xml", 20110, crop, "Fertilisers", "FertRate"},
        {"moduleforms/defaults.xml", 20110, crop, "Fertilisers", "FertEF"},
        {"moduleforms/defaults.xml", 20110, crop, "Fuelperhectares", "FuelUseMJperha"},
        {"moduleforms/defaults.xml", 20110, crop, "OtherInputs", "OtherUsed"},
        {"moduleforms/defaults.xml", 20110, crop, "OtherInputs", "EmissionFactor"},
        {"formbindings/defaults.xml", 20230, transport, "TransportFuels", "FuelUsed"},
        {"formbindings/defaults.xml", 20230, drying, "Fuelpertfeedstocks", "FuelUseMJpertfeedstock"},
        {"formbindings/defaults.xml", 20230, drying, "Fuelpertfeedstocks", "FuelEF"},
        {"formbindings/defaults.xml", 20230, plant, "Chemicals", "ChemicalUsed"},
        {"formbindings/defaults.xml", 20230, plant, "Fuelperbiofuels", "FuelUseMJperbiofuel"},
        {"formbindings/defaults.xml", 20230, plant, "Coproducts", "CoproductYield"},
        {"formbindings/defaults.xml", 20230, depot, "Fuelperbiofuels", "FuelEF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << "." << c.property);
        // A new project per case, so an edit made in one case never reaches the next one.
        BoundProject data(c.fixture, c.yearCode, "6");
        ASSERT_TRUE(data.dm);
        // Picking the fixture's first feedstock lets the chain's defaults fill the tables below it
        // before any row is read.
        data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", 0));
        TElement *module = c.module(data);
        TVYKArray *table = module->FindArray(QLatin1String(c.table));
        ASSERT_NE(table, nullptr);
        // Adds a row when the defaults left the table empty, so row 0 always exists for the cell.
        if (table->Count() == 0)
            table->AddRow();
        TArrayElement *row = table->Row(0);
        TVYKProperty *property = row->FindProperty(QLatin1String(c.property));
        ASSERT_NE(property, nullptr);
        // Scans at most 20 columns. Matching the editor kind as well as the property skips a
        // column that shows the same property with another editor; 20 means no column was found.
        int column = 0;
        while (column < 20 && !(row->ColumnProperty(column) == property &&
                                row->ColumnEditorKind(column) == TColumnEditorKind::Numeric))
            ++column;
        ASSERT_LT(column, 20) << "no column for the number";
        // As a file brings it: the default taken as actual data.
        property->AcceptDefault();
        ASSERT_TRUE(property->DefaultAccepted());
        // Clearing the modified flags here means the final IsModified check can only be satisfied
        // by the typing.
        data.project->ClearModified();

        // The form is opened through the registry with the module's own form class, as the diagram
        // would open it; the unique_ptr deletes it at the end of the case.
        std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(module->EditorFormClass(), module));
        form->resize(700, 900);
        form->show();
        // The form must be the active window, or the simulated keys below would not reach the cell
        // editor.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        Settle();
        auto *grid = form->findChild<QTableView *>(QStringLiteral("vt") + QLatin1String(c.table));
        ASSERT_NE(grid, nullptr);
        const QModelIndex cell = grid->model()->index(0, column);
        // Checked before typing, so the bold check at the end proves the edit made the change.
        EXPECT_FALSE(cell.data(Qt::FontRole).value<QFont>().bold()) << "an accepted default is not bold";

        grid->setFocus();
        // Making the cell current in the focused grid opens its editor, which the form's grid
        // binding then returns.
        grid->setCurrentIndex(cell);
        Settle();
        auto *edit = qobject_cast<TNumericEdit *>(form->Binding().GridEditingOf(table)->Editor());
        ASSERT_NE(edit, nullptr);
        // The typed number always differs from the shown one: a shown 7 gets 8, anything else gets
        // 7, so the property really changes.
        const QString typed = edit->Value() == 7 ? QStringLiteral("8") : QStringLiteral("7");
        // Selecting all makes the keys replace the editor's text instead of being appended to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // Return commits the edit to the property; Settle then lets the grid repaint its font.
        QTest::keyClick(edit, Qt::Key_Return);
        Settle();

        EXPECT_DOUBLE_EQ(property->GetDisplayValue().toDouble(), typed.toDouble());
        EXPECT_FALSE(property->IsDefault());
        EXPECT_FALSE(property->DefaultAccepted()) << "still marked as an accepted default";
        // A fresh index is read because the model may have been reset by the commit.
        EXPECT_TRUE(grid->model()->index(0, column).data(Qt::FontRole).value<QFont>().bold());
        EXPECT_TRUE(module->IsModified());
    }
}

} // namespace
