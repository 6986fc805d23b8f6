// The program: the application object, the element classes, then the main
// window and the data module with the online updates and the modules'
// editor forms (RunTessaly). The command line is not read.

#include "Application.h"
#include "ModuleEditors.h"
#include "uModuleClasses.h"
#include "UserInterface.h"
#include "uNetTask.h"
#include "uOnlineUpdates.h"
#include "ufmMain.h"
#include "ufmSimpleModule.h"

#include <curl/curl.h>

int main(int argc, char **argv)
{
    // Before any thread starts: libcurl's global set-up is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 1;
    {
        TApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
        RegisterAllElementClasses();
        // A module form's Print button prints the module report.
        SetModuleReportPrinter(&PrintModuleReport);
        status = RunTessaly(TSettingsStore::DefaultFileName(), TdmMarlo::TLocations::ForRunningProgram(),
                            {.Checks = std::make_unique<TOnlineUpdates>(), .EditorFactory = &MakeModuleEditor});
        // No transfer may outlive the window it reports to.
        NetTask::CancelAllAndWait();
    }
    curl_global_cleanup();
    return status;
}
