// Writes the seeds of the project and protected-file harnesses into a
// folder: projects made by the program itself from every module class, with
// user values, table rows, two years with a month each and linked chains, on
// the shipped defaults; one of them also password-protected (password
// "secret"). Usage: fuzz_make_seeds FOLDER
//   rich.ruq            UK project, every module class, a row in every table
//   rich-irish.ruq      the same under the Irish scheme
//   rich-protected.ruq  rich.ruq with the password "secret"
//   clip-year.xml, clip-month.xml, clip-modules.xml
//                       clipboard copies of rich.ruq's first year, its
//                       first month and that month's modules with their links
//   links-out.ruq, clip-links-out.xml
//                       two-years.ruq (a chain in a month of each of two
//                       years) and rich.ruq's modules' copy with links that leave
//                       the month: to a module of the other year, to the
//                       module's own month, its year and the project, to
//                       itself and to no element at all
//   chain0.ruq ... chain2-irish.ruq
//                       one month holding one of the chains, UK and Irish:
//                       small seeds that run many times faster; clip-chain0.xml
//                       ... the UK ones' modules as the clipboard holds them
//   clip-edges.xml      clip-chain0.xml's modules at the edges of an int,
//                       one of them unplaced beside the rightmost
//   names.dict          every element and attribute name of these files, a
//                       libFuzzer dictionary for the project and paste harnesses

#include "FuzzDataModule.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uElementTransfer.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"
#include "uvykListProperties.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <limits>
#include <iterator>

namespace {

// Chains in the order of their links; a link the rules refuse is left out,
// the module stays in the month.
const char *const Chains[][8] = {
    {"FuelChain1", "CropProduction1", "DryingStorage", "FeedstockTrans", "Conversion1", "LiquidFuelTrans",
     "BlendingDepot", "FillingStation"},
    {"FuelChain2", "CropProduction2", "FeedstockTrans", "Conversion3", "GaseousFuelTrans", "Generic", "Depots",
     "FillingStation"},
    {"FuelChain1", "Generic", "Conversion2", "Transport", "ConversionETBE", "Conversion", "CropProduction",
     "FuelChain"},
};

// Every other property a user value: lists their first item, numbers a value of
// their own, some texts a short text. Positions and links stay the
// program's.
void FillProperties(TVYKElement *element, int seed)
{
    for (int i = 0; i < element->PropertyCount(); ++i) {
        TVYKProperty *p = element->Property(i);
        const QString name = p->Name();
        if ((seed + i) % 2 || name == QLatin1String("linkedto") || name == QLatin1String("xPos") ||
            name == QLatin1String("yPos"))
            continue;
        if (auto *list = dynamic_cast<TVYKList *>(p))
            list->SelectFirstItem();
        else if (dynamic_cast<TVYKString *>(p))
            p->SetAsText(QStringLiteral("note %1").arg(seed + i));
        else if (dynamic_cast<TVYKInteger *>(p) || dynamic_cast<TVYKBoolean *>(p))
            p->SetAsInteger((seed + i) % 2);
        else
            p->SetAsFloat(1.25 + (seed + i) % 7);
    }
}

void AddRows(TElement *module, int seed)
{
    for (int t = 0; t < module->ArrayCount(); ++t) {
        TVYKArray *table = module->Array(t);
        table->SetIsDefault(false);
        FillProperties(table->AddRow(), seed);
    }
}

// The chains of `Chains` whose bit is set in `which`.
void AddChains(TElemMonth *month, int seed, int which = ~0)
{
    for (int c = 0; c < int(std::size(Chains)); ++c) {
        if (!(which & (1 << c)))
            continue;
        const auto &chain = Chains[c];
        TElement *previous = nullptr;
        int x = 20;
        for (const char *type : chain) {
            const TElementClass *cls = TdmMarlo::ElementClassByTag(QLatin1String(type));
            if (!cls || !cls->CreateElement)
                continue;
            TElement *module = cls->CreateElement(month, dmNone);
            module->XPosProp()->SetAsInteger(x);
            module->YPosProp()->SetAsInteger(20 + 105 * seed);
            x += 105;
            FillProperties(module, seed++);
            AddRows(module, seed);
            if (previous)
                previous->LinkTo(module);
            previous = module;
        }
    }
}

void WriteText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        throw ETessaly(QStringLiteral("cannot write %1").arg(path));
}

// Clipboard copies of the project's first year, its first month and the
// month's modules.
void SaveClipboardCopies(TElemProject *project, const QString &folder)
{
    TElement *year = project->ChildElement(0);
    TElement *month = year->ChildElement(0);
    WriteText(folder + QStringLiteral("/clip-year.xml"), year->SaveToXMLText(nullptr, nullptr));
    WriteText(folder + QStringLiteral("/clip-month.xml"), month->SaveToXMLText(nullptr, nullptr));
    QList<TElement *> modules;
    for (int i = 0; i < month->ChildCount(); ++i)
        modules << month->ChildElement(i);
    WriteText(folder + QStringLiteral("/clip-modules.xml"), ModulesClipboardText(modules, LinkPairsAmong(modules)));
}

// The elements of a tree in document order.
void CollectElements(TSimpleXmlElem *elem, QList<TSimpleXmlElem *> &out)
{
    out.append(elem);
    for (int i = 0; i < elem->ChildCount(); ++i)
        CollectElements(elem->Child(i), out);
}

// Gives the first modules of the document links that leave their month;
// answers how many it changed.
int LinkOutOfTheMonth(TSimpleXml &doc)
{
    QList<TSimpleXmlElem *> all;
    CollectElements(doc.Root(), all);
    QString project, year, month, lastModule;
    QList<TSimpleXmlElem *> modules;
    for (TSimpleXmlElem *e : std::as_const(all)) {
        const QString uid = e->Attribute(QStringLiteral("UID"));
        if (e->Name() == QLatin1String("Project"))
            project = uid;
        else if (e->Name() == QLatin1String("Year") && year.isEmpty())
            year = uid;
        else if (e->Name() == QLatin1String("Month") && month.isEmpty())
            month = uid;
        else if (e->HasAttribute(QStringLiteral("linkedto"))) {
            modules.append(e);
            lastModule = uid; // ends in the other year's month
        }
    }
    const QStringList targets = {lastModule, month, year, project, QString(), QStringLiteral("no-such-element")};
    int changed = 0;
    for (qsizetype i = 0; i < targets.size() && i < modules.size(); ++i, ++changed) {
        TSimpleXmlElem *module = modules[i];
        const QString target = targets[i].isEmpty() ? module->Attribute(QStringLiteral("UID")) : targets[i];
        const QString links = module->Attribute(QStringLiteral("linkedto"));
        module->SetAttribute(QStringLiteral("linkedto"), links.isEmpty() ? target : target + u',' + links);
    }
    return changed;
}

// The modules of the month at the edges of an int, as the clipboard holds
// them; one left unplaced (-1) follows the rightmost, so that a paste both
// moves them and places it beside that one.
void WriteAtTheEdges(TElement *month, const QString &path)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const int xs[] = {kMax, -1, kMin, kMax - 1};
    const int ys[] = {kMax, kMin, -1, kMax};
    QList<TElement *> modules;
    for (int i = 0; i < month->ChildCount(); ++i) {
        TElement *module = month->ChildElement(i);
        module->XPosProp()->SetAsInteger(xs[i % 4]);
        module->YPosProp()->SetAsInteger(ys[i % 4]);
        modules << module;
    }
    WriteText(path, ModulesClipboardText(modules, LinkPairsAmong(modules)));
}

// Every element and attribute name the files hold, as dictionary entries.
void WriteNames(const QStringList &files, const QString &to)
{
    QStringList entries;
    for (const QString &file : files) {
        TSimpleXml doc;
        doc.LoadFromFile(file);
        QList<TSimpleXmlElem *> all;
        CollectElements(doc.Root(), all);
        for (const TSimpleXmlElem *e : std::as_const(all)) {
            entries << QStringLiteral("\"<%1\"").arg(e->Name()) << QStringLiteral("\"</%1>\"").arg(e->Name());
            for (int i = 0; i < e->AttributeCount(); ++i)
                entries << QStringLiteral("\" %1=\\\"\"").arg(e->AttributeName(i));
        }
    }
    entries.removeDuplicates();
    entries.sort();
    WriteText(to, QStringLiteral("# Names of the files the program writes.\n") + entries.join(u'\n') + u'\n');
}

void WriteLinksOut(const QString &from, const QString &to)
{
    TSimpleXml doc;
    doc.LoadFromFile(from);
    if (LinkOutOfTheMonth(doc) == 0)
        throw ETessaly(QStringLiteral("no module to link in %1").arg(from));
    doc.SetEncoding(TSimpleXmlEncoding::Utf8);
    doc.SaveToFile(to);
}

// One month holding one chain (and, with `second`, a month of the next year
// holding another): a seed as small as a whole chain allows, so that a run
// on it costs a fraction of one on a rich project.
std::unique_ptr<TElemProject> OneChainProject(TdmMarlo &dm, TSchemeType scheme, int chain, int second = -1)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
    dm.SetOpenProject(project->AsOpenProject());
    project->SetScheme(scheme);
    dm.LoadDefaults(scheme);
    project->CompanyTypeProp()->SetAsInteger(scheme == stIrish ? ctIrishSupplier : ctRenewableSupplier);
    auto *year = CreateElement<TElemYear>(project.get(), dmNone);
    year->SetYearCode(20230);
    auto *month = CreateElement<TElemMonth>(year, dmNone);
    month->CaptionProp()->SetAsText(QStringLiteral("1"));
    AddChains(month, chain, 1 << chain);
    if (second >= 0) {
        auto *next = CreateElement<TElemYear>(project.get(), dmNone);
        next->SetYearCode(20240);
        auto *later = CreateElement<TElemMonth>(next, dmNone);
        later->CaptionProp()->SetAsText(QStringLiteral("1"));
        AddChains(later, second, 1 << second);
    }
    project->ApplyDefaults(false);
    return project;
}

std::unique_ptr<TElemProject> RichProject(TdmMarlo &dm, TSchemeType scheme)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
    dm.SetOpenProject(project->AsOpenProject());
    project->SetScheme(scheme);
    dm.LoadDefaults(scheme);
    FillProperties(project.get(), 0);
    project->CompanyTypeProp()->SetAsInteger(scheme == stIrish ? ctIrishSupplier : ctRenewableSupplier);
    project->CaptionProp()->SetAsText(QStringLiteral("Seed"));
    int seed = 1;
    for (const int code : {20150, 20230}) {
        auto *year = CreateElement<TElemYear>(project.get(), dmNone);
        year->SetYearCode(code);
        auto *month = CreateElement<TElemMonth>(year, dmNone);
        month->CaptionProp()->SetAsText(QString::number(code / 10 % 12));
        AddChains(month, seed);
        seed += 3;
    }
    project->ApplyDefaults(false);
    return project;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fuzzsupport::EnsureApplication();
    RegisterAllElementClasses();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    try {
        TdmMarlo &dm = fuzzsupport::ShippedDataModule();
        const auto save = [&](TElemProject *project, const QString &name) {
            project->SaveToFile(folder + u'/' + name);
        };
        auto uk = RichProject(dm, stUK);
        save(uk.get(), QStringLiteral("rich.ruq"));
        SaveClipboardCopies(uk.get(), folder);
        WriteLinksOut(folder + QStringLiteral("/clip-modules.xml"), folder + QStringLiteral("/clip-links-out.xml"));
        uk->SetPassword(QStringLiteral("secret"));
        save(uk.get(), QStringLiteral("rich-protected.ruq"));
        uk.reset();
        auto irish = RichProject(dm, stIrish);
        save(irish.get(), QStringLiteral("rich-irish.ruq"));
        dm.SetOpenProject(nullptr);
        irish.reset();
        for (int chain = 0; chain < int(std::size(Chains)); ++chain)
            for (const TSchemeType scheme : {stUK, stIrish}) {
                auto small = OneChainProject(dm, scheme, chain);
                save(small.get(), QStringLiteral("chain%1%2.ruq").arg(chain).arg(scheme == stIrish ? "-irish" : ""));
                if (scheme == stUK) {
                    TElement *month = small->ChildElement(0)->ChildElement(0);
                    QList<TElement *> modules;
                    for (int i = 0; i < month->ChildCount(); ++i)
                        modules << month->ChildElement(i);
                    WriteText(folder + QStringLiteral("/clip-chain%1.xml").arg(chain),
                              ModulesClipboardText(modules, LinkPairsAmong(modules)));
                    if (chain == 0)
                        WriteAtTheEdges(month, folder + QStringLiteral("/clip-edges.xml"));
                }
                dm.SetOpenProject(nullptr);
            }
        auto twoYears = OneChainProject(dm, stUK, 0, 1);
        save(twoYears.get(), QStringLiteral("two-years.ruq"));
        dm.SetOpenProject(nullptr);
        twoYears.reset();
        WriteLinksOut(folder + QStringLiteral("/two-years.ruq"), folder + QStringLiteral("/links-out.ruq"));
        QStringList written;
        for (const char *name : {"rich.ruq", "rich-irish.ruq", "clip-year.xml", "clip-modules.xml"})
            written << folder + u'/' + QLatin1String(name);
        WriteNames(written, folder + QStringLiteral("/names.dict"));
        dm.SetOpenProject(nullptr);
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
