#include "uthBackgroundDownload.h"

#include "uNetTask.h"
#include "uNetTransfer.h"

#include <memory>

const QByteArray TthBackgroundDownload::UserAgent = QByteArrayLiteral(
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; fr; rv:1.9.1.2) Gecko/20090729 Indy/10 (.NET CLR 3.5.30729)");

void TthBackgroundDownload::Execute(NetTransfer &transfer)
{
    ResultText.clear();
    StatusText.clear();
    StatusCode = 0;

    TNetRequest request;
    request.Url = URL;
    request.UserAgent = UserAgent;
    // A server that never answers must not hold the check forever.
    request.ConnectTimeoutMs = ConnectTimeoutMs;
    request.NoDataTimeoutS = NoDataTimeoutS;
    ApplyProxyParams(request, ProxyParams);
    request.IfModifiedSince = LocalDateInZone(IfModifiedSince);

    const TNetResult result = transfer.Get(request);
    StatusCode = result.Status;
    StatusText = result.StatusText();
    if (StatusCode == 200)
        ResultText = result.Body;
}

void TthBackgroundDownload::DoCompletion()
{
    if (OnCompletion)
        OnCompletion(this, ResultText, StatusText, StatusCode, false);
}

void StartBackgroundDownload(const QString &url, const TProxyParams &proxyParams, double ifModifiedSince,
                             QObject *receiver, TBackgroundDownloadCompletion completion)
{
    // Owned by the task's two calls: freed with the task, after the callback.
    auto download = std::make_shared<TthBackgroundDownload>();
    download->URL = url;
    download->ProxyParams = proxyParams;
    download->IfModifiedSince = ifModifiedSince;
    download->OnCompletion = std::move(completion);
    NetTask::Start(
        receiver, [download](NetTransfer &transfer, const NetTransfer::Progress &) { download->Execute(transfer); },
        [download] { download->DoCompletion(); });
}
