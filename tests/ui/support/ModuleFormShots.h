#pragma once

// Screenshots of a module form for a person to look at: the window as
// shown, and its whole details area, which the window shows only in part.

#include "UiTestSupport.h"

#include <QWidget>

namespace uitest {

inline void ModuleFormShots(QWidget *form, const QString &name)
{
    Screenshot(form, name);
    if (QWidget *details = form->findChild<QWidget *>(QStringLiteral("paDetails")))
        Screenshot(details, name + QStringLiteral("-details"));
}

} // namespace uitest
