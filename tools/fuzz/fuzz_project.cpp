// Opening a project file the way the program does: every element and row
// class registered, the data module beside the shipped defaults, the file
// (plain or password-protected, password "secret") read, then saved and read
// back. Damaged input must raise ETessaly; a project that opened must save
// and open again. Everything happens in memory, and the shipped UK defaults
// stay loaded for every input (an Irish project is read with them too:
// reloading per scheme would cost more than the input itself).

#include "FuzzDataModule.h"
#include "uElemProject.h"
#include "uModuleClasses.h"

#include <memory>

namespace {

std::unique_ptr<TElemProject> Open(TdmMarlo &dm, const QByteArray &bytes)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
    dm.SetOpenProject(project->AsOpenProject());
    project->LoadFromBytes(bytes, QStringLiteral("secret"));
    return project;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    RegisterAllElementClasses();
    fuzzsupport::ShippedDataModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TdmMarlo &dm = fuzzsupport::ShippedDataModule();
    std::unique_ptr<TElemProject> project;
    try {
        project = Open(dm, fuzzsupport::Bytes(data, size));
    } catch (const ETessaly &) {
        dm.SetOpenProject(nullptr);
        return 0;
    }
    QByteArray saved;
    try {
        saved = project->SaveToBytes();
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzzsupport::Require(false, "an opened project saves");
    }
    project.reset();
    try {
        project = Open(dm, saved);
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzzsupport::Require(false, "a saved project opens again");
    }
    project.reset();
    dm.SetOpenProject(nullptr);
    return 0;
}
