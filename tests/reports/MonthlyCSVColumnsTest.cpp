// Every column of the monthly CSV against the answer it is written from, in
// every column layout. Four chains (csvcolumns fixture) answer differently
// column by column, so a column written from another column's answer, or
// from another property, reads wrong in at least one row.

#include "uReportMonthlyCSV.h"

#include "ReportDataModule.h"
#include "uElemFuelChain2.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

using testsupport::Month;
using testsupport::NewProject;
using testsupport::Pick;

namespace {

// What a user enters on one fuel chain.
struct TChainInput
{
    const char *batch, *consignment;
    bool gas;
    const char *fuel;
    double quantity; // litres, or kg of gas
    const char *feedstock, *process, *origin, *purchase, *landUse, *standard;
    int envLevel, socialLevel;
    // The three voluntary schemes in order; a "-" entry is written back as "-" in the scheme
    // columns, as Scheme2 and Scheme3 expect.
    std::array<const char *, 3> schemes;
    const char *ghgData, *plant;
    // plantOn2008 feeds the methodology 2 plant column (Plant2), while plant, the dated item,
    // feeds the methodology 3 and Irish ones; trading is true for D alone, so only D's row reads
    // Yes in Trading.
    bool plantOn2008, trading;
    // Traced through the table: A's soil 2 is written Yes, C's support 2 Yes, and B's restored 0
    // comes out as "-".
    int soil, restored, support, electricityRFNBO; // 0 "-", 1 No, 2 Yes, 3 n/a
    const char *supportInfo, *certificate, *supplier, *endUse;
    double carbonIntensity; // g CO2e/MJ of the chain standing alone
    // Written to the Accuracy column as it stands, e.g. 7 for A.
    int accuracy;
};

// A: met by any maximum (its intensity is below 0), a voluntary scheme with
// GHG data, grassland. B: gas from a by-product, above every maximum, in
// operation in 2008. C: an RFNBO fuel from outside the EU without a plant
// date. D: an HVO off road, trading equivalents, in operation in 2008.
// clang-format off
const TChainInput Chains[] = {
    {"A-1", "ADM-A", false, "Biodiesel", 1234.5, "Wheat", "Natural gas boiler", "Spain", "France", "Grassland",
     "Full scheme", 2, 1, {"GHG scheme", "Carbon scheme", "-"}, "Actual values", "Before October 2015",
     false, false, 2, 1, 3, 1, "aid A", "CERT-A", "Supplier A", "Road", -4.25, 7},
    {"B-2", "ADM-B", true, "Biomethane", 2048, "Used cooking oil", "Straw CHP", "United Kingdom", "Spain", "Forest",
     "-", 0, 2, {"Biodiversity scheme", "-", "Carbon scheme"}, "Verified actual values", "After October 2015",
     true, false, 1, 2, 0, 1, "aid B", "CERT-B", "Supplier B", "Road", 95.25, 5},
    {"C-3", "ADM-C", false, "Hydrogen - RFNBO", 120, "Rapeseed", "Natural gas boiler", "Brazil", "United Kingdom",
     "Cropland", "Carbon scheme", 1, 0, {"Full scheme", "Biodiversity scheme", "GHG scheme"}, "Default values",
     "No date selected", false, false, 3, 0, 2, 2, "aid C", "CERT-C", "Supplier C", "Road", 52.5, 2},
    {"D-4", "ADM-D", false, "Biodiesel HVO", 750, "Wheat", "Straw CHP", "France", "Spain", "Wetland",
     "GHG scheme", 2, 1, {"Biodiversity scheme", "-", "-"}, "Actual values", "Before October 2015",
     true, true, 1, 3, 2, 1, "aid D", "CERT-D", "Supplier D", "Off-road", 30.75, 3},
};
// clang-format on

// One column of a layout: the member and what each chain's row holds.
struct TColumn
{
    // The field whose header title and cells the test checks; its position in TLayout::columns is
    // the column's position in the file.
    TMonthlyCSVField field;
    // Expected cell text for chains A to D, in the order of Chains; both tests index it 0 to 3.
    std::array<const char *, 4> rows;
};

struct TLayout
{
    // Also names each instantiated test, through the lambda at the end of the file and through
    // PrintTo.
    const char *name;
    // stIrish makes the test switch the open project to the Irish scheme and load its defaults
    // before it builds the month.
    TSchemeType scheme;
    TCompanyType company;
    // Year code and period of the month the chains go into and the report is built for; period 5
    // is what gives PlantUK its code 4.
    int yearCode, period;
    // methodology is what the report must pick for this month, and a value above 1 means the file
    // starts with a header line; periodIndex is the first chain's expected period index, and -1
    // skips that check.
    int methodology, periodIndex;
    std::vector<TColumn> columns; // in the file's order
};

// Lets googletest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const TLayout &layout, std::ostream *os)
{
    *os << layout.name;
}

// The answers of the four chains, column by column, by the rules of each
// methodology: up to index 2 the standard and its levels, from 3 on the
// voluntary schemes; index 2 judges GHG by the accuracy level, the 2008
// plant and equivalence trading, from 3 on by the maximum carbon intensity
// and the schemes' or data type's GHG data.
const TColumn Adm{mcsvFAdmConsigmntNo, {"ADM-A", "ADM-B", "ADM-C", "ADM-D"}};
const TColumn Batch{mcsvFInternalBatch, {"A-1", "B-2", "C-3", "D-4"}};
const TColumn FuelUK{mcsvFFuelTypeProducedCode, {"BD", "BM", "H2", "HVO"}};
// Differs from FuelUK in D alone: the Irish file codes D's off-road end use into HVO-OR.
const TColumn FuelIrish{mcsvFFuelTypeProducedCode, {"BD", "BM", "H2", "HVO-OR"}};
const TColumn Quantity{mcsvFQuantityFuel, {"1234.5", "2097.152", "120", "750"}}; // gas: 2048 kg / 1000 / 2^-10
const TColumn Feedstock{mcsvFFeedstockTypeCode, {"WH", "UCO", "RS", "WH"}};
const TColumn Process{mcsvFProcessTypeCode, {"NG", "SC", "NG", "SC"}};
const TColumn Origin{mcsvFCountryOriginCode, {"ES", "GB", "BR", "FR"}};
// Only B's region is known (W/NAR); C, an RFNBO from outside the EU, reads N/A, and the Irish
// layout expects N/A in every row.
const TColumn NUTS2UK{mcsvFNUTS2CompliantCode, {"EUNA", "W/NAR", "N/A", "EUNA"}};
const TColumn NUTS2Irish{mcsvFNUTS2CompliantCode, {"N/A", "N/A", "N/A", "N/A"}};
const TColumn Standard{mcsvFStandardCode, {"FS", "-", "CS", "GS"}};
// Methodology 1 writes level 0 as an empty cell (B's env, C's social); level 1 is written QS and
// level 2 Vantor.
const TColumn Env1{mcsvFEnvLevel, {"Vantor", "", "QS", "Vantor"}};
const TColumn Social1{mcsvFSocialLevel, {"QS", "Vantor", "", "QS"}};
// Methodology 2 writes the same levels but names level 0 none/unknown.
const TColumn Env2{mcsvFEnvLevel, {"Vantor", "none/unknown", "QS", "Vantor"}};
const TColumn Social2{mcsvFSocialLevel, {"QS", "Vantor", "none/unknown", "QS"}};
const TColumn Scheme1{mcsvFVoluntaryScheme1, {"GS", "BS", "FS", "BS"}};
const TColumn Scheme2{mcsvFVoluntaryScheme2, {"CS", "-", "BS", "-"}};
const TColumn Scheme3{mcsvFVoluntaryScheme3, {"-", "CS", "GS", "-"}};
const TColumn LandUse{mcsvFLandUseCode, {"GL", "FO", "CL", "WL"}};
// One decimal, halves away from zero: -4.25 gives -4.3, 95.25 gives 95.3 and 30.75 gives 30.8,
// while the whole 21 has no trailing .0.
const TColumn Intensity{mcsvFCarbonIntensity, {"-4.3", "95.3", "21", "30.8"}}; // C: 52.5 × 0.4
const TColumn Accuracy{mcsvFAccuracyLevel, {"7", "5", "2", "3"}};
const TColumn GHGData{mcsvFGHGdataType, {"ACT", "VER", "DEF", "ACT"}};
// Methodology 2 answers from plantOn2008, so B and D read Yes.
const TColumn Plant2{mcsvFPlantInOperation, {"No", "Yes", "No", "Yes"}};
// Period 5 asks for code 4.
const TColumn PlantUK{mcsvFPlantInOperation, {"Yes", "No", "No", "Yes"}};
// The Irish layout writes the plant item as a period phrase, and C, which has no date, as "-".
const TColumn PlantIrish{mcsvFPlantInOperation, {"before 2015", "between 2015 and 2021", "-", "before 2015"}};
const TColumn Trading{mcsvFEquivalenceTrading, {"No", "No", "No", "Yes"}};
const TColumn Soil{mcsvFSoilCarbonAccumulation, {"Yes", "No", "n/a", "No"}};
// Under methodology 2 GHG readiness follows accuracy, the 2008 plant and trading rather than the
// schemes, so it differs from GHG3 in B.
const TColumn GHG2{mcsvFGHGReady, {"Yes", "Yes", "No", "No"}};
const TColumn Biodiversity2{mcsvFBiodiversityReady, {"Yes", "No", "Yes", "No"}};
const TColumn Cstock2{mcsvFCstockReady, {"Yes", "Yes", "Yes", "No"}};
const TColumn RED2{mcsvFREDready, {"Yes", "No", "No", "No"}};
// From methodology 3 on, only A is GHG ready: its intensity of -4.25 is below every maximum and
// its scheme carries GHG data.
const TColumn GHG3{mcsvFGHGReady, {"Yes", "No", "No", "No"}};
const TColumn Biodiversity3{mcsvFBiodiversityReady, {"No", "Yes", "Yes", "Yes"}};
const TColumn Cstock3{mcsvFCstockReady, {"Yes", "Yes", "Yes", "No"}};
const TColumn RED3{mcsvFREDready, {"No", "No", "No", "No"}};
// D alone gives its default intensity, without a known NUTS2 region.
const TColumn DefaultWarning{mscvFDefaultWarning, {"No", "No", "No", "Yes"}};
// Country of purchase differs from the origin in every row, so a swap with Origin shows.
const TColumn Purchase{mcsvFCountryPurchaseCode, {"FR", "ES", "GB", "ES"}};
const TColumn Restored{mscvFRestoredDegradedLand, {"No", "Yes", "-", "n/a"}};
const TColumn Support{mcsvFSupportConsignment, {"n/a", "-", "Yes", "Yes"}};
const TColumn SupportInfo{mcsvFSupportConsignmentInfo, {"aid A", "aid B", "aid C", "aid D"}};
const TColumn Certificate{mcsvCertificateNr, {"CERT-A", "CERT-B", "CERT-C", "CERT-D"}};
const TColumn Supplier{mcsvSupplierName, {"Supplier A", "Supplier B", "Supplier C", "Supplier D"}};
// Only C, whose fuel is an RFNBO, gets its answer (2, Yes); A, B and D entered 1 but are expected
// as n/a.
const TColumn RFNBOelec{mscvFRFNBOelec, {"n/a", "n/a", "Yes", "n/a"}};

// clang-format off
const TLayout Layouts[] = {
    {"UKMethodology1", stUK, ctFossilSupplier, 20100, 0, 1, 0,
     {Batch, FuelUK, Quantity, Feedstock, Origin, Standard, Env1, Social1, LandUse, Intensity, Accuracy}},
    {"UKMethodology2", stUK, ctFossilSupplier, 20110, 0, 2, 1,
     {Batch, FuelUK, Quantity, Feedstock, Process, Origin, NUTS2UK, Standard, Env2, Social2, LandUse, Intensity,
      Accuracy, Plant2, Trading, GHG2, Biodiversity2, Cstock2, RED2}},
    {"UKMethodology3On", stUK, ctFossilSupplier, 20190, 0, 4, 5,
     {Adm, Batch, FuelUK, Quantity, Feedstock, Process, Origin, NUTS2UK, Scheme1, Scheme2, Scheme3, LandUse,
      Intensity, GHGData, PlantUK, Soil, GHG3, Biodiversity3, Cstock3, RED3}},
    {"Irish", stIrish, ctIrishSupplier, 20170, 5, 4, 3,
     {Adm, Batch, FuelIrish, Quantity, Feedstock, Process, Origin, NUTS2Irish, Scheme1, Scheme2, Scheme3, LandUse,
      Intensity, GHGData, PlantIrish, Soil, GHG3, Biodiversity3, Cstock3, RED3, DefaultWarning, Purchase, Restored,
      Support, SupportInfo, Certificate, Supplier, RFNBOelec}},
    {"UKCompanyType2", stUK, ctBioliquidsGenerator, 20190, 0, 4, -1,
     {Adm, Batch, FuelUK, Quantity, Feedstock, Process, Origin, NUTS2UK, Intensity}},
    {"IrishCompanyType2", stIrish, ctBioliquidsGenerator, 20170, 5, 4, -1,
     {Adm, Batch, FuelIrish, Quantity, Feedstock, Process, Origin, NUTS2Irish, Intensity, Purchase, Restored,
      Support, SupportInfo}},
};
// clang-format on

class MonthlyCSVColumnAnswers : public ReportDataModule, public ::testing::WithParamInterface<TLayout>
{
protected:
    // Every test opens the csvcolumns fixture through ReportDataModule, whose open project and dm
    // the test bodies use.
    MonthlyCSVColumnAnswers() : ReportDataModule("csvcolumns") {}

    // Builds one chain in month from in: a gas chain is a TElemFuelChain2 and a liquid one a
    // TElemFuelChain1, and both are filled through the TElemFuelChain properties, list answers by
    // item text through Pick and the rest by value.
    static TElemFuelChain *AddChain(TElemMonth *month, const TChainInput &in)
    {
        TElemFuelChain *chain = in.gas ? static_cast<TElemFuelChain *>(CreateElement<TElemFuelChain2>(month))
                                       : static_cast<TElemFuelChain *>(CreateElement<TElemFuelChain1>(month));
        chain->InternalBatch->SetAsText(QString::fromUtf8(in.batch));
        chain->AdmConsigmntNo->SetAsText(QString::fromUtf8(in.consignment));
        Pick(chain->FuelTypeProduced, in.fuel);
        chain->FuelQuantity->SetAsFloat(in.quantity);
        Pick(chain->FeedstockType, in.feedstock);
        Pick(chain->ProcessType, in.process);
        Pick(chain->CountryOrigin, in.origin);
        Pick(chain->CountryPurchase, in.purchase);
        Pick(chain->LandUse301105, in.landUse);
        Pick(chain->Standard, in.standard);
        chain->EnvLevel->SetAsInteger(in.envLevel);
        chain->SocialLevel->SetAsInteger(in.socialLevel);
        Pick(chain->VoluntaryScheme1, in.schemes[0]);
        Pick(chain->VoluntaryScheme2, in.schemes[1]);
        Pick(chain->VoluntaryScheme3, in.schemes[2]);
        Pick(chain->GHGdataType, in.ghgData);
        Pick(chain->PlantInOp, in.plant);
        chain->PlantInOperationOn080123->SetAsBoolean(in.plantOn2008);
        chain->EquivalenceTrading->SetAsBoolean(in.trading);
        chain->SoilCarbonAccumulation->SetAsInteger(in.soil);
        chain->RestoredDegradedLand->SetAsInteger(in.restored);
        chain->SupportConsignment->SetAsInteger(in.support);
        chain->ElectricityRFNBO->SetAsInteger(in.electricityRFNBO);
        chain->SupportConsignmentInfo->SetAsText(QString::fromUtf8(in.supportInfo));
        chain->CertificateNr->SetAsText(QString::fromUtf8(in.certificate));
        chain->SupplierName->SetAsText(QString::fromUtf8(in.supplier));
        Pick(chain->EndUse, in.endUse);
        // The Intensity column is written from this value, scaled for C as that column's
        // expectation shows.
        chain->TotalContributionMJWhenAlone->SetAsFloat(in.carbonIntensity);
        chain->ModuleAccuracyLevel->SetAsInteger(in.accuracy);
        return chain;
    }
};

// Two columns holding the same answers in every row could be swapped
// unnoticed: the table itself must tell each column from every other.
TEST_P(MonthlyCSVColumnAnswers, TheChainsTellEveryColumnFromEveryOther)
{
    // Checks the table, not the report: it runs once per layout, over that layout's columns.
    const std::vector<TColumn> &columns = GetParam().columns;
    for (size_t i = 0; i < columns.size(); ++i)
        for (size_t j = i + 1; j < columns.size(); ++j) {
            bool same = true;
            // Four rows, one per entry in Chains.
            for (size_t r = 0; r < 4; ++r)
                same = same && QLatin1String(columns[i].rows[r]) == QLatin1String(columns[j].rows[r]);
            EXPECT_FALSE(same) << "columns " << CSVFieldOf(columns[i].field).toStdString() << " and "
                               << CSVFieldOf(columns[j].field).toStdString();
        }
}

TEST_P(MonthlyCSVColumnAnswers, EachColumnHoldsItsOwnAnswer)
{
    const TLayout &layout = GetParam();
    // The company type is set on the open project before NewProject, so the project is made for
    // this layout's company.
    open->CompanyTypeProp()->SetAsInteger(layout.company);
    // Irish layouts also need the Irish defaults; if none load, the report would have no Irish
    // codes to write, so the test stops.
    if (layout.scheme == stIrish) {
        open->SetScheme(stIrish);
        dm->LoadDefaults(stIrish);
        ASSERT_NE(dm->Defaults(), nullptr);
    }
    auto project = NewProject(layout.company);
    TElemMonth *month = Month(project.get(), layout.yearCode, layout.period);
    QList<TElemFuelChain *> chains;
    for (const TChainInput &in : Chains)
        chains << AddChain(month, in);
    // Layouts with periodIndex -1 (the company type 2 ones) skip this check.
    if (layout.periodIndex >= 0) {
        ASSERT_EQ(chains.first()->PeriodIndex(), layout.periodIndex);
    }

    TMonthlyCSVReport report(layout.yearCode, layout.period);
    report.AddProjectFile(QStringLiteral("p.ruq"), project.get());
    // HasChains false would mean the report found none of the four chains in the month it reads.
    ASSERT_TRUE(report.BuildRows().HasChains);
    ASSERT_EQ(report.Methodology(), layout.methodology);

    // Decoded as Latin-1 and split on CR LF, so a line ended by a bare LF would stay joined with
    // the next one and fail the count.
    const QStringList lines = QString::fromLatin1(report.FileContents()).split(QStringLiteral("\r\n"));
    const bool header = layout.methodology > 1;
    // For UKMethodology1 this is 0 + 4 + 1 = 5 pieces, and 6 for every other layout; the last
    // piece is the empty text after the final CR LF.
    ASSERT_EQ(lines.size(), (header ? 1 : 0) + 4 + 1) << "CR LF after every line";
    EXPECT_TRUE(lines.last().isEmpty());
    const TMonthlyCSVTitles &titles = MonthlyCSVTitlesInForce(layout.scheme, layout.methodology);
    if (header) {
        // The header must hold exactly one title per column, in layout order, each equal to
        // MonthlyCSVTitle of the column's field in the titles in force.
        const QStringList head = lines.first().split(u',');
        ASSERT_EQ(head.size(), int(layout.columns.size()));
        for (size_t c = 0; c < layout.columns.size(); ++c)
            EXPECT_EQ(head[int(c)], MonthlyCSVTitle(titles, layout.columns[c].field)) << c;
    }
    for (int r = 0; r < 4; ++r) {
        // Splitting on commas is enough here because no expected cell contains a comma.
        const QStringList fields = lines[(header ? 1 : 0) + r].split(u',');
        ASSERT_EQ(fields.size(), int(layout.columns.size())) << "row " << Chains[r].batch;
        for (size_t c = 0; c < layout.columns.size(); ++c)
            EXPECT_EQ(fields[int(c)].toStdString(), layout.columns[c].rows[size_t(r)])
                << CSVFieldOf(layout.columns[c].field).toStdString() << " of " << Chains[r].batch;
    }
}

// One instantiation per entry of Layouts, each test named by its layout, e.g.
// EveryLayout/MonthlyCSVColumnAnswers.EachColumnHoldsItsOwnAnswer/Irish.
INSTANTIATE_TEST_SUITE_P(EveryLayout, MonthlyCSVColumnAnswers, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<TLayout> &info) { return std::string(info.param.name); });

} // namespace
