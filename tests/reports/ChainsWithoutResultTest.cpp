// The projects report and the year overview of a project holding one chain
// with a carbon intensity and one without: the first is reported exactly as
// it is alone, the second is counted nowhere and named with what it lacks,
// and nothing is exported while it is there. An overview with nothing to
// show says why.

#include "uProjectsReport.h"
#include "uYearOverview.h"

#include "ReportDataModule.h"
#include "TessalyError.h"
#include "uElemYear.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <ostream>

using namespace testsupport;

// gtest prints a TChainWithoutResult through this overload when an EXPECT_EQ on WithoutResult
// fails, so the message shows project, year, month, chain and reason joined by '|' rather than raw
// bytes.
inline void PrintTo(const TChainWithoutResult &c, std::ostream *os)
{
    *os << QStringList({c.Project, c.Year, c.Month, c.Chain, c.Reason}).join(u'|').toStdString();
}

namespace {

// Every cell of the table, row by row.
QStringList Cells(const TMemTable &table)
{
    // Each row becomes one string of its field texts joined by '|'. Comparing two Cells lists
    // therefore compares the row count, the row order and every cell at once; a table of 2 rows
    // and 3 fields gives 2 strings of 3 texts each.
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int f = 0; f < table.fieldCount(); ++f)
            row << table.text(r, f);
        out << row.join(u'|');
    }
    return out;
}

// SetUp builds a fresh project of one good chain. A test that needs several starting points calls
// Fresh again, which replaces project and re-points month.
class ChainsWithoutResult : public ReportDataModule
{
protected:
    void SetUp() override
    {
        ReportDataModule::SetUp();
        Fresh();
    }
    void TearDown() override
    {
        // The project and all its months and chains are destroyed before the base fixture tears
        // down.
        project.reset();
        ReportDataModule::TearDown();
    }
    // A project of one chain with its carbon intensity in March 2020.
    void Fresh()
    {
        // Assigning to project destroys the previous project, so month must be taken again from
        // the new one before any chain is added.
        project = NewProject(ctFossilSupplier);
        month = Month(project.get(), 20200, 3);
        Chain(month, "good", 23.25);
    }

    // This is the row both reports are expected to list for the chain named "draft" in this
    // project. The reason is read from the chain itself, so the tests check that it is passed
    // through, not its wording.
    TChainWithoutResult Expected(TElemFuelChain *chain) const
    {
        TChainWithoutResult c;
        c.Project = QStringLiteral("p.ruq");
        c.Year = QStringLiteral("2020");
        c.Month = PeriodLabel(3, PeriodTypeOfYear(2020, ctFossilSupplier), 2020, ctFossilSupplier);
        c.Chain = QStringLiteral("draft");
        c.Reason = chain->NotComputableReason();
        return c;
    }

    std::unique_ptr<TElemProject> project;
    TElemMonth *month = nullptr;
};

TEST_F(ChainsWithoutResult, TheProjectsReportCountsItNowhereAndNamesIt)
{
    // alone is built before the draft chain exists and gives the reference tables. The report
    // built after adding it must match them cell for cell.
    TProjectsReport alone;
    alone.Projects().AddProjectFile(QStringLiteral("/data/p.ruq"), project.get());
    alone.Build();
    EXPECT_TRUE(alone.WithoutResult().isEmpty());

    TElemFuelChain *draft = IncompleteChain(month, "draft", 4000);
    TProjectsReport report;
    report.Projects().AddProjectFile(QStringLiteral("/data/p.ruq"), project.get());
    report.Build();
    EXPECT_EQ(Cells(report.Summary()), Cells(alone.Summary()));
    EXPECT_EQ(Cells(report.Detailed()), Cells(alone.Detailed()));
    EXPECT_EQ(Cells(report.Data()), Cells(alone.Data()));
    EXPECT_EQ(report.WithoutResult(), TChainsWithoutResult{Expected(draft)});
}

TEST_F(ChainsWithoutResult, TheYearOverviewCountsItNowhereNamesItAndExportsNothing)
{
    TYearOverview alone(20200);
    alone.Projects().AddProjectFile(QStringLiteral("/data/p.ruq"), project.get());
    alone.Build();

    // The draft is added only after alone is built, and both overviews read the same project
    // object.
    TElemFuelChain *draft = IncompleteChain(month, "draft", 4000);
    TYearOverview overview(20200);
    overview.Projects().AddProjectFile(QStringLiteral("/data/p.ruq"), project.get());
    overview.Build();
    EXPECT_EQ(Cells(overview.FuelTable()), Cells(alone.FuelTable()));
    EXPECT_EQ(Cells(overview.FeedstockTable()), Cells(alone.FeedstockTable()));
    EXPECT_EQ(overview.WithoutResult(), TChainsWithoutResult{Expected(draft)});
    // The good chain still has a result, so the overview has something to show.
    EXPECT_TRUE(overview.NothingToReport().isEmpty());

    const QString path = dir.filePath(QStringLiteral("overview.xls"));
    // try/catch rather than EXPECT_THROW, so the message of the exception can be checked too.
    try {
        overview.WriteWorkbook(path);
        ADD_FAILURE() << "a workbook whose averages leave a chain out";
    } catch (const ETessaly &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("1 fuel chain has no carbon intensity."))) << e.what();
    }
    // A refused export must leave no file behind.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ChainsWithoutResult, AnOverviewWithNothingToShowSaysWhy)
{
    const QString year = QStringLiteral("2020");
    // Each case alters the fresh project before the overview is built. The expected reason names
    // the first thing missing: the year, a quantity, a carbon intensity, or any chain at all.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        int yearCode;
        QString why;
    } cases[] = {
        {"a year no listed project has", [] {}, 20190,
         QStringLiteral("No listed project has the year %1: there is nothing to report.").arg(QStringLiteral("2019"))},
        {"a chain whose quantity was left at 0",
         [&] { month->ChildElement(0)->FindProperty(QStringLiteral("FuelQuantityOutput"))->SetAsFloat(0); }, 20200,
         QStringLiteral("No fuel chain of %1 has a quantity: there is nothing to report.").arg(year)},
        {"only a chain without a result",
         [&] {
             // Removing the good chain first leaves the month holding only a chain without a
             // result.
             delete month->ChildElement(0);
             IncompleteChain(month, "draft");
         },
         20200, QStringLiteral("No fuel chain of %1 has a carbon intensity: there is nothing to report.").arg(year)},
        {"a month without chains", [&] { delete month->ChildElement(0); }, 20200,
         QStringLiteral("No month of %1 has a fuel chain: there is nothing to report.").arg(year)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh before each case, so the changes of an earlier case do not carry into the next.
        Fresh();
        c.arrange();
        TYearOverview overview(c.yearCode);
        overview.Projects().AddProjectFile(QStringLiteral("/data/p.ruq"), project.get());
        overview.Build();
        EXPECT_EQ(overview.FuelTable().rowCount(), 0);
        EXPECT_EQ(overview.NothingToReport(), c.why);
    }

    // The workbook of such a year says the same where its averages would be.
    Fresh();
    // The zero-quantity case again, this time written out as a workbook.
    month->ChildElement(0)->FindProperty(QStringLiteral("FuelQuantityOutput"))->SetAsFloat(0);
    TYearOverview overview(20200);
    overview.Projects().AddProjectFile(QStringLiteral("/data/p.ruq"), project.get());
    overview.Build();
    const QString path = dir.filePath(QStringLiteral("empty.xls"));
    overview.WriteWorkbook(path);
    // The first two bytes, the byte order mark, are skipped, and the rest is decoded as UTF-16
    // code units; the size is halved because each unit is two bytes.
    const QString xml = QString::fromUtf16(reinterpret_cast<const char16_t *>(readAll(path).constData() + 2),
                                           (readAll(path).size() - 2) / 2);
    EXPECT_EQ(xml.count(overview.NothingToReport()), 2) << "once under each table";
    // With no weighted-average rows written, the disclaimer must still appear.
    EXPECT_FALSE(xml.contains(QStringLiteral("Weighted average")));
    EXPECT_TRUE(xml.contains(QStringLiteral("Disclaimer: these reports are accurate")));
}

} // namespace
