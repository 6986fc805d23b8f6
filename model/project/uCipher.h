#pragma once

#include "TessalyError.h"

#include <QByteArray>
#include <QString>

// Building blocks of the project file's password protection: base64 text,
// MD5 digests in their text forms and AES-128 with a length prefix.

inline constexpr char SInvalidBufferSize[] = "Invalid buffer size for decryption";
inline constexpr char SStreamReadError[] = "Stream read error";

class EAESError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

// Standard alphabet, "=" padding, no line breaks.
QString Base64EncodeText(const QByteArray &data);
// The text cut into pieces of `width` characters, each followed by CR LF.
QString WrapTextLines(const QString &text, int width);
// The bytes of a base64 text without line breaks or blanks; trailing "=" may
// be missing. Anything that is not base64 gives an empty result.
QByteArray Base64DecodeText(const QString &text);

// MD5 of the bytes: form 0 the 16 digest bytes, 2 the bytes with each group
// of four reversed, 3 the usual 32 hex digits; any other form (1 in use) the
// digest as four little-endian 32-bit numbers in hex.
QByteArray Md5Text(const QByteArray &data, int form);

// Framed cipher text: the plain length as a 32-bit little-endian integer,
// then the plain bytes AES-128-ECB encrypted in 16-byte blocks, the last one
// filled up with zeros. The key is the first 16 bytes of `key`, zero-filled.
QByteArray AesEncryptText(const QByteArray &plain, const QByteArray &key);
// Reverse of AesEncryptText. Throws EStreamError for an input of 1 to 3
// bytes and EAESError when the blocks do not come in whole 16 bytes.
QByteArray AesDecryptText(const QByteArray &framed, const QByteArray &key);
