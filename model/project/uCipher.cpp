/*
 * Turns bytes into and out of the text and cipher forms of the project file's password layer:
 * base64 through Qt one way and a hand decoder the other, CR LF line wrapping, MD5 in several
 * layouts, and AES-128-ECB framed with a 4-byte length. Each AES call sets up its own OpenSSL
 * context with the library's padding off.
 */
#include "uCipher.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <openssl/evp.h>

#include <limits>
#include <memory>

namespace {

constexpr int BlockSize = 16;

// Cuts the key text to 16 bytes or pads it with zeros: a 20-byte text keeps its first 16, and a
// 5-byte one gets 11 zero bytes after it.
QByteArray aesKey(const QByteArray &keyText)
{
    QByteArray key = keyText.left(BlockSize);
    key.append(BlockSize - key.size(), '\0');
    return key;
}

// One AES-128-ECB context; the block layout and padding are ours, so the
// library's own padding stays off.
class AesEcb
{
public:
    AesEcb(const QByteArray &keyText, bool encrypt) : m_ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free)
    {
        const QByteArray key = aesKey(keyText);
        if (!m_ctx ||
            EVP_CipherInit_ex(m_ctx.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.constData()), nullptr,
                              encrypt ? 1 : 0) != 1 ||
            EVP_CIPHER_CTX_set_padding(m_ctx.get(), 0) != 1)
            throw ETessaly(QStringLiteral("The AES cipher could not be set up."));
    }

    // `data` holds whole blocks.
    QByteArray run(const QByteArray &data)
    {
        QByteArray out(data.size(), '\0');
        int written = 0;
        // With padding off and whole blocks in, one update call yields exactly as many bytes as
        // went in, so no final call is made and a shorter count counts as failure.
        if (EVP_CipherUpdate(m_ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                             reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) != 1 ||
            written != data.size())
            throw ETessaly(QStringLiteral("The AES cipher failed."));
        return out;
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> m_ctx;
};

void zeroFill(QByteArray &data)
{
    // Pads to a whole block: 20 bytes leave a rest of 4, so 12 zeros follow and the data becomes
    // 32 bytes; a multiple of 16 stays as it is.
    if (const qsizetype rest = data.size() % BlockSize)
        data.append(BlockSize - rest, '\0');
}

int base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

} // namespace

QString Base64EncodeText(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QString WrapTextLines(const QString &text, int width)
{
    // A width below one would never finish; take the text as one line.
    if (width < 1)
        width = std::max<qsizetype>(text.size(), 1);
    QString out;
    out.reserve(text.size() + (text.size() / width + 1) * 2);
    for (qsizetype at = 0; at < text.size(); at += width) {
        out += QStringView(text).mid(at, width);
        out += QLatin1String("\r\n");
    }
    return out;
}

QByteArray Base64DecodeText(const QString &text)
{
    qsizetype length = text.size();
    // Trailing '=' are dropped first, so padded and unpadded text decode alike.
    while (length > 0 && text.at(length - 1) == QLatin1Char('='))
        --length;

    QByteArray out;
    out.reserve(length * 3 / 4 + 1);
    for (qsizetype at = 0; at < length; at += 4) {
        // The last group may be short; its missing characters count as 0, so two characters give
        // 12 real bits and one byte, and three give 18 bits and two bytes.
        const qsizetype n = std::min<qsizetype>(4, length - at);
        quint32 bits = 0;
        for (qsizetype k = 0; k < 4; ++k) {
            int v = 0;
            if (k < n) {
                v = base64Value(text.at(at + k).unicode());
                // Not base64: better no bytes than wrong ones.
                if (v < 0)
                    return QByteArray();
            }
            bits = (bits << 6) | quint32(v);
        }
        out.append(char(bits >> 16));
        if (n >= 3)
            out.append(char(bits >> 8));
        if (n == 4)
            out.append(char(bits));
    }
    return out;
}

QByteArray Md5Text(const QByteArray &data, int form)
{
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Md5);
    if (form == 0)
        return digest;
    if (form == 3)
        return digest.toHex();
    QByteArray swapped(digest.size(), '\0');
    for (qsizetype i = 0; i < digest.size(); ++i)
        swapped[i] = digest[(i / 4) * 4 + 3 - i % 4];
    return form == 2 ? swapped : swapped.toHex();
}

QByteArray AesEncryptText(const QByteArray &plain, const QByteArray &key)
{
    // The length prefix holds 32 bits; a longer text could not be read back.
    if (plain.size() > std::numeric_limits<qint32>::max() - 4 * BlockSize)
        throw ETessaly(QStringLiteral("The text is too long to encrypt."));

    QByteArray out(4, '\0');
    // An empty text is framed as the prefix alone, 4 bytes holding length 0, and the cipher is
    // never set up.
    qToLittleEndian<qint32>(qint32(plain.size()), out.data());
    if (plain.isEmpty())
        return out;
    QByteArray blocks = plain;
    zeroFill(blocks);
    out += AesEcb(key, true).run(blocks);
    return out;
}

QByteArray AesDecryptText(const QByteArray &framed, const QByteArray &key)
{
    if (framed.isEmpty())
        return QByteArray();
    if (framed.size() < 4)
        throw EStreamError(QString::fromLatin1(SStreamReadError));
    const qint32 length = qFromLittleEndian<qint32>(framed.constData());
    if (length <= 0)
        return QByteArray();
    const QByteArray blocks = framed.mid(4);
    if (blocks.size() % BlockSize != 0)
        throw EAESError(QString::fromLatin1(SInvalidBufferSize));
    // Cutting to the stored length removes the zero fill: 20 plain bytes travel as 32 and come
    // back as 20.
    return AesEcb(key, false).run(blocks).left(length);
}
