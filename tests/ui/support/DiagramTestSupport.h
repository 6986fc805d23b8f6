#pragma once

// Months of modules for the diagram tests: modules by type name at given
// positions, linked as a chain.

#include "uClassRegistry.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <initializer_list>

namespace uitest {

// A new month of that number in the project's year 2015 (made when missing).
inline TElemMonth *DiagramMonth(TElemProject *project, int number)
{
    TElemYear *year = project->YearByCode(20150);
    if (!year) {
        year = CreateElement<TElemYear>(project);
        year->SetYearCode(20150);
    }
    auto *month = CreateElement<TElemMonth>(year);
    month->CaptionProp()->SetAsText(QString::number(number));
    year->SortChildren();
    return month;
}

// A module of the registered type ("Conversion1") with its defaults, at (x, y).
inline TElement *Module(TElemMonth *month, const char *type, int x, int y, const char *caption = nullptr)
{
    const TElementClass *moduleClass = TClassRegistry::Global().ElementClassByTag(QLatin1String(type));
    EXPECT_NE(moduleClass, nullptr) << type;
    TElement *module = moduleClass->CreateElement(month, dmForce);
    module->XPosProp()->SetAsInteger(x);
    module->YPosProp()->SetAsInteger(y);
    if (caption)
        module->CaptionProp()->SetAsText(QString::fromUtf8(caption));
    return module;
}

// Modules of the types in a row from (x, y), each linked to the next.
inline QList<TElement *> Chain(TElemMonth *month, std::initializer_list<const char *> types, int x, int y)
{
    QList<TElement *> chain;
    for (const char *type : types) {
        chain << Module(month, type, x, y);
        x += 105;
        if (chain.size() > 1) {
            EXPECT_TRUE(chain[chain.size() - 2]->LinkTo(chain.last())) << type;
        }
    }
    return chain;
}

// A full liquid chain and a gaseous one below it.
inline void TwoChainMonth(TElemMonth *month)
{
    Chain(month,
          {"FuelChain1", "CropProduction1", "DryingStorage", "FeedstockTrans", "Conversion1", "LiquidFuelTrans",
           "BlendingDepot", "FillingStation"},
          15, 30);
    Chain(month,
          {"FuelChain2", "CropProduction1", "FeedstockTrans", "Conversion3", "GaseousFuelTrans", "FillingStation"}, 15,
          165);
}

// The mouse moved over the widget with no button down (QTest moves the
// cursor instead, which the offscreen platform never reports).
inline void HoverAt(QWidget *widget, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace uitest
