// The password-protected layer of a project file: a "vykcrypt" document is
// unwrapped (base64, AES frame, zlib) and its password digest checked.
// Damage must raise ETessaly, and a layer that unwraps gives a digest of 16
// bytes.

#include "FuzzSupport.h"
#include "SimpleXml.h"
#include "uProtectedFile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray salt = ProtectedTextBytes(DefaultProjectKeySalt());
    TSimpleXml doc;
    try {
        doc.LoadFromBytes(fuzzsupport::Bytes(data, size));
        const TProtectedContent content = UnprotectDocument(*doc.Root(), salt);
        fuzzsupport::Require(content.PasswordDigest.size() == 16, "the digest has 16 bytes");
        // No prompt: a wrong password ends in EAbort.
        AcceptPassword(content.PasswordDigest, QStringLiteral("secret"), {});
        TSimpleXml inner;
        inner.LoadFromBytes(content.Document);
    } catch (const ETessaly &) {
    }
    return 0;
}
