#pragma once

// The password-protected layer of a project file: the whole "vyk" document,
// prefixed with the MD5 digest of the password, deflated, AES-128 encrypted
// and written as base64 lines under a root "vykcrypt".
//
// This keeps a file closed to the program for whoever lacks the password. It
// is not encryption against someone who has the program: the key comes from
// the file's own "date" attribute and a salt every copy of the program knows,
// not from the password. The format is kept as it is so that protected
// files move between installations.

#include "uPasswordTry.h"
#include "SimpleXml.h"
#include "TessalyError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

inline constexpr char SPasswordUnknown[] = "unable to load the file, password unknow";
inline constexpr char SCompressionCheckFailed[] =
    "unable to crypt this file, please save it uncrypted (compression error)";

// A protected layer that cannot be unwrapped (broken base64, cipher frame or
// deflate stream).
class EProtectedFileError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

// The salt every protected file's key is made with, as text; its
// Windows-1252 bytes are used.
QString DefaultProjectKeySalt();

// The bytes of a password or date text as the layer digests them: its
// Windows-1252 bytes, or UTF-8 when a character has no byte there. The format
// has one Windows-1252 byte per character, so other readers cannot follow
// the second form, and a password digested as UTF-8 shares its digest with
// the Windows-1252 password of the same bytes ("éж" opens a file saved with
// "Ã©Ð¶"). Kept so that such files open.
QByteArray ProtectedTextBytes(const QString &text);

// The date text a new layer is keyed with: the locale's date and time, or,
// where that text leaves Windows-1252 (Japanese, Arabic, Persian), the
// same moment as "yyyy-MM-dd HH:mm:ss", so that every reader of the format
// can make the key.
QString ProtectedDateText(const QDateTime &moment);

// zlib stream (header and Adler-32) at the default level, and back.
QByteArray ZlibCompress(const QByteArray &data);
// The most a protected layer inflates to: a password digest and the
// largest document.
inline constexpr qsizetype MaxInflatedSize = 16 + MaxDocumentSize;
// Raises EProtectedFileError for a stream that is not complete zlib data or
// that inflates to more than `limit` bytes (inflating stops there: a few
// kilobytes of stream can inflate to gigabytes).
QByteArray ZlibDecompress(const QByteArray &data, qsizetype limit = MaxInflatedSize);

// Replaces the document's tree by the protected layer of `plainDocument`
// (the bytes of the "vyk" document as they would be written). `dateText`
// becomes the "date" attribute and, with the salt, the key. Raises
// ETessaly(SCompressionCheckFailed) when the deflated payload does not
// inflate back to itself.
void ProtectDocument(TSimpleXml &document, const QByteArray &plainDocument, const QString &password,
                     const QString &appVersion, const QString &dateText, const QByteArray &salt);

// What a protected layer holds.
struct TProtectedContent
{
    QByteArray PasswordDigest; // 16 raw MD5 bytes
    QByteArray Document;       // the "vyk" document's bytes
};

// Whether the bytes are a document whose root is the protected layer.
bool IsProtectedDocument(const QByteArray &bytes);

// Unwraps a "vykcrypt" root. Raises EProtectedFileError (or the cipher's
// errors) when the layer is damaged.
TProtectedContent UnprotectDocument(const TSimpleXmlElem &root, const QByteArray &salt);

// Asks for a password until its digest matches: first the one the caller
// passed (when not empty), then the prompt, at most three times (four after
// a passed password that was wrong). An empty answer is wrong. Answers the
// password that matched; raises EAbort when the prompt is cancelled and
// ETessaly(SPasswordUnknown) when the prompts are used up.
QString AcceptPassword(const QByteArray &passwordDigest, const QString &passed,
                       const std::function<bool(QString &password, const TPasswordTry &attempt)> &ask);

// The 16 raw MD5 bytes of a password.
QByteArray PasswordDigest(const QString &password);
