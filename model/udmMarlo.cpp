#include "udmMarlo.h"

#include "uHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

TdmMarlo *g_instance = nullptr;

const QString SchemeSettingKey = QStringLiteral("scheme\\type");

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
    if (!g_instance)
        g_instance = this;

    m_productName = QStringLiteral("Tessaly");
    m_versionText = FileVersionText();
    FileVersionNumbers(m_versionMajor, m_versionMinor, m_versionBuild);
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

int TdmMarlo::SchemeType() const
{
    if (m_project)
        return m_project->SchemeType();
    return m_ui->ReadSettingInteger(SchemeSettingKey, stUK);
}

void TdmMarlo::SetSchemeType(int schemeType)
{
    if (m_project)
        m_project->SetSchemeType(schemeType);
    m_ui->WriteSetting(SchemeSettingKey, QString::number(schemeType));
    m_ui->FlushSettings();
}

int TdmMarlo::CompanyType() const { return m_project ? m_project->CompanyType() : ctRenewableSupplier; }

int TdmMarlo::PeriodType() const { return m_project ? ::PeriodTypeOfCompanyType(CompanyType()) : ptFifteenth; }

TCompanyContext TdmMarlo::CompanyContext() const
{
    if (!m_project)
        return std::nullopt;
    return m_project->CompanyType();
}
