// A UK project and an Irish project read and computed side by side: each
// reads its own scheme, company type, calendar and defaults from its own
// root, whichever of them is open in the data module, and gives what it
// gives when it is open alone.

#include "FakeUserInterface.h"
#include "ReportProjectBuilders.h"
#include "TestSupport.h"
#include "uChainInsertion.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uModuleClasses.h"
#include "uProjectsReport.h"
#include "uReportMonthlyCSV.h"
#include "udmMarlo.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <vector>

namespace {

constexpr int YearCode = 20200;
constexpr int Period = 3;

// What a project gives: its chains' figures (exact), the units of a gas
// quantity, its year's title, the monthly file of its month and the period
// its summary covers.
struct TReading
{
    std::vector<long double> Figures; // compared number by number

    QStringList GasUnits;
    QString YearTitle;
    QByteArray MonthlyFile;
    QString PeriodCovered;
    QString DefaultsFile;

    bool operator==(const TReading &) const = default;
};

void PrintTo(const TReading &r, std::ostream *os)
{
    *os << r.Figures.size() << " figures, units " << r.GasUnits.join(u' ').toStdString() << ", \""
        << r.YearTitle.toStdString() << "\", " << r.MonthlyFile.size() << " bytes, \"" << r.PeriodCovered.toStdString()
        << "\", defaults " << r.DefaultsFile.toStdString();
}

struct TSchemeCase
{
    const char *name;
    TSchemeType scheme;
    TCompanyType company;
};

const TSchemeCase kUK{"UK", stUK, ctRenewableSupplier};
const TSchemeCase kIrish{"Irish", stIrish, ctIrishSupplier};

class BrowsingUI : public FakeUserInterface
{
public:
    QString AskOpenProjectFile() override { return fileToOpen; }
    QString fileToOpen;
};

class ProjectsSideBySide : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterAllElementClasses(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {QStringLiteral(TESSALY_SOURCE_DIR "/data")};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        ASSERT_EQ(dmMarlo(), dm.get());
        ukFile = MakeFile(kUK);
        irishFile = MakeFile(kIrish);
    }

    void TearDown() override
    {
        dm.reset();
        QLocale::setDefault(saved);
    }

    // A project of the case's scheme, made while no project is open: a
    // month holding the first default chain of its defaults and a gas chain.
    QString MakeFile(const TSchemeCase &c)
    {
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
        project->CompanyTypeProp()->SetAsInteger(c.company);
        project->SetScheme(c.scheme);
        TElemMonth *month = testsupport::Month(project.get(), YearCode, Period);
        TDefVersion *version = month->DefaultsVersion();
        EXPECT_NE(version, nullptr);
        if (!version)
            return {};
        std::array<int, 4> key{-1, -1, -1, -1};
        bool red09 = false;
        const QString names = version->Chains->ChainTemplate(0, QStringLiteral(","), key, red09);
        InsertChainElements(month, names.split(u','),
                            {.FuelType = key[0], .Process = key[3], .Feedstock = key[2], .Country = key[1]}, {});
        // In a month of its own: without data it has no result, and the
        // monthly file would not be written.
        TElemMonth *next = testsupport::Month(project.get(), YearCode, Period + 1);
        auto *gas = CreateElement<TElemFuelChain2>(next);
        gas->InternalBatch->SetAsText(QStringLiteral("gas"));
        month->ApplyDefaults(false);
        next->ApplyDefaults(false);
        const QString path = dir.filePath(QLatin1String(c.name) + QStringLiteral(".ruq"));
        project->SaveToFile(path);
        return path;
    }

    static TReading Read(TElemProject &project, const QString &fileName)
    {
        TReading r;
        TElemMonth *month = project.MonthByCode(YearCode, Period);
        EXPECT_NE(month, nullptr);
        if (!month)
            return r;
        QList<TElement *> chains;
        month->CollectFuelChains(chains);
        if (TElemMonth *next = project.MonthByCode(YearCode, Period + 1))
            next->CollectFuelChains(chains);
        for (TElement *element : std::as_const(chains)) {
            auto *chain = dynamic_cast<TElemFuelChain *>(element);
            if (auto *gas = dynamic_cast<TElemFuelChain2 *>(element))
                r.GasUnits = gas->FuelQuantity->Unit()->UnitNames();
            else if (chain && chain->IsComputable())
                r.Figures.insert(r.Figures.end(),
                                 {chain->CarbonIntensity(), chain->GHGSaving(), chain->MaximumCarbonIntensity()});
        }
        r.YearTitle = TElemYear::YearTitle(2011.5, month);
        if (const TDefDefaults *defaults = project.Defaults())
            r.DefaultsFile = QFileInfo(defaults->FileName).fileName();

        TMonthlyCSVReport csv(YearCode, Period);
        csv.AddProjectFile(fileName, &project);
        csv.BuildRows();
        r.MonthlyFile = csv.FileContents();
        TProjectsReport summary;
        summary.Projects().AddProjectFile(fileName, &project);
        summary.Build();
        r.PeriodCovered = summary.Texts().PeriodCovered;
        return r;
    }

    // Opened alone, as the program opens a file.
    TReading ReadAlone(const QString &fileName)
    {
        EXPECT_EQ(dm->OpenProject(fileName), TdmMarlo::TOpenResult::Opened);
        return Read(*dm->Project(), fileName);
    }

    // Browsed from the open project, with the file open left open.
    std::unique_ptr<TElemProject> Browse(const QString &fileName)
    {
        ui.fileToOpen = fileName;
        return dm->BrowseProject();
    }

    QTemporaryDir dir;
    QLocale saved;
    BrowsingUI ui;
    std::unique_ptr<TdmMarlo> dm;
    QString ukFile;
    QString irishFile;
};

TEST_F(ProjectsSideBySide, EachProjectReadsItsOwnSchemeWhicheverIsOpen)
{
    const TReading ukAlone = ReadAlone(ukFile);
    const TReading irishAlone = ReadAlone(irishFile);
    // The two schemes differ in every part read but the first chain's
    // figures, so that a project read under the other's scheme shows.
    ASSERT_FALSE(ukAlone.Figures.empty());
    ASSERT_FALSE(irishAlone.Figures.empty());
    EXPECT_TRUE(irishAlone.GasUnits.contains(QStringLiteral("Nm³"))) << irishAlone.GasUnits.join(u' ').toStdString();
    EXPECT_FALSE(ukAlone.GasUnits.contains(QStringLiteral("Nm³")));
    EXPECT_NE(ukAlone.YearTitle, irishAlone.YearTitle);
    EXPECT_NE(ukAlone.MonthlyFile.left(ukAlone.MonthlyFile.indexOf('\n')),
              irishAlone.MonthlyFile.left(irishAlone.MonthlyFile.indexOf('\n')));
    EXPECT_EQ(ukAlone.DefaultsFile, QStringLiteral("defaults.xml"));
    EXPECT_EQ(irishAlone.DefaultsFile, QStringLiteral("defaults.irish.xml"));

    const struct
    {
        const char *name;
        QString open, browsed;
        const TReading &openAlone, &browsedAlone;
        TSchemeType openScheme;
    } cases[] = {
        {"UK open, Irish browsed", ukFile, irishFile, ukAlone, irishAlone, stUK},
        {"Irish open, UK browsed", irishFile, ukFile, irishAlone, ukAlone, stIrish},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dm->OpenProject(c.open), TdmMarlo::TOpenResult::Opened);
        const std::unique_ptr<TElemProject> browsed = Browse(c.browsed);
        ASSERT_NE(browsed, nullptr);
        // Nobody swapped the project in force.
        EXPECT_EQ(dm->SchemeType(), c.openScheme);
        const TReading b = Read(*browsed, c.browsed);
        EXPECT_EQ(Read(*browsed, c.browsed), c.browsedAlone);
        EXPECT_EQ(Read(*dm->Project(), c.open), c.openAlone);
        EXPECT_EQ(dm->SchemeType(), c.openScheme);
    }
}

// The multi-project reports list files they load themselves, beside the open
// project: each file is computed under its own scheme.
TEST_F(ProjectsSideBySide, ReportsLoadEachListedFileUnderItsOwnScheme)
{
    const TReading irishAlone = ReadAlone(irishFile);
    ASSERT_EQ(dm->OpenProject(ukFile), TdmMarlo::TOpenResult::Opened);

    TMonthlyCSVReport csv(YearCode, Period);
    ASSERT_TRUE(csv.AddProjectFile(irishFile));
    ASSERT_NE(csv.Project(0).Project, nullptr);
    EXPECT_TRUE(csv.BuildRows().HasChains);
    EXPECT_EQ(csv.Scheme(), stIrish);
    EXPECT_EQ(csv.FileContents(), irishAlone.MonthlyFile);

    TProjectsReport summary;
    ASSERT_TRUE(summary.Projects().AddProjectFile(irishFile));
    summary.Build();
    EXPECT_EQ(summary.Texts().PeriodCovered, irishAlone.PeriodCovered);
    EXPECT_EQ(summary.Texts().Defaults, dm->DefaultsOfScheme(stIrish)->Versions->Lastmodification);
    EXPECT_EQ(dm->SchemeType(), stUK);
}

} // namespace
