/*
 * Wraps a plain project document into the password layer and unwraps it again. ProtectDocument
 * puts the password's MD5 digest in front of the document bytes and deflates them. It inflates the
 * result back as a check, AES-encrypts it with a key made from the date text and the salt, and
 * writes it as base64 lines with size attributes under a "vykcrypt" root. UnprotectDocument undoes
 * these steps, cutting each stage to its stated size and bounding the inflating, and hands back
 * the digest and the document apart. AcceptPassword then compares the digests of offered passwords
 * with that digest, while IsProtectedDocument looks only at the root's name.
 */
#include "uProtectedFile.h"

#include "SimpleXml.h"
#include "Windows1252.h"
#include "XmlStream.h"
#include "uCipher.h"
#include "uHelpers.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace {

// The base64 text is written in lines of this many characters, after a leading CRLF.
constexpr int Base64LineWidth = 60;
// A raw MD5 digest is this many bytes, and it leads every inflated payload.
constexpr int DigestSize = 16;

QByteArray keyOf(const QString &dateText, const QByteArray &salt)
{
    // The key is the MD5 of the date text's bytes followed by the salt bytes; the password takes
    // no part in it, so the same date and salt always give the same key.
    return Md5Text(ProtectedTextBytes(dateText) + salt, 0);
}

// Every CR, LF, blank and TAB goes; base64 has none of them.
QString stripLayout(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c != u'\r' && c != u'\n' && c != u' ' && c != u'\t')
            out.append(c);
    return out;
}

QString zlibMessage(int code, const z_stream &stream)
{
    // zlib leaves msg null for many errors; zError then gives the generic text for the return
    // code.
    const char *msg = stream.msg ? stream.msg : zError(code);
    return QStringLiteral("The protected file is damaged (zlib: %1).").arg(QString::fromLatin1(msg));
}

bool FitsWindows1252(const QString &text)
{
    // Works on code points, so a character outside the BMP is tested whole and not as two
    // surrogate halves; a negative result means it has no Windows-1252 byte.
    for (const char32_t c : text.toUcs4())
        if (CharToWindows1252Byte(c) < 0)
            return false;
    return true;
}

} // namespace

QString DefaultProjectKeySalt()
{
    return QStringLiteral("qwaplmnt`zub\u00e9hyvgo!kemtaxun\u00f6biplzwq?hawteq#lu^nye");
}

QByteArray ProtectedTextBytes(const QString &text)
{
    return FitsWindows1252(text) ? StringToWindows1252(text) : text.toUtf8();
}

QString ProtectedDateText(const QDateTime &moment)
{
    const QString text = DateTimeText(moment);
    // The fixed pattern holds only digits, dashes, a blank and colons, all of which fit
    // Windows-1252.
    return FitsWindows1252(text) ? text : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray PasswordDigest(const QString &password)
{
    return Md5Text(ProtectedTextBytes(password), 0);
}

QByteArray ZlibCompress(const QByteArray &data)
{
    // Capping at half of uLong's range leaves room for compressBound's overhead, so the bound
    // cannot overflow uLong.
    if (data.size() > qsizetype(std::numeric_limits<uLong>::max() / 2))
        throw ETessaly(QStringLiteral("The project is too large to protect."));
    // compress2 writes the real compressed size back into `size`, and the buffer is cut to it
    // afterwards.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    const int rc =
        compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw ETessaly(QString::fromLatin1(SCompressionCheckFailed));
    out.resize(qsizetype(size));
    return out;
}

QByteArray ZlibDecompress(const QByteArray &data, qsizetype limit)
{
    // avail_in is a uInt, so longer input could not be handed to inflate in one piece.
    if (data.size() > qsizetype(std::numeric_limits<uInt>::max()))
        throw EProtectedFileError(QStringLiteral("The protected file is damaged (zlib: the data is too long)."));
    z_stream s{};
    int rc = inflateInit(&s);
    if (rc != Z_OK)
        throw EProtectedFileError(zlibMessage(rc, s));
    // Ends the stream however this function is left.
    const std::unique_ptr<z_stream, int (*)(z_streamp)> end(&s, inflateEnd);

    QByteArray out;
    // Each round inflates into this 64 KiB chunk, so the limit is checked before the output grows.
    char chunk[64 * 1024];
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = uInt(data.size());
    do {
        s.next_out = reinterpret_cast<Bytef *>(chunk);
        s.avail_out = sizeof chunk;
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // Z_BUF_ERROR with no input left: the stream ends early.
            throw EProtectedFileError(rc == Z_BUF_ERROR ? QStringLiteral("The protected file is damaged (zlib: "
                                                                         "the compressed data ends early).")
                                                        : zlibMessage(rc, s));
        }
        const qsizetype produced = qsizetype(sizeof chunk - s.avail_out);
        // Subtracting instead of adding keeps the check from overflowing: with limit 100, 90 bytes
        // held and 20 produced, 20 > 10 refuses.
        if (produced > limit - out.size())
            throw EProtectedFileError(
                QStringLiteral("The file is damaged or not a project file: its protected content unpacks to "
                               "more than %1 bytes.")
                    .arg(limit));
        // Running out of memory becomes a protected-file error, which the caller already handles.
        try {
            out.append(chunk, produced);
        } catch (const std::bad_alloc &) {
            throw EProtectedFileError(QStringLiteral("There is not enough memory to open the protected file."));
        }
    } while (rc != Z_STREAM_END);
    return out;
}

void ProtectDocument(TSimpleXml &document, const QByteArray &plainDocument, const QString &password,
                     const QString &appVersion, const QString &dateText, const QByteArray &salt)
{
    // The digest goes first, so UnprotectDocument can split it off by its fixed 16 bytes.
    const QByteArray payload = PasswordDigest(password) + plainDocument;
    const QByteArray compressed = ZlibCompress(payload);
    // Inflating the result back and comparing catches a compression that does not round-trip; an
    // inflate failure counts as a mismatch.
    bool same = false;
    try {
        same = ZlibDecompress(compressed) == payload;
    } catch (const EProtectedFileError &) {
        same = false;
    }
    if (!same)
        throw ETessaly(QString::fromLatin1(SCompressionCheckFailed));

    const QByteArray cipher = AesEncryptText(compressed, keyOf(dateText, salt));

    TSimpleXmlElem *root = document.Root();
    // The root is emptied and renamed, so the layer takes the place of the whole document.
    root->Clear();
    root->SetName(QStringLiteral("vykcrypt"));
    root->SetAttribute(QStringLiteral("appversion"), appVersion);
    root->SetAttribute(QStringLiteral("xmlcryptversion"), QStringLiteral("1"));
    root->SetAttribute(QStringLiteral("date"), dateText);
    root->SetAttribute(QStringLiteral("hash"), QString::fromLatin1(Md5Text(plainDocument, 1)));
    // c1, c2 and c3 are the compressed, plain and cipher sizes; UnprotectDocument cuts each stage
    // back to them.
    root->SetAttribute(QStringLiteral("c1"), QString::number(compressed.size()));
    root->SetAttribute(QStringLiteral("c2"), QString::number(plainDocument.size()));
    root->SetAttribute(QStringLiteral("c3"), QString::number(cipher.size()));
    root->SetText(QStringLiteral("\r\n") + WrapTextLines(Base64EncodeText(cipher), Base64LineWidth));
}

bool IsProtectedDocument(const QByteArray &bytes)
{
    // Reads as far as the root's start tag.
    class TRootName : public TXmlStreamSink
    {
    public:
        bool StartElement(QStringView name, const QXmlStreamAttributes &) override
        {
            m_protected = SameTextIgnoringAsciiCase(name, QStringLiteral("vykcrypt"));
            return false;
        }
        void EndElement() override {}
        void Characters(QStringView) override {}
        bool m_protected = false;
    } root;
    try {
        StreamXmlBytes(bytes, root);
    } catch (const ETessaly &) {
        return false; // not a document at all
    }
    return root.m_protected;
}

TProtectedContent UnprotectDocument(const TSimpleXmlElem &root, const QByteArray &salt)
{
    // Layout characters go first, since the text was written as wrapped lines after a CRLF.
    QByteArray cipher = Base64DecodeText(stripLayout(root.Text()));
    // A c3 of zero or less leaves the decoded bytes whole.
    if (const int c3 = root.IntAttribute(QStringLiteral("c3")); c3 > 0)
        cipher.truncate(c3);

    // The cipher's own words ("Stream read error") tell the user nothing.
    QByteArray compressed;
    try {
        // The key is remade from the file's own "date" attribute, as ProtectDocument made it.
        compressed = AesDecryptText(cipher, keyOf(root.Attribute(QStringLiteral("date")), salt));
    } catch (const ETessaly &) {
        throw EProtectedFileError(
            QStringLiteral("The protected file is damaged (its encrypted content is cut short or incomplete)."));
    }
    if (const int c1 = root.IntAttribute(QStringLiteral("c1")); c1 > 0)
        compressed.truncate(c1);

    // A stated size bounds the inflating and must be met exactly; without
    // one the largest document does.
    const int c2 = root.IntAttribute(QStringLiteral("c2"));
    // The stated size includes the 16-byte digest: a c2 of 1000 gives 1016, and inflating stops
    // past the smaller of 1016 and MaxInflatedSize.
    const qsizetype stated = c2 > 0 ? DigestSize + qsizetype(c2) : -1;
    const QByteArray payload =
        ZlibDecompress(compressed, stated > 0 ? std::min(stated, MaxInflatedSize) : MaxInflatedSize);
    if (stated > 0 && payload.size() != stated)
        throw EProtectedFileError(QStringLiteral("The protected file is damaged (its content is %1 bytes long, "
                                                 "not the %2 it states).")
                                      .arg(payload.size() - DigestSize)
                                      .arg(c2));
    // This check can fail only without a stated size, because a met stated size is at least 17
    // bytes.
    if (payload.size() < DigestSize)
        throw EProtectedFileError(QStringLiteral("The protected file is damaged (no password digest)."));

    TProtectedContent content;
    content.PasswordDigest = payload.left(DigestSize);
    content.Document = payload.mid(DigestSize);
    return content;
}

QString AcceptPassword(const QByteArray &passwordDigest, const QString &passed,
                       const std::function<bool(QString &password, const TPasswordTry &attempt)> &ask)
{
    int prompts = 3;
    // A wrong passed password does not count as a prompt; it only raises the number of prompts to
    // four.
    if (!passed.isEmpty()) {
        if (PasswordDigest(passed) == passwordDigest)
            return passed;
        prompts = 4;
    }
    for (int i = 0; i < prompts; ++i) {
        QString answer;
        // Each prompt learns how many answers were wrong so far and how many prompts are left:
        // with four prompts the first gets Wrong 0 and Left 4. A missing callback counts as a
        // cancel.
        if (!ask || !ask(answer, {.Wrong = i, .Left = prompts - i}))
            throw EAbort();
        if (!answer.isEmpty() && PasswordDigest(answer) == passwordDigest)
            return answer;
    }
    // This is reached only after every prompt was answered wrongly or left empty.
    throw ETessaly(QString::fromLatin1(SPasswordUnknown));
}
