// Opening a project file the way the program does: every element and row
// class registered, the data module beside the shipped defaults, the file
// (plain or password-protected, password "secret") read, the defaults of
// its scheme applied, then saved and read back. Damaged input must raise
// ETessaly; a project that opened must save and open again.

#include "FuzzSupport.h"
#include "uElemProject.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"

#include <QDir>

#include <memory>

namespace {

TdmMarlo *DataModule()
{
    static std::unique_ptr<TdmMarlo> dm;
    if (!dm) {
        const QString folder = fuzzsupport::ScratchPath(QStringLiteral("program"));
        QDir().mkpath(folder);
        for (const char *name : {"defaults.xml", "defaults.irish.xml"})
            if (!QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/data/") + QLatin1String(name),
                             folder + u'/' + QLatin1String(name)))
                fuzzsupport::Require(false, "the shipped defaults are copied");
        TdmMarlo::TLocations l;
        l.ProgramFile = folder + QStringLiteral("/tessaly");
        l.ShippedDefaultsFolders = {folder};
        dm = std::make_unique<TdmMarlo>(nullptr, l);
        fuzzsupport::Require(dm->Defaults() != nullptr, "the shipped defaults load");
    }
    return dm.get();
}

// The defaults of the last scheme loaded; reloading costs a parse of the
// shipped file, so it happens only when the scheme changes.
void UseScheme(TdmMarlo *dm, TSchemeType scheme)
{
    static TSchemeType loaded = stUK;
    if (scheme == loaded)
        return;
    dm->LoadDefaults(scheme);
    loaded = scheme;
}

std::unique_ptr<TElemProject> Open(TdmMarlo *dm, const QString &path)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
    dm->SetOpenProject(project->AsOpenProject());
    project->LoadFromFile(path, QStringLiteral("secret"));
    UseScheme(dm, project->Scheme());
    return project;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    RegisterAllElementClasses();
    DataModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TdmMarlo *dm = DataModule();
    const QString path = fuzzsupport::WriteInput(data, size, QStringLiteral("input.ruq"));
    const QString savedPath = fuzzsupport::ScratchPath(QStringLiteral("saved.ruq"));
    std::unique_ptr<TElemProject> project;
    try {
        project = Open(dm, path);
    } catch (const ETessaly &) {
        dm->SetOpenProject(nullptr);
        return 0;
    }
    try {
        project->SaveToFile(savedPath);
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzzsupport::Require(false, "an opened project saves");
    }
    project.reset();
    try {
        project = Open(dm, savedPath);
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzzsupport::Require(false, "a saved project opens again");
    }
    project.reset();
    dm->SetOpenProject(nullptr);
    return 0;
}
