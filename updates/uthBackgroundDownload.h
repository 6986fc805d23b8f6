#pragma once

// The start-up checks' download: one GET of a small document on a worker
// thread, its body, status code and status text handed to a callback on the
// main thread. Nothing waits on it, so it has a ceiling on its bytes and an
// overall time limit; both documents come only from an https address, and a
// defaults file only with its signature for the scheme it is fetched for
// (uSignedDefaults.h), else they are refused with a negative code.

#include "uProxyParams.h"
#include "uSignedDefaults.h"

#include <QByteArray>
#include <QString>

#include <functional>

class NetTransfer;
class QObject;
class TthBackgroundDownload;

// (download, body, status text, status code, body-is-a-file). The download
// is freed after the call: the callback must not keep it.
using TBackgroundDownloadCompletion = std::function<void(TthBackgroundDownload *download, const QByteArray &resultText,
                                                         const QString &statusText, int statusCode, bool resultIsFile)>;

// What a check downloads, beyond its address.
struct TBackgroundOptions
{
    static constexpr int DefaultTotalTimeoutMs = 10 * 60 * 1000;

    qint64 MaxBytes = 0; // the body's ceiling; 0: the ceiling of its kind
    // A defaults file, taken only with a signature as `Signing` says;
    // otherwise an upgrades list.
    bool SignedDefaults = false;
    TDefaultsSigning Signing;
    int TotalTimeoutMs = DefaultTotalTimeoutMs;
    QString CaFile; // trusted certificates in place of the system's (tests)
};

class TthBackgroundDownload
{
public:
    static const QByteArray UserAgent;
    static constexpr int ConnectTimeoutMs = 30000;
    static constexpr int NoDataTimeoutS = 60;

    QString URL;
    TProxyParams ProxyParams;
    double IfModifiedSince = 0; // a local date (days since 1899-12-30); 0: not sent
    TBackgroundOptions Options;
    TBackgroundDownloadCompletion OnCompletion;

    QByteArray ResultText; // the body of a 200 answer, else empty
    int StatusCode = 0;    // the HTTP status, or minus the system's error number
    QString StatusText;    // the status line, or the error's message

    // The download itself, on the worker thread.
    void Execute(NetTransfer &transfer);
    // Hands the outcome to the callback, on the main thread.
    void DoCompletion();
};

// Starts the download with copies of its arguments and returns at once. The
// callback runs on the main thread, only while `receiver` lives; the
// download is freed after it. A date of 0 sends no If-Modified-Since.
void StartBackgroundDownload(const QString &url, const TProxyParams &proxyParams, double ifModifiedSince,
                             QObject *receiver, TBackgroundDownloadCompletion completion,
                             const TBackgroundOptions &options = {});
