#pragma once

// The data module of the harnesses that read projects or defaults: made once
// per process beside a private copy of the shipped defaults, so that no
// input pays for the start-up.

#include "FuzzSupport.h"
#include "uDefaults.h"
#include "uElemProject.h"
#include "udmMarlo.h"

#include <QDir>

#include <memory>

namespace fuzzsupport {

// A data module whose program folder holds the two defaults files given
// (paths under the source tree) and whose per-user folder is private.
inline std::unique_ptr<TdmMarlo> DataModuleBeside(const char *uk, const char *irish)
{
    const QString folder = ScratchPath(QStringLiteral("program"));
    QDir().mkpath(folder);
    const std::pair<const char *, const char *> files[] = {{uk, "defaults.xml"}, {irish, "defaults.irish.xml"}};
    for (const auto &[source, name] : files)
        if (!QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/") + QLatin1String(source),
                         folder + u'/' + QLatin1String(name)))
            Require(false, "the defaults files are copied");
    TdmMarlo::TLocations l;
    l.ProgramFile = folder + QStringLiteral("/tessaly");
    l.ShippedDefaultsFolders = {folder};
    l.UserDefaultsFolder = ScratchPath(QStringLiteral("user"));
    auto dm = std::make_unique<TdmMarlo>(nullptr, l);
    Require(dm->Defaults() != nullptr, "the defaults load");
    return dm;
}

// Beside the shipped defaults.
inline TdmMarlo &ShippedDataModule()
{
    static const std::unique_ptr<TdmMarlo> dm = DataModuleBeside("data/defaults.xml", "data/defaults.irish.xml");
    return *dm;
}

// Beside two small defaults files, quick to load again.
inline TdmMarlo &SmallDataModule()
{
    static const std::unique_ptr<TdmMarlo> dm =
        DataModuleBeside("tests/fixtures/defaults/uk.xml", "tests/fixtures/defaults/irish.xml");
    return *dm;
}

// A new project, open in the data module.
inline std::unique_ptr<TElemProject> OpenNewProject(TdmMarlo &dm)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
    dm.SetOpenProject(project->AsOpenProject());
    return project;
}

// The project, however it came to be, saves and the saved bytes open again
// (with the password when it has one); then nothing is open.
inline void RequireProjectSavesAndOpens(TdmMarlo &dm, std::unique_ptr<TElemProject> project, const QString &password)
{
    QByteArray saved;
    try {
        saved = project->SaveToBytes();
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        Require(false, "the project saves");
    }
    project.reset();
    project = OpenNewProject(dm);
    try {
        project->LoadFromBytes(saved, password);
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        Require(false, "a saved project opens again");
    }
    project.reset();
    dm.SetOpenProject(nullptr);
}

} // namespace fuzzsupport
