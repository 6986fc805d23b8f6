// A clipboard text pasted into a project, as the main window does it: the
// modules it offers go into a month that already holds a chain, a copied
// month into a year, a copied year into the project. Damage must raise
// ETessaly or paste nothing; pasted modules link only among themselves (the
// module already there keeps no link to them); the project with the paste
// saves and opens again. The shipped UK defaults are loaded once.

#include "FuzzDataModule.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uElementTransfer.h"
#include "uModuleClasses.h"

#include <QSet>

#include <memory>

namespace {

void PasteModules(TElemMonth *month, const TClipboardContent &clip)
{
    TSimpleXmlElem *modules = ModulesOfClipboard(clip);
    if (!modules)
        return;
    TElement *resident = month->ChildElement(0);
    const QList<TElement *> pasted = LoadModuleCopies(month, modules, clip.Version());
    MoveElements(pasted, PasteOffset(), PasteOffset());
    month->ApplyDefaults(false);
    const QSet<TElement *> among(pasted.begin(), pasted.end());
    fuzzsupport::Require(month->ChildCount() == 1 + pasted.size(), "every pasted module is in the month");
    for (TElement *module : pasted) {
        fuzzsupport::Require(module->Owner() == month, "a pasted module is in the month");
        for (const TLinkView links : {module->Upstream(), module->Downstream()})
            for (TElement *other : links)
                fuzzsupport::Require(among.contains(other), "pasted modules link only among themselves");
    }
    fuzzsupport::Require(resident->Upstream().isEmpty() && resident->Downstream().isEmpty(),
                         "the module already there gains no link");
}

void PasteYearOrMonth(TElemProject *project, TElemYear *year, const TClipboardContent &clip)
{
    TSimpleXmlElem *copy = clip.Root()->Child(0);
    if (clip.Kind == TClipboardKind::Month) {
        const int number = year->NextMonthNumber();
        if (year->MonthByNumber(number))
            return;
        TElemMonth *month = LoadMonthCopy(year, copy, clip.Version(), number);
        fuzzsupport::Require(month && month->Year() == year, "a pasted month is in the year");
    } else if (clip.Kind == TClipboardKind::Year) {
        TElemYear *pasted = LoadYearCopy(project, copy, clip.Version(), project->NextYearCode());
        fuzzsupport::Require(pasted && pasted->Owner() == project, "a pasted year is in the project");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    RegisterAllElementClasses();
    fuzzsupport::ShippedDataModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TClipboardContent clip = ParseClipboardText(QString::fromUtf8(fuzzsupport::Bytes(data, size)));
    if (clip.Kind == TClipboardKind::None)
        return 0;
    TdmMarlo &dm = fuzzsupport::ShippedDataModule();
    std::unique_ptr<TElemProject> project = fuzzsupport::OpenNewProject(dm);
    auto *year = CreateElement<TElemYear>(project.get(), dmNone);
    year->SetYearCode(20230);
    auto *month = CreateElement<TElemMonth>(year, dmNone);
    month->CaptionProp()->SetAsText(QStringLiteral("1"));
    TdmMarlo::ElementClassByTag(QStringLiteral("FuelChain1"))->CreateElement(month, dmNone);

    try {
        PasteModules(month, clip);
        PasteYearOrMonth(project.get(), year, clip);
    } catch (const ETessaly &) {
        project.reset();
        dm.SetOpenProject(nullptr);
        return 0;
    }

    fuzzsupport::RequireProjectSavesAndOpens(dm, std::move(project), QString());
    return 0;
}
