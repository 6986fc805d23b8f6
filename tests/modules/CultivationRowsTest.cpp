/*
 * Tests the cultivation rows of a crop production module: fertiliser, fuel per hectare, residue
 * and other input rows. SetUp links a TElemCropProduction1 below the chain, with feedstock, land
 * use and country all set to their first items. Each test adds rows through the module's row lists
 * and checks their emissions, the defaults looked up from the current version, editing through
 * grid cells, and cell text. The cast test also checks that the CastDown helper and a row's
 * CropOwner agree with dynamic_cast on every element class used here.
 */
#include "CropTestSupport.h"
#include "uElemFuelChain2.h"
#include "uModuleSupport.h"

#include <functional>

namespace {

class CultivationRows : public CropTest
{
protected:
    void SetUp() override
    {
        CropTest::SetUp();
        // Feedstock, declared land use and country all take item 0; the NUTS2 region is left
        // empty.
        SetChain(0, 0, 0);
        crop = NewCrop<TElemCropProduction1>();
    }
    TElemCropProduction1 *crop = nullptr;
};

// Each case expects factor times amount divided by the module's crop yield, rounded half away from
// zero to two decimals; for example 5.88 × 120 = 705.6, and 705.6 / 7 = 100.8.
TEST_F(CultivationRows, EmissionsPerTonneRoundHalfAwayToTwoDecimals)
{
    struct Case
    {
        const char *what;
        double cropYield;
        std::function<TCultivationRow *(TElemCropProduction1 *)> make;
        double expected;
    };
    // All cases share one crop module: each sets the yield again and adds a new row, and only that
    // row's Emissions is checked, while rows from earlier cases stay in the lists.
    const Case cases[] = {
        {"fertiliser 5.88 x 120 / 7", 7,
         [](TElemCropProduction1 *c) {
             auto *r = c->Fertilisers()->AddRow<TvykFertiliser>();
             r->FertEF->SetAsFloat(5.88);
             r->FertRate->SetAsFloat(120);
             return r;
         },
         100.8},
        {"fuel 0.0874 x 2000 / 3", 3,
         [](TElemCropProduction1 *c) {
             auto *r = c->Fuelperhectares()->AddRow<TvykFuelperhectare>();
             r->FuelEF->SetAsFloat(0.0874);
             r->FuelUseMJperha->SetAsFloat(2000);
             return r;
         },
         58.27},
        {"residue credit 2 x -150 / 7", 7,
         [](TElemCropProduction1 *c) {
             auto *r = c->Residues()->AddRow<TvykResidue>();
             r->ResidueYield->SetAsFloat(2);
             r->ResidueCredit->SetAsFloat(-150);
             return r;
         },
         -42.86},
        {"other input 0.13 x 1000 / 4", 4,
         [](TElemCropProduction1 *c) {
             auto *r = c->OtherInputs()->AddRow<TvykOtherInput>();
             r->EmissionFactor->SetAsFloat(0.13);
             r->OtherUsed->SetAsFloat(1000);
             return r;
         },
         32.5},
        // binary arithmetic lands a few units in the last place off a typed half
        {"fuel 0.0635 x 3729.3 / 0.93 is 254.635", 0.93,
         [](TElemCropProduction1 *c) {
             auto *r = c->Fuelperhectares()->AddRow<TvykFuelperhectare>();
             r->FuelEF->SetAsFloat(0.0635);
             r->FuelUseMJperha->SetAsFloat(3729.3);
             return r;
         },
         254.64},
        {"fuel 0.056 x 2905.1 / 1.76 is 92.435", 1.76,
         [](TElemCropProduction1 *c) {
             auto *r = c->Fuelperhectares()->AddRow<TvykFuelperhectare>();
             r->FuelEF->SetAsFloat(0.056);
             r->FuelUseMJperha->SetAsFloat(2905.1);
             return r;
         },
         92.44},
        {"fuel 0.056 x 2905.09 / 1.76 is short of the half", 1.76,
         [](TElemCropProduction1 *c) {
             auto *r = c->Fuelperhectares()->AddRow<TvykFuelperhectare>();
             r->FuelEF->SetAsFloat(0.056);
             r->FuelUseMJperha->SetAsFloat(2905.09);
             return r;
         },
         92.43},
        {"tie 0.125 rounds up", 1,
         [](TElemCropProduction1 *c) {
             auto *r = c->Fertilisers()->AddRow<TvykFertiliser>();
             r->FertEF->SetAsFloat(0.125);
             r->FertRate->SetAsFloat(1);
             return r;
         },
         0.13},
        {"tie -0.005 rounds away from zero", 1,
         [](TElemCropProduction1 *c) {
             auto *r = c->Residues()->AddRow<TvykResidue>();
             r->ResidueYield->SetAsFloat(0.005);
             r->ResidueCredit->SetAsFloat(-1);
             return r;
         },
         -0.01},
        {"crop yield 0", 0,
         [](TElemCropProduction1 *c) {
             auto *r = c->Fertilisers()->AddRow<TvykFertiliser>();
             r->FertEF->SetAsFloat(5.88);
             r->FertRate->SetAsFloat(120);
             return r;
         },
         0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The yield is set before the row is made, so the row's Emissions reads the yield of this
        // case.
        crop->CropYieldProp()->SetAsFloat(c.cropYield);
        TCultivationRow *row = c.make(crop);
        EXPECT_DOUBLE_EQ(row->Emissions(), c.expected);
    }
}

// A row whose owner is some other module, or which has no owner, reports 0 emissions and shows "0"
// even with a type, factor and rate set.
TEST_F(CultivationRows, RowOutsideACropModuleHasNoEmissionsAndNoDefaults)
{
    auto *other = CreateElement<KindModule>(month.get());
    // Rows made by CreateRow are owned here by unique_ptr and freed at the end of the test.
    std::unique_ptr<TvykFertiliser> foreign(CreateRow<TvykFertiliser>(other));
    std::unique_ptr<TvykFertiliser> orphan(CreateRow<TvykFertiliser>(nullptr));
    for (TvykFertiliser *row : {foreign.get(), orphan.get()}) {
        row->FertType->SetAsText(Guid("FertType", 1));
        row->FertEF->SetAsFloat(5.88);
        row->FertRate->SetAsFloat(120);
        EXPECT_EQ(row->Emissions(), 0.0);
        EXPECT_EQ(row->FieldText(QStringLiteral("Emissions"), true), QStringLiteral("0"));
    }
    // Unlike a row in a crop module, the orphan row takes no N content from its chosen fertiliser
    // type.
    EXPECT_EQ(orphan->FertNcontent->AsFloat(), 0.0);
}

// A row finds its crop module, and a module its chain, by the classes they
// usually are; each of those and every other class answers as a
// dynamic_cast does, where the object lies behind several bases.
TEST_F(CultivationRows, CastDownAnswersAsADynamicCastDoes)
{
    auto *crop2 = CreateElement<TElemCropProduction2>(month.get());
    auto *other = CreateElement<KindModule>(month.get());
    auto *gas = CreateElement<TElemFuelChain2>(month.get());
    // The list mixes both crop production classes, a non-crop module, a liquid and a gas chain,
    // and null; for null every call must return null too.
    for (TElement *e :
         {static_cast<TElement *>(crop), static_cast<TElement *>(crop2), static_cast<TElement *>(other),
          static_cast<TElement *>(chain), static_cast<TElement *>(gas), static_cast<TElement *>(nullptr)}) {
        EXPECT_EQ((CastDown<TElemCropProduction, TElemCropProduction1, TElemCropProduction2>(e)),
                  dynamic_cast<TElemCropProduction *>(e));
        // The gas chain is left to the dynamic_cast.
        EXPECT_EQ((CastDown<TElemFuelChain, TElemFuelChain1>(e)), dynamic_cast<TElemFuelChain *>(e));
        // A row is made on each element, null included, and its crop owner must match dynamic_cast
        // on that element.
        std::unique_ptr<TvykFertiliser> row(CreateRow<TvykFertiliser>(e));
        EXPECT_EQ(row->CropOwner(), dynamic_cast<TElemCropProduction *>(e));
    }
}

// Choosing an item fills the row's factor columns from that item; the N2O term is then N content ×
// rate × the constant written in the expectation.
TEST_F(CultivationRows, DefaultsFollowTheSelectedItem)
{
    auto *fert = crop->Fertilisers()->AddRow<TvykFertiliser>();
    fert->FertType->SetAsText(Guid("FertType", 1));
    EXPECT_DOUBLE_EQ(fert->FertEF->AsFloat(), 3.3);
    EXPECT_DOUBLE_EQ(fert->FertNcontent->AsFloat(), 0.46);
    fert->FertRate->SetAsFloat(120);
    EXPECT_NEAR(fert->N2OTerm(), 0.46 * 120 * 6.163, 1e-9);

    auto *fuel = crop->Fuelperhectares()->AddRow<TvykFuelperhectare>();
    fuel->FuelType->SetAsText(Guid("Fueltype", 0));
    EXPECT_DOUBLE_EQ(fuel->FuelEF->AsFloat(), 0.0874);
    EXPECT_DOUBLE_EQ(fuel->ConversionFactor(TFactorKind::EnergyPerLitre, 7), 35.9);
    EXPECT_DOUBLE_EQ(fuel->ConversionFactor(TFactorKind::EnergyPerMass, 7), 7);
    // A type whose columns hold no numbers resets the factor and the conversion factor to 0
    // instead of keeping Diesel's values.
    fuel->FuelType->SetAsText(Guid("Fueltype", 1)); // no numbers in its columns
    EXPECT_EQ(fuel->FuelEF->AsFloat(), 0.0);
    EXPECT_EQ(fuel->ConversionFactor(TFactorKind::EnergyPerLitre, 7), 0.0);

    auto *other = crop->OtherInputs()->AddRow<TvykOtherInput>();
    other->OtherType->SetAsText(Guid("OtherType", 1));
    EXPECT_DOUBLE_EQ(other->EmissionFactor->AsFloat(), 0.5);
}

// Residue credit and market value come from a lookup keyed by the chain's feedstock and the chosen
// residue use; a use with no line, or a module outside any chain, gives 0.
TEST_F(CultivationRows, ResidueDefaultsComeFromLookupsByFeedstockAndUse)
{
    auto *residue = crop->Residues()->AddRow<TvykResidue>();
    residue->ResidueUse->SetAsText(Guid("ResidueUse", 0));
    EXPECT_DOUBLE_EQ(residue->ResidueCredit->AsFloat(), -150);
    EXPECT_DOUBLE_EQ(residue->ResidueMV->AsFloat(), 0.02);

    residue->ResidueUse->SetAsText(Guid("ResidueUse", 1)); // no line for this use
    EXPECT_EQ(residue->ResidueCredit->AsFloat(), 0.0);

    // NewCrop(false) leaves this module unlinked, so its lookup has no feedstock to key on.
    auto *unlinked = NewCrop<TElemCropProduction1>(false);
    auto *loose = unlinked->Residues()->AddRow<TvykResidue>();
    loose->ResidueUse->SetAsText(Guid("ResidueUse", 0));
    EXPECT_EQ(loose->ResidueCredit->AsFloat(), 0.0);
}

TEST_F(CultivationRows, ChoosingATypeInTheGrid)
{
    // ApplyDefaults(true) fills one fertiliser row and one other-input row from the defaults; the
    // asserts that follow depend on those counts.
    crop->ApplyDefaults(true);
    ASSERT_EQ(crop->Fertilisers()->Count(), 1);
    auto *untouched = static_cast<TvykFertiliser *>(crop->Fertilisers()->Row(0));
    ASSERT_DOUBLE_EQ(untouched->FertRate->AsFloat(), 120);
    auto *typed = crop->Fertilisers()->AddRow<TvykFertiliser>();
    typed->FertRate->SetAsFloat(90);

    // Column 0 takes an item index: the defaulted rate of 120 is kept and marked accepted, while
    // the typed rate of 90 is kept and not marked; the factor is marked accepted in both rows.
    for (TvykFertiliser *row : {untouched, typed})
        EXPECT_TRUE(row->ApplyCellEditor(1, 0)); // Urea
    EXPECT_FALSE(untouched->FertRate->IsDefault());
    EXPECT_TRUE(untouched->FertRate->DefaultAccepted());
    EXPECT_DOUBLE_EQ(untouched->FertRate->AsFloat(), 120);
    EXPECT_TRUE(untouched->FertEF->DefaultAccepted());
    EXPECT_DOUBLE_EQ(untouched->FertEF->AsFloat(), 3.3);
    EXPECT_DOUBLE_EQ(untouched->FertNcontent->AsFloat(), 0.46);
    EXPECT_DOUBLE_EQ(typed->FertRate->AsFloat(), 90);
    EXPECT_FALSE(typed->FertRate->DefaultAccepted());
    EXPECT_TRUE(typed->FertEF->DefaultAccepted());

    // Another input type replaces even a typed application rate.
    ASSERT_EQ(crop->OtherInputs()->Count(), 1);
    auto *other = static_cast<TvykOtherInput *>(crop->OtherInputs()->Row(0));
    other->OtherUsed->SetAsFloat(800);
    // For an other-input row, choosing a type overwrites the typed amount 800 with 500, and
    // neither the amount nor the factor is then marked default or accepted.
    EXPECT_TRUE(other->ApplyCellEditor(1, 0)); // Seed
    EXPECT_DOUBLE_EQ(other->OtherUsed->AsFloat(), 500);
    EXPECT_FALSE(other->OtherUsed->IsDefault());
    EXPECT_FALSE(other->OtherUsed->DefaultAccepted());
    EXPECT_DOUBLE_EQ(other->EmissionFactor->AsFloat(), 0.5);
    EXPECT_FALSE(other->EmissionFactor->IsDefault());

    // A fuel row takes only its factor; a residue row its yield, credit and value.
    auto *fuel = crop->Fuelperhectares()->AddRow<TvykFuelperhectare>();
    EXPECT_TRUE(fuel->ApplyCellEditor(0, 0)); // Diesel
    EXPECT_TRUE(fuel->FuelEF->DefaultAccepted());
    EXPECT_DOUBLE_EQ(fuel->FuelEF->AsFloat(), 0.0874);
    EXPECT_TRUE(fuel->FuelUseMJperha->IsDefault());
    auto *residue = crop->Residues()->AddRow<TvykResidue>();
    EXPECT_TRUE(residue->ApplyCellEditor(0, 0)); // Straw for energy
    for (TVYKProperty *p :
         {static_cast<TVYKProperty *>(residue->ResidueYield), static_cast<TVYKProperty *>(residue->ResidueCredit),
          static_cast<TVYKProperty *>(residue->ResidueMV)})
        EXPECT_TRUE(p->DefaultAccepted()) << p->Name().toStdString();
    EXPECT_DOUBLE_EQ(residue->ResidueCredit->AsFloat(), -150);
    EXPECT_DOUBLE_EQ(residue->ResidueMV->AsFloat(), 0.02);
}

// Column 2 holds each row's amount: an edit there clears the accepted mark on fertiliser and
// other-input rows, but a residue yield keeps it. Column 1 takes free text.
TEST_F(CultivationRows, EditingAValueClearsTheAcceptedMarkExceptInResidueRows)
{
    auto *fert = crop->Fertilisers()->AddRow<TvykFertiliser>();
    auto *other = crop->OtherInputs()->AddRow<TvykOtherInput>();
    auto *residue = crop->Residues()->AddRow<TvykResidue>();
    fert->FertRate->AcceptDefault();
    other->OtherUsed->AcceptDefault();
    residue->ResidueYield->AcceptDefault();
    ASSERT_TRUE(fert->FertRate->DefaultAccepted());
    ASSERT_TRUE(other->OtherUsed->DefaultAccepted());

    EXPECT_TRUE(fert->ApplyCellEditor(150.0, 2));
    EXPECT_TRUE(other->ApplyCellEditor(300.0, 2));
    EXPECT_TRUE(residue->ApplyCellEditor(4.0, 2));
    EXPECT_DOUBLE_EQ(fert->FertRate->AsFloat(), 150);
    EXPECT_FALSE(fert->FertRate->DefaultAccepted());
    EXPECT_DOUBLE_EQ(other->OtherUsed->AsFloat(), 300);
    EXPECT_FALSE(other->OtherUsed->DefaultAccepted());
    EXPECT_DOUBLE_EQ(residue->ResidueYield->AsFloat(), 4);
    EXPECT_TRUE(residue->ResidueYield->DefaultAccepted());

    EXPECT_TRUE(residue->ApplyCellEditor(QStringLiteral("straw bales"), 1));
    EXPECT_EQ(residue->CellText(1), QStringLiteral("straw bales"));
    EXPECT_FALSE(residue->ApplyCellEditor(1.0, 4)); // the total has no editor
    // Column 5 refuses an edit just as the total column does.
    EXPECT_FALSE(residue->ApplyCellEditor(1.0, 5));
}

// Column 3 chooses the unit of the residue yield by index: after a switch the unit cell changes,
// column 2 still shows "2", and the stored float no longer equals 2.
TEST_F(CultivationRows, ChangingTheUnitKeepsTheShownNumber)
{
    auto *residue = crop->Residues()->AddRow<TvykResidue>();
    residue->ResidueYield->SetAsFloat(2); // t/ha, the base unit
    const QString before = residue->CellText(3);
    const TVYKUnit *unit = residue->ResidueYield->Unit();
    ASSERT_GT(unit->UnitCount(), 1);
    // Take whichever unit index is not current, so the test holds whatever unit the property
    // starts in.
    const int other = unit->CurrentIndex() == 0 ? 1 : 0;

    EXPECT_TRUE(residue->ApplyCellEditor(other, 3));
    EXPECT_EQ(unit->CurrentIndex(), other);
    EXPECT_NE(residue->CellText(3), before);
    EXPECT_EQ(residue->CellText(2), QStringLiteral("2"));
    EXPECT_NE(residue->ResidueYield->AsFloat(), 2.0);
}

TEST_F(CultivationRows, GridColumnsAndCells)
{
    crop->CropYieldProp()->SetAsFloat(3);
    auto *fuel = crop->Fuelperhectares()->AddRow<TvykFuelperhectare>();
    fuel->FuelType->SetAsText(Guid("Fueltype", 0));
    fuel->FuelUseMJperha->SetAsFloat(3590); // 100 litres of diesel

    // The grid starts with a leftover column; after setup it has seven columns with "Type" first,
    // so the old column is not kept in front.
    TGridColumns grid{TGridColumn{QStringLiteral("left over")}};
    fuel->SetupGridColumns(grid);
    ASSERT_EQ(grid.size(), 7u);
    EXPECT_EQ(grid.front().Caption, QStringLiteral("Type"));
    EXPECT_EQ(grid.back().Caption, QStringLiteral("Total emissions"));
    EXPECT_EQ(grid.back().Alignment, TColumnAlignment::Right);
    EXPECT_EQ(grid.back().Colour, TColumnColour::TotalGrey);
    EXPECT_EQ(grid.front().Colour, TColumnColour::Window);

    EXPECT_EQ(fuel->CellText(0), QStringLiteral("Diesel"));
    EXPECT_EQ(fuel->CellText(2), QStringLiteral("100"));
    EXPECT_EQ(fuel->CellText(6), QStringLiteral("105")); // 0.0874 x 3590 / 3 = 104.59
    // The field name is given in capitals here and as "Emissions" in the orphan row test; both
    // return the emissions text.
    EXPECT_EQ(fuel->FieldText(QStringLiteral("EMISSIONS"), true), QStringLiteral("105"));
    // Columns 2 and 3 both map to the fuel use property, while the type and total columns have no
    // property.
    EXPECT_EQ(fuel->ColumnProperty(2), fuel->FuelUseMJperha);
    EXPECT_EQ(fuel->ColumnProperty(3), fuel->FuelUseMJperha);
    EXPECT_EQ(fuel->ColumnProperty(1), nullptr);
    EXPECT_EQ(fuel->ColumnProperty(6), nullptr);
    EXPECT_EQ(fuel->ColumnEditorKind(0), TColumnEditorKind::ListCombo);
    EXPECT_EQ(fuel->ColumnEditorKind(6), TColumnEditorKind::None);
    // Column 4 edits the fuel factor numerically with four decimals and AnySign false.
    const TCellEditorSpec factor = fuel->CellEditorSpec(4);
    EXPECT_EQ(factor.Kind, TColumnEditorKind::Numeric);
    EXPECT_EQ(factor.Property, fuel->FuelEF);
    EXPECT_EQ(factor.Decimals, 4);
    EXPECT_FALSE(factor.AnySign);
    // Columns outside 0 to 6 give empty text and no editor.
    for (int column : {-1, 7}) {
        EXPECT_EQ(fuel->CellText(column), QString());
        EXPECT_EQ(fuel->ColumnEditorKind(column), TColumnEditorKind::None);
    }
}

} // namespace
