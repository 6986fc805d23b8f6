#pragma once

// The proxy settings of every download, kept in "proxy.dat": a small XML
// document with one empty root element. The password never goes into the
// file (see uProxySecret.h); the file keeps the attribute for its readers.

#include <QByteArray>
#include <QString>

struct TNetRequest;

struct TProxyParams
{
    bool BasicAuthentication = false;
    int Port = 80;
    QString Server; // empty: no proxy
    QString Username;
    QString Password;

    friend bool operator==(const TProxyParams &, const TProxyParams &) = default;
};

// Where "proxy.dat" may lie. An empty folder is skipped.
struct TProxyLocations
{
    QString UserFolder;    // per user, beside Tessaly.conf; the only one written
    QString CommonFolder;  // for all users
    QString ProgramFolder; // beside the executable

    // The user's configuration folder, the last of the system's configuration
    // folders and the executable's folder.
    static TProxyLocations ForRunningProgram();
};

enum class TProxyScope { User, Common, Program };

// The file of that location; empty when its folder is unknown.
QString ProxyFilePath(const TProxyLocations &locations, TProxyScope scope);

// Fills the record from the first existing file of the user, common and
// program locations. True only when that file was read and its root element
// is exactly "ProxyParams"; otherwise the record holds the defaults. The
// scope of the file read goes to `from` when given.
bool LoadProxyParams(TProxyParams &params, const TProxyLocations &locations = TProxyLocations::ForRunningProgram(),
                     TProxyScope *from = nullptr);

// Writes the record to the per-user file (its folder made when missing),
// with an empty password. Answers why it failed; empty on success.
QString SaveProxyParams(const TProxyParams &params,
                        const TProxyLocations &locations = TProxyLocations::ForRunningProgram());

// Puts the settings on the request: with a server, its address, port and
// credentials, answering "server:port" for display; without one, a direct
// connection and an empty answer.
QString ApplyProxyParams(TNetRequest &request, const TProxyParams &params);

// The whole file; on failure raises EInOutError when asked, else empty.
QByteArray LoadTextFile(const QString &fileName, bool raise);
// Replaces the whole file; the reason of a failure, empty on success.
QString SaveTextFile(const QString &fileName, const QByteArray &text);
