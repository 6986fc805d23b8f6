#pragma once

// One HTTP(S) GET, or one FTP(S) upload or delete, through libcurl.
// Certificates and host names are always verified; a GET speaks only http
// and https, also after a redirect, since addresses come from downloaded
// data, and an https request follows https redirects only; FTP speaks only
// ftp and ftps and never goes through a proxy. A GET with a ceiling stops
// once more bytes arrive and keeps nothing of them. The
// calls block: run them on a worker thread (uNetTask.h). curl_global_init
// must have run before any thread started.

#include "uProxyParams.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <functional>

struct TNetRequest
{
    QString Url;
    TProxyParams Proxy;           // an empty server connects directly, whatever the environment says
    QDateTime IfModifiedSince;    // sent when valid
    QList<QByteArray> Headers;    // "Name: value"
    QByteArray UserAgent;         // none when empty
    int ConnectTimeoutMs = 0;     // 0: libcurl's own
    int NoDataTimeoutS = 0;       // the transfer fails after that long without a byte; 0: never
    int TotalTimeoutMs = 0;       // the whole transfer fails after that long; 0: never
    qint64 MaxBytes = 0;          // an answer's body may not be longer; 0: no ceiling
    bool Cookies = false;         // cookies set by an answer go back with the next request (redirects)
    QList<QByteArray> CookieList; // with Cookies: those of an earlier result, sent too
    QString CaFile;               // trusted certificates in place of the system's (tests)
    // A 200 answer's body goes into this file instead of memory; the file
    // is removed unless such a body came whole.
    QString TargetFile;
};

struct TNetResult
{
    // The final answer's status code; below HTTP (refused, unreachable, no
    // such name, TLS refused, timed out, cancelled) minus the system's error
    // number, or -1 without one.
    int Status = 0;
    QString StatusLine;           // the final "HTTP/..." line without its line break; FTP: the last reply line
    QString ErrorText;            // libcurl's text below HTTP; FTP: why it failed, whatever the status
    QByteArray Body;              // the body of a 200 answer read into memory, else empty
    QList<QByteArray> CookieList; // with Cookies: every cookie known at the end, for a later request
    bool Cancelled = false;
    // The body went past MaxBytes: the transfer stopped, and neither the
    // body nor the target file was kept.
    bool TooLarge = false;
    // FTP's answer: true only when the whole FTP exchange succeeded (an FTP
    // status is the last reply code, 226 or 250 as well as 530). A GET
    // leaves it false: its status code says how it went.
    bool Succeeded = false;

    bool Answered() const { return Status > 0; }
    // The status line when a server answered, else the error text.
    QString StatusText() const { return Answered() ? StatusLine : ErrorText; }
};

// An https address with a host: the only kind what the program trusts is
// taken from.
bool IsSecureAddress(const QString &url);

// The "If-Modified-Since" value of a date, e.g. "Wed, 31 Jan 2024 09:05:12 GMT":
// a valid date-time converted to UTC with the C locale's day and month names.
QByteArray HttpDateText(const QDateTime &dateTime);
// A stored date (days since 1899-12-30, a wall clock of `zone`) as a
// date-time of that zone; invalid for 0 or less.
QDateTime LocalDateInZone(double date, const QTimeZone &zone = QTimeZone::systemTimeZone());

struct TFtpAddress
{
    QString Scheme; // "ftp" or "ftps"
    QString User;
    QString Password; // never logged, shown or stored
    QString Host;
    int Port = -1; // -1: the scheme's own
    QString Path;  // folder on the server without a trailing "/", as the URL gives it ("" for the login folder)
};
// Parses "ftp://user:password@host[:port]/folder" with QUrl (trimmed). False,
// with a reason that never holds the password, for another scheme, no host
// or an unparsable address.
bool ParseFtpAddress(const QString &address, TFtpAddress &out, QString &reason);

struct TFtpRequest
{
    TFtpAddress Address;
    QString RemoteName;       // file name in the folder
    QString LocalFile;        // put only: the file sent
    int ConnectTimeoutMs = 0; // 0: libcurl's own
    int NoDataTimeoutS = 0;   // the transfer fails after that long without a byte; 0: never
    QString CaFile;           // ftps: trusted certificates in place of the system's (tests)
};

class NetTransfer
{
public:
    // Called from the transfer's thread with the bytes received (an FTP
    // upload: sent) so far and the expected total (0 while unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    NetTransfer();
    ~NetTransfer();
    NetTransfer(const NetTransfer &) = delete;
    NetTransfer &operator=(const NetTransfer &) = delete;

    TNetResult Get(const TNetRequest &request, const Progress &progress = {});
    // Uploads LocalFile to Address.Path + "/" + RemoteName; `progress` gets
    // bytes sent and the file's size. A local file that cannot be read
    // fails before connecting.
    TNetResult FtpPut(const TFtpRequest &request, const Progress &progress = {});
    // Deletes Address.Path + "/" + RemoteName on the server.
    TNetResult FtpDelete(const TFtpRequest &request);

    // Ends a running or the next transfer as soon as libcurl calls back
    // (within about a second); safe from any thread.
    void Cancel() { m_cancelled = true; }

private:
    std::atomic<bool> m_cancelled{false};
};
