/*
 * Reads and writes the proxy record as one XML root element, "ProxyParams", with each setting held
 * as an attribute, in a file named kFileName. LoadProxyParams looks for that file in the user,
 * common and program folders of a TProxyLocations, in that order, and parses the first one that
 * exists through ReadParams. SaveProxyParams writes only the user folder's copy, and it leaves the
 * password attribute empty. ApplyProxyParams copies a record onto a TNetRequest. The two file
 * helpers turn file errors into an empty answer or a message.
 */
#include "uProxyParams.h"

#include "SimpleXml.h"
#include "uHelpers.h"
#include "uNetTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kFileName = QStringLiteral("proxy.dat");
const QString kRoot = QStringLiteral("ProxyParams");

// A whole number, blanks around allowed; anything else reads as -1.
int PortOf(const TSimpleXmlElem &root)
{
    // A missing attribute gives the default 80 rather than -1, so a file without a port still
    // loads; e.g. port=" 8080 " gives 8080, and port="80x" gives -1.
    if (!root.HasAttribute(QStringLiteral("port")))
        return 80;
    bool ok = false;
    const int port = TrimBlanks(root.Attribute(QStringLiteral("port"))).toInt(&ok);
    return ok ? port : -1;
}

// A number (non-zero is true) or the words True and False; anything else is false.
bool FlagOf(const TSimpleXmlElem &root, const QString &name)
{
    const QString text = TrimBlanks(root.Attribute(name));
    double number = 0;
    // SaveProxyParams writes "-1" for true and "0" for false, so both read back through this
    // numeric branch; any other word but "true", in any case, reads as false.
    if (TryStrToFloatInv(text, number))
        return number != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool ReadParams(const QByteArray &data, TProxyParams &params)
{
    // Only data that starts with "<?xml", in any case, is parsed; anything else, an empty read
    // included, is rejected before the parser sees it.
    if (!data.left(5).toLower().startsWith("<?xml"))
        return false;
    TSimpleXml doc;
    try {
        doc.LoadFromBytes(data);
    } catch (const ETessaly &) {
        return false;
    }
    // A root with another name means the file is not a proxy record; params is left as it was here
    // and reset by the caller.
    const TSimpleXmlElem &root = *doc.Root();
    if (root.Name() != kRoot)
        return false;
    params.Server = root.Attribute(QStringLiteral("server"));
    params.Port = PortOf(root);
    params.BasicAuthentication = FlagOf(root, QStringLiteral("BasicAuthentication"));
    params.Username = root.Attribute(QStringLiteral("username"));
    params.Password = root.Attribute(QStringLiteral("password"));
    return true;
}

} // namespace

TProxyLocations TProxyLocations::ForRunningProgram()
{
    TProxyLocations l;
    l.UserFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QStringList config = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation);
    // standardLocations lists the writable folder first; with a single entry there is no separate
    // shared folder, so CommonFolder stays empty and that scope is skipped.
    l.CommonFolder = config.size() > 1 ? config.last() : QString();
    l.ProgramFolder = QCoreApplication::applicationDirPath();
    return l;
}

QString ProxyFilePath(const TProxyLocations &locations, TProxyScope scope)
{
    const QString &folder = scope == TProxyScope::User     ? locations.UserFolder
                            : scope == TProxyScope::Common ? locations.CommonFolder
                                                           : locations.ProgramFolder;
    // An empty folder gives an empty path, which LoadProxyParams skips and SaveProxyParams reports
    // as an error.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kFileName);
}

bool LoadProxyParams(TProxyParams &params, const TProxyLocations &locations, TProxyScope *from)
{
    params = TProxyParams();
    // The search ends at the first existing file: if that file cannot be read, the answer is false
    // with defaults, and the later locations are not tried.
    for (const TProxyScope scope : {TProxyScope::User, TProxyScope::Common, TProxyScope::Program}) {
        const QString path = ProxyFilePath(locations, scope);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        // from names the scope of the file found even when reading that file then fails.
        if (from)
            *from = scope;
        if (ReadParams(LoadTextFile(path, false), params))
            return true;
        params = TProxyParams();
        return false;
    }
    return false;
}

QString SaveProxyParams(const TProxyParams &params, const TProxyLocations &locations)
{
    const QString path = ProxyFilePath(locations, TProxyScope::User);
    if (path.isEmpty())
        return QStringLiteral("There is no folder for the user's settings.");
    TSimpleXml doc;
    doc.SetEncoding(TSimpleXmlEncoding::Utf8);
    TSimpleXmlElem &root = *doc.Root();
    root.SetName(kRoot);
    root.SetAttribute(QStringLiteral("server"), params.Server);
    root.SetIntAttribute(QStringLiteral("port"), params.Port);
    root.SetAttribute(QStringLiteral("BasicAuthentication"),
                      params.BasicAuthentication ? QStringLiteral("-1") : QStringLiteral("0"));
    root.SetAttribute(QStringLiteral("username"), params.Username);
    // The password is kept in the system keyring, never in this file.
    root.SetAttribute(QStringLiteral("password"), QString());
    QByteArray text;
    try {
        text = doc.SaveToBytes();
    } catch (const ETessaly &e) {
        return e.message();
    }
    // mkpath also succeeds when the folder already exists, so only a real failure to create it is
    // reported.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
    return SaveTextFile(path, text);
}

QString ApplyProxyParams(TNetRequest &request, const TProxyParams &params)
{
    // An empty server means a direct connection: the request's proxy is reset to the defaults,
    // credentials included, and there is nothing to display.
    if (params.Server.isEmpty()) {
        request.Proxy = TProxyParams();
        return QString();
    }
    request.Proxy = params;
    // e.g. server "proxy.local" with port 3128 gives "proxy.local:3128".
    return params.Server + u':' + QString::number(params.Port);
}

QByteArray LoadTextFile(const QString &fileName, bool raise)
{
    try {
        return ReadFileText(fileName);
    } catch (const ETessaly &) {
        // With raise false, any read failure yields an empty array, which ReadParams then rejects
        // as not XML.
        if (raise)
            throw;
        return QByteArray();
    }
}

QString SaveTextFile(const QString &fileName, const QByteArray &text)
{
    try {
        WriteFileText(fileName, text);
    } catch (const ETessaly &e) {
        return e.message();
    }
    return QString();
}
