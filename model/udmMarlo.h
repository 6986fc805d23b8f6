#pragma once

// The central data module: one instance for the whole program, reachable
// from every layer through dmMarlo(). It knows the running program (name,
// version, developer mode), serves the class registry, the scheme, the
// company type and the obligation-period calendar of the open project, and
// reaches the user interface only through IUserInterface.

#include "uCalendar.h"
#include "uClassRegistry.h"
#include "uUserInterface.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class TDefDefaults;
class TDefVersion;
class TSimpleXml;

// What the data module reads and writes of the open project.
class IOpenProject
{
public:
    virtual ~IOpenProject() = default;
    virtual int SchemeType() const = 0;
    virtual void SetSchemeType(int schemeType) = 0;
    virtual int CompanyType() const = 0;
    // Re-applies the defaults of the loaded database.
    virtual void ApplyDefaults(bool force) = 0;
};

class TdmMarlo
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
    ~TdmMarlo();
    TdmMarlo(const TdmMarlo &) = delete;
    TdmMarlo &operator=(const TdmMarlo &) = delete;

    IUserInterface &Ui() const { return *m_ui; }
    void SetUi(IUserInterface *ui);
    const TLocations &Locations() const { return m_locations; }

    // --- the running program ---
    QString ProductName() const { return m_productName; }
    QString VersionText() const { return m_versionText; }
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
    QString ShippedDefaultsFile(int schemeType) const;
    // The per-user copy of a scheme's file (where downloads are installed).
    QString UserDefaultsFile(int schemeType) const;
    // Replaces the database by the file of the scheme. The per-user copy wins
    // when it loads and is not older than the shipped one. A file that is
    // missing leaves no database; one that cannot be read leaves none and
    // raises. Any other scheme leaves no database.
    void LoadDefaults(int schemeType);
    // The loaded database, or nullptr.
    TDefDefaults *Defaults() const { return m_defaults.get(); }
    // Changes whenever the database is replaced or reloaded: whoever keeps a
    // version of it must look it up again.
    quint64 DefaultsGeneration() const { return m_defaultsGeneration; }
    // The version in force at a date (days since 1899-12-30; 0 or less: the
    // newest); nullptr without a database.
    TDefVersion *DefaultsVersionAt(double date) const;
    TDefVersion *DefaultsVersionAt(QDate date) const;
    // The database's download address and its last change; empty and 0 without one.
    void DefaultsSource(QString &url, double &lastModification) const;
    // Address of the upgrades list; empty without a database or address.
    QString UpgradesURL() const;

    // --- callbacks the model needs ---
    // The password prompt; false when the user cancels.
    bool AskPassword(QString &password) const { return m_ui->AskPassword(password); }
    // A clipboard document: root "vykclipboard" with the copied element's
    // type name as clip type ("modules" when empty), version and date.
    std::unique_ptr<TSimpleXml> NewClipboardDocument(const QString &elementType) const;
    // Salt of the key of password-protected project files: the setting
    // "projectfile\KeySalt", by default the text every copy of the program
    // uses (files stay exchangeable). Its Windows-1252 bytes.
    QByteArray ProjectKeySalt() const;

    // --- class registry ---
    static const TElementClass *ElementClassByTag(const QString &tag)
    {
        return TClassRegistry::Global().ElementClassByTag(tag);
    }
    static const TElementClass *ClassByTag(const QString &tag) { return TClassRegistry::Global().ClassByTag(tag); }
    static int ModuleImageIndex(int kind) { return TClassRegistry::Global().ModuleImageIndex(kind); }
    static int TreeImageIndex(int kind) { return TClassRegistry::Global().TreeImageIndex(kind); }

    // --- the open project (not owned yet: the project lifecycle owns it) ---
    IOpenProject *OpenProject() const { return m_project; }
    void SetOpenProject(IOpenProject *project) { m_project = project; }

    // --- scheme and company ---
    // The open project's scheme; without a project the setting "scheme\type".
    int SchemeType() const;
    // Sets the open project's scheme and stores it in the settings at once.
    void SetSchemeType(int schemeType);
    // The open project's company type; 0 without a project.
    int CompanyType() const;
    bool ShowsAccuracyLevel() const { return ::ShowsAccuracyLevel(CompanyType()); }
    static int PeriodTypeOfCompanyType(int companyType) { return ::PeriodTypeOfCompanyType(companyType); }
    // The period type of the open project's company type; 0 without a project.
    int PeriodType() const;
    int PeriodTypeOfYear(double year) const { return ::PeriodTypeOfYear(year, CompanyContext()); }
    // The open project's company type, or nullopt without a project.
    TCompanyContext CompanyContext() const;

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
    static TComboItems FillTransitionMonths() { return TransitionMonthItems(); }
    static TComboItems FillCalendarMonths() { return CalendarMonthItems(); }

    // --- text tables ---
    static QString YesNoText(int n) { return ::YesNoText(n); }
    static QString VoluntarySchemeName(int index, int methodology)
    {
        return ::VoluntarySchemeName(index, methodology);
    }
    static int VoluntarySchemeIndex(const QString &text, int defaultIndex)
    {
        return ::VoluntarySchemeIndex(text, defaultIndex);
    }
    static QString StandardName(int index) { return ::StandardName(index); }

    // a, trimmed of blanks, equals b with case ignored (b is not trimmed).
    static bool SameTrimmedText(const QString &a, const QString &b);

private:
    IUserInterface m_headless; // answers while no user interface is given
    IUserInterface *m_ui;
    TLocations m_locations;
    IOpenProject *m_project = nullptr;
    std::unique_ptr<TDefDefaults> m_defaults;
    quint64 m_defaultsGeneration = 1;

    QString m_productName;
    QString m_versionText;
    int m_versionMajor = 0;
    int m_versionMinor = 0;
    int m_versionBuild = 0;
};

// The program's data module; nullptr before it is created and after it is gone.
TdmMarlo *dmMarlo();
