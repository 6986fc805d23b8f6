// The projects report's logic: the bounds of the report, each project's
// status, the rows it feeds, its texts and the file name it proposes.

#include "uProjectsReport.h"

#include "PdfTools.h"
#include "ProjectsReportLayout.h"
#include "ReportDataModule.h"
#include "ReportEngine.h"

#include <QDir>

using testsupport::Month;
using testsupport::NewProject;

namespace {

class ProjectsReportTest : public ReportDataModule
{
protected:
    // 2012 to 2014 and 2013 to 2016, with one chain in each month.
    void SetUp() override
    {
        ReportDataModule::SetUp();
        first = NewProject(ctFossilSupplier);
        second = NewProject(ctFossilSupplier);
        Chain(Month(first.get(), 20120, 4), "a1", 20);
        Chain(Month(first.get(), 20140, 11), "a2", 20);
        Chain(Month(second.get(), 20130, 2), "b1", 30);
        Chain(Month(second.get(), 20150, 5), "b2", 30);
        Chain(Month(second.get(), 20160, 7), "b3", 30);
        report.Projects().AddProjectFile(QStringLiteral("/data/first.ruq"), first.get());
        report.Projects().AddProjectFile(QStringLiteral("/data/second.ruq"), second.get());
    }

    QStringList Statuses() const
    {
        QStringList out;
        for (int i = 0; i < report.Projects().Count(); ++i)
            out << report.Projects().Entry(i).Status;
        return out;
    }

    QStringList Column(TMemTable &table, const char *field) const
    {
        QStringList out;
        for (int r = 0; r < table.rowCount(); ++r)
            out << table.text(r, QLatin1String(field));
        return out;
    }

    std::unique_ptr<TElemProject> first, second;
    TProjectsReport report;
};

TEST_F(ProjectsReportTest, WithoutAPeriodTheReportCoversEveryListedMonth)
{
    EXPECT_EQ(report.GetReportBounds(), (TProjectsReportBounds{2012, 4, 2016, 7}));
    EXPECT_EQ(Statuses(), (QStringList{SProjectOk, SProjectOk}));
    report.Build();
    EXPECT_EQ(Column(report.Files(), "filename"), (QStringList{"first.ruq", "second.ruq"}));
    EXPECT_EQ(Column(report.Detailed(), "batch"), (QStringList{"a1", "b1", "a2", "b2", "b3"}));
    // The header's range is the listed projects' whole range.
    EXPECT_EQ(report.Texts().PeriodCovered,
              QStringLiteral("From ") + dm->PeriodRangeLabel(4, 7, first->PeriodType(), 2012, 2016));
    EXPECT_EQ(report.Files().text(0, QStringLiteral("period")),
              QStringLiteral("From ") + dm->PeriodRangeLabel(4, 11, ptAutomatic, 2012, 2014));
}

TEST_F(ProjectsReportTest, AChosenPeriodFeedsOnlyItsMonthsButListsEveryProject)
{
    report.SetPeriod({.Specific = true, .FromYear = 2015, .FromPeriod = -1, .ToYear = 2015, .ToPeriod = -1});
    EXPECT_EQ(report.GetReportBounds(), (TProjectsReportBounds{2015, -1, 2015, -1}));
    EXPECT_EQ(Statuses(), (QStringList{SProjectOutsidePeriod, SProjectOk}));
    report.Build();
    EXPECT_EQ(Column(report.Files(), "filename"), (QStringList{"first.ruq", "second.ruq"}))
        << "the project outside the period keeps its information row";
    EXPECT_EQ(Column(report.Detailed(), "batch"), (QStringList{"b2"}));
    // The header covers the months the report took, not the projects' whole range;
    // the project outside the period is named as giving nothing.
    EXPECT_EQ(report.Texts().PeriodCovered,
              QStringLiteral("From ") + dm->PeriodRangeLabel(5, 5, first->PeriodType(), 2015, 2015));
    EXPECT_EQ(
        Column(report.Files(), "included"),
        (QStringList{SNothingInPeriod, QStringLiteral("From ") + dm->PeriodRangeLabel(5, 5, ptAutomatic, 2015, 2015) +
                                           QStringLiteral(" (1 consignment)")}));

    // Period numbers bound the first and last year.
    report.SetPeriod({.Specific = true, .FromYear = 2014, .FromPeriod = 12, .ToYear = 2015, .ToPeriod = 4});
    EXPECT_EQ(Statuses(), (QStringList{SProjectOutsidePeriod, SProjectOk}));
    report.Build();
    EXPECT_TRUE(Column(report.Detailed(), "batch").isEmpty());
    report.SetPeriod({.Specific = true, .FromYear = 2014, .FromPeriod = 11, .ToYear = 2015, .ToPeriod = 5});
    EXPECT_EQ(Statuses(), (QStringList{SProjectOk, SProjectOk}));
    report.Build();
    EXPECT_EQ(Column(report.Detailed(), "batch"), (QStringList{"a2", "b2"}));
}

// What the report says it covers, and what each project gives it, for
// chosen periods: a project outside the period or with empty months in it
// gives nothing and is named as such; with no month in the period at all,
// the header says that nothing is covered.
TEST_F(ProjectsReportTest, TheHeaderAndEachProjectSayWhatTheReportTook)
{
    // An empty month of the first project in 2015.
    Month(first.get(), 20150, 9);
    const QString nothingAtAll = SNoMonthCovered;
    const struct
    {
        const char *name;
        TProjectsReportPeriod period;
        int fromYear, fromPeriod, toYear, toPeriod; // the covered range; 0 for none
        QStringList included;                       // "-" nothing in the period, "0" empty months, else consignments
    } cases[] = {
        {"no period: every month", {}, 2012, 4, 2016, 7, {"2", "3"}},
        {"2015: an empty month and one chain",
         {.Specific = true, .FromYear = 2015, .FromPeriod = -1, .ToYear = 2015, .ToPeriod = -1},
         2015,
         5,
         2015,
         9,
         {"0", "1"}},
        {"2014 to 2015, period 10 to 4",
         {.Specific = true, .FromYear = 2014, .FromPeriod = 10, .ToYear = 2015, .ToPeriod = 4},
         2014,
         11,
         2014,
         11,
         {"1", "-"}},
        {"2017 to 2018: beyond both",
         {.Specific = true, .FromYear = 2017, .FromPeriod = -1, .ToYear = 2018, .ToPeriod = -1},
         0,
         0,
         0,
         0,
         {"-", "-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        report.SetPeriod(c.period);
        report.Build();
        EXPECT_EQ(report.Texts().PeriodCovered,
                  c.fromYear ? QStringLiteral("From ") + dm->PeriodRangeLabel(c.fromPeriod, c.toPeriod,
                                                                              first->PeriodType(), c.fromYear, c.toYear)
                             : nothingAtAll);
        QStringList included;
        for (const QString &text : Column(report.Files(), "included"))
            included << (text == SNothingInPeriod  ? QStringLiteral("-")
                         : text == SNoConsignments ? QStringLiteral("0")
                                                   : text.section(u'(', 1).section(u' ', 0, 0));
        EXPECT_EQ(included, c.included);
        EXPECT_EQ(report.Files().rowCount(), 2) << "both projects keep their information";
    }
}

// The printed pages of a chosen period: every page states the months the
// report took, and the project outside the period says it gives nothing.
TEST_F(ProjectsReportTest, PrintedPagesStateTheMonthsTakenNotTheProjectsRange)
{
    report.SetPeriod({.Specific = true, .FromYear = 2015, .FromPeriod = -1, .ToYear = 2015, .ToPeriod = -1});
    report.Build();
    TProjectsReportLayout layout(report.Files(), report.Summary(), report.Detailed(), report.Data());
    layout.SetVariables(7, report.Texts());
    const TReportLayout pages = TReportEngine::run(layout.Report());
    ASSERT_GE(pages.pages.size(), 3u);
    const QString covered = QStringLiteral("Date range covered by this report: From ") +
                            dm->PeriodRangeLabel(5, 5, first->PeriodType(), 2015, 2015);
    for (const TLayoutPage &page : pages.pages)
        EXPECT_TRUE(page.texts().contains(covered)) << page.texts().join(u'|').toStdString();
    const QStringList projects = pages.pages.front().texts();
    const qsizetype firstTitle = projects.indexOf(QStringLiteral("project Title: ") + first->CaptionProp()->AsText());
    ASSERT_GE(firstTitle, 0);
    const qsizetype nothing = projects.indexOf(SNothingInPeriod);
    EXPECT_GT(nothing, firstTitle) << "in the first project's block";
    EXPECT_EQ(projects.count(SNothingInPeriod), 1);

    // As a reader of the PDF finds it.
    if (!pdftools::Available())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QStringList texts = pdftools::PageTexts(pdftools::Export(pages, QStringLiteral("projects-report-2015")));
    ASSERT_EQ(texts.size(), qsizetype(pages.pages.size()));
    for (const QString &text : texts)
        EXPECT_TRUE(text.simplified().contains(covered)) << text.toStdString();
    EXPECT_TRUE(texts.front().simplified().contains(SNothingInPeriod));
}

// The open project is reported as it stands: its row says when that is not
// what its file holds. A file the report loaded itself is what it holds.
TEST_F(ProjectsReportTest, TheOpenProjectSaysWhenItsChangesAreNotSaved)
{
    const QString path = dir.filePath(QStringLiteral("open.ruq"));
    const QString otherPath = dir.filePath(QStringLiteral("other.ruq"));
    first->SaveToFile(path);
    second->SaveToFile(otherPath);
    auto opened = NewProject(ctFossilSupplier);
    opened->LoadFromFile(path);
    opened->ClearModified();

    TProjectsReport saved;
    saved.Projects().AddProjectFile(path, opened.get());
    saved.Projects().AddProjectFile(otherPath);
    saved.Build();
    EXPECT_EQ(Column(saved.Files(), "unsaved"), (QStringList{QString(), QString()}));

    // 1,000 litres in the file, 4,000 in the open project.
    auto *chain = static_cast<TElemFuelChain1 *>(opened->FindMonth(20120, 4)->ChildElement(0));
    chain->FuelQuantity->SetAsFloat(4000);
    chain->SetModified(); // as the form's edit does
    saved.Build();
    EXPECT_EQ(Column(saved.Files(), "unsaved"), (QStringList{SUnsavedChanges, QString()}));
    EXPECT_EQ(Column(saved.Files(), "filename"), (QStringList{"open.ruq", "other.ruq"}));
}

// Projects of both schemes: each row names its scheme, and the texts warn
// that the totals add their consignments together, but only when both give
// figures.
TEST_F(ProjectsReportTest, ProjectsOfBothSchemesAreNamedAndWarnedOf)
{
    second->SetScheme(stIrish);
    report.Build();
    EXPECT_EQ(Column(report.Files(), "scheme"), (QStringList{"UK", "Irish"}));
    EXPECT_EQ(report.Texts().SchemesNote, SSchemesMixed);

    // 2015: only the Irish project gives figures.
    report.SetPeriod({.Specific = true, .FromYear = 2015, .FromPeriod = -1, .ToYear = 2015, .ToPeriod = -1});
    report.Build();
    EXPECT_TRUE(report.Texts().SchemesNote.isEmpty());

    second->SetScheme(stUK);
    report.SetPeriod({});
    report.Build();
    EXPECT_EQ(Column(report.Files(), "scheme"), (QStringList{"UK", "UK"}));
    EXPECT_TRUE(report.Texts().SchemesNote.isEmpty());
}

TEST_F(ProjectsReportTest, YearsCountWholeAndTiesTakeTheWiderPeriod)
{
    // 2011 and the half year 2011.5 are one year here.
    auto early = NewProject(ctFossilSupplier);
    Chain(Month(early.get(), 20110, 8), "e1", 20);
    auto half = NewProject(ctFossilSupplier);
    Chain(Month(half.get(), 20115, 2), "h1", 20);
    TProjectsReport years;
    years.Projects().AddProjectFile(QStringLiteral("/data/early.ruq"), early.get());
    years.Projects().AddProjectFile(QStringLiteral("/data/half.ruq"), half.get());
    EXPECT_EQ(years.GetReportBounds(), (TProjectsReportBounds{2011, 2, 2011, 8}));

    years.SetPeriod({.Specific = true, .FromYear = 2011, .FromPeriod = -1, .ToYear = 2011, .ToPeriod = -1});
    EXPECT_EQ(years.Projects().Entry(1).Status, SProjectOk);
    years.Build();
    EXPECT_EQ(Column(years.Detailed(), "batch"), (QStringList{"h1", "e1"})) << "in order of period";
}

TEST_F(ProjectsReportTest, ProjectsWithoutMonthsOrFileAddNothing)
{
    auto empty = NewProject(ctFossilSupplier);
    report.Projects().AddProjectFile(QStringLiteral("/data/empty.ruq"), empty.get());
    report.Projects().AddProjectFile(dir.filePath(QStringLiteral("missing.ruq")));
    EXPECT_EQ(report.Projects().Entry(2).Status, SProjectNoChains);
    EXPECT_TRUE(report.Projects().Entry(3).Status.startsWith(QStringLiteral("not loaded: ")));
    EXPECT_EQ(report.GetReportBounds(), (TProjectsReportBounds{2012, 4, 2016, 7}));
    report.Build();
    EXPECT_EQ(report.Files().rowCount(), 2);

    TProjectsReport none;
    none.Projects().AddProjectFile(QStringLiteral("/data/empty.ruq"), empty.get());
    EXPECT_FALSE(none.GetReportBounds().IsSet());
    none.Build();
    EXPECT_EQ(none.Files().rowCount(), 0);
    EXPECT_TRUE(none.Texts().PeriodCovered.isEmpty());
}

TEST_F(ProjectsReportTest, CompanyTextsAndBaseName)
{
    const struct
    {
        const char *country;
        const char *address;
    } cases[] = {
        {"Ireland", "1 Quay Road\r\nD02 Dublin, Ireland"},
        {"", "1 Quay Road\r\nD02 Dublin"},
    };
    for (const auto &c : cases) {
        first->FindProperty(QStringLiteral("CompanyAddress"))->SetAsText(QStringLiteral("1 Quay Road"));
        first->FindProperty(QStringLiteral("CompanyZip"))->SetAsText(QStringLiteral("D02"));
        first->FindProperty(QStringLiteral("CompanyCity"))->SetAsText(QStringLiteral("Dublin"));
        first->FindProperty(QStringLiteral("CompanyCountry"))->SetAsText(QString::fromUtf8(c.country));
        EXPECT_EQ(ProjectCompanyAddress(*first), QString::fromUtf8(c.address)) << c.country;
    }
    first->FindProperty(QStringLiteral("CompanyName"))->SetAsText(QStringLiteral("Pellam Fuels"));
    report.Build();
    const TProjectsReportTexts texts = report.Texts();
    EXPECT_EQ(texts.CompanyName, QStringLiteral("Pellam Fuels"));
    EXPECT_EQ(texts.CompanyAddress, QStringLiteral("1 Quay Road\r\nD02 Dublin"));
    EXPECT_EQ(texts.AppVersion, dm->VersionText());
    EXPECT_EQ(texts.Defaults, dm->Defaults()->Versions->Lastmodification);
    EXPECT_FALSE(texts.Defaults.isEmpty());
    EXPECT_FALSE(texts.Bioliquid);

    report.SetPeriod({.Specific = false, .FromYear = 2015, .ToYear = 2017});
    EXPECT_EQ(report.SuggestBaseName(), QStringLiteral("/data/projects report 2015 - 2017"));
    EXPECT_TRUE(TProjectsReport().SuggestBaseName().isEmpty());
}

} // namespace
