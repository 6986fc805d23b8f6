// The defaults databases shipped in data/, read through the program's own loader:
// the program may use every version, each version starts a methodology period,
// the directive in force switches by date, and the default chains add up to the
// directive's published totals with the defaults the program will pick.

#include "DefaultsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct ShippedFile
{
    const char *name;
    int oldestMethodology;
};

std::unique_ptr<TDefDefaults> LoadShipped(const char *name)
{
    const QString path = QStringLiteral(TESSALY_SOURCE_DIR "/data/") + QLatin1String(name);
    auto db = std::make_unique<TDefDefaults>(path);
    db->LoadFromFile(path);
    return db;
}

double Number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return value;
}

void PrintTo(const ShippedFile &file, std::ostream *os)
{
    *os << file.name;
}

class ShippedDefaults : public ::testing::TestWithParam<ShippedFile>
{
};

TEST_P(ShippedDefaults, EveryVersionIsUsableAndStartsAMethodologyPeriod)
{
    auto db = LoadShipped(GetParam().name);
    ASSERT_GT(db->Versions->Count(), 0);
    EXPECT_FALSE(db->NeedsNewerProgram(TESSALY_VERSION_MAJOR, TESSALY_VERSION_MINOR));
    EXPECT_GT(db->Versions->LastModificationDate(), 0.0);
    EXPECT_TRUE(db->Versions->DefaultsURL.isEmpty());
    EXPECT_TRUE(db->Versions->UpgradeURL.isEmpty());

    // newest first, one version per period, down to the oldest period the scheme has
    const int count = db->Versions->Count();
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(db->Versions->Version(i)->Methodology(), 6 - i) << db->Versions->Version(i)->Ident.toStdString();
    EXPECT_EQ(db->Versions->Version(count - 1)->Methodology(), GetParam().oldestMethodology);
}

TEST_P(ShippedDefaults, ComparatorsFollowTheDirectiveInForce)
{
    auto db = LoadShipped(GetParam().name);
    const struct
    {
        double date;
        double comparator;
    } cases[] = {
        {Day(2012, 6, 1), 83.8},
        {Day(2020, 12, 31), 83.8},
        {Day(2021, 1, 1), 94.0},
        {Day(2024, 4, 15), 94.0},
    };
    for (const auto &c : cases) {
        TDefVersion *v = db->Versions->FindByDate(c.date);
        ASSERT_NE(v, nullptr);
        TDefMap *fuels = v->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
        ASSERT_GT(fuels->Count(), 0);
        for (int i = 0; i < fuels->Count(); ++i) {
            SCOPED_TRACE(v->Ident.toStdString() + " " + fuels->ItemText(i, 0).toStdString());
            const double comparator = Number(fuels->ItemColumnText(i, QStringLiteral("FossilCarbonIntensity")));
            EXPECT_DOUBLE_EQ(comparator, c.comparator);
            // the chain turns BiofuelCIMax back into the comparator by dividing by 0.65
            EXPECT_NEAR(Number(fuels->ItemColumnText(i, QStringLiteral("BiofuelCIMax"))) / 0.65, comparator, 0.01);
        }
    }
}

// For every template and every process a chain may declare (none, unknown, listed
// or not), the generic modules of the template get stage values whose sum is the
// default carbon intensity the fuel chain gets when it stands alone. That total is
// published rounded (to 0.1 g/MJ, or to whole g/MJ for biomethane), hence the bound.
// Biomethane's default adds compression at the filling station (a stage of its
// template) to the whole published total, so it keeps the whole-g/MJ bound.
// A chain whose process is not given or unknown must not get a lower default than
// any process it could have declared.
TEST_P(ShippedDefaults, DefaultChainsAddUpToThePublishedTotals)
{
    auto db = LoadShipped(GetParam().name);
    int checked = 0;
    for (int vi = 0; vi < db->Versions->Count(); ++vi) {
        TDefVersion *v = db->Versions->Version(vi);
        TDefMap *fuels = v->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
        TDefMap *processes = v->Maps->MapByIdent(QStringLiteral("ProcessType"));
        TDefLookup *red09 = v->Lookups->LookupByIdent(QStringLiteral("RED09Chain"));
        const int unknown = processes->IndexOfItemText(QStringLiteral("U/K"));
        ASSERT_GE(unknown, 0);
        ASSERT_GT(v->Chains->Lines.size(), 0);

        for (int line = 0; line < v->Chains->Lines.size(); ++line) {
            std::array<int, 4> key{};
            bool isRed09 = false;
            const QStringList modules =
                v->Chains->ChainTemplate(line, QStringLiteral(","), key, isRed09).split(QLatin1Char(','));
            SCOPED_TRACE(v->Ident.toStdString() + " " + v->Chains->Lines[line].toStdString());
            EXPECT_TRUE(isRed09);
            ASSERT_GE(modules.size(), 2);
            const double lhv = Number(fuels->ItemColumnText(key[0], QStringLiteral("FuelLHVperkg")));
            ASSERT_GT(lhv, 0.0);

            // the value sets apply only when every filter item is known to the version
            TFilterGUID filter{v->ItemGuidByIndex(QStringLiteral("Country"), 0),
                               v->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), key[0]),
                               v->ItemGuidByIndex(QStringLiteral("FeedstockType"), key[2]), QString(),
                               v->ItemGuidByIndex(QStringLiteral("ProcessType"), unknown)};
            TFilterIndices known{};
            EXPECT_TRUE(v->FilterIndices(filter, known));

            int found = -1;
            ASSERT_GE(red09->Find(v->Maps, QString(),
                                  {QStringLiteral("FeedstockType"), QStringLiteral("FuelTypeProduced"),
                                   QStringLiteral("ProcessType")},
                                  {key[2], key[0], unknown}, found),
                      0);
            EXPECT_EQ(red09->LineValue(found).Value, QStringLiteral("1"));

            double highest = -1e9;
            std::map<int, double> totals;
            for (int process = -1; process < processes->Count(); ++process) {
                SCOPED_TRACE("process " + std::to_string(process));
                const TFilterIndices indices{0, key[0], key[2], -1, process};
                const QString head = modules.first();
                const TDefaultTexts alone =
                    v->ModuleValues(head, 1, 1)
                        ->PropByName(QStringLiteral("TotalContributionMJWhenAlone"))
                        ->DefaultFor(QStringLiteral("TotalContributionMJWhenAlone"), indices, 0);
                ASSERT_FALSE(alone.Value.isEmpty());
                EXPECT_EQ(alone.Magnitude, QStringLiteral("C"));

                double perTonne = 0;
                for (int occurrence = 1; occurrence < modules.size(); ++occurrence) {
                    ASSERT_EQ(modules[occurrence], QStringLiteral("Generic"));
                    TDefValues *values = v->ModuleValues(QStringLiteral("Generic"), occurrence, 1);
                    auto cell = [&](const char *prop) {
                        const QString name = QLatin1String(prop);
                        return values->PropByName(name)->DefaultFor(name, indices, 0).Value;
                    };
                    EXPECT_EQ(cell("ShareOfEmissions"), QStringLiteral("1"));
                    EXPECT_EQ(cell("Efficiency"), QStringLiteral("1"));
                    perTonne += Number(cell("TotalEmissions"));
                }
                const double total = Number(alone.Value);
                const bool whole = total == std::round(total) ||
                                   alone.Detail.startsWith(QLatin1String("published default total + "));
                const double bound = whole ? 0.5 : 0.05;
                EXPECT_NEAR(perTonne / lhv, total, bound + 1e-9);
                totals[process] = total;
                highest = std::max(highest, total);
                ++checked;
            }
            EXPECT_DOUBLE_EQ(totals[-1], highest);
            EXPECT_DOUBLE_EQ(totals[unknown], highest);
        }
    }
    EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedDefaults,
                         ::testing::Values(ShippedFile{"defaults.xml", 0}, ShippedFile{"defaults.irish.xml", 1}),
                         [](const auto &info) {
                             return std::string(info.param.oldestMethodology == 0 ? "UK" : "Irish");
                         });

} // namespace
