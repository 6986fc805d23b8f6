#pragma once

// Downloaded defaults replace every emission factor and name the addresses
// of every later check, so they are taken only from an https address and
// only with their publisher's signature for the scheme they are installed
// for: a text file published beside the defaults file, under its address
// with ".sig" added to the path, holding "v2:" and the standard base64 of
// the Ed25519 signature of the file's bytes and its scheme (see
// uUpgradeSignature.h). The signature is checked before the bytes are read
// as defaults.
//
//   const TDefaultsDownload got =
//       GetSignedDefaults(transfer, request, {productCode, dm.SchemeType(), UpgradeKeyFromSetting(setting)});
//   if (got.Result.Status == 200) ... got.Result.Body is signed
//   else if (!got.Refusal.isEmpty()) ... tell why

#include "uCalendar.h"
#include "uNetTransfer.h"

#include <QByteArray>
#include <QString>

// The address of the signature of the defaults file at `defaultsUrl`.
QString DefaultsSignatureURL(const QString &defaultsUrl);
// Why defaults may not come from that address, or empty when they may.
QString DefaultsAddressProblem(const QString &url);

struct TDefaultsDownload
{
    // The defaults file's answer. A refused file gives status -1, the
    // refusal as error text and no body.
    TNetResult Result;
    // Why a file was refused (the address, a missing or wrong signature);
    // empty otherwise.
    QString Refusal;
};

// What a defaults file must be signed as: for this product and scheme, by
// this key (32 raw bytes).
struct TDefaultsSigning
{
    QString ProductCode;
    TSchemeType Scheme = stUK;
    QByteArray PublicKey;
};

// GETs the defaults file (at most MaxDocumentSize bytes, or the request's
// smaller ceiling), then, on 200, its signature, and answers 200 with the
// body only when the signature verifies as `signing` says. Other answers
// (304, 404, no network) come back as they are. The request's overall time
// limit covers both transfers.
TDefaultsDownload GetSignedDefaults(NetTransfer &transfer, const TNetRequest &request, const TDefaultsSigning &signing,
                                    const NetTransfer::Progress &progress = {});
