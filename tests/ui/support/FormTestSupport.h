#pragma once

// What the module form tests do with a form: find a control by its design
// name, see whether a person sees it, choose from a list as a person does;
// and a module of each kind, opened in its own form.

#include "ModuleEditors.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemConversion2.h"
#include "uElemConversion3.h"
#include "uElemConversionETBE.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemFillingStation.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "ufmSimpleModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

#include <memory>

// Runs the deleteLater() calls queued so far.
inline void DeleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class W = QWidget>
W *Find(const QWidget &form, const QString &name)
{
    auto *control = form.findChild<W *>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
}

inline bool Shown(const QWidget &form, const char *name)
{
    const QWidget *control = Find<QWidget>(form, QLatin1String(name));
    return control && control->isVisibleTo(&form);
}

// The items of the list in their order.
inline QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Chooses the item as a person does (the combo's activated signal).
inline void Choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString() << " in " << Items(combo).join(u'|').toStdString();
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// A process module of the kind below the month; none for other kinds.
inline TElement *MakeModule(TElement *month, TKind kind)
{
    switch (kind) {
    case TKind::DryingStorage:
        return CreateElement<TElemDryingStorage>(month);
    case TKind::FeedstockTrans:
        return CreateElement<TElemFeedstockTrans>(month);
    case TKind::LiquidFuelTrans:
        return CreateElement<TElemLiquidFuelTrans>(month);
    case TKind::GaseousFuelTrans:
        return CreateElement<TElemGaseousFuelTrans>(month);
    case TKind::Conversion1:
        return CreateElement<TElemConversion1>(month);
    case TKind::Conversion2:
        return CreateElement<TElemConversion2>(month);
    case TKind::Conversion3:
        return CreateElement<TElemConversion3>(month);
    case TKind::ConversionETBE:
        return CreateElement<TElemConversionETBE>(month);
    case TKind::BlendingDepot:
        return CreateElement<TElemBlendingDepot>(month);
    case TKind::FillingStation:
        return CreateElement<TElemFillingStation>(month);
    case TKind::Generic:
        return CreateElement<TElemGeneric>(month);
    default:
        return nullptr;
    }
}

// The module's own form, shown at the width given.
inline std::unique_ptr<TfmSimpleModule> Open(TElement *module, int width = 640)
{
    std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(module->EditorFormClass(), module));
    form->resize(width, 900);
    form->show();
    QApplication::processEvents();
    return form;
}
