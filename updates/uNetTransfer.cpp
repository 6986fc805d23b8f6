#include "uNetTransfer.h"

#include "uHelpers.h"

#include <QFile>
#include <QLocale>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

struct CurlCleanup
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListCleanup
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

void Append(HeaderList &list, const QByteArray &line)
{
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        throw std::bad_alloc();
    (void)list.release(); // now owned by `grown`
    list.reset(grown);
}

// What the callbacks of one transfer share.
struct TransferState
{
    CURL *curl = nullptr;
    const std::atomic<bool> *cancelled = nullptr;
    const NetTransfer::Progress *progress = nullptr;
    bool upload = false; // progress counts bytes sent
    QByteArray statusLine;
    QByteArray body;
    QFile *file = nullptr; // a GET's target or an upload's source
    QString fileError;
    qint64 maxBytes = 0; // 0: no ceiling
    qint64 received = 0; // body bytes of the current answer
    bool tooLarge = false;

    long ResponseCode() const
    {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
};

size_t OnHeader(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    // Every answer on the way (a proxy's CONNECT, each redirect) starts
    // with its status line; the last one is the answer that counts.
    if (line.startsWith("HTTP/")) {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        state->statusLine = line;
        state->body.clear();
        state->received = 0;
    }
    return n;
}

// FTP replies come here line by line; the last one is the answer that counts.
size_t OnFtpReply(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    const size_t n = size * count;
    state->statusLine = QByteArray(data, qsizetype(n)).trimmed();
    return n;
}

size_t OnBody(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    const size_t n = size * count;
    // Counted as it arrives, whatever the answer: a server that sends without
    // end must not fill the memory or the disk.
    state->received += qint64(n);
    if (state->maxBytes > 0 && state->received > state->maxBytes) {
        state->tooLarge = true;
        state->body = QByteArray();
        return 0; // fewer bytes than given: libcurl stops with a write error
    }
    // Only the body of a 200 answer is data; an error page is not.
    if (state->ResponseCode() != 200)
        return n;
    if (!state->file) {
        state->body.append(data, qsizetype(n));
        return n;
    }
    if (state->file->write(data, qint64(n)) != qint64(n)) {
        state->fileError = state->file->errorString();
        return 0; // fewer bytes than given: libcurl stops with a write error
    }
    return n;
}

size_t OnUploadData(char *buffer, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    const qint64 n = state->file->read(buffer, qint64(size * count));
    if (n < 0) {
        state->fileError = state->file->errorString();
        return CURL_READFUNC_ABORT;
    }
    return size_t(n);
}

int OnProgress(void *user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    auto *state = static_cast<TransferState *>(user);
    if (state->cancelled->load())
        return 1;
    if (*state->progress) {
        if (state->upload)
            (*state->progress)(qint64(upNow), qint64(upTotal));
        else
            (*state->progress)(qint64(downNow), qint64(downTotal));
    }
    return 0;
}

// curl_easy_setopt takes a long for every number.
template <typename T>
void Set(CURL *curl, CURLoption option, T value)
{
    curl_easy_setopt(curl, option, value);
}

void SetNumber(CURL *curl, CURLoption option, long value)
{
    curl_easy_setopt(curl, option, value);
}

void SetProxy(CURL *curl, const TProxyParams &proxy)
{
    // An empty proxy string also keeps libcurl from taking http_proxy and
    // its kin from the environment.
    if (proxy.Server.isEmpty()) {
        Set(curl, CURLOPT_PROXY, "");
        return;
    }
    const QByteArray address = "http://" + proxy.Server.toUtf8() + ':' + QByteArray::number(proxy.Port);
    Set(curl, CURLOPT_PROXY, address.constData());
    if (proxy.BasicAuthentication) {
        Set(curl, CURLOPT_PROXYUSERNAME, proxy.Username.toUtf8().constData());
        Set(curl, CURLOPT_PROXYPASSWORD, proxy.Password.toUtf8().constData());
        SetNumber(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    }
}

HeaderList RequestHeaders(const TNetRequest &request)
{
    HeaderList headers;
    if (request.IfModifiedSince.isValid())
        Append(headers, "If-Modified-Since: " + HttpDateText(request.IfModifiedSince));
    for (const QByteArray &line : request.Headers)
        Append(headers, line);
    return headers;
}

// TLS checked in full, no signals, and the caller's time limits and
// trusted certificates: the same for every transfer.
void SetTransport(CURL *curl, int connectTimeoutMs, int noDataTimeoutS, const QString &caFile)
{
    SetNumber(curl, CURLOPT_SSL_VERIFYPEER, 1);
    SetNumber(curl, CURLOPT_SSL_VERIFYHOST, 2);
    SetNumber(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    SetNumber(curl, CURLOPT_NOSIGNAL, 1);
    if (connectTimeoutMs > 0)
        SetNumber(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    if (noDataTimeoutS > 0) {
        SetNumber(curl, CURLOPT_LOW_SPEED_LIMIT, 1);
        SetNumber(curl, CURLOPT_LOW_SPEED_TIME, noDataTimeoutS);
    }
    if (!caFile.isEmpty())
        Set(curl, CURLOPT_CAINFO, QFile::encodeName(caFile).constData());
}

bool IsSecure(const TNetRequest &request)
{
    return QUrl(request.Url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

void SetOptions(CURL *curl, const TNetRequest &request)
{
    Set(curl, CURLOPT_URL, request.Url.toUtf8().constData());
    Set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // What was asked for over TLS must not come back in the clear.
    Set(curl, CURLOPT_REDIR_PROTOCOLS_STR, IsSecure(request) ? "https" : "http,https");
    SetNumber(curl, CURLOPT_FOLLOWLOCATION, 1);
    SetNumber(curl, CURLOPT_MAXREDIRS, 10);
    SetTransport(curl, request.ConnectTimeoutMs, request.NoDataTimeoutS, request.CaFile);
    if (request.TotalTimeoutMs > 0)
        SetNumber(curl, CURLOPT_TIMEOUT_MS, request.TotalTimeoutMs);
    // An announced length above the ceiling ends the transfer before its body.
    if (request.MaxBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.MaxBytes));
    // 1.1 answers carry the status lines callers show.
    SetNumber(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    SetNumber(curl, CURLOPT_HTTPGET, 1);
    if (!request.UserAgent.isEmpty())
        Set(curl, CURLOPT_USERAGENT, request.UserAgent.constData());
    if (request.Cookies) {
        Set(curl, CURLOPT_COOKIEFILE, ""); // the cookie engine, in memory only
        for (const QByteArray &cookie : request.CookieList)
            Set(curl, CURLOPT_COOKIELIST, cookie.constData());
    }
    SetProxy(curl, request.Proxy);
}

TNetResult Failure(const QString &text)
{
    TNetResult result;
    result.Status = -1;
    result.ErrorText = text;
    return result;
}

TNetResult CancelledResult()
{
    TNetResult result = Failure(QStringLiteral("Cancelled"));
    result.Cancelled = true;
    return result;
}

const QString kNoLibrary = QStringLiteral("The network library could not start a transfer.");

// Status and text of a transfer that libcurl ended with `code`, as seen
// below the protocol.
void SetLibraryFailure(TNetResult &result, CURL *curl, CURLcode code, const char *errorBuffer, bool cancelled)
{
    long osError = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    result.Status = osError > 0 ? -int(osError) : -1;
    result.Cancelled = code == CURLE_ABORTED_BY_CALLBACK && cancelled;
    result.ErrorText =
        errorBuffer[0] ? QString::fromLocal8Bit(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
}

// --- FTP ---

bool HasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Why the request cannot be sent, or empty. A line break in a name would
// end the command it is sent in and start another.
QString FtpRequestProblem(const TFtpRequest &request)
{
    if (request.Address.Host.isEmpty())
        return QStringLiteral("The FTP address names no server.");
    if (request.RemoteName.isEmpty())
        return QStringLiteral("No file name was given for the FTP server.");
    if (HasControlCharacter(request.RemoteName) || HasControlCharacter(request.Address.Path))
        return QStringLiteral("The file name or folder for the FTP server holds a control character.");
    return {};
}

// The address of `name` in the request's folder, or of the folder itself
// when `name` is empty, every name percent-encoded ("#", "?" and "%" in a
// name stay in the name). It holds neither user nor password.
QByteArray FtpUrl(const TFtpAddress &address, const QString &name)
{
    QUrl server;
    server.setScheme(address.Scheme);
    server.setHost(address.Host);
    if (address.Port > 0)
        server.setPort(address.Port);
    QByteArray url = server.toEncoded() + '/';
    if (!address.Path.isEmpty()) {
        for (const QString &segment : address.Path.split(u'/'))
            url += QUrl::toPercentEncoding(segment) + '/';
    }
    return url + QUrl::toPercentEncoding(name);
}

void SetFtpOptions(CURL *curl, const TFtpRequest &request, const QByteArray &url)
{
    Set(curl, CURLOPT_URL, url.constData());
    Set(curl, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    Set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "ftp,ftps");
    SetNumber(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    Set(curl, CURLOPT_PROXY, "");
    SetTransport(curl, request.ConnectTimeoutMs, request.NoDataTimeoutS, request.CaFile);
    if (request.NoDataTimeoutS > 0)
        SetNumber(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, request.NoDataTimeoutS);
    // Kept out of the address, so that no address libcurl reports holds them.
    if (!request.Address.User.isEmpty())
        Set(curl, CURLOPT_USERNAME, request.Address.User.toUtf8().constData());
    if (!request.Address.Password.isEmpty())
        Set(curl, CURLOPT_PASSWORD, request.Address.Password.toUtf8().constData());
}

// Runs a prepared FTP transfer: the status is the last reply code, or
// below FTP what SetLibraryFailure says.
TNetResult PerformFtp(CURL *curl, TransferState &state)
{
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Set(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    Set(curl, CURLOPT_HEADERFUNCTION, OnFtpReply);
    Set(curl, CURLOPT_HEADERDATA, &state);
    Set(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Set(curl, CURLOPT_XFERINFODATA, &state);
    SetNumber(curl, CURLOPT_NOPROGRESS, 0);

    const CURLcode code = curl_easy_perform(curl);
    TNetResult result;
    if (code != CURLE_OK)
        SetLibraryFailure(result, curl, code, errorBuffer, state.cancelled->load());
    if (!state.fileError.isEmpty())
        result.ErrorText = QStringLiteral("Cannot read file \"%1\": %2").arg(state.file->fileName(), state.fileError);
    if (state.ResponseCode() > 0) {
        result.Status = int(state.ResponseCode());
        result.StatusLine = QString::fromUtf8(state.statusLine);
    }
    result.Succeeded = code == CURLE_OK;
    return result;
}

} // namespace

QByteArray HttpDateText(const QDateTime &dateTime)
{
    return QLocale::c().toString(dateTime.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
}

QDateTime LocalDateInZone(double date, const QTimeZone &zone)
{
    if (!(date > 0))
        return QDateTime();
    const QDateTime wallClock = DoubleToDateTime(date);
    if (!wallClock.isValid())
        return QDateTime();
    return QDateTime(wallClock.date(), wallClock.time(), zone);
}

NetTransfer::NetTransfer() = default;
NetTransfer::~NetTransfer() = default;

TNetResult NetTransfer::Get(const TNetRequest &request, const Progress &progress)
{
    if (m_cancelled)
        return CancelledResult();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return Failure(kNoLibrary);

    TransferState state;
    state.curl = curl.get();
    state.cancelled = &m_cancelled;
    state.progress = &progress;
    state.maxBytes = request.MaxBytes;
    QFile file(request.TargetFile);
    if (!request.TargetFile.isEmpty()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Failure(QStringLiteral("Cannot create file \"%1\": %2").arg(request.TargetFile, file.errorString()));
        state.file = &file;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    const HeaderList headers = RequestHeaders(request);
    SetOptions(curl.get(), request);
    Set(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    Set(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    Set(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
    Set(curl.get(), CURLOPT_HEADERDATA, &state);
    Set(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
    Set(curl.get(), CURLOPT_WRITEDATA, &state);
    Set(curl.get(), CURLOPT_XFERINFOFUNCTION, OnProgress);
    Set(curl.get(), CURLOPT_XFERINFODATA, &state);
    SetNumber(curl.get(), CURLOPT_NOPROGRESS, 0);

    const CURLcode code = curl_easy_perform(curl.get());
    TNetResult result;
    if (request.Cookies) {
        curl_slist *cookies = nullptr;
        if (curl_easy_getinfo(curl.get(), CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
            for (curl_slist *c = cookies; c; c = c->next)
                result.CookieList.append(QByteArray(c->data));
            curl_slist_free_all(cookies);
        }
    }
    if (code == CURLE_OK) {
        result.Status = int(state.ResponseCode());
        result.StatusLine = QString::fromLatin1(state.statusLine);
        if (result.Status == 200 && !state.file)
            result.Body = state.body;
        if (result.Status != 200 && state.file)
            file.remove();
        return result;
    }
    // Nothing of a transfer that did not end is kept.
    if (state.file)
        file.remove();
    SetLibraryFailure(result, curl.get(), code, errorBuffer, m_cancelled);
    if (!state.fileError.isEmpty())
        result.ErrorText = QStringLiteral("Cannot write file \"%1\": %2").arg(request.TargetFile, state.fileError);
    if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.TooLarge = true;
        result.Status = -1;
        result.ErrorText =
            QStringLiteral("The download was stopped: it is larger than the %1 bytes expected.").arg(request.MaxBytes);
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL && IsSecure(request)) {
        result.ErrorText = QStringLiteral("The server sent the secure request on to an address that is not secure; "
                                          "it was not followed.");
    }
    return result;
}

bool IsSecureAddress(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isValid() && parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !parsed.host().isEmpty();
}

bool ParseFtpAddress(const QString &address, TFtpAddress &out, QString &reason)
{
    // Reasons name no part of the address: it holds the password.
    const QUrl url(address.trimmed());
    if (!url.isValid()) {
        reason = QStringLiteral("The FTP address cannot be read.");
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps")) {
        reason = QStringLiteral("The FTP address must start with \"ftp://\" or \"ftps://\".");
        return false;
    }
    if (url.host().isEmpty()) {
        reason = QStringLiteral("The FTP address names no server.");
        return false;
    }
    TFtpAddress parsed;
    parsed.Scheme = scheme;
    parsed.User = url.userName(QUrl::FullyDecoded);
    parsed.Password = url.password(QUrl::FullyDecoded);
    parsed.Host = url.host(QUrl::FullyDecoded);
    parsed.Port = url.port(-1);
    // The path after the server's "/", relative to the login folder as
    // libcurl reads FTP addresses.
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    parsed.Path = path;
    out = parsed;
    reason.clear();
    return true;
}

TNetResult NetTransfer::FtpPut(const TFtpRequest &request, const Progress &progress)
{
    if (m_cancelled)
        return CancelledResult();
    if (const QString problem = FtpRequestProblem(request); !problem.isEmpty())
        return Failure(problem);
    QFile file(request.LocalFile);
    if (request.LocalFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return Failure(QStringLiteral("Cannot open file \"%1\": %2").arg(request.LocalFile, file.errorString()));
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return Failure(kNoLibrary);

    TransferState state;
    state.curl = curl.get();
    state.cancelled = &m_cancelled;
    state.progress = &progress;
    state.upload = true;
    state.file = &file;
    SetFtpOptions(curl.get(), request, FtpUrl(request.Address, request.RemoteName));
    SetNumber(curl.get(), CURLOPT_UPLOAD, 1);
    Set(curl.get(), CURLOPT_READFUNCTION, OnUploadData);
    Set(curl.get(), CURLOPT_READDATA, &state);
    Set(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    return PerformFtp(curl.get(), state);
}

TNetResult NetTransfer::FtpDelete(const TFtpRequest &request)
{
    if (m_cancelled)
        return CancelledResult();
    if (const QString problem = FtpRequestProblem(request); !problem.isEmpty())
        return Failure(problem);
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return Failure(kNoLibrary);

    const Progress noProgress;
    TransferState state;
    state.curl = curl.get();
    state.cancelled = &m_cancelled;
    state.progress = &noProgress;
    // Quote commands run before libcurl changes folder: the command names
    // the whole path from the login folder. The address is the folder's, so
    // nothing else is asked about the file once it is gone.
    const QString &folder = request.Address.Path;
    HeaderList commands;
    Append(commands, "DELE " + (folder.isEmpty() ? request.RemoteName : folder + u'/' + request.RemoteName).toUtf8());
    SetFtpOptions(curl.get(), request, FtpUrl(request.Address, QString()));
    SetNumber(curl.get(), CURLOPT_NOBODY, 1);
    Set(curl.get(), CURLOPT_QUOTE, commands.get());
    return PerformFtp(curl.get(), state);
}
