#pragma once

// The main window's state as a pure function: the facts the window gathers
// (TUIFacts) give the state its actions, labels, page and captions take
// (TUIState). A new rule goes into ComputeUIState with its fact; the window
// puts the state on its widgets (TfmMain::ApplyUIState).

#include "uCalendar.h"
#include "uElement.h"

#include <QHash>
#include <QString>

#include <optional>

// The pages of pcMain; Keep leaves the page as it is.
enum class TMainPage { Keep, Project, EditYearMonth, Design, DataSheetResults };

// What the diagram tells of its selection.
struct TDiagramFacts
{
    int SelectedModules = 0;
    bool AnythingSelected = false; // modules or lines
    bool HasContent = false;       // any module or line
};

// Everything the window state is computed from.
struct TUIFacts
{
    bool HasProject = false;
    bool Modified = false; // the project or any element in it
    bool HasPassword = false;
    bool HasYear = false;
    bool CountrySelected = false;  // the default country holds an item of its list
    bool FuelTypeSelected = false; // the default fuel type likewise
    int CompanyType = -1;          // as stored; -1 (or any number outside 0..3) is none
    TSchemeType SchemeType = stUK;
    std::optional<TKind> SelectedKind; // of the selected tree element; none when nothing is selected
    int ClipboardKind = 0;             // 0 none, 1 modules, 2 a year, 3 a month
    TMainPage Page = TMainPage::Project;
    TDiagramFacts Diagram;
    // For the labels and captions.
    QString VersionText;
    QString ProjectCaption;
    QString FuelTypeText;
    double LastModification = 0; // days since 1899-12-30; 0 none
    bool HasDefaults = false;
    QString DefaultsLastmodification;
};

// The window state the facts call for.
struct TUIState
{
    QString PasswordText;
    bool CountryPink = false;
    bool FuelTypePink = false;
    bool CanAddYear = false;
    bool CsvImportVisible = true;
    bool ReportAnnualVisible = true;
    QHash<QString, bool> Enabled; // by action design name
    QString UpdateDefaultsCaption;
    QString PanelCaption;
    QString VersionLabel;
    QString LastModificationLabel;
    QString DefaultsLabel;
    bool NewProjectGroupVisible = false;
    TMainPage Page = TMainPage::Keep;
    bool UKCompanyTypesVisible = true;
    bool IrishCompanyTypeVisible = false;
};

TUIState ComputeUIState(const TUIFacts &facts);

// The diagram's actions: enabled on the diagram page only, by its selection.
void SetDiagramActionStates(QHash<QString, bool> &enabled, bool onDiagram, const TDiagramFacts &d, int clipboardKind);

// The caption of the background data action for the scheme.
QString UpdateDefaultsCaption(TSchemeType schemeType);
