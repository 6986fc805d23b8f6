#pragma once

// The root of a project tree: the reporting party's company details, the
// project's scheme and company type, and its reporting years. One project
// is one file: an XML document with the root "vyk", or, when the project has
// a password, that document inside the protected layer "vykcrypt" (see
// uProtectedFile).

#include "uElement.h"
#include "uVYKSharedTypes.h"
#include "uModelHost.h"
#include "uProjectFacts.h"

#include <memory>

class TSimpleXml;
class TElemProject;
class TElemYear;
class TElemMonth;
class TvykCountry;
class TvykFuelTypeProduced;

inline constexpr char SInvalidFileContent[] = "Invalid file content";
inline constexpr char SInvalidFileVersion[] = "Invalid file content (file version \"%1\")";
inline constexpr char SNewerFileVersion[] =
    "This project was saved by a newer version of the program (file version %1; this version reads up to %2). "
    "Please upgrade the program to open it.";

// Registers the project, year and month classes with the class registry.
void RegisterProjectElementClasses();

// The project at the top of an element's tree, or nullptr. What an element
// reads of it is in uProjectFacts.h.
const TElemProject *ProjectOf(const TVYKElement *element);

// The first and last months a report took of a project: year values (2011.5
// for the half year) and month numbers, as ReportedRange gives them.
struct TFedMonths
{
    double FirstYear = 0;
    int FirstNumber = 0;
    double LastYear = 0;
    int LastNumber = 0;
};

class TElemProject : public TElement, public IProjectFacts
{
public:
    // The file version this program writes.
    static constexpr int FileVersion = 4;

    ~TElemProject() override;

    QString ElementType() const override { return QStringLiteral("Project"); }
    TKind Kind() const override { return TKind::Project; }
    QString CaptionText() const override { return QStringLiteral("General information"); }
    void CreateProperties() override;
    void AfterCreate() override;

    // 0..3, or 255 for none.
    TCompanyType CompanyType() const override;
    int PeriodType() const;
    TVYKInteger *CompanyTypeProp() const { return FCompanyType; }
    TvykCountry *CountryOriginProp() const { return FCountryOrigin; }
    TvykFuelTypeProduced *FuelTypeProducedProp() const { return FFuelTypeProduced; }
    TVYKfloat *CreationDateProp() const { return FCreationDate; }
    TVYKfloat *LastModificationDateProp() const { return FLastModificationDate; }

    const IProjectFacts *ProjectFacts() const override { return this; }
    // 0 UK, 1 Irish.
    TSchemeType Scheme() const override { return FScheme; }
    // The defaults database of the project: the loaded one while the project
    // is open in the data module (it is what the user chose), else the
    // database of the project's scheme; nullptr without a data module.
    TDefDefaults *Defaults() const override;
    // The newest version of the project's database.
    TDefVersion *DefaultsVersion() override;
    void SetScheme(TSchemeType scheme)
    {
        FScheme = scheme;
        TChangeNotice::Raise(TChange::Scheme);
    }

    // Empty: the file is not protected.
    const QString &Password() const { return FPassword; }
    // What the last load could not take as the file had it (values that are
    // no numbers, links to what is no module), one line each.
    const QStringList &ReadNotes() const { return FReadNotes; }
    // Marks the project modified when the password changes.
    void SetPassword(const QString &password);

    // Raises on failure; the previous file is then left as it was.
    void SaveToFile(const QString &fileName);
    // The bytes SaveToFile writes (it stamps the modification date too).
    // Raises, before anything is written, for a project larger than the
    // program opens.
    QByteArray SaveToBytes();
    // What the backup of an earlier file of this project holds: the file as
    // it is, or, when this project is protected and that file is not, the
    // file protected with this project's password, so that no plain copy of
    // a protected project is left.
    QByteArray BackupOf(const QByteArray &earlierFile) const;
    // Raises on failure, EAbort when the password prompt is cancelled. On
    // success the password that opened the file is kept (empty for a file
    // that is not protected).
    void LoadFromFile(const QString &fileName, const QString &password = QString());
    // The same from the bytes of a file.
    void LoadFromBytes(const QByteArray &bytes, const QString &password = QString());
    // The same, letting the bytes go once the elements are read: links and
    // defaults are made without them.
    void LoadFromBytes(QByteArray &&bytes, const QString &password = QString());
    // Reads a parsed "vyk" document.
    void LoadFromDocument(const TSimpleXml &document);

    // File version 1 keeps the project's own values in a child "GeneralInfo".
    bool LoadChildren(TSimpleXmlElem *elem, int version, TUidMap *map) override;
    // Years by the text of their Captions, case ignored.
    int CompareChildren(int i, int j) const override;

    // --- years and months ---
    TElemYear *YearByCode(int code) const;
    TElemMonth *MonthByCode(int code, int n) const;
    // The code for a new year: this calendar year when there is none, else
    // the year after the last one (2011 -> 2011.5 -> 2012).
    int NextYearCode() const;
    // The first year of that code, then its first month of that number.
    TElemMonth *FindMonth(int code, int n) const;
    bool CheckMonthHasFuelChains(int code, int n, QString &message) const;
    bool CheckYearReportable(int code, QString &message) const;
    // The first and last months of the first and last years that have months;
    // false when no year has any.
    bool ReportedRange(double &firstYear, int &firstNumber, double &lastYear, int &lastNumber) const;
    void CollectMonthFuelChains(int code, int n, QList<TElement *> &list) const;

    // The project as the data module sees its open project.
    IOpenProject *AsOpenProject() const { return FOpenProject.get(); }

    // Feeds the months from (fromYear, fromNumber) to (toYear, toNumber),
    // both included, to a project report; a number of -1 leaves that end
    // open. True when any month was fed; then `fed`, when given, holds the
    // first and last of them.
    bool FeedProjectReport(TProjectReport &report, int fromYear, int fromNumber, int toYear, int toNumber, int &counter,
                           TFedMonths *fed = nullptr);

private:
    // Both LoadFromBytes: `bytes` go once the elements are read.
    void LoadFromOwnBytes(QByteArray &bytes, const QString &password);
    // Once every element of a file is read, whichever reader read it.
    void AfterElementsRead(int version);
    // Reads a "vyk" document straight into the elements. With
    // `protectedRootStops`, a protected layer's root ends the reading there:
    // false, nothing read, `bytes` kept. Else `bytes` go once the elements
    // are read. Any other root is not a project file.
    bool ReadDocument(QByteArray &bytes, bool protectedRootStops);
    // Files older than version 4 number the UK months after 2018 from April.
    void RenumberOldUKMonths();

    TVYKInteger *FCompanyType = nullptr;
    TvykCountry *FCountryOrigin = nullptr;
    TvykFuelTypeProduced *FFuelTypeProduced = nullptr;
    TVYKfloat *FCreationDate = nullptr;
    TVYKfloat *FLastModificationDate = nullptr;
    QString FPassword;
    QStringList FReadNotes;
    TSchemeType FScheme = stUK;
    std::unique_ptr<IOpenProject> FOpenProject;
};
