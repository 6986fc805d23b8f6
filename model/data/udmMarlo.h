#pragma once

// The central data module: one instance for the whole program, reachable
// from every layer through dmMarlo(). It knows the running program (name,
// version, developer mode), serves the class registry, the defaults
// databases, the scheme, the company type and the obligation-period calendar
// of the open project, and reaches the user interface only through
// IUserInterface. An element reads its scheme, company type, calendar and
// defaults from its own project (uElemProject.h); these are the fallbacks of
// an element without one, and what the main window shows.

#include "uCalendar.h"
#include "uClassRegistry.h"
#include "uModelHost.h"
#include "uUserInterface.h"
#include "uVYKSharedTypes.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDefDefaults;
class TDefVersion;
class TElement;
class TElemProject;
class TMemTable;
class TSimpleXml;

// What an open may be handed instead of doing it itself. By default it
// reads the file and then the defaults of the file's scheme again (a
// newer per-user copy may have come since they were read). The program's
// start hands over the file's bytes, read while the window was built
// (reading raises as ReadXmlFile does), and keeps the defaults it read
// a moment before.
struct TOpenInput
{
    std::function<QByteArray()> Bytes = nullptr;
    bool KeepHeldDefaults = false;
};

// A scheme's database read beforehand (on another thread, while the
// window is made): the data module takes it when its scheme is that one, and
// reads its own otherwise. Take answers the read or raises its error.
struct TDefaultsReadAhead
{
    TSchemeType Scheme = stUK;
    std::function<std::unique_ptr<TDefDefaults>()> Take = nullptr;
};

class TdmMarlo final : public IModelHost
{
public:
    // Where the running program and its data are.
    struct TLocations
    {
        QString ProgramFile;                // the executable: its folder and the ".dpr" beside it
        QStringList ShippedDefaultsFolders; // shipped defaults, searched in order
        QString UserDefaultsFolder;         // per-user copy of the defaults

        // The executable's folder, then <prefix>/share/tessaly, and the
        // user's application-data folder.
        static TLocations ForRunningProgram();
    };

    // The first module created becomes the program's instance. Without a
    // user interface the base IUserInterface answers.
    explicit TdmMarlo(IUserInterface *ui = nullptr, TLocations locations = TLocations::ForRunningProgram());
    // The same, with the scheme's database that was read beforehand.
    TdmMarlo(IUserInterface *ui, TLocations locations, TDefaultsReadAhead readAhead);
    ~TdmMarlo();
    TdmMarlo(const TdmMarlo &) = delete;
    TdmMarlo &operator=(const TdmMarlo &) = delete;

    IUserInterface &Ui() const { return *m_ui; }
    void SetUi(IUserInterface *ui);
    const TLocations &Locations() const { return m_locations; }

    // --- the running program ---
    QString ProductName() const { return m_productName; }
    QString VersionText() const override { return m_versionText; }
    int VersionMajor() const { return m_versionMajor; }
    int VersionMinor() const { return m_versionMinor; }
    int VersionBuild() const { return m_versionBuild; }
    QString ProgramFolder() const;

    // --- developer mode: a file named like the program with ".dpr" beside it ---
    QString DeveloperModeFileName() const;
    bool IsDeveloperMode() const;
    bool IsTraceEnabled() const { return IsDeveloperMode(); }
    // Passes a line to the trace window, in developer mode only.
    void Trace(const QString &text) const;

    // --- defaults database ---
    // The shipped files of each scheme: beside the program, else in the
    // share folder; the first folder's name when neither exists.
    QString DefaultsFileName() const { return ShippedDefaultsFile(stUK); }
    QString IrishDefaultsFileName() const { return ShippedDefaultsFile(stIrish); }
    QString ShippedDefaultsFile(TSchemeType schemeType) const;
    // The per-user copy of a scheme's file (where downloads are installed).
    QString UserDefaultsFile(TSchemeType schemeType) const;
    // Replaces the database by the file of the scheme. The per-user copy wins
    // when it loads and is not older than the shipped one. A file that is
    // missing leaves no database; one that cannot be read leaves none and
    // raises. Any other scheme leaves no database.
    void LoadDefaults(TSchemeType schemeType);
    // A scheme's database as LoadDefaults chooses it in those locations;
    // nullptr when it has no file, raises when the shipped file cannot be
    // read. It touches nothing but its own objects, so any thread may run it.
    static std::unique_ptr<TDefDefaults> ReadSchemeDefaults(const TLocations &locations, TSchemeType schemeType);
    // The loaded database, or nullptr.
    TDefDefaults *Defaults() const override { return m_defaults.get(); }
    // The database of a scheme: the loaded one when it is that scheme's,
    // else that scheme's file, read on first demand by the rules of
    // LoadDefaults and kept beside it (a project of another scheme, browsed
    // or reported, reads its own factors). nullptr when it cannot be read.
    TDefDefaults *DefaultsOfScheme(TSchemeType schemeType) const override;
    // The version in force at a date (days since 1899-12-30; 0 or less: the
    // newest); nullptr without a database.
    TDefVersion *DefaultsVersionAt(double date) const override;
    TDefVersion *DefaultsVersionAt(QDate date) const;
    // The same in a given database.
    static TDefVersion *DefaultsVersionAt(const TDefDefaults *defaults, double date);
    static TDefVersion *DefaultsVersionAt(const TDefDefaults *defaults, QDate date);
    // The database's download address and its last change; empty and 0 without one.
    void DefaultsSource(QString &url, double &lastModification) const;
    // Address of the upgrades list; empty without a database or address.
    QString UpgradesURL() const;

    // --- downloaded defaults (the file's bytes as they came) ---
    // Newer when it is newer than the loaded database (or none is loaded).
    enum class TDownloadCheck {
        NeedsNewerProgram = -1, // one of its versions needs a newer program
        NotNewer = 0,
        Newer = 1,
        Unreadable = -100, // cannot be read or holds no defaults data
    };
    TDownloadCheck CheckDownloadedDefaults(const QByteArray &data) const;
    // The bytes of a defaults file as a database; raises when they do not
    // parse or hold no defaults data.
    static std::unique_ptr<TDefDefaults> ReadDefaultsData(const QByteArray &data);
    // Makes a download the per-user copy of the scheme in force: the file in
    // force is first copied beside it as "<name>.<Lastmodification>.xml"
    // (the current time when that is not a 14-digit stamp; an existing
    // backup is kept), then the download replaces the copy through a
    // temporary file, and the database reloads from it. Unreadable data,
    // data not newer than the database in use, a failed backup or a failed
    // write raise and leave every file as it was.
    void InstallDefaults(const QByteArray &data);

    // --- callbacks the model needs ---
    // The password prompt; false when the user cancels.
    bool AskPassword(QString &password, const TPasswordTry &attempt = {}) const override
    {
        return m_ui->AskPassword(password, attempt);
    }
    // A clipboard document: root "vykclipboard" with the copied element's
    // type name as clip type ("modules" when empty), version and date.
    std::unique_ptr<TSimpleXml> NewClipboardDocument(const QString &elementType) const override;
    // Salt of the key of password-protected project files: the setting
    // "projectfile\KeySalt", by default the text every copy of the program
    // uses (files stay exchangeable). Its Windows-1252 bytes.
    QByteArray ProjectKeySalt() const override;

    // --- class registry ---
    static const TElementClass *ElementClassByTag(const QString &tag)
    {
        return TClassRegistry::Global().ElementClassByTag(tag);
    }
    static const TElementClass *ClassByTag(const QString &tag) { return TClassRegistry::Global().ClassByTag(tag); }
    static int ModuleImageIndex(TKind kind) { return TClassRegistry::Global().ModuleImageIndex(kind); }
    static int TreeImageIndex(TKind kind) { return TClassRegistry::Global().TreeImageIndex(kind); }

    // --- the open project ---
    // What the calendar and the defaults see of the open project: the
    // project the lifecycle below owns, or one a caller set.
    IOpenProject *OpenProject() const override { return m_project; }
    void SetOpenProject(IOpenProject *project) override { UseProject(project); }

    // --- project lifecycle (each rebuilds the main window's project tree) ---
    // The project this module owns; nullptr when none is open.
    TElemProject *Project() const { return m_ownedProject.get(); }
    // File of the open project; empty for a new one.
    const QString &FileName() const { return m_fileName; }
    // Closes the open project (asking when `ask`), then makes a new one with
    // the company details and scheme of the settings. False when the close
    // was refused.
    bool NewProject(bool ask);
    // When asked and the project is modified: "save?" with Yes, No and
    // Cancel. Yes runs the Save action and goes on only when that saved.
    // False when the project stays.
    bool CloseProject(bool ask);
    // Saves, keeping the previous file as "<name>.bak" (both written through
    // temporary files, the backup on the disk before the file is replaced).
    // The file becomes the project's file only when saved. A failure is
    // shown and leaves the project modified, its file name, the file and its
    // old backup as they were; false then.
    bool SaveProject(const QString &fileName);
    // What became of an open: the file is open; the user kept the open
    // project at the save question (or its save failed); the file could not
    // be opened.
    enum class TOpenResult { Opened, Abandoned, Failed };
    // Asks as CloseProject does, then opens the file in place of the open
    // project. A file that cannot be opened is reported to the user (a
    // cancelled password prompt silently) and leaves the open project as it
    // was (a new project when none was open).
    TOpenResult OpenProject(const QString &fileName, const TOpenInput &input = {});
    // Another project for the project browser, from the open dialog; the
    // caller owns it. nullptr when cancelled or unreadable; an unreadable
    // file is reported as OpenProject does (a cancelled password prompt
    // silently).
    std::unique_ptr<TElemProject> BrowseProject();

    // --- dialogs and wizards the user interface supplies ---
    int ShowAbout(int seconds) { return m_ui->ShowAbout(seconds); }
    QString UserManualFileName() const;
    void ShowUserManual() { m_ui->ShellOpen(UserManualFileName()); }
    void SelectScheme() { m_ui->SelectScheme(); }
    void ShowYearOverview(int yearCode) { m_ui->ShowYearOverview(yearCode); }
    // Read-only; developer mode shows the item indices too.
    void ShowDefaults() { m_ui->ShowDefaults(IsDeveloperMode()); }
    void RunDefaultsWizard();

    // --- the module report ---
    // Puts a module on the list to print, emptying the list first when
    // asked. The list does not own its modules.
    void AddReportModule(TElement *element, bool clear);
    // Prints the listed modules in the report preview (nothing without a
    // list), then frees the list when asked. A module form's Print button:
    // AddReportModule(element, false), then PrintModulesReport(true).
    void PrintModulesReport(bool freeList);
    const QList<TElement *> *ReportModules() const { return FReportModules.get(); }
    // What the upgrade wizard is given.
    TUpgradeWizardSetup UpgradeWizardSetup() const;
    // Starts on a new project; an upgrade that started closes the program.
    void RunUpgradeWizard();

    // --- report tables ---
    // The year overview of a year (kind 2) or a month (kind 3); other
    // elements leave the tables alone. The chains the tables leave out for
    // want of a carbon intensity go to `withoutResult` when given.
    void FillYearOverview(TElement *element, TMemTable *fuelTable, TMemTable *feedstockTable,
                          TChainsWithoutResult *withoutResult = nullptr);
    void FillMonthOverview(TElement *element, TMemTable *fuelTable, TMemTable *feedstockTable);

    // --- scheme and company ---
    // The open project's scheme; without a project the setting "scheme\type".
    // An element reads its own project's (SchemeOf in uElemProject.h).
    TSchemeType SchemeType() const override;
    // The setting "scheme\type"; UK where it names no scheme this program knows.
    TSchemeType SettingsSchemeType() const;
    // Sets the open project's scheme and stores it in the settings at once.
    void SetSchemeType(TSchemeType schemeType);
    // The open project's company type; ctRenewableSupplier without a project.
    TCompanyType CompanyType() const override;
    bool ShowsAccuracyLevel() const { return ::ShowsAccuracyLevel(CompanyType()); }
    static int PeriodTypeOfCompanyType(TCompanyType companyType) { return ::PeriodTypeOfCompanyType(companyType); }
    // The period type of the open project's company type; 0 without a project.
    int PeriodType() const;
    int PeriodTypeOfYear(double year) const { return ::PeriodTypeOfYear(year, CompanyContext()); }
    // The open project's company type, or nullopt without a project.
    TCompanyContext CompanyContext() const override;

    // --- calendar of the open project ---
    int NormalizePeriod(double &year, int &p, int periodType) const
    {
        return ::NormalizePeriod(year, p, periodType, CompanyContext());
    }
    QDate PeriodStart(int p, int periodType, double year) const
    {
        return ::PeriodStart(p, periodType, year, CompanyContext());
    }
    QDate PeriodEnd(int p, int periodType, double year) const
    {
        return ::PeriodEnd(p, periodType, year, CompanyContext());
    }
    TPeriodRange PeriodRange(int yearCode, int periodType) const
    {
        return ::PeriodRange(yearCode, periodType, CompanyContext());
    }
    QString PeriodLabel(int p, int periodType, double year) const
    {
        return ::PeriodLabel(p, periodType, year, CompanyContext());
    }
    QString PeriodRangeLabel(int firstP, int lastP, int periodType, double firstYear, double lastYear) const
    {
        return ::PeriodRangeLabel(firstP, lastP, periodType, firstYear, lastYear, CompanyContext());
    }
    // Combo fillers answer the items; the ui layer shows them.
    TComboItems FillPeriodCombo(int yearCode) const
    {
        return PeriodComboItems(yearCode, SchemeType(), CompanyContext());
    }

    // --- text tables ---
    static QString YesNoText(int n) { return ::YesNoText(n); }
    static QString VoluntarySchemeName(int index, int methodology) { return ::VoluntarySchemeName(index, methodology); }
    static int VoluntarySchemeIndex(const QString &text, int defaultIndex)
    {
        return ::VoluntarySchemeIndex(text, defaultIndex);
    }
    static QString StandardName(int index) { return ::StandardName(index); }

private:
    friend TdmMarlo *dmMarlo();
    // The program's instance: every default read asks for it, so it is read inline.
    static inline TdmMarlo *s_instance = nullptr;

    // The save question of CloseProject; true when the project may go.
    bool ConfirmClose(bool ask);
    std::unique_ptr<TDefDefaults> ReadSchemeDefaults(TSchemeType schemeType) const;
    // LoadDefaults with the database `read` answers.
    void LoadDefaults(TSchemeType schemeType, const std::function<std::unique_ptr<TDefDefaults>()> &read);
    // Tells the user why a project file could not be read.
    void ReportReadNotes(const QString &fileName, const QStringList &notes) const;
    void ReportUnopenedProject(const QString &fileName, const std::exception &e) const;
    // Frees the owned project without asking and forgets its file.
    void FreeProject();
    // Every change of the project in force or of the defaults data goes
    // through these: figures worked out before no longer hold.
    void UseProject(IOpenProject *project);
    void DefaultsReplaced();

    IUserInterface m_headless; // answers while no user interface is given
    IUserInterface *m_ui;
    TLocations m_locations;
    IOpenProject *m_project = nullptr;
    std::unique_ptr<TElemProject> m_ownedProject;
    QString m_fileName;
    std::unique_ptr<TDefDefaults> m_defaults;
    TSchemeType m_defaultsScheme = stUK; // the scheme m_defaults was loaded for
    // Another scheme's database, read on demand; tried once per load.
    mutable std::unique_ptr<TDefDefaults> m_otherDefaults;
    mutable TSchemeType m_otherScheme = stUK;
    mutable bool m_otherTried = false;
    std::unique_ptr<QList<TElement *>> FReportModules;

    QString m_productName;
    QString m_versionText;
    int m_versionMajor = 0;
    int m_versionMinor = 0;
    int m_versionBuild = 0;
};

// The program's data module; nullptr before it is created and after it is gone.
inline TdmMarlo *dmMarlo()
{
    return TdmMarlo::s_instance;
}
