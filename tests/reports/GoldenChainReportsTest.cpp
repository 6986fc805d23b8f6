// The golden rapeseed chain, built from real process modules in a month of
// the open project, through every report: each report's carbon intensity
// and saving are the figures worked out by hand (20.54 g/MJ, 78.2 %), so a
// slip in any module's calculation shows in the reports too.

#include "GoldenRapeseedChain.h"
#include "ModuleReportLayout.h"
#include "ReportDataModule.h"
#include "ReportEngine.h"
#include "uProjectsReport.h"
#include "uReportMonthlyCSV.h"
#include "uYearOverview.h"

#include <gtest/gtest.h>

using testsupport::Month;

namespace {

class GoldenChainReports : public ReportDataModule
{
protected:
    GoldenChainReports() : ReportDataModule("conversion") {}

    void SetUp() override
    {
        ReportDataModule::SetUp();
        // April 2015: the fixture's 2013 version, methodology 4.
        golden = golden::BuildChain(Month(open.get(), 20150, 0));
        ASSERT_NE(golden.chain, nullptr);
        ASSERT_TRUE(golden.chain->IsComputable()) << golden.chain->NotComputableReason().toStdString();
        ASSERT_NEAR(double(golden.chain->CarbonIntensity()), double(golden::CarbonIntensity), 1e-9);
    }

    static double Number(const TMemTable &table, int row, const char *field)
    {
        return table.value(row, table.fieldIndexOrThrow(QLatin1String(field))).toDouble();
    }

    golden::TChain golden;
};

TEST_F(GoldenChainReports, MonthlyCSV)
{
    TMonthlyCSVReport report(20150, 0);
    report.AddProjectFile(QString(), open.get());
    ASSERT_TRUE(report.BuildRows().HasChains);
    ASSERT_EQ(report.Methodology(), 4);
    const QStringList lines = QString::fromLatin1(report.FileContents()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    const int column = int(lines[0].split(u',').indexOf(QStringLiteral("Carbon intensity g CO2e/MJ")));
    ASSERT_GE(column, 0) << lines[0].toStdString();
    EXPECT_EQ(lines[1].split(u',').value(column), QStringLiteral("20.5")); // 20.537 to 1 decimal
}

TEST_F(GoldenChainReports, ProjectsReport)
{
    TProjectsReport report;
    report.Projects().AddProjectFile(QStringLiteral("/data/golden.ruq"), open.get());
    report.Build();
    ASSERT_EQ(report.Detailed().rowCount(), 1);
    EXPECT_NEAR(Number(report.Detailed(), 0, "Carbon"), double(golden::CarbonIntensity), 1e-9);
    EXPECT_NEAR(Number(report.Detailed(), 0, "GHGSaving"), double(golden::Saving * 100), 1e-9);
    ASSERT_EQ(report.Summary().rowCount(), 1);
    EXPECT_DOUBLE_EQ(Number(report.Summary(), 0, "AvgCarbonI"), 20.5);
}

TEST_F(GoldenChainReports, YearOverview)
{
    TYearOverview overview(20150);
    overview.Projects().AddProjectFile(QStringLiteral("/data/golden.ruq"), open.get());
    overview.Build();
    ASSERT_EQ(overview.FuelTable().rowCount(), 1);
    EXPECT_DOUBLE_EQ(Number(overview.FuelTable(), 0, "AvgCarbonIntensity"), 20.5);
    EXPECT_DOUBLE_EQ(Number(overview.FuelTable(), 0, "AvgGHGSaving"), 78.2);
    ASSERT_EQ(overview.FeedstockTable().rowCount(), 1);
    EXPECT_DOUBLE_EQ(Number(overview.FeedstockTable(), 0, "CarbonIntensity"), 20.5);
    EXPECT_DOUBLE_EQ(Number(overview.FeedstockTable(), 0, "GHGSaving"), 78.2);
}

// The printed module report: the chain's carbon intensity, and the plant's
// and the depot's totals and contributions (3 significant digits).
TEST_F(GoldenChainReports, ModuleReport)
{
    TModuleReportLayout layout({golden.chain, golden.plant, golden.depot});
    const TReportLayout printed = TReportEngine::run(layout.Report());
    ASSERT_EQ(printed.pages.size(), 3u);
    auto after = [&](int page, const char *caption, int occurrence = 0) {
        const QStringList texts = printed.pages[size_t(page)].texts();
        int at = -1;
        for (int i = 0; i <= occurrence; ++i)
            at = int(texts.indexOf(QLatin1String(caption), at + 1));
        return at >= 0 ? texts.value(at + 1) : QStringLiteral("(no ") + QLatin1String(caption) + u')';
    };
    EXPECT_EQ(after(0, "Fuel chain carbon intensity:"), QStringLiteral("20.5 grams CO2e / MJ"));
    // The plant: 91 × 1.2 × the allocation factor, its own contribution.
    EXPECT_EQ(after(1, "Total for this module:"), QStringLiteral("99.7 kg(CO2e)/t output"));
    EXPECT_EQ(after(1, "Contribution of this module to fuel chain:"), QStringLiteral("99.7 kg(CO2e)/t biofuel"));
    EXPECT_EQ(after(2, "Total for this module:"), QStringLiteral("5 kg(CO2e)/t output"));
    EXPECT_EQ(after(2, "Contribution of this module to fuel chain:"), QStringLiteral("5 kg(CO2e)/t biofuel"));
}

} // namespace
