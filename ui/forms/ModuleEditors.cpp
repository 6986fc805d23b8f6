/*
 * Maps a form class name to a factory and builds the module's form through it. Registry holds one
 * factory per specialised form. A name listed in ModuleFormClasses without a factory, such as
 * TfmSimpleModule, gets BaseForm, and any other name gives nullptr. Every form made gets
 * SetElement before it is returned.
 */
#include "ModuleEditors.h"

#include "ufmConversion.h"
#include "ufmCrop.h"
#include "ufmDepots.h"
#include "ufmDryingStorage.h"
#include "ufmFuelChain.h"
#include "ufmGeneric.h"
#include "ufmSimpleModule.h"
#include "ufmTransport.h"

#include <QHash>

const QStringList ModuleFormClasses = {
    QStringLiteral("TfmSimpleModule"), QStringLiteral("TfmFuelChain"),     QStringLiteral("TfmCrop"),
    QStringLiteral("TfmTransport"),    QStringLiteral("TfmDryingStorage"), QStringLiteral("TfmConversion"),
    QStringLiteral("TfmDepots"),       QStringLiteral("TfmGeneric"),
};

namespace {

template <class T>
TfmSimpleModule *NewForm(TElement *element)
{
    return new T(element);
}

const QHash<QString, TModuleFormFactory> &Registry()
{
    // Built once, on the first lookup, and shared by every later call.
    static const QHash<QString, TModuleFormFactory> registry{
        {QStringLiteral("TfmFuelChain"), &NewForm<TfmFuelChain>},
        {QStringLiteral("TfmCrop"), &NewForm<TfmCrop>},
        {QStringLiteral("TfmTransport"), &NewForm<TfmTransport>},
        {QStringLiteral("TfmDryingStorage"), &NewForm<TfmDryingStorage>},
        {QStringLiteral("TfmConversion"), &NewForm<TfmConversion>},
        {QStringLiteral("TfmDepots"), &NewForm<TfmDepots>},
        {QStringLiteral("TfmGeneric"), &NewForm<TfmGeneric>},
    };
    return registry;
}

TfmSimpleModule *BaseForm(TElement *element)
{
    auto *form = new TfmSimpleModule;
    form->AddTableBlocks(element);
    return form;
}

} // namespace

TfmSimpleModule *CreateModuleForm(const QString &formClass, TElement *element)
{
    // value returns a null factory for a name the registry does not hold.
    TModuleFormFactory factory = Registry().value(formClass);
    if (!factory) {
        if (!ModuleFormClasses.contains(formClass))
            return nullptr;
        factory = &BaseForm;
    }
    TfmSimpleModule *form = factory(element);
    // Called after either kind of factory runs, so no factory has to set the element itself.
    form->SetElement(element);
    return form;
}

IElementEditor *MakeModuleEditor(const QString &formClass, TElement *element)
{
    TfmSimpleModule *form = CreateModuleForm(formClass, element);
    // nullptr passes straight through when the class name is unknown.
    return form ? form->Link() : nullptr;
}
