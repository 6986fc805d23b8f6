/*
 * Implements the base dialog of every module editor: a vertical splitter holds the introduction
 * text, the scrollable details page, the accuracy radios, the results panel and the buttons above
 * a help pane, with a status bar that shows the defaults version dates. On the first show it binds
 * the element's properties to the details controls through FBinding, sets the accuracy radios for
 * the methodology and kind of module, and loads all values; ReloadAll repeats the load after a
 * reset. An application-wide event filter, active only while the form is visible, turns wheel
 * events over the form into scrolling of the details page. The element and the form are tied
 * through TModuleEditorLink, and FormClose, ElementDestroyed and the destructor each cut that tie,
 * so that neither side calls into a deleted partner.
 */
#include "ufmSimpleModule.h"

#include "BoundWidgets.h"
#include "FormBuilder.h"
#include "Prompter.h"
#include "uCalendar.h"
#include "uDefaults.h"
#include "uHelpers.h"
#include "uElemProject.h"
#include "udmMarlo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

// The editor an element holds: it outlives nothing. The element deletes it
// when it goes first; the form deletes it when it closes first.
class TModuleEditorLink final : public IElementEditor
{
public:
    explicit TModuleEditorLink(TfmSimpleModule *form) : FForm(form) {}
    // Runs when the element deletes its editor; the form then drops its link pointer and its
    // element rather than deleting them again.
    ~TModuleEditorLink() override
    {
        if (FForm)
            FForm->ElementDestroyed();
    }
    void BringToFront() override
    {
        if (FForm) {
            FForm->raise();
            FForm->activateWindow();
        }
    }
    // The form pointer is copied into a local because the modal run can delete this link; after
    // the run only that local is safe to use.
    void ShowModal() override
    {
        // The run may delete this link (its element went): only locals after it.
        const QPointer<TfmSimpleModule> form = FForm;
        if (form)
            form->ShowModal();
    }
    // Called by the form before it deletes the link itself, so the link's destructor does not call
    // back into a form that is closing.
    void Detach() { FForm = nullptr; }

private:
    // A QPointer becomes null when the form is deleted, which is why each call checks it first.
    QPointer<TfmSimpleModule> FForm;
};

namespace {

// Null until SetModuleReportPrinter is called; the Print button reads it when a form is
// constructed, so a form built before it is set keeps Print disabled.
TModuleReportPrinter g_printModuleReport = nullptr;

QString StatusDate(double days)
{
    return DoubleToDateTime(days).toString(QStringLiteral("yyyy.MM.dd"));
}

QString AccuracyCaption(int methodology, int level)
{
    // Out-of-range methodologies and levels outside 0 to 7 give an empty caption, which makes
    // SetAccuracyRadio hide that radio.
    if (methodology < 0 || methodology >= int(AccuracyLevelTexts.size()) || level < 0 || level > 7)
        return QString();
    return QString::fromUtf8(AccuracyLevelTexts[size_t(methodology)][size_t(level)]);
}

void SetInfoTipBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    widget->setPalette(palette);
}

} // namespace

void SetModuleReportPrinter(TModuleReportPrinter printer)
{
    g_printModuleReport = printer;
}

// Worked example: one notch down (delta -120) with step 20 moves position 100 to 120; delta 60
// with step 1 gives 0.5, which rounds to 0, so the position stays put.
int WheelScrollPosition(int position, int delta, int step)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return position - int(std::nearbyint(double(delta) / 120.0 * double(step)));
}

TfmSimpleModule::TfmSimpleModule(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSimpleModule"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(580, 400);
    resize(588, 620);

    auto *client = new QWidget;
    client->setObjectName(QStringLiteral("paClient"));
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(4);

    meIntroductionText = new QPlainTextEdit(client);
    meIntroductionText->setObjectName(QStringLiteral("meIntroductionText"));
    meIntroductionText->setReadOnly(true);
    QFont bold = meIntroductionText->font();
    bold.setBold(true);
    meIntroductionText->setFont(bold);
    SetInfoTipBackground(meIntroductionText);
    // Tall enough for four lines of text plus 12 px of frame and margins; longer introductions
    // scroll inside it.
    meIntroductionText->setMaximumHeight(meIntroductionText->fontMetrics().lineSpacing() * 4 + 12);
    meIntroductionText->hide();
    clientLayout->addWidget(meIntroductionText);

    sbDetails = new QScrollArea(client);
    sbDetails->setObjectName(QStringLiteral("sbDetails"));
    sbDetails->setWidgetResizable(true);
    sbDetails->setFrameShape(QFrame::NoFrame);
    // A click between the fields (on a help label) leaves the focus where it is.
    sbDetails->setFocusPolicy(Qt::NoFocus);
    FDetails = new QWidget;
    FDetails->setObjectName(QStringLiteral("paDetails"));
    sbDetails->setWidget(FDetails);
    clientLayout->addWidget(sbDetails, 1);

    paAccuracyLevel = new QWidget(client);
    paAccuracyLevel->setObjectName(QStringLiteral("paAccuracyLevel"));
    auto *accuracyLayout = new QVBoxLayout(paAccuracyLevel);
    accuracyLayout->setContentsMargins(6, 2, 6, 2);
    auto *accuracyLabel = new QLabel(QStringLiteral("Accuracy level for this module:"), paAccuracyLevel);
    accuracyLabel->setObjectName(QStringLiteral("laAccuracyLevel"));
    accuracyLayout->addWidget(accuracyLabel);
    const char *captions[] = {"3: Selected defaults - Ruq defined", "4: Selected defaults - industry defined",
                              "5: Actual data", "6: Cultivation actual data"};
    QRadioButton **radios[] = {&rbModuleAcc_3, &rbModuleAcc_4, &rbModuleAcc_5, &rbModuleAcc_6};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(captions[i]), paAccuracyLevel);
        radio->setObjectName(QStringLiteral("rbModuleAcc_%1").arg(i + 3));
        // The tag carries the accuracy level itself (3 to 6); CheckAccuracyRadio matches on it and
        // OnAccuracyRadioClicked writes it.
        SetTag(radio, i + 3);
        connect(radio, &QRadioButton::clicked, this, [this, radio] { OnAccuracyRadioClicked(radio); });
        accuracyLayout->addWidget(radio);
        *radios[i] = radio;
    }
    // Level 6 starts hidden, and the whole panel too; a module form may show the panel, and
    // FormShow sets each radio's visibility.
    rbModuleAcc_6->hide();
    paAccuracyLevel->hide();
    clientLayout->addWidget(paAccuracyLevel);

    paTotals = new QWidget(client);
    paTotals->setObjectName(QStringLiteral("paTotals"));
    paTotals->setAutoFillBackground(true);
    QPalette white = paTotals->palette();
    white.setColor(QPalette::Window, Qt::white);
    paTotals->setPalette(white);
    auto *totalsLayout = new QVBoxLayout(paTotals);
    totalsLayout->setContentsMargins(6, 4, 6, 4);
    laElementSummary = new QLabel(paTotals);
    laElementSummary->setObjectName(QStringLiteral("laElementSummary"));
    laElementSummary->setTextFormat(Qt::RichText);
    laElementSummary->setWordWrap(true);
    totalsLayout->addWidget(laElementSummary);
    clientLayout->addWidget(paTotals);

    paButtons = new QWidget(client);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    auto *buttonsLayout = new QHBoxLayout(paButtons);
    buttonsLayout->setContentsMargins(6, 2, 6, 2);
    auto button = [this](const char *name, const char *caption) {
        auto *b = new ImageButton(QString::fromUtf8(caption), paButtons);
        b->setObjectName(QLatin1String(name));
        // Enter in a field never presses a button of a module form.
        b->setAutoDefault(false);
        b->setDefault(false);
        paButtons->layout()->addWidget(b);
        return b;
    };
    bbDefaults = button("bbDefaults", "&View defaults");
    bbDefaults->hide();
    bbReset = button("bbReset", "&Reset");
    bbPrint = button("bbPrint", "&Print");
    // The state is read only here, at construction, and is not re-evaluated later.
    bbPrint->setEnabled(g_printModuleReport != nullptr);
    buttonsLayout->addStretch(1);
    bbClose = button("bbClose", "&Close");
    clientLayout->addWidget(paButtons);

    htmInfo = new QTextBrowser;
    htmInfo->setObjectName(QStringLiteral("htmInfo"));
    htmInfo->setOpenLinks(false);
    htmInfo->setOpenExternalLinks(false);
    SetInfoTipBackground(htmInfo);
    htmInfo->viewport()->setMouseTracking(true);
    htmInfo->viewport()->installEventFilter(this);

    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(client);
    FSplitter->addWidget(htmInfo);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    // The help pane starts at 111 px; FitToContent keeps that height when it resizes the form.
    FSplitter->setSizes({height() - 111, 111});

    statusbar = new QStatusBar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    statusbar->setSizeGripEnabled(true);
    const int widths[] = {150, 80, 100, 50};
    for (int i = 0; i < 4; ++i) {
        FStatusPanels[i] = new QLabel(statusbar);
        FStatusPanels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        // The widths are the least; a date never clips.
        FStatusPanels[i]->setMinimumWidth(widths[i]);
        statusbar->addWidget(FStatusPanels[i]);
    }
    FStatusPanels[0]->setText(QStringLiteral("Module data defaults version"));
    FStatusPanels[2]->setText(QStringLiteral("Defaults updated"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FSplitter, 1);
    layout->addWidget(statusbar);

    popupValue = new QMenu(this);
    popupValue->setObjectName(QStringLiteral("popupValue"));
    me__ResetToDefault = popupValue->addAction(QStringLiteral("Reset to default value"));
    me__ResetToDefault->setObjectName(QStringLiteral("me__ResetToDefault"));
    connect(me__ResetToDefault, &QAction::triggered, this, &TfmSimpleModule::ResetToDefaultClick);

    // The form reloads only when ApplyDefaults reports true; otherwise the controls stay as they
    // are.
    connect(bbReset, &QAbstractButton::clicked, this, [this] {
        if (FElement && FElement->ApplyDefaults(true))
            ReloadAll();
    });
    connect(bbClose, &QAbstractButton::clicked, this, &QWidget::close);
    connect(bbPrint, &QAbstractButton::clicked, this, [this] {
        if (FElement && g_printModuleReport)
            g_printModuleReport(FElement);
    });
    connect(bbDefaults, &QAbstractButton::clicked, this, [this] {
        if (TdmMarlo *dm = dmMarlo(); FElement && dm)
            dm->ShowDefaults();
    });
}

TfmSimpleModule::~TfmSimpleModule()
{
    // Freed without closing (the program ends): the element forgets the form.
    if (FLink) {
        FLink->Detach();
        if (FElement)
            FElement->EditorClosed();
        delete FLink;
    }
}

IElementEditor *TfmSimpleModule::Link()
{
    // The link is created on first request and stays with the form until the form deletes it, or
    // until the element deletes it and ElementDestroyed drops the pointer.
    if (!FLink)
        FLink = new TModuleEditorLink(this);
    return FLink;
}

TFormBuilder TfmSimpleModule::DetailsBuilder(const TVYKElement *captions)
{
    TFormBuilder builder(FDetails, captions);
    builder.OnChange([this](QWidget *control) { OnDetailValueChange(control); });
    return builder;
}

void TfmSimpleModule::AddTableBlocks(TElement *element)
{
    TFormBuilder builder = DetailsBuilder(element);
    // With no element the loop does not run, and no tables are added.
    for (int i = 0; element && i < element->ArrayCount(); ++i) {
        // The rows' own title ("Fertilisers") names the table.
        const TVYKArray *table = element->Array(i);
        QString caption;
        if (table->RowClass()) {
            // A row is made with the row class only to read its title and is deleted at once; a
            // table without a row class, or with an empty title, gets no caption.
            const std::unique_ptr<TArrayElement> row(table->RowClass()(nullptr));
            if (!row->ModuleTitle().isEmpty())
                caption = row->ModuleTitle() + QLatin1Char(':');
        }
        builder.Table({.name = element->ArrayName(i), .caption = caption});
    }
}

void TfmSimpleModule::SetElement(TElement *element)
{
    // Only stores the pointer; binding and loading happen at the first show, in FormShow.
    FElement = element;
}

void TfmSimpleModule::UpdateCaption()
{
    if (FElement)
        setWindowTitle(FElement->Path());
}

void TfmSimpleModule::OnDetailValueChange(QWidget *sender)
{
    if (!FElement)
        return;
    // The changed value is written to the element first, and then the whole form refreshes with
    // warnings on.
    FBinding.ControlChanged(FElement, sender);
    FBinding.Refresh(true);
}

void TfmSimpleModule::ShowHelpText(const QString &text)
{
    htmInfo->setHtml(text);
}

void TfmSimpleModule::Refresh(TfmAncestor &binding, bool warnings)
{
    IBindingHost::Refresh(binding, warnings);
    // After the bound controls refresh, the accuracy radios are set again from the element's
    // stored level.
    CheckAccuracyRadio();
}

// ---------------------------------------------------------------------------
// Showing

void TfmSimpleModule::ShowModal()
{
    // Guarded because the modal run can delete the form; FClosed is read only while self is still
    // alive.
    const QPointer<TfmSimpleModule> self(this);
    Prompter().Exec(*this);
    // A run that ended without closing the form (its element went, or a
    // test's script) closes it now.
    if (self && !FClosed)
        FormClose();
}

void TfmSimpleModule::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // std::exchange makes the fit happen once, and only after showEvent has set FShown during this
    // same setVisible call.
    if (visible && FShown && !std::exchange(FFitted, true))
        FitToContent();
}

void TfmSimpleModule::FitToContent()
{
    // The design's sizes were drawn for narrower fonts than a Linux
    // desktop's: its least size stays the least, the content decides the rest.
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Room is the available screen area minus the window frame, which the width and height below
    // must fit inside.
    const QSize room = available.size() - (frameGeometry().size() - geometry().size());
    const QSize least = minimumSize().boundedTo(room);
    const int help = FSplitter->sizes().value(1);
    // Measured again after each resize: texts around the details wrap anew
    // at another width.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The chrome is everything around the details viewport: introduction, accuracy, totals,
        // buttons, help pane and status bar.
        const QSize chrome = size() - sbDetails->maximumViewportSize(); // without scroll bars
        const QSize content = FDetails->sizeHint().expandedTo(FDetails->minimumSizeHint());
        // Worked example: chrome 40 px wide and content 700 px give 740, within a least of 580 and
        // room of 1900; content of only 400 px would be raised to 580.
        int width = std::clamp(chrome.width() + content.width(), least.width(), room.width());
        // Wrapped texts are as high as the width they get.
        const int shown = width - chrome.width();
        const int contentHeight = FDetails->hasHeightForWidth()
                                      ? std::max(FDetails->heightForWidth(shown), content.height())
                                      : content.height();
        int height = std::max(chrome.height() + contentHeight, least.height());
        if (height > room.height()) {
            // The details scroll: room for the vertical scroll bar beside them.
            width = std::min(width + sbDetails->verticalScrollBar()->sizeHint().width(), room.width());
            height = room.height();
        }
        // The loop stops as soon as a pass asks for the size the form already has, and it never
        // runs more than three passes.
        if (QSize(width, height) == size())
            break;
        resize(width, height);
        // The help pane keeps its height; the details get the rest.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int both = FSplitter->sizes().value(0) + FSplitter->sizes().value(1);
        // The splitter has shared the new height between the two panes; this hands back the help
        // pane's recorded height and gives the details page the rest.
        FSplitter->setSizes({both - help, help});
    }
    const QSize outer = frameGeometry().size();
    // The form is centred by its outer frame on the available area of its own screen.
    move(available.x() + (available.width() - outer.width()) / 2,
         available.y() + (available.height() - outer.height()) / 2);
}

void TfmSimpleModule::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The filter is installed at each show and removed at each hide, so wheel handling applies
    // only while the form is visible.
    qApp->installEventFilter(this);
    // Everything below runs only on the first show that the application itself requests.
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    // Once the whole form is built (a module form may show the accuracy
    // panel): accuracy levels are not shown to every company type.
    if (!paAccuracyLevel->isHidden() && dmMarlo() && !ShowsAccuracyLevel(CompanyTypeOf(FElement)))
        paAccuracyLevel->hide();
    // This first centring uses the primary screen; FitToContent later centres the form again on
    // the screen it is on.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TfmSimpleModule::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void TfmSimpleModule::FormShow()
{
    if (!FElement)
        return;
    FBinding.BindControls(FElement, sbDetails);
    AttachValuePopup();
    sbDetails->verticalScrollBar()->setValue(0);

    TDefVersion *version = FElement->DefaultsVersion();
    // Without a version, methodology 0 is used, so older-methodology rules apply and every radio
    // is enabled.
    const int m = version ? version->Methodology() : 0;
    const TKind k = FElement->Kind();
    const bool notChain = !ksFuelChains.Contains(k);
    const bool crop = TKindSet{TKind::CropProduction1, TKind::CropProduction2}.Contains(k);
    const bool conversion =
        TKindSet{TKind::Conversion1, TKind::Conversion2, TKind::Conversion3, TKind::ConversionETBE}.Contains(k);
    // Level 3 is enabled for modules that are neither crop nor conversion, level 4 for conversion,
    // and levels 5 and 6 for crop; fuel chains hide all four, and methodologies before
    // mtRedReady2011 enable them all.
    SetAccuracyRadio(rbModuleAcc_3, 3, notChain, !crop && !conversion, m);
    SetAccuracyRadio(rbModuleAcc_4, 4, notChain, conversion, m);
    SetAccuracyRadio(rbModuleAcc_5, 5, notChain, crop, m);
    SetAccuracyRadio(rbModuleAcc_6, 6, notChain, crop, m);

    // Panels 1 and 3 hold the dates shown beside the fixed captions of panels 0 and 2, and are
    // empty when there is no version.
    FStatusPanels[1]->setText(version ? StatusDate(version->VersionDate()) : QString());
    FStatusPanels[3]->setText(version ? StatusDate(version->ListLastModification()) : QString());
    ReloadAll();
}

void TfmSimpleModule::SetAccuracyRadio(QRadioButton *button, int level, bool visible, bool enabled, int methodology)
{
    const QString caption = AccuracyCaption(methodology, level);
    if (!caption.isEmpty())
        button->setText(caption);
    // A radio with no caption for this methodology is hidden whatever visible says.
    button->setVisible(visible && !caption.isEmpty());
    button->setEnabled(enabled || methodology < mtRedReady2011);
}

void TfmSimpleModule::AttachValuePopup()
{
    for (const TPropertyBinding &binding : FBinding.PropertyBindings())
        for (QWidget *control : {binding.Editor.data(), binding.UnitCombo.data()}) {
            // The "popupValue" property marks a control as already wired, so the same control is
            // never connected twice.
            if (!control || control->property("popupValue").toBool())
                continue;
            control->setProperty("popupValue", true);
            control->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint &at) {
                // The control is remembered so that "Reset to default value" knows which property
                // to reset.
                FPopupControl = control;
                popupValue->popup(control->mapToGlobal(at));
            });
        }
}

void TfmSimpleModule::ReloadAll()
{
    if (!FElement)
        return;
    {
        // While this guard lives, FBinding.IsUpdating() is true, so OnAccuracyRadioClicked ignores
        // clicks; it ends at the closing brace, before the refresh below.
        auto updating = FBinding.Updating();
        if (const TVYKProperty *intro = FElement->FindProperty(QStringLiteral("IntroductionText"))) {
            QString text = intro->AsText();
            // CRLF is replaced first, so that each pair becomes one line break and not two; any
            // lone CR is then replaced.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            meIntroductionText->setPlainText(text);
            meIntroductionText->setVisible(!text.isEmpty());
        } else {
            meIntroductionText->hide();
        }
        // The lists are refilled before the values load, so each loaded choice is already among
        // the combo's items.
        FBinding.RefillListCombos(FElement->DefaultsVersion());
        FBinding.LoadAllValues();
        // The form's own hint, which SetDefaultHelp may have set, becomes the default help again
        // on every reload.
        FBinding.SetDefaultHelpText(ControlHint(this));
        FBinding.ShowHelpText(QString());
        UpdateCaption();
    }
    FBinding.Refresh(false);
    // The warning icons show from the start, not only after the first edit.
    FBinding.RefreshWarnings();
}

// ---------------------------------------------------------------------------
// Accuracy, reset, mouse

void TfmSimpleModule::CheckAccuracyRadio()
{
    if (!FElement)
        return;
    const TVYKProperty *level = FElement->FindProperty(QStringLiteral("ModuleAccuracyLevel"));
    if (!level)
        return;
    // setChecked raises no click: showing a level never writes it back.
    auto updating = FBinding.Updating();
    const int value = level->AsInteger();
    // A stored value that matches no tag checks nothing, and the radio checked before stays
    // checked.
    for (QRadioButton *radio : {rbModuleAcc_3, rbModuleAcc_4, rbModuleAcc_5, rbModuleAcc_6})
        if (Tag(radio) == value)
            radio->setChecked(true);
}

void TfmSimpleModule::OnAccuracyRadioClicked(QRadioButton *button)
{
    // Clicks made while the binding is updating, or after the element has gone, are ignored.
    if (FBinding.IsUpdating() || !FElement)
        return;
    TVYKProperty *level = FElement->FindProperty(QStringLiteral("ModuleAccuracyLevel"));
    if (!level)
        return;
    level->SetAsInteger(Tag(button));
    // The level is marked as no longer the accepted default, because the user chose it.
    level->SetDefaultAccepted(false);
    // A level chosen is an edit the project must ask to save.
    FElement->SetModified();
    OnDetailValueChange(button);
}

void TfmSimpleModule::ResetToDefaultClick()
{
    if (!FElement)
        return;
    // Only a control that the binding maps to a property is reset; right-clicking anything else
    // does nothing.
    if (TVYKProperty *property = FBinding.PropertyOfControl(FPopupControl)) {
        property->ResetToDefault();
        ReloadAll();
    }
}

bool TfmSimpleModule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && watched == htmInfo->viewport()) {
        // Moving the mouse over the help pane switches the help to follow the mouse, and the event
        // still goes on to the pane.
        FBinding.SetHelpFollowsMouse(true);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter is application-wide, so wheel events in other windows are passed through
    // untouched.
    if (!widget || widget->window() != this)
        return false;
    // A combo whose list is open keeps the wheel for its list.
    if (auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget()); combo && combo->view()->isVisible())
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    QScrollBar *bar = sbDetails->verticalScrollBar();
    // The event is consumed, so a field under the mouse never changes its value on the wheel; the
    // details page scrolls instead.
    bar->setValue(WheelScrollPosition(bar->value(), wheel->angleDelta().y(), bar->singleStep()));
    return true;
}

// ---------------------------------------------------------------------------
// Closing

void TfmSimpleModule::done(int result)
{
    QDialog::done(result);
    // Closing by any dialog result passes through FormClose, which hands the chain its defaults
    // and schedules the form's deletion.
    FormClose();
}

void TfmSimpleModule::FormClose()
{
    // FormClose can be reached from done, from ShowModal and through ElementDestroyed; the flag
    // makes it run only once.
    if (FClosed)
        return;
    FClosed = true;
    // The element is copied before the guard so that the cleanup uses the same element that the
    // defaults step used.
    TElement *element = FElement;
    // The guard runs when this function returns, after the chain's defaults are applied, and also
    // if that call throws.
    const auto finish = qScopeGuard([this, element] {
        if (element) {
            element->EditorClosed();
            if (FLink) {
                FLink->Detach();
                delete std::exchange(FLink, nullptr);
            }
        }
        // deleteLater runs even without an element, so a closed form is always deleted.
        deleteLater();
    });
    // The chain's defaults follow what the user entered.
    if (element)
        element->ApplyChainDefaults(false, nullptr);
}

void TfmSimpleModule::ElementDestroyed()
{
    // The link is being deleted by the element; neither is touched again.
    FLink = nullptr;
    // Clearing FElement before reject means the FormClose that follows neither applies chain
    // defaults nor calls EditorClosed.
    FElement = nullptr;
    FBinding.Unbind();
    // A visible form is rejected, which closes it through done and FormClose; a hidden form that
    // was not yet closed is only marked closed and scheduled for deletion.
    if (isVisible())
        reject();
    else if (!FClosed) {
        FClosed = true;
        deleteLater();
    }
}
