#pragma once

// A small editor form built with the form builder and bound by the binding
// engine, as every module form is: its fields in a scroll area (sbDetails),
// a help pane (htmInfo) that a mouse move over it releases from a pinned
// text, the change handler that stores and refreshes. The fields come from
// a build function, so that one form serves the crop and the transport tests.
// And the project such a form edits: one month of a fixture's defaults.

#include "BoundWidgets.h"
#include "FakeUserInterface.h"
#include "FormBuilder.h"
#include "ProjectFileTestSupport.h"
#include "TestSupport.h"
#include "uElemCropProduction1.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "ufmAncestor.h"

#include <QDialog>
#include <QEvent>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <functional>
#include <memory>

class TfmBindingTest : public QDialog, public IBindingHost
{
public:
    using TBuild = std::function<void(TFormBuilder &)>;

    TfmBindingTest(TElement *element, const TBuild &build) : FElement(element)
    {
        setObjectName(QStringLiteral("fmBindingTest"));
        setWindowTitle(QStringLiteral("Binding test form"));
        sbDetails = new QScrollArea(this);
        sbDetails->setObjectName(QStringLiteral("sbDetails"));
        sbDetails->setWidgetResizable(true);
        auto *details = new QWidget;
        TFormBuilder builder(details, element);
        builder.OnChange([this](QWidget *control) {
            Binding.ControlChanged(FElement, control);
            Binding.Refresh(true);
        });
        build(builder);
        sbDetails->setWidget(details);

        htmInfo = new QTextBrowser(this);
        htmInfo->setObjectName(QStringLiteral("htmInfo"));
        htmInfo->setOpenLinks(false);
        htmInfo->setFixedHeight(111);
        htmInfo->viewport()->setMouseTracking(true);
        htmInfo->viewport()->installEventFilter(this);

        auto *layout = new QVBoxLayout(this);
        layout->addWidget(sbDetails, 1);
        layout->addWidget(htmInfo);
        resize(560, 520);
    }

    // What a module form does when it shows its element.
    void ShowElement()
    {
        Binding.BindControls(FElement, sbDetails);
        Binding.RefillListCombos(FElement->DefaultsVersion());
        Binding.LoadAllValues();
        Binding.SetDefaultHelpText(QStringLiteral("Point at a field to see its help."));
        Binding.ShowHelpText(QString());
    }

    template <class W>
    W *Control(const char *name) const
    {
        return findChild<W *>(QLatin1String(name));
    }

    // --- IBindingHost ---
    void ShowHelpText(const QString &text) override
    {
        shownHelp = text;
        htmInfo->setHtml(text);
    }
    void Refresh(TfmAncestor &binding, bool warnings) override
    {
        IBindingHost::Refresh(binding, warnings);
        ++refreshes;
    }

    TfmAncestor Binding{this, this};
    QScrollArea *sbDetails;
    QTextBrowser *htmInfo;
    QString shownHelp;
    int refreshes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == htmInfo->viewport() && event->type() == QEvent::MouseMove)
            Binding.SetHelpFollowsMouse(true);
        return QDialog::eventFilter(watched, event);
    }

private:
    TElement *FElement;
};

// The crop module's fields on the test form: numbers with units, warnings
// and hints, a text, a memo, a value list, a check box, a radio group, a
// table block, and controls that bind to nothing.
inline void BuildCropFields(TFormBuilder &b)
{
    b.BeginGroup(QStringLiteral("gbBasic"), QStringLiteral("Basic data"));
    b.Field({.name = QStringLiteral("Caption"), .editor = TEditorKind::Edit, .caption = QStringLiteral("Name:")});
    b.Field({.name = QStringLiteral("Description"),
             .editor = TEditorKind::Memo,
             .caption = QStringLiteral("Details and links to verification evidence:"),
             .lines = 2});
    b.Field({.name = QStringLiteral("CropYield"),
             .unit = true,
             .warning = true,
             .numeric = {.decimals = 3, .minWarning = 5, .maxWarning = 10},
             .hint = QStringLiteral("Min value: 5 <br>Max value: 10")});
    b.Field({.name = QStringLiteral("Pesticide"),
             .unit = true,
             .warning = true,
             .numeric = {.decimals = 3},
             .hint = QStringLiteral("Active ingredient per hectare")});
    b.Field({.name = QStringLiteral("N2OEmissionsRate"), .unit = true, .warning = true, .numeric = {.decimals = 1}});
    auto *lookup = b.Make<TNumericEdit>(QStringLiteral("enNUTS2lookupCropYield"));
    ApplyNumericSettings(lookup, {.decimals = 3});
    lookup->setReadOnly(true);
    b.Row(QStringLiteral("la__NUTS2lookupCropYield"), QStringLiteral("ITL2 Crop yield:"),
          {lookup, b.Make<QLabel>(QStringLiteral("laUnitNUTS2lookupCropYield"))});
    b.End();
    b.BeginGroup(QStringLiteral("gbChoices"), QStringLiteral("Choices"));
    b.Field({.name = QStringLiteral("R09LUSoilType"), .editor = TEditorKind::Combo});
    b.Field({.name = QStringLiteral("WarnIfAllDefault"),
             .editor = TEditorKind::Check,
             .caption = QStringLiteral("All values must be filled in:")});
    b.Field({.name = QStringLiteral("NUTS2CultImpactCalcType"),
             .editor = TEditorKind::Radios,
             .caption = QStringLiteral("Cultivation emissions:"),
             .items = {QStringLiteral("Use actual data for cultivation"),
                       QStringLiteral("Use ITL2 cultivation emissions"), QStringLiteral("Use regional averages")}});
    b.Field({.name = QStringLiteral("ModuleAccuracyLevel"), .unit = true, .numeric = {.valueType = vtInteger}});
    b.End();
    b.Table({.name = QStringLiteral("Fertilisers"), .caption = QStringLiteral("Fertilisers:")});
    b.BeginBar(QStringLiteral("paButtons"));
    b.Radio(QStringLiteral("rbModuleAcc_3"), QStringLiteral("3: Selected defaults - Ruq defined"), 3);
    b.Button(QStringLiteral("bbClose"), QStringLiteral("&Close"));
    b.End();
}

// A project with one month of a fixture's defaults: a liquid chain and
// modules below it (Below<T>), each placed in the diagram.
class BoundProject
{
    // Declared first: the project goes before the data module it reads.
    std::unique_ptr<TdmMarlo> m_ownDm;

public:
    // With a data module of its own beside the fixture's defaults file.
    BoundProject(const char *fixture, int yearCode, const char *period)
    {
        m_ownDm = DataModuleBeside(dir, testsupport::fixturePath(QLatin1String(fixture)), &ui);
        if (m_ownDm)
            Init(*m_ownDm, yearCode, period);
    }
    // On a data module the test already runs.
    BoundProject(TdmMarlo &running, int yearCode, const char *period) { Init(running, yearCode, period); }

    template <class T>
    T *Below()
    {
        T *module = CreateElement<T>(month);
        chain->LinkTo(module);
        int x = 20;
        for (TElement *e : {static_cast<TElement *>(chain), static_cast<TElement *>(module)}) {
            e->XPosProp()->SetAsInteger(x);
            e->YPosProp()->SetAsInteger(30);
            x += 105;
        }
        project->ApplyDefaults(false);
        project->ClearModified();
        return module;
    }
    QString Guid(const char *list, int index)
    {
        return month->DefaultsVersion()->ItemGuidByIndex(QLatin1String(list), index);
    }
    QString Save(const char *name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        project->SaveToFile(path);
        return path;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    TdmMarlo *dm = nullptr;
    std::unique_ptr<TElemProject> project;
    TElemMonth *month = nullptr;
    TElemFuelChain1 *chain = nullptr;

private:
    void Init(TdmMarlo &running, int yearCode, const char *period)
    {
        dm = &running;
        project.reset(CreateElement<TElemProject>(nullptr));
        project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
        dm->SetOpenProject(project->AsOpenProject());
        auto *year = CreateElement<TElemYear>(project.get());
        year->SetYearCode(yearCode);
        month = CreateElement<TElemMonth>(year);
        month->CaptionProp()->SetAsText(QLatin1String(period));
        chain = CreateElement<TElemFuelChain1>(month);
    }
};

// A crop module of the crop fixture's 2011 month (methodology 2) below a
// chain of used cooking oil, which needs no fertiliser data: its crop yield
// (default 7 t/ha, tolerance 30 %) warns only when out of tolerance.
inline TElemCropProduction1 *UsedCookingOilCrop(BoundProject &data)
{
    data.chain->FeedstockType->SetAsText(data.Guid("FeedstockType", 2));
    return data.Below<TElemCropProduction1>();
}
