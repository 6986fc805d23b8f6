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

const QString Password = QStringLiteral("secret");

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
    std::unique_ptr<TElemProject> project = fuzzsupport::OpenNewProject(dm);
    try {
        project->LoadFromBytes(fuzzsupport::Bytes(data, size), Password);
    } catch (const ETessaly &) {
        project.reset();
        dm.SetOpenProject(nullptr);
        return 0;
    }
    fuzzsupport::RequireProjectSavesAndOpens(dm, std::move(project), Password);
    return 0;
}
