#pragma once

// The base form of every module editor: the element's introduction, its
// bound fields in a scroll area (sbDetails), the accuracy-level radios, the
// intermediate results (paTotals), the buttons, the help pane (htmInfo) and
// a status bar with the defaults version and the defaults file's date.
//
// A module form derives from it and builds its fields into the details
// area in its constructor:
//
//   TfmCrop::TfmCrop(TElement *element)
//   {
//       TFormBuilder b = DetailsBuilder(element);
//       b.Field({.name = QStringLiteral("CropYield"), .unit = true, .warning = true});
//       b.Table({.name = QStringLiteral("Fertilisers")});
//   }
//
// The element opens its form through the editor registry (ModuleEditors.h)
// and holds it as an IElementEditor (Link()). The form never owns the
// element; an element deleted while its form is open ends the form's modal
// run, and the form goes without touching the element again.

#include "ufmAncestor.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTextBrowser;
class TFormBuilder;
class TModuleEditorLink;

// What the Print button runs: the module report of the element. Until the
// data module can print module reports none is set and the button is
// disabled.
using TModuleReportPrinter = void (*)(TElement *element);
void SetModuleReportPrinter(TModuleReportPrinter printer);

// Where a mouse wheel turn puts the details area: delta ÷ 120 × the scroll
// bar's step, rounded to the nearest whole number, halves to even.
int WheelScrollPosition(int position, int delta, int step);

class TfmSimpleModule : public QDialog, public IBindingHost
{
    Q_OBJECT

public:
    explicit TfmSimpleModule(QWidget *parent = nullptr);
    ~TfmSimpleModule() override;

    virtual void SetElement(TElement *element);
    // The caption := the element's path.
    virtual void UpdateCaption();
    // Every control anew from the element.
    virtual void ReloadAll();
    // The change handler of every bound editor.
    void OnDetailValueChange(QWidget *sender);

    TElement *Element() const { return FElement; }
    TfmAncestor &Binding() { return FBinding; }
    // The editor the element holds while this form is open (made once).
    IElementEditor *Link();
    // Shows the form modally through the prompt seam; returns when it has
    // closed (it is then freed once its events have run).
    void ShowModal();
    // A table block in the details area for each table of the element: what
    // a module whose own form has not come yet shows.
    void AddTableBlocks(TElement *element);

    // --- IBindingHost ---
    void ShowHelpText(const QString &text) override;
    void Refresh(TfmAncestor &binding, bool warnings) override;

protected:
    // A builder into the details area whose editors run OnDetailValueChange.
    TFormBuilder DetailsBuilder(const TVYKElement *captions);
    // Checks the accuracy radio of the element's ModuleAccuracyLevel
    // (3 to 6) without running its handler.
    void CheckAccuracyRadio();

    // The first show sizes the form to its content (FitToContent), once
    // every show handler down the classes has laid it out.
    void setVisible(bool visible) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Every way of closing (Close, Escape, the window's close button).
    void done(int result) override;

    TfmAncestor FBinding{this, this};
    TElement *FElement = nullptr;
    QPointer<QWidget> FPopupControl;

    QPlainTextEdit *meIntroductionText;
    QScrollArea *sbDetails;
    QWidget *FDetails;
    QWidget *paAccuracyLevel;
    QRadioButton *rbModuleAcc_3, *rbModuleAcc_4, *rbModuleAcc_5, *rbModuleAcc_6;
    QWidget *paTotals;
    QLabel *laElementSummary;
    QWidget *paButtons;
    ImageButton *bbDefaults, *bbReset, *bbPrint, *bbClose;
    QSplitter *FSplitter;
    QTextBrowser *htmInfo;
    QStatusBar *statusbar;
    QLabel *FStatusPanels[4];
    QMenu *popupValue;
    QAction *me__ResetToDefault;

private:
    friend class TModuleEditorLink;

    void FormShow();
    void FormClose();
    // The size the details ask for, within the screen's available area, with
    // room for the vertical scroll bar where the screen is too low for them;
    // never below the form's least size.
    void FitToContent();
    // The element is being deleted: forget it, end the run, go.
    void ElementDestroyed();
    void SetAccuracyRadio(QRadioButton *button, int level, bool visible, bool enabled, int methodology);
    void OnAccuracyRadioClicked(QRadioButton *button);
    void ResetToDefaultClick();
    void AttachValuePopup();

    TModuleEditorLink *FLink = nullptr;
    bool FClosed = false;
    bool FShown = false;
    bool FFitted = false;
};
