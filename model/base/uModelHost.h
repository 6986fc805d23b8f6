#pragma once

// What the model asks of the program it runs in: the scheme, the company
// type and the defaults in force for an element outside any project, the
// open project, the program's version, the key salt of protected project
// files, the password prompt and a clipboard document. The data module
// (udmMarlo.h) answers it and makes itself the program's host; the rooms of
// the model below it ask ModelHost(), never the data module, and each says
// what it does while there is none.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Both are defined with the calendar (uCalendar.h).
enum TSchemeType : int;
enum TCompanyType : int;
class TDefDefaults;
class TDefVersion;
class TSimpleXml;
struct TPasswordTry;

// What the data module reads and writes of the open project.
class IOpenProject
{
public:
    virtual ~IOpenProject() = default;
    virtual TSchemeType SchemeType() const = 0;
    virtual void SetSchemeType(TSchemeType schemeType) = 0;
    virtual TCompanyType CompanyType() const = 0;
    // Re-applies the defaults of the loaded database.
    virtual void ApplyDefaults(bool force) = 0;
};

class IModelHost
{
public:
    // The open project's scheme, company type and company (nullopt without
    // a project), and the defaults database in force.
    virtual TSchemeType SchemeType() const = 0;
    virtual TCompanyType CompanyType() const = 0;
    virtual std::optional<TCompanyType> CompanyContext() const = 0;
    virtual TDefDefaults *Defaults() const = 0;
    // The database of a scheme, read on demand; nullptr when it cannot be read.
    virtual TDefDefaults *DefaultsOfScheme(TSchemeType schemeType) const = 0;
    // The version in force at a date (0 or less: the newest); nullptr without a database.
    virtual TDefVersion *DefaultsVersionAt(double date) const = 0;
    virtual IOpenProject *OpenProject() const = 0;
    virtual void SetOpenProject(IOpenProject *project) = 0;

    virtual QString VersionText() const = 0;
    virtual QByteArray ProjectKeySalt() const = 0;
    // The password prompt; false when the user cancels.
    virtual bool AskPassword(QString &password, const TPasswordTry &attempt) const = 0;
    virtual std::unique_ptr<TSimpleXml> NewClipboardDocument(const QString &elementType) const = 0;

protected:
    ~IModelHost() = default;
    // The data module that is the program's instance is its host too.
    static void SetCurrent(IModelHost *host) { s_current = host; }

private:
    friend IModelHost *ModelHost();
    // Every default read asks for it, so it is read inline.
    static inline IModelHost *s_current = nullptr;
};

// The program's host; nullptr before the data module is made and after it is gone.
inline IModelHost *ModelHost()
{
    return IModelHost::s_current;
}
