// The decoders under the protected layer, each fed the raw input: base64
// text, the length-prefixed AES frame and the zlib stream. They answer or
// raise ETessaly; base64 that decodes encodes back to the same bytes.

#include "FuzzSupport.h"
#include "uCipher.h"
#include "uProtectedFile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzsupport::Bytes(data, size);

    const QByteArray decoded = Base64DecodeText(QString::fromLatin1(bytes));
    fuzzsupport::Require(Base64DecodeText(Base64EncodeText(decoded)) == decoded, "base64 reads back");

    try {
        const QByteArray plain = AesDecryptText(bytes, QByteArrayLiteral("0123456789abcdef"));
        fuzzsupport::Require(plain.size() <= qMax<qsizetype>(bytes.size() - 4, 0), "the plain text fits the frame");
    } catch (const ETessaly &) {
    }

    try {
        ZlibDecompress(bytes);
    } catch (const ETessaly &) {
    }
    return 0;
}
