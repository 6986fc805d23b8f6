/*
 * Computes the window state from gathered facts without touching any widget: each action's enabled
 * flag goes into a map by action name, labels and captions are built as strings, and the page to
 * show is chosen from the selected tree element's kind. ComputeUIState fills all of it and hands
 * the diagram's actions to SetDiagramActionStates, judged against the page that will be shown
 * after any switch. Clipboard kinds use the numbers of TMainClipboard::Kind: 1 modules, 2 a year,
 * 3 a month.
 */
#include "MainWindowState.h"

#include "uHelpers.h"

namespace {

const QString ProtectedText = QStringLiteral("The project is protected");
const QString UnprotectedText = QStringLiteral("The project is unprotected");
const QString UpdateDefaultsText = QStringLiteral("Check for &background data updates");

// Project shows the project page, a year its data sheet, a month the design page; any other kind
// keeps the current page.
TMainPage PageOfKind(TKind kind)
{
    switch (kind) {
    case TKind::Project:
        return TMainPage::Project;
    case TKind::Year:
        return TMainPage::DataSheetResults;
    case TKind::Month:
        return TMainPage::Design;
    default:
        return TMainPage::Keep;
    }
}

} // namespace

void SetDiagramActionStates(QHash<QString, bool> &enabled, bool onDiagram, const TDiagramFacts &d, int clipboardKind)
{
    // Every diagram action is false off the diagram page, whatever the selection; on it, paste is
    // offered for a modules clipboard and also for a month one (kind 3).
    auto set = [&](const char *name, bool value) { enabled.insert(QLatin1String(name), onDiagram && value); };
    set("ac__BlockEdit", d.SelectedModules == 1);
    set("ac__BlockCut", d.SelectedModules >= 1);
    set("ac__BlockCopy", d.SelectedModules >= 1);
    set("ac__BlockPaste", clipboardKind == 1 || clipboardKind == 3);
    set("ac__BlockSelectAll", d.HasContent);
    set("ac__BlockDelete", d.AnythingSelected);
    set("ac__BlockEditLink2Blocks", d.SelectedModules == 2);
}

QString UpdateDefaultsCaption(TSchemeType schemeType)
{
    // Irish for stIrish, UK for every other scheme type.
    return UpdateDefaultsText +
           (schemeType == stIrish ? QStringLiteral(" for Irish version...") : QStringLiteral(" for UK version..."));
}

TUIState ComputeUIState(const TUIFacts &f)
{
    TUIState s;
    const bool selected = f.SelectedKind.has_value();
    // With nothing selected the kind falls back to TKind::Element, which fails every Project, Year
    // and Month test below; selected is checked where Element would otherwise pass a "not Project"
    // test.
    const TKind k = f.SelectedKind.value_or(TKind::Element);
    const int clip = f.ClipboardKind;

    // Protected needs both an open project and a password.
    s.PasswordText = f.HasProject && f.HasPassword ? ProtectedText : UnprotectedText;
    s.CountryPink = !f.CountrySelected;
    s.FuelTypePink = !f.FuelTypeSelected;
    // A year can be added only with a project, both default lists chosen and a stored company type
    // of 0 or more.
    s.CanAddYear = f.HasProject && f.CountrySelected && f.FuelTypeSelected && f.CompanyType >= 0;
    // The CSV import and the annual report are hidden for bioliquids generators only, shown for
    // any other type, none included.
    s.CsvImportVisible = s.ReportAnnualVisible = f.CompanyType != ctBioliquidsGenerator;

    auto set = [&](const char *name, bool value) { s.Enabled.insert(QLatin1String(name), value); };
    // A new month needs CanAddYear and a selected element other than the project, such as a year
    // or one of its months.
    const bool monthMayBeAdded = s.CanAddYear && selected && k != TKind::Project;
    for (const char *always :
         {"ac__FileNew", "ac__FileOpen", "ac__FileQuit", "ac__BlockImportFromFile", "ac__BlockImportFromModel",
          "ac__BlockImportFromCSV", "ac__ReportProjects", "ac__OptionsDefaultValues", "ac__SelectScheme",
          "ac__HelpSearch", "ac__HelpUpdateDefaults", "ac__HelpUpgrade", "ac__HelpAbout"})
        set(always, true);
    // These four are off under every fact. Element paste below follows the clipboard: a year (2)
    // onto the project or a year, a month (3) onto a year or a month.
    for (const char *never : {"ac__ElemSelectAll", "ac__ReportDetailed", "ac__ReportData", "ac__HelpIndex"})
        set(never, false);
    set("ac__FileNewYear", s.CanAddYear);
    set("ac__FileNewYearFromFile", s.CanAddYear);
    set("ac__FileNewMonth", monthMayBeAdded);
    set("ac__FileNewMonthFromFile", monthMayBeAdded);
    set("ac__FileSave", f.HasProject && f.Modified);
    set("ac__FileSaveAs", f.HasProject);
    set("ac__FilePrint", k == TKind::Year || k == TKind::Month);
    set("ac__ElemEdit", selected && k != TKind::Project);
    set("ac__ElemCut", selected && k != TKind::Project && k != TKind::Year);
    set("ac__ElemCopy", selected && k != TKind::Project);
    set("ac__ElemPaste", (clip == 2 && (k == TKind::Project || k == TKind::Year)) ||
                             (clip == 3 && (k == TKind::Year || k == TKind::Month)));
    set("ac__ElemDelete", selected && k != TKind::Project);
    set("ac__ReportMonthlyCSV", k == TKind::Month);
    set("ac__ReportAnnual", k == TKind::Year || k == TKind::Month);

    s.UpdateDefaultsCaption = UpdateDefaultsCaption(f.SchemeType);
    s.VersionLabel = QStringLiteral("ver ") + f.VersionText;
    s.DefaultsLabel = f.HasDefaults ? f.DefaultsLastmodification : QStringLiteral("No background data");
    // The panel caption and last-modification label stay empty without a project.
    if (f.HasProject) {
        s.PanelCaption = f.ProjectCaption + QStringLiteral(": ") + f.FuelTypeText;
        if (f.LastModification != 0)
            s.LastModificationLabel = DateTimeText(DoubleToDateTime(f.LastModification));
    }
    // The new-project group shows until the project has a year.
    s.NewProjectGroupVisible = !f.HasProject || !f.HasYear;

    s.Page = selected ? PageOfKind(k) : TMainPage::Keep;
    // Diagram actions follow the page that will be shown: selecting a month switches to Design, so
    // the block actions are judged as on the diagram even while another page is still up; with
    // Keep, the current page counts.
    const TMainPage shown = s.Page == TMainPage::Keep ? f.Page : s.Page;
    SetDiagramActionStates(s.Enabled, shown == TMainPage::Design, f.Diagram, clip);

    // UK company types show for every scheme but Irish, the Irish type only for Irish.
    s.UKCompanyTypesVisible = f.SchemeType != stIrish;
    s.IrishCompanyTypeVisible = f.SchemeType == stIrish;
    return s;
}
