/*
 * Runs one background HTTP download and hands its outcome to a callback. StartBackgroundDownload
 * fills a shared TthBackgroundDownload and gives NetTask::Start two closures: Execute does the
 * transfer, then DoCompletion passes the body, status text and code to OnCompletion. Execute
 * fetches signed defaults, refuses an address UpgradesAddressProblem reports, or does a plain GET.
 */
#include "uthBackgroundDownload.h"

#include "SimpleXml.h"
#include "uNetTask.h"
#include "uNetTransfer.h"
#include "uSignedDefaults.h"
#include "uUpgradeTools.h"

#include <memory>

const QByteArray TthBackgroundDownload::UserAgent = QByteArrayLiteral(
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; fr; rv:1.9.1.2) Gecko/20090729 Indy/10 (.NET CLR 3.5.30729)");

void TthBackgroundDownload::Execute(NetTransfer &transfer)
{
    // Cleared first so a reused object never reports an earlier run's body or status.
    ResultText.clear();
    StatusText.clear();
    StatusCode = 0;

    TNetRequest request;
    request.Url = URL;
    request.UserAgent = UserAgent;
    // A server that never answers, or never stops, must not hold the check
    // forever nor fill the memory.
    request.ConnectTimeoutMs = ConnectTimeoutMs;
    request.NoDataTimeoutS = NoDataTimeoutS;
    request.TotalTimeoutMs = Options.TotalTimeoutMs;
    // A positive option wins; otherwise signed defaults are capped at MaxDocumentSize and the
    // upgrades list at MaxUpgradesListSize.
    request.MaxBytes = Options.MaxBytes > 0     ? Options.MaxBytes
                       : Options.SignedDefaults ? MaxDocumentSize
                                                : MaxUpgradesListSize;
    request.CaFile = Options.CaFile;
    ApplyProxyParams(request, ProxyParams);
    request.IfModifiedSince = LocalDateInZone(IfModifiedSince);

    TNetResult result;
    if (Options.SignedDefaults) {
        result = GetSignedDefaults(transfer, request, Options.Signing).Result;
    } else if (const QString problem = UpgradesAddressProblem(URL); !problem.isEmpty()) {
        result.Status = -1;
        result.ErrorText = problem;
    } else {
        result = transfer.Get(request);
    }
    StatusCode = result.Status;
    StatusText = result.StatusText();
    // Any other status, including a 304 answer to IfModifiedSince, leaves ResultText empty.
    if (StatusCode == 200)
        ResultText = result.Body;
}

void TthBackgroundDownload::DoCompletion()
{
    if (OnCompletion)
        OnCompletion(this, ResultText, StatusText, StatusCode, false);
}

void StartBackgroundDownload(const QString &url, const TProxyParams &proxyParams, double ifModifiedSince,
                             QObject *receiver, TBackgroundDownloadCompletion completion,
                             const TBackgroundOptions &options)
{
    // Owned by the task's two calls: freed with the task, after the callback.
    auto download = std::make_shared<TthBackgroundDownload>();
    download->URL = url;
    download->ProxyParams = proxyParams;
    download->IfModifiedSince = ifModifiedSince;
    download->Options = options;
    download->OnCompletion = std::move(completion);
    // Both closures hold the download, so it outlives Execute until the completion has run.
    NetTask::Start(
        receiver, [download](NetTransfer &transfer, const NetTransfer::Progress &) { download->Execute(transfer); },
        [download] { download->DoCompletion(); });
}
