// The program: the application object, the element classes, then the main
// window and the data module with the online updates and the modules'
// editor forms (RunTessaly), opening the project file the command line
// names, as the desktop does for a project file. The help and the version
// need no display.

#include "Application.h"
#include "CommandLine.h"
#include "ModuleEditors.h"
#include "uModuleClasses.h"
#include "UserInterface.h"
#include "uNetTask.h"
#include "uOnlineUpdates.h"
#include "ufmMain.h"
#include "ufmSimpleModule.h"
#include "uHelpers.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace {

QStringList ArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread starts: libcurl's global set-up is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 1;
    {
        // The help, the version and, without a display, anything at all are
        // answered by an application object that never reaches the window
        // system: made for the window, it would end the program there.
        const QStringList typed = ArgumentsOf(argc, argv);
        const bool windowed = !AsksForTextOnly(typed) && DisplayAvailable(typed);
        const std::unique_ptr<QCoreApplication> app =
            windowed ? std::make_unique<TApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
        QCoreApplication::setApplicationVersion(FileVersionText());
        const TCommandLine line = ParseCommandLine(QCoreApplication::arguments());
        if (line.Exit) {
            std::fputs(line.Output.toLocal8Bit().constData(), line.IsError ? stderr : stdout);
            status = line.ExitCode;
        } else if (!windowed) {
            std::fputs(NoDisplayText(typed).toLocal8Bit().constData(), stderr);
            status = 1;
        } else {
            RegisterAllElementClasses();
            // A module form's Print button prints the module report.
            SetModuleReportPrinter(&PrintModuleReport);
            status = RunTessaly(TSettingsStore::DefaultFileName(), TdmMarlo::TLocations::ForRunningProgram(),
                                {.Checks = std::make_unique<TOnlineUpdates>(),
                                 .EditorFactory = &MakeModuleEditor,
                                 .OpenFile = line.File});
            // No transfer may outlive the window it reports to.
            NetTask::CancelAllAndWait();
        }
    }
    curl_global_cleanup();
    return status;
}
