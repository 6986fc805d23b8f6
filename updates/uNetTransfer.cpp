#include "uNetTransfer.h"

#include "uHelpers.h"

#include <QFile>
#include <QLocale>

#include <curl/curl.h>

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
    QByteArray statusLine;
    QByteArray body;
    QFile *file = nullptr;
    QString fileError;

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
    }
    return n;
}

size_t OnBody(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    const size_t n = size * count;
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

int OnProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *state = static_cast<TransferState *>(user);
    if (state->cancelled->load())
        return 1;
    if (*state->progress)
        (*state->progress)(qint64(received), qint64(total));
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

void SetOptions(CURL *curl, const TNetRequest &request)
{
    Set(curl, CURLOPT_URL, request.Url.toUtf8().constData());
    Set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetNumber(curl, CURLOPT_FOLLOWLOCATION, 1);
    SetNumber(curl, CURLOPT_MAXREDIRS, 10);
    SetNumber(curl, CURLOPT_SSL_VERIFYPEER, 1);
    SetNumber(curl, CURLOPT_SSL_VERIFYHOST, 2);
    SetNumber(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    // 1.1 answers carry the status lines callers show.
    SetNumber(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    SetNumber(curl, CURLOPT_NOSIGNAL, 1);
    SetNumber(curl, CURLOPT_HTTPGET, 1);
    if (!request.UserAgent.isEmpty())
        Set(curl, CURLOPT_USERAGENT, request.UserAgent.constData());
    if (request.ConnectTimeoutMs > 0)
        SetNumber(curl, CURLOPT_CONNECTTIMEOUT_MS, request.ConnectTimeoutMs);
    if (request.NoDataTimeoutS > 0) {
        SetNumber(curl, CURLOPT_LOW_SPEED_LIMIT, 1);
        SetNumber(curl, CURLOPT_LOW_SPEED_TIME, request.NoDataTimeoutS);
    }
    if (request.Cookies) {
        Set(curl, CURLOPT_COOKIEFILE, ""); // the cookie engine, in memory only
        for (const QByteArray &cookie : request.CookieList)
            Set(curl, CURLOPT_COOKIELIST, cookie.constData());
    }
    if (!request.CaFile.isEmpty())
        Set(curl, CURLOPT_CAINFO, QFile::encodeName(request.CaFile).constData());
    SetProxy(curl, request.Proxy);
}

TNetResult Failure(const QString &text)
{
    TNetResult result;
    result.Status = -1;
    result.ErrorText = text;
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
    if (m_cancelled) {
        TNetResult result = Failure(QStringLiteral("Cancelled"));
        result.Cancelled = true;
        return result;
    }
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return Failure(QStringLiteral("The network library could not start a transfer."));

    TransferState state;
    state.curl = curl.get();
    state.cancelled = &m_cancelled;
    state.progress = &progress;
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
        return result;
    }
    long osError = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_OS_ERRNO, &osError);
    result.Status = osError > 0 ? -int(osError) : -1;
    result.Cancelled = code == CURLE_ABORTED_BY_CALLBACK && m_cancelled;
    if (!state.fileError.isEmpty())
        result.ErrorText = QStringLiteral("Cannot write file \"%1\": %2").arg(request.TargetFile, state.fileError);
    else if (errorBuffer[0])
        result.ErrorText = QString::fromLocal8Bit(errorBuffer);
    else
        result.ErrorText = QString::fromUtf8(curl_easy_strerror(code));
    return result;
}
