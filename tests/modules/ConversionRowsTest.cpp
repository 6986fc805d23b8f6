// Rows of the conversion plant tables: defaults from the value lists and
// lookups of the owner's version, the emission and allocation terms, report
// values and the grid through which the user edits them.

#include "ConversionTestSupport.h"
#include "uvykChemical.h"
#include "uvykCoproduct.h"
#include "uvykFuelperbiofuel.h"

#include <QLocale>

namespace {

// Fixture for the row tests: each test gets a fresh conversion plant under the support fixture's
// month, and the helpers add typed rows to its tables, so each test starts from known defaults.
class ConversionRows : public ConversionTest
{
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // Report and cell texts such as "21.9" or "-10" are compared as plain strings, so the C
        // locale fixes the decimal point and sign whatever the machine's locale is.
        QLocale::setDefault(QLocale::c());
        // The plant is created under the month so its rows reach that month's version and its
        // lookups; RowsWithoutOwnerEmitNothing shows what rows read without an owner.
        plant = CreateElement<TElemConversion1>(month);
    }

    // Sets the type through the test helper's Guid for that list entry; the factor and other
    // defaults then come from that type.
    TvykChemical *NewChemical(int type)
    {
        auto *row = plant->Chemicals->AddRow<TvykChemical>();
        row->ChemicalType->SetAsText(Guid("ChemicalType", type));
        return row;
    }
    TvykFuelperbiofuel *NewFuel(int type)
    {
        auto *row = plant->Fuelperbiofuels->AddRow<TvykFuelperbiofuel>();
        row->FuelType->SetAsText(Guid("Fueltype", type));
        return row;
    }
    // Sets type and use before the yield; with yield 0.1 a market value of 0.5 gives a term of
    // 0.05.
    TvykCoproduct *NewCoproduct(int type, int use, double yield)
    {
        auto *row = plant->Coproducts->AddRow<TvykCoproduct>();
        row->CoproductType->SetAsText(Guid("CoproductType", type));
        row->CoproductUse->SetAsText(Guid("CoproductUse", use));
        row->CoproductYield->SetAsFloat(yield);
        return row;
    }

    // Reset in each SetUp; the tests reach every row through it or through the helpers.
    TElemConversion1 *plant = nullptr;
};

TEST_F(ConversionRows, ChemicalAndFuelRowsMultiplyUseByTheFactorOfTheirItem)
{
    TvykChemical *hexane = NewChemical(1);
    // Emissions are use times factor: hexane's factor of 4.5 times a use of 10 gives 45, shown as
    // "45" in the report field.
    EXPECT_DOUBLE_EQ(hexane->ChemicalEF->AsFloat(), 4.5);
    hexane->ChemicalUsed->SetAsFloat(10);
    EXPECT_DOUBLE_EQ(double(hexane->RowEmissions()), 45.0);
    EXPECT_EQ(hexane->FieldText(QStringLiteral("emissions"), false), QStringLiteral("45"));

    // The factor follows the item while it shows its default.
    hexane->ChemicalType->SetAsText(Guid("ChemicalType", 0));
    // Type 0's default factor is then used, so a use of 10 gives 19.8, which is a factor of 1.98.
    EXPECT_DOUBLE_EQ(double(hexane->RowEmissions()), 19.8);

    TvykFuelperbiofuel *diesel = NewFuel(2);
    diesel->FuelUseMJperbiofuel->SetAsFloat(1000);
    // 1000 MJ give 87.6, a factor of 0.0876 per MJ; the tolerance allows for the float product.
    EXPECT_NEAR(double(diesel->RowEmissions()), 87.6, 1e-9);
    // Only the per-litre kind draws on the fuel's data; for the per-mass kind the passed 7 comes
    // back unchanged.
    EXPECT_DOUBLE_EQ(diesel->ConversionFactor(TFactorKind::EnergyPerLitre, 7), 35.9)
        << "litres of fuel convert by its heating value";
    EXPECT_DOUBLE_EQ(diesel->ConversionFactor(TFactorKind::EnergyPerMass, 7), 7.0);

    // A user factor wins over the item's.
    diesel->FuelEF->SetAsFloat(0.1);
    // A factor of 0.1 times 1000 MJ gives 100, replacing the 87.6 that came from the item.
    EXPECT_NEAR(double(diesel->RowEmissions()), 100.0, 1e-9);
}

// Without an owner there is no version to look up, so factors and defaults read 0 and emissions
// are 0, even when a factor of 2 and a use of 3 are entered.
TEST_F(ConversionRows, RowsWithoutOwnerEmitNothing)
{
    // The unique_ptr deletes each row at the end because no table holds it.
    std::unique_ptr<TvykChemical> chemical(CreateRow<TvykChemical>(nullptr));
    chemical->ChemicalEF->SetAsFloat(2);
    chemical->ChemicalUsed->SetAsFloat(3);
    EXPECT_EQ(chemical->RowEmissions(), 0.0L);

    std::unique_ptr<TvykFuelperbiofuel> fuel(CreateRow<TvykFuelperbiofuel>(nullptr));
    fuel->FuelUseMJperbiofuel->SetAsFloat(100);
    EXPECT_EQ(fuel->FuelEF->AsFloat(), 0.0);
    EXPECT_EQ(fuel->RowEmissions(), 0.0L);
    EXPECT_EQ(fuel->ConversionFactor(TFactorKind::EnergyPerLitre, 7), 0.0);

    std::unique_ptr<TvykCoproduct> coproduct(CreateRow<TvykCoproduct>(nullptr));
    EXPECT_EQ(coproduct->CoproductMV->AsFloat(), 0.0);
    EXPECT_EQ(coproduct->CoproductEnergyContent->AsFloat(), 0.0);
}

TEST_F(ConversionRows, CoproductDefaultsAndTermsFollowTypeAndUse)
{
    // Each line gives the defaults read for a type/use pair and the three terms at yield 0.1, each
    // the default times 0.1: 0.5 gives 0.05, -300 gives -30, 16 gives 1.6 and 18.7 gives 1.87.
    const struct
    {
        int type, use;
        double mv, credit, energy;             // defaults
        double mvTerm, creditTerm, energyTerm; // yield 0.1
    } cases[] = {
        {0, 0, 0.5, 0, 16, 0.05, 0, 1.6}, // glycerine as feed: value and energy share
        {0, 1, 0, -300, 0, 0, -30, 0},    // glycerine burnt: a credit, no energy share
        {1, 1, 0, 0, 18.7, 0, 0, 1.87},   // no line for the pair: energy only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "," << c.use);
        // A fresh row per case, so no case sees the defaults read for another.
        TvykCoproduct *row = NewCoproduct(c.type, c.use, 0.1);
        EXPECT_DOUBLE_EQ(row->CoproductMV->AsFloat(), c.mv);
        EXPECT_DOUBLE_EQ(row->CoproductCredit->AsFloat(), c.credit);
        EXPECT_DOUBLE_EQ(row->CoproductEnergyContent->AsFloat(), c.energy);
        EXPECT_NEAR(double(row->MarketValueTerm()), c.mvTerm, 1e-12);
        EXPECT_NEAR(double(row->CreditTerm()), c.creditTerm, 1e-12);
        EXPECT_NEAR(double(row->EnergyTerm()), c.energyTerm, 1e-12);
    }
}

// Rows of different items read side by side in one reading, in either
// order, and again after two of them trade their uses: each row's defaults
// are those of its own items.
TEST_F(ConversionRows, CoproductRowsReadSideBySideTakeTheirOwnItemsDefaults)
{
    struct TExpected
    {
        double mv, credit, energy;
    };
    // Glycerine as feed or burnt; rapeseed meal burnt or as feed.
    const TExpected feed{0.5, 0, 16}, burnt{0, -300, 0}, meal{0, 0, 18.7}, mealFed{0.2, 0, 18.7};
    // Rows 0 and 1 share a type but differ in use, and rows 2 and 3 do the same, so a default kept
    // from a neighbouring row would show up as a wrong value.
    TvykCoproduct *rows[] = {NewCoproduct(0, 0, 0.1), NewCoproduct(0, 1, 0.1), NewCoproduct(1, 1, 0.1),
                             NewCoproduct(1, 0, 0.1)};
    const struct
    {
        const char *name;
        bool tradeUses; // of the first two rows, before reading
        int order[4];
        TExpected expected[4];
    } rounds[] = {
        {"in order", false, {0, 1, 2, 3}, {feed, burnt, meal, mealFed}},
        {"the other way round", false, {3, 2, 1, 0}, {feed, burnt, meal, mealFed}},
        {"after the first two trade their uses", true, {0, 1, 2, 3}, {burnt, feed, meal, mealFed}},
        {"and read the other way round", false, {3, 2, 1, 0}, {burnt, feed, meal, mealFed}},
    };
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.name);
        // Swapping the use texts must change the defaults of both rows, because the third round
        // expects burnt and feed to trade places.
        if (r.tradeUses) {
            const QString use0 = rows[0]->CoproductUse->AsText();
            rows[0]->CoproductUse->SetAsText(rows[1]->CoproductUse->AsText());
            rows[1]->CoproductUse->SetAsText(use0);
        }
        // All reads of a round happen while this one reading exists, so values taken for one row
        // must not leak into the next.
        const TDefaultsReading reading;
        for (int i : r.order) {
            EXPECT_DOUBLE_EQ(rows[i]->CoproductMV->AsFloat(), r.expected[i].mv) << "row " << i;
            EXPECT_DOUBLE_EQ(rows[i]->CoproductCredit->AsFloat(), r.expected[i].credit) << "row " << i;
            EXPECT_DOUBLE_EQ(rows[i]->CoproductEnergyContent->AsFloat(), r.expected[i].energy) << "row " << i;
        }
    }
}

// Plants of two months on two versions whose look-ups give the same items
// other numbers, their rows holding the very same texts: read in one
// reading, in either order, each row takes its own version's numbers.
TEST_F(ConversionRows, CoproductRowsOnTwoVersionsTakeTheirOwnVersionsNumbers)
{
    // Gives the old version's lookups other numbers for glycerine as feed: 0.7 and 17 instead of
    // the current 0.5 and 16.
    old->Lookups->LookupByIdent(QStringLiteral("CoproductMV"))->Lines[0] = QStringLiteral("0,0=0.7|-1|");
    old->Lookups->LookupByIdent(QStringLiteral("CoproductEnergyContent"))->Lines[0] = QStringLiteral("0=17|-1|");
    TChangeNotice::Raise(TChange::Defaults); // the edits in place above raise nothing themselves
    // A second month with caption 2 on the old version; the plant created under it reads its
    // lookups from there.
    auto *oldMonth = CreateElement<ConvTestMonth>(year.get());
    oldMonth->CaptionProp()->SetAsText(QStringLiteral("2"));
    oldMonth->version = old;
    auto *oldPlant = CreateElement<TElemConversion1>(oldMonth);

    const QString type = Guid("CoproductType", 0);
    const QString use = Guid("CoproductUse", 0);
    // Row 0 sits on the current month's plant and row 1 on the old month's plant.
    TvykCoproduct *rows[] = {plant->Coproducts->AddRow<TvykCoproduct>(), oldPlant->Coproducts->AddRow<TvykCoproduct>()};
    for (TvykCoproduct *row : rows) {
        row->CoproductType->SetAsText(type);
        row->CoproductUse->SetAsText(use);
    }
    QString spare[2];
    // Both rows hold one shared text buffer, so the lookups cannot tell them apart by their text;
    // each row must go by its own plant's version.
    ASSERT_EQ(rows[0]->CoproductType->TextRef(spare[0]).constData(),
              rows[1]->CoproductType->TextRef(spare[1]).constData())
        << "the rows hold one text";

    const struct
    {
        double mv, energy;
    } expected[] = {{0.5, 16}, {0.7, 17}};
    const struct
    {
        const char *name;
        int order[2];
    } rounds[] = {{"current first", {0, 1}}, {"old first", {1, 0}}};
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.name);
        // Raised before each round so nothing read in the previous round is reused.
        TChangeNotice::RaiseAll();
        const TDefaultsReading reading;
        for (int i : r.order) {
            EXPECT_DOUBLE_EQ(rows[i]->CoproductMV->AsFloat(), expected[i].mv) << "row " << i;
            EXPECT_DOUBLE_EQ(rows[i]->CoproductEnergyContent->AsFloat(), expected[i].energy) << "row " << i;
        }
    }
}

TEST_F(ConversionRows, ACoproductWithACreditNeverSharesByEnergy)
{
    TvykCoproduct *row = NewCoproduct(0, 0, 0.2);
    // With yield 0.2 and an energy content of 16, the energy term is 3.2 until a credit is set.
    ASSERT_NEAR(double(row->EnergyTerm()), 3.2, 1e-12);
    row->CoproductCredit->SetAsFloat(-50);
    EXPECT_EQ(row->CoproductEnergyContent->AsFloat(), 0.0) << "the energy default yields to the credit";
    row->CoproductEnergyContent->SetAsFloat(12);
    EXPECT_EQ(row->EnergyTerm(), 0.0L) << "also an energy content the user entered";
    // A credit of -50 at yield 0.2 gives a credit term of -10, which is the "-10" the Credit field
    // shows.
    EXPECT_NEAR(double(row->CreditTerm()), -10.0, 1e-12);

    EXPECT_EQ(row->FieldText(QStringLiteral("Credit"), false), QStringLiteral("-10"));
    // The value field shows the market value while it is non-zero and falls back to the energy
    // content once it is 0.
    EXPECT_EQ(row->FieldText(QStringLiteral("CoproductValue"), false), row->CoproductMV->DisplayText(false));
    row->CoproductMV->SetAsFloat(0);
    EXPECT_EQ(row->FieldText(QStringLiteral("CoproductValue"), false), row->CoproductEnergyContent->DisplayText(false));
}

TEST_F(ConversionRows, UseRowGridsDescribeTheirColumns)
{
    // Both kinds of use row share these seven columns, and each unit column follows the number it
    // belongs to.
    const struct
    {
        const char *caption;
        int width;
        TColumnAlignment align;
        TColumnEditorKind editor;
    } expected[] = {
        {"Type", 100, TColumnAlignment::Left, TColumnEditorKind::ListCombo},
        {"Description", 110, TColumnAlignment::Left, TColumnEditorKind::Text},
        {"Use", 100, TColumnAlignment::Right, TColumnEditorKind::Numeric},
        {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo},
        {"Emissions factor", 120, TColumnAlignment::Right, TColumnEditorKind::Numeric},
        {"Unit", 100, TColumnAlignment::Left, TColumnEditorKind::UnitCombo},
        {"Total emissions", 100, TColumnAlignment::Right, TColumnEditorKind::None},
    };
    TvykChemical *chemical = NewChemical(0);
    TvykFuelperbiofuel *fuel = NewFuel(0);
    for (TArrayElement *row : std::initializer_list<TArrayElement *>{chemical, fuel}) {
        TGridColumns grid;
        // A leftover column placed in first must be gone after setup, as the size check against
        // seven columns shows.
        AddGridColumn(grid, QStringLiteral("left over"), TColumnColour::Window, 1, TColumnAlignment::Left);
        row->SetupGridColumns(grid);
        ASSERT_EQ(grid.size(), std::size(expected));
        for (size_t i = 0; i < grid.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(grid[i].Caption, QLatin1String(expected[i].caption));
            EXPECT_EQ(grid[i].Width, expected[i].width);
            EXPECT_EQ(grid[i].Alignment, expected[i].align);
            EXPECT_EQ(row->ColumnEditorKind(int(i)), expected[i].editor);
        }
        // Column 7 is past the last column, so it has no editor and empty text.
        EXPECT_EQ(row->ColumnEditorKind(7), TColumnEditorKind::None);
        EXPECT_EQ(row->CellText(7), QString());
    }
    // Each unit column maps to the number it scales, column 3 to the use and column 5 to the
    // factor; the description column maps to no number, yet its editor still edits rowDesc.
    EXPECT_EQ(chemical->ColumnProperty(3), chemical->ChemicalUsed);
    EXPECT_EQ(chemical->ColumnProperty(5), chemical->ChemicalEF);
    EXPECT_EQ(chemical->ColumnProperty(1), nullptr);
    EXPECT_EQ(chemical->CellEditorSpec(1).Property, chemical->rowDesc);
    // Factors are entered more finely than uses, fuel factors most finely.
    EXPECT_EQ(chemical->CellEditorSpec(2).Decimals, 2);
    EXPECT_EQ(chemical->CellEditorSpec(4).Decimals, 3);
    EXPECT_EQ(fuel->CellEditorSpec(4).Decimals, 4);
    EXPECT_FALSE(fuel->CellEditorSpec(4).AnySign);
    EXPECT_EQ(fuel->CellEditorSpec(6).Kind, TColumnEditorKind::None);
}

TEST_F(ConversionRows, EditingTheTypeAcceptsTheNewItemsDefaults)
{
    TvykChemical *chemical = NewChemical(0);
    chemical->ChemicalType->SetDefaultAccepted(true);
    // Picking item 1 in column 0 sets hexane; the type's accepted mark is cleared, while the
    // factor and the use take the new item's defaults, a factor of 4.5.
    ASSERT_TRUE(chemical->ApplyCellEditor(QVariant(1), 0));
    EXPECT_FALSE(chemical->ChemicalType->DefaultAccepted()) << "an edit clears the accepted mark";
    EXPECT_EQ(chemical->ChemicalType->ItemText(), QStringLiteral("Hexane"));
    EXPECT_TRUE(chemical->ChemicalEF->DefaultAccepted());
    EXPECT_TRUE(chemical->ChemicalUsed->DefaultAccepted());
    EXPECT_DOUBLE_EQ(chemical->ChemicalEF->AsFloat(), 4.5);

    TvykFuelperbiofuel *fuel = NewFuel(0);
    // For a fuel only the factor takes the new default; the amount stays as it was.
    ASSERT_TRUE(fuel->ApplyCellEditor(QVariant(2), 0));
    EXPECT_EQ(fuel->CellText(0), QStringLiteral("Diesel"));
    EXPECT_TRUE(fuel->FuelEF->DefaultAccepted());
    EXPECT_FALSE(fuel->FuelUseMJperbiofuel->DefaultAccepted()) << "a fuel keeps its amount";

    ASSERT_TRUE(fuel->ApplyCellEditor(QVariant(QStringLiteral("boiler")), 1));
    EXPECT_EQ(fuel->rowDesc->AsText(), QStringLiteral("boiler"));
    // 250 MJ at 0.0876 per MJ gives 21.9, shown in the total column, which has no editor and so
    // refuses any edit.
    ASSERT_TRUE(fuel->ApplyCellEditor(QVariant(250.0), 2));
    EXPECT_EQ(fuel->CellText(2), QStringLiteral("250"));
    EXPECT_FALSE(fuel->FuelUseMJperbiofuel->IsDefault());
    EXPECT_NEAR(double(fuel->RowEmissions()), 250 * 0.0876, 1e-9);
    EXPECT_EQ(fuel->CellText(6), QStringLiteral("21.9"));
    EXPECT_FALSE(fuel->ApplyCellEditor(QVariant(1.0), 6)) << "the total has no editor";
}

// Changing the unit keeps the shown number and reads it in the new unit, so the base value and the
// emissions scale by ratio, the base size of the new unit over the old; 19.8 is type 0's emissions
// at a use of 10.
TEST_F(ConversionRows, UnitColumnsReadTheShownNumberInTheNewUnit)
{
    TvykChemical *chemical = NewChemical(0);
    chemical->ChemicalUsed->SetAsFloat(10);
    const QString shownUse = chemical->CellText(2);
    const QString unitBefore = chemical->CellText(3);
    TVYKUnit *unit = chemical->ChemicalUsed->Unit();
    ASSERT_GT(unit->UnitCount(), 1);
    const int from = unit->CurrentIndex();
    // Any other unit will do, but the ratio must differ from 1 for the test to show anything.
    const int to = from == 0 ? 1 : 0;
    const double ratio = unit->ToBase(to, 1) / unit->ToBase(from, 1);
    ASSERT_NE(ratio, 1.0);
    ASSERT_TRUE(chemical->ApplyCellEditor(QVariant(to), 3));
    EXPECT_EQ(unit->CurrentIndex(), to);
    EXPECT_NE(chemical->CellText(3), unitBefore);
    EXPECT_EQ(chemical->CellText(2), shownUse);
    // The tolerance scales with the result because the ratio may be large.
    EXPECT_NEAR(double(chemical->RowEmissions()), 19.8 * ratio, 1e-9 * std::max(1.0, 19.8 * ratio));
}

TEST_F(ConversionRows, CoproductGridEditsNameUseAndSignedCredit)
{
    TvykCoproduct *row = NewCoproduct(1, 0, 0.3);
    TGridColumns grid;
    // Ten columns: the four number columns are right-aligned, and only the total credit is grey.
    row->SetupGridColumns(grid);
    const char *captions[] = {"Name",           "Use",  "Description", "Yield", "Unit", "Coproduct Credit", "Unit",
                              "Energy Content", "Unit", "Total credit"};
    const int widths[] = {75, 75, 65, 65, 75, 75, 75, 75, 75, 75};
    ASSERT_EQ(grid.size(), std::size(captions));
    for (size_t i = 0; i < grid.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid[i].Caption, QLatin1String(captions[i]));
        EXPECT_EQ(grid[i].Width, widths[i]);
        const bool number = i == 3 || i == 5 || i == 7 || i == 9;
        EXPECT_EQ(grid[i].Alignment, number ? TColumnAlignment::Right : TColumnAlignment::Left);
        // The total credit is painted grey like the totals of the other rows.
        EXPECT_EQ(grid[i].Colour, i == 9 ? TColumnColour::TotalGrey : TColumnColour::Window);
    }
    // Only the credit accepts a sign; the yield does not.
    EXPECT_TRUE(row->CellEditorSpec(5).AnySign) << "a debit is a negative credit";
    EXPECT_FALSE(row->CellEditorSpec(3).AnySign);
    EXPECT_EQ(row->CellEditorSpec(5).Decimals, 2);
    EXPECT_EQ(row->CellEditorSpec(7).Decimals, 3);
    EXPECT_EQ(row->ColumnProperty(8), row->CoproductEnergyContent);

    // A new use accepts yield, credit and value defaults, not the energy content.
    ASSERT_TRUE(row->ApplyCellEditor(QVariant(1), 1));
    EXPECT_EQ(row->CellText(1), QStringLiteral("Energy"));
    EXPECT_TRUE(row->CoproductCredit->DefaultAccepted());
    EXPECT_TRUE(row->CoproductMV->DefaultAccepted());
    EXPECT_FALSE(row->CoproductEnergyContent->DefaultAccepted());

    // A credit of -120 times a yield of 0.3 gives a total credit of -36; the total column refuses
    // edits.
    ASSERT_TRUE(row->ApplyCellEditor(QVariant(-120.0), 5));
    EXPECT_DOUBLE_EQ(row->CoproductCredit->AsFloat(), -120.0);
    EXPECT_EQ(row->CellText(9), QStringLiteral("-36"));
    EXPECT_FALSE(row->ApplyCellEditor(QVariant(1.0), 9));
}

} // namespace
