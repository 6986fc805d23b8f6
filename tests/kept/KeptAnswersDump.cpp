// Writes every figure of a project that covers every methodology, both
// schemes and every module kind, with user rows and defaults, exactly
// (hexadecimal floating point), after each of a series of changes of its
// values, rows, links, defaults version, database and scheme, and once more
// saved and opened again. Built twice,
// with kept answers and without (TESSALY_KEPT_ANSWERS): the two dumps must
// be the same byte for byte, or an answer kept across a change went stale.
//
// kept_answers_dump DATA_FOLDER OUTPUT_FILE
// Exits 1 when the project no longer covers every methodology of the data
// or every kind of module.

#include "EditedDefaults.h"
#include "uChainInsertion.h"
#include "uClassRegistry.h"
#include "uElemConversion.h"
#include "uElemFuelChain.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uModuleClasses.h"
#include "uMethodology.h"
#include "udmMarlo.h"
#include "uvykFloatProperties.h"
#include "uvykListProperties.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Chains that hold every module kind between them; the fuel chain takes the
// key's items (item numbers of its lists, -1 for its own).
struct TChainSpec
{
    TChainKey key;
    QStringList modules;
};

const TChainSpec kChains[] = {
    {{.FuelType = 0, .Feedstock = 0},
     {u"FuelChain1"_s, u"CropProduction1"_s, u"DryingStorage"_s, u"FeedstockTrans"_s, u"Conversion1"_s,
      u"LiquidFuelTrans"_s, u"BlendingDepot"_s, u"FillingStation"_s}},
    {{.FuelType = 1, .Feedstock = 2},
     {u"FuelChain1"_s, u"CropProduction2"_s, u"FeedstockTrans"_s, u"DryingStorage"_s, u"ConversionETBE"_s,
      u"LiquidFuelTrans"_s, u"Generic"_s, u"FillingStation"_s}},
    {{.FuelType = 2, .Feedstock = 5},
     {u"FuelChain1"_s, u"Generic"_s, u"FeedstockTrans"_s, u"Conversion2"_s, u"LiquidFuelTrans"_s, u"BlendingDepot"_s,
      u"FillingStation"_s}},
    {{.FuelType = 3, .Feedstock = 1},
     {u"FuelChain2"_s, u"CropProduction1"_s, u"FeedstockTrans"_s, u"Conversion3"_s, u"GaseousFuelTrans"_s,
      u"BlendingDepot"_s, u"FillingStation"_s}},
};

// The UK obligation years that start each methodology, and a later year.
const int kYearCodes[] = {20080, 20100, 20110, 20115, 20130, 20210, 20230};

// One user row in each table a module has (item `item` of its list), so
// that rows of every class count.
void AddUserRows(TElement *module, TDefVersion *version, int item)
{
    const struct
    {
        const char *table, *typeProperty, *typeList, *amountProperty;
        double amount;
    } rows[] = {
        {"Fertilisers", "FertType", "FertType", "FertRate", 120},
        {"Chemicals", "ChemicalType", "ChemicalType", "ChemicalUsed", 10},
        {"Fuelperbiofuels", "FuelType", "Fueltype", "FuelUseMJperbiofuel", 500},
        {"Coproducts", "CoproductType", "CoproductType", "CoproductYield", 0.3},
        {"TransportFuels", "FuelType", "Fueltype", "FuelUsed", 80},
        {"Fuelperhectares", "FuelType", "Fueltype", "FuelUseMJperha", 40},
        {"OtherInputs", "OtherType", "OtherType", "OtherUsed", 5},
        {"Residues", "ResidueUse", "ResidueUse", "ResidueYield", 0.2},
        {"Fuelpertfeedstocks", "FuelType", "Fueltype", "FuelUseMJpertfeedstock", 30},
    };
    for (const auto &r : rows) {
        TVYKArray *table = module->FindArray(QLatin1String(r.table));
        if (!table)
            continue;
        table->SetIsDefault(false);
        TArrayElement *row = table->AddRow();
        if (TVYKProperty *type = row->FindProperty(QLatin1String(r.typeProperty)))
            type->SetAsText(version->ItemGuidByIndex(QLatin1String(r.typeList), item));
        if (TVYKProperty *amount = row->FindProperty(QLatin1String(r.amountProperty)))
            amount->SetAsFloat(r.amount);
    }
}

// Every bit of the value: QString::asprintf would round it to six digits.
QString Exactly(long double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%La", value);
    return QString::fromLatin1(text);
}

class TDump
{
public:
    TDump(FILE *out, TElemProject *project) : m_out(out), m_project(project) {}

    // Every figure after `step`: chains read as reports read them, values
    // as a form reads them, one at a time.
    void Write(const char *step)
    {
        std::fprintf(m_out, "== %s\n", step);
        for (int y = 0; y < m_project->ChildCount(); ++y) {
            auto *year = dynamic_cast<TElemYear *>(m_project->ChildElement(y));
            for (int m = 0; year && m < year->ChildCount(); ++m)
                if (auto *month = dynamic_cast<TElemMonth *>(year->ChildElement(m)))
                    WriteMonth(year, month);
        }
    }
    const std::set<int> &Methodologies() const { return m_methodologies; }
    const std::set<TKind> &Kinds() const { return m_kinds; }

private:
    void Line(const QString &text) { std::fprintf(m_out, "%s\n", qPrintable(text)); }

    void WriteMonth(TElemYear *year, TElemMonth *month)
    {
        TDefVersion *version = month->DefaultsVersion();
        if (version)
            m_methodologies.insert(version->Methodology());
        Line(u"month %1 %2 %3 %4"_s.arg(year->YearCode())
                 .arg(month->Number())
                 .arg(version ? version->Ident : u"-"_s)
                 .arg(version ? version->Methodology() : -1));
        QList<TElement *> chains;
        month->CollectFuelChains(chains);
        for (TElement *element : std::as_const(chains))
            if (auto *chain = dynamic_cast<TElemFuelChain *>(element))
                WriteChain(chain);
        // What is linked to no chain has figures too.
        for (int i = 0; i < month->ChildCount(); ++i) {
            TElement *e = month->ChildElement(i);
            if (!e->FuelChain() && !chains.contains(e))
                WriteModule(e, u"  loose"_s);
        }
    }

    void WriteChain(TElemFuelChain *chain)
    {
        {
            const TDefaultsReading reading;
            const TExtended ci = chain->CarbonIntensity();
            Line(u"chain %1 %2 %3 %4 [%5]"_s.arg(chain->IsComputable() ? 1 : 0)
                     .arg(Exactly(ci), Exactly(chain->GHGSavingOf(ci)), Exactly(chain->ChainTotal()),
                          chain->NotComputableReason()));
        }
        QList<TElement *> modules{chain};
        chain->CollectDownstream(modules, false);
        for (TElement *e : std::as_const(modules))
            WriteModule(e, u"  "_s);
    }

    void WriteModule(TElement *e, const QString &indent)
    {
        m_kinds.insert(e->Kind());
        {
            const TDefaultsReading reading;
            Line(indent + u"%1 %2 %3 %4 %5"_s.arg(e->ElementType(), Exactly(e->ModuleTotal()),
                                                  Exactly(e->Contribution()), Exactly(e->ContributionShare()),
                                                  Exactly(e->CumulativeTotal())));
        }
        // Where it hangs: the places among the month's children of the top
        // of its links and of its fuel chain.
        const TElement *month = e->Owner();
        const auto place = [month](const TElement *top) { return top && month ? month->IndexOfChild(top) : -2; };
        Line(indent + u"  hangs from %1, chain %2"_s.arg(place(e->LinkTop())).arg(place(e->FuelChain())));
        WriteValues(e, indent + u"    "_s);
        for (int t = 0; t < e->ArrayCount(); ++t)
            for (TArrayElement *row : e->Array(t)->Rows()) {
                Line(indent + u"  row "_s + row->ElementType());
                WriteValues(row, indent + u"      "_s);
            }
    }

    void WriteValues(const TVYKElement *owner, const QString &indent)
    {
        QStringList values;
        for (int i = 0; i < owner->PropertyCount(); ++i) {
            const TVYKProperty *p = owner->Property(i);
            // Element identities are made anew in each run.
            if (p->Name() == u"linkedto"_s)
                continue;
            const auto *number = dynamic_cast<const TVYKfloat *>(p);
            const QString value = number ? Exactly(number->AsFloat()) : p->AsText();
            values << p->Name() + u'=' + value + (p->IsDefault() ? u""_s : u"*"_s);
            if (const auto *list = dynamic_cast<const TVYKList *>(p))
                values << u"  ("_s + list->ItemText() + u')';
        }
        Line(indent + values.join(u' '));
    }

    FILE *m_out;
    TElemProject *m_project;
    std::set<int> m_methodologies;
    std::set<TKind> m_kinds;
};

// Calls `f` on every module of every month, counting them, so that each
// change reaches a spread of modules.
void ForEachModule(TElemProject *project, const std::function<void(TElement *, int)> &f)
{
    int n = 0;
    for (int y = 0; y < project->ChildCount(); ++y)
        for (int m = 0; m < project->ChildElement(y)->ChildCount(); ++m) {
            TElement *month = project->ChildElement(y)->ChildElement(m);
            // A copy: a change may add or free modules.
            QList<TElement *> modules;
            for (int i = 0; i < month->ChildCount(); ++i)
                modules << month->ChildElement(i);
            for (TElement *e : std::as_const(modules))
                f(e, n++);
        }
}

QList<TElemMonth *> Months(TElemProject *project)
{
    QList<TElemMonth *> months;
    for (int y = 0; y < project->ChildCount(); ++y)
        for (int m = 0; m < project->ChildElement(y)->ChildCount(); ++m)
            months << dynamic_cast<TElemMonth *>(project->ChildElement(y)->ChildElement(m));
    return months;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kept_answers_dump DATA_FOLDER OUTPUT_FILE\n");
        return 2;
    }
    QTemporaryDir dir;
    for (const QString &name : {u"defaults.xml"_s, u"defaults.irish.xml"_s})
        QFile::copy(QString::fromLocal8Bit(argv[1]) + u'/' + name, dir.filePath(name));
    TdmMarlo::TLocations locations;
    locations.ProgramFile = dir.filePath(u"tessaly"_s);
    locations.ShippedDefaultsFolders = {dir.path()};
    locations.UserDefaultsFolder = dir.filePath(u"user"_s);
    TdmMarlo dm(nullptr, locations);
    RegisterAllElementClasses();
    FILE *out = std::fopen(argv[2], "w");
    if (!dm.Defaults() || !out) {
        std::fprintf(stderr, "no defaults database or no output file\n");
        return 2;
    }

    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    dm.SetOpenProject(project->AsOpenProject());
    project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
    for (const int code : kYearCodes) {
        auto *year = CreateElement<TElemYear>(project.get());
        year->SetYearCode(code);
        for (const int number : {1, 7}) {
            auto *month = CreateElement<TElemMonth>(year);
            month->CaptionProp()->SetAsText(QString::number(number));
            TDefVersion *version = month->DefaultsVersion();
            for (const TChainSpec &spec : kChains) {
                const TInsertedChain chain = InsertChainElements(month, spec.modules, spec.key, nullptr);
                for (TElement *e : chain.Elements)
                    if (version && !ksFuelChains.Contains(e->Kind()))
                        AddUserRows(e, version, number == 1 ? 0 : 1);
            }
            // Two default chains of the version's templates.
            for (int line = 0; version && line < qMin(2, int(version->Chains->Lines.size())); ++line) {
                std::array<int, 4> key{-1, -1, -1, -1};
                bool red09 = false;
                const QString names = version->Chains->ChainTemplate(line, u","_s, key, red09);
                InsertChainElements(month, names.split(u','),
                                    {.FuelType = key[0], .Process = key[3], .Feedstock = key[2], .Country = key[1]},
                                    nullptr);
            }
            // One module of every class besides, linked to nothing: the
            // bases of the families too, which files may hold.
            for (const TElementClass &c : TClassRegistry::Global().ElementClasses())
                if (c.IsRegistered() && !c.IsRow() && c.Kind > TKind::Month)
                    c.CreateElement(month, dmForce);
        }
    }
    project->ApplyDefaults(false);

    TDump dump(out, project.get());
    dump.Write("built");
    dump.Write("read again");

    ForEachModule(project.get(), [](TElement *e, int n) {
        if (TVYKProperty *p = e->FindProperty(u"CropYield"_s); p && n % 2 == 0)
            p->SetAsFloat(4.25);
        if (TVYKProperty *p = e->FindProperty(u"Distance"_s); p && n % 3 == 0)
            p->SetAsFloat(333);
        if (TVYKProperty *p = e->FindProperty(u"FuelQuantity"_s))
            p->SetAsFloat(1500 + n);
        if (TVYKProperty *p = e->FindProperty(u"Efficiency"_s); p && n % 5 == 0)
            p->ResetToDefault();
    });
    dump.Write("values changed");

    ForEachModule(project.get(), [](TElement *e, int n) {
        TDefVersion *version = e->DefaultsVersion();
        if (TVYKArray *table = e->FindArray(u"Fertilisers"_s); table && version && n % 2 == 1)
            AddUserRows(e, version, 2);
        if (TVYKArray *table = e->FindArray(u"Coproducts"_s); table && table->Count() > 0 && n % 2 == 0)
            table->Delete(0);
        if (TVYKArray *table = e->FindArray(u"TransportFuels"_s); table && table->Count() > 0)
            table->Row(0)->FindProperty(u"FuelUsed"_s)->SetAsFloat(55);
    });
    dump.Write("rows changed");

    // A generic module put in above every other plant, a module taken out of
    // every third chain.
    ForEachModule(project.get(), [](TElement *e, int n) {
        TElement *above = e->FirstUpstream();
        if (!above || !dynamic_cast<TElemConversion *>(e) || n % 2 != 0)
            return;
        TElement *generic = TdmMarlo::ElementClassByTag(u"Generic"_s)->CreateElement(e->Owner(), dmForce);
        above->UnlinkFrom(e);
        above->LinkTo(generic);
        generic->LinkTo(e);
    });
    ForEachModule(project.get(), [](TElement *e, int n) {
        if (e->ElementType() == u"BlendingDepot"_s && n % 3 == 0)
            delete e;
    });
    dump.Write("links changed");
    project->ApplyDefaults(false);
    dump.Write("links changed, defaults applied");

    // Months moved to other periods, and so to other versions.
    for (TElemMonth *month : Months(project.get()))
        if (month->Number() == 7)
            month->CaptionProp()->SetAsText(u"11"_s);
    dump.Write("months moved");
    for (TElemMonth *month : Months(project.get()))
        month->ApplyDefaults(false);
    dump.Write("months moved, defaults applied");
    dynamic_cast<TElemYear *>(project->ChildElement(1))->SetYearCode(20130);
    dump.Write("a year moved");

    project->CompanyTypeProp()->SetAsInteger(ctBioliquidsGenerator);
    dump.Write("company type changed");
    project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);

    dm.InstallDefaults(EditedDefaults(dir.filePath(u"defaults.xml"_s)));
    dump.Write("defaults database replaced");
    dm.LoadDefaults(stUK);
    dump.Write("defaults database read again");

    dm.SetSchemeType(stIrish);
    dump.Write("Irish scheme, UK database");
    dm.LoadDefaults(stIrish);
    project->CompanyTypeProp()->SetAsInteger(ctIrishSupplier);
    dump.Write("Irish scheme");
    ForEachModule(project.get(), [](TElement *e, int n) {
        if (TVYKProperty *p = e->FindProperty(u"CropYield"_s); p && n % 2 == 1)
            p->SetAsFloat(2.5);
    });
    project->ApplyDefaults(true);
    dump.Write("Irish scheme, values changed, defaults forced");

    dm.SetSchemeType(stUK);
    dm.LoadDefaults(stUK);
    project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
    dump.Write("UK scheme again");

    // What an open reads and works out, in a project of its own.
    const QString path = dir.filePath(u"project.ruq"_s);
    project->SaveToFile(path);
    std::unique_ptr<TElemProject> opened(CreateElement<TElemProject>(nullptr));
    opened->LoadFromFile(path);
    dm.SetOpenProject(opened->AsOpenProject());
    TDump reopened(out, opened.get());
    reopened.Write("saved and opened again");
    ForEachModule(opened.get(), [](TElement *e, int n) {
        if (TVYKProperty *p = e->FindProperty(u"Distance"_s); p && n % 2 == 0)
            p->SetAsFloat(250);
    });
    reopened.Write("opened, values changed");

    std::fclose(out);
    dm.SetOpenProject(nullptr);
    for (int m = mtVantor; m <= mt2023; ++m)
        if (!dump.Methodologies().count(m)) {
            std::fprintf(stderr, "no month of methodology %d\n", m);
            return 1;
        }
    // Every class a month holds: projects, years and months hold the rest.
    for (const TElementClass &c : TClassRegistry::Global().ElementClasses())
        if (c.IsRegistered() && !c.IsRow() && c.Kind > TKind::Month && !dump.Kinds().count(c.Kind)) {
            std::fprintf(stderr, "no module of kind %s\n", qPrintable(c.TypeName));
            return 1;
        }
    return 0;
}
