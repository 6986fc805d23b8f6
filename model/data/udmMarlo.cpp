#include "udmMarlo.h"

#include "Clock.h"
#include "SimpleXml.h"
#include "WholeFile.h"
#include "XmlStream.h"
#include "uDefaults.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uProjectStream.h"
#include "uProtectedFile.h"
#include "uVYKSharedTypes.h"
#include "uvykListProperties.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString SchemeSettingKey = QStringLiteral("scheme\\type");
const QString ProductCode = QStringLiteral("Verdalis");
const QString NewProjectCaption = QStringLiteral("My project name");
const QString SaveQuestion = QStringLiteral("Do you want to save your project?");
const QString SaveFailed = QStringLiteral("An error occured during the save operation. Please re-try\r\n(");

// Settings of the company details -> properties of a new project.
const std::array<std::pair<const char *, const char *>, 8> CompanySettings = {{
    {"Company\\Name", "CompanyName"},
    {"Company\\Address", "CompanyAddress"},
    {"Company\\Zip", "CompanyZip"},
    {"Company\\City", "CompanyCity"},
    {"Company\\Country", "CompanyCountry"},
    {"Company\\Contact", "CompanyContact"},
    {"Company\\Phone", "CompanyPhone"},
    {"Company\\Email", "CompanyEmail"},
}};
const QString KeySaltSettingKey = QStringLiteral("projectfile\\KeySalt");

// A database that parses but holds no version (another kind of XML file)
// is as unusable as one that does not parse. Errors name the file: the user
// sees them at start-up.
std::unique_ptr<TDefDefaults> ReadDefaults(const QString &fileName)
{
    auto db = std::make_unique<TDefDefaults>(fileName);
    db->LoadFromFile(fileName);
    if (db->Versions->Count() == 0)
        throw EInOutError(QStringLiteral("\"%1\" holds no defaults data.").arg(QDir::toNativeSeparators(fileName)));
    return db;
}

QString ShippedFileIn(const TdmMarlo::TLocations &locations, TSchemeType schemeType)
{
    const QString name = DefaultsFileNameOfScheme(schemeType);
    if (name.isEmpty() || locations.ShippedDefaultsFolders.isEmpty())
        return {};
    for (const QString &folder : locations.ShippedDefaultsFolders) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QDir(locations.ShippedDefaultsFolders.first()).filePath(name);
}

QString UserFileIn(const TdmMarlo::TLocations &locations, TSchemeType schemeType)
{
    const QString name = DefaultsFileNameOfScheme(schemeType);
    if (name.isEmpty() || locations.UserDefaultsFolder.isEmpty())
        return {};
    return QDir(locations.UserDefaultsFolder).filePath(name);
}

bool IsStamp(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{14}$"));
    return re.match(text).hasMatch();
}

// The year overview of an element of class T; other elements are ignored.
template <class T>
void FillOverviewOf(TElement *element, TMemTable *fuelTable, TMemTable *feedstockTable,
                    TChainsWithoutResult *withoutResult = nullptr)
{
    auto *source = dynamic_cast<T *>(element);
    if (!source)
        return;
    TAnnualReport report;
    source->FeedAnnualReport(report);
    if (withoutResult)
        *withoutResult = report.WithoutResult;
    FillAnnualReportTables(fuelTable, feedstockTable, report);
}

// A copy of `source` written to a temporary file that takes the name
// `target` only when committed; nullptr when there is nothing to copy or the
// copy failed (the temporary file is then gone).
} // namespace

TdmMarlo::TLocations TdmMarlo::TLocations::ForRunningProgram()
{
    TLocations l;
    l.ProgramFile = QCoreApplication::applicationFilePath();
    const QString dir = QCoreApplication::applicationDirPath();
    l.ShippedDefaultsFolders = {dir, QDir::cleanPath(dir + QStringLiteral("/../share/tessaly"))};
    l.UserDefaultsFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return l;
}

TdmMarlo::TdmMarlo(IUserInterface *ui, TLocations locations) : TdmMarlo(ui, std::move(locations), {})
{
}

TdmMarlo::TdmMarlo(IUserInterface *ui, TLocations locations, TDefaultsReadAhead readAhead)
    : m_ui(ui ? ui : &m_headless), m_locations(std::move(locations))
{
    if (!s_instance) {
        s_instance = this;
        SetCurrent(this);
    }

    m_productName = QStringLiteral("Tessaly");
    m_versionText = FileVersionText();
    FileVersionNumbers(m_versionMajor, m_versionMinor, m_versionBuild);

    // No project yet: the scheme comes from the settings. A file that cannot
    // be read is reported now; the main window refuses to start without data.
    try {
        const TSchemeType scheme = SchemeType();
        if (readAhead.Take && readAhead.Scheme == scheme)
            LoadDefaults(scheme, readAhead.Take);
        else
            LoadDefaults(scheme);
    } catch (const std::exception &e) {
        m_ui->ShowMessage(TMsgKind::Error, ErrorText(e), mbOK);
    }
}

void TdmMarlo::UseProject(IOpenProject *project)
{
    m_project = project;
    // The project in force sets the scheme, the company type and the
    // defaults database in force.
    TChangeNotice::Raise(TChange::Scheme);
}

void TdmMarlo::DefaultsReplaced()
{
    // Months look their version up again; no kept answer of the old data holds.
    TChangeNotice::Raise(TChange::Defaults);
}

TdmMarlo::~TdmMarlo()
{
    // The tree goes while the module it reads is still whole.
    UseProject(nullptr);
    m_ownedProject.reset();
    if (s_instance == this) {
        s_instance = nullptr;
        SetCurrent(nullptr);
    }
}

void TdmMarlo::SetUi(IUserInterface *ui)
{
    m_ui = ui ? ui : &m_headless;
}

QString TdmMarlo::ProgramFolder() const
{
    return QFileInfo(m_locations.ProgramFile).absolutePath();
}

QString TdmMarlo::DeveloperModeFileName() const
{
    const QFileInfo program(m_locations.ProgramFile);
    return program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".dpr");
}

bool TdmMarlo::IsDeveloperMode() const
{
    return !m_locations.ProgramFile.isEmpty() && QFileInfo(DeveloperModeFileName()).isFile();
}

void TdmMarlo::Trace(const QString &text) const
{
    if (IsTraceEnabled())
        m_ui->Trace(text);
}

TSchemeType TdmMarlo::SchemeType() const
{
    if (m_project)
        return m_project->SchemeType();
    return SettingsSchemeType();
}

TSchemeType TdmMarlo::SettingsSchemeType() const
{
    // A scheme this program does not know is no choice: the default's.
    return KnownSchemeType(m_ui->ReadSettingInteger(SchemeSettingKey, stUK)).value_or(stUK);
}

void TdmMarlo::SetSchemeType(TSchemeType schemeType)
{
    // Read from the settings while no project is open.
    TChangeNotice::Raise(TChange::Scheme);
    if (m_project)
        m_project->SetSchemeType(schemeType);
    m_ui->WriteSetting(SchemeSettingKey, QString::number(schemeType));
    m_ui->FlushSettings();
}

TCompanyType TdmMarlo::CompanyType() const
{
    return m_project ? m_project->CompanyType() : ctRenewableSupplier;
}

int TdmMarlo::PeriodType() const
{
    return m_project ? ::PeriodTypeOfCompanyType(CompanyType()) : ptFifteenth;
}

TCompanyContext TdmMarlo::CompanyContext() const
{
    if (!m_project)
        return std::nullopt;
    return m_project->CompanyType();
}

QString TdmMarlo::ShippedDefaultsFile(TSchemeType schemeType) const
{
    return ShippedFileIn(m_locations, schemeType);
}

QString TdmMarlo::UserDefaultsFile(TSchemeType schemeType) const
{
    return UserFileIn(m_locations, schemeType);
}

std::unique_ptr<TDefDefaults> TdmMarlo::ReadSchemeDefaults(const TLocations &locations, TSchemeType schemeType)
{
    std::unique_ptr<TDefDefaults> shipped;
    std::exception_ptr shippedError;
    const QString shippedFile = ShippedFileIn(locations, schemeType);
    if (QFileInfo(shippedFile).isFile()) {
        try {
            shipped = ReadDefaults(shippedFile);
        } catch (const std::exception &) {
            shippedError = std::current_exception();
        }
    }

    // A per-user copy that does not read is passed over for the shipped one.
    std::unique_ptr<TDefDefaults> user;
    const QString userFile = UserFileIn(locations, schemeType);
    if (!userFile.isEmpty() && QFileInfo(userFile).isFile()) {
        try {
            user = ReadDefaults(userFile);
        } catch (const std::exception &) {
            user.reset();
        }
    }

    if (user && !(shipped && shipped->IsNewerThan(user.get())))
        return user;
    if (shippedError)
        std::rethrow_exception(shippedError);
    return shipped;
}

std::unique_ptr<TDefDefaults> TdmMarlo::ReadSchemeDefaults(TSchemeType schemeType) const
{
    return ReadSchemeDefaults(m_locations, schemeType);
}

void TdmMarlo::LoadDefaults(TSchemeType schemeType)
{
    LoadDefaults(schemeType, [this, schemeType] { return ReadSchemeDefaults(schemeType); });
}

void TdmMarlo::LoadDefaults(TSchemeType schemeType, const std::function<std::unique_ptr<TDefDefaults>()> &read)
{
    m_defaults.reset();
    m_defaultsScheme = schemeType;
    if (m_otherScheme == schemeType) {
        // Read afresh below: the kept copy of this scheme goes.
        m_otherDefaults.reset();
        m_otherTried = false;
    }
    DefaultsReplaced();
    if (DefaultsFileNameOfScheme(schemeType).isEmpty())
        return;

    m_defaults = read();
    DefaultsReplaced();

    if (m_defaults && m_project)
        m_project->ApplyDefaults(false);
}

TDefDefaults *TdmMarlo::DefaultsOfScheme(TSchemeType schemeType) const
{
    if (schemeType == m_defaultsScheme)
        return m_defaults.get();
    if (m_otherScheme != schemeType || !m_otherTried) {
        m_otherDefaults.reset();
        m_otherScheme = schemeType;
        m_otherTried = true;
        if (!DefaultsFileNameOfScheme(schemeType).isEmpty()) {
            try {
                m_otherDefaults = ReadSchemeDefaults(schemeType);
            } catch (const std::exception &) {
                // Unreadable: the project has no defaults, as the open one would not.
            }
        }
    }
    return m_otherDefaults.get();
}

TDefVersion *TdmMarlo::DefaultsVersionAt(double date) const
{
    return DefaultsVersionAt(m_defaults.get(), date);
}

TDefVersion *TdmMarlo::DefaultsVersionAt(QDate date) const
{
    return DefaultsVersionAt(m_defaults.get(), date);
}

TDefVersion *TdmMarlo::DefaultsVersionAt(const TDefDefaults *defaults, double date)
{
    return ::DefaultsVersionAt(defaults, date);
}

TDefVersion *TdmMarlo::DefaultsVersionAt(const TDefDefaults *defaults, QDate date)
{
    return ::DefaultsVersionAt(defaults, date);
}

void TdmMarlo::DefaultsSource(QString &url, double &lastModification) const
{
    url.clear();
    lastModification = 0;
    if (!m_defaults)
        return;
    url = m_defaults->Versions->DefaultsURL;
    lastModification = m_defaults->Versions->LastModificationDate();
}

QString TdmMarlo::UpgradesURL() const
{
    if (!m_defaults)
        return {};
    QString base = m_defaults->Versions->UpgradeURL;
    if (base.isEmpty())
        return {};
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + ProductCode + QStringLiteral("-upgrades.xml");
}

std::unique_ptr<TSimpleXml> TdmMarlo::NewClipboardDocument(const QString &elementType) const
{
    auto doc = std::make_unique<TSimpleXml>();
    TSimpleXmlElem *root = doc->Root();
    root->SetName(QStringLiteral("vykclipboard"));
    root->SetAttribute(QStringLiteral("cliptype"), elementType.isEmpty() ? QStringLiteral("modules") : elementType);
    root->SetAttribute(QStringLiteral("appversion"), m_versionText);
    root->SetAttribute(QStringLiteral("xmlversion"), QStringLiteral("4"));
    root->SetAttribute(QStringLiteral("date"), DateTimeText(QDateTime::currentDateTime()));
    return doc;
}

std::unique_ptr<TDefDefaults> TdmMarlo::ReadDefaultsData(const QByteArray &data)
{
    // The same rules as a file, and the root must be a defaults database
    // (another document would read as an empty one).
    TSimpleXml doc;
    doc.LoadFromBytes(data);
    auto db = std::make_unique<TDefDefaults>();
    if (SameTextIgnoringAsciiCase(doc.Root()->Name(), TDefDefaults::ClassTagName()))
        db->LoadFromXML(doc.Root());
    if (db->Versions->Count() == 0)
        throw EInOutError(QStringLiteral("The file holds no defaults data."));
    return db;
}

TdmMarlo::TDownloadCheck TdmMarlo::CheckDownloadedDefaults(const QByteArray &data) const
{
    try {
        const std::unique_ptr<TDefDefaults> db = ReadDefaultsData(data);
        if (db->NeedsNewerProgram(m_versionMajor, m_versionMinor))
            return TDownloadCheck::NeedsNewerProgram;
        return db->IsNewerThan(m_defaults.get()) ? TDownloadCheck::Newer : TDownloadCheck::NotNewer;
    } catch (const std::exception &) {
        return TDownloadCheck::Unreadable;
    }
}

void TdmMarlo::InstallDefaults(const QByteArray &data)
{
    // Raises before anything is touched. An older file is refused even
    // when signed: a replayed download must not roll the factors back.
    if (!ReadDefaultsData(data)->IsNewerThan(m_defaults.get()))
        throw EInOutError(QStringLiteral("The downloaded defaults data is not newer than the defaults in use "
                                         "(last changed %1): it was not installed.")
                              .arg(m_defaults->Versions->Lastmodification));

    const TSchemeType scheme = SchemeType();
    const QString target = UserDefaultsFile(scheme);
    if (target.isEmpty())
        throw EInOutError(QStringLiteral("There is no folder for the defaults data."));
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (!QDir().mkpath(folder))
        throw EInOutError(
            QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(folder)));

    // The file in force is kept beside the new one. The stamp comes from the
    // file itself, so it is used only when it is the plain 14 digits.
    QString current = m_defaults ? m_defaults->FileName : QString();
    if (current.isEmpty() || !QFileInfo(current).isFile())
        current = targetInfo.isFile() ? target : QString();
    if (!current.isEmpty()) {
        QString stamp = m_defaults ? m_defaults->Versions->Lastmodification : QString();
        if (!IsStamp(stamp))
            stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString backup =
            QDir(folder).filePath(targetInfo.completeBaseName() + u'.' + stamp + QStringLiteral(".xml"));
        if (!QFileInfo::exists(backup) && !QFile::copy(current, backup))
            throw EInOutError(QStringLiteral("The defaults data could not be backed up to \"%1\".")
                                  .arg(QDir::toNativeSeparators(backup)));
    }

    if (targetInfo.isFile())
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    try {
        WriteFileText(target, data);
    } catch (const ETessaly &e) {
        throw EInOutError(QStringLiteral("The defaults data could not be written. %1").arg(e.message()));
    }

    m_defaults = ReadDefaults(target);
    m_defaultsScheme = scheme;
    DefaultsReplaced();
    if (m_project)
        m_project->ApplyDefaults(false);
}

QByteArray TdmMarlo::ProjectKeySalt() const
{
    return ProtectedTextBytes(m_ui->ReadSetting(KeySaltSettingKey, DefaultProjectKeySalt()));
}

// ---------------------------------------------------------------------------
// Project lifecycle

bool TdmMarlo::NewProject(bool ask)
{
    if (!CloseProject(ask))
        return false;

    m_ownedProject.reset(CreateElement<TElemProject>(nullptr, dmForce));
    TElemProject *project = m_ownedProject.get();
    UseProject(project->AsOpenProject());
    project->CaptionProp()->SetAsText(NewProjectCaption);
    for (const auto &[key, name] : CompanySettings)
        if (TVYKProperty *property = project->FindProperty(QLatin1String(name)))
            property->SetAsText(m_ui->ReadSetting(QLatin1String(key), QString()));

    const TSchemeType scheme = SettingsSchemeType();
    project->SetScheme(scheme);
    try {
        LoadDefaults(scheme);
    } catch (const std::exception &e) {
        // The project stays usable; the user learns why it has no defaults.
        m_ui->ShowMessage(TMsgKind::Error, ErrorText(e), mbOK);
    }
    project->CompanyTypeProp()->SetAsInteger(scheme == stIrish ? ctIrishSupplier : ctRenewableSupplier);
    project->FuelTypeProducedProp()->SelectFirstItem();
    project->CountryOriginProp()->SelectFirstItem();

    project->ClearModified();
    m_ui->RebuildProjectTree();
    return true;
}

bool TdmMarlo::ConfirmClose(bool ask)
{
    if (!m_ownedProject || !ask || !m_ownedProject->IsModifiedDeep())
        return true;
    switch (m_ui->ShowMessage(TMsgKind::Warning, SaveQuestion, mbYes | mbNo | mbCancel)) {
    case mbYes:
        m_ui->ExecuteSaveAction();
        return !m_ownedProject->IsModifiedDeep();
    case mbNo:
        return true;
    default:
        return false;
    }
}

void TdmMarlo::FreeProject()
{
    if (m_ownedProject && m_project == m_ownedProject->AsOpenProject())
        UseProject(nullptr);
    m_ownedProject.reset();
    m_fileName.clear();
}

bool TdmMarlo::CloseProject(bool ask)
{
    if (!m_ownedProject)
        return true;
    if (!ConfirmClose(ask))
        return false;
    FreeProject();
    m_ui->RebuildProjectTree();
    return true;
}

bool TdmMarlo::SaveProject(const QString &fileName)
{
    if (!m_ownedProject)
        return false;

    // The previous file is kept as "<name>.bak": the new file is on the disk
    // first, then the backup, and only then is the file replaced. A failed
    // save leaves both as they were; a failed backup never stops the save,
    // but the user learns that the previous version is not kept. A file
    // that is itself named ".bak" is not its own backup.
    const QFileInfo info(fileName);
    const QString backupName = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
    const bool keepsBackup = QFileInfo(backupName).absoluteFilePath() != info.absoluteFilePath();
    const bool hadFile = info.isFile();
    TSaveOutcome outcome;
    try {
        TSaveOptions options{.BackupName = keepsBackup ? backupName : QString()};
        if (!m_ownedProject->Password().isEmpty())
            options.BackupContent = [project = m_ownedProject.get()](const QByteArray &earlier) {
                return project->BackupOf(earlier);
            };
        outcome = SaveWithBackup(fileName, m_ownedProject->SaveToBytes(), options);
        if (!outcome.Saved())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, outcome.Failure));
    } catch (const std::exception &e) {
        m_ui->ShowMessage(TMsgKind::Warning, SaveFailed + ErrorText(e) + u')', mbOK);
        return false;
    }
    // Only a file that was written becomes the project's file.
    m_fileName = fileName;
    m_ownedProject->ClearModified();
    if (keepsBackup && !hadFile)
        QFile::remove(backupName); // it belonged to no earlier version of this file
    if (!outcome.BackupFailure.isEmpty())
        m_ui->ShowMessage(TMsgKind::Warning,
                          QStringLiteral("The project was saved, but no backup of its previous version could be "
                                         "kept as \"%1\" (%2).")
                              .arg(QDir::toNativeSeparators(backupName), outcome.BackupFailure),
                          mbOK);
    return true;
}

TdmMarlo::TOpenResult TdmMarlo::OpenProject(const QString &fileName, const TOpenInput &input)
{
    if (!ConfirmClose(true))
        return TOpenResult::Abandoned;

    // The file is read beside the open project, which goes only once the
    // file has been read: a damaged file, a wrong password or a cancelled
    // prompt leave the user's project as it was.
    std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr, dmNone));
    // It is read without its defaults, beside the project in force, which
    // stays in force until the file has been read. The defaults of its scheme
    // are applied once below; a file of a scheme other than the one held
    // takes those of its own scheme first.
    bool heldDefaultsFit = false;
    try {
        {
            TDefaultsAppliedByOpener once;
            loaded->LoadFromBytes(input.Bytes ? input.Bytes() : ReadXmlFile(fileName));
        }
        heldDefaultsFit = m_defaults && loaded->Scheme() == m_defaultsScheme;
        if (!heldDefaultsFit)
            loaded->ApplyDefaults(false);
    } catch (const EAbort &) {
        // The user cancelled the password prompt: nothing to tell.
        loaded.reset();
    } catch (const std::exception &e) {
        loaded.reset();
        ReportUnopenedProject(fileName, e);
    }
    if (!loaded) {
        // The main window keeps a project open at all times.
        if (!m_ownedProject)
            NewProject(false);
        return TOpenResult::Failed;
    }

    FreeProject();
    m_ownedProject = std::move(loaded);
    UseProject(m_ownedProject->AsOpenProject());
    m_fileName = fileName;
    try {
        if (input.KeepHeldDefaults && heldDefaultsFit) {
            DefaultsReplaced();
            m_ownedProject->ApplyDefaults(false);
        } else if (const TSchemeType scheme = SchemeType(); m_otherScheme == scheme && m_otherDefaults) {
            // Read for the file a moment ago: not read twice.
            std::unique_ptr<TDefDefaults> read = std::move(m_otherDefaults);
            LoadDefaults(scheme, [&read] { return std::move(read); });
        } else {
            LoadDefaults(scheme);
        }
    } catch (const std::exception &e) {
        // The project stays open; the user learns why it has no defaults.
        m_ui->ShowMessage(TMsgKind::Error, ErrorText(e), mbOK);
    }
    // Defaults of its scheme that no longer read: what needs none still applies.
    if (heldDefaultsFit && !m_defaults)
        m_ownedProject->ApplyDefaults(false);
    m_ownedProject->ClearModified();
    m_ui->RebuildProjectTree();
    ReportReadNotes(fileName, m_ownedProject->ReadNotes());
    return TOpenResult::Opened;
}

std::unique_ptr<TElemProject> TdmMarlo::BrowseProject()
{
    const QString fileName = m_ui->AskOpenProjectFile();
    if (fileName.isEmpty())
        return nullptr;
    try {
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
        project->LoadFromFile(fileName);
        project->ClearModified();
        return project;
    } catch (const EAbort &) {
        // The user cancelled the password prompt: nothing to tell.
    } catch (const std::exception &e) {
        ReportUnopenedProject(fileName, e);
    }
    return nullptr;
}

void TdmMarlo::ReportReadNotes(const QString &fileName, const QStringList &notes) const
{
    if (notes.isEmpty())
        return;
    // One message however many: the first lines and how many more.
    constexpr qsizetype kShown = 15;
    QStringList lines = notes.mid(0, kShown);
    if (notes.size() > kShown)
        lines << QStringLiteral("... and %1 more.").arg(notes.size() - kShown);
    m_ui->ShowMessage(TMsgKind::Warning,
                      QStringLiteral("The project \"%1\" was opened, but not all of it could be read as the file "
                                     "has it:\r\n\r\n%2")
                          .arg(QDir::toNativeSeparators(fileName), lines.join(QStringLiteral("\r\n"))),
                      mbOK);
}

void TdmMarlo::ReportUnopenedProject(const QString &fileName, const std::exception &e) const
{
    m_ui->ShowMessage(TMsgKind::Error,
                      QStringLiteral("The project \"%1\" could not be opened.\r\n(%2)")
                          .arg(QDir::toNativeSeparators(fileName), ErrorText(e)),
                      mbOK);
}

// ---------------------------------------------------------------------------
// Dialogs and wizards

QString TdmMarlo::UserManualFileName() const
{
    return QDir(ProgramFolder()).filePath(QStringLiteral("UserManual_Tessaly.pdf"));
}

void TdmMarlo::AddReportModule(TElement *element, bool clear)
{
    if (!FReportModules)
        FReportModules = std::make_unique<QList<TElement *>>();
    else if (clear)
        FReportModules->clear();
    FReportModules->append(element);
}

void TdmMarlo::PrintModulesReport(bool freeList)
{
    if (!FReportModules)
        return;
    // The list goes when asked, also when the report fails.
    std::unique_ptr<QList<TElement *>> list;
    if (freeList)
        list = std::move(FReportModules);
    const QList<TElement *> &modules = freeList ? *list : *FReportModules;
    m_ui->ShowModulesReport(modules, false);
}

void TdmMarlo::RunDefaultsWizard()
{
    if (m_ui->RunDefaultsWizard())
        m_ui->SetLastDefaultsCheck(Clock().Now());
}

TUpgradeWizardSetup TdmMarlo::UpgradeWizardSetup() const
{
    TUpgradeWizardSetup setup;
    if (IsDeveloperMode())
        setup.DeveloperFolder = QDir::home().filePath(QStringLiteral("tessaly-packages"));
    setup.ProductCode = ProductCode;
    // The shipped defaults, never a user's download: a package carries what
    // every installation starts from.
    setup.Files = {{m_locations.ProgramFile, QFileInfo(m_locations.ProgramFile).fileName()},
                   {DefaultsFileName(), QStringLiteral("defaults.xml")},
                   {IrishDefaultsFileName(), QStringLiteral("defaults.irish.xml")},
                   {QDir(ProgramFolder()).filePath(QStringLiteral("update")), QStringLiteral("update")}};
    if (QFileInfo(UserManualFileName()).isFile())
        setup.Files.append({UserManualFileName(), QFileInfo(UserManualFileName()).fileName()});
    setup.Language = QStringLiteral("en");
    setup.BaseURL = m_defaults ? m_defaults->Versions->UpgradeURL : QString();
    return setup;
}

void TdmMarlo::RunUpgradeWizard()
{
    if (!CloseProject(true))
        return;
    NewProject(false);
    m_ui->ShowProjectPage();

    const TUpgradeWizardResult result = m_ui->RunUpgradeWizard(UpgradeWizardSetup());
    if (result.Ok)
        m_ui->SetLastUpgradeCheck(QDateTime::currentDateTime());
    if (result.UpgradeStarted)
        m_ui->CloseMainWindow();
}

// ---------------------------------------------------------------------------
// Report tables

void TdmMarlo::FillYearOverview(TElement *element, TMemTable *fuelTable, TMemTable *feedstockTable,
                                TChainsWithoutResult *withoutResult)
{
    FillOverviewOf<TElemYear>(element, fuelTable, feedstockTable, withoutResult);
}

void TdmMarlo::FillMonthOverview(TElement *element, TMemTable *fuelTable, TMemTable *feedstockTable)
{
    FillOverviewOf<TElemMonth>(element, fuelTable, feedstockTable);
}
