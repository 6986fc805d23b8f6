// Every module form opens at the size its content asks for, within the
// screen's available area: no horizontal scroll bar, no label, combo or
// field cut short, with the shipped defaults' texts and units. The design's
// least size stays the least. Leaves a picture of each form as it opens.

#include "BindingTestForm.h"
#include "ModuleEditors.h"
#include "ModuleFormShots.h"
#include "uElemBlendingDepot.h"
#include "uElemConversion1.h"
#include "uElemConversion2.h"
#include "uElemConversion3.h"
#include "uElemConversionETBE.h"
#include "uElemCropProduction1.h"
#include "uElemCropProduction2.h"
#include "uElemDryingStorage.h"
#include "uElemFeedstockTrans.h"
#include "uElemFillingStation.h"
#include "uElemFuelChain2.h"
#include "uElemGaseousFuelTrans.h"
#include "uElemGeneric.h"
#include "uElemLiquidFuelTrans.h"
#include "ufmSimpleModule.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>

#include <functional>

namespace {

// What a person would see as cut short in the details of an open form.
QStringList ClippedControls(QWidget &form)
{
    // Collects one entry for each control a person would see cut short: a label narrower than its
    // minimum size hint, a combo whose edit field is narrower than its current text, or a field
    // whose right edge lies past the viewport. An empty list means nothing is cut.
    QStringList clipped;
    // The form must hold a scroll area named sbDetails; its widget is the details panel whose
    // children are checked.
    auto *scroll = form.findChild<QScrollArea *>(QStringLiteral("sbDetails"));
    QWidget *details = scroll->widget();
    // The visible width, compared below with each field's right edge mapped into the panel; with a
    // 500-pixel viewport, a field at x 420 and 100 wide ends at 520 and is reported.
    const int right = scroll->viewport()->width();
    // Controls without an object name are reported by their class name.
    const auto name = [](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    for (QLabel *label : details->findChildren<QLabel *>()) {
        // Hidden, word-wrapping, empty and pixmap labels are skipped: a wrapping label reflows
        // instead of being cut, and a picture has no text to cut.
        if (!label->isVisibleTo(&form) || label->wordWrap() || label->text().isEmpty() || label->pixmap().cacheKey())
            continue;
        if (label->width() < label->minimumSizeHint().width())
            clipped.append(name(label) + QStringLiteral(" \"") + label->text() + u'"');
    }
    for (QComboBox *combo : details->findChildren<QComboBox *>()) {
        if (!combo->isVisibleTo(&form))
            continue;
        // The option is built as the combo itself would build it, editable or not, so that the
        // style returns the same edit-field rectangle the text is drawn into.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // Only the current item's text is measured, not the longest item in the list.
        if (field.width() < combo->fontMetrics().horizontalAdvance(combo->currentText()))
            clipped.append(name(combo) + QStringLiteral(" \"") + combo->currentText() + u'"');
    }
    for (QWidget *field : details->findChildren<QWidget *>()) {
        // Only line edits, combos and spin boxes count as fields here; labels and combo texts were
        // checked above.
        if (!field->isVisibleTo(&form) || !(qobject_cast<QLineEdit *>(field) || qobject_cast<QComboBox *>(field) ||
                                            qobject_cast<QAbstractSpinBox *>(field)))
            continue;
        // The top-right corner of the field, mapped into the panel, gives its right edge.
        if (field->mapTo(details, QPoint(field->width(), 0)).x() > right)
            clipped.append(name(field) + QStringLiteral(" runs off the right edge"));
    }
    return clipped;
}

TEST(ModuleFormSize, EveryFormOpensAtItsContentSize)
{
    using Make = std::function<TElement *(TElement * month)>;
    // One case per module form, named after the picture it leaves.
    const struct
    {
        const char *shot;
        // Makes a module under the month, to be linked below the liquid chain.
        Make make; // the module below the liquid chain; null: the chain itself
    } cases[] = {
        {"fuel-chain", nullptr},
        {"fuel-chain-gas", [](TElement *month) { return CreateElement<TElemFuelChain2>(month); }},
        {"crop", [](TElement *month) { return CreateElement<TElemCropProduction1>(month); }},
        {"crop-sugar", [](TElement *month) { return CreateElement<TElemCropProduction2>(month); }},
        {"drying-storage", [](TElement *month) { return CreateElement<TElemDryingStorage>(month); }},
        {"transport-feedstock", [](TElement *month) { return CreateElement<TElemFeedstockTrans>(month); }},
        {"transport-liquid", [](TElement *month) { return CreateElement<TElemLiquidFuelTrans>(month); }},
        {"transport-gas", [](TElement *month) { return CreateElement<TElemGaseousFuelTrans>(month); }},
        {"conversion-plant", [](TElement *month) { return CreateElement<TElemConversion1>(month); }},
        {"conversion-waste-oils", [](TElement *month) { return CreateElement<TElemConversion2>(month); }},
        {"conversion-gas", [](TElement *month) { return CreateElement<TElemConversion3>(month); }},
        {"conversion-etbe", [](TElement *month) { return CreateElement<TElemConversionETBE>(month); }},
        {"depot-blending", [](TElement *month) { return CreateElement<TElemBlendingDepot>(month); }},
        {"depot-filling-station", [](TElement *month) { return CreateElement<TElemFillingStation>(month); }},
        {"generic", [](TElement *month) { return CreateElement<TElemGeneric>(month); }},
    };
    // The shipped UK defaults, the newest methodology: their longest texts and units.
    BoundProject data("../../data/defaults.xml", 20230, "6");
    ASSERT_NE(data.chain, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shot);
        TElement *module = data.chain;
        // A made module is linked and the defaults are applied again, so that the form shows the
        // defaults' texts and units.
        if (c.make) {
            module = c.make(data.month);
            data.chain->LinkTo(module); // where the chain allows it
            data.project->ApplyDefaults(false);
        }
        // The form class comes from the module, so each case opens the form that the module names.
        std::unique_ptr<TfmSimpleModule> form(CreateModuleForm(module->EditorFormClass(), module));
        ASSERT_NE(form, nullptr);
        form->show();
        // Pending events are processed so that the layout has settled before anything is measured.
        QApplication::processEvents();

        const QRect available = form->screen()->availableGeometry();
        auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("sbDetails"));
        const QSize content = scroll->widget()->sizeHint();
        EXPECT_TRUE(available.contains(form->frameGeometry())) << form->width() << " x " << form->height();
        // 580 by 400 is the least size the form may open at.
        EXPECT_GE(form->width(), 580);
        EXPECT_GE(form->height(), 400);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        // The viewport must be at least as wide as the details ask, so no column is squeezed.
        EXPECT_GE(scroll->viewport()->width(), content.width());
        // As high as the details ask, or as the screen allows.
        if (form->frameGeometry().height() < available.height()) {
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        }
        EXPECT_EQ(ClippedControls(*form), QStringList());
        uitest::ModuleFormShots(form.get(), QStringLiteral("form-size-") + QLatin1String(c.shot));
        // The form is destroyed and its deferred deletions flushed before the module it edits is
        // deleted; the chain itself stays with data.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (module != data.chain)
            delete module;
    }
}

} // namespace
