/*
 * Tests the two crop production kinds, the first kind and the sugarcane kind, on the conversion
 * fixture. The fixture links a wheat chain on cropland in the United Kingdom, and helpers add
 * fertiliser and residue rows marked as user data. Each test sets round inputs, then checks the
 * module total in kg CO2e per tonne of feedstock or the text reported for a field. The tests cover
 * the sum of emission terms, residue allocation by market value, the default N2O rate, the NUTS2
 * and regional-average switch, cane burning, and the warnings and accuracy level that hang on
 * default data. They also cover what may follow a crop, the hint text and saving the tables to
 * XML.
 */
#include "CropTestSupport.h"

#include "SimpleXml.h"

namespace {

// Every test starts with SetChain(0, 0, 0). Cases that need another feedstock, country or region
// call SetChain again before they make a crop.
class CropProduction : public CropTest
{
protected:
    void SetUp() override
    {
        CropTest::SetUp();
        SetChain(0, 0, 0); // Wheat, Cropland 2008, United Kingdom
    }
    // A fertiliser row of the crop: emissions EF x rate / yield.
    static TvykFertiliser *AddFertiliser(TElemCropProduction *crop, double ef, double rate, double nContent = 0)
    {
        auto *row = crop->Fertilisers()->AddRow<TvykFertiliser>();
        row->FertEF->SetAsFloat(ef);
        row->FertRate->SetAsFloat(rate);
        row->FertNcontent->SetAsFloat(nContent);
        // Marks the table as user data. A default table keeps the database N2O rate and asks for
        // fertilisers when the yield is the user's, as DefaultN2ORate and
        // AUserYieldAsksForFertiliserData show.
        crop->Fertilisers()->SetIsDefault(false);
        return row;
    }
    // A residue row with the given market value, yield and credit; like a fertiliser row, it marks
    // its table as user data.
    static TvykResidue *AddResidue(TElemCropProduction1 *crop, double mv, double yield, double credit = 0)
    {
        auto *row = crop->Residues()->AddRow<TvykResidue>();
        row->ResidueMV->SetAsFloat(mv);
        row->ResidueYield->SetAsFloat(yield);
        row->ResidueCredit->SetAsFloat(credit);
        crop->Residues()->SetIsDefault(false);
        return row;
    }
    // Inputs worth 284 kg CO2e/t at a yield of 5 t/ha, land-use change included.
    static void FillInputs(TElemCropProduction *crop)
    {
        // Per tonne at 5 t/ha: fertiliser 5 x 100 / 5 = 100, fuel 0.1 x 1000 / 5 = 20, other
        // inputs 0.5 x 100 / 5 = 10, pesticide 2 x 10 / 5 = 4, N2O 500 / 5 = 100 and land use 250
        // / 5 = 50.
        crop->CropYieldProp()->SetAsFloat(5);
        AddFertiliser(crop, 5, 100); // 100
        auto *fuel = crop->Fuelperhectares()->AddRow<TvykFuelperhectare>();
        fuel->FuelEF->SetAsFloat(0.1);
        fuel->FuelUseMJperha->SetAsFloat(1000); // 20
        auto *other = crop->OtherInputs()->AddRow<TvykOtherInput>();
        other->EmissionFactor->SetAsFloat(0.5);
        other->OtherUsed->SetAsFloat(100); // 10
        Set(crop, "Pesticide", 2);
        Set(crop, "PesticideEF", 10);       // 4
        Set(crop, "N2OEmissionsRate", 500); // 100
        // Type 1 makes the module's own LandUseChangeImpact count.
        SetInt(crop, "R09LUCalcType", 1);
        Set(crop, "LandUseChangeImpact", 250); // 50
    }
};

TEST_F(CropProduction, CalculatedTotalAddsTheSixTerms)
{
    auto *crop = NewCrop<TElemCropProduction1>();
    FillInputs(crop);
    // Without residues the allocation factor is 1, so the total is the plain sum and residue
    // emissions are 0.
    EXPECT_NEAR(double(crop->ModuleTotal()), 284, 1e-9);
    const std::pair<const char *, const char *> reported[] = {
        {"EmissionsFertilisers", "100"}, {"EmissionsFuelperhectare", "20"}, {"EmissionsOtherInputs", "10"},
        {"EmissionsPesticide", "4"},     {"EmissionsN2O", "100"},           {"EmissionsLandUseChangeImpact", "50"},
        {"emissionsresidues", "0"},      {"ResidueAllocationFactor", "1"},  {"CropYieldText", "Crop yield"},
    };
    for (const auto &[name, text] : reported)
        EXPECT_EQ(crop->FieldText(QLatin1String(name), true), QLatin1String(text)) << name;

    // A zero yield gives a total of 0 instead of dividing by it.
    crop->CropYieldProp()->SetAsFloat(0);
    EXPECT_EQ(crop->ModuleTotal(), 0.0L);
}

TEST_F(CropProduction, ResiduesShareTheEmissionsByMarketValue)
{
    struct Case
    {
        const char *what;
        double productMV;
        std::vector<std::pair<double, double>> residues; // market value, yield
        TExtended factor;
        bool warns;
    };
    // The factor is the product value over the product value plus each residue's market value x
    // yield. So 1 / (1 + 2 x 3) = 1/7 when a product value of 0 counts as 1, and 8 / (8 + 6) =
    // 8/14. No residues gives 1, and a sum of zero (6 - 6) also gives 1 but flags ProductMV with a
    // warning.
    const Case cases[] = {
        {"no product value counts as 1", 0, {{2, 3}}, 1.0L / 7, false},
        {"product value 8", 8, {{2, 3}}, 8.0L / 14, false},
        {"without residues", 5, {}, 1, false},
        {"values that cancel out", 6, {{-2, 3}}, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *crop = NewCrop<TElemCropProduction1>();
        Set(crop, "ProductMV", c.productMV);
        for (const auto &[mv, yield] : c.residues)
            AddResidue(crop, mv, yield);
        EXPECT_NEAR(double(crop->ResidueAllocationFactor()), double(c.factor), 1e-15);
        TVYKProperty *productMV = crop->FindProperty(QStringLiteral("ProductMV"));
        EXPECT_EQ(productMV->IsIncomplete(), c.warns);
        EXPECT_EQ(productMV->Warning().isEmpty(), !c.warns);
    }

    // (fertiliser 50 + residue credit 3 x -10 / 10) x 1/7
    auto *crop = NewCrop<TElemCropProduction1>();
    crop->CropYieldProp()->SetAsFloat(10);
    Set(crop, "N2OEmissionsRate", 0);
    AddFertiliser(crop, 5, 100);
    AddResidue(crop, 2, 3, -10);
    // Residue emissions are credit x residue yield / crop yield: -10 x 3 / 10 = -3.
    EXPECT_NEAR(double(crop->ResidueEmissions()), -3, 1e-12);
    // N2O is set to 0, so the total is (50 - 3) x 1/7.
    EXPECT_NEAR(double(crop->ModuleTotal()), 47.0 / 7, 1e-12);
}

TEST_F(CropProduction, DefaultN2ORate)
{
    struct Case
    {
        const char *what;
        int feedstock;
        bool oldVersion;
        bool userTable; // one row: N content 0.2, rate 100
        bool lowerCaseGuid;
        double expected;
    };
    // A user table with N content 0.2 and rate 100 gives fertiliser terms of 123.26, and an
    // N-fixing feedstock (item 1) adds two soil terms to them. A default table or the old
    // methodology keeps the database value 1234.5.
    const Case cases[] = {
        {"database value while the fertilisers are default", 1, false, false, false, 1234.5},
        {"N-fixing crop adds soil N2O to the fertiliser terms", 1, false, true, false, 123.26 + 141.9 + 136.851},
        {"N-fixing crop known whatever the case of its GUID", 1, false, true, true, 123.26 + 141.9 + 136.851},
        {"other feedstock: fertiliser terms only", 0, false, true, false, 123.26},
        {"old methodology keeps the database value", 1, true, true, false, 1234.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        month->version = c.oldVersion ? old : current;
        SetChain(c.feedstock);
        if (c.lowerCaseGuid)
            chain->FeedstockType->SetAsText(Guid("FeedstockType", c.feedstock).toLower());
        auto *crop = NewCrop<TElemCropProduction1>();
        // Forces the defaults, including the N2O rate and the default fertiliser table, before the
        // case sets its yield or replaces the table.
        crop->ApplyDefaults(true);
        crop->CropYieldProp()->SetAsFloat(1);
        if (c.userTable) {
            crop->Fertilisers()->Clear();
            AddFertiliser(crop, 0, 100, 0.2);
        }
        EXPECT_NEAR(crop->FindProperty(QStringLiteral("N2OEmissionsRate"))->AsFloat(), c.expected, 1e-9);
    }

    month->version = current;
    SetChain(0);
    // A user table with no rows gives a default rate of 0.
    auto *empty = NewCrop<TElemCropProduction1>();
    empty->Fertilisers()->SetIsDefault(false);
    EXPECT_EQ(empty->N2ODefaultRate(), 0.0);
}

TEST_F(CropProduction, CultivationValuesInUse)
{
    struct Case
    {
        const char *what;
        bool oldVersion;
        int calcType;
        int country; // NUTS2 applies in the United Kingdom (0), not in Brazil (1)
        int region;  // values are known for East Anglia (0) only
        double total;
        const char *yieldText;
        bool warns;
        // Report values: the gated type, its label, and the impact and yield in
        // use, which on type 1 are always the chain's values.
        const char *typeInUse;
        const char *impactText;
        const char *impactInUse;
        const char *yieldInUse;
    };
    // Calculated path: fertiliser 100 plus land use 300 / yield in use.
    const Case cases[] = {
        {"calculated", false, 0, 0, 0, 100 + 300.0 / 5, "Crop yield", false, "0", "", "0", "5"},
        {"NUTS2 not applicable: the module's own values", false, 1, 1, 0, 300.0 / 6 + 200, "NUTS2 Crop yield", true,
         "1", "NUTS2 cultivation impact", "0", "0"},
        {"NUTS2 applicable but not found: calculated, no land use", false, 1, 0, 1, 100, "NUTS2 Crop yield", true, "1",
         "NUTS2 cultivation impact", "0", "0"},
        {"NUTS2 values of the chain", false, 1, 0, 0, 300.0 / 4 + 150, "NUTS2 Crop yield", false, "1",
         "NUTS2 cultivation impact", "150", "4"},
        {"regional averages", false, 2, 0, 0, 300.0 / 10 + 80, "Regional average Crop yield", false, "2",
         "Regional average cultivation impact", "80", "10"},
        {"old methodology ignores the switch", true, 1, 0, 0, 100 + 300.0 / 5, "Crop yield", true, "0", "", "0", "5"},
    };
    // Type 0 gives 100 + 300 / 5. Type 1 in Brazil falls back to the module's NUTS2 values, 200 +
    // 300 / 6, with a warning. Type 1 in the UK with region 1 finds no values and leaves 100
    // without land use. Region 0 takes the chain's 150 and yield 4, and type 2 takes 80 and yield
    // 10.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        month->version = c.oldVersion ? old : current;
        // The fourth argument of SetChain picks the NUTS2 region.
        SetChain(0, 0, c.country, c.region);
        auto *crop = NewCrop<TElemCropProduction1>();
        crop->CropYieldProp()->SetAsFloat(5);
        AddFertiliser(crop, 5, 100);
        // N2O is zeroed so the calculated path is fertiliser plus land use only.
        Set(crop, "N2OEmissionsRate", 0);
        SetInt(crop, "R09LUCalcType", 1);
        Set(crop, "LandUseChangeImpact", 300);
        SetInt(crop, "NUTS2CultImpactCalcType", c.calcType);
        Set(crop, "NUTS2CropYield", 6);
        Set(crop, "NUTS2CultImpact", 200);
        Set(crop, "RegionalAverageCropYield", 10);
        Set(crop, "RegionalAverageCultImpact", 80);

        EXPECT_NEAR(double(crop->ModuleTotal()), c.total, 1e-9);
        EXPECT_EQ(crop->FieldText(QStringLiteral("CropYieldText"), true), QLatin1String(c.yieldText));
        EXPECT_EQ(crop->ShowsWarning(), c.warns);
        EXPECT_EQ(crop->FieldText(QStringLiteral("CultImpactCalcType"), true), QLatin1String(c.typeInUse));
        EXPECT_EQ(crop->FieldText(QStringLiteral("CultImpactText"), true), QLatin1String(c.impactText));
        EXPECT_EQ(crop->FieldText(QStringLiteral("nuts2cultimpact"), true),
                  QLatin1String(c.impactInUse) + QStringLiteral(" kg(CO2e)/Tonnes(feedstock)"));
        EXPECT_EQ(crop->FieldText(QStringLiteral("calcCropYield"), true),
                  QLatin1String(c.yieldInUse) + QStringLiteral(" Tonnes(feedstock)/ha"));
    }
}

TEST_F(CropProduction, SugarcaneAddsCaneBurning)
{
    auto *cane = NewCrop<TElemCropProduction2>();
    cane->CropYieldProp()->SetAsFloat(5);
    AddFertiliser(cane, 5, 100);
    Set(cane, "N2OEmissionsRate", 0);
    Set(cane, "AreaBurnt", 0.25);
    // A quarter of the field burnt, 200 kg of trash per tonne of cane at 40 kg
    // CO2e per tonne of trash: 0.25 x 0.2 t x 40 kg = 2 kg CO2e per tonne of cane.
    Set(cane, "BurningEF", 40);
    Set(cane, "TrashYield", 200);
    EXPECT_EQ(cane->FindProperty(QStringLiteral("TrashYield"))->DisplayText(false),
              QStringLiteral("200 kg(Trash)/Tonnes(cane)"));
    EXPECT_NEAR(double(cane->CaneBurningEmissions()), 2, 1e-12);
    EXPECT_NEAR(double(cane->ModuleTotal()), 102, 1e-12);
    // AreaBurnt is stored as a fraction and reported as a percentage.
    EXPECT_EQ(cane->FieldText(QStringLiteral("areaburnt"), true), QStringLiteral("25 %"));

    // Regional averages replace the whole calculation, burning included.
    SetInt(cane, "NUTS2CultImpactCalcType", 2);
    Set(cane, "RegionalAverageCropYield", 8);
    Set(cane, "RegionalAverageCultImpact", 70);
    EXPECT_NEAR(double(cane->ModuleTotal()), 70, 1e-12);
}

TEST_F(CropProduction, AUserYieldAsksForFertiliserData)
{
    struct Case
    {
        const char *what;
        int feedstock;
        bool userYield;
        bool userFertilisers;
        bool lowerCaseGuid;
        bool incomplete;
    };
    // A user yield with default fertilisers flags both the yield and the fertiliser table and puts
    // the request on the yield's warning. Waste feedstock (item 2) needs no fertiliser data,
    // whatever the case of its GUID.
    const Case cases[] = {
        {"all default", 0, false, false, false, false},
        {"user yield, default fertilisers", 0, true, false, false, true},
        {"user yield and fertilisers", 0, true, true, false, false},
        {"waste feedstock needs no fertilisers", 2, true, false, false, false},
        {"waste feedstock known whatever the case of its GUID", 2, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetChain(c.feedstock);
        if (c.lowerCaseGuid)
            chain->FeedstockType->SetAsText(Guid("FeedstockType", c.feedstock).toLower());
        auto *crop = NewCrop<TElemCropProduction1>();
        crop->ApplyDefaults(true);
        if (c.userYield)
            crop->CropYieldProp()->SetAsFloat(8);
        if (c.userFertilisers)
            crop->Fertilisers()->SetIsDefault(false);
        EXPECT_EQ(crop->CropYieldProp()->IsIncomplete(), c.incomplete);
        if (!c.userFertilisers) { // a user table follows the table's own rule
            EXPECT_EQ(crop->Fertilisers()->IsIncomplete(), c.incomplete);
        }
        if (c.incomplete) {
            EXPECT_EQ(crop->CropYieldProp()->Warning(),
                      QStringLiteral("Please also provide actual data for \"Fertilisers Rate\""));
        }
    }
}

TEST_F(CropProduction, KeyDataAndAccuracyLevel)
{
    auto *crop = NewCrop<TElemCropProduction1>();
    crop->ApplyDefaults(true);
    // Level 3 is stored, but with all key data default the reported accuracy level is 0.
    SetInt(crop, "ModuleAccuracyLevel", 3);
    EXPECT_TRUE(crop->KeyDataDefault());
    EXPECT_EQ(crop->AccuracyLevel(), 0);

    // A user residue table makes key data non-default and lets the stored level show.
    crop->Residues()->SetIsDefault(false);
    EXPECT_FALSE(crop->KeyDataDefault());
    EXPECT_EQ(crop->AccuracyLevel(), 3);

    auto *cane = NewCrop<TElemCropProduction2>();
    SetInt(cane, "NUTS2CultImpactCalcType", 0);
    EXPECT_FALSE(cane->KeyDataDefault());

    // Above methodology 2 no input counts as key data: accuracy level 0.
    month->version = defaults.Versions->FindByIdent(QStringLiteral("20120415000000"));
    ASSERT_NE(month->version, nullptr);
    ASSERT_EQ(month->version->Methodology(), 3);
    crop->CropYieldProp()->SetAsFloat(9);
    EXPECT_TRUE(crop->KeyDataDefault());
    EXPECT_EQ(crop->AccuracyLevel(), 0);
    EXPECT_TRUE(cane->KeyDataDefault());
}

TEST_F(CropProduction, WhatMayFollow)
{
    auto *crop = NewCrop<TElemCropProduction1>();
    auto *cane = NewCrop<TElemCropProduction2>();
    // kind, after a crop, after sugarcane
    const std::tuple<TKind, bool, bool> cases[] = {
        {TKind::DryingStorage, true, false}, {TKind::FeedstockTrans, true, true},    {TKind::Generic, true, true},
        {TKind::Conversion1, false, false},  {TKind::CropProduction1, false, false},
    };
    // Each kind goes on a fresh KindModule under the month. A crop may be followed by drying,
    // feedstock transport or a generic module, and sugarcane only by the last two. Neither may be
    // followed by a conversion or another crop.
    for (const auto &[kind, afterCrop, afterCane] : cases) {
        SCOPED_TRACE(testing::PrintToString(kind));
        auto *next = CreateElement<KindModule>(month.get());
        next->kind = kind;
        EXPECT_EQ(crop->CanLinkTo(next), afterCrop);
        EXPECT_EQ(cane->CanLinkTo(next), afterCane);
    }
}

TEST_F(CropProduction, DefaultLandUseChangeImpactFromTheChain)
{
    auto *crop = NewCrop<TElemCropProduction1>();
    TVYKProperty *impact = crop->FindProperty(QStringLiteral("LandUseChangeImpact"));
    // 250 comes from the fixture's line for the chain's feedstock, land use and country.
    EXPECT_DOUBLE_EQ(impact->AsFloat(), 250);
    SetChain(0, 0, 1); // Brazil: no line
    EXPECT_EQ(impact->AsFloat(), 0.0);
    SetChain(0, 1, 0); // only a wildcard line, which an exact lookup never matches
    EXPECT_EQ(impact->AsFloat(), 0.0);

    // A crop made without a chain has nothing to look up and reads 0.
    auto *loose = NewCrop<TElemCropProduction1>(false);
    EXPECT_EQ(loose->FindProperty(QStringLiteral("LandUseChangeImpact"))->AsFloat(), 0.0);
}

TEST_F(CropProduction, HintShowsFeedstockYieldAndMoisture)
{
    auto *crop = NewCrop<TElemCropProduction1>();
    crop->CaptionProp()->SetAsText(QStringLiteral("Wheat field"));
    crop->CropYieldProp()->SetAsFloat(7.5);
    crop->DescriptionProp()->SetAsText(QStringLiteral("north field"));
    // The hint names the feedstock by the caption of the chain's property, then shows the yield
    // with its unit and the description.
    EXPECT_EQ(crop->HintHeader(), QStringLiteral("<b>Crop production</b><br>Wheat field<br><br>") +
                                      chain->FeedstockType->Caption() +
                                      QStringLiteral(": <b>Wheat</b><br>Crop yield: <b>7.5 Tonnes(feedstock)/ha "
                                                     "</b><br><i>north field</i><br>"));
    // Without a chain, the feedstock line is left out.
    auto *loose = NewCrop<TElemCropProduction2>(false);
    EXPECT_FALSE(loose->HintHeader().contains(chain->FeedstockType->Caption()));

    QString text = QStringLiteral("default value: 7");
    // Without a moisture content the default-value part is left as it is.
    crop->CropYieldHintPart(crop->CropYieldProp(), hpDefaultValue, text);
    EXPECT_EQ(text, QStringLiteral("default value: 7"));
    Set(crop, "YieldMoistureContent", 0.135);
    // With moisture 0.135 the default-value part gains 13.5%.
    crop->CropYieldHintPart(crop->CropYieldProp(), hpDefaultValue, text);
    EXPECT_EQ(text, QStringLiteral("default value: 7 at 13.5% moisture content"));
    // Other hint parts are left unchanged.
    crop->CropYieldHintPart(crop->CropYieldProp(), hpMagnitude, text);
    EXPECT_EQ(text, QStringLiteral("default value: 7 at 13.5% moisture content"));
}

TEST_F(CropProduction, TablesSurviveAFileThroughTheRegisteredRowClasses)
{
    // Saved so that the registrations made here are undone once the test ends.
    const TClassRegistry saved = TClassRegistry::Global();
    // Registering the row classes lets loading rebuild residue and fertiliser rows as their own
    // types.
    RegisterCropProductionClasses();
    auto *crop = NewCrop<TElemCropProduction1>();
    crop->CropYieldProp()->SetAsFloat(6);
    AddResidue(crop, 2, 3, -10);
    AddFertiliser(crop, 5.88, 120);

    TSimpleXml doc;
    doc.LoadFromString(QStringLiteral("<month/>"));
    // Saving under the month root gives an element named after the module class.
    TSimpleXmlElem *saved_elem = crop->SaveToXML(doc.Root(), nullptr);
    ASSERT_NE(saved_elem, nullptr);
    EXPECT_EQ(saved_elem->Name(), QStringLiteral("CropProduction1"));

    // A fresh crop without a chain loads the saved content.
    auto *copy = NewCrop<TElemCropProduction1>(false);
    ASSERT_TRUE(copy->LoadContentFromXML(saved_elem, 0));
    ASSERT_EQ(copy->Residues()->Count(), 1);
    ASSERT_EQ(copy->Fertilisers()->Count(), 1);
    EXPECT_NE(dynamic_cast<TvykResidue *>(copy->Residues()->Row(0)), nullptr);
    // The loaded fertiliser row still yields 5.88 x 120 / 6 = 117.6.
    EXPECT_DOUBLE_EQ(static_cast<TvykFertiliser *>(copy->Fertilisers()->Row(0))->Emissions(), 117.6);
    // The user-data flag of the table survives the round trip too.
    EXPECT_FALSE(copy->Residues()->IsDefault());
    TClassRegistry::Global() = saved;
}

} // namespace
