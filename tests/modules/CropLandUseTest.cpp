/*
 * Tests the crop module's land-use-change calculation on the conversion fixture. CropLandUse
 * starts every test from a wheat chain declared as 2008 grassland and a crop whose reference side
 * is grassland and whose actual side is cropland, a set of choices the cascade accepts. The tests
 * read the two carbon stocks, the annual value and its spread per tonne, then walk through choices
 * the cascade refuses and check the lookups the stocks rest on: needs per land use, stock factors,
 * vegetation and soil carbon. Choices are made by item index, so the enums must match the
 * fixture's item order. A last test checks that each version of the shipped defaults still holds
 * the land-use categories and two feedstocks by GUID.
 */
#include "CropTestSupport.h"

#include "FakeUserInterface.h"
#include "udmMarlo.h"

#include <QTemporaryDir>

namespace {

// Item indices of the fixture's value lists.
enum { Cropland = 0, Grassland = 1, Perennial = 4, Settlement = 6 };
// Climate regions; TropicalMoist is the one used to drop the land-use-type choice.
enum { CoolMoist = 0, WarmDry = 1, TropicalMoist = 2 };
// Feedstocks, passed as the first argument of SetChain.
enum { Wheat = 0, Soybeans = 1, UsedCookingOil = 2 };
// Declared 2008 land use, the second argument of SetChain; its third argument is the chain's
// country.
enum { Cropland2008 = 0, Grassland2008 = 1 };

// Stocks of the fixture's valid choices, kg CO2e per ha.
constexpr double kReferenceStock = 120000;
constexpr double kActualStock = 60000;

// Each test starts from a first-kind crop on calculation type 2, whose reference and actual
// choices the cascade accepts.
class CropLandUse : public CropTest
{
public:
    void SetUp() override
    {
        CropTest::SetUp();
        SetChain(Wheat, Grassland2008, 0);
        crop = NewCrop<TElemCropProduction1>();
        // Type 2 derives the value from the carbon stocks; MethodsOtherThanCarbonStocks covers
        // type 0, type 1 and unknown types.
        SetInt(crop, "R09LUCalcType", 2);
        Choose(crop, "R09LUClimateRegion", "R09LUClimateRegion", CoolMoist);
        Choose(crop, "R09LUSoilType", "R09LUSoilType", 0);
        Choose(crop, "R09LUDomain", "R09LUDomain", 0);
        // January 2008: grassland in the temperate oceanic zone of Europe.
        Choose(crop, "R09LULandUseRef", "R09LULandUse", Grassland);
        Choose(crop, "R09LUEcologicalZoneRef", "R09LUEcologicalZone", 0);
        Choose(crop, "R09LUContinentRef", "R09LUContinent", 0);
        Choose(crop, "R09LULandUseTypeRef", "R09LULandUseType", 0);
        // Now: cropland, full tillage, medium input.
        Choose(crop, "R09LULandUseAct", "R09LULandUse", Cropland);
        Choose(crop, "R09LUContinentAct", "R09LUContinent", 0);
        Choose(crop, "R09LUCropManagementAct", "R09LUCropManagement", 0);
        Choose(crop, "R09LUCropInputAct", "R09LUCropInput", 0);
    }

    TElemCropProduction1 *crop = nullptr;
};

TEST_F(CropLandUse, CarbonStocksGiveTheAnnualChange)
{
    TExtended reference = 0, actual = 0;
    // Both stocks come back in kg CO2e per ha: 120000 for the grassland reference and 60000 for
    // the cropland now.
    ASSERT_TRUE(crop->CarbonStocks(reference, actual));
    EXPECT_NEAR(double(reference), kReferenceStock, 1e-6);
    EXPECT_NEAR(double(actual), kActualStock, 1e-6);

    TExtended value = 0;
    // The annual value is worked out from the 60000 kg gap between the stocks and is checked as
    // 3000 kg CO2e per ha.
    ASSERT_TRUE(crop->LandUseChangeValue(value));
    EXPECT_NEAR(double(value), 3000, 1e-9);
    crop->CropYieldProp()->SetAsFloat(6);
    // With a yield of 6 t/ha, the 3000 kg per ha becomes 3000 / 6 = 500 kg per tonne.
    EXPECT_NEAR(double(crop->LandUseChangeEmissions()), 500, 1e-9);
    // Valid choices raise no warning; every refused-choice case below expects one.
    EXPECT_FALSE(crop->ShowsWarning());

    EXPECT_EQ(crop->FieldText(QStringLiteral("LandUseChangeImpactText"), true),
              QStringLiteral("Default methodology to calculate emissions from land use change"));
    EXPECT_EQ(crop->FieldText(QStringLiteral("LandUseCalcType"), true), QStringLiteral("2"));
    EXPECT_EQ(crop->FieldText(QStringLiteral("calcLandUseChangeImpact"), true), QStringLiteral("3000 kg(CO2e)/ha"));
    // Stocks are reported in tonnes, so 120000 kg reads as 120.
    EXPECT_EQ(crop->FieldText(QStringLiteral("CarbonStockRef"), true), QStringLiteral("120 Tonnes(CO2e)/ha"));
    EXPECT_EQ(crop->FieldText(QStringLiteral("CarbonStockAct"), true), QStringLiteral("60 Tonnes(CO2e)/ha"));
    // Land use, land-use type, climate, soil, ecological zone and continent.
    EXPECT_EQ(crop->FieldText(QStringLiteral("LandUseNeedRef"), true), QStringLiteral("435"));
    // Land use, crop management and input, soil, climate, domain and continent.
    EXPECT_EQ(crop->FieldText(QStringLiteral("LandUseNeedAct"), true), QStringLiteral("381"));
}

TEST_F(CropLandUse, ChoicesTheCascadeDoesNotAllowLeaveNoStocks)
{
    // Each case breaks one link of the choice cascade. The reference field is what CarbonStocks
    // still reports for the reference side: the valid stock when only the actual side fails, and 0
    // when the reference side or the chain link fails.
    struct Case
    {
        const char *what;
        std::function<void(CropLandUse &)> change;
        double reference; // what the reference side keeps
    };
    const Case cases[] = {
        {"reference land use not allowed for the declared one",
         [](CropLandUse &t) { t.SetChain(Wheat, Cropland2008, 0); }, 0},
        {"actual land use not allowed for the feedstock",
         [](CropLandUse &t) { t.SetChain(UsedCookingOil, Grassland2008, 0); }, kReferenceStock},
        {"crop management not allowed for the land use",
         [](CropLandUse &t) {
             t.SetChain(Soybeans, Grassland2008, 0);
             t.Choose(t.crop, "R09LULandUseAct", "R09LULandUse", Perennial);
             t.Choose(t.crop, "R09LUCropManagementAct", "R09LUCropManagement", 1);
         },
         kReferenceStock},
        {"crop input not allowed for the management",
         [](CropLandUse &t) {
             t.Choose(t.crop, "R09LUCropManagementAct", "R09LUCropManagement", 1);
             t.Choose(t.crop, "R09LUCropInputAct", "R09LUCropInput", 1);
         },
         kReferenceStock},
        {"ecological zone not allowed for the land use",
         [](CropLandUse &t) { t.Choose(t.crop, "R09LUEcologicalZoneRef", "R09LUEcologicalZone", 1); }, 0},
        {"continent not allowed for land use and domain",
         [](CropLandUse &t) { t.Choose(t.crop, "R09LUContinentAct", "R09LUContinent", 1); }, kReferenceStock},
        {"soil carbon that is not a number",
         [](CropLandUse &t) { t.Choose(t.crop, "R09LUSoilType", "R09LUSoilType", 1); }, 0},
        {"no stock factors for the choices",
         [](CropLandUse &t) { t.Choose(t.crop, "R09LUCropInputAct", "R09LUCropInput", 1); }, kReferenceStock},
        {"nothing chosen as actual land use",
         [](CropLandUse &t) { t.crop->FindProperty(QStringLiteral("R09LULandUseAct"))->SetAsText(QString()); },
         kReferenceStock},
        {"no fuel chain", [](CropLandUse &t) { t.chain->UnlinkFrom(t.crop); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the chain and the crop with the fixture's valid choices, so each case changes
        // one thing only.
        SetUp();
        c.change(*this);
        // Starting at -1 shows that a failed call writes its outputs instead of leaving them
        // untouched.
        TExtended reference = -1, actual = -1, value = -1;
        EXPECT_FALSE(crop->CarbonStocks(reference, actual));
        EXPECT_NEAR(double(reference), c.reference, 1e-6);
        // On failure the actual stock is always zeroed, and the report shows dashes for it.
        EXPECT_EQ(actual, 0.0L);
        EXPECT_EQ(crop->FieldText(QStringLiteral("CarbonStockAct"), true), QStringLiteral("--- Tonnes(CO2e)/ha"));
        // A failed stock lookup gives no annual value, no emissions even once a yield is set, and
        // a warning on the crop.
        EXPECT_FALSE(crop->LandUseChangeValue(value));
        EXPECT_EQ(value, 0.0L);
        crop->CropYieldProp()->SetAsFloat(6);
        EXPECT_EQ(crop->LandUseChangeEmissions(), 0.0L);
        EXPECT_TRUE(crop->ShowsWarning());
    }
}

TEST_F(CropLandUse, CompanyTypeTwoSkipsTheDeclaredLandUseCheck)
{
    // An open project whose company type is the bioliquids generator; its other members do
    // nothing.
    struct Project : IOpenProject
    {
        TSchemeType SchemeType() const override { return stUK; }
        void SetSchemeType(TSchemeType) override {}
        TCompanyType CompanyType() const override { return ctBioliquidsGenerator; }
        void ApplyDefaults(bool) override {}
    } project;
    // Locations under a temporary directory let TdmMarlo start without real program or defaults
    // files.
    QTemporaryDir dir;
    FakeUserInterface ui;
    TdmMarlo::TLocations locations;
    locations.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
    locations.ShippedDefaultsFolders = {dir.path()};
    locations.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));

    // Cropland declared for 2008 against a grassland reference fails the check while no project is
    // open.
    SetChain(Wheat, Cropland2008, 0);
    TExtended reference = 0, actual = 0;
    EXPECT_FALSE(crop->CarbonStocks(reference, actual));
    {
        // While dm exists dmMarlo() returns it. The company type of its open project lifts the
        // declared-land-use check, so the reference stock is found.
        TdmMarlo dm(&ui, locations);
        ASSERT_EQ(dmMarlo(), &dm);
        dm.SetOpenProject(&project);
        EXPECT_TRUE(crop->CarbonStocks(reference, actual));
        EXPECT_NEAR(double(reference), kReferenceStock, 1e-6);
        // Clears the project pointer before dm and the local project go out of scope.
        dm.SetOpenProject(nullptr);
    }
}

TEST_F(CropLandUse, LandUseTypeOnlyUnderTheTwoClimateRegions)
{
    // Under the cool moist climate a land-use type is needed, and item 0 is the chosen one.
    TLandUseChoiceIndices choices;
    ASSERT_TRUE(crop->LandUseChoices(false, choices));
    EXPECT_EQ(choices.LandUseType, 0);

    // Under the tropical moist region, the land-use type, crop management and domain choices are
    // not needed and read as -1. The reference need mask is then 433 instead of the first test's
    // 435.
    Choose(crop, "R09LUClimateRegion", "R09LUClimateRegion", TropicalMoist);
    ASSERT_TRUE(crop->LandUseChoices(false, choices));
    EXPECT_EQ(choices.LandUseType, -1);
    EXPECT_EQ(choices.CropManagement, -1);
    EXPECT_EQ(choices.Domain, -1);
    EXPECT_EQ(crop->LandUseNeedMask(false), 433);

    // The unneeded type is asked as -2 and skips the line written for type 0.
    TExtended reference = 0, actual = 0;
    // The reference uses soil carbon 40 times the grassland factor 0.9 plus its vegetation carbon;
    // the actual side uses the cropland factor 0.8 and vegetation carbon 4.3755…; both are scaled
    // by the same 3664. StockLookups checks the same factors and carbon values.
    ASSERT_TRUE(crop->CarbonStocks(reference, actual));
    EXPECT_NEAR(double(reference), (40 * 0.9 + 17.75109170305677) * 3664, 1e-6);
    EXPECT_NEAR(double(actual), (40 * 0.8 + 4.375545851528384) * 3664, 1e-6);
    // Reported in tonnes, rounded to 2 decimals: 196944 and 133280 kg.
    EXPECT_EQ(crop->FieldText(QStringLiteral("CarbonStockRef"), true), QStringLiteral("196.94 Tonnes(CO2e)/ha"));
    EXPECT_EQ(crop->FieldText(QStringLiteral("CarbonStockAct"), true), QStringLiteral("133.28 Tonnes(CO2e)/ha"));
}

TEST_F(CropLandUse, NeedsOfEachLandUse)
{
    // Maps the fixed land-use and climate categories to item indices of the current version; in
    // the fixture these equal the list positions.
    TLandUseIndices x;
    ASSERT_TRUE(TElemCropProduction::LandUseCategoryIndices(current->Maps, x));
    EXPECT_EQ(std::vector<int>({x.L0, x.L1, x.L2, x.L3, x.L4, x.L5, x.C0, x.C1}),
              std::vector<int>({0, 1, 2, 3, 4, 5, 0, 1}));
    struct Case
    {
        int landUse, climate;
        bool domain, ecologicalZone, cropManagement, continent, landUseType;
    };
    // LandUseNeeds returns whether a land-use type is needed, so its result is compared with the
    // last column.
    const Case cases[] = {
        {Cropland, CoolMoist, true, false, true, true, false},
        {Grassland, CoolMoist, false, true, false, true, true},
        {3, WarmDry, false, true, false, true, true},
        {Grassland, TropicalMoist, false, true, false, true, false},
        {Perennial, CoolMoist, false, false, true, true, false},
        {Settlement, CoolMoist, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.landUse << "/" << c.climate);
        TLandUseNeedFlags needs;
        EXPECT_EQ(TElemCropProduction::LandUseNeeds(x, c.landUse, c.climate, needs), c.landUseType);
        EXPECT_EQ(needs.Domain, c.domain);
        EXPECT_EQ(needs.EcologicalZone, c.ecologicalZone);
        EXPECT_EQ(needs.CropManagementAndInput, c.cropManagement);
        EXPECT_EQ(needs.Continent, c.continent);
        EXPECT_EQ(needs.LandUseType, c.landUseType);
    }
}

TEST_F(CropLandUse, StockLookups)
{
    struct Case
    {
        const char *what;
        int landUse, landUseType, management, input, climate;
        bool found;
        double f1, f2, f3;
    };
    // f1, f2 and f3 are the stock factors. A line with only two factor fields, or a field that is
    // no number, gives 1 for that factor. With no matching line the call returns false and all
    // three are 1.
    const Case cases[] = {
        {"two fields: the third is 1", Cropland, -1, 0, 0, CoolMoist, true, 0.8, 1, 1},
        {"a field that is no number is 1", Perennial, -1, 0, 0, CoolMoist, true, 1, 0.5, 1},
        {"three fields", Cropland, -1, 1, 0, WarmDry, true, 0.8, 1.1, 1.2},
        {"land-use type given", Grassland, 0, -1, -1, TropicalMoist, true, 0.5, 1, 1},
        {"no land-use type: only the any-type line", Grassland, -1, -1, -1, TropicalMoist, true, 0.9, 1, 1},
        {"no line", Cropland, -1, 0, 1, CoolMoist, false, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double f1 = 0, f2 = 0, f3 = 0;
        EXPECT_EQ(crop->StockFactors(c.landUse, c.landUseType, c.management, c.input, c.climate, f1, f2, f3), c.found);
        EXPECT_EQ(std::vector<double>({f1, f2, f3}), std::vector<double>({c.f1, c.f2, c.f3}));
    }

    double value = 0;
    EXPECT_TRUE(crop->VegetationCarbon(Cropland, 0, -1, 0, -1, value)); // blanks around the number
    EXPECT_DOUBLE_EQ(value, 4.375545851528384);
    EXPECT_FALSE(crop->VegetationCarbon(Cropland, -1, -1, 0, CoolMoist, value)); // no domain: only "any" entries
    EXPECT_TRUE(crop->SoilCarbon(TropicalMoist, 0, value));
    EXPECT_DOUBLE_EQ(value, 40);
    // No soil carbon is found for cool moist on soil 1, the same choice the not-a-number case
    // above uses.
    EXPECT_FALSE(crop->SoilCarbon(CoolMoist, 1, value));

    // The old version finds no soil carbon for the arguments the current version resolves to 40.
    month->version = old;
    EXPECT_FALSE(crop->SoilCarbon(TropicalMoist, 0, value));
}

TEST_F(CropLandUse, MethodsOtherThanCarbonStocks)
{
    // The land-use-change value typed into the module, which every method except the carbon-stock
    // one reads.
    Set(crop, "LandUseChangeImpact", 600);
    struct Case
    {
        const char *what;
        bool oldVersion;
        int calcType;
        double value;
        const char *text;
        const char *typeInUse;
    };
    // The last column is the type reported as in use: an unknown type 7 is shown as given, while
    // the old methodology reports 1 whatever is set.
    const Case cases[] = {
        {"none", false, 0, 0, "No change in land use or land carbon stock", "0"},
        {"the module's value", false, 1, 600, "Emissions from land use", "1"},
        {"an unknown method reads the module's value", false, 7, 600, "Emissions from land use", "7"},
        {"old methodology always reads the module's value", true, 2, 600, "Emissions from land use", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        month->version = c.oldVersion ? old : current;
        SetInt(crop, "R09LUCalcType", c.calcType);
        TExtended value = -1;
        EXPECT_TRUE(crop->LandUseChangeValue(value));
        EXPECT_DOUBLE_EQ(double(value), c.value);
        QString text;
        crop->LandUseChangeText(text);
        EXPECT_EQ(text, QLatin1String(c.text));
        EXPECT_EQ(crop->FieldText(QStringLiteral("LandUseCalcType"), true), QLatin1String(c.typeInUse));
        EXPECT_EQ(crop->FieldText(QStringLiteral("calcLandUseChangeImpact"), true),
                  QString::number(c.value) + QStringLiteral(" kg(CO2e)/ha"));
        // The value per tonne is the value divided by the yield, 600 / 4 = 150; a zero yield gives
        // 0 instead of dividing.
        EXPECT_DOUBLE_EQ(double(crop->LandUseChangePerTonne(4)), c.value / 4);
        EXPECT_EQ(crop->LandUseChangePerTonne(0), 0.0L);
    }
    // The loop leaves the month on the old version with type 2. There, LandUseChoices(true, ...)
    // fails and the need mask is 0.
    TLandUseChoiceIndices choices;
    EXPECT_FALSE(crop->LandUseChoices(true, choices));
    EXPECT_EQ(crop->LandUseNeedMask(true), 0);
}

} // namespace

namespace {

// The shipped defaults must keep the items the crop modules know by GUID.
TEST(ShippedCropData, EveryVersionHoldsTheFixedItems)
{
    // Reads each shipped defaults file from the source tree, not the test fixture.
    for (const char *file : {"data/defaults.xml", "data/defaults.irish.xml"}) {
        SCOPED_TRACE(file);
        TDefDefaults shipped;
        shipped.LoadFromFile(QStringLiteral(TESSALY_SOURCE_DIR "/") + QLatin1String(file));
        ASSERT_GT(shipped.Versions->Count(), 0);
        // Every version must resolve all six land-use and both climate categories, and must find
        // both feedstock GUIDs the crop modules use.
        for (int v = 0; v < shipped.Versions->Count(); ++v) {
            TDefVersion *version = shipped.Versions->Version(v);
            SCOPED_TRACE(version->Ident.toStdString());
            TLandUseIndices x;
            ASSERT_TRUE(TElemCropProduction::LandUseCategoryIndices(version->Maps, x));
            for (int index : {x.L0, x.L1, x.L2, x.L3, x.L4, x.L5, x.C0, x.C1})
                EXPECT_GE(index, 0);
            for (const char *feedstock :
                 {"14664C91-AE75-4E52-81F0-BE54B6E02A2A", "06595B4A-030B-4673-ADE8-42AD39C41C97"})
                EXPECT_GE(version->ItemIndexOfGuid(QStringLiteral("FeedstockType"), QLatin1String(feedstock)), 0)
                    << feedstock;
        }
    }
}

} // namespace
