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
    int major = 0, minor = 0, build = 0;
    FileVersionNumbers(major, minor, build);
    EXPECT_FALSE(db->NeedsNewerProgram(major, minor));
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
// default carbon intensity the fuel chain gets when it stands alone. The total and
// every stage are published rounded (to 0.1 g/MJ, or to whole g/MJ for biomethane
// and the 2009 directive), hence the bound: half a unit of the total and of each
// stage (the 2009 wheat straw ethanol prints 3 + 7 + 2 and a total of 13).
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
            // a chain of process modules is checked against the directive in ShippedChainsTest
            if (modules[1] != QLatin1String("Generic"))
                continue;
            const double lhv = Number(fuels->ItemColumnText(key[0], QStringLiteral("FuelLHVperkg")));
            ASSERT_GT(lhv, 0.0);

            // the value sets apply only when every filter item is known to the version
            TFilterGUID filter{v->ItemGuidByIndex(QStringLiteral("Country"), 0),
                               v->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), key[0]),
                               v->ItemGuidByIndex(QStringLiteral("FeedstockType"), key[2]), QString(),
                               v->ItemGuidByIndex(QStringLiteral("ProcessType"), unknown)};
            TFilterIndices known{};
            EXPECT_TRUE(v->FilterIndices(filter, known));

            auto listed = [&](int process) {
                int found = -1;
                const bool any = red09->Find(v->Maps, QString(),
                                             {QStringLiteral("FeedstockType"), QStringLiteral("FuelTypeProduced"),
                                              QStringLiteral("ProcessType")},
                                             {key[2], key[0], process}, found) >= 0;
                EXPECT_TRUE(!any || red09->LineValue(found).Value == QStringLiteral("1"));
                return any;
            };
            auto aloneDefault = [&](const TFilterIndices &indices) {
                return v->ModuleValues(modules.first(), 1, 1)
                    ->PropByName(QStringLiteral("TotalContributionMJWhenAlone"))
                    ->DefaultFor(QStringLiteral("TotalContributionMJWhenAlone"), indices, 0);
            };
            // A pathway published for named processes only (2009 maize: a gas-fired
            // CHP plant in the Union) has no figure for any other process or origin:
            // its listed processes are checked, from a country that has them.
            const bool anyProcess = listed(unknown);
            int country = 0;
            if (!anyProcess) {
                int process = 0;
                while (process < processes->Count() && !listed(process))
                    ++process;
                ASSERT_LT(process, processes->Count());
                const int countries = v->Maps->MapByIdent(QStringLiteral("Country"))->Count();
                while (country < countries && aloneDefault({country, key[0], key[2], -1, process}).Value.isEmpty())
                    ++country;
                ASSERT_LT(country, countries);
            }

            double highest = -1e9;
            std::map<int, double> totals;
            for (int process = -1; process < processes->Count(); ++process) {
                SCOPED_TRACE("process " + std::to_string(process));
                const TFilterIndices indices{country, key[0], key[2], -1, process};
                const TDefaultTexts alone = aloneDefault(indices);
                // (a key without process matches the lines of any: a chain always names
                // one, "U/K" at the least)
                if (!anyProcess && process < 0)
                    continue;
                if (!anyProcess && !listed(process)) {
                    EXPECT_TRUE(alone.Value.isEmpty());
                    continue;
                }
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
                const bool whole =
                    total == std::round(total) || alone.Detail.startsWith(QLatin1String("published default total + "));
                const double bound = (whole ? 0.5 : 0.05) * double(modules.size());
                EXPECT_NEAR(perTonne / lhv, total, bound + 1e-9);
                totals[process] = total;
                highest = std::max(highest, total);
                ++checked;
            }
            if (anyProcess) {
                EXPECT_DOUBLE_EQ(totals[-1], highest);
                EXPECT_DOUBLE_EQ(totals[unknown], highest);
            }
        }
    }
    EXPECT_GT(checked, 100);
}

// Items the program recognises by GUID, by exact text or by a column value. A renamed
// or dropped item does not fail anywhere else: the feature behind it just goes quiet.
TEST_P(ShippedDefaults, EveryVersionHasTheItemsTheProgramRecognises)
{
    const bool irish = GetParam().oldestMethodology == 1;
    const struct
    {
        const char *list;
        const char *column; // "GUID", "Item" or a sub-column
        const char *value;
        bool ukOnly, irishOnly;
    } cases[] = {
        {"Country", "GUID", "D5D7B0CD-C954-4683-9C06-AB139AAF311D", false, false},
        {"FeedstockType", "GUID", "14664C91-AE75-4E52-81F0-BE54B6E02A2A", false, false},
        {"FeedstockType", "GUID", "06595B4A-030B-4673-ADE8-42AD39C41C97", false, false},
        {"FeedstockType", "Item", "Wet manure", false, false},
        {"FeedstockType", "code", "ELEC", false, false},
        {"PlantInOp", "GUID", "74C872DD-ECF0-4832-B927-2552CC5CB497", false, false},
        {"PlantInOp", "GUID", "DCFCF8F2-6282-46DB-98D7-1AD85233DAE1", false, false},
        {"PlantInOp", "GUID", "2B6BA6A0-6F59-4A7B-BBD7-F1DEE0587EDA", false, false},
        {"PlantInOp", "Item", "After 05/10/2015", false, false},
        {"LandUse301105", "GUID", "287F1CEB-E15C-47FD-A535-FB69CCC23098", true, false},
        {"LandUse301105", "GUID", "CBF98B3B-B3E5-4AAC-8300-A7A1D2554940", false, true},
        {"FuelTypeProduced", "GUID", "6431970E-35A6-4F45-AE42-09192C141CCF", false, false},
        {"FuelTypeProduced", "GUID", "6EE545B0-559B-42C1-A826-E6E9BD67C54B", false, false},
        {"FuelTypeProduced", "Item", "Hydrogen - RFNBO", false, false},
        {"FuelTypeProduced", "Item", "Liquid Hydrogen - RFNBO", false, false},
        {"FuelTypeProduced", "Item", "Compressed hydrogen - RFNBO", false, false},
        {"FuelTypeProduced", "Item", "Biomethane (gaseous)", false, false},
        {"FuelTypeProduced", "Item", "Biomethane (liquid)", false, false},
        {"FuelTypeProduced", "Item", "Biohydrogen", false, false},
        {"FuelTypeProduced", "Item", "Biodiesel HVO", false, false},
        {"Fueltype", "Item", "Hydrogen", false, false},
        {"ProcessType", "Item", "w/ c production on retail site", false, false},
    };
    auto db = LoadShipped(GetParam().name);
    for (int vi = 0; vi < db->Versions->Count(); ++vi) {
        TDefVersion *v = db->Versions->Version(vi);
        for (const auto &c : cases) {
            if ((c.ukOnly && irish) || (c.irishOnly && !irish))
                continue;
            SCOPED_TRACE(v->Ident.toStdString() + " " + c.list + " " + c.column + " " + c.value);
            TDefMap *map = v->Maps->MapByIdent(QLatin1String(c.list));
            ASSERT_NE(map, nullptr);
            const QString column = QLatin1String(c.column);
            int found = 0;
            for (int i = 0; i < map->Count(); ++i) {
                const QString text =
                    column == QLatin1String("GUID") ? map->ItemGuid(i) : map->ItemColumnText(i, column);
                found += text == QLatin1String(c.value);
            }
            EXPECT_EQ(found, 1);
        }
    }
}

// The carbon intensity divides by the fuel's heating value and a heating value of 0
// answers 0 g/MJ, a chain that passes every test. Only "other" fuels, whose figures
// the user enters, may leave them out.
TEST_P(ShippedDefaults, EveryFuelTypeHasItsPhysicalFigures)
{
    auto db = LoadShipped(GetParam().name);
    for (int vi = 0; vi < db->Versions->Count(); ++vi) {
        TDefVersion *v = db->Versions->Version(vi);
        TDefMap *fuels = v->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
        for (int i = 0; i < fuels->Count(); ++i) {
            SCOPED_TRACE(v->Ident.toStdString() + " " + fuels->ItemText(i, 0).toStdString());
            bool ok = false;
            const int bits = fuels->ItemColumnText(i, QStringLiteral("FuelTypeType")).toInt(&ok);
            ASSERT_TRUE(ok && bits >= 0);
            EXPECT_FALSE(fuels->ItemColumnText(i, QStringLiteral("code")).isEmpty());
            if (bits & 2)
                continue;
            EXPECT_GT(Number(fuels->ItemColumnText(i, QStringLiteral("FuelLHVperkg"))), 0.0);
            EXPECT_GT(Number(fuels->ItemColumnText(i, QStringLiteral("FuelProdTonnesPerm3"))), 0.0);
        }
        // the minimum-saving table is indexed by these codes: each exactly once
        TDefMap *plants = v->Maps->MapByIdent(QStringLiteral("PlantInOp"));
        std::map<QString, int> codes;
        for (int i = 0; i < plants->Count(); ++i)
            ++codes[plants->ItemColumnText(i, QStringLiteral("code"))];
        for (int code = 0; code <= 6; ++code)
            EXPECT_EQ(codes[QString::number(code)], 1) << "plant code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedDefaults,
                         ::testing::Values(ShippedFile{"defaults.xml", 0}, ShippedFile{"defaults.irish.xml", 1}),
                         [](const auto &info) {
                             return std::string(info.param.oldestMethodology == 0 ? "UK" : "Irish");
                         });

} // namespace
