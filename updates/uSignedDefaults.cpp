/*
 * Downloads a defaults file and accepts it only when a valid signature, fetched from a
 * neighbouring address, matches it. GetSignedDefaults refuses addresses that are not https before
 * any transfer, GETs the file into memory, then GETs the signature with the same request settings.
 * CheckDefaultsSignature then checks the two together. Refused builds every refusal, so that
 * status -1, the error text and Refusal all agree.
 */
#include "uSignedDefaults.h"

#include "SimpleXml.h"
#include "uUpgradeSignature.h"

#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>

namespace {

TDefaultsDownload Refused(const QString &why)
{
    TDefaultsDownload refused;
    refused.Result.Status = -1;
    refused.Result.ErrorText = why;
    refused.Refusal = why;
    return refused;
}

} // namespace

QString DefaultsSignatureURL(const QString &defaultsUrl)
{
    QUrl url(defaultsUrl);
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

QString DefaultsAddressProblem(const QString &url)
{
    if (!IsSecureAddress(url))
        return QStringLiteral("The defaults are not downloaded from \"%1\": only a secure address (https) is used "
                              "for them.")
            .arg(url);
    return {};
}

TDefaultsDownload GetSignedDefaults(NetTransfer &transfer, const TNetRequest &request, const TDefaultsSigning &signing,
                                    const NetTransfer::Progress &progress)
{
    if (const QString problem = DefaultsAddressProblem(request.Url); !problem.isEmpty())
        return Refused(problem);
    QElapsedTimer clock;
    clock.start();

    TNetRequest file = request;
    file.TargetFile.clear(); // the bytes are checked in memory
    // A ceiling of zero or less, or one above MaxDocumentSize, becomes MaxDocumentSize; a smaller
    // positive ceiling is kept.
    if (file.MaxBytes <= 0 || file.MaxBytes > MaxDocumentSize)
        file.MaxBytes = MaxDocumentSize;
    TDefaultsDownload got;
    got.Result = transfer.Get(file, progress);
    // Answers other than 200, such as 304, come back unchanged with an empty Refusal.
    if (got.Result.Status != 200)
        return got;

    TNetRequest signature = request;
    signature.Url = DefaultsSignatureURL(request.Url);
    // Cleared so the signature request is not made conditional on the defaults file's date.
    signature.IfModifiedSince = QDateTime();
    signature.MaxBytes = MaxDefaultsSignatureSize;
    signature.TargetFile.clear();
    // Cookies set by the defaults answer are sent with the signature request.
    signature.CookieList = got.Result.CookieList;
    if (request.TotalTimeoutMs > 0)
        signature.TotalTimeoutMs = int(std::max<qint64>(1, request.TotalTimeoutMs - clock.elapsed()));
    const TNetResult sig = transfer.Get(signature);
    // A cancelled signature fetch returns its own result rather than a refusal, so Refusal stays
    // empty.
    if (sig.Cancelled) {
        got.Result = sig;
        return got;
    }
    if (sig.Status != 200)
        return Refused(QStringLiteral("The downloaded defaults file was refused: its signature could not be "
                                      "fetched from \"%1\" (%2).")
                           .arg(signature.Url, sig.StatusText()));
    switch (CheckDefaultsSignature(signing.ProductCode, signing.Scheme, got.Result.Body, sig.Body, signing.PublicKey)) {
    case TDefaultsSignature::Valid:
        return got;
    case TDefaultsSignature::OtherScheme: {
        const QString inUse = SignedSchemeName(signing.Scheme);
        const QString other = SignedSchemeName(OtherScheme(signing.Scheme));
        return Refused(QStringLiteral("The downloaded defaults file was refused: it is signed as the defaults of the "
                                      "%1 scheme, and the %2 scheme is in use. Its publisher has put it at the "
                                      "address of the %2 defaults.")
                           .arg(other, inUse));
    }
    case TDefaultsSignature::EarlierFormat:
        return Refused(QStringLiteral("The downloaded defaults file was refused: its signature is of an earlier "
                                      "form, which this version of the software no longer accepts. Its publisher "
                                      "must sign it again with the current packaging tool."));
    // Missing and Mismatch leave the switch and reach the refusal that follows it.
    case TDefaultsSignature::Missing:
    case TDefaultsSignature::Mismatch:
        break;
    }
    return Refused(QStringLiteral("The downloaded defaults file was refused: its signature does not match it, so it "
                                  "may have been changed on the way or not come from the publisher of this "
                                  "software."));
}
