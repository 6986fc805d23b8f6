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

void AddChains(TElemMonth *month, int seed)
{
    for (const auto &chain : Chains) {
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
        uk->SetPassword(QStringLiteral("secret"));
        save(uk.get(), QStringLiteral("rich-protected.ruq"));
        uk.reset();
        auto irish = RichProject(dm, stIrish);
        save(irish.get(), QStringLiteral("rich-irish.ruq"));
        dm.SetOpenProject(nullptr);
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
