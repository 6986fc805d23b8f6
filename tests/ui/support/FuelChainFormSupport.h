#pragma once

// A project of one month around a fuel chain, on the defaults of
// tests/fixtures/fuelchainform, under either scheme and any company type:
// what the fuel-chain form tests open the form on.

#include "FakeUserInterface.h"
#include "TestSupport.h"
#include "uDefaults.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

class ChainProject
{
public:
    // A liquid chain (or a gaseous one) in the month `period` of the year,
    // with a data module of its own.
    ChainProject(TSchemeType scheme, TCompanyType company, int yearCode, const char *period, bool gas = false)
    {
        // The same defaults serve both schemes.
        CopyDefaultsInto(dir.path());
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        m_ownDm = std::make_unique<TdmMarlo>(&ui, l);
        Init(*m_ownDm, scheme, company, yearCode, period, gas);
    }
    // On the data module the test already runs, whose shipped defaults the
    // caller has replaced by the fixture's (CopyDefaultsInto).
    ChainProject(TdmMarlo &running, TSchemeType scheme, TCompanyType company, int yearCode, const char *period)
    {
        Init(running, scheme, company, yearCode, period, false);
    }
    static void CopyDefaultsInto(const QString &folder)
    {
        const QString defaults = testsupport::fixturePath(QStringLiteral("fuelchainform/defaults.xml"));
        for (const char *name : {"defaults.xml", "defaults.irish.xml"}) {
            const QString target = QDir(folder).filePath(QLatin1String(name));
            QFile::remove(target);
            QFile::copy(defaults, target);
        }
    }

    int Methodology() const
    {
        TDefVersion *version = month->DefaultsVersion();
        return version ? version->Methodology() : -1;
    }
    // The item of the value list with the text, in the month's version.
    QString Guid(const char *list, const char *text) const
    {
        TDefMap *map = month->DefaultsVersion()->Maps->MapByIdent(QLatin1String(list));
        return map->ItemGuid(map->IndexOfItemText(QString::fromUtf8(text)));
    }
    void Pick(TVYKList *property, const char *text) const
    {
        property->SetAsText(Guid(qPrintable(property->MapName()), text));
    }
    // Defaults applied and nothing left to save: as a project just opened.
    void Settle()
    {
        project->ApplyDefaults(false);
        project->ClearModified();
    }

private:
    // Declared first: the project goes before the data module it reads.
    std::unique_ptr<TdmMarlo> m_ownDm;

    void Init(TdmMarlo &dm, TSchemeType scheme, TCompanyType company, int yearCode, const char *period, bool gas)
    {
        project.reset(CreateElement<TElemProject>(nullptr));
        project->SetScheme(scheme);
        project->CompanyTypeProp()->SetAsInteger(company);
        dm.SetOpenProject(project->AsOpenProject());
        dm.LoadDefaults(scheme);
        auto *year = CreateElement<TElemYear>(project.get());
        year->SetYearCode(yearCode);
        month = CreateElement<TElemMonth>(year);
        month->CaptionProp()->SetAsText(QLatin1String(period));
        chain = gas ? static_cast<TElemFuelChain *>(CreateElement<TElemFuelChain2>(month))
                    : static_cast<TElemFuelChain *>(CreateElement<TElemFuelChain1>(month));
        chain->XPosProp()->SetAsInteger(20);
        chain->YPosProp()->SetAsInteger(30);
        Settle();
    }

public:
    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TElemProject> project;
    TElemMonth *month = nullptr;
    TElemFuelChain *chain = nullptr;
};
