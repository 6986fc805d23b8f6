// The default chains of the shipped databases, built as the program builds
// them: a project of the file's scheme, a month dated in the newest and in
// the oldest version, every chain template inserted with its key and its
// modules linked in order, the month's defaults applied, then computed with
// the real fuel chain and generic module classes.
//
// The published figures come from the source tables in data/source, not from
// the generated files, so a fault of the generator shows here as well.

#include "FakeUserInterface.h"
#include "TestSupport.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uElemGeneric.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

const QString SourceFolder = QStringLiteral(TESSALY_SOURCE_DIR "/data/source/");

// ---------------------------------------------------------------------------
// The source tables

using TRow = std::map<QString, QString>;

// One CSV line; double quotes group, "" is a quote.
QStringList CsvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += line[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QList<TRow> ReadTable(const QString &relativePath)
{
    QFile file(SourceFolder + relativePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<TRow> rows;
    if (lines.isEmpty())
        return rows;
    const QStringList header = CsvFields(lines.first().trimmed());
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = CsvFields(lines[i].trimmed());
        TRow row;
        for (int c = 0; c < header.size(); ++c)
            row[header[c]] = c < fields.size() ? fields[c] : QString();
        rows << row;
    }
    return rows;
}

// A published figure and the half unit of its last digit: the directive
// rounds every figure it prints.
struct TFigure
{
    double value = 0;
    double halfUnit = 0.5;
};

TFigure Figure(const QString &text)
{
    TFigure f;
    bool ok = false;
    f.value = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    const int point = text.indexOf(QLatin1Char('.'));
    f.halfUnit = point < 0 ? 0.5 : 0.5 * std::pow(10.0, -(text.size() - point - 1));
    return f;
}

// A default pathway of the directive with its published figures.
struct TPathway
{
    QString fuel, process, label;
    QStringList feedstocks;
    QList<TFigure> stages;
    TFigure total; // with any stage the published total leaves out
    bool hasSaving = false;
    TFigure saving; // % of the comparator, where the directive prints it
};

class TPublished
{
public:
    TPublished()
    {
        for (const QString &name : {QStringLiteral("FuelTypeProduced"), QStringLiteral("FeedstockType"),
                                    QStringLiteral("ProcessType")})
            for (const TRow &row : ReadTable(QStringLiteral("lists/") + name + QStringLiteral(".csv")))
                m_guids[name][row.at(QStringLiteral("key"))] = row.at(QStringLiteral("guid"));
        for (const TRow &row : ReadTable(QStringLiteral("versions.csv")))
            m_regimes[row.at(QStringLiteral("ident"))] = row.at(QStringLiteral("regime"));
        for (const TRow &p : ReadTable(QStringLiteral("pathways.csv")))
            m_pathways[p.at(QStringLiteral("regime"))] << Read(p);
    }

    QString Guid(const char *list, const QString &key) const
    {
        const auto &keys = m_guids.at(QLatin1String(list));
        const auto it = keys.find(key);
        return it == keys.end() ? QString() : it->second;
    }
    QString Regime(const QString &ident) const
    {
        const auto it = m_regimes.find(ident);
        return it == m_regimes.end() ? QString() : it->second;
    }
    QList<TPathway> Pathways(const QString &regime) const
    {
        const auto it = m_pathways.find(regime);
        return it == m_pathways.end() ? QList<TPathway>() : it->second;
    }

private:
    TPathway Read(const TRow &p)
    {
        const QString file = p.at(QStringLiteral("data"));
        auto &rows = m_red[file];
        if (rows.isEmpty())
            rows = ReadTable(QStringLiteral("red/") + file);
        const QString pathway = p.at(QStringLiteral("pathway"));
        const QString technology = p.at(QStringLiteral("technology"));
        auto value = [&](const QString &component, bool &found) {
            for (const TRow &r : rows) {
                const bool biomethane = r.count(QStringLiteral("technology")) > 0;
                const bool same =
                    biomethane ? r.at(QStringLiteral("feedstock")) == pathway &&
                                     r.at(QStringLiteral("technology")) == technology
                               : r.at(QStringLiteral("pathway")) == pathway;
                if (same && r.at(QStringLiteral("component")) == component) {
                    found = true;
                    return Figure(r.at(biomethane ? QStringLiteral("value") : QStringLiteral("value_gco2eq_per_mj")));
                }
            }
            found = false;
            return TFigure{};
        };
        TPathway out;
        out.fuel = p.at(QStringLiteral("fuel"));
        out.process = p.at(QStringLiteral("process"));
        out.feedstocks = p.at(QStringLiteral("feedstock")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        out.label = pathway + (technology.isEmpty() ? QString() : QStringLiteral(", ") + technology);
        bool found = false;
        for (const QString &stage : p.at(QStringLiteral("stages")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            out.stages << value(stage, found);
            EXPECT_TRUE(found) << out.label.toStdString() << " " << stage.toStdString();
        }
        // The biomethane totals leave out compression at the filling station;
        // the table names it beside the total, and the chain includes it. Being
        // a stage too, its rounding is counted with the stages.
        const QStringList parts = p.at(QStringLiteral("total")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            const TFigure figure = value(parts[i], found);
            EXPECT_TRUE(found) << out.label.toStdString() << " " << parts[i].toStdString();
            out.total.value += figure.value;
            if (i == 0)
                out.total.halfUnit = figure.halfUnit;
        }
        EXPECT_FALSE(parts.isEmpty()) << out.label.toStdString();
        out.saving = value(QStringLiteral("saving_pct_default"), out.hasSaving);
        return out;
    }

    std::map<QString, std::map<QString, QString>> m_guids;
    std::map<QString, QString> m_regimes;
    std::map<QString, QList<TPathway>> m_pathways;
    std::map<QString, QList<TRow>> m_red;
};

// ---------------------------------------------------------------------------
// The chains

struct TShippedFile
{
    const char *name;
    TSchemeType scheme;
    TCompanyType companyType;
};

void PrintTo(const TShippedFile &file, std::ostream *os)
{
    *os << file.name;
}

// A chain as the program inserts a default chain into a month.
struct TBuiltChain
{
    TElemFuelChain *head = nullptr;
    QList<TElement *> modules;
    std::array<int, 4> key{};
};

class ShippedChains : public ::testing::TestWithParam<TShippedFile>
{
protected:
    void SetUp() override
    {
        m_saved = TClassRegistry::Global();
        RegisterProjectElementClasses();
        RegisterFuelChainClasses();
        RegisterGenericClasses();

        ASSERT_TRUE(dir.isValid());
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {QStringLiteral(TESSALY_SOURCE_DIR "/data")};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        ASSERT_EQ(dmMarlo(), dm.get());

        project.reset(CreateElement<TElemProject>(nullptr));
        project->CompanyTypeProp()->SetAsInteger(GetParam().companyType);
        project->SetScheme(GetParam().scheme);
        dm->SetOpenProject(project->AsOpenProject());
        dm->LoadDefaults(GetParam().scheme);
        ASSERT_NE(dm->Defaults(), nullptr);
        ASSERT_GT(dm->Defaults()->Versions->Count(), 1);
    }
    void TearDown() override
    {
        project.reset();
        dm.reset();
        TClassRegistry::Global() = m_saved;
    }

    TDefVersion *Newest() const { return dm->Defaults()->Versions->Version(0); }
    TDefVersion *Oldest() const
    {
        return dm->Defaults()->Versions->Version(dm->Defaults()->Versions->Count() - 1);
    }

    // A month of the project whose defaults version in force is `version`.
    TElemMonth *MonthIn(TDefVersion *version)
    {
        const int from = version->Ident.left(4).toInt();
        for (int y = from; y <= from + 1; ++y) {
            auto *year = CreateElement<TElemYear>(project.get());
            year->SetYearCode(y * 10);
            for (int period = 0; period < 13; ++period) {
                auto *month = CreateElement<TElemMonth>(year);
                month->CaptionProp()->SetAsText(QString::number(period));
                if (month->StartDate().isValid() && month->DefaultsVersion() == version)
                    return month;
                delete month;
            }
            delete year;
        }
        ADD_FAILURE() << "no month in " << version->Ident.toStdString();
        return nullptr;
    }

    // Template `line` of the month's version inserted into the month: each
    // module created with its defaults, the fuel chain given the template's
    // fuel type, country, feedstock and process where the key names one,
    // each module linked below the one before; then the month's defaults.
    TBuiltChain Insert(TElemMonth *month, int line)
    {
        TBuiltChain chain;
        TDefChains *chains = month->DefaultsVersion()->Chains;
        bool red09 = false;
        const QStringList names = chains->ChainTemplate(line, QStringLiteral(","), chain.key, red09).split(',');
        TElement *previous = nullptr;
        for (const QString &name : names) {
            const TElementClass *cls = TClassRegistry::Global().ElementClassByTag(name);
            EXPECT_TRUE(cls && cls->CreateElement) << name.toStdString();
            if (!cls || !cls->CreateElement)
                return chain;
            TElement *element = cls->CreateElement(month, dmForce);
            if (auto *head = dynamic_cast<TElemFuelChain *>(element)) {
                chain.head = head;
                const std::array<TVYKList *, 4> keyed{head->FuelTypeProduced, head->CountryOrigin,
                                                      head->FeedstockType, head->ProcessType};
                for (int k = 0; k < 4; ++k) {
                    if (chain.key[k] >= 0 && keyed[k]->ItemIndex() != chain.key[k])
                        keyed[k]->SelectItemIndex(chain.key[k]);
                }
            } else {
                chain.modules << element;
            }
            if (previous) {
                EXPECT_TRUE(previous->LinkTo(element)) << name.toStdString();
            }
            previous = element;
        }
        month->ApplyDefaults(false);
        return chain;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;
    std::unique_ptr<TElemProject> project;
    TPublished published;

private:
    TClassRegistry m_saved;
};

// Every property for which the module's value set has an entry must find a
// cell for the chain's key: a missing cell leaves the value at 0 and the
// chain quietly short of a stage.
void ExpectDefaultsFound(TElement *element)
{
    for (int i = 0; i < element->PropertyCount(); ++i) {
        TVYKProperty *p = element->Property(i);
        // asking adds an empty entry for a property the set does not name
        TDefProperty *entry = p->DefaultsEntry();
        if (!entry || entry->LineCount() == 0)
            continue;
        QString text;
        EXPECT_TRUE(p->DefaultFromDatabase(text) && !text.isEmpty())
            << element->ElementType().toStdString() << "." << p->Name().toStdString();
    }
}

// The questions a chain leaves to the user; every other warning means data
// the defaults should have supplied.
bool IsUserQuestion(const TVYKProperty *p)
{
    for (const char *name : {"PlantInOp", "SoilCarbonAccumulation", "VoluntaryScheme1"})
        if (p->Name() == QLatin1String(name))
            return true;
    return false;
}

void ExpectNoWarnings(TElement *element)
{
    for (int i = 0; i < element->PropertyCount(); ++i) {
        TVYKProperty *p = element->Property(i);
        if (!IsUserQuestion(p)) {
            EXPECT_FALSE(p->ShowsWarning()) << element->ElementType().toStdString() << "." << p->Name().toStdString()
                                            << ": " << p->Warning().toStdString();
        }
    }
}

TEST_P(ShippedChains, EveryTemplateOfTheNewestAndOldestVersionComputes)
{
    for (TDefVersion *version : {Newest(), Oldest()}) {
        SCOPED_TRACE(version->Ident.toStdString());
        TElemMonth *month = MonthIn(version);
        ASSERT_NE(month, nullptr);
        ASSERT_GT(version->Chains->Lines.size(), 0);
        for (int line = 0; line < version->Chains->Lines.size(); ++line) {
            SCOPED_TRACE(version->Chains->Lines[line].toStdString());
            const TBuiltChain chain = Insert(month, line);
            ASSERT_NE(chain.head, nullptr);
            ASSERT_FALSE(chain.modules.isEmpty());
            EXPECT_EQ(chain.head->FuelTypeProduced->ItemIndex(), chain.key[0]);
            EXPECT_EQ(chain.head->FeedstockType->ItemIndex(), chain.key[2]);

            EXPECT_TRUE(chain.head->IsComputable()) << chain.head->NotComputableReason().toStdString();
            const double ci = double(chain.head->CarbonIntensity());
            const double saving = double(chain.head->GHGSaving());
            EXPECT_TRUE(std::isfinite(ci));
            EXPECT_TRUE(std::isfinite(saving));
            EXPECT_NE(ci, 0.0);
            EXPECT_LT(saving, 1.0 + 1e-9);

            TREDResults results;
            chain.head->GetREDResults(chain.head->Methodology(), results);
            EXPECT_TRUE(results.Computable) << results.NotComputable.toStdString();
            EXPECT_DOUBLE_EQ(double(results.ChainCI), ci);

            ExpectDefaultsFound(chain.head);
            ExpectNoWarnings(chain.head);
            for (TElement *module : chain.modules) {
                ExpectDefaultsFound(module);
                ExpectNoWarnings(module);
                EXPECT_TRUE(std::isfinite(double(module->Contribution())));
            }
        }
    }
}

// From methodology index 2 on the chain adds its contributions unrounded, so
// a chain of generic modules holding the published stages gives their sum to
// floating-point accuracy. Below index 2 every contribution is rounded to a
// whole kg CO2e per tonne of fuel: up to half a kg per stage.
double StageTolerance(int methodology, int stages, double lhv)
{
    return methodology >= 2 ? 1e-9 : stages * 0.5 / lhv + 1e-9;
}

double Sum(const QList<TFigure> &figures, double TFigure::*member)
{
    double sum = 0;
    for (const TFigure &f : figures)
        sum += f.*member;
    return sum;
}

// For each pathway of the directive in force, the chain built from its
// template with the pathway's process gives the published stages exactly (up
// to the rounding of contributions) and the published total within the
// rounding of the printed figures: the directive prints the total and every
// stage rounded to its last digit (whole g/MJ for the 2009 directive and the
// biomethane totals, 0.1 g/MJ otherwise), so the sum of the printed stages may
// lie off the printed total by half a unit of the total plus half a unit per
// stage. For biomethane that total is the published one plus compression at
// the filling station, which the published total leaves out but the printed
// saving counts; so the saving must come out as printed too. A chain whose
// process is not given gets the directive's figure for an unspecified
// process, else its most conservative one.
TEST_P(ShippedChains, DefaultChainsGiveThePublishedTotals)
{
    for (TDefVersion *version : {Newest(), Oldest()}) {
        SCOPED_TRACE(version->Ident.toStdString());
        const QList<TPathway> pathways = published.Pathways(published.Regime(version->Ident));
        ASSERT_FALSE(pathways.isEmpty());
        TElemMonth *month = MonthIn(version);
        ASSERT_NE(month, nullptr);
        auto index = [&](const char *list, const QString &key) {
            const QString guid = published.Guid(list, key);
            TDefMap *map = version->Maps->MapByIdent(QLatin1String(list));
            for (int i = 0; i < map->Count(); ++i)
                if (!guid.isEmpty() && map->ItemGuid(i).compare(guid, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        auto templateLine = [&](int fuel, int feedstock) {
            for (int line = 0; line < version->Chains->Lines.size(); ++line) {
                std::array<int, 4> key{};
                bool red09 = false;
                version->Chains->ChainTemplate(line, QStringLiteral(","), key, red09);
                if (key[0] == fuel && key[2] == feedstock)
                    return line;
            }
            return -1;
        };

        int checked = 0;
        // fuel and feedstock -> the figures a chain without process must get
        std::map<std::pair<int, int>, TPathway> unspecified;
        for (const TPathway &p : pathways) {
            SCOPED_TRACE(p.label.toStdString());
            const int fuel = index("FuelTypeProduced", p.fuel);
            ASSERT_GE(fuel, 0) << p.fuel.toStdString();
            for (const QString &feedstockKey : p.feedstocks) {
                const int feedstock = index("FeedstockType", feedstockKey);
                if (feedstock < 0)
                    continue; // a feedstock of the other scheme's file
                const int line = templateLine(fuel, feedstock);
                ASSERT_GE(line, 0) << "no chain template for " << feedstockKey.toStdString();
                auto notSpecified = [](const TPathway &q) {
                    return q.process == QLatin1String("*") || q.process == QLatin1String("NS");
                };
                auto &fallback = unspecified[{fuel, feedstock}];
                if (notSpecified(p) || fallback.label.isEmpty() ||
                    (!notSpecified(fallback) && p.total.value > fallback.total.value))
                    fallback = p;

                const TBuiltChain chain = Insert(month, line);
                ASSERT_NE(chain.head, nullptr);
                if (p.process != QLatin1String("*")) {
                    const int process = index("ProcessType", p.process);
                    ASSERT_GE(process, 0) << p.process.toStdString();
                    chain.head->ProcessType->SelectItemIndex(process);
                    month->ApplyDefaults(false);
                }
                ASSERT_EQ(chain.modules.size(), p.stages.size());

                const double ci = double(chain.head->CarbonIntensity());
                const double lhv = double(chain.head->FuelLHVPerKg());
                const double rounding = StageTolerance(chain.head->Methodology(), p.stages.size(), lhv);
                EXPECT_NEAR(ci, Sum(p.stages, &TFigure::value), rounding);
                EXPECT_NEAR(ci, p.total.value, p.total.halfUnit + Sum(p.stages, &TFigure::halfUnit) + rounding);

                // The printed biomethane savings count compression at the filling
                // station, so a default chain must give them as printed: a chain
                // short of that stage would claim about 5 points too much.
                if (p.hasSaving) {
                    const double comparator = double(chain.head->FossilComparator());
                    const double saving = 100 * double(chain.head->GHGSaving());
                    EXPECT_NEAR(saving, p.saving.value,
                                p.saving.halfUnit + 100 * (Sum(p.stages, &TFigure::halfUnit) + rounding) / comparator);
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 15);

        for (const auto &[fuelAndFeedstock, p] : unspecified) {
            SCOPED_TRACE("process not given: " + p.label.toStdString());
            const TBuiltChain chain = Insert(month, templateLine(fuelAndFeedstock.first, fuelAndFeedstock.second));
            ASSERT_NE(chain.head, nullptr);
            const double rounding =
                StageTolerance(chain.head->Methodology(), p.stages.size(), double(chain.head->FuelLHVPerKg()));
            EXPECT_NEAR(double(chain.head->CarbonIntensity()), Sum(p.stages, &TFigure::value), rounding);
        }
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Files, ShippedChains,
                         ::testing::Values(TShippedFile{"defaults.xml", stUK, ctRenewableSupplier},
                                           TShippedFile{"defaults.irish.xml", stIrish, ctIrishSupplier}),
                         [](const auto &info) { return std::string(info.param.scheme == stUK ? "UK" : "Irish"); });
