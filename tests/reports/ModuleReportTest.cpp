// The module report: its helpers, which bands a module prints (a pure
// function of its values), that every value and column it asks for is
// answered by the modules that have it, and the printed pages.

#include "ModuleReportLayout.h"

#include "PdfTools.h"
#include "ReportDataModule.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemConversion2.h"
#include "uElemConversion3.h"
#include "uElemConversionETBE.h"
#include "uElemCropProduction1.h"
#include "uElemCropProduction2.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemFillingStation.h"
#include "uElemFuelChain2.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"

#include <QFile>
#include <QHash>

using testsupport::Month;

namespace {

// Wraps a fixed table of field texts as a module reader. The hash is captured by value, so the
// reader stays usable after the argument is gone. A field missing from the hash reads as an empty
// QString, because that is what QHash::value returns by default.
TModuleFieldReader Reader(const QHash<QString, QString> &values)
{
    return [values](const QString &field) { return values.value(field); };
}

// AddCRLFInMiddle puts CRLF between the two texts only when both are non-empty; otherwise it
// returns whichever text is present. strToIntDef falls back to its default on text it cannot read
// as a whole number.
TEST(ModuleReportHelpers, TextsNumbersAndLandUseItems)
{
    EXPECT_EQ(AddCRLFInMiddle(QStringLiteral("Urea"), QStringLiteral("spring")), QStringLiteral("Urea\r\nspring"));
    EXPECT_EQ(AddCRLFInMiddle(QStringLiteral("Urea"), QString()), QStringLiteral("Urea"));
    EXPECT_EQ(AddCRLFInMiddle(QString(), QStringLiteral("spring")), QStringLiteral("spring"));

    // Each row pairs a text with the number expected when the default is 7. " 12 " gives 12, so
    // surrounding spaces are accepted. "", "x" and "2.5" all give 7, so a fraction counts as
    // unreadable too.
    const struct
    {
        const char *text;
        int value;
    } numbers[] = {{"3", 3}, {" 12 ", 12}, {"-1", -1}, {"", 7}, {"x", 7}, {"2.5", 7}};
    for (const auto &n : numbers)
        EXPECT_EQ(strToIntDef(QString::fromLatin1(n.text), 7), n.value) << n.text;
    // Called without a default, the fallback is 0.
    EXPECT_EQ(strToIntDef(QStringLiteral("abc")), 0);

    // Need masks: actual 0b101 (land use, management), reference 0b010 (land-use type).
    const struct
    {
        const char *calcType;
        bool actual;
        int id;
        const char *shown;
    } items[] = {
        {"2", true, 1, "Grassland"},       {"2", true, 2, "Not applicable"}, {"2", true, 3, "Grassland"},
        {"2", false, 1, "Not applicable"}, {"2", false, 2, "Grassland"},     {"2", false, 0, "Grassland"},
        {"1", true, 1, "Not applicable"},  {"1", true, 0, "Grassland"},
    };
    // Every case keeps the same masks, actual 5 and reference 2; only the calculation type and the
    // asked item vary.
    for (const auto &i : items) {
        const TModuleFieldReader module = Reader({{"LandUseCalcType", QLatin1String(i.calcType)},
                                                  {"LandUseNeedAct", QStringLiteral("5")},
                                                  {"LandUseNeedRef", QStringLiteral("2")}});
        // With calculation type "2", item n shows the land-use text when bit n-1 of its mask is
        // set. Actual 0b101 shows ids 1 and 3 and hides 2, and reference 0b010 shows only id 2. Id
        // 0 shows the text in every case given. With type "1", actual id 1 prints "Not applicable"
        // even though its bit is set.
        EXPECT_EQ(getLUC(module, QStringLiteral("Grassland"), i.actual, i.id), QLatin1String(i.shown))
            << i.calcType << " " << i.actual << " " << i.id;
    }
}

// Each case is only field values plus the simple flag, so the band list must follow from those
// alone, with no module object behind it.
TEST(ModuleReportBands, ChosenByTheModulesValues)
{
    const struct
    {
        const char *name;
        QHash<QString, QString> values;
        bool simple;
        const char *bands;
    } cases[] = {
        {"fuel chain, methodology 1",
         {{"ElementType", "FuelChain1"}, {"metodology", "1"}, {"CompanyType", "0"}, {"NUTS2Compliancy", "1"}},
         false,
         "FuelChain FuelChainOrigin FuelChainVantor FuelChainDefault FuelChainTotal"},
        {"fuel chain, methodology 2, other fuel, bioliquids",
         {{"ElementType", "FuelChain2"}, {"metodology", "2"}, {"CompanyType", "2"}, {"OtherFuel", "1"}},
         false,
         "FuelChain FuelChainOtherFuel FuelChainOrigin FuelChainDefault FuelChainProcess FuelChainStandards "
         "FuelChainOther2008 FuelChainTotal"},
        {"fuel chain, methodology 3, NUTS 2",
         {{"ElementType", "fuelchain1"}, {"metodology", "3"}, {"CompanyType", "1"}, {"NUTS2Compliancy", "1"}},
         false,
         "FuelChain FuelChainOrigin FuelChainVantor FuelChainDefault FuelChainProcess FuelChainNUTS2 "
         "FuelChainSchemes FuelChainOtherSchemes FuelChainTotal"},
        {"short fuel chain",
         {{"ElementType", "FuelChain1"}, {"metodology", "1"}},
         true,
         "FuelChainSimple FuelChainTotal"},
        {"fuel chain without a result",
         {{"ElementType", "FuelChain1"}, {"metodology", "4"}, {"CompanyType", "0"}, {"NotComputableReason", "why"}},
         false,
         "FuelChain FuelChainOrigin FuelChainVantor FuelChainDefault FuelChainProcess FuelChainSchemes "
         "FuelChainOtherSchemes FuelChainNoResult"},
        {"short fuel chain without a result",
         {{"ElementType", "FuelChain2"}, {"metodology", "1"}, {"NotComputableReason", "why"}},
         true,
         "FuelChainSimple FuelChainNoResult"},
        {"short fuel chain, methodology 4",
         {{"ElementType", "FuelChain1"}, {"metodology", "4"}},
         true,
         "FuelChainSimple FuelChainSimpleProcess FuelChainTotal"},
        {"crop, carbon stock, farming data",
         {{"ElementType", "CropProduction1"}, {"LandUseCalcType", "2"}, {"CultImpactCalcType", "0"}},
         false,
         "Crop CropCarbonStock CropLandUse CropFarming CropFertilisers CropOtherInputs CropFuelPerHectare "
         "CropResidues"},
        {"sugar cane, farming data",
         {{"ElementType", "CropProduction2"}, {"LandUseCalcType", "1"}, {"CultImpactCalcType", "0"}},
         false,
         "Crop CropLandUse CropFarming CropFertilisers CropOtherInputs CropFuelPerHectare CropBurning"},
        {"crop, regional values",
         {{"ElementType", "CropProduction1"}, {"CultImpactCalcType", "1"}},
         false,
         "Crop CropLandUse CropCultivation"},
        {"feedstock transport", {{"ElementType", "FeedstockTrans"}}, false, "Transport TransportFuels"},
        {"gaseous fuel transport", {{"ElementType", "GaseousFuelTrans"}}, false, "Transport TransportFuels"},
        {"drying and storage", {{"ElementType", "DryingStorage"}}, false, "Drying DryingFuels"},
        {"conversion plant 1",
         {{"ElementType", "Conversion1"}},
         false,
         "Conversion ConversionYield ConversionElectricity ConversionFuels ConversionChemicals "
         "ConversionCoproducts ModuleSummary"},
        {"conversion plant 2",
         {{"ElementType", "Conversion2"}},
         false,
         "Conversion ConversionYield ConversionElectricity ConversionFuels ConversionChemicals "
         "ConversionCoproducts ConversionAWM"},
        {"gaseous plant",
         {{"ElementType", "Conversion3"}},
         false,
         "Conversion ConversionYield ConversionElectricity ConversionFuels ConversionChemicals "
         "ConversionCoproducts ConversionLosses"},
        {"BioETBE plant",
         {{"ElementType", "ConversionETBE"}},
         false,
         "Conversion ConversionEthanol ConversionElectricity ConversionFuels ConversionChemicals "
         "ConversionCoproducts ConversionETBE"},
        {"blending depot", {{"ElementType", "BlendingDepot"}}, false, "Depot DepotFuels ModuleSummary"},
        {"filling station", {{"ElementType", "FillingStation"}}, false, "Depot DepotFuels ModuleSummary"},
        {"generic", {{"ElementType", "Generic"}}, false, "Generic"},
        {"unknown", {{"ElementType", "Conversion"}}, false, ""},
        {"nothing", {}, false, ""},
    };
    // The full band list, in the order the report prints them.
    const QStringList all = ModuleReportAllBands();
    for (const auto &c : cases) {
        const QStringList bands = ModuleReportBands(Reader(c.values), c.simple);
        // Joining with spaces lets an empty list compare equal to "", which is what the unknown
        // and empty cases expect.
        EXPECT_EQ(bands.join(u' '), QLatin1String(c.bands)) << c.name;
        // The report prints its bands in one order: each module's must follow it.
        int last = -1;
        // Each index must be strictly greater than the previous one. A band missing from the full
        // list has index -1, so it fails here as well.
        for (const QString &band : bands) {
            EXPECT_GT(all.indexOf(band), last) << c.name << " " << band.toStdString();
            last = int(all.indexOf(band));
        }
    }
}

// A module of a type the report does not know.
class MysteryModule : public TElement
{
public:
    // "Mystery" matches none of the band cases, so a module of this type falls through to the
    // head-only output checked further down.
    QString ElementType() const override { return QStringLiteral("Mystery"); }
    QString ModuleTitle() const override { return QStringLiteral("Mystery module"); }
    TKind Kind() const override { return TKind::Element; }
};

// Every test gets a month of the open project and a fuel chain in it whose carbon intensity of 25
// is later printed as "25 grams CO2e / MJ".
class ModuleReport : public ReportDataModule
{
protected:
    void SetUp() override
    {
        ReportDataModule::SetUp();
        month = Month(open.get(), 20150, 3);
        chain = Chain(month, "c1", 25);
    }

    // Every module class the report prints, made in the month.
    QList<TElement *> EveryModule()
    {
        // One module of each printable class, fifteen in all. The fixture's chain stands in for
        // the first fuel-chain class; every other module is created fresh in the same month.
        return {chain,
                CreateElement<TElemFuelChain2>(month),
                CreateElement<TElemCropProduction1>(month),
                CreateElement<TElemCropProduction2>(month),
                CreateElement<TElemFeedstockTrans>(month),
                CreateElement<TElemLiquidFuelTrans>(month),
                CreateElement<TElemGaseousFuelTrans>(month),
                CreateElement<TElemDryingStorage>(month),
                CreateElement<TElemConversion1>(month),
                CreateElement<TElemConversion2>(month),
                CreateElement<TElemConversion3>(month),
                CreateElement<TElemConversionETBE>(month),
                CreateElement<TElemBlendingDepot>(month),
                CreateElement<TElemFillingStation>(month),
                CreateElement<TElemGeneric>(month)};
    }

    // Builds the module layout, then runs the report engine on it, giving the pages as they would
    // be printed.
    TReportLayout LayOut(const QList<TElement *> &modules)
    {
        TModuleReportLayout layout(modules);
        return TReportEngine::run(layout.Report());
    }

    // Both fields are set in SetUp and stay null until then.
    TElemMonth *month = nullptr;
    TElemFuelChain1 *chain = nullptr;
};

// A name the layout asks that no module answers would print an empty cell
// without a word; so every band a module can print is asked of it here.
TEST_F(ModuleReport, EveryNameTheLayoutAsksIsAnsweredByItsModules)
{
    // For each module, collect every band it could print across all twelve combinations of
    // methodology 1–3, choice "0" or "2", and simple or not.
    for (TElement *module : EveryModule()) {
        SCOPED_TRACE(module->ElementType().toStdString());
        QStringList bands;
        for (const char *method : {"1", "2", "3"})
            for (const char *choice : {"0", "2"})
                for (const bool simple : {false, true}) {
                    // The reader overrides only the fields that steer band choice. Everything
                    // else, including ElementType, comes from the module itself, so the module's
                    // own type picks the band family.
                    const TModuleFieldReader every = [&](const QString &f) {
                        if (f == QLatin1String("metodology"))
                            return QString::fromLatin1(method);
                        if (QStringList({"LandUseCalcType", "CultImpactCalcType"}).contains(f))
                            return QString::fromLatin1(choice);
                        // OtherFuel and NUTS2Compliancy are forced to "1" so the optional
                        // fuel-chain bands that depend on them are included.
                        if (QStringList({"OtherFuel", "NUTS2Compliancy"}).contains(f))
                            return QStringLiteral("1");
                        if (f == QLatin1String("CompanyType"))
                            return QStringLiteral("0");
                        return module->FieldText(f, false);
                    };
                    bands << ModuleReportBands(every, simple);
                }
        // The twelve combinations repeat most bands, so duplicates are dropped before each band is
        // checked once.
        bands.removeDuplicates();
        // An empty list here means the band choice did not recognise this module's type.
        ASSERT_FALSE(bands.isEmpty());
        for (const QString &band : bands) {
            // A band tied to a table names that array. An empty name means the band reads only the
            // module's own fields.
            const QString tableName = ModuleReportBandTable(band);
            TVYKArray *table = tableName.isEmpty() ? nullptr : module->FindArray(tableName);
            // The cultivation texts exist only for the regional values.
            if (band == QLatin1String("CropCultivation"))
                module->FindProperty(QStringLiteral("NUTS2CultImpactCalcType"))->SetAsText(QStringLiteral("1"));
            if (!tableName.isEmpty()) {
                ASSERT_NE(table, nullptr) << band.toStdString();
                // A row is added so that Row(0) exists even if the table starts empty.
                table->AddRow();
            }
            for (const QString &field : ModuleReportBandFields(band)) {
                // A field counts as answered if the module has a property of that name or gives
                // non-empty text for it. Otherwise the check falls back to row 0 of the band's
                // table, looking for a property or non-empty cell text.
                bool answered = module->FindProperty(field) || !module->FieldText(field, false).isEmpty();
                if (!answered && table)
                    answered = table->Row(0)->FindProperty(field) || !table->CellText(0, field, true).isEmpty();
                EXPECT_TRUE(answered) << band.toStdString() << ": " << field.toStdString();
            }
        }
    }
}

// An empty table still prints one blank row between its header and footer.
TEST_F(ModuleReport, AnEmptyTablePrintsOneEmptyRowAndItsTotals)
{
    auto *crop = CreateElement<TElemCropProduction1>(month);
    crop->CaptionProp()->SetAsText(QStringLiteral("Wheat field"));
    crop->DescriptionProp()->SetAsText(QStringLiteral("[Page] <b>north</b>"));
    // This is the value under which the test expects the fertilisers header to be printed.
    crop->FindProperty(QStringLiteral("NUTS2CultImpactCalcType"))->SetAsText(QStringLiteral("0"));
    // Precondition: the fertilisers table really has no rows.
    ASSERT_EQ(crop->FindArray(QStringLiteral("Fertilisers"))->Count(), 0);
    TModuleReportLayout layout({crop});
    const TModuleReportData &data = layout.Data();
    // With zero rows in the array, the data still reports one row, so the band prints once with
    // empty cells. The co-products table reports none at all.
    EXPECT_EQ(data.TableRowCount(QStringLiteral("dsFertilisers")), 1);
    EXPECT_EQ(data.TableRowCount(QStringLiteral("dsCoproducts")), 0) << "a crop has no co-products";
    TVYKArray *table = nullptr;
    // The lower-case name still finds the table, so the lookup ignores case. It returns the
    // module's own array object.
    EXPECT_TRUE(data.CurrentReportArray(QStringLiteral("dsfertilisers"), table));
    EXPECT_EQ(table, crop->FindArray(QStringLiteral("Fertilisers")));

    const TReportLayout pages = TReportEngine::run(layout.Report());
    ASSERT_EQ(pages.pages.size(), 1u);
    const TLayoutPage &page = pages.pages[0];
    // 210 × 297 mm, so the page is A4 portrait.
    EXPECT_NEAR(page.sizeMm.width(), 210, 0.01);
    EXPECT_NEAR(page.sizeMm.height(), 297, 0.01);
    const QStringList bands = page.bands();
    const int header = int(bands.indexOf(QStringLiteral("CropFertilisersHeader")));
    ASSERT_GE(header, 0) << bands.join(u' ').toStdString();
    // The header, the single empty row and the footer must come out as three consecutive bands.
    EXPECT_EQ(bands.mid(header, 3), (QStringList{"CropFertilisersHeader", "CropFertilisers", "CropFertilisersFooter"}));
    for (const char *cell : {"CropFertilisersFertType", "CropFertilisersFertRate", "CropFertilisersEmissions"}) {
        // Each cell appears exactly once, from the one blank row, and holds no text.
        ASSERT_EQ(page.findAll(QLatin1String(cell)).size(), 1u) << cell;
        EXPECT_TRUE(page.find(QLatin1String(cell))->text().isEmpty()) << cell;
    }
    const QStringList texts = page.texts();
    EXPECT_EQ(texts.first(), crop->ModuleTitle());
    // The description's brackets and tags come out as literal text; they are not interpreted as
    // markup.
    EXPECT_TRUE(texts.contains(QStringLiteral("[Page] <b>north</b>"))) << "printed as it stands";
    EXPECT_TRUE(texts.contains(QStringLiteral("Pesticides used:")));
    // simplified() folds whatever line breaks and runs of spaces the title is laid out with before
    // comparing.
    EXPECT_EQ(page.find(QStringLiteral("CropFertilisersTitle2"))->text().simplified(),
              QStringLiteral("Application rate mass of nutrient per area"));
}

// A chain whose carbon intensity is not a result prints no number for it,
// and says why; a chain with a result prints its number and unit.
TEST_F(ModuleReport, AChainWithoutResultPrintsNoNumberButWhy)
{
    // A chain with no computable result, printed next to the fixture's chain of 25 g/MJ.
    TElemFuelChain *draft = testsupport::IncompleteChain(month, "draft");
    const TReportLayout layout = LayOut({chain, draft});
    std::vector<const TLayoutItem *> totals, missing, reasons;
    // Items are gathered from every page, because each module prints on a page of its own.
    for (const TLayoutPage &page : layout.pages) {
        for (const TLayoutItem *item : page.findAll(QStringLiteral("FuelChainTotal1")))
            totals.push_back(item);
        for (const TLayoutItem *item : page.findAll(QStringLiteral("FuelChainNoResult1")))
            missing.push_back(item);
        for (const TLayoutItem *item : page.findAll(QStringLiteral("FuelChainNoResult2")))
            reasons.push_back(item);
    }
    ASSERT_EQ(totals.size(), 1u);
    // Only the chain with a result produces a total item, and it carries the unit.
    EXPECT_EQ(totals[0]->text(), QStringLiteral("25 grams CO2e / MJ"));
    ASSERT_EQ(missing.size(), 1u);
    // The chain without a result prints "---" where the number would be.
    EXPECT_EQ(missing[0]->text(), QStringLiteral("---"));
    ASSERT_EQ(reasons.size(), 1u);
    // The printed reason may be wrapped, so it is compared after whitespace is folded.
    EXPECT_EQ(reasons[0]->text().simplified(), draft->NotComputableReason());
}

// A depot's page ends with its module summary, while a module of an unknown type prints only its
// title, caption and description.
TEST_F(ModuleReport, DepotsCloseWithTheModuleSummaryAndUnknownTypesPrintOnlyTheirHead)
{
    auto *depot = CreateElement<TElemBlendingDepot>(month);
    const QStringList depotTexts = LayOut({depot}).pages.at(0).texts();
    ASSERT_GE(depotTexts.size(), 4);
    // The last four texts are the total caption, the total, the contribution caption and the
    // contribution. mid(size - 4, 1) takes just the first of these as a one-item list.
    EXPECT_EQ(depotTexts.mid(depotTexts.size() - 4, 1), QStringList{"Total for this module:"});
    // The total is the module's own TotalModule text with the unit appended, not a number
    // reformatted by the report.
    EXPECT_EQ(depotTexts[depotTexts.size() - 3],
              depot->FieldText(QStringLiteral("TotalModule"), false) + QStringLiteral(" kg(CO2e)/t output"));
    EXPECT_EQ(depotTexts[depotTexts.size() - 2], QStringLiteral("Contribution of this module to fuel chain:"));
    // Only the unit of the contribution is checked; its value is not.
    EXPECT_TRUE(depotTexts.last().endsWith(QStringLiteral(" kg(CO2e)/t biofuel")));

    auto *mystery = CreateElement<MysteryModule>(month);
    mystery->CaptionProp()->SetAsText(QStringLiteral("Its caption"));
    mystery->DescriptionProp()->SetAsText(QStringLiteral("Its description"));
    const TLayoutPage page = LayOut({mystery}).pages.at(0);
    // Exactly these three texts: an unknown type gets no bands at all.
    EXPECT_EQ(page.texts(), (QStringList{"Mystery module", "Its caption", "Its description"}));

    // Two modules: each on its own page.
    EXPECT_EQ(LayOut({depot, mystery}).pages.size(), 2u);
}

// Prints all fifteen module classes to a PDF and checks the pages, the text and the fonts. The
// test is skipped when the PDF tools are missing.
TEST_F(ModuleReport, PdfOfEveryModuleCategory)
{
    if (!pdftools::Available())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QList<TElement *> modules = EveryModule();
    for (TElement *module : modules) {
        // With its fertilisers cleared, a crop goes through the one-blank-row case tested above.
        if (TVYKArray *fertilisers = module->FindArray(QStringLiteral("Fertilisers")))
            fertilisers->Clear();
        // The sugar cane shows the carbon-stock grid.
        if (module->ElementType() == QLatin1String("CropProduction2"))
            module->FindProperty(QStringLiteral("R09LUCalcType"))->SetAsText(QStringLiteral("2"));
    }
    const TReportLayout layout = LayOut(modules);
    const QString pdf = pdftools::Export(layout, QStringLiteral("module-report"));
    const QStringList sizes = pdftools::PageSizes(pdf);
    // Each module starts its own page, so there are at least as many pages as modules.
    EXPECT_GE(sizes.size(), modules.size());
    // 595 × 842 points is A4 portrait, and every page must match it.
    EXPECT_EQ(sizes.count(QStringLiteral("595x842")), sizes.size()) << "A4 portrait";
    // All pages are joined and whitespace is folded, so a phrase wrapped across lines or pages
    // still matches.
    const QString all = pdftools::PageTexts(pdf).join(u' ').simplified();
    for (const char *text :
         {"Fuel chain carbon intensity:", "Fertilisers", "Pesticides used:", "Carbon stock", "January 2008",
          "Not applicable", "Emissions from burning:", "Transport fuels", "Drying and storage",
          "Fuel used per MJ of output:", "Co-products", "Contribution of this module to fuel chain:", "Generic module"})
        EXPECT_TRUE(all.contains(QLatin1String(text))) << text;
    // An empty list means every font in the PDF is embedded.
    EXPECT_TRUE(pdftools::FontsNotEmbedded(pdf).isEmpty());
}

// The other information of a fuel chain prints the answer its form asked
// for at the chain's methodology, as the form showed it: the 2008 check box
// for the 2011 methodology, the plant's date after it (whose caption the
// Irish scheme changes in its last period), never the question the form
// kept hidden.
class ModuleReportPlantAnswer : public ::testing::Test
{
protected:
    // Registered once for the whole suite, before any test creates elements.
    static void SetUpTestSuite() { RegisterAllElementClasses(); }

    // Both defaults files are copies of one fixture. The user folder and the program file point
    // into the temporary folder, so each test gets its own fresh defaults folders.
    void SetUp() override
    {
        // The fuel-chain form's defaults serve both schemes.
        for (const char *name : {"defaults.xml", "defaults.irish.xml"})
            ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("fuelchainform/defaults.xml")),
                                    dir.filePath(QLatin1String(name))));
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
    }
    // The project is detached from the data module before it is freed, so the data module never
    // keeps a pointer to a deleted project.
    void TearDown() override
    {
        dm->SetOpenProject(nullptr);
        project.reset();
    }

    // The steps run in this order: set the scheme and the matching company type, make the project
    // the open one, load that scheme's defaults, create the chain in the month, then apply the
    // defaults. Each call replaces and frees the previous project.
    TElemFuelChain1 *ChainOf(TSchemeType scheme, int yearCode)
    {
        project.reset(CreateElement<TElemProject>(nullptr));
        project->SetScheme(scheme);
        project->CompanyTypeProp()->SetAsInteger(scheme == stIrish ? ctIrishSupplier : ctRenewableSupplier);
        dm->SetOpenProject(project->AsOpenProject());
        dm->LoadDefaults(scheme);
        auto *chain = CreateElement<TElemFuelChain1>(Month(project.get(), yearCode, 6));
        project->ApplyDefaults(false);
        return chain;
    }

    // The label and the value of each line of the band, as printed.
    QStringList Printed(TElemFuelChain1 *chain, const char *band)
    {
        TModuleReportLayout layout({chain});
        const TLayoutPage page = TReportEngine::run(layout.Report()).pages.at(0);
        QStringList lines;
        for (int i = 1;
             const TLayoutItem *label = page.find(QStringLiteral("%1%2Label").arg(QLatin1String(band)).arg(i)); ++i) {
            const TLayoutItem *value = page.find(QStringLiteral("%1%2").arg(QLatin1String(band)).arg(i));
            lines << label->text() + u' ' + (value ? value->text() : QStringLiteral("<none>"));
        }
        return lines;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;
    std::unique_ptr<TElemProject> project;
};

TEST_F(ModuleReportPlantAnswer, TheOtherInformationPrintsWhatTheFormAsked)
{
    const struct
    {
        const char *name;
        TSchemeType scheme;
        int yearCode;
        const char *plant; // the plant's date picked, or nullptr for none
        bool box2008;      // the 2008 check box
        const char *band;
        const char *printed; // the band's first line
    } cases[] = {
        {"UK, 2023 data", stUK, 20230, "After 05/10/2015", false, "FuelChainOtherSchemes",
         "Plant was in operation: After 05/10/2015"},
        {"Irish, last period", stIrish, 20230, "After 05/10/2015", false, "FuelChainOtherSchemes",
         "Plant was in operation: Between 6/10/2015 and 31/12/2020"},
        {"Irish, no date given", stIrish, 20230, nullptr, true, "FuelChainOtherSchemes", "Plant was in operation: -"},
        {"UK, 2011 data", stUK, 20110, "After 05/10/2015", true, "FuelChainOther2008",
         "Plant in operation on 23 January 2008: yes"},
        {"Irish, 2011 data", stIrish, 20110, nullptr, false, "FuelChainOther2008",
         "Plant in operation on 23 January 2008: no"},
    };
    // The cases show the Irish last period printing the same stored item under another caption,
    // "-" when no date was picked, and yes or no from the box alone for 2011 data.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TElemFuelChain1 *chain = ChainOf(c.scheme, c.yearCode);
        if (c.plant) {
            // The plant property stores an item GUID, not text. So the item is found by its shown
            // text in the map that property uses within the chain's defaults version.
            TDefMap *map = chain->DefaultsVersion()->Maps->MapByIdent(chain->PlantInOp->MapName());
            chain->PlantInOp->SetAsText(map->ItemGuid(map->IndexOfItemText(QLatin1String(c.plant))));
        }
        chain->PlantInOperationOn080123->SetAsBoolean(c.box2008);
        // The hidden old answer says the opposite of the box.
        chain->PlantInOp2008->SetAsInteger(c.box2008 ? 1 : 2);
        const QStringList printed = Printed(chain, c.band);
        ASSERT_FALSE(printed.isEmpty()) << "the band is printed";
        EXPECT_EQ(printed.first().toStdString(), c.printed);
        // The band the case does not expect must print no lines, so exactly one kind of other
        // information appears.
        const QString other = QLatin1String(c.band) == u"FuelChainOther2008" ? QStringLiteral("FuelChainOtherSchemes")
                                                                             : QStringLiteral("FuelChainOther2008");
        EXPECT_TRUE(Printed(chain, qPrintable(other)).isEmpty()) << "one band of other information";
    }
}

// The data module's list: one print shows the modules added since the last.
class RecordingUi : public FakeUserInterface
{
public:
    // Each print's module list is stored in call order.
    QList<QList<TElement *>> reports;
    void ShowModulesReport(const QList<TElement *> &modules, bool simpleFuelChain) override
    {
        // Every print in these tests must pass a false simple-fuel-chain flag.
        EXPECT_FALSE(simpleFuelChain);
        reports.append(modules);
    }
};

// ui() is overridden, so the data module reports to the recorder instead of a real interface.
class ModuleReportList : public ReportDataModule
{
protected:
    IUserInterface *ui() override { return &recording; }
    RecordingUi recording;
};

// A print before any module is added shows nothing. The first print shows a and b and keeps the
// list. The next print shows only a, the module added after the first print, and since it asks for
// the list to be freed, ReportModules becomes null.
TEST_F(ModuleReportList, PrintShowsTheListedModulesAndFreesTheListWhenAsked)
{
    TElement *a = Chain(Month(open.get(), 20150, 3), "a", 20);
    TElement *b = Chain(Month(open.get(), 20150, 4), "b", 20);
    dm->PrintModulesReport(true);
    EXPECT_TRUE(recording.reports.isEmpty()) << "nothing without a list";

    dm->AddReportModule(a, false);
    dm->AddReportModule(b, false);
    dm->PrintModulesReport(false);
    ASSERT_NE(dm->ReportModules(), nullptr);
    dm->AddReportModule(a, true);
    dm->PrintModulesReport(true);
    EXPECT_EQ(dm->ReportModules(), nullptr);
    ASSERT_EQ(recording.reports.size(), 2);
    EXPECT_EQ(recording.reports[0], (QList<TElement *>{a, b}));
    EXPECT_EQ(recording.reports[1], (QList<TElement *>{a}));
}

} // namespace
