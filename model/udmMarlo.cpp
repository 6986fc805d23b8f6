/*
 * Implements the program-wide data module. The constructor registers the first instance as the
 * global one, records the program's name and version, and loads the defaults database for the
 * current scheme. Scheme, company and period queries go to the open project when one is set, and
 * otherwise to the settings or fixed values. LoadDefaults chooses between the shipped and per-user
 * defaults files, advances a generation counter on every call, and re-applies the defaults to the
 * open project. The remaining methods derive paths from the program file, build clipboard
 * documents and read the project key salt.
 */
#include "udmMarlo.h"

#include "SimpleXml.h"
#include "uDefaults.h"
#include "uHelpers.h"
#include "uProtectedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace {

TdmMarlo *g_instance = nullptr;

const QString SchemeSettingKey = QStringLiteral("scheme\\type");
const QString ProductCode = QStringLiteral("Verdalis");
const QString KeySaltSettingKey = QStringLiteral("projectfile\\KeySalt");

// Maps a scheme to its defaults file name. Any scheme other than stUK or stIrish gives an empty
// name, which callers take to mean the scheme has no database.
QString DefaultsBaseName(int schemeType)
{
    switch (schemeType) {
    case stUK: return QStringLiteral("defaults.xml");
    case stIrish: return QStringLiteral("defaults.irish.xml");
    default: return {};
    }
}

// A database that parses but holds no version (another kind of XML file)
// is as unusable as one that does not parse. Errors name the file: the user
// sees them at start-up.
std::unique_ptr<TDefDefaults> ReadDefaults(const QString &fileName)
{
    auto db = std::make_unique<TDefDefaults>(fileName);
    db->LoadFromFile(fileName);
    if (db->Versions->Count() == 0)
        throw EInOutError(
            QStringLiteral("\"%1\" holds no defaults data.").arg(QDir::toNativeSeparators(fileName)));
    return db;
}

} // namespace

TdmMarlo *dmMarlo() { return g_instance; }

TdmMarlo::TLocations TdmMarlo::TLocations::ForRunningProgram()
{
    TLocations l;
    l.ProgramFile = QCoreApplication::applicationFilePath();
    const QString dir = QCoreApplication::applicationDirPath();
    l.ShippedDefaultsFolders = {dir, QDir::cleanPath(dir + QStringLiteral("/../share/tessaly"))};
    l.UserDefaultsFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return l;
}

TdmMarlo::TdmMarlo(IUserInterface *ui, TLocations locations)
    : m_ui(ui ? ui : &m_headless), m_locations(std::move(locations))
{
    // A later module leaves g_instance alone, and the destructor clears it only when it points at
    // this module.
    if (!g_instance)
        g_instance = this;

    m_productName = QStringLiteral("Tessaly");
    m_versionText = FileVersionText();
    FileVersionNumbers(m_versionMajor, m_versionMinor, m_versionBuild);

    // No project yet: the scheme comes from the settings. A file that cannot
    // be read is reported now; the main window refuses to start without data.
    try {
        // LoadDefaults may rethrow the shipped file's read error. It is caught here, so
        // construction always completes, with m_defaults left empty.
        LoadDefaults(SchemeType());
    } catch (const std::exception &e) {
        m_ui->ShowMessage(TMsgKind::Error, QString::fromUtf8(e.what()), mbOK);
    }
}

TdmMarlo::~TdmMarlo()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void TdmMarlo::SetUi(IUserInterface *ui) { m_ui = ui ? ui : &m_headless; }

QString TdmMarlo::ProgramFolder() const { return QFileInfo(m_locations.ProgramFile).absolutePath(); }

QString TdmMarlo::DeveloperModeFileName() const
{
    const QFileInfo program(m_locations.ProgramFile);
    // For example, a program "/opt/app/tessaly" gives "/opt/app/tessaly.dpr". completeBaseName
    // drops only the last suffix.
    return program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".dpr");
}

bool TdmMarlo::IsDeveloperMode() const
{
    // Without a program path, the file name would be resolved against the current folder, so that
    // case is ruled out first.
    return !m_locations.ProgramFile.isEmpty() && QFileInfo(DeveloperModeFileName()).isFile();
}

void TdmMarlo::Trace(const QString &text) const
{
    if (IsTraceEnabled())
        m_ui->Trace(text);
}

int TdmMarlo::SchemeType() const
{
    if (m_project)
        return m_project->SchemeType();
    // stUK is used when the setting has never been written.
    return m_ui->ReadSettingInteger(SchemeSettingKey, stUK);
}

void TdmMarlo::SetSchemeType(int schemeType)
{
    if (m_project)
        m_project->SetSchemeType(schemeType);
    // The setting is written even while a project is open, so a later start without a project uses
    // the same scheme.
    m_ui->WriteSetting(SchemeSettingKey, QString::number(schemeType));
    m_ui->FlushSettings();
}

int TdmMarlo::CompanyType() const { return m_project ? m_project->CompanyType() : ctRenewableSupplier; }

int TdmMarlo::PeriodType() const { return m_project ? ::PeriodTypeOfCompanyType(CompanyType()) : ptFifteenth; }

bool TdmMarlo::SameTrimmedText(const QString &a, const QString &b)
{
    // Only a is trimmed: a = " Gas " matches b = "gas", but a = "Gas" does not match b = " gas".
    return TrimBlanks(a).compare(b, Qt::CaseInsensitive) == 0;
}

TCompanyContext TdmMarlo::CompanyContext() const
{
    if (!m_project)
        return std::nullopt;
    return m_project->CompanyType();
}

QString TdmMarlo::ShippedDefaultsFile(int schemeType) const
{
    const QString name = DefaultsBaseName(schemeType);
    if (name.isEmpty() || m_locations.ShippedDefaultsFolders.isEmpty())
        return {};
    // Folders are tried in order, so a copy beside the program wins over one in the share folder.
    for (const QString &folder : m_locations.ShippedDefaultsFolders) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // When no folder holds the file, the first folder's path is still returned, giving callers a
    // name. LoadDefaults checks isFile before reading.
    return QDir(m_locations.ShippedDefaultsFolders.first()).filePath(name);
}

QString TdmMarlo::UserDefaultsFile(int schemeType) const
{
    const QString name = DefaultsBaseName(schemeType);
    if (name.isEmpty() || m_locations.UserDefaultsFolder.isEmpty())
        return {};
    return QDir(m_locations.UserDefaultsFolder).filePath(name);
}

void TdmMarlo::LoadDefaults(int schemeType)
{
    // The old database and the generation are dropped first. Even an unknown scheme or a failed
    // read therefore tells holders of a version to look it up again.
    m_defaults.reset();
    ++m_defaultsGeneration;
    if (DefaultsBaseName(schemeType).isEmpty())
        return;

    std::unique_ptr<TDefDefaults> shipped;
    std::exception_ptr shippedError;
    const QString shippedFile = ShippedDefaultsFile(schemeType);
    if (QFileInfo(shippedFile).isFile()) {
        try {
            shipped = ReadDefaults(shippedFile);
        } catch (const std::exception &) {
            // The error is kept rather than thrown, because a readable per-user copy may still
            // stand in for the shipped file.
            shippedError = std::current_exception();
        }
    }

    // A per-user copy that does not read is passed over for the shipped one.
    std::unique_ptr<TDefDefaults> user;
    const QString userFile = UserDefaultsFile(schemeType);
    if (!userFile.isEmpty() && QFileInfo(userFile).isFile()) {
        try {
            user = ReadDefaults(userFile);
        } catch (const std::exception &) {
            user.reset();
        }
    }

    // The user copy wins unless the shipped one loaded and is newer, so a tie goes to the user
    // copy. When neither file loaded, only a shipped read error raises; a missing file leaves no
    // database.
    if (user && !(shipped && shipped->IsNewerThan(user.get())))
        m_defaults = std::move(user);
    else if (shipped)
        m_defaults = std::move(shipped);
    else if (shippedError)
        std::rethrow_exception(shippedError);

    // Defaults are re-applied to the open project only when a database was chosen.
    if (m_defaults && m_project)
        m_project->ApplyDefaults(false);
}

TDefVersion *TdmMarlo::DefaultsVersionAt(double date) const
{
    return m_defaults ? m_defaults->Versions->FindByDate(date) : nullptr;
}

TDefVersion *TdmMarlo::DefaultsVersionAt(QDate date) const
{
    // An invalid date is passed on as 0.
    return DefaultsVersionAt(date.isValid() ? DateTimeToDouble(date.startOfDay()) : 0.0);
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
    // A trailing slash is added only when missing. For example, "dl" becomes
    // "dl/Verdalis-upgrades.xml" and "dl/" gives the same result.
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

QByteArray TdmMarlo::ProjectKeySalt() const
{
    // The stored text, or DefaultProjectKeySalt() when the setting is absent, is turned into bytes
    // by ProtectedTextBytes.
    return ProtectedTextBytes(m_ui->ReadSetting(KeySaltSettingKey, DefaultProjectKeySalt()));
}
