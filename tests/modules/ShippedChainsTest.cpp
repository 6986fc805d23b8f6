// The default chains of the shipped databases, built as the program builds
// them: a project of the file's scheme, a month dated in the newest and in
// the oldest version, every chain template inserted with its key and its
// modules linked in order, the month's defaults applied, then computed with
// the real fuel chain and generic module classes.
//
// The published figures come from the source tables in data/source, not from
// the generated files, so a fault of the generator shows here as well.

#include "DataModuleTestSupport.h"
#include "TestSupport.h"
#include "uDefaults.h"
#include "uElemConversion.h"
#include "uElemCropProduction.h"
#include "uElemFuelChain.h"
#include "uElemFuelChain1.h"
#include "uElemGeneric.h"
#include "uvykFertiliser.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    QString chain;  // the real-module template that reproduces it, if any
    QString origin; // "EU": the directive's figure is for Community production only
    QString note;   // why a pathway stays on generic stages
    QString data;
    std::array<double, 3> calc{}; // the harmonised calculation's eec, ep, etd
    bool hasCalc = false;
    TFigure epTypical;
};

// A real-module template: its process modules and the stage each counts in.
struct TTemplate
{
    QStringList modules;
    QStringList stages;
};

class TPublished
{
public:
    TPublished()
    {
        for (const char *name :
             {"FuelTypeProduced", "FeedstockType", "ProcessType", "Country", "FertType", "LandUse301105",
              "R09LULandUse", "R09LUClimateRegion", "R09LUSoilType", "R09LUCropManagement", "R09LUCropInput"})
            for (const TRow &row : ReadTable(QStringLiteral("lists/") + name + QStringLiteral(".csv")))
                m_guids[name][row.at(QStringLiteral("key"))] = row.at(QStringLiteral("guid"));
        for (const TRow &row : ReadTable(QStringLiteral("versions.csv")))
            m_regimes[row.at(QStringLiteral("ident"))] = row.at(QStringLiteral("regime"));
        m_all = ReadTable(QStringLiteral("pathways.csv"));
        for (const TRow &p : m_all)
            m_pathways[p.at(QStringLiteral("regime"))] << Read(p);
        for (const TRow &row : ReadTable(QStringLiteral("chains.csv"))) {
            TTemplate &t = m_templates[row.at(QStringLiteral("key"))];
            for (const QString &item : row.at(QStringLiteral("modules")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                t.modules << item.section(QLatin1Char(':'), 0, 0);
                t.stages << item.section(QLatin1Char(':'), 1, 1);
            }
        }
    }

    const TTemplate *Template(const QString &key) const
    {
        const auto it = m_templates.find(key);
        return it == m_templates.end() ? nullptr : &it->second;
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

    // Every pathway the directives print default values for, once: its data
    // file, its label and, in the biomethane table, its technology.
    struct TPrinted
    {
        QString data, pathway, technology;
    };
    QList<TPrinted> Printed() const
    {
        QList<TPrinted> out;
        for (const char *file :
             {"red2009_disaggregated.csv", "red2018_disaggregated.csv", "red2018_annexVI_biomethane.csv"}) {
            for (const TRow &r : ReadTable(QStringLiteral("red/") + QLatin1String(file))) {
                const bool biomethane = r.count(QStringLiteral("technology")) > 0;
                const TPrinted p{QLatin1String(file),
                                 r.at(biomethane ? QStringLiteral("feedstock") : QStringLiteral("pathway")),
                                 biomethane ? r.at(QStringLiteral("technology")) : QString()};
                if (std::none_of(out.cbegin(), out.cend(), [&p](const TPrinted &q) {
                        return q.data == p.data && q.pathway == p.pathway && q.technology == p.technology;
                    }))
                    out << p;
            }
        }
        return out;
    }
    // The pathway table's row of a printed pathway; nullptr when it has none.
    const TRow *RowOf(const TPrinted &p) const
    {
        for (const TRow &row : m_all)
            if (row.at(QStringLiteral("data")) == p.data && row.at(QStringLiteral("pathway")) == p.pathway &&
                row.at(QStringLiteral("technology")) == p.technology)
                return &row;
        return nullptr;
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
        auto value = [&](QString component, bool &found) {
            QString lender = pathway;
            // "component@KEY": the figure printed for the same step of the
            // feedstock KEY, which the pathway shares
            if (component.contains(QLatin1Char('@'))) {
                const QString key = component.section(QLatin1Char('@'), 1);
                component = component.section(QLatin1Char('@'), 0, 0);
                for (const TRow &q : m_all)
                    if (q.at(QStringLiteral("regime")) == p.at(QStringLiteral("regime")) &&
                        q.at(QStringLiteral("fuel")) == p.at(QStringLiteral("fuel")) &&
                        q.at(QStringLiteral("process")) == p.at(QStringLiteral("process")) &&
                        q.at(QStringLiteral("feedstock")) == key)
                        lender = q.at(QStringLiteral("pathway"));
            }
            for (const TRow &r : rows) {
                const bool biomethane = r.count(QStringLiteral("technology")) > 0;
                const bool same = biomethane ? r.at(QStringLiteral("feedstock")) == lender &&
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
        const auto column = [&p](const char *name) {
            const auto it = p.find(QLatin1String(name));
            return it == p.end() ? QString() : it->second;
        };
        out.chain = column("chain");
        out.origin = column("origin");
        out.note = column("note");
        out.data = file;
        const QStringList calc = column("calc").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        out.hasCalc = calc.size() == 3;
        for (int i = 0; out.hasCalc && i < 3; ++i)
            out.calc[size_t(i)] = calc[i].toDouble();
        if (!out.chain.isEmpty())
            out.epTypical = value(QStringLiteral("ep_typical"), found);
        return out;
    }

    std::map<QString, std::map<QString, QString>> m_guids;
    std::map<QString, QString> m_regimes;
    std::map<QString, QList<TPathway>> m_pathways;
    std::map<QString, QList<TRow>> m_red;
    std::map<QString, TTemplate> m_templates;
    QList<TRow> m_all;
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

class ShippedChains : public moduletest::DataModuleTest<::testing::TestWithParam<TShippedFile>>
{
protected:
    ShippedChains() : DataModuleTest(QStringLiteral(TESSALY_SOURCE_DIR "/data")) {}

    void SetUp() override
    {
        DataModuleTest::SetUp();
        project->CompanyTypeProp()->SetAsInteger(GetParam().companyType);
        project->SetScheme(GetParam().scheme);
        dm->LoadDefaults(GetParam().scheme);
        ASSERT_NE(dm->Defaults(), nullptr);
        ASSERT_GT(dm->Defaults()->Versions->Count(), 1);
    }
    TDefVersion *Newest() const { return dm->Defaults()->Versions->Version(0); }
    TDefVersion *Oldest() const { return dm->Defaults()->Versions->Version(dm->Defaults()->Versions->Count() - 1); }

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
                const std::array<TVYKList *, 4> keyed{head->FuelTypeProduced, head->CountryOrigin, head->FeedstockType,
                                                      head->ProcessType};
                for (int k = 0; k < 4; ++k) {
                    if (chain.key[k] >= 0 && keyed[k]->ItemIndex() != chain.key[k])
                        keyed[k]->SelectItemIndex(chain.key[k]);
                }
                GiveTheOriginTheDefaultsNeed(head, month->DefaultsVersion());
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

    // A pathway the directive gives for Community production only has its
    // defaults for a member state of the European Union: the chain comes from
    // France.
    void GiveTheOriginTheDefaultsNeed(TElemFuelChain *head, TDefVersion *version)
    {
        for (const TPathway &p : published.Pathways(published.Regime(version->Ident))) {
            if (p.origin != QLatin1String("EU") ||
                !SameItem(head->FuelTypeProduced, published.Guid("FuelTypeProduced", p.fuel)))
                continue;
            for (const QString &feedstock : p.feedstocks)
                if (SameItem(head->FeedstockType, published.Guid("FeedstockType", feedstock)))
                    head->CountryOrigin->SetAsText(published.Guid("Country", QStringLiteral("FR")));
        }
    }
    // The process of the chain's pathway when the directive publishes its
    // figures for one named process only; -1 otherwise.
    int TheOnlyPublishedProcess(TElemFuelChain *head, TDefVersion *version)
    {
        QList<TPathway> found;
        for (const TPathway &p : published.Pathways(published.Regime(version->Ident)))
            if (SameItem(head->FuelTypeProduced, published.Guid("FuelTypeProduced", p.fuel)))
                for (const QString &feedstock : p.feedstocks)
                    if (SameItem(head->FeedstockType, published.Guid("FeedstockType", feedstock)))
                        found << p;
        if (found.size() != 1 || found.first().process == QLatin1String("*"))
            return -1;
        return version->Maps->MapByIdent(QStringLiteral("ProcessType"))
            ->IndexOfGuid(published.Guid("ProcessType", found.first().process));
    }
    // The index in a version's value list of an item of the source tables.
    int IndexIn(TDefVersion *version, const char *list, const QString &key) const
    {
        const QString guid = published.Guid(list, key);
        return guid.isEmpty() ? -1 : version->Maps->MapByIdent(QLatin1String(list))->IndexOfGuid(guid);
    }
    static bool SameItem(const TVYKList *list, const QString &guid)
    {
        return !guid.isEmpty() && list->AsText().compare(guid, Qt::CaseInsensitive) == 0;
    }

    TPublished published;
};

// The template line for a fuel, feedstock and process (-1: any), of process
// modules or of generic stages.
int TemplateLine(TDefVersion *version, int fuel, int feedstock, int process, bool processModules)
{
    for (int line = 0; line < version->Chains->Lines.size(); ++line) {
        std::array<int, 4> key{};
        bool red09 = false;
        const QStringList names = version->Chains->ChainTemplate(line, QStringLiteral(","), key, red09).split(',');
        const bool generic = names.value(1) == QLatin1String("Generic");
        if (key[0] == fuel && key[2] == feedstock && (key[3] < 0 || process < 0 || key[3] == process) &&
            generic != processModules)
            return line;
    }
    return -1;
}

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
// the defaults should have supplied. The chain's own default asks, in the
// Irish scheme, for the NUTS2 region of a crop grown in the Union.
bool IsUserQuestion(const TVYKProperty *p)
{
    for (const char *name : {"PlantInOp", "SoilCarbonAccumulation", "VoluntaryScheme1", "TotalContributionMJWhenAlone"})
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

// Every pathway whose default values the directives print (Annex V, parts D
// and E, of both directives and Annex VI of the later one) has its row in the
// pathway table and, in every version under its directive, a chain template
// for each of its feedstocks.
TEST_P(ShippedChains, EveryPublishedPathwayHasADefaultChain)
{
    const auto printed = published.Printed();
    EXPECT_EQ(printed.size(), 31 + 48 + 24); // as data/source/README.md counts them
    for (const auto &p : printed) {
        SCOPED_TRACE((p.pathway + QLatin1Char(' ') + p.technology).toStdString());
        const TRow *row = published.RowOf(p);
        ASSERT_NE(row, nullptr) << "no row in pathways.csv";
        int versions = 0;
        for (int vi = 0; vi < dm->Defaults()->Versions->Count(); ++vi) {
            TDefVersion *version = dm->Defaults()->Versions->Version(vi);
            if (published.Regime(version->Ident) != row->at(QStringLiteral("regime")))
                continue;
            ++versions;
            const int fuel = IndexIn(version, "FuelTypeProduced", row->at(QStringLiteral("fuel")));
            ASSERT_GE(fuel, 0) << version->Ident.toStdString();
            for (const QString &key : row->at(QStringLiteral("feedstock")).split(QLatin1Char(' '))) {
                const int feedstock = IndexIn(version, "FeedstockType", key);
                ASSERT_GE(feedstock, 0) << key.toStdString();
                EXPECT_TRUE(TemplateLine(version, fuel, feedstock, -1, false) >= 0 ||
                            TemplateLine(version, fuel, feedstock, -1, true) >= 0)
                    << version->Ident.toStdString() << " " << key.toStdString();
            }
        }
        EXPECT_GT(versions, 0);
    }
}

TEST_P(ShippedChains, EveryTemplateOfEveryVersionComputes)
{
    for (int vi = 0; vi < dm->Defaults()->Versions->Count(); ++vi) {
        TDefVersion *version = dm->Defaults()->Versions->Version(vi);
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

            // A pathway the directive gives for one named process has no default for
            // any other: the chain asks for actual values until the process is named.
            if (!chain.head->IsComputable()) {
                EXPECT_TRUE(chain.head->NotComputableReason().contains(
                    QStringLiteral("no default value is published for the process or the country of origin")))
                    << chain.head->NotComputableReason().toStdString();
                const int process = TheOnlyPublishedProcess(chain.head, version);
                ASSERT_GE(process, 0) << chain.head->NotComputableReason().toStdString();
                chain.head->ProcessType->SelectItemIndex(process);
                month->ApplyDefaults(false);
            }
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
        auto index = [&](const char *list, const QString &key) { return IndexIn(version, list, key); };
        auto templateLine = [&](int fuel, int feedstock) { return TemplateLine(version, fuel, feedstock, -1, false); };

        int checked = 0;
        // fuel and feedstock -> the figures a chain without process must get,
        // and the number of processes the directive lists for them
        std::map<std::pair<int, int>, TPathway> unspecified;
        std::map<std::pair<int, int>, int> processes;
        for (const TPathway &p : pathways) {
            if (!p.chain.isEmpty())
                continue; // built from process modules: RealModuleChainsReproduceTheDirective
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
                ++processes[{fuel, feedstock}];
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
        EXPECT_GT(checked, 8);

        for (const auto &[fuelAndFeedstock, p] : unspecified) {
            SCOPED_TRACE("process not given: " + p.label.toStdString());
            const TBuiltChain chain = Insert(month, templateLine(fuelAndFeedstock.first, fuelAndFeedstock.second));
            ASSERT_NE(chain.head, nullptr);
            // published for one named process only: no figure stands for another
            if (processes[fuelAndFeedstock] == 1 && p.process != QLatin1String("*") &&
                p.process != QLatin1String("NS")) {
                EXPECT_EQ(chain.head->NotComputableReason(),
                          QStringLiteral("Generic module \"Cultivation\": no default value is published for the "
                                         "process or the country of origin of the chain. Enter the actual \"Total "
                                         "emissions\"."));
                continue;
            }
            const double rounding =
                StageTolerance(chain.head->Methodology(), p.stages.size(), double(chain.head->FuelLHVPerKg()));
            EXPECT_NEAR(double(chain.head->CarbonIntensity()), Sum(p.stages, &TFigure::value), rounding);
        }
    }
}

// ---------------------------------------------------------------------------
// Chains built from process modules

// The stages of a built chain in g CO2e/MJ: each module's contribution to the
// chain, by the stage its template gives it.
struct TStages
{
    double eec = 0, ep = 0, etd = 0;
    int modules[3] = {0, 0, 0};
    double Total() const { return eec + ep + etd; }
};

TStages StagesOf(const TBuiltChain &chain, const TTemplate &t)
{
    TStages out;
    const double lhv = double(chain.head->FuelLHVPerKg());
    for (int i = 0; i < chain.modules.size() && i < t.stages.size(); ++i) {
        const double g = double(chain.modules[i]->Contribution()) / lhv;
        const QString &stage = t.stages[i];
        double &into = stage == QLatin1String("eec") ? out.eec : stage == QLatin1String("ep") ? out.ep : out.etd;
        into += g;
        ++out.modules[stage == QLatin1String("eec") ? 0 : stage == QLatin1String("ep") ? 1 : 2];
    }
    return out;
}

// The plants' data taken as actual: no conservative factor, the typical value.
void TakePlantDataAsActual(const TBuiltChain &chain)
{
    for (TElement *module : chain.modules)
        if (auto *plant = dynamic_cast<TElemConversion *>(module)) {
            // from methodology index 2 the plant's own answer counts; before, its key data
            if (chain.head->Methodology() >= 2)
                plant->AllReportedDataActual->SetAsBoolean(true);
            else
                plant->PlantYield->SetAsFloat(plant->PlantYield->AsFloat());
        }
}

// The saving the directive prints for a total: of the comparator, to the whole percent.
double PrintedSaving(double total, double comparator)
{
    return std::round(100 * (comparator - total) / comparator);
}

// For every pathway of Directive 2009/28/EC that a chain of process modules
// reproduces, in every version of that directive: the chain is inserted as the
// program inserts a default chain, given the pathway's process, and each stage
// (cultivation eec, processing ep, transport and distribution etd, g CO2e/MJ)
// is the sum of its modules' contributions. The plants' conservative factor
// gives the default processing value; taking their data as actual gives the
// typical one.
//
// Tolerances. The directive prints every figure to the whole g/MJ, so a stage
// computed from the published inputs may lie half a unit off it. The inputs
// were published with the potentials of the later assessment report (CH4 25,
// N2O 298) and the harmonised calculation's stage results use them; the
// program uses the directive's own (CH4 23, N2O 296), which lowers each stage
// by at most 8 % of its methane and 0.7 % of its nitrous oxide. Bounded
// generously, that is 2.5 % of the stage (no stage here owes more than a
// quarter of itself to methane), the allowance for the potentials. Below
// methodology index 2 every module's contribution is rounded to a whole kg per
// tonne of fuel: half a kg per module more. A stage further off than the sum
// means a wrong input, conversion or module.
constexpr double PotentialsShare = 0.025;

double RoundingOfContributions(const TBuiltChain &chain, int modules)
{
    return chain.head->Methodology() >= 2 ? 1e-9 : modules * 0.5 / double(chain.head->FuelLHVPerKg());
}

TEST_P(ShippedChains, RealModuleChainsReproduceTheDirective)
{
    bool printed = false;
    int checked = 0, versions = 0;
    for (int vi = 0; vi < dm->Defaults()->Versions->Count(); ++vi) {
        TDefVersion *version = dm->Defaults()->Versions->Version(vi);
        const QString regime = published.Regime(version->Ident);
        if (regime != QLatin1String("red2009"))
            continue;
        ++versions;
        SCOPED_TRACE(version->Ident.toStdString());
        TElemMonth *month = MonthIn(version);
        ASSERT_NE(month, nullptr);
        auto index = [&](const char *list, const QString &key) { return IndexIn(version, list, key); };
        const double comparator = 83.8;
        // the table of the closing note: every pathway of the directive, once
        const bool print = !printed && GetParam().scheme == stUK;
        if (print)
            std::printf("\nversion %s (methodology index %d), g CO2e/MJ: the chain, the harmonised calculation, "
                        "the directive\n%-34s %-8s | %-20s | %-20s | %-20s | %-16s | saving\n",
                        version->Ident.toStdString().c_str(), version->Methodology(), "pathway", "chain",
                        "eec chain/calc/dir", "ep chain/calc/dir", "etd chain/calc/dir", "total chain/dir");
        for (const TPathway &p : published.Pathways(regime)) {
            SCOPED_TRACE(p.label.toStdString());
            const TTemplate *t = published.Template(p.chain);
            if (!t) {
                if (print)
                    std::printf("%-34.34s %-8s | calc %5.1f %5.1f %5.1f | directive %s%s | generic stages: %s\n",
                                p.label.toStdString().c_str(), "generic", p.calc[0], p.calc[1], p.calc[2],
                                QString::number(p.total.value).toStdString().c_str(), "", p.note.toStdString().c_str());
                continue;
            }
            const int fuel = index("FuelTypeProduced", p.fuel);
            const int feedstock = index("FeedstockType", p.feedstocks.first());
            const int line = TemplateLine(version, fuel, feedstock, index("ProcessType", p.process), true);
            ASSERT_GE(line, 0);
            const TBuiltChain chain = Insert(month, line);
            ASSERT_NE(chain.head, nullptr);
            ASSERT_EQ(chain.modules.size(), t->modules.size());
            for (int i = 0; i < t->modules.size(); ++i)
                EXPECT_EQ(chain.modules[i]->ElementType(), t->modules[i]);
            if (p.process != QLatin1String("*")) {
                chain.head->ProcessType->SelectItemIndex(index("ProcessType", p.process));
                month->ApplyDefaults(false);
            }
            ASSERT_TRUE(chain.head->IsComputable()) << chain.head->NotComputableReason().toStdString();

            const TStages d = StagesOf(chain, *t);
            const double ci = double(chain.head->CarbonIntensity());
            EXPECT_NEAR(ci, d.Total(), RoundingOfContributions(chain, t->modules.size() + 1) + 1e-9);
            const double saving = 100 * double(chain.head->GHGSaving());
            TakePlantDataAsActual(chain);
            const TStages typical = StagesOf(chain, *t);

            const std::array<double, 3> ours{d.eec, d.ep, d.etd};
            const std::array<TFigure, 3> directive{p.stages[0], p.stages[1], p.stages[2]};
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE("stage " + std::to_string(k));
                const double rounding = RoundingOfContributions(chain, d.modules[k]);
                const double potentials = PotentialsShare * std::fabs(p.calc[size_t(k)]);
                EXPECT_NEAR(ours[size_t(k)], p.calc[size_t(k)], potentials + rounding + 0.02);
                EXPECT_NEAR(ours[size_t(k)], directive[size_t(k)].value,
                            directive[size_t(k)].halfUnit + potentials + rounding);
            }
            EXPECT_NEAR(typical.ep, p.epTypical.value,
                        p.epTypical.halfUnit + PotentialsShare * p.calc[1] / 1.4 +
                            RoundingOfContributions(chain, d.modules[1]));
            // the directive's printed default saving, to the whole percent
            EXPECT_NEAR(saving, PrintedSaving(p.total.value, comparator), 1.0);
            ++checked;
            if (print)
                std::printf("%-34.34s %-8s | %5.2f %5.2f %4.0f | %5.2f %5.2f %4.0f | %5.2f %5.2f %4.0f | %5.2f %4.0f | "
                            "%4.1f %% (directive %2.0f %%); ep typical %5.2f (%2.0f)\n",
                            p.label.toStdString().c_str(), p.chain.toStdString().c_str(), d.eec, p.calc[0],
                            directive[0].value, d.ep, p.calc[1], directive[1].value, d.etd, p.calc[2],
                            directive[2].value, ci, p.total.value, saving, PrintedSaving(p.total.value, comparator),
                            typical.ep, p.epTypical.value);
        }
        printed = printed || print;
    }
    const auto pathways = published.Pathways(QStringLiteral("red2009"));
    const auto built =
        std::count_if(pathways.cbegin(), pathways.cend(), [](const TPathway &p) { return !p.chain.isEmpty(); });
    EXPECT_GT(built, 0);
    EXPECT_EQ(checked, built * versions);
}

// A chain left at its defaults is the directive's default, so it never claims
// less: its carbon intensity is not below the published total, and its saving
// is the published default saving within half a point. Annex VI prints the
// biomethane savings beside their totals; the Annex V savings are not among the
// figures at hand, and stand here as the directive prints them, the saving of
// the printed total to the whole percent. Every version is checked (the oldest
// round each module's contribution), each pathway with the template the
// program offers for it: of process modules where one serves its process,
// of generic stages otherwise.
//
// Where the directive's printed figures disagree with each other the chain
// follows its printed stages; those pathways are named, and their figures
// must indeed disagree, so that no name hides a fault of the chains.
TEST_P(ShippedChains, DefaultChainsNeverClaimLessThanTheDirective)
{
    enum TDisagreement { StagesShortOfTheTotal, SavingNotOfTheTotal };
    const struct
    {
        const char *data, *pathway, *technology;
        TDisagreement kind;
    } disagreements[] = {
        // stages 3 + 7 + 2, total 13
        {"red2009_disaggregated.csv", "wheat straw ethanol", "", StagesShortOfTheTotal},
        // the stages, compression included, 0.1 to 0.3 g/MJ short of total and compression
        {"red2018_annexVI_biomethane.csv", "wet manure", "Open digestate, no off-gas combustion",
         StagesShortOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "wet manure", "Open digestate, off-gas combustion", StagesShortOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "wet manure", "Close digestate, no off-gas combustion",
         StagesShortOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "wet manure", "Close digestate, off-gas combustion", StagesShortOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "maize whole plant", "Close digestate, no off-gas combustion",
         StagesShortOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "maize whole plant", "Close digestate, off-gas combustion",
         StagesShortOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "biowaste", "Open digestate, no off-gas combustion", StagesShortOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "biowaste", "Open digestate, off-gas combustion", StagesShortOfTheTotal},
        // printed savings 35, 71 and 48 % for totals (compression included) of 61.6, 26.6 and 49.6 g/MJ
        {"red2018_annexVI_biomethane.csv", "Manure – Maize 80 % - 20 %", "Open digestate, no off-gas combustion",
         SavingNotOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "Manure – Maize 70 % - 30 %", "Close digestate, no off-gas combustion",
         SavingNotOfTheTotal},
        {"red2018_annexVI_biomethane.csv", "Manure – Maize 60 % - 40 %", "Open digestate, off-gas combustion",
         SavingNotOfTheTotal},
    };
    std::map<int, int> met;
    int checked = 0;
    for (int vi = 0; vi < dm->Defaults()->Versions->Count(); ++vi) {
        TDefVersion *version = dm->Defaults()->Versions->Version(vi);
        SCOPED_TRACE(version->Ident.toStdString());
        TElemMonth *month = MonthIn(version);
        ASSERT_NE(month, nullptr);
        const auto index = [&](const char *list, const QString &key) { return IndexIn(version, list, key); };
        for (const TPathway &p : published.Pathways(published.Regime(version->Ident))) {
            SCOPED_TRACE(p.label.toStdString());
            int named = -1;
            for (int i = 0; i < int(std::size(disagreements)); ++i) {
                const auto &d = disagreements[i];
                if (p.data == QLatin1String(d.data) &&
                    p.label == QString::fromUtf8(d.pathway) +
                                   (*d.technology ? QStringLiteral(", ") + QLatin1String(d.technology) : QString()))
                    named = i;
            }
            const int process = p.process == QLatin1String("*") ? -1 : index("ProcessType", p.process);
            for (const QString &feedstock : p.feedstocks) {
                const int line = TemplateLine(version, index("FuelTypeProduced", p.fuel),
                                              index("FeedstockType", feedstock), process, !p.chain.isEmpty());
                ASSERT_GE(line, 0) << feedstock.toStdString();
                const TBuiltChain chain = Insert(month, line);
                ASSERT_NE(chain.head, nullptr);
                if (process >= 0) {
                    chain.head->ProcessType->SelectItemIndex(process);
                    month->ApplyDefaults(false);
                }
                ASSERT_TRUE(chain.head->IsComputable()) << chain.head->NotComputableReason().toStdString();

                const double ci = double(chain.head->CarbonIntensity());
                const double comparator = double(chain.head->FossilComparator());
                const double saving = 100 * double(chain.head->GHGSaving());
                const double ofTheTotal = 100 * (comparator - p.total.value) / comparator;
                const double stages = Sum(p.stages, &TFigure::value);
                const double printedSaving = p.hasSaving ? p.saving.value : std::round(ofTheTotal);
                const bool stagesShort = named >= 0 && disagreements[named].kind == StagesShortOfTheTotal;
                if (stagesShort) {
                    EXPECT_LT(stages, p.total.value - 1e-9) << "the printed stages make the total";
                    EXPECT_NEAR(ci, stages, 1e-9);
                } else {
                    EXPECT_GE(ci, p.total.value - 1e-9);
                }
                if (named >= 0 && disagreements[named].kind == SavingNotOfTheTotal) {
                    EXPECT_NE(printedSaving, std::round(ofTheTotal)) << "the printed saving is of the total";
                    EXPECT_NEAR(saving, ofTheTotal, 0.5);
                } else if (!stagesShort || p.hasSaving) {
                    // (a saving that stands for the printed total says nothing of
                    // a chain that follows the printed stages)
                    EXPECT_NEAR(saving, printedSaving, 0.5) << "carbon intensity " << ci;
                }
                if (named >= 0)
                    ++met[named];
                ++checked;
            }
        }
    }
    for (int i = 0; i < int(std::size(disagreements)); ++i)
        EXPECT_GT(met[i], 0) << disagreements[i].pathway << ", " << disagreements[i].technology << ": not met";
    EXPECT_GT(checked, 100);
}

// The blocks of a default chain show their modules' captions: each generic
// stage is named after the stage whose published figure it holds, whatever
// the chain's process (also one without published figures), and a name the
// user gives is kept when the defaults are applied again.
TEST_P(ShippedChains, GenericStagesAreNamedAfterTheStageTheyHold)
{
    const QStringList annexV{"Cultivation", "Processing", "Transport and distribution"};
    const struct
    {
        const char *what;
        bool red2009;
        const char *fuel, *feedstock, *process;
        QStringList names;
    } cases[] = {
        {"wheat ethanol, gas boiler", true, "ETH", "WHT", "NGB", annexV},
        {"maize ethanol, lignite CHP (no published figures)", true, "ETH", "MZE", "LIGCHP", annexV},
        {"dimethyl ether from black liquor", false, "DME", "BLACKLIQ", nullptr, annexV},
        {"biomethane from wet manure",
         false,
         "BIOMETHANE",
         "MAN",
         "CDOG",
         {"Cultivation", "Processing", "Upgrading", "Transport", "Compression at filling station", "Manure credits"}},
        {"biomethane from manure and maize",
         false,
         "BIOMETHANE",
         "MANMZ70",
         nullptr,
         {"Total before compression", "Compression at filling station"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TDefVersion *version = nullptr;
        for (int vi = 0; vi < dm->Defaults()->Versions->Count() && !version; ++vi)
            if ((published.Regime(dm->Defaults()->Versions->Version(vi)->Ident) == QLatin1String("red2009")) ==
                c.red2009)
                version = dm->Defaults()->Versions->Version(vi);
        ASSERT_NE(version, nullptr);
        TElemMonth *month = MonthIn(version);
        ASSERT_NE(month, nullptr);
        const auto index = [&](const char *list, const char *key) {
            return IndexIn(version, list, QLatin1String(key));
        };
        const int line =
            TemplateLine(version, index("FuelTypeProduced", c.fuel), index("FeedstockType", c.feedstock), -1, false);
        ASSERT_GE(line, 0);
        const TBuiltChain chain = Insert(month, line);
        ASSERT_NE(chain.head, nullptr);
        if (c.process) {
            chain.head->ProcessType->SelectItemIndex(index("ProcessType", c.process));
            month->ApplyDefaults(false);
        }
        QStringList names;
        for (TElement *module : chain.modules)
            names << module->CaptionText();
        EXPECT_EQ(names, c.names);

        chain.modules.first()->CaptionProp()->SetAsText(QStringLiteral("Our own farms"));
        month->ApplyDefaults(false);
        EXPECT_EQ(chain.modules.first()->CaptionText(), QStringLiteral("Our own farms"));
    }

    // every generic stage of every version has its name
    for (int vi = 0; vi < dm->Defaults()->Versions->Count(); ++vi) {
        TDefVersion *version = dm->Defaults()->Versions->Version(vi);
        SCOPED_TRACE(version->Ident.toStdString());
        TElemMonth *month = MonthIn(version);
        ASSERT_NE(month, nullptr);
        for (int line = 0; line < version->Chains->Lines.size(); ++line) {
            SCOPED_TRACE(version->Chains->Lines[line].toStdString());
            const TBuiltChain chain = Insert(month, line);
            for (TElement *module : chain.modules)
                if (module->ElementType() == QLatin1String("Generic")) {
                    EXPECT_FALSE(module->CaptionText().trimmed().isEmpty());
                }
        }
    }
}

// A supplier replaces defaults with actual values one at a time: in a real-module
// wheat chain (natural gas CHP plant, methodology index 4) the nitrogen rate of the
// crop module is doubled as the grid would do it.
//
// Hand calculation (inputs of the harmonised calculation, potentials of the
// directive): 109.304 kg N/ha at 5.8806 kg CO2e/kg N (2827.0049 + 8.6788 x 23 +
// 9.6418 x 296 g) is 642.78 kg CO2e/ha, 123.42 kg per tonne of 5.2082 t/ha of
// wheat; doubling the rate adds as much again. The database's field N2O (1.8083
// kg N2O/ha x 296 = 535.26 kg CO2e/ha) holds only while the fertiliser table is
// the default one; from methodology index 2 a table of the user's own gives the
// rate of its rows instead, 1 kg N/kg x 218.609 kg N/ha x 6.163 = 1347.29 kg
// CO2e/ha: 812.03 more per ha, 155.91 per tonne of wheat. A tonne of wheat
// reaches the chain through the plant's allocation to ethanol, 27 / (27 +
// 1.1481 x 16) = 0.5951, over its yield of 0.29224 t of ethanol per t and the
// transport's 0.9901: 2.0568 kg per kg, 0.076177 g/MJ per kg CO2e per tonne of
// wheat at 27 MJ/kg. The chain therefore rises by 9.40 + 11.88 = 21.28 g CO2e/MJ.
// Resetting the table gives the template's figure back, to the last bit.
TEST_P(ShippedChains, ActualNitrogenRateReplacesTheDefault)
{
    TDefVersion *version = nullptr;
    for (int vi = 0; vi < dm->Defaults()->Versions->Count() && !version; ++vi)
        if (dm->Defaults()->Versions->Version(vi)->Methodology() == 4)
            version = dm->Defaults()->Versions->Version(vi);
    ASSERT_NE(version, nullptr);
    TElemMonth *month = MonthIn(version);
    ASSERT_NE(month, nullptr);
    const auto index = [&](const char *list, const char *key) { return IndexIn(version, list, QLatin1String(key)); };
    const int line = TemplateLine(version, index("FuelTypeProduced", "ETH"), index("FeedstockType", "WHT"), -1, true);
    ASSERT_GE(line, 0);
    const TBuiltChain chain = Insert(month, line);
    ASSERT_NE(chain.head, nullptr);
    chain.head->ProcessType->SelectItemIndex(index("ProcessType", "NGCHP"));
    month->ApplyDefaults(false);
    auto *crop = dynamic_cast<TElemCropProduction *>(chain.modules.value(0));
    ASSERT_NE(crop, nullptr);
    TvykFertiliser *nitrogen = nullptr;
    for (TvykFertiliser *row : crop->Fertilisers()->Rows<TvykFertiliser>())
        if (row->FertType->ItemIndex() == index("FertType", "N"))
            nitrogen = row;
    ASSERT_NE(nitrogen, nullptr);

    const double lhv = double(chain.head->FuelLHVPerKg());
    const double before = double(chain.head->CarbonIntensity());
    const double yield = crop->CropYieldProp()->AsFloat();
    const double rate = nitrogen->FertRate->AsFloat();
    const double toChain = double(crop->Contribution() / crop->ModuleTotal()) / lhv;
    EXPECT_NEAR(yield, 5.20822, 1e-5);
    EXPECT_NEAR(rate, 109.30441, 1e-5);
    EXPECT_NEAR(double(crop->N2OEmissions()) * yield, 1.8083001 * 296, 1e-3);

    nitrogen->FertRate->SetAsFloat(2 * rate);
    crop->Fertilisers()->SetIsDefault(false);
    const double after = double(chain.head->CarbonIntensity());
    const double fertiliser = nitrogen->FertEF->AsFloat() * rate / yield;
    const double n2o = (2 * rate * 6.163 - 1.8083001 * 296) / yield;
    EXPECT_NEAR(nitrogen->FertEF->AsFloat(), 5.8805901, 1e-6);
    EXPECT_NEAR(after - before, (fertiliser + n2o) * toChain, 0.01);
    EXPECT_NEAR(toChain, 0.076177, 1e-5);
    EXPECT_NEAR(after - before, 21.28, 0.01);

    crop->Fertilisers()->ResetToDefaults();
    const double reset = double(chain.head->CarbonIntensity());
    EXPECT_EQ(reset, before);
    std::printf("\nwheat ethanol, natural gas CHP plant: %.4f g/MJ; N rate %.3f -> %.3f kg/ha: %.4f g/MJ "
                "(fertiliser %.2f + N2O %.2f kg CO2e/t of wheat x %.6f); reset: %.4f g/MJ\n",
                before, rate, 2 * rate, after, fertiliser, n2o, toChain, reset);
}

// A process or origin for which the directive publishes no default gets none:
// the chain asks for actual values instead of borrowing another process's
// figure. The 2009 maize figure is for Community production in a gas-fired
// CHP plant only; wheat has a "process fuel not specified" figure for any
// process the directive does not list, but its chain of process modules holds
// the inputs of the gas-fired CHP plant only; the 2018 maize figures cover the
// unknown process with the most conservative listed one.
TEST_P(ShippedChains, DefaultsOnlyWherePublished)
{
    // The reason names the value and the module (or the chain) that lacks it.
    const QString none = QStringLiteral(": no default value is published for the process or the country of origin of "
                                        "the chain. Enter the actual \"");
    enum TBuild { Alone, GenericStages, ProcessModules };
    const struct
    {
        const char *what;
        bool red2009;
        const char *feedstock, *process, *country;
        TBuild build;
        bool computable;
    } cases[] = {
        {"maize alone, gas CHP, France", true, "MZE", "NGCHP", "FR", Alone, true},
        {"maize alone, gas CHP, United States", true, "MZE", "NGCHP", "US", Alone, false},
        {"maize alone, lignite CHP", true, "MZE", "LIGCHP", "FR", Alone, false},
        {"maize alone, gas boiler", true, "MZE", "NGB", "FR", Alone, false},
        {"maize alone, unknown process", true, "MZE", "UNK", "FR", Alone, false},
        {"maize of generic stages, lignite CHP", true, "MZE", "LIGCHP", "FR", GenericStages, false},
        {"maize of generic stages, gas CHP", true, "MZE", "NGCHP", "FR", GenericStages, true},
        {"wheat of generic stages, forest residues", true, "WHT", "FRCHP", "US", GenericStages, true},
        {"wheat of process modules, gas CHP", true, "WHT", "NGCHP", "US", ProcessModules, true},
        {"wheat of process modules, forest residues", true, "WHT", "FRCHP", "US", ProcessModules, false},
        {"wheat of process modules, process not specified", true, "WHT", "UNK", "US", ProcessModules, false},
        {"maize alone under the 2018 directive, unknown process", false, "MZE", "UNK", "US", Alone, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TDefVersion *version = nullptr;
        for (int vi = 0; vi < dm->Defaults()->Versions->Count() && !version; ++vi) {
            TDefVersion *v = dm->Defaults()->Versions->Version(vi);
            if ((published.Regime(v->Ident) == QLatin1String("red2009")) == c.red2009)
                version = v;
        }
        ASSERT_NE(version, nullptr);
        TElemMonth *month = MonthIn(version);
        ASSERT_NE(month, nullptr);
        const auto index = [&](const char *list, const char *key) {
            return IndexIn(version, list, QLatin1String(key));
        };
        TElemFuelChain *head = nullptr;
        if (c.build != Alone) {
            const int line = TemplateLine(version, index("FuelTypeProduced", "ETH"),
                                          index("FeedstockType", c.feedstock), -1, c.build == ProcessModules);
            ASSERT_GE(line, 0);
            head = Insert(month, line).head;
        } else {
            head = CreateElement<TElemFuelChain1>(month, dmForce);
            head->FuelTypeProduced->SelectItemIndex(index("FuelTypeProduced", "ETH"));
            head->FeedstockType->SelectItemIndex(index("FeedstockType", c.feedstock));
        }
        ASSERT_NE(head, nullptr);
        head->CountryOrigin->SelectItemIndex(index("Country", c.country));
        head->ProcessType->SelectItemIndex(index("ProcessType", c.process));
        month->ApplyDefaults(false);
        if (c.computable) {
            EXPECT_EQ(head->NotComputableReason(), QString());
        } else {
            const QString reason = head->NotComputableReason();
            const QString lacking = c.build == ProcessModules  ? QStringLiteral("Crop production")
                                    : c.build == GenericStages ? QStringLiteral("Generic module \"Cultivation\"")
                                                               : QStringLiteral("Fuel chain Liquid");
            EXPECT_TRUE(reason.startsWith(lacking + none)) << reason.toStdString();
        }
        if (!c.computable) {
            TREDResults results;
            head->GetREDResults(head->Methodology(), results);
            EXPECT_FALSE(results.GHGReady);
        }
    }
}

// The shipped data give the soil carbon and the stock change factors of cropland
// but no vegetation stocks (the tables are not at hand): the land-use calculation
// finds the soil figures, yet computes nothing from the missing stock, and the
// crop module shows its warning so that the user supplies the change.
TEST_P(ShippedChains, LandUseChangeWaitsForTheVegetationStock)
{
    TDefVersion *version = Newest();
    for (int vi = 0; vi < dm->Defaults()->Versions->Count(); ++vi)
        if (dm->Defaults()->Versions->Version(vi)->Methodology() == 4)
            version = dm->Defaults()->Versions->Version(vi);
    TElemMonth *month = MonthIn(version);
    ASSERT_NE(month, nullptr);
    const auto index = [&](const char *list, const char *key) { return IndexIn(version, list, QLatin1String(key)); };
    const int line = TemplateLine(version, index("FuelTypeProduced", "ETH"), index("FeedstockType", "WHT"), -1, true);
    ASSERT_GE(line, 0);
    const TBuiltChain chain = Insert(month, line);
    auto *crop = dynamic_cast<TElemCropProduction *>(chain.modules.value(0));
    ASSERT_NE(crop, nullptr);
    chain.head->CountryOrigin->SelectItemIndex(index("Country", "FR"));
    chain.head->LandUse301105->SelectItemIndex(index("LandUse301105", "CROP"));
    const auto choose = [&](const char *property, const char *list, const char *key) {
        auto *choice = dynamic_cast<TVYKList *>(crop->FindProperty(QLatin1String(property)));
        ASSERT_NE(choice, nullptr) << property;
        choice->SelectItemIndex(index(list, key));
    };
    crop->FindProperty(QStringLiteral("R09LUCalcType"))->SetAsInteger(2);
    for (const char *side : {"Ref", "Act"}) {
        choose(("R09LULandUse" + std::string(side)).c_str(), "R09LULandUse", "CROP");
        choose(("R09LUCropManagement" + std::string(side)).c_str(), "R09LUCropManagement", "FULL");
        choose(("R09LUCropInput" + std::string(side)).c_str(), "R09LUCropInput", "MED");
    }
    choose("R09LUClimateRegion", "R09LUClimateRegion", "CTM");
    choose("R09LUSoilType", "R09LUSoilType", "HAC");

    // the cascade of choices holds for both uses
    TLandUseChoiceIndices choices;
    EXPECT_TRUE(crop->LandUseChoices(false, choices));
    EXPECT_TRUE(crop->LandUseChoices(true, choices));
    double soil = 0, f1 = 0, f2 = 0, f3 = 0;
    EXPECT_TRUE(crop->SoilCarbon(index("R09LUClimateRegion", "CTM"), index("R09LUSoilType", "HAC"), soil));
    EXPECT_EQ(soil, 95.0); // cold temperate moist, high activity clay
    EXPECT_TRUE(crop->StockFactors(index("R09LULandUse", "CROP"), -1, index("R09LUCropManagement", "FULL"),
                                   index("R09LUCropInput", "MED"), index("R09LUClimateRegion", "CTM"), f1, f2, f3));
    EXPECT_EQ(std::vector<double>({f1, f2, f3}), std::vector<double>({0.69, 1.0, 1.0}));

    TExtended value = 1;
    EXPECT_FALSE(crop->LandUseChangeValue(value));
    EXPECT_EQ(double(value), 0.0);
    EXPECT_TRUE(crop->ShowsWarning());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Files, ShippedChains,
                         ::testing::Values(TShippedFile{"defaults.xml", stUK, ctRenewableSupplier},
                                           TShippedFile{"defaults.irish.xml", stIrish, ctIrishSupplier}),
                         [](const auto &info) { return std::string(info.param.scheme == stUK ? "UK" : "Irish"); });
