#pragma once

// The editor registry: which form edits a module. An element names its
// form class (EditorFormClass); the registry (ModuleEditors.cpp) holds a
// factory for each module form under that name. A form class without one
// opens the base form, which shows the element's tables. The registry is
// the model's editor factory (SetEditorFactory), installed at start-up.

#include "uElement.h"

class TfmSimpleModule;

using TModuleFormFactory = TfmSimpleModule *(*)(TElement *element);

// The form classes the modules name.
extern const QStringList ModuleFormClasses;

// The form of the class for the element, given its element; nullptr for a
// name no module gives.
TfmSimpleModule *CreateModuleForm(const QString &formClass, TElement *element);
// The model's editor factory: the new form's editor.
IElementEditor *MakeModuleEditor(const QString &formClass, TElement *element);
