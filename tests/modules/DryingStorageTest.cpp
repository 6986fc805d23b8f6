/*
 * Tests of the drying-and-storage module and the fuel-per-feedstock rows it holds: row and
 * electricity totals with their rounding, the electricity factor taken from the country of origin,
 * which owner kinds let a row count, key-data and accuracy rules per defaults version, which
 * modules may follow, the hover hint, and the grid columns and cell edits it shares with the
 * transport fuel row. Each test builds its modules through the ModuleTest helpers (NewChain,
 * Below, CreateElement, CreateRow) on the fixture's month and reads results back only through the
 * modules' public accessors.
 */
#include "ModuleTestSupport.h"

#include "uvykFuelpertfeedstock.h"
#include "uvykTransportFuel.h"

#include <optional>

namespace moduletest {

namespace {

// Casts row i of the module's fuel table to its row type; a row of any other type gives nullptr,
// so callers that dereference it rely on the chain filling the table with TvykFuelpertfeedstock
// rows.
TvykFuelpertfeedstock *FuelRow(TElemDryingStorage *drying, int i)
{
    return dynamic_cast<TvykFuelpertfeedstock *>(drying->Fuelpertfeedstocks->Row(i));
}

} // namespace

// Adds nothing to ModuleTest, so every test here uses its month, country codes, fuel codes and
// defaults.
class DryingStorageTest : public ModuleTest
{
};

// Rows of 8.74 and 3.60 plus 0.1234 kg CO2e/MJ × 10 MJ/t: 13.574, shown as 13.57.
TEST_F(DryingStorageTest, TotalOfRowsAndElectricityRoundedToTwoDecimals)
{
    // The biodiesel chain in the UK country gives this module two fuel rows and the UK electricity
    // factor of 0.1234.
    auto *drying = Below<TElemDryingStorage>(NewChain(biodiesel, ukCountry));
    ASSERT_EQ(drying->Fuelpertfeedstocks->Count(), 2);
    EXPECT_NEAR(double(FuelRow(drying, 0)->Emissions()), 8.74, 1e-12);
    EXPECT_NEAR(double(FuelRow(drying, 1)->Emissions()), 3.60, 1e-12); // 3.60006
    // The module sums the rows as already rounded: 8.74 + 3.60 = 12.34 exactly, where the
    // unrounded 3.60006 would have made it 12.34006.
    EXPECT_NEAR(double(drying->FuelEmissions()), 12.34, 1e-12);
    EXPECT_DOUBLE_EQ(drying->ElectricityEF->AsFloat(), 0.1234);
    // Electricity emissions are factor times amount used, 0.1234 × 10 = 1.234, not rounded at this
    // step.
    EXPECT_NEAR(double(drying->ElectricityEmissions()), 1.234, 1e-12);
    EXPECT_NEAR(double(drying->ModuleTotal()), 13.57, 1e-12);
    // The shown texts keep three significant digits: 12.34 becomes "12.3" and 1.234 becomes
    // "1.23", apart from the two-decimal rounding of the total.
    EXPECT_EQ(drying->FieldText(QStringLiteral("emissionsfuelpertfeedstocks"), true), QStringLiteral("12.3"));
    EXPECT_EQ(drying->FieldText(QStringLiteral("EmissionsElectricity"), true), QStringLiteral("1.23"));
    // The chain gives this module a yield of 0.98.
    EXPECT_DOUBLE_EQ(drying->Yield(), 0.98);
}

TEST_F(DryingStorageTest, EmptyModuleTotalsZero)
{
    // A module made straight in the month, with no chain around it, has no fuel rows and no
    // electricity data; its total is 0 and the electricity field shows "0", not an empty text.
    auto *drying = CreateElement<TElemDryingStorage>(month.get());
    EXPECT_EQ(drying->ModuleTotal(), 0);
    EXPECT_EQ(drying->FieldText(QStringLiteral("EmissionsElectricity"), true), QStringLiteral("0"));
}

// The electricity factor follows the country; a country without one warns.
TEST_F(DryingStorageTest, ElectricityFactorFromCountryAndItsWarning)
{
    // Each case pairs a country code with the factor the module should take from it and whether
    // the factor field is then flagged incomplete with a warning.
    struct Case
    {
        int country;
        double factor;
        bool warns;
    };
    // The fixture data has no factor for Brazil, so the field reads 0 and carries the warning.
    const Case cases[] = {{ukCountry, 0.1234, false}, {franceCountry, 0.02, false}, {brazilCountry, 0, true}};
    // One module serves all three countries, so each case also shows that a new country replaces
    // the factor the previous one set.
    auto *drying = Below<TElemDryingStorage>(NewChain(biodiesel));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.country);
        // Only the country changes in the loop; the factor field itself is never written until
        // after it.
        drying->CountryOrigin->SetAsText(Guid("Country", c.country));
        EXPECT_DOUBLE_EQ(drying->ElectricityEF->AsFloat(), c.factor);
        EXPECT_EQ(drying->ElectricityEF->IsIncomplete(), c.warns);
        EXPECT_EQ(drying->ElectricityEF->Warning(),
                  c.warns ? QStringLiteral("Please include the electricity emissions factor") : QString());
    }
    // A factor the user gives ends the warning.
    drying->ElectricityEF->SetAsFloat(0.3);
    EXPECT_FALSE(drying->ElectricityEF->IsIncomplete());
}

// Rows count only in drying and storage and the renewable and UCO/tallow plants.
TEST_F(DryingStorageTest, RowCountsOnlyInModulesThatBurnFuelPerFeedstock)
{
    // Six owner kinds plus no owner at all; std::nullopt makes the row with a null owner.
    const std::optional<TKind> owners[] = {TKind::DryingStorage, TKind::FeedstockTrans, TKind::Conversion,
                                           TKind::Conversion1,   TKind::Conversion2,    TKind::Conversion3,
                                           std::nullopt};
    for (const std::optional<TKind> &kind : owners) {
        SCOPED_TRACE(kind ? testing::PrintToString(*kind) : "no owner");
        TestKindModule *owner = nullptr;
        if (kind) {
            owner = CreateElement<TestKindModule>(month.get());
            owner->kind = *kind;
        }
        // The unique_ptr deletes the row at the end of each pass.
        std::unique_ptr<TvykFuelpertfeedstock> row(CreateRow<TvykFuelpertfeedstock>(owner));
        row->FuelEF->SetAsFloat(0.1);
        row->FuelUseMJpertfeedstock->SetAsFloat(0.05);
        // Comparing an empty optional with a kind is false, so the ownerless row, like
        // FeedstockTrans, Conversion and Conversion3, is expected to give 0.
        const bool counts = kind == TKind::DryingStorage || kind == TKind::Conversion1 || kind == TKind::Conversion2;
        // A counted row gives 0.1 kg/MJ × 0.05 MJ/t = 0.005, which the two-decimal rounding turns
        // into 0.01.
        EXPECT_NEAR(double(row->Emissions()), counts ? 0.01 : 0, 1e-12); // 0.005 away from zero
    }
}

TEST_F(DryingStorageTest, KeyDataByMethodology)
{
    // Two defaults versions looked up by their ident strings; they differ in which edits make key
    // data non-default.
    TDefVersion *v0 = defaults.Versions->FindByIdent(QStringLiteral("20090415000000"));
    TDefVersion *v2 = defaults.Versions->FindByIdent(QStringLiteral("20110415000000"));
    enum Edit { none, table, efficiency, electricity, factor };
    struct Case
    {
        TDefVersion *version;
        Edit edit;
        bool keyDefault;
    };
    // Under v0 only editing the table makes key data non-default; under v2 the table, the
    // efficiency and the electricity used do, but a user electricity factor does not; under the
    // current version an edited table still leaves key data default.
    const Case cases[] = {
        {v0, none, true},         {v0, table, false}, {v0, efficiency, true},
        {v2, none, true},         {v2, table, false}, {v2, efficiency, false},
        {v2, electricity, false}, {v2, factor, true}, {current, table, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version->Methodology() << " edit " << c.edit);
        month->version = c.version;
        // The month's version is set first and a fresh module made for each case, so no edit
        // carries over from an earlier case.
        auto *drying = CreateElement<TElemDryingStorage>(month.get());
        // The module asks for accuracy level 2, but AccuracyLevel is expected to report it only
        // while key data is not default and 0 otherwise.
        drying->ModuleAccuracyLevel->SetAsInteger(2);
        switch (c.edit) {
        // clang-format off
        case table: drying->Fuelpertfeedstocks->SetIsDefault(false); break;
        case efficiency: drying->Efficiency->SetAsFloat(0.9); break;
        case electricity: drying->ElectricityUsed->SetAsFloat(20); break;
        case factor: drying->ElectricityEF->SetAsFloat(0.2); break;
        case none: break;
            // clang-format on
        }
        EXPECT_EQ(drying->KeyDataDefault(), c.keyDefault);
        EXPECT_EQ(drying->AccuracyLevel(), c.keyDefault ? 0 : 2);
    }
}

TEST_F(DryingStorageTest, WhichModulesMayFollow)
{
    // Exactly these six kinds may follow drying and storage; every other kind EveryKind returns
    // must be refused.
    const std::vector<TKind> allowed = {TKind::FeedstockTrans, TKind::Conversion1,    TKind::Conversion2,
                                        TKind::Conversion3,    TKind::ConversionETBE, TKind::Generic};
    auto *drying = CreateElement<TElemDryingStorage>(month.get());
    for (TKind kind : EveryKind()) {
        auto *target = CreateElement<TestKindModule>(month.get());
        target->kind = kind;
        // Counting the kind in the list turns membership into the expected bool; the kind is
        // printed when it fails.
        EXPECT_EQ(drying->CanLinkTo(target), std::count(allowed.begin(), allowed.end(), kind) == 1) << kind;
    }
}

TEST_F(DryingStorageTest, HintHeader)
{
    // The chain for France supplies the country name and the electricity amount of 10 that the
    // hint shows.
    auto *drying = Below<TElemDryingStorage>(NewChain(biodiesel, franceCountry));
    drying->CaptionProp()->SetAsText(QStringLiteral("Silo"));
    // The header is HTML: the module name in bold, the caption, the country and electricity amount
    // in bold, then an empty italic line.
    EXPECT_EQ(drying->HintHeader(),
              QStringLiteral("<b>Drying and storage</b><br>Silo<br><br>"
                             "Drying and storage country of origin: <b>France</b><br>"
                             "Amount of electricity used: <b>10 MJ(Electricity)/Tonnes(Feedstock)</b><br>"
                             "<i></i><br>"));
}

// The grid of both fuel rows: column specs, cell texts and edits.
TEST_F(DryingStorageTest, FuelRowGrids)
{
    auto *drying = Below<TElemDryingStorage>(NewChain(biodiesel));
    auto *transport = Below<TElemFeedstockTrans>(NewChain(biodiesel));
    // A drying row and a transport row are held to the same captions, editors, alignments and
    // colours; only the widths differ per row type.
    TArrayElement *rows[] = {FuelRow(drying, 0), transport->TransportFuels->Row(0)};
    // First line: widths of the drying row's columns; second line: those of the transport row.
    const int widths[2][7] = {{90, 100, 60, 120, 90, 90, 90}, {105, 110, 80, 80, 100, 80, 80}};
    const char *captions[] = {"Type", "Description", "Use", "Unit", "Emissions factor", "Unit", "Total emissions"};
    const TColumnEditorKind editors[] = {TColumnEditorKind::ListCombo, TColumnEditorKind::Text,
                                         TColumnEditorKind::Numeric,   TColumnEditorKind::UnitCombo,
                                         TColumnEditorKind::Numeric,   TColumnEditorKind::UnitCombo,
                                         TColumnEditorKind::None};
    for (int r = 0; r < 2; ++r) {
        // Whatever grid(3) holds beforehand, SetupGridColumns must leave exactly seven columns.
        TGridColumns grid(3);
        rows[r]->SetupGridColumns(grid);
        ASSERT_EQ(grid.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(grid[i].Caption, QLatin1String(captions[i]));
            EXPECT_EQ(grid[i].Width, widths[r][i]);
            // The numeric columns, use, factor and total, align right; only the total column is
            // grey.
            const bool right = i == 2 || i == 4 || i == 6;
            EXPECT_EQ(grid[i].Alignment, right ? TColumnAlignment::Right : TColumnAlignment::Left);
            EXPECT_EQ(rows[r]->ColumnEditorKind(i), editors[i]);
            EXPECT_EQ(grid[i].Colour, i == 6 ? TColumnColour::TotalGrey : TColumnColour::Window);
        }
        // The factor column edits with four decimals, the use column with two.
        EXPECT_EQ(rows[r]->CellEditorSpec(4).Decimals, 4);
        EXPECT_EQ(rows[r]->CellEditorSpec(2).Decimals, 2);
        // The use-unit column maps to the same property as the use value; the description and
        // total columns map to no property.
        EXPECT_EQ(rows[r]->ColumnProperty(3), rows[r]->ColumnProperty(2));
        EXPECT_EQ(rows[r]->ColumnProperty(1), nullptr);
        EXPECT_EQ(rows[r]->ColumnProperty(6), nullptr);
        EXPECT_EQ(rows[r]->CellText(0), QStringLiteral("Diesel"));
        EXPECT_EQ(rows[r]->CellText(5), QStringLiteral("kg(CO2e)/MJ"));
        // Column 7 is past the last column and gives an empty text.
        EXPECT_EQ(rows[r]->CellText(7), QString());

        // Description, a number in the shown unit, and another unit.
        EXPECT_TRUE(rows[r]->ApplyCellEditor(QStringLiteral("night run"), 1));
        EXPECT_EQ(rows[r]->CellText(1), QStringLiteral("night run"));
        // Index 1 in the factor-unit column switches the shown unit, so 50 entered next is stored
        // as 0.05 kg/MJ and shown back as "50".
        EXPECT_TRUE(rows[r]->ApplyCellEditor(1, 5)); // grams per MJ
        EXPECT_TRUE(rows[r]->ApplyCellEditor(50.0, 4));
        EXPECT_DOUBLE_EQ(rows[r]->ColumnProperty(4)->AsFloat(), 0.05);
        EXPECT_EQ(rows[r]->CellText(4), QStringLiteral("50"));
        // The total column has no editor, so any edit there is refused.
        EXPECT_FALSE(rows[r]->ApplyCellEditor(QVariant(), 6));
    }
}

// Choosing a fuel in the grid: the transport row accepts the new factor's
// default, the drying row makes it a plain user value over a typed one.
TEST_F(DryingStorageTest, ChoosingFuelTypeSetsFactor)
{
    auto *drying = Below<TElemDryingStorage>(NewChain(biodiesel));
    TvykFuelpertfeedstock *dryingRow = FuelRow(drying, 0);
    // A typed factor first, to show that choosing a fuel overwrites it.
    dryingRow->FuelEF->SetAsFloat(0.5);
    // The chosen fuel's factor 0.087 replaces 0.5 and is kept as a user value, neither default nor
    // an accepted default.
    ASSERT_TRUE(dryingRow->ApplyCellEditor(hfo, 0));
    EXPECT_EQ(dryingRow->FuelType->AsText(), Guid("Fueltype", hfo));
    EXPECT_DOUBLE_EQ(dryingRow->FuelEF->AsFloat(), 0.087);
    EXPECT_FALSE(dryingRow->FuelEF->IsDefault());
    EXPECT_FALSE(dryingRow->FuelEF->DefaultAccepted());

    auto *transport = Below<TElemFeedstockTrans>(NewChain(biodiesel));
    auto *transportRow = dynamic_cast<TvykTransportFuel *>(transport->TransportFuels->Row(0));
    // The transport row starts with its fuel type's default accepted; choosing a fuel clears that
    // on the type but marks the new factor's default as accepted.
    transportRow->FuelType->AcceptDefault();
    ASSERT_TRUE(transportRow->FuelType->DefaultAccepted());
    ASSERT_TRUE(transportRow->ApplyCellEditor(hfo, 0));
    EXPECT_EQ(transportRow->FuelType->AsText(), Guid("Fueltype", hfo));
    EXPECT_FALSE(transportRow->FuelType->DefaultAccepted());
    EXPECT_DOUBLE_EQ(transportRow->FuelEF->AsFloat(), 0.087);
    EXPECT_TRUE(transportRow->FuelEF->DefaultAccepted());
}

} // namespace moduletest
