// Proxy settings: "proxy.dat" is read at every start-up check. Any bytes
// must end in the settings or the defaults; settings that were read must
// save and read back the same, less the password, which never goes to the file.

#include "FuzzSupport.h"
#include "uProxyParams.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TProxyLocations read{{}, {}, fuzzsupport::ScratchPath(QStringLiteral("program"))};
    QDir().mkpath(read.ProgramFolder);
    fuzzsupport::WriteInput(data, size, QStringLiteral("program/proxy.dat"));
    TProxyParams params;
    if (!LoadProxyParams(params, read)) {
        fuzzsupport::Require(params == TProxyParams(), "an unread file leaves the defaults");
        return 0;
    }
    const TProxyLocations written{fuzzsupport::ScratchPath(QStringLiteral("user")), {}, {}};
    if (!SaveProxyParams(params, written).isEmpty())
        return 0; // a text XML cannot carry is refused, which is no finding
    TProxyParams again;
    fuzzsupport::Require(LoadProxyParams(again, written), "saved settings read back");
    params.Password.clear();
    fuzzsupport::Require(again == params, "saved settings read back unchanged");
    return 0;
}
